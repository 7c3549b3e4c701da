// The "Alert + SO" page, its notice and its amend dialogs on the offscreen platform, over the
// fake agent and the real order service, driven through their widgets (screenshots under
// screenshots/alerts).
#include <gtest/gtest.h>

#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <filesystem>
#include <fstream>

#include "BoxDrill.h"
#include "OrderTestSupport.h"
#include "QtTestApp.h"
#include "gui/alerts/PriceAlertPage.h"
#include "gui/common/ApiViews.h"
#include "gui/common/WindowKit.h"
#include "gui/controller/ApplicationController.h"
#include "gui/controls/QtDrawing.h"
#include "gui/settings/SettingsText.h"
#include "gui/settings/UserSettings.h"
#include "tests/platform/TempDir.h"

namespace vexa_test {
namespace {

namespace wk = dorvane::vexa::frontend::window_kit;

// Creates the folder before saving, since QPixmap or QImage saving does not make missing
// directories. A failed save fails the test and prints the path, but the test runs on.
void SaveShot(QWidget& widget, const char* name) {
    QDir().mkpath(VEXA_SCREENSHOT_DIR);
    const QString path = QString(VEXA_SCREENSHOT_DIR) + "/" + name + ".png";
    EXPECT_TRUE(Grab(widget).save(path)) << path.toStdString();
}

// Answers each modal dialog through its own widgets: `prepare` may change its fields first,
// then the button `press` is clicked (0: the close box).
struct PressRunner : wk::DialogRunner {
    int press = 0;
    int runs = 0;
    std::function<void(QDialog&)> prepare;
    // Stands in for a modal loop: the dialog is never executed, so the click runs its handlers at
    // once and the result is read straight after.
    int runModal(QDialog& dialog) override {
        ++runs;
        // Set before the click, so a button whose handler does not close the dialog, as with a
        // refused change, reads as rejected.
        dialog.setResult(QDialog::Rejected);
        if (prepare) prepare(dialog);
        if (press == 0) return QDialog::Rejected;
        // The button is looked up by its object name. `press` has to be an id the dialog really
        // holds, because findChild gives null for an unknown name and the result is used
        // unchecked.
        dialog.findChild<QPushButton*>(wk::IdName(press))->click();
        return dialog.result();
    }
};

// One recorded call of the page's `announce` hook: the alert's contract, the price that set it off
// and the telephone text passed along.
struct Notice {
    std::wstring contract;
    double price;
    std::wstring telephone;
};

// The page over the order world, with the controller's settings in a temporary per-user
// folder; notices are recorded instead of opened.
class AlertPageTest : public ::testing::Test {
protected:
    // The members are built before this body runs, so both environment variables already point at
    // the temporary folders. The user's folder is created after configure and before a page is
    // made, so that AlertOrder.ini has a place to be written.
    AlertPageTest() {
        TestApp();
        controller.configure(L"DEMO01", qmx::ZqSharedPtrT<api::IAccountProfile>(w.profile.Get()),
                             false);
        std::filesystem::create_directories(UserFolder());
        // Set so that a test can check that the account's number reaches the notice.
        w.account->telephone = L"91234567";
    }
    // The body of a destructor runs before the members go, so the global runner pointer is put
    // back while `runner` still exists. Without this, later tests would be left with a pointer to
    // a dead object.
    ~AlertPageTest() override { wk::SetDialogRunner(previousRunner); }

