#include "gui/controls/TextLayoutCache.h"

#include <QFontMetricsF>
#include <QPaintDevice>
#include <QPainter>
#include <QTextLayout>
#include <cstdint>

namespace dorvane::vexa::frontend {

TextLayoutCache::TextLayoutCache() = default;
TextLayoutCache::~TextLayoutCache() = default;

namespace {
std::uint32_t CodeOf(QChar c) {
    return c.unicode();
}
std::uint32_t CodeOf(wchar_t c) {
    return static_cast<std::uint32_t>(c);
}
// True when the glyphs of a one-line text (`glyphs` from its pen origin), placed in `rect` as
// drawText places a line of that advance, would lose more than their outermost pixel at the
// rectangle's left or right edge (that pixel is mostly the glyph's anti-aliased fringe: a text
// that fits to it reads whole).
bool GlyphsCut(const QRectF& glyphs, qreal advance, const QRect& rect, int flags) {
    qreal x = rect.x();
    if (flags & Qt::AlignRight)
        x += rect.width() - advance;
    else if (flags & Qt::AlignHCenter)
        x += (rect.width() - advance) / 2;
    return x + glyphs.left() < rect.x() - 1 || x + glyphs.right() > rect.x() + rect.width() + 1;
}

QString Elided(const QFont& font, const QRect& rect, int flags, const QString& text) {
    return QFontMetricsF(font).elidedText(text, Qt::ElideRight, rect.width(),
                                          flags & Qt::TextShowMnemonic);
}

QString Elided(const QPainter& painter, const QRect& rect, int flags, const QString& text) {
    return Elided(painter.font(), rect, flags, text);
}

}  // namespace

// Cut at the rectangle, a right-aligned "25910.00" would show as "5910.00" beside a sliver of
// its first digit.
QString FittedText(const QFont& font, const QRect& rect, int flags, const QString& text) {
    if ((flags & Qt::TextWordWrap) || text.contains(QLatin1Char('\n'))) return text;
    const QFontMetricsF metrics(font);
    if (!GlyphsCut(metrics.tightBoundingRect(text), metrics.horizontalAdvance(text), rect, flags))
        return text;
    return Elided(font, rect, flags, text);
}

template <typename Text>
bool TextLayoutCache::Cacheable(int flags, const Text& text) {
    if (!(flags & Qt::TextSingleLine) || text.size() == 0) return false;
    if (CodeOf(text.front()) == u' ' || CodeOf(text.back()) == u' ') return false;
    for (const auto c : text) {
        const std::uint32_t u = CodeOf(c);
        if (u < 0x20 || u > 0x7E || u == u'&') return false;
    }
    return true;
}

const TextLayoutCache::Entry& TextLayoutCache::Find(QPainter& painter, std::wstring_view text) {
    const int dpi = painter.device() ? painter.device()->logicalDpiY() : 0;
    if (dpi != dpi_ || !(painter.font() == font_) ||
        layouts_.size() >= static_cast<std::size_t>(kMaxTexts)) {
        layouts_.clear();
        font_ = painter.font();
        dpi_ = dpi;
    }
    auto found = layouts_.find(text);
    if (found == layouts_.end()) {
        const QString string =
            QString::fromWCharArray(text.data(), static_cast<qsizetype>(text.size()));
        Entry entry;
        entry.layout = std::make_unique<QTextLayout>(string, font_);
        QTextLayout& layout = *entry.layout;
        layout.setCacheEnabled(true);
        layout.beginLayout();
        QTextLine line = layout.createLine();
        // One line however long, as drawText lays out a text that does not wrap.
        line.setLineWidth(0x01000000);
        line.setPosition(QPointF(0, 0));
        layout.endLayout();
        // Glyph bounds as the layout measures them (from the baseline), widened by a pixel
        // each side for anti-aliasing.
        entry.ink = QFontMetricsF(font_)
                        .tightBoundingRect(string)
                        .translated(0, line.ascent())
                        .adjusted(-1, -1, 1, 1);
        found = layouts_.emplace(std::wstring(text), std::move(entry)).first;
    }
    return found->second;
}

void TextLayoutCache::Draw(QPainter& painter, const QRect& rect, int flags, const QString& text) {
    if (!Cacheable(flags, text) || painter.layoutDirection() != Qt::LeftToRight) {
        painter.drawText(rect, flags, FittedText(painter.font(), rect, flags, text));
        return;
    }
    DrawLayout(painter, rect, flags, Find(painter, text.toStdWString()), nullptr);
}

void TextLayoutCache::Draw(QPainter& painter, const QRect& rect, int flags, std::wstring_view text,
                           const QRect& cut) {
    if (!Cacheable(flags, text) || painter.layoutDirection() != Qt::LeftToRight) {
        painter.save();
        painter.setClipRect(cut, Qt::IntersectClip);
        painter.drawText(
            rect, flags,
            FittedText(painter.font(), rect, flags,
                       QString::fromWCharArray(text.data(), static_cast<qsizetype>(text.size()))));
        painter.restore();
        return;
    }
    DrawLayout(painter, rect, flags, Find(painter, text), &cut);
}

void TextLayoutCache::DrawLayout(QPainter& painter, const QRect& rect, int flags,
                                 const Entry& entry, const QRect* cut) {
    QTextLayout& layout = *entry.layout;
    const QTextLine line = layout.lineAt(0);
    // Placed as drawText places a single line: by the line's exact height and advance.
    const qreal height = line.ascent() + line.descent();
    const qreal width = line.naturalTextWidth();
    qreal yoff = 0;
    if (flags & Qt::AlignBottom)
        yoff = rect.height() - height;
    else if (flags & Qt::AlignVCenter)
        yoff = (rect.height() - height) / 2;
    qreal boundsX = 0;
    qreal xoff = 0;
    if (flags & Qt::AlignRight) {
        boundsX = rect.width() - width;
        xoff = rect.width() - line.horizontalAdvance();
    } else if (flags & Qt::AlignHCenter) {
        boundsX = (rect.width() - width) / 2;
        xoff = (rect.width() - line.horizontalAdvance()) / 2;
    }
    if (GlyphsCut(entry.ink.adjusted(1, 0, -1, 0), line.horizontalAdvance(), rect, flags)) {
        // Too wide: drawn shortened, which is rare enough to go through drawText.
        painter.save();
        if (cut != nullptr) painter.setClipRect(*cut, Qt::IntersectClip);
        painter.drawText(rect, flags, Elided(painter, rect, flags, layout.text()));
        painter.restore();
        return;
    }
    const QRectF bounds(rect.x() + boundsX, rect.y() + yoff, width, height);
    const QPointF origin(rect.x() + xoff, rect.y() + yoff);
    // drawText cuts a text at its rectangle only when it does not fit; the caller's cut
    // matters only where the ink reaches past it.
    const bool fits = QRectF(rect).contains(bounds);
    const bool inside = cut == nullptr || QRectF(*cut).contains(entry.ink.translated(origin));
    if (fits && inside) {
        layout.draw(&painter, origin);
        return;
    }
    painter.save();
    if (!fits) painter.setClipRect(rect, Qt::IntersectClip);
    if (!inside) painter.setClipRect(*cut, Qt::IntersectClip);
    layout.draw(&painter, origin);
    painter.restore();
}

}  // namespace dorvane::vexa::frontend
