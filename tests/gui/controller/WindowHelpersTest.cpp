/*
 * Checks the helpers behind the order entry, the account boxes and the tab pages without real
 * windows. A test puts values into plain in-memory controls and a fake agent, calls one helper and
 * reads the same objects back. The panel hands its controls to the helpers as a set of pointers,
 * and price records and contracts are found in the agent by contract code. The fixtures are built
 * anew for each test, but the steps and table rows inside one test share a panel, so a row starts
 * from what the row before it left unless the loop sets it again. The tab page test works
 * differently: there stub windows log the messages that a router delivers, and the log shows the
 * order of events.
 */
#include <gtest/gtest.h>

#include "Fakes.h"
#include "PopupFakes.h"
#include "gui/common/LocalizedText.h"
#include "gui/common/MessageRouter.h"
#include "gui/services/windowkit/WindowHelpers.h"
#include "gui/settings/UserSettings.h"
#include "tests/gui/kit/FakeAgent.h"
#include "tests/gui/kit/StubWindows.h"

namespace vexa_test {
namespace {

// Plain controls: what the helpers set is what the test reads.
template <typename Base>
struct PlainControl : Base {
    // Controls start visible and enabled, so a test that expects a control to end that way has to
    // switch it off first, or it would pass without the helper doing anything.
    bool visible = true;
    bool enabled = true;
    void ShowWindow(bool show) override { visible = show; }
    bool IsWindowVisible() const override { return visible; }
    void EnableWindow(bool enable) override { enabled = enable; }
    bool IsWindowEnabled() const override { return enabled; }
};
// Setting the text only stores it. No change notice follows, so a helper that writes a price sets
// off nothing else here.
struct PlainText : PlainControl<TextWindowControl> {
    std::wstring text;
    std::wstring GetWindowText() const override { return text; }
    void SetWindowText(const std::wstring& t) override { text = t; }
};
struct PlainCheck : PlainControl<CheckBoxControl> {
    bool checked = false;
    bool GetCheck() const override { return checked; }
    void SetCheck(bool c) override { checked = c; }
};
// Text and selection are independent here: SetCurSel does not change the text and SetWindowText
// does not clear the selection. Tests that need a certain pair set both themselves.
struct PlainCombo : PlainControl<ComboBoxControl> {
    std::vector<std::wstring> items;
    std::wstring text;
    int selected = -1;
    std::wstring GetWindowText() const override { return text; }
    void SetWindowText(const std::wstring& t) override { text = t; }
    // Drops the items and the selection but leaves the text as it was. The selection goes to -1
    // because an index into the old list would mean nothing in the next one.
    void ResetContent() override {
        items.clear();
        selected = -1;
    }
    void AddString(const std::wstring& t) override { items.push_back(t); }
    // The index must lie between 0 and the count; there is no check, and -1 does not mean "append"
    // here.
    void InsertString(int i, const std::wstring& t) override { items.insert(items.begin() + i, t); }
    int GetCount() const override { return static_cast<int>(items.size()); }
    int GetCurSel() const override { return selected; }
    void SetCurSel(int i) override { selected = i; }
    // With no selection the index is -1, which the cast turns into a huge number, so at() throws
    // instead of reading outside the list.
    std::wstring GetLBText(int i) const override { return items.at(static_cast<std::size_t>(i)); }
};
using PlainWindow = PlainControl<WindowControl>;

// Owns one control for each order-entry field. The pointers from fields() are good only as long as
// the panel lives.
struct Panel {
    PlainText priceCaption, contract, price, quantity, limitPrice, markupValue;
    PlainWindow typeCaption, limitCaption, limitSpin;
    PlainCombo type;
    PlainCheck markupBy, auctionOrder, tPlusOne, advisory;
    OrderEntryFields fields() {
        // The order here must follow the members of OrderEntryFields. Swapping two text controls,
        // say price and quantity, would still compile and make the helpers write to the wrong box.
        return {&priceCaption, &contract,     &price,        &quantity,  &limitPrice,
                &typeCaption,  &type,         &limitCaption, &limitSpin, &markupBy,
                &markupValue,  &auctionOrder, &tPlusOne,     &advisory};
    }
};

// An order type as an exchange lists it. The name is handed out in the letter case it was given,
// whatever the argument, so capitals seen in the combo come from the helper.
class OrderTypeFake final : public qmx::ZqSharedObjectImplT<api::IOrderType> {
public:
    std::optional<std::int32_t> id;
    std::wstring name;
    api::OptionalValue<std::int32_t> getId() const override { return Opt(id); }
    api::OptionalText getName(std::int32_t) const override { return {name.c_str(), 1}; }
};

// Files a price record under the contract code and returns the same record, so a test can fill in
// or change prices after the agent already has it. A second call for the same code replaces the
// first record.
qmx::ZqSharedPtrT<FakeApiPrice> AddPrice(FakeAgent& agent, const std::wstring& code) {
    auto price = MakeApi<FakeApiPrice>();
    price->code = code;
    agent.prices[code] = As<api::IMarketDataPriceDetail>(price);
    return price;
}

class Helpers : public ::testing::Test {
protected:
    // The expected captions and messages, such as "PRICE", are the English ones, so the language
    // is fixed before each test body runs.
    Helpers() { SetLanguage(kLanguageEnglish); }
    ScopedPresenter messages;
    qmx::ZqSharedPtrT<FakeAgent> agent = MakeApi<FakeAgent>();
    UserSettings settings;
    Panel panel;
    OrderTypeMap orderTypes;
};

// ---- prices the user picks

TEST_F(Helpers, APickedOrMarketPriceGetsTheMarkupOfItsSide) {
    // Bid, ask and last are all 100, so a result can differ from 100 only through the markup of 3:
    // the bid side and the last price give 100 + 3 = 103, the ask side 100 - 3 = 97.
    auto price = AddPrice(*agent, L"HSIZ4");
    price->bidPrices[0] = 100;
    price->askPrices[0] = 100;
    price->last = 100;
    AddPrice(*agent, L"EMPTY");  // a record without prices
    struct Case {
        const wchar_t* text;
        int choice;
        bool ao, markup;
        const wchar_t* expected;
    };
    // The text is either the picked price itself (choices 0 and 1) or a contract code whose record
    // is looked up (2, 17 and 18). Auction order wins over both kinds. "0" and blank are different
    // answers: "0" when there is no record or no number, blank when the record exists but lacks
    // that price, with or without markup.
    const Case cases[] = {
        {L"100", 0, false, true, L"103"},  // a bid cell
        {L"100", 1, false, true, L"97"},   // an ask cell
        {L"100", 0, false, false, L"100"},
        {L"HSIZ4", 17, false, true, L"103"},  // best bid
        {L"HSIZ4", 18, false, true, L"103"},  // last price
        {L"HSIZ4", 2, false, true, L"97"},    // best ask
        {L"HSIZ4", 2, false, false, L"100"},
        {L"100", 0, true, true, L"0"},  // auction order: always "0"
        {L"HSIZ4", 18, true, false, L"0"},
        {L"abc", 0, false, true, L"0"},    // a picked text that is no number
        {L"NONE", 17, false, true, L"0"},  // no price record
        {L"EMPTY", 18, false, true, L""},  // a record without that price: blank
        {L"EMPTY", 17, false, false, L""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.choice << " " << c.ao << c.markup);
        EXPECT_EQ(PriceChoiceText(agent.Get(), c.text, c.choice, c.ao, c.markup, 3), c.expected);
    }
}

TEST_F(Helpers, PickedPricesReachTheOrderEntryOnlyForTheQuotedContract) {
    auto a = As<api::IContract>(agent->AddContract(L"HSIZ4"));
    auto b = As<api::IContract>(agent->AddContract(L"MHIZ4"));
    const qmx::ZqSharedPtrT<api::IContract> none;
    // The two arguments are not interchangeable. An empty second contract is refused even when the
    // first is empty too, while an empty first one accepts a contract; with both present they must
    // be the same.
    EXPECT_FALSE(AcceptsPickedPrice(a, none));
    EXPECT_FALSE(AcceptsPickedPrice(none, none));
    EXPECT_TRUE(AcceptsPickedPrice(none, a));
    EXPECT_TRUE(AcceptsPickedPrice(a, a));
    EXPECT_FALSE(AcceptsPickedPrice(a, b));
}

TEST_F(Helpers, TheLastPriceFillsThePriceUnlessAuctionOrderOrNoPrice) {
    // The contract box supplies the code for the price lookup, so it has to be filled before the
    // helper is called.
    panel.contract.text = L"HSIZ4";
    FillPriceWithLast(agent.Get(), panel.fields());
    EXPECT_EQ(panel.price.text, L"0");  // no record
    auto price = AddPrice(*agent, L"HSIZ4");
    FillPriceWithLast(agent.Get(), panel.fields());
    // Unlike PriceChoiceText, which answers blank for a record without the price, this helper
    // writes "0".
    EXPECT_EQ(panel.price.text, L"0");  // no last price
    price->last = 23456.5;
    FillPriceWithLast(agent.Get(), panel.fields());
    EXPECT_EQ(panel.price.text, L"23456.5");
    // The box still holds 23456.5 at this point, so the "0" below shows that auction order
    // overwrites the price and does not merely skip filling it.
    panel.auctionOrder.checked = true;
    FillPriceWithLast(agent.Get(), panel.fields());
    EXPECT_EQ(panel.price.text, L"0");
}

// ---- the main panel's contract

TEST_F(Helpers, LoadingAContractTellsTheViewWhatToShowAndSubscribe) {
    auto local = agent->AddContract(L"HSIZ4", true);
    local->tradable = true;
    local->productCode = L"HSI";
    auto mini = agent->AddContract(L"MHIZ4", true);
    mini->tradable = false;
    auto foreign = agent->AddContract(L"GCZ4", false);
    foreign->tradable = true;
    foreign->exchangeCode = L"CME";
    auto quiet = agent->AddContract(L"SIZ4", false);
    quiet->tradable = true;
    quiet->exchangeCode = L"COMEX";
    // The exchange value decides the subscription of the two foreign contracts: 1 for CME lets
    // GCZ4 subscribe, 0 for COMEX keeps SIZ4 from it. Both are tradable, so nothing else separates
    // them. HSIZ4 is local and subscribes though no exchange value is set for it here.
    agent->exchangeValues[L"CME"] = 1;
    agent->exchangeValues[L"COMEX"] = 0;

    struct Case {
        const wchar_t* code;
        bool known, notTradable, miniIndex, subscribe;
    };
    // Not being tradable and not subscribing are separate answers: MHIZ4 gives the notice yet
    // subscribes, SIZ4 gives no notice yet does not subscribe. An unknown code gives the notice,
    // no contract and an empty name.
    const Case cases[] = {
        {L"HSIZ4", true, false, false, true},
        {L"MHIZ4", true, true, true, true},  // shown, but told it has no quotes
        {L"GCZ4", true, false, false, true},
        {L"SIZ4", true, false, false, false},  // exchange value 0: no prices
        {L"NOPE", false, true, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.code);
        const QuoteContractLoad load = ResolveQuoteContract(agent.Get(), c.code);
        EXPECT_EQ(static_cast<bool>(load.contract), c.known);
        EXPECT_EQ(load.showNotTradable, c.notTradable);
        EXPECT_EQ(load.miniIndex, c.miniIndex);
        EXPECT_EQ(load.subscribe, c.subscribe);
        EXPECT_EQ(load.name.empty(), !c.known);
    }
}

// ---- order-entry fields

TEST_F(Helpers, ALocalContractFillsTheEntryAndHidesTheOrderTypes) {
    settings.setDefQuantity(3);
    settings.setEnableMarkupPoint(true);
    settings.setMarkupPoint(5);
    auto contract = agent->AddContract(L"HSIZ4", true);
    AddPrice(*agent, L"HSIZ4")->last = 100;
    orderTypes[0] = 7;  // kept: only foreign futures refill the map
    panel.markupBy.checked = true;
    // Advisory and T+1 start switched off so that the checks below prove the load turns them back
    // on. The order type and the limit price start visible and must end hidden.
    panel.advisory.enabled = false;
    panel.tPlusOne.visible = false;
    LoadContractIntoOrderEntry(agent.Get(), settings, As<api::IContract>(contract), orderTypes,
                               panel.fields());
    EXPECT_EQ(panel.contract.text, L"HSIZ4");
    EXPECT_EQ(panel.price.text, L"100");
    EXPECT_EQ(panel.quantity.text, L"3");
    EXPECT_TRUE(panel.tPlusOne.visible);
    EXPECT_TRUE(panel.advisory.enabled);
    EXPECT_TRUE(panel.auctionOrder.enabled);
    EXPECT_FALSE(panel.type.visible);
    EXPECT_FALSE(panel.limitPrice.visible);
    EXPECT_TRUE(panel.markupBy.checked);
    // The 5 comes from the markup point in the settings, which are set to enable the markup; the
    // panel's own markup box was empty before the load.
    EXPECT_EQ(panel.markupValue.text, L"5");
    EXPECT_EQ(orderTypes.size(), 1u);
}

TEST_F(Helpers, AForeignFutureOffersItsExchangesOrderTypesWithTheLastLimitTypeChosen) {
    auto exchange = MakeApi<FakeApiExchange>();
    auto addType = [&](std::int32_t id, const wchar_t* name) {
        auto type = MakeApi<OrderTypeFake>();
        type->id = id;
        type->name = name;
        // The position in this list becomes the combo entry and the key in the order type map, so
        // the order of the addType calls below matters.
        exchange->orderTypes->items.push_back(As<api::IOrderType>(type));
    };
    addType(1, L"Market");
    addType(2, L"Limit");
    addType(16, L"Stop limit");
    // Repeats id 2 under another name. Entries 1 and 3 are then both limit types, and the later
    // one, 3, must end up selected.
    addType(2, L"Limit GTC");
    auto commodity = MakeApi<FakeApiCommodity>();
    commodity->exchange = As<api::IExchange>(exchange);
    auto contract = agent->AddContract(L"GCZ4", false);
    contract->commodity = As<api::ICommodity>(commodity);
    // The markup starts on with a value of 5, so that the unchecked box and the "0" below show the
    // load clearing it for a foreign future.
    panel.markupBy.checked = true;
    panel.markupValue.text = L"5";

    LoadContractIntoOrderEntry(agent.Get(), settings, As<api::IContract>(contract), orderTypes,
                               panel.fields());
    EXPECT_EQ(panel.type.items,
              (std::vector<std::wstring>{L"MARKET", L"LIMIT", L"STOP LIMIT", L"LIMIT GTC"}));
    EXPECT_EQ(panel.type.selected, 3);
    EXPECT_EQ(orderTypes, (OrderTypeMap{{0, 1}, {1, 2}, {2, 16}, {3, 2}}));
    EXPECT_TRUE(panel.type.visible);
    EXPECT_FALSE(panel.tPlusOne.visible);
    EXPECT_FALSE(panel.auctionOrder.enabled);
    EXPECT_FALSE(panel.advisory.enabled);
    EXPECT_FALSE(panel.markupBy.checked);
    EXPECT_EQ(panel.markupValue.text, L"0");

    // Without an exchange the list and the map stay empty, and a selection changes nothing.
    contract->commodity = As<api::ICommodity>(MakeApi<FakeApiCommodity>());
    // This load reuses the panel and the map that still hold four order types, so finding both
    // empty proves that the old entries are removed and not just left unfilled.
    LoadContractIntoOrderEntry(agent.Get(), settings, As<api::IContract>(contract), orderTypes,
                               panel.fields());
    EXPECT_TRUE(panel.type.items.empty());
    EXPECT_TRUE(orderTypes.empty());
    // An applied selection would set the quantity to 1, so the 9 that stays shows that an entry
    // missing from the map leaves the fields alone.
    panel.quantity.text = L"9";
    ApplyOrderTypeSelection(agent.Get(), orderTypes, panel.fields());
    EXPECT_EQ(panel.quantity.text, L"9");
}

TEST_F(Helpers, AnOptionKeepsAuctionOrderAndTPlusOne) {
    // Added with false just like the foreign future above, yet the type set on the next line makes
    // the load treat it differently: auction order and T+1 come back on and no order types are
    // offered.
    auto contract = agent->AddContract(L"HSI23000L4", false);
    contract->type = 'C';
    panel.auctionOrder.enabled = false;
    panel.tPlusOne.visible = false;
    LoadContractIntoOrderEntry(agent.Get(), settings, As<api::IContract>(contract), orderTypes,
                               panel.fields());
    EXPECT_TRUE(panel.auctionOrder.enabled);
    EXPECT_TRUE(panel.tPlusOne.visible);
    EXPECT_FALSE(panel.type.visible);
}

TEST_F(Helpers, ChoosingAnOrderTypeSetsThePriceAndTheLimitPrice) {
    AddPrice(*agent, L"GCZ4")->last = 1950.5;
    panel.contract.text = L"GCZ4";
    // Maps combo entries to type ids, which the helper goes by: id 1 puts "0" in a disabled price
    // box, id 2 fills in the last price, and ids 16 and 50 also show the limit controls and copy
    // the last price there.
    orderTypes = {{0, 1}, {1, 2}, {2, 16}, {3, 50}};
    struct Case {
        int entry;
        const wchar_t* price;
        bool priceEnabled, limitShown;
        const wchar_t* limitPrice;
    };
    // The order of the rows carries part of the test. Entry 0 leaves the price box disabled and
    // the limit controls hidden, so entry 1 has to enable the price again and entry 2 has to bring
    // the limit controls back.
    const Case cases[] = {
        {0, L"0", false, false, L"-"},
        {1, L"1950.5", true, false, L"-"},
        {2, L"1950.5", true, true, L"1950.5"},
        {3, L"1950.5", true, true, L"1950.5"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.entry);
        panel.type.selected = c.entry;
        panel.quantity.text = L"7";
        // The dash marks a limit price the helper did not touch: it must survive entries 0 and 1
        // and be replaced by 1950.5 for entries 2 and 3.
        panel.limitPrice.text = L"-";
        ApplyOrderTypeSelection(agent.Get(), orderTypes, panel.fields());
        EXPECT_EQ(panel.quantity.text, L"1");
        EXPECT_EQ(panel.price.text, c.price);
        EXPECT_EQ(panel.price.enabled, c.priceEnabled);
        EXPECT_EQ(panel.limitPrice.visible, c.limitShown);
        EXPECT_EQ(panel.limitCaption.visible, c.limitShown);
        EXPECT_EQ(panel.limitSpin.visible, c.limitShown);
        EXPECT_EQ(panel.limitPrice.text, c.limitPrice);
        EXPECT_EQ(panel.priceCaption.text, L"PRICE");
    }
}

TEST_F(Helpers, ResettingEmptiesTheEntryAndHidesTheTypeControls) {
    panel.contract.text = panel.price.text = panel.quantity.text = panel.limitPrice.text = L"x";
    ResetOrderEntryFields(panel.fields());
    for (const PlainText* t : {&panel.contract, &panel.price, &panel.quantity, &panel.limitPrice})
        EXPECT_TRUE(t->text.empty());
    EXPECT_EQ(panel.priceCaption.text, L"PRICE");
    // The list type is spelled out because the controls have different classes, and a plain braced
    // list could not settle on one pointer type.
    for (const WindowControl* w : std::initializer_list<const WindowControl*>{
             &panel.typeCaption, &panel.type, &panel.limitCaption, &panel.limitPrice,
             &panel.limitSpin})
        EXPECT_FALSE(w->IsWindowVisible());
}

// ---- account combo boxes

class Accounts : public Helpers {
protected:
    Accounts() {
        // The nick names differ in letter case on purpose, "boss" and "Twin", so the tests can
        // type them in another case. The agent knows just the two accounts added below, so
        // whatever else is typed ends as an unknown account.
        AccountQuickSearchTable& t = table;
        t.add(L"boss", L"ACC1", L"");
        t.add(L"ghost", L"", L"");  // no account id: neither listed nor matched
        t.add(L"Twin", L"ACC2", L"");
        agent->AddAccount(L"ACC1");
        agent->AddAccount(L"ACC2");
    }
    AccountQuickSearchTable table;
    FakeBridge bridge;
    PlainCombo combo;
};

TEST_F(Accounts, TheComboListsAccountIdsAndKeepsItsText) {
    combo.text = L"typed";
    FillAccountCombo(combo, table);
    // The table has three rows but the list has two items, since the row without an account id is
    // left out.
    EXPECT_EQ(combo.items, (std::vector<std::wstring>{L"ACC1", L"ACC2"}));
    EXPECT_EQ(combo.text, L"typed");
}

// A known account (a nick name in any case stands for its account) is broadcast; one the agent
// does not know is told and broadcast to no window, which would follow an account that does not
// exist.
TEST_F(Accounts, SelectingMatchesNickNamesInAnyCaseAndBroadcastsOnlyAKnownAccount) {
    struct Case {
        const wchar_t* typed;
        int selected;
        const wchar_t* resolved;
        bool known;
    };
    const Case cases[] =
        {
            {L"BOSS", -1, L"ACC1", true}, {L"twin", -1, L"ACC2", true},
            {L"ACC2", -1, L"ACC2", true}, {L"ghost", -1, L"ghost", false},
            {L"", 0, L"ACC1", true},  // the list's selection wins over the text
        };
    // The list must be filled before the loop because the last row selects entry 0, and its text,
    // ACC1, is read from the list. In the other rows nothing is selected and the typed text
    // decides.
    FillAccountCombo(combo, table);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typed);
        combo.text = c.typed;
        combo.selected = c.selected;
        // The bridge and the presenter collect over calls, so both are emptied for each row; the
        // checks below compare whole lists and would otherwise see the rows before.
        bridge.accountsChanged.clear();
        messages.presenter.shown.clear();
        qmx::ZqSharedPtrT<api::IAccount> account;
        EXPECT_EQ(SelectAccountFromCombo(combo, table, &bridge, agent.Get(), account, true),
                  c.known);
        // Comparing the whole list also rules out a second broadcast. The resolved name of an
        // unknown account is not looked at here, as that row expects an empty list.
        EXPECT_EQ(bridge.accountsChanged,
                  c.known ? std::vector<std::wstring>{c.resolved} : std::vector<std::wstring>{});
        EXPECT_EQ(static_cast<bool>(account), c.known);
        EXPECT_EQ(messages.presenter.shown,
                  c.known ? std::vector<std::wstring>{}
                          : std::vector<std::wstring>{L"Can not find account number"});
    }
}