    // The begin and end iterators come from separate calls, so getUserFolder has to refer to the
    // same stored string each time.
    std::filesystem::path UserFolder() const {
        return std::filesystem::path(
            std::string(controller.getUserFolder().begin(), controller.getUserFolder().end()));
    }
    // Alerts and stored orders that a test wants listed from the start go into the controller
    // before this call. The page has no parent, so the returned pointer is its only owner, and it
    // must not outlive the fixture because the hook captures `this`.
    std::unique_ptr<PriceAlertPage> MakePage() {
        auto page = std::make_unique<PriceAlertPage>(controller, w.executor, nullptr, &w.Helper());
        // Hooked up before CreatePage and show, so that no notice can open a real window.
        page->announce = [this](const PriceAlertEntry& alert, double price,
                                const std::wstring& telephone) {
            notices.push_back({alert.contract, price, telephone});
        };
        page->CreatePage(QRect(0, 0, 1000, 560), nullptr);
        page->show();
        return page;
    }
    // Feeds the page one market data update for a single contract by calling its message handler
    // directly, without the event queue. An empty `last` or `bid` means that the update carries no
    // such price.
    void Price(PriceAlertPage& page, const std::wstring& code, std::optional<double> last,
               std::optional<double> bid = std::nullopt) {
        auto price = MakeApi<FakeApiPrice>();
        price->code = code;
        // Counts up across all calls in a test, so each update is newer than the one before: 1,
        // then 2, and so on.
        price->updateCount = ++version;
        price->last = last;
        price->bidPrices[0] = bid;
        auto update = MakeApi<FakePriceUpdate>();
        update->prices.push_back(qmx::ZqSharedPtrT<api::IMarketDataPriceDetail>(price.Get()));
        const ApiPriceUpdateView view(update.Get());
        // The view lives on this stack frame and travels as a raw pointer. That works because the
        // handler is called directly and returns before the view goes; a posted message would find
        // it gone.
        page.OnEventMessage(WM_VEXA_PRICE_UPDATE, reinterpret_cast<WParam>(&view), 0);
    }
    // `kind` and `condition` are combo positions: kind 0 is Last and 1 is Bid, condition 0 is "<="
    // and 1 is ">=". The account is fixed to ACC1. The texts are set by code, so no focus change
    // or key press goes with them.
    void FillAlert(PriceAlertPage& page, const char* contract, const char* price, int kind,
                   int condition) {
        page.Edit(1706)->setText(contract);
        page.Edit(1707)->setText(price);
        page.Combo(1714)->setEditText("ACC1");
        page.Combo(1710)->setCurrentIndex(kind);
        page.Combo(1711)->setCurrentIndex(condition);
    }
    // Reads the file afresh on each call, with its white space kept. A file that cannot be opened
    // gives an empty string.
    std::string AlertFile() const {
        std::ifstream in(UserFolder() / "AlertOrder.ini");
        return std::string(std::istreambuf_iterator<char>(in), {});
    }

