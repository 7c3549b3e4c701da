#pragma once
// Where the trading gateway and the messaging server are: local override files in the program's
// folder win, else the two address pages of the guide server, else the built-in defaults. Filled
// once while the agent initialises; afterwards only the messaging server changes (set by the
// first successful login), so that one field is locked and the others are read freely.

#include <cstdint>
#include <mutex>
#include <string>

namespace dorvane::vexa::api {

inline constexpr std::int32_t kBootPageMalformed = static_cast<std::int32_t>(0x8900000e);

// Where the address pages are and what stands in when they give nothing. Read from the settings
// file (section "Boot"); a missing key keeps the built-in value.
struct BootSettings {
    std::string pageHost = "guide.dorvane-securities.example";
    int pagePort = 80;
    std::string pagePath0 = "/ATS/VEXAIP_TCP.asp";
    std::string pagePath1 = "/ATS/VEXAIP_TCPGame.asp";
    std::string gatewayDefault0 = "203.0.113.10:6010";
    std::string gatewayDefault1 = "203.0.113.11:6010";

    static BootSettings FromSettingsFile();
    // "http://host:port/path" of page 0 or 1.
    std::wstring PageUrl(int index) const;
};

class BootInfo {
public:
    BootInfo() : BootInfo(BootSettings::FromSettingsFile()) {}
    explicit BootInfo(const BootSettings& settings);

    // `productVersion`: the options block's version field (UTF-16 units, read up to its NUL or
    // 32 units); `programFolder` ends with '/'. 0, or kBootPageMalformed for an address page
    // without a carriage return or ending with its first one. `detail` gets the first page's
    // body (empty when none was fetched).
    int loadBootInfo(const char16_t* productVersion, const std::wstring& programFolder,
                     std::string& detail);

    // Network index 0 gives gateway0, any other gateway1.
    const std::string& gatewayAddress(std::int32_t networkIndex) const;
    // "\RealTime\FUTADVNET\" for index 0, else "\RealTime\" + feedName1 + "\".
    std::string realTimeFolder(std::int32_t networkIndex) const;

    std::string messagingServer() const;
    void setMessagingServer(const std::string& address);
    const std::string& networkKind() const { return m_networkKind; }
    const std::string& networkValue() const { return m_networkValue; }
    const std::string& productVersion() const { return m_productVersion; }
    bool gatewayOverridden() const { return m_gatewayOverridden; }
    const std::string& feedName1() const { return m_feedName1; }

private:
    BootSettings m_settings;
    std::string m_gatewayDefault0;
    std::string m_gatewayDefault1;
    std::string m_feedDefault1 = "FUTADVGAM";
    std::string m_networkKindDefault = "I";
    bool m_gatewayOverridden = false;
    std::string m_gateway0;
    std::string m_gateway1;
    std::string m_feedName1;
    mutable std::mutex m_messagingLock;
    std::string m_messagingServer;
    std::string m_networkKind;
    std::string m_networkValue;
    std::string m_productVersion;
};

}  // namespace dorvane::vexa::api