// An account box that resolves what is typed: a nick name in any letter case is its account, an
// account id stands, an empty box is refused without a word.
TEST_F(Accounts, ResolvingMatchesNickNamesInAnyCase) {
    struct Case {
        const wchar_t* typed;
        const wchar_t* shown;  // in the box afterwards
        bool known;
        bool told;
    };
    const Case cases[] = {
        {L"Twin", L"ACC2", true, false},   {L"twin", L"ACC2", true, false},
        {L"BOSS", L"ACC1", true, false},   {L"ACC1", L"ACC1", true, false},
        {L"ghost", L"ghost", false, true},  // its item has no account
        {L"", L"", false, false},
    };
    // The combo is never filled here and its selection stays -1, so the typed text alone is
    // resolved. "twin" leaves ACC2 in the box, while a text that is refused stays as typed.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typed);
        combo.text = c.typed;
        messages.presenter.shown.clear();
        EXPECT_EQ(ResolveAccountFromCombo(combo, table, agent.Get()), c.known);
        EXPECT_EQ(combo.text, c.shown);
        EXPECT_EQ(messages.presenter.shown,
                  c.told ? std::vector<std::wstring>{L"Can not find account number"}
                         : std::vector<std::wstring>{});
    }
}

// An item without a nick name never stands for an empty box.
TEST_F(Accounts, AnEmptyBoxIsNoNickName) {
    // Its empty nick name equals the empty text, so a bare comparison would pick ACC1. The
    // refusal, the unchanged text and the empty account show that the match is not made.
    table.add(L"", L"ACC1", L"");
    combo.text = L"";
    qmx::ZqSharedPtrT<api::IAccount> account;
    EXPECT_FALSE(SelectAccountFromCombo(combo, table, nullptr, agent.Get(), account, false));
    EXPECT_EQ(combo.text, L"");
    EXPECT_FALSE(account);
}

