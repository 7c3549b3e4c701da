// The foreign pages in the program in-process over the real libraries: libVEXAApi.so,
// vexa-gatewaysim with its order book and price feed, and a private mosquitto, started as the
// demo starts them (scripts/vexa-peers.sh). The futures page lists a market with live quotes
// and opens a row's information window; the option chain shows implied volatility and delta
// from the simulator's option prices; foreign fills show in the foreign order panel, both position
// sub-pages and the equity summary; a done spread order's legs come from the roll-trade answer.
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QPointer>
#include <QTest>
#include <QTimer>
#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <set>
#include <string>

#include "EndToEnd.h"
#include "QtTestApp.h"
#include "gui/common/StartOptions.h"
#include "gui/common/UserMessages.h"
#include "gui/controls/ListCtrlEx.h"
#include "gui/foreign/ForeignFuturesPage.h"
#include "gui/foreign/ForeignOptionsPage.h"
#include "gui/foreign/ForeignPositionPage.h"
#include "gui/foreign/ForeignSource.h"
#include "gui/foreign/OrderDonePositionFrm.h"
#include "gui/info/ContractInfoViewFrm.h"
#include "gui/orderbook/OrderBookPages.h"
#include "gui/services/market/OptionChainRules.h"
#include "gui/shell/MainFrame.h"
#include "gui/shell/MainView.h"
#include "gui/shell/TabPages.h"
#include "gui/shell/VEXAApp.h"
#include "gui/shell/login/LoginFrm.h"

namespace dorvane::vexa::frontend {
namespace {

namespace fs = std::filesystem;
using namespace vexa_test;

class ForeignEndToEnd : public PeersEndToEnd {
protected:
    void SetUp() override {
        PeersEndToEnd::SetUp();
        ASSERT_NO_FATAL_FAILURE(Start(app_));
    }
    void TearDown() override {
        if (app_.mainFrame() != nullptr) app_.mainFrame()->close();
        app_.ExitInstance();
        // Windows closed on the way out are deleted while their router still lives.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        PeersEndToEnd::TearDown();
    }

    // Shows tab `index` as the user's click does and gives its page.
    template <typename Page>
    Page* ShowTab(int index) {
        CVEXAView& view = *app_.mainView();
        view.mainTabs()->click(index);
        QApplication::processEvents();
        return dynamic_cast<Page*>(view.tabPages().at(static_cast<std::size_t>(index)));
    }

    static int IndexOf(const std::vector<std::wstring>& texts, const std::wstring& text) {
        const auto it = std::find(texts.begin(), texts.end(), text);
        return it == texts.end() ? -1 : static_cast<int>(it - texts.begin());
    }

    // A limit order of the foreign account F012345 as the order panel sends it.
    void PlaceForeign(const wchar_t* code, std::uint32_t side, double price,
                      std::uint32_t quantity) {
        auto agent = app_.executor().getAgent();
        qmx::ZqSharedPtrT<api::IContract> contract;
        ASSERT_EQ(agent->getContract(code, std::addressof(contract)), 0);
        qmx::ZqSharedPtrT<api::ISingleOrder> order;
        ASSERT_EQ(agent->createSingleOrder(contract, std::addressof(order)), 0);
        order->setAction(1);
        order->setAccount(L"F012345");
        order->setQuantity(quantity);
        order->setSide(side);
        order->setOrderType(2);
        order->setPrice(price);
        ASSERT_EQ(agent->placeOrder(order, 1), 0);
    }

