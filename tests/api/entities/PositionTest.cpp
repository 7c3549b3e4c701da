// Positions, trade positions, balances, margin-call details and the value lists.

#include <gtest/gtest.h>

#include "api/entities/ContractImpl.h"
#include "api/entities/PositionImpl.h"
#include "api/entities/ValueListsImpl.h"
#include "tests/api/entities/EntityFixtures.h"

namespace dorvane::vexa::test {
namespace {

using frontend::PositionImpl;
using frontend::TradePositionImpl;

// Fills entity records by hand, wraps them in the frontend objects through their Create functions
// and checks what the getters return. TextOf compares texts, Holds expects a value to be present,
// and Absent expects none, so a zero and a missing figure are told apart throughout. Both position
// tests start from the record built here; each call makes a new one, and its quantities and prices
// all differ, so a getter wired to the wrong field fails. The later tests cover lists, where what
// matters is which entries are accepted, what an index past the end gives and who keeps an entry
// alive.
std::shared_ptr<entity::PositionInfo> MakePosition() {
    auto record = std::make_shared<entity::PositionInfo>();
    record->contractCode = L"ESZ24";
    record->exchange = L"CME";
    record->commodity = L"ES";
    record->strike = L"";
    record->productType = L"F";
    record->month = L"12";
    record->year = L"2024";
    record->boughtQuantity = 5;
    record->soldQuantity = 7;
    // Agrees with 5 bought less 7 sold, but it is stored as a separate figure and not worked out
    // here.
    record->netQuantity = -2;
    record->boughtPrice = 1.5;
    record->profitLoss = -250.0;
    return record;
}

TEST(PositionTest, ForeignPositionReadsItsRecord) {
    // Passing a text instead of a contract makes a position that has no contract object. The text
    // comes back only as the display code; the contract code is still the record's ESZ24.
    auto position = PositionImpl::Create(MakePosition(), L"ES Dec24");
    qmx::ZqSharedPtrT<api::IContract> contract;
    // Without a contract object the call fails with kErrNotReady, so callers must check the result
    // before using the slot.
    EXPECT_EQ(position->getContract(std::addressof(contract)), api::kErrNotReady);
    EXPECT_EQ(TextOf(position->getMonth()), L"12");
    EXPECT_EQ(TextOf(position->getYear()), L"2024");
    EXPECT_EQ(TextOf(position->getDisplayCode()), L"ES Dec24");
    EXPECT_EQ(TextOf(position->getContractCode()), L"ESZ24");
    EXPECT_EQ(TextOf(position->getExchangeCode()), L"CME");
    EXPECT_EQ(TextOf(position->getProductCode()), L"ES");
    EXPECT_EQ(TextOf(position->getText5()), L"F");
    EXPECT_TRUE(Holds(position->getLongQuantity(), 5));
    EXPECT_TRUE(Holds(position->getShortQuantity(), 7));
    EXPECT_TRUE(Holds(position->getNetQuantity(), -2));
    // The bought price of 1.5 is what number 1 reports.
    EXPECT_TRUE(Holds(position->getNumber1(), 1.5));
    EXPECT_TRUE(Absent(position->getNumber2()));
    EXPECT_TRUE(Holds(position->getNumber4(), -250.0));
    // These figures come from a contract or its commodity, as the next test shows. With no
    // contract they must be absent, since a zero multiplier or rate would look like real data.
    EXPECT_TRUE(Absent(position->getMultiplier()));
    EXPECT_TRUE(Absent(position->getRate()));
    EXPECT_TRUE(Absent(position->getRateLabel()));
    EXPECT_TRUE(Absent(position->getLotSize()));
    EXPECT_TRUE(Absent(position->getValueB()));
}

TEST(PositionTest, LocalPositionMergesItsContract) {
    auto commodity = MakeCommodity(L"HSI", true, false);
    commodity->multiplier = 50;
    commodity->exchangeRate = 1.0;
    commodity->currency = L"HKD";
    commodity->lotSize = 1;
    auto contractRecord = MakeContract(L"HSIH5", 'F', commodity);
    // Month and year are numbers here but texts in the position record, so the getters have to
    // format them.
    contractRecord->month = 3;
    contractRecord->year = 2025;
    contractRecord->secondPrice = 7.0;
    auto contract = frontend::ContractImpl::Create(contractRecord);
    // The position record still describes ESZ24 on CME for month 12 of 2024. Every text expected
    // below differs from it, which proves that the contract takes precedence over the record.
    auto position = PositionImpl::Create(MakePosition(), contract);
    qmx::ZqSharedPtrT<api::IContract> out;
    ASSERT_EQ(position->getContract(std::addressof(out)), 0);
    // The pointers are compared, so the position must hand out the very contract it was given, not
    // an equal copy.
    EXPECT_EQ(out.Get(), contract.Get());
    EXPECT_EQ(TextOf(position->getMonth()), L"3");  // plain decimal, not "03"
    EXPECT_EQ(TextOf(position->getYear()), L"2025");
    EXPECT_EQ(TextOf(position->getContractCode()), L"HSIH5");
    EXPECT_EQ(TextOf(position->getExchangeCode()), L"HKFE");
    EXPECT_EQ(TextOf(position->getProductCode()), L"HSI");
    // No display text is passed to this form of Create, so the contract's own code is shown.
    EXPECT_EQ(TextOf(position->getDisplayCode()), L"HSIH5");
    EXPECT_TRUE(Holds(position->getMultiplier(), 50));
    EXPECT_TRUE(Holds(position->getRate(), 1.0));
    // The rate's label is the commodity's currency.
    EXPECT_EQ(TextOf(position->getRateLabel()), L"HKD");
    EXPECT_TRUE(Holds(position->getLotSize(), 1));
    // Value B comes from the contract itself (secondPrice), while the multiplier, rate and lot
    // size come from its commodity.
    EXPECT_TRUE(Holds(position->getValueB(), 7.0));

    // A contract without commodity: the commodity's figures are absent.
    auto bare = PositionImpl::Create(
        MakePosition(), frontend::ContractImpl::Create(MakeContract(L"X", 'F', nullptr)));
    EXPECT_TRUE(Absent(bare->getMultiplier()));
    EXPECT_TRUE(Absent(bare->getRateLabel()));
}

TEST(TradePositionTest, OwnFieldsOrTheRollTradeRecord) {
    // This form takes no price, and the price then reads as a present 0.0 rather than as absent.
    auto own = TradePositionImpl::Create(L"X", 2, 1);
    EXPECT_EQ(TextOf(own->getContractCode()), L"X");
    EXPECT_TRUE(Holds(own->getPrice(), 0.0));
    EXPECT_TRUE(Holds(own->getNumber1(), 2));
    EXPECT_TRUE(Holds(own->getNumber2(), 1));

    auto record = std::make_shared<entity::TradePositionInfo>();
    record->contractCode = L"HSIZ4";
    record->price = 19999.5;
    record->number1 = 3;
    record->number2 = 4;
    // The same getters must work over a record. All three numbers differ from the first object's,
    // so none can be a leftover default.
    auto fromRecord = TradePositionImpl::CreateFromRecord(record);
    EXPECT_EQ(TextOf(fromRecord->getContractCode()), L"HSIZ4");
    EXPECT_TRUE(Holds(fromRecord->getPrice(), 19999.5));
    EXPECT_TRUE(Holds(fromRecord->getNumber1(), 3));
    EXPECT_TRUE(Holds(fromRecord->getNumber2(), 4));
}

TEST(BalanceTest, LabelAndTenAmountsInMemberOrder) {
    auto record = std::make_shared<entity::BalanceInfo>(L"HKD");
    record->cheque = 1;
    record->cashTransfer = 2;
    record->baseBalance = 3;
    record->floatingPL = 4;
    record->allowance = 5;
    record->marginLimit = 6;
    record->margin = 7;
    record->balance8 = 8;
    // Amount 9 is given no value. Amount 10 must still read 10, which shows that a missing amount
    // does not shift the ones after it.
    record->balance10 = 10;
    auto balance = frontend::BalanceImpl::Create(record);
    EXPECT_EQ(TextOf(balance->getLabel()), L"HKD");
    const api::OptionalValue<double> amounts[] = {
        balance->getAmount1(), balance->getAmount2(), balance->getAmount3(), balance->getAmount4(),
        balance->getAmount5(), balance->getAmount6(), balance->getAmount7(), balance->getAmount8()};
    // Each amount was set to its own position, so index 0 expects 1.0 and index 7 expects 8.0. A
    // swapped pair of getters fails, and the streamed index tells which one.
    for (int i = 0; i < 8; ++i) EXPECT_TRUE(Holds(amounts[i], i + 1.0)) << i;
    EXPECT_TRUE(Absent(balance->getAmount9()));
    EXPECT_TRUE(Holds(balance->getAmount10(), 10.0));
}

TEST(MarginCallDetailTest, CopiesTheRecord) {
    entity::GetMarginCallList_WithNetOptValueResponse record;
    record.text1 = L"t1";
    record.text7 = L"t7";
    record.figure2 = 2.0;
    record.figure7 = 7.0;
    // Figure 8 is emptied explicitly, so the detail must pass on the absence instead of turning it
    // into zero.
    record.figure8.reset();
    record.flag2 = true;
    auto detail = frontend::MarginCallDetailImpl::Create(record);
    // Changed after the detail was made. The detail must still read "t1", so it cannot refer back
    // to the caller's record.
    record.text1 = L"changed";
    EXPECT_EQ(TextOf(detail->getText1()), L"t1");
    EXPECT_EQ(TextOf(detail->getText7()), L"t7");
    // Figures 1 and 3 are both left untouched above, yet figure 1 starts out absent and figure 3
    // starts out as a present 0.0.
    EXPECT_TRUE(Absent(detail->getFigure1()));
    EXPECT_TRUE(Holds(detail->getFigure2(), 2.0));
    EXPECT_TRUE(Holds(detail->getFigure3(), 0.0));
    EXPECT_TRUE(Holds(detail->getFigure7(), 7.0));
    EXPECT_TRUE(Absent(detail->getFigure8()));
    EXPECT_TRUE(Holds(detail->getFlag1(), false));
    EXPECT_TRUE(Holds(detail->getFlag2(), true));
}

TEST(ValueListTest, StringAndNumberLists) {
    auto texts = frontend::UnicodeStringListImpl::Create();
    EXPECT_TRUE(Absent(texts->item(0)));
    texts->append(L"A");
    texts->append(L"B");
    texts->append(nullptr);  // ignored
    EXPECT_EQ(texts->count(), 2u);
    EXPECT_EQ(TextOf(texts->item(1)), L"B");
    // Two texts were stored, so index 2 is the first one past the end; it gives an absent text and
    // not an error code.
    EXPECT_TRUE(Absent(texts->item(2)));
    texts->clear();
    EXPECT_EQ(texts->count(), 0u);

    auto numbers = frontend::UnsignedIntListImpl::Create();
    EXPECT_TRUE(Absent(numbers->item(0)));
    numbers->append(0);
    // A stored 0 must count as a value, unlike the absent result for index 1. The template
    // argument is spelled out because the literal 0 is a signed int.
    EXPECT_TRUE(Holds<std::uint32_t>(numbers->item(0), 0));
    EXPECT_TRUE(Absent(numbers->item(1)));
}

// A list the GUI made itself is of the wrong kind for the operations that read
// the library's own lists directly.
class ForeignStringList final : public qmx::ZqSharedObjectImplT<api::IUnicodeStringList> {
public:
    // The members do the bare minimum the interface demands, as only the object's class matters to
    // the test below.
    std::uint32_t count() const override { return 0; }
    void clear() override {}
    void append(const wchar_t*) override {}
    api::OptionalText item(std::uint32_t) const override { return {}; }
};

TEST(ValueListTest, OnlyTheLibrarysOwnListIsReadDirectly) {
    auto own = frontend::UnicodeStringListImpl::Create();
    own->append(L"HSIZ4");
    // Of turns an interface pointer into the library's own class, or into null when the object is
    // of another class or the pointer is null. Callers must test for null before they use texts().
    const auto* impl = frontend::UnicodeStringListImpl::Of(own.Get());
    ASSERT_NE(impl, nullptr);
    EXPECT_EQ(impl->texts(), std::vector<std::wstring>{L"HSIZ4"});
    qmx::ZqSharedPtrT<api::IUnicodeStringList> foreign(new ForeignStringList());
    EXPECT_EQ(frontend::UnicodeStringListImpl::Of(foreign.Get()), nullptr);
    EXPECT_EQ(frontend::UnicodeStringListImpl::Of(nullptr), nullptr);
}

TEST(ValueListTest, EvaluationEntries) {
    struct Case {
        const wchar_t* code;
        std::int32_t number1;
        std::int32_t number2;
        int result;
    };
    // An empty code is accepted but a null one is not. Zero is the lowest number allowed, and -1
    // is refused in either place.
    const Case cases[] = {
        {L"HSIZ4", 0, 0, 0},
        {L"", 1, 2, 0},
        {nullptr, 1, 1, api::kErrInvalidEvalEntry},
        {L"HSIZ4", -1, 0, api::kErrInvalidEvalEntry},
        {L"HSIZ4", 0, -1, api::kErrInvalidEvalEntry},
    };
    auto list = frontend::PositionEvalParamListImpl::Create();
    // Counts only the accepted entries: it reaches 2 after the second case and stays there, so a
    // refused entry must leave nothing in the list.
    std::uint32_t expectedCount = 0;
    for (const Case& c : cases) {
        EXPECT_EQ(list->addPosition(c.code, c.number1, c.number2), c.result);
        if (c.result == 0) ++expectedCount;
        EXPECT_EQ(list->count(), expectedCount);
    }
    qmx::ZqSharedPtrT<api::ITradePosition> entry;
    // Index 1 is the second accepted case, with the empty code and the numbers 1 and 2.
    ASSERT_EQ(list->item(1, std::addressof(entry)), 0);
    EXPECT_TRUE(Holds(entry->getNumber2(), 2));
    // The failed call must leave the slot alone, because the checks after clear() still use the
    // entry fetched before.
    EXPECT_EQ(list->item(2, std::addressof(entry)), qmx::kZqErrPastEnd);
    list->clear();
    EXPECT_EQ(list->count(), 0u);
    EXPECT_EQ(RefCount(entry.Get()), 1);  // the caller's reference keeps it alive
    EXPECT_EQ(TextOf(entry->getContractCode()), L"");
}

}  // namespace
}  // namespace dorvane::vexa::test
