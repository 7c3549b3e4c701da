/*
 * Reads contract codes into commodity, type, month, year, strike and second leg, builds foreign
 * codes from the separate texts of a position, and orders contract and exchange records for lists.
 * The month-letter tables serve both directions: parsing looks a letter up to get its month,
 * building looks a month up to get its letter, and 0 means no match either way. The parsers find
 * most fields by counting back from the end of the code, because the strike or commodity in front
 * varies in length. Apart from the constant tables there is no shared state.
 */
#include "api/reference/ContractCodes.h"

#include <cmath>
#include <cwchar>

#include "api/records/ContractInfo.h"
#include "api/util/ContractYear.h"
#include "api/util/TextParse.h"

namespace dorvane::vexa::api {

const std::array<MonthLetter, 12> kFuturesMonthLetters{{
    {L'F', 1},
    {L'G', 2},
    {L'H', 3},
    {L'J', 4},
    {L'K', 5},
    {L'M', 6},
    {L'N', 7},
    {L'Q', 8},
    {L'U', 9},
    {L'V', 10},
    {L'X', 11},
    {L'Z', 12},
}};
const std::array<MonthLetter, 12> kCallMonthLetters{{
    {L'A', 1},
    {L'B', 2},
    {L'C', 3},
    {L'D', 4},
    {L'E', 5},
    {L'F', 6},
    {L'G', 7},
    {L'H', 8},
    {L'I', 9},
    {L'J', 10},
    {L'K', 11},
    {L'L', 12},
}};
const std::array<MonthLetter, 12> kPutMonthLetters{{
    {L'M', 1},
    {L'N', 2},
    {L'O', 3},
    {L'P', 4},
    {L'Q', 5},
    {L'R', 6},
    {L'S', 7},
    {L'T', 8},
    {L'U', 9},
    {L'V', 10},
    {L'W', 11},
    {L'X', 12},
}};

// Parsing and building use different commodity columns. The code "LMECA3M" parses to "_MCU", while
// building that code needs "MCU", so a parsed commodity cannot be handed to
// buildForeignFuturesCode as it stands.
const std::array<LmeThreeMonthCode, 6> kLmeThreeMonthCodes{{
    {L"LMEAH3M", L"_MAL", L"MAL"},
    {L"LMECA3M", L"_MCU", L"MCU"},
    {L"LMENI3M", L"_MNI", L"MNI"},
    {L"LMEPB3M", L"_MPB", L"MPB"},
    {L"LMESN3M", L"_MSN", L"MSN"},
    {L"LMEZS3M", L"_MZN", L"MZN"},
}};

namespace {

std::int32_t MonthIn(const std::array<MonthLetter, 12>& table, wchar_t letter) {
    for (const MonthLetter& entry : table) {
        if (entry.letter == letter) return entry.month;
    }
    return 0;
}

wchar_t LetterOf(const std::array<MonthLetter, 12>& table, std::int32_t month) {
    for (const MonthLetter& entry : table) {
        if (entry.month == month) return entry.letter;
    }
    return 0;
}

// One year digit, or -1.
std::int32_t DigitAt(std::wstring_view code, std::size_t index) {
    return index < code.size() && IsDecimalDigit(code[index]) ? code[index] - L'0' : -1;
}

// Two year digits at index and index + 1, or -1.
std::int32_t TwoDigitsAt(std::wstring_view code, std::size_t index) {
    const std::int32_t tens = DigitAt(code, index);
    const std::int32_t units = DigitAt(code, index + 1);
    return tens < 0 || units < 0 ? -1 : tens * 10 + units;
}

// A year of -1 from DigitAt or TwoDigitsAt is refused here, so callers pass the digits on
// unchecked. The year handed back is still the bare digits; the parsers discard it or replace it
// with the result of YearOfDigits.
bool FuturesMonthAndYear(std::wstring_view code, std::size_t letterIndex, std::int32_t year,
                         std::int32_t& monthOut, std::int32_t& yearOut) {
    if (letterIndex >= code.size() || year < 0) return false;
    monthOut = MonthIn(kFuturesMonthLetters, code[letterIndex]);
    yearOut = year;
    return monthOut != 0;
}

// The format must match the letter argument: with a letter it takes a character and a number, with
// letter 0 only a number. The commodity is joined on afterwards, so its length does not count
// against the 16-character buffer.
std::wstring Format(const wchar_t* format, std::wstring_view commodity, wchar_t letter,
                    std::int32_t twoDigits) {
    wchar_t tail[16];
    if (letter != 0) {
        std::swprintf(tail, 16, format, letter, twoDigits);
    } else {
        std::swprintf(tail, 16, format, twoDigits);
    }
    std::wstring code(commodity);
    code += tail;
    return code;
}

double StrikeValue(const std::wstring& strike) {
    const std::optional<double> value = ParseDoubleText(strike);
    // "nan" converts but compares with nothing; it counts as not a number.
    return value && !std::isnan(*value) ? *value : 0.0;
}

// Calls and futures keep keys 1 to 12 and puts get 13 to 24, so a December call (12) comes before
// a January put (13) of the same year.
std::int32_t MonthKey(const entity::ContractInfo& c) {
    return c.month + (c.type == 'P' ? 12 : 0);
}

// The last two characters are read as the number, so a code ending in "W12" gives 12. An ending
// that is not a number gives 0.
std::int32_t WeeklyNumber(const entity::ContractInfo& c) {
    if (c.code.size() <= 6) return 0;
    return ParseIntText(std::wstring_view(c.code).substr(c.code.size() - 2)).value_or(0);
}

}  // namespace

// The same letter means different months in different tables: 'F' is January for a future but June
// for a call. The call and put tables share no letter, so trying calls first cannot hide a put.
std::int32_t monthOfLetter(wchar_t letter, bool futures) {
    if (futures) return MonthIn(kFuturesMonthLetters, letter);
    const std::int32_t call = MonthIn(kCallMonthLetters, letter);
    return call != 0 ? call : MonthIn(kPutMonthLetters, letter);
}

// The form is chosen by length and then by "/": five characters are a future ("HSIF5" is January,
// year digit 5), a slash makes a spread ("HSIF5/G5"), and the rest is tried as an option. The
// order matters, since the option branch does not look for a slash.
bool parseLocalContractCode(std::wstring_view code, ParsedContractCode& out) {
    const std::size_t n = code.size();
    if (n < 5) return false;
    out.commodity = code.substr(0, 3);
    if (n == 5) {
        out.type = 'F';
        std::int32_t year = 0;
        const std::int32_t digit = DigitAt(code, 4);
        if (!FuturesMonthAndYear(code, 3, digit, out.month, year)) return false;
        out.year = YearOfDigits(digit, 1);
        return true;
    }
    if (code.find(L'/') != std::wstring_view::npos) {
        out.type = 'F';
        const std::int32_t first = DigitAt(code, n - 4);
        const std::int32_t second = DigitAt(code, n - 1);
        std::int32_t unused = 0;
        if (!FuturesMonthAndYear(code, n - 5, first, out.month, unused)) return false;
        if (!FuturesMonthAndYear(code, n - 2, second, out.secondMonth, unused)) return false;
        out.year = YearOfDigits(first, 1);
        out.secondYear = YearOfDigits(second, 1);
        return true;
    }
    // In "HSI20000F5" (n = 10) the letter is at 8, the year digit at 9, and the strike takes the 5
    // characters from index 3.
    std::size_t letterIndex = n - 2;
    std::size_t yearIndex = n - 1;
    std::size_t strikeLength = n - 5;
    // A weekly suffix shifts everything three places: "HSI20000F5W12" (n = 13) again has its
    // letter at 8 and a strike of 5 characters. W is also the November put letter, but there only
    // one digit follows it. Below eight characters the strike length is set to 0, which avoids
    // unsigned wrap-around and makes the code fail below.
    if (IsDecimalDigit(code[n - 1]) && IsDecimalDigit(code[n - 2]) && code[n - 3] == L'W') {
        letterIndex = n - 5;
        yearIndex = n - 4;
        strikeLength = n >= 8 ? n - 8 : 0;
        out.weekly = true;
    }
    const std::int32_t digit = DigitAt(code, yearIndex);
    const wchar_t letter = code[letterIndex];
    out.month = monthOfLetter(letter, false);
    if (digit < 0 || out.month == 0 || strikeLength == 0) return false;
    out.type = MonthIn(kCallMonthLetters, letter) != 0 ? 'C' : 'P';
    out.year = YearOfDigits(digit, 1);
    out.strike = code.substr(3, strikeLength);
    return true;
}

bool parseForeignContractCode(std::wstring_view code, ParsedContractCode& out) {
    const std::size_t n = code.size();
    // Codes starting with "LME" either match the table exactly or fail; they never reach the
    // general form. A match gets the fixed date January 2000, because the code itself names no
    // month or year.
    if (code.substr(0, 3) == L"LME") {
        for (const LmeThreeMonthCode& lme : kLmeThreeMonthCodes) {
            if (lme.code == code) {
                out.commodity = lme.parsedCommodity;
                out.type = 'F';
                out.month = 1;
                out.year = 2000;
                return true;
            }
        }
        return false;
    }
    const std::size_t slash = code.find(L'/');
    out.type = 'F';
    if (slash == std::wstring_view::npos) {
        if (n < 4) return false;
        const std::int32_t digits = TwoDigitsAt(code, n - 2);
        if (!FuturesMonthAndYear(code, n - 3, digits, out.month, out.year)) return false;
        out.year = YearOfDigits(digits, 2);
        out.commodity = code.substr(0, n - 3);
        return true;
    }
    // The first leg's letter stands three places before the "/" and its year at n - 6; a code
    // too short for either, or whose second leg is missing, does not fit.
    if (slash < 4 || n < 6 || slash + 1 >= n) return false;
    // The first year is counted from the end but its letter from the slash. The two agree only
    // when the second leg is exactly three characters, as in "CLF25/G25", where the slash is at 5,
    // the letter at 2 and the year at 3.
    const std::int32_t first = TwoDigitsAt(code, n - 6);
    const std::int32_t second = TwoDigitsAt(code, n - 2);
    std::int32_t unused = 0;
    if (!FuturesMonthAndYear(code, slash - 3, first, out.month, unused)) return false;
    if (!FuturesMonthAndYear(code, slash + 1, second, out.secondMonth, unused)) return false;
    out.year = YearOfDigits(first, 2);
    out.secondYear = YearOfDigits(second, 2);
    out.commodity = code.substr(0, slash - 3);
    return true;
}

bool buildForeignFuturesCode(std::wstring_view exchange, std::wstring_view commodity,
                             std::wstring_view monthText, std::wstring_view yearText,
                             std::wstring& code, std::wstring& lmeCommodity) {
    if (exchange.substr(0, 3) == L"LME") {
        lmeCommodity = commodity;
        for (const LmeThreeMonthCode& lme : kLmeThreeMonthCodes) {
            if (lme.commodity == commodity) {
                code = lme.code;
                break;
            }
        }
        return true;
    }
    const std::optional<std::int32_t> year = ParseIntText(yearText);
    if (!year) return false;
    if (*year == 20) {
        code = Format(L"%02d", commodity, 0, *year);
        return true;
    }
    const std::optional<std::int32_t> month = ParseIntText(monthText);
    const wchar_t letter = month ? LetterOf(kFuturesMonthLetters, *month) : 0;
    if (letter == 0) return false;
    // Month "1" and year "2025" for "CL" give the letter F and 2025 % 100 = 25, hence "CLF25".
    code = Format(L"%lc%02d", commodity, letter, *year % 100);
    lmeCommodity = code;
    return true;
}

bool buildForeignOptionCode(std::wstring_view commodity, std::wstring_view monthText,
                            std::wstring_view yearText, std::wstring_view typeText,
                            std::wstring_view strikeText, std::wstring& code) {
    const std::optional<std::int32_t> month = ParseIntText(monthText);
    const std::optional<std::int32_t> year = ParseIntText(yearText);
    if (!month || !year) return false;
    // Only the exact text "C" selects the call letters; every other type text gets a put letter,
    // while the text itself is appended to the code unchanged.
    const wchar_t letter =
        LetterOf(typeText == L"C" ? kCallMonthLetters : kPutMonthLetters, *month);
    if (letter == 0) return false;
    code = Format(L"%lc%02d_", commodity, letter, *year % 100);
    code += strikeText;
    code += typeText;
    return true;
}

bool isLocalIndexProduct(std::wstring_view commodity) {
    return commodity == L"HSI" || commodity == L"HTI" || commodity == L"HHI" ||
           commodity == L"MHI" || commodity == L"MCH";
}

bool contractOrder(const entity::ContractInfo& a, const entity::ContractInfo& b) {
    if (a.commodityCode != b.commodityCode) return a.commodityCode < b.commodityCode;
    const double strikeA = StrikeValue(a.strike);
    const double strikeB = StrikeValue(b.strike);
    // Strike outranks date: a lower strike comes first even if its contract expires later. Strikes
    // that are equal fall through to the date comparisons.
    if (strikeB > strikeA) return true;
    const std::int32_t keyA = MonthKey(a);
    const std::int32_t keyB = MonthKey(b);
    if (strikeA > 0 && strikeB > 0 && strikeA == strikeB) {
        if (a.year == b.year && keyA == keyB) {
            const std::int32_t weekA = WeeklyNumber(a);
            const std::int32_t weekB = WeeklyNumber(b);
            if (weekA != weekB) return weekA < weekB;
        }
        if (a.year == b.year) return keyA < keyB;
        return a.year < b.year;
    }
    if (strikeA == 0 && strikeB == 0) {
        if (a.year == b.year) return keyA < keyB;
        return a.year < b.year;
    }
    // Reached when a has the higher strike, so b belongs first. Returning true here as well as for
    // the swapped pair would break the ordering that std::sort relies on.
    return false;
}

bool exchangeOrder(const entity::ExchangeInfo& a, const entity::ExchangeInfo& b) {
    return a.code < b.code;
}

}  // namespace dorvane::vexa::api
