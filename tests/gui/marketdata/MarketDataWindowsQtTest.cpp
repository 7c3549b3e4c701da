// The market-data windows on the offscreen platform, driven through their widgets: the
// "Data,P/L" page, the depth window, the "Option" page, the tick window and the local
// watch-list editor. Screenshots under build/<preset>/screenshots/marketdata.
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFontMetricsF>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "BoxDrill.h"
#include "FakeMarketAgent.h"
#include "Fakes.h"
#include "QtTestApp.h"
#include "gui/common/CsvExport.h"
#include "gui/common/MessageRouter.h"
#include "gui/common/WindowKit.h"
#include "gui/controls/QtDrawing.h"
#include "gui/controls/TendencyBar.h"
#include "gui/marketdata/IntradayTickFrm.h"
#include "gui/marketdata/LocalOptionsPage.h"
#include "gui/marketdata/MarketDataPage.h"
#include "gui/marketdata/PriceDepth5Frm.h"
#include "gui/services/dialogs/ContractLocalListDefineFrm.h"
#include "gui/settings/UserSettings.h"
#include "tests/foundation/FixedDateClock.h"

namespace vexa_test {
namespace {

using namespace dorvane::vexa::frontend;

void SaveScreenshot(QWidget& widget, const char* name) {
    QDir().mkpath(QStringLiteral(VEXA_SCREENSHOT_DIR));
    const QString path = QStringLiteral(VEXA_SCREENSHOT_DIR "/") + QString::fromLatin1(name);
    EXPECT_TRUE(Grab(widget).save(path)) << name;
}

template <typename W>
W* Child(QWidget& parent, int id) {
    W* w = parent.findChild<W*>(window_kit::IdName(id));
    EXPECT_NE(w, nullptr) << id;
    return w;
}

void Click(QWidget& parent, int id) {
    QAbstractButton* button = Child<QAbstractButton>(parent, id);
    QTest::mouseClick(button, Qt::LeftButton, {}, QPoint(6, button->height() / 2));
}

QPoint CellCentre(CListCtrlEx& list, int row, int col) {
    const Rect cell = list.GetCellRect(row, col);
    return QPoint((cell.left + cell.right) / 2, (cell.top + cell.bottom) / 2);
}

void ClickCell(CListCtrlEx& list, int row, int col) {
    QTest::mouseClick(list.viewport(), Qt::LeftButton, {}, CellCentre(list, row, col));
}

// The background of a cell as drawn: a pixel near its top-left corner, away from the text.
ColorRef CellBackground(QWidget& window, CListCtrlEx& list, int row, int col) {
    const QImage image = Grab(window);
    const Rect cell = list.GetCellRect(row, col);
    const QPoint at = list.viewport()->mapTo(&window, QPoint(cell.left + 3, cell.top + 2));
    return PixelOf(image, at.x(), at.y());
}

void Choose(QComboBox& combo, int index) {
    combo.setCurrentIndex(index);
    Q_EMIT combo.activated(index);
}

std::shared_ptr<FakePrice> Quote(const std::wstring& code, std::uint64_t version) {
    auto p = std::make_shared<FakePrice>();
    p->code = code;
    p->version = version;
    return p;
}

void SendPrices(FakeBridge& bridge, std::initializer_list<std::shared_ptr<FakePrice>> prices) {
    FakeUpdate update;
    for (const auto& p : prices) update.prices[p->code] = p;
    bridge.Send(WM_VEXA_PRICE_UPDATE,
                reinterpret_cast<WParam>(static_cast<const PriceUpdateView*>(&update)));
    // The page writes the board when the event loop turns.
    QCoreApplication::processEvents();
}

struct FakeCsv : CsvSaveDialog {
    std::wstring path;
    bool run(std::wstring& out) override {
        out = path;
        return !path.empty();
    }
};

std::string ReadFile(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// ---- the "Data,P/L" page ----------------------------------------------------------------

struct DataPage : ::testing::Test {
    FakeMarketAgent agent;
    FakeBridge bridge;
    UIMetrics metrics;
    UserSettings settings;
    FakeCsv csv;
    ScopedPresenter presenter;
    std::vector<std::wstring> ticks;
    std::vector<int> edited;
    std::unique_ptr<MarketDataPage> page;

    DataPage() {
        TestApp();
        LoadSubstituteFonts();
        agent.defaultSets[1] = {L"HSIZ4", L"HHIZ4", std::nullopt, L"CNHZ4", L"HSI_INDEX"};
        agent.defaultSets[2] = {L"MHIZ4"};
        agent.openInterest = {{L"HSIZ4", 120000}, {L"HHIZ4", 80000}, {L"MHIZ4", 5000}, {L"X", 1}};
        settings.setEnableTendencyBar(true);
        MarketDataPage::Context context{agent, bridge, metrics, settings, csv, nullptr, {}, {}};
        context.editWatchList = [this](int n) {
            edited.push_back(n);
            settings.getLocalContractListSet().getList(n)->push_back(L"MCHZ4");
            return true;
        };
        context.showTicks = [this](const std::wstring& code) { ticks.push_back(code); };
        page = std::make_unique<MarketDataPage>(std::move(context));
        page->CreatePage(QRect(0, 0, 661, 520), nullptr);
        page->show();
    }
    QString LabelText(int id) { return Child<QLabel>(*page, id)->text(); }
};

// The position list of either layout holds "Grand Total" and five-digit prices with two
// decimals whole, three-digit quantities too, in no more room than the layout's column widths
// (70, 35, 35, 35, 68, 68, 70, 70; large: 85, 35, 35, 35, 80, 80, 88, 88). A cell's text runs
// from 5 pixels inside its left edge to 3 inside its right one.
TEST(DataPagePositions, ColumnsHoldGrandTotalAndFiveDigitPricesInBothLayouts) {
    TestApp();
    LoadSubstituteFonts();
    const struct {
        int col;
        QString text;
    } widest[] = {{0, "Grand Total"}, {1, "999"},      {2, "999"},     {3, "-99"},
                  {4, "25910.00"},    {5, "25910.00"}, {6, "25910.00"}};
    for (const int displayClass : {0, 1}) {
        SCOPED_TRACE(displayClass);
        FakeMarketAgent agent;
        FakeBridge bridge;
        UIMetrics metrics;
        metrics.SetDisplayClass(displayClass);
        UserSettings settings;
        FakeCsv csv;
        MarketDataPage page(
            MarketDataPage::Context{agent, bridge, metrics, settings, csv, nullptr, {}, {}});
        page.CreatePage(QRect(0, 0, 661, 520), nullptr);
        page.show();
        QApplication::processEvents();
        CListCtrlEx& list = page.PositionList();
        const QFontMetricsF font(
            ToQFont(list.Style().fontFace, list.Style().fontHeight, list.Style().fontWeight));
        for (const auto& w : widest)
            EXPECT_LE(font.tightBoundingRect(w.text).width(), list.GetColumnWidth(w.col) - 8)
                << w.text.toStdString() << " in column " << w.col;
        int total = 0;
        for (int col = 0; col < list.GetColumnCount(); ++col) total += list.GetColumnWidth(col);
        EXPECT_EQ(total, displayClass == 1 ? 526 : 451);
    }
}

TEST_F(DataPage, TheBoardFollowsItsSetsPricesAndClicks) {
    // The page's events, and the order books' recovery after which it asks for its account again.
    EXPECT_EQ(bridge.masks.at(page->Handle()), 0x1BC0u | kEventOrdersRecovered);
    EXPECT_EQ(agent.Count(L"subscribeContracts SYS HHI_INDEX HSI_INDEX HTI_INDEX"), 1);
    CListCtrlEx& quotes = page->QuoteList();
    ASSERT_EQ(quotes.GetItemCount(), 4);
    EXPECT_EQ(quotes.GetColumnCaption(10), L"Pre/Dis");
    EXPECT_EQ(page->OpenInterestList().GetItemText(0, 4), L"MHIZ4");
    EXPECT_EQ(page->OpenInterestList().GetItemText(0, 5), L"5000");
    EXPECT_EQ(LabelText(MarketDataPage::kSetName), QStringLiteral("Default"));

    auto index = Quote(L"HSI_INDEX", 1);
    index->last = 24322.5;
    index->f201 = L"2024-12-02 10:15:03";
    auto hsi = Quote(L"HSIZ4", 1);
    hsi->last = 24310;
    hsi->bid = 24309;
    hsi->askIsAo = true;
    hsi->previousClose = 24300;
    hsi->f201 = L"2024-12-02 10:15:03";
    SendPrices(bridge, {index, hsi});
    EXPECT_EQ(quotes.GetItemText(0, quote_col::kPremium), L"-12.5");
    EXPECT_EQ(quotes.GetItemText(0, quote_col::kSell), L"AO");
    EXPECT_EQ(quotes.GetItemText(0, quote_col::kChange), L"10");
    EXPECT_EQ(LabelText(MarketDataPage::kUpdateTime), QStringLiteral("10:15:03"));
    EXPECT_EQ(quotes.GetItemText(3, quote_col::kBuy), L"");

    // Row colours: white, shaded, and the "CN…" row yellow where white would be.
    EXPECT_EQ(CellBackground(*page, quotes, 0, 7), 0xFFFFFFu);
    EXPECT_EQ(CellBackground(*page, quotes, 1, 7), 0xB3E4FFu);
    EXPECT_EQ(CellBackground(*page, quotes, 2, 7), 0x00FFFFu);
    SaveScreenshot(*page, "data_page.png");

    // "Sell" and right of it ask for the ask, the others for the bid; an index row is silent.
    ClickCell(quotes, 0, 5);
    ClickCell(quotes, 1, 4);
    ClickCell(quotes, 3, 2);
    ASSERT_EQ(bridge.notices.size(), 4u);
    EXPECT_EQ(bridge.notices[0].text, L"HSIZ4");
    EXPECT_EQ(bridge.notices[1].choice, kChoiceBestAsk);
    EXPECT_EQ(bridge.notices[2].text, L"HHIZ4");
    EXPECT_EQ(bridge.notices[3].choice, kChoiceBestBid);
    QTest::mouseDClick(quotes.viewport(), Qt::LeftButton, {}, CellCentre(quotes, 1, 1));
    EXPECT_EQ(ticks, (std::vector<std::wstring>{L"HHIZ4"}));

    // Def.2 replaces the set under "LMF"; list 6 names no list and drops the key.
    Click(*page, MarketDataPage::kDef2);
    ASSERT_EQ(quotes.GetItemCount(), 1);
    EXPECT_EQ(quotes.GetItemText(0, 0), L"MHIZ4");
    EXPECT_EQ(agent.Count(L"subscribeContracts LMF MHIZ4"), 1);
    Choose(page->UserListCombo(), 5);
    EXPECT_EQ(LabelText(MarketDataPage::kSetName), QStringLiteral("Default 6"));
    EXPECT_EQ(quotes.GetItemCount(), 0);
    EXPECT_EQ(agent.Count(L"unsubscribeContracts LMF"), 1);

    // "Set User Defined" edits the chosen list and shows it after the editor stored it.
    Choose(page->UserListCombo(), 1);
    Click(*page, MarketDataPage::kSetUserDefined);
    EXPECT_EQ(edited, (std::vector<int>{2}));
    EXPECT_EQ(LabelText(MarketDataPage::kSetName), QStringLiteral("Default 2"));
    ASSERT_EQ(quotes.GetItemCount(), 1);
    EXPECT_EQ(quotes.GetItemText(0, 0), L"MCHZ4");
}

// The board's rows are there from the start; their subscription, which pauses the caller for
// a large set, goes out once the page has been painted, or after a while for a page never
// painted.
TEST_F(DataPage, TheBoardSubscribesItsRowsAfterThePagesFirstPaint) {
    page->hide();
    EXPECT_EQ(page->QuoteList().GetItemCount(), 4);
    EXPECT_EQ(agent.Count(L"subscribeContracts LMF"), 0);
    (void)page->grab();
    QApplication::processEvents();
    EXPECT_EQ(agent.Count(L"subscribeContracts LMF HSIZ4 HHIZ4 CNHZ4 HSI_INDEX"), 1);
}

TEST_F(DataPage, ABoardNeverPaintedStillSubscribesItsRows) {
    page->hide();
    EXPECT_EQ(agent.Count(L"subscribeContracts LMF"), 0);
    EXPECT_TRUE(vexa_test::ProcessEventsUntil(
        [&] { return agent.Count(L"subscribeContracts LMF") > 0; }, 5000));
    EXPECT_EQ(agent.Count(L"subscribeContracts LMF HSIZ4 HHIZ4 CNHZ4 HSI_INDEX"), 1);
}

TEST_F(DataPage, AHiddenPageWritesTheNewestRecordOnceWhenShown) {
    MessageRouter& router = bridge.router;
    router.sendMessage(page->Handle(), WM_VEXA_PAGE_HIDDEN, 0, 0);
    for (std::uint64_t v = 2; v <= 4; ++v) {
        auto hsi = Quote(L"HSIZ4", v);
        hsi->last = 24300.0 + static_cast<double>(v);
        SendPrices(bridge, {hsi});
    }
    EXPECT_EQ(page->QuoteList().GetItemText(0, quote_col::kLast), L"");
    router.sendMessage(page->Handle(), WM_VEXA_PAGE_SHOWN, 0, 0);
    EXPECT_EQ(page->QuoteList().GetItemText(0, quote_col::kLast), L"24304");

    // The tendency bar: bids of levels 4..0, then asks of levels 0..4; a reset clears it.
    FakePrice depth;
    depth.bidQuantities = {{1, 2, 3, 4, 5}};
    depth.askQuantities = {{6, 7, 8, 9, std::nullopt}};
    router.sendMessage(page->Handle(), WM_VEXA_TENDENCY_BAR_UPDATE,
                       reinterpret_cast<WParam>(static_cast<const PriceDetailView*>(&depth)), 0);
    EXPECT_EQ(page->TendencyBar().Values(),
              (std::array<std::int32_t, kTendencyValues>{5, 4, 3, 2, 1, 6, 7, 8, 9, 0}));
    EXPECT_TRUE(page->TendencyBar().isVisible());
    router.sendMessage(page->Handle(), WM_VEXA_TENDENCY_BAR_RESET, 0, 0);
    EXPECT_EQ(page->TendencyBar().Values()[0], 0);
}

PositionRecord Position(const wchar_t* code, const wchar_t* product, int net, double delta) {
    PositionRecord p;
    p.code = code;
    p.productCode = product;
    p.currency = L"HKD";
    p.bought = net > 0 ? net : 0;
    p.sold = net < 0 ? -net : 0;
    p.net = net;
    p.netPrice = 24000;
    p.delta = delta;
    p.multiplier = 50;
    p.exchangeRate = 1;
    p.profitLoss = 1000;
    return p;
}

// The page's own answers (requester 312) for a local account.
PositionResultRecord PagePositions(const wchar_t* account, std::vector<PositionRecord> rows) {
    PositionResultRecord r;
    r.requesterId = kMarketDataPageId;
    r.account = account;
    r.local = true;
    r.positions = std::move(rows);
    return r;
}
BalanceResultRecord PageBalances(const wchar_t* account, std::vector<BalanceRecord> lines) {
    BalanceResultRecord r;
    r.requesterId = kMarketDataPageId;
    r.account = account;
    r.local = true;
    r.balances = std::move(lines);
    return r;
}

// Notices that come before the event loop turns are written once, each row with its latest
// record; what changes the board's state first writes what is held, so a notice sent before the
// page was hidden still shows.
TEST_F(DataPage, NoticesBetweenTwoTurnsWriteEachRowOnceWithItsLatestRecord) {
    const auto send = [this](std::initializer_list<std::shared_ptr<FakePrice>> prices) {
        FakeUpdate update;
        for (const auto& p : prices) update.prices[p->code] = p;
        bridge.Send(WM_VEXA_PRICE_UPDATE,
                    reinterpret_cast<WParam>(static_cast<const PriceUpdateView*>(&update)));
    };
    CListCtrlEx& quotes = page->QuoteList();
    auto hsi = Quote(L"HSIZ4", 2);
    hsi->last = 24301;
    auto hhi = Quote(L"HHIZ4", 2);
    hhi->last = 8801;
    send({hsi, hhi});
    auto newer = Quote(L"HSIZ4", 3);
    newer->last = 24302;
    send({newer});
    EXPECT_EQ(quotes.GetItemText(0, quote_col::kLast), L"");
    QCoreApplication::processEvents();
    EXPECT_EQ(quotes.GetItemText(0, quote_col::kLast), L"24302");
    EXPECT_EQ(quotes.GetItemText(1, quote_col::kLast), L"8801");

    auto last = Quote(L"HSIZ4", 4);
    last->last = 24303;
    send({last});
    bridge.router.sendMessage(page->Handle(), WM_VEXA_PAGE_HIDDEN, 0, 0);
    EXPECT_EQ(quotes.GetItemText(0, quote_col::kLast), L"24303");
}

// A keystroke that names an account goes out as typed, which the order panels' filters do not
// follow, and half an account goes nowhere; leaving the box with an account the agent knows
// settles on it, leaving it with a text that names none sends nothing more. The page itself still
// loads on Enter or "Display".
TEST_F(DataPage, LeavingTheAccountBoxSettlesOnAKnownAccount) {
    agent.accounts[L"AB"] = L"AB";
    page->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(page.get()));
    QComboBox& combo = page->AccountCombo();
    const struct {
        const char* keys;
        std::vector<std::wstring> sent;
        std::vector<LParam> kinds;
    } cases[] = {
        {"ab", {L"AB", L"AB"}, {kAccountTyped, kAccountSettled}},
        {"abx", {L"AB"}, {kAccountTyped}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.keys);
        combo.setFocus();
        ASSERT_TRUE(ProcessEventsUntil([&] { return combo.hasFocus(); }));
        combo.lineEdit()->clear();
        bridge.accountsChanged.clear();
        bridge.accountKinds.clear();
        QTest::keyClicks(combo.lineEdit(), c.keys);
        QTest::keyClick(combo.lineEdit(), Qt::Key_Tab);
        ASSERT_FALSE(combo.hasFocus());
        EXPECT_EQ(bridge.accountsChanged, c.sent);
        EXPECT_EQ(bridge.accountKinds, c.kinds);
    }
    EXPECT_EQ(agent.Count(L"queryAssets"), 0);
}

TEST_F(DataPage, TheAccountSideQueriesShowsModesCurrenciesAndExports) {
    // A keystroke that names an account is broadcast as typed (upper case).
    agent.accounts[L"AB"] = L"AB";
    QTest::keyClicks(page->AccountCombo().lineEdit(), "ab");
    EXPECT_EQ(bridge.accountsChanged, (std::vector<std::wstring>{L"AB"}));
    Click(*page, MarketDataPage::kDisplayAccount);
    EXPECT_EQ(agent.Count(L"queryAssets AB 111 312"), 1);

    BalanceRecord hkd;
    hkd.currency = L"HKD";
    hkd.cashBalance = 100000;
    hkd.allowance = 12345;
    BalanceRecord usd;
    usd.currency = L"USD";
    usd.cashBalance = 5000;
    BalanceResultRecord balances = PageBalances(L"AB", {hkd, usd});
    balances.allowanceMultiple = 3;
    page->Account().OnBalanceUpdate(balances);
    CListCtrlEx& cells = *page->EquityGrid().CellList();
    EXPECT_EQ(cells.GetItemText(5, 0), L"12,345  (3X)");
    EXPECT_EQ(cells.GetItemText(6, 0), L"HKD");

    page->Account().OnPositionUpdate(PagePositions(
        L"AB", {Position(L"HSIZ4", L"HSI", 2, 1.0), Position(L"MHIZ4", L"MHI", -1, 0.6)}));
    CListCtrlEx& list = page->PositionList();
    ASSERT_EQ(list.GetItemCount(), 2);
    EXPECT_EQ(agent.Count(L"subscribeContracts LPO HSIZ4 MHIZ4"), 1);
    SaveScreenshot(*page, "data_page_pl.png");

    // "HSI Delta": the deltas with their total on a highlighted row.
    Choose(page->ModeCombo(), 2);
    ASSERT_EQ(list.GetItemCount(), 3);
    EXPECT_EQ(list.GetColumnCaption(7), L"Delta");
    EXPECT_EQ(list.GetItemText(0, 7), L"2");
    EXPECT_EQ(list.GetItemText(1, 7), L"-0.6");
    EXPECT_EQ(list.GetItemText(2, 0), L"Grand Total");
    EXPECT_EQ(CellBackground(*page, list, 2, 1), 0x00FFFFu);
    SaveScreenshot(*page, "data_page_delta.png");

    // "Print Position" writes the shown rows under the list's captions.
    const auto file = std::filesystem::temp_directory_path() /
                      ("vexa_positions_" + std::to_string(::getpid()) + ".csv");
    csv.path = file.wstring();
    Click(*page, MarketDataPage::kPrintPosition);
    const std::string text = ReadFile(file);
    std::filesystem::remove(file);
    EXPECT_NE(text.find("Contract,Bid,Ask,Net,Bought,Sold,Net Price,P/L"), std::string::npos);
    EXPECT_NE(text.find("Grand Total"), std::string::npos);

    // Row 6's combo offers the balances' currencies; a choice queries without all positions.
    ClickCell(cells, 6, 0);
    if (cells.OpenEditor() != EditorKind::ComboList) {
        ASSERT_TRUE(cells.BeginCellEdit(6, 0));
    }
    QComboBox* combo = cells.ComboList();
    ASSERT_NE(combo, nullptr);
    ASSERT_EQ(combo->count(), 2);
    Choose(*combo, combo->findText(QStringLiteral("USD")));
    EXPECT_EQ(page->Account().SelectedCurrency(), L"USD");
    EXPECT_EQ(agent.Count(L"queryAssets AB 101 312"), 1);

    // "Hide" twice restores the grid; emptying the account text clears the account side.
    Click(*page, MarketDataPage::kHideEquity);
    EXPECT_FALSE(page->EquityGrid().isVisible());
    Click(*page, MarketDataPage::kHideEquity);
    EXPECT_TRUE(page->EquityGrid().isVisible());
    page->AccountCombo().lineEdit()->selectAll();
    QTest::keyClick(page->AccountCombo().lineEdit(), Qt::Key_Backspace);
    EXPECT_EQ(list.GetItemCount(), 0);
    EXPECT_EQ(cells.GetItemText(0, 0), L"");
}

// A failed position query keeps the rows and shows one line over the list's bottom left; the
// next answer hides it again.
TEST_F(DataPage, APositionListThatMayBeOutOfDateSaysSo) {
    agent.accounts[L"AB"] = L"AB";
    QTest::keyClicks(page->AccountCombo().lineEdit(), "ab");
    Click(*page, MarketDataPage::kDisplayAccount);
    PositionResultRecord positions = PagePositions(L"AB", {Position(L"HSIZ4", L"HSI", 2, 1.0)});
    page->Account().OnPositionUpdate(positions);
    const auto* line =
        page->PositionList().findChild<QLabel*>(window_kit::IdName(window_kit::kOutOfDateLineId));
    ASSERT_NE(line, nullptr);
    EXPECT_TRUE(line->isHidden());
    const QRect listBefore = page->PositionList().geometry();

    PositionResultRecord failed = positions;
    failed.success = false;
    failed.positions.clear();
    page->Account().OnPositionUpdate(failed);
    EXPECT_EQ(page->PositionList().GetItemCount(), 1);
    EXPECT_FALSE(line->isHidden());
    EXPECT_EQ(line->text(), QString("The server did not answer: this list may be out of date."));
    // Over the bottom left of the rows; the list keeps its place and size.
    const QRect rows = page->PositionList().viewport()->geometry();
    EXPECT_EQ(line->geometry().left(), rows.left());
    EXPECT_EQ(line->geometry().bottom(), rows.bottom());
    EXPECT_EQ(page->PositionList().geometry(), listBefore);
    SaveScreenshot(*page, "data_page_out_of_date.png");

    positions.positions.clear();
    page->Account().OnPositionUpdate(positions);
    EXPECT_EQ(page->PositionList().GetItemCount(), 0);
    EXPECT_TRUE(line->isHidden());
    EXPECT_EQ(page->PositionList().geometry(), listBefore);
}

// "Display" loads the account typed as it stands: no nick name look-up and no broadcast (the
// keystrokes were broadcast as typed).
TEST_F(DataPage, DisplayLoadsTheTypedAccountWithoutLookUpOrBroadcast) {
    agent.accounts[L"AB"] = L"AB";
    settings.getAccountQuickSearchTable().add(L"BOB", L"AB", L"");
    QTest::keyClicks(page->AccountCombo().lineEdit(), "bob");
    bridge.accountsChanged.clear();
    Click(*page, MarketDataPage::kDisplayAccount);
    EXPECT_TRUE(bridge.accountsChanged.empty());
    EXPECT_EQ(page->AccountCombo().currentText(), QStringLiteral("BOB"));
    ASSERT_EQ(presenter.presenter.shown.size(), 1u);
    EXPECT_EQ(presenter.presenter.shown[0], L"Can not find account number");
    EXPECT_EQ(agent.Count(L"queryAssets"), 0);

    page->AccountCombo().lineEdit()->selectAll();
    QTest::keyClicks(page->AccountCombo().lineEdit(), "ab");
    bridge.accountsChanged.clear();
    Click(*page, MarketDataPage::kDisplayAccount);
    EXPECT_TRUE(bridge.accountsChanged.empty());
    EXPECT_EQ(agent.Count(L"queryAssets AB 111 312"), 1);
}

// Another window's account in the box (the broadcast): the page asks for that account's
// figures at once and drops the last account's, or shows nothing for a text that names no
// account. The page's own typing is broadcast but loads nothing until Enter or "Display".
TEST_F(DataPage, AnotherWindowsAccountLoadsItsFiguresAndOwnTypingWaits) {
    agent.accounts[L"A12345"] = L"A12345";
    agent.accounts[L"B67890"] = L"B67890";
    bridge.broadcastAccountChanged(L"A12345");
    EXPECT_EQ(page->AccountCombo().currentText(), QStringLiteral("A12345"));
    EXPECT_EQ(agent.Count(L"queryAssets A12345 111 312"), 1);
    const PositionResultRecord positions =
        PagePositions(L"A12345", {Position(L"HSIZ6", L"HSI", 2, 1.0)});
    page->Account().OnPositionUpdate(positions);
    BalanceRecord hkd;
    hkd.currency = L"HKD";
    hkd.cashBalance = 1025000;
    const BalanceResultRecord balances = PageBalances(L"A12345", {hkd});
    page->Account().OnBalanceUpdate(balances);
    CListCtrlEx& list = page->PositionList();
    CListCtrlEx& cells = *page->EquityGrid().CellList();
    ASSERT_EQ(list.GetItemCount(), 1);
    ASSERT_EQ(cells.GetItemText(2, 0), L"1,025,000");

    bridge.broadcastAccountChanged(L"B67890");
    EXPECT_EQ(page->AccountCombo().currentText(), QStringLiteral("B67890"));
    EXPECT_EQ(agent.Count(L"queryAssets B67890 111 312"), 1);
    EXPECT_EQ(list.GetItemCount(), 0);
    EXPECT_EQ(cells.GetItemText(2, 0), L"");
    // A12345's answers coming late are not shown under B67890.
    page->Account().OnPositionUpdate(positions);
    page->Account().OnBalanceUpdate(balances);
    EXPECT_EQ(list.GetItemCount(), 0);
    EXPECT_EQ(cells.GetItemText(2, 0), L"");
    SaveScreenshot(*page, "data_page_other_account.png");

    bridge.broadcastAccountChanged(L"B6789");
    EXPECT_EQ(page->Account().CurrentAccount(), L"");
    EXPECT_EQ(agent.Count(L"queryAssets"), 2);

    page->AccountCombo().lineEdit()->selectAll();
    QTest::keyClicks(page->AccountCombo().lineEdit(), "a12345");
    EXPECT_EQ(bridge.accountsChanged.back(), L"A12345");
    EXPECT_EQ(page->Account().CurrentAccount(), L"");
    EXPECT_EQ(agent.Count(L"queryAssets"), 2);
}

// Typed, then Enter in the account box: a known account is loaded and broadcast (typed, then
// settled); one the agent does not know is told and goes to no window, its keystrokes neither:
// the main panel's order entry would take them.
TEST_F(DataPage, EnterBroadcastsOnlyAnAccountThatIsKnown) {
    agent.accounts[L"AB"] = L"AB";
    const struct {
        const char* typed;
        std::vector<std::wstring> broadcast;
        std::vector<std::wstring> told;
    } cases[] = {{"zzz9", {}, {L"Can not find account number"}}, {"ab", {L"AB", L"AB"}, {}}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.typed);
        QLineEdit& edit = *page->AccountCombo().lineEdit();
        edit.selectAll();
        bridge.accountsChanged.clear();
        presenter.presenter.shown.clear();
        QTest::keyClicks(&edit, c.typed);
        QTest::keyClick(&edit, Qt::Key_Return);
        EXPECT_EQ(bridge.accountsChanged, c.broadcast);
        EXPECT_EQ(presenter.presenter.shown, c.told);
    }
    EXPECT_EQ(agent.Count(L"queryAssets AB 111 312"), 1);
}

// The equity grid's currency combo takes Enter and Escape itself, before the page's keys.
TEST_F(DataPage, TheCurrencyComboTakesEnterAndEscape) {
    page->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(page.get()));
    agent.accounts[L"AB"] = L"AB";
    QTest::keyClicks(page->AccountCombo().lineEdit(), "ab");
    Click(*page, MarketDataPage::kDisplayAccount);
    BalanceRecord hkd;
    hkd.currency = L"HKD";
    BalanceRecord usd;
    usd.currency = L"USD";
    page->Account().OnBalanceUpdate(PageBalances(L"AB", {hkd, usd}));
    CListCtrlEx& cells = *page->EquityGrid().CellList();
    const auto open = [&] {
        ClickCell(cells, 6, 0);
        if (cells.OpenEditor() != EditorKind::ComboList) {
            ASSERT_TRUE(cells.BeginCellEdit(6, 0));
        }
        ASSERT_TRUE(cells.ComboList()->isVisible());
    };
    open();
    QComboBox* combo = cells.ComboList();
    QTest::keyClick(combo, Qt::Key_Escape);
    EXPECT_FALSE(combo->isVisible());
    EXPECT_EQ(page->Account().SelectedCurrency(), L"HKD");

