// Contract codes: month letters, local and foreign parsing, the position code builders, the
// LME pairs, years across decade and century changes, and the list orders.
#include <gtest/gtest.h>

#include <algorithm>
#include <cwchar>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "api/records/ContractInfo.h"
#include "api/reference/ContractCodes.h"
#include "api/util/ContractYear.h"
#include "tests/api/trading/decoder/DecoderTestSupport.h"

namespace {

namespace api = dorvane::vexa::api;
namespace entity = dorvane::vexa::api::entity;
using api::ParsedContractCode;
using vexa_test::ScopedYear;

// Pins how contract codes are taken apart, built and sorted. The month letters are the base: the
// parsers read them to find month and type, and the builders write them. Because a code holds only
// one or two digits of the year, parsing depends on the current year, which the tests fix with
// ScopedYear before they parse. The later tests check that the list order is one std::sort can
// rely on, and that short codes of many shapes are either parsed or refused.
TEST(MonthLetters, TablesAndLookUp) {
    const std::wstring futures = L"FGHJKMNQUVXZ";
    const std::wstring calls = L"ABCDEFGHIJKL";
    const std::wstring puts = L"MNOPQRSTUVWX";
    for (int month = 1; month <= 12; ++month) {
        SCOPED_TRACE(month);
        EXPECT_EQ(api::kFuturesMonthLetters[month - 1].letter, futures[month - 1]);
        EXPECT_EQ(api::kCallMonthLetters[month - 1].letter, calls[month - 1]);
        EXPECT_EQ(api::kPutMonthLetters[month - 1].letter, puts[month - 1]);
        // The flag selects the table: true reads the letter as a futures month, false as an option
        // month. Calls use A to L and puts M to X, so one look-up serves both without a clash.
        EXPECT_EQ(api::monthOfLetter(futures[month - 1], true), month);
        EXPECT_EQ(api::monthOfLetter(calls[month - 1], false), month);
        EXPECT_EQ(api::monthOfLetter(puts[month - 1], false), month);
    }
    EXPECT_EQ(api::monthOfLetter(L'F', false), 6);  // call table first
    EXPECT_EQ(api::monthOfLetter(L'R', false), 6);  // put of June
    EXPECT_EQ(api::monthOfLetter(L'A', true), 0);
    EXPECT_EQ(api::monthOfLetter(L'Y', false), 0);
    EXPECT_EQ(api::monthOfLetter(L'f', true), 0);  // upper case only
}

// The defaults let a refused code be written as just the code and false. A secondMonth and
// secondYear of 0 mean that the code has no second leg.
struct LocalCase {
    const wchar_t* code;
    bool ok;
    const wchar_t* commodity = L"";
    char type = 0;
    int month = 0, year = 0, secondMonth = 0, secondYear = 0;
    const wchar_t* strike = L"";
    bool weekly = false;
};

TEST(LocalCodes, ParseUnderAFixedClock) {
    // One year digit is ambiguous without a clock: in 2026, 5 means 2025 and 9 means 2029.
    ScopedYear year(2026);
    const LocalCase cases[] = {
        {L"HSIF5", true, L"HSI", 'F', 1, 2025, 0, 0, L"", false},
        {L"HSIZ6", true, L"HSI", 'F', 12, 2026, 0, 0, L"", false},
        {L"HSIF9", true, L"HSI", 'F', 1, 2029, 0, 0, L"", false},
        {L"HSIF5/G5", true, L"HSI", 'F', 1, 2025, 2, 2025, L"", false},
        {L"HSIZ6/F7", true, L"HSI", 'F', 12, 2026, 1, 2027, L"", false},
        {L"HSI25000F5", true, L"HSI", 'C', 6, 2025, 0, 0, L"25000", false},
        {L"HSI25000R5", true, L"HSI", 'P', 6, 2025, 0, 0, L"25000", false},
        {L"HSI25000F5W12", true, L"HSI", 'C', 6, 2025, 0, 0, L"25000", true},
        {L"HHI9000X6", true, L"HHI", 'P', 12, 2026, 0, 0, L"9000", false},
        {L"HSIF5W", false},
        {L"HSIF", false},
        {L"HSIA5", false},       // A is no futures month
        {L"HSIFX", false},       // year is no digit
        {L"HSI25000Z5", false},  // Z is in neither option table
        {L"HSIF5/GX", false},    // second year is no digit
        {L"HSIF5/Y5", false},    // second month letter unknown
        {L"HSIL6", false},       // L is no futures month
        {L"HSIL6W12", false},    // weekly form without a strike
        {L"HSIA6", false},
        {L"", false},
    };
    for (const LocalCase& c : cases) {
        SCOPED_TRACE(std::string(c.code, c.code + std::wcslen(c.code)));
        ParsedContractCode parsed;
        // Stops on a wrong answer, since the fields say nothing useful after an unexpected
        // refusal.
        ASSERT_EQ(api::parseLocalContractCode(c.code, parsed), c.ok);
        // For a refused code only the answer is checked; what the parser leaves in parsed is not
        // pinned.
        if (!c.ok) continue;
        EXPECT_EQ(parsed.commodity, c.commodity);
        EXPECT_EQ(parsed.type, c.type);
        EXPECT_EQ(parsed.month, c.month);
        EXPECT_EQ(parsed.year, c.year);
        EXPECT_EQ(parsed.secondMonth, c.secondMonth);
        EXPECT_EQ(parsed.secondYear, c.secondYear);
        EXPECT_EQ(parsed.strike, c.strike);
        EXPECT_EQ(parsed.weekly, c.weekly);
    }
}

TEST(ForeignCodes, ParseUnderAFixedClock) {
    // Foreign codes carry two year digits, so the clock decides the century here and not the
    // decade.
    ScopedYear year(2026);
    ParsedContractCode cl;
    ASSERT_TRUE(api::parseForeignContractCode(L"CLF25", cl));
    EXPECT_EQ(cl.commodity, L"CL");
    EXPECT_EQ(cl.type, 'F');
    EXPECT_EQ(cl.month, 1);
    EXPECT_EQ(cl.year, 2025);

    ParsedContractCode spread;
    // The second leg repeats neither commodity nor type: G25 alone gives February 2025.
    ASSERT_TRUE(api::parseForeignContractCode(L"CLF25/G25", spread));
    EXPECT_EQ(spread.commodity, L"CL");
    EXPECT_EQ(spread.month, 1);
    EXPECT_EQ(spread.year, 2025);
    EXPECT_EQ(spread.secondMonth, 2);
    EXPECT_EQ(spread.secondYear, 2025);

    ParsedContractCode es;
    ASSERT_TRUE(api::parseForeignContractCode(L"ESH27/M27", es));
    EXPECT_EQ(es.commodity, L"ES");
    EXPECT_EQ(es.month, 3);
    EXPECT_EQ(es.secondMonth, 6);
    EXPECT_EQ(es.secondYear, 2027);

    ParsedContractCode lme;
    // This form has no month letter and no year, so the parser gives the fixed January 2000. The
    // commodity gets a leading underscore, which the builders' side does not use.
    ASSERT_TRUE(api::parseForeignContractCode(L"LMECA3M", lme));
    EXPECT_EQ(lme.commodity, L"_MCU");
    EXPECT_EQ(lme.type, 'F');
    EXPECT_EQ(lme.month, 1);
    EXPECT_EQ(lme.year, 2000);

    // The refused forms include an unknown LME metal, a letter that is no futures month (CLA25), a
    // missing commodity (F25), a year that is no number (CLF2X) and a spread whose second leg is
    // empty or wrong (CLF25/ and CLF25/A25).
    for (const wchar_t* bad : {L"LMEXX3M", L"LME", L"CLA25", L"F25", L"CLF2X", L"CL5", L"",
                               L"CL/F25", L"CLF25/", L"CLF25/A25", L"CLF2X/G25", L"X"}) {
        ParsedContractCode parsed;
        EXPECT_FALSE(api::parseForeignContractCode(bad, parsed))
            << std::string(bad, bad + std::wcslen(bad));
    }
}

TEST(ContractCodes, LmePairsBothWays) {
    const struct {
        const wchar_t* code;
        const wchar_t* commodity;
    } pairs[] = {{L"LMEAH3M", L"MAL"}, {L"LMECA3M", L"MCU"}, {L"LMENI3M", L"MNI"},
                 {L"LMEPB3M", L"MPB"}, {L"LMESN3M", L"MSN"}, {L"LMEZS3M", L"MZN"}};
    for (const auto& pair : pairs) {
        // A marker text, so the check below proves that the builder really wrote the code.
        std::wstring code = L"unchanged";
        std::wstring lme;
        // Month and year are empty on purpose: for a known LME commodity the code is fixed and
        // neither is needed.
        ASSERT_TRUE(api::buildForeignFuturesCode(L"LME", pair.commodity, L"", L"", code, lme));
        EXPECT_EQ(code, pair.code);
        EXPECT_EQ(lme, pair.commodity);
        ParsedContractCode parsed;
        ASSERT_TRUE(api::parseForeignContractCode(code, parsed));
        // The two directions are not exact inverses: MAL builds LMEAH3M, and parsing that gives
        // _MAL.
        EXPECT_EQ(parsed.commodity, L"_" + std::wstring(pair.commodity));
    }
    std::wstring code = L"unchanged";
    std::wstring lme;
    // An LME commodity without a pair still returns true but leaves code alone, so a true result
    // does not prove that code was written. Only lme receives the commodity.
    EXPECT_TRUE(api::buildForeignFuturesCode(L"LME_SELECT", L"ABC", L"3", L"2026", code, lme));
    EXPECT_EQ(code, L"unchanged");
    EXPECT_EQ(lme, L"ABC");
}

TEST(ContractCodes, BuildersOfPositionCodes) {
    std::wstring code;
    std::wstring lme;
    EXPECT_TRUE(api::buildForeignFuturesCode(L"CME", L"CL", L"1", L"2027", code, lme));
    EXPECT_EQ(code, L"CLF27");
    // Outside the LME both outputs get the same full code.
    EXPECT_EQ(lme, L"CLF27");
    EXPECT_FALSE(api::buildForeignFuturesCode(L"CME", L"CL", L"13", L"2027", code, lme));
    EXPECT_FALSE(api::buildForeignFuturesCode(L"CME", L"CL", L"0", L"2027", code, lme));
    // Cleared so that the text checked next can only come from the following call.
    code.clear();
    // With the short year text 20, month 13 is not refused as it was with 2027: the code becomes
    // the commodity followed by the year, with no month letter.
    EXPECT_TRUE(api::buildForeignFuturesCode(L"CME", L"CL", L"13", L"20", code, lme));
    EXPECT_EQ(code, L"CL20");
    // Texts that are not whole numbers are refused.
    EXPECT_FALSE(api::buildForeignFuturesCode(L"CME", L"CL", L"1", L"2027x", code, lme));
    EXPECT_FALSE(api::buildForeignFuturesCode(L"CME", L"CL", L"x", L"2027", code, lme));

    // Month 6 gives F for a call and R for a put, from the option tables and not the futures one.
    // The type therefore appears twice, in the letter and in the last character.
    EXPECT_TRUE(api::buildForeignOptionCode(L"CL", L"6", L"2025", L"C", L"3500", code));
    EXPECT_EQ(code, L"CLF25_3500C");
    EXPECT_TRUE(api::buildForeignOptionCode(L"CL", L"6", L"2025", L"P", L"3500", code));
    EXPECT_EQ(code, L"CLR25_3500P");
    EXPECT_FALSE(api::buildForeignOptionCode(L"CL", L"13", L"2025", L"C", L"3500", code));
    EXPECT_FALSE(api::buildForeignOptionCode(L"CL", L"six", L"2025", L"C", L"3500", code));
}

// Every grammar: a code written from its parts parses back to them.
TEST(ContractCodes, RoundTripsOfEveryGrammar) {
    ScopedYear year(2026);
    const std::wstring futures = L"FGHJKMNQUVXZ";
    const std::wstring calls = L"ABCDEFGHIJKL";
    const std::wstring puts = L"MNOPQRSTUVWX";
    for (int month = 1; month <= 12; ++month) {
        for (int digit = 0; digit <= 9; ++digit) {
            const std::wstring y = std::to_wstring(digit);
            // Uses the same fixed clock as the parser, so the two must agree on the decade: digit
            // 1 gives 2031 and digit 5 gives 2025.
            const int fullYear = api::YearOfDigits(digit, 1);
            ParsedContractCode f;
            ASSERT_TRUE(api::parseLocalContractCode(L"MHI" + futures.substr(month - 1, 1) + y, f));
            EXPECT_EQ(f.month, month);
            EXPECT_EQ(f.year, fullYear);
            // An independent check: the year must end in the digit that was written, whatever
            // YearOfDigits answers.
            EXPECT_EQ(f.year % 10, digit);

            // Wraps December to January: 12 % 12 + 1 is 1, while 1 % 12 + 1 is 2.
            const int next = month % 12 + 1;
            ParsedContractCode s;
            ASSERT_TRUE(api::parseLocalContractCode(
                L"HHI" + futures.substr(month - 1, 1) + y + L"/" + futures.substr(next - 1, 1) + y,
                s));
            EXPECT_EQ(s.month, month);
            EXPECT_EQ(s.secondMonth, next);
            // Both legs carry the same digit, so HHIZ6/F6 has December 2026 before January 2026.
            // The parser reads each leg by itself and does not ask for the second to be later.
            EXPECT_EQ(s.secondYear, fullYear);

            for (const bool call : {true, false}) {
                const std::wstring letter = (call ? calls : puts).substr(month - 1, 1);
                ParsedContractCode o;
                ASSERT_TRUE(api::parseLocalContractCode(L"HSI25400" + letter + y, o));
                EXPECT_EQ(o.type, call ? 'C' : 'P');
                EXPECT_EQ(o.month, month);
                EXPECT_EQ(o.year, fullYear);
                EXPECT_EQ(o.strike, L"25400");
                EXPECT_FALSE(o.weekly);
                ParsedContractCode w;
                // The weekly suffix only sets the flag; it must not leak into the strike or change
                // the month.
                ASSERT_TRUE(api::parseLocalContractCode(L"HSI25400" + letter + y + L"W07", w));
                EXPECT_EQ(w.type, call ? 'C' : 'P');
                EXPECT_EQ(w.month, month);
                EXPECT_EQ(w.strike, L"25400");
                EXPECT_TRUE(w.weekly);

                std::wstring code;
                ASSERT_TRUE(api::buildForeignOptionCode(L"LO", std::to_wstring(month),
                                                        std::to_wstring(2020 + digit),
                                                        call ? L"C" : L"P", L"6200", code));
                // The years run from 2020 to 2029, so the two digits are a 2 followed by y: a June
                // call of 2025 gives LOF25_6200C.
                EXPECT_EQ(code, L"LO" + letter + L"2" + y + L"_6200" + (call ? L"C" : L"P"));
                // Index 2 is the month letter, directly after the two letters of LO.
                EXPECT_EQ(api::monthOfLetter(code[2], false), month);
            }

            std::wstring code;
            std::wstring lme;
            // The years 2030 to 2039 lie near enough to 2026 for their two digits to parse back to
            // the same century.
            ASSERT_TRUE(api::buildForeignFuturesCode(L"CME", L"ES", std::to_wstring(month),
                                                     std::to_wstring(2030 + digit), code, lme));
            ParsedContractCode ff;
            ASSERT_TRUE(api::parseForeignContractCode(code, ff));
            EXPECT_EQ(ff.commodity, L"ES");
            EXPECT_EQ(ff.month, month);
            EXPECT_EQ(ff.year, 2030 + digit);
        }
    }
}

TEST(ContractCodes, YearsAcrossDecadeAndCenturyChanges) {
    // One digit names a year from 4 back to 5 ahead of today, two digits from 49 back to 50 ahead.
    // In 2026 that makes 76 the last year ahead, 2076, and turns 77 into 1977.
    const struct {
        int today;
        const wchar_t* code;
        bool local;
        int year;
    } cases[] = {
        // In 2026 the digits name 2022 to 2031.
        {2026, L"HSIF5", true, 2025},
        {2026, L"HSIF9", true, 2029},
        {2026, L"HSIF2", true, 2022},
        {2026, L"HSIF1", true, 2031},
        // December 2029 lists January 2030; in 2030 the December 2029 positions are still 2029.
        {2029, L"HSIF0", true, 2030},
        {2029, L"HSIZ9", true, 2029},
        {2030, L"HSIZ9", true, 2029},
        {2030, L"HSIF0", true, 2030},
        {2030, L"HSIF5", true, 2035},
        {2026, L"CLF25", false, 2025},
        {2026, L"CLF76", false, 2076},
        {2026, L"CLF77", false, 1977},
        {2099, L"CLF00", false, 2100},
        {2099, L"CLZ99", false, 2099},
        {2100, L"CLZ99", false, 2099},
        {2100, L"CLF00", false, 2100},
    };
    for (const auto& c : cases) {
        // Set inside the loop, since each case has its own current year, and before the parse that
        // reads it.
        ScopedYear year(c.today);
        ParsedContractCode parsed;
        const bool ok = c.local ? api::parseLocalContractCode(c.code, parsed)
                                : api::parseForeignContractCode(c.code, parsed);
        ASSERT_TRUE(ok);
        EXPECT_EQ(parsed.year, c.year)
            << "in " << c.today << " code " << std::string(c.code, c.code + std::wcslen(c.code));
    }
}

// A foreign code and an option series record read their two year digits by one rule.
TEST(ContractCodes, ForeignCodesAndOptionRecordsAgreeOnTheYear) {
    // The rows sit on the edges of the window: in 2150, 00 is 50 years ahead and gives 2200, while
    // 01 would be 51 ahead and so gives 2101.
    const struct {
        int today;
        const wchar_t* digits;
        int year;
    } cases[] = {
        {2026, L"26", 2026}, {2026, L"27", 2027}, {2026, L"76", 2076}, {2026, L"77", 1977},
        {2026, L"99", 1999}, {2026, L"00", 2000}, {2099, L"00", 2100}, {2099, L"05", 2105},
        {2100, L"99", 2099}, {2150, L"00", 2200}, {2150, L"01", 2101},
    };
    for (const auto& c : cases) {
        ScopedYear year(c.today);
        const std::wstring digits = c.digits;
        SCOPED_TRACE(::testing::Message()
                     << "in " << c.today << " " << std::string(digits.begin(), digits.end()));
        ParsedContractCode parsed;
        ASSERT_TRUE(api::parseForeignContractCode(L"CLF" + digits, parsed));
        EXPECT_EQ(parsed.year, c.year);
        // The record carries the digits twice, as a field of their own and inside the code text;
        // the decoded year has to match the one parsed from CLF with the same digits.
        const auto options = vexa_test::Decode<entity::FFGetOptionContractResponse>(
            232, vexa_test::Reply({L"CME", L"LO", digits, L"6", L"C", L"3500", L"[C]LO3500",
                                   L"LOF" + digits + L"_3500C", L"series", L"9", L"10", L"11", L"",
                                   L"CMEOPT", L"14", L"0.01", L"16", L"text17", L""}));
        // Checked first because the next line reads element 0.
        ASSERT_EQ(options.size(), 1u);
        EXPECT_EQ(options[0].year, c.year);
    }
}

TEST(ContractCodes, LocalIndexProducts) {
    for (const wchar_t* code : {L"HSI", L"HTI", L"HHI", L"MHI", L"MCH"}) {
        EXPECT_TRUE(api::isLocalIndexProduct(code));
    }
    // The match is exact: lower case, an empty text and a full contract code such as HSIF5 are all
    // refused.
    for (const wchar_t* code : {L"VHS", L"CUS", L"TCH", L"hsi", L"", L"HSIF5"}) {
        EXPECT_FALSE(api::isLocalIndexProduct(code));
    }
}

// ---- list orders ----

std::shared_ptr<entity::ContractInfo> Contract(std::wstring code, std::wstring commodity, char type,
                                               int year, int month, std::wstring strike = L"") {
    // The fields are given one by one and not parsed from the code, so tests can also build
    // contracts whose code or strike no parser would accept. The weekly number has no field here
    // and exists only in the code text.
    auto c = std::make_shared<entity::ContractInfo>();
    c->code = std::move(code);
    c->commodityCode = std::move(commodity);
    c->type = type;
    c->year = year;
    c->month = month;
    c->strike = std::move(strike);
    return c;
}

using Chain = std::vector<std::shared_ptr<entity::ContractInfo>>;

// Lets std::sort move shared pointers while the comparison looks at the records behind them.
bool Before(const std::shared_ptr<entity::ContractInfo>& a,
            const std::shared_ptr<entity::ContractInfo>& b) {
    return api::contractOrder(*a, *b);
}

// Irreflexive, asymmetric, transitive, and incomparability transitive: what std::sort needs.
void ExpectStrictWeakOrdering(const Chain& chain) {
    // Tries every triple, so the cost grows with the cube of the length: 18 contracts give 5832
    // triples. Keep the chains short.
    const std::size_t n = chain.size();
    for (std::size_t i = 0; i < n; ++i) {
        ASSERT_FALSE(Before(chain[i], chain[i])) << "irreflexive at " << i;
        for (std::size_t j = 0; j < n; ++j) {
            if (Before(chain[i], chain[j])) {
                ASSERT_FALSE(Before(chain[j], chain[i])) << "asymmetric " << i << " " << j;
            }
            for (std::size_t k = 0; k < n; ++k) {
                if (Before(chain[i], chain[j]) && Before(chain[j], chain[k])) {
                    ASSERT_TRUE(Before(chain[i], chain[k])) << i << " " << j << " " << k;
                }
                // Neither comes before the other, which is what std::sort takes as equal.
                const auto equivalent = [&](std::size_t a, std::size_t b) {
                    return !Before(chain[a], chain[b]) && !Before(chain[b], chain[a]);
                };
                // This is the rule a NaN strike would break if compared as it is: it would be
                // equivalent to both 5 and 25000, although those two are ordered.
                if (equivalent(i, j) && equivalent(j, k)) {
                    ASSERT_TRUE(equivalent(i, k)) << i << " " << j << " " << k;
                }
            }
        }
    }
}

TEST(ContractOrder, ShuffledChainSortsIntoTheOrderOfTheRules) {
    // The expected order, written from the rules: by commodity; futures and strikes that are
    // no number first (by year, then month); then by strike, year, month with the calls of a
    // year before its puts, then the weekly number.
    const Chain expected = {
        Contract(L"HHIZ6", L"HHI", 'F', 2026, 12),
        Contract(L"HHI9000X6", L"HHI", 'P', 2026, 12, L"9000"),
        Contract(L"HSIZ6", L"HSI", 'F', 2026, 12),
        Contract(L"HSIF7", L"HSI", 'F', 2027, 1),
        Contract(L"HSIH7", L"HSI", 'F', 2027, 3),
        Contract(L"HSI25000L6", L"HSI", 'C', 2026, 12, L"25000"),
        Contract(L"HSI25000X6", L"HSI", 'P', 2026, 12, L"25000"),
        Contract(L"HSI25000A7", L"HSI", 'C', 2027, 1, L"25000"),
        Contract(L"HSI25000L7", L"HSI", 'C', 2027, 12, L"25000"),
        Contract(L"HSI25000O7", L"HSI", 'P', 2027, 3,
                 L"25000"),  // put of March after December's call
        Contract(L"HSI25600L6", L"HSI", 'C', 2026, 12, L"25600"),
        Contract(L"HSI25600L6W50", L"HSI", 'C', 2026, 12, L"25600"),
        Contract(L"HSI25600L6W51", L"HSI", 'C', 2026, 12, L"25600"),
        Contract(L"HSI25600X6W51", L"HSI", 'P', 2026, 12, L"25600"),
        Contract(L"HSI25600X6W52", L"HSI", 'P', 2026, 12, L"25600"),
        Contract(L"LOB27_6000C", L"LO", 'C', 2027, 2, L"6000"),
        Contract(L"LON27_6000P", L"LO", 'P', 2027, 2, L"6000"),
        Contract(L"LOB27_6200C", L"LO", 'C', 2027, 2, L"6200"),
    };
    Chain chain = expected;
    // A fixed seed, so a failing round comes up again on the next run with the same library.
    std::mt19937 random(20261214);
    for (int round = 0; round < 50; ++round) {
        std::shuffle(chain.begin(), chain.end(), random);
        std::sort(chain.begin(), chain.end(), Before);
        // Compares the pointers, so each contract must be back in its exact place. That works
        // because no two entries are equivalent; std::sort could return equivalent ones in either
        // order.
        ASSERT_EQ(chain, expected) << "round " << round;
    }
    ExpectStrictWeakOrdering(expected);
}

TEST(ContractOrder, StrikesThatAreNoNumberKeepTheOrderWeak) {
    // The strikes cover texts a number parser may take in unexpected ways: nan and inf, 1e400,
    // which is too large for a double, a leading space, a negative number, zero and an empty text.
    Chain chain = {
        Contract(L"HSIZ6", L"HSI", 'F', 2026, 12),
        Contract(L"HSIF7", L"HSI", 'F', 2027, 1),
        Contract(L"HSIabcL6", L"HSI", 'C', 2026, 12, L"abc"),
        Contract(L"HSInanL6", L"HSI", 'C', 2026, 12, L"nan"),
        Contract(L"HSI-nanX6", L"HSI", 'P', 2026, 12, L"-nan"),
        Contract(L"HSIinfL6", L"HSI", 'C', 2026, 12, L"inf"),
        Contract(L"HSI-5L6", L"HSI", 'C', 2026, 12, L"-5"),
        Contract(L"HSI-5X7", L"HSI", 'P', 2027, 12, L"-5"),
        Contract(L"HSI0L6", L"HSI", 'C', 2026, 12, L"0"),
        Contract(L"HSI 25000L6", L"HSI", 'C', 2026, 12, L" 25000"),
        Contract(L"HSI25000L6", L"HSI", 'C', 2026, 12, L"25000"),
        Contract(L"HSI25000X6", L"HSI", 'P', 2026, 12, L"25000"),
        Contract(L"HSI1e400L6", L"HSI", 'C', 2026, 12, L"1e400"),
        Contract(L"HSIL6", L"HSI", 'C', 2026, 12, L""),
        Contract(L"X", L"", 0, 0, 0),
    };
    ExpectStrictWeakOrdering(chain);
    std::mt19937 random(7);
    for (int round = 0; round < 50; ++round) {
        std::shuffle(chain.begin(), chain.end(), random);
        std::sort(chain.begin(), chain.end(), Before);
        // Checks only that the result is sorted, not one fixed sequence, because equivalent
        // contracts may land in any order among themselves.
        ASSERT_TRUE(std::is_sorted(chain.begin(), chain.end(), Before));
    }
    // A strike that is no number counts as 0: with the futures, before every positive strike.
    const auto position = [&](const wchar_t* code) {
        // Gives the index in the sorted chain; an unknown code would give the chain's size.
        return std::find_if(chain.begin(), chain.end(),
                            [&](const auto& c) { return c->code == code; }) -
               chain.begin();
    };
    EXPECT_LT(position(L"HSIabcL6"), position(L"HSI25000L6"));
    EXPECT_LT(position(L"HSInanL6"), position(L"HSI25000L6"));
    // A negative strike is a number and keeps its value, so -5 comes even before the futures,
    // which count as 0.
    EXPECT_LT(position(L"HSI-5L6"), position(L"HSIZ6"));
    // Unlike nan, inf is not moved to the front: it sorts after 25000.
    EXPECT_LT(position(L"HSI25000X6"), position(L"HSIinfL6"));
}

TEST(ExchangeOrder, ByCode) {
    entity::ExchangeInfo cme;
    cme.code = L"CME";
    entity::ExchangeInfo lme;
    lme.code = L"LME";
    EXPECT_TRUE(api::exchangeOrder(cme, lme));
    EXPECT_FALSE(api::exchangeOrder(lme, cme));
    // A code is not before itself, as a sort comparison requires.
    EXPECT_FALSE(api::exchangeOrder(cme, cme));
}

}  // namespace

