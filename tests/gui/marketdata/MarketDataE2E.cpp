// The market-data pages and windows in the program, in-process over the real libraries: the
// application object with its windows (offscreen), libVEXAApi.so, vexa-gatewaysim with its
// order book and moving prices, and a private mosquitto, started as the demo starts them
// (scripts/vexa-peers.sh). The quote board and the indexes move; a fill brings the account's
// equity and positions, whose P/L follows the prices, in every currency of the balance answer,
// and the positions are exported; the option chain shows implied volatility and delta from the
// simulator's option prices; the tick window records a board contract's trades; a depth window
// opened from the main view hands its prices to the order panel and comes back after a
// restart.
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QComboBox>
#include <QDialog>
#include <QDir>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <vector>

#include "EndToEnd.h"
#include "QtTestApp.h"
#include "gui/common/StartOptions.h"
#include "gui/common/UserMessages.h"
#include "gui/common/WindowKit.h"
#include "gui/controls/ButtonEx.h"
#include "gui/controls/DataGrid.h"
#include "gui/controls/ListCtrlEx.h"
#include "gui/controls/SortedListCtrl.h"
#include "gui/marketdata/IntradayTickFrm.h"
#include "gui/marketdata/LocalOptionsPage.h"
#include "gui/marketdata/MarketDataPage.h"
#include "gui/services/dialogs/OutputWizardFrm.h"
#include "gui/settings/UserSettings.h"
#include "gui/shell/MainFrame.h"
#include "gui/shell/MainView.h"
#include "gui/shell/VEXAApp.h"
#include "gui/shell/login/LoginFrm.h"
#include "platform/Clock.h"

