// Contract reference records: local and foreign contracts, names, dates and figures.
#include <gtest/gtest.h>

#include <climits>

#include "tests/api/trading/decoder/DecoderTestSupport.h"

namespace vexa_test {
namespace {

// Checks how contract reference replies turn into records: which field lands in which member, how
// bracketed codes are taken apart and how a two-digit year gets its century. OptionSeries builds
// one nineteen-field option record in which only the year and the feed code vary, so the tests on
// those two fields share the rest. Many of its filler numbers equal their zero-based field
// position, which makes a shifted field easy to spot. Tests that decode option records fix the
// clock first, because the year depends on it.
std::wstring OptionSeries(std::wstring_view year, std::wstring_view feed) {
    return Reply({L"CME", L"ES", year, L"3", L"C", L"4500", feed, L"ESH27C4500", L"series", L"9",
                  L"10", L"11", L"ignored", L"CMEOPT", L"14", L"0.25", L"16", L"text17",
                  L"ignored"});
}

TEST(ContractRecords, EveryLayoutOfTheFamily) {
    // The option record below carries the year as 27, which is resolved against the current year.
    // The fixed clock keeps the expected 2027 independent of the day the test runs.
    const ScopedYear year(2026);
    // Prices that are empty or not numeric read as 0.0 and do not reject the record, as the HSIF7
    // line shows.
    ExpectRecords<entity::LocalContractSettlementPriceResponse>(
        164, Reply({L"HSIZ6", L"25000.5", L"25001", L"HSIF7", L"", L"x"}),
        {{L"HSIZ6", 25000.5, 25001.0}, {L"HSIF7", 0.0, 0.0}});
    ExpectRecords<entity::LocalContractMultiplierResponse>(152, Reply({L"HSI", L"50"}),
                                                           {{L"HSI", 50}});
    // Five fields are consumed for each record although only the first three are kept.
    ExpectRecords<entity::GetDefaultContractsResponse>(
        165, Reply({L"HSIZ6", L"1", L"2", L"x", L"y"}), {{L"HSIZ6", 1, 2}});
    // The text gives the names as traditional, simplified, English, while the record lists them
    // the other way round. Trailing blanks of the English name are cut and leading ones stay.
    ExpectRecords<entity::GetStockFutureNameResponse>(
        204, Reply({L"TCH", L"騰訊控股", L"腾讯控股", L"  TENCENT  "}),
        {{L"TCH", L"  TENCENT", L"腾讯控股", L"騰訊控股"}});
    ExpectRecords<entity::GetStockFutureLotSizeResponse>(129, Reply({L"TCH", L"100"}),
                                                         {{L"TCH", 100}});
    // Each field is a whole record here, so two fields give two contracts.
    ExpectRecords<entity::ForeignFuturesResponse>(223, Reply({L"[CME]ESZ26;", L"[NYMEX]CLF27;"}),
                                                  {{L"CME", L"ESZ26"}, {L"NYMEX", L"CLF27"}});
    ExpectRecords<entity::FFGetContractInfoResponse>(
        228, Reply({L"ES", L"標普500", L"E-mini S&P 500", L"7"}),
        {{L"ES", L"E-mini S&P 500", L"標普500", 7}});
    // The exchange comes last in the text but first in the record. The other _WithEx layouts in
    // this test, 391 and 392, do the same.
    ExpectRecords<entity::FFGetContractInfo_WithExResponse>(
        390, Reply({L"ES", L"標普500", L"E-mini S&P 500", L"7", L"CME"}),
        {{L"CME", L"ES", L"E-mini S&P 500", L"標普500", 7}});
    // Fields 12 and 18, counted from zero, are skipped. The numbers 9, 10 and 11 go to
    // optionValue1 to optionValue3, 14 and 16 to optionValue4 and optionValue5, and the 0.25
    // between them is the tick size. The strike stays text. The feed code loses its brackets:
    // [C]1250 becomes C1250.
    ExpectRecords<entity::FFGetOptionContractResponse>(232, OptionSeries(L"27", L"[C]1250"),
                                                       {{.exchangeCode = L"CME",
                                                         .commodityCode = L"ES",
                                                         .type = L"C",
                                                         .strike = L"4500",
                                                         .feedCode = L"C1250",
                                                         .contractCode = L"ESH27C4500",
                                                         .seriesName = L"series",
                                                         .feedFolder = L"CMEOPT",
                                                         .optionText = L"text17",
                                                         .year = 2027,
                                                         .month = 3,
                                                         .optionValue4 = 14,
                                                         .optionValue5 = 16,
                                                         .optionValue1 = 9,
                                                         .optionValue2 = 10,
                                                         .optionValue3 = 11,
                                                         .tickSize = 0.25}});
    ExpectRecords<entity::FFGetOrderTypeResponse>(
        248, Reply({L"CME", L"2", L"Stop Limit", L"止蝕限價盤", L"止蚀限价盘"}),
        {{L"CME", L"Stop Limit", L"止蚀限价盘", L"止蝕限價盤", 2}});
    ExpectRecords<entity::FFGetSpreadResponse>(226, Reply({L"ESZ26", L"0.25"}), {{L"ESZ26", 0.25}});
    ExpectRecords<entity::InitFFStrikePriceDecimalRepsonse>(270, Reply({L"ES", L"2"}),
                                                            {{L"ES", 2}});
    ExpectRecords<entity::InitFFStrikePriceDecimal_WithExRepsonse>(
        391, Reply({L"ES", L"2", L"CME"}), {{L"CME", L"ES", 2}});
    // The currency stands between the two figures in the text but before both in the record, so
    // the expected values are not in text order.
    ExpectRecords<entity::FFGetValPerPointResponse>(
        265, Reply({L"CME", L"ES", L"50", L"USD", L"7.8"}), {{L"CME", L"ES", L"USD", 50.0, 7.8}});
    ExpectRecords<entity::GetExchRateResponse>(252, Reply({L"HSI", L"HKD", L"1"}),
                                               {{L"HSI", L"HKD", 1.0}});
    ExpectRecords<entity::GetMarginTableResponse>(210, Reply({L"HSIZ6", L"150000"}),
                                                  {{L"HSIZ6", 150000.0}});
    ExpectRecords<entity::GetLastTradingDateResponse>(178, Reply({L"2026", L"12", L"30"}),
                                                      {{2026, 12, 30}});
    // The day is the sixth field; the two fields after the month are passed over. CME_ES is kept
    // whole and not split at the underscore.
    ExpectRecords<entity::FFGetLastTradingDateResponse>(
        272, Reply({L"CME_ES", L"2026", L"12", L"x", L"y", L"18"}), {{L"CME_ES", 2026, 12, 18}});
    ExpectRecords<entity::FFGetLastTradingDate_WithExResponse>(
        392, Reply({L"ES", L"2026", L"12", L"x", L"y", L"18", L"CME"}),
        {{L"CME", L"ES", 2026, 12, 18}});
    ExpectRecords<entity::GetOpenInterestResponse>(188, Reply({L"HSIZ6", L"123456"}),
                                                   {{L"HSIZ6", 123456}});
    ExpectRecords<entity::GetIndexPreviousClosingResponse>(202, Reply({L"25000", L"24900"}),
                                                           {{25000, 24900}});
}

// "[EXCH]CODE;": the first character and the last are dropped, whatever they are.
TEST(ContractRecords, ForeignFuturesForm) {
    struct Case {
        std::wstring_view field;
        bool accepted;
        std::wstring_view exchange, code;
    };
    // The first closing bracket divides the field: [CME]ES]Z; gives CME and ES]Z. Because the last
    // character goes whatever it is, [CME]A ends with an empty code. An empty exchange, as in
    // []X;, is accepted, but a field without a closing bracket, or with one as its first
    // character, yields no record.
    const Case cases[] = {
        {L"[CL]Crude Oil;", true, L"CL", L"Crude Oil"},
        {L"[CME]ESZ26;", true, L"CME", L"ESZ26"},
        {L"xCME]ESZ26)", true, L"CME", L"ESZ26"},
        {L"[CME]A", true, L"CME", L""},
        {L"[CME];", true, L"CME", L""},
        {L"[CME]", true, L"CME", L""},
        {L"[]X;", true, L"", L"X"},
        {L"[CME]ES]Z;", true, L"CME", L"ES]Z"},
        {L"CME ESZ26", false, L"", L""},
        {L"]ESZ26;", false, L"", L""},
        {L"", false, L"", L""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.field.begin(), c.field.end()));
        const auto records = Decode<entity::ForeignFuturesResponse>(223, c.field);
        ASSERT_EQ(records.size(), c.accepted ? 1u : 0u);
        if (c.accepted) {
            EXPECT_EQ(records[0].exchangeCode, c.exchange);
            EXPECT_EQ(records[0].contractCode, c.code);
        }
    }
}

// The two year digits name the year of that ending within [today - 49, today + 50], as the
// contract codes do.
TEST(ContractRecords, OptionYearWindow) {
    struct Case {
        int clockYear;
        std::wstring_view field;
        std::int32_t year;
    };
    // With the clock in 2026 the window runs from 1977 to 2076, so 76 gives 2076 and 77 gives
    // 1977. In 2099 it runs from 2050 to 2149, which puts 05 in 2105. An empty or non-numeric year
    // counts as 0 and gives 2000. A longer number counts by its last two digits: 2147483647 leaves
    // 47, hence 2047.
    const Case cases[] = {
        {2026, L"27", 2027},
        {2026, L"99", 1999},
        {2026, L"76", 2076},
        {2026, L"77", 1977},
        {2026, L"26", 2026},
        {2026, L"", 2000},
        {2026, L"x", 2000},
        {2026, L"-1", 1999},
        {2099, L"05", 2105},
        {2100, L"99", 2099},
        {2026, L"2027", 2027},  // a four-digit year keeps its last two
                                // digits
        {2026, L"2147483647", 2047},
        {2026, L"99999999999", 2047},  // saturated at 2147483647
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message()
                     << c.clockYear << " " << std::string(c.field.begin(), c.field.end()));
        // Made inside the loop and before the decode, so that each case is resolved against its
        // own clock year.
        const ScopedYear year(c.clockYear);
        const auto records =
            Decode<entity::FFGetOptionContractResponse>(232, OptionSeries(c.field, L"[C]1250"));
        ASSERT_EQ(records.size(), 1u);
        EXPECT_EQ(records[0].year, c.year);
    }
}

// The first character and the first closing bracket are dropped and the pieces joined: xAB]CD
// gives ABCD. Unlike the foreign futures form, the last character stays. Without a closing
// bracket, or with one in first place, the whole option record is rejected, even though its other
// fields are good.
TEST(ContractRecords, OptionFeedCode) {
    const ScopedYear year(2026);
    struct Case {
        std::wstring_view field;
        bool accepted;
        std::wstring_view feedCode;
    };
    const Case cases[] = {
        {L"[C]1250", true, L"C1250"},
        {L"[P]", true, L"P"},
        {L"[]1250", true, L"1250"},
        {L"xAB]CD", true, L"ABCD"},
        {L"C1250", false, L""},
        {L"]1250", false, L""},
        {L"", false, L""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.field.begin(), c.field.end()));
        const auto records =
            Decode<entity::FFGetOptionContractResponse>(232, OptionSeries(L"27", c.field));
        // Unlike an unreadable year, which still gives a record, a malformed feed code must leave
        // the result empty.
        ASSERT_EQ(records.size(), c.accepted ? 1u : 0u);
        if (c.accepted) {
            EXPECT_EQ(records[0].feedCode, c.feedCode);
        }
    }
}

}  // namespace
}  // namespace vexa_test
