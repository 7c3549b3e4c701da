/*
 * Checks how missing values are ordered and how order, account and margin-call lists are sorted by
 * a kind number. The value tests fix the rule on which the list tests build: a missing value comes
 * after a present one when ascending and before it when descending. The list tests make small
 * lists of fake records, sort them in place and read back an identifying field. Where rows tie,
 * they check only the positions that the sort key settles. A kind number outside the table falls
 * back to a default field.
 */
#include "gui/common/ListSorting.h"

#include <gtest/gtest.h>

#include "Fakes.h"
#include "gui/common/ColumnTables.h"
#include "gui/common/LocalizedText.h"

namespace {

using namespace dorvane::vexa::frontend;
using vexa_test::FakeAccount;
using vexa_test::FakeMarginCall;
using vexa_test::FakeOrder;

// Text order depends on the sort locale, which is set outside the fixture object and so outlives a
// test. SetUp picks en_US, on which the expected text orders rest, and TearDown sets the locale
// again so that en_US does not carry over.
class Sorting : public ::testing::Test {
protected:
    void SetUp() override { SetSortLocale("en_US"); }
    void TearDown() override { SetSortLocale(""); }
};

TEST_F(Sorting, ValueRulesWithMissingValues) {
    using T = OptionalText;
    // ascending, a, b, a before b
    struct Case {
        bool ascending;
        T a, b;
        bool before;
    } texts[] = {
        {true, std::nullopt, L"x", false},
        {true, L"x", std::nullopt, true},
        {true, std::nullopt, std::nullopt, false},
        {false, std::nullopt, L"x", true},
        {false, L"x", std::nullopt, false},
        {false, std::nullopt, std::nullopt, false},
        {true, L"apple", L"Banana", true},  // a word sort, not code-unit order
        {true, L"a", L"A", true},           // case-sensitive, lower case first in en_US
        {false, L"apple", L"Banana", false},
        {true, L"b", L"b", false},
    };
    // Equal pairs and missing pairs must give false in both directions, since a sort needs a
    // comparison in which neither of two equal values precedes the other.
    for (const Case& c : texts) EXPECT_EQ(CompareOptionalText(c.ascending, c.a, c.b), c.before);

    EXPECT_TRUE(CompareOptionalDouble(true, 1.0, 2.0));
    // A missing number read as 0 would come before 2.0 here; it has to come after.
    EXPECT_FALSE(CompareOptionalDouble(true, std::nullopt, 2.0));
    EXPECT_TRUE(CompareOptionalDouble(true, -1e9, std::nullopt));
    EXPECT_TRUE(CompareOptionalDouble(false, std::nullopt, -1e9));
    EXPECT_TRUE(CompareOptionalDouble(false, 2.0, 1.0));
    EXPECT_FALSE(CompareOptionalInt(true, std::nullopt, std::nullopt));
    EXPECT_FALSE(CompareOptionalInt(false, std::nullopt, std::nullopt));
    // Reading the missing number as 0 would make this a tie and the result false.
    EXPECT_TRUE(CompareOptionalInt(false, std::nullopt, 0));
}

std::shared_ptr<FakeOrder> Order(const std::wstring& no) {
    auto o = std::make_shared<FakeOrder>();
    o->orderNo = no;
    o->contractCode = L"HSIH4";
    return o;
}

std::vector<std::wstring> SortedNumbers(const OrderList& list) {
    std::vector<std::wstring> out;
    for (const auto& o : list) out.push_back(*o->getOrderNo());
    return out;
}

TEST_F(Sorting, OrdersByExecutedPriceMissingLastAscendingFirstDescending) {
    auto a = Order(L"a"), b = Order(L"b"), c = Order(L"c");
    a->executedPrice = 3;
    c->executedPrice = 1;
    OrderList list{a, b, c};
    vexa_test::FakeAccounts accounts;
    SortOrderList(accounts, list, kKindExecutedPrice, true);
    EXPECT_EQ(SortedNumbers(list), (std::vector<std::wstring>{L"c", L"a", L"b"}));
    SortOrderList(accounts, list, kKindExecutedPrice, false);
    EXPECT_EQ(SortedNumbers(list), (std::vector<std::wstring>{L"b", L"a", L"c"}));
}

TEST_F(Sorting, ManyOrdersWithoutTypeStayTogether) {
    vexa_test::FakeAccounts accounts;
    OrderList list;
    // Every third number from 0 to 198 gets a type, which makes 67 typed and 133 untyped orders.
    // The untyped ones tie with each other, so a rule that treated missing values inconsistently
    // could scatter them.
    for (int i = 0; i < 200; ++i) {
        auto o = Order(std::to_wstring(i));
        if (i % 3 == 0) {
            o->orderType = i;
            o->typeNames[0] = i % 2 ? L"Limit" : L"Market";
        }
        list.push_back(o);
    }
    for (bool ascending : {true, false}) {
        SortOrderList(accounts, list, kKindOrderType, ascending);
        // Ascending: all typed orders first; descending: all untyped orders first.
        std::size_t boundary = 0;
        // Walks over the leading block: typed orders when ascending, untyped when descending. The
        // loop after it then demands that the rest is all of the other group.
        while (boundary < list.size() && list[boundary]->getOrderType().has_value() == ascending)
            ++boundary;
        for (std::size_t i = boundary; i < list.size(); ++i)
            ASSERT_EQ(list[i]->getOrderType().has_value(), !ascending) << i;
        EXPECT_EQ(boundary, ascending ? 67u : 133u);
    }
}

TEST_F(Sorting, SideQuantitiesCountOtherSidesAsZero) {
    vexa_test::FakeAccounts accounts;
    auto bid5 = Order(L"bid5"), bid2 = Order(L"bid2"), ask9 = Order(L"ask9"), none = Order(L"none");
    bid5->side = 1, bid5->quantity = 5;
    bid2->side = 1, bid2->quantity = 2;
    ask9->side = 0, ask9->quantity = 9;
    // By bid quantity ask9 and none count as 0, so they take the first two places in an order the
    // test leaves open; only bid2 and bid5 have settled places.
    OrderList list{bid5, ask9, bid2, none};
    SortOrderList(accounts, list, kKindBidQuantity, true);
    EXPECT_EQ(SortedNumbers(list)[2], L"bid2");
    EXPECT_EQ(SortedNumbers(list)[3], L"bid5");
    SortOrderList(accounts, list, kKindAskQuantity, false);
    EXPECT_EQ(SortedNumbers(list)[0], L"ask9");
}

TEST_F(Sorting, ClientNamesThroughTheAgentAndUnknownKinds) {
    vexa_test::FakeAccounts accounts;
    accounts.add(L"A1", L"Zed");
    accounts.add(L"A2", L"Amy");
    auto z = Order(L"z"), a = Order(L"a"), unknown = Order(L"u"), noAccount = Order(L"n");
    z->accountId = L"A1";
    a->accountId = L"A2";
    unknown->accountId = L"A9";
    // Order u names an account that was not added and n names none, so neither has a client name
    // and both go last, in an order left open. Amy puts a before z.
    OrderList list{unknown, z, noAccount, a};
    SortOrderList(accounts, list, kKindClientName, true);
    EXPECT_EQ(SortedNumbers(list)[0], L"a");
    EXPECT_EQ(SortedNumbers(list)[1], L"z");
    EXPECT_GT(accounts.lookups, 0);

    auto x = Order(L"x");
    x->contractCode = L"AAA";
    OrderList byContract{Order(L"1"), x};
    SortOrderList(accounts, byContract, 99, true);  // outside the table: contract code
    EXPECT_EQ(SortedNumbers(byContract)[0], L"x");
}

TEST_F(Sorting, Accounts) {
    auto make = [](const wchar_t* id, OptionalText ae) {
        auto a = std::make_shared<FakeAccount>();
        a->id = id;
        a->aeCode = ae;
        return a;
    };
    // Sorted by kind 3 the codes run a, b, missing, which is ids 2, 3, 1. The fallback to the id
    // must then move the last account to the front.
    AccountList list{make(L"3", L"b"), make(L"1", std::nullopt), make(L"2", L"a")};
    SortAccountList(list, 3, true);
    EXPECT_EQ(*list[0]->getId(), L"2");
    EXPECT_EQ(*list[2]->getId(), L"1");
    SortAccountList(list, 42, true);  // outside the table: the id
    EXPECT_EQ(*list[0]->getId(), L"1");
}

TEST_F(Sorting, MarginCallsAndTheRatio) {
    auto make = [](const wchar_t* type, std::optional<double> equity,
                   std::optional<double> margin) {
        auto m = std::make_shared<FakeMarginCall>();
        m->type = type;
        m->equity = equity;
        m->initialMargin = margin;
        return m;
    };
    auto zeroMargin = make(L"zero", 100.0, 0.0);
    auto noEquity = make(L"none", std::nullopt, 50.0);
    auto half = make(L"half", 50.0, 100.0);
    auto unsetMargin = make(L"unset", 100.0, std::nullopt);
    // A zero margin, a missing margin and a missing equity each give 0; with both values present
    // the ratio is 50 / 100 = 0.5.
    EXPECT_EQ(EquityMarginRatio(*zeroMargin), 0.0);
    EXPECT_EQ(EquityMarginRatio(*noEquity), 0.0);
    EXPECT_EQ(EquityMarginRatio(*half), 0.5);
    EXPECT_EQ(EquityMarginRatio(*unsetMargin), 0.0);
    MarginCallList list{half, zeroMargin, noEquity};
    // Only half has a ratio above 0; the other two tie at 0, so just the first place is checked.
    SortMarginCallList(list, 10, false);
    EXPECT_EQ(*list[0]->getType(), L"half");
    SortMarginCallList(list, 5, true);  // equity: absent last
    EXPECT_EQ(*list[2]->getType(), L"none");
    SortMarginCallList(list, 77, true);  // outside the table: the type
    EXPECT_EQ(*list[0]->getType(), L"half");
}

}  // namespace
