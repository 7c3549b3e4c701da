// The reference store's handlers and setters, one decoded record at a time.
#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include "platform/DebugOutput.h"
#include "tests/api/reference/ReferenceTestSupport.h"

namespace {

using namespace vexa_test;
using entity::ContractInfo;

// Builds the decoded form of one local contract row. The store keeps settlement as settlementPrice
// and second as secondPrice, so LocalRow(L"HSIF5", 25200, 25150) ends up as 25200 and 25150; rows
// whose second price is not looked at leave it at 0.
entity::LocalContractSettlementPriceResponse LocalRow(std::wstring code, double settlement,
                                                      double second = 0.0) {
    return {std::move(code), settlement, second};
}

// Looks a code up and expects success, but EXPECT_EQ just records a failure, so an unknown code
// would still return a null pointer; codes that should be absent go to findContract directly
// instead. What comes back is the store's own record, not a copy: later rows for the same code
// show through it.
std::shared_ptr<ContractInfo> Find(const ReferenceStore& store, std::wstring_view code) {
    std::shared_ptr<ContractInfo> record;
    EXPECT_EQ(store.findContract(code, std::addressof(record)), 0);
    return record;
}

// Reads the order types through the public list objects, in list order, so tests can compare whole
// vectors. getName(0) gives the first of an order type's names, such as L"Limit" for the row that
// also carries L"限价盘" and L"限價盤".
std::vector<std::wstring> OrderTypeNames(api::IExchange& exchange) {
    qmx::ZqSharedPtrT<api::ObjectList<api::IOrderType>> types;
    EXPECT_EQ(exchange.getOrderTypes(std::addressof(types)), 0);
    std::vector<std::wstring> names;
    for (std::uint32_t i = 0; i < types->count(); ++i) {
        qmx::ZqSharedPtrT<api::IOrderType> type;
        types->item(i, std::addressof(type));
        names.emplace_back(type->getName(0).value);
    }
    return names;
}

class StoreTest : public testing::Test {
protected:
    // Contract codes carry a one-digit year, which is resolved around this year: with 2026, F5
    // means 2025 and F7 means 2027. Members are built in order and destroyed in reverse, so the
    // fixed year is in place for the store's whole life.
    ScopedYear year_{2026};
    ReferenceStore store_;
};

TEST_F(StoreTest, LocalContractRowCreatesExchangeCommodityAndTradableFuture) {
    // F is the futures month letter for January and 5 the year digit, hence month 1 and year 2025
    // below. This single row must also bring the commodity and the exchange into being, as nothing
    // was loaded before it.
    store_.onLocalContract(LocalRow(L"HSIF5", 25100, 25050));
    const auto contract = Find(store_, L"HSIF5");
    ASSERT_TRUE(contract);
    EXPECT_EQ(contract->type, 'F');
    EXPECT_EQ(contract->month, 1);
    EXPECT_EQ(contract->year, 2025);
    EXPECT_TRUE(contract->tradable);
    EXPECT_FALSE(contract->spread);
    // weekly is optional: a monthly code has to yield an explicit false, which differs from a
    // value that was not set.
    EXPECT_EQ(contract->weekly, std::optional<bool>(false));
    EXPECT_EQ(contract->tickSize, std::optional<double>(1.0));
    EXPECT_EQ(contract->exchangeCode, L"HKFE");
    ASSERT_TRUE(contract->commodity);
    const entity::CommodityInfo& hsi = *contract->commodity;
    EXPECT_TRUE(hsi.local);
    EXPECT_EQ(hsi.name, L"HSI FUTURES");
    EXPECT_EQ(hsi.nameSimplified, L"大期");
    EXPECT_EQ(hsi.nameTraditional, L"大期");
    ASSERT_TRUE(hsi.exchange);
    // A reference, not a copy: the order type count at the end of the test is read through it
    // after two more rows have arrived.
    const entity::ExchangeInfo& hkfe = *hsi.exchange;
    EXPECT_TRUE(hkfe.local && hkfe.visible && hkfe.hasFutures && hkfe.hasOptions);

    qmx::ZqSharedPtrT<api::ObjectList<api::IExchange>> exchanges;
    ASSERT_EQ(store_.getExchanges(true, true, false, std::addressof(exchanges)), 0);
    ASSERT_EQ(exchanges->count(), 1u);
    qmx::ZqSharedPtrT<api::IExchange> exchange;
    exchanges->item(0, std::addressof(exchange));
    // No order type row was sent, so this Limit entry is the default that comes with a newly made
    // local exchange.
    EXPECT_EQ(OrderTypeNames(*exchange), std::vector<std::wstring>{L"Limit"});

    // A second row of the same code updates the same record.
    store_.onLocalContract(LocalRow(L"HSIF5", 25200, 25150));
    // The equality is between shared pointers, so it proves that the row changed the existing
    // record instead of putting a new one in its place. The price checks can therefore go through
    // the old pointer.
    EXPECT_EQ(Find(store_, L"HSIF5"), contract);
    EXPECT_EQ(contract->settlementPrice, std::optional<double>(25200));
    EXPECT_EQ(contract->secondPrice, std::optional<double>(25150));
    // A second local product shares the exchange and gets no second default order type.
    store_.onLocalContract(LocalRow(L"HHIF5", 9000));
    EXPECT_EQ(hkfe.orderTypes.size(), 1u);
}

TEST_F(StoreTest, LocalContractRowsOfEveryForm) {
    // A spread code: Z6 is December 2026 and F7 is January 2027, so the second leg gives
    // secondMonth 1 and secondYear 2027.
    store_.onLocalContract(LocalRow(L"HSIZ6/F7", 42));
    // In option codes the letters A to L are calls and M to X are puts, both counted from January.
    // L6 is thus a December 2026 call and X6 a December 2026 put; 25600 is the strike, and the W51
    // suffix marks a weekly option.
    store_.onLocalContract(LocalRow(L"HSI25600L6W51", 219));
    store_.onLocalContract(LocalRow(L"HSI25600X6", 413));
    store_.onLocalContract(LocalRow(L"ABCZ6", 10));
    store_.onLocalContract(LocalRow(L"HSIF", 1));  // does not parse: dropped
    const auto spread = Find(store_, L"HSIZ6/F7");
    EXPECT_TRUE(spread->spread);
    EXPECT_EQ(spread->secondMonth, 1);
    EXPECT_EQ(spread->secondYear, 2027);
    const auto weekly = Find(store_, L"HSI25600L6W51");
    EXPECT_EQ(weekly->type, 'C');
    EXPECT_EQ(weekly->strike, L"25600");
    EXPECT_EQ(weekly->weekly, std::optional<bool>(true));
    EXPECT_EQ(Find(store_, L"HSI25600X6")->type, 'P');
    // A local product without names of its own keeps empty names.
    EXPECT_EQ(Find(store_, L"ABCZ6")->commodity->name, L"");
    std::shared_ptr<ContractInfo> none;
    // HSIF has a month letter but no year digit after it, so no record was made. The output
    // pointer stays null along with the error code.
    EXPECT_EQ(store_.findContract(L"HSIF", std::addressof(none)), api::kErrNotFound);
    EXPECT_FALSE(none);
}

TEST_F(StoreTest, OrderTypeOfCbotAlsoGoesToCmeCbtWhenPresent) {
    // CME_CBT does not exist yet, so this Limit row reaches CBOT alone and is not passed on
    // afterwards.
    store_.onOrderType({L"CBOT", L"Limit", L"限价盘", L"限價盤", 2});
    // This futures row creates CME_CBT, and from here on it receives CBOT's order types too:
    // Market, the next row, lands in both lists.
    store_.onForeignFuture({L"CME_CBT", L"ZSF27"});
    store_.onOrderType({L"CBOT", L"Market", L"市价盘", L"市價盤", 1});
    store_.onOrderType({L"CME", L"Stop", L"止损", L"止損", 5});
    // Order types alone leave an exchange hidden; a futures row shows it.
    store_.onForeignFuture({L"CBOT", L"ZCH27"});
    store_.onForeignFuture({L"CME", L"ESH27"});

    qmx::ZqSharedPtrT<api::ObjectList<api::IExchange>> exchanges;
    ASSERT_EQ(store_.getExchanges(false, true, true, std::addressof(exchanges)), 0);
    // The list comes in code order, not in order of arrival: CME_CBT was loaded before CME yet
    // follows it.
    const std::vector<std::wstring> codes = Texts(exchanges.Get(), &api::IExchange::getCode);
    EXPECT_EQ(codes, (std::vector<std::wstring>{L"CBOT", L"CME", L"CME_CBT"}));
    // One entry per code above, in the same order, so names[i] belongs to exchange i. CME_CBT has
    // no Limit because that row came before it existed.
    const std::vector<std::vector<std::wstring>> names = {
        {L"Limit", L"Market"}, {L"Stop"}, {L"Market"}};
    for (std::uint32_t i = 0; i < exchanges->count(); ++i) {
        qmx::ZqSharedPtrT<api::IExchange> exchange;
        exchanges->item(i, std::addressof(exchange));
        EXPECT_EQ(OrderTypeNames(*exchange), names[i]) << i;
    }
}

TEST_F(StoreTest, MarginSpreadTradableAndRatesOnlyForStoredCodes) {
    store_.onLocalContract(LocalRow(L"HSIZ6", 25630));
    // The store keeps the margin with its sign turned: 1500 in the row becomes -1500 in the
    // record. A row for an unknown code, here HSIZ9, does not create a contract.
    store_.onMarginTable({L"HSIZ6", 1500});
    store_.onMarginTable({L"HSIZ9", 1500});
    EXPECT_EQ(Find(store_, L"HSIZ6")->margin, std::optional<double>(-1500));
    std::shared_ptr<ContractInfo> none;
    EXPECT_EQ(store_.findContract(L"HSIZ9", std::addressof(none)), api::kErrNotFound);

    // Spread and tradable rows are not kept for a contract that arrives later. ESH27 is unknown
    // here, so both rows are lost, and the record made by onForeignFuture starts with tradable
    // false until the row is sent again. A data load must therefore bring the contracts first.
    store_.onSpread({L"ESH27", 0.25});
    store_.onTradableContract(L"ESH27");
    EXPECT_EQ(store_.findContract(L"ESH27", std::addressof(none)), api::kErrNotFound);
    store_.onForeignFuture({L"CME", L"ESH27"});
    const auto es = Find(store_, L"ESH27");
    EXPECT_FALSE(es->tradable);
    store_.onSpread({L"ESH27", 0.25});
    store_.onTradableContract(L"ESH27");
    EXPECT_EQ(es->tickSize, std::optional<double>(0.25));
    EXPECT_TRUE(es->tradable);

    // The rate row is matched to a commodity by its code: HSI exists through HSIZ6 and receives
    // HKD as its currency. XYZ has no commodity in this store, and its row must pass without
    // trouble.
    store_.onExchangeRate({L"HSI", L"HKD", 1.0});
    store_.onExchangeRate({L"XYZ", L"HKD", 1.0});
    EXPECT_EQ(Find(store_, L"HSIZ6")->commodity->currency, L"HKD");
}

TEST_F(StoreTest, OptionRowsShareTheFirstOptionParameters) {
    entity::FFGetOptionContractResponse call;
    call.exchangeCode = L"CME";
    call.commodityCode = L"LO";
    call.type = L"C";
    call.strike = L"6000";
    call.feedCode = L"OLOH27C6000";
    call.contractCode = L"LOB27_6000C";
    call.seriesName = L"WTI Crude Oil Options";
    call.feedFolder = L"CMEOPT";
    call.year = 2027;
    call.month = 2;
    call.optionValue1 = 1000;
    call.tickSize = 0.01;
    store_.onOptionContract(call);
    // The put keeps the call's exchange and commodity but brings its own series name and first
    // value, to show which row's parameters survive.
    entity::FFGetOptionContractResponse put = call;
    put.type = L"P";
    put.contractCode = L"LON27_6000P";
    put.seriesName = L"another series";
    put.optionValue1 = 5;
    store_.onOptionContract(put);

    const auto c = Find(store_, L"LOB27_6000C");
    const auto p = Find(store_, L"LON27_6000P");
    EXPECT_EQ(c->type, 'C');
    EXPECT_TRUE(c->tradable);
    EXPECT_EQ(c->strike, L"6000");
    EXPECT_EQ(c->feedCode, L"OLOH27C6000");
    EXPECT_EQ(c->year, 2027);
    EXPECT_EQ(p->type, 'P');
    ASSERT_TRUE(c->optionInfo);
    // Pointer equality: both contracts hold one parameter object. It was filled by the call, so
    // the put's L"another series" and 5 are discarded and the first row's 1000 stays.
    EXPECT_EQ(c->optionInfo, p->optionInfo);
    EXPECT_EQ(p->optionInfo->seriesName, L"WTI Crude Oil Options");
    EXPECT_EQ(p->optionInfo->optionValue1, std::optional<std::int32_t>(1000));
    // Option rows alone set hasOptions and make the exchange visible. hasFutures stays false until
    // the F row below, whose effect is seen through this same reference.
    const entity::ExchangeInfo& cme = *c->commodity->exchange;
    EXPECT_TRUE(cme.hasOptions && cme.visible);
    EXPECT_FALSE(cme.hasFutures);

    // The same row layout with type F makes a future. The option columns copied from the call,
    // such as the strike and the series name, do not give it option parameters.
    entity::FFGetOptionContractResponse future = call;
    future.type = L"F";
    future.contractCode = L"CLH27";
    future.commodityCode = L"CL";
    store_.onOptionContract(future);
    EXPECT_EQ(Find(store_, L"CLH27")->type, 'F');
    EXPECT_FALSE(Find(store_, L"CLH27")->optionInfo);
    EXPECT_TRUE(cme.hasFutures);
}

TEST_F(StoreTest, AccountMappingFindsOnlyForeignAccountsLoadedFirst) {
    // Foreign codes start with F. 123 is padded with zeros to six digits, A12345 has its letter
    // replaced by 0, A12345X also loses the trailing letter, and AB1234 becomes F0B1234 as its
    // first letter turns into 0. AB123, ABCDEF and 1234567 get the F and are otherwise unchanged.
    const struct {
        const wchar_t* local;
        const wchar_t* foreign;
    } mappings[] = {
        {L"123", L"F000123"},      {L"A12345", L"F012345"}, {L"A12345X", L"F012345"},
        {L"AB123", L"FAB123"},     {L"AB1234", L"F0B1234"}, {L"ABCDEF", L"FABCDEF"},
        {L"1234567", L"F1234567"},
    };
    for (const auto& m : mappings) {
        // The code is worked out from the text alone: the store holds no accounts yet, and the
        // result is still filled in.
        EXPECT_EQ(store_.mapLocalToForeignAccount(m.local).first, m.foreign);
    }
    // The second member of the pair is false here, as no foreign account has been loaded that the
    // result could match.
    EXPECT_FALSE(store_.mapLocalToForeignAccount(L"12").second);

    // The foreign account must come first: the link is made while the local row is handled, by
    // working out F012345 from A12345 and finding it in the store.
    store_.onForeignAccount({L"F012345", L"CHAN TAI MAN", L"AE01", L"CASH", true});
    testing::internal::CaptureStdout();
    store_.onLocalAccount({L"A12345", L"CHAN TAI MAN", L"AE01", L"A", true});
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
    qmx::ZqSharedPtrT<api::IAccount> local;
    ASSERT_EQ(store_.getAccount(L"A12345", std::addressof(local)), 0);
    EXPECT_EQ(std::wstring(local->getForeignCode().value), L"F012345");
    EXPECT_EQ(std::wstring(local->getStatusLetter().value), L"A");
    qmx::ZqSharedPtrT<api::IAccount> foreign;
    ASSERT_EQ(store_.getAccount(L"F012345", std::addressof(foreign)), 0);
    // A foreign row loaded by itself shows an empty client name, as the cases of
    // AccountRowsFillTheAccountObjects have it; here, with a local account linked to it, the name
    // is filled.
    EXPECT_EQ(std::wstring(foreign->getClientName().value), L"CHAN TAI MAN");
    EXPECT_EQ(foreign->isLocal().value, 0);
    EXPECT_EQ(std::wstring(foreign->getForeignType().value), L"CASH");

    // In the other order the mapping fails and says so in the debug output, never on the
    // standard output; a hostile code shows only its head there.
    ReferenceStore other;
    // The sink appends to this string by reference, so the previous sink is put back before the
    // string goes out of scope.
    std::string debug;
    const auto previous =
        ::vexa::platform::SetDebugSink([&debug](std::string_view text) { debug += text; });
    testing::internal::CaptureStdout();
    other.onLocalAccount({L"A12345", L"CHAN TAI MAN", L"AE01", L"A", true});
    const std::wstring hostile(100000, L'x');
    other.onLocalAccount({hostile, L"X", L"AE01", L"A", true});
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
    ::vexa::platform::SetDebugSink(previous);
    // Start of the second line. Without a newline, find would give npos and adding 1 would wrap to
    // 0, so the second check would run against the first line and fail.
    const std::size_t second = debug.find('\n') + 1;
    EXPECT_EQ(debug.rfind("account mapping Local: A12345 Foreign: F012345 total: ", 0), 0u)
        << debug.substr(0, 200);
    // Both codes are cut to 512 characters, followed by their full length. The foreign code is F
    // plus the 100000 characters, so its head holds F and 511 times x, and its length is 100001.
    EXPECT_EQ(debug.find("account mapping Local: " + std::string(512, 'x') +
                             "...[100000 bytes] Foreign: F" + std::string(511, 'x') +
                             "...[100001 bytes] total: ",
                         second),
              second)
        << debug.substr(second, 200);
    // The long line contributes two heads of 512 plus fixed text, so 2000 leaves room for both
    // lines but not for an uncut code.
    EXPECT_LT(debug.size(), 2000u);
    // The foreign account arriving afterwards does not go back and link the local one, so the
    // local account's foreign code remains empty.
    other.onForeignAccount({L"F012345", L"CHAN TAI MAN", L"AE01", L"CASH", true});
    qmx::ZqSharedPtrT<api::IAccount> unmapped;
    ASSERT_EQ(other.getAccount(L"A12345", std::addressof(unmapped)), 0);
    EXPECT_EQ(std::wstring(unmapped->getForeignCode().value), L"");
}

// Account rows as the gateway sends them, through the decoder into the store, read through the
// account objects.
TEST_F(StoreTest, AccountRowsFillTheAccountObjects) {
    // One row and what the account object must show for it. Texts that the row cannot supply are
    // written as empty strings, not left null, because they are compared with std::wstring.
    struct Case {
        const char* name;
        bool local;
        const wchar_t* row[4];  // a local row has three fields
        const wchar_t* localCode;
        const wchar_t* statusLetter;
        const wchar_t* foreignCode;
        const wchar_t* foreignType;
        const wchar_t* clientName;
        bool answerFlag;
    };
    // The first field of a local row packs three things, taken off from its end: 12345AT is code
    // 12345, status letter A and answer flag T. A foreign row packs its fourth field in a similar
    // way, so ABCF is type ABC with flag F. In the local rows T, t and 1 count as true and F as
    // false; an empty foreign field gives an empty type and false.
    const Case cases[] = {
        {"local, five digits then A and T",
         true,
         {L"12345AT", L"Chan Tai Man", L"AE7", nullptr},
         L"12345",
         L"A",
         L"",
         L"",
         L"Chan Tai Man",
         true},
        {"local, lower-case t",
         true,
         {L"12345St", L"N", L"AE", nullptr},
         L"12345",
         L"S",
         L"",
         L"",
         L"N",
         true},
        {"local, flag 1",
         true,
         {L"777A1", L"N", L"AE", nullptr},
         L"777",
         L"A",
         L"",
         L"",
         L"N",
         true},
        {"local, flag F",
         true,
         {L"777AF", L"N", L"AE", nullptr},
         L"777",
         L"A",
         L"",
         L"",
         L"N",
         false},
        {"foreign, three letters then F",
         false,
         {L"F0001", L"Lee", L"AE9", L"ABCF"},
         L"",
         L"",
         L"F0001",
         L"ABC",
         L"",
         false},
        {"foreign, flag T",
         false,
         {L"F0002", L"Lee", L"AE9", L"XYT"},
         L"",
         L"",
         L"F0002",
         L"XY",
         L"",
         true},
        {"foreign, empty type",
         false,
         {L"F0003", L"Lee", L"AE9", L""},
         L"",
         L"",
         L"F0003",
         L"",
         L"",
         false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A fresh store for each case, so no account from an earlier case can be found or linked.
        ReferenceStore store;
        testing::internal::CaptureStdout();  // the failed-mapping line of a local account
        // The two handlers take different record types, so Feed has to be instantiated separately
        // for each kind of row.
        if (c.local) {
            Feed(158, Reply({c.row[0], c.row[1], c.row[2]}), store,
                 &ReferenceStore::onLocalAccount);
        } else {
            Feed(216, Reply({c.row[0], c.row[1], c.row[2], c.row[3]}), store,
                 &ReferenceStore::onForeignAccount);
        }
        testing::internal::GetCapturedStdout();
        qmx::ZqSharedPtrT<api::IAccount> account;
        const wchar_t* code = c.local ? c.localCode : c.foreignCode;
        // A failed lookup ends the test here, as the checks below go through the account object.
        ASSERT_EQ(store.getAccount(code, std::addressof(account)), 0);
        EXPECT_EQ(std::wstring(account->getLocalCode().value), c.localCode);
        EXPECT_EQ(std::wstring(account->getAccountName().value), c.row[1]);
        EXPECT_EQ(std::wstring(account->getAeCode().value), c.row[2]);
        EXPECT_EQ(std::wstring(account->getStatusLetter().value), c.statusLetter);
        EXPECT_EQ(std::wstring(account->getForeignCode().value), c.foreignCode);
        EXPECT_EQ(std::wstring(account->getForeignType().value), c.foreignType);
        EXPECT_EQ(std::wstring(account->getClientName().value), c.clientName);
        EXPECT_EQ(account->isLocal().value, c.local ? 1 : 0);
        EXPECT_EQ(account->getAnswerFlag().value, c.answerFlag ? 1 : 0);
    }
}

// The user type is taken only from an answer of exactly three characters that begins with 0, 1
// or 2; the permissions from their six columns. The profile object reads the block live.
TEST_F(StoreTest, ProfileFollowsTheUserTypeAndPermissionAnswers) {
    struct Case {
        const wchar_t* answer;
        std::int32_t userType;
        std::uint8_t flag;
    };
    // Refused answers leave type 1 and flag 0: 2~TT has four characters, 3~T an unknown type and
    // 2T just two characters. By contrast 2~t is accepted and sets type 2, but its small t gives
    // flag 0, unlike in the local account rows, where t counts as true.
    const Case cases[] = {
        {L"2~T", 2, 1},  {L"2~t", 2, 0}, {L"0~F", 0, 0}, {L"1~T", 1, 1},
        {L"2~TT", 1, 0}, {L"3~T", 1, 0}, {L"2T", 1, 0},  {L"", 1, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << std::wstring(c.answer).size() << " characters");
        ReferenceStore store;
        qmx::ZqSharedPtrT<api::IAccountProfile> profile;
        ASSERT_EQ(store.getAccountProfile(std::addressof(profile)), 0);
        Feed(203, c.answer, store, &ReferenceStore::onUserType);
        EXPECT_EQ(profile->getUserType(), c.userType);
        EXPECT_EQ(profile->getUserTypeFlag(), c.flag);
    }

    qmx::ZqSharedPtrT<api::IAccountProfile> profile;
    ASSERT_EQ(store_.getAccountProfile(std::addressof(profile)), 0);
    // T, true, 1 and TRUE read as 1, and 0 reads as 0. The sixth column is a number and is kept as
    // 7.
    Feed(185, Reply({L"T", L"0", L"true", L"1", L"TRUE", L"7"}), store_,
         &ReferenceStore::onPermission);
    EXPECT_EQ(profile->getPermission1(), 1);
    EXPECT_EQ(profile->getPermission2(), 0);
    EXPECT_EQ(profile->getPermission3(), 1);
    EXPECT_EQ(profile->getPermission4(), 1);
    EXPECT_EQ(profile->getPermission5(), 1);
    EXPECT_EQ(profile->getPermissionValue(), 7);
}

// An account row whose code field is too short for its code leaves no account behind: no
// entry in the lists the agent subscribes from, no object, and one line for each drop.
TEST_F(StoreTest, AccountRowsWithoutACodeAreDropped) {
    std::string debug;
    const auto previous =
        ::vexa::platform::SetDebugSink([&](std::string_view text) { debug += text; });
    store_.onForeignAccount({L"F012345", L"CHAN TAI MAN", L"AE01", L"CASH", true});
    // One answer holding four rows of three fields. T, the empty text and RT have nothing left for
    // a code once the status letter and the flag are taken off, so just A12345AT survives.
    Feed(158,
         Reply({L"T", L"ONE", L"AE1", L"", L"NONE", L"AE2", L"RT", L"TWO", L"AE3", L"A12345AT",
                L"CHAN TAI MAN", L"AE01"}),
         store_, &ReferenceStore::onLocalAccount);
    // A foreign row's code is its whole first field, so an empty one is dropped. With the three
    // local rows this makes the four lines counted below.
    Feed(216, Reply({L"", L"NO CODE", L"AE9", L"CASHT"}), store_,
         &ReferenceStore::onForeignAccount);
    ::vexa::platform::SetDebugSink(previous);

    EXPECT_EQ(store_.getLocalAccountTable(), std::vector<std::wstring>{L"A12345"});
    EXPECT_EQ(store_.getForeignAccountTable(), std::vector<std::wstring>{L"F012345"});
    EXPECT_EQ(store_.localAccountCount(), 1);
    EXPECT_EQ(store_.foreignAccountCount(), 1);
    qmx::ZqSharedPtrT<api::IAccount> none;
    EXPECT_EQ(store_.getAccount(L"", std::addressof(none)), api::kErrNotFound);
    EXPECT_TRUE(none.IsNull());
    std::size_t lines = 0;
    // The search resumes one character after the last hit, so it moves forward and ends at npos.
    for (std::size_t at = debug.find("without an account code"); at != std::string::npos;
         at = debug.find("without an account code", at + 1)) {
        ++lines;
    }
    EXPECT_EQ(lines, 4u) << debug;
}

TEST_F(StoreTest, ListsGrowAndReplacementsReplace) {
    // The index is listed as a default contract but gets no contract record; HSIZ6 gets a bare
    // one, along with a commodity and an exchange. Both stay in the default list of group 1, in
    // the order they came.
    store_.onDefaultContract({L"HSI_INDEX", 1, 0});
    store_.onDefaultContract({L"HSIZ6", 1, 1});
    std::shared_ptr<ContractInfo> none;
    EXPECT_EQ(store_.findContract(L"HSI_INDEX", std::addressof(none)), api::kErrNotFound);
    const auto created = Find(store_, L"HSIZ6");
    EXPECT_EQ(created->type, 0);  // made to exist, nothing more
    EXPECT_FALSE(created->commodity->exchange->hasOptions);
    qmx::ZqSharedPtrT<api::ObjectList<api::IDefaultContractInfo>> group;
    ASSERT_EQ(store_.getDefaultContractInfoList(1, std::addressof(group)), 0);
    EXPECT_EQ(Texts(group.Get(), &api::IDefaultContractInfo::getCode),
              (std::vector<std::wstring>{L"HSI_INDEX", L"HSIZ6"}));

    // Rows for the same code overwrite each other: after 100 and 250 there is one entry, with 250.
    store_.onOpenInterest({L"HSIZ6", 100});
    store_.onOpenInterest({L"HSIZ6", 250});
    qmx::ZqSharedPtrT<api::ObjectList<api::IOpenInterestInfo>> interest;
    ASSERT_EQ(store_.getOpenInterestList(std::addressof(interest)), 0);
    ASSERT_EQ(interest->count(), 1u);
    qmx::ZqSharedPtrT<api::IOpenInterestInfo> item;
    interest->item(0, std::addressof(item));
    EXPECT_EQ(item->getOpenInterest().value, 250);

    store_.onMessage({L"Hello", L"12"});
    store_.onMessage({L"World", L"13"});
    // The lines are appended, so text already in the string stays in front. false gives the order
    // of arrival, true the newest message first.
    std::wstring text = L">";
    store_.appendMessageLines(false, text);
    EXPECT_EQ(text, L">[12]:Hello\r\n[13]:World\r\n");
    text.clear();
    store_.appendMessageLines(true, text);
    EXPECT_EQ(text, L"[13]:World\r\n[12]:Hello\r\n");

    // Locations are added without a check for duplicates, so the same row sent twice counts as 2.
    store_.onLocation({1, L"HK", L"Hong Kong", L"香港", L"香港", L"a", L"b"});
    store_.onLocation({1, L"HK", L"Hong Kong", L"香港", L"香港", L"a", L"b"});
    qmx::ZqSharedPtrT<api::ObjectList<api::ILocationInfo>> locations;
    ASSERT_EQ(store_.getLocationInfoList(std::addressof(locations)), 0);
    EXPECT_EQ(locations->count(), 2u);
}

TEST_F(StoreTest, ProfileSettersAndHandlers) {
    const entity::AccountProfile& profile = *store_.getProfileBlock();
    // The values before any row or setter: user type 1, an order limit of 5 and the reserved flag
    // set.
    EXPECT_EQ(profile.userType, 1);
    EXPECT_EQ(profile.maxOrderQuantity, 5);
    EXPECT_EQ(profile.reservedFlag, 1);
    store_.onUserType({0, true});
    store_.onPermission({true, false, false, false, true, 7});
    store_.setSupervisor(true);
    store_.setMaxOrderQuantity(30);
    qmx::ZqSharedPtrT<api::IAccountProfile> object;
    ASSERT_EQ(store_.getAccountProfile(std::addressof(object)), 0);
    EXPECT_EQ(object->getUserType(), 0);
    EXPECT_EQ(object->getUserTypeFlag(), 1);
    EXPECT_EQ(object->getPermission5(), 1);
    EXPECT_EQ(object->getPermissionValue(), 7);
    EXPECT_EQ(object->isSupervisor(), 1);
    EXPECT_EQ(object->getMaxDContract(), 30);
    // Zero does not mean a limit of zero: it brings back the default of 5. The data load passes 0
    // when the answer cannot be read as a number, so such an answer also ends in 5.
    store_.setMaxOrderQuantity(0);
    EXPECT_EQ(object->getMaxDContract(), 5);
    qmx::ZqSharedPtrT<api::IAccountProfile> again;
    ASSERT_EQ(store_.getAccountProfile(std::addressof(again)), 0);
    // A second request returns the object handed out first, not a new one.
    EXPECT_EQ(again.Get(), object.Get());
}

// Objects handed out before a reload see the new values; a reader on another thread sees each
// record whole while the store rewrites it.
TEST_F(StoreTest, ObjectsSeeLaterUpdatesOfTheirRecords) {
    store_.onLocalContract(LocalRow(L"HSIZ6", 25630, 25580));
    qmx::ZqSharedPtrT<api::IContract> contract;
    ASSERT_EQ(store_.getContract(L"HSIZ6", std::addressof(contract)), 0);
    // No margin row has come yet, so the optional value is empty rather than zero.
    EXPECT_EQ(contract->getMarginValue().HasValue(), 0);
    store_.onLocalContract(LocalRow(L"HSIZ6", 25700, 25650));
    store_.onMarginTable({L"HSIZ6", 132500});
    EXPECT_EQ(contract->getValueA().value, 25700);
    EXPECT_EQ(contract->getMarginValue().value, -132500);

    store_.onLocalAccount({L"A12345", L"CHAN TAI MAN", L"AE01", L"A", true});
    qmx::ZqSharedPtrT<api::IAccount> account;
    ASSERT_EQ(store_.getAccount(L"A12345", std::addressof(account)), 0);
    store_.onDoneOrderInfo({L"A12345", L"chan@example.com", L"85291234567"});
    EXPECT_EQ(std::wstring(account->getTelephone().value), L"85291234567");

    std::atomic<bool> stop{false};
    std::thread reader([&] {
        while (!stop.load()) {
            // The writer stores 30000 + i for i below 500, so a whole read is either the old 25700
            // or a value from 30000 to 30499. Anything else means the record was read half
            // written.
            const double price = contract->getValueA().value;
            EXPECT_TRUE(price == 25700 || (price >= 30000 && price < 30500)) << price;
            // The two names differ in length, so a read in the middle of a rewrite would show up
            // as a mixed or cut name.
            const std::wstring name = account->getAccountName().value;
            EXPECT_TRUE(name == L"CHAN TAI MAN" || name == L"CHAN TAI MAN (JOINT)") << name.size();
        }
    });
    for (int i = 0; i < 500; ++i) {
        store_.onLocalContract(LocalRow(L"HSIZ6", 30000 + i, 0));
        store_.onLocalAccount(
            {L"A12345", i % 2 ? L"CHAN TAI MAN (JOINT)" : L"CHAN TAI MAN", L"AE01", L"A", true});
    }
    // The reader uses contract, account and stop by reference, so it must be joined before they go
    // out of scope. Destroying a std::thread that is still joinable would also end the program.
    stop = true;
    reader.join();
}

}  // namespace
