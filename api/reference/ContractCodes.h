#pragma once
// Contract codes: the month, year, call or put, strike and second leg of a contract are
// written into its code. Local (HKFE) codes: three-character commodity, month letter, one year
// digit (options put the strike after the commodity and may end in a weekly suffix "W" and two
// digits; spreads add "/" and a second month and year). Foreign codes: commodity, futures
// month letter, two year digits. Years are read by YearOfDigits (api/util/ContractYear.h).

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

namespace dorvane::vexa::api {

namespace entity {
struct ContractInfo;
struct ExchangeInfo;
}  // namespace entity

struct MonthLetter {
    wchar_t letter;
    std::int32_t month;
};

extern const std::array<MonthLetter, 12> kFuturesMonthLetters;
extern const std::array<MonthLetter, 12> kCallMonthLetters;
extern const std::array<MonthLetter, 12> kPutMonthLetters;

// The six LME three-month codes and their commodities; the parsed commodity carries a
// leading underscore, the one a position names does not.
struct LmeThreeMonthCode {
    std::wstring_view code;
    std::wstring_view parsedCommodity;
    std::wstring_view commodity;
};

extern const std::array<LmeThreeMonthCode, 6> kLmeThreeMonthCodes;

// What a code says. The caller starts from a default value; a parser writes only what its form
// defines.
struct ParsedContractCode {
    std::wstring commodity;
    char type = 0;  // 'F' future or spread, 'C' call, 'P' put
    std::int32_t month = 0;
    std::int32_t year = 0;
    std::int32_t secondMonth = 0;
    std::int32_t secondYear = 0;
    std::wstring strike;
    bool weekly = false;
};

// With `futures`, the month of the letter in the futures table; otherwise in the call table or,
// failing that, the put table. 0 when the letter is in none (upper case only).
std::int32_t monthOfLetter(wchar_t letter, bool futures);

// Both return false when the code fits none of their forms; `out` is then not to be used.
bool parseLocalContractCode(std::wstring_view code, ParsedContractCode& out);
bool parseForeignContractCode(std::wstring_view code, ParsedContractCode& out);

// The code of a foreign futures position. LME exchanges give the three-month code of the
// commodity (`code` is left alone for a commodity without one). Month and year texts that are
// not whole numbers give false.
bool buildForeignFuturesCode(std::wstring_view exchange, std::wstring_view commodity,
                             std::wstring_view monthText, std::wstring_view yearText,
                             std::wstring& code, std::wstring& lmeCommodity);
// The code of a foreign option position: commodity, option month letter, two year digits, "_",
// strike and type ("CLF25_3500C").
bool buildForeignOptionCode(std::wstring_view commodity, std::wstring_view monthText,
                            std::wstring_view yearText, std::wstring_view typeText,
                            std::wstring_view strikeText, std::wstring& code);

// HSI, HTI, HHI, MHI and MCH.
bool isLocalIndexProduct(std::wstring_view commodity);

// List orders. contractOrder: by commodity, then strike (a strike that is not a number counts
// as 0 and sorts with the futures), then year, then month with all calls of a year before its
// puts, then the weekly number of equal option series. Both are strict weak orderings for every
// input. The records are read without their locks: callers hold the store's lock, under which alone
// they change.
bool contractOrder(const entity::ContractInfo& a, const entity::ContractInfo& b);
bool exchangeOrder(const entity::ExchangeInfo& a, const entity::ExchangeInfo& b);

}  // namespace dorvane::vexa::api
