// The question boxes that confirm orders, amends, cancels and approvals, run in their own modal
// loop on the offscreen platform: a stray Space or Enter where the keyboard focus is answers
// nothing, Escape is "No", and only a click on "Yes" says yes. Texts from the server are shown
// as they came, never read as markup.
#include <QApplication>
#include <QDir>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <functional>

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

TEST_F(QuestionBoxes, SpaceAndEnterAnswerNothingEscapeIsNoAndOnlyAClickOnYesSaysYes) {
    struct Case {
        const char* what;
        std::function<bool()> ask;
        int yesId;
        const char* shot;
    };
    const Case cases[] = {
        {"the program's confirmation box", [] { return ShowConfirmDialog(L"Place the order?"); },
         SystemConfirmFrm::kYesButton, "question_confirm_box.png"},
        {"the plain question box", [] { return AskYesNo(L"Are you sure?"); },
         PlainMessageBoxes::kYesButton, "question_plain_box.png"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        bool stillOpen = false;
        QString buttonFocusedAtOpen;  // the focused button's name, if any
        AnswerFromItsLoop([&](QWidget& box) {
            if (auto* button = qobject_cast<QPushButton*>(QApplication::focusWidget()))
                buttonFocusedAtOpen = button->text();
            for (const Qt::Key key : {Qt::Key_Space, Qt::Key_Return, Qt::Key_Enter})
                QTest::keyClick(KeyTarget(box), key);
            QApplication::processEvents();
            stillOpen = QApplication::activeModalWidget() == &box && box.isVisible();
            QDir().mkpath(QStringLiteral(VEXA_SCREENSHOT_DIR));
            box.grab().save(QStringLiteral(VEXA_SCREENSHOT_DIR "/") + QString::fromLatin1(c.shot));
            QTest::keyClick(KeyTarget(box), Qt::Key_Escape);
        });
        EXPECT_FALSE(c.ask());
        EXPECT_TRUE(stillOpen);
        EXPECT_TRUE(buttonFocusedAtOpen.isEmpty()) << buttonFocusedAtOpen.toStdString();

        AnswerFromItsLoop([&](QWidget& box) {
            auto* yes = box.findChild<QPushButton*>(QString::number(c.yesId));
            ASSERT_NE(yes, nullptr);
            EXPECT_FALSE(yes->isDefault());
            QTest::mouseClick(yes, Qt::LeftButton);
        });
        EXPECT_TRUE(c.ask());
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
