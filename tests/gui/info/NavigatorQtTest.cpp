// The navigator on the offscreen platform: each button opens its window and then asks the main
// view to hide the panel; the panel's look (screenshot under screenshots/info).
#include <QDir>
#include <QFontMetrics>
#include <QTest>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "Fakes.h"
#include "QtTestApp.h"
#include "gui/controls/ButtonEx.h"
#include "gui/controls/QtDrawing.h"
#include "gui/services/dialogs/NavigatorFrm.h"

namespace vexa_test {
namespace {

// Clicks the navigator panel's buttons and reads its drawn pixels, with both of its collaborators
// replaced. This recorder takes the requests to open windows, and a FakeBridge collects the
// notices the panel sends. Each override appends its own fixed text, so the list shows which
// window was asked for and how often. One test clicks through the buttons by control id; the other
// checks size, colours and caption widths, then saves a picture.
struct RecordingActions : NavigatorActions {
    std::vector<std::string> opened;
    void ShowMarginTable() override { opened.push_back("margin table"); }
    void ShowFastTrade() override { opened.push_back("fast trade"); }
    void ShowQuickTrade() override { opened.push_back("quick trade"); }
    void ShowMarginCalculator() override { opened.push_back("margin calculator"); }
};

TEST(Navigator, EachButtonOpensItsWindowThenTheMainViewHidesThePanel) {
    TestApp();
    struct Case {
        int button;
        const char* caption;
        const char* opens;
    };
    const Case cases[] = {
        {1451, "Margin Table", "margin table"},
        {1452, "Fast Trade", "fast trade"},
        {1453, "Quick Trade", "quick trade"},
        {1454, "Margin Cal", "margin calculator"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.caption);
        // Made anew for each case, since the checks below expect exactly one entry and one notice;
        // shared objects would hold two by the second case. Declared before the panel, they also
        // outlive it.
        RecordingActions actions;
        FakeBridge bridge;
        NavigatorFrm panel(actions, bridge);
        panel.CreateModeless();
        EXPECT_FALSE(panel.isVisible());  // the controller shows it
        panel.show();
        CButtonEx* button = panel.Button(c.button);
        ASSERT_NE(button, nullptr);
        EXPECT_EQ(button->text().toStdString(), c.caption);
        QTest::mouseClick(button, Qt::LeftButton);
        EXPECT_EQ(actions.opened, std::vector<std::string>{c.opens});
        // Stops the test here on a wrong count, because the next line indexes the first notice.
        ASSERT_EQ(bridge.notices.size(), 1u);
        EXPECT_EQ(bridge.notices[0].message, WM_VEXA_MAIN_TOGGLE_NAVIGATOR);
    }
}

TEST(Navigator, PanelIsTheTemplatesSizeInItsColoursWithFourUncutCaptions) {
    TestApp();
    RecordingActions actions;
    FakeBridge bridge;
    NavigatorFrm panel(actions, bridge);
    panel.CreateModeless();
    panel.show();
    // 60 x 81 dialog units of "MS Shell Dlg" 8.
    EXPECT_EQ(panel.size(), QSize(90, 131));
    const QImage shot = Grab(panel);
    EXPECT_EQ(PixelOf(shot, 1, 1), kNavigatorBackground);
    const CButtonEx* fast = panel.Button(1452);
    EXPECT_EQ(PixelOf(shot, fast->x() + 4, fast->y() + 4), kNavigatorButtonColour);
    for (const NavigatorButton& row : kNavigatorButtons) {
        const CButtonEx* button = panel.Button(row.controlId);
        // Built here, not read from the button, so a change of the panel's caption font must be
        // repeated here.
        const QFontMetrics metrics(ToQFont(L"Arial", 15, 400));
        // A button 80 pixels wide, for example, allows a caption of up to 76.
        EXPECT_LE(metrics.horizontalAdvance(button->text()), button->width() - 4)
            << button->text().toStdString();
    }
    // QImage::save does not create missing folders; it would just return false.
    QDir().mkpath(VEXA_SCREENSHOT_DIR);
    EXPECT_TRUE(shot.save(VEXA_SCREENSHOT_DIR "/navigator.png"));
}

}  // namespace
}  // namespace vexa_test