    CVEXAApp app_;
};

TEST_F(ForeignEndToEnd, FuturesPageListsAMarketWithQuotesAndOpensARowsInformation) {
    auto* page = ShowTab<ForeignFuturesPage>(2);
    ASSERT_NE(page, nullptr);
    ForeignFuturesRules& rules = page->Rules();
    const int cme = IndexOf(rules.Exchanges(), L"CME");
    ASSERT_GE(cme, 0);
    if (!rules.PricesOn()) rules.OnPriceSwitch();
    rules.OnExchangeChosen(cme);
    std::set<std::wstring> codes;
    for (const auto& row : rules.Rows()) codes.insert(row[1]);
    EXPECT_EQ(codes, (std::set<std::wstring>{L"ESH27", L"ESM27", L"NQH27", L"CLG27", L"CLH27",
                                             L"GCG27", L"ESH27/M27"}));

    // Every row gets its last price from the simulator's feed; ES near its 6000.
    const auto priced = [&rules] {
        for (const auto& row : rules.Rows())
            if (row[5].empty()) return false;
        return !rules.Rows().empty();
    };
    ASSERT_TRUE(vexa_test::ProcessEventsUntil(priced, 20000));
    int es = -1;
    for (int r = 0; r < static_cast<int>(rules.Rows().size()); ++r)
        if (rules.Rows()[static_cast<std::size_t>(r)][1] == L"ESH27") es = r;
    ASSERT_GE(es, 0);
    const double last = std::stod(rules.Rows()[static_cast<std::size_t>(es)][5]);
    EXPECT_GT(last, 5900);
    EXPECT_LT(last, 6100);
    EXPECT_EQ(page->List().GetItemText(es, 1), L"ESH27");
    EXPECT_EQ(page->List().GetItemText(es, 5), rules.Rows()[static_cast<std::size_t>(es)][5]);
    // Each quote carries its contract's expiry: "Mth" and "Year" are filled on every row, the
    // month of the last trading day in the demo's calendar (ESH27 in March, CLG27 in January).
    for (const auto& row : rules.Rows()) {
        EXPECT_FALSE(row[3].empty()) << QString::fromStdWString(row[1]).toStdString();
        EXPECT_EQ(row[4], L"2027") << QString::fromStdWString(row[1]).toStdString();
    }
    EXPECT_EQ(page->List().GetItemText(es, 3), L"3");
    EXPECT_EQ(page->List().GetItemText(es, 4), L"2027");
    for (const auto& row : rules.Rows()) {
        if (row[1] == L"CLG27") {
            EXPECT_EQ(row[3], L"1");
        }
    }

    // A double-click on the row opens the contract's information window.
    const Rect cell = page->List().GetCellRect(es, 1);
    QTest::mouseDClick(page->List().viewport(), Qt::LeftButton, {},
                       QPoint((cell.left + cell.right) / 2, (cell.top + cell.bottom) / 2));
    ContractInfoViewFrm* info = nullptr;
    ASSERT_TRUE(vexa_test::ProcessEventsUntil(
        [&info] {
            for (QWidget* w : QApplication::topLevelWidgets())
                if (auto* found = dynamic_cast<ContractInfoViewFrm*>(w);
                    found && found->isVisible())
                    info = found;
            return info != nullptr;
        },
        5000));
    EXPECT_EQ(info->GetContractCode(), L"ESH27");
    // Closed by the user: the controller lets it go and it is deleted while the program runs
    // (a window still held at exit is deleted after the program's router is gone).
    QPointer<ContractInfoViewFrm> closing(info);
    info->close();
    EXPECT_TRUE(vexa_test::ProcessEventsUntil([&closing] { return closing.isNull(); }, 5000));
}

TEST_F(ForeignEndToEnd, OptionChainShowsImpliedVolatilityAndDeltaFromTheFeed) {
    auto* page = ShowTab<ForeignOptionsPage>(3);
    ASSERT_NE(page, nullptr);
    ForeignOptionsRules& rules = page->Rules();
    const int cme = IndexOf(rules.Exchanges(), L"CME");
    ASSERT_GE(cme, 0);
    rules.OnExchangeChosen(cme);
    const int series = IndexOf(rules.SeriesNames(), L"E-mini S&P 500 Options");
    ASSERT_GE(series, 0);
    rules.OnSeriesChosen(series);
    EXPECT_EQ(rules.YearTexts(), (std::vector<std::wstring>{L"27"}));
    EXPECT_EQ(rules.MonthTexts(), (std::vector<std::wstring>{L"3", L"6"}));
    ASSERT_EQ(rules.StrikeTexts().size(), 40u);
    // Strikes are written in tenths and shown and priced at a tenth of that (scale -1).
    const int atTheMoney = IndexOf(rules.StrikeTexts(), L"6000");
    ASSERT_GE(atTheMoney, 0);
    rules.OnStrikeChosen(atTheMoney);
    rules.OnViewChosen(1);  // delta and implied volatility
    rules.OnShow();
    EXPECT_EQ(rules.StrikeDivisor(), 10);
    ASSERT_TRUE(rules.Underlying().has_value());
    EXPECT_EQ(rules.Underlying()->code, std::optional<std::wstring>(L"ESH27"));
    EXPECT_EQ(rules.Grid().size(), 18u);

    int row = -1;
    for (int r = 0; r < static_cast<int>(rules.Grid().size()); ++r)
        if (rules.Grid()[static_cast<std::size_t>(r)][kChainStrikeColumn] == L"6000") row = r;
    ASSERT_GE(row, 0);
    const auto cells = [&rules, row] { return rules.Grid()[static_cast<std::size_t>(row)]; };
    const auto shown = [&cells] {
        std::wstring text;
        for (const auto& cell : cells()) text += cell + L"|";
        return QString::fromStdWString(text).toStdString();
    };
    ASSERT_TRUE(vexa_test::ProcessEventsUntil(
        [&] {
            const auto c = cells();
            return !c[0].empty() && !c[1].empty() && !c[11].empty() && !c[12].empty();
        },
        20000))
        << shown() << " header: "
        << QString::fromStdWString(rules.Header()[0] + L"|" + rules.Header()[1]).toStdString();
    // The feed prices the options at 18% volatility on ES at 6000: at the money the call's
    // delta is about one half, the put's about minus one half.
    const auto c = cells();
    const double callDelta = std::stod(c[0]), callVol = std::stod(c[1]);
    const double putVol = std::stod(c[11]), putDelta = std::stod(c[12]);
    EXPECT_NEAR(callVol, 18, 4) << QString::fromStdWString(c[1]).toStdString();
    EXPECT_NEAR(putVol, 18, 4) << QString::fromStdWString(c[11]).toStdString();
    EXPECT_NEAR(callDelta, 0.5, 0.1);
    EXPECT_NEAR(putDelta, -0.5, 0.1);
}

TEST_F(ForeignEndToEnd, FillsShowInTheOrderPanelBothPositionSubPagesAndTheEquity) {
    // Bought above the market and so filled at its last price: two ES futures, one ES call;
    // a buy far below the market rests.
    PlaceForeign(L"ESH27", 1, 6500, 2);
    PlaceForeign(L"ESC27_60000C", 1, 900, 1);
    PlaceForeign(L"ESH27", 1, 1000, 3);

    // No order is lost: the fills are done rows of the foreign order panel, the resting order
    // is outstanding.
    OrderPanelPage* panel = nullptr;
    for (QWidget* w : app_.mainView()->findChildren<QWidget*>())
        if (auto* found = dynamic_cast<OrderPanelPage*>(w); found && !found->rules().local())
            panel = found;
    ASSERT_NE(panel, nullptr);
    const auto listed = [](CListCtrlEx& list, const std::wstring& code) {
        for (int row = 0; row < list.GetItemCount(); ++row)
            if (list.GetItemText(row, 0) == code) return true;
        return false;
    };
    CListCtrlEx& done = panel->DoneList().list();
    CListCtrlEx& outstanding = panel->Page(0)->view().list();
    EXPECT_TRUE(vexa_test::ProcessEventsUntil(
        [&] {
            return listed(done, L"ESH27") && listed(done, L"ESC27_60000C") &&
                   listed(outstanding, L"ESH27");
        },
        20000))
        << "done rows " << done.GetItemCount() << ", outstanding rows "
        << outstanding.GetItemCount();
    // Outstanding: the resting 3 lots (BQ) only; the filled orders left it.
    ASSERT_EQ(outstanding.GetItemCount(), 1);
    EXPECT_EQ(outstanding.GetItemText(0, 2), L"3");

    auto* page = ShowTab<ForeignPositionPage>(4);
    ASSERT_NE(page, nullptr);
    ForeignPositionSubPage& futures = page->SubPage(0);
    ForeignPositionSubPage& options = page->SubPage(1);
    const auto rowOf = [](const ForeignPositionSubPageRules& rules, int col,
                          const std::wstring& text) {
        for (int r = 0; r < static_cast<int>(rules.Rows().size()); ++r)
            if (rules.Rows()[static_cast<std::size_t>(r)][static_cast<std::size_t>(col)] == text)
                return r;
        return -1;
    };
    // The account typed and "Display", until the fills are in the answer.
    int es = -1;
    ASSERT_TRUE(vexa_test::ProcessEventsUntil(
        [&] {
            es = rowOf(futures.Rules(), 1, L"ESH27");
            if (es < 0 || rowOf(options.Rules(), 1, L"ES") < 0) {
                futures.Rules().OnEditChange(L"F012345");
                futures.Rules().OnDisplay();
                QTest::qWait(200);
                return false;
            }
            return true;
        },
        20000))
        << "futures rows " << futures.Rules().Rows().size() << ", options rows "
        << options.Rules().Rows().size();
    EXPECT_EQ(futures.Rules().Account(), L"F012345");
    EXPECT_EQ(options.Rules().Account(), L"F012345");
    const auto futuresRow = [&] { return futures.Rules().Rows()[static_cast<std::size_t>(es)]; };
    EXPECT_EQ(futuresRow()[5], L"2");  // bought
    EXPECT_EQ(futuresRow()[7], L"2");  // net

    // The live P/L is money: (last - net price) x 2 lots x 50 USD, the E-mini's value per point
    // from the reference data; it follows the feed through two different last prices.
    auto agent = app_.executor().getAgent();
    const auto lastOf = [&]() -> std::optional<double> {
        qmx::ZqSharedPtrT<api::IMarketDataPriceDetail> price;
        if (agent->getPriceDetail(L"ESH27", std::addressof(price)) != 0 || !price)
            return std::nullopt;
        const auto last = price->getLastPrice();
        return last.HasValue() ? std::optional<double>(last.value) : std::nullopt;
    };
    const double netPrice = std::stod(futuresRow()[10]);
    const auto liveInMoney = [&]() -> std::optional<double> {
        const auto last = lastOf();
        const std::wstring cell = futuresRow()[11];
        if (!last || cell.empty()) return std::nullopt;
        const double expected = (*last - netPrice) * 2 * 50;
        if (std::fabs(std::stod(cell) - expected) > 1e-6) return std::nullopt;
        return last;
    };
    std::optional<double> firstLast;
    ASSERT_TRUE(vexa_test::ProcessEventsUntil(
        [&] { return (firstLast = liveInMoney()).has_value(); }, 20000))
        << "P/L " << QString::fromStdWString(futuresRow()[11]).toStdString() << ", net price "
        << netPrice << ", last " << lastOf().value_or(-1);
    EXPECT_TRUE(vexa_test::ProcessEventsUntil(
        [&] {
            const auto last = liveInMoney();
            return last && *last != *firstLast;
        },
        20000))
        << "P/L " << QString::fromStdWString(futuresRow()[11]).toStdString() << ", net price "
        << netPrice << ", last " << lastOf().value_or(-1);
    const auto& call =
        options.Rules().Rows()[static_cast<std::size_t>(rowOf(options.Rules(), 1, L"ES"))];
    EXPECT_EQ(call[3], L"6000");  // as the option chain shows and prices it
    EXPECT_EQ(call[4], L"Call");
    EXPECT_EQ(call[5], L"1");

    // The equity summary: USD, then the base line, for the account shown.
    ASSERT_TRUE(vexa_test::ProcessEventsUntil(
        [&] { return page->Rules().RowsByCurrency().count(L"BASE_HKD") != 0; }, 20000));
    EXPECT_EQ(page->Rules().RowsByCurrency().count(L"USD"), 1u);
    EXPECT_EQ(page->Rules().RowsByCurrency().at(L"BASE_HKD"),
              static_cast<int>(page->Rules().SummaryRows().size()) - 1);
}

// A filled spread order of the local done list, double-clicked, opens its contract detail: the
// legs from the simulator's roll-trade answer, the near month sold and the far month bought.
TEST_F(ForeignEndToEnd, DoneSpreadOrderShowsItsLegsFromTheRollTradeAnswer) {
    OrderPanelPage* panel = nullptr;
    for (QWidget* w : app_.mainView()->findChildren<QWidget*>())
        if (auto* found = dynamic_cast<OrderPanelPage*>(w); found && found->rules().local())
            panel = found;
    ASSERT_NE(panel, nullptr);
    auto agent = app_.executor().getAgent();
    qmx::ZqSharedPtrT<api::IContract> contract;
    ASSERT_EQ(agent->getContract(L"HSIZ6/F7", std::addressof(contract)), 0);
    qmx::ZqSharedPtrT<api::ISingleOrder> order;
    ASSERT_EQ(agent->createSingleOrder(contract, std::addressof(order)), 0);
    order->setAction(1);
    order->setAccount(L"A12345");
    order->setQuantity(2);
    order->setSide(0);
    order->setOrderType(2);
    order->setPrice(40);
    ASSERT_EQ(agent->placeOrder(order, 1), 0);

    // Working until the spread trades at 42.
    CListCtrlEx& working = panel->Page(0)->view().list();
    CListCtrlEx& done = panel->DoneList().list();
    const auto rowOf = [](CListCtrlEx& list, const std::wstring& text) {
        for (int row = 0; row < list.GetItemCount(); ++row)
            for (int col = 0; col < list.GetColumnCount(); ++col)
                if (list.GetItemText(row, col) == text) return row;
        return -1;
    };
    ASSERT_TRUE(
        vexa_test::ProcessEventsUntil([&] { return rowOf(working, L"HSIZ6/F7") >= 0; }, 20000));
    ASSERT_EQ(Run("push " + dir_.string() + " price HSIZ6/F7 42"), 0);
    int row = -1;
    ASSERT_TRUE(vexa_test::ProcessEventsUntil([&] { return (row = rowOf(done, L"HSIZ6/F7")) >= 0; },
                                              20000));

    const Rect cell = done.GetCellRect(row, 0);
    QTest::mouseDClick(done.viewport(), Qt::LeftButton, {},
                       QPoint((cell.left + cell.right) / 2, (cell.top + cell.bottom) / 2));
    OrderDonePositionFrm* detail = nullptr;
    ASSERT_TRUE(vexa_test::ProcessEventsUntil(
        [&detail] {
            for (QWidget* w : QApplication::topLevelWidgets())
                if (auto* found = dynamic_cast<OrderDonePositionFrm*>(w);
                    found && found->isVisible())
                    detail = found;
            return detail != nullptr && detail->Rules().RowCount() == 2;
        },
        20000));
    EXPECT_EQ(detail->windowTitle(), QStringLiteral("Spread contract detail"));
    ASSERT_EQ(detail->List().GetItemCount(), 2);
    const auto leg = [detail](int r) {
        return std::vector<std::wstring>{detail->List().GetItemText(r, 0),
                                         detail->List().GetItemText(r, 2),
                                         detail->List().GetItemText(r, 3)};
    };
    EXPECT_EQ(leg(0), (std::vector<std::wstring>{L"HSIZ6", L"0", L"2"}));
    EXPECT_EQ(leg(1), (std::vector<std::wstring>{L"HSIF7", L"2", L"0"}));
    // The far leg is priced the spread's 42 away from the near one.
    const double nearPrice = std::stod(detail->List().GetItemText(0, 1));
    EXPECT_DOUBLE_EQ(std::stod(detail->List().GetItemText(1, 1)), nearPrice - 42);
    QPointer<OrderDonePositionFrm> closing(detail);
    detail->close();
    EXPECT_TRUE(vexa_test::ProcessEventsUntil([&closing] { return closing.isNull(); }, 5000));
}

}  // namespace
}  // namespace dorvane::vexa::frontend
