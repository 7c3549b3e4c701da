// Readers of the price-alert, stored-order and stop-limit forms and their duplicate checks.
#include <gtest/gtest.h>

#include "gui/settings/FormReaders.h"

namespace {

using namespace dorvane::vexa::frontend;

// Returns the text exactly as given, blanks and case included, so trimming and case folding are
// left to the readers under test. The caret call does nothing, so these tests do not show whether
// a reader moves the focus.
struct Edit : EditField {
    explicit Edit(std::wstring t) : value(std::move(t)) {}
    std::wstring text() const override { return value; }
    void setText(const std::wstring& t) override { value = t; }
    void placeCaretAtEndAndFocus() override {}
    std::wstring value;
};

// Text and selected row are set independently. Account combos are read by their text, so their row
// is a plain 0; side, kind and condition combos are read by their row. A row of -1 means that
// nothing is selected.
struct Combo : FormCombo {
    Combo(std::wstring t, int s) : value(std::move(t)), selection(s) {}
    std::wstring text() const override { return value; }
    int currentSelection() const override { return selection; }
    std::wstring value;
    int selection;
};

// A side row is not the stored number: BID is row 0 but side 1 in a stored order, and ASK is row 1
// but side 0. Trigger-kind rows are stored unchanged in an alert's object.
constexpr int kBidIndex = 0, kAskIndex = 1;   // side combo rows: BID, ASK
constexpr int kLast = 0, kBid = 1, kAsk = 2;  // trigger-kind combo rows
constexpr int kAtMost = 0, kAtLeast = 1;      // condition combo rows

// Each call builds two new entries with equal contents. An id is drawn per construction, so the
// two differ in id, and so do the entries of separate calls.
std::vector<std::shared_ptr<StoredOrderEntry>> StoredOrders() {
    return {std::make_shared<StoredOrderEntry>(L"HSIZ4", L"A1", 100.0, 2, 1),
            std::make_shared<StoredOrderEntry>(L"HSIZ4", L"A1", 100.0, 2, 1)};
}

// Typed quantity and side against a stored order of quantity 2, side BID, price 100.
TEST(StoredOrderForm, QuantityOrSideMakesADuplicate) {
    struct Row {
        const wchar_t *contract, *account, *price, *quantity;
        int side;
        bool duplicate;
    };
    // Contract, account and price must all agree, and then either quantity or side is enough. In
    // the row with price 100.0000001 quantity and side both match, so the price alone keeps it
    // from being a duplicate. With no side selected only the quantity could match, and 5 is not 2.
    const Row rows[] = {
        {L"HSIZ4", L"A1", L"100", L"5", kBidIndex, true},      // same side, other quantity
        {L"HSIZ4", L"A1", L"100", L"2", kAskIndex, true},      // same quantity, other side
        {L"HSIZ4", L"A1", L"100", L"5", kAskIndex, false},     // neither
        {L" hsiz4 ", L"a1", L"100.0", L"5", kBidIndex, true},  // case and blanks
        {L"HSIZ4", L"A1", L"100.0000001", L"2", kBidIndex, false},
        {L"HSIZ4", L"A2", L"100", L"2", kBidIndex, false},
        {L"HSIZ4", L"A1", L"100", L"5", -1, false},  // no side selected
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(std::wstring(row.contract) + L"/" + row.price + L"/" + row.quantity);
        std::shared_ptr<StoredOrderEntry> created;
        EXPECT_EQ(ReadStoredOrderForm(StoredOrders(), Edit(row.contract), Combo(row.account, 0),
                                      Edit(row.price), Edit(row.quantity), Combo(L"", row.side), 0,
                                      true, created),
                  row.duplicate);
        // A refused form leaves the output pointer empty; an accepted one fills it, even when no
        // side is selected, as in the last row.
        EXPECT_EQ(created == nullptr, row.duplicate);
    }
}

TEST(StoredOrderForm, NewEntryTakesTheTrimmedTextsAndTheNextId) {
    std::shared_ptr<StoredOrderEntry> created;
    // Built only to read the id counter: the next entry made must get this id plus one, so no
    // other entry may be constructed between here and the call below.
    const StoredOrderEntry before(L"X", L"Y", 1, 1, 1);
    ASSERT_FALSE(ReadStoredOrderForm({}, Edit(L" HHIZ4 "), Combo(L" A9 ", 0), Edit(L"8000.5"),
                                     Edit(L"3"), Combo(L"", kAskIndex), 0, true, created));
    ASSERT_NE(created, nullptr);
    EXPECT_EQ(created->contract, L"HHIZ4");
    EXPECT_EQ(created->account, L"A9");
    EXPECT_EQ(created->price, 8000.5);
    EXPECT_EQ(created->quantity, 3);
    EXPECT_EQ(created->side, 0);
    EXPECT_EQ(created->id, before.id + 1);
    // With the flag before the output pointer set to false, an accepted form makes no entry and
    // the pointer stays null.
    std::shared_ptr<StoredOrderEntry> none;
    EXPECT_FALSE(ReadStoredOrderForm({}, Edit(L"HHIZ4"), Combo(L"A9", 0), Edit(L"1"), Edit(L"1"),
                                     Combo(L"", kAskIndex), 0, false, none));
    EXPECT_EQ(none, nullptr);
}

// The entry being amended is exempt; any other equal entry refuses, wherever it is listed.
TEST(StoredOrderForm, AmendingIsRefusedByAnyOtherEqualEntry) {
    auto lone = StoredOrders();
    lone.pop_back();
    // Listed before and after an unequal entry, alone, and beside an equal one.
    auto unequal = std::make_shared<StoredOrderEntry>(L"HSIZ4", L"A1", 101.0, 2, 1);
    // A second call, so these entries have other ids than the one in lone; each row must take its
    // edited id from its own list.
    const auto both = StoredOrders();
    struct Row {
        std::vector<std::shared_ptr<StoredOrderEntry>> orders;
        int edited;
        bool duplicate;
    };
    const Row rows[] = {
        {lone, lone[0]->id, false},
        {{lone[0], unequal}, lone[0]->id, false},
        {{unequal, lone[0]}, lone[0]->id, false},
        {both, both[0]->id, true},  // the edited entry listed before its duplicate
        {both, both[1]->id, true},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(&row - rows);
        std::shared_ptr<StoredOrderEntry> created;
        EXPECT_EQ(
            ReadStoredOrderForm(row.orders, Edit(L"HSIZ4"), Combo(L"A1", 0), Edit(L"100"),
                                Edit(L"2"), Combo(L"", kBidIndex), row.edited, false, created),
            row.duplicate);
    }
}

TEST(PriceAlertForm, KindOrConditionMakesADuplicate) {
    auto stored = std::make_shared<PriceAlertEntry>(L"HSIZ4", L"A1", 100.0);  // Bid, "<="
    const std::vector<std::shared_ptr<PriceAlertEntry>> alerts{stored};
    struct Row {
        const wchar_t* price;
        int kind, condition;
        bool duplicate;
    };
    // An unselected condition ends up as compare false, the value that "<=" has too, yet the row
    // with -1 for both is no duplicate of the stored "<=" alert. The two must therefore be told
    // apart by the selection, not by the stored value. At 99.99 kind and condition both agree, and
    // only the price separates the alerts.
    const Row rows[] = {
        {L"100", kAsk, kAtMost, true},   // the conditions agree
        {L"100", kBid, kAtLeast, true},  // the kinds agree
        {L"100", kLast, kAtLeast, false}, {L"100", -1, -1, false}, {L"99.99", kBid, kAtMost, false},
    };
    for (const Row& row : rows) {
        // Gives each row its own number: Ask with "<=" is 2 * 10 + 0 = 20, the unselected row is
        // -11.
        SCOPED_TRACE(row.kind * 10 + row.condition);
        std::shared_ptr<PriceAlertEntry> created;
        EXPECT_EQ(
            ReadPriceAlertForm(alerts, Edit(L"hsiz4"), Combo(L"A1", 0), Edit(row.price),
                               Combo(L"", row.kind), Combo(L"", row.condition), 0, true, created),
            row.duplicate);
        if (!row.duplicate) {
            ASSERT_NE(created, nullptr);
            // A missing kind is stored as 255, outside the combo rows 0 to 2.
            EXPECT_EQ(created->object, row.kind < 0 ? 255 : row.kind);
            EXPECT_EQ(created->compare, row.condition == kAtLeast);
        }
    }
    std::shared_ptr<PriceAlertEntry> created;
    // Passing the alert's own id exempts it, so saving it with unchanged values is accepted.
    EXPECT_FALSE(ReadPriceAlertForm(alerts, Edit(L"HSIZ4"), Combo(L"A1", 0), Edit(L"100"),
                                    Combo(L"", kBid), Combo(L"", kAtMost), stored->id, false,
                                    created));
}

// An alert changed to the condition of another alert listed after it is refused.
TEST(PriceAlertForm, AmendingIsRefusedByAnEqualAlertListedAfterIt) {
    auto edited = std::make_shared<PriceAlertEntry>(L"HSIZ4", L"A1", 100.0);
    edited->object = kLast;
    edited->compare = false;
    auto other = std::make_shared<PriceAlertEntry>(L"HSIZ4", L"A1", 100.0);
    other->object = kBid;
    other->compare = true;
    // The edited alert comes first, so its exemption must not end the search before the other
    // alert is reached.
    const std::vector<std::shared_ptr<PriceAlertEntry>> alerts{edited, other};
    std::shared_ptr<PriceAlertEntry> created;
    // Last ">=": equal to `edited` by its kind, to `other` by its condition.
    EXPECT_TRUE(ReadPriceAlertForm(alerts, Edit(L"HSIZ4"), Combo(L"A1", 0), Edit(L"100"),
                                   Combo(L"", kLast), Combo(L"", kAtLeast), edited->id, false,
                                   created));
    // Last "<=": equal to `edited` only.
    EXPECT_FALSE(ReadPriceAlertForm(alerts, Edit(L"HSIZ4"), Combo(L"A1", 0), Edit(L"100"),
                                    Combo(L"", kLast), Combo(L"", kAtMost), edited->id, false,
                                    created));
}

struct StopOrder : StopOrderView {
    StopOrder(std::wstring i, std::wstring a, std::wstring c, double p)
        : id(i), account(a), contract(c), price(p) {}
    OptionalText getId() const override { return id; }
    OptionalText getAccountId() const override { return account; }
    OptionalText getContractCode() const override { return contract; }
    std::optional<double> getTriggerPrice() const override { return price; }
    std::wstring id, account, contract;
    double price;
};

TEST(StopLimitForm, AmendedOrderItselfIsNoDuplicate) {
    auto first = std::make_shared<const StopOrder>(L"S1", L"A1", L"HSIZ4", 100.0);
    auto second = std::make_shared<const StopOrder>(L"S2", L"A1", L"HSIZ4", 100.0);
    const std::vector<std::shared_ptr<const StopOrderView>> orders{first, second};
    // A null last argument means that no listed order is being amended, so nothing is exempt.
    // Contract and account match whatever their case.
    EXPECT_TRUE(ReadStopLimitForm(orders, Edit(L"hsiz4"), Combo(L"a1", 0), Edit(L"100"), nullptr));
    EXPECT_FALSE(ReadStopLimitForm(orders, Edit(L"HSIZ4"), Combo(L"A1", 0), Edit(L"100"), first));
    EXPECT_TRUE(ReadStopLimitForm(orders, Edit(L"HSIZ4"), Combo(L"A1", 0), Edit(L"100"), second));
    // A separate object whose id differs from S1 in case alone is not taken for S1, although
    // contract and account match whatever their case.
    EXPECT_TRUE(
        ReadStopLimitForm(orders, Edit(L"HSIZ4"), Combo(L"A1", 0), Edit(L"100"),
                          std::make_shared<const StopOrder>(L"s1", L"A1", L"HSIZ4", 100.0)));
    EXPECT_FALSE(ReadStopLimitForm(orders, Edit(L"HSIZ4"), Combo(L"A1", 0), Edit(L"101"), nullptr));
}

}  // namespace
