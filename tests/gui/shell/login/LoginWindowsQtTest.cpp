// The login dialog and its side dialogs on the offscreen platform, driven through their
// widgets as a user would, with screenshots of each.
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QElapsedTimer>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTest>
#include <QTimer>
#include <fstream>
#include <functional>
#include <vector>

#include "CaptionCheck.h"
#include "LoginFakes.h"
#include "QtTestApp.h"
#include "gui/common/LocalizedText.h"
#include "gui/common/UserMessages.h"
#include "gui/common/WindowKit.h"
#include "gui/controls/UIMetrics.h"
#include "gui/shell/login/LoginFrm.h"
#include "gui/shell/login/LoginSideFrms.h"
#include "gui/shell/login/QRCodeFrm.h"
#include "tests/platform/TempDir.h"

namespace vexa_test {
namespace {

using namespace dorvane::vexa::frontend;

// Widgets carry their control id in decimal as object name, and findChild looks through the
// children at every depth. A missing widget is recorded as a failure, yet null is still returned
// and the test runs on, so a caller that wants to stop there asserts on the result itself.
template <typename W>
W* Child(const QWidget& parent, int controlId) {
    W* widget = parent.findChild<W*>(QString::number(controlId));
    EXPECT_NE(widget, nullptr) << controlId;
    return widget;
}

// The ASSERT leaves Click alone, not the test that called it. The point lies 8 pixels from the
// left edge at half height because a QCheckBox reacts over its indicator and text only, and the
// centre of a wide one can be blank.
void Click(const QWidget& parent, int controlId) {
    QAbstractButton* button = Child<QAbstractButton>(parent, controlId);
    ASSERT_NE(button, nullptr);
    QTest::mouseClick(button, Qt::LeftButton, {}, QPoint(8, button->height() / 2));
}

// Each window shot shows its captions whole as well.
void SaveShot(QWidget& widget, const char* name) {
    // QPixmap and QImage saving does not create folders, so the folder has to exist first; mkpath
    // also succeeds when it is already there.
    QDir().mkpath(VEXA_SCREENSHOT_DIR);
    const QString path = QString(VEXA_SCREENSHOT_DIR) + "/" + name + ".png";
    EXPECT_TRUE(Grab(widget).save(path)) << path.toStdString();
    const std::vector<CutCaption> cut = CutCaptions(widget, name);
    EXPECT_TRUE(cut.empty()) << Describe(cut);
}

// Runs `step` on the modal dialog that the next call opens, once it is up; a dialog that is
// still open after the step (or a step that never found one) is closed so no test hangs.
void WhenModal(std::function<void(QWidget&)> step) {
    // The timer and clock live on the heap because this function returns before the dialog opens.
    // The caller then blocks in the dialog's own event loop, and the timer fires from inside that
    // loop. Call this first, then whatever opens the dialog.
    auto* timer = new QTimer;
    auto* clock = new QElapsedTimer;
    clock->start();
    QObject::connect(timer, &QTimer::timeout, [timer, clock, step] {
        QWidget* modal = QApplication::activeModalWidget();
        // Polled every 10 ms; with no modal widget yet, the wait goes on until 5000 ms have
        // passed, after which the code below reports the failure.
        if (modal == nullptr && clock->elapsed() < 5000) return;
        // Stopped before the step runs: the step may process events itself, and another tick would
        // run it a second time with the clock already deleted. The timer is inside its own signal
        // here, so it is released with deleteLater.
        timer->stop();
        timer->deleteLater();
        delete clock;
        if (modal == nullptr) {
            ADD_FAILURE() << "no modal dialog opened";
            return;
        }
        step(*modal);
        // The step may have closed or destroyed the dialog, so the pointer is only compared until
        // it proves to be the active modal widget still. An ASSERT that fails in the step returns
        // from the step alone, so this cleanup is reached then too.
        if (QApplication::activeModalWidget() == modal) {
            ADD_FAILURE() << "the dialog stayed open";
            if (auto* dialog = qobject_cast<QDialog*>(modal)) dialog->reject();
        }
    });
    timer->start(10);
}

// A colour at a point of a widget's own picture.
ColorRef PixelAt(QWidget& widget, QPoint point) {
    // Every call renders the whole widget again. To read several points of one state, grab once
    // and use PixelOf, as the QR test does.
    return PixelOf(Grab(widget), point.x(), point.y());
}

// googletest builds a new fixture for each test, so the recorded calls start empty. The dialog is
// the last member because it is built from the host, agent, metrics and opener declared above it;
// members are destroyed in reverse order, so it also goes first.
struct LoginWindows : ::testing::Test {
    LoginWindows() {
        // The members, the dialog included, are already built when this body runs. What is set
        // here can therefore reach the dialog only through what it reads from the host and agent
        // later on.
        host.config.SetLanguage(kLanguageEnglish);
        // Kept so that a test can compare the location sent with a login by pointer.
        central = agent->AddLocation(L"Central", L"中环", L"中環");
        agent->AddLocation(L"Kowloon", L"九龙", L"九龍");
        agent->agreement =
            L"TERMS OF ELECTRONIC TRADING SERVICE\n\n1. The client shall keep the login "
            L"password and the security code secret.\n2. Orders are sent at the client's own "
            L"risk.\n3. Prices shown may be delayed.";
        agent->messageList = L"System maintenance on Saturday 02:00-06:00.";
        agent->pages[L"http://127.0.0.1:8080/qr.png"] = QrPng(64);
    }
    // The language set by this free function outlives the fixture, and one test switches to
    // Traditional Chinese; without the reset the English captions expected by later tests would
    // depend on the test order.
    ~LoginWindows() override { SetLanguage(kLanguageEnglish); }

