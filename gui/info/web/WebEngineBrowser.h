#pragma once
#include <string>
#include <vector>

// The program's browser engine over Qt WebEngine. Only this folder includes Qt WebEngine.
namespace dorvane::vexa::frontend {

class BrowserEngine;

// One profile per data folder, shared by every view over it, kept for the whole run.
// Certificates: the system's trusted ones; a chain the browser refuses is accepted only when it
// verifies, with the page's host name, against the CA file of [HTTP] CAFile.
BrowserEngine& WebEngineBrowser();

// True when `derChain` (DER certificates, the server's first) verifies against the PEM CA
// certificates in `caFile` for `host` (a name or an IP address) as a TLS server.
bool ChainVerifiesAgainst(const std::vector<std::string>& derChain, const std::string& host,
                          const std::string& caFile);

}  // namespace dorvane::vexa::frontend
