#pragma once
#include <string>
#include <string_view>

// Opening web pages in the user's browser. Addresses come from the server and from the
// settings, so only absolute http and https addresses are opened: never a local file, a
// program or another scheme.
namespace dorvane::vexa::frontend {

// True for an absolute "http://" or "https://" address (either case) with a host, no white
// space and no control character, of at most 2048 characters.
bool IsWebAddress(std::wstring_view address);

class WebPageOpener {
public:
    virtual ~WebPageOpener() = default;
    // Opens `address` when IsWebAddress accepts it; false when refused or when no browser
    // took it.
    virtual bool openWebPage(const std::wstring& address) = 0;
};

// The desktop's browser (QDesktopServices).
WebPageOpener& DesktopWebPageOpener();

}  // namespace dorvane::vexa::frontend