    // Shown, the locations in and the gateway up.
    void Open() {
        // The pending show events are handled before the login events come in. Tests that need the
        // Login button enabled start from here; the modal test sends its own events instead,
        // because DoModal does the showing.
        dialog.show();
        QApplication::processEvents();
        dialog.OnLoginProgress(0);
        dialog.OnGatewayState(true);
    }
    // Text is typed key by key, not set with setText, so it passes through the field's own input
    // handling. Both fields are cleared first, since keyClicks adds to what is there.
    void TypeLogin(const char* id, const char* password) {
        auto* idEdit = Child<QLineEdit>(dialog, kCtlUserId);
        idEdit->clear();
        QTest::keyClicks(idEdit, id);
        auto* passwordEdit = Child<QLineEdit>(dialog, kCtlPassword);
        passwordEdit->clear();
        QTest::keyClicks(passwordEdit, password);
    }

    QApplication& app = TestApp();  // before any widget
    Messages shown;
    FakeHost host;
    // Held by its concrete type so that tests can read the recorded calls; the dialog gets the
    // same object through the IAgent interface.
    ZqSharedPtrT<FakeAgent> agent{new FakeAgent};
    ZqSharedPtrT<api::ILocationInfo> central;
    FakeOpener opener;
    UIMetrics metrics;
    LoginFrm dialog{host, ZqSharedPtrT<api::IAgent>(agent.Get()), metrics, opener, L"", L""};
};

// Follows one login from start to end: the click sends the request, the answer \"P\" and progress
// 101 belong to the loading phase, and progress 3 completes it.
TEST_F(LoginWindows, LogsInThroughItsWidgets) {
    Open();
    EXPECT_EQ(agent->connects, std::vector<int>{0});
    EXPECT_EQ(dialog.windowTitle(), "Login ver: VEXA 3.2 3.2.0.1");
    EXPECT_EQ(Child<QComboBox>(dialog, kCtlLocation)->currentText(), "Central");
    auto* login = Child<QAbstractButton>(dialog, kCtlLogin);
    EXPECT_TRUE(login->isEnabled());

    TypeLogin("  alice ", "pass1");
    EXPECT_EQ(Child<QLineEdit>(dialog, kCtlUserId)->text(), "  ALICE ");  // typed in capitals
    SaveShot(dialog, "login");
    Click(dialog, kCtlLogin);
    // A fatal check, because the lines below index the first element; with no login recorded they
    // would read past the end of the vector.
    ASSERT_EQ(agent->logins.size(), 1u);
    // The blanks stay in the field but not in the request: \"  alice \" is shown as \"  ALICE \"
    // and sent as \"ALICE\". The password keeps its lower case.
    EXPECT_EQ(agent->logins[0].userId, L"ALICE");
    EXPECT_EQ(agent->logins[0].password, L"pass1");
    EXPECT_EQ(agent->logins[0].location, central.Get());
    EXPECT_FALSE(agent->logins[0].securityCode);
    EXPECT_TRUE(host.keeper.matches(L"pass1"));
    // No answer has arrived yet, so a second click must not be able to send the same login again.
    EXPECT_FALSE(login->isEnabled());

    dialog.OnLoginResult(Answer<FakeLoginAnswer>(L"P").Get());
    EXPECT_FALSE(Child<QAbstractButton>(dialog, kCtlChangePassword)->isEnabled());
    dialog.OnLoginProgress(101);
    EXPECT_EQ(Child<QLabel>(dialog, kCtlStatus)->text(), "start download account info");
    SaveShot(dialog, "login-loading");
    // Ticked only after the login request went out: a choice made while the data loads must still
    // reach the host, as the check of host.port80 below shows.
    Click(dialog, kCtlPort80);
    dialog.OnLoginProgress(3);
    RunQueuedBoxes();  // the dialog ends after the event, once the boxes before it were answered
    EXPECT_EQ(dialog.result(), QDialog::Accepted);
    EXPECT_FALSE(dialog.isVisible());
    EXPECT_EQ(host.loginIds, std::vector<std::wstring>{L"ALICE"});
    EXPECT_EQ(host.port80, std::vector<bool>{true});
    EXPECT_TRUE(Child<QLineEdit>(dialog, kCtlPassword)->text().isEmpty());  // wiped
}

// Return moves on one step at a time: from the user id to the password, then to the Login button,
// and only the third press sends the login. The empty list of logins in between proves that the
// first two sent nothing.
TEST_F(LoginWindows, EnterWalksTheFieldsAndEscapeKeepsTheDialog) {
    Open();
    TypeLogin("BOB", "pass2");
    auto* idEdit = Child<QLineEdit>(dialog, kCtlUserId);
    idEdit->setFocus();
    QTest::keyClick(idEdit, Qt::Key_Return);
    // For a top-level window focusWidget gives the child that would hold the focus if the window
    // were active, so the check does not depend on the window being activated.
    EXPECT_EQ(dialog.focusWidget(), Child<QWidget>(dialog, kCtlPassword));
    QTest::keyClick(dialog.focusWidget(), Qt::Key_Return);
    EXPECT_EQ(dialog.focusWidget(), Child<QWidget>(dialog, kCtlLogin));
    EXPECT_TRUE(agent->logins.empty());
    // QDialog rejects itself on Escape by default; this dialog has to stay up.
    QTest::keyClick(dialog.focusWidget(), Qt::Key_Escape);
    EXPECT_TRUE(dialog.isVisible());
    QTest::keyClick(dialog.focusWidget(), Qt::Key_Return);
    ASSERT_EQ(agent->logins.size(), 1u);
    EXPECT_EQ(agent->logins[0].userId, L"BOB");

    // The close box ends the dialog before the data load.
    dialog.close();
    EXPECT_EQ(dialog.result(), QDialog::Rejected);
    EXPECT_FALSE(dialog.isVisible());
}

TEST_F(LoginWindows, AFailureShowsItsWholeTextInTheStatusLine) {
    TempDir config;
    // The dialog was built before this body began, so the hotline numbers can only come from a
    // read made after the file is written. The variable is declared after the folder and so goes
    // out of scope before it.
    ScopedEnv home("VEXA_CONFIG_HOME", config.path().string());
    // The stream is a temporary, so the file is flushed and closed at the end of this statement,
    // before the dialog needs it.
    std::ofstream(config.path() / "VEXA.ini")
        << "[Login]\nHotlineDaytime = 2123 4567\nHotlineEvening = 2123 7654\n";
    Open();
    TypeLogin("ALICE", "wrong1");
    Click(dialog, kCtlLogin);
    dialog.OnLoginResult(Answer<FakeLoginAnswer>(L"s").Get());
    RunQueuedBoxes();  // told after the event
    auto* status = Child<QLabel>(dialog, kCtlStatus);
    const std::wstring text = status->text().toStdWString();
    EXPECT_NE(text.find(L"2123 4567 (daytime) or 2123 7654 (evening)."), std::wstring::npos);
    // The box and the status line must carry the same text, and the box must appear once only.
    EXPECT_EQ(shown.texts, std::vector<std::wstring>{text});
    QApplication::processEvents();
    // The whole text fits: the label is as tall as its wrapped lines and inside the dialog.
    const int buttonsHeight = Child<QWidget>(dialog, kCtlLogin)->height();
    EXPECT_GE(status->height(), status->heightForWidth(status->width()));
    EXPECT_LE(status->geometry().bottom(), dialog.height());
    EXPECT_GE(Child<QWidget>(dialog, kCtlLogin)->height(), buttonsHeight);
    // The taller status text must not take its room from the input fields: the user id field keeps
    // at least its preferred height.
    EXPECT_GE(Child<QWidget>(dialog, kCtlUserId)->height(),
              Child<QWidget>(dialog, kCtlUserId)->sizeHint().height());
    SaveShot(dialog, "login-failure");
}

TEST_F(LoginWindows, LanguageButtonsAndTheVirtualPlatformColour) {
    Open();
    // A point two pixels in from the corner, where the dialog shows nothing but its background.
    EXPECT_EQ(PixelAt(dialog, {2, 2}), kLoginNormalBackground);
    Click(dialog, kCtlVirtualPlatform);
    // The click makes the host connect with 1; the second click below brings the normal colour
    // back.
    EXPECT_EQ(host.connects, std::vector<int>{1});
    EXPECT_EQ(PixelAt(dialog, {2, 2}), kLoginVirtualBackground);
    SaveShot(dialog, "login-virtual-platform");
    Click(dialog, kCtlVirtualPlatform);
    EXPECT_EQ(PixelAt(dialog, {2, 2}), kLoginNormalBackground);

    Click(dialog, kCtlTraditional);
    auto* combo = Child<QComboBox>(dialog, kCtlLocation);
    // Item 0 is the first location added, now shown under the third of the names passed to
    // AddLocation.
    EXPECT_EQ(combo->itemText(0), QString::fromStdWString(L"中環"));
    EXPECT_EQ(Child<QAbstractButton>(dialog, kCtlLogin)->text(), "Login");  // no translation
    EXPECT_EQ(agent->languages.back(), kLanguageTraditionalChinese);
    EXPECT_EQ(host.config.GetLanguage(), kLanguageTraditionalChinese);
    SaveShot(dialog, "login-traditional");
}

// Goes through both rounds of the second factor: the first answer opens the picture window and
// turns the password field into a code field, and the second, a refused code, must keep that same
// window.
TEST_F(LoginWindows, SecondFactorShowsTheQrPictureBesideTheDialog) {
    Open();
    TypeLogin("ALICE", "pass1");
    Click(dialog, kCtlLogin);
    dialog.OnLoginResult(
        Answer<FakeLoginAnswer>(L"2FA", L"JBSW-Y3DP-EHPK-3PXP", L"http://127.0.0.1:8080/qr.png")
            .Get());
    QRCodeFrm* qr = dialog.SecondFactorWindow();
    ASSERT_NE(qr, nullptr);
    QApplication::processEvents();
    EXPECT_TRUE(qr->isVisible());
    // The window's top left corner sits at the top right of the dialog, measured with the dialog's
    // window frame included.
    EXPECT_EQ(qr->pos(), dialog.frameGeometry().topRight());
    EXPECT_EQ(agent->fetched, std::vector<std::wstring>{L"http://127.0.0.1:8080/qr.png"});
    ASSERT_FALSE(qr->Picture().isNull());
    EXPECT_EQ(Child<QLabel>(*qr, kCtlCodeText)->text(), "JBSW-Y3DP-EHPK-3PXP");

    // The picture fills its frame: the black quarter at the top left, white elsewhere.
    QWidget* frame = Child<QWidget>(*qr, kCtlQrPicture);
    const QImage shot = Grab(*qr);
    const QPoint origin = frame->mapTo(qr, QPoint(0, 0));
    const int side = frame->width();
    // Samples the middle of a quarter, away from the edges that scaling may blur. With a side of
    // 200 the two points lie 50 and 150 pixels from the frame's origin in both directions.
    EXPECT_EQ(PixelOf(shot, origin.x() + side / 4, origin.y() + side / 4), 0x000000u);
    EXPECT_EQ(PixelOf(shot, origin.x() + 3 * side / 4, origin.y() + 3 * side / 4), 0xFFFFFFu);
    SaveShot(*qr, "qr-code");

    // The password field now takes the code, under a coloured label.
    auto* label = Child<QLabel>(dialog, kCtlPasswordLabel);
    EXPECT_EQ(label->text(), "Security code");
    // The corner pixel of the label shows its background, not its text; mapTo turns the label's
    // coordinates into those of the dialog.
    EXPECT_EQ(PixelAt(dialog, label->mapTo(&dialog, QPoint(1, 1))), kSecurityCodeLabelColour);
    EXPECT_TRUE(Child<QLineEdit>(dialog, kCtlPassword)->text().isEmpty());
    SaveShot(dialog, "login-second-factor");

    QTest::keyClicks(Child<QLineEdit>(dialog, kCtlPassword), "123456");
    Click(dialog, kCtlLogin);
    ASSERT_EQ(agent->logins.size(), 2u);
    // The same button sends the second request, but now flagged as a security code, where the
    // first login in this fixture's plain flow is not.
    EXPECT_TRUE(agent->logins[1].securityCode);
    EXPECT_EQ(agent->logins[1].password, L"123456");

    // Here the third value is a message, not a picture address, and it ends up in a box. The full
    // comparison below also shows that the first \"2FA\" answer raised no box.
    dialog.OnLoginResult(Answer<FakeLoginAnswer>(L"2FA", L"", L"Security code error").Get());
    RunQueuedBoxes();
    EXPECT_EQ(dialog.SecondFactorWindow(), qr);
    EXPECT_EQ(shown.texts, std::vector<std::wstring>{L"Security code error"});

    QTest::keyClick(qr, Qt::Key_Escape);
    EXPECT_TRUE(qr->isVisible());
    Click(*qr, kCtlQrClose);
    EXPECT_FALSE(qr->isVisible());
}

// The login runs modally; its second-factor window must still take clicks.
TEST_F(LoginWindows, TheSecondFactorWindowStaysUsableWhileTheLoginRunsModally) {
    // Set up before DoModal, which does not return until the dialog closes. Everything in the step
    // runs inside that call, and the close at its end is what lets DoModal return kDialogCancel.
    WhenModal([&](QWidget& modal) {
        ASSERT_EQ(&modal, &dialog);
        dialog.OnLoginProgress(0);
        dialog.OnLoginResult(
            Answer<FakeLoginAnswer>(L"2FA", L"CODE", L"http://127.0.0.1:8080/qr.png").Get());
        QRCodeFrm* qr = dialog.SecondFactorWindow();
        ASSERT_NE(qr, nullptr);
        // The window needs to be exposed before a click sent to its window handle can be relied on
        // to arrive.
        ASSERT_TRUE(QTest::qWaitForWindowExposed(qr));
        // Through the window system, where a window blocked by a modal dialog gets nothing.
        QWidget* close = Child<QWidget>(*qr, kCtlQrClose);
        QTest::mouseClick(qr->windowHandle(), Qt::LeftButton, {},
                          close->mapTo(qr, close->rect().center()));
        EXPECT_FALSE(qr->isVisible());
        dialog.close();
    });
    EXPECT_EQ(dialog.DoModal(), kDialogCancel);
}

// The fetch succeeds but the bytes do not decode. The window must open all the same with a null
// picture, since the code text alone still lets the user go on.
TEST_F(LoginWindows, APictureThatIsNoPictureLeavesTheFrameEmpty) {
    agent->pages[L"http://127.0.0.1:8080/bad.png"] = "<html>not found</html>";
    Open();
    dialog.OnLoginResult(
        Answer<FakeLoginAnswer>(L"2FA", L"CODE", L"http://127.0.0.1:8080/bad.png").Get());
    ASSERT_NE(dialog.SecondFactorWindow(), nullptr);
    EXPECT_TRUE(dialog.SecondFactorWindow()->Picture().isNull());
    EXPECT_EQ(Child<QLabel>(*dialog.SecondFactorWindow(), kCtlCodeText)->text(), "CODE");
}

TEST(QrPictureDecoding, RefusesOversizedPictures) {
    TestApp();
    const std::string small = QrPng(64);
    EXPECT_FALSE(DecodeQrPicture({small.begin(), small.end()}).isNull());
    // One pixel over the side limit while the encoded file stays within the byte limit, as the
    // ASSERT makes sure, so only the side can be the reason for refusing it.
    const std::string wide = QrPng(kMaxQrPictureSide + 1);
    ASSERT_LE(wide.size(), kMaxQrPictureBytes);
    EXPECT_TRUE(DecodeQrPicture({wide.begin(), wide.end()}).isNull());
    EXPECT_TRUE(DecodeQrPicture({}).isNull());
    // One byte over the size limit, beginning with the small picture accepted above. A decoder
    // that ignores trailing bytes would still read it, so the refusal must come from the byte
    // count.
    std::vector<std::uint8_t> huge(kMaxQrPictureBytes + 1, 0);
    std::copy(small.begin(), small.end(), huge.begin());
    EXPECT_TRUE(DecodeQrPicture(huge).isNull());
}

TEST_F(LoginWindows, AgreementIAgreeGoesOnAndIDontAgreeEndsTheLogin) {
    Open();
    // The step may capture by reference because RunQueuedBoxes runs it before this test returns.
    // The progress event itself only queues the box; RunQueuedBoxes opens it and reports how many
    // it ran.
    WhenModal([&](QWidget& agreement) {
        EXPECT_EQ(agreement.windowTitle(), "Agreement");
        auto* text = Child<QPlainTextEdit>(agreement, kCtlAgreementText);
        EXPECT_EQ(text->toPlainText().toStdWString(), *agent->agreement);
        QTest::keyClick(&agreement, Qt::Key_Escape);  // does not close it
        EXPECT_TRUE(agreement.isVisible());
        SaveShot(agreement, "agreement");
        Click(agreement, kCtlAgree);
    });
    dialog.OnLoginProgress(1);
    EXPECT_EQ(RunQueuedBoxes(), 1);  // the agreement, once the event has returned
    EXPECT_TRUE(dialog.isVisible());

    WhenModal([&](QWidget& message) {
        EXPECT_EQ(message.windowTitle(), "Message");
        EXPECT_EQ(Child<QPlainTextEdit>(message, kCtlMessageText)->toPlainText(),
                  "System maintenance on Saturday 02:00-06:00.");
        SaveShot(message, "message");
        Click(message, kCtlMessageOk);
    });
    dialog.OnLoginProgress(2);
    EXPECT_EQ(RunQueuedBoxes(), 1);
    EXPECT_TRUE(dialog.isVisible());

    // Progress 1 is sent again to bring up a second agreement, this time refused, which ends the
    // login as rejected.
    WhenModal([&](QWidget& agreement) { Click(agreement, kCtlDisagree); });
    dialog.OnLoginProgress(1);
    EXPECT_EQ(RunQueuedBoxes(), 1);
    EXPECT_FALSE(dialog.isVisible());
    EXPECT_EQ(dialog.result(), QDialog::Rejected);
}

// The login's own boxes are boxes like any other: while the trader is away (the idle prompt or
// lock) the agreement waits unseen, and it is answered by him once he is back.
TEST_F(LoginWindows, TheAgreementWaitsWhileTheTraderIsAwayAndTakesHisAnswerAfter) {
    Open();
    // Looks for a visible window by title, so that a box which is held back, and so not on screen,
    // gives null.
    const auto agreementOnScreen = []() -> QWidget* {
        for (QWidget* w : QApplication::topLevelWidgets())
            if (w->windowTitle() == QStringLiteral("Agreement") && w->isVisible()) return w;
        return nullptr;
    };
    window_kit::HoldBoxesWhileAway();
    bool seenWhileAway = false;
    bool back = false;
    QTimer driver;
    driver.setInterval(1);
    // Works in two stages inside the event loop of the queued box. While away it waits until a
    // question is held and then releases it; on a later tick it finds the agreement and accepts
    // it.
    QObject::connect(&driver, &QTimer::timeout, &dialog, [&] {
        QWidget* agreement = agreementOnScreen();
        if (!back) {
            // An agreement that shows too early is noted and still answered, so that the test
            // fails on its check instead of hanging.
            if (agreement != nullptr) {  // answered behind the lock
                seenWhileAway = true;
                driver.stop();
                Click(*agreement, kCtlAgree);
                return;
            }
            if (window_kit::HeldQuestionCount() == 0) return;
            // Set before the release, so that an agreement which appears at once is not counted as
            // seen while away.
            back = true;  // the unlock
            window_kit::ReleaseHeldQuestions();
            return;
        }
        if (agreement == nullptr) return;
        // Stopped before the click, so that no further tick can press the button again while the
        // click is being handled.
        driver.stop();
        Click(*agreement, kCtlAgree);
    });
    driver.start();
    dialog.OnLoginProgress(1);
    EXPECT_EQ(RunQueuedBoxes(), 1);
    EXPECT_FALSE(seenWhileAway);
    EXPECT_TRUE(back);
    EXPECT_EQ(window_kit::HeldQuestionCount(), 0u);
    EXPECT_TRUE(dialog.isVisible());  // "I agree" went on; a box ended unanswered would end it
}

// A megabyte on one line from the server: each dialog opens and takes input (its step runs
// from its own event loop), showing the first 64 KiB, breakable, and a line saying it was cut.
TEST_F(LoginWindows, AMegabyteOnOneLineShowsItsFirst64KiBAndSaysItWasCut) {
    const std::wstring cutLine =
        L"[The text from the server was cut here: it is longer than 64 KiB.]";
    const auto check = [&](QWidget& window, int textId, wchar_t letter, const char* shot) {
        auto* pane = Child<QPlainTextEdit>(window, textId);
        ASSERT_NE(pane, nullptr);
        const std::wstring text = pane->toPlainText().toStdWString();
        std::wstring letters;
        std::size_t longestRun = 0, run = 0;
        // Everything before the last line break is the body; the cut line follows it. Any other
        // character ends a run without being counted, so breaks put in between do not change the
        // total: 65536 letters in runs of at most 256 means at least 256 runs.
        for (const wchar_t c : text.substr(0, text.rfind(L'\n'))) {
            if (c == letter) {
                letters += c;
                longestRun = std::max(longestRun, ++run);
            } else {
                run = 0;
            }
        }
        EXPECT_EQ(letters.size(), 64u * 1024u);
        EXPECT_LE(longestRun, 256u);
        // Guards the subtraction below, which is unsigned and would wrap round if the text were
        // shorter than the cut line.
        ASSERT_GE(text.size(), cutLine.size());
        EXPECT_EQ(text.substr(text.size() - cutLine.size()), cutLine);
        pane->moveCursor(QTextCursor::End);  // the picture shows the end and the cut line
        QApplication::processEvents();
        SaveShot(window, shot);
    };
    agent->agreement = std::wstring(1024 * 1024, L'A');
    agent->messageList = std::wstring(1024 * 1024, L'M');
    Open();
    WhenModal([&](QWidget& agreement) {
        // A failed ASSERT in the check returns from the check only, so the step still goes on to
        // answer the box.
        check(agreement, kCtlAgreementText, L'A', "agreement-cut");
        Click(agreement, kCtlAgree);
    });
    dialog.OnLoginProgress(1);
    EXPECT_EQ(RunQueuedBoxes(), 1);
    WhenModal([&](QWidget& message) {
        check(message, kCtlMessageText, L'M', "message-cut");
        Click(message, kCtlMessageOk);
    });
    dialog.OnLoginProgress(2);
    EXPECT_EQ(RunQueuedBoxes(), 1);
    EXPECT_TRUE(dialog.isVisible());
}

TEST_F(LoginWindows, PasswordChangeWithItsSecondFactor) {
    Open();
    dialog.OnLoginResult(Answer<FakeLoginAnswer>(L"2FA", L"", L"").Get());  // code mode
    WhenModal([&](QWidget& window) {
        // Confirms the type of the modal window, and the next lines confirm that the login dialog
        // hands out this same window while it is open.
        auto* change = dynamic_cast<PasswordChangeFrm*>(&window);
        ASSERT_NE(change, nullptr);
        ASSERT_EQ(dialog.OpenPasswordChange(), change);
        EXPECT_EQ(window.windowTitle(), "Change Password");
        QTest::keyClicks(Child<QLineEdit>(window, kCtlLoginName), "ALICE");
        QTest::keyClicks(Child<QLineEdit>(window, kCtlOldPassword), "old1");
        QTest::keyClicks(Child<QLineEdit>(window, kCtlNewPassword), "new2pass");
        QTest::keyClicks(Child<QLineEdit>(window, kCtlConfirmPassword), "new2pass");
        SaveShot(window, "password-change");
        // A fatal failure from here on leaves the step early; WhenModal then rejects the window,
        // so the click that opened it can return.
        Click(window, kCtlConfirm);
        ASSERT_EQ(agent->changes.size(), 1u);
        EXPECT_EQ(agent->changes[0].oldPassword, L"old1");
        EXPECT_EQ(agent->changes[0].newPassword, L"new2pass");

        // Events reach it through the login dialog while it runs.
        dialog.OnGatewayState(false);
        EXPECT_FALSE(Child<QWidget>(window, kCtlConfirm)->isEnabled());
        dialog.OnGatewayState(true);
        dialog.OnPasswordChangeResult(
            Answer<FakePasswordAnswer>(L"2FA", L"JBSW-Y3DP", L"http://127.0.0.1:8080/qr.png")
                .Get());
        ASSERT_NE(change->SecondFactorWindow(), nullptr);
        EXPECT_FALSE(change->SecondFactorWindow()->Picture().isNull());
        auto* label = Child<QLabel>(window, kCtlOldPasswordLabel);
        EXPECT_EQ(label->text(), "Security code");
        EXPECT_EQ(PixelAt(window, label->mapTo(&window, QPoint(1, 1))), kSecurityCodeLabelColour);
        EXPECT_TRUE(Child<QLineEdit>(window, kCtlOldPassword)->text().isEmpty());
        SaveShot(window, "password-change-second-factor");

        dialog.OnPasswordChangeResult(Answer<FakePasswordAnswer>(L"CHANGED").Get());
        RunQueuedBoxes();  // told after the event; the dialog ends once it was told
    });
    // Blocks until the password window closes, so the whole step above runs within this click.
    Click(dialog, kCtlChangePassword);
    // Once the window is closed the login dialog must no longer hand out a pointer to it.
    EXPECT_EQ(dialog.OpenPasswordChange(), nullptr);
    EXPECT_EQ(shown.texts, std::vector<std::wstring>{L"Change password successfully"});
    // The change also takes the login dialog out of the code mode it was put in at the start, and
    // its label goes back to \"Password\".
    EXPECT_FALSE(dialog.Rules().securityCodeMode());
    EXPECT_EQ(Child<QLabel>(dialog, kCtlPasswordLabel)->text(), "Password");
}

}  // namespace
}  // namespace vexa_test
