/*
 * Names the numeric text ids that the foreign pages use, so that code refers to a text by constant
 * and not by bare number. The ids are plain compile-time ints grouped by where they are used, and
 * each has to agree with its entry in the string table.
 */
#pragma once

// Text ids of the foreign pages (gui/res/StringTable.txt).
namespace dorvane::vexa::frontend::foreign_text {

inline constexpr int kSpreadDetailTitle = 5700;
inline constexpr int kForeignFutures = 5701;
inline constexpr int kExpiryCalendar = 5702;
inline constexpr int kDefaultMarket = 5703;
inline constexpr int kDefOne = 5704;
inline constexpr int kStartPrice = 5705;
inline constexpr int kStopPrice = 5706;
inline constexpr int kUserDefined = 5707;
inline constexpr int kSet = 5708;
inline constexpr int kMarket = 5709;
inline constexpr int kCode = 5710;
inline constexpr int kName = 5711;
// The short and the label forms are separate texts: the month has 5712 here and 5720 below, the
// year 5713 and 5719.
inline constexpr int kMonthShort = 5712;
inline constexpr int kYear = 5713;
inline constexpr int kTime = 5714;
inline constexpr int kOptionsTitle = 5715;
// The numbering jumps from 5715 to 5718, so don't work out an id by counting on from its
// neighbour.
inline constexpr int kExchange = 5718;
inline constexpr int kYearLabel = 5719;
inline constexpr int kMonthLabel = 5720;
// These three lie outside the 5700 range of the rest of this group.
inline constexpr int kShowUserDefined = 5271;
inline constexpr int kDefault = 5272;
inline constexpr int kDisplay = 5243;

// This group isn't in numeric order; look through all of it before adding an id.
inline constexpr int kLast = 5141;
inline constexpr int kBuy = 5139;
inline constexpr int kSell = 5140;
inline constexpr int kChange = 5144;
inline constexpr int kOpen = 5136;
inline constexpr int kHigh = 5137;
inline constexpr int kLow = 5138;
inline constexpr int kTurnover = 5142;
inline constexpr int kContractLabel = 5135;

// From here to kMaintenanceExcess the ids run without a gap from 5730 to 5749.
inline constexpr int kFuturesPositions = 5730;
inline constexpr int kOptionsPositions = 5731;
inline constexpr int kIndicativeEquity = 5732;
inline constexpr int kHide = 5733;
inline constexpr int kDisplayPositions = 5734;
inline constexpr int kAllowance = 5735;
inline constexpr int kMarginCallList = 5736;
inline constexpr int kType = 5737;
inline constexpr int kBoughtQuantity = 5738;
inline constexpr int kSoldQuantity = 5739;
inline constexpr int kNet = 5740;
inline constexpr int kNetPrice = 5741;
inline constexpr int kProfitLoss = 5742;
inline constexpr int kCurrency = 5743;
inline constexpr int kBalanceCF = 5744;
inline constexpr int kUnrealizedPL = 5745;
inline constexpr int kEquity = 5746;
inline constexpr int kInitialMargin = 5747;
inline constexpr int kMaintenanceMargin = 5748;
inline constexpr int kMaintenanceExcess = 5749;
inline constexpr int kAccountLabel = 5255;
inline constexpr int kSearch = 5242;
inline constexpr int kAccountNotFound = 5363;

// The detail texts have ids of their own: the bid quantity is 5103 here but 5338 in the chain
// group, so the two constants are not interchangeable.
inline constexpr int kDetailContract = 5100;
inline constexpr int kDetailPrice = 5101;
inline constexpr int kDetailBidQuantity = 5103;
inline constexpr int kDetailAskQuantity = 5104;

// Names with Chain mark texts that also exist in the price group under another id, such as
// kChainLast 5345 beside kLast 5141. This range has gaps as well, for example at 5322 and 5326.
inline constexpr int kChainContract = 5321;
inline constexpr int kExPrice = 5323;
inline constexpr int kShow = 5324;
inline constexpr int kClear = 5325;
inline constexpr int kChainOpen = 5327;
inline constexpr int kChainHigh = 5328;
inline constexpr int kChainLow = 5329;
inline constexpr int kBid = 5330;
inline constexpr int kAsk = 5331;
inline constexpr int kChainTurnover = 5332;
inline constexpr int kChainChange = 5334;
inline constexpr int kCallOptions = 5336;
inline constexpr int kPutOptions = 5337;
inline constexpr int kBidQuantity = 5338;
inline constexpr int kAskQuantity = 5339;
inline constexpr int kDelta = 5341;
inline constexpr int kImpliedVolatility = 5342;
inline constexpr int kChainLast = 5345;
inline constexpr int kViewPrice = 5346;
inline constexpr int kViewRisk = 5347;

}  // namespace dorvane::vexa::frontend::foreign_text
