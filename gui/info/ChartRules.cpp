/*
 * Finds the charting program, checks it and starts it. The path comes from the user's settings,
 * then the machine-wide ones, then a default, and is not tested until LaunchChart, which falls
 * back on the installer when nothing exists there. Each way a launch can end has its own result,
 * so the caller decides what to tell the user.
 */
#include "gui/info/ChartRules.h"

#include <sys/stat.h>

#include "gui/common/DesktopServices.h"
#include "gui/common/Folders.h"
#include "gui/common/LocalizedText.h"
#include "gui/services/dialogs/InfoPageSettings.h"
#include "platform/IniFile.h"
#include "platform/TextCodec.h"

namespace dorvane::vexa::frontend {

using ::vexa::platform::IniFile;
using ::vexa::platform::Utf8ToWide;
using ::vexa::platform::WideToUtf8;

std::wstring ChartPathValue(const IniFile& file) {
    std::wstring value = Utf8ToWide(file.GetString(kChartSection, kChartPathKey));
    // 259 characters pass and 260 do not; a value that is too long counts as missing, so the next
    // source is tried.
    if (value.size() >= kChartPathLimit) return {};
    return value;
}

std::wstring LocateChartProgram(const IniFile& user, const IniFile& machine,
                                const std::wstring& defaultPath) {
    // The user's value wins even if no program lies there. "/opt/chart/" gives
    // "/opt/chart/Kurvex", while "/opt/chart" would give "/opt/chartKurvex".
    for (const IniFile* file : {&user, &machine}) {
        const std::wstring folder = ChartPathValue(*file);
        // Glued as the installer's value expects: no separator is added.
        if (!folder.empty()) return folder + kChartProgramName;
    }
    return defaultPath;
}

std::wstring LocateChartProgram() {
    const IniFile user = ::vexa::platform::ReadSettingsFile();
    IniFile machine;
    const std::wstring common = GetCommonDataFolder(false);
    // Without a common data folder the machine settings stay empty and the lookup moves on to the
    // default path.
    if (!common.empty()) machine.Load(WideToUtf8(JoinPath(common, kMachineSettingsName)));
    return LocateChartProgram(user, machine, ChartDefaultPath());
}

std::vector<std::wstring> ChartArguments(const std::wstring& launchValue, int language) {
    // Options and values are separate elements, so a launch value with spaces remains one
    // argument.
    return {L"-k", launchValue,  L"-u", L"user1",
            L"-c", L"HSI_INDEX", L"-l", std::to_wstring(language)};
}

bool IsExecutableFile(const std::wstring& path) {
    if (path.empty()) return false;
    struct stat info {};
    if (::stat(WideToUtf8(path).c_str(), &info) != 0) return false;
    // stat follows links, so the target is judged. Directories fail despite their execute bits;
    // mode 0644 fails and 0755 passes. One execute bit is enough, whoever it applies to.
    return S_ISREG(info.st_mode) && (info.st_mode & (S_IXUSR | S_IXGRP | S_IXOTH)) != 0;
}

ChartLaunch LaunchChart(const std::wstring& located, ChartInstaller& installer,
                        const std::wstring& launchValue, int language) {
    std::wstring path = located;
    // A file that exists but cannot be executed does not bring up the installer; it ends as
    // NotAProgram below. The installer's choice goes through the same check.
    if (!PathExists(path)) {
        std::wstring chosen;
        if (!installer.run(chosen)) return ChartLaunch::NoProgram;
        path = chosen;
    }
    if (!IsExecutableFile(path)) {
        InfoLog(L"LaunchChart", L"not an executable file: " + path);
        return ChartLaunch::NotAProgram;
    }
    if (launchValue.empty()) {
        InfoLog(L"LaunchChart", L"no launch value set for " + path);
        return ChartLaunch::NoLaunchValue;
    }
    // The arguments hold the launch value: they are never logged.
    if (!StartProgram(path, ChartArguments(launchValue, language))) {
        InfoLog(L"LaunchChart", L"could not start " + path);
        return ChartLaunch::StartFailed;
    }
    return ChartLaunch::Started;
}

bool OpenChartDownload() {
    const std::wstring address = ChartDownloadAddress();
    // An empty address returns false without calling the browser.
    return !address.empty() && OpenWebPage(address);
}

}  // namespace dorvane::vexa::frontend