namespace dorvane::vexa::frontend {
namespace {

namespace fs = std::filesystem;
using namespace vexa_test;

// The save-file dialog of the export answers with a file of the test.
struct FixedFileChooser final : SaveFileChooser {
    std::wstring path;
    SaveFileChooser* previous = SetSaveFileChooser(this);
    ~FixedFileChooser() override { SetSaveFileChooser(previous); }
    bool chooseSaveFile(std::wstring& out) override {
        out = path;
        return true;
    }
};

// The demo market is that of 14 December 2026: the calendar stands on that day (the time of
// day runs on), so that the option page opens on the month the simulator prices.
class DemoDayClock final : public ::vexa::platform::Clock {
public:
    DemoDayClock() {
        const auto now = std::chrono::system_clock::now();
        const std::time_t t = std::chrono::system_clock::to_time_t(now);
        std::tm today{};
        localtime_r(&t, &today);
        std::tm demo = today;
        demo.tm_year = 2026 - 1900;
        demo.tm_mon = 11;
        demo.tm_mday = 14;
        demo.tm_isdst = -1;
        offset_ = std::chrono::system_clock::from_time_t(std::mktime(&demo)) -
                  std::chrono::system_clock::from_time_t(t);
        previous_ = ::vexa::platform::SetClock(this);
    }
    ~DemoDayClock() override { ::vexa::platform::SetClock(previous_); }
    std::uint64_t SteadyMilliseconds() override {
        return static_cast<std::uint64_t>(std::chrono::duration_cast<std::chrono::milliseconds>(
                                              std::chrono::steady_clock::now().time_since_epoch())
                                              .count());
    }
    std::chrono::system_clock::time_point Now() override {
        return std::chrono::system_clock::now() + offset_;
    }

private:
    std::chrono::system_clock::duration offset_{};
    ::vexa::platform::Clock* previous_ = nullptr;
};

// A number as the lists write it ("1,025,000", "-20.00"); NaN for an empty or other text.
double Number(std::wstring text) {
    std::erase(text, L',');
    if (text.empty()) return std::nan("");
    try {
        std::size_t used = 0;
        const double value = std::stod(text, &used);
        return used == text.size() ? value : std::nan("");
    } catch (const std::exception&) {
        return std::nan("");
    }
}

std::string ReadFile(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

class MarketDataEndToEnd : public PeersEndToEnd {
protected:
    void TearDown() override {
        // Windows closed on the way out are deleted while their router still lives.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        PeersEndToEnd::TearDown();
    }

    // Shows tab `index` as the user's click does and gives its page.
    template <typename Page>
    static Page* ShowTab(CVEXAApp& app, int index) {
        CVEXAView& view = *app.mainView();
        view.mainTabs()->click(index);
        QApplication::processEvents();
        return dynamic_cast<Page*>(view.tabPages().at(static_cast<std::size_t>(index)));
    }

    DemoDayClock clock_;
};

TEST_F(MarketDataEndToEnd, BoardIndexesEquityPositionsExportChainAndTicksFollowTheSimulator) {
    CVEXAApp app;
    ASSERT_NO_FATAL_FAILURE(Start(app));
    ApplicationController& controller = app.controller();
    controller.getUserSettings().setRecordTransactionTicks(true);
    auto* page = ShowTab<MarketDataPage>(app, 0);
    ASSERT_NE(page, nullptr);
    QuoteBoardRules& board = page->Board();
    CListCtrlEx& quotes = page->QuoteList();

    // Default set 1 of the reference data, its rows priced by the feed and moving; the
    // premium of the HSI future is its last price less the index's.
    const int hsi = RowOf(quotes, quote_col::kContract, L"HSIZ6");
    ASSERT_GE(hsi, 0);
    EXPECT_GE(RowOf(quotes, quote_col::kContract, L"HHIZ6"), 0);
    const auto last = [&] { return Number(quotes.GetItemText(hsi, quote_col::kLast)); };
    ASSERT_TRUE(vexa_test::ProcessEventsUntil([&] { return !std::isnan(last()); }, 20000));
    const double firstLast = last();
    EXPECT_NEAR(firstLast, 25630, 200);
    ASSERT_TRUE(vexa_test::ProcessEventsUntil([&] { return last() != firstLast; }, 20000));
    const auto index = [&](const wchar_t* code) {
        const auto price = board.Indexes().Find(code);
        return price ? price->getLastPrice() : std::nullopt;
    };
    ASSERT_TRUE(vexa_test::ProcessEventsUntil([&] { return index(L"HSIZ6").has_value(); }, 20000));
    const double firstIndex = *index(L"HSIZ6");
    EXPECT_NEAR(firstIndex, 25630, 200);
    ASSERT_TRUE(
        vexa_test::ProcessEventsUntil([&] { return *index(L"HSIZ6") != firstIndex; }, 20000));
    // The premium is written with the future's row, from the index of that moment; an index
    // that moves later leaves it until the future's next price. So it must hold once the
    // future's row is written after the index's last move.
    EXPECT_TRUE(vexa_test::ProcessEventsUntil(
        [&] {
            return Number(quotes.GetItemText(hsi, quote_col::kPremium)) ==
                   last() - *index(L"HSIZ6");
        },
        20000))
        << "premium " << Number(quotes.GetItemText(hsi, quote_col::kPremium)) << ", last " << last()
        << ", index " << *index(L"HSIZ6");

    // A double click on the row opens the tick window on its contract.
    QTest::mouseDClick(quotes.viewport(), Qt::LeftButton, {},
                       CellCentre(quotes, hsi, quote_col::kContract));
    auto* ticks = TopLevel<IntradayTickFrm>();
    ASSERT_NE(ticks, nullptr);
    EXPECT_EQ(ticks->Rules().Contract(), L"HSIZ6");
    EXPECT_EQ(ticks->windowTitle(), QStringLiteral("All day record HSIZ6"));

    // The account: its balance lines, HKD first, as the simulator's book states them.
    QTest::keyClicks(page->AccountCombo().lineEdit(), "A12345");
    page->findChild<QAbstractButton*>(window_kit::IdName(MarketDataPage::kDisplayAccount))->click();
    CListCtrlEx& grid = *page->EquityGrid().CellList();
    const auto cell = [&](int row) { return grid.GetItemText(row, 0); };
    ASSERT_TRUE(vexa_test::ProcessEventsUntil([&] { return cell(6) == L"HKD"; }, 20000));
    EXPECT_EQ(cell(0), L"20,000");
    EXPECT_EQ(cell(1), L"5,000");
    EXPECT_EQ(cell(2), L"1,025,000");

    // Two lots bought above the market fill at once; the fill reloads the account.
    ASSERT_NO_FATAL_FAILURE(PlaceLocalOrder(app, L"HSIZ6", 1, 26500, 2));
    CListCtrlEx& positions = page->PositionList();
    ASSERT_TRUE(vexa_test::ProcessEventsUntil(
        [&] {
            const int row = RowOf(positions, 0, L"HSIZ6");
            return row >= 0 && positions.GetItemText(row, 3) == L"2";
        },
        20000));
    ASSERT_TRUE(vexa_test::ProcessEventsUntil([&] { return cell(8) == L"265,000"; }, 20000))
        << "margin of two lots at 132,500: " << QString::fromStdWString(cell(8)).toStdString();
    const int held = RowOf(positions, 0, L"HSIZ6");
    const double netPrice = Number(positions.GetItemText(held, 6));
    EXPECT_NEAR(netPrice, 25630, 200);

    // Mode "Last": the last price and the points gained on it, live, and the indicative FPL
    // and Equity (in HKD, at HSI's 50 a point) with them.
    const auto choose = [](QComboBox& combo, int i) {
        combo.setCurrentIndex(i);
        Q_EMIT combo.activated(i);
    };
    choose(page->ModeCombo(), 4);
    const auto shownLast = [&] { return Number(positions.GetItemText(held, 6)); };
    const auto livePL = [&]() -> ::testing::AssertionResult {
        const double price = shownLast();
        const double points = Number(positions.GetItemText(held, 7));
        if (std::isnan(price) || points != (price - netPrice) * 2)
            return ::testing::AssertionFailure() << "last " << price << ", points " << points;
        if (Number(cell(3)) != points * 50 || Number(cell(4)) != Number(cell(2)) + points * 50)
            return ::testing::AssertionFailure() << "FPL " << Number(cell(3)) << ", equity "
                                                 << Number(cell(4)) << ", points " << points;
        return ::testing::AssertionSuccess();
    };
    ASSERT_TRUE(vexa_test::ProcessEventsUntil([&] { return bool(livePL()); }, 20000)) << livePL();
    const double seen = shownLast();
    ASSERT_TRUE(vexa_test::ProcessEventsUntil([&] { return shownLast() != seen; }, 20000));
    EXPECT_TRUE(livePL());

    // The currency of row 6: USD holds cash alone; BASE_HKD is both, the USD at 7.78.
    const auto chooseCurrency = [&](const QString& name) {
        QTest::mouseClick(grid.viewport(), Qt::LeftButton, {}, CellCentre(grid, 6, 0));
        if (grid.OpenEditor() != EditorKind::ComboList) {
            ASSERT_TRUE(grid.BeginCellEdit(6, 0));
        }
        QComboBox* combo = grid.ComboList();
        ASSERT_NE(combo, nullptr);
        const int at = combo->findText(name);
        ASSERT_GE(at, 0) << name.toStdString();
        choose(*combo, at);
    };
    ASSERT_NO_FATAL_FAILURE(chooseCurrency(QStringLiteral("USD")));
    ASSERT_TRUE(vexa_test::ProcessEventsUntil([&] { return cell(2) == L"10,000"; }, 20000));
    EXPECT_EQ(cell(6), L"USD");
    EXPECT_EQ(cell(0), L"0");
    EXPECT_EQ(cell(3), L"0");
    EXPECT_EQ(cell(4), L"10,000");
    ASSERT_NO_FATAL_FAILURE(chooseCurrency(QStringLiteral("BASE_HKD")));
    ASSERT_TRUE(vexa_test::ProcessEventsUntil([&] { return cell(2) == L"1,102,800"; }, 20000));
    EXPECT_EQ(cell(0), L"20,000");
    EXPECT_TRUE(vexa_test::ProcessEventsUntil([&] { return bool(livePL()); }, 20000)) << livePL();

    // "Print Position" through the export dialog: the list's captions, then the row.
    ScriptedRunner runner;
    FixedFileChooser file;
    const fs::path csv = dir_ / "positions.csv";
    file.path = csv.wstring();
    runner.script = [](QDialog& dialog) {
        auto* submit =
            dialog.findChild<QPushButton*>(window_kit::IdName(OutputWizardFrm::kSubmitButton));
        ASSERT_NE(submit, nullptr);
        submit->click();
    };
    page->findChild<QAbstractButton*>(window_kit::IdName(MarketDataPage::kPrintPosition))->click();
    runner.script = nullptr;
    const std::string text = ReadFile(csv);
    EXPECT_NE(text.find("Contract,Bid,Ask,Net,Bought,Sold"), std::string::npos) << text;
    EXPECT_NE(text.find("HSIZ6"), std::string::npos) << text;

    // The option page on the demo day: HSI December 2026 around the middle strike, its risk
    // columns from the feed. The simulator prices the series by Black-76 at 20% volatility;
    // the page's model is Black-Scholes on the future, which puts the near strikes' implied
    // volatility within a point or so of that (a call's lower, a put's higher).
    auto* options = ShowTab<LocalOptionsPage>(app, 1);
    ASSERT_NE(options, nullptr);
    ASSERT_GE(options->MonthCombo().count(), 1);
    EXPECT_EQ(options->MonthCombo().itemText(0), QStringLiteral("2026/12 "));
    EXPECT_EQ(options->Rules().StrikeTexts().size(), 21u);
    options->findChild<QAbstractButton*>(window_kit::IdName(LocalOptionsPage::kShow))->click();
    CListCtrlEx& chain = options->ChainGrid().GetList();
    ASSERT_EQ(chain.GetItemCount(), 19);
    choose(options->ViewCombo(), 1);
    const int atm = RowOf(chain, kChainStrikeColumn, L"25600");
    ASSERT_GE(atm, 0);
    const auto risk = [&](int row, int col) { return Number(chain.GetItemText(row, col)); };
    const auto riskShown = [&] {
        for (int row = atm - 2; row <= atm + 2; ++row)
            for (int col : {0, 1, 11, 12})
                if (std::isnan(risk(row, col))) return false;
        return true;
    };
    ASSERT_TRUE(vexa_test::ProcessEventsUntil(riskShown, 20000));
    for (int row = atm - 2; row <= atm + 2; ++row) {
        SCOPED_TRACE(chain.GetItemText(row, kChainStrikeColumn));
        EXPECT_GT(risk(row, 1), 16);  // call IV, %
        EXPECT_LT(risk(row, 1), 24);
        EXPECT_GT(risk(row, 11), 16);  // put IV, %
        EXPECT_LT(risk(row, 11), 24);
        EXPECT_GT(risk(row, 0), 0.05);  // call delta
        EXPECT_LT(risk(row, 0), 0.95);
        EXPECT_LT(risk(row, 12), -0.05);  // put delta
        EXPECT_GT(risk(row, 12), -0.95);
        // Higher strikes: calls worth less, puts more.
        if (row > atm - 2) {
            EXPECT_LT(risk(row, 0), risk(row - 1, 0));
            EXPECT_LT(risk(row, 12), risk(row - 1, 12));
        }
    }

    // By now the tick window holds HSIZ6's trades, the newest first.
    EXPECT_TRUE(vexa_test::ProcessEventsUntil([&] { return ticks->TickList().GetItemCount() >= 2; },
                                              20000));
    EXPECT_GE(ticks->TickList().GetItemText(0, 0), ticks->TickList().GetItemText(1, 0));

    EXPECT_TRUE(presenter_.shown.empty())
        << QString::fromStdWString(presenter_.shown.front()).toStdString();
    EXPECT_TRUE(app.mainFrame()->close());
    app.ExitInstance();
}

// A weekly series lists options only: the page prices it on the futures of its month, HSIZ6,
// and shows its two strikes with their quotes and risk columns.
TEST_F(MarketDataEndToEnd, AWeeklySeriesShowsItsStrikesPricesAndRiskColumns) {
    CVEXAApp app;
    ASSERT_NO_FATAL_FAILURE(Start(app));
    auto* options = ShowTab<LocalOptionsPage>(app, 1);
    ASSERT_NE(options, nullptr);
    QComboBox& months = options->MonthCombo();
    ASSERT_GE(months.findText(QStringLiteral("2026/12 W51")), 0);
    // The month chosen from the keyboard, as a user steps through the list.
    months.setFocus();
    for (int i = 0; i < months.count() && months.currentText() != QStringLiteral("2026/12 W51");
         ++i)
        QTest::keyClick(&months, Qt::Key_Down);
    ASSERT_EQ(months.currentText(), QStringLiteral("2026/12 W51"));
    ASSERT_TRUE(options->Rules().Underlying());
    EXPECT_EQ(options->Rules().Underlying()->code, L"HSIZ6");
    EXPECT_EQ(options->Rules().StrikeTexts(), (std::vector<std::wstring>{L"25600", L"25800"}));
    EXPECT_EQ(options->StrikeCombo().count(), 2);

    QTest::mouseClick(
        options->findChild<QAbstractButton*>(window_kit::IdName(LocalOptionsPage::kShow)),
        Qt::LeftButton);
    CListCtrlEx& chain = options->ChainGrid().GetList();
    ASSERT_EQ(chain.GetItemCount(), 2);
    EXPECT_EQ(chain.GetItemText(0, kChainStrikeColumn), L"25600");
    EXPECT_EQ(chain.GetItemText(1, kChainStrikeColumn), L"25800");
    const auto number = [&](int row, int col) { return Number(chain.GetItemText(row, col)); };
    // Prices: the calls' bid and ask (columns 3, 4) and the 25600 put's (8, 9); 25800 has no put.
    const auto priced = [&] {
        for (const auto& [row, col] : {std::pair{0, 3}, {0, 4}, {0, 8}, {0, 9}, {1, 3}, {1, 4}})
            if (std::isnan(number(row, col))) return false;
        return true;
    };
    ASSERT_TRUE(vexa_test::ProcessEventsUntil(priced, 20000));
    EXPECT_EQ(chain.GetItemText(1, 8), L"");

    // The risk view: delta and implied volatility of each side quoted on both sides.
    options->ViewCombo().setFocus();
    QTest::keyClick(&options->ViewCombo(), Qt::Key_Down);
    ASSERT_EQ(options->ViewCombo().currentIndex(), 1);
    const auto riskShown = [&] {
        for (const auto& [row, col] : {std::pair{0, 0}, {0, 1}, {0, 11}, {0, 12}, {1, 0}, {1, 1}})
            if (std::isnan(number(row, col))) return false;
        return true;
    };
    ASSERT_TRUE(vexa_test::ProcessEventsUntil(riskShown, 20000));
    for (int row : {0, 1}) {
        SCOPED_TRACE(chain.GetItemText(row, kChainStrikeColumn));
        EXPECT_GT(number(row, 0), 0.05);  // call delta
        EXPECT_LT(number(row, 0), 0.95);
        EXPECT_GT(number(row, 1), 0);  // call IV, %
    }
    EXPECT_LT(number(0, 12), -0.05);  // put delta
    EXPECT_GT(number(0, 12), -0.95);
    EXPECT_GT(number(0, 11), 0);  // put IV, %
    QDir().mkpath(QStringLiteral(VEXA_SCREENSHOT_DIR));
    EXPECT_TRUE(options->grab().save(QStringLiteral(VEXA_SCREENSHOT_DIR "/weekly_chain.png")));

    EXPECT_TRUE(presenter_.shown.empty())
        << QString::fromStdWString(presenter_.shown.front()).toStdString();
    EXPECT_TRUE(app.mainFrame()->close());
    app.ExitInstance();
}

// A depth window's parts by their control ids (its class shares a list id's name with the
// main view's hub, so it is reached through its widget).
struct DepthWindow {
    static constexpr int kContractEdit = 1279, kDepthList = 1281;
    QWidget* window = nullptr;
    explicit DepthWindow(IPriceDepth5Frm* frame) : window(dynamic_cast<QWidget*>(frame)) {}
    QLineEdit& Edit() const {
        return *window->findChild<QLineEdit*>(window_kit::IdName(kContractEdit));
    }
    CListCtrlEx& Depth() const {
        return *window->findChild<CListCtrlEx*>(window_kit::IdName(kDepthList));
    }
    bool Filled() const {
        for (int col = 0; col < 10; ++col)
            if (std::isnan(Number(Depth().GetItemText(0, col)))) return false;
        return true;
    }
};

// The main view's "+" opens a depth window; a price clicked in it fills the order panel's price;
// the window comes back at its place with its contract after a restart.
TEST_F(MarketDataEndToEnd, ADepthWindowFromThePlusHandsItsPricesAndComesBackAfterARestart) {
    const QPoint at(140, 260);
    const fs::path settings = dir_ / "data" / "VEXA" / "DEMO01" / "Setting.ini";
    std::error_code ignored;
    fs::remove(settings, ignored);
    {
        CVEXAApp app;
        ASSERT_NO_FATAL_FAILURE(Start(app));
        CVEXAView& view = *app.mainView();
        PopupWindowManager& popups = app.controller().popups();
        QTest::mouseClick(view.addDepthButton(), Qt::LeftButton);
        ASSERT_EQ(popups.depthWindows().size(), 1u);
        const DepthWindow window(popups.depthWindows().front().get());
        ASSERT_NE(window.window, nullptr);
        EXPECT_TRUE(window.window->isVisible());
        QTest::keyClicks(&window.Edit(), "hsiz6");
        QTest::keyClick(&window.Edit(), Qt::Key_Return);
        ASSERT_TRUE(vexa_test::ProcessEventsUntil([&] { return window.Filled(); }, 20000));

        // "A1" of the price row: the order panel takes the contract and that price.
        CListCtrlEx& depth = window.Depth();
        const double ask = Number(depth.GetItemText(0, 5));
        QTest::mouseClick(depth.viewport(), Qt::LeftButton, {}, CellCentre(depth, 0, 5));
        QLineEdit* price = nullptr;
        for (auto* edit : view.findChildren<QLineEdit*>(window_kit::IdName(kCtlPrice)))
            if (edit->parentWidget() == &view) price = edit;
        ASSERT_NE(price, nullptr);
        EXPECT_TRUE(vexa_test::ProcessEventsUntil(
            [&] { return Number(price->text().toStdWString()) == ask; }, 5000))
            << price->text().toStdString() << " wanted " << ask;

        window.window->move(at);
        QApplication::processEvents();
        EXPECT_TRUE(app.mainFrame()->close());
        app.ExitInstance();
    }
    CVEXAApp app;
    ASSERT_NO_FATAL_FAILURE(Start(app));
    PopupWindowManager& popups = app.controller().popups();
    ASSERT_EQ(popups.depthWindows().size(), 1u);
    const DepthWindow window(popups.depthWindows().front().get());
    ASSERT_NE(window.window, nullptr);
    EXPECT_TRUE(window.window->isVisible());
    EXPECT_EQ(window.window->pos(), at);
    EXPECT_EQ(window.Edit().text(), QStringLiteral("HSIZ6"));
    EXPECT_TRUE(vexa_test::ProcessEventsUntil([&] { return window.Filled(); }, 20000));
    EXPECT_TRUE(presenter_.shown.empty())
        << QString::fromStdWString(presenter_.shown.front()).toStdString();
    EXPECT_TRUE(app.mainFrame()->close());
    app.ExitInstance();
}

}  // namespace
}  // namespace dorvane::vexa::frontend
