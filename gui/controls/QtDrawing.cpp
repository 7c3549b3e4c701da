#include "gui/controls/QtDrawing.h"

#include <QFile>
#include <QFontDatabase>
#include <QGuiApplication>
#include <QPainter>
#include <algorithm>
#include <array>
#include <cwctype>
#include <mutex>

namespace dorvane::vexa::frontend {

QColor ToQColor(ColorRef color) {
    return QColor(static_cast<int>(color & 0xFF), static_cast<int>((color >> 8) & 0xFF),
                  static_cast<int>((color >> 16) & 0xFF));
}

QRect ToQRect(const Rect& rect) {
    return QRect(QPoint(rect.left, rect.top), QPoint(rect.right - 1, rect.bottom - 1));
}

Rect FromQRect(const QRect& rect) {
    return Rect{rect.left(), rect.top(), rect.left() + rect.width(), rect.top() + rect.height()};
}

namespace {

struct FaceMapping {
    const wchar_t* face;
    const char* family;
};

// Windows faces the program and its owners name, and the installed family of the same widths
// that replaces each, so that texts fit the pixel widths made for the Windows faces. Where the
// family is missing, fontconfig's sans-serif stands in.
constexpr std::array<FaceMapping, 20> kFaceTable{{
    {L"", "Tahoma"},  // the dialog face
    {L"Tahoma", "Tahoma"},
    {L"MS Shell Dlg", "Tahoma"},
    {L"MS Shell Dlg 2", "Tahoma"},
    {L"MS Sans Serif", "Tahoma"},
    {L"Microsoft Sans Serif", "Tahoma"},
    {L"Segoe UI", "Tahoma"},
    {L"Arial", "Liberation Sans"},
    {L"Verdana", "DejaVu Sans"},  // drawn from Bitstream Vera, made to Verdana's widths
    {L"Times New Roman", "Liberation Serif"},
    {L"Courier New", "Liberation Mono"},
    {L"SimSun", "Noto Sans CJK SC"},
    {L"NSimSun", "Noto Sans CJK SC"},
    {L"Microsoft YaHei", "Noto Sans CJK SC"},
    {L"\x5B8B\x4F53", "Noto Sans CJK SC"},              // SimSun's Chinese name
    {L"\x5FAE\x8F6F\x96C5\x9ED1", "Noto Sans CJK SC"},  // Microsoft YaHei's Chinese name
    {L"MingLiU", "Noto Sans CJK TC"},
    {L"PMingLiU", "Noto Sans CJK TC"},
    {L"\x7D30\x660E\x9AD4", "Noto Sans CJK TC"},        // MingLiU's Chinese name
    {L"\x65B0\x7D30\x660E\x9AD4", "Noto Sans CJK TC"},  // PMingLiU's Chinese name
}};

// Wine's Tahoma (fonts-wine) keeps Tahoma's widths but lies outside fontconfig's folders.
constexpr const char* kTahomaFiles[] = {"/usr/share/wine/fonts/tahoma.ttf",
                                        "/usr/share/wine/fonts/tahomabd.ttf"};

bool SameFace(const std::wstring& a, const wchar_t* b) {
    std::size_t i = 0;
    for (; i < a.size() && b[i] != L'\0'; ++i) {
        if (std::towlower(static_cast<wint_t>(a[i])) != std::towlower(static_cast<wint_t>(b[i])))
            return false;
    }
    return i == a.size() && b[i] == L'\0';
}

}  // namespace

QString MapFontFamily(const std::wstring& face) {
    for (const FaceMapping& mapping : kFaceTable) {
        if (SameFace(face, mapping.face)) return QString::fromLatin1(mapping.family);
    }
    return QString::fromStdWString(face);
}

void LoadSubstituteFonts() {
    static std::once_flag once;
    if (QGuiApplication::instance() == nullptr) return;
    std::call_once(once, [] {
        if (QFontDatabase::hasFamily(QStringLiteral("Tahoma"))) return;  // a Tahoma of its own
        for (const char* file : kTahomaFiles) {
            if (QFile::exists(QString::fromLatin1(file)))
                QFontDatabase::addApplicationFont(QString::fromLatin1(file));
        }
    });
}

QFont ToQFont(const std::wstring& face, int height, int weight) {
    LoadSubstituteFonts();
    QFont font(MapFontFamily(face));
    if (height < 0) {
        font.setPixelSize(-height);
    } else if (height > 0) {
        // A cell height holds about an eighth of internal leading above the character.
        font.setPixelSize(std::max(1, height * 7 / 8));
    }
    font.setWeight(weight <= 0 ? QFont::Normal
                               : static_cast<QFont::Weight>(std::clamp(weight, 100, 900)));
    return font;
}

QPen ToQPen(LineStyle style, int width, ColorRef color) {
    QPen pen(ToQColor(color));
    pen.setWidth(width);
    pen.setStyle(style == LineStyle::Dot ? Qt::DotLine : Qt::SolidLine);
    pen.setCapStyle(Qt::FlatCap);
    return pen;
}

int ToQtTextFlags(int format) {
    int flags = 0;
    if (format & 0x1) {
        flags |= Qt::AlignHCenter;
    } else if (format & 0x2) {
        flags |= Qt::AlignRight;
    } else {
        flags |= Qt::AlignLeft;
    }
    if (format & 0x20) {
        flags |= Qt::TextSingleLine;
        if (format & 0x4) {
            flags |= Qt::AlignVCenter;
        } else if (format & 0x8) {
            flags |= Qt::AlignBottom;
        } else {
            flags |= Qt::AlignTop;
        }
    } else {
        flags |= Qt::AlignTop;
        if (format & 0x10) flags |= Qt::TextWordWrap;
    }
    if (!(format & 0x800)) flags |= Qt::TextShowMnemonic;
    return flags;
}

void DrawPushButtonFrame(QPainter& painter, const QRect& rect) {
    if (rect.width() <= 0 || rect.height() <= 0) return;
    painter.fillRect(rect, ToQColor(kButtonFace));
    const int l = rect.left(), t = rect.top(), r = rect.right(), b = rect.bottom();
    painter.setPen(ToQColor(0xFFFFFF));
    painter.drawLine(l, t, r - 1, t);
    painter.drawLine(l, t, l, b - 1);
    painter.setPen(ToQColor(0xA0A0A0));
    painter.drawLine(l + 1, b - 1, r - 1, b - 1);
    painter.drawLine(r - 1, t + 1, r - 1, b - 1);
    painter.setPen(ToQColor(0x696969));
    painter.drawLine(l, b, r, b);
    painter.drawLine(r, t, r, b);
}

}  // namespace dorvane::vexa::frontend
