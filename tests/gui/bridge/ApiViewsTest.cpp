// The API's objects as the GUI's views and services: which getter feeds which view field.
#include "gui/common/ApiViews.h"

#include <gtest/gtest.h>

#include "FakeAgent.h"
#include "gui/common/AgentExecutor.h"
#include "gui/common/MessageRouter.h"
#include "gui/common/PriceSubscriptionSet.h"
#include "gui/settings/ApiSettingsAgent.h"

namespace {

using namespace dorvane::vexa::frontend;
using namespace vexa_test;

// Each field gets its own value, so a getter wired to the wrong source shows up: price 23456
// against executed price 23457, order time 09:15 against executed time 09:16. The order's fields
// are read through the view only, never from the fake again.
TEST(ApiViews, AnOrderReadsEachFieldFromItsOwnGetter) {
    auto order = MakeApi<FakeApiOrder>();
    order->orderNumber = L"N1";
    order->referenceNumber = L"R1";
    order->contractCode = L"HSIZ4";
    order->account = L"A1";
    order->orderTime = L"09:15:00";
    order->status = L"PA";
    order->side = 1;
    order->orderType = 2;
    // Names are kept by number, and only 0 and 2 have one. Asking for 2 gives its own name; asking
    // for 7, which has none, is expected to give the name under 0, so a caller gets a readable
    // text for a number without an entry.
    order->typeNames = {{0, L"Limit"}, {2, L"限價"}};
    order->quantity = 10;
    order->price = 23456;
    order->executedPrice = 23457;
    order->executedTime = L"09:16:00";
    order->inputter = L"demo";
    order->withdrawnBy = L"boss";
    order->message = L"ok";
    order->session = 512;
    const ApiOrderView view(order.Get());
    EXPECT_EQ(view.getOrderNo(), L"N1");
    EXPECT_EQ(view.getReferenceNo(), L"R1");
    EXPECT_EQ(view.getContractCode(), L"HSIZ4");
    EXPECT_EQ(view.getAccountId(), L"A1");
    EXPECT_EQ(view.getOrderTime(), L"09:15:00");
    EXPECT_EQ(view.getStatus(), L"PA");
    EXPECT_EQ(view.getSide(), 1);
    EXPECT_EQ(view.getOrderType(), 2);
    EXPECT_EQ(view.getOrderTypeName(2), L"限價");
    EXPECT_EQ(view.getOrderTypeName(7), L"Limit");
    EXPECT_EQ(view.getQuantity(), 10);
    EXPECT_EQ(view.getPrice(), 23456);
    EXPECT_EQ(view.getExecutedPrice(), 23457);
    EXPECT_EQ(view.getExecutedTime(), L"09:16:00");
    EXPECT_EQ(view.getInputer(), L"demo");
    EXPECT_EQ(view.getWithdrawnBy(), L"boss");
    EXPECT_EQ(view.getMessage(), L"ok");
    EXPECT_EQ(view.getSession(), 512);
    // The view hands back the very object it was made from: this compares pointers, not contents.
    EXPECT_EQ(view.api().Get(), order.Get());

    // The fake's owner here is a temporary that goes at the end of this statement, so the reads
    // below need the view to keep a reference of its own.
    const ApiOrderView empty(MakeApi<FakeApiOrder>().Get());
    EXPECT_EQ(empty.getReferenceNo(), std::nullopt);  // absent stays absent
    EXPECT_EQ(empty.getSide(), std::nullopt);
}

TEST(ApiViews, APriceRecordCarriesEveryFieldAndFiveDepthLevels) {
    auto price = MakeApi<FakeApiPrice>();
    price->code = L"HSIZ4";
    price->updateCount = 9;
    price->bestBid = 100;
    price->bestAsk = 101;
    price->last = 100.5;
    price->previousClose = 99;
    price->turnover = 1234;
    // Only the ask side's flag is set. The bid side's must then read as absent, neither false nor
    // a copy of the ask's.
    price->askIsAo = true;
    // Bids fall and asks rise by one a level, so each level has its own number: level 4 holds bid
    // 100 - 4 = 96 and ask 101 + 4 = 105, level 3 ask quantity 20 + 3 = 23. The subtraction is
    // unsigned, which is fine while i stays below 100.
    for (unsigned i = 0; i < 5; ++i) {
        price->bidPrices[i] = 100 - i;
        price->askPrices[i] = 101 + i;
        price->bidQuantities[i] = static_cast<int>(10 + i);
        price->askQuantities[i] = static_cast<int>(20 + i);
    }
    price->f040 = L"0";
    const ApiPriceDetailView view(price.Get());
    EXPECT_EQ(view.getCode(), L"HSIZ4");
    // The version a view reports is the record's update count.
    EXPECT_EQ(view.getVersion(), 9u);
    EXPECT_EQ(view.getBestBid(), 100);
    EXPECT_EQ(view.getBestAsk(), 101);
    EXPECT_EQ(view.getLastPrice(), 100.5);
    EXPECT_EQ(view.getPreviousClose(), 99);
    EXPECT_EQ(view.getTurnover(), 1234);
    EXPECT_EQ(view.getAskIsAo(), true);
    EXPECT_EQ(view.getBidIsAo(), std::nullopt);
    EXPECT_EQ(view.getBidPrice(4), 96);
    EXPECT_EQ(view.getAskPrice(4), 105);
    EXPECT_EQ(view.getBidQuantity(0), 10);
    EXPECT_EQ(view.getAskQuantity(3), 23);
    // Levels run from 0 to 4, so 5 is one past the last and must give no value.
    EXPECT_EQ(view.getBidPrice(5), std::nullopt);
    EXPECT_EQ(view.getF040Text(), L"0");
    // This field was never set. Its text getter gives an empty text, unlike the flag and depth
    // getters above, which give nullopt.
    EXPECT_EQ(view.getF201Text(), L"");

    auto update = MakeApi<FakePriceUpdate>();
    update->prices.emplace_back(price.Get());
    const ApiPriceUpdateView updateView(update.Get());
    // An assertion that stops the test, because the next line dereferences the result.
    ASSERT_TRUE(updateView.findPrice(L"HSIZ4"));
    EXPECT_EQ(updateView.findPrice(L"HSIZ4")->getBestAsk(), 101);
    // The look-up compares codes exactly, case included.
    EXPECT_FALSE(updateView.findPrice(L"hsiz4"));
    // A view over no update at all is allowed and finds nothing.
    EXPECT_FALSE(ApiPriceUpdateView(nullptr).findPrice(L"HSIZ4"));
}

// An update's prices in its own order, code-less records passed over; a code it carries twice
// reaches a subscription set as its first record, which is what a look-up by code finds.
TEST(ApiViews, AnUpdateListsItsPricesInOrder) {
    auto update = MakeApi<FakePriceUpdate>();
    // The version tells the records apart: the two HSIZ4 ones carry 3 and 9, so a later check can
    // say which of them was reached.
    const std::pair<const wchar_t*, std::uint64_t> records[] = {
        {L"HSIZ4", 3}, {nullptr, 4}, {L"MHIZ4", 1}, {L"HSIZ4", 9}};
    for (auto [code, version] : records) {
        auto price = MakeApi<FakeApiPrice>();
        if (code != nullptr) price->code = code;
        price->updateCount = version;
        update->prices.emplace_back(price.Get());
    }
    const ApiPriceUpdateView view(update.Get());
    // The callback receives a string view, so the codes are copied into strings that outlast the
    // call.
    std::vector<std::pair<std::wstring, std::size_t>> listed;
    view.forEachCode(
        [&](std::wstring_view code, std::size_t position) { listed.emplace_back(code, position); });
    // Positions are those in the update, not a count of the listed codes: the code-less record at
    // 1 is left out but keeps its place, giving 0, 2, 3.
    EXPECT_EQ(listed, (std::vector<std::pair<std::wstring, std::size_t>>{
                          {L"HSIZ4", 0}, {L"MHIZ4", 2}, {L"HSIZ4", 3}}));
    ASSERT_TRUE(view.priceAt(3));
    EXPECT_EQ(view.priceAt(3)->getVersion(), 9u);
    EXPECT_FALSE(view.priceAt(4));

    std::vector<std::uint64_t> delivered;
    PriceSubscriptionSet set(
        [&](unsigned, const std::wstring&, const PriceSubscriptionSet::Price& price) {
            delivered.push_back(price->getVersion());
        });
    // One subscription to a code that the update carries twice must bring one delivery, version 3;
    // the record with version 9 is reachable by position only.
    set.Add(L"HSIZ4", 1);
    set.DispatchChanged(view);
    EXPECT_EQ(delivered, (std::vector<std::uint64_t>{3}));
    EXPECT_EQ(view.findPrice(L"HSIZ4")->getVersion(), 3u);

    const ApiPriceUpdateView none(nullptr);
    none.forEachCode([&](std::wstring_view, std::size_t) { ADD_FAILURE(); });
    EXPECT_FALSE(none.priceAt(0));
}

TEST(ApiViews, ContractCommodityAndAccountMapping) {
    auto exchange = MakeApi<FakeApiExchange>();
    exchange->code = L"HKFE";
    auto commodity = MakeApi<FakeApiCommodity>();
    commodity->code = L"HSI";
    commodity->exchange = exchange.Get();
    commodity->local = true;
    // The multiplier is what the commodity view reports as its contract size.
    commodity->multiplier = 500;
    commodity->names = {{0, L"Hang Seng"}};
    auto contract = MakeApi<FakeApiContract>();
    contract->code = L"HSIZ4";
    contract->productCode = L"HSI";
    contract->commodity = commodity.Get();
    contract->type = 'C';
    contract->month = 12;
    contract->year = 2024;
    contract->spread = true;
    contract->priceStep = 1;
    const ApiContractView view(contract.Get());
    EXPECT_EQ(view.getCode(), L"HSIZ4");
    EXPECT_EQ(view.getCommodityCode(), L"HSI");
    EXPECT_EQ(view.getType(), L'C');
    EXPECT_EQ(view.getMonth(), 12);
    EXPECT_EQ(view.getYear(), 2024);
    // The spread flag comes out as an optional byte, 1 for true, hence the spelled-out type.
    EXPECT_EQ(view.hasSecondMonth(), std::optional<std::uint8_t>(1));
    EXPECT_EQ(view.getPriceStep(), 1);
    auto c = view.getCommodity();
    ASSERT_TRUE(c);
    EXPECT_EQ(c->getContractSize(), 500);
    EXPECT_EQ(c->getName(0), L"Hang Seng");
    ASSERT_TRUE(c->getExchange());
    EXPECT_EQ(c->getExchange()->getCode(), L"HKFE");
    // A contract without a commodity gives an empty pointer, so callers must test it before going
    // on to the exchange.
    EXPECT_FALSE(ApiContractView(MakeApi<FakeApiContract>().Get()).getCommodity());

    auto account = MakeApi<FakeApiAccount>();
    account->localCode = L"A1";
    account->clientName = L"Chan";
    // A decoy: the view's name must come from the client name.
    account->accountName = L"not this";
    account->aeCode = L"AE7";
    account->foreignCode = L"F1";
    account->statusLetter = L"A";
    const ApiAccountView a(account.Get());
    EXPECT_EQ(a.getId(), L"A1");
    EXPECT_EQ(a.getName(), L"Chan");
    EXPECT_EQ(a.getAECode(), L"AE7");
    EXPECT_EQ(a.getForeignId(), L"F1");
    EXPECT_EQ(a.getStatus(), L"A");
}

TEST(ApiViews, EachProfileByteGrantsOneRight) {
    struct Row {
        int permission;  // 1 to 5; 0 the supervisor byte
        bool ProfileRights::*right;
    } rows[] = {
        {1, &ProfileRights::allowsTPlusOne}, {2, &ProfileRights::allowsOCOOrders},
        {3, &ProfileRights::canEnterOrders}, {4, &ProfileRights::localTrading},
        {5, &ProfileRights::foreignTrading}, {0, &ProfileRights::canApprove},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.permission);
        auto profile = MakeApi<FakeApiProfile>();
        profile->maxDContract = 50;
        // Permissions count from 1 but the array from 0, so permission 4 sets byte 3. The
        // supervisor right has a field of its own, marked by 0 in the table.
        if (row.permission == 0)
            profile->supervisor = 1;
        else
            profile->permissions[static_cast<std::size_t>(row.permission - 1)] = 1;
        const ProfileRights rights = ReadProfileRights(*profile);
        // All six rights are checked for each byte. Both loops go by reference over the same
        // array, so equal addresses mean the same row, the one right expected to be true.
        for (const Row& other : rows) EXPECT_EQ(rights.*(other.right), &other == &row);
        EXPECT_EQ(rights.maxOrderQuantity, 50);
        const ApiAccountProfile adapter(profile.Get());
        // The adapter is a second way to the two trading rights and must agree with the row.
        EXPECT_EQ(adapter.hasLocalTradingRight(), row.permission == 4);
        EXPECT_EQ(adapter.hasForeignTradingRight(), row.permission == 5);
    }
}

