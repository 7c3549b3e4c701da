// The order windows on the offscreen platform over the fake agent and the real order service:
// each opened, filled through its widgets and its buttons pressed, with a screenshot each.
#include <gtest/gtest.h>

#include <QAbstractItemView>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <QWindow>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

#include "BoxDrill.h"
#include "OrderTestSupport.h"
#include "QtTestApp.h"
#include "StubWindows.h"
#include "WindowOwners.h"
#include "gui/common/QuestionFocus.h"
#include "gui/common/WindowKit.h"
#include "gui/controller/ApplicationController.h"
#include "gui/controls/ButtonEx.h"
#include "gui/orders/windows/InstallOrderWindows.h"
#include "gui/orders/windows/OrderAmendFrm.h"
#include "gui/orders/windows/OrderDoneWizardFrm.h"
#include "gui/orders/windows/OrderOCOWizardFrm.h"
#include "gui/orders/windows/OrderPlaceFrm.h"
#include "gui/orders/windows/OrderProgressReportFrm.h"
#include "gui/services/dialogs/SystemBoxes.h"
#include "tests/platform/TempDir.h"

namespace vexa_test {
namespace {

namespace wk = dorvane::vexa::frontend::window_kit;

void SaveShot(QWidget& widget, const char* name) {
    QDir().mkpath(VEXA_SCREENSHOT_DIR);
    widget.show();
    widget.adjustSize();
    const QString path = QString(VEXA_SCREENSHOT_DIR) + "/" + name + ".png";
    EXPECT_TRUE(Grab(widget).save(path)) << path.toStdString();
}

// Answers each modal dialog by pressing the named button (nothing: the close box).
struct PressRunner : wk::DialogRunner {
    int press = 0;
    int runs = 0;
    int runModal(QDialog& dialog) override {
        ++runs;
        dialog.setResult(QDialog::Rejected);
        if (press == 0) return QDialog::Rejected;
        dialog.findChild<QPushButton*>(wk::IdName(press))->click();
        return dialog.result();
    }
};

// The order world with an application controller holding the same profile, a main view that
// records its notices, and per-user files in a temporary folder.
class OrderWindows : public ::testing::Test {
protected:
    OrderWindows() {
        TestApp();
        controller.configure(L"DEMO01", qmx::ZqSharedPtrT<api::IAccountProfile>(w.profile.Get()),
                             false);
        w.executor.setMainWindow(main.handle());
        w.account->clientName = L"Chan Tai Man";
    }
    void Configure(std::uint8_t p1, std::uint8_t p2, std::int32_t userType = 0) {
        w.profile->permissions = {p1, p2, 1, 1, 1};
        w.profile->userType = userType;
        controller.configure(L"DEMO01", qmx::ZqSharedPtrT<api::IAccountProfile>(w.profile.Get()),
                             false);
    }
    // Two more accounts the agent knows, and the ticket made, shown and active, as a user has it
    // before typing into its account box.
    void OpenTicketWithTwoMoreAccounts(OrderPlaceFrm& ticket) {
        w.agent->AddAccount(L"ACC2")->clientName = L"Second Client";
        w.agent->AddAccount(L"ACC9")->clientName = L"Typed Client";
        ticket.CreateModeless();
        ticket.show();
        ticket.activateWindow();
        ASSERT_TRUE(ProcessEventsUntil([&] { return ticket.isActiveWindow(); }));
    }
    qmx::ZqSharedPtrT<FakeApiOrder> Order(int type = 2) {
        auto order = MakeApi<FakeApiOrder>();
        order->contract = qmx::ZqSharedPtrT<api::IContract>(w.local.Get());
        order->orderNumber = L"123";
        order->referenceNumber = L"R1";
        order->contractCode = L"HSIZ4";
        order->account = L"ACC1";
        order->aeCode = L"AE7";
        order->side = 1;
        order->orderType = type;
        order->quantity = 5;
        order->filled = 3;
        order->price = 20000;
        order->executedPrice = 20000;
        order->stopPrice = 19950;
        order->session = 0;
        order->typeNames = {{0, L"Limit"}};
        return order;
    }
    // A new order's request to buy `lots` at 20000 for ACC1, as the order service hands it on.
    static qmx::ZqSharedPtrT<api::ISingleOrder> BuyRequest(const wchar_t* contract,
                                                           std::uint32_t lots) {
        auto request = MakeApi<FakeSingleOrder>();
        request->action = 1;
        request->contractCode = contract;
        request->side = 1u;
        request->quantity = lots;
        request->price = 20000;
        request->account = L"ACC1";
        return qmx::ZqSharedPtrT<api::ISingleOrder>(request.Get());
    }
    static qmx::ZqSharedPtrT<api::IOrderDetail> Detail(const qmx::ZqSharedPtrT<FakeApiOrder>& o) {
        return qmx::ZqSharedPtrT<api::IOrderDetail>(o.Get());
    }

    TempDir data;
    TempDir config;
    ScopedEnv dataHome{"XDG_DATA_HOME", data.path().string()};
    ScopedEnv configHome{"VEXA_CONFIG_HOME", config.path().string()};
    OrderWorld w;
    ApplicationController controller;
    StubWindow main{w.router};
    PressRunner runner;
    wk::DialogRunner* previousRunner = wk::SetDialogRunner(&runner);
    ~OrderWindows() override { wk::SetDialogRunner(previousRunner); }