    TempDir data;
    TempDir config;
    // Declared before `controller`, and so built earlier and destroyed later: the controller never
    // sees the real per-user folders.
    ScopedEnv dataHome{"XDG_DATA_HOME", data.path().string()};
    ScopedEnv configHome{"VEXA_CONFIG_HOME", config.path().string()};
    OrderWorld w;
    ApplicationController controller;
    PressRunner runner;
    // The initializer does the work: it installs `runner` for every dialog opened in the test and
    // keeps the runner it replaced, which the destructor puts back.
    wk::DialogRunner* previousRunner = wk::SetDialogRunner(&runner);
    std::vector<Notice> notices;
    std::uint64_t version = 0;
};

// In the program the page fills the tab area, about 660 pixels wide: the two lists sit side by
// side without overlapping, each wide enough for its columns.
TEST_F(AlertPageTest, BothListsFitSideBySideInTheProgramsTabArea) {
    // Has to be declared before the page. Locals are destroyed in reverse, so the page goes first;
    // a parent destroyed first would delete a child that lives on the stack.
    QWidget tabArea;
    tabArea.resize(660, 515);
    PriceAlertPage page(controller, w.executor, nullptr, &w.Helper());
    page.CreatePage(QRect(0, 0, 660, 515), &tabArea);
    tabArea.show();
    page.show();
    // Lets the pending show and layout events run, so the geometry measured below is the final
    // one.
    QApplication::processEvents();
    for (CListCtrlEx* list : {page.AlertList(), page.StoredOrderList()}) {
        int columns = 0;
        for (int col = 0; col < list->GetColumnCount(); ++col) columns += list->GetColumnWidth(col);
        EXPECT_LE(columns, list->width()) << list->objectName().toStdString();
        EXPECT_LE(list->geometry().right(), page.width()) << list->objectName().toStdString();
    }
    EXPECT_LT(page.AlertList()->geometry().right(), page.StoredOrderList()->geometry().left());
}

TEST_F(AlertPageTest, AddedAlertsFireOnceAndLeaveTheFileAtOnce) {
    auto page = MakePage();
    EXPECT_EQ(w.agent->CountCalls(L"subscribeContracts"), 0);  // no alerts, no call
    EXPECT_EQ(page->Edit(1197)->text(), "1");

    FillAlert(*page, "HSIZ4", "20000", 0, 0);  // Last <= 20000
    page->Button(1689)->click();
    EXPECT_EQ(w.Shown().back(), LoadLocalizedString(kTextAreYouSure));
    ASSERT_EQ(controller.getPriceAlerts().size(), 1u);
    EXPECT_EQ(page->AlertList()->GetItemText(0, 1), L"Last<=");
    EXPECT_EQ(w.agent->Calls().back(), L"subscribeContracts PAP HSIZ4");
    EXPECT_NE(AlertFile().find("HSIZ4"), std::string::npos);
    // The form keeps its texts; the combos return to their first item.
    EXPECT_EQ(page->Edit(1706)->text(), "HSIZ4");

    // The same alert again, differing in the condition only: refused.
    FillAlert(*page, "HSIZ4", "20000", 0, 1);
    // With contract, account and price equal, an alert counts as a repeat as soon as either its
    // kind or its condition agrees with a listed one. This one is (0, 1) against (0, 0): the same
    // kind, so it is refused. The next is (1, 1), which shares neither and is taken.
    page->Button(1689)->click();
    EXPECT_EQ(w.Shown().back(), LoadLocalizedString(kTextAlertExists));
    // Differing in both kind and condition: taken.
    FillAlert(*page, "HSIZ4", "20000", 1, 1);  // Bid >= 20000
    page->Button(1689)->click();
    ASSERT_EQ(controller.getPriceAlerts().size(), 2u);

    Price(*page, L"HSIZ4", 20001);  // neither: last above, no bid
    EXPECT_TRUE(notices.empty());
    // Last 19999 is below 20000, and bid 20000 meets ">= 20000" because the limit itself counts.
    // One update therefore sets off both alerts.
    Price(*page, L"HSIZ4", 19999, 20000);  // both at once
    ASSERT_EQ(notices.size(), 2u);
    // A notice carries the market price that met the limit, last for the first alert and bid for
    // the second, and they come in list order.
    EXPECT_EQ(notices[0].price, 19999);
    EXPECT_EQ(notices[1].price, 20000);
    EXPECT_EQ(notices[0].telephone, L"91234567");
    // An alert that has fired leaves the controller, the list on screen and the file within the
    // same update. With the last alert on HSIZ4 gone, its price subscription is given up too.
    EXPECT_TRUE(controller.getPriceAlerts().empty());
    EXPECT_EQ(page->AlertList()->GetItemCount(), 0);
    EXPECT_EQ(AlertFile().find("HSIZ4"), std::string::npos);
    EXPECT_EQ(w.agent->Calls().back(), L"unsubscribeContract HSIZ4 PAP");
}

TEST_F(AlertPageTest, AmendDialogChangesInPlaceExemptsItselfAndRemoves) {
    auto first = std::make_shared<PriceAlertEntry>(L"HSIZ4", L"ACC1", 20000);
    // `object` holds the kind and `compare` the condition, where false is "<=" and true is ">=".
    first->object = 0;
    first->compare = false;
    auto second = std::make_shared<PriceAlertEntry>(L"HSIZ4", L"ACC1", 20000);
    second->object = 1;
    second->compare = true;
    controller.getPriceAlerts() = {first, second};
    auto page = MakePage();
    // Two alerts on one contract still lead to a single subscribe call.
    EXPECT_EQ(w.agent->CountCalls(L"subscribeContracts"), 1);

    // Nothing changed: the entry itself is exempt.
    runner.press = 1165;
    page->AmendAlert(0);
    EXPECT_EQ(runner.runs, 1);
    // The close box: nothing.
    runner.press = 0;
    page->AmendAlert(0);
    // A changed limit.
    runner.press = 1165;
    runner.prepare = [](QDialog& d) {
        // The contract cannot be amended. The new condition ">=" agrees with that of `second`, but
        // the limit 19950 differs from 20000, so this is no repeat.
        EXPECT_FALSE(d.findChild<QLineEdit*>(wk::IdName(1706))->isEnabled());
        d.findChild<QLineEdit*>(wk::IdName(1707))->setText("19950");
        d.findChild<QComboBox*>(wk::IdName(1711))->setCurrentIndex(1);
    };
    page->AmendAlert(0);
    // Checked through the test's own pointer: the amend writes into the listed entry and does not
    // put a new one in its place, so every holder of the entry sees the change.
    EXPECT_EQ(first->price, 19950);
    EXPECT_TRUE(first->compare);
    EXPECT_EQ(page->AlertList()->GetItemText(0, 2), L"19950");
    // Remove ("Cancel") without a question.
    runner.prepare = nullptr;
    runner.press = 1166;
    page->AmendAlert(1);
    ASSERT_EQ(controller.getPriceAlerts().size(), 1u);
    EXPECT_EQ(controller.getPriceAlerts()[0]->id, first->id);
    // "Change" and "Cancel" need a selected row.
    const int runs = runner.runs;
    // `press` is still 1166 here, so a dialog opened by mistake would remove the remaining alert
    // and both checks below would fail.
    page->Button(1165)->click();
    page->Button(1166)->click();
    EXPECT_EQ(runner.runs, runs);
    EXPECT_EQ(controller.getPriceAlerts().size(), 1u);
}

// The alert edited is listed first; the alert it would repeat comes after it.
TEST_F(AlertPageTest, AmendDialogRefusesADuplicateListedAfterTheEditedAlert) {
    auto edited = std::make_shared<PriceAlertEntry>(L"HSIZ4", L"ACC1", 20000);
    edited->object = 0;  // Last <=
    edited->compare = false;
    auto other = std::make_shared<PriceAlertEntry>(L"HSIZ4", L"ACC1", 20000);
    other->object = 1;  // Bid >=
    other->compare = true;
    controller.getPriceAlerts() = {edited, other};
    auto page = MakePage();
    runner.press = 1165;
    runner.prepare = [](QDialog& d) {
        // The edited alert becomes (Last, ">=") beside (Bid, ">=") at the same limit. The shared
        // condition is enough to make it a repeat, so the check has to go on past the edited entry
        // to the rest of the list.
        d.findChild<QComboBox*>(wk::IdName(1711))->setCurrentIndex(1);  // ">=", as `other`
    };
    page->AmendAlert(0);
    ASSERT_FALSE(w.Shown().empty());
    EXPECT_EQ(w.Shown().back(), LoadLocalizedString(kTextStoredOrderExists));  // "Save order exist"
    // A refused change leaves both the entry and its row as they were; nothing is written before
    // the check has passed.
    EXPECT_FALSE(edited->compare);
    EXPECT_EQ(page->AlertList()->GetItemText(0, 1), L"Last<=");
}

// A full list refuses a new entry before the user is asked to confirm it.
TEST_F(AlertPageTest, AFullListRefusesBeforeTheQuestion) {
    // Each entry gets its own limit, and the lists are filled directly in the controller, which
    // goes round the form's checks.
    for (int i = 0; i < kMaxPriceAlerts; ++i)
        controller.getPriceAlerts().push_back(
            std::make_shared<PriceAlertEntry>(L"HSIZ4", L"ACC1", 19000 + i));
    for (int i = 0; i < kMaxStoredOrders; ++i)
        controller.getStoredOrders().push_back(
            std::make_shared<StoredOrderEntry>(L"HSIZ4", L"ACC1", 19000 + i, 1, 1));
    auto page = MakePage();

    FillAlert(*page, "HSIZ4", "20000", 0, 0);
    // Cleared so that the whole list of shown texts can be compared: exactly one message proves
    // that the question did not come as well.
    w.Shown().clear();
    QTest::mouseClick(page->Button(1689), Qt::LeftButton);
    EXPECT_EQ(w.Shown(), std::vector<std::wstring>{ListFullText(BoundedList::PriceAlerts)});
    EXPECT_EQ(controller.getPriceAlerts().size(), static_cast<std::size_t>(kMaxPriceAlerts));

    page->Combo(1722)->setEditText("ACC1");
    page->Edit(1723)->setText("HSIZ4");
    page->Edit(1724)->setText("20000");
    w.Shown().clear();
    QTest::mouseClick(page->Button(1142), Qt::LeftButton);
    EXPECT_EQ(w.Shown(), std::vector<std::wstring>{ListFullText(BoundedList::StoredOrders)});
    EXPECT_EQ(controller.getStoredOrders().size(), static_cast<std::size_t>(kMaxStoredOrders));

    // One place free: the question comes, and the entry is taken.
    controller.getPriceAlerts().pop_back();
    w.Shown().clear();
    // The form is not filled again: the refused click left its contents in place.
    QTest::mouseClick(page->Button(1689), Qt::LeftButton);
    EXPECT_EQ(w.Shown(), std::vector<std::wstring>{LoadLocalizedString(kTextAreYouSure)});
    EXPECT_EQ(controller.getPriceAlerts().size(), static_cast<std::size_t>(kMaxPriceAlerts));
}

TEST_F(AlertPageTest, StoredOrdersAddSendByDoubleClickAndStayWhenRefused) {
    auto page = MakePage();
    page->Combo(1722)->setEditText("ACC1");
    page->Edit(1723)->setText("HSIZ4");
    page->Edit(1724)->setText("20000");
    page->Edit(1197)->setText("2");
    page->Combo(1141)->setCurrentIndex(1);  // ASK
    page->Button(1142)->click();
    ASSERT_EQ(controller.getStoredOrders().size(), 1u);
    // An ASK order shows its quantity in column 4 and leaves column 3 blank.
    EXPECT_EQ(page->StoredOrderList()->GetItemText(0, 3), L"");
    EXPECT_EQ(page->StoredOrderList()->GetItemText(0, 4), L"2");
    EXPECT_EQ(page->Combo(1141)->currentIndex(), 0);  // back to "BID"
    EXPECT_EQ(page->Edit(1197)->text(), "2");

    // Same account, contract and price with the same quantity: refused.
    page->Combo(1141)->setCurrentIndex(0);
    // The first order was ASK and this one is BID, yet it is refused: the side plays no part in
    // the comparison. The other fields still hold their texts from the first add.
    page->Button(1142)->click();
    EXPECT_EQ(w.Shown().back(), LoadLocalizedString(kTextStoredOrderExists));

    // The agent refuses: the order stays.
    w.agent->SetResult("placeOrder", static_cast<int>(0x83000006u));
    page->SendStoredOrder(0);
    EXPECT_EQ(controller.getStoredOrders().size(), 1u);
    // Accepted for sending: it leaves the list and the file.
    w.agent->SetResult("placeOrder", 0);
    // Taken after the refused attempt, so only the accepted one is counted below.
    const int sent = w.SentCount();
    page->SendStoredOrder(0);
    EXPECT_EQ(w.SentCount(), sent + 1);
    const auto order = w.SentOrders().back();
    // The order stored as ASK goes out with side 0, and its input source marks it as coming from
    // the stored orders.
    EXPECT_EQ(*order->side, 0u);
    EXPECT_EQ(*order->quantity, 2u);
    EXPECT_EQ(*order->inputSource.value, L"SO");
    EXPECT_TRUE(controller.getStoredOrders().empty());
    EXPECT_EQ(page->StoredOrderList()->GetItemCount(), 0);
}

// Enter in either account box turns a typed nick name into its account, which the entry added
// with a mouse click then carries.
TEST_F(AlertPageTest, EnterInAnAccountBoxResolvesANickName) {
    controller.getAccountQuickSearchTable().add(L"ann", L"ACC1", L"");
    auto page = MakePage();
    page->activateWindow();
    // Simulated clicks move the focus only in an active window, and the typed keys depend on that
    // focus.
    ASSERT_TRUE(QTest::qWaitForWindowActive(page.get()));
    // Ctrl+A selects whatever the box holds, so the typed text replaces it and is not added to it.
    const auto typeAndEnter = [](QComboBox& combo, const char* text) {
        QTest::mouseClick(combo.lineEdit(), Qt::LeftButton);
        QTest::keyClick(combo.lineEdit(), Qt::Key_A, Qt::ControlModifier);
        QTest::keyClicks(combo.lineEdit(), text);
        QTest::keyClick(combo.lineEdit(), Qt::Key_Return);
    };

    page->Edit(1706)->setText("HSIZ4");
    page->Edit(1707)->setText("20000");
    typeAndEnter(*page->Combo(1714), "ann");
    EXPECT_EQ(page->Combo(1714)->currentText(), QStringLiteral("ACC1"));
    QTest::mouseClick(page->Button(1689), Qt::LeftButton);
    // On failure the last message shown is printed as the likely reason. The empty case is tested
    // first, because back() on an empty vector is undefined.
    ASSERT_EQ(controller.getPriceAlerts().size(), 1u)
        << (w.Shown().empty() ? std::string()
                              : QString::fromStdWString(w.Shown().back()).toStdString());
    EXPECT_EQ(controller.getPriceAlerts()[0]->account, L"ACC1");

    typeAndEnter(*page->Combo(1722), "ann");
    EXPECT_EQ(page->Combo(1722)->currentText(), QStringLiteral("ACC1"));
    page->Edit(1723)->setText("HSIZ4");
    page->Edit(1724)->setText("20000");
    QTest::mouseClick(page->Button(1142), Qt::LeftButton);
    ASSERT_EQ(controller.getStoredOrders().size(), 1u);
    EXPECT_EQ(controller.getStoredOrders()[0]->account, L"ACC1");
}

// Leaving the contract edit takes its contract even when its text did not change: an add lets
// the form's contract go while the form keeps its texts.
TEST_F(AlertPageTest, LeavingTheContractEditTakesItsContractEvenUnchanged) {
    // The spin control moves the price by this step, so one press up takes 20000 to 20001.
    w.local->priceStep = 1.0;
    auto page = MakePage();
    page->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(page.get()));
    QLineEdit& contract = *page->Edit(1706);
    QLineEdit& price = *page->Edit(1707);
    auto* spin = page->findChild<wk::UpDownControl*>(wk::IdName(1712));
    ASSERT_NE(spin, nullptr);
    QTest::mouseClick(&contract, Qt::LeftButton);
    QTest::keyClicks(&contract, "HSIZ4");
    // The click takes the focus out of the contract edit, and that is the moment the form takes up
    // HSIZ4. Without a contract the spin has no step to work with.
    QTest::mouseClick(&price, Qt::LeftButton);
    QTest::keyClicks(&price, "20000");
    spin->press(true);
    ASSERT_EQ(price.text(), "20001");
    page->Combo(1714)->setEditText("ACC1");
    // The add clears the contract held by the form but not the text in its edit, so the two no
    // longer agree until the edit is left again.
    QTest::mouseClick(page->Button(1689), Qt::LeftButton);
    ASSERT_EQ(controller.getPriceAlerts().size(), 1u);
    EXPECT_EQ(contract.text(), "HSIZ4");
    spin->press(true);
    ASSERT_EQ(price.text(), "20001");  // no contract held after the add

