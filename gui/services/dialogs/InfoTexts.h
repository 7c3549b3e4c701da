#pragma once

// String-table ids of the pickers, the boxes, the server clock, the navigator, the CSV save
// dialog and the idle prompt and lock.
namespace dorvane::vexa::frontend::info_text {

// Account picker.
inline constexpr int kFindAccount = 5199;
inline constexpr int kStatusActive = 5200;
inline constexpr int kStatusSuspended = 5201;
inline constexpr int kStatusUnknown = 5202;
inline constexpr int kColumnLocal = 5203;
inline constexpr int kColumnForeign = 5204;
inline constexpr int kColumnOtherSys = 5205;
inline constexpr int kColumnAccountName = 5206;
inline constexpr int kColumnAeCode = 5207;
inline constexpr int kColumnStatus = 5208;
inline constexpr int kOk = 5209;
inline constexpr int kCancel = 5210;

// Contract picker.
inline constexpr int kSearchContract = 5211;
inline constexpr int kTabLocal = 5212;
inline constexpr int kTabForeign = 5213;
inline constexpr int kLabelCode = 5214;
inline constexpr int kLabelMonth = 5215;
inline constexpr int kLabelYear = 5216;
inline constexpr int kShowAll = 5217;
inline constexpr int kFilter = 5218;
inline constexpr int kLabelMarket = 5219;
inline constexpr int kFirstMonth = 5223;  // "JAN"; "DEC" is 5234
inline constexpr int kProductStock = 5235;
inline constexpr int kFutures = 5236;
inline constexpr int kCallOptions = 5237;
inline constexpr int kPutOptions = 5238;

// Confirmation and information boxes.
inline constexpr int kYes = 5360;
inline constexpr int kNo = 5361;

// Server clock.
inline constexpr int kServerTime = 5803;

// Idle prompt and lock.
inline constexpr int kIdlePrompt = 5880;
inline constexpr int kContinue = 5881;
inline constexpr int kIdleLocked = 5882;
inline constexpr int kSubmit = 5883;
inline constexpr int kPasswordError = 5884;
inline constexpr int kPassword = 5156;

// Navigator buttons.
inline constexpr int kNavigatorMarginTable = 5723;
inline constexpr int kNavigatorFastTrade = 5724;
inline constexpr int kNavigatorMarginCal = 5726;
inline constexpr int kNavigatorQuickTrade = 5727;

// CSV save dialog.
inline constexpr int kPrintfAndSave = 5885;
inline constexpr int kPrintf = 5886;
inline constexpr int kSave = 5887;
// Added by this program: the question before a chosen file is replaced.
inline constexpr int kReplaceFile = 9331;

// News, message and chart pages, and the charting program's installer dialog.
inline constexpr int kMarketNews = 5792;
inline constexpr int kMessageFromProvider = 5722;
inline constexpr int kAgreement = 5721;
inline constexpr int kGetChart = 5849;
inline constexpr int kDownloadLink = 5850;
inline constexpr int kDownloadNewChart = 5851;
inline constexpr int kAlreadyInstalled = 5852;
inline constexpr int kSelectExe = 5853;
// Added by this program: a chosen file that is not a program.
inline constexpr int kNotAProgram = 9381;
inline constexpr int kNoChartLaunchValue = 9382;

}  // namespace dorvane::vexa::frontend::info_text