    // The OCO wizard, shown, over a buy filled at 20000 whose commodity's OCO setting has a
    // trigger markup of 50 and a markup of 5, "Markup By" as given.
    std::unique_ptr<OrderOCOWizardFrm> WizardWithSetting(bool enableMarkup) {
        w.local->productCode = L"HSI";
        auto setting = std::make_shared<OCOSettingEntry>();
        setting->contract = L"HSI";
        setting->triggerMarkup = 50;
        setting->markupBy = 5;
        setting->enableMarkup = enableMarkup;
        controller.getOCOSettingEntries().push_back(setting);
        auto wizard = std::make_unique<OrderOCOWizardFrm>(controller, w.executor, &w.Helper());
        wizard->CreateModeless();
        wizard->SetOrderDetail(Detail(Order()), 0);
        wizard->show();
        return wizard;
    }
    static void ClickBox(QCheckBox& box) {
        QTest::mouseClick(&box, Qt::LeftButton, {}, QPoint(6, box.height() / 2));
    }
    // Confirm with 3 lots in the limit leg; the rules stored.
    OrderRuleStore::OCOContractEntries ConfirmThreeLots(OrderOCOWizardFrm& wizard) {
        wizard.Edit(1198)->setText("3");
        QTest::mouseClick(wizard.findChild<QPushButton*>(wk::IdName(1348)), Qt::LeftButton);
        OrderRuleStore::OCOContractEntries entries;
        controller.getOCOContractEntries(entries);
        return entries;
    }
};

TEST_F(OrderWindows, TicketFollowsTheMainPanelUnlessLockedAndItsLayoutRoundTrips) {
    OrderPlaceFrm ticket(controller, w.executor, &w.Helper());
    ticket.CreateModeless();
    EXPECT_TRUE(ticket.Box(1030)->isEnabled());
    EXPECT_EQ(ticket.Edit(1020)->text(), "1");
    ticket.SetContract(L"HSIZ4");
    EXPECT_EQ(ticket.Edit(1010)->text(), "HSIZ4");
    EXPECT_TRUE(ticket.contract());
    ticket.SetPrice(20010.0);
    EXPECT_EQ(ticket.Edit(1018)->text(), "20010");
    ticket.Box(1024)->click();  // Auction Order: price 0, the panel's prices stop
    EXPECT_EQ(ticket.Edit(1018)->text(), "0");
    ticket.SetPrice(20020.0);
    EXPECT_EQ(ticket.Edit(1018)->text(), "0");
    ticket.Box(1024)->click();
    ticket.Box(1288)->click();  // Locked: neither contract nor price
    ticket.SetContract(L"CLF5");
    ticket.SetPrice(1.5);
    EXPECT_EQ(ticket.Edit(1010)->text(), "HSIZ4");
    EXPECT_NE(ticket.Edit(1018)->text(), "1.5");

    // An unknown long code disables BUY and SELL; a short one leaves them enabled.
    QTest::keyClicks(ticket.Edit(1010), "X");
    EXPECT_FALSE(ticket.Button(1026)->isEnabled());
    ticket.Edit(1010)->setText("HSI");
    EXPECT_TRUE(ticket.Button(1026)->isEnabled());
    ticket.Edit(1010)->setText("HSIZ4");

    ticket.Edit(1018)->setText("20005");
    ticket.Edit(1020)->setText("2");
    ticket.Combo(1049)->setEditText("ACC1");
    SavedWindowRecord saved;
    ticket.GetLayout(saved);
    EXPECT_TRUE(saved.valid);
    EXPECT_EQ(saved.contract, L"HSIZ4");
    EXPECT_EQ(saved.price, std::optional<double>(20005));
    EXPECT_EQ(saved.quantity, std::optional<int>(2));
    EXPECT_TRUE(saved.locked);
    controller.getWindowLayout().setPlaceOrderRecord(0, saved);
    SavedWindowRecord stored;
    ASSERT_TRUE(controller.getWindowLayout().getPlaceOrderRecord(0, stored));

    OrderPlaceFrm restored(controller, w.executor, &w.Helper());
    restored.SetLayout(stored);
    EXPECT_FALSE(restored.NeedsPlacement());
    EXPECT_EQ(restored.Edit(1010)->text(), "HSIZ4");  // loaded before the Locked box
    EXPECT_TRUE(restored.Box(1288)->isChecked());
    EXPECT_EQ(restored.Edit(1020)->text(), "2");
    SavedWindowRecord again;
    restored.GetLayout(again);
    again.rect = saved.rect;
    again.account = saved.account;  // the account comes from the user's only account
    again.price = saved.price;      // the AO toggle refills the last price
    EXPECT_EQ(again, saved);
    SaveShot(ticket, "ticket");
}

TEST_F(OrderWindows, TicketSellPlacesAnOrderAndTPlusOneNeedsItsRight) {
    OrderPlaceFrm ticket(controller, w.executor, &w.Helper());
    ticket.SetContract(L"HSIZ4");
    ticket.Combo(1049)->setEditText("ACC1");
    ticket.Edit(1018)->setText("20000");
    ticket.Edit(1020)->setText(" 2 ");
    ticket.Button(1028)->click();
    ASSERT_EQ(w.SentCount(), 1) << (w.Shown().empty()
                                        ? ""
                                        : std::string(w.Shown()[0].begin(), w.Shown()[0].end()));
    const auto sent = w.SentOrders().back();
    EXPECT_EQ(sent->side, std::optional<std::uint32_t>(0));
    EXPECT_EQ(sent->quantity, std::optional<std::uint32_t>(2));

    Configure(0, 1);
    OrderPlaceFrm noRight(controller, w.executor, &w.Helper());
    noRight.CreateModeless();
    EXPECT_FALSE(noRight.Box(1030)->isEnabled());
    // Escape and the close box only hide it; the controller may reuse it.
    noRight.TakeClosedFlag();
    noRight.show();
    QTest::keyClick(noRight.Edit(1010), Qt::Key_Escape);
    EXPECT_TRUE(noRight.isVisible());
    noRight.close();
    EXPECT_FALSE(noRight.isVisible());
    EXPECT_TRUE(noRight.IsClosed());
}

// The account box as a user works it: an entry picked from the list, then another account
// typed over it and Enter pressed. The typed account is the one shown and traded.
TEST_F(OrderWindows, TicketEnterInTheAccountBoxTakesTheTypedAccount) {
    controller.getAccountQuickSearchTable().add(L"one", L"ACC1", L"");
    controller.getAccountQuickSearchTable().add(L"two", L"ACC2", L"");
    OrderPlaceFrm ticket(controller, w.executor, &w.Helper());
    ASSERT_NO_FATAL_FAILURE(OpenTicketWithTwoMoreAccounts(ticket));
    QComboBox& account = *ticket.Combo(1049);
    EXPECT_EQ(account.currentText(), QString());  // several accounts: none is assumed

    account.showPopup();
    QAbstractItemView* list = account.view();
    ASSERT_TRUE(ProcessEventsUntil([&] { return list->isVisible(); }));
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {},
                      list->visualRect(list->model()->index(1, 0)).center());
    ASSERT_EQ(account.currentText(), QStringLiteral("ACC2"));
    QTest::mouseClick(account.lineEdit(), Qt::LeftButton);
    QTest::keyClick(account.lineEdit(), Qt::Key_A, Qt::ControlModifier);
    QTest::keyClicks(account.lineEdit(), "ACC9");
    QTest::keyClick(account.lineEdit(), Qt::Key_Return);
    EXPECT_EQ(account.currentText(), QStringLiteral("ACC9"));
    EXPECT_EQ(ticket.Label(1059)->text(), QStringLiteral("(),Typed Client"));