    open();
    combo->setCurrentIndex(combo->findText(QStringLiteral("USD")));
    QTest::keyClick(combo, Qt::Key_Return);
    EXPECT_FALSE(combo->isVisible());
    EXPECT_EQ(page->Account().SelectedCurrency(), L"USD");
    EXPECT_EQ(agent.Count(L"queryAssets AB 101 312"), 1);
}

// The account box lists the quick-search accounts sorted and in capitals; what the user typed
// is what Enter sees, and leaving the box picks nothing.
TEST_F(DataPage, TheAccountBoxIsSortedCapitalsTakingWhatIsTyped) {
    for (const wchar_t* id : kDrillAccounts)
        settings.getAccountQuickSearchTable().add(L"", id, L"");
    bridge.broadcastSettingsChanged(static_cast<int>(kSettingsChangedAccounts));
    ExpectAccountBox(page->AccountCombo(), *Child<QCheckBox>(*page, MarketDataPage::kDayTradeOnly),
                     true);
}

// ---- the depth window -------------------------------------------------------------------

TEST(DepthWindow, ShowsTypedContractsMarksMiniIndexHandsPricesAndRestores) {
    TestApp();
    LoadSubstituteFonts();
    ScopedPresenter presenter;
    FakeMarketAgent agent;
    FakeBridge bridge;
    UIMetrics metrics;
    ContractRecord hsi;
    hsi.code = L"HSIZ4";
    hsi.productCode = L"HSI";
    hsi.local = true;
    hsi.displayName = L"HSI Dec 24";
    agent.contracts[L"HSIZ4"] = hsi;
    ContractRecord mhi = hsi;
    mhi.code = L"MHIZ4";
    mhi.productCode = L"MHI";
    mhi.displayName = L"Mini-HSI Dec 24";
    agent.contracts[L"MHIZ4"] = mhi;

    PriceDepth5Frm window(agent, bridge, metrics, nullptr, 1);
    window.Initialize();
    EXPECT_EQ(window.windowTitle(), QStringLiteral("5 Price Depth"));
    EXPECT_EQ(window.Rules().Key(), L"PD1");
    EXPECT_TRUE(window.Reopen());
    window.show();

    // Enter in the edit shows the typed code.
    QTest::keyClicks(&window.ContractEdit(), "hsiz4");
    QTest::keyClick(&window.ContractEdit(), Qt::Key_Return);
    EXPECT_TRUE(window.isVisible());
    EXPECT_EQ(agent.Count(L"subscribeContract HSIZ4 PD1"), 1);
    EXPECT_EQ(window.NameLabel().text(), QStringLiteral("HSI Dec 24"));
    auto price = Quote(L"HSIZ4", 1);
    price->previousClose = 24300;
    price->last = 24310;
    price->bidPrices = {{24309, 24308, 24307, 24306, 24305}};
    price->askPrices = {{24311, 24312, 24313, 24314, 24315}};
    price->bidQuantities = {{5, 4, 3, 2, 1}};
    price->askQuantities = {{6, 7, 8, 9, 10}};
    SendPrices(bridge, {price});
    CListCtrlEx& depth = window.DepthList();
    EXPECT_EQ(depth.GetItemText(0, 4), L"24309");
    EXPECT_EQ(depth.GetItemText(0, 7), L"24313");
    EXPECT_EQ(window.InfoList().GetItemText(0, 0), L"24300");
    EXPECT_EQ(CellBackground(window, depth, 0, 1), kQuoteRowShade);
    SaveScreenshot(window, "depth_window.png");

    // "A3" of the price row hands its price as an ask; a quantity hands no price.
    ClickCell(depth, 0, 7);
    ASSERT_EQ(bridge.notices.size(), 2u);
    EXPECT_EQ(bridge.notices[1].text, L"24313");
    EXPECT_EQ(bridge.notices[1].choice, 1);
    ClickCell(depth, 1, 4);
    ASSERT_EQ(bridge.notices.size(), 3u);
    EXPECT_EQ(bridge.notices[2].message, WM_VEXA_MAIN_SELECT_CONTRACT);

    // A mini index future marks the best levels red.
    window.ContractEdit().setText(QStringLiteral("MHIZ4"));
    Click(window, PriceDepth5Frm::kDisplay);
    EXPECT_EQ(depth.GetColumnCaption(4), L"B -M");
    EXPECT_EQ(depth.GetColumnCaption(5), L"A -M");
    EXPECT_EQ(depth.Handler()->GetHeaderTextColor(4), kQuoteBidText);
    SaveScreenshot(window, "depth_window_mini.png");

    // An unknown code is refused with a message and leaves the window empty.
    window.ContractEdit().setText(QStringLiteral("NOPE"));
    Click(window, PriceDepth5Frm::kDisplay);
    ASSERT_EQ(presenter.presenter.shown.size(), 1u);
    EXPECT_EQ(window.NameLabel().text(), QString());

    // Restored at 100,200 with its contract; closing drops the key's subscription.
    SavedWindowRecord record;
    record.valid = true;
    record.rect = {100, 200, 0, 0};
    record.contract = L"HSIZ4";
    window.RestoreLayout(record);
    EXPECT_FALSE(window.NeedsPlacement());
    EXPECT_EQ(window.pos(), QPoint(100, 200));
    EXPECT_EQ(window.ContractEdit().text(), QStringLiteral("HSIZ4"));
    SavedWindowRecord saved;
    window.GetLayout(saved);
    EXPECT_EQ(saved.contract, L"HSIZ4");
    window.close();
    EXPECT_FALSE(window.isVisible());
    EXPECT_TRUE(window.IsClosed());
    EXPECT_EQ(agent.Count(L"unsubscribeContract HSIZ4 PD1"), 1);
    EXPECT_TRUE(window.Reopen());
}

