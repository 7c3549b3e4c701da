// The demo market's reference data, loaded the way the data load after login loads it: every
// answer decoded by the layout of its Tag into the store's handlers, then every query asked.
#include <gtest/gtest.h>

#include <algorithm>
#include <set>

#include "api/util/CompressedText.h"
#include "api/util/TextParse.h"
#include "platform/DebugOutput.h"
#include "platform/TextCodec.h"
#include "tests/api/reference/ReferenceTestSupport.h"

namespace {

using namespace vexa_test;
using Codes_ = std::vector<std::wstring>;

// Drops order and duplicates, so it suits lists whose order is open. A code listed twice would
// pass unseen, which is why counts are checked separately with size() where they matter.
std::set<std::wstring> AsSet(const Codes_& codes) {
    return {codes.begin(), codes.end()};
}

// Works on a smart pointer to a list, hence the arrow on a reference. The order of the list is
// kept, so a caller that expects no fixed order sorts the result first.
template <typename List>
std::vector<std::uint32_t> Numbers(const List& list) {
    std::vector<std::uint32_t> numbers;
    for (std::uint32_t i = 0; i < list->count(); ++i) numbers.push_back(list->item(i).value);
    return numbers;
}

template <typename List>
Codes_ Strings(const List& list) {
    Codes_ texts;
    // Each text is copied into its own wstring, so the result stays valid after the list is
    // released or its pointer is reused for the next query.
    for (std::uint32_t i = 0; i < list->count(); ++i) texts.emplace_back(list->item(i).value);
    return texts;
}

// Every answer of the data set is written in the layout of its Tag: after the header, the
// fields fill whole records, and each record type decodes at least one record.
TEST(DemoMarketData, EveryAnswerFitsTheLayoutOfItsTag) {
    const DataSet data;
    ASSERT_TRUE(data.loaded());
    for (const LoadStep& step : DataLoadSteps()) {
        // One test walks through all the load steps, so the trace is what names the failing step
        // in the assertions below.
        SCOPED_TRACE(step.exportName);
        ASSERT_TRUE(data.has(step.tag));
        const std::wstring text = data.answer(step.tag);
        ASSERT_FALSE(text.empty());
        const api::ReplyLayout* layout = api::GatewayDecoderHub::findLayout(step.tag);
        if (layout == nullptr) continue;  // a plain text or number
        // N separators part N + 1 fields, so the count starts at one: "a~:~b~:~c" holds two
        // separators and gives 3. The search goes on three characters later, the length of the
        // separator, so that the closing ~ of one is not taken as the opening ~ of another.
        std::size_t fields = 1;
        for (std::size_t at = text.find(L"~:~"); at != std::wstring::npos;
             at = text.find(L"~:~", at + 3)) {
            ++fields;
        }
        // Must come before the subtraction below, which is unsigned and would wrap to a huge
        // number if the header were longer than the answer. Being strict, it also demands a field
        // after the header, so a remainder of 0 then means at least one whole record: with 1
        // header field and 4 per record, 9 fields leave 8, which is two records.
        ASSERT_GT(fields, static_cast<std::size_t>(layout->skipFields));
        EXPECT_EQ((fields - layout->skipFields) % layout->fieldsPerRecord, 0u)
            << fields << " fields";
    }
}

// The data load asks for the compact option list (Tag 393): the option list compressed.
TEST(DemoMarketData, TheCompactOptionListIsTheOptionListCompressed) {
    const DataSet data;
    std::string restored;
    // The decoder works on UTF-8 bytes while the data set hands out wide text, so the answer is
    // converted on the way in and the restored list converted back before it is compared with Tag
    // 232.
    ASSERT_TRUE(api::DecodeCompressedText(vexa::platform::WideToUtf8(data.answer(393)), restored));
    EXPECT_EQ(vexa::platform::Utf8ToWide(restored), data.answer(232));
}

// The simulator serves this file beside its own script; a Tag in both would be answered twice.
TEST(DemoMarketData, NoTagStandsInTheSimulatorsMainScriptToo) {
    vexa::gatewaysim::ReplyScript main;
    std::string error;
    ASSERT_TRUE(main.ParseFile(VEXA_GATEWAYSIM_REPLIES, &error)) << error;
    // Only the Tags of the data load are checked against the main script. A Tag served by this
    // file but asked outside the load is not covered here.
    for (const LoadStep& step : DataLoadSteps()) {
        EXPECT_FALSE(main.HasTag(step.tag)) << step.exportName;
    }
}

// The supervisor check (Tag 166, asked with the user id) makes a supervisor of the demo's SUP01
// alone: the trader DEMO01, whom SUP01 supervises, and any other login are no supervisors, so
// their orders over the approval limit wait in their own pending list.
TEST(DemoMarketData, OnlyTheSupervisorPassesTheSupervisorCheck) {
    // Parses the script directly instead of using DataSet, because this answer depends on the user
    // id sent as the argument, and DataSet::answer is asked by Tag alone.
    vexa::gatewaysim::ReplyScript script;
    std::string error;
    ASSERT_TRUE(script.ParseFile(VEXA_REFERENCE_REPLIES, &error)) << error;
    const struct {
        const char* user;
        bool supervisor;
    } cases[] = {{"SUP01", true}, {"DEMO01", false}, {"ann", false}};
    for (const auto& c : cases) {
        const auto steps = script.MatchingSteps(166, {c.user});
        // Exactly one step may match each user: two would make the answer ambiguous, and none
        // would leave front() below without an element, so this has to be a fatal check.
        ASSERT_EQ(steps.size(), 1u) << c.user;
        EXPECT_EQ(api::ParseBoolText(vexa::platform::Utf8ToWide(steps.front().text)), c.supervisor)
            << c.user;
    }
}

// Spot checks of single records by their position in the answer, so putting a record in front of a
// checked one in the data file breaks the test even if the store's queries still work. The counts
// are asserted first because they guard the indexing that follows.
TEST(DemoMarketData, RecordsDecodeAsWritten) {
    ScopedYear year(2026);
    const DataSet data;
    const auto options = Decode<entity::FFGetOptionContractResponse>(232, data.answer(232));
    // Each strike has a call and a put in each month: 3 x 2 x 2 = 12 for LO and 40 x 2 x 2 = 160
    // for ES.
    ASSERT_EQ(options.size(), 12u + 160u);  // LO: 3 strikes, ES: 40, two months each
    // The letter after the commodity gives month and side together: among the LO codes B and N are
    // the February call and put, C and O those of March. So N27 has to agree with type P, year
    // 2027 and month 2 below. The feed code is a separate field with a letter of its own, H, and
    // the month cannot be read from it in the same way.
    EXPECT_EQ(options[1].contractCode, L"LON27_6000P");
    EXPECT_EQ(options[1].type, L"P");
    EXPECT_EQ(options[1].year, 2027);
    EXPECT_EQ(options[1].month, 2);
    EXPECT_EQ(options[1].feedCode, L"OLOH27P6000");
    // An exact comparison of doubles, which holds as long as the decimal text is parsed to the
    // nearest double, just as the compiler does with the literal.
    EXPECT_EQ(options[1].tickSize, 0.01);
    const auto futures = Decode<entity::ForeignFuturesResponse>(223, data.answer(223));
    ASSERT_EQ(futures.size(), 10u);
    EXPECT_EQ(futures[7].exchangeCode, L"LME");
    EXPECT_EQ(futures[7].contractCode, L"LMECA3M");
    const auto accounts = Decode<entity::GetAcctResponse>(158, data.answer(158));
    ASSERT_EQ(accounts.size(), 2u);
    EXPECT_EQ(accounts[0].localCode, L"A12345");
    EXPECT_EQ(accounts[0].statusLetter, L"A");
    EXPECT_TRUE(accounts[0].answerFlag);
    const auto user = Decode<entity::UserTypeResponse>(203, data.answer(203));
    ASSERT_EQ(user.size(), 1u);
    EXPECT_EQ(user[0].userType, 1);
    EXPECT_TRUE(user[0].userTypeFlag);
    const auto names = Decode<entity::GetStockFutureNameResponse>(204, data.answer(204));
    ASSERT_EQ(names.size(), 1u);
    EXPECT_EQ(names[0].name, L"TENCENT HOLDINGS");
    // The Chinese names here and in the order types also check that text outside ASCII comes
    // through the file reading and the decoding unharmed.
    EXPECT_EQ(names[0].nameTraditional, L"騰訊控股");
    const auto orderTypes = Decode<entity::FFGetOrderTypeResponse>(248, data.answer(248));
    ASSERT_EQ(orderTypes.size(), 5u);
    EXPECT_EQ(orderTypes[2].nameSimplified, L"止损限价盘");
    const auto subscription = Decode<entity::CMESubscriptionResponse>(15, data.answer(15));
    ASSERT_EQ(subscription.size(), 1u);
    EXPECT_EQ(subscription[0].exchangeCode, L"CME");
}

// Gives each test its own freshly loaded store, so a test may add records without disturbing the
// others. The helpers run one query, expect it to return 0 and reduce the list to plain texts that
// can be compared. Queries that are meant to fail are therefore made on the store directly.
class DemoMarket : public testing::Test {
protected:
    void SetUp() override {
        // A fatal failure in SetUp keeps the test body from running, so no test goes on to query a
        // store without data.
        ASSERT_TRUE(data_.loaded());
        // B67890 has no foreign account to map to.
        const auto previous = ::vexa::platform::SetDebugSink(
            [this](std::string_view text) { mappingLines_ += text; });
        // Has to run between the two sink calls: the mapping message is written while the accounts
        // load. The old sink is put back straight afterwards because the lambda holds this
        // fixture's address, which is gone once the test ends.
        data_.load(store_);
        ::vexa::platform::SetDebugSink(previous);
    }

