// The foreign windows on the offscreen platform, driven through their widgets; screenshots
// under build/<preset>/screenshots/foreign.
#include <QApplication>
#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTabBar>
#include <QTest>
#include <cstring>

#include <gtest/gtest.h>

#include "ApiFakes.h"
#include "BoxDrill.h"
#include "Fakes.h"
#include "ForeignFakes.h"
#include "QtTestApp.h"
#include "gui/common/DesktopServices.h"
#include "gui/common/TabPageMakers.h"
#include "gui/common/UserMessages.h"
#include "gui/common/WindowKit.h"
#include "gui/controls/QtDrawing.h"
#include "gui/foreign/ForeignFuturesPage.h"
#include "gui/foreign/ForeignOptionsPage.h"
#include "gui/foreign/ForeignPositionPage.h"
#include "gui/foreign/OrderDonePositionFrm.h"
#include "gui/services/dialogs/ContractForeignListDefineFrm.h"
#include "gui/settings/UserSettings.h"

namespace vexa_test {
namespace {

using namespace dorvane::vexa::frontend;

// Creates the directory on each call, so a test run on its own can still save. VEXA_SCREENSHOT_DIR
// must be a string literal, because it is joined with "/" at compile time. A failed save is
// recorded against the file name and the test goes on.
void SaveScreenshot(QWidget& widget, const char* name) {
    QDir().mkpath(QStringLiteral(VEXA_SCREENSHOT_DIR));
    const QString path = QStringLiteral(VEXA_SCREENSHOT_DIR "/") + QString::fromLatin1(name);
    EXPECT_TRUE(Grab(widget).save(path)) << name;
}

// One leg of a roll trade as the window reads it. A field left unset is handed out as an absent
// value, which is not the same as zero: the window test depends on both.
class FakeTradeLeg final : public qmx::ZqSharedObjectImplT<api::ITradePosition> {
public:
    Text code;
    std::optional<double> price;
    std::optional<std::int32_t> bid, ask;
    api::OptionalText getContractCode() const override { return code.get(); }
    api::OptionalValue<double> getPrice() const override { return Opt(price); }
    // The two numbers have no names in the interface: number 1 carries the bid and number 2 the
    // ask. Swapping them here would move the quantities to the wrong side without any compile
    // error.
    api::OptionalValue<std::int32_t> getNumber1() const override { return Opt(bid); }
    api::OptionalValue<std::int32_t> getNumber2() const override { return Opt(ask); }
};

// A roll-trade answer with legs.
class FakeRollTradeLegs final : public qmx::ZqSharedObjectImplT<fe::RollTradeInfoResult> {
public:
    Text key;
    std::vector<qmx::ZqSharedPtrT<api::ITradePosition>> legs;
    // Passing nullopt leaves that field absent from the leg. The pointer stored in legs is what
    // keeps the leg alive once the local one goes out of scope.
    void Add(const wchar_t* code, std::optional<double> price, std::optional<std::int32_t> bid,
             std::optional<std::int32_t> ask) {
        auto leg = MakeApi<FakeTradeLeg>();
        leg->code = code;
        leg->price = price;
        leg->bid = bid;
        leg->ask = ask;
        legs.push_back(qmx::ZqSharedPtrT<api::ITradePosition>(leg.Get()));
    }
    api::OptionalText getQueryText() const override { return key.get(); }
    std::uint32_t count() const override { return static_cast<std::uint32_t>(legs.size()); }
    // Follows the interface's error-code style: an index at or past the end returns
    // kErrIndexOutOfRange and leaves out untouched, success returns 0. out is written through
    // directly, so it must point at a real pointer.
    int item(std::uint32_t index, qmx::ZqSharedPtrT<api::ITradePosition>* out) const override {
        if (index >= legs.size()) return api::kErrIndexOutOfRange;
        *out = legs[index];
        return 0;
    }
};

// Starts an empty answer for one query. The key is what a window compares with the text it was
// started with, so it decides which window takes the legs added afterwards.
qmx::ZqSharedPtrT<FakeRollTradeLegs> Legs(const wchar_t* key) {
    auto result = MakeApi<FakeRollTradeLegs>();
    result->key = key;
    return result;
}

// Two windows listen on the same bridge and differ only in the query they started, ORD7 and ORD8.
// One answer is sent to the bridge, so the row counts 3 and 0 show that each window filters by the
// query text.
TEST(ForeignWindows, DonePositionShowsItsOwnOrdersLegsInTheirColours) {
    TestApp();
    LoadSubstituteFonts();
    FakeForeignSource source;
    FakeBridge bridge;
    UIMetrics metrics;
    OrderDonePositionFrm mine(source, bridge, metrics), other(source, bridge, metrics);
    mine.CreateModeless();
    other.CreateModeless();
    mine.StartQueryFor(L"ORD7");
    other.StartQueryFor(L"ORD8");
    EXPECT_EQ(mine.windowTitle(), QStringLiteral("Spread contract detail"));

    auto answer = Legs(L"ORD7");
    // The three legs cover the ways a value can be given: all present with a zero ask, price and
    // bid absent, and both quantities absent.
    answer->Add(L"ESH27", 5012.25, 2, 0);
    answer->Add(L"ESM27", std::nullopt, std::nullopt, 2);
    answer->Add(L"X", 1.0, std::nullopt, std::nullopt);
    // The pointer is cast to the interface before it becomes an integer, because the receiver can
    // only turn the integer back into that type. Casting from the fake class would give a wrong
    // address wherever the interface is not at its start.
    bridge.Send(WM_VEXA_ROLL_TRADE_INFO, 0,
                reinterpret_cast<LParam>(static_cast<const RollTradeInfoResult*>(answer.Get())));
    EXPECT_EQ(mine.List().GetItemCount(), 3);
    EXPECT_EQ(other.List().GetItemCount(), 0);
    EXPECT_EQ(mine.List().GetItemText(0, 1), L"5012.25");
    // An absent price reads "0", while the absent quantity checked on the next line leaves its
    // cell empty.
    EXPECT_EQ(mine.List().GetItemText(1, 1), L"0");
    EXPECT_EQ(mine.List().GetItemText(2, 3), L"");
    mine.show();
    QApplication::processEvents();
    const QImage image = Grab(mine);
    const Rect row0 = mine.List().GetRowRect(0);
    // The row rectangle is in the list viewport's coordinates and the image covers the whole
    // window, so the point is mapped first. Two pixels in from the corner keeps the sample on the
    // row's background, away from its edge.
    const QPoint inRow0 = mine.List().viewport()->mapTo(&mine, QPoint(row0.left + 2, row0.top + 2));
    EXPECT_EQ(PixelOf(image, inRow0.x(), inRow0.y()), 0xC0C0FFu);
    SaveScreenshot(mine, "done_position.png");

    // Closing tells the main view with the window's handle and ends the subscription.
    const WindowHandle handle = mine.GetSafeHwnd();
    mine.close();
    // Fatal on purpose: back() on an empty vector is undefined, so the test must stop here if
    // closing sent no notice.
    ASSERT_FALSE(bridge.notices.empty());
    EXPECT_EQ(bridge.notices.back().message, WM_VEXA_DONE_POSITION_CLOSED);
    EXPECT_EQ(bridge.notices.back().window, handle);
    EXPECT_EQ(bridge.masks.count(handle), 0u);
}

// ---- helpers

template <typename W>
W& Control(QWidget& window, int id) {
    // Finds the child by the object name made from the numeric id and by its type, searching
    // nested children too. The id must belong to a widget of type W or a class derived from it in
    // this window.
    W* w = window.findChild<W*>(window_kit::IdName(id));
    EXPECT_NE(w, nullptr) << id;
    return *w;
}

// click() emits the button's signals directly, without a mouse event, so the focus stays where it
// is; a disabled button ignores it. Events are then processed so that posted work is done before
// the caller checks anything.
void Click(QWidget& window, int id) {
    Control<QPushButton>(window, id).click();
    QApplication::processEvents();
}

// A user's pick in a combo (CBN_SELCHANGE).
void Pick(QComboBox& combo, int index) {
    // QComboBox emits activated for a user's choice but not for setCurrentIndex, so it is emitted
    // by hand. This also means that picking the index already current still runs the page's
    // handler, which the editor's filter case relies on.
    combo.setCurrentIndex(index);
    Q_EMIT combo.activated(index);
    QApplication::processEvents();
}

// The result is in viewport coordinates, so mouse events built from it must be sent to the list's
// viewport and not to the list itself.
QPoint CellCentre(CListCtrlEx& list, int row, int col) {
    const Rect r = list.GetCellRect(row, col);
    return QPoint((r.left + r.right) / 2, (r.top + r.bottom) / 2);
}

void ClickCell(CListCtrlEx& list, int row, int col, bool twice = false) {
    QTest::mouseClick(list.viewport(), Qt::LeftButton, {}, CellCentre(list, row, col));
    // The double-click follows a plain click, as it does with a real mouse, so the list's
    // single-click handling has already run for the same cell when this arrives.
    if (twice) QTest::mouseDClick(list.viewport(), Qt::LeftButton, {}, CellCentre(list, row, col));
    QApplication::processEvents();
}

// Modal dialogs run the test's script instead of an event loop.
struct ScriptedRunner final : window_kit::DialogRunner {
    // May be left empty: the dialog is then shown and its current result returned straight away.
    std::function<void(QDialog&)> script;
    window_kit::DialogRunner* previous;
    // Installing the runner hands back the one in place, and the destructor restores it. Nested
    // runners therefore unwind correctly as long as they are destroyed in reverse order, which
    // local variables are.
    ScriptedRunner() : previous(window_kit::SetDialogRunner(this)) {}
    ~ScriptedRunner() override { window_kit::SetDialogRunner(previous); }
    // show() returns at once and no loop is started, so the script runs inside the call that
    // opened the dialog. The script has to end the dialog itself, by a button or a key; whatever
    // result that leaves is what the opener gets.
    int runModal(QDialog& dialog) override {
        dialog.show();
        QApplication::processEvents();
        if (script) script(dialog);
        return dialog.result();
    }
};

// Stands in for the browser while it is in scope: it keeps the address and reports success, so the
// caller behaves as if the page had opened. The launcher it replaced comes back in the destructor.
struct UrlRecorder final : UrlLauncher {
    std::vector<std::wstring> opened;
    UrlLauncher* previous;
    UrlRecorder() : previous(SetUrlLauncher(this)) {}
    ~UrlRecorder() override { SetUrlLauncher(previous); }
    bool openUrl(const std::wstring& url) override {
        opened.push_back(url);
        return true;
    }
};

// The main view's tab area the pages are made in.
struct TabArea {
    // The application first: a widget needs it.
    bool ready = (TestApp(), LoadSubstituteFonts(), true);
    // Must stay declared after ready, because members are initialised in the order of their
    // declaration.
    QWidget widget;
    TabArea() {
        // The area has to be shown as well as the page: a child widget counts as visible only when
        // its ancestors are, and the tests check isVisible().
        widget.resize(700, 560);
        widget.show();
    }
    QRect rect() const { return QRect(QPoint(0, 0), widget.size()); }
};

// The quote is shared, so a test can change it in place after putting it into an update. The
// version must be raised along with the change, as the hidden-page step does going from 1 to 2.
std::shared_ptr<FakePrice> Quote(const std::wstring& code, std::uint64_t version) {
    auto price = std::make_shared<FakePrice>();
    price->code = code;
    price->version = version;
    return price;
}

// ---- the futures page

TEST(ForeignWindows, FuturesPageListsQuotesAndOpensItsWindows) {
    // Declared first so that it is destroyed last, after the source, the bridge and the other
    // objects that the page is built on.
    TabArea area;
    FakeForeignSource source;
    source.futuresExchanges = {L"CME", L"LME"};
    source.AddContract(Futures(L"CME", L"ESH27"));
    source.AddContract(Futures(L"CME", L"NQH27", L"NQ"));
    source.AddContract(Futures(L"LME", L"LMECA3M", L"_MCU"));
    // The zero for LME matters later: its contracts are listed but the price group is not held,
    // while the CME ones are subscribed.
    source.exchangeValues = {{L"CME", 1}, {L"LME", 0}};
    FakeWatchMarkets markets;
    markets.markets = {L"CME", L"LME"};
    markets.futures = {{L"CME", {L"ESH27", L"NQH27"}}, {L"LME", {L"LMECA3M"}}};
    FakeBridge bridge;
    ContractListSet lists;
    UIMetrics metrics;
    std::vector<std::wstring> opened;
    ForeignFuturesPage::Hooks hooks;
    hooks.openContractInfo = [&](const std::wstring& code) { opened.push_back(code); };
    hooks.calendarHost = L"md.example.com";
    // Owned by the test through a raw pointer and deleted at its end, so that the release of the
    // price group can be checked while the source still exists.
    auto* page = new ForeignFuturesPage(source, markets, bridge, lists, metrics, hooks);
    page->CreatePage(area.rect(), &area.widget);
    page->show();
    auto& caption = Control<QLabel>(*page, ForeignFuturesPage::kCaption);
    auto& priceSwitch = Control<QPushButton>(*page, ForeignFuturesPage::kPriceSwitch);
    EXPECT_EQ(caption.text(), QStringLiteral("Default Market"));
    EXPECT_EQ(priceSwitch.text(), QStringLiteral("Start FF Price"));

    // Nothing loads while prices are off.
    Click(*page, ForeignFuturesPage::kDefaultButton);
    // The button was pressed with prices off, so the list stays empty. Switching prices on then
    // loads the first exchange, CME, without another press.
    EXPECT_EQ(page->List().GetItemCount(), 0);
    Click(*page, ForeignFuturesPage::kPriceSwitch);
    EXPECT_EQ(priceSwitch.text(), QStringLiteral("Stop FF Price"));
    EXPECT_EQ(caption.text(), QStringLiteral("Default Market - CME"));
    ASSERT_EQ(page->List().GetItemCount(), 2);
    // FFM is the group this page holds its subscriptions under. It is expected to name exactly the
    // codes listed, in list order, and to be replaced as a whole when the list changes.
    EXPECT_EQ(source.held[L"FFM"], (std::vector<std::wstring>{L"ESH27", L"NQH27"}));
    EXPECT_EQ(page->List().GetItemText(1, 2), L"NQ name");

    FakeUpdate update;
    auto quote = Quote(L"ESH27", 1);
    quote->last = 12.5;
    quote->bid = 12.0;
    // The time is given without leading zeros to check the formatting: 9:7:0 becomes "09:07", with
    // the date and the seconds dropped. The prices lose trailing zeros in the same way, so 12.0
    // reads "12".
    quote->f201 = L"2024-3-5 9:7:0";
    update.prices[L"ESH27"] = quote;
    bridge.Send(WM_VEXA_PRICE_UPDATE, reinterpret_cast<WParam>(&update));
    EXPECT_EQ(page->List().GetItemText(0, 5), L"12.5");
    EXPECT_EQ(page->List().GetItemText(0, 6), L"12");
    EXPECT_EQ(page->List().GetItemText(0, 12), L"09:07");
    SaveScreenshot(*page, "futures_page.png");

    // While hidden the page keeps the quotes and writes them when shown again.
    bridge.router.sendMessage(PageHandle(*page), WM_VEXA_PAGE_HIDDEN, 0, 0);
    // The same quote object is changed in place and sent again. The cell must stay at 12.5 while
    // hidden and become 13 on the shown message with no further update, which proves that the page
    // kept the newer value.
    quote->version = 2;
    quote->last = 13.0;
    bridge.Send(WM_VEXA_PRICE_UPDATE, reinterpret_cast<WParam>(&update));
    EXPECT_EQ(page->List().GetItemText(0, 5), L"12.5");
    bridge.router.sendMessage(PageHandle(*page), WM_VEXA_PAGE_SHOWN, 0, 0);
    EXPECT_EQ(page->List().GetItemText(0, 5), L"13");

    // A click loads the contract with its last price; a double-click opens its information.
    ClickCell(page->List(), 0, 3);
    // The entries are read by index next, so the test must stop if they are missing. The contract
    // notice comes before the price notice.
    ASSERT_GE(bridge.notices.size(), 2u);
    EXPECT_EQ(bridge.notices[0].message, WM_VEXA_MAIN_SELECT_CONTRACT);
    EXPECT_EQ(bridge.notices[0].text, L"ESH27");
    EXPECT_EQ(bridge.notices[1].message, WM_VEXA_MAIN_SELECT_CONTRACT_PRICE);
    EXPECT_EQ(bridge.notices[1].choice, 18);
    // The earlier single click on row 0 must not have called the hook, and the double-click must
    // call it once although a plain click precedes it. That is why the list of opened codes holds
    // NQH27 alone.
    ClickCell(page->List(), 1, 0, true);
    EXPECT_EQ(opened, (std::vector<std::wstring>{L"NQH27"}));

    // The calendar opens on the configured host.
    UrlRecorder urls;
    Click(*page, ForeignFuturesPage::kCalendarButton);
    EXPECT_EQ(urls.opened,
              (std::vector<std::wstring>{L"https://md.example.com/FF/FFCalendar.asp"}));

    // Another market: a zero exchange value lists without subscribing.
    Pick(Control<QComboBox>(*page, ForeignFuturesPage::kExchangeCombo), 1);
    EXPECT_EQ(page->List().GetItemCount(), 1);
    EXPECT_EQ(caption.text(), QStringLiteral("Default Market - LME"));
    // Uses count() because operator[] on the map would insert an empty group and hide the
    // difference between a released group and one holding nothing.
    EXPECT_EQ(source.held.count(L"FFM"), 0u);

    // "Set" edits watch list 1 in the editor; "Display" shows it.
    ScriptedRunner runner;
    // Runs inside the click on "Set" below. The cast holds because that button opens this editor
    // and no other dialog. Row 1 on the left is NQH27, the second CME future, and Close is what
    // writes the list.
    runner.script = [](QDialog& dialog) {
        auto& editor = static_cast<ContractForeignListDefineFrm&>(dialog);
        editor.LeftList().SetRowSelected(1, true);
        Click(editor, ContractForeignListDefineFrm::kAdd);
        Click(editor, ContractForeignListDefineFrm::kClose);
    };
    Click(*page, ForeignFuturesPage::kSetButton);
    EXPECT_EQ(caption.text(), QStringLiteral("Default 1"));
    // A watch list stores the exchange with the code, "CME/NQH27", while the page shows and
    // subscribes to the bare code "NQH27". The checks after "Display" cover that conversion.
    EXPECT_EQ(lists.getList(1)->codes(), (std::vector<std::wstring>{L"CME/NQH27"}));
    Click(*page, ForeignFuturesPage::kDisplayButton);
    EXPECT_EQ(caption.text(), QStringLiteral("User Defined 1"));
    ASSERT_EQ(page->List().GetItemCount(), 1);
    EXPECT_EQ(page->List().GetItemText(0, 1), L"NQH27");
    EXPECT_EQ(source.held[L"FFM"], (std::vector<std::wstring>{L"NQH27"}));

    // Escape leaves the page as it is.
    QTest::keyClick(page, Qt::Key_Escape);
    EXPECT_TRUE(page->isVisible());

    // Destroying the page releases its group.
    delete page;
    EXPECT_EQ(source.held.count(L"FFM"), 0u);
}

// ---- the options page

struct OptionsPageFixture : ::testing::Test {
    // Kept first so that the area and its widget are the last members destroyed.
    TabArea area;
    FakeForeignSource source;
    FakeBridge bridge;
    UIMetrics metrics;
    // Null until SetUp has made the page; deleting a null pointer does nothing, so TearDown works
    // even if SetUp stopped early.
    ForeignOptionsPage* page = nullptr;