// ---- the "Option" page ------------------------------------------------------------------

ContractRecord Option(wchar_t type, int strike) {
    ContractRecord c;
    c.type = type;
    c.productCode = L"HSI";
    c.year = 2024;
    c.month = 12;
    c.strike = strike;
    c.strikeText = std::to_wstring(strike);
    c.code = L"HSI" + std::to_wstring(strike) + (type == L'C' ? L"L4" : L"X4");
    return c;
}

TEST(OptionPage, ShowsTheChainAroundTheStrikeWithPricesRiskAndClicks) {
    TestApp();
    FixedDateClock today(2024, 12, 2);
    LoadSubstituteFonts();
    FakeMarketAgent agent;
    FakeBridge bridge;
    UIMetrics metrics;
    agent.interestRate = 0.03;
    agent.tradingDates = {{2024, 12, 30}};
    ContractRecord futures;
    futures.code = L"HSIZ4";
    futures.productCode = L"HSI";
    futures.year = 2024;
    futures.month = 12;
    futures.referencePrice = 22010;
    std::vector<ContractRecord> contracts = {futures};
    for (int strike = 21000; strike <= 23000; strike += 200) {
        contracts.push_back(Option(L'C', strike));
        contracts.push_back(Option(L'P', strike));
    }
    agent.productContracts[L"HSI"] = contracts;

    LocalOptionsPage page(agent, bridge, metrics);
    page.CreatePage(QRect(0, 0, 661, 520), nullptr);
    page.show();
    EXPECT_EQ(bridge.masks.at(page.Handle()), kEventPriceUpdate);
    ASSERT_EQ(page.MonthCombo().count(), 1);
    EXPECT_EQ(page.MonthCombo().itemText(0), QStringLiteral("2024/12 "));
    EXPECT_EQ(page.StrikeCombo().currentText(), QStringLiteral("22000"));
    EXPECT_EQ(page.ChainGrid().GetList().GetItemCount(), 0);
    EXPECT_EQ(page.FuturesList().GetItemCount(), 1);

    Click(page, LocalOptionsPage::kShow);
    CListCtrlEx& chain = page.ChainGrid().GetList();
    ASSERT_EQ(chain.GetItemCount(), 11);
    EXPECT_EQ(chain.GetItemText(5, kChainStrikeColumn), L"22000");
    EXPECT_EQ(page.ChainTitle().text(), QStringLiteral("HSI 2024/12 "));
    EXPECT_EQ(agent.Count(L"subscribeContracts OPI HSIZ4"), 1);

    auto underlying = Quote(L"HSIZ4", 1);
    underlying->bid = 22000;
    underlying->ask = 22010;
    underlying->last = 22005;
    auto call = Quote(L"HSI22000L4", 1);
    call->bidPrices[0] = 400;
    call->askPrices[0] = 410;
    call->last = 405;
    call->turnover = 321;
    SendPrices(bridge, {underlying, call});
    EXPECT_EQ(page.FuturesList().GetItemText(0, 6), L"22005");
    EXPECT_EQ(chain.GetItemText(5, 3), L"400");
    EXPECT_EQ(chain.GetItemText(5, 0), L"321");

    // Risk analysis: delta and implied volatility of the held quote at once.
    Choose(page.ViewCombo(), 1);
    EXPECT_EQ(chain.GetColumnCaption(0), L"Delta");
    EXPECT_EQ(chain.GetColumnCaption(11), L"Im.Vol");
    EXPECT_FALSE(chain.GetItemText(5, 0).empty());
    EXPECT_FALSE(chain.GetItemText(5, 1).empty());
    EXPECT_EQ(CellBackground(page, chain, 2, 6), 0xB3E4FFu);
    SaveScreenshot(page, "option_page.png");

    // A call's "Bid" hands the contract and the bid; the strike column nothing.
    ClickCell(chain, 5, 3);
    ASSERT_EQ(bridge.notices.size(), 2u);
    EXPECT_EQ(bridge.notices[0].text, L"HSI22000L4");
    EXPECT_EQ(bridge.notices[1].text, chain.GetItemText(5, 3));
    ClickCell(chain, 5, 6);
    ClickCell(chain, 4, 6);
    EXPECT_EQ(bridge.notices.size(), 2u);
    ClickCell(page.FuturesList(), 0, 5);
    ASSERT_EQ(bridge.notices.size(), 4u);
    EXPECT_EQ(bridge.notices[3].choice, kChoiceBestAsk);

    Click(page, LocalOptionsPage::kClear);
    EXPECT_EQ(chain.GetItemCount(), 0);
    EXPECT_EQ(agent.Count(L"unsubscribeContracts OMI"), 1);
    Click(page, LocalOptionsPage::kClear);
    EXPECT_EQ(agent.Count(L"unsubscribeContracts OMI"), 1);
}