namespace {

// Codes come from the gateway: every short text over the letters the forms look at parses or
// is refused without reading outside the code (the sanitizers watch the reads).
TEST(ContractCodes, EveryShortCodeIsParsedOrRefused) {
    ScopedYear year(2026);
    // Eight letters and lengths 0 to 6 give 299593 codes. Another letter or a greater length
    // multiplies the run time quickly.
    const std::wstring alphabet = L"HF5/W1LM";
    std::wstring code;
    std::size_t accepted = 0;
    // A lambda cannot call itself by name, so it receives itself as self.
    const auto visit = [&](auto&& self, std::size_t length) -> void {
        ParsedContractCode local;
        ParsedContractCode foreign;
        if (api::parseLocalContractCode(code, local)) {
            ++accepted;
            // Accepting a code promises a real month, so callers may use month - 1 as an index
            // into the letter tables.
            EXPECT_GE(local.month, 1);
            EXPECT_LE(local.month, 12);
        }
        if (api::parseForeignContractCode(code, foreign)) {
            ++accepted;
            EXPECT_FALSE(foreign.commodity.empty());
        }
        // Comes after both parsers, so codes of every length up to 6 are tried, starting with the
        // empty one.
        if (length == 6) return;
        for (wchar_t c : alphabet) {
            code.push_back(c);
            self(self, length + 1);
            // Takes back the letter just added, because all levels of the recursion share the one
            // code string.
            code.pop_back();
        }
    };
    visit(visit, 0);
    // Without this, parsers that refuse everything would pass the test.
    EXPECT_GT(accepted, 0u);
}

}  // namespace