    // Enters and leaves the edit without typing. The contract is taken up again, so the next press
    // moves the price from 20001 to 20002.
    QTest::mouseClick(&contract, Qt::LeftButton);
    QTest::mouseClick(&price, Qt::LeftButton);
    spin->press(true);
    EXPECT_EQ(price.text(), "20002");
}

// Both account boxes list the quick-search accounts sorted and in capitals; what the user typed is
// what Enter sees, and leaving a box picks nothing. The quantity takes digits only.
TEST_F(AlertPageTest, AccountBoxesAreSortedCapitalsAndTheQuantityDigits) {
    for (const wchar_t* id : kDrillAccounts)
        controller.getAccountQuickSearchTable().add(L"", id, L"");
    auto page = MakePage();
    // Both account boxes, the alert's and the stored order's, go through the same drill; the trace
    // names the box in a failure.
    for (int id : {1714, 1722}) {
        SCOPED_TRACE(id);
        ExpectAccountBox(*page->Combo(id), *page->Edit(1707), true);
    }
    EXPECT_EQ(DrillDigits(*page->Edit(1197)), "1000567");
}

TEST_F(AlertPageTest, WithoutTheOrderRightTheButtonsAreOffAndNothingIsSent) {
    w.profile->permissions = {1, 1, 0, 1, 1};
    // The constructor has already configured the controller with the full rights, so it is
    // configured again with the changed profile, and before the page is made, since the buttons
    // are checked right after that.
    controller.configure(L"DEMO01", qmx::ZqSharedPtrT<api::IAccountProfile>(w.profile.Get()),
                         false);
    // Put straight into the controller, because the add button is off without the right.
    controller.getStoredOrders().push_back(
        std::make_shared<StoredOrderEntry>(L"HSIZ4", L"ACC1", 20000, 1, 1));
    auto page = MakePage();
    for (int id : {1142, 1167, 1172, 1165, 1166, 1689})
        EXPECT_FALSE(page->Button(id)->isEnabled()) << id;
    const int sent = w.SentCount();
    // Calls the method directly, past the disabled button, so the page has to check the right in
    // the send itself. The order also stays listed.
    page->SendStoredOrder(0);
    EXPECT_EQ(w.SentCount(), sent);
    EXPECT_EQ(controller.getStoredOrders().size(), 1u);
}

TEST_F(AlertPageTest, ScreenshotsOfThePageAndANotice) {
    for (double limit : {20000.0, 19990.0, 20010.0}) {
        auto alert = std::make_shared<PriceAlertEntry>(L"HSIZ4", L"ACC1", limit);
        // Only 20010 lies above 20000, so it gets kind 2 with ">=", while 20000 and 19990 get kind
        // 0 with "<=".
        alert->object = limit > 20000 ? 2 : 0;
        alert->compare = limit > 20000;
        controller.getPriceAlerts().push_back(alert);
    }
    controller.getStoredOrders().push_back(
        std::make_shared<StoredOrderEntry>(L"HSIZ4", L"ACC1", 20000, 3, 1));
    controller.getStoredOrders().push_back(
        std::make_shared<StoredOrderEntry>(L"MHIZ4", L"ACC1", 19990, 2, 0));
    auto page = MakePage();
    // Three alerts on HSIZ4 give one name in the call. MHIZ4 is missing from it because only a
    // stored order uses it, and stored orders do not subscribe.
    EXPECT_EQ(w.agent->Calls().back(), L"subscribeContracts PAP HSIZ4");
    // Rows count from zero, so this is the second one, which has a background fill of its own. The
    // check for an empty list comes first because front() needs an element.
    const RowPaintPlan& odd = page->AlertList()->PlanFor(1);
    ASSERT_FALSE(odd.fills.empty());
    EXPECT_EQ(odd.fills.front().color, 0xB3E4FFu);
    SaveShot(*page, "alert_page");

    // Lives on the stack, so it must not be closed here: a closed notice deletes itself, as the
    // next test shows.
    PriceAlertNotifyFrm notice;
    auto alert = std::make_shared<PriceAlertEntry>(L"HSIZ4", L"ACC1", 20000);
    alert->object = 1;
    alert->compare = true;
    // The empty telephone text leaves label 1753 blank, and `compare` true is shown as ">=".
    notice.CreateNotice(*alert, 20001, L"");
    EXPECT_EQ(notice.Label(1746)->text(), QString::fromStdWString(LoadLocalizedString(5920)));
    EXPECT_EQ(notice.Label(1747)->text(), "20001");
    EXPECT_EQ(notice.Label(1748)->text(), ">=");
    EXPECT_EQ(notice.Label(1753)->text(), "");
    notice.show();
    notice.adjustSize();
    SaveShot(notice, "alert_notice");
}

TEST_F(AlertPageTest, NoticesAreIndependentAndDeleteThemselves) {
    // The count is shared by all notices in the process, so the checks are relative to its value
    // at the start.
    const int before = PriceAlertNotifyFrm::OpenCount();
    // Made with plain new and never deleted here, because a notice frees itself once it is closed.
    auto* a = new PriceAlertNotifyFrm;
    auto* b = new PriceAlertNotifyFrm;
    a->show();
    b->show();
    EXPECT_EQ(PriceAlertNotifyFrm::OpenCount(), before + 2);
    a->findChild<QPushButton*>(wk::IdName(1754))->click();
    QTest::qWait(0);
    // A deferred delete is only a posted event, so it is sent here explicitly before counting.
    // From this point `a` is gone and must not be used, while `b` has to be untouched.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_EQ(PriceAlertNotifyFrm::OpenCount(), before + 1);
    EXPECT_TRUE(b->isVisible());
    // Closing the window by itself has the same effect as the button: the notice is deleted and
    // the count falls back to its start.
    b->close();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_EQ(PriceAlertNotifyFrm::OpenCount(), before);
}

}  // namespace
}  // namespace vexa_test
