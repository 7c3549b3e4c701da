// The "Alert + SO" page and the margin tools in the program, in-process over the real libraries:
// the application object with its windows (offscreen), libVEXAApi.so, vexa-gatewaysim with its
// order book and moving prices, and a private mosquitto, started as the demo starts them
// (scripts/vexa-peers.sh). An alert fires on the feed's price; stored orders are sent by
// double-click and their fills put two accounts on the margin-call list; a WatchDog per account
// sends an SMS and saves a remark that the list shows again; the navigator's margin table and
// calculator show the data set's margins and the simulator's evaluation.
#include <gtest/gtest.h>

#include <QApplication>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "EndToEnd.h"
#include "QtTestApp.h"
#include "gui/alerts/MarginWindows.h"
#include "gui/alerts/PriceAlertPage.h"
#include "gui/common/LocalizedText.h"
#include "gui/common/UserMessages.h"
#include "gui/controller/ApplicationController.h"
#include "gui/controls/ButtonEx.h"
#include "gui/controls/ListCtrlEx.h"
#include "gui/services/dialogs/NavigatorFrm.h"
#include "gui/services/windowkit/PopupWindows.h"
#include "gui/shell/MainFrame.h"
#include "gui/shell/MainView.h"
#include "gui/shell/TabPages.h"
#include "gui/shell/VEXAApp.h"

