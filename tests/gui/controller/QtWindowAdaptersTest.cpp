#include <gtest/gtest.h>

#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QCoreApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QTest>
#include <string>
#include <vector>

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

}  // namespace
}  // namespace vexa_test
