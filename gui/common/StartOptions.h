#pragma once
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <type_traits>

// The start-up options record. The API library reads it by position, so its layout is fixed
// and its texts are UTF-16.
namespace dorvane::vexa::frontend {

struct StartOptions {
    std::uint8_t updateFlag;            // 1 while the updater should run and the program end
    std::uint8_t enableLog;
    std::uint8_t enableLogFullResp;
    std::uint8_t enableLogDebug;
    std::uint8_t enableSkipLogin;
    std::uint8_t reserved;
    std::uint8_t forceLegacyConfigure;
    std::uint8_t skipFFODownload;
    std::int32_t subscriptionInterval;  // preset to 250, handed to the agent
    char16_t productVersion[32];
    char16_t loginId[64];
    char16_t loginCredential[64];
    std::int32_t region;                // 0 English, 1 simplified Chinese, 2 traditional Chinese
};

static_assert(std::is_standard_layout_v<StartOptions> && std::is_trivially_copyable_v<StartOptions>);
static_assert(offsetof(StartOptions, updateFlag) == 0);
static_assert(offsetof(StartOptions, enableSkipLogin) == 4);
static_assert(offsetof(StartOptions, skipFFODownload) == 7);
static_assert(offsetof(StartOptions, subscriptionInterval) == 8);
static_assert(offsetof(StartOptions, productVersion) == 12);
static_assert(offsetof(StartOptions, loginId) == 76);
static_assert(offsetof(StartOptions, loginCredential) == 204);
static_assert(offsetof(StartOptions, region) == 332);
static_assert(sizeof(StartOptions) == 336);

// The shell's presets: update flag 1, the interval 250, everything else 0.
StartOptions PresetStartOptions();

// Applies one command-line argument. `credentialSeen` (optional) is set when the argument
// carried the login credential, so the caller can wipe its copy.
void ApplyStartArgument(StartOptions& options, std::wstring_view argument,
                        bool* credentialSeen = nullptr);

// Applies argv[1..argc-1] (UTF-8). The value of "-setLoginCredential" is wiped from argv in
// place, and from every copy made here, once it is in the record.
void ParseCommandLine(StartOptions& options, int argc, char** argv);

// When "VEXA_Application_Misc.ini" exists in `folder` (a file or a directory), switches the
// three logging flags on. The file is never read.
void ApplyMiscIniOverride(StartOptions& options, const std::wstring& folder);
// The same for the program's folder.
void ApplyMiscIniOverride(StartOptions& options);

// Copies `text` into a zero-terminated UTF-16 field of `units` units; at most units - 1
// units are kept and a surrogate pair is never split.
void CopyToUtf16Field(char16_t* field, std::size_t units, std::wstring_view text);
std::wstring Utf16FieldText(const char16_t* field, std::size_t units);

// Overwrites the credential field with zeros in a way the compiler keeps.
void WipeCredential(StartOptions& options);
// Overwrites a buffer in a way the compiler keeps.
void SecureWipe(void* data, std::size_t size);

}  // namespace dorvane::vexa::frontend
