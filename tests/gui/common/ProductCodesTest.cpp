/*
 * Checks the tests that sort product codes into groups and the display names built for contracts.
 * The name tests assemble a contract from fakes through Local and Contract, change one field at a
 * time, and compare the whole text. Its form depends on the contract type, on whether the
 * commodity is local, on the exchange and on the current language. That language is shared state,
 * which the fixture sets to 0 around its tests.
 */
#include "gui/common/ProductCodes.h"

#include <gtest/gtest.h>

#include "Fakes.h"
#include "gui/common/LocalizedText.h"

namespace {

using namespace dorvane::vexa::frontend;
using vexa_test::FakeCommodity;
using vexa_test::FakeContract;
using vexa_test::FakeExchange;

// The near misses show how each group matches. IsMiniIndexFuture and IsIndexFutureCode look at the
// start of the code, so MCHZ4 passes and VHS does not. IsIndexFutureCommodity mixes both ways: HSI
// must be the whole code, as HSI2 fails, while VHSX and MHIX pass with an extra letter.
// IsCurrencyFutureCode refuses CUSX.
TEST(ProductCodes, Predicates) {
    struct Case {
        bool (*predicate)(std::wstring_view);
        const wchar_t* code;
        bool expected;
    } cases[] = {
        {IsIndexCode, L"HSI_INDEX", true},      {IsIndexCode, L"HSI", false},
        {IsIndexCode, L"hsi_index", false},     {IsMiniIndexFuture, L"MHIH4", true},
        {IsMiniIndexFuture, L"MCH", true},      {IsMiniIndexFuture, L"XMHI", false},
        {IsMiniIndexFuture, L"MH", false},      {IsIndexFutureCode, L"HSI2403", true},
        {IsIndexFutureCode, L"HS", false},      {IsIndexFutureCode, L"MCHZ4", true},
        {IsIndexFutureCode, L"HSIX", true},     {IsIndexFutureCode, L"VHS", false},
        {IsIndexFutureCommodity, L"HSI", true}, {IsIndexFutureCommodity, L"HSI2", false},
        {IsIndexFutureCommodity, L"VHSX", true}, {IsIndexFutureCommodity, L"CUS", true},
        {IsIndexFutureCommodity, L"MHIX", true}, {IsListedProductCode, L"MJYD", true},
        {IsListedProductCode, L"XB", true},     {IsListedProductCode, L"MJ", false},
        {IsListedProductCode, L"nq", false},    {IsCurrencyFutureCode, L"CJP", true},
        {IsCurrencyFutureCode, L"CUSX", false},
    };
    // The message copies the wide text into a narrow string one character at a time, which works
    // because the codes are plain ASCII.
    for (const Case& c : cases)
        EXPECT_EQ(c.predicate(c.code), c.expected) << std::string(c.code, c.code + wcslen(c.code));
}

class DisplayName : public ::testing::Test {
protected:
    void SetUp() override { SetLanguage(0); }
    // Resets the language even after a failed test, so that the Chinese test cannot change the
    // texts expected by later ones.
    void TearDown() override { SetLanguage(0); }