    // The rows below show the wide settings: year 0, month 0, type 'U' and an empty commodity
    // together list every local contract. An empty weekly suffix does not leave the weekly options
    // out, as the December calls of HSI include the W51 codes; giving W51 narrows the list to
    // them.
    Codes_ Local(std::int32_t year, std::int32_t month, char type, const wchar_t* commodity,
                 const wchar_t* weekly = L"") {
        // The store fills the pointer through its address. std::addressof takes the address of the
        // smart pointer itself, even if its class overloads the & operator.
        qmx::ZqSharedPtrT<api::ReferenceStore::ContractList> list;
        EXPECT_EQ(
            store_.queryLocalContracts(year, month, type, commodity, weekly, std::addressof(list)),
            0);
        return Codes(list.Get());
    }

    // What the masks select can be read from the expectations below: 0x1001 brings futures, 0x2001
    // calls, 0x2002 puts and 0x3003 all of them, while 0x0001 alone brings nothing. Futures
    // include spreads such as ESH27/M27.
    Codes_ OfExchange(const wchar_t* exchange, std::uint32_t mask) {
        qmx::ZqSharedPtrT<api::ReferenceStore::ContractList> list;
        EXPECT_EQ(store_.getContractsOfExchange(exchange, mask, std::addressof(list)), 0);
        return Codes(list.Get());
    }

