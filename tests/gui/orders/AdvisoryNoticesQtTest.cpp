// The advisory notices on the offscreen platform, run by the order service as a user meets
// them: their texts and buttons, Enter, Escape and the buttons, and screenshots of both.
#include <gtest/gtest.h>

#include <QDir>
#include <QPushButton>
#include <QTest>
#include <QTextEdit>
#include <filesystem>
#include <fstream>
#include <functional>

#include <unistd.h>

#include "OrderTestSupport.h"
#include "QtTestApp.h"
#include "gui/common/WindowKit.h"
#include "gui/services/orders/AdvisoryNotices.h"

namespace {

using namespace vexa_test;
namespace wk = dorvane::vexa::frontend::window_kit;

// Creates the folder first because saving an image does not create missing directories. A failed
// save is reported without ending the test, so the dialog is still answered.
void SaveShot(QWidget& widget, const char* name) {
    QDir().mkpath(VEXA_SCREENSHOT_DIR);
    const QString path = QString(VEXA_SCREENSHOT_DIR) + "/" + name + ".png";
    EXPECT_TRUE(Grab(widget).save(path)) << path.toStdString();
}

// Shows each modal dialog, lets `act` answer it through its widgets and returns its result.
struct ScriptedRunner : wk::DialogRunner {
    // Runs while the dialog is visible and is expected to close it. If it is empty or leaves the
    // dialog open, the run counts as Rejected.
    std::function<void(QDialog&)> act;
    std::vector<std::string> shown;  // class of each dialog
    // No nested event loop is started: the dialog is shown, answered by `act` on the same call
    // stack, and its result read, so a test cannot hang waiting for a user.
    int runModal(QDialog& dialog) override {
        shown.push_back(dynamic_cast<AdvisoryAdminNotifyFrm*>(&dialog)  ? "declaration"
                        : dynamic_cast<AdvisoryUserNotifyFrm*>(&dialog) ? "reminder"
                                                                        : "other");
        // Set before showing, so that only an answer given through the widgets can turn the result
        // into an acceptance.
        dialog.setResult(QDialog::Rejected);
        dialog.show();
        // Lets the show and focus events arrive before `act` uses the widgets; the second call
        // handles whatever the answer queued before the result is read.
        QApplication::processEvents();
        if (act) act(dialog);
        QApplication::processEvents();
        return dialog.result();
    }
};

// Installs its runner for one scope and puts the earlier one back. `runner` must stay declared
// before `previous`, whose initializer already hands out its address.
struct ScopedRunner {
    ScriptedRunner runner;
    wk::DialogRunner* previous = wk::SetDialogRunner(&runner);
    ~ScopedRunner() { wk::SetDialogRunner(previous); }
};

// A world whose order service shows the program's own notices.
struct NoticeWorld : OrderWorld {
    // Replaces the helper in the constructor body, when the base has already built the host and
    // executor it needs.
    NoticeWorld() { helper = std::make_unique<OrderActionHelper>(host, executor); }
    // The caller owns the advisory box, so it can check afterwards that the service unticked it;
    // the other fields live only for this call.
    int PlaceAdvisory(TestCheck& box) {
        TestField accountField(L"ACC1"), contractField(L"HSIZ4"), price(L"20000"), quantity(L"1");
        TestCombo type;
        TestCheck ao, tPlusOne;
        return Helper().PlaceOrderFromTicket(1, accountField, type, contractField, price, quantity,
                                             nullptr, ao, tPlusOne, &box, {});
    }
};

// The id must belong to a button of the shown dialog: findChild gives null otherwise, and callers
// use the result at once.
QPushButton* Button(QDialog& dialog, int id) {
    return dialog.findChild<QPushButton*>(wk::IdName(id));
}

class AdvisoryNotices : public ::testing::Test {
protected:
    void SetUp() override {
        TestApp();
        // One folder per process: ctest runs these tests side by side.
        folder_ = ::testing::TempDir() + "advisory-settings-" + std::to_string(::getpid());
        std::filesystem::create_directories(folder_);
        // The temporary stream closes at the end of this statement, so the file is complete before
        // the variable points to its folder. The reminder test expects this phone number in its
        // text.
        std::ofstream(folder_ + "/VEXA.ini") << "[Orders]\nCustomerServicesPhone = 2880 1234\n";
        ::setenv("VEXA_CONFIG_HOME", folder_.c_str(), 1);
    }
    void TearDown() override { ::unsetenv("VEXA_CONFIG_HOME"); }
    std::string folder_;
};

TEST_F(AdvisoryNotices, TheReminderReadsInThreeLinesAndNoOrderGoesOutHoweverItCloses) {
    const std::vector<std::pair<const char*, std::function<void(QDialog&)>>> closings = {
        {"OK", [](QDialog& d) { Button(d, kAdvisoryReminderOkId)->click(); }},
        {"Enter",
         [](QDialog& d) {
             // Return goes to the text box, not the dialog, because an editable text box would
             // keep the key as a new line; here it has to close the notice.
             QTest::keyClick(d.findChild<QTextEdit*>(wk::IdName(kAdvisoryTextId)), Qt::Key_Return);
         }},
        {"Escape", [](QDialog& d) { QTest::keyClick(&d, Qt::Key_Escape); }},
        {"close box", [](QDialog& d) { d.close(); }},
    };
    for (const auto& [name, close] : closings) {
        NoticeWorld world;
        // User type 1 gets the reminder; the declaration test uses 0.
        world.profile->userType = 1;
        ScopedRunner scoped;
        // Kept outside the callback so the text can be compared after the dialog has closed.
        std::wstring text;
        // The init-captures make ordinary copies, since a lambda could not capture structured
        // bindings before C++20.
        scoped.runner.act = [&, name = name, close = close](QDialog& dialog) {
            text = dialog.findChild<QTextEdit*>(wk::IdName(kAdvisoryTextId))
                       ->toPlainText()
                       .toStdWString();
            EXPECT_EQ(dialog.windowTitle(), "Tip");
            EXPECT_EQ(Button(dialog, kAdvisoryReminderOkId)->text(), "OK");
            if (std::string(name) == "OK") SaveShot(dialog, "advisory_reminder");
            close(dialog);
        };
        TestCheck box(true);
        EXPECT_EQ(world.PlaceAdvisory(box), kOrderNotSent) << name;
        EXPECT_EQ(scoped.runner.shown, std::vector<std::string>{"reminder"}) << name;
        EXPECT_EQ(world.SentCount(), 0) << name;
        EXPECT_FALSE(box.checked) << name;
        // Two line breaks make the three lines, and the space before the second one is part of the
        // expected text.
        EXPECT_EQ(text,
                  L"Reminder: Advisory order has to be placed through your account executive/ "
                  L"dealer.\n"
                  L"Please contact your account executive/ dealer for processing the order or "
                  L"our Customer Services \n"
                  L"Department at 2880 1234 for assistance.");
    }
}

struct DeclarationCase {
    const char* name;
    std::function<void(QDialog&)> answer;
    // True if the answer must let the order go out; it selects the checks at the end of the loop.
    bool sent;
};

TEST_F(AdvisoryNotices, TheDeclarationSendsTheOrderAsAdvisoryOnlyOnYes) {
    const DeclarationCase cases[] = {
        {"Yes", [](QDialog& d) { Button(d, kAdvisoryYesId)->click(); }, true},
        {"No", [](QDialog& d) { Button(d, kAdvisoryNoId)->click(); }, false},
        {"Enter in the text",
         [](QDialog& d) {
             QTest::keyClick(d.findChild<QTextEdit*>(wk::IdName(kAdvisoryTextId)), Qt::Key_Return);
         },
         true},
        {"Enter on No",
         [](QDialog& d) {
             // The counterpart of the row above: the same key that sends the order from the text
             // must refuse it once No has the focus.
             QPushButton* no = Button(d, kAdvisoryNoId);
             no->setFocus();
             QTest::keyClick(no, Qt::Key_Return);
         },
         false},
        {"Escape", [](QDialog& d) { QTest::keyClick(&d, Qt::Key_Escape); }, false},
        {"close box", [](QDialog& d) { d.close(); }, false},
    };
    for (const auto& c : cases) {
        // A new world for each case keeps the sent orders of one answer out of the next one's
        // count.
        NoticeWorld world;
        world.profile->userType = 0;
        ScopedRunner scoped;
        scoped.runner.act = [&](QDialog& dialog) {
            EXPECT_EQ(dialog.windowTitle(), "Tip");
            EXPECT_EQ(Button(dialog, kAdvisoryYesId)->text(), "Yes");
            EXPECT_EQ(Button(dialog, kAdvisoryNoId)->text(), "No");
            const QString text =
                dialog.findChild<QTextEdit*>(wk::IdName(kAdvisoryTextId))->toPlainText();
            // Five line breaks, so six lines.
            EXPECT_EQ(text.count('\n'), 5) << c.name;
            EXPECT_TRUE(text.startsWith("Please find the Eng version:  (It will be finalized"));
            EXPECT_TRUE(text.endsWith("will be filed on the same day on the E-check."));
            if (std::string(c.name) == "Yes") SaveShot(dialog, "advisory_declaration");
            c.answer(dialog);
        };
        TestCheck box(true);
        const int rc = world.PlaceAdvisory(box);
        EXPECT_EQ(scoped.runner.shown, std::vector<std::string>{"declaration"}) << c.name;
        EXPECT_FALSE(box.checked) << c.name;
        if (c.sent) {
            EXPECT_EQ(rc, 0) << c.name;
            // Asserted because the next line indexes the first order; a failure here ends the test
            // and skips the remaining cases.
            ASSERT_EQ(world.SentOrders().size(), 1u) << c.name;
            // The box is unticked by now, yet the order must still carry the advisory mark.
            EXPECT_TRUE(world.SentOrders()[0]->advisory) << c.name;
        } else {
            EXPECT_EQ(rc, kOrderNotSent) << c.name;
            EXPECT_EQ(world.SentCount(), 0) << c.name;
        }
    }
}

}  // namespace