// The page's today follows the clock: a month that ended during the session leaves the list
// the next time a product's months are loaded.
TEST(OptionPage, TheMonthListStartsAtTheClocksMonth) {
    TestApp();
    FakeMarketAgent agent;
    FakeBridge bridge;
    UIMetrics metrics;
    ContractRecord december;
    december.code = L"HSIZ4";
    december.productCode = L"HSI";
    december.year = 2024;
    december.month = 12;
    ContractRecord january = december;
    january.code = L"HSIF5";
    january.year = 2025;
    january.month = 1;
    agent.productContracts[L"HSI"] = {december, january};
    agent.productContracts[L"MHI"] = {december, january};

    LocalOptionsPage page(agent, bridge, metrics);
    {
        FixedDateClock today(2024, 12, 30);
        page.CreatePage(QRect(0, 0, 661, 520), nullptr);
    }
    ASSERT_EQ(page.MonthCombo().count(), 2);
    EXPECT_EQ(page.MonthCombo().itemText(0), QStringLiteral("2024/12 "));

    FixedDateClock nextYear(2025, 1, 2);
    for (int product : {1, 0}) {
        Choose(page.ProductCombo(), product);
        ASSERT_EQ(page.MonthCombo().count(), 1) << product;
        EXPECT_EQ(page.MonthCombo().itemText(0), QStringLiteral("2025/01 "));
    }
}

