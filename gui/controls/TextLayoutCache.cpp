#include "gui/controls/TextLayoutCache.h"

#include <QPaintDevice>
#include <QPainter>
#include <QTextLayout>

namespace dorvane::vexa::frontend {

TextLayoutCache::TextLayoutCache() = default;
TextLayoutCache::~TextLayoutCache() = default;

bool TextLayoutCache::Cacheable(int flags, const QString& text) {
    if (!(flags & Qt::TextSingleLine) || text.isEmpty()) return false;
    if (text.front() == u' ' || text.back() == u' ') return false;
    for (const QChar c : text) {
        const char16_t u = c.unicode();
        if (u < 0x20 || u > 0x7E || u == u'&') return false;
    }
    return true;
}

void TextLayoutCache::Draw(QPainter& painter, const QRect& rect, int flags, const QString& text) {
    if (!Cacheable(flags, text) || painter.layoutDirection() != Qt::LeftToRight) {
        painter.drawText(rect, flags, text);
        return;
    }
    const int dpi = painter.device() ? painter.device()->logicalDpiY() : 0;
    if (dpi != dpi_ || !(painter.font() == font_) || layouts_.size() >= kMaxTexts) {
        layouts_.clear();
        font_ = painter.font();
        dpi_ = dpi;
    }
    std::shared_ptr<QTextLayout>& layout = layouts_[text];
    if (!layout) {
        layout = std::make_shared<QTextLayout>(text, font_);
        layout->setCacheEnabled(true);
        layout->beginLayout();
        QTextLine line = layout->createLine();
        // One line however long, as drawText lays out a text that does not wrap.
        line.setLineWidth(0x01000000);
        line.setPosition(QPointF(0, 0));
        layout->endLayout();
    }
    const QTextLine line = layout->lineAt(0);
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
    const QRectF bounds(rect.x() + boundsX, rect.y() + yoff, width, height);
    // drawText cuts a text at its rectangle only when it does not fit.
    const bool clip = !QRectF(rect).contains(bounds);
    if (clip) {
        painter.save();
        painter.setClipRect(rect, Qt::IntersectClip);
    }
    layout->draw(&painter, QPointF(rect.x() + xoff, rect.y() + yoff));
    if (clip) painter.restore();
}

}  // namespace dorvane::vexa::frontend
