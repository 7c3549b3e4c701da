// Scroll bars drawn once per look: the same pixels as the base style draws in place, and a
// look drawn again only when it changes.
#include <gtest/gtest.h>

#include <QPixmapCache>
#include <QScrollBar>
#include <QStyleFactory>
#include <QStyleOptionSlider>
#include <QTest>
#include <functional>
#include <memory>

#include "QtTestApp.h"
#include "gui/controls/ScrollBarStyle.h"

namespace {

using namespace dorvane::vexa::frontend;

// One scroll bar state to compare; the tests fill it by position, so the field order matters.
struct Look {
    const char* name;
    Qt::Orientation orientation;
    QSize size;
    int maximum;
    int pageStep;
    int value;
    // Runs after the values are set, for states they cannot express, such as a disabled bar; {}
    // leaves it empty and MakeBar skips it.
    std::function<void(QScrollBar&)> extra;
};

// The range goes in before the value because setValue clamps to the current range: a new bar's 0
// to 99 would turn a value of 250 into 99.
std::unique_ptr<QScrollBar> MakeBar(const Look& look) {
    auto bar = std::make_unique<QScrollBar>(look.orientation);
    bar->resize(look.size);
    bar->setRange(0, look.maximum);
    bar->setPageStep(look.pageStep);
    bar->setValue(look.value);
    if (look.extra) look.extra(*bar);
    return bar;
}

// Leaves the style set on the bar, which does not own it, so the style must stay alive until
// another is set. Both sides of a comparison get one pixel format, so that == compares the
// pictures alone.
QImage Grab(QScrollBar& bar, QStyle& style) {
    bar.setStyle(&style);
    return bar.grab().toImage().convertToFormat(QImage::Format_ARGB32_Premultiplied);
}

TEST(CachedScrollBarStyle, DrawsWhatTheBaseStyleDrawsInPlace) {
    vexa_test::TestApp();
    const Look looks[] = {
        {"tall, slider at the top", Qt::Vertical, {17, 300}, 500, 20, 0, {}},
        {"tall, slider in the middle", Qt::Vertical, {17, 300}, 500, 20, 250, {}},
        {"tall, slider at the end", Qt::Vertical, {17, 300}, 500, 20, 500, {}},
        {"nothing to scroll", Qt::Vertical, {17, 300}, 0, 20, 0, {}},
        {"wide", Qt::Horizontal, {400, 17}, 300, 700, 100, {}},
        {"short", Qt::Vertical, {17, 60}, 10, 5, 3, {}},
        {"disabled",
         Qt::Vertical,
         {17, 200},
         50,
         10,
         5,
         [](QScrollBar& bar) { bar.setEnabled(false); }},
        {"right to left",
         Qt::Horizontal,
         {300, 17},
         90,
         30,
         20,
         [](QScrollBar& bar) { bar.setLayoutDirection(Qt::RightToLeft); }},
    };
    for (const Look& look : looks) {
        SCOPED_TRACE(look.name);
        // QPixmapCache is shared by the whole process; it is emptied so that a picture left by an
        // earlier look cannot lower the count of drawings checked below.
        QPixmapCache::clear();
        std::unique_ptr<QStyle> plain(QStyleFactory::create(QStringLiteral("Fusion")));
        CachedScrollBarStyle cached(QStyleFactory::create(QStringLiteral("Fusion")));
        auto bar = MakeBar(look);
        const QImage expected = Grab(*bar, *plain);
        EXPECT_EQ(Grab(*bar, cached), expected);
        EXPECT_EQ(Grab(*bar, cached), expected) << "from the cache";
        EXPECT_EQ(cached.drawings(), 1);
        bar->setStyle(nullptr);
    }
}

TEST(CachedScrollBarStyle, APressedSliderLooksAsInPlace) {
    vexa_test::TestApp();
    std::unique_ptr<QStyle> plain(QStyleFactory::create(QStringLiteral("Fusion")));
    CachedScrollBarStyle cached(QStyleFactory::create(QStringLiteral("Fusion")));
    auto bar = MakeBar({"pressed", Qt::Vertical, {17, 300}, 100, 20, 40, {}});
    // The bar's own initStyleOption is protected, so the option is filled by hand; its numbers
    // must repeat those given to MakeBar, or the press may miss the slider.
    QStyleOptionSlider option;
    option.initFrom(bar.get());
    option.orientation = Qt::Vertical;
    option.minimum = 0;
    option.maximum = 100;
    option.pageStep = 20;
    option.sliderPosition = option.sliderValue = 40;
    const QPoint slider =
        bar->style()
            ->subControlRect(QStyle::CC_ScrollBar, &option, QStyle::SC_ScrollBarSlider, bar.get())
            .center();
    bar->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(bar.get()));
    const QImage before = Grab(*bar, cached);
    QTest::mousePress(bar.get(), Qt::LeftButton, {}, slider);
    ASSERT_TRUE(bar->isSliderDown());
    const QImage pressed = Grab(*bar, cached);
    EXPECT_EQ(pressed, Grab(*bar, *plain));
    // Fails if the picture kept for the unpressed bar were used again for the pressed one.
    EXPECT_NE(pressed, before);
    QTest::mouseRelease(bar.get(), Qt::LeftButton, {}, slider);
    bar->setStyle(nullptr);
}

// A longer range that leaves the slider where it was is the same look; a slider moved is not.
TEST(CachedScrollBarStyle, OnlyAChangedLookIsDrawnAgain) {
    vexa_test::TestApp();
    QPixmapCache::clear();
    CachedScrollBarStyle cached(QStyleFactory::create(QStringLiteral("Fusion")));
    auto bar = MakeBar({"long list", Qt::Vertical, {17, 300}, 5000, 20, 0, {}});
    Grab(*bar, cached);
    // At value 0 the slider stays at the top, and a page of 20 in 5020 or 5021 steps is under two
    // pixels of a 300-pixel bar either way.
    bar->setMaximum(5001);
    Grab(*bar, cached);
    EXPECT_EQ(cached.drawings(), 1);
    bar->setValue(2500);
    Grab(*bar, cached);
    EXPECT_EQ(cached.drawings(), 2);
    // The picture for value 0 is still kept, so going back to it adds no drawing.
    bar->setValue(0);
    Grab(*bar, cached);
    EXPECT_EQ(cached.drawings(), 2);
    bar->setStyle(nullptr);
}

}  // namespace