// ---- the tick window ------------------------------------------------------------------

TEST(TickWindow, RecordsTradesNewestFirstInTheirColoursAndResets) {
    TestApp();
    LoadSubstituteFonts();
    FakeMarketAgent agent;
    FakeBridge bridge;
    UIMetrics metrics;
    agent.defaultSets[1] = {L"HSIZ4", L"HHIZ4"};
    IntradayTickFrm window(agent, bridge, metrics, 100);
    window.Initialize();
    EXPECT_EQ(bridge.masks.at(window.GetSafeHwnd()), kEventPriceUpdate);
    EXPECT_EQ(window.ContractCombo().count(), 2);
    EXPECT_FALSE(window.SelectContract(L"MHIZ4"));
    ASSERT_TRUE(window.SelectContract(L"HHIZ4"));
    EXPECT_EQ(window.windowTitle(), QStringLiteral("All day record HHIZ4"));
    window.show();

    const struct {
        int dayVolume;
        double last, bid, ask;
    } trades[] = {{100, 100, 99, 100}, {100, 101, 99, 100},  {90, 101, 99, 100},
                  {150, 99, 99, 100},  {160, 99.5, 99, 100}, {170, 0, 0, 0}};
    std::uint64_t version = 1;
    for (const auto& t : trades) {
        auto p = Quote(L"HHIZ4", version++);
        p->turnover = t.dayVolume;
        p->last = t.last;
        p->bid = t.bid;
        p->ask = t.ask;
        p->volume = t.dayVolume == 170 ? 0 : 10;
        p->f201 = L"2024-12-02 10:15:0" + std::to_wstring(version);
        SendPrices(bridge, {p});
    }
    CListCtrlEx& list = window.TickList();
    ASSERT_EQ(list.GetItemCount(), 4);
    EXPECT_EQ(list.GetItemText(3, 1), L"100");
    EXPECT_EQ(list.GetItemText(0, 0), L"10:15:07");
    EXPECT_EQ(CellBackground(window, list, 3, 1), 0xFFC8C8u);  // at the ask
    EXPECT_EQ(CellBackground(window, list, 2, 1), 0xC8C8FFu);  // at the bid
    EXPECT_EQ(CellBackground(window, list, 1, 1), 0xFFFFFFu);
    EXPECT_EQ(CellBackground(window, list, 0, 1), 0x00FF7Fu);
    SaveScreenshot(window, "tick_window.png");

    Click(window, IntradayTickFrm::kReset);
    EXPECT_EQ(list.GetItemCount(), 0);
    // Another contract in the combo empties the list but keeps the caption.
    Choose(window.ContractCombo(), 0);
    EXPECT_EQ(window.Rules().Contract(), L"HSIZ4");
    EXPECT_EQ(window.windowTitle(), QStringLiteral("All day record HHIZ4"));
    window.close();
    EXPECT_TRUE(window.Rules().Contract().empty());
    EXPECT_EQ(agent.Count(L"unsubscribeContract HSIZ4 IDT"), 1);
}

