#pragma once
#include <string>
#include <vector>

namespace vexa::platform {
class IniFile;
}

// The chart button: where the charting program lies, how it is started and what happens when
// it is missing. It is found through key "Path" of section [Chart] (the user's VEXA.ini, else
// the machine-wide VEXA.ini in the common data folder), else at the default install path. The
// value is a folder that the program's name follows directly, as the installer writes it: it
// ends with '/'.
namespace dorvane::vexa::frontend {

inline constexpr wchar_t kChartProgramName[] = L"Kurvex";
inline constexpr char kChartSection[] = "Chart";
inline constexpr char kChartPathKey[] = "Path";
// A "Path" value of this many characters or more is not read.
inline constexpr std::size_t kChartPathLimit = 260;
// The machine-wide settings file in the common data folder.
inline constexpr wchar_t kMachineSettingsName[] = L"VEXA.ini";

// The "Path" value of one settings file; empty when missing, empty or too long.
std::wstring ChartPathValue(const ::vexa::platform::IniFile& file);
// The first usable value of `user` then `machine`, followed directly by the program's name;
// `defaultPath` when neither has one.
std::wstring LocateChartProgram(const ::vexa::platform::IniFile& user,
                                const ::vexa::platform::IniFile& machine,
                                const std::wstring& defaultPath);
// The same over the settings files and the [Pages] default path.
std::wstring LocateChartProgram();

// The program's argument vector: "-k" and the launch value, the user "user1", the contract
// "HSI_INDEX" and the display language's index.
std::vector<std::wstring> ChartArguments(const std::wstring& launchValue, int language);

// A regular file (a link to one is fine) with an execute bit.
bool IsExecutableFile(const std::wstring& path);

// The installer dialog as the chart button sees it; tests give their own.
class ChartInstaller {
public:
    virtual ~ChartInstaller() = default;
    // True with the chosen program when the user pointed to one.
    virtual bool run(std::wstring& chosenPath) = 0;
};

enum class ChartLaunch {
    Started,
    StartFailed,
    // The installer ended without a program (cancelled, or the download was opened).
    NoProgram,
    // The file at the path is not an executable file.
    NotAProgram,
    // No launch value is set: the program would refuse the launch.
    NoLaunchValue,
};

// The chart button's action: the program at `located`, or the installer's choice when nothing
// is there, started with ChartArguments.
ChartLaunch LaunchChart(const std::wstring& located, ChartInstaller& installer,
                        const std::wstring& launchValue, int language);

// The installer's download link: the [Pages] address opened in the user's browser; false when
// the address is refused or could not be opened. Nothing downloaded is ever run here.
bool OpenChartDownload();

}  // namespace dorvane::vexa::frontend
