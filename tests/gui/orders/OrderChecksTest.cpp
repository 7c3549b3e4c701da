// The order service's checks: the texts each refusal shows, the deviation prompt, the account
// states, the trading rights, the entry checks' field errors and the done-notice gate.
#include <gtest/gtest.h>
#include <unistd.h>

#include <ctime>
#include <filesystem>
#include <fstream>
#include <functional>

#include "OrderTestSupport.h"
#include "tests/foundation/FixedDateClock.h"

namespace {

using namespace vexa_test;

// ---- quantity

struct QuantityCase {
    // The raw text is handed to the check as typed, blanks included, because trimming is left to
    // the callers that own a field.
    const wchar_t* text;
    bool accepted;
    const wchar_t* message;  // nullptr: none
};

// A refusal has three separate texts: one for an empty entry, one for text that is not a whole
// number of at least 1, and one for a number above the limit, which is 10 in this world. The row
// 99999999999 does not fit into 32 bits, yet it must be told as too large and not as a
// non-integer, so a failed conversion alone may not decide the message.
TEST(OrderChecks, QuantityIsAWholeNumberFromOneToTheProfileLimit) {
    const QuantityCase cases[] = {
        {L"", false, L"Please input quantity"},
        {L"0", false, L"Please enter an integer for quantity."},
        {L"-1", false, L"Please enter an integer for quantity."},
        {L"1.5", false, L"Please enter an integer for quantity."},
        {L"5 ", false, L"Please enter an integer for quantity."},
        {L"x", false, L"Please enter an integer for quantity."},
        {L"1", true, nullptr},
        {L"10", true, nullptr},
        {L"11", false, L"The quantity can not more than 10"},
        {L"99999999999", false, L"The quantity can not more than 10"},
    };
    for (const auto& c : cases) {
        OrderWorld world;
        // The start value -7 is one that no accepted row yields, so a check that returns true
        // without writing the quantity fails the comparison below.
        std::int32_t quantity = -7;
        EXPECT_EQ(world.Helper().CheckQuantity(c.text, quantity), c.accepted) << c.text;
        if (c.accepted) {
            EXPECT_EQ(quantity, std::stoi(c.text));
            EXPECT_TRUE(world.Shown().empty());
        } else {
            // The whole list is compared, so a second message after the right one fails the row as
            // well.
            EXPECT_EQ(world.Shown(), std::vector<std::wstring>{c.message}) << c.text;
        }
    }
}

// The same text "5 " goes down both order paths. The ticket trims its field before checking it and
// sends an order for 5, while the quick order receives plain texts, passes them on untrimmed and
// is refused. A trim added inside the quantity check itself would break the second half.
TEST(OrderChecks, ATrailingBlankPassesInATicketButNotInAQuickOrder) {
    OrderWorld ticketWorld;
    TestField account(L"ACC1"), contract(L"HSIZ4"), price(L"20000"), quantity(L"5 ");
    TestCombo type;
    TestCheck ao, tPlusOne;
    EXPECT_EQ(ticketWorld.Helper().PlaceOrderFromTicket(1, account, type, contract, price, quantity,
                                                        nullptr, ao, tPlusOne, nullptr, {}),
              0);
    // This stops the test when nothing was sent, since the next line reads the first element and
    // would run past an empty list.
    ASSERT_EQ(ticketWorld.SentOrders().size(), 1u);
    EXPECT_EQ(ticketWorld.SentOrders()[0]->quantity, 5u);
    EXPECT_EQ(quantity.value, L"5");  // trimmed in place

    OrderWorld quickWorld;
    // The start value -1 makes sure that the field error asserted below was written by the call.
    int error = -1;
    EXPECT_EQ(quickWorld.Helper().PlaceQuickOrder(L"HSIZ4", L"ACC1", 2, 1, L"20000", false, L"",
                                                  L"5 ", 0, L"NC", false, &error),
              kOrderNotSent);
    EXPECT_EQ(error, kFieldErrorQuantity);
    EXPECT_EQ(quickWorld.Shown(),
              std::vector<std::wstring>{L"Please enter an integer for quantity."});
    // The message and the error code are not enough: the refusal must also come before anything is
    // sent.
    EXPECT_EQ(quickWorld.SentCount(), 0);
}

// ---- price and stop price

struct PriceCase {
    const wchar_t* text;
    // The two checks share their limits but not their wording, so each row holds a text for both.
    const wchar_t* priceMessage;  // nullptr: accepted
    const wchar_t* stopMessage;
};

// The limits themselves pass: 100000 is accepted and 100000.01 is not, and zero and negative
// prices are valid. NaN needs care, because each ordered comparison with it is false: a check that
// only refuses values below -100000 or above 100000 would let it through.
TEST(OrderChecks, PricesAndStopPricesLieWithinPlusMinusOneHundredThousand) {
    const PriceCase cases[] = {
        {L"100000", nullptr, nullptr},
        {L"-100000", nullptr, nullptr},
        {L"0", nullptr, nullptr},
        {L"100000.01", L"Please input available price", L"Please input available Stop price"},
        {L"-100000.01", L"Please input available price", L"Please input available Stop price"},
        {L"abc", L"Please enter number for price.", L"Please enter number for Stop price."},
        {L"", L"Please input price", L"Stop price, Pleast enter number"},
        // Not a number at all, though the number reader takes it: never a price.
        {L"nan", L"Please input available price", L"Please input available Stop price"},
        {L"inf", L"Please input available price", L"Please input available Stop price"},
    };
    for (const auto& c : cases) {
        // Both checks run in one world, so their messages gather in one list, the price message
        // first.
        OrderWorld world;
        double price = 0;
        // The deviation check is switched on here, yet accepted rows expect no message, so this
        // test relies on the default world raising no deviation prompt.
        EXPECT_EQ(world.Helper().CheckPrice(world.local.Get(), c.text, true, price),
                  c.priceMessage == nullptr)
            << c.text;
        double stop = 0;
        EXPECT_EQ(world.Helper().CheckStopPrice(c.text, stop), c.stopMessage == nullptr) << c.text;
        std::vector<std::wstring> expected;
        if (c.priceMessage) expected.push_back(c.priceMessage);
        if (c.stopMessage) expected.push_back(c.stopMessage);
        EXPECT_EQ(world.Shown(), expected) << c.text;
    }
}

// ---- deviation prompt

struct DeviationCase {
    const char* name;
    bool promptPrice;
    bool promptStockFutures;
    // An absolute allowance in price units. Its sign does not count: -20 behaves like 20.
    int warningPrice;
    // An allowance in percent of the last price, so 5 at a last price of 40 allows 2.
    int warningPercent;
    bool stockFuture;
    // When this is empty, no price is registered with the agent, and the check then has nothing to
    // compare with and accepts without asking.
    std::optional<double> last;
    const wchar_t* price;
    bool checkDeviation;
    const wchar_t* question;  // nullptr: no prompt
};

// The prompt comes only when the distance from the last price exceeds the allowance, in either
// direction: with 100 and 20, both 120.5 and 79.5 are 20.5 away and ask, while 120 passes. The
// percentage rule counts for stock futures alone. With both rules on, the smaller allowance wins:
// at a last price of 40 these are 20 and 2, so 43 asks and shows 3.000000, the distance itself and
// not the excess.
TEST(OrderChecks, TheDeviationPromptAsksOnlyBeyondTheAllowedDeviation) {
    const wchar_t* const q20_5 =
        L"Order Price Deviated from Current Market Price for 20.500000 ! Continue ?";
    const DeviationCase cases[] = {
        {"price rule: at the limit", true, false, 20, 0, false, 100, L"120", true, nullptr},
        {"price rule: beyond", true, false, 20, 0, false, 100, L"120.5", true, q20_5},
        {"price rule: below", true, false, 20, 0, false, 100, L"79.5", true, q20_5},
        {"price rule: a negative setting", true, false, -20, 0, false, 100, L"120.5", true, q20_5},
        {"no check asked", true, false, 20, 0, false, 100, L"500", false, nullptr},
        {"no rule on", false, false, 20, 5, true, 100, L"500", true, nullptr},
        {"no last price", true, true, 20, 5, true, std::nullopt, L"500", true, nullptr},
        {"percentage: at the limit", false, true, 0, 5, true, 40, L"42", true, nullptr},
        {"percentage: beyond", false, true, 0, 5, true, 40, L"42.5", true,
         L"Order Price Deviated from Current Market Price for 2.500000 ! Continue ?"},
        {"percentage: not stock futures", false, true, 0, 5, false, 40, L"60", true, nullptr},
        {"both: the smaller allowance", true, true, 20, 5, true, 40, L"43", true,
         L"Order Price Deviated from Current Market Price for 3.000000 ! Continue ?"},
    };
    for (const auto& c : cases) {
        // Each row runs with both answers. Where a prompt is expected, the answer decides the
        // result; where none is, the order must pass even with No waiting as the answer.
        for (const bool yes : {true, false}) {
            OrderWorld world;
            world.host.settings.setPromptPrice(c.promptPrice);
            world.host.settings.setPromptStockFuturesPrice(c.promptStockFutures);
            world.host.settings.setWarningPrice(c.warningPrice);
            world.host.settings.setWaningPercent(c.warningPercent);
            world.local->stockFuture = c.stockFuture;
            if (c.last) {
                auto price = MakeApi<FakeApiPrice>();
                price->code = L"HSIZ4";
                price->last = *c.last;
                // The price is stored under the code that the contract in these tests goes by,
                // which is how the check can find it.
                world.agent->prices[L"HSIZ4"] = price.Get();
            }
            // The answer has to be in place before the call, because the prompt is shown and
            // answered inside it.
            world.presenter.presenter.answer = yes ? kIdYes : kIdNo;
            double value = 0;
            const bool accepted =
                world.Helper().CheckPrice(world.local.Get(), c.price, c.checkDeviation, value);
            if (c.question) {
                EXPECT_EQ(world.Shown(), std::vector<std::wstring>{c.question}) << c.name;
                EXPECT_EQ(accepted, yes) << c.name;
            } else {
                EXPECT_TRUE(world.Shown().empty()) << c.name;
                EXPECT_TRUE(accepted) << c.name;
            }
        }
    }
}

// ---- account and contract

struct AccountCase {
    const char* name;
    // Changes a fresh world before the check, so no row sees the state another one left behind.
    std::function<void(OrderWorld&)> setUp;
    const wchar_t* typed;
    // Picks the market: the same typed account ACC1 comes back as ACC1 for a local contract and as
    // F-ACC1 for a foreign one.
    bool localContract;
    const wchar_t* message;      // nullptr: accepted
    const wchar_t* sentAccount;  // when accepted
};

// The two blocks apply to opposite markets. A state letter other than A refuses local contracts
// only, so state S still passes for a foreign one, and kind P refuses foreign contracts only. The
// letter is case-sensitive, as "a" is refused, and a missing letter passes.
TEST(OrderChecks, AccountsPassByStateAndGiveTheCodeOfTheContractsMarket) {
    // The order desk's number comes from the settings.
    const std::string folder =
        ::testing::TempDir() + "orders-settings-" + std::to_string(::getpid());
    // The process number in the folder name keeps test processes that run side by side from
    // sharing a settings file.
    std::filesystem::create_directories(folder);
    // The stream is a temporary, so the file is flushed and closed at the end of this statement,
    // before the checks below need the phone number.
    std::ofstream(folder + "/VEXA.ini") << "[Orders]\nOrderDeskPhone = 2345 6789\n";
    ::setenv("VEXA_CONFIG_HOME", folder.c_str(), 1);
    const AccountCase cases[] = {
        {"no state", [](OrderWorld&) {}, L"ACC1", true, nullptr, L"ACC1"},
        {"state A", [](OrderWorld& w) { w.account->statusLetter = L"A"; }, L"ACC1", true, nullptr,
         L"ACC1"},
        {"state a", [](OrderWorld& w) { w.account->statusLetter = L"a"; }, L"ACC1", true,
         L"Account State Error !", nullptr},
        {"state S", [](OrderWorld& w) { w.account->statusLetter = L"S"; }, L"ACC1", true,
         L"Account State Error !", nullptr},
        {"state S, foreign contract", [](OrderWorld& w) { w.account->statusLetter = L"S"; },
         L"ACC1", false, nullptr, L"F-ACC1"},
        {"kind P, foreign contract", [](OrderWorld& w) { w.account->foreignType = L"P"; }, L"ACC1",
         false,
         L"Users of our other trading platforms and of mobile devices: please call our order "
         L"desk to place orders, at 2345 6789",
         nullptr},
        {"kind P, local contract", [](OrderWorld& w) { w.account->foreignType = L"P"; }, L"ACC1",
         true, nullptr, L"ACC1"},
        {"unknown", [](OrderWorld&) {}, L"NOPE", true, L"Can not find account number NOPE",
         nullptr},
        {"empty", [](OrderWorld&) {}, L"", true, L"Please input account number.", nullptr},
    };
    for (const auto& c : cases) {
        OrderWorld world;
        c.setUp(world);
        std::wstring code, ae;
        qmx::ZqSharedPtrT<api::IAccount> account;
        const bool accepted =
            world.Helper().CheckAccount(c.typed, c.localContract, code, ae, account);
        EXPECT_EQ(accepted, c.message == nullptr) << c.name;
        if (c.message) {
            EXPECT_EQ(world.Shown(), std::vector<std::wstring>{c.message}) << c.name;
        } else {
            EXPECT_EQ(code, c.sentAccount) << c.name;
            // The AE code is the same for both markets, unlike the account code.
            EXPECT_EQ(ae, L"AE7") << c.name;
            EXPECT_TRUE(world.Shown().empty()) << c.name;
        }
    }
    ::unsetenv("VEXA_CONFIG_HOME");
}

struct ContractCase {
    const char* name;
    std::function<void(OrderWorld&)> setUp;
    const wchar_t* typed;
    bool accepted;
    const wchar_t* message;  // nullptr: none, also when refused
};

// Permissions are numbered from 1 but stored from 0, so permission 4 is permissions[3]. Local
// contracts need 4 and foreign ones need 5, and lacking the other market's permission does no
// harm. A contract whose tradable value is not set is refused just like one marked as not
// tradable.
TEST(OrderChecks, ContractsMustBeKnownTradableAndWithinTheUsersRights) {
    const ContractCase cases[] = {
        {"local", [](OrderWorld&) {}, L"HSIZ4", true, nullptr},
        {"foreign", [](OrderWorld&) {}, L"CLF5", true, nullptr},
        {"empty", [](OrderWorld&) {}, L"", false, L"Please input contract name."},
        {"unknown", [](OrderWorld&) {}, L"XXX", false, L"Can not find the contract."},
        {"quotes only", [](OrderWorld& w) { w.local->tradable = false; }, L"HSIZ4", false,
         L"This contract can only provide quotes, not trade !"},
        {"tradable unknown", [](OrderWorld& w) { w.local->tradable.reset(); }, L"HSIZ4", false,
         L"This contract can only provide quotes, not trade !"},
        {"local without permission 4", [](OrderWorld& w) { w.profile->permissions[3] = 0; },
         L"HSIZ4", false, nullptr},
        {"foreign without permission 5", [](OrderWorld& w) { w.profile->permissions[4] = 0; },
         L"CLF5", false, nullptr},
        {"local without permission 5", [](OrderWorld& w) { w.profile->permissions[4] = 0; },
         L"HSIZ4", true, nullptr},
    };
    for (const auto& c : cases) {
        OrderWorld world;
        c.setUp(world);
        qmx::ZqSharedPtrT<api::IContract> contract;
        EXPECT_EQ(world.Helper().CheckContract(c.typed, contract), c.accepted) << c.name;
        // The list stays empty for accepted rows and also for the permission rows, which this
        // check refuses without a word.
        std::vector<std::wstring> expected;
        if (c.message) expected.push_back(c.message);
        EXPECT_EQ(world.Shown(), expected) << c.name;
    }
}

// ---- entry checks

struct EntryCase {
    const char* name;
    const wchar_t *contract, *account, *price, *quantity;
    FieldError error;  // 0: accepted
    int focusedField;  // 0 contract, 1 account, 2 price, 3 quantity, -1 none
};

// Each failing row has a single bad field, so the error code and the focus can be tied to it. The
// good row carries blanks around its texts and must still pass.
TEST(OrderChecks, EntryChecksNameTheFieldThatFailedAndFocusIt) {
    const EntryCase cases[] = {
        {"all good", L" HSIZ4 ", L" ACC1", L"20000 ", L" 2 ", 0, -1},
        {"contract", L"XXX", L"ACC1", L"20000", L"2", kFieldErrorContract, 0},
        {"account", L"HSIZ4", L"NOPE", L"20000", L"2", kFieldErrorAccount, 1},
        {"price", L"HSIZ4", L"ACC1", L"abc", L"2", kFieldErrorPrice, 2},
        {"quantity", L"HSIZ4", L"ACC1", L"20000", L"0", kFieldErrorQuantity, 3},
    };
    for (const auto& c : cases) {
        OrderWorld world;
        // The order of this array gives focusedField its meaning, so the two must change together.
        TestField fields[] = {TestField(c.contract), TestField(c.account), TestField(c.price),
                              TestField(c.quantity)};
        FieldError error = 0;
        EXPECT_EQ(
            world.Helper().CheckStoredOrderEntry(fields[0], fields[1], fields[2], fields[3], error),
            c.error == 0)
            << c.name;
        EXPECT_EQ(error, c.error) << c.name;
        // Comparing with 1 and 0 also catches focus given to a second field or given twice to the
        // right one.
        for (int i = 0; i < 4; ++i) EXPECT_EQ(fields[i].focused, i == c.focusedField ? 1 : 0);
        if (c.error == 0) {
            // The trimmed texts are written back into the fields, so the user sees what was
            // checked.
            EXPECT_EQ(fields[0].value, L"HSIZ4");
            EXPECT_EQ(fields[3].value, L"2");
        }
    }
}

// The stop-limit form's markup must be a number: an empty or other text is told and takes the
// focus, never refused without a word (the trader would believe his stop placed).
TEST(OrderChecks, AStopOrderEntryWithoutANumberMarkupIsToldAndFocused) {
    // Here any number will do as markup, zero included; only text that is not a number, or no
    // text, is refused.
    for (const auto& [markup, accepted] : std::vector<std::pair<std::wstring, bool>>{
             {L"abc", false}, {L"", false}, {L"0", true}, {L"20100", true}}) {
        OrderWorld world;
        TestField contract(L"HSIZ4"), account(L"ACC1"), price(L"20000"), quantity(L"1"),
            markupField(markup);
        // The start value 99 must survive: a bad markup is not reported through the field error,
        // and an accepted entry does not reset it either. Callers have to go by the return value.
        FieldError error = 99;
        EXPECT_EQ(world.Helper().CheckStopOrderEntry(contract, account, price, quantity,
                                                     markupField, error),
                  accepted);
        EXPECT_EQ(error, 99);
        EXPECT_EQ(world.Shown(),
                  accepted ? std::vector<std::wstring>{}
                           : std::vector<std::wstring>{L"Please enter number for Markup By."});
        // The four ordinary fields are valid in each row, so none of them may take the focus from
        // the markup field.
        EXPECT_EQ(contract.focused + account.focused + price.focused + quantity.focused, 0);
        EXPECT_EQ(markupField.focused, accepted ? 0 : 1);
    }
}

// ---- the done-notice gate

struct GateCase {
    const wchar_t* account;
    bool supervisor;
    int hour, minute;
    bool outside;
};

// For an overseen login the gate is open from 17:15 over midnight up to 3:59 and closed from 4:00
// to 17:14, so a plain test for a time between start and end would not do. The supervisor flag is
// needed too, and the login must be listed with the value 0. The user's own login passes at noon
// without any of this.
TEST(OrderChecks, TheDoneNoticeGateOpensForOwnOrdersAndOutsideCheckedHours) {
    const GateCase cases[] = {
        {L"SUB1", true, 17, 14, false}, {L"SUB1", true, 17, 15, true},
        {L"SUB1", true, 3, 59, true},   {L"SUB1", true, 4, 0, false},
        {L"SUB1", true, 18, 0, true},   {L"SUB2", true, 20, 0, false},    // value 1
        {L"SUB3", true, 20, 0, false},                                    // not overseen
        {L"SUB1", false, 20, 0, false}, {L"demo01", false, 12, 0, true},  // own login
    };
    for (const auto& c : cases) {
        OrderWorld world;
        // SUB3 is left out on purpose of its row: a login missing from this map must not be taken
        // for one with the value 0.
        world.agent->supervisedLogins = {{L"SUB1", 0}, {L"SUB2", 1}};
        world.profile->supervisor = c.supervisor ? 1 : 0;
        // The clock is not handed to the gate, so it has to live through the call to fix the time;
        // without it the result would depend on when the test runs. The date is the same for each
        // row, which leaves only hour and minute to vary.
        FixedDateClock clock(2024, 6, 12, c.hour, c.minute);
        EXPECT_EQ(OrderActionHelper::IsOutsideCheckedHours(world.executor, world.profile.Get(),
                                                           c.account),
                  c.outside)
            << c.account << " " << c.hour << ":" << c.minute;
    }
}

}  // namespace
