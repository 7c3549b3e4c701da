// Orders, stop orders, positions, balances, allowances, margin calls and roll-trade legs.
#include <gtest/gtest.h>

#include "tests/api/trading/decoder/DecoderTestSupport.h"

namespace vexa_test {
namespace {

// Each block pairs a layout id with a reply whose field count is a whole multiple of that row's
// fieldsPerRecord. The expected lists pin which field lands in which member, so the sample values
// differ wherever a mix-up should show.
TEST(TradingRecords, EveryLayoutOfTheFamily) {
    // Two records of 23 fields. Wire order and member order differ: the account is field 2 and
    // inputBy is field 19, counting from 0. The second record covers poor input: "x" and an empty
    // text both give 0 in the whole numbers, an empty executedPrice becomes nullopt, yet an empty
    // conditionPrice becomes 0.0.
    ExpectRecords<entity::FFAllOrder_By_UserIdResponse>(
        276,
        Reply({L"F1001",   L"R77",      L"FACC01", L"t19",      L"t20",    L"23",      L"24",
               L"ESZ26",   L"OS",       L"1",      L"5",        L"2",      L"4500.25", L"4500.5",
               L"3",       L"10:00:01", L"t21",    L"09:59:59", L"已收到", L"trader1", L"",
               L"AE9",     L"4400",     L"F1002",  L"R78",      L"FACC02", L"",        L"",
               L"x",       L"",         L"NQZ26",  L"RJ",       L"2",      L"1",       L"0",
               L"21000",   L"",         L"1",      L"",         L"",       L"",        L"被拒絕",
               L"trader2", L"sup",      L"AE8",    L""}),
        {{.orderNo = L"F1001",
          .referenceNo = L"R77",
          .inputBy = L"trader1",
          .text19 = L"t19",
          .text20 = L"t20",
          .number23 = 23,
          .number24 = 24,
          .contractCode = L"ESZ26",
          .status = L"OS",
          .side = 1,
          .quantity = 5,
          .tradedQuantity = 2,
          .price = 4500.25,
          .executedPrice = 4500.5,
          .orderType = 3,
          .executedTime = L"10:00:01",
          .text21 = L"t21",
          .orderTime = L"09:59:59",
          .message = L"已收到",
          .account = L"FACC01",
          .withdrawnBy = L"",
          .aeCode = L"AE9",
          .conditionPrice = 4400.0},
         {.orderNo = L"F1002",
          .referenceNo = L"R78",
          .inputBy = L"trader2",
          .text19 = L"",
          .text20 = L"",
          .number23 = 0,
          .number24 = 0,
          .contractCode = L"NQZ26",
          .status = L"RJ",
          .side = 2,
          .quantity = 1,
          .tradedQuantity = 0,
          .price = 21000.0,
          .executedPrice = std::nullopt,
          .orderType = 1,
          .executedTime = L"",
          .text21 = L"",
          .orderTime = L"",
          .message = L"被拒絕",
          .account = L"FACC02",
          .withdrawnBy = L"sup",
          .aeCode = L"AE8",
          .conditionPrice = 0.0}});

    // One record of 19 fields. Unlike layout 276, the account comes directly after the order
    // number, and the executed price is field 12, well apart from the price in field 5.
    ExpectRecords<entity::RecoverOrders_VEXA_AHFTRespsonse>(
        244,
        Reply({L"L5001", L"ACC01", L"HSIZ6", L"09:15:00", L"1", L"25000", L"3", L"1", L"09:15:02",
               L"PA", L"AE1", L"R1", L"25001", L"x13", L"trader", L"sup", L"2", L"等待批核", L"1"}),
        {{.orderNo = L"L5001",
          .account = L"ACC01",
          .contractCode = L"HSIZ6",
          .orderTime = L"09:15:00",
          .side = 1,
          .price = 25000.0,
          .quantity = 3,
          .tradedQuantity = 1,
          .executedTime = L"09:15:02",
          .status = L"PA",
          .aeCode = L"AE1",
          .referenceNo = L"R1",
          .executedPrice = 25001.0,
          .text13 = L"x13",
          .inputBy = L"trader",
          .withdrawnBy = L"sup",
          .orderType = 2,
          .message = L"等待批核",
          .session = 1}});

    // The two comparison fields are turned into numbers: ">" gives 1 and "L" gives 0. The state
    // "SP" stays text. StopOrderRejects covers the other values.
    ExpectRecords<entity::RecoverStopOrders_AHFTResponse>(
        243,
        Reply({L"S1", L"ACC01", L"HSIZ6", L"25000", L">", L"L", L"SP", L"HSIZ6", L"25010", L"2",
               L"1", L"me", L"7"}),
        {{L"S1", L"ACC01", L"HSIZ6", 25000.0, 1, 0, L"SP", L"HSIZ6", 25010.0, 2, 1, L"me", 7}});

    // The negative values in the whole-number and decimal fields must keep their sign.
    ExpectRecords<entity::GetAvgPriceResponse>(
        168, Reply({L"HSIZ6", L"1", L"2", L"-1", L"25000.5", L"25010", L"25005", L"-3.5"}),
        {{L"HSIZ6", 1, 2, -1, 25000.5, 25010.0, 25005.0, -3.5}});

    // The fields "26" and "12" stay text although they look numeric, while the three after them
    // become integers and the next four become decimals.
    ExpectRecords<entity::FFGetOpenPosition_WithLME_FFResponse>(
        10249,
        Reply({L"CME", L"ES", L"26", L"12", L"7", L"3", L"9", L"4500", L"4510", L"4505", L"-250.5",
               L"x"}),
        {{L"CME", L"ES", L"26", L"12", 7, 3, 9, 4500.0, 4510.0, 4505.0, -250.5, L"x"}});

    // The "4500" in field 3 is kept as text here, so it is compared as written and not as a
    // number.
    ExpectRecords<entity::FFGetOpenPosition_WithLME_FFOResponse>(
        10250,
        Reply({L"CME", L"ES", L"C", L"4500", L"26", L"12", L"2", L"1", L"10.5", L"11.25", L"30"}),
        {{L"CME", L"ES", L"C", L"4500", L"26", L"12", 2, 1, 10.5, 11.25, 30.0}});

    // Field 8 is read by nothing and the last member stays empty.
    ExpectRecords<entity::GetAllBalance_MultiCurrResponse>(
        240, Reply({L"HKD", L"1", L"2", L"3", L"4", L"5", L"6", L"7", L"ignored"}),
        {{L"HKD", 1.0, 2.0, 3.0, 4.0, 5.0, 6.0, 7.0, L""}});

    ExpectRecords<entity::FFGetEquityResponse>(
        220, Reply({L"t0", L"USD", L"2", L"3", L"4", L"5", L"6", L"7"}),
        {{L"t0", L"USD", 2.0, 3.0, 4.0, 5.0, 6.0, 7.0}});

    // The record groups its members by type, not by wire position: the texts from fields 0 to 2,
    // 9, 12, 13 and 15 come first, then the figures from fields 3 to 8, 14 and 16, then the two
    // flags. "T" in field 10 reads as true and "0" in field 11 as false.
    ExpectRecords<entity::GetMarginCallList_WithNetOptValueResponse>(
        283,
        Reply({L"ACC01", L"陳大文", L"MC", L"1.5", L"4", L"5", L"6", L"7", L"8", L"t9", L"T", L"0",
               L"t12", L"t13", L"14.5", L"t15", L"16"}),
        {{L"ACC01", L"陳大文", L"MC", L"t9", L"t12", L"t13", L"t15", 1.5, 4.0, 5.0, 6.0, 7.0, 8.0,
          14.5, 16.0, true, false}});

    ExpectRecords<entity::FFGetAllowanceResponse>(268, Reply({L"50000.5", L"3"}), {{50000.5, 3}});

    // Both layouts have eight fields per record and fill the same type, so the same text must give
    // the same record under either id.
    for (std::int32_t layout : {261, 256}) {
        ExpectRecords<entity::SGetAllBalance_MultiCurrResponse>(
            layout, Reply({L"1", L"2", L"3", L"4", L"5", L"6", L"7", L"8"}),
            {{1.0, 2.0, 3.0, 4.0, 5.0, 6.0, 7.0, 8.0}});
    }

    // The third field is not a number and gives 0.0; it does not cause the record to be dropped.
    ExpectRecords<entity::GetSupervisorEquityResponse>(132, Reply({L"100000", L"50000", L"x"}),
                                                       {{100000.0, 50000.0, 0.0}});

    // Eight values at four fields per record give two records, in the order of the text.
    ExpectRecords<entity::TradePositionInfo>(
        206, Reply({L"HSIZ6", L"25000", L"1", L"2", L"HSIF7", L"25100", L"-1", L"3"}),
        {{L"HSIZ6", 25000.0, 1, 2}, {L"HSIF7", 25100.0, -1, 3}});
}

// A stop order is dropped as a whole when its direction, side or state is not one of the known
// texts. The match is exact: a trailing space, a lower-case letter or an extra character is enough
// to reject it.
TEST(TradingRecords, StopOrderRejects) {
    struct Case {
        std::wstring_view direction, side, state;
        bool accepted;
        std::int32_t compareDirection, compareSide;
    };
    // Accepted directions are ">" as 1 and "<" as 0; sides are "L" as 0, "B" as 1 and "A" as 2;
    // states are "SP", "SO" and "SW". Each rejected row has just one bad field, so it shows which
    // check refused it. The zeros in rejected rows are fillers that are not compared.
    const Case cases[] = {
        {L">", L"L", L"SP", true, 1, 0},   {L"<", L"B", L"SO", true, 0, 1},
        {L">", L"A", L"SW", true, 1, 2},   {L"=", L"L", L"SP", false, 0, 0},
        {L"", L"L", L"SP", false, 0, 0},   {L"> ", L"L", L"SP", false, 0, 0},
        {L">", L"l", L"SP", false, 0, 0},  {L"<", L"C", L"SO", false, 0, 0},
        {L">", L"", L"SO", false, 0, 0},   {L">", L"L", L"sp", false, 0, 0},
        {L">", L"L", L"SX", false, 0, 0},  {L">", L"L", L"", false, 0, 0},
        {L">", L"L", L"SPX", false, 0, 0},
    };
    for (const Case& c : cases) {
        const std::wstring text = Reply({L"S1", L"ACC01", L"HSIZ6", L"25000", c.direction, c.side,
                                         c.state, L"HSIZ6", L"25010", L"2", L"1", L"me", L"7"});
        // Copying wide characters one by one into a narrow string works for this message because
        // the sample fields are plain ASCII.
        SCOPED_TRACE(std::string(text.begin(), text.end()));
        const auto records = Decode<entity::RecoverStopOrders_AHFTResponse>(243, text);
        // Fatal on a mismatch, since records[0] is read below and must exist.
        ASSERT_EQ(records.size(), c.accepted ? 1u : 0u);
        if (c.accepted) {
            EXPECT_EQ(records[0].compareDirection, c.compareDirection);
            EXPECT_EQ(records[0].compareSide, c.compareSide);
            EXPECT_EQ(records[0].status, c.state);
        }
    }
}

// The good record sits between two with the unknown state "DN". Dropping the first must still
// consume its 13 fields, otherwise the good record would be read from the wrong position.
TEST(TradingRecords, RejectedStopOrderDoesNotHideTheOthers) {
    const std::wstring good = Reply(
        {L"S1", L"A", L"HSIZ6", L"1", L"<", L"A", L"SO", L"HSIZ6", L"2", L"3", L"4", L"me", L"5"});
    const std::wstring bad = Reply(
        {L"S2", L"A", L"HSIZ6", L"1", L"<", L"A", L"DN", L"HSIZ6", L"2", L"3", L"4", L"me", L"5"});
    // Records are joined with the same separator as fields. Nothing marks a record border, so the
    // cut depends on the field count alone.
    const auto records =
        Decode<entity::RecoverStopOrders_AHFTResponse>(243, bad + L"~:~" + good + L"~:~" + bad);
    ASSERT_EQ(records.size(), 1u);
    EXPECT_EQ(records[0].orderNumber, L"S1");
}

// The first and last optional figures come from fields 3 and 16. A "0" is a present value of 0.0,
// while an empty text means no value, and callers can tell the two apart.
TEST(TradingRecords, MarginCallOptionalFigures) {
    auto decodeWith = [](std::wstring_view field3, std::wstring_view field16) {
        const auto records = Decode<entity::GetMarginCallList_WithNetOptValueResponse>(
            283, Reply({L"A", L"B", L"C", field3, L"4", L"5", L"6", L"7", L"8", L"9", L"1", L"t",
                        L"12", L"13", L"14", L"15", field16}));
        EXPECT_EQ(records.size(), 1u);
        // The lambda returns a value, so a fatal ASSERT cannot be used in it. An empty record
        // stands in when decoding gave none, which avoids reading records[0] of an empty list.
        return records.empty() ? entity::GetMarginCallList_WithNetOptValueResponse{} : records[0];
    };
    const auto withNumbers = decodeWith(L"1.5", L"0");
    EXPECT_EQ(withNumbers.figure1, 1.5);
    EXPECT_EQ(withNumbers.figure8, 0.0);
    // Fields 10 and 11 hold "1" and "t", so both spellings count as true, besides the "T" used
    // above.
    EXPECT_TRUE(withNumbers.flag1);
    EXPECT_TRUE(withNumbers.flag2);
    const auto withoutNumbers = decodeWith(L"", L"");
    EXPECT_FALSE(withoutNumbers.figure1.has_value());
    EXPECT_FALSE(withoutNumbers.figure8.has_value());
    // "16x" gives no value at all; the leading 16 is not taken on its own.
    EXPECT_FALSE(decodeWith(L"n/a", L"16x").figure8.has_value());
}

TEST(TradingRecords, AllowanceHolderKeepsTheLastRecord) {
    api::GatewayDecoderHub hub;
    entity::FFGetAllowanceResponse holder;
    // Four fields at two per record make the callback run twice, once for each record. The second
    // call overwrites both members, so 100 and 2 give way to 250.5 and 4.
    hub.decode<entity::FFGetAllowanceResponse>(268, Reply({L"100", L"2", L"250.5", L"4"}),
                                               [&](const entity::FFGetAllowanceResponse& record) {
                                                   api::GatewayDecoderHub::storeAllowance(holder,
                                                                                          record);
                                               });
    EXPECT_EQ(holder.allowance, 250.5);
    EXPECT_EQ(holder.multiple, 4);
}

}  // namespace
}  // namespace vexa_test