    ticket.SetContract(L"HSIZ4");
    ticket.Edit(1018)->setText("20000");
    ticket.Edit(1020)->setText("1");
    QTest::mouseClick(ticket.Button(1028), Qt::LeftButton);  // SELL
    ASSERT_EQ(w.SentCount(), 1);
    EXPECT_EQ(w.SentOrders().back()->account.value, std::optional<std::wstring>(L"ACC9"));
}

// The account box changed and left by Tab, not Enter, while the ticket names another account's
// holder: SELL sends for the typed account, and the line under the box names that account's
// holder, as Enter would have made it. Only Enter or a pick tells the other windows: neither a
// SELL refused (no quantity) nor one sent changes their account.
TEST_F(OrderWindows, TicketOrderAfterTabNamesTheAccountItWentTo) {
    OrderPlaceFrm ticket(controller, w.executor, &w.Helper());
    ASSERT_NO_FATAL_FAILURE(OpenTicketWithTwoMoreAccounts(ticket));
    StubWindow others(w.router);
    w.executor.subscribe(others.handle(), kEventAccountChanged);
    QComboBox& account = *ticket.Combo(1049);
    QTest::mouseClick(account.lineEdit(), Qt::LeftButton);
    QTest::keyClicks(account.lineEdit(), "ACC2");
    QTest::keyClick(account.lineEdit(), Qt::Key_Return);
    ASSERT_EQ(ticket.Label(1059)->text(), QStringLiteral("(),Second Client"));
    ASSERT_EQ(others.Count(WM_VEXA_ACCOUNT_CHANGED), 1u);  // Enter tells them

    QTest::keyClick(account.lineEdit(), Qt::Key_A, Qt::ControlModifier);
    QTest::keyClicks(account.lineEdit(), "ACC9");
    QTest::keyClick(account.lineEdit(), Qt::Key_Tab);
    ticket.SetContract(L"HSIZ4");
    ticket.Edit(1018)->setText("20000");
    ticket.Edit(1020)->clear();
    QTest::mouseClick(ticket.Button(1028), Qt::LeftButton);  // SELL, refused
    EXPECT_EQ(w.SentCount(), 0);
    EXPECT_EQ(others.Count(WM_VEXA_ACCOUNT_CHANGED), 1u);
    ticket.Edit(1020)->setText("1");
    QTest::mouseClick(ticket.Button(1028), Qt::LeftButton);  // SELL
    ASSERT_EQ(w.SentCount(), 1);
    EXPECT_EQ(w.SentOrders().back()->account.value, std::optional<std::wstring>(L"ACC9"));
    EXPECT_EQ(ticket.Label(1059)->text(), QStringLiteral("(),Typed Client"));
    EXPECT_EQ(others.Count(WM_VEXA_ACCOUNT_CHANGED), 1u);
}

// A code too short for the check made while typing names a contract the user may not trade:
// BUY says so (the order's own check would only move the focus) and the buttons go grey.
TEST_F(OrderWindows, TicketSaysWhyAShortCodeTheUserMayNotTradeIsRefused) {
    w.agent->AddContract(L"HK5", true)->tradable = true;
    w.profile->permissions = {1, 1, 1, 0, 1};  // no local trading
    controller.configure(L"DEMO01", qmx::ZqSharedPtrT<api::IAccountProfile>(w.profile.Get()),
                         false);
    OrderPlaceFrm ticket(controller, w.executor, &w.Helper());
    ticket.CreateModeless();
    ticket.show();
    ticket.Combo(1049)->setEditText(QStringLiteral("ACC1"));
    QTest::keyClicks(ticket.Edit(1010), "HK5");
    ticket.Edit(1018)->setText("20000");
    ticket.Edit(1020)->setText("1");
    ASSERT_TRUE(ticket.Button(1026)->isEnabled());
    QTest::mouseClick(ticket.Button(1026), Qt::LeftButton);  // BUY
    EXPECT_EQ(w.SentCount(), 0);
    ASSERT_EQ(w.Shown().size(), 1u);
    EXPECT_EQ(w.Shown()[0], L"Contract NOT Tradable, please input again !");
    EXPECT_FALSE(ticket.Button(1026)->isEnabled());
    EXPECT_FALSE(ticket.Button(1028)->isEnabled());
}

// The ticket's account box is a plain drop-down box: the text as typed, nothing completed,
// nothing picked by leaving, the list in the quick-search table's order.
TEST_F(OrderWindows, TicketAccountBoxIsAPlainBoxTakingWhatIsTyped) {
    for (const wchar_t* id : kDrillAccounts)
        controller.getAccountQuickSearchTable().add(L"", id, L"");
    OrderPlaceFrm ticket(controller, w.executor, &w.Helper());
    ticket.CreateModeless();
    ExpectAccountBox(*ticket.Combo(1049), *ticket.Edit(1020), false);
}

TEST_F(OrderWindows, AmendWindowRowsRefusalLargerQuantityAndSuccess) {
    OrderAmendFrm amend(controller, w.executor, &w.Helper());
    amend.CreateModeless();
    EXPECT_TRUE(wk::IsTopmost(amend));
    amend.SetOrderDetail(Detail(Order(16)), 0);
    amend.show();
    EXPECT_FALSE(amend.Edit(1194)->isHidden());
    EXPECT_EQ(amend.Edit(1194)->text(), "19950");
    SaveShot(amend, "amend");
    amend.SetOrderDetail(Detail(Order(2)), 0);
    EXPECT_TRUE(amend.Edit(1194)->isHidden());
    EXPECT_EQ(amend.Edit(1198)->text(), "5");

    // A larger quantity: the order service's 5420, nothing sent, the window stays.
    amend.Edit(1199)->setText("6");
    amend.Button(1226)->click();
    EXPECT_EQ(w.SentCount(), 0);
    ASSERT_FALSE(w.Shown().empty());
    EXPECT_NE(w.Shown().back().find(L"New quantity"), std::wstring::npos);
    EXPECT_TRUE(amend.isVisible());
    EXPECT_TRUE(wk::IsTopmost(amend));

    // A fill of the shown order: Change refuses with 5421 and hides, nothing sent.
    auto filled = Order(2);
    filled->status = L"DN";
    w.executor.onOrderReply(Detail(filled), {});
    EXPECT_TRUE(amend.rules().changed());
    amend.Button(1226)->click();
    EXPECT_EQ(w.Shown().back(), L"The order has changed, can not modify this order.");
    EXPECT_FALSE(amend.isVisible());
    EXPECT_EQ(w.SentCount(), 0);

    // A new working order: the amend goes out as a cancel and the window hides.
    auto working = Order(2);
    working->referenceNumber = L"R2";
    amend.SetOrderDetail(Detail(working), 1);
    amend.show();
    EXPECT_FALSE(amend.rules().changed());
    amend.Edit(1192)->setText("20010");
    amend.Edit(1199)->setText("4");
    amend.Button(1226)->click();
    ASSERT_EQ(w.SentCount(), 1);
    EXPECT_EQ(w.SentOrders().back()->action, 3);
    EXPECT_TRUE(w.executor.hasPendingAmend(L"123"));
    EXPECT_FALSE(amend.isVisible());

    // Cancel sends without asking and always hides; the close box only hides.
    amend.show();
    amend.Button(1227)->click();
    EXPECT_EQ(w.SentCount(), 2);
    EXPECT_FALSE(amend.isVisible());
    EXPECT_TRUE(w.host.confirmations.empty());
}

// An order that filled while its reply could not come (a link down) is gone from the standing
// orders of the recovered books: "Change Order" open on it then refuses as after the reply. An
// order the books still hold changes nothing, though their finished list keeps its earlier fills
// and other orders' ends.
TEST_F(OrderWindows, AmendWindowFollowsTheRecoveredBooks) {
    OrderAmendFrm amend(controller, w.executor, &w.Helper());
    amend.CreateModeless();
    auto held = Order(2);
    held->local = true;
    amend.SetOrderDetail(Detail(held), 0);
    amend.show();
    // Local books: pending 0, working 1, finished 2, awaiting approval 3.
    const auto ready = [&](std::vector<qmx::ZqSharedPtrT<FakeApiOrder>> working,
                           std::vector<qmx::ZqSharedPtrT<FakeApiOrder>> finished) {
        for (int kind : {0, 1, 2, 3}) w.agent->orderLists[{true, kind}].clear();
        for (auto& order : working) w.agent->orderLists[{true, 1}].push_back(Detail(order));
        for (auto& order : finished) w.agent->orderLists[{true, 2}].push_back(Detail(order));
        w.router.sendMessage(amend.GetSafeHwnd(), WM_VEXA_ORDER_LIST_READY, kOrderListLocal, 0);
    };
    auto other = Order(2);
    other->orderNumber = L"124";
    other->referenceNumber = L"R9";
    other->status = L"DN";
    auto earlierFill = Order(2);  // a fill of the held order, before the window opened
    earlierFill->orderNumber = L"125";
    earlierFill->status = L"DN";
    auto standing = Order(2);
    standing->status = L"OS";
    ready({standing}, {other, earlierFill});
    EXPECT_FALSE(amend.rules().changed());

    ready({}, {other, earlierFill});
    EXPECT_TRUE(amend.rules().changed());
    QTest::mouseClick(amend.Button(1226), Qt::LeftButton);  // Change
    EXPECT_EQ(w.Shown().back(), L"The order has changed, can not modify this order.");
    EXPECT_FALSE(amend.isVisible());
    EXPECT_EQ(w.SentCount(), 0);
}

// Two amends in a row, as a user makes them: each Change hides the window once, and it is never
// hidden and shown again on the way (under a window manager a window shown again and hidden at
// once could be lost, and "Change Order" never open again). It opens for the next amend.
TEST_F(OrderWindows, AmendTwiceHidesTheWindowOnceEachTime) {
    OrderAmendFrm amend(controller, w.executor, &w.Helper());
    amend.CreateModeless();
    ShowHideRecorder recorder;
    amend.installEventFilter(&recorder);
    const std::vector<QEvent::Type> hiddenOnce{QEvent::Hide};
    const std::vector<std::tuple<std::wstring, const char*, double>> amends{
        {L"123", "20010", 20010.0}, {L"124", "20020", 20020.0}};
    for (const auto& [number, price, priceValue] : amends) {
        auto working = Order(2);
        working->orderNumber = number;
        amend.SetOrderDetail(Detail(working), 0);
        amend.show();
        ASSERT_TRUE(amend.isVisible());
        EXPECT_TRUE(wk::IsTopmost(amend));
        recorder.seen.clear();
        QLineEdit& priceEdit = *amend.Edit(1192);
        QTest::mouseClick(&priceEdit, Qt::LeftButton);
        QTest::keyClick(&priceEdit, Qt::Key_A, Qt::ControlModifier);
        QTest::keyClicks(&priceEdit, price);
        QTest::mouseClick(amend.Button(1226), Qt::LeftButton);  // Change
        EXPECT_FALSE(amend.isVisible());
        EXPECT_EQ(recorder.seen, hiddenOnce);
        EXPECT_TRUE(wk::IsTopmost(amend));
        ASSERT_FALSE(w.SentOrders().empty());
        EXPECT_EQ(w.SentOrders().back()->action, 3);  // the cancel; the new price waits for it
        EXPECT_EQ(w.SentOrders().back()->orderNumber.value, std::optional<std::wstring>(number));
        std::shared_ptr<const AgentExecutor::PendingAmend> waiting;
        w.executor.takePendingAmend(number, waiting);
        ASSERT_TRUE(waiting);
        EXPECT_EQ(waiting->price, priceValue);
    }
    EXPECT_EQ(w.SentCount(), 2);
}

// Change with the order's own price, limit price and quantity: nothing goes out (a cancel and
// re-input would lose the order's place in the queue) and the window hides.
TEST_F(OrderWindows, AmendWindowSendsNothingWhenNothingChanged) {
    OrderAmendFrm amend(controller, w.executor, &w.Helper());
    amend.SetOrderDetail(Detail(Order(16)), 0);
    amend.show();
    QTest::mouseClick(amend.Button(1226), Qt::LeftButton);
    EXPECT_EQ(w.SentCount(), 0);
    EXPECT_FALSE(w.executor.hasPendingAmend(L"123"));
    EXPECT_FALSE(amend.isVisible());
    EXPECT_TRUE(w.Shown().empty());

    // The same price typed otherwise is no change either; a new limit price is one.
    amend.SetOrderDetail(Detail(Order(16)), 0);
    amend.show();
    amend.Edit(1192)->selectAll();
    QTest::keyClicks(amend.Edit(1192), "20000.00");
    QTest::mouseClick(amend.Button(1226), Qt::LeftButton);
    EXPECT_EQ(w.SentCount(), 0);
    EXPECT_FALSE(amend.isVisible());
    amend.show();
    amend.Edit(1194)->selectAll();
    QTest::keyClicks(amend.Edit(1194), "19940");
    QTest::mouseClick(amend.Button(1226), Qt::LeftButton);
    ASSERT_EQ(w.SentCount(), 1);
    EXPECT_EQ(w.SentOrders().back()->action, 3);
    EXPECT_TRUE(w.executor.hasPendingAmend(L"123"));
    EXPECT_FALSE(amend.isVisible());
}

// A box the order ticket's BUY asks, as the program shows it: the window that owns it (its
// native transient parent), its title and text, and how the user answered it.
struct OwnedBox {
    const QWindow* owner = nullptr;  // as the window manager is told it (WM_TRANSIENT_FOR)
    QString title, text;
};

// Presses `ask` with the mouse and answers every modal box that press opens, in turn, from
// inside its own loop with the next of `answers`; a box left over is rejected after 5 s.
// `onBoxGone` runs as each box hides, before the next is asked.
std::vector<OwnedBox> PressAndAnswerEach(QAbstractButton& ask,
                                         std::vector<std::function<void(QWidget&)>> answers,
                                         const std::function<void()>& onBoxGone) {
    std::vector<OwnedBox> seen;
    QPointer<QWidget> current;
    bool pressed = false;
    struct HideWatch : QObject {
        std::function<void()> gone;
        bool eventFilter(QObject*, QEvent* event) override {
            if (event->type() == QEvent::Hide && gone) gone();
            return false;
        }
    };
    QTimer user;
    user.setInterval(10);
    QObject::connect(&user, &QTimer::timeout, [&] {
        QWidget* box = QApplication::activeModalWidget();
        if (box == nullptr || box == current || !box->isVisible()) return;
        current = box;
        OwnedBox b;
        b.owner = TransientForOnX11(*box);
        b.title = box->windowTitle();
        for (QLabel* label : box->findChildren<QLabel*>())
            if (label->isVisible() && !label->text().isEmpty()) b.text += label->text() + ' ';
        b.text = b.text.trimmed();
        seen.push_back(b);
        auto* watch = new HideWatch;
        watch->setParent(box);
        watch->gone = onBoxGone;
        box->installEventFilter(watch);
        const std::size_t n = seen.size() - 1;
        if (n < answers.size())
            QTimer::singleShot(0, box, [box, answer = answers[n]] { answer(*box); });
    });
    QTimer watchdog;
    watchdog.setSingleShot(true);
    QObject::connect(&watchdog, &QTimer::timeout, [] {
        if (auto* box = qobject_cast<QDialog*>(QApplication::activeModalWidget())) box->reject();
    });
    user.start();
    watchdog.start(5000);
    QTimer::singleShot(0, &ask, [&] {
        QTest::mouseClick(&ask, Qt::LeftButton);
        pressed = true;
    });
    EXPECT_TRUE(ProcessEventsUntil([&] { return pressed; }, 10000));
    return seen;
}

// Every box an action of the order ticket asks stands over the ticket, owned by it, also the box
// after another box of the same action has been answered and gone, while a stay-on-top window
// (the stop-limit amend window) stands elsewhere and takes the activation as each box goes (as
// a window manager gives it to the window in front).
TEST_F(OrderWindows, EveryBoxOfATicketsActionIsOwnedByTheTicket) {
    wk::FollowUserInput(TestApp());
    wk::SetDialogRunner(nullptr);
    PlainMessageBoxes plain;
    SystemBoxPresenter presenter{&plain};
    UserMessagePresenter* recording = SetUserMessagePresenter(&presenter);
    w.host.ask = [&](const qmx::ZqSharedPtrT<api::ISingleOrder>& order, const auto& duplicate) {
        return RunOrderConfirmation(controller, w.executor, order, duplicate);
    };
    auto last = MakeApi<FakeApiPrice>();
    last->code = L"HSIZ4";
    last->last = 20000;
    w.agent->prices[L"HSIZ4"] = last.Get();
    w.host.settings.setPromptPrice(true);
    w.host.settings.setWarningPrice(50);

    QDialog amend(nullptr, wk::kOwnWindowFlags);  // stands in for the stop-limit amend window
    amend.setWindowTitle(QStringLiteral("stay-on-top"));
    wk::SetTopmost(amend, true);
    amend.setGeometry(0, 600, 200, 100);
    amend.show();
    OrderPlaceFrm ticket(controller, w.executor, &w.Helper());
    OpenTicketWithTwoMoreAccounts(ticket);
    ticket.SetContract(L"HSIZ4");
    ticket.Combo(1049)->setEditText("ACC1");

    const auto click = [](int id) {
        return [id](QWidget& box) {
            QTest::mouseClick(box.findChild<QPushButton*>(wk::IdName(id)), Qt::LeftButton);
        };
    };
    const auto key = [](Qt::Key k) {
        return [k](QWidget& box) {
            QWidget* focus = QApplication::focusWidget();
            QTest::keyClick(focus != nullptr && focus->window() == &box ? focus : &box, k);
        };
    };
    const QString deviated =
        "Order Price Deviated from Current Market Price for 100.000000 ! Continue ?";
    struct Case {
        const char* action;
        const char* price;
        const char* quantity;
        bool confirm;  // PromptPlaceOrder
        std::vector<std::function<void(QWidget&)>> answers;
        std::vector<QString> boxes;  // each box's title, then its text's start
        int sent;
    };
    const Case cases[] = {
        {"BUY beyond the deviation, over the quantity limit",
         "20100",
         "20",
         false,
         {click(SystemConfirmFrm::kYesButton), key(Qt::Key_Return)},
         {"VEXA " + deviated, "VEXA The quantity can not more than 10"},
         0},
        {"BUY beyond the deviation, confirmed",
         "20100",
         "2",
         true,
         {click(SystemConfirmFrm::kYesButton), key(Qt::Key_Return)},
         {"VEXA " + deviated, "Orders information"},
         1},
        // The Return that answers the deviation question opens the confirmation and does not
        // answer it too: Escape still finds it open.
        {"BUY beyond the deviation, its question answered by Return",
         "20100",
         "2",
         true,
         {key(Qt::Key_Return), key(Qt::Key_Escape)},
         {"VEXA " + deviated, "Orders information"},
         0},
        {"BUY within the deviation, confirmed",
         "20010",
         "2",
         true,
         {key(Qt::Key_Enter)},
         {"Orders information"},
         1},
    };
    int sent = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.action);
        w.host.settings.setPromptPlaceOrder(c.confirm);
        ticket.Edit(1018)->setText(c.price);
        ticket.Edit(1020)->setText(c.quantity);
        ticket.activateWindow();
        ASSERT_TRUE(ProcessEventsUntil([&] { return ticket.isActiveWindow(); }));
        const auto seen = PressAndAnswerEach(*ticket.Button(1026), c.answers,
                                             [&] { QApplication::setActiveWindow(&amend); });
        ASSERT_EQ(seen.size(), c.boxes.size());
        for (std::size_t n = 0; n < seen.size(); ++n) {
            const QString shown = seen[n].title + " " + seen[n].text;
            EXPECT_TRUE(shown.startsWith(c.boxes[n])) << shown.toStdString();
            EXPECT_EQ(seen[n].owner, ticket.windowHandle())
                << c.boxes[n].toStdString() << " is owned by "
                << (seen[n].owner ? seen[n].owner->title().toStdString() : "no window");
        }
        sent += c.sent;
        EXPECT_EQ(w.SentCount(), sent);
    }
    SetUserMessagePresenter(recording);
    wk::SetDialogRunner(&runner);
}

