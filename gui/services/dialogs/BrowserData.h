#pragma once
#include <chrono>
#include <string>

// The embedded browser's data folder and the rule that empties it. The news page and the
// contract-information windows share one folder, "VEXA_Network" in the user's cache folder
// ($XDG_CACHE_HOME/VEXA, default ~/.cache/VEXA), private to the user: browsing data never lies
// where other local users could read it or plant their own.
namespace dorvane::vexa::frontend {

inline constexpr wchar_t kBrowserDataFolderName[] = L"VEXA_Network";
// Everything the browser keeps is thrown away once the last clearing is older than this.
inline constexpr int kBrowsingDataKeepDays = 15;
// The file in the data folder that holds the time of the last clearing (seconds since 1970).
inline constexpr wchar_t kBrowsingDataStampName[] = L"LastCleared";

// The folder, created 0700 with its parent when missing (an existing one is made 0700 too);
// empty when no cache folder is known, or the folder is a link, not a folder or not ours.
std::wstring BrowserDataFolder();

// Whether everything the browser keeps in `folder` is due to be cleared at `now`: no readable
// stamp, a stamp more than kBrowsingDataKeepDays old, or one from the future.
bool BrowsingDataClearingDue(const std::wstring& folder, std::chrono::system_clock::time_point now);
// Records `now` as the last clearing; false when the stamp cannot be written.
bool StampBrowsingDataCleared(const std::wstring& folder,
                              std::chrono::system_clock::time_point now);

}  // namespace dorvane::vexa::frontend
