// Field-id pairs, product names and the built-in order types.
#include <gtest/gtest.h>

#include <string>

#include "api/reference/ConstantTables.h"

namespace {

namespace api = dorvane::vexa::api;

// Pins the constant tables that translate received field names to local ones, name the local
// products and describe the built-in order types. A field name is looked up once in the table the
// caller selects, and a name without a pair comes back as it was. That only works if no received
// name occurs twice in a table, which the second test checks for the four tables. The product
// look-up answers an unknown code with null instead.
TEST(FieldPairs, TranslationIsOneLookUpInTheSelectedTable) {
    const struct {
        std::span<const api::FieldPair> table;
        const char* received;
        const char* local;
    } cases[] = {
        {api::kFieldPairsF, "F033", "F019"},  // pair 14, not translated again to F034
        {api::kFieldPairsF, "F013", "F012"},     {api::kFieldPairsF, "F001", "F000"},
        {api::kFieldPairsF, "F100", "F016"},     {api::kFieldPairsF, "F015", "F028"},
        {api::kFieldPairsF, "F999", "F999"},  // missing: passes unchanged
        {api::kFieldPairsF, "f033", "f033"},  // exact comparison
        {api::kFieldPairsIndex, "F015", "F003"}, {api::kFieldPairsIndex, "F414", "F027"},
        {api::kFieldPairsIndex, "F006", "F201"}, {api::kFieldPairsIndex, "F033", "F033"},
        {api::kFieldPairsP, "P1", "F000"},       {api::kFieldPairsP, "P2", "F002"},
        {api::kFieldPairsP, "P16", "F016"},      {api::kFieldPairsP, "F001", "F001"},
        {api::kFieldPairsFID, "FID05", "F018"},  {api::kFieldPairsFID, "FID47", "F201"},
        {api::kFieldPairsFID, "FID5", "FID5"},
    };
    for (const auto& c : cases) {
        // The table matters as much as the name: F015 becomes F028 through kFieldPairsF but F003
        // through kFieldPairsIndex, and F033 becomes F019 in the first while the second leaves it
        // alone.
        EXPECT_EQ(api::TranslateFieldName(c.table, c.received), c.local) << c.received;
    }
}

TEST(FieldPairs, ReceivedNamesAreUniqueWithinATable) {
    for (std::span<const api::FieldPair> table :
         {std::span<const api::FieldPair>(api::kFieldPairsF),
          std::span<const api::FieldPair>(api::kFieldPairsIndex),
          std::span<const api::FieldPair>(api::kFieldPairsP),
          std::span<const api::FieldPair>(api::kFieldPairsFID)}) {
        for (std::size_t i = 0; i < table.size(); ++i) {
            // Starting at i + 1 compares each pair of rows once and never a row with itself. With
            // a duplicate, the translation would depend on which row the look-up meets first.
            for (std::size_t j = i + 1; j < table.size(); ++j) {
                EXPECT_NE(table[i].received, table[j].received);
            }
        }
    }
}

TEST(ProductNames, SevenLocalProducts) {
    const api::ProductNames* hti = api::FindLocalProductNames(L"HTI");
    // Stops the test here on a missing product, since the next lines read through the pointer.
    ASSERT_NE(hti, nullptr);
    EXPECT_EQ(hti->name, L"HANG SENG TECH INDEX Futures");
    EXPECT_EQ(hti->nameSimplified, L"恒生科技指数期货");
    EXPECT_EQ(hti->nameTraditional, L"恒生科技指數期货");
    const api::ProductNames* hhi = api::FindLocalProductNames(L"HHI");
    ASSERT_NE(hhi, nullptr);
    EXPECT_EQ(hhi->nameSimplified, L"大国期");
    EXPECT_EQ(hhi->nameTraditional, L"大國期");
    const api::ProductNames* cus = api::FindLocalProductNames(L"CUS");
    ASSERT_NE(cus, nullptr);
    EXPECT_EQ(cus->name, L"USD/CHN");
    EXPECT_EQ(api::FindLocalProductNames(L"ABC"), nullptr);
    // Having a contract code elsewhere is not enough: a code without an entry here gives null, so
    // callers have to check before using the names.
    EXPECT_EQ(api::FindLocalProductNames(L"TCH"), nullptr);
}

TEST(OrderTypes, BuiltIn) {
    EXPECT_EQ(api::kDefaultOrderType.id, 2);
    // Wrapped in std::wstring so that the characters are compared, even where the member is a
    // plain pointer.
    EXPECT_EQ(std::wstring(api::kDefaultOrderType.name), L"Limit");
    EXPECT_EQ(std::wstring(api::kDefaultOrderType.nameTraditional), L"限價盤");
    EXPECT_EQ(api::kAuctionOrderType.id, 3);
    EXPECT_EQ(std::wstring(api::kAuctionOrderType.nameSimplified), L"AO");
    EXPECT_EQ(std::wstring(api::kAuctionOrderType.nameTraditional), L"競價盤");
    EXPECT_EQ(api::kLocalExchange, L"HKFE");
}

}  // namespace
