// The program's own message boxes run in their own modal loop on the offscreen platform, answered
// by keys as the desktop's message boxes are: Enter (Return or the keypad's) presses the default
// button ("Yes", "OK"), a button tabbed to takes Enter, and Escape is "No". Texts from the
// server are shown as they came, never read as markup.
#include <QApplication>
#include <QDir>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <functional>
#include <vector>

#include <gtest/gtest.h>

#include "QtTestApp.h"
#include "gui/common/UserMessages.h"
#include "gui/services/dialogs/SystemBoxes.h"

namespace vexa_test {
namespace {

using namespace dorvane::vexa::frontend;

// Answers the next modal box from inside its own loop: waits until it is active, hands it to
// `script`, and ends it with Escape should the script leave it open (so a failing test never
// hangs).
void AnswerFromItsLoop(std::function<void(QWidget& box)> script) {
    QTimer::singleShot(0, [script = std::move(script)] {
        QWidget* box = QApplication::activeModalWidget();
        ASSERT_NE(box, nullptr);
        EXPECT_TRUE(QTest::qWaitForWindowActive(box));
        script(*box);
        if (QApplication::activeModalWidget() == box) QTest::keyClick(box, Qt::Key_Escape);
    });
}

// Where a real key goes: the focus widget, else the box.
QWidget* KeyTarget(QWidget& box) {
    QWidget* focus = QApplication::focusWidget();
    return focus != nullptr ? focus : &box;
}

struct QuestionBoxes : ::testing::Test {
    QuestionBoxes() { TestApp(); }
    ~QuestionBoxes() override { SetUserMessagePresenter(previous); }
    PlainMessageBoxes plain;
    SystemBoxPresenter presenter{&plain};
    UserMessagePresenter* previous = SetUserMessagePresenter(&presenter);
};

TEST_F(QuestionBoxes, EnterPressesTheDefaultButtonAndEscapeIsNo) {
    struct Box {
        const char* what;
        std::function<bool()> ask;  // true for "Yes" or "OK"
        bool question;              // has "No"
    };
    const Box boxes[] = {
        {"the program's confirmation box", [] { return ShowConfirmDialog(L"Place the order?"); },
         true},
        {"the program's information box", [] { return ShowInfoDialog(L"Order failed."); }, false},
        {"the plain question box", [] { return AskYesNo(L"Are you sure?"); }, true},
    };
    struct Keys {
        const char* what;
        std::vector<Qt::Key> keys;
        bool yes;  // the answer of a question; an information box is answered OK either way
    };
    const Keys keys[] = {
        {"Return", {Qt::Key_Return}, true},
        {"keypad Enter", {Qt::Key_Enter}, true},
        {"Escape", {Qt::Key_Escape}, false},
        {"Tab to No, then Return", {Qt::Key_Tab, Qt::Key_Return}, false},
    };
    for (const Box& b : boxes) {
        for (const Keys& k : keys) {
            if (!b.question && !k.yes) continue;  // no "No" to answer
            SCOPED_TRACE(std::string(b.what) + ", " + k.what);
            bool closedByKeys = false;
            AnswerFromItsLoop([&](QWidget& box) {
                for (const Qt::Key key : k.keys) {
                    const Qt::KeyboardModifiers modifiers =
                        key == Qt::Key_Enter ? Qt::KeypadModifier : Qt::NoModifier;
                    QTest::keyClick(KeyTarget(box), key, modifiers);
                }
                QApplication::processEvents();
                closedByKeys = !box.isVisible();
            });
            EXPECT_EQ(b.ask(), k.yes);
            EXPECT_TRUE(closedByKeys);
        }
    }
}

// A server's text with markup in it reaches the user as the text it is.
TEST_F(QuestionBoxes, TextsAreShownAsPlainText) {
    const std::wstring text = L"<b>Rejected</b> <a href=\"http://x\">reason</a>";
    struct Case {
        const char* what;
        std::function<void()> show;
    };
    const Case cases[] = {
        {"message", [&] { ShowMessage(text); }},
        {"question", [&] { AskYesNo(text); }},
        {"confirmation", [&] { ShowConfirmDialog(text); }},
        {"information", [&] { ShowInfoDialog(text); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        bool found = false;
        AnswerFromItsLoop([&](QWidget& box) {
            for (QLabel* label : box.findChildren<QLabel*>()) {
                if (label->text() != QString::fromStdWString(text)) continue;
                found = true;
                EXPECT_EQ(label->textFormat(), Qt::PlainText);
            }
        });
        c.show();
        EXPECT_TRUE(found);
    }
}

}  // namespace
}  // namespace vexa_test
