// Cutting texts into records, the separator scans, delivery and the field readers.
#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <list>

#include "tests/api/trading/decoder/DecoderTestSupport.h"

namespace vexa_test {
namespace {

using Hub = api::GatewayDecoderHub;

// Pins down how a reply text becomes records: the scans that find a separator, the cutting into
// fields and records, the two delivery forms, and the readers that turn a field into a value.
// Scans and readers are called directly with explicit lengths and start tables, while cutting and
// delivery go through decode on a hub. Layout 224, one plain text per field, serves where the cut
// itself is under test, since its records show the fields as they were cut.
TEST(ReplyScans, FindSeparator) {
    struct Case {
        std::wstring_view text;
        std::int32_t start;
        std::int32_t length;
        std::int32_t expected;
    };
    // The length is the end of the text, not a count from the start: from 1 with length 6,
    // "~:~~:~" is searched up to its last character and the match is at 3. The start itself is
    // included, so "a~:~b" matches from 1 but not from 2. A negative start finds nothing.
    const Case cases[] = {
        {L"a~:~b", 0, 5, 1},  {L"a~:~b", 1, 5, 1},
        {L"a~:~b", 2, 5, -1}, {L"~~:~", 0, 4, 1},  // a tilde before the separator is passed over
        {L"a~:~", 0, 3, -1},                       // the separator would run past the length
        {L"~:", 0, 2, -1},    {L"", 0, 0, -1},
        {L"~:~~:~", 1, 6, 3}, {L"a~:~b", -1, 5, -1},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(Hub::findSeparator(c.text.data(), c.start, c.length), c.expected)
            << std::string(c.text.begin(), c.text.end()) << " from " << c.start;
    }
    // A null text gives -1 even though the length claims three characters.
    EXPECT_EQ(Hub::findSeparator(nullptr, 0, 3), -1);
}

TEST(ReplyScans, FindBar) {
    struct Case {
        std::wstring_view text;
        std::int32_t start;
        std::int32_t length;
        std::int32_t expected;
    };
    // Same contract as the separator scan, for a single character. In "a|" with length 1 the bar
    // sits at index 1, just outside, and is not found.
    const Case cases[] = {
        {L"a|b", 0, 3, 1}, {L"a|b", 1, 3, 1}, {L"a|b", 2, 3, -1},  {L"|", 0, 1, 0},
        {L"a|", 0, 1, -1}, {L"", 0, 0, -1},   {L"a|b", -1, 3, -1},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(Hub::findBar(c.text.data(), c.start, c.length), c.expected)
            << std::string(c.text.begin(), c.text.end()) << " from " << c.start;
    }
}

// One empty field completes a record in a one-field layout but not in a two-field one, so 224
// delivers one empty text and 226 delivers nothing.
TEST(ReplyCutting, EmptyTextIsOneEmptyField) {
    EXPECT_EQ(Decode<std::wstring>(224, L""), std::vector<std::wstring>{L""});
    EXPECT_TRUE(Decode<entity::FFGetSpreadResponse>(226, L"").empty());
    Hub hub;
    int calls = 0;
    auto count = [&](const std::wstring&) { ++calls; };
    // A null text or a negative length reads as the empty text.
    EXPECT_EQ(hub.decode<std::wstring>(224, nullptr, 5, count), 0);
    EXPECT_EQ(hub.decode<std::wstring>(224, L"abc", -3, count), 0);
    // One call from each of the two decodes above: both texts still count as one empty field.
    EXPECT_EQ(calls, 2);
}

// The empty field after the last separator is a real field. It completes the two-field spread
// record, whose figure then reads as 0.0.
TEST(ReplyCutting, TrailingSeparatorEndsWithAnEmptyField) {
    EXPECT_EQ(Decode<std::wstring>(224, L"ESZ26~:~"), (std::vector<std::wstring>{L"ESZ26", L""}));
    const auto spreads = Decode<entity::FFGetSpreadResponse>(226, L"ESZ26~:~");
    ASSERT_EQ(spreads.size(), 1u);
    EXPECT_EQ(spreads[0].contractCode, L"ESZ26");
    EXPECT_EQ(spreads[0].tickSize, 0.0);
}

TEST(ReplyCutting, HeaderFieldsAreSkipped) {
    // GetCMESubscription: one header field, two fields per record.
    const std::vector<entity::CMESubscriptionResponse> two{{L"a", 1}, {L"b", 2}};
    ExpectRecords(15, Reply({L"H", L"a", L"1", L"b", L"2"}), two);
    // The stray a3 would begin a third record but has no second field, so it is dropped and the
    // two complete records stay.
    ExpectRecords(15, Reply({L"H", L"a", L"1", L"b", L"2", L"a3"}), two);
    ExpectRecords<entity::CMESubscriptionResponse>(15, L"H", {});
    ExpectRecords<entity::CMESubscriptionResponse>(15, L"", {});
}

// The scan takes the first place where all three separator characters match. In "a~~:~1.5" that is
// index 2, which leaves a~ as the first field. A bare separator gives two empty fields, enough for
// one record.
TEST(ReplyCutting, TildeBeforeSeparatorStaysInTheField) {
    ExpectRecords<entity::GetMarginTableResponse>(210, L"a~~:~1.5", {{L"a~", 1.5}});
    ExpectRecords<entity::GetMarginTableResponse>(210, L"~:~", {{L"", 0.0}});
}

// In "ab~:~cd" the separator is at 2 and three characters wide, so the last field starts at 5.
// With a trailing separator the result equals the text length; without any separator it is 0.
// Length 4 cuts the separator short, so it no longer counts as one.
TEST(ReplyCutting, ResultIsWhereTheLastFieldStarts) {
    Hub hub;
    auto ignore = [](const std::wstring&) {};
    EXPECT_EQ(hub.decode<std::wstring>(224, L"ab~:~cd", 7, ignore), 5);
    EXPECT_EQ(hub.decode<std::wstring>(224, L"ab~:~", 5, ignore), 5);
    EXPECT_EQ(hub.decode<std::wstring>(224, L"abc", 3, ignore), 0);
    // Only the given length is read.
    EXPECT_EQ(hub.decode<std::wstring>(224, L"ab~:~cd", 4, ignore), 0);
}

TEST(ReplyDelivery, ListFormCallsOnceWithAllRecordsInOrder) {
    // Three complete position lines and two stray fields.
    std::wstring text;
    for (const wchar_t* code : {L"HSIZ6", L"HHIZ6", L"MHIZ6"}) {
        // The separator added after each line joins it to what follows, so the text is one run of
        // 26 fields: three records of eight and two left over.
        text += Reply({code, L"1", L"2", L"-1", L"100", L"101", L"102", L"-3.5"}) + L"~:~";
    }
    text += Reply({L"stray", L"1"});
    Hub hub;
    int calls = 0;
    std::vector<std::wstring> codes;
    hub.decode<entity::GetAvgPriceResponse>(
        168, text, [&](const std::list<entity::GetAvgPriceResponse>& list) {
            ++calls;
            for (const auto& record : list) codes.push_back(record.contractCode);
        });
    EXPECT_EQ(calls, 1);
    EXPECT_EQ(codes, (std::vector<std::wstring>{L"HSIZ6", L"HHIZ6", L"MHIZ6"}));
}

// Three fields make a record, so the final x and y complete none. The months 12, 1, 2 show that
// the text order is kept and nothing is sorted.
TEST(ReplyDelivery, RecordFormCallsOncePerRecordInOrder) {
    const std::wstring text =
        Reply({L"2026", L"12", L"30", L"2027", L"1", L"28", L"2027", L"2", L"25", L"x", L"y"});
    Hub hub;
    std::vector<std::int32_t> months;
    hub.decode<entity::GetLastTradingDateResponse>(
        178, text, [&](const entity::GetLastTradingDateResponse& r) { months.push_back(r.month); });
    EXPECT_EQ(months, (std::vector<std::int32_t>{12, 1, 2}));
}

TEST(ReplyDelivery, ListFormNeverCallsWithoutAnAcceptedRecord) {
    Hub hub;
    int calls = 0;
    auto count = [&](const std::list<entity::RecoverStopOrders_AHFTResponse>&) { ++calls; };
    // Every stop order rejected for its comparison field.
    std::wstring rejected;
    // Thirteen fields per order, so both orders are complete and are rejected for their content,
    // not their length.
    for (int i = 0; i < 2; ++i) {
        rejected += Reply({L"S1", L"ACC", L"HSIZ6", L"25000", L"=", L"L", L"SO", L"HSIZ6", L"25010",
                           L"1", L"1", L"me", L"0"}) +
                    L"~:~";
    }
    hub.decode<entity::RecoverStopOrders_AHFTResponse>(243, rejected, count);
    // No complete record.
    hub.decode<entity::RecoverStopOrders_AHFTResponse>(243, Reply({L"S1", L"ACC"}), count);
    hub.decode<entity::RecoverStopOrders_AHFTResponse>(243, L"", count);
    // A list handler therefore need not expect an empty list: rejected, incomplete and empty input
    // all lead to no call.
    EXPECT_EQ(calls, 0);
}

// The text is still cut and the result still returned when there is no handler. In the second text
// the code takes 5 characters and its separator 3, so field 1 starts at 8; six more steps of 4 put
// the last field at 32.
TEST(ReplyDelivery, EmptyHandlerIsNotCalled) {
    Hub hub;
    EXPECT_EQ(hub.decode<std::wstring>(224, L"a~:~b", 5, nullptr), 4);
    EXPECT_EQ(hub.decode<entity::GetAvgPriceResponse>(
                  168, Reply({L"HSIZ6", L"1", L"2", L"3", L"4", L"5", L"6", L"7"}), nullptr),
              32);
}

// The readers on a two-field record "X~:~<field>", reading field 1.
struct ReaderCase {
    std::wstring_view field;
    // The value readInt returns. When it is false, the target is expected to be 0, not its old
    // value; realConverts works the same way for readReal.
    bool intConverts;
    std::int32_t intValue;
    bool realConverts;
    double realValue;
    bool flagValue;
};

TEST(ReplyReaders, EdgeCases) {
    // A number must fill the field to its end: a leading blank is accepted, a trailing one is not.
    // An integer out of range is held at INT_MAX or INT_MIN and still counts as converted. 1.5e2
    // is a real but not an integer. A flag is true for 1, t or true in any case, and false for
    // everything else here, including "true " with its blank.
    const ReaderCase cases[] = {
        {L"42", true, 42, true, 42.0, false},
        {L" 42", true, 42, true, 42.0, false},
        {L"42 ", false, 0, false, 0.0, false},
        {L"4x", false, 0, false, 0.0, false},
        {L"", false, 0, false, 0.0, false},
        {L" ", false, 0, false, 0.0, false},
        {L"+7", true, 7, true, 7.0, false},
        {L"-7", true, -7, true, -7.0, false},
        {L"-", false, 0, false, 0.0, false},
        {L"99999999999", true, INT_MAX, true, 99999999999.0, false},
        {L"-99999999999", true, INT_MIN, true, -99999999999.0, false},
        {L"1.5e2", false, 0, true, 150.0, false},
        {L"2.5", false, 0, true, 2.5, false},
        {L"abc", false, 0, false, 0.0, false},
        {L"1", true, 1, true, 1.0, true},
        {L"T", false, 0, false, 0.0, true},
        {L"t", false, 0, false, 0.0, true},
        {L"TRUE", false, 0, false, 0.0, true},
        {L"tRuE", false, 0, false, 0.0, true},
        {L"Y", false, 0, false, 0.0, false},
        {L"true ", false, 0, false, 0.0, false},
        {L"0", true, 0, true, 0.0, false},
    };
    for (const ReaderCase& c : cases) {
        const std::wstring text = Reply({L"X", c.field});
        SCOPED_TRACE(std::string(text.begin(), text.end()));
        // X is at 0 and the separator takes 1 to 3, so field 1 starts at 4. In the calls below, 2
        // is the field count, 1 the index and 3 the separator width.
        const api::FieldStarts starts{0, 4};
        const auto end = static_cast<std::int32_t>(text.size());
        std::wstring textValue = L"old";
        EXPECT_TRUE(Hub::readText(text, end, starts, 2, 1, 3, textValue));
        EXPECT_EQ(textValue, c.field);
        // Starts at a value that no case expects, so a target left untouched would show.
        std::int32_t intValue = 99;
        EXPECT_EQ(Hub::readInt(text, end, starts, 2, 1, 3, intValue), c.intConverts);
        EXPECT_EQ(intValue, c.intValue);
        double realValue = 99.0;
        EXPECT_EQ(Hub::readReal(text, end, starts, 2, 1, 3, realValue), c.realConverts);
        EXPECT_EQ(realValue, c.realValue);
        bool flagValue = true;
        EXPECT_TRUE(Hub::readFlag(text, end, starts, 2, 1, 3, flagValue));
        EXPECT_EQ(flagValue, c.flagValue);
        std::optional<double> optionalValue = 99.0;
        // True means that the field is there, not that it converted. A field that does not convert
        // empties the optional, which keeps "no figure" apart from 0.0.
        EXPECT_TRUE(Hub::readOptionalReal(text, end, starts, 2, 1, 3, optionalValue));
        EXPECT_EQ(optionalValue.has_value(), c.realConverts);
        if (c.realConverts) {
            EXPECT_EQ(*optionalValue, c.realValue);
        }
    }
}

TEST(ReplyReaders, MissingFieldResetsTheTarget) {
    const std::wstring text = L"a~:~7";
    const api::FieldStarts starts{0, 4};
    // Index 2 is just past the two fields, 23 is the last slot of the table, 24 is past the table
    // and -1 is before it.
    for (std::int32_t index : {2, 23, 24, -1}) {
        std::wstring textValue = L"old";
        EXPECT_FALSE(Hub::readText(text, 5, starts, 2, index, 3, textValue));
        EXPECT_TRUE(textValue.empty());
        std::int32_t intValue = 5;
        EXPECT_FALSE(Hub::readInt(text, 5, starts, 2, index, 3, intValue));
        EXPECT_EQ(intValue, 0);
        double realValue = 5.0;
        EXPECT_FALSE(Hub::readReal(text, 5, starts, 2, index, 3, realValue));
        EXPECT_EQ(realValue, 0.0);
        bool flagValue = true;
        EXPECT_FALSE(Hub::readFlag(text, 5, starts, 2, index, 3, flagValue));
        EXPECT_FALSE(flagValue);
        std::optional<double> optionalValue = 5.0;
        EXPECT_FALSE(Hub::readOptionalReal(text, 5, starts, 2, index, 3, optionalValue));
        // Unlike the other targets, the optional keeps its old value when the field is missing.
        EXPECT_EQ(optionalValue, 5.0);
    }
}

// A start table that does not fit the text (as a caller could pass) never reads outside it.
TEST(ReplyReaders, TableOutsideTheTextIsClamped) {
    const std::wstring text = L"abc";
    api::FieldStarts starts{};
    // Both ends of field 0 now lie beyond the three characters. They are pulled back to the text,
    // and the field is present but empty.
    starts.fill(1000);
    std::wstring value;
    EXPECT_TRUE(Hub::readText(text, 3, starts, 2, 0, 3, value));
    EXPECT_TRUE(value.empty());
    starts = {-50, 2};
    EXPECT_TRUE(Hub::readText(text, 3, starts, 2, 0, 3, value));
    EXPECT_TRUE(value.empty());  // ends before the start of the text
    // An end of 1000 is cut to the text length, so field 1 runs from 2 to 3 and gives c.
    EXPECT_TRUE(Hub::readText(text, 1000, starts, 2, 1, 3, value));
    EXPECT_EQ(value, L"c");
    // A count beyond the table is cut to the table: field 23 becomes the last field.
    starts.fill(0);
    // The last slot has no following start to end it, so its field runs to the end of the text: bc
    // from index 1. Index 24 is still refused although the count says 500.
    starts[23] = 1;
    EXPECT_TRUE(Hub::readText(text, 3, starts, 500, 23, 3, value));
    EXPECT_EQ(value, L"bc");
    EXPECT_FALSE(Hub::readText(text, 3, starts, 500, 24, 3, value));
}

}  // namespace
}  // namespace vexa_test
