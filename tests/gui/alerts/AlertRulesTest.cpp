// The rules of the price alerts, stored orders and margin tools without their windows.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "FakeAgent.h"
#include "Fakes.h"
#include "gui/alerts/AlertRules.h"
#include "gui/alerts/MarginCallRules.h"
#include "gui/alerts/MarginToolRules.h"
#include "gui/common/LocalizedText.h"
#include "gui/services/orders/OrderActionHelper.h"
#include "gui/settings/SettingsContext.h"

namespace vexa_test {
namespace {

using namespace dorvane::vexa::frontend;
using std::nullopt;

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

// ---- the firing rule

TEST(AlertFiringRule, PriceKindsConditionsEqualityAndAbsentPrices) {
    // Kind picks the price that is compared: 0 last, 1 bid, 2 ask. Condition 0 is <= and 1 is >=.
    // An empty optional among the prices is one the feed has not given; an empty fired means the
    // alert stays.
    struct Case {
        const char* what;
        int kind, condition;
        double limit;
        std::optional<double> last, bid, ask, fired;
    };
    // The prices that should not be read are set to contradict the right one. "bid >= met" has
    // last and ask at 10 beside a bid of 101, and "bid >= without a bid stays" has them at 200, so
    // reading the wrong price or falling back to another one fails the row.
    const Case cases[] = {
        {"last <= at equality", 0, 0, 100, 100.0, nullopt, nullopt, 100.0},
        {"last <= below", 0, 0, 100, 99.0, 120.0, 130.0, 99.0},
        {"last <= above", 0, 0, 100, 101.0, 50.0, 50.0, nullopt},
        {"last >= at equality", 0, 1, 100, 100.0, nullopt, nullopt, 100.0},
        {"last >= below", 0, 1, 100, 99.5, nullopt, nullopt, nullopt},
        {"bid >= met", 1, 1, 100, 10.0, 101.0, 10.0, 101.0},
        {"bid >= without a bid stays", 1, 1, 100, 200.0, nullopt, 200.0, nullopt},
        {"bid <= met", 1, 0, 100, 200.0, 100.0, 200.0, 100.0},
        {"ask <= met", 2, 0, 100, 200.0, 200.0, 95.0, 95.0},
        {"ask >= not met", 2, 1, 100, 200.0, 200.0, 95.0, nullopt},
        {"ask without an ask", 2, 0, 100, 1.0, 1.0, nullopt, nullopt},
        {"another kind never fires", 3, 0, 100, 1.0, 1.0, 1.0, nullopt},
        {"another condition never fires", 0, 2, 100, 1.0, 1.0, 1.0, nullopt},
        {"NaN <= is false", 0, 0, 100, kNaN, nullopt, nullopt, nullopt},
        {"NaN >= is false", 0, 1, 100, kNaN, nullopt, nullopt, nullopt},
    };
    for (const Case& c : cases) {
        // The result is the price that met the limit, not a yes or no, because the announcement
        // shows it.
        const auto fired = AlertFiringPrice(c.kind, c.condition, c.limit, c.last, c.bid, c.ask);
        // An empty optional equals only another empty one, so the NaN rows would also fail if the
        // NaN itself were handed back.
        EXPECT_EQ(fired, c.fired) << c.what;
    }
}

// ---- the alert book

struct Announced {
    std::wstring contract;
    double price;
    std::wstring telephone;
};

// Notes what the book asks of its host, in call order. The telephones map is the one input; the
// other members are what the tests read.
struct RecordingHost : AlertHost {
    std::vector<std::vector<std::wstring>> subscriptions;
    std::vector<std::wstring> unsubscriptions;
    std::vector<Announced> announced;
    std::vector<int> saves;
    std::map<std::wstring, std::wstring> telephones;
    void subscribeAlertContracts(const std::vector<std::wstring>& codes) override {
        subscriptions.push_back(codes);
    }
    void unsubscribeAlertContract(const std::wstring& code) override {
        unsubscriptions.push_back(code);
    }
    std::wstring telephoneOf(const std::wstring& account) override {
        auto it = telephones.find(account);
        // An account without an entry gives an empty text, so a test that does not care about
        // telephones need not fill the map.
        return it == telephones.end() ? L"" : it->second;
    }
    void announceAlert(const std::shared_ptr<PriceAlertEntry>& alert, double price,
                       const std::wstring& telephone) override {
        // The contract is copied out here, so the note stays readable after the fired alert has
        // left the list.
        announced.push_back({alert->contract, price, telephone});
    }
    void saveAlertFile(int kind) override { saves.push_back(kind); }
};

// greater chooses the condition: false is <=, true is >=. The limit stands before the kind, so two
// numbers in a row mean limit, then kind.
std::shared_ptr<PriceAlertEntry> Alert(const std::wstring& contract, double limit, int kind,
                                       bool greater, const std::wstring& account = L"ACC1") {
    auto alert = std::make_shared<PriceAlertEntry>(contract, account, limit);
    alert->object = kind;
    alert->compare = greater;
    return alert;
}

// Works on its own copy. The tests use it where the order of the subscribed codes is not part of
// the rule.
std::vector<std::wstring> Sorted(std::vector<std::wstring> codes) {
    std::sort(codes.begin(), codes.end());
    return codes;
}

// The book works on this very list and host: tests add to alerts after the book is made and see
// fired alerts vanish from it. Both belong to the fixture, so they outlive a book made in a test
// body, whose destructor still calls the host.
class AlertBook : public ::testing::Test {
protected:
    FakeUpdate Update(const std::wstring& code, std::optional<double> last,
                      std::optional<double> bid = nullopt, std::optional<double> ask = nullopt) {
        auto price = std::make_shared<FakePrice>();
        price->code = code;
        // Each update gets a higher version, even with equal prices. A repeat that fires nothing
        // therefore cannot be explained by an old version number.
        price->version = ++version;
        price->last = last;
        // Slot 0 is the price the bid and ask alerts are compared with; a caller that leaves the
        // argument out sends an update without that price.
        price->bidPrices[0] = bid;
        price->askPrices[0] = ask;
        FakeUpdate update;
        update.prices[code] = price;
        return update;
    }
    PriceAlertBook::Alerts alerts;
    RecordingHost host;
    std::uint64_t version = 0;
};

TEST_F(AlertBook, OneSubscriptionForFiveAlertsOnThreeContractsThenResubscriptions) {
    // HSIZ4 and MHIZ4 have two alerts each and HHIZ4 one, so the removals below cover both a
    // contract that keeps an alert and one that loses its last.
    alerts = {Alert(L"HSIZ4", 100, 0, false), Alert(L"MHIZ4", 100, 0, false),
              Alert(L"HSIZ4", 200, 1, true), Alert(L"HHIZ4", 100, 2, false),
              Alert(L"MHIZ4", 300, 0, true)};
    {
        // The block ends the book's life before the last check, so that a release made by its
        // destructor would be counted.
        PriceAlertBook book(alerts, host);
        book.Load();
        // An ASSERT, since the next check reads element 0 and must not run on an empty vector.
        ASSERT_EQ(host.subscriptions.size(), 1u);
        EXPECT_EQ(Sorted(host.subscriptions[0]),
                  (std::vector<std::wstring>{L"HHIZ4", L"HSIZ4", L"MHIZ4"}));
        EXPECT_EQ(book.AlertsOf(L"HSIZ4").size(), 2u);

        // HHIZ4's only alert goes: the rest are subscribed again, HHIZ4 is not released alone.
        book.RemoveAlert(*alerts[3]);
        ASSERT_EQ(host.subscriptions.size(), 2u);
        EXPECT_EQ(Sorted(host.subscriptions[1]), (std::vector<std::wstring>{L"HSIZ4", L"MHIZ4"}));
        EXPECT_TRUE(host.unsubscriptions.empty());
        // One of two HSIZ4 alerts: nothing to subscribe again.
        book.RemoveAlert(*alerts[0]);
        EXPECT_EQ(host.subscriptions.size(), 2u);
        // The indexes are still those of the five alerts as filed, because RemoveAlert leaves this
        // list alone. Taking index 2 leaves HSIZ4 without alerts, so MHIZ4 is subscribed again by
        // itself; taking index 1 leaves MHIZ4 one alert, which changes nothing.
        book.RemoveAlert(*alerts[2]);
        book.RemoveAlert(*alerts[1]);
        EXPECT_EQ(host.subscriptions.back(), (std::vector<std::wstring>{L"MHIZ4"}));
        // The very last: "PAP" released.
        book.RemoveAlert(*alerts[4]);
        // With no contract left, the last code is released by an unsubscription instead of a
        // subscription to an empty list.
        EXPECT_EQ(host.unsubscriptions, (std::vector<std::wstring>{L"MHIZ4"}));
        EXPECT_EQ(book.SubscribedCount(), 0u);
    }
    // Nothing left to release when the page goes.
    EXPECT_EQ(host.unsubscriptions.size(), 1u);
}

TEST_F(AlertBook, NoAlertsNoSubscriptionAndThePageReleasesItsSetWhenItGoes) {
    {
        PriceAlertBook book(alerts, host);
        book.Load();
        EXPECT_TRUE(host.subscriptions.empty());
        // The alert goes into the list first and the book is told afterwards: Added subscribes and
        // saves, while the caller does the filing.
        alerts.push_back(Alert(L"HSIZ4", 100, 0, false));
        book.Added(alerts.back());
        EXPECT_EQ(host.subscriptions.size(), 1u);
        EXPECT_EQ(host.saves, (std::vector<int>{kAlertFile}));
    }
    // Nobody removed the alert, so this release comes from the book's destructor at the end of the
    // block.
    EXPECT_EQ(host.unsubscriptions, (std::vector<std::wstring>{L"HSIZ4"}));
}

TEST_F(AlertBook, TwoAlertsMetByOneUpdateFireOnceEachLeaveAndAreSavedAtOnce) {
    // With last and bid at 19995, last <= 20000 and bid >= 19990 hold, and last <= 19000 does not.
    // The MHIZ4 alert at 1 would be met by almost any price, so it shows that an update touches
    // only the contracts it carries.
    alerts = {Alert(L"HSIZ4", 20000, 0, false), Alert(L"HSIZ4", 19990, 1, true),
              Alert(L"HSIZ4", 19000, 0, false), Alert(L"MHIZ4", 1, 0, true)};
    host.telephones[L"ACC1"] = L"98765432";
    PriceAlertBook book(alerts, host);
    book.Load();
    // The return value is the number of alerts fired by this update.
    EXPECT_EQ(book.OnPriceUpdate(Update(L"HSIZ4", 19995.0, 19995.0, 19996.0)), 2);
    ASSERT_EQ(host.announced.size(), 2u);
    EXPECT_EQ(host.announced[0].price, 19995.0);  // filing order
    EXPECT_EQ(host.announced[1].price, 19995.0);
    EXPECT_EQ(host.announced[0].telephone, L"98765432");
    ASSERT_EQ(alerts.size(), 2u);
    // The alert that was not met remains, along with the one on MHIZ4; the fired ones are taken
    // out of the shared list itself.
    EXPECT_EQ(alerts[0]->price, 19000);
    // Two alerts fired, yet the file is written once: the save belongs to the update, not to each
    // alert.
    EXPECT_EQ(host.saves, (std::vector<int>{kAlertFile}));
    // Fired once: the same update again fires nothing.
    EXPECT_EQ(book.OnPriceUpdate(Update(L"HSIZ4", 19995.0, 19995.0, 19996.0)), 0);
    EXPECT_EQ(host.announced.size(), 2u);
}

TEST_F(AlertBook, AnAlertWithoutItsPriceStaysAndAContractWithoutAlertsIsIgnored) {
    // A bid alert, so the first update below, with a last of 500 and no bid, must not fire it
    // although 500 is over the limit.
    alerts = {Alert(L"HSIZ4", 100, 1, true)};
    PriceAlertBook book(alerts, host);
    book.Load();
    EXPECT_EQ(book.OnPriceUpdate(Update(L"HSIZ4", 500.0)), 0);  // no bid
    EXPECT_EQ(book.OnPriceUpdate(Update(L"CLF5", 500.0, 500.0)), 0);
    EXPECT_EQ(alerts.size(), 1u);
    // Updates that fire nothing leave the file alone, which matters as prices arrive far more
    // often than alerts fire.
    EXPECT_TRUE(host.saves.empty());
    // A condition that already holds fires with the next record of the contract.
    EXPECT_EQ(book.OnPriceUpdate(Update(L"HSIZ4", 500.0, 500.0)), 1);
    EXPECT_TRUE(alerts.empty());
    // Firing a contract's last alert releases the subscription just as removing it by hand does.
    EXPECT_EQ(host.unsubscriptions, (std::vector<std::wstring>{L"HSIZ4"}));
}

TEST_F(AlertBook, EraseFindsTheAlertByIdNotByRow) {
    alerts = {Alert(L"HSIZ4", 100, 0, false), Alert(L"MHIZ4", 100, 0, false)};
    PriceAlertBook book(alerts, host);
    book.Load();
    // Read before the erase, since afterwards index 1 no longer exists.
    const int id = alerts[1]->id;
    // Unlike RemoveAlert, Erase also takes the alert out of the list and saves the file.
    EXPECT_TRUE(book.Erase(id));
    EXPECT_FALSE(book.Erase(id));  // fired or removed meanwhile: nothing happens
    ASSERT_EQ(alerts.size(), 1u);
    EXPECT_EQ(alerts[0]->contract, L"HSIZ4");
    // One save for two calls: an id that is not found writes nothing.
    EXPECT_EQ(host.saves.size(), 1u);
}

TEST(AlertCells, CompareIsKindAndConditionAsOneWordAndStoredQuantitiesBySide) {
    auto alert = Alert(L"HSIZ4", 19999.5, 0, false, L"ACC9");
    EXPECT_EQ(AlertCellText(*alert, 0), L"HSIZ4");
    EXPECT_EQ(AlertCellText(*alert, 1), L"Last<=");
    // The same entry is changed in place, and the next cell texts must follow its current fields.
    alert->object = 1;
    alert->compare = true;
    EXPECT_EQ(AlertCellText(*alert, 1), L"Bid>=");
    EXPECT_EQ(AlertCellText(*alert, 2), L"19999.5");
    EXPECT_EQ(AlertCellText(*alert, 3), L"ACC9");

    // The last two arguments are quantity and side, with 1 for buy and 0 for sell. The quantity
    // goes to column 3 for a buy and column 4 for a sell; the other column is blank rather than 0.
    StoredOrderEntry buy(L"HSIZ4", L"ACC1", 20000, 3, 1);
    StoredOrderEntry sell(L"HSIZ4", L"ACC1", 20000, 4, 0);
    const std::wstring buyRow[] = {L"ACC1", L"HSIZ4", L"20000", L"3", L""};
    const std::wstring sellRow[] = {L"ACC1", L"HSIZ4", L"20000", L"", L"4"};
    for (int col = 0; col < 5; ++col) {
        EXPECT_EQ(StoredOrderCellText(buy, col), buyRow[col]) << col;
        EXPECT_EQ(StoredOrderCellText(sell, col), sellRow[col]) << col;
    }
}

// ---- stored orders

struct RecordingPlacer : QuickOrderPlacer {
    struct Call {
        std::wstring contract, account;
        int kind, side;
        std::wstring price;
        bool stop;
        std::wstring stopPrice, quantity;
        int tPlusOne;
        std::wstring type;
        bool prompt;
    };
    std::vector<Call> calls;
    // Returned by each call until a test changes it; 0 stands for an order that went out.
    int result = 0;
    int PlaceQuickOrder(const std::wstring& contract, const std::wstring& account, int kind,
                        int side, const std::wstring& price, bool stop,
                        const std::wstring& stopPrice, const std::wstring& quantity, int tPlusOne,
                        const std::wstring& type, bool prompt, int*) override {
        // The call is noted whatever result says, so the size of calls counts attempts, including
        // those the placer refuses.
        calls.push_back({contract, account, kind, side, price, stop, stopPrice, quantity, tPlusOne,
                         type, prompt});
        return result;
    }
};

TEST(StoredOrders, SendIsAStoredClassOneClickOrderWithPromptsAndNeedsTheRight) {
    // The half point and the small quantity check the conversion: the entry holds numbers, while
    // the placer takes price and quantity as text, here "20001.5" and "2".
    StoredOrderEntry order(L"HSIZ4", L"ACC1", 20001.5, 2, 0);
    RecordingPlacer placer;
    EXPECT_EQ(SendStoredOrder(order, placer, true), 0);
    ASSERT_EQ(placer.calls.size(), 1u);
    const auto& c = placer.calls[0];
    EXPECT_EQ(c.contract, L"HSIZ4");
    EXPECT_EQ(c.account, L"ACC1");
    EXPECT_EQ(c.kind, 2);
    EXPECT_EQ(c.side, 0);
    EXPECT_EQ(c.price, L"20001.5");
    // A stored order carries no stop, so the flag is false and the stop price is an empty text,
    // not "0".
    EXPECT_FALSE(c.stop);
    EXPECT_EQ(c.stopPrice, L"");
    EXPECT_EQ(c.quantity, L"2");
    EXPECT_EQ(c.tPlusOne, 0);
    EXPECT_EQ(c.type, L"SO");
    EXPECT_TRUE(c.prompt);

    // A refusal by the placer itself must come back to the caller unchanged.
    placer.result = kOrderNotSent;
    EXPECT_EQ(SendStoredOrder(order, placer, true), kOrderNotSent);
    // Without the right to enter orders nothing is sent.
    EXPECT_EQ(SendStoredOrder(order, placer, false), kOrderNotSent);
    // The placer would have answered kOrderNotSent as well, so the return value alone proves
    // nothing. The count staying at 2 shows that the missing right stops the order before the
    // placer is called.
    EXPECT_EQ(placer.calls.size(), 2u);

    std::vector<std::shared_ptr<StoredOrderEntry>> orders = {
        std::make_shared<StoredOrderEntry>(order), std::make_shared<StoredOrderEntry>(order)};
    // Both entries are copies of one order, so the id is what tells them apart for the erase.
    orders[1]->id = 4242;
    EXPECT_TRUE(EraseStoredOrder(orders, 4242));
    EXPECT_FALSE(EraseStoredOrder(orders, 4242));
    EXPECT_EQ(orders.size(), 1u);
}

// ---- margin-call list

std::shared_ptr<FakeMarginCall> Record(const std::wstring& type, const std::wstring& account,
                                       std::optional<double> equity,
                                       std::optional<double> initialMargin,
                                       std::optional<double> balance = 1.0) {
    auto r = std::make_shared<FakeMarginCall>();
    r->type = type;
    r->accountId = account;
    r->currency = L"HKD";
    // Without a balance the money figures are shown as 0.00, so the default gives a record whose
    // figures count.
    r->balanceCF = balance;
    r->pl = 10;
    r->equity = equity;
    r->initialMargin = initialMargin;
    r->maintenanceMargin = 5;
    r->maintenanceExcess = -3;
    r->netOptionValue = 2.5;
    // The account is part of the time, which lets a test tell from the time alone which record it
    // came from.
    r->updateTime = L"10:00:" + account;
    return r;
}

std::vector<std::wstring> Accounts(const MarginCallList& rows) {
    std::vector<std::wstring> out;
    // Dereferences the account without a check; that holds because Record sets one on each record
    // it makes.
    for (const auto& r : rows) out.push_back(*r->getAccountId());
    return out;
}

TEST(MarginCallFilters, RatioCeilingTypeAndAccount) {
    MarginCallListRules rules;
    // The ratio is equity over initial margin: 1.50 for A1, 1.51 for A2, none for A3 with its zero
    // margin and 0.50 for a1. A1 and a1 differ only in case and remain two rows.
    rules.TakeAnswer({Record(L"LF", L"A1", 150, 100), Record(L"LF", L"A2", 151, 100),
                      Record(L"FF", L"A3", 100, 0), Record(L"ff", L"a1", 50, 100)},
                     {});
    EXPECT_EQ(Accounts(rules.displayed()), (std::vector<std::wstring>{L"A1", L"A2", L"A3", L"a1"}));
    struct Case {
        const char* what;
        // The values stand in this order: account box, account text, ratio box, ratio text, type.
        // A filter with a box works only when the box is ticked and its text is filled in.
        MarginCallFilters filters;
        std::vector<std::wstring> shown;
        std::wstring time;
    };
    // The expected time is that of the last row shown: with LF alone A2 comes last, so it is
    // 10:00:A2.
    const Case cases[] = {
        {"E/M 1.5 keeps 1.5, drops 1.51 and a zero margin",
         {false, L"", true, L"1.5", kTextTypeAll},
         {L"A1", L"a1"},
         L"10:00:a1"},
        {"E/M ticked without a number is off",
         {false, L"", true, L"", kTextTypeAll},
         {L"A1", L"A2", L"A3", L"a1"},
         L"10:00:a1"},
        {"E/M number without the box is off",
         {false, L"", false, L"1", kTextTypeAll},
         {L"A1", L"A2", L"A3", L"a1"},
         L"10:00:a1"},
        {"type LF", {false, L"", false, L"", kTextTypeLF}, {L"A1", L"A2"}, L"10:00:A2"},
        {"type FF ignoring case",
         {false, L"", false, L"", kTextTypeFF},
         {L"A3", L"a1"},
         L"10:00:a1"},
        {"account ignoring case",
         {true, L"a1", false, L"", kTextTypeAll},
         {L"A1", L"a1"},
         L"10:00:a1"},
        {"account and type", {true, L"A1", false, L"", kTextTypeFF}, {L"a1"}, L"10:00:a1"},
        {"account box without text is off",
         {true, L"", false, L"", kTextTypeLF},
         {L"A1", L"A2"},
         L"10:00:A2"},
        {"nothing left keeps the time", {true, L"ZZ", false, L"", kTextTypeAll}, {}, L"kept"},
    };
    for (const Case& c : cases) {
        // Set anew for each case, so that a time the filter leaves untouched can be told from one
        // it writes.
        std::wstring time = L"kept";
        // One rules object serves all the cases. Each filter must start from the full answer, not
        // from the rows the previous case left, or the wider cases would come out short.
        rules.ApplyFilters(c.filters, time);
        EXPECT_EQ(Accounts(rules.displayed()), c.shown) << c.what;
        EXPECT_EQ(time, c.time) << c.what;
    }
}

TEST(MarginCallSort, HeaderClicksToggleAndARefreshKeepsTheDirection) {
    MarginCallListRules rules;
    // The order B, C, A is neither ascending nor descending, so each of the three outcomes below
    // can be told from the others.
    const MarginCallList rows = {Record(L"LF", L"B", 1, 1), Record(L"LF", L"C", 1, 1),
                                 Record(L"LF", L"A", 1, 1)};
    rules.TakeAnswer(rows, {});
    rules.SortByHeader(1);
    EXPECT_EQ(Accounts(rules.displayed()), (std::vector<std::wstring>{L"A", L"B", L"C"}));
    // Refreshes re-sort in the same direction, however many come.
    rules.TakeAnswer(rows, {});
    rules.TakeAnswer(rows, {});
    EXPECT_EQ(Accounts(rules.displayed()), (std::vector<std::wstring>{L"A", L"B", L"C"}));
    // A second click on the same header turns the direction round; only a click does that, not an
    // answer.
    rules.SortByHeader(1);
    EXPECT_EQ(Accounts(rules.displayed()), (std::vector<std::wstring>{L"C", L"B", L"A"}));
    rules.TakeAnswer(rows, {});
    EXPECT_EQ(Accounts(rules.displayed()), (std::vector<std::wstring>{L"C", L"B", L"A"}));
    // No header clicked yet: the answer's order.
    MarginCallListRules fresh;
    fresh.TakeAnswer(rows, {});
    EXPECT_EQ(Accounts(fresh.displayed()), (std::vector<std::wstring>{L"B", L"C", L"A"}));
}

TEST(MarginCallCells, FiguresNeedTheBalanceAndNegativeMarginsAreRed) {
    MarginCallListRules rules;
    auto noBalance = Record(L"LF", L"A1", 150, 100, nullopt);
    auto negative = Record(L"LF", L"A2", 10, -4);
    auto zero = Record(L"LF", L"A3", 10, 0);
    rules.TakeAnswer({noBalance, negative, zero, Record(L"LF", L"A4", 10, 5)}, {});
    // Without a balance the cells taken from balance, profit, equity and margins read 0.00, though
    // equity is 150. The option value stays 2.50, and the ratio is still worked out from the
    // record: 150 / 100 = 1.50.
    const std::wstring row0[] = {L"LF",   L"A1",   L"HKD",  L"0.00", L"0.00", L"0.00", L"2.50",
                                 L"0.00", L"0.00", L"0.00", L"1.50", L"",     L""};
    for (int col = 0; col < kMarginCallColumns; ++col)
        EXPECT_EQ(rules.CellText(0, col), row0[col]) << col;
    EXPECT_EQ(rules.CellText(1, 7), L"-4.00");
    EXPECT_EQ(rules.CellText(1, 9), L"-3.00");
    // A zero margin gives a ratio of 0.00 instead of a division by zero.
    EXPECT_EQ(rules.CellText(2, 10), L"0.00");
    EXPECT_EQ(rules.RowColour(0), 0xFFFFFFu);
    // The low byte of the colour is red. The initial margin decides: rows 2 and 3 have a
    // maintenance excess of -3 as well and keep their alternating colours.
    EXPECT_EQ(rules.RowColour(1), 0x0000FFu);  // red, though an odd row
    EXPECT_EQ(rules.RowColour(2), 0xFFFFFFu);
    EXPECT_EQ(rules.RowColour(3), 0xB3E4FFu);
}

TEST(MarginCallQuery, OneInFlightReleasedByAnswerRefusalAndDisconnection) {
    MarginCallListRules rules;
    std::vector<bool> sent;
    int answer = 0;
    // Captures by reference, so a later change of answer decides what the next query returns. Its
    // flag is the reverse of the one given to RequestList: that one leaves the foreign options
    // out, this one includes them.
    const MarginCallQuery query = [&](bool includeForeignOptions) {
        sent.push_back(includeForeignOptions);
        return answer;
    };
    EXPECT_TRUE(rules.RequestList(query, false));
    EXPECT_FALSE(rules.RequestList(query, false));  // "Update" twice: one request
    EXPECT_EQ(sent, (std::vector<bool>{true}));
    rules.TakeAnswer({}, {});
    EXPECT_TRUE(rules.RequestList(query, true));  // "Except FF option"
    EXPECT_EQ(sent.back(), false);
    // No answer can come over a lost connection, so the pending request is dropped; otherwise the
    // next one would be held back for good.
    rules.OnDisconnected();
    EXPECT_FALSE(rules.outstanding());
    // The cast is needed because the code does not fit a signed int as written. Any result other
    // than 0 counts as a refusal here.
    answer = static_cast<int>(0x83000006u);  // refused: no answer will come
    EXPECT_FALSE(rules.RequestList(query, false));
    EXPECT_FALSE(rules.outstanding());
    answer = 0;
    EXPECT_TRUE(rules.RequestList(query, false));
    // Four queries for five requests: the second was held back without calling the query, while
    // the refused one did call it.
    EXPECT_EQ(sent.size(), 4u);
}

// What the server holds: an answer with no records empties the list; a query that failed keeps
// the rows and says they may be out of date, until a later answer comes.
TEST(MarginCallAnswers, NoRecordsEmptiesTheListAndAFailedQueryKeepsItAndTells) {
    // When failed is set, accounts is not read: such a query brings no rows at all.
    struct Answer {
        bool failed;
        std::vector<std::wstring> accounts;
    };
    struct Case {
        const char* what;
        std::vector<Answer> answers;
        std::vector<std::wstring> shown;
        bool outOfDate;
    };
    const Case cases[] = {
        {"an answer with no records", {{false, {L"A1", L"A2"}}, {false, {}}}, {}, false},
        {"a failed query", {{false, {L"A1", L"A2"}}, {true, {}}}, {L"A1", L"A2"}, true},
        {"failed twice", {{false, {L"A1"}}, {true, {}}, {true, {}}}, {L"A1"}, true},
        {"a later answer", {{false, {L"A1"}}, {true, {}}, {false, {L"A2"}}}, {L"A2"}, false},
        {"a later answer with no records", {{false, {L"A1"}}, {true, {}}, {false, {}}}, {}, false},
        {"failed before any answer", {{true, {}}}, {}, true},
    };
    for (const Case& c : cases) {
        // Each case gets new rules, since the out-of-date mark and the rows last from one answer
        // to the next.
        MarginCallListRules rules;
        const MarginCallQuery query = [](bool) { return 0; };
        for (const Answer& a : c.answers) {
            // Also checks the release: while a request is pending the next is turned down, so a
            // failure that did not clear it would stop a case with several answers here.
            ASSERT_TRUE(rules.RequestList(query, false)) << c.what;
            if (a.failed) {
                rules.OnQueryFailed();
                continue;
            }
            MarginCallList rows;
            for (const auto& account : a.accounts) rows.push_back(Record(L"LF", account, 1, 1));
            rules.TakeAnswer(rows, {});
        }
        EXPECT_EQ(Accounts(rules.displayed()), c.shown) << c.what;
        // The full list must agree with the shown one; otherwise a later filter could bring back
        // rows the server no longer has.
        EXPECT_EQ(Accounts(rules.all()), c.shown) << c.what;
        // The mark follows the last query, not the rows: a failure before any answer sets it on an
        // empty list too.
        EXPECT_EQ(rules.OutOfDate(), c.outOfDate) << c.what;
        EXPECT_FALSE(rules.outstanding()) << c.what;
    }
}

TEST(MarginCallQuery, TimedRefreshesAreThirtySecondsApartAndDueAfterADisconnection) {
    MarginCallListRules rules;
    SYSTEMTIME t{};
    t.wYear = 2025;
    t.wMonth = 3;
    t.wDay = 14;
    t.wHour = 10;
    EXPECT_TRUE(rules.TimerDue(t));  // the first tick
    t.wSecond = 29;
    t.wMilliseconds = 999;
    // 29.999 seconds after the first tick is still too early. A tick that is not due leaves the
    // starting point alone, so the full 30 seconds just below are enough.
    EXPECT_FALSE(rules.TimerDue(t));
    t.wSecond = 30;
    t.wMilliseconds = 0;
    EXPECT_TRUE(rules.TimerDue(t));
    t.wSecond = 31;
    // The tick that was due at second 30 became the new starting point, so second 31 is one second
    // in, not 31.
    EXPECT_FALSE(rules.TimerDue(t));
    rules.OnDisconnected();
    // The same time that was refused just above is due now: a disconnection clears the starting
    // point, so the list is asked for again without waiting out the interval.
    EXPECT_TRUE(rules.TimerDue(t));
}

// ---- details

TEST(WatchDogRules, FiguresAccountsSmsNumberAndSaveChecks) {
    auto record = Record(L"LF", L"ACC1", 150, 100);
    record->optionPosition = true;
    WatchDogFigures f = MakeWatchDogFigures(*record);
    EXPECT_EQ(f.account, L"ACC1");
    EXPECT_EQ(f.equity, L"150.00");
    EXPECT_EQ(f.ratio, L"1.50");
    EXPECT_EQ(f.initialMargin, L"100.00");
    EXPECT_EQ(f.maintenanceMargin, L"5.00");
    EXPECT_EQ(f.marginExcess, L"-3.00");
    EXPECT_TRUE(f.optionPosition);
    EXPECT_FALSE(f.showEveryDay);
    // Here the ratio too becomes 0.00 without a balance, whereas the list's ratio cell still shows
    // 1.50 for such a record.
    f = MakeWatchDogFigures(*Record(L"LF", L"ACC1", 150, 100, nullopt));
    for (const auto& text :
         {f.equity, f.ratio, f.initialMargin, f.maintenanceMargin, f.marginExcess})
        EXPECT_EQ(text, L"0.00");
    // A zero margin empties the ratio alone; the equity keeps its value.
    f = MakeWatchDogFigures(*Record(L"LF", L"ACC1", 150, 0));
    EXPECT_EQ(f.ratio, L"0.00");
    EXPECT_EQ(f.equity, L"150.00");

    // With no record yet, any account is taken. After that only the same account is, ignoring
    // case, so a window does not switch to another client's figures.
    EXPECT_TRUE(WatchDogAccepts(nullptr, *record));
    EXPECT_TRUE(WatchDogAccepts(record.get(), *Record(L"LF", L"acc1", 1, 1)));
    EXPECT_FALSE(WatchDogAccepts(record.get(), *Record(L"LF", L"ACC2", 1, 1)));

    // The first number wins when it is filled in, and the second is the fallback; with neither the
    // result is empty.
    EXPECT_EQ(WatchDogSmsNumber(L"9111", L"9222"), L"9111");
    EXPECT_EQ(WatchDogSmsNumber(L"", L"9222"), L"9222");
    EXPECT_EQ(WatchDogSmsNumber(L"", L""), L"");

    struct Case {
        std::wstring ratio, remark;
        int method;
        int refusal;
        std::wstring sentMethod;
    };
    // The whole ratio text must be a number, so "1.2x" is refused like "abc". A method of -1, none
    // chosen, is no reason to refuse and is sent as an empty text. A refused save carries no
    // method.
    const Case cases[] = {
        {L"1.25", L"called", 0, 0, L"Phone/VM"},      {L"1.25", L"called", 1, 0, L"SMS"},
        {L"1.25", L"called", 2, 0, L"Handled"},       {L"1.25", L"called", -1, 0, L""},
        {L"", L"called", 0, kTextEnterRatio, L""},    {L"1.2x", L"called", 0, kTextEnterRatio, L""},
        {L"abc", L"called", 0, kTextEnterRatio, L""}, {L"1.25", L"", 0, kTextEnterRemark, L""},
    };
    for (const Case& c : cases) {
        const WatchDogSave save = CheckWatchDogSave(c.ratio, c.remark, c.method);
        EXPECT_EQ(save.refusalTextId, c.refusal);
        EXPECT_EQ(save.method, c.sentMethod);
        if (c.refusal == 0) {
            // Exact comparison works because 1.25 has an exact binary form. The ratio is left
            // unchecked for refusals.
            EXPECT_EQ(save.ratio, 1.25);
        }
    }
}

// ---- margin table

TEST(MarginTableRules, SixProductsQuantityClampsAndTotals) {
    auto agent = MakeApi<FakeAgent>();
    const std::vector<std::wstring> products = {L"HSI", L"MHI", L"HHI", L"MCH", L"HTI", L"MCA"};
    EXPECT_EQ(MarginTableProducts(), products);
    for (const auto& product : products) {
        auto contract = MakeApi<FakeApiContract>();
        contract->code = product + L"H5";
        // The key is year, month, type and product, so a row appears only if the table asks for
        // exactly this product.
        agent->localContracts[L"2025/3/F/" + product] = {
            qmx::ZqSharedPtrT<api::IContract>(contract.Get())};
    }
    // The entry with an empty product would add a seventh row if the table also asked without a
    // product.
    agent->localContracts[L"2025/3/F/"] = {agent->AddContract(L"STOCK").Get()};
    const ContractRowList rows = InitialMarginTableRows(*agent, 2025, 3);
    ASSERT_EQ(rows.size(), 6u);  // "Stock" not asked
    for (std::size_t i = 0; i < rows.size(); ++i)
        EXPECT_EQ(MarginTableCellText(*rows[i], 0), products[i] + L"H5");

    auto contract = MakeApi<FakeApiContract>();
    contract->code = L"HSIH5";
    contract->settlementPrice = 23456;
    contract->delta = 0.35;
    contract->margin = 25;
    const std::wstring cells[] = {L"HSIH5", L"23456", L"0.35", L"25"};
    for (int col = 0; col < 4; ++col) EXPECT_EQ(MarginTableCellText(*contract, col), cells[col]);
    // Nothing is set on this contract: missing figures read "0", not blank. Column 0 is left out,
    // as there is no code to show.
    auto bare = MakeApi<FakeApiContract>();
    for (int col = 1; col < 4; ++col) EXPECT_EQ(MarginTableCellText(*bare, col), L"0");

    // An empty becomes means the typed text may stay as it is; an empty total means that no total
    // can be worked out from it.
    struct Case {
        std::wstring typed;
        std::optional<std::wstring> becomes;
        std::optional<std::wstring> total;
    };
    // The total is taken from the typed text, not from the corrected one: 250 is cut to 100, but
    // its total is 25 x 250 = 6250, and -2 gives -50 although it becomes 1.
    const Case cases[] = {
        {L"1", nullopt, L"25"},     {L"3", nullopt, L"75"},    {L"0", nullopt, L"0"},
        {L"100", nullopt, L"2500"}, {L"250", L"100", L"6250"}, {L"", L"1", nullopt},
        {L"-2", L"1", L"-50"},      {L"x", L"1", nullopt},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(NormalizeTableQuantity(c.typed), c.becomes) << c.typed;
        EXPECT_EQ(TotalMarginText(*contract, c.typed), c.total) << c.typed;
    }
    EXPECT_EQ(TotalMarginText(*bare, L"3"), std::optional<std::wstring>(L"0"));
    EXPECT_EQ(MarginTableType(false, false), L'F');
    EXPECT_EQ(MarginTableType(true, false), L'C');
    EXPECT_EQ(MarginTableType(false, true), L'P');
}

// ---- margin calculator

TEST(MarginCalculatorRules, AddReduceAndMergeOnOneContract) {
    MarginCalculatorRules rules;
    // A negative quantity reduces the side named by buy. The last two fields are the state of the
    // single HSIZ5 line after the step.
    struct Step {
        const char* what;
        std::wstring code;
        bool buy;
        int quantity;
        bool applied;
        int row;
        int longQuantity, shortQuantity;
    };
    // Row -1 is expected both for a new line and for a refusal, so applied is what tells them
    // apart. Reducing 2 by 3 is refused as a whole and leaves 2 long and 1 short.
    const Step steps[] = {
        {"add buy 2: a new line", L"HSIZ5", true, 2, true, -1, 2, 0},
        {"add sell 1: the same line", L"HSIZ5", false, 1, true, 0, 2, 1},
        {"reduce buy 3: below 0, refused", L"HSIZ5", true, -3, false, -1, 2, 1},
        {"reduce buy 2", L"HSIZ5", true, -2, true, 0, 0, 1},
        {"reduce a contract without a line", L"MHIZ5", false, -1, false, -1, 0, 1},
        {"reduce sell 1 to flat", L"HSIZ5", false, -1, true, 0, 0, 0},
    };
    for (const Step& s : steps) {
        // 99 is no valid outcome, so the check below shows that row is written even when the
        // change is refused.
        int row = 99;
        EXPECT_EQ(rules.ApplyLineChange(s.code, s.buy, s.quantity, row), s.applied) << s.what;
        EXPECT_EQ(row, s.row) << s.what;
        // Stays at one throughout: the refused MHIZ5 step adds no line, and a line reduced to flat
        // is kept.
        ASSERT_EQ(rules.lines().size(), 1u) << s.what;
        EXPECT_EQ(rules.lines()[0]->longQuantity, s.longQuantity) << s.what;
        EXPECT_EQ(rules.lines()[0]->shortQuantity, s.shortQuantity) << s.what;
    }
    int row = 0;
    // Fills the flat line again with 2 long and 1 short; the last column is long minus short, here
    // 1.
    rules.ApplyLineChange(L"HSIZ5", true, 2, row);
    rules.ApplyLineChange(L"HSIZ5", false, 1, row);
    const std::wstring cells[] = {L"HSIZ5", L"2", L"1", L"1"};
    for (int col = 0; col < 4; ++col) EXPECT_EQ(rules.CellText(0, col), cells[col]);
    // Merging adds to a line that exists, 2 + 3 = 5 long, and makes a new one for a contract
    // without a line.
    rules.MergePosition(L"HSIZ5", 3, 0);
    rules.MergePosition(L"MHIZ5", 0, 4);
    ASSERT_EQ(rules.lines().size(), 2u);
    EXPECT_EQ(rules.CellText(0, 1), L"5");
    EXPECT_EQ(rules.CellText(1, 3), L"-4");
    EXPECT_EQ(MarginCalculatorRules::RowColour(0), 0xFFFFFFu);
    EXPECT_EQ(MarginCalculatorRules::RowColour(1), 0xB3E4FFu);
}

TEST(MarginCalculatorRules, ChecksImportOnceFlatLinesAndTheResultText) {
    auto agent = MakeApi<FakeAgent>();
    agent->AddContract(L"HSIZ5", true)->local = true;
    agent->AddContract(L"CLF5", false)->local = false;
    agent->AddAccount(L"ACC1", true);
    agent->AddAccount(L"FACC", false);
    MarginCalculatorRules rules;
    struct Case {
        std::wstring code, quantity;
        int refusal;
    };
    // Code and quantity are trimmed first: spaces alone count as no contract, and " HSIZ5 " with "
    // 2 " passes as HSIZ5 and 2.
    const Case cases[] = {
        {L"  ", L"1", kTextEnterContract},      {L"NOPE", L"1", kTextUnknownContract},
        {L"CLF5", L"1", kTextNoForeignFutures}, {L"HSIZ5", L"0", kTextEnterQuantity},
        {L"HSIZ5", L"x", kTextEnterQuantity},   {L" HSIZ5 ", L" 2 ", 0},
    };
    for (const Case& c : cases) {
        std::wstring code;
        int quantity = 0;
        // The message narrows the code character by character, which loses nothing as the codes
        // here are plain ASCII.
        EXPECT_EQ(rules.CheckLineInput(*agent, c.code, c.quantity, code, quantity), c.refusal)
            << std::string(c.code.begin(), c.code.end());
        if (c.refusal == 0) {
            EXPECT_EQ(code, L"HSIZ5");
            EXPECT_EQ(quantity, 2);
        }
    }
    std::wstring account;
    EXPECT_EQ(MarginCalculatorRules::CheckImportAccount(*agent, L" ", account), kTextEnterAccount);
    EXPECT_EQ(MarginCalculatorRules::CheckImportAccount(*agent, L"NONE", account),
              kTextUnknownAccount);
    // FACC is known to the agent, yet it gets the same refusal as an account that is not there.
    EXPECT_EQ(MarginCalculatorRules::CheckImportAccount(*agent, L"FACC", account),
              kTextUnknownAccount);
    EXPECT_EQ(MarginCalculatorRules::CheckImportAccount(*agent, L" ACC1", account), 0);
    EXPECT_EQ(account, L"ACC1");
    // False the second time, so a caller can avoid adding the same positions twice. Reset forgets
    // the imported accounts along with the lines.
    EXPECT_TRUE(rules.MarkImported(L"ACC1"));
    EXPECT_FALSE(rules.MarkImported(L"ACC1"));
    rules.Reset();
    EXPECT_TRUE(rules.MarkImported(L"ACC1"));

    EXPECT_FALSE(rules.Calculate(*agent));  // no line: nothing sent
    // Having a line is enough for a request to go out, but a line with equal long and short is
    // left out of what is sent.
    rules.MergePosition(L"HSIZ5", 2, 2);    // flat
    EXPECT_TRUE(rules.Calculate(*agent));   // sends an empty list
    rules.MergePosition(L"MHIZ5", 3, 1);
    EXPECT_TRUE(rules.Calculate(*agent));
    const auto calls = agent->Calls();
    // Must hold before the next line, which indexes two places back from the end of the calls.
    ASSERT_EQ(agent->CountCalls(L"evaluatePosition"), 2);
    EXPECT_EQ(calls[calls.size() - 2], L"evaluatePosition 386");
    // Long and short are sent separately as 3:1, not as a net 2, and the flat HSIZ5 is again left
    // out.
    EXPECT_EQ(calls.back(), L"evaluatePosition 386 MHIZ5:3:1");

    EXPECT_EQ(MarginResultText(123456.78), L"$ 123,456");  // cut, not rounded
    EXPECT_EQ(MarginResultText(999.99), L"$ 999");
    EXPECT_EQ(MarginResultText(0), L"$ 0");
    EXPECT_EQ(MarginResultText(1234567), L"$ 1,234,567");
    EXPECT_EQ(NormalizeCalculatorQuantity(L"250"), nullopt);  // no upper bound here
    EXPECT_EQ(NormalizeCalculatorQuantity(L"-1"), std::optional<std::wstring>(L"1"));
    EXPECT_EQ(NormalizeCalculatorQuantity(L""), std::optional<std::wstring>(L"1"));
}

}  // namespace
}  // namespace vexa_test