TEST(TickWindow, AFailedStoreLeavesAnEmptyWindowAndALogLine) {
    TestApp();
    FakeMarketAgent agent;
    FakeBridge bridge;
    UIMetrics metrics;
    agent.defaultSets[1] = {L"HSIZ4"};
    std::vector<std::wstring> log;
    IntradayTickFrm window(
        agent, bridge, metrics, kTickCapacity, [](std::size_t) { return nullptr; },
        [&log](const std::wstring& line) { log.push_back(line); });
    window.Initialize();
    ASSERT_TRUE(window.SelectContract(L"HSIZ4"));
    auto p = Quote(L"HSIZ4", 2);
    p->turnover = 10;
    SendPrices(bridge, {p});
    EXPECT_EQ(window.TickList().GetItemCount(), 0);
    EXPECT_EQ(log.size(), 1u);
}

// ---- the local watch-list editor --------------------------------------------------------

struct EditorSource : LocalContractSource {
    std::vector<std::wstring> futures = {L"HSIZ4", L"HSIZ4-F5", L"HSIF5"};
    bool queryLocalContracts(int, int, wchar_t kind, const std::wstring& product,
                             std::vector<std::wstring>& codes) override {
        if (kind == L'U') {
            codes = {L"HSIZ4", L"HHIZ4", L"MHIZ4"};
            return true;
        }
        if (product != L"HSI" || kind != L'F') return false;
        codes = futures;
        return true;
    }
    std::wstring displayName(const std::wstring& code) override {
        return code == L"HSIZ4" ? L"HSI Dec 24" : std::wstring();
    }
};