namespace dorvane::vexa::frontend {
namespace {

namespace fs = std::filesystem;
using namespace vexa_test;

// The sounds asked for, by file.
struct SoundLog final : SoundPlayer {
    bool playAsync(const std::wstring& path) override {
        played.push_back(path);
        return true;
    }
    std::vector<std::wstring> played;
};

void DoubleClickRow(CListCtrlEx& list, int row) {
    list.scrollTo(list.model()->index(row, 0));
    QTest::mouseDClick(list.viewport(), Qt::LeftButton, {}, CellCentre(list, row, 1));
}

std::string ReadFile(const fs::path& path) {
    std::ifstream in(path);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// The first file of that name under `root`; empty when none.
fs::path FindFile(const fs::path& root, const std::string& name) {
    std::error_code ignored;
    for (fs::recursive_directory_iterator it(root, ignored), end; it != end; it.increment(ignored))
        if (it->path().filename() == name) return it->path();
    return {};
}

constexpr int kPlaceOrderTag = 284;
constexpr int kMarginCallSmsTag = 277;
constexpr int kMarginCallRemarkTag = 278;
constexpr int kMarginCallListTag = 283;
constexpr int kEvaluationTag = 121;

// Controls of the "Alert + SO" page.
constexpr int kAlertContract = 1706, kAlertKind = 1710, kAlertCondition = 1711, kAlertPrice = 1707,
              kAlertAccount = 1714, kAddAlert = 1689;
constexpr int kOrderAccount = 1722, kOrderContract = 1723, kOrderPrice = 1724,
              kOrderQuantity = 1197, kOrderSide = 1141, kAddOrder = 1142;

// The peers' suite with the sounds noted instead of played.
class AlertWindowsEndToEnd : public PeersEndToEnd {
protected:
    void SetUp() override {
        PeersEndToEnd::SetUp();
        previousSound_ = SetSoundPlayer(&sounds_);
    }
    void TearDown() override {
        SetSoundPlayer(previousSound_);
        PeersEndToEnd::TearDown();
    }

    // "Quick Open", then one of the navigator's buttons.
    static void OpenFromNavigator(CVEXAView& view, int button) {
        view.findChild<QPushButton*>(QString::number(kCtlQuickOpen))->click();
        NavigatorFrm* navigator = Child<NavigatorFrm>(view);
        ASSERT_NE(navigator, nullptr);
        ASSERT_TRUE(navigator->isVisible());
        QTest::mouseClick(navigator->Button(button), Qt::LeftButton);
    }

    static std::vector<PriceAlertNotifyFrm*> Notices() {
        std::vector<PriceAlertNotifyFrm*> notices;
        for (QWidget* w : QApplication::topLevelWidgets())
            if (auto* notice = dynamic_cast<PriceAlertNotifyFrm*>(w))
                if (notice->isVisible()) notices.push_back(notice);
        return notices;
    }

    SoundLog sounds_;
    SoundPlayer* previousSound_ = nullptr;
};

TEST_F(AlertWindowsEndToEnd, AlertStoredOrdersMarginCallsWatchDogTableAndCalculator) {
    CVEXAApp app;
    ASSERT_NO_FATAL_FAILURE(Start(app));
    CVEXAView& view = *app.mainView();
    ApplicationController& controller = app.controller();
    controller.getUserSettings().setPromptPlaceOrder(false);
    // The margin-call windows as they are made.
    PopupWindowMakers& makers = controller.popups().makers();
    std::weak_ptr<IMarginCallListFrm> callListMade;
    std::vector<std::weak_ptr<IWatchDogFrm>> dogsMade;
    makers.marginCallList = [&callListMade, make = makers.marginCallList] {
        auto window = make();
        callListMade = window;
        return window;
    };
    makers.watchDog = [&dogsMade, make = makers.watchDog] {
        auto window = make();
        dogsMade.push_back(window);
        return window;
    };
    const auto openDogs = [&dogsMade] {
        std::size_t open = 0;
        for (const auto& dog : dogsMade) open += dog.expired() ? 0 : 1;
        return open;
    };

    view.mainTabs()->click(kAlertTab);
    auto* page = dynamic_cast<PriceAlertPage*>(view.findChild<QWidget*>("page7"));
    ASSERT_NE(page, nullptr);
    ASSERT_TRUE(page->isVisible());

    // Two alerts on the feed's HSIZ6 (about 25630, moving by 1): last >= 25000 holds at its
    // next price, last <= 20000 never does.
    const auto addAlert = [&](const char* price, int condition) {
        page->Edit(kAlertContract)->setText("HSIZ6");
        page->Combo(kAlertKind)->setCurrentIndex(0);  // Last
        page->Combo(kAlertCondition)->setCurrentIndex(condition);
        page->Edit(kAlertPrice)->setText(price);
        ASSERT_TRUE(TypeIntoComboBox(*page->Combo(kAlertAccount), "A12345"));
        page->Button(kAddAlert)->click();
    };
    addAlert("20000", 0);
    addAlert("25000", 1);
    CListCtrlEx& alerts = *page->AlertList();
    ASSERT_EQ(alerts.GetItemCount(), 2);
    EXPECT_EQ(alerts.GetItemText(0, 1), L"Last<=");
    EXPECT_EQ(alerts.GetItemText(1, 1), L"Last>=");
    const fs::path alertFile = FindFile(dir_ / "data", "AlertOrder.ini");
    ASSERT_FALSE(alertFile.empty());
    EXPECT_NE(ReadFile(alertFile).find("25000"), std::string::npos) << ReadFile(alertFile);

    // The feed's next HSIZ6 price fires the second: one notice, one "Ding.wav", gone from the
    // list and from the file at once; the first stays in both.
    ASSERT_TRUE(vexa_test::ProcessEventsUntil([&] { return !Notices().empty(); }, 20000));
    QApplication::processEvents();
    ASSERT_EQ(Notices().size(), 1u);
    PriceAlertNotifyFrm& notice = *Notices().front();
    EXPECT_EQ(notice.Label(1745)->text(), QStringLiteral("HSIZ6"));
    EXPECT_GE(notice.Label(1747)->text().toDouble(), 25000)
        << notice.Label(1747)->text().toStdString();
    EXPECT_EQ(notice.Label(1752)->text(), QStringLiteral("A12345"));
    EXPECT_EQ(notice.Label(1753)->text(), QStringLiteral("85291234567"));  // its telephone
    ASSERT_EQ(sounds_.played.size(), 1u);
    EXPECT_EQ(fs::path(sounds_.played[0]).filename(), "Ding.wav");
    ASSERT_EQ(alerts.GetItemCount(), 1);
    EXPECT_EQ(alerts.GetItemText(0, 1), L"Last<=");
    const std::string saved = ReadFile(alertFile);
    EXPECT_EQ(saved.find("25000"), std::string::npos) << saved;
    EXPECT_NE(saved.find("20000"), std::string::npos) << saved;
    notice.close();

    // Two stored orders that buy 8 lots each above the market: 8 x 132500 of margin is more
    // than the simulator's 1,025,000 of equity, so each account gets a margin call.
    const auto addOrder = [&](const char* account) {
        ASSERT_TRUE(TypeIntoComboBox(*page->Combo(kOrderAccount), account));
        page->Edit(kOrderContract)->setText("HSIZ6");
        page->Edit(kOrderPrice)->setText("26500");
        page->Edit(kOrderQuantity)->setText("8");
        page->Combo(kOrderSide)->setCurrentIndex(0);  // BID: a buy
        page->Button(kAddOrder)->click();
    };
    addOrder("A12345");
    addOrder("B67890");
    CListCtrlEx& orders = *page->StoredOrderList();
    ASSERT_EQ(orders.GetItemCount(), 2);
    EXPECT_EQ(orders.GetItemText(0, 3), L"8");  // under BQ
    const std::size_t placed = SimRequests(dir_, kPlaceOrderTag).size();
    for (int sent = 1; sent <= 2; ++sent) {
        DoubleClickRow(orders, 0);
        ASSERT_TRUE(vexa_test::ProcessEventsUntil(
            [&] { return SimRequests(dir_, kPlaceOrderTag).size() == placed + sent; }, 20000))
            << presenter_.Said();
    }
    EXPECT_EQ(orders.GetItemCount(), 0);
    const std::vector<std::string> places = SimRequests(dir_, kPlaceOrderTag);
    EXPECT_NE(places[placed].find("\"A12345\",\"HSIZ6\""), std::string::npos) << places[placed];
    EXPECT_NE(places[placed + 1].find("\"B67890\",\"HSIZ6\""), std::string::npos)
        << places[placed + 1];
    for (std::size_t i = placed; i < places.size(); ++i) {
        EXPECT_NE(places[i].find(",1,26500.0,8,"), std::string::npos) << places[i];  // buy 8
        EXPECT_NE(places[i].find("\"SO\""), std::string::npos) << places[i];         // its class
    }
    EXPECT_EQ(ReadFile(FindFile(dir_ / "data", "StoredOrder.ini")).find("HSIZ6"),
              std::string::npos);

    // The margin-call list: both accounts from the simulator's book.
    controller.popups().showMarginCallListFrm();
    auto* calls = dynamic_cast<MarginCallListFrm*>(callListMade.lock().get());
    ASSERT_NE(calls, nullptr);
    CListCtrlEx& callList = *calls->List();
    ASSERT_TRUE(vexa_test::ProcessEventsUntil([&] { return callList.GetItemCount() == 2; }, 20000))
        << callList.GetItemCount();
    const int a = RowOf(callList, 1, L"A12345");
    ASSERT_GE(a, 0);
    EXPECT_EQ(callList.GetItemText(a, 0), L"LF");
    EXPECT_EQ(callList.GetItemText(a, 2), L"HKD");
    EXPECT_EQ(callList.GetItemText(a, 7), L"1060000.00");  // IM: 8 x 132500
    EXPECT_FALSE(calls->Label(kMclUpdateTime)->text().isEmpty());

    // One WatchDog per account: A12345 twice, then B67890.
    DoubleClickRow(callList, a);
    DoubleClickRow(callList, a);
    DoubleClickRow(callList, RowOf(callList, 1, L"B67890"));
    QApplication::processEvents();
    ASSERT_EQ(dogsMade.size(), 2u);
    ASSERT_EQ(openDogs(), 2u);
    WatchDogFrm* dog = nullptr;
    for (const auto& made : dogsMade)
        if (auto* found = dynamic_cast<WatchDogFrm*>(made.lock().get()))
            if (found->Label(kWdAccount)->text() == QStringLiteral("A12345")) dog = found;
    ASSERT_NE(dog, nullptr);
    EXPECT_EQ(dog->Label(kWdIM)->text().remove(',').toDouble(), 1060000);

    // SMS to the account's telephone, then the remark.
    const std::size_t smsBefore = SimRequests(dir_, kMarginCallSmsTag).size();
    dog->Edit(kWdMobileEdit)->clear();
    dog->Button(kWdSmsButton)->click();
    ASSERT_TRUE(vexa_test::ProcessEventsUntil(
        [&] { return SimRequests(dir_, kMarginCallSmsTag).size() > smsBefore; }, 20000));
    const std::string sms = SimRequests(dir_, kMarginCallSmsTag).back();
    EXPECT_NE(sms.find("\"A12345\""), std::string::npos) << sms;
    EXPECT_NE(sms.find("\"85291234567\""), std::string::npos) << sms;  // the Ref Mobile

    const std::size_t remarksBefore = SimRequests(dir_, kMarginCallRemarkTag).size();
    dog->Radio(kWdHandled)->click();
    dog->Edit(kWdRemarkEdit)->setText("called back, paying in");
    dog->Edit(kWdRatioEdit)->setText("1.2");
    dog->Button(kWdSaveButton)->click();
    ASSERT_TRUE(vexa_test::ProcessEventsUntil(
        [&] { return SimRequests(dir_, kMarginCallRemarkTag).size() > remarksBefore; }, 20000));
    const std::string remark = SimRequests(dir_, kMarginCallRemarkTag).back();
    EXPECT_NE(remark.find("\"A12345\""), std::string::npos) << remark;
    EXPECT_NE(remark.find("\"Handled\",\"called back, paying in\",1.2"), std::string::npos)
        << remark;
    ASSERT_TRUE(vexa_test::ProcessEventsUntil([&] { return openDogs() == 1u; }, 20000));

    // A refresh by the timer brings the remark and its author into the list.
    const std::size_t queries = SimRequests(dir_, kMarginCallListTag).size();
    calls->OnTimer();
    ASSERT_TRUE(vexa_test::ProcessEventsUntil(
        [&] {
            const int row = RowOf(callList, 1, L"A12345");
            return row >= 0 && callList.GetItemText(row, 11) == L"called back, paying in";
        },
        20000));
    EXPECT_TRUE(vexa_test::ProcessEventsUntil(
        [&] { return SimRequests(dir_, kMarginCallListTag).size() > queries; }, 20000));
    EXPECT_EQ(callList.GetItemText(RowOf(callList, 1, L"A12345"), 12), L"DEMO01");
    EXPECT_EQ(callList.GetItemText(RowOf(callList, 1, L"B67890"), 11), L"");
    calls->close();

    // The margin table from the navigator: every contract with the data set's margin, sent as
    // a debit and turned round by the reference store (HSIZ6 132500, HHIZ6 45200).
    ASSERT_NO_FATAL_FAILURE(OpenFromNavigator(view, kNavigatorMarginTable));
    auto* table = dynamic_cast<MarginTableFrm*>(controller.popups().marginTable().get());
    ASSERT_NE(table, nullptr);
    EXPECT_TRUE(table->isVisible());
    table->Box(kMtShowAll)->click();
    const int hsi = RowOf(*table->List(), 0, L"HSIZ6");
    ASSERT_GE(hsi, 0);
    EXPECT_EQ(table->List()->GetItemText(hsi, 3), L"132500");
    EXPECT_EQ(table->List()->GetItemText(RowOf(*table->List(), 0, L"HHIZ6"), 3), L"45200");
    QTest::mouseClick(table->List()->viewport(), Qt::LeftButton, {},
                      CellCentre(*table->List(), hsi, 1));
    EXPECT_EQ(table->Edit(kMtMarginEdit)->text(), QStringLiteral("132500"));
    table->Edit(kMtQuantityEdit)->setText("3");
    EXPECT_EQ(table->Edit(kMtTotalEdit)->text(), QStringLiteral("397500"));
    table->close();

    // The calculator: A12345's 8 long HSIZ6 imported, 2 HHIZ6 sold by hand; the simulator
    // evaluates 8 x 132500 + 2 x 45200 = 1,150,400.
    ASSERT_NO_FATAL_FAILURE(OpenFromNavigator(view, kNavigatorMarginCal));
    auto* calc = dynamic_cast<MarginCalculatorFrm*>(controller.popups().marginCalculator().get());
    ASSERT_NE(calc, nullptr);
    EXPECT_TRUE(calc->isVisible());
    ASSERT_TRUE(TypeIntoComboBox(*calc->Combo(kMcAccountCombo), "A12345", false));
    calc->Button(kMcImport)->click();
    ASSERT_TRUE(
        vexa_test::ProcessEventsUntil([&] { return calc->List()->GetItemCount() == 1; }, 20000));
    EXPECT_EQ(calc->List()->GetItemText(0, 0), L"HSIZ6");
    EXPECT_EQ(calc->List()->GetItemText(0, 1), L"8");
    calc->Edit(kMcContractEdit)->setText("HHIZ6");
    calc->Combo(kMcSideCombo)->setCurrentIndex(1);  // sell
    calc->Edit(kMcQuantityEdit)->setText("2");
    calc->Button(kMcAdd)->click();
    ASSERT_EQ(calc->List()->GetItemCount(), 2);
    const std::size_t evaluations = SimRequests(dir_, kEvaluationTag).size();
    calc->Button(kMcCalculate)->click();
    ASSERT_TRUE(vexa_test::ProcessEventsUntil(
        [&] { return !calc->Label(kMcResult)->text().isEmpty(); }, 20000));
    EXPECT_EQ(calc->Label(kMcResult)->text(), QStringLiteral("$ 1,150,400"));
    EXPECT_TRUE(SimRecorded(dir_, kEvaluationTag, evaluations + 1));

    EXPECT_TRUE(presenter_.shown.size() == 1u &&
                presenter_.shown[0] == LoadLocalizedString(kTextSaveSuccessfully))
        << presenter_.shown.size();
    EXPECT_TRUE(app.mainFrame()->close());
    app.ExitInstance();
}

}  // namespace
}  // namespace dorvane::vexa::frontend