TEST_F(OrderWindows, ProgressWindowConfirmsAndFollowsItsOrder) {
    const qmx::ZqSharedPtrT<api::ISingleOrder> order = BuyRequest(L"MHIZ4", 2);

    runner.press = 1215;
    EXPECT_TRUE(RunOrderConfirmation(controller, w.executor, order, kNoDuplicate));
    runner.press = 1216;
    EXPECT_FALSE(RunOrderConfirmation(controller, w.executor, order, kNoDuplicate));
    runner.press = 0;  // the close box
    EXPECT_FALSE(RunOrderConfirmation(controller, w.executor, order, kNoDuplicate));

    OrderProgressReportFrm progress(controller, w.executor, order, false, true, false);
    progress.CreateModeless();
    EXPECT_TRUE(wk::IsTopmost(progress));
    EXPECT_EQ(progress.Label(1214)->text(), "Sending...");
    EXPECT_EQ(progress.Label(1213)->text(), "Chan Tai Man");
    EXPECT_FALSE(progress.Label(1207)->isHidden());
    EXPECT_TRUE(progress.findChild<QPushButton*>(wk::IdName(1215))->isHidden());
    SaveShot(progress, "progress");

    auto update = MakeApi<FakeApiOrder>();
    update->inputter = L"DEMO01";
    update->contractCode = L"MHIZ4";
    update->account = L"ACC1";
    update->side = 1;
    update->quantity = 2;
    update->price = 20000;
    update->status = L"WD";
    EXPECT_FALSE(progress.OnOrderUpdate(Detail(update)));
    update->status = L"OS";
    EXPECT_TRUE(progress.OnOrderUpdate(Detail(update)));
    EXPECT_EQ(progress.GetSafeHwnd() != kNoWindow, true);  // the window leaves ending to the hub

    // Closed by the user it hides and tells the main view.
    progress.show();
    progress.close();
    EXPECT_FALSE(progress.isVisible());
    ASSERT_EQ(main.Count(WM_VEXA_MAIN_ORDER_UPDATED), 1u);
    EXPECT_EQ(main.Received().back().wParam, progress.GetSafeHwnd());
    progress.DestroyWindow();
    EXPECT_FALSE(progress.OnOrderUpdate(Detail(update)));
}

