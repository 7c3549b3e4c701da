// Cell texts drawn from laid-out texts kept between paints look exactly as QPainter::drawText
// draws them, for every placement, font and cell height, the first time and from the cache;
// a text too wide for its cell ends in an ellipsis instead of being cut at the cell's edge.
#include "gui/controls/TextLayoutCache.h"

#include <gtest/gtest.h>

#include <QFontMetricsF>
#include <QImage>
#include <QPainter>
#include <vector>

#include "QtTestApp.h"

namespace {

using dorvane::vexa::frontend::TextLayoutCache;

QImage Canvas() {
    QImage image(140, 30, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::white);
    return image;
}

// The text drawText is given for a cell: the text itself, or, when the cell would cut more
// than the outermost pixel of its glyphs left or right, the text as Qt elides it to the cell's
// width.
QString Fitted(const QFont& font, const QRect& rect, int alignment, const QString& text) {
    if (text.contains('\n')) return text;
    const QFontMetricsF metrics(font);
    const qreal advance = metrics.horizontalAdvance(text);
    const qreal x = alignment == Qt::AlignRight     ? rect.width() - advance
                    : alignment == Qt::AlignHCenter ? (rect.width() - advance) / 2
                                                    : 0;
    const QRectF glyphs = metrics.tightBoundingRect(text).translated(rect.x() + x, 0);
    if (glyphs.left() >= rect.x() - 1 && glyphs.right() <= rect.x() + rect.width() + 1) return text;
    return metrics.elidedText(text, Qt::ElideRight, rect.width(), Qt::TextShowMnemonic);
}

TEST(TextLayoutCache, DrawsAsDrawTextDoes) {
    vexa_test::TestApp();
    std::vector<QFont> fonts;
    for (const char* face : {"Arial", "DejaVu Sans", "Courier New"})
        for (int pixels : {11, 13, 15})
            for (bool bold : {false, true}) {
                QFont font(face);
                font.setPixelSize(pixels);
                font.setBold(bold);
                fonts.push_back(font);
            }
    QFont points("Arial");
    points.setPointSizeF(10.5);
    fonts.push_back(points);
    // Fitting and cut texts; the last ones go to drawText itself (mnemonic, blanks, non-ASCII,
    // several lines).
    const QString texts[] = {"23456", "-12.25", "HSIZ4", "1,234,567", "a text wider than the cell",
                             "A&&B",  " 12",    "漢字",  "two\nlines"};
    const int horizontal[] = {Qt::AlignLeft, Qt::AlignRight, Qt::AlignHCenter};
    const int vertical[] = {Qt::AlignTop, Qt::AlignVCenter, Qt::AlignBottom};
    TextLayoutCache cache;
    for (int pass = 0; pass < 2; ++pass)
        for (const QFont& font : fonts)
            for (const QString& text : texts)
                for (int h : horizontal)
                    for (int v : vertical)
                        for (int height : {13, 16, 17}) {
                            const QRect rect(3, 2, 61, height);
                            const int flags = h | v | Qt::TextSingleLine | Qt::TextShowMnemonic;
                            QImage expected = Canvas(), drawn = Canvas();
                            {
                                QPainter painter(&expected);
                                painter.setFont(font);
                                painter.setPen(QColor(0x20, 0x40, 0x80));
                                painter.drawText(rect, flags, Fitted(font, rect, h, text));
                            }
                            {
                                QPainter painter(&drawn);
                                painter.setFont(font);
                                painter.setPen(QColor(0x20, 0x40, 0x80));
                                cache.Draw(painter, rect, flags, text);
                            }
                            ASSERT_EQ(drawn, expected)
                                << text.toStdString() << " in " << font.family().toStdString()
                                << " " << font.pixelSize() << " flags " << flags << " height "
                                << height << " pass " << pass;
                        }
}

// A price wider than its right-aligned cell: what is drawn is the price's start and an
// ellipsis, never its last digits beside a sliver of the first (which read as another price).
TEST(TextLayoutCache, ATooWideNumberEndsInAnEllipsis) {
    vexa_test::TestApp();
    QFont font("Arial");
    font.setPixelSize(15);
    const QString price = QStringLiteral("25910.00");
    const int flags = Qt::AlignRight | Qt::AlignVCenter | Qt::TextSingleLine;
    const int full = QFontMetrics(font).horizontalAdvance(price);
    const QRect rect(3, 2, full - 8, 17);
    const auto draw = [&](const QString& text, bool cached) {
        QImage image = Canvas();
        QPainter painter(&image);
        painter.setFont(font);
        painter.setPen(Qt::black);
        if (cached) {
            TextLayoutCache cache;
            cache.Draw(painter, rect, flags, text.toStdWString(), rect);
        } else {
            painter.drawText(rect, flags, text);
        }
        return image;
    };
    const QImage drawn = draw(price, true);
    EXPECT_NE(drawn, draw(price, false));  // not the price cut at the cell's left edge
    bool startAndEllipsis = false;
    for (int n = 1; n < price.size(); ++n)
        for (const QString& ellipsis : {QString(QChar(0x2026)), QStringLiteral("...")})
            startAndEllipsis = startAndEllipsis || drawn == draw(price.left(n) + ellipsis, false);
    EXPECT_TRUE(startAndEllipsis);
    // Nothing reaches past the cell.
    for (int y = 0; y < drawn.height(); ++y)
        for (int x = 0; x < drawn.width(); ++x)
            if (!rect.contains(x, y)) {
                ASSERT_EQ(drawn.pixelColor(x, y), QColor(Qt::white)) << x << "," << y;
            }
}

}  // namespace