struct ImmediateRunner : window_kit::DialogRunner {
    int runModal(QDialog& dialog) override { return dialog.result(); }
};

TEST(WatchListEditor, MovesCodesShowsIndexesKeepsTheCapAndStores) {
    TestApp();
    LoadSubstituteFonts();
    ScopedPresenter presenter;
    EditorSource source;
    UIMetrics metrics;
    ContractListSet lists;
    lists.getList(3)->push_back(L"HSIF5");
    ContractLocalListDefineFrm editor(source, lists, 3, metrics, 2024, 12);
    editor.show();
    EXPECT_EQ(editor.windowTitle(), QStringLiteral("User Defined Market Data 3"));
    EXPECT_EQ(editor.MonthCombo().currentText(), QStringLiteral("DEC"));
    ASSERT_EQ(editor.LeftList().GetItemCount(), 2);
    EXPECT_EQ(editor.RightList().GetItemText(0, 0), L"HSIF5");

    // The information line names the touched contract, or shows the code.
    ClickCell(editor.LeftList(), 0, 0);
    EXPECT_EQ(editor.InfoLine().text(), QStringLiteral("HSI Dec 24"));
    Click(editor, ContractLocalListDefineFrm::kAdd);
    EXPECT_EQ(editor.Rules().Chosen(), (std::vector<std::wstring>{L"HSIF5", L"HSIZ4"}));
    EXPECT_EQ(editor.LeftList().GetItemCount(), 1);

    // "Show All" puts the two index codes first.
    Click(editor, ContractLocalListDefineFrm::kShowAll);
    ASSERT_EQ(editor.LeftList().GetItemCount(), 4);
    EXPECT_EQ(editor.LeftList().GetItemText(0, 0), L"HSI_INDEX");
    ClickCell(editor.LeftList(), 1, 0);
    EXPECT_EQ(editor.InfoLine().text(), QStringLiteral("HHI_INDEX"));
    QTest::keyClicks(&editor.FilterEdit(), "hh");
    EXPECT_EQ(editor.LeftList().GetItemCount(), 2);
    SaveScreenshot(editor, "watch_list_editor.png");

    // Enter and Escape leave the editor open.
    QTest::keyClick(&editor, Qt::Key_Escape);
    QTest::keyClick(&editor, Qt::Key_Return);
    EXPECT_TRUE(editor.isVisible());

    // The cap: a full list takes no more and says so.
    for (int i = 0; i < 40; ++i) lists.getList(4)->push_back(L"C" + std::to_wstring(i));
    ContractLocalListDefineFrm full(source, lists, 4, metrics, 2024, 12);
    full.LeftList().SetRowSelected(0, true);
    Click(full, ContractLocalListDefineFrm::kAdd);
    EXPECT_EQ(presenter.presenter.shown.size(), 1u);
    EXPECT_EQ(full.Rules().Chosen().size(), 40u);

    // Close stores the chosen codes and ends with OK.
    ImmediateRunner runner;
    window_kit::DialogRunner* previous = window_kit::SetDialogRunner(&runner);
    Click(editor, ContractLocalListDefineFrm::kClose);
    EXPECT_EQ(editor.DoModal(), QDialog::Accepted);
    window_kit::SetDialogRunner(previous);
    EXPECT_EQ(lists.getList(3)->codes(), (std::vector<std::wstring>{L"HSIF5", L"HSIZ4"}));
}