TEST_F(OrderWindows, DoneNoticeSmsRulesAndResults) {
    w.account->telephone = L"98765432";
    OrderDoneWizardFrm notice(controller, w.executor);
    notice.CreateModeless();
    EXPECT_FALSE(notice.IsSameOrder(L"123"));
    notice.ShowOrder(Detail(Order()));
    notice.show();
    EXPECT_TRUE(notice.IsSameOrder(L"123"));
    EXPECT_FALSE(notice.SendButton()->isHidden());
    EXPECT_EQ(notice.SmsEdit()->text(), "98765432");
    EXPECT_EQ(notice.Label(1308)->text(), "20000");
    SaveShot(notice, "done_notice");

    // A malformed number is refused without a request.
    notice.SmsEdit()->setText("9876;5432");
    notice.SendButton()->click();
    EXPECT_EQ(w.agent->CountCalls(L"sendSMS"), 0);
    EXPECT_EQ(w.Shown().back(), L"Send message failed!");

    // A number written with "-", "(" and ")" goes out without them.
    notice.SmsEdit()->setText("(852) 9876-5432");
    QTest::mouseClick(notice.SendButton(), Qt::LeftButton);
    EXPECT_EQ(w.agent->CountCalls(L"sendSMS 852 98765432"), 1);
    EXPECT_EQ(w.Shown().size(), 1u);

    // A number too long to send is kept whole as typed and refused, never cut short into
    // someone else's number.
    const char* const tooLong = "+852 1234 5678 1234 5678 1234 5678 12";
    TypeInto(*notice.SmsEdit(), tooLong);
    EXPECT_EQ(notice.SmsEdit()->text(), tooLong);
    QTest::mouseClick(notice.SendButton(), Qt::LeftButton);
    EXPECT_EQ(w.agent->CountCalls(L"sendSMS"), 1);
    EXPECT_EQ(w.Shown().size(), 2u);

    // The agent refuses the request: 5698 at once.
    w.agent->SetResult("sendSMS", static_cast<int>(0x83000006u));
    notice.SmsEdit()->setText("+852 9876 5432");
    notice.SendButton()->click();
    EXPECT_EQ(w.agent->CountCalls(L"sendSMS +852 9876 5432"), 1);
    EXPECT_EQ(w.Shown().size(), 3u);

    // The SMS service fails (its answer is an event): 5698 once the event has returned, the
    // notice stays on top; it succeeds: the notice closes.
    notice.OnSmsSent(L"false", false);
    EXPECT_EQ(w.Shown().size(), 3u);
    RunQueuedBoxes();
    EXPECT_EQ(w.Shown().size(), 4u);
    EXPECT_TRUE(wk::IsTopmost(notice));
    EXPECT_TRUE(notice.isVisible());
    notice.OnSmsSent(L"true", true);
    EXPECT_FALSE(notice.isVisible());
    EXPECT_EQ(main.Count(WM_VEXA_DONE_WIZARD_CLOSED), 1u);
    // A notice gone before its failure is told: still told.
    {
        OrderDoneWizardFrm gone(controller, w.executor);
        gone.CreateModeless();
        gone.OnSmsSent(L"false", false);
    }
    RunQueuedBoxes();
    EXPECT_EQ(w.Shown().size(), 5u);

    // The persistent notice hides and drops its order without a notice.
    OrderDoneWizardFrm persistent(controller, w.executor);
    persistent.CreateModeless();
    persistent.MarkPersistent();
    persistent.ShowOrder(Detail(Order()));
    persistent.show();
    persistent.close();
    EXPECT_FALSE(persistent.holdsOrder());
    EXPECT_EQ(main.Count(WM_VEXA_DONE_WIZARD_CLOSED), 1u);

    Configure(1, 1, 1);
    OrderDoneWizardFrm client(controller, w.executor);
    client.ShowOrder(Detail(Order()));
    EXPECT_TRUE(client.SendButton()->isHidden());
    EXPECT_TRUE(client.SmsEdit()->isHidden());
    EXPECT_TRUE(client.Label(1306)->isHidden());
}