    // With local set the exchange argument plays no part, which the row with the exchange
    // "ignored" pins down.
    Codes_ Query(const wchar_t* exchange, const wchar_t* commodity, bool local,
                 std::uint32_t mask) {
        qmx::ZqSharedPtrT<api::ReferenceStore::ContractList> list;
        EXPECT_EQ(store_.queryContracts(exchange, commodity, local, mask, std::addressof(list)), 0);
        return Codes(list.Get());
    }

    // Year and month narrow the list except for the LME: its three-month contract LMECA3M is
    // returned for December 2026 although it belongs to no single month.
    Codes_ OfMonth(const wchar_t* exchange, const wchar_t* commodity, int year, int month,
                   std::uint32_t mask) {
        qmx::ZqSharedPtrT<api::ReferenceStore::ContractList> list;
        EXPECT_EQ(store_.queryContractsOfExchange(exchange, commodity, year, month, mask,
                                                  std::addressof(list)),
                  0);
        return Codes(list.Get());
    }

    Codes_ Dates(const wchar_t* exchange, const wchar_t* commodity) {
        qmx::ZqSharedPtrT<api::ObjectList<api::ITradingDate>> list;
        EXPECT_EQ(store_.getTradingDates(exchange, commodity, std::addressof(list)), 0);
        Codes_ dates;
        for (std::uint32_t i = 0; i < list->count(); ++i) {
            qmx::ZqSharedPtrT<api::ITradingDate> date;
            list->item(i, std::addressof(date));
            // Ten characters and the terminator are needed for a date like 2026-12-30, so 32
            // leaves ample room. The zero padding makes the texts comparable as they stand.
            wchar_t text[32];
            std::swprintf(text, 32, L"%04d-%02d-%02d", date->getYear().value,
                          date->getMonth().value, date->getDay().value);
            dates.emplace_back(text);
        }
        return dates;
    }

