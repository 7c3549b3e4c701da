/*
 * Supplies the information pages with their addresses and chart settings, and carries their log
 * lines. Each getter goes through ReadPagesValue, which substitutes the built-in default for an
 * empty value. The web addresses then pass a check in ReadWebAddressSetting, so their callers must
 * treat empty text as a refusal. The log sink is shared state behind one mutex.
 */
#include "gui/services/dialogs/InfoPageSettings.h"

#include <mutex>
#include <utility>

#include "gui/common/DebugTrace.h"
#include "gui/common/DesktopServices.h"
#include "platform/IniFile.h"
#include "platform/TextCodec.h"

namespace dorvane::vexa::frontend {

namespace {

std::mutex& SinkMutex() {
    // A function-local static is built on first use, so logging works even while other globals are
    // still being initialised.
    static std::mutex mutex;
    return mutex;
}

InfoLogSink& Sink() {
    static InfoLogSink sink;
    return sink;
}

std::wstring ReadPagesValue(const char* key, const char* fallback) {
    std::string value = ::vexa::platform::ReadSetting(kPagesSection, key);
    if (value.empty()) value = fallback;
    return ::vexa::platform::Utf8ToWide(value);
}

}  // namespace

void SetInfoLogSink(InfoLogSink sink) {
    std::lock_guard lock(SinkMutex());
    Sink() = std::move(sink);
}

void InfoLog(const std::wstring& function, const std::wstring& text) {
    InfoLogSink sink;
    {
        // The sink is copied under the lock but called after its release, because a sink that logs
        // or replaces itself would otherwise deadlock on this non-recursive mutex.
        std::lock_guard lock(SinkMutex());
        sink = Sink();
    }
    if (sink) {
        sink(function, text);
        return;
    }
    DebugTraceW((L"[INFO] " + function + L": " + text).c_str());
}

std::wstring ReadWebAddressSetting(const char* key, const char* fallback) {
    std::wstring value = ReadPagesValue(key, fallback);
    if (IsWebAddress(value)) return value;
    InfoLog(L"ReadWebAddressSetting", L"[Pages] " + ::vexa::platform::Utf8ToWide(key) +
                                          L" is not an http(s) address: " + value + L"; refused");
    return {};
}

std::wstring NewsPageAddress() {
    std::wstring host = ReadWebAddressSetting(kNewsHostKey, kDefaultNewsHost);
    // Without this exit a refused host would still yield the bare page path, which no longer looks
    // empty to the caller.
    if (host.empty()) return {};
    while (!host.empty() && host.back() == L'/') host.pop_back();
    return host + kNewsPagePath;
}

std::wstring ContractInfoHostSetting() {
    std::wstring host = ReadWebAddressSetting(kContractInfoHostKey, kDefaultContractInfoHost);
    while (!host.empty() && host.back() == L'/') host.pop_back();
    return host;
}

std::wstring ChartDownloadAddress() {
    return ReadWebAddressSetting(kChartDownloadKey, kDefaultChartDownload);
}

std::wstring ChartDefaultPath() {
    return ReadPagesValue(kChartDefaultPathKey, kDefaultChartPath);
}

std::wstring ChartLaunchValue() {
    return ReadPagesValue(kChartLaunchValueKey, "");
}

}  // namespace dorvane::vexa::frontend