// ---- tab pages

struct StubPage : PlainControl<PageWindow> {
    explicit StubPage(MessageRouter& router) : window(router) {}
    StubWindow window;
    WindowHandle GetSafeHwnd() const override { return window.handle(); }
};

TEST(TabPages, EveryOtherPageIsHiddenThenToldAndTheChosenOneToldThenShown) {
    MessageRouter router;
    // Owns the pages, while the second vector holds the plain pointers the helpers take. Each page
    // is allocated on its own, so the references held by the handlers stay good when the vector
    // grows.
    std::vector<std::unique_ptr<StubPage>> owned;
    std::vector<PageWindow*> pages;
    std::vector<std::string> events;
    for (int i = 0; i < 3; ++i) {
        owned.push_back(std::make_unique<StubPage>(router));
        StubPage& page = *owned.back();
        // Visibility is read at the moment the message arrives, which is how the log shows whether
        // a page was hidden or shown before or after it was told. A message other than
        // WM_VEXA_PAGE_SHOWN is logged as hidden. The index is captured by value because the loop
        // variable changes.
        page.window.onMessage = [&events, &page, i](unsigned message, WParam, LParam) {
            events.push_back(std::to_string(i) +
                             (message == WM_VEXA_PAGE_SHOWN ? " shown" : " hidden") +
                             (page.visible ? " visible" : " invisible"));
            return 0;
        };
        pages.push_back(&page);
    }
    ShowTabPage(pages, router, 1);
    EXPECT_EQ(events, (std::vector<std::string>{"0 hidden invisible", "2 hidden invisible",
                                                "1 shown visible"}));
    // Page 1 was visible from the start, so the first round cannot tell whether it was told before
    // it was shown. Hidden beforehand, it must log "invisible" when told and still be visible once
    // the call returns.
    owned[1]->visible = false;
    events.clear();
    ShowTabPage(pages, router, 1);  // the same page again: the others are told again
    EXPECT_EQ(events, (std::vector<std::string>{"0 hidden invisible", "2 hidden invisible",
                                                "1 shown invisible"}));
    EXPECT_TRUE(owned[1]->visible);

    // The contract goes to hidden pages as well as to the shown one. Each window already received
    // page messages, so only the last one is compared.
    BroadcastContractToPages(pages, router, L"HSIZ4");
    for (const auto& page : owned) {
        const auto received = page->window.Received();
        ASSERT_FALSE(received.empty());
        EXPECT_EQ(received.back().message, WM_VEXA_PAGES_SET_CONTRACT);
        EXPECT_EQ(received.back().text, L"HSIZ4");
    }
}

}  // namespace
}  // namespace vexa_test
