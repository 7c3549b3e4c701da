/*
 * Splits a width among ten values and paints the shares as coloured blocks from left to right. The
 * setters only store values; paintEvent reads them and has TendencyBarSegments work out the blocks
 * anew at each painting.
 */
#include "gui/controls/TendencyBar.h"

#include <QPainter>

#include "gui/controls/QtDrawing.h"

namespace dorvane::vexa::frontend {

const std::array<ColorRef, kTendencyValues> kTendencyColors{0xDCDCFF, 0xC8C8FF, 0xA0A0FF, 0x7878FF,
                                                            0x0000FF, 0xFF0000, 0xFF7878, 0xFFA0A0,
                                                            0xFFC8C8, 0xFFDCDC};

std::vector<TendencySegment> TendencyBarSegments(
    const std::array<std::int32_t, kTendencyValues>& values, int width) {
    std::vector<TendencySegment> segments;
    std::int64_t sum = 0;  // ten 32-bit values cannot overflow 64 bits
    for (std::int32_t value : values) sum += value;
    // Guards the division below; values of opposite sign that cancel out end here too.
    if (sum == 0) return segments;
    std::int64_t x = 0;
    for (std::size_t i = 0; i < kTendencyValues; ++i) {
        // Multiplied before dividing, in 64 bits: 30 of a sum of 400 at width 200 gives 6000 / 400
        // = 15 pixels.
        std::int64_t share = static_cast<std::int64_t>(values[i]) * width / sum;
        // Even a zero value gets one pixel, so the ends can pass the width: one value of 5 and
        // nine zeros at width 100 end at 109.
        if (share == 0) share = 1;
        const std::int64_t rightEnd = x + share;
        segments.push_back(
            TendencySegment{static_cast<int>(x), static_cast<int>(rightEnd), kTendencyColors[i]});
        x = rightEnd;
    }
    return segments;
}

CTendencyBar::CTendencyBar(QWidget* parent) : QWidget(parent) {}

void CTendencyBar::ClearValues() {
    values_.fill(0);
}

void CTendencyBar::SetValue(int index, std::int32_t value) {
    if (index >= 0 && static_cast<std::size_t>(index) < kTendencyValues)
        values_[static_cast<std::size_t>(index)] = value;
}

void CTendencyBar::paintEvent(QPaintEvent*) {
    const int w = width(), h = height();
    QPainter painter(this);
    painter.fillRect(QRect(0, 0, w, h), ToQColor(kTendencyBackground));
    const auto segments = TendencyBarSegments(values_, w);
    if (segments.empty()) return;
    for (const TendencySegment& s : segments) {
        // Leaves three rows of background above and two below: at height 20 the fill covers rows 3
        // to 17.
        if (s.fillWidth > 0 && h - 5 > 0)
            painter.fillRect(QRect(s.x, 3, s.fillWidth, h - 5), ToQColor(s.color));
    }
    painter.setPen(ToQPen(LineStyle::Solid, 2, 0));
    painter.drawLine(QPointF(w / 2, 0), QPointF(w / 2, h));
}

}  // namespace dorvane::vexa::frontend