// A single click on a contract selects it, and "Add >" then takes it, with the editor the
// active window: the click on the button moves the focus away from the list first.
TEST(WatchListEditor, ASingleClickPicksTheContractThatAddTakes) {
    TestApp();
    EditorSource source;
    UIMetrics metrics;
    ContractListSet lists;
    ContractLocalListDefineFrm editor(source, lists, 2, metrics, 2024, 12);
    editor.show();
    editor.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&editor));
    ASSERT_EQ(editor.LeftList().GetItemCount(), 3);

    ClickCell(editor.LeftList(), 1, 0);
    EXPECT_TRUE(editor.LeftList().IsRowSelected(1));
    Click(editor, ContractLocalListDefineFrm::kAdd);
    EXPECT_EQ(editor.Rules().Chosen(), (std::vector<std::wstring>{L"HSIZ4-F5"}));
    ASSERT_EQ(editor.RightList().GetItemCount(), 1);

    // The same on the right: one click and "<  Remove".
    ClickCell(editor.RightList(), 0, 0);
    EXPECT_TRUE(editor.RightList().IsRowSelected(0));
    Click(editor, ContractLocalListDefineFrm::kRemove);
    EXPECT_TRUE(editor.Rules().Chosen().empty());
    EXPECT_EQ(editor.LeftList().GetItemCount(), 3);
}

}  // namespace
}  // namespace vexa_test
