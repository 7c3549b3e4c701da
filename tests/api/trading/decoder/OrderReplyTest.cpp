// The "|" order replies of the broker's broadcasts.
#include <gtest/gtest.h>

#include "tests/api/trading/decoder/DecoderTestSupport.h"

namespace vexa_test {
namespace {

using Hub = api::GatewayDecoderHub;

// Checks the replies whose fields are separated by a single bar. Bars joins the fields, and
// decodeOrderReply fills the local or the foreign record, by the type passed in, from the position
// of each field. It resets the record first, so a short reply leaves defaults behind and not old
// values. The last tests cover splitBarFields, which notes field starts in a table of 24 and
// returns how many it kept, and what that limit means for a reply with too many fields.
std::wstring Bars(std::initializer_list<std::wstring_view> fields) {
    std::wstring text;
    bool first = true;
    for (std::wstring_view field : fields) {
        if (!first) text += L'|';
        text += field;
        first = false;
    }
    return text;
}

// Nineteen fields, in the same order as the record. The empty one before the order type must keep
// its place; if it were skipped, the type, message and session would each move up by one.
TEST(OrderReplies, LocalReplyWithEveryField) {
    entity::LocalOrderReply reply;
    ASSERT_TRUE(Hub::decodeOrderReply(
        Bars({L"L5001", L"ACC01", L"HSIZ6", L"09:15:00", L"2", L"25000", L"3", L"3", L"09:15:02",
              L"DN", L"AE1", L"R1", L"25000.5", L"x13", L"trader", L"", L"2", L"全部成交", L"1"}),
        reply));
    const entity::LocalOrderReply expected{.orderNo = L"L5001",
                                           .account = L"ACC01",
                                           .contractCode = L"HSIZ6",
                                           .orderTime = L"09:15:00",
                                           .side = 2,
                                           .price = 25000.0,
                                           .quantity = 3,
                                           .tradedQuantity = 3,
                                           .executedTime = L"09:15:02",
                                           .status = L"DN",
                                           .aeCode = L"AE1",
                                           .referenceNo = L"R1",
                                           .executedPrice = 25000.5,
                                           .text13 = L"x13",
                                           .inputBy = L"trader",
                                           .withdrawnBy = L"",
                                           .orderType = 2,
                                           .message = L"全部成交",
                                           .session = 1};
    EXPECT_TRUE(reply == expected);
}

// Only the first ten fields are sent. The texts after them stay empty and the numbers 0, but the
// executed price has no value at all, which a reader can tell from a price of 0.
TEST(OrderReplies, ShortLocalReplyLeavesTheRestAtDefaults) {
    entity::LocalOrderReply reply;
    reply.message = L"stale";  // the record is reset before it is filled
    ASSERT_TRUE(Hub::decodeOrderReply(
        Bars({L"L5001", L"ACC01", L"HSIZ6", L"09:15:00", L"1", L"25000", L"3", L"0", L"", L"OS"}),
        reply));
    const entity::LocalOrderReply expected{.orderNo = L"L5001",
                                           .account = L"ACC01",
                                           .contractCode = L"HSIZ6",
                                           .orderTime = L"09:15:00",
                                           .side = 1,
                                           .price = 25000.0,
                                           .quantity = 3,
                                           .tradedQuantity = 0,
                                           .executedTime = L"",
                                           .status = L"OS",
                                           .aeCode = L"",
                                           .referenceNo = L"",
                                           .executedPrice = std::nullopt,
                                           .text13 = L"",
                                           .inputBy = L"",
                                           .withdrawnBy = L"",
                                           .orderType = 0,
                                           .message = L"",
                                           .session = 0};
    EXPECT_TRUE(reply == expected);
    EXPECT_FALSE(reply.executedPrice.has_value());
}

// A reply that fills the foreign record to its last member, conditionPrice.
TEST(OrderReplies, ForeignReplyOfTwentyThreeFields) {
    entity::ForeignOrderReply reply;
    ASSERT_TRUE(Hub::decodeOrderReply(
        Bars({L"F1001",    L"R77",    L"t19",    L"t20",     L"23",     L"24",  L"ESZ26",    L"OS",
              L"1",        L"5",      L"2",      L"4500.25", L"4500.5", L"3",   L"10:00:01", L"t21",
              L"09:59:59", L"已收到", L"FACC01", L"trader1", L"sup",    L"AE9", L"4400"}),
        reply));
    // Initialised by position, so the members must stay in the order of the text; moving one in
    // the record breaks this comparison.
    const entity::ForeignOrderReply expected{
        L"F1001",    L"R77",    L"t19",    L"t20",     23,     24,     L"ESZ26",    L"OS",
        1,           5,         2,         4500.25,    4500.5, 3,      L"10:00:01", L"t21",
        L"09:59:59", L"已收到", L"FACC01", L"trader1", L"sup", L"AE9", 4400.0};
    EXPECT_TRUE(reply == expected);
}

// The count is one more than the number of bars, up to the size of the table. An empty text is one
// field starting at 0, and "||" is three empty fields starting at 0, 1 and 2.
TEST(OrderReplies, SplitKeepsTheFieldsTheTableHolds) {
    api::FieldStarts starts;
    EXPECT_EQ(Hub::splitBarFields(L"", starts), 1);
    EXPECT_EQ(starts[0], 0);
    EXPECT_EQ(Hub::splitBarFields(L"||", starts), 3);
    EXPECT_EQ(starts[2], 2);
    EXPECT_EQ(Hub::splitBarFields(Bars({L"a", L"b", L"c"}), starts), 3);
    // 22 separators: 23 fields.
    std::wstring text = L"0";
    // The longest reply used by the records here, 23 fields, still leaves one slot of the table
    // free.
    for (int i = 1; i < 23; ++i) text += L"|" + std::to_wstring(i);
    EXPECT_EQ(Hub::splitBarFields(text, starts), 23);
    // Far more separators than the table holds: the first 24 starts are kept.
    std::wstring flood = L"0";
    // 399 bars make 400 fields, yet the count returned is 24, so code that walks the table by this
    // count stays inside it.
    for (int i = 1; i < 400; ++i) flood += L"|" + std::to_wstring(i);
    EXPECT_EQ(Hub::splitBarFields(flood, starts), 24);
}

// Extra fields neither reject the reply nor shift the known ones.
TEST(OrderReplies, OverlongForeignReplyKeepsItsFirstFields) {
    std::wstring text =
        Bars({L"F1001",    L"R77", L"t19",    L"t20",     L"23",     L"24",  L"ESZ26",    L"OS",
              L"1",        L"5",   L"2",      L"4500.25", L"4500.5", L"3",   L"10:00:01", L"t21",
              L"09:59:59", L"msg", L"FACC01", L"trader1", L"sup",    L"AE9", L"4400"});
    // Brings the reply to 123 fields, far past the table.
    for (int i = 0; i < 100; ++i) text += L"|extra";
    entity::ForeignOrderReply reply;
    ASSERT_TRUE(Hub::decodeOrderReply(text, reply));
    EXPECT_EQ(reply.orderNo, L"F1001");
    EXPECT_EQ(reply.aeCode, L"AE9");
    // The last known field is the one at risk. The twenty-fourth start is still kept and marks
    // where the twenty-third field ends, so the price reads as 4400 and does not run on into the
    // extra text.
    EXPECT_EQ(reply.conditionPrice, 4400.0);
}

}  // namespace
}  // namespace vexa_test
