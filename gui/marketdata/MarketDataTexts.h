/*
 * Names the numbers that window code hands to Text or LoadLocalizedString to fetch a caption. Each
 * value must match its entry in the string table, since only the number reaches the lookup.
 */
#pragma once

// Text ids of the market-data windows (gui/res/StringTable.txt).
namespace dorvane::vexa::frontend::mdtext {

inline constexpr int kTabDataPL = 5116;
inline constexpr int kTabOption = 5117;
// Names ending in First open a run of ids without gaps: the 11 texts here take 5135 to 5145, and
// the next run starts at 5146.
inline constexpr int kQuoteColumnFirst = 5135;  // "Contract" ... "Pre/Dis", 11 texts
inline constexpr int kEquityRowFirst = 5146;    // "Cheque" ... "Margin", 9 texts
inline constexpr int kContractNotTradable = 5198;
inline constexpr int kSearch = 5242;
inline constexpr int kDisplay = 5243;
inline constexpr int kAccount = 5255;
inline constexpr int kPrintPosition = 5258;
inline constexpr int kDayTradeOnly = 5259;
inline constexpr int kDefault1 = 5268;
inline constexpr int kDefault2 = 5269;
inline constexpr int kSetUserDefined = 5270;
inline constexpr int kShowUserDefined = 5271;
inline constexpr int kDefault = 5272;
inline constexpr int kMarketData = 5273;
inline constexpr int kUpdate = 5274;
inline constexpr int kHide = 5276;
inline constexpr int kOpenInterest = 5277;
// Five modes take 5284 to 5288; adding one in the middle shifts the ids after it and kModeLast.
inline constexpr int kModeFirst = 5284;  // "P/L", "P/L Cash", "HSI Delta", "HHI Delta", "Last"
inline constexpr int kModeLast = 5288;
inline constexpr int kNetPrice = 5295;
inline constexpr int kProfitLoss = 5296;
inline constexpr int kDelta = 5297;
inline constexpr int kAccountUnknown = 5363;
inline constexpr int kCurrencyFirst = 5422;  // "BASE_HKD", "HKD", "CNY", "USD"
inline constexpr int kIndicativeEquity = 5479;
inline constexpr int kPriceDepthTitle = 5480;
inline constexpr int kOnTop = 5481;
inline constexpr int kQuote = 5482;
inline constexpr int kContractId = 5381;

}  // namespace dorvane::vexa::frontend::mdtext
