#pragma once
#include <functional>
#include <string>

// The web addresses and the charting program's settings of the information pages, read from
// section [Pages] of VEXA.ini afresh on every call, and the log those pages write to.
namespace dorvane::vexa::frontend {

// The log line sink of the information pages: (function, text). The program routes it to the
// application's logger; until then lines go to the debug output.
using InfoLogSink = std::function<void(const std::wstring& function, const std::wstring& text)>;
void SetInfoLogSink(InfoLogSink sink);
void InfoLog(const std::wstring& function, const std::wstring& text);

inline constexpr char kPagesSection[] = "Pages";
inline constexpr char kNewsHostKey[] = "NewsHost";
inline constexpr char kContractInfoHostKey[] = "ContractInfoHost";
inline constexpr char kChartDownloadKey[] = "ChartDownload";
inline constexpr char kChartDefaultPathKey[] = "ChartDefaultPath";
inline constexpr char kChartLaunchValueKey[] = "ChartLaunchValue";

inline constexpr char kDefaultNewsHost[] = "https://news.dorvane.com";
inline constexpr char kDefaultContractInfoHost[] = "https://www.dorvane.com";
inline constexpr char kDefaultChartDownload[] =
    "https://download.dorvane.com/chart/DorvaneChartSetup.run";
inline constexpr char kDefaultChartPath[] = "/opt/Dorvane/DorvaneChart/Kurvex";

inline constexpr wchar_t kNewsPagePath[] = L"/marketnews/index.asp";

// A web-address key of [Pages]: its value (the default when the key is missing or empty), or
// the empty text with a log line when the value is not an http or https address.
std::wstring ReadWebAddressSetting(const char* key, const char* fallback);

// The news page: the host setting without a trailing '/', then the fixed path; empty when the
// host is refused.
std::wstring NewsPageAddress();
// The site in front of the contract-information paths; empty when refused.
std::wstring ContractInfoHostSetting();
// The installer's download; empty when refused.
std::wstring ChartDownloadAddress();
// Where the charting program is installed when no "Path" names it.
std::wstring ChartDefaultPath();
// The value the charting program checks before it accepts a launch (never logged).
std::wstring ChartLaunchValue();

}  // namespace dorvane::vexa::frontend
