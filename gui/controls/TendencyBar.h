#pragma once
#include <QWidget>
#include <array>
#include <cstdint>
#include <vector>

#include "gui/controls/UIMetrics.h"

// CTendencyBar: the balance of one contract's bid and ask depth as ten coloured segments
// (five reds, light to full, then five blues, full to light), each as wide as its share, with
// a black marker in the middle.
namespace dorvane::vexa::frontend {

inline constexpr std::size_t kTendencyValues = 10;
inline constexpr ColorRef kTendencyBackground = 0xF0F0F0;
extern const std::array<ColorRef, kTendencyValues> kTendencyColors;

// One segment's fill: from x over fillWidth (the segment's right end as a width, so it reaches
// beyond its end until the next segment covers it).
struct TendencySegment {
    int x = 0;
    int fillWidth = 0;
    ColorRef color = 0;
};

// The segments in drawing order; none when the values sum to 0.
std::vector<TendencySegment> TendencyBarSegments(
    const std::array<std::int32_t, kTendencyValues>& values, int width);

class CTendencyBar : public QWidget {
public:
    explicit CTendencyBar(QWidget* parent = nullptr);
    void ClearValues();
    // Indexes 0 to 9; any other index is ignored.
    void SetValue(int index, std::int32_t value);
    const std::array<std::int32_t, kTendencyValues>& Values() const { return values_; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    std::array<std::int32_t, kTendencyValues> values_{};
};

}  // namespace dorvane::vexa::frontend
