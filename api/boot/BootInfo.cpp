/*
 * Settles where the gateway, the feed and the messaging server are, once, before they are asked
 * for. BootSettings supplies page locations and fallbacks; loadBootInfo then tries the override
 * files, and only when they leave the first gateway unset does it fetch the two address pages.
 * Each page gives a pair of texts split by SplitPage, and a page that yields nothing is replaced
 * by its defaults, independently of the other.
 */
#include "api/boot/BootInfo.h"

#include <string_view>

#include "api/util/HttpGet.h"
#include "api/util/TextConvert.h"
#include "api/util/TextParse.h"
#include "platform/IniFile.h"
#include "platform/TextCodec.h"

namespace dorvane::vexa::api {
namespace {

// The value of a key in an override file beside the program, cut as the profile reader would
// cut it (1023 units); empty when the file, the section or the key is missing.
std::string ReadOverride(const std::wstring& folder, const wchar_t* file, const char* section,
                         const char* key) {
    ::vexa::platform::IniFile ini;
    ini.Load(ToUtf8String(folder + file));
    std::wstring value;
    ConvertUtf8ToWide(ini.GetString(section, key), value);
    if (value.size() > 1023) value.resize(1023);
    return ToUtf8String(value);
}

// Splits a page body at its first carriage return; false when there is none or it ends the body.
bool SplitPage(const std::string& body, std::string& first, std::string& second) {
    // Only the first carriage return counts: a body of A, CR, B, CR, C gives "A" and "B, CR, C".
    // On false the outputs are untouched.
    const auto cr = body.find('\r');
    if (cr == std::string::npos || cr + 1 == body.size()) return false;
    first = body.substr(0, cr);
    second = body.substr(cr + 1);
    return true;
}

}  // namespace

BootSettings BootSettings::FromSettingsFile() {
    BootSettings settings;
    const ::vexa::platform::IniFile file = ::vexa::platform::ReadSettingsFile();
    // An empty value counts as missing, so the file cannot blank out a built-in setting.
    auto text = [&file](const char* key, std::string& target) {
        const std::string value = file.GetString("Boot", key);
        if (!value.empty()) target = value;
    };
    text("AddressPageHost", settings.pageHost);
    text("AddressPagePath0", settings.pagePath0);
    text("AddressPagePath1", settings.pagePath1);
    text("GatewayDefault0", settings.gatewayDefault0);
    text("GatewayDefault1", settings.gatewayDefault1);
    const auto port = ParseIntText(std::string_view(file.GetString("Boot", "AddressPagePort")));
    // Accepts 1 to 65535; a port of 0, 65536 or no number leaves 80 in place.
    if (port && *port > 0 && *port <= 65535) settings.pagePort = *port;
    return settings;
}

std::wstring BootSettings::PageUrl(int index) const {
    std::wstring url;
    ConvertUtf8ToWide("http://" + pageHost + ":" + std::to_string(pagePort) +
                          (index == 0 ? pagePath0 : pagePath1),
                      url);
    return url;
}

BootInfo::BootInfo(const BootSettings& settings)
    : m_settings(settings),
      m_gatewayDefault0(settings.gatewayDefault0),
      m_gatewayDefault1(settings.gatewayDefault1) {}

// Expects m_gateway0 to be empty on entry, so load an object once: after a successful load, a
// second call would take the address already there for an override and skip the pages.
int BootInfo::loadBootInfo(const char16_t* productVersion, const std::wstring& programFolder,
                           std::string& detail) {
    detail.clear();
    if (productVersion != nullptr) {
        std::u16string_view version(productVersion);
        if (version.size() > 32) version = version.substr(0, 32);
        m_productVersion = ToUtf8String(::vexa::platform::Utf16ToWide(version));
    }

    const std::string qmx = ReadOverride(programFolder, L"QMXDebugIP.ini", "IPConfig", "QMXIP");
    if (!qmx.empty()) setMessagingServer(qmx);
    const std::string gateway =
        ReadOverride(programFolder, L"TCPDebugIP.ini", "IPConfig", "GataWayIP");
    // This file names only the first gateway. The second one and its feed get their defaults here
    // because the pages that would fill them are skipped below.
    if (!gateway.empty()) {
        m_gateway0 = gateway;
        m_gateway1 = m_gatewayDefault1;
        m_feedName1 = m_feedDefault1;
    }
    const std::string network =
        ReadOverride(programFolder, L"Network.ini", "NetworkConfig", "Network");
    if (!network.empty()) m_networkValue = network;

    // Returns before any fetch, so detail and the network kind stay empty with an override.
    if (!m_gateway0.empty()) {
        m_gatewayOverridden = true;
        return 0;
    }

    // A page that cannot be fetched (an HTTP error included) reads as no bytes.
    std::string body;
    if (HttpGetUrl(m_settings.PageUrl(0), body) <= 0 || body.empty()) {
        m_gateway0 = m_gatewayDefault0;
        m_networkKind = m_networkKindDefault;
    } else {
        // Stored before the split, so the caller can still show the body of a page rejected as
        // malformed.
        detail = body;
        if (!SplitPage(body, m_gateway0, m_networkKind)) return kBootPageMalformed;
    }

    // From here on a failed fetch affects only the second gateway; the results of the first page
    // stay.
    body.clear();
    if (HttpGetUrl(m_settings.PageUrl(1), body) <= 0 || body.empty()) {
        m_gateway1 = m_gatewayDefault1;
        m_feedName1 = m_feedDefault1;
    } else if (!SplitPage(body, m_gateway1, m_feedName1)) {
        return kBootPageMalformed;
    }
    return 0;
}

const std::string& BootInfo::gatewayAddress(std::int32_t networkIndex) const {
    return networkIndex == 0 ? m_gateway0 : m_gateway1;
}

// With the default feed, index 1 gives "\RealTime\FUTADVGAM\". Before loadBootInfo the feed name
// is empty.
std::string BootInfo::realTimeFolder(std::int32_t networkIndex) const {
    if (networkIndex == 0) return "\\RealTime\\FUTADVNET\\";
    return "\\RealTime\\" + m_feedName1 + "\\";
}

std::string BootInfo::messagingServer() const {
    // The copy is made under the lock; handing out a reference would let a reader see the string
    // while a login replaces it.
    std::lock_guard lock(m_messagingLock);
    return m_messagingServer;
}

void BootInfo::setMessagingServer(const std::string& address) {
    std::lock_guard lock(m_messagingLock);
    m_messagingServer = address;
}

}  // namespace dorvane::vexa::api