    // Members are built in the order of declaration and destroyed in reverse, so the year is set
    // before the data set and the store exist and stays set until both are gone. Keep it first.
    ScopedYear year_{2026};
    DataSet data_;
    ReferenceStore store_;
    // Filled by the debug sink during SetUp only and read by the account test, which looks for the
    // failed mapping of B67890.
    std::string mappingLines_;
};

TEST_F(DemoMarket, ContractListQueries) {
    // The queries run while this table is being built. A query that returns an error is thus
    // reported from inside its helper, before the loop and without the text of its row.
    const struct {
        const char* query;
        Codes_ answer;
        Codes_ expected;
    } rows[] = {
        {"local Dec 2026 calls of HSI",
         Local(2026, 12, 'C', L"HSI"),
         {L"HSI23600L6", L"HSI23800L6",    L"HSI24000L6", L"HSI24200L6",    L"HSI24400L6",
          L"HSI24600L6", L"HSI24800L6",    L"HSI25000L6", L"HSI25200L6",    L"HSI25400L6",
          L"HSI25600L6", L"HSI25600L6W51", L"HSI25800L6", L"HSI25800L6W51", L"HSI26000L6",
          L"HSI26200L6", L"HSI26400L6",    L"HSI26600L6", L"HSI26800L6",    L"HSI27000L6",
          L"HSI27200L6", L"HSI27400L6",    L"HSI27600L6"}},
        {"local Dec 2026 calls of HSI, week 51",
         Local(2026, 12, 'C', L"HSI", L"W51"),
         {L"HSI25600L6W51", L"HSI25800L6W51"}},
        {"local Dec 2026 puts of HHI",
         Local(2026, 12, 'P', L"HHI"),
         {L"HHI8800X6", L"HHI9000X6", L"HHI9200X6", L"HHI9400X6"}},
        {"local Jan 2027 futures outside the index products", Local(2027, 1, 'F', L""), {L"TCHF7"}},
        {"local, every type with a weekly suffix", Local(0, 0, 'U', L"", L"W51"), {}},
        {"local Dec 2026 futures of MHI", Local(2026, 12, 'F', L"MHI"), {L"MHIZ6"}},
        {"LME futures", OfExchange(L"LME", 0x1001), {L"LMEAH3M", L"LMECA3M", L"LMEZS3M"}},
        {"CME mask 0x0001", OfExchange(L"CME", 0x0001), {}},
        {"LO mask 0x1001", Query(L"CME", L"LO", false, 0x1001), {}},
        {"LO mask 0x2002",
         Query(L"CME", L"LO", false, 0x2002),
         {L"LON27_6000P", L"LOO27_6000P", L"LON27_6200P", L"LOO27_6200P", L"LON27_6400P",
          L"LOO27_6400P"}},
        {"LO mask 0x3003 Feb",
         OfMonth(L"CME", L"LO", 2027, 2, 0x3003),
         {L"LOB27_6000C", L"LON27_6000P", L"LOB27_6200C", L"LON27_6200P", L"LOB27_6400C",
          L"LON27_6400P"}},
        {"CL futures", Query(L"CME", L"CL", false, 0x3003), {L"CLG27", L"CLH27"}},
        {"local HTI futures, any exchange argument",
         Query(L"ignored", L"HTI", true, 0x1001),
         {L"HTIZ6", L"HTIF7"}},
        {"LME copper of any month", OfMonth(L"LME", L"_MCU", 2026, 12, 0x1001), {L"LMECA3M"}},
        {"ES June 2027", OfMonth(L"CME", L"ES", 2027, 6, 0x1001), {L"ESM27"}},
        {"HKFE HHI Dec 2026, all types",
         OfMonth(L"HKFE", L"HHI", 2026, 12, 0x3003),
         {L"HHIZ6", L"HHI8800L6", L"HHI8800X6", L"HHI9000L6", L"HHI9000X6", L"HHI9200L6",
          L"HHI9200X6", L"HHI9400L6", L"HHI9400X6"}},
    };
    // Vectors are compared, so the order counts too. Strike comes before month: LON27_6000P,
    // LOO27_6000P, then LON27_6200P. At the same strike and month the call precedes the put, a
    // weekly option follows the monthly one, and futures stand before options.
    for (const auto& row : rows) EXPECT_EQ(row.answer, row.expected) << row.query;

    // CME calls: the six of LO after the 80 of ES, strikes as written (ES in tenths).
    const Codes_ calls = OfExchange(L"CME", 0x2001);
    // Fatal, because begin() + 80 below would run past the end of a shorter list. 40 strikes in
    // two months give the 80 of ES, and 3 strikes in two months the 6 of LO.
    ASSERT_EQ(calls.size(), 86u);
    EXPECT_EQ(Codes_(calls.begin() + 80, calls.end()),
              (Codes_{L"LOB27_6000C", L"LOC27_6000C", L"LOB27_6200C", L"LOC27_6200C",
                      L"LOB27_6400C", L"LOC27_6400C"}));
    // F is the letter of the June calls, as B is that of February, and 64750 is the strike 6475.0
    // written in tenths.
    EXPECT_EQ(AsSet(OfMonth(L"CME", L"ES", 2027, 6, 0x2001)).count(L"ESF27_64750C"), 1u);
    // Puts of a single month, hence one for each of the 40 strikes.
    EXPECT_EQ(OfMonth(L"CME", L"ES", 2027, 3, 0x2002).size(), 40u);

    // Equal keys (a spread and its first leg) have no order between them.
    EXPECT_EQ(AsSet(OfMonth(L"CME", L"ES", 2027, 3, 0x1001)), AsSet({L"ESH27", L"ESH27/M27"}));
    EXPECT_EQ(AsSet(Local(2026, 12, 'F', L"HSI")), AsSet({L"HSIZ6", L"HSIZ6/F7"}));
    // The seven are the ten records of Tag 223 less the three of the LME.
    EXPECT_EQ(OfExchange(L"CME", 0x3003).size(), 7u + 12u + 160u);  // futures, spread, options
    // HSIU7 is counted apart because it is neither a future nor an option: its type is reported as
    // 0 in the look-up test below.
    EXPECT_EQ(Local(0, 0, 'U', L"").size(), 16u + 73u + 1u);        // futures, options, HSIU7

    // Unknown exchanges leave the out-parameter alone.
    qmx::ZqSharedPtrT<api::ReferenceStore::ContractList> kept =
        api::CreateObjectList<api::IContract>();
    // The raw address is remembered so that the check after the three failing queries notices a
    // list that was cleared as well as one that was replaced.
    api::ReferenceStore::ContractList* before = kept.Get();
    EXPECT_EQ(store_.getContractsOfExchange(L"SGX", 0x3003, std::addressof(kept)),
              api::kErrNotFound);
    EXPECT_EQ(store_.queryContractsOfExchange(L"SGX", L"CN", 2027, 1, 0x3003, std::addressof(kept)),
              api::kErrNotFound);
    EXPECT_EQ(store_.queryOptionContracts(L"SGX", L"CN", 2027, 1, std::addressof(kept)),
              api::kErrNotFound);
    EXPECT_EQ(kept.Get(), before);
}

TEST_F(DemoMarket, ContractLookUps) {
    qmx::ZqSharedPtrT<api::IContract> first;
    qmx::ZqSharedPtrT<api::IContract> second;
    ASSERT_EQ(store_.getContract(L"HSIZ6", std::addressof(first)), 0);
    ASSERT_EQ(store_.getContract(L"HSIZ6", std::addressof(second)), 0);
    // Both pointers are still held here, so equal addresses really mean one shared object and not
    // a freed address used again.
    EXPECT_EQ(first.Get(), second.Get());
    // Lists hand out the cached object too.
    const Codes_ futures = Local(2026, 12, 'F', L"HSI");
    qmx::ZqSharedPtrT<api::ReferenceStore::ContractList> list;
    ASSERT_EQ(store_.queryLocalContracts(2026, 12, 'F', L"HSI", L"", std::addressof(list)), 0);
    // The list is searched instead of indexed because HSIZ6 and the spread HSIZ6/F7 have equal
    // keys and may come in either order.
    bool seen = false;
    for (std::uint32_t i = 0; i < list->count(); ++i) {
        qmx::ZqSharedPtrT<api::IContract> item;
        list->item(i, std::addressof(item));
        seen = seen || item.Get() == first.Get();
    }
    EXPECT_TRUE(seen);

    EXPECT_EQ(first->getValueA().value, 25630);
    EXPECT_EQ(first->getMarginValue().value, 132500);  // the debit turned round
    qmx::ZqSharedPtrT<api::ICommodity> hsi;
    ASSERT_EQ(first->getCommodity(std::addressof(hsi)), 0);
    EXPECT_EQ(hsi->getMultiplier().value, 50);  // "HS" stands for HSI
    EXPECT_EQ(std::wstring(hsi->getName(2).value), L"大期");

    qmx::ZqSharedPtrT<api::IContract> tencent;
    ASSERT_EQ(store_.getContract(L"TCHZ6", std::addressof(tencent)), 0);
    EXPECT_EQ(tencent->getIsStockFuture().value, true);
    // The same name that the Tag 204 record decodes to, now reached through the contract of the
    // stock future.
    EXPECT_EQ(std::wstring(tencent->getName(0).value), L"TENCENT HOLDINGS");
    qmx::ZqSharedPtrT<api::ICommodity> tch;
    ASSERT_EQ(tencent->getCommodity(std::addressof(tch)), 0);
    EXPECT_EQ(tch->getLotSize().value, 100);

    qmx::ZqSharedPtrT<api::IContract> es;
    ASSERT_EQ(store_.getContract(L"ESH27", std::addressof(es)), 0);
    EXPECT_EQ(es->getPriceStep().value, 0.25);
    EXPECT_EQ(std::wstring(es->getName(0).value), L"E-mini S&P 500");
    qmx::ZqSharedPtrT<api::ICommodity> esCommodity;
    ASSERT_EQ(es->getCommodity(std::addressof(esCommodity)), 0);
    EXPECT_EQ(esCommodity->getValuePerPoint().value, 50);  // FFGetValPerPoint_WithEx
    EXPECT_FALSE(hsi->getValuePerPoint().HasValue());      // a local commodity has none

    // The last three columns are the expected out-values. They start at 9, which no found contract
    // yields, so the 9s in the HSIZ9 row prove that a failed look-up writes none of them. HSIU7 is
    // found, yet is neither tradable nor of a known type.
    const struct {
        const wchar_t* code;
        int result;
        std::uint8_t local, tradable, type;
    } flags[] = {
        {L"HSIZ6", 0, 1, 1, 'F'}, {L"LOB27_6000C", 0, 0, 1, 'C'},
        {L"ESM27", 0, 0, 0, 'F'}, {L"LMECA3M", 0, 0, 1, 'F'},
        {L"HSIU7", 0, 1, 0, 0},   {L"HSIZ9", api::kErrNotFound, 9, 9, 9},
    };
    for (int pass = 0; pass < 2; ++pass) {  // from the record, then from the cached object
        for (const auto& f : flags) {
            std::uint8_t local = 9, tradable = 9, type = 9;
            EXPECT_EQ(store_.getContractTypeInfo(f.code, &local, &tradable, &type), f.result);
            EXPECT_EQ(local, f.local);
            EXPECT_EQ(tradable, f.tradable);
            EXPECT_EQ(type, f.type);
            qmx::ZqSharedPtrT<api::IContract> object;
            // Fetching the object here is what lets the second pass answer from the cache. The
            // result is not checked, as HSIZ9 has no object to fetch.
            store_.getContract(f.code, std::addressof(object));
        }
    }

    // Starts as a copy of a valid pointer, since only then can the test tell an untouched
    // out-parameter from one set to null.
    qmx::ZqSharedPtrT<api::IContract> missing = first;
    EXPECT_EQ(store_.getContract(L"HSIZ9", std::addressof(missing)), api::kErrNotFound);
    EXPECT_EQ(missing.Get(), first.Get());

    // A code in both tables resolves to the foreign contract.
    entity::FFGetOptionContractResponse clash;
    // Only the exchange tells the two records apart, so it is what the check reads. This changes
    // the store and therefore stands at the end, after the look-ups that expect the data as
    // loaded.
    clash.exchangeCode = L"CME";
    clash.commodityCode = L"HSI";
    clash.type = L"F";
    clash.contractCode = L"HSIH7";
    store_.onOptionContract(clash);
    std::shared_ptr<entity::ContractInfo> record;
    ASSERT_EQ(store_.findContract(L"HSIH7", std::addressof(record)), 0);
    EXPECT_EQ(record->exchangeCode, L"CME");
}

TEST_F(DemoMarket, ExchangeOptionAndDateQueries) {
    // Local chooses between HKFE and the foreign exchanges; the other two flags ask for those with
    // futures or with options. The LME has no options here, so it drops out when only options are
    // wanted.
    const auto exchanges = [&](bool local, bool futures, bool options) {
        qmx::ZqSharedPtrT<api::ObjectList<api::IExchange>> list;
        EXPECT_EQ(store_.getExchanges(local, futures, options, std::addressof(list)), 0);
        return Texts(list.Get(), &api::IExchange::getCode);
    };
    EXPECT_EQ(exchanges(false, true, true), (Codes_{L"CME", L"LME"}));
    EXPECT_EQ(exchanges(false, false, true), (Codes_{L"CME"}));
    EXPECT_EQ(exchanges(true, true, false), (Codes_{L"HKFE"}));

    std::int32_t subscription = -1;
    EXPECT_EQ(store_.getExchangeSubscription(L"CME", &subscription), 0);
    EXPECT_EQ(subscription, 2);
    EXPECT_EQ(store_.getExchangeSubscription(L"LME", &subscription), 0);
    EXPECT_EQ(subscription, 1);
    // Set back to -1 because the LME query left 1 in it, and the next check is that an unknown
    // exchange writes nothing.
    subscription = -1;
    EXPECT_EQ(store_.getExchangeSubscription(L"SGX", &subscription), api::kErrNotFound);
    EXPECT_EQ(subscription, -1);

    qmx::ZqSharedPtrT<api::IUnicodeStringList> commodities;
    qmx::ZqSharedPtrT<api::IUnicodeStringList> series;
    // The two lists run in parallel: entry i of the series is the title of commodity i, so ES
    // pairs with the first title and LO with the second.
    ASSERT_EQ(store_.getOptionSeries(L"CME", std::addressof(commodities), std::addressof(series)),
              0);
    EXPECT_EQ(Strings(commodities), (Codes_{L"ES", L"LO"}));
    EXPECT_EQ(Strings(series), (Codes_{L"E-mini S&P 500 Options", L"WTI Crude Oil Options"}));
    ASSERT_EQ(store_.getOptionSeries(L"HKFE", std::addressof(commodities), std::addressof(series)),
              0);
    EXPECT_EQ(AsSet(Strings(commodities)), AsSet({L"HSI", L"HHI", L"MHI"}));
    EXPECT_EQ(Strings(series), (Codes_{L"", L"", L""}));

    qmx::ZqSharedPtrT<api::IUnsignedIntList> numbers;
    ASSERT_EQ(store_.getOptionYears(L"CME", L"LO", std::addressof(numbers)), 0);
    EXPECT_EQ(Numbers(numbers), (std::vector<std::uint32_t>{2027}));
    ASSERT_EQ(store_.getOptionYears(L"HKFE", L"HSI", std::addressof(numbers)), 0);
    auto years = Numbers(numbers);
    // The order of the local years is not fixed, so they are sorted before comparing. Unlike a
    // set, the sorted vector still fails if a year is listed twice.
    std::sort(years.begin(), years.end());
    EXPECT_EQ(years, (std::vector<std::uint32_t>{2026, 2027}));
    ASSERT_EQ(store_.getOptionMonths(L"CME", L"LO", 2027, std::addressof(numbers)), 0);
    auto months = Numbers(numbers);
    std::sort(months.begin(), months.end());
    EXPECT_EQ(months, (std::vector<std::uint32_t>{2, 3}));
    EXPECT_EQ(store_.getOptionMonths(L"SGX", L"LO", 2027, std::addressof(numbers)),
              api::kErrNotFound);

    qmx::ZqSharedPtrT<api::ReferenceStore::ContractList> chain;
    // One month only: three strikes with a call (C) and a put (O) each, in the same strike order
    // as the contract lists.
    ASSERT_EQ(store_.queryOptionContracts(L"CME", L"LO", 2027, 3, std::addressof(chain)), 0);
    EXPECT_EQ(Codes(chain.Get()), (Codes_{L"LOC27_6000C", L"LOO27_6000P", L"LOC27_6200C",
                                          L"LOO27_6200P", L"LOC27_6400C", L"LOO27_6400P"}));

    // The shared local list: two dates of December 2026 give one entry with the later day.
    EXPECT_EQ(Dates(L"HKFE", L"HKFE"),
              (Codes_{L"2026-12-30", L"2027-01-28", L"2027-02-25", L"2027-03-30", L"2027-06-29"}));
    // Foreign dates are kept for each commodity, whereas the local ones above are asked with HKFE
    // in both places.
    EXPECT_EQ(Dates(L"CME", L"ES"), (Codes_{L"2027-03-19", L"2027-06-18"}));
    EXPECT_EQ(Dates(L"LME", L"_MCU"), (Codes_{L"2027-03-15"}));
    qmx::ZqSharedPtrT<api::ObjectList<api::ITradingDate>> dates;
    EXPECT_EQ(store_.getTradingDates(L"CME", L"XX", std::addressof(dates)), api::kErrNotFound);
}

TEST_F(DemoMarket, AccountProfileAndTextQueries) {
    EXPECT_EQ(store_.localAccountCount(), 2);
    EXPECT_EQ(store_.foreignAccountCount(), 1);
    EXPECT_EQ(store_.getLocalAccountTable(), (Codes_{L"A12345", L"B67890"}));
    EXPECT_EQ(store_.getForeignAccountTable(), (Codes_{L"F012345"}));
    // rfind with position 0 looks only at the start of the text, so this is a test for a prefix.
    // The number after "total: " is left open.
    EXPECT_EQ(mappingLines_.rfind("account mapping Local: B67890 Foreign: F067890 total: ", 0), 0u)
        << mappingLines_;

    auto accounts = api::CreateObjectList<api::IAccount>();
    ASSERT_EQ(store_.getLocalAccounts(accounts.Get()), 0);
    EXPECT_EQ(Texts(accounts.Get(), &api::IAccount::getLocalCode), (Codes_{L"A12345", L"B67890"}));
    // Appends to the list that already holds the two local accounts instead of replacing it. That
    // is why three foreign codes follow: the one mapped to A12345, the empty one of B67890, and
    // the foreign account itself.
    ASSERT_EQ(store_.getForeignAccounts(accounts.Get()), 0);
    EXPECT_EQ(Texts(accounts.Get(), &api::IAccount::getForeignCode),
              (Codes_{L"F012345", L"", L"F012345"}));

    qmx::ZqSharedPtrT<api::IAccount> account;
    ASSERT_EQ(store_.getAccount(L"A12345", std::addressof(account)), 0);
    EXPECT_EQ(account->isLocal().value, 1);
    EXPECT_EQ(account->getAnswerFlag().value, 1);
    EXPECT_EQ(std::wstring(account->getTelephone().value), L"85291234567");
    qmx::ZqSharedPtrT<api::IAccount> again;
    ASSERT_EQ(store_.getAccount(L"A12345", std::addressof(again)), 0);
    // The first pointer is still held, so this shows that repeated look-ups share one account
    // object.
    EXPECT_EQ(again.Get(), account.Get());
    ASSERT_EQ(store_.getAccount(L"F012345", std::addressof(account)), 0);
    EXPECT_EQ(account->isLocal().value, 0);
    EXPECT_EQ(std::wstring(account->getClientName().value), L"CHAN TAI MAN");
    ASSERT_EQ(store_.getAccount(L"B67890", std::addressof(account)), 0);
    // Empty because F067890 is not among the loaded foreign accounts, the case reported in the
    // mapping line. The account itself can still be used.
    EXPECT_EQ(std::wstring(account->getForeignCode().value), L"");
    EXPECT_EQ(account->getAnswerFlag().value, 1);
    EXPECT_EQ(store_.getAccount(L"Z99999", std::addressof(account)), api::kErrNotFound);

    qmx::ZqSharedPtrT<api::IAccountProfile> profile;
    ASSERT_EQ(store_.getAccountProfile(std::addressof(profile)), 0);
    // User type and flag match the record decoded from Tag 203.
    EXPECT_EQ(profile->getUserType(), 1);
    EXPECT_EQ(profile->getUserTypeFlag(), 1);
    EXPECT_EQ(profile->getPermission1(), 1);
    EXPECT_EQ(profile->getPermission3(), 0);
    EXPECT_EQ(profile->getPermission5(), 1);
    EXPECT_EQ(profile->getPermissionValue(), 3);
    EXPECT_EQ(profile->isSupervisor(), 0);
    EXPECT_EQ(profile->getMaxDContract(), 50);

    // 7 is a marker: a supervised login overwrites it with 0, while an unknown one returns false
    // and leaves it alone.
    std::int32_t out = 7;
    EXPECT_TRUE(store_.isSupervisedLogin(L"DEMO01", &out));
    EXPECT_EQ(out, 0);
    out = 7;
    EXPECT_FALSE(store_.isSupervisedLogin(L"A12345", &out));
    EXPECT_EQ(out, 7);
    std::uint8_t black = 9;
    EXPECT_EQ(store_.isBlackListedClient(L"C31415", &black), 0);
    EXPECT_EQ(black, 1);
    // Differs from the supervised login above: a client who is not on the list gets an error code
    // and the flag is still written, from 1 back to 0.
    EXPECT_EQ(store_.isBlackListedClient(L"A12345", &black), api::kErrNotFound);
    EXPECT_EQ(black, 0);

    const std::wstring agreement = store_.agreementText();
    EXPECT_NE(agreement.find(L"電子交易服務條款"), std::wstring::npos);
    EXPECT_NE(agreement.find(L"Electronic Trading Terms"), std::wstring::npos);
    std::wstring lines;
    // The text is appended to a string that starts empty, so message 102 at position 0 is the
    // first one written. 101 follows after a line break, which the next search includes.
    store_.appendMessageLines(true, lines);
    EXPECT_EQ(lines.rfind(L"[102]:Scheduled maintenance", 0), 0u);
    EXPECT_NE(lines.find(L"\r\n[101]:系統將於12月19日"), std::wstring::npos);
    // Compared as an optional, so a rate that was never loaded fails the check instead of being
    // read as a number.
    EXPECT_EQ(store_.getInterestRate(), std::optional<double>(0.0325));

    qmx::ZqSharedPtrT<api::ObjectList<api::ILocationInfo>> locations;
    ASSERT_EQ(store_.getLocationInfoList(std::addressof(locations)), 0);
    ASSERT_EQ(locations->count(), 2u);
    qmx::ZqSharedPtrT<api::ILocationInfo> location;
    locations->item(1, std::addressof(location));
    EXPECT_EQ(std::wstring(location->getName(0).value), L"Shanghai");
    EXPECT_EQ(std::wstring(location->getName(1).value), L"上海");

    qmx::ZqSharedPtrT<api::ObjectList<api::IDefaultContractInfo>> group;
    // Groups are picked by number and keep their own order. They are not limited to tradable
    // contracts, since group 2 also lists HSIU7.
    ASSERT_EQ(store_.getDefaultContractInfoList(1, std::addressof(group)), 0);
    EXPECT_EQ(Texts(group.Get(), &api::IDefaultContractInfo::getCode),
              (Codes_{L"HSI_INDEX", L"HSIZ6", L"HHIZ6", L"HTIZ6"}));
    ASSERT_EQ(store_.getDefaultContractInfoList(2, std::addressof(group)), 0);
    EXPECT_EQ(Texts(group.Get(), &api::IDefaultContractInfo::getCode),
              (Codes_{L"HSIZ6", L"HSI25600L6", L"HSI25600X6", L"HSIU7"}));
    // Group 2 is still held in the pointer, so the failed request for group 9 can be shown to
    // leave it in place.
    api::ObjectList<api::IDefaultContractInfo>* kept = group.Get();
    EXPECT_EQ(store_.getDefaultContractInfoList(9, std::addressof(group)),
              api::kErrIndexOutOfRange);
    EXPECT_EQ(group.Get(), kept);

    qmx::ZqSharedPtrT<api::ObjectList<api::IOpenInterestInfo>> interest;
    ASSERT_EQ(store_.getOpenInterestList(std::addressof(interest)), 0);
    EXPECT_EQ(interest->count(), 7u);
}

}  // namespace
