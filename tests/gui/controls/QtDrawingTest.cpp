// The Windows-shaped drawing values as Qt takes them.
#include <gtest/gtest.h>

#include <QFontInfo>
#include <QFontMetrics>

#include "QtTestApp.h"

namespace {

using namespace dorvane::vexa::frontend;

TEST(QtDrawing, ColoursAreBlueGreenRed) {
    EXPECT_EQ(ToQColor(0x0000FF), QColor(255, 0, 0));
    EXPECT_EQ(ToQColor(0xFF0000), QColor(0, 0, 255));
    EXPECT_EQ(ToQColor(0xFEDFA0), QColor(0xA0, 0xDF, 0xFE));
}

TEST(QtDrawing, DrawTextFlags) {
    struct Case {
        int format;
        int flags;
    };
    const int mnemonic = Qt::TextShowMnemonic;
    const Case cases[] = {
        {0x2A, Qt::AlignRight | Qt::AlignBottom | Qt::TextSingleLine | mnemonic},  // 42
        {0x21, Qt::AlignHCenter | Qt::AlignTop | Qt::TextSingleLine | mnemonic},   // 33
        // Both vertical flags: centring wins.
        {0x82D, Qt::AlignHCenter | Qt::AlignVCenter | Qt::TextSingleLine},  // 2093
        // Vertical placement needs the single-line flag.
        {0x0D, Qt::AlignHCenter | Qt::AlignTop | mnemonic},  // 13
        {0x10, Qt::AlignLeft | Qt::AlignTop | Qt::TextWordWrap | mnemonic},
        {0x2E, Qt::AlignRight | Qt::AlignVCenter | Qt::TextSingleLine | mnemonic},  // 46
    };
    for (const Case& c : cases) EXPECT_EQ(ToQtTextFlags(c.format), c.flags) << c.format;
}

TEST(QtDrawing, FontsAndFaces) {
    vexa_test::TestApp();
    EXPECT_EQ(MapFontFamily(L"Some Face"), QString("Some Face"));
    const QFont character = ToQFont(L"Tahoma", -12, 700);
    EXPECT_EQ(character.pixelSize(), 12);
    EXPECT_EQ(character.weight(), QFont::Bold);
    EXPECT_EQ(ToQFont(L"Tahoma", 16, 0).pixelSize(), 14);  // a cell height holds the leading
    EXPECT_EQ(ToQFont(L"Tahoma", 16, 0).weight(), QFont::Normal);
    EXPECT_EQ(ToQPen(LineStyle::Dot, 1, 0).style(), Qt::DotLine);
}

// Each Windows face resolves to an installed family of its widths (scripts/setup.sh installs
// them): Wine's Tahoma for Tahoma and the dialog faces, Liberation for Arial, Times New Roman
// and Courier New, DejaVu Sans (Verdana's widths) for Verdana, Noto CJK for the Chinese faces.
TEST(QtDrawing, FacesResolveToFamiliesOfTheSameWidths) {
    vexa_test::TestApp();
    const struct {
        const wchar_t* face;
        const char* family;
    } faces[] = {
        {L"", "Tahoma"},
        {L"tahoma", "Tahoma"},
        {L"MS Shell Dlg", "Tahoma"},
        {L"MS Shell Dlg 2", "Tahoma"},
        {L"MS Sans Serif", "Tahoma"},
        {L"Microsoft Sans Serif", "Tahoma"},
        {L"Segoe UI", "Tahoma"},
        {L"Arial", "Liberation Sans"},
        {L"Verdana", "DejaVu Sans"},
        {L"Times New Roman", "Liberation Serif"},
        {L"Courier New", "Liberation Mono"},
        {L"SimSun", "Noto Sans CJK SC"},
        {L"Microsoft YaHei", "Noto Sans CJK SC"},
        {L"PMingLiU", "Noto Sans CJK TC"},
        {L"\x65B0\x7D30\x660E\x9AD4", "Noto Sans CJK TC"},
    };
    for (const auto& f : faces) {
        for (const int weight : {400, 700}) {
            const QFont font = ToQFont(f.face, -12, weight);
            EXPECT_EQ(QFontInfo(font).family(), QString(f.family))
                << QString::fromWCharArray(f.face).toStdString() << " " << weight;
        }
    }
}

// The F.Keys lists give their side columns 35 pixels and write a cell's text from 5 pixels
// right of its left edge to 3 left of its right edge: "SELL" in the lists' Tahoma (cell height
// 15 in either display class's sorted-list metrics) needs at most 27 pixels.
TEST(QtDrawing, SellFitsTheSideColumnOfTheFunctionKeyLists) {
    vexa_test::TestApp();
    for (const int weight : {100, 400}) {
        const QFontMetrics metrics(ToQFont(L"Tahoma", 15, weight));
        EXPECT_LE(metrics.horizontalAdvance(QStringLiteral("SELL")), 35 - 5 - 3) << weight;
    }
}

}  // namespace
