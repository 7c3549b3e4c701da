#include <gtest/gtest.h>

#include <QAbstractItemView>
#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QCoreApplication>
#include <QLabel>
#include <QLineEdit>
#include <QMoveEvent>
#include <QPointer>
#include <QSignalSpy>
#include <QTest>
#include <QWindow>
#include <string>
#include <vector>

#include "BoxDrill.h"
#include "QtTestApp.h"
#include "gui/common/WindowKit.h"
#include "gui/controller/PopupWindowManager.h"
#include "gui/services/windowkit/QtWindowAdapters.h"
#include "gui/services/windowkit/WindowHelpers.h"
#include "gui/settings/UserSettings.h"

namespace vexa_test {
namespace {

using namespace dorvane::vexa::frontend;

// A Qt popup that reports its own closing, as the trade windows do.
class ClosingWindow final : public QWidget, public IFastTradeFrm {
public:
    explicit ClosingWindow(PopupWindowManager& popups) : popups_(popups) {}
    WindowHandle GetSafeHwnd() const override { return 77; }
    void ShowWindow(int command) override { PopupShow(*this, command); }
    void BringWindowToTop() override { PopupBringToTop(*this); }
    WindowRect GetWindowRect() const override { return PopupScreenRect(*this); }
    void MoveWindow(int left, int top) override { PopupMove(*this, left, top); }
    void DestroyWindow() override { hide(); }
    void GetLayout(SavedWindowRecord&) const override {}
    void RestoreLayout(const SavedWindowRecord&) override {}
    void Shutdown() override {}
    bool afterNotice = false;

protected:
    void closeEvent(QCloseEvent* event) override {
        popups_.onFastTradeClosed(GetSafeHwnd());
        afterNotice = true;  // the object still stands here
        event->accept();
    }

private:
    PopupWindowManager& popups_;
};

TEST(QtPopups, AWindowDroppedFromItsOwnCloseHandlerIsDeletedLater) {
    TestApp();
    UserSettings settings;
    PopupWindowManager popups(settings);
    QPointer<ClosingWindow> made;
    popups.makers().fastTrade = [&] {
        auto window = MakePopupWindow<ClosingWindow>(popups);
        made = window.get();
        return window;
    };
    ASSERT_TRUE(popups.showFastTradeFrm());
    ASSERT_FALSE(made.isNull());
    EXPECT_TRUE(made->isVisible());
    made->MoveWindow(120, 130);
    EXPECT_EQ(made->GetWindowRect().left, 120);
    EXPECT_EQ(made->GetWindowRect().top, 130);

    made->close();
    EXPECT_TRUE(popups.fastTradeWindows().empty());
    ASSERT_FALSE(made.isNull());
    EXPECT_TRUE(made->afterNotice);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(made.isNull());
}

// The place a popup is saved at (its frame's top-left, PopupScreenRect) is where it stood, also
// while the idle lock hides it: a window manager that takes the frame away from a hidden window
// reports the bare window where the frame stood, and the frame counted around it again would save
// the place higher and to the left by the frame's size.
TEST(QtPopups, AWindowIsSavedWhereItStoodWhileTheLockHidesIt) {
    TestApp();
    // What the window system tells of a hidden window the window manager unframed.
    const auto unframed = [](QWidget& window, QPoint at) {
        QWindow& native = *window.windowHandle();
        const QPoint from = native.position();
        native.setGeometry(QRect(at, native.size()));
        QMoveEvent moved(at, from);
        QCoreApplication::sendEvent(&native, &moved);
    };
    const struct {
        const char* what;
        bool hidden;
        bool unframedWhileHidden;
        bool shownAgain;
    } cases[] = {
        {"shown", false, false, false},
        {"hidden by the lock", true, false, false},
        {"hidden by the lock and unframed", true, true, false},
        {"shown again after the lock", true, false, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        QWidget window;
        window.resize(200, 100);
        window.move(300, 200);  // the frame's place
        window.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
        const QRect frame = window.frameGeometry();
        ASSERT_EQ(frame.topLeft(), QPoint(300, 200));
        // The offscreen platform draws a frame, as a window manager does: the fault shows.
        ASSERT_NE(window.geometry().topLeft(), frame.topLeft());
        if (c.hidden) window_kit::HideKeepingPlace(window);
        if (c.unframedWhileHidden) unframed(window, frame.topLeft());
        if (c.shownAgain) {
            window.show();
            ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
        }
        const WindowRect saved = PopupScreenRect(window);
        EXPECT_EQ(QPoint(saved.left, saved.top), frame.topLeft());
        EXPECT_EQ(QSize(saved.right - saved.left, saved.bottom - saved.top), frame.size());
    }
}

TEST(QtControls, EditsAlwaysNotifyAndTheProgramsComboSelectionIsNoUserChoice) {
    TestApp();
    QLineEdit edit;
    int changes = 0;
    window_kit::OnEditChange(edit, [&] { ++changes; });
    QtLineEditControl price(edit);
    price.SetWindowText(L"100");
    price.SetWindowText(L"100");
    EXPECT_EQ(changes, 2);
    EXPECT_EQ(price.GetWindowText(), L"100");

    QComboBox combo;
    int choices = 0;
    window_kit::OnComboSelChange(combo, [&] { ++choices; });
    QtComboBoxControl types(combo);
    types.InsertString(0, L"MARKET");
    types.InsertString(1, L"LIMIT");
    types.SetCurSel(1);
    EXPECT_EQ(types.GetCurSel(), 1);
    EXPECT_EQ(types.GetLBText(0), L"MARKET");
    types.ResetContent();
    EXPECT_EQ(types.GetCount(), 0);
    EXPECT_EQ(types.GetCurSel(), -1);
    EXPECT_EQ(choices, 0);

    QCheckBox box;
    QtCheckBoxControl ao(box);
    ao.SetCheck(true);
    EXPECT_TRUE(box.isChecked());
    ao.ShowWindow(false);
    EXPECT_FALSE(ao.IsWindowVisible());
    QLabel label;
    QtLabelControl caption(label);
    caption.SetWindowText(L"PRICE");
    EXPECT_EQ(label.text(), QStringLiteral("PRICE"));
}

// The account boxes as a user meets them: an entry added to an empty box is not chosen, and a
// selected entry stops counting once the user types over it.
TEST(QtControls, AComboSelectionEndsWhenTheUserTypesOverIt) {
    TestApp();
    QComboBox combo;
    combo.setEditable(true);
    QtComboBoxControl accounts(combo);
    accounts.AddString(L"ACC1");
    accounts.AddString(L"ACC2");
    EXPECT_EQ(accounts.GetCurSel(), -1);
    EXPECT_EQ(accounts.GetWindowText(), L"");

    combo.show();
    combo.setCurrentIndex(1);
    EXPECT_EQ(accounts.GetCurSel(), 1);
    QTest::mouseClick(combo.lineEdit(), Qt::LeftButton);
    QTest::keyClick(combo.lineEdit(), Qt::Key_A, Qt::ControlModifier);
    QTest::keyClicks(combo.lineEdit(), "ACC9");
    EXPECT_EQ(accounts.GetWindowText(), L"ACC9");
    EXPECT_EQ(accounts.GetCurSel(), -1);
    // Typed back to the entry's own text, it is that entry again.
    QTest::keyClick(combo.lineEdit(), Qt::Key_Backspace);
    QTest::keyClicks(combo.lineEdit(), "2");
    EXPECT_EQ(accounts.GetCurSel(), 1);

    // Text the user left in the box survives a refill; an empty box stays empty.
    QComboBox empty;
    empty.setEditable(true);
    QtComboBoxControl refilled(empty);
    AccountQuickSearchTable table;
    table.add(L"ann", L"ACC2", L"");
    table.add(L"bob", L"ACC1", L"");
    FillAccountCombo(refilled, table);
    EXPECT_EQ(refilled.GetCount(), 2);
    EXPECT_EQ(refilled.GetWindowText(), L"");
    EXPECT_EQ(refilled.GetCurSel(), -1);
    empty.setEditText(QStringLiteral("ACC7"));
    FillAccountCombo(refilled, table);
    EXPECT_EQ(refilled.GetWindowText(), L"ACC7");
    EXPECT_EQ(refilled.GetCurSel(), -1);
}

// The account box recipe where the window drills do not reach: a pick from the list is one
// selection notice and is what GetCurSel sees; Enter adds nothing to the list; text the program
// sets or adds to an upper-case box is in capitals; a refill keeps the text shown.
TEST(BoxRecipes, AnAccountBoxReportsOnlyAPickAndKeepsItsStyleForTheProgramsText) {
    TestApp();
    QWidget window;
    auto* combo = new QComboBox(&window);
    auto* elsewhere = new QLineEdit(&window);
    combo->setGeometry(0, 0, 120, 24);
    elsewhere->setGeometry(0, 40, 120, 24);
    window_kit::MakeAccountCombo(*combo, {.sorted = true, .upperCase = true});
    QtComboBoxControl control(*combo);
    for (const wchar_t* id : kDrillAccounts) control.AddString(id);
    EXPECT_EQ(Entries(*combo), DrillEntries(true, true));
    EXPECT_EQ(control.GetCurSel(), -1);
    EXPECT_EQ(combo->currentText(), QString());

    TypeInto(*combo, "ab1");
    QTest::keyClick(combo->lineEdit(), Qt::Key_Return);
    EXPECT_EQ(combo->count(), 3);
    EXPECT_EQ(control.GetCurSel(), -1);

    QSignalSpy picks(combo, &QComboBox::activated);
    combo->showPopup();
    QAbstractItemView* list = combo->view();
    ASSERT_TRUE(ProcessEventsUntil([&] { return list->isVisible(); }));
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {},
                      list->visualRect(list->model()->index(2, 0)).center());
    ASSERT_TRUE(ProcessEventsUntil([&] { return !list->isVisible(); }));
    EXPECT_EQ(picks.count(), 1);
    EXPECT_EQ(combo->currentText(), "ZZ1");
    EXPECT_EQ(control.GetCurSel(), 2);
    QTest::mouseClick(elsewhere, Qt::LeftButton);
    EXPECT_EQ(picks.count(), 1);

    control.SetWindowText(L"acc7");
    EXPECT_EQ(control.GetWindowText(), L"ACC7");
    window_kit::RefillCombo(*combo, {"b2", "a1"});
    EXPECT_EQ(Entries(*combo), (QStringList{"A1", "B2"}));
    EXPECT_EQ(control.GetWindowText(), L"ACC7");
    EXPECT_EQ(control.GetCurSel(), -1);
}

// An upper-case edit changes once per key, in capitals where the caret stands, also for pasted
// text; a digits-only edit takes any number of digits and nothing else; a coloured edit draws its
// text in its colour.
TEST(BoxRecipes, UpperCaseDigitsAndColouredEditsAsTyped) {
    TestApp();
    QWidget window;
    auto* upper = new QLineEdit(&window);
    auto* digits = new QLineEdit(&window);
    upper->setGeometry(0, 0, 160, 24);
    digits->setGeometry(0, 40, 160, 24);
    window_kit::MakeUpperCaseEdit(*upper);
    window_kit::MakeDigitsOnlyEdit(*digits);

    QSignalSpy changes(upper, &QLineEdit::textChanged);
    const CaretSeen caret = DrillCaret(*upper);
    EXPECT_EQ(caret.text, "AXBC");
    EXPECT_EQ(caret.caret, 2);
    EXPECT_EQ(changes.count(), 4);  // "a", "b", "c", "x": one notice each
    upper->insert("yz");
    EXPECT_EQ(upper->text(), "AXYZBC");

    EXPECT_EQ(DrillDigits(*digits), "1000567");
    TypeInto(*digits, "12345678901234567890");
    EXPECT_EQ(digits->text(), "12345678901234567890");

    window_kit::PaintText(*upper, 0x00007B);
    upper->setText("WWWW");
    const QImage image = Grab(*upper);
    int darkRed = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x) darkRed += PixelOf(image, x, y) == 0x00007B;
    EXPECT_GT(darkRed, 0);
}

}  // namespace
}  // namespace vexa_test