TEST(ApiViews, AgentServicesOverTheAgent) {
    auto agent = MakeApi<FakeAgent>();
    agent->AddContract(L"HSIZ4", true);
    agent->AddContract(L"ESZ4", false);
    agent->AddAccount(L"A1", true);
    agent->AddAccount(L"F1", false);
    ApiContractAgent services(agent.Get());
    auto local = services.getContract(L"HSIZ4");
    ASSERT_TRUE(local);
    EXPECT_TRUE(services.isLocal(*local));
    EXPECT_FALSE(services.isLocal(*services.getContract(L"ESZ4")));
    EXPECT_FALSE(services.getContract(L"NONE"));
    std::vector<std::shared_ptr<const AccountView>> accounts;
    ASSERT_TRUE(services.getAccounts(true, accounts));
    ASSERT_EQ(accounts.size(), 2u);
    EXPECT_EQ(accounts[1]->getId(), L"F1");
    int l = 0, f = 0;
    ASSERT_TRUE(services.getAccountCounts(l, f));
    // Checks both counts at once: 1 local + 10 * 1 foreign = 11.
    EXPECT_EQ(l + 10 * f, 11);
    EXPECT_TRUE(services.getAccount(L"F1"));
    EXPECT_FALSE(services.getAccount(L"ZZ"));

    ApiSettingsAgent settings(agent.Get());
    SettingsAgent::ContractFlags flags;
    ASSERT_TRUE(settings.getContractFlags(L"HSIZ4", flags));
    EXPECT_EQ(flags.type, 'F');
    EXPECT_FALSE(settings.getContractFlags(L"NONE", flags));
    // Drops the calls recorded so far, so that the list below holds the subscription alone.
    agent->ClearCalls();
    // Both codes go out in a single call, with the second argument placed ahead of them. MHIZ4 was
    // never added to the agent and is still passed on.
    settings.subscribeContracts({L"HSIZ4", L"MHIZ4"}, L"OCA");
    EXPECT_EQ(agent->Calls(), std::vector<std::wstring>{L"subscribeContracts OCA HSIZ4 MHIZ4"});

    MessageRouter router;
    // The executor is built but never started, so the source has no agent to give and must return
    // null.
    AgentExecutor executor(router);
    ExecutorAgentSource source(executor);
    EXPECT_EQ(source.getAgent(), nullptr);  // before start-up
}

}  // namespace
