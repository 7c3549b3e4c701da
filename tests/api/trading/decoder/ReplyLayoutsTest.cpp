// The layout table and its lookup.
#include <gtest/gtest.h>

#include "tests/api/trading/decoder/DecoderTestSupport.h"

namespace vexa_test {
namespace {

// The expected values are written out again here instead of being read from api::kReplyLayouts, so
// any change to that table fails the test until it is repeated in this one.
struct Row {
    std::int32_t id, fieldsPerRecord, skipFields, flag;
};

// The 58 rows in their published order.
constexpr Row kPublishedRows[] = {
    {244, 19, 0, 0},   {276, 23, 0, 0}, {249, 12, 0, 0}, {240, 9, 0, 0},  {121, 1, 0, 0},
    {243, 13, 0, 0},   {261, 8, 0, 0},  {256, 8, 0, 0},  {132, 3, 0, 0},  {168, 8, 0, 0},
    {169, 1, 0, 0},    {268, 2, 0, 0},  {394, 2, 0, 0},  {283, 17, 0, 0}, {206, 4, 0, 0},
    {188, 2, 0, 0},    {254, 1, 0, 0},  {220, 8, 0, 0},  {240, 9, 0, 0},  {10249, 12, 0, 0},
    {10250, 11, 0, 0}, {203, 1, 0, 2},  {174, 2, 0, 0},  {258, 1, 0, 0},  {143, 1, 0, 0},
    {239, 2, 0, 0},    {14, 7, 0, 0},   {185, 6, 0, 0},  {164, 3, 0, 0},  {223, 1, 0, 2},
    {262, 4, 0, 0},    {228, 4, 0, 0},  {390, 5, 0, 0},  {152, 2, 0, 0},  {165, 5, 0, 0},
    {204, 4, 0, 0},    {158, 3, 0, 5},  {216, 4, 0, 5},  {232, 19, 0, 0}, {248, 5, 0, 0},
    {207, 3, 0, 0},    {226, 2, 0, 0},  {271, 3, 0, 0},  {270, 2, 0, 0},  {391, 3, 0, 0},
    {265, 5, 0, 0},    {129, 2, 0, 0},  {252, 3, 0, 0},  {224, 1, 0, 0},  {15, 2, 1, 0},
    {210, 2, 0, 0},    {131, 1, 0, 0},  {130, 1, 0, 0},  {178, 3, 0, 0},  {272, 6, 0, 0},
    {392, 7, 0, 0},    {202, 2, 0, 0},  {281, 3, 0, 0},
};

TEST(ReplyLayouts, TableHoldsThePublishedRowsInOrder) {
    // A fatal check, because the loop below indexes both tables with the same i and must not run
    // past the shorter one.
    ASSERT_EQ(api::kReplyLayouts.size(), std::size(kPublishedRows));
    for (std::size_t i = 0; i < std::size(kPublishedRows); ++i) {
        SCOPED_TRACE(::testing::Message() << "row " << i);
        const api::ReplyLayout& row = api::kReplyLayouts[i];
        EXPECT_EQ(row.id, kPublishedRows[i].id);
        EXPECT_EQ(row.fieldsPerRecord, kPublishedRows[i].fieldsPerRecord);
        EXPECT_EQ(row.skipFields, kPublishedRows[i].skipFields);
        EXPECT_EQ(row.flag, kPublishedRows[i].flag);
    }
}

// The id 240 stands in rows 3 and 18 with identical values, so comparing values could not tell
// which row was found. The addresses are compared instead, and row 3 has to win. Row 57 is the
// last one, which shows that the search reaches the end.
TEST(ReplyLayouts, LookupTakesTheFirstRowWithTheId) {
    EXPECT_EQ(api::GatewayDecoderHub::findLayout(240), &api::kReplyLayouts[3]);
    EXPECT_EQ(api::GatewayDecoderHub::findLayout(10249), &api::kReplyLayouts[19]);
    EXPECT_EQ(api::GatewayDecoderHub::findLayout(10250), &api::kReplyLayouts[20]);
    EXPECT_EQ(api::GatewayDecoderHub::findLayout(281), &api::kReplyLayouts[57]);
    EXPECT_EQ(api::GatewayDecoderHub::findLayout(999), nullptr);
    EXPECT_EQ(api::GatewayDecoderHub::findLayout(0), nullptr);
    EXPECT_EQ(api::GatewayDecoderHub::findLayout(-1), nullptr);
}

// Every layout an instance names exists, with the field count its record reads.
TEST(ReplyLayouts, EveryInstanceLayoutExists) {
// The instance list expands this once per entry. Only Type matters here: each id in its kLayouts
// must have a row, and the id is printed when it has none. Form and the remaining arguments are
// accepted just to fit the list.
#define VEXA_CHECK_INSTANCE(Type, Form, ...)                              \
    for (std::int32_t id : api::ReplyInstance<Type>::kLayouts) {          \
        EXPECT_NE(api::GatewayDecoderHub::findLayout(id), nullptr) << id; \
    }
    VEXA_REPLY_DECODE_INSTANCES(VEXA_CHECK_INSTANCE)
#undef VEXA_CHECK_INSTANCE
}

TEST(ReplyLayouts, UnknownLayoutGivesMinusOneAndNoCall) {
    api::GatewayDecoderHub hub;
    bool called = false;
    EXPECT_EQ(hub.decode<std::wstring>(999, L"a", 1, [&](const std::wstring&) { called = true; }),
              -1);
    // Eight fields are exactly what layout 168 takes for this record, so the unknown id is the
    // only reason for the -1.
    EXPECT_EQ(hub.decode<entity::GetAvgPriceResponse>(
                  999, Reply({L"HSIZ6", L"1", L"2", L"3", L"4", L"5", L"6", L"7"}),
                  [&](const std::list<entity::GetAvgPriceResponse>&) { called = true; }),
              -1);
    EXPECT_FALSE(called);
}

// The class value of rows 21, 29, 36 and 37 changes nothing: their texts cut like any other.
TEST(ReplyLayouts, FlagChangesNothing) {
    // Layout 223 has one field per record, so two fields give two records. Layout 158 has three,
    // so six fields also give two.
    EXPECT_EQ(
        Decode<entity::ForeignFuturesResponse>(223, Reply({L"[CME]ESZ26;", L"[CME]NQZ26;"})).size(),
        2u);
    EXPECT_EQ(
        Decode<entity::GetAcctResponse>(158, Reply({L"A1RT", L"n", L"ae", L"A2NF", L"m", L"ae2"}))
            .size(),
        2u);
}

}  // namespace
}  // namespace vexa_test
