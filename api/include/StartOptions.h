#pragma once
// The start-up options record the program fills from its command line and hands to
// IAgentFactory::createAgent. The API library reads it by position, so the layout is fixed and
// the texts are UTF-16; both sides compile this one definition.

#include <cstddef>
#include <cstdint>
#include <type_traits>

namespace dorvane::vexa::api {

struct StartOptions {
    std::uint8_t updateFlag;  // 1 while the updater should run and the program end
    std::uint8_t enableLog;
    std::uint8_t enableLogFullResp;
    std::uint8_t enableLogDebug;
    std::uint8_t enableSkipLogin;
    std::uint8_t reserved;
    std::uint8_t forceLegacyConfigure;
    std::uint8_t skipFFODownload;
    std::int32_t subscriptionInterval;  // preset to 250 by the program; the agent does not read it
    char16_t productVersion[32];
    char16_t loginId[64];
    char16_t loginCredential[64];
    std::int32_t region;  // 0 English, 1 simplified Chinese, 2 traditional Chinese
};

static_assert(std::is_standard_layout_v<StartOptions> &&
              std::is_trivially_copyable_v<StartOptions>);
static_assert(offsetof(StartOptions, updateFlag) == 0);
static_assert(offsetof(StartOptions, enableLog) == 1);
static_assert(offsetof(StartOptions, enableSkipLogin) == 4);
static_assert(offsetof(StartOptions, skipFFODownload) == 7);
static_assert(offsetof(StartOptions, subscriptionInterval) == 8);
static_assert(offsetof(StartOptions, productVersion) == 12);
static_assert(offsetof(StartOptions, loginId) == 76);
static_assert(offsetof(StartOptions, loginCredential) == 204);
static_assert(offsetof(StartOptions, region) == 332);
static_assert(sizeof(StartOptions) == 336);

}  // namespace dorvane::vexa::api
