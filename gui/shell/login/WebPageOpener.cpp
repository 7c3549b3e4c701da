/*
 * Hands web addresses to the desktop after two checks in a row. IsWebAddress looks at the raw
 * characters first, then QUrl parses the address strictly and its scheme and host are checked
 * again. A refusal at either stage is traced without the address and returns false.
 */
#include "gui/shell/login/WebPageOpener.h"

#include <QDesktopServices>
#include <QUrl>

#include "gui/common/DebugTrace.h"

namespace dorvane::vexa::frontend {
namespace {

constexpr std::size_t kMaxAddressLength = 2048;

// Only `text` is folded to lower case, so `prefix` must be given in lower case.
bool StartsWithNoCase(std::wstring_view text, std::wstring_view prefix) {
    if (text.size() < prefix.size()) return false;
    for (std::size_t i = 0; i < prefix.size(); ++i) {
        wchar_t c = text[i];
        if (c >= L'A' && c <= L'Z') c = static_cast<wchar_t>(c - L'A' + L'a');
        if (c != prefix[i]) return false;
    }
    return true;
}

class DesktopOpener final : public WebPageOpener {
public:
    bool openWebPage(const std::wstring& address) override {
        if (!IsWebAddress(address)) {
            DebugTraceW(L"web page refused: not an http or https address\n");
            return false;
        }
        const QUrl url(QString::fromStdWString(address), QUrl::StrictMode);
        const QString scheme = url.scheme().toLower();
        if (!url.isValid() || url.host().isEmpty() || (scheme != "http" && scheme != "https")) {
            DebugTraceW(L"web page refused: not a valid address\n");
            return false;
        }
        return QDesktopServices::openUrl(url);
    }
};

}  // namespace

bool IsWebAddress(std::wstring_view address) {
    if (address.size() > kMaxAddressLength) return false;
    std::size_t rest = 0;
    if (StartsWithNoCase(address, L"http://")) {
        rest = 7;
    } else if (StartsWithNoCase(address, L"https://")) {
        rest = 8;
    } else {
        return false;
    }
    if (rest >= address.size()) return false;
    const wchar_t first = address[rest];
    if (first == L'/' || first == L'\\' || first == L'?' || first == L'#' || first == L'@')
        return false;
    for (wchar_t c : address) {
        if (c <= 0x20 || c == 0x7F || (c >= 0x80 && c < 0xA0) || c == L'\\') return false;
    }
    return true;
}

WebPageOpener& DesktopWebPageOpener() {
    static DesktopOpener opener;
    return opener;
}

}  // namespace dorvane::vexa::frontend