// The notice of a filled local order offers "OCO" when the profile allows OCO orders; the
// button opens the wizard of that order, then closes the notice (a persistent one hides).
TEST_F(OrderWindows, DoneNoticeOpensTheOCOWizardOfItsOrder) {
    InstallOrderWindows(controller.popups().makers(), controller, w.executor, w.Helper());
    struct Case {
        const char* name;
        std::uint8_t ocoRight;
        bool local, persistent, offered;
    };
    const Case cases[] = {
        {"local order, OCO right", 1, true, false, true},
        {"the start-up notice", 1, true, true, true},
        {"no OCO right", 0, true, false, false},
        {"foreign order", 1, false, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Configure(1, c.ocoRight);
        auto order = Order();
        order->local = c.local;
        OrderDoneWizardFrm notice(controller, w.executor);
        notice.CreateModeless();
        if (c.persistent) notice.MarkPersistent();
        notice.ShowOrder(Detail(order));
        notice.show();
        auto* oco = notice.findChild<QPushButton*>(wk::IdName(1297));
        ASSERT_NE(oco, nullptr);
        EXPECT_EQ(oco->isVisible(), c.offered);
        if (!c.offered) continue;
        if (c.ocoRight && !c.persistent) SaveShot(notice, "done_notice_oco");
        const std::size_t closedBefore = main.Count(WM_VEXA_DONE_WIZARD_CLOSED);
        QTest::mouseClick(oco, Qt::LeftButton);
        std::shared_ptr<IOrderOCOWizardFrm> open;
        controller.popups().showOrderOCOWizardFrm(open, Detail(order), true);
        auto* wizard = dynamic_cast<OrderOCOWizardFrm*>(open.get());
        ASSERT_NE(wizard, nullptr);
        EXPECT_TRUE(wizard->isVisible());
        EXPECT_TRUE(wizard->IsSameOrder(L"123"));
        EXPECT_FALSE(notice.isVisible());
        EXPECT_EQ(main.Count(WM_VEXA_DONE_WIZARD_CLOSED), closedBefore + (c.persistent ? 0 : 1));
        wizard->close();
    }
}

// A commodity's OCO setting with a markup but "Markup By" off: the markup shows in its edit and
// neither moves the stop order's price nor goes into the stored rule.
TEST_F(OrderWindows, OCOWizardShowsTheSettingsMarkupWithoutApplyingIt) {
    auto wizardHeld = WizardWithSetting(false);
    OrderOCOWizardFrm& wizard = *wizardHeld;
    EXPECT_EQ(wizard.Edit(1347)->text(), "5");
    EXPECT_FALSE(wizard.Box(1335)->isChecked());
    EXPECT_EQ(wizard.Label(1329)->text(), "19950");  // the stop's trigger
    EXPECT_EQ(wizard.Label(1337)->text(), "19950");  // its order price: no markup
    ClickBox(*wizard.Box(1331));                     // both legs
    ASSERT_TRUE(wizard.Box(1247)->isChecked());
    const auto entries = ConfirmThreeLots(wizard);
    ASSERT_EQ(entries.size(), 1u);
    EXPECT_EQ(entries[0]->StopLossPriceDiff, -50);
    EXPECT_EQ(entries[0]->StopLossLimitPriceDiff, -50);
}

// A markup typed, then "Markup By" unticked and ticked again: the edit, the stop order's price
// shown and the stored rule agree.
TEST_F(OrderWindows, OCOWizardMarkupByTickedAgainKeepsTheTypedMarkup) {
    auto wizardHeld = WizardWithSetting(true);
    OrderOCOWizardFrm& wizard = *wizardHeld;
    ClickBox(*wizard.Box(1331));  // both legs
    QLineEdit* markup = wizard.Edit(1347);
    ASSERT_TRUE(markup->isEnabled());
    markup->selectAll();
    QTest::keyClicks(markup, "7");
    EXPECT_EQ(wizard.Label(1337)->text(), "19943");
    ClickBox(*wizard.Box(1335));  // "Markup By" off
    ClickBox(*wizard.Box(1335));  // and on again
    ASSERT_TRUE(wizard.Box(1335)->isChecked());
    EXPECT_EQ(markup->text(), "7");
    EXPECT_EQ(wizard.Label(1337)->text(), "19943");
    const auto entries = ConfirmThreeLots(wizard);
    ASSERT_EQ(entries.size(), 1u);
    EXPECT_EQ(entries[0]->StopLossLimitPriceDiff, -57);
}

TEST_F(OrderWindows, OCOWizardConfirmChecksTheQuantityAndStoresTheRule) {
    OrderOCOWizardFrm wizard(controller, w.executor, &w.Helper());
    wizard.CreateModeless();
    wizard.SetOrderDetail(Detail(Order()), 0);
    wizard.show();
    EXPECT_TRUE(wk::IsTopmost(wizard));
    EXPECT_EQ(wizard.Label(1329)->text(), "19800");
    EXPECT_EQ(wizard.Label(1330)->text(), "20200");
    EXPECT_EQ(wizard.Edit(1198)->text(), "3");
    EXPECT_TRUE(wizard.IsSameOrder(L"123"));
    EXPECT_FALSE(wizard.Edit(1344)->isEnabled());  // both legs start off

    wizard.Box(1331)->click();  // OCO ticks both legs
    EXPECT_TRUE(wizard.Box(1247)->isChecked());
    EXPECT_TRUE(wizard.Edit(1344)->isEnabled());
    wizard.Edit(1344)->setText("150");
    EXPECT_EQ(wizard.Label(1329)->text(), "19850");
    wizard.Edit(1344)->clear();
    EXPECT_EQ(wizard.Edit(1344)->text(), "0");
    wizard.Edit(1344)->setText("200");
    SaveShot(wizard, "oco_wizard");

    // An empty quantity: the order service's message, nothing stored.
    wizard.Edit(1198)->setText("12");  // above the limit of 10
    wizard.findChild<QPushButton*>(wk::IdName(1348))->click();
    EXPECT_FALSE(w.Shown().empty());
    OrderRuleStore::OCOContractEntries entries;
    controller.getOCOContractEntries(entries);
    EXPECT_TRUE(entries.empty());
    EXPECT_TRUE(wizard.isVisible());

    wizard.Edit(1198)->setText("3");
    wizard.findChild<QPushButton*>(wk::IdName(1348))->click();
    controller.getOCOContractEntries(entries);
    ASSERT_EQ(entries.size(), 1u);
    EXPECT_EQ(entries[0]->Quantity, 3);  // the filled quantity
    EXPECT_EQ(entries[0]->AHFT, 0);
    EXPECT_EQ(entries[0]->StopLossPriceDiff, -200);
    // The order is done: the rule's pair goes out at once through the order service, a sell
    // stop 200 below the fill at 20000 and a sell limit 200 above it, for the 3 lots typed.
    const auto sent = w.SentOrders();
    ASSERT_EQ(sent.size(), 2u);
    EXPECT_EQ(sent[0]->action, kRequestPlaceStop);
    EXPECT_EQ(sent[0]->stopPrice, 19800);
    EXPECT_EQ(sent[0]->side, 0u);
    EXPECT_EQ(sent[0]->quantity, 3u);
    EXPECT_EQ(sent[1]->action, kRequestPlace);
    EXPECT_EQ(sent[1]->price, 20200);
    EXPECT_EQ(sent[1]->side, 0u);
    EXPECT_EQ(sent[1]->quantity, 3u);
    EXPECT_EQ(entries[0]->LegState, kLegsPlacing);
    EXPECT_TRUE(std::filesystem::exists(std::filesystem::path(controller.getUserFolder()) /
                                        "OrderRule.ini"));
    EXPECT_FALSE(wizard.isVisible());
    EXPECT_EQ(main.Count(WM_VEXA_OCO_WIZARD_CLOSED), 1u);

    Configure(0, 0);
    OrderOCOWizardFrm noRights(controller, w.executor, &w.Helper());
    noRights.CreateModeless();
    EXPECT_FALSE(noRights.Box(1332)->isEnabled());
    EXPECT_FALSE(noRights.findChild<QPushButton*>(wk::IdName(1348))->isEnabled());
}

// The legs go for the quantities the trader typed, checked and at most the lots filled; a leg
// ticked alone is told as not set, with no question. Whatever is refused sends and stores nothing
// and leaves the wizard open.
TEST_F(OrderWindows, OCOWizardLegsGoForTheTypedQuantityAndALoneLegIsTold) {
    const std::wstring lone =
        L"A single leg is not set here: an OCO needs both legs ticked (\"OCO\" ticks them). "
        L"Nothing was placed.";
    const struct {
        const char* what;
        bool oco, stop, limit;
        const char *stopQuantity, *limitQuantity;
        std::vector<std::wstring> told;  // after the quantity checks' own messages, if any
        int legs;                        // lots of each leg sent; 0: nothing sent
    } cases[] = {
        {"1 of 2 in both legs", true, true, true, "1", "1", {L"Are you sure?"}, 1},
        {"2 of 2", true, true, true, "2", "2", {L"Are you sure?"}, 2},
        {"3 of 2",
         true,
         true,
         true,
         "3",
         "3",
         {L"The quantity of a leg can not be more than the 2 lots filled."},
         0},
        {"1 and 2",
         true,
         true,
         true,
         "1",
         "2",
         {L"The two legs of an OCO go for one quantity: enter the same quantity in both."},
         0},
        {"stop order alone", false, true, false, "2", "2", {lone}, 0},
        {"limit order alone", false, false, true, "2", "2", {lone}, 0},
        {"OCO with the stop leg unticked", true, false, true, "2", "2", {lone}, 0},
    };
    int number = 200;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        auto fill = Order();
        fill->filled = 2;
        fill->orderNumber = std::to_wstring(++number);
        fill->referenceNumber = L"R" + std::to_wstring(number);
        OrderOCOWizardFrm wizard(controller, w.executor, &w.Helper());
        wizard.CreateModeless();
        wizard.SetOrderDetail(Detail(fill), 0);
        wizard.show();
        if (c.oco) ClickBox(*wizard.Box(1331));
        if (wizard.Box(1247)->isChecked() != c.stop) ClickBox(*wizard.Box(1247));
        if (wizard.Box(1249)->isChecked() != c.limit) ClickBox(*wizard.Box(1249));
        wizard.Edit(1346)->setText(c.stopQuantity);
        wizard.Edit(1198)->setText(c.limitQuantity);
        w.Shown().clear();
        const std::size_t sentBefore = w.SentOrders().size();
        OrderRuleStore::OCOContractEntries before;
        controller.getOCOContractEntries(before);
        QTest::mouseClick(wizard.findChild<QPushButton*>(wk::IdName(1348)), Qt::LeftButton);
        EXPECT_EQ(w.Shown(), c.told);
        const auto sent = w.SentOrders();
        OrderRuleStore::OCOContractEntries after;
        controller.getOCOContractEntries(after);
        if (c.legs == 0) {
            EXPECT_EQ(sent.size(), sentBefore);
            EXPECT_EQ(after.size(), before.size());
            EXPECT_TRUE(wizard.isVisible());
            continue;
        }
        // The pair alone: the lot left out gets no pair of its own.
        ASSERT_EQ(sent.size(), sentBefore + 2);
        EXPECT_EQ(sent[sentBefore]->action, kRequestPlaceStop);
        EXPECT_EQ(sent[sentBefore]->quantity, static_cast<unsigned>(c.legs));
        EXPECT_EQ(sent[sentBefore + 1]->action, kRequestPlace);
        EXPECT_EQ(sent[sentBefore + 1]->quantity, static_cast<unsigned>(c.legs));
        ASSERT_EQ(after.size(), before.size() + 1);
        EXPECT_EQ(after.back()->FilledQuantity, c.legs);
        EXPECT_EQ(after.back()->OrderFilled, 2);
        EXPECT_FALSE(wizard.isVisible());
    }
}

