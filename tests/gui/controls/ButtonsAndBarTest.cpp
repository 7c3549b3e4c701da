// Owner-drawn buttons and the tendency bar: segment arithmetic and pixels.
#include <gtest/gtest.h>

#include <QMouseEvent>
#include <QTest>

#include "QtTestApp.h"
#include "gui/controls/ButtonEx.h"
#include "gui/controls/TendencyBar.h"

namespace {

using namespace dorvane::vexa::frontend;
using vexa_test::Grab;
using vexa_test::PixelOf;

// The expected pairs show how the strip is cut. Each non-zero value moves x on by its share of the
// width, each zero by one pixel, and the second number of a pair is the x where the next segment
// starts. A lone 7 after five zeros runs from 5 to 105 at width 100. Three ones get 100 / 3 = 33
// each, and the seven zeros carry the end to 106, past the width.
TEST(TendencyBarSegments, SharesOfTheWidth) {
    struct Case {
        const char* name;
        std::array<std::int32_t, 10> values;
        std::vector<std::pair<int, int>> segments;  // x, fill width
    };
    const Case cases[] = {
        {"all zero draws nothing", {}, {}},
        {"one value fills to the edge, others one pixel",
         {0, 0, 0, 0, 0, 7, 0, 0, 0, 0},
         {{0, 1},
          {1, 2},
          {2, 3},
          {3, 4},
          {4, 5},
          {5, 105},
          {105, 106},
          {106, 107},
          {107, 108},
          {108, 109}}},
        {"truncated shares",
         {1, 1, 1, 0, 0, 0, 0, 0, 0, 0},
         {{0, 33},
          {33, 66},
          {66, 99},
          {99, 100},
          {100, 101},
          {101, 102},
          {102, 103},
          {103, 104},
          {104, 105},
          {105, 106}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto segments = TendencyBarSegments(c.values, 100);
        std::vector<std::pair<int, int>> got;
        for (const auto& s : segments) got.emplace_back(s.x, s.fillWidth);
        EXPECT_EQ(got, c.segments);
        // Zeros get a segment too, so segment i belongs to value i and takes its colour. The
        // all-zero case has no segments and skips this loop.
        for (std::size_t i = 0; i < segments.size(); ++i)
            EXPECT_EQ(segments[i].color, kTendencyColors[i]);
    }
}

TEST(TendencyBar, Pixels) {
    vexa_test::TestApp();
    CTendencyBar bar;
    bar.resize(100, 20);
    bar.show();
    QImage image = Grab(bar);
    // With no values set, neither segments nor the middle marker may show, hence the probes at 49
    // and 50.
    for (int x : {0, 49, 50, 99}) EXPECT_EQ(PixelOf(image, x, 10), kTendencyBackground) << x;

    bar.SetValue(4, 1);
    bar.SetValue(5, 1);
    // Were the 5 counted, the shares would shrink to 100 / 7 = 14 pixels, value 4 would end at x
    // 18, and the probe at x 20 would fail.
    bar.SetValue(10, 5);  // ignored
    bar.update();
    image = Grab(bar);
    EXPECT_EQ(PixelOf(image, 20, 10), kTendencyColors[4]);
    EXPECT_EQ(PixelOf(image, 80, 10), kTendencyColors[5]);
    EXPECT_EQ(PixelOf(image, 20, 1), kTendencyBackground);  // segments start at y 3
    EXPECT_EQ(PixelOf(image, 50, 1), 0u);                   // the marker
    bar.ClearValues();
    bar.update();
    image = Grab(bar);
    EXPECT_EQ(PixelOf(image, 50, 1), kTendencyBackground);
}

TEST(ButtonEx, BackgroundDisabledAndHoverPixels) {
    vexa_test::TestApp();
    CButtonEx button;
    button.resize(80, 30);
    button.show();
    QImage image = Grab(button);
    EXPECT_EQ(PixelOf(image, 5, 5), kButtonFace);  // no background until one is given

    button.SetBackColor(0x00C000);
    image = Grab(button);
    EXPECT_EQ(PixelOf(image, 5, 5), 0x00C000u);
    EXPECT_EQ(PixelOf(image, 1, 1), 0x00C000u);

    // The event goes straight to the widget, so the hover starts without the real pointer moving.
    QMouseEvent move(QEvent::MouseMove, QPointF(10, 10), button.mapToGlobal(QPointF(10, 10)),
                     Qt::NoButton, Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(&button, &move);
    EXPECT_TRUE(button.IsHovering());
    image = button.grab().toImage();
    EXPECT_EQ(PixelOf(image, 5, 1), kHoverFrameColor);
    // No leave event is sent. The button has to drop the hover by itself while the event loop
    // runs, within a second.
    EXPECT_TRUE(QTest::qWaitFor([&] { return !button.IsHovering(); }, 1000));

    button.EnableAndRepaint(false);
    image = Grab(button);
    EXPECT_EQ(PixelOf(image, 5, 5), kDisabledButtonColor);
}

// Rows of the button holding dark (text) pixels.
std::pair<int, int> DarkRows(const QImage& image) {
    // Both stay -1 when no dark pixel is found, so callers check that before comparing rows.
    int first = -1, last = -1;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 2; x < image.width() - 2; ++x)
            if (image.pixelColor(x, y).lightness() < 100) {
                if (first < 0) first = y;
                last = y;
            }
    return {first, last};
}

TEST(ButtonEx, CaptionPairSitsEitherSideOfTheMiddle) {
    vexa_test::TestApp();
    CButtonEx button;
    button.resize(80, 40);
    // A white face keeps the background out of the dark pixels that DarkRows counts.
    button.SetColorAndFont(0xFFFFFF, L"Tahoma", -11, 400);
    button.UseCaptionPair(true);
    button.show();
    // One caption at a time, so the rows found belong to that half alone. The middle of the 40
    // pixel height is row 20.
    button.SetCaptionPair(L"BUY", L"");
    const auto upper = DarkRows(Grab(button));
    button.SetCaptionPair(L"", L"1,234");
    const auto lower = DarkRows(Grab(button));
    // Without this check, a missing upper caption (-1) would still pass the "less than 20" test.
    ASSERT_GE(upper.first, 0);
    ASSERT_GE(lower.first, 0);
    EXPECT_LT(upper.second, 20);
    EXPECT_GT(upper.second, 12);  // at the bottom of the upper half
    EXPECT_GT(lower.first, 20);
    EXPECT_LT(lower.first, 27);  // at the top of the lower half
}

struct ClickCounter : CEmbeddedButton::CallbackHandler {
    int clicks = 0;
    QWidget* from = nullptr;
    void OnClicked(QWidget* button) override {
        ++clicks;
        from = button;
    }
};

TEST(EmbeddedButton, PressGoesToTheCallbackAndNeverPressesTheButton) {
    vexa_test::TestApp();
    // Declared before the button, which holds a pointer to it, so it is destroyed after the
    // button.
    ClickCounter counter;
    CEmbeddedButton button(&counter);
    button.resize(40, 20);
    button.show();
    int clickedSignals = 0;
    QObject::connect(&button, &QPushButton::clicked, [&] { ++clickedSignals; });
    QTest::mousePress(&button, Qt::LeftButton, {}, QPoint(5, 5));
    EXPECT_FALSE(button.isDown());
    QTest::mouseRelease(&button, Qt::LeftButton, {}, QPoint(5, 5));
    // Read after the release, so a second callback raised by the release would show up as 2.
    EXPECT_EQ(counter.clicks, 1);
    EXPECT_EQ(counter.from, &button);
    EXPECT_EQ(clickedSignals, 0);
}

}  // namespace