    void SetUp() override {
        source.optionExchanges = {L"CME"};
        source.seriesCodes = {L"LO"};
        source.seriesNames = {L"Crude Oil"};
        // Years and months are given out of order on purpose. The page has to sort them: the year
        // box starts on the earlier year, shown as "25", and 12 ends up as the third month.
        source.years = {2026, 2025};
        source.months = {12, 3, 6};
        source.tradingDates = {{2027, 3, 19}};
        source.underlyings = {Futures(L"CME", L"CLH27", L"CL", 2027, 3)};
        // Makes a call and a put for each of 40 strikes, from 2000 to 3950 in steps of 50, with
        // codes such as C2000 and P2000. The tests work out the expected rows from this spacing.
        for (int i = 0; i < 40; ++i) {
            const double strike = 2000 + 50 * i;
            const std::wstring text = std::to_wstring(static_cast<int>(strike));
            source.options.push_back(Option(L"C" + text, L'C', strike, text));
            source.options.push_back(Option(L"P" + text, L'P', strike, text));
        }
        // The reference price sits on the first option and picks the strike the page starts with,
        // so the strike box reads 3000.
        source.options[0].optionReference = 3000;
        page = new ForeignOptionsPage(source, bridge, metrics);
        page->CreatePage(area.rect(), &area.widget);
        page->show();
        QApplication::processEvents();
    }
    // The page goes before the bridge it unsubscribes from.
    void TearDown() override { delete page; }
};

TEST_F(OptionsPageFixture, SelectorsShowAndQuotes) {
    EXPECT_EQ(Control<QComboBox>(*page, ForeignOptionsPage::kYearCombo).currentText(),
              QStringLiteral("25"));
    auto& months = Control<QComboBox>(*page, ForeignOptionsPage::kMonthCombo);
    ASSERT_EQ(months.count(), 3);
    EXPECT_EQ(months.itemText(2), QStringLiteral("12"));
    auto& strikes = Control<QComboBox>(*page, ForeignOptionsPage::kStrikeCombo);
    EXPECT_EQ(strikes.currentText(), QStringLiteral("3000"));

    Click(*page, ForeignOptionsPage::kShowButton);
    CListCtrlEx& grid = page->Grid().GetList();
    // Only a stretch of the 40 strikes around the chosen one is shown. Row 0 is 2550 and each row
    // adds 50, so 3000 is row 9, with nine rows before it and eight after, ending at 3400. Row 5
    // is 2800, the row the quotes below go to.
    ASSERT_EQ(grid.GetItemCount(), 18);
    EXPECT_EQ(grid.GetItemText(0, 6), L"2550");
    // The underlying is held under a separate group whose key comes from the rules, so the test
    // asks for it and does not spell it out.
    const std::wstring underlyingKey = page->Rules().UnderlyingKey();
    EXPECT_EQ(source.held[underlyingKey], (std::vector<std::wstring>{L"CLH27"}));

    FakeUpdate update;
    auto put = Quote(L"P2800", 1);  // row 5's put: ids 11 and 12
    // The two sides test when a zero is shown. The bid has a price of 1.5 and a zero quantity,
    // which reads "0"; on the ask side both the price and the quantity are zero.
    put->bidPrices[0] = 1.5;
    put->bidQuantities[0] = 0;
    put->askPrices[0] = 0.0;
    put->askQuantities[0] = 0;
    put->last = 1.25;
    put->turnover = 7;
    update.prices[L"P2800"] = put;
    auto futures = Quote(L"CLH27", 1);
    futures->bid = 2899.5;
    futures->ask = 2900.5;
    futures->last = 2900.0;
    update.prices[L"CLH27"] = futures;
    bridge.Send(WM_VEXA_PRICE_UPDATE, reinterpret_cast<WParam>(&update));
    // Columns 7 to 12 belong to the put and column 6 is the strike. Here 7 is the bid quantity, 8
    // the bid price, 11 the last price and 12 the turnover.
    EXPECT_EQ(grid.GetItemText(5, 7), L"0");
    EXPECT_EQ(grid.GetItemText(5, 8), L"1.5");
    EXPECT_EQ(grid.GetItemText(5, 9), L"");  // a zero ask with a zero quantity reads empty
    EXPECT_EQ(grid.GetItemText(5, 11), L"1.25");
    EXPECT_EQ(grid.GetItemText(5, 12), L"7");
    EXPECT_EQ(page->Header().GetItemText(0, 0), L"CLH27");
    EXPECT_EQ(page->Header().GetItemText(0, 6), L"2900");

    // Risk analysis renames the outer columns and rebuilds them from the stored quotes.
    Pick(Control<QComboBox>(*page, ForeignOptionsPage::kViewCombo), 1);
    EXPECT_EQ(grid.GetColumnCaption(0), L"Delta");
    EXPECT_EQ(grid.GetColumnCaption(11), L"Im.Vol");
    // Column 11 held the last price 1.25 before the view changed. The stored put was given no
    // volatility, so the cell must become empty and not keep the old number under the new caption.
    EXPECT_EQ(grid.GetItemText(5, 11), L"");
    SaveScreenshot(*page, "options_page.png");

    // A click on a put's bid loads the put with the clicked price.
    bridge.notices.clear();
    ClickCell(grid, 5, 8);
    ASSERT_EQ(bridge.notices.size(), 2u);
    EXPECT_EQ(bridge.notices[0].text, L"P2800");
    EXPECT_EQ(bridge.notices[1].text, L"1.5");
    EXPECT_EQ(bridge.notices[1].choice, 0);

    Click(*page, ForeignOptionsPage::kClearButton);
    EXPECT_EQ(grid.GetItemCount(), 0);
    // Clearing gives up the underlying's group as well as the options' ones, so the map itself
    // must be empty and not just hold empty groups.
    EXPECT_TRUE(source.held.empty());
    EXPECT_EQ(page->Header().GetItemText(0, 0), L"");
}

// The captions are labels laid over groups of columns, so they have to be moved and resized
// whenever a column changes. The test compares them with cell rectangles before and after widening
// one column.
TEST_F(OptionsPageFixture, GroupCaptionsFollowColumnResizes) {
    Click(*page, ForeignOptionsPage::kShowButton);
    CSortedListCtrl& grid = page->Grid();
    ASSERT_EQ(grid.GroupCaptions().size(), 2u);
    QLabel* calls = grid.GroupCaptions()[0];
    QLabel* puts = grid.GroupCaptions()[1];
    EXPECT_EQ(calls->text(), QStringLiteral("Call Options"));
    EXPECT_EQ(puts->text(), QStringLiteral("Put Options"));
    // Each caption spans its six columns and shows its whole text.
    const auto span = [&](int first, int last) {
        // Measured on row 0, so the grid must have been filled first. For the calls it runs from
        // the left edge of column 0 to the right edge of column 5; column 6, the strike, belongs
        // to neither caption.
        const Rect a = grid.GetList().GetCellRect(0, first);
        const Rect b = grid.GetList().GetCellRect(0, last);
        return b.right - a.left;
    };
    EXPECT_NEAR(calls->width(), span(0, 5), 2);
    EXPECT_NEAR(puts->width(), span(7, 12), 2);
    EXPECT_GE(calls->width(), calls->fontMetrics().horizontalAdvance(calls->text()));
    // Remembered before the resize. Column 0 lies under the calls, so widening it by 40 makes the
    // calls caption 40 wider and moves the puts caption 40 to the right.
    const int putsLeft = puts->x();
    grid.GetList().SetColumnWidth(0, grid.GetList().GetColumnWidth(0) + 40);
    QApplication::processEvents();
    EXPECT_NEAR(calls->width(), span(0, 5), 2);
    EXPECT_NEAR(puts->x(), putsLeft + 40, 2);
    SaveScreenshot(*page, "options_page_resized.png");
}

// ---- the positions page

TEST(ForeignWindows, PositionPageRelaysTheAccountAndShowsTheSummary) {
    TabArea area;
    FakeForeignSource source;
    // The key is the account as typed; the value gives its foreign account, whether the typed one
    // is local, and a type. Here the account is already a foreign one and maps to itself.
    source.accounts[L"F100"] = {L"F100", false, L"P"};
    source.AddContract(Futures(L"CME", L"ESH27"));
    FakeBridge bridge;
    AccountQuickSearchTable quickSearch;
    UIMetrics metrics;
    ScopedPresenter messages;
    int marginCalls = 0;
    ForeignPositionPage::Hooks hooks;
    hooks.showMarginCallList = [&] { ++marginCalls; };
    hooks.pickAccount = [] { return std::optional<std::wstring>(L"F100"); };
    auto* page = new ForeignPositionPage(source, bridge, quickSearch, metrics, hooks);
    page->CreatePage(area.rect(), &area.widget);
    page->show();
    QApplication::processEvents();
    ForeignPositionSubPage& futures = page->SubPage(0);
    ForeignPositionSubPage& options = page->SubPage(1);
    EXPECT_TRUE(futures.isVisible());
    EXPECT_FALSE(options.isVisible());
    EXPECT_EQ(page->AllowanceLine().text(), QStringLiteral("HKD"));

    // Typing broadcasts, upper-cased, the keystroke that names an account; the foreign account
    // colours the label.
    QTest::keyClicks(futures.AccountBox().lineEdit(), QStringLiteral("f100"));
    EXPECT_EQ(bridge.accountsChanged, (std::vector<std::wstring>{L"F100"}));
    EXPECT_EQ(futures.Rules().AccountColour(), kAccountColourViolet);
    EXPECT_TRUE(futures.AccountLabel().autoFillBackground());

    // "Display" asks once; the other sub-page follows without asking.
    Click(futures, 1468);
    EXPECT_EQ(source.Count(L"queryAssets"), 1);
    EXPECT_EQ(bridge.accountsChanged.size(), 1u);  // "Display" broadcasts nothing more
    EXPECT_EQ(options.AccountBox().currentText(), QStringLiteral("F100"));
    EXPECT_EQ(options.Rules().Account(), L"F100");
    // The allowance line changes with each step: "HKD" at first, "HKD:" once an account is asked
    // for, "HKD" with two tabs after a balance without figures, and the full text when the
    // allowance and the multiple are known.
    EXPECT_EQ(page->AllowanceLine().text(), QStringLiteral("HKD:"));

    // The answers: positions through the sub-page, the equity through the container.
    PositionAnswer answer;
    answer.tag = kForeignPositionTag;
    answer.futures = true;
    answer.account = L"F100";
    // This position has no month or year text, and row 0 must then show "Intra" and "-" in columns
    // 3 and 4. The second one has both, and its profit of 1.5 is checked in row 1, so the rows
    // follow the order of the answer.
    ForeignPosition lme;
    lme.contractCode = L"LMECA3M";
    lme.exchange = L"LME";
    lme.displayCode = L"CA3M";
    lme.net = 2;
    ForeignPosition es;
    es.contractCode = L"ESH27";
    es.exchange = L"CME";
    es.displayCode = L"ESH27";
    es.monthText = L"3";
    es.yearText = L"2027";
    es.net = -1;
    es.profitLoss = 1.5;
    answer.positions = {lme, es};
    futures.Rules().OnPositionAnswer(answer);
    ASSERT_EQ(futures.List().GetItemCount(), 2);
    EXPECT_EQ(futures.List().GetItemText(0, 3), L"Intra");
    EXPECT_EQ(futures.List().GetItemText(0, 4), L"-");
    EXPECT_EQ(futures.List().GetItemText(1, 11), L"1.5");

    // This answer goes through the bridge as a message, to show that the container listens for
    // balances. The one with currency lines is given to the rules directly.
    auto balance = MakeApi<FakeBalanceResult>();
    balance->local = false;
    balance->cookie = kForeignPositionTag;
    balance->account = L"F100";
    bridge.Send(WM_VEXA_BALANCE_UPDATE,
                reinterpret_cast<WParam>(static_cast<const BalanceQueryResult*>(balance.Get())));
    EXPECT_EQ(page->AllowanceLine().text(), QStringLiteral("HKD\t\t"));
    BalanceAnswer lines;
    lines.tag = kForeignPositionTag;
    lines.account = L"F100";
    lines.allowance = 1234567.5;
    lines.multiple = 5;
    // BASE_HKD is put in the middle on purpose: the summary must move it to the last row, index 2,
    // behind the single currencies.
    for (const wchar_t* currency : {L"USD", L"BASE_HKD", L"JPY"}) {
        BalanceLine line;
        line.currency = currency;
        line.equity = 1000.0;
        lines.lines.push_back(line);
    }
    page->Rules().OnBalanceAnswer(lines);
    ASSERT_EQ(page->Summary().GetItemCount(), 3);
    EXPECT_EQ(page->Summary().GetItemText(2, 0), L"BASE_HKD");
    EXPECT_EQ(page->Summary().GetItemText(0, 3), L"1,000.00");
    EXPECT_EQ(page->AllowanceLine().text(), QStringLiteral("HKD:1,234,567.50\t 5X"));
    SaveScreenshot(*page, "positions_page.png");

    // The tabs switch the sub-pages; "Hide" hides and shows the summary.
    page->Tabs().setCurrentIndex(1);
    QApplication::processEvents();
    EXPECT_FALSE(futures.isVisible());
    EXPECT_TRUE(options.isVisible());
    Click(*page, ForeignPositionPage::kHideButton);
    EXPECT_FALSE(page->Summary().isVisible());
    EXPECT_FALSE(page->AllowanceLine().isVisible());
    Click(*page, ForeignPositionPage::kHideButton);
    EXPECT_TRUE(page->Summary().isVisible());
    Click(*page, ForeignPositionPage::kMarginCallButton);
    EXPECT_EQ(marginCalls, 1);

    // "S" broadcasts the picked account; Enter on an unknown account tells the user.
    bridge.accountsChanged.clear();
    Click(options, 1466);
    EXPECT_EQ(bridge.accountsChanged, (std::vector<std::wstring>{L"F100"}));
    options.AccountBox().lineEdit()->setText(QStringLiteral("NOPE"));
    // QLineEdit::setText does not emit textEdited as typing does, so the rules are told about the
    // new text by hand before Enter is pressed.
    options.Rules().OnEditChange(L"NOPE");
    QTest::keyClick(options.AccountBox().lineEdit(), Qt::Key_Return);
    ASSERT_FALSE(messages.presenter.shown.empty());
    EXPECT_EQ(messages.presenter.shown.back(), L"Can not find account number");
    delete page;
}

// The "FF Positions" page shown in a tab area over a fake source, which the test fills first.
struct PositionsPageRig {
    // The destructor body deletes the page before any member is destroyed, so the page can still
    // unsubscribe from the bridge. The area comes first here and is therefore destroyed last.
    TabArea area;
    FakeForeignSource source;
    FakeBridge bridge;
    AccountQuickSearchTable quickSearch;
    UIMetrics metrics;
    ScopedPresenter messages;
    ForeignPositionPage* page = nullptr;
    // Fill the source before calling this, and call it once per rig: each call makes a new page,
    // and the destructor deletes the one made last.
    ForeignPositionPage& Open() {
        page = new ForeignPositionPage(source, bridge, quickSearch, metrics, {});
        page->CreatePage(area.rect(), &area.widget);
        page->show();
        QApplication::processEvents();
        return *page;
    }
    ~PositionsPageRig() { delete page; }
};

// An account another window broadcast goes into both sub-pages' boxes as its foreign account and
// is asked for once; its answers fill both lists and the summary.
TEST(ForeignWindows, PositionPageShowsTheAccountAnotherWindowNames) {
    PositionsPageRig rig;
    FakeForeignSource& source = rig.source;
    FakeBridge& bridge = rig.bridge;
    source.accounts[L"F012345"] = {L"F012345", false, L"CASH"};
    // A local account that stands for the foreign account F012345. The broadcast names this one,
    // and the page has to replace it with the foreign one before it shows or asks for anything.
    source.accounts[L"A12345"] = {L"F012345", true, L""};
    ForeignPositionPage* page = &rig.Open();
    ForeignPositionSubPage& futures = page->SubPage(0);
    ForeignPositionSubPage& options = page->SubPage(1);

    bridge.broadcastAccountChanged(L"A12345");
    EXPECT_EQ(source.Count(L"queryAssets F012345 339"), 1);
    // The shorter text counts queries for whatever account, so 1 here together with the line above
    // shows that two sub-pages following the same broadcast still make one query.
    EXPECT_EQ(source.Count(L"queryAssets"), 1);
    EXPECT_EQ(futures.AccountBox().currentText(), QStringLiteral("F012345"));
    EXPECT_EQ(options.AccountBox().currentText(), QStringLiteral("F012345"));
    PositionAnswer answer;
    answer.tag = kForeignPositionTag;
    answer.futures = true;
    answer.account = L"F012345";
    ForeignPosition es;
    es.contractCode = es.displayCode = L"ESH27";
    es.exchange = L"CME";
    es.net = 2;
    answer.positions = {es};
    futures.Rules().OnPositionAnswer(answer);
    EXPECT_EQ(futures.List().GetItemCount(), 1);
    BalanceAnswer lines;
    lines.tag = kForeignPositionTag;
    lines.account = L"F012345";
    lines.allowance = 780000;
    BalanceLine usd;
    usd.currency = L"USD";
    lines.lines = {usd};
    page->Rules().OnBalanceAnswer(lines);
    EXPECT_EQ(page->Summary().GetItemCount(), 1);

    // A number that names no account: nothing under it.
    bridge.broadcastAccountChanged(L"B6789");
    EXPECT_EQ(futures.AccountBox().currentText(), QStringLiteral("B6789"));
    EXPECT_EQ(futures.List().GetItemCount(), 0);
    EXPECT_EQ(page->Summary().GetItemCount(), 0);
    EXPECT_EQ(source.Count(L"queryAssets"), 1);
}

// A failed query keeps the option sub-page's rows and the balance summary and shows the line
// that they may be out of date over each list; the next answers (here with no rows) empty both
// and hide the lines.
TEST(ForeignWindows, PositionPageTellsWhileAFailedQueryLeftItsRows) {
    PositionsPageRig rig;
    FakeForeignSource& source = rig.source;
    FakeBridge& bridge = rig.bridge;
    source.accounts[L"F100"] = {L"F100", false, L"CASH"};
    ForeignPositionPage* page = &rig.Open();
    QTest::mouseClick(&page->Tabs(), Qt::LeftButton, {}, page->Tabs().tabRect(1).center());
    ForeignPositionSubPage& options = page->SubPage(1);
    ASSERT_TRUE(options.isVisible());
    QTest::keyClicks(options.AccountBox().lineEdit(), QStringLiteral("F100"));
    Click(options, 1467);
    EXPECT_EQ(source.Count(L"queryAssets F100 339"), 1);

    // The answers as the agent sends them: the option half (the fake's second flag is false)
    // and the equity.
    const auto answer = [&](bool success, bool withRows) {
        auto positions = MakeApi<FakePositionResult>();
        positions->local = false;
        positions->cookie = kForeignPositionTag;
        positions->account = L"F100";
        positions->success = success;
        if (withRows) {
            auto put = MakeApi<FakeApiPosition>();
            put->contractCode = L"LOH27P6000";
            put->netQuantity = 1;
            positions->positions.emplace_back(put.Get());
        }
        bridge.Send(
            WM_VEXA_POSITION_UPDATE,
            reinterpret_cast<WParam>(static_cast<const PositionQueryResult*>(positions.Get())));
        auto balance = MakeApi<FakeBalanceResult>();
        balance->local = false;
        balance->cookie = kForeignPositionTag;
        balance->account = L"F100";
        balance->success = success;
        if (withRows) {
            auto usd = MakeApi<FakeApiBalance>();
            usd->label = L"USD";
            balance->balances.emplace_back(usd.Get());
        }
        bridge.Send(
            WM_VEXA_BALANCE_UPDATE,
            reinterpret_cast<WParam>(static_cast<const BalanceQueryResult*>(balance.Get())));
    };
    // Looks the line up again on each call and returns null if the list has none, so its presence
    // is asserted for both lists before isVisible() is called through it.
    const auto line = [](CListCtrlEx& list) {
        return list.findChild<QLabel*>(window_kit::IdName(window_kit::kOutOfDateLineId));
    };
    ASSERT_NE(line(options.List()), nullptr);
    ASSERT_NE(line(page->Summary()), nullptr);

    answer(true, true);
    EXPECT_EQ(options.List().GetItemCount(), 1);
    EXPECT_EQ(page->Summary().GetItemCount(), 1);
    EXPECT_FALSE(line(options.List())->isVisible());
    EXPECT_FALSE(line(page->Summary())->isVisible());

    // The failed answer carries no rows, so the single row still counted in each list can only be
    // the one from the first answer.
    answer(false, false);
    EXPECT_EQ(options.List().GetItemCount(), 1);
    EXPECT_EQ(page->Summary().GetItemCount(), 1);
    EXPECT_EQ(page->Summary().GetItemText(0, 0), L"USD");
    for (CListCtrlEx* list : {&options.List(), &page->Summary()}) {
        ASSERT_TRUE(line(*list)->isVisible());
        EXPECT_EQ(line(*list)->text(),
                  QStringLiteral("The server did not answer: this list may be out of date."));
        EXPECT_TRUE(list->rect().contains(line(*list)->geometry()));
    }
    SaveScreenshot(*page, "positions_page_out_of_date.png");

    // A good answer with no rows is a real result: the account holds nothing. It must therefore
    // clear what the failed one had to leave.
    answer(true, false);
    EXPECT_EQ(options.List().GetItemCount(), 0);
    EXPECT_EQ(page->Summary().GetItemCount(), 0);
    EXPECT_FALSE(line(options.List())->isVisible());
    EXPECT_FALSE(line(page->Summary())->isVisible());
}

// Each sub-page's account box lists the quick-search accounts sorted and in capitals; typing
// keeps the caret where it stands, what the user typed is what Enter sees, and leaving the box
// picks nothing.
TEST(ForeignWindows, PositionAccountBoxesAreSortedCapitalsTakingWhatIsTyped) {
    TabArea area;
    FakeForeignSource source;
    FakeBridge bridge;
    AccountQuickSearchTable quickSearch;
    for (const wchar_t* id : kDrillAccounts) quickSearch.add(L"", id, L"");
    UIMetrics metrics;
    ScopedPresenter messages;
    auto* page = new ForeignPositionPage(source, bridge, quickSearch, metrics, {});
    page->CreatePage(area.rect(), &area.widget);
    page->show();
    for (int tab = 0; tab < 2; ++tab) {
        SCOPED_TRACE(tab);
        // The box has to be on the visible sub-page before the drill, because keyboard focus goes
        // to visible widgets.
        page->Tabs().setCurrentIndex(tab);
        QApplication::processEvents();
        ForeignPositionSubPage& sub = page->SubPage(tab);
        EXPECT_EQ(sub.AccountBox().objectName(), tab == 0 ? "1471" : "1465");
        ExpectAccountBox(sub.AccountBox(), sub.List(), true);
        const CaretSeen caret = DrillCaret(*sub.AccountBox().lineEdit());
        EXPECT_EQ(caret.text, "AXBC");
        // Position 2 is just behind the X. Rewriting the text in capitals could throw the caret to
        // the end, position 4, and the next letter would then land in the wrong place.
        EXPECT_EQ(caret.caret, 2);
    }
    delete page;
}

// Enter on either sub-page, typed as the keyboard sends it: a nick name (in any case) becomes its
// account in the box, which is broadcast and displayed; an unknown account is told, loads
// nothing and goes to no window, its keystrokes neither.
// A keystroke in a sub-page's A/C box that names an account goes out as typed, half an account
// nowhere; leaving the box with an account the source knows settles on it for the other windows,
// leaving it with one that names none sends nothing. Nothing loads here either way.
TEST(ForeignWindows, PositionLeavingTheAccountBoxSettlesOnAKnownAccount) {
    TabArea area;
    FakeForeignSource source;
    source.accounts[L"A12345"] = {L"F012345", true, L""};
    source.accounts[L"F012345"] = {L"F012345", false, L"CASH"};
    FakeBridge bridge;
    AccountQuickSearchTable quickSearch;
    UIMetrics metrics;
    ScopedPresenter messages;
    auto* page = new ForeignPositionPage(source, bridge, quickSearch, metrics, {});
    page->CreatePage(area.rect(), &area.widget);
    page->show();
    QApplication::processEvents();
    ForeignPositionSubPage& sub = page->SubPage(0);
    // For "a12345" the sixth key completes the account and is sent once; Tab sends it again as
    // settled, which makes 2. "zzz9" names no account at any length, so nothing is sent and its
    // last two fields are not read.
    const struct {
        const char* keys;
        std::size_t sent;  // broadcasts: the keystroke that named it, and one more when left
        LParam last;
        std::wstring lastText;
    } cases[] = {
        // The box shows a local account's foreign id as soon as it is typed whole.
        {"a12345", 2, kAccountSettled, L"F012345"},
        {"zzz9", 0, kAccountTyped, L""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.keys);
        bridge.accountsChanged.clear();
        bridge.accountKinds.clear();
        // Empties what the previous case left in the box. The recorders are cleared before this,
        // so a broadcast caused by the emptying would show up in the count.
        TypeInto(sub.AccountBox(), "");
        // The keys go to the widget that holds the window's focus, as they would from a keyboard,
        // and not to a box picked by the test.
        QWidget* focus = sub.AccountBox().window()->focusWidget();
        if (focus == nullptr) {
            ADD_FAILURE() << "no focus widget";
            // Leaves the loop and not the test, so the page is still deleted below. A fatal
            // assertion would return at once and skip that.
            break;
        }
        QTest::keyClicks(focus, c.keys);
        QTest::keyClick(focus, Qt::Key_Tab);
        EXPECT_FALSE(sub.AccountBox().hasFocus());
        EXPECT_EQ(bridge.accountKinds.size(), c.sent);
        // Nothing was sent, as the "zzz9" case expects; back() on the empty vectors must not be
        // reached.
        if (bridge.accountKinds.empty()) continue;
        EXPECT_EQ(bridge.accountKinds.back(), c.last);
        EXPECT_EQ(bridge.accountsChanged.back(), c.lastText);
    }
    EXPECT_EQ(source.Count(L"queryAssets"), 0);
    delete page;
}

// Covers Enter on both sub-pages, with a nick name the quick-search table knows and with text that
// neither it nor the source knows.
TEST(ForeignWindows, PositionEnterTakesANickNameAndDisplaysItsAccount) {
    struct Case {
        int tab;
        const char* typed;
        const wchar_t* account;  // shown and loaded; empty when refused
    };
    const Case cases[] = {
        {0, "ann", L"A12345"},
        {1, "ann", L"A12345"},
        {0, "zzz9", L""},
        {1, "zzz9", L""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.tab) + " " + c.typed);
        // The page and everything under it are built again for each case, so the counts of
        // queries, broadcasts and messages start from zero.
        TabArea area;
        FakeForeignSource source;
        source.accounts[L"A12345"] = {L"A12345", true, L""};
        FakeBridge bridge;
        AccountQuickSearchTable quickSearch;
        // The nick name comes first and the account second. The source does not know "ann", so the
        // way from it to A12345 leads through this table.
        quickSearch.add(L"ann", L"A12345", L"");
        UIMetrics metrics;
        ScopedPresenter messages;
        auto* page = new ForeignPositionPage(source, bridge, quickSearch, metrics, {});
        page->CreatePage(area.rect(), &area.widget);
        page->show();
        page->Tabs().setCurrentIndex(c.tab);
        QApplication::processEvents();
        ForeignPositionSubPage& sub = page->SubPage(c.tab);
        TypeAndEnterAsTheKeyboardSends(sub.AccountBox(), QString::fromLatin1(c.typed));
        const std::wstring account = c.account;
        // A nick name is no account until Enter has made it one.
        EXPECT_EQ(bridge.accountsChanged.size(), account.empty() ? 0u : 1u);
        if (!account.empty()) {
            EXPECT_EQ(sub.AccountBox().currentText(), QString::fromStdWString(account));
            EXPECT_EQ(sub.Rules().Account(), account);
            EXPECT_EQ(source.Count(L"queryAssets"), 1);
            ASSERT_FALSE(bridge.accountsChanged.empty());
            EXPECT_EQ(bridge.accountsChanged.back(), account);
            EXPECT_TRUE(messages.presenter.shown.empty());
        } else {
            // Refused text stays in the box, in capitals, for the user to correct. The rules keep
            // an empty account, and the exact comparison of the messages shows that the user is
            // told once.
            EXPECT_EQ(sub.AccountBox().currentText(), QString::fromLatin1(c.typed).toUpper());
            EXPECT_EQ(sub.Rules().Account(), L"");
            EXPECT_EQ(source.Count(L"queryAssets"), 0);
            EXPECT_EQ(messages.presenter.shown,
                      std::vector<std::wstring>{L"Can not find account number"});
        }
        delete page;
    }
}

// ---- the watch-list editor

// With the editor the active window, one click picks a future and "Add >" pressed with the
// mouse (the press takes the focus from the list) adds it; the same for "<  Remove".
TEST(ForeignWindows, WatchListEditorMovesTheRowPickedWithOneClick) {
    TestApp();
    FakeWatchMarkets markets;
    markets.markets = {L"CME"};
    markets.futures = {{L"CME", {L"ESH27", L"ESM27"}}};
    ContractListSet lists;
    UIMetrics metrics;
    ContractForeignListDefineFrm editor(markets, lists, 3, metrics);
    editor.show();
    editor.activateWindow();
    // Focus moves between widgets only take effect in an active window. Without this wait the
    // press on the button would not take the focus from the list, which is the situation under
    // test.
    ASSERT_TRUE(QTest::qWaitForWindowActive(&editor));
    const auto press = [&](int id) {
        QTest::mouseClick(&Control<QPushButton>(editor, id), Qt::LeftButton);
    };
    // Row 1 is ESM27, the second CME future. List 3 is empty at the start, so after "Add" it is
    // the single row on the right, which the second half picks and removes.
    ClickCell(editor.LeftList(), 1, 0);
    press(ContractForeignListDefineFrm::kAdd);
    EXPECT_EQ(editor.Rules().Chosen(), (std::vector<std::wstring>{L"CME/ESM27"}));
    ClickCell(editor.RightList(), 0, 0);
    press(ContractForeignListDefineFrm::kRemove);
    EXPECT_TRUE(editor.Rules().Chosen().empty());
}

// Runs the editor modally through a table of scripts and compares two things that are independent
// of each other: the result of the dialog and what the stored list holds afterwards.
TEST(ForeignWindows, WatchListEditorMovesAndCloses) {
    TestApp();
    LoadSubstituteFonts();
    FakeWatchMarkets markets;
    markets.markets = {L"CME", L"LME"};
    markets.futures = {{L"CME", {L"ABC", L"ESH27", L"ESM27", L"NQH27"}}, {L"LME", {L"LMECA3M"}}};
    ContractListSet lists;
    lists.getList(2)->push_back(L"CME/ABC");
    UIMetrics metrics;
    ScopedPresenter messages;
    ScriptedRunner runner;

    // act drives the open editor and must end it; result is what DoModal returns then; stored is
    // the content of watch list 2 afterwards.
    struct Case {
        const char* name;
        std::function<void(ContractForeignListDefineFrm&)> act;
        int result;
        std::vector<std::wstring> stored;
    };
    const Case cases[] = {
        {"double-click adds, Close writes",
         [](ContractForeignListDefineFrm& e) {
             // Row 0 on the left is ESH27 and not ABC, because codes already in the stored list
             // are left out there.
             ClickCell(e.LeftList(), 0, 0, true);
             Click(e, ContractForeignListDefineFrm::kClose);
         },
         kIdOk,
         {L"CME/ABC", L"CME/ESH27"}},
        {"Remove All then Escape writes nothing",
         [](ContractForeignListDefineFrm& e) {
             Click(e, ContractForeignListDefineFrm::kRemoveAll);
             // Still three rows: ABC has left the right-hand list, but it does not come back on
             // the left at once.
             EXPECT_EQ(e.LeftList().GetItemCount(), 3);
             QTest::keyClick(&e, Qt::Key_Escape);
         },
         kIdCancel,
         {L"CME/ABC"}},
        {"Enter ends with OK without writing",
         [](ContractForeignListDefineFrm& e) {
             e.RightList().SetRowSelected(0, true);
             Click(e, ContractForeignListDefineFrm::kRemove);
             // Here the removed row is back in the stored list although the result is OK. Writing
             // belongs to the Close button, so kIdOk alone does not tell the caller that the list
             // changed.
             QTest::keyClick(&e, Qt::Key_Return);
         },
         kIdOk,
         {L"CME/ABC"}},
        {"Close without a move cancels",
         [](ContractForeignListDefineFrm& e) { Click(e, ContractForeignListDefineFrm::kClose); },
         kIdCancel,
         {L"CME/ABC"}},
        {"another market and the filter",
         [](ContractForeignListDefineFrm& e) {
             Control<QLineEdit>(e, ContractForeignListDefineFrm::kFilter).setText("NQ");
             // Market 0 is already selected; picking it again makes the editor list it anew with
             // the filter applied, which leaves NQH27. Under market 1 the only future is LMECA3M,
             // which has no "NQ" in it.
             Pick(Control<QComboBox>(e, ContractForeignListDefineFrm::kMarketCombo), 0);
             // A fatal failure here returns from this lambda and not from the test; the runner
             // then returns the dialog's result and the remaining cases still run.
             ASSERT_EQ(e.LeftList().GetItemCount(), 1);
             EXPECT_EQ(e.LeftList().GetItemText(0, 0), L"CME/NQH27");
             Pick(Control<QComboBox>(e, ContractForeignListDefineFrm::kMarketCombo), 1);
             EXPECT_EQ(e.LeftList().GetItemCount(), 0);
             SaveScreenshot(e, "watch_list_editor.png");
             Click(e, ContractForeignListDefineFrm::kClose);
         },
         kIdCancel,
         {L"CME/ABC"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Put back for each case, since the first one writes a second code into the list.
        lists.getList(2)->clear();
        lists.getList(2)->push_back(L"CME/ABC");
        ContractForeignListDefineFrm editor(markets, lists, 2, metrics);
        EXPECT_EQ(editor.windowTitle(), QStringLiteral("User Defined Market Data 2"));
        EXPECT_EQ(editor.RightList().GetItemCount(), 1);
        EXPECT_EQ(editor.LeftList().GetItemCount(), 3);  // the stored ABC is left out
        // Captures the editor and the case by reference, which is sound because DoModal below runs
        // it within the same turn of the loop.
        runner.script = [&](QDialog&) { c.act(editor); };
        EXPECT_EQ(editor.DoModal(), c.result);
        EXPECT_EQ(lists.getList(2)->codes(), c.stored);
    }

    // The filter types capitals where the caret stands.
    {
        ContractForeignListDefineFrm typed(markets, lists, 2, metrics);
        const CaretSeen caret =
            DrillCaret(Control<QLineEdit>(typed, ContractForeignListDefineFrm::kFilter));
        EXPECT_EQ(caret.text, "AXBC");
        EXPECT_EQ(caret.caret, 2);
    }

    // The list stops at its limit and says so.
    markets.futures[L"CME"].clear();
    // Offers 40 codes, C0 to C39, against an empty list, so that the limit is reached by one press
    // of "Add" with every row selected.
    for (int i = 0; i < 40; ++i) markets.futures[L"CME"].push_back(L"C" + std::to_wstring(i));
    lists.getList(2)->clear();
    ContractForeignListDefineFrm editor(markets, lists, 2, metrics);
    for (int row = 0; row < 40; ++row) editor.LeftList().SetRowSelected(row, true);
    Click(editor, ContractForeignListDefineFrm::kAdd);
    // 32 of the 40 are taken and the other 8 dropped. The count of one message covers the whole
    // test, so it also shows that the user is told once and not for each dropped row, and that the
    // cases above showed none.
    EXPECT_EQ(editor.RightList().GetItemCount(), 32);
    EXPECT_EQ(messages.presenter.shown.size(), 1u);
}

}  // namespace
}  // namespace vexa_test