    // The same commodity name is given to any code, so a result without it shows that the builder
    // chose not to use it.
    static std::shared_ptr<FakeCommodity> Local(const std::wstring& code) {
        auto c = std::make_shared<FakeCommodity>();
        c->code = code;
        c->local = true;
        c->names[0] = L"Hang Seng Index";
        return c;
    }
    static FakeContract Contract(const std::wstring& code, wchar_t type,
                                 std::shared_ptr<FakeCommodity> commodity) {
        FakeContract c;
        c.code = code;
        c.type = type;
        c.month = 3;
        c.year = 2024;
        c.commodity = std::move(commodity);
        // Reads the code through the new owner, since the parameter was moved from on the line
        // before; a contract without a commodity gets an empty code.
        c.commodityCode = c.commodity ? c.commodity->code : L"";
        return c;
    }
};

// ABC ends in the word Futures, but HSI, an index future, ends in its commodity name. A weekly
// contract puts CH4, the tail of its code, before the month. A type other than future, call or put
// gives an empty name.
TEST_F(DisplayName, LocalContracts) {
    FakeContract future = Contract(L"ABCH4", L'F', Local(L"ABC"));
    EXPECT_EQ(BuildContractDisplayName(future), L"ABCH4 - MAR - 2024 - Futures");
    future.weekly = true;
    EXPECT_EQ(BuildContractDisplayName(future), L"ABCH4 - CH4MAR - 2024 - Futures");

    FakeContract index = Contract(L"HSIH4", L'F', Local(L"HSI"));
    EXPECT_EQ(BuildContractDisplayName(index), L"HSIH4 - MAR - 2024 - Hang Seng Index");

    EXPECT_EQ(BuildContractDisplayName(Contract(L"HSI24000C4", L'C', Local(L"HSI"))),
              L"HSI24000C4 - MAR - 2024 - CALL");
    EXPECT_EQ(BuildContractDisplayName(Contract(L"HSI24000O4", L'P', Local(L"HSI"))),
              L"HSI24000O4 - MAR - 2024 - PUT");
    EXPECT_EQ(BuildContractDisplayName(Contract(L"X", L'S', Local(L"X"))), L"");

    FakeContract twoMonths = Contract(L"HSIH4M4", L'F', Local(L"HSI"));
    twoMonths.secondMonthFlag = 1;
    twoMonths.secondMonth = 6;
    // With a second month the year is left out, and even an index future ends in Futures.
    EXPECT_EQ(BuildContractDisplayName(twoMonths), L"HSIH4M4 - MAR/JUN-Futures");

    FakeContract badMonth = Contract(L"ABCZ4", L'F', Local(L"ABC"));
    badMonth.month = 13;
    // Month 13 has no text, but its separators stay, which leaves two blanks between the dashes.
    EXPECT_EQ(BuildContractDisplayName(badMonth), L"ABCZ4 -  - 2024 - Futures");
}

TEST_F(DisplayName, StockFutures) {
    auto commodity = Local(L"TCH");
    commodity->contractSize = 500;
    FakeContract stock = Contract(L"TCHH4", L'F', commodity);
    stock.stockFuture = true;
    stock.names[0] = L"Tencent";
    EXPECT_EQ(BuildContractDisplayName(stock), L"TCHH4 - Tencent - MAR-2024 - 500Shares");
    stock.names[0] = L"";
    // The contract shares this commodity object, so clearing the size here changes the contract's
    // name too. A missing stock name drops out with its separator; a missing size leaves Shares
    // directly after the year.
    commodity->contractSize.reset();
    EXPECT_EQ(BuildContractDisplayName(stock), L"TCHH4 - MAR-2024Shares");

    // CUS and MCA are never named as stock futures.
    FakeContract cus = Contract(L"CUSH4", L'F', Local(L"CUS"));
    cus.stockFuture = true;
    EXPECT_EQ(BuildContractDisplayName(cus), L"CUSH4 - MAR - 2024 - Hang Seng Index");
}

TEST_F(DisplayName, ForeignContracts) {
    auto lmeCommodity = std::make_shared<FakeCommodity>();
    lmeCommodity->code = L"CA";
    lmeCommodity->local = false;
    lmeCommodity->exchange = std::make_shared<FakeExchange>();
    lmeCommodity->exchange->code = L"LME";
    // An LME future is named by exchange code plus commodity code, without its month or year.
    EXPECT_EQ(BuildContractDisplayName(Contract(L"CA3M", L'F', lmeCommodity)), L"LMECA");

    auto cme = std::make_shared<FakeCommodity>(*lmeCommodity);
    cme->code = L"NQ";
    // The copied commodity still points to the LME exchange object, so it needs a new one;
    // changing the code in place would rename the exchange of lmeCommodity as well.
    cme->exchange = std::make_shared<FakeExchange>();
    cme->exchange->code = L"CME";
    // With no commodity name the future falls back to its own code, and uses the commodity name
    // once there is one.
    EXPECT_EQ(BuildContractDisplayName(Contract(L"NQH4", L'F', cme)), L"NQH4 - MAR-2024");
    cme->names[0] = L"E-mini Nasdaq";
    EXPECT_EQ(BuildContractDisplayName(Contract(L"NQH4", L'F', cme)), L"E-mini Nasdaq - MAR-2024");

    auto noExchange = std::make_shared<FakeCommodity>(*cme);
    noExchange->exchange = nullptr;
    EXPECT_EQ(BuildContractDisplayName(Contract(L"NQH4", L'F', noExchange)), L"");

    FakeContract call = Contract(L"NQ15000C", L'C', cme);
    call.names[0] = L"NQ Call";
    EXPECT_EQ(BuildContractDisplayName(call), L"NQ Call - MAR - 2024 - CALL");
    // A foreign option takes the contract's own name and has no fallback to the code, so an empty
    // name leaves the text starting with its separator.
    EXPECT_EQ(BuildContractDisplayName(Contract(L"NQ15000P", L'P', cme)), L" - MAR - 2024 - PUT");

    EXPECT_EQ(BuildContractDisplayName(Contract(L"LONE", L'F', nullptr)), L"LONE");
}

TEST_F(DisplayName, TraditionalChineseTexts) {
    SetLanguage(2);
    // The month becomes its number followed by the month character instead of a short English
    // name.
    EXPECT_EQ(BuildContractDisplayName(Contract(L"ABCH4", L'F', Local(L"ABC"))),
              L"ABCH4 - 3\u6708 - 2024 - \u671F\u8CA8");
}

}  // namespace
