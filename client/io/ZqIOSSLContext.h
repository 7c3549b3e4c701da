#pragma once
// The TLS configuration that TLS socket devices are built on: which side of
// the handshake it serves, which versions, options and cipher suites a server
// accepts, and which certificate files are loaded. It is set up once on the
// creating thread and only read afterwards; every TLS socket of that side
// shares it.
//
// A client context always verifies the server: against the CA file it was
// given, or against the system's trust store when it was given none. The
// client socket adds the check of the host name it connects to.

#include <cstdint>
#include <memory>
#include <set>
#include <string>

#include <boost/system/error_code.hpp>

#include "client/foundation/ZqSharedObject.h"

namespace boost::asio::ssl {
class context;
}

namespace ZqL::IO {

class ZqIOManager;

// "ALL" less the RC4 and DES suites, in the TLS library's cipher-list syntax.
// The library's security level still removes anonymous and weak suites.
inline constexpr char kZqDefaultCipherList[] = "ALL:!RC4-SHA:!RC4-MD5:!DES-CBC3-SHA:!DES-CBC-SHA";

// Takes the TLS library's first queued error and clears the queue; a failure
// that queued none still gives an error.
boost::system::error_code ZqTakeTlsError();

class ZqIOSSLContext : public ZqSharedObjectImplT<ZqSharedObject> {
public:
    // Any mode other than kServer makes a client context.
    enum Mode : std::int32_t { kServer = 0, kClient = 1 };

    // Client: the library's defaults. Server: the bug workarounds, no SSL 3,
    // the server's cipher order and the default cipher list. Throws
    // boost::system::system_error when the library cannot make a context.
    ZqIOSSLContext(const ZqSharedPtrT<ZqIOManager>& manager, std::int32_t mode);
    // Server: TLS 1.0, 1.1 and 1.2 only when "1.0", "1.1" or "1.2" is in
    // `versions` (TLS 1.3 always), and `cipherList`, or the default list when
    // it is empty; the client's cipher order. Client: as above, the list and
    // the versions are ignored.
    ZqIOSSLContext(const ZqSharedPtrT<ZqIOManager>& manager, std::int32_t mode,
                   const std::string& cipherList, const std::set<std::string>& versions);
    ~ZqIOSSLContext() override;

    // Client: `path` names a PEM file of trusted authorities; an empty path
    // trusts the system's store. Server: `path` is one PEM file with the
    // certificate chain (server first) and the private key; an empty path
    // loads nothing. The first error of the TLS library, or success.
    boost::system::error_code SetCertificateFile(const std::string& path);

    boost::asio::ssl::context& GetContext() { return *context; }
    std::int32_t GetMode() const { return mode; }
    bool IsClient() const { return mode != kServer; }

private:
    std::int32_t mode;
    std::unique_ptr<boost::asio::ssl::context> context;
};

}  // namespace ZqL::IO
