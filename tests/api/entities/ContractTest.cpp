// The contract chain (contract, commodity, exchange, order types), the price
// step table and the strike of a strike text.

#include <gtest/gtest.h>

#include "api/entities/ContractImpl.h"
#include "tests/api/entities/EntityFixtures.h"

namespace dorvane::vexa::test {
namespace {

using frontend::ContractImpl;

// The step comes from one of three places: a fixed value for certain products, the foreign option
// record, or the contract record's tick size.
TEST(ContractTest, PriceStepFollowsTheProductTable) {
    struct Case {
        const char* name;
        const wchar_t* product;
        bool local;
        bool stockFuture;
        char type;
        std::optional<double> recordStep;  // the contract record's tick size
        std::optional<double> optionStep;  // the foreign option record's, when there is one
        // Kept apart from optionStep, because an option record without a step is a different case
        // from no option record at all.
        bool hasOption;
        std::optional<double> expected;
    };
    // Rows with a fixed step use a record step of 1.0, so a result such as 0.05 can't have come
    // from the record. TCH gives 0.01 as a future but 1.0 as an option, because the stock future
    // rule also needs type F. For the foreign option, 0.05 wins over the contract's 0.25, and an
    // absent option step stays absent instead of falling back to 0.25.
    const Case cases[] = {
        {"local stock future", L"TCH", true, true, 'F', 1.0, {}, false, 0.01},
        {"local stock option is no stock future", L"TCH", true, true, 'C', 1.0, {}, false, 1.0},
        {"local index future", L"HSI", true, false, 'F', 1.0, {}, false, 1.0},
        {"VHS", L"VHS", true, false, 'F', 1.0, {}, false, 0.05},
        {"CUS", L"CUS", true, false, 'F', 1.0, {}, false, 0.0001},
        {"LRC", L"LRC", false, false, 'F', 1.0, {}, false, 10.0},
        {"LRA", L"LRA", false, false, 'F', 1.0, {}, false, 0.05},
        {"LRZ", L"LRZ", false, false, 'F', 1.0, {}, false, 0.05},
        {"foreign future without spread reply", L"ES", false, false, 'F', 1.0, {}, false, 1.0},
        {"foreign future with spread reply", L"ES", false, false, 'F', 0.25, {}, false, 0.25},
        {"foreign future, step absent",
         L"ES",
         false,
         false,
         'F',
         std::nullopt,
         {},
         false,
         std::nullopt},
        {"foreign option takes the option's step", L"ES", false, false, 'C', 0.25, 0.05, true,
         0.05},
        {"foreign option, option step absent", L"ES", false, false, 'P', 0.25, std::nullopt, true,
         std::nullopt},
    };
    for (const Case& c : cases) {
        // Adds the row's name to a failure message, since every row fails at the same source
        // lines.
        SCOPED_TRACE(c.name);
        auto record = MakeContract(L"X", c.type, MakeCommodity(c.product, c.local, c.stockFuture));
        record->tickSize = c.recordStep;
        if (c.hasOption) {
            record->optionInfo = std::make_shared<entity::ForeignOptionsInfo>();
            record->optionInfo->tickSize = c.optionStep;
        }
        const auto step = ContractImpl::Create(record)->getPriceStep();
        // Presence is checked first, as the value means nothing when absent. A failure here ends
        // the whole test, not just this row.
        ASSERT_EQ(step.HasValue(), c.expected.has_value());
        if (c.expected) {
            EXPECT_EQ(step.value, *c.expected);
        }
    }
    // Without a commodity there is no step.
    EXPECT_TRUE(Absent(ContractImpl::Create(MakeContract(L"X", 'F', nullptr))->getPriceStep()));
}

TEST(ContractTest, StrikeOfTheStrikeText) {
    struct Case {
        const wchar_t* text;
        std::optional<double> strike;
    };
    // Leading zeros are dropped, so 0123.5 gives 123.5. A text with a stray letter is refused as a
    // whole: 12a gives no strike, not 12. An empty text has no strike either, while 0 is a real
    // strike of zero.
    const Case cases[] = {
        {L"0123.5", 123.5},  {L"0.5", 0.5},       {L"05", 5.0},   {L"12a", std::nullopt},
        {L"", std::nullopt}, {L"25000", 25000.0}, {L"00.5", 0.5}, {L"0", 0.0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "text of " << std::wstring(c.text).size() << " chars");
        // The strike depends on the text alone, so no commodity is needed.
        auto record = MakeContract(L"X", 'C', nullptr);
        record->strike = c.text;
        const auto strike = ContractImpl::Create(record)->getStrike();
        ASSERT_EQ(strike.HasValue(), c.strike.has_value());
        if (c.strike) {
            EXPECT_DOUBLE_EQ(strike.value, *c.strike);
        }
        // The text comes back unchanged even where it has no numeric strike: 12a and the empty
        // text are both present here.
        EXPECT_EQ(TextOf(ContractImpl::Create(record)->getStrikeText()), c.text);
    }
}

// A future takes its name from the commodity by language index: 0 English, 1 simplified, 2
// traditional. An option takes the series name of its option record instead.
TEST(ContractTest, NamesByLanguageAndOptionDisplayName) {
    auto future =
        ContractImpl::Create(MakeContract(L"HSIZ4", 'F', MakeCommodity(L"HSI", true, false)));
    EXPECT_EQ(TextOf(future->getName(0)), L"HSI english");
    EXPECT_EQ(TextOf(future->getName(1)), L"HSI simplified");
    EXPECT_EQ(TextOf(future->getName(2)), L"HSI traditional");
    // An index outside the known languages falls back to English.
    EXPECT_EQ(TextOf(future->getName(-1)), L"HSI english");

    auto optionRecord = MakeContract(L"ESZ24 C5000", 'C', MakeCommodity(L"ES", false, false));
    optionRecord->optionInfo = std::make_shared<entity::ForeignOptionsInfo>();
    optionRecord->optionInfo->seriesName = L"E-mini options";
    optionRecord->optionInfo->optionValue1 = 42;
    auto option = ContractImpl::Create(optionRecord);
    // The series name has no translations, so each language gives the same text, and the
    // commodity's own names are not used.
    for (int language : {0, 1, 2}) EXPECT_EQ(TextOf(option->getName(language)), L"E-mini options");
    EXPECT_TRUE(Holds(option->getOptionNumber(), 42));
    // The number lives in the option record, which a future lacks, so the result is absent and not
    // zero.
    EXPECT_TRUE(Absent(future->getOptionNumber()));

    // An option without its option record, and a future without a commodity, have no name.
    EXPECT_TRUE(
        Absent(ContractImpl::Create(MakeContract(L"X", 'P', MakeCommodity(L"ES", false, false)))
                   ->getName(0)));
    EXPECT_TRUE(Absent(ContractImpl::Create(MakeContract(L"X", 'F', nullptr))->getName(0)));
}

// Walks from contract to commodity to exchange to order types. Each step returns 0 and fills the
// caller's slot, or returns a failure code and leaves the slot alone.
TEST(ContractTest, ChainIsBuiltEagerlyAndMissingChildrenAreRefused) {
    auto exchange = MakeExchange(L"HKFE", {MakeOrderType(2, L"Limit", L"Limit", L"限價盤"),
                                           MakeOrderType(3, L"AO", L"AO", L"競價盤")});
    auto record = MakeContract(L"HSIZ4", 'F', MakeCommodity(L"HSI", true, false, exchange));
    record->month = 12;
    record->year = 2024;
    auto contract = ContractImpl::Create(record);

    qmx::ZqSharedPtrT<api::ICommodity> commodity;
    // Asserted, because the next lines use the object in the slot. std::addressof yields the
    // slot's own address even if the pointer class overloads the & operator.
    ASSERT_EQ(contract->getCommodity(std::addressof(commodity)), 0);
    EXPECT_EQ(TextOf(commodity->getProductCode()), L"HSI");
    EXPECT_TRUE(Holds(commodity->getIsLocal(), true));
    qmx::ZqSharedPtrT<api::IExchange> exchangeObject;
    ASSERT_EQ(commodity->getExchange(std::addressof(exchangeObject)), 0);
    EXPECT_EQ(TextOf(exchangeObject->getCode()), L"HKFE");
    qmx::ZqSharedPtrT<api::ObjectList<api::IOrderType>> types;
    qmx::ZqSharedPtrT<api::ObjectList<api::IOrderType>> again;
    ASSERT_EQ(exchangeObject->getOrderTypes(std::addressof(types)), 0);
    ASSERT_EQ(exchangeObject->getOrderTypes(std::addressof(again)), 0);
    EXPECT_EQ(types.Get(), again.Get());  // the same list object every time
    ASSERT_EQ(types->count(), 2u);
    qmx::ZqSharedPtrT<api::IOrderType> second;
    // Positions count from zero, so 1 is the second order type, with id 3.
    ASSERT_EQ(types->item(1, std::addressof(second)), 0);
    EXPECT_TRUE(Holds(second->getId(), 3));
    EXPECT_EQ(TextOf(second->getName(2)), L"競價盤");
    EXPECT_EQ(contract->getType(), 'F');
    EXPECT_TRUE(Holds(contract->getMonth(), 12));
    EXPECT_TRUE(Holds(contract->getYear(), 2024));
    // The record's second month was never set; it reads as a present 0, not as absent.
    EXPECT_TRUE(Holds(contract->getSecondMonth(), 0));
    EXPECT_TRUE(Holds(contract->getIsLocal(), true));

    // An exchange without order types gives an empty list, not a failure.
    auto bare = frontend::ExchangeImpl::Create(MakeExchange(L"CME"));
    // Reuses the slot that still holds the HKFE list, so a count of 0 shows that the slot was
    // really replaced.
    ASSERT_EQ(bare->getOrderTypes(std::addressof(types)), 0);
    EXPECT_EQ(types->count(), 0u);

    // Missing children: the failure code, the out slot untouched.
    auto orphan = ContractImpl::Create(MakeContract(L"X", 'F', nullptr));
    // The slot still holds the HSI commodity from above, which makes an unwanted reset visible.
    EXPECT_EQ(orphan->getCommodity(std::addressof(commodity)), api::kErrNotReady);
    EXPECT_TRUE(commodity);
    // Flags that come from the commodity read as a present false when there is none, whereas the
    // name and the price step are absent in that case.
    EXPECT_TRUE(Holds(orphan->getIsLocal(), false));
    EXPECT_TRUE(Holds(orphan->getIsStockFuture(), false));
    auto noExchange = frontend::CommodityImpl::Create(MakeCommodity(L"ES", false, false));
    EXPECT_EQ(noExchange->getExchange(std::addressof(exchangeObject)), api::kErrNotReady);
    EXPECT_EQ(TextOf(exchangeObject->getCode()), L"HKFE");
    // A null slot is answered with the same code as a missing child, although this contract does
    // have a commodity.
    EXPECT_EQ(contract->getCommodity(nullptr), api::kErrNotReady);
}

// The object is created once and the record changed afterwards; the getters must show the new
// values, so they may not work from a copy taken in Create.
TEST(ContractTest, LiveViewOfTheSharedRecord) {
    auto record = MakeContract(L"HSIZ4", 'F', MakeCommodity(L"HSI", true, false));
    auto contract = ContractImpl::Create(record);
    EXPECT_TRUE(Holds(contract->getIsTradable(), false));
    // Absent until a margin is set, unlike the tradable flag, which starts as a present false.
    EXPECT_TRUE(Absent(contract->getMarginValue()));
    {
        // Changes to a shared record are made under its write lock. The inner block releases the
        // lock before the getters read again.
        api::RecordWriteLock lock(record->lock);
        record->tradable = true;
        record->margin = -1200.0;
        record->settlementPrice = 20000.0;
        record->secondPrice = 19990.0;
        record->weekly = false;
    }
    EXPECT_TRUE(Holds(contract->getIsTradable(), true));
    // The sign is kept: a negative margin is a valid value, not a mark for a missing one.
    EXPECT_TRUE(Holds(contract->getMarginValue(), -1200.0));
    // Value A is the settlement price and value B the second price; the two differ so that a swap
    // would show.
    EXPECT_TRUE(Holds(contract->getValueA(), 20000.0));
    EXPECT_TRUE(Holds(contract->getValueB(), 19990.0));
    EXPECT_TRUE(Holds(contract->getIsWSeries(), false));
}

}  // namespace
}  // namespace dorvane::vexa::test