// The wizard's Confirm and "Are you sure?" are the trader's only questions: both legs go out with
// no order confirmation. A second wizard for the same fill is refused, naming the rule the order
// has, before it asks and again after (the first may be confirmed while the second asks): never
// a second pair for one order.
TEST_F(OrderWindows, OCOWizardPlacesOnePairAnOrderWithoutAnotherQuestion) {
    struct AnsweringPresenter : RecordingPresenter {
        std::function<void()> whileAsking;  // runs inside the next Yes/No question
        int messageBoxYesNo(const std::wstring& caption, const std::wstring& text) override {
            if (auto run = std::exchange(whileAsking, {})) run();
            return RecordingPresenter::messageBoxYesNo(caption, text);
        }
    } presenter;
    UserMessagePresenter* previous = SetUserMessagePresenter(&presenter);
    w.host.settings.setPromptPlaceOrder(true);  // orders the trader places himself still ask
    const auto open = [this](const qmx::ZqSharedPtrT<FakeApiOrder>& fill) {
        auto wizard = std::make_unique<OrderOCOWizardFrm>(controller, w.executor, &w.Helper());
        wizard->CreateModeless();
        wizard->SetOrderDetail(Detail(fill), 0);
        wizard->show();
        ClickBox(*wizard->Box(1331));  // OCO: both legs
        return wizard;
    };
    const auto confirm = [](OrderOCOWizardFrm& wizard) {
        QTest::mouseClick(wizard.findChild<QPushButton*>(wk::IdName(1348)), Qt::LeftButton);
    };
    const auto stored = [this] {
        OrderRuleStore::OCOContractEntries entries;
        controller.getOCOContractEntries(entries);
        return entries.size();
    };

    auto first = open(Order());
    confirm(*first);
    EXPECT_EQ(presenter.shown, std::vector<std::wstring>{L"Are you sure?"});
    EXPECT_TRUE(w.host.confirmations.empty());
    ASSERT_EQ(w.SentOrders().size(), 2u);
    EXPECT_EQ(w.SentOrders()[0]->action, kRequestPlaceStop);
    EXPECT_EQ(w.SentOrders()[1]->action, kRequestPlace);
    EXPECT_EQ(stored(), 1u);
    EXPECT_FALSE(first->isVisible());

    presenter.shown.clear();
    auto second = open(Order());
    confirm(*second);
    EXPECT_EQ(presenter.shown,
              std::vector<std::wstring>{
                  L"Order R1 (HSIZ4, ACC1) already has an OCO rule: R1<Placing> on the F.Keys "
                  L"page. A second pair is not placed: both exits could fill and reverse the "
                  L"position. Remove that rule there first to set up another."});
    EXPECT_EQ(w.SentOrders().size(), 2u);
    EXPECT_EQ(stored(), 1u);
    EXPECT_TRUE(second->isVisible());

    // Two wizards for another order's fill: one is confirmed while the other asks.
    auto other = Order();
    other->orderNumber = L"124";
    other->referenceNumber = L"R2";
    auto third = open(other);
    auto fourth = open(other);
    presenter.shown.clear();
    presenter.whileAsking = [&] { confirm(*third); };
    confirm(*fourth);
    EXPECT_EQ(stored(), 2u);
    EXPECT_EQ(w.SentOrders().size(), 4u);
    ASSERT_EQ(presenter.shown.size(), 3u);  // both questions, then the refusal
    EXPECT_EQ(presenter.shown[2].rfind(L"Order R2 (HSIZ4, ACC1) already has an OCO rule", 0), 0u);
    EXPECT_TRUE(fourth->isVisible());
    SetUserMessagePresenter(previous);
}

}  // namespace
}  // namespace vexa_test
