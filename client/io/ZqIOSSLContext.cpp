#include "client/io/ZqIOSSLContext.h"

#include <openssl/err.h>
#include <openssl/ssl.h>

#include <boost/asio/ssl/context.hpp>
#include <boost/asio/ssl/error.hpp>
#include <cstdint>

namespace ZqL::IO {
namespace {

// The TLS versions a server can be told to accept, by the names callers use.
// TLS 1.3 is always accepted.
struct VersionName {
    const char* name;
    std::uint64_t refusedUnlessNamed;
};
constexpr VersionName kVersionNames[] = {
    {"1.0", SSL_OP_NO_TLSv1},
    {"1.1", SSL_OP_NO_TLSv1_1},
    {"1.2", SSL_OP_NO_TLSv1_2},
};

// An encrypted key is refused rather than asked for on the terminal, which
// would block the calling thread.
int RefusePassphrase(char*, int, int, void*) {
    return 0;
}

std::unique_ptr<boost::asio::ssl::context> MakeLibraryContext(std::int32_t mode) {
    auto context = std::make_unique<boost::asio::ssl::context>(
        mode == ZqIOSSLContext::kServer ? boost::asio::ssl::context::sslv23_server
                                        : boost::asio::ssl::context::sslv23_client);
    ::SSL_CTX_set_default_passwd_cb(context->native_handle(), &RefusePassphrase);
    return context;
}

// Sets the options first, then the cipher list. What the library makes of
// the list is not an error of the context: the handshake shows it.
void ApplyServerSettings(SSL_CTX* handle, std::uint64_t options, const std::string& cipherList) {
    ::SSL_CTX_set_options(handle, options);
    if (::SSL_CTX_set_cipher_list(handle, cipherList.c_str()) != 1) ::ERR_clear_error();
}

}  // namespace

boost::system::error_code ZqTakeTlsError() {
    const unsigned long first = ::ERR_get_error();
    ::ERR_clear_error();
    if (first == 0) return boost::asio::ssl::error::unexpected_result;
    return {static_cast<int>(first), boost::asio::error::get_ssl_category()};
}

ZqIOSSLContext::ZqIOSSLContext(const ZqSharedPtrT<ZqIOManager>&, std::int32_t contextMode)
    : mode(contextMode), context(MakeLibraryContext(contextMode)) {
    if (IsClient()) return;
    ApplyServerSettings(
        context->native_handle(),
        SSL_OP_ALL | SSL_OP_NO_SSLv3 | SSL_OP_CIPHER_SERVER_PREFERENCE | SSL_OP_NO_COMPRESSION,
        kZqDefaultCipherList);
}

ZqIOSSLContext::ZqIOSSLContext(const ZqSharedPtrT<ZqIOManager>&, std::int32_t contextMode,
                               const std::string& cipherList, const std::set<std::string>& versions)
    : mode(contextMode), context(MakeLibraryContext(contextMode)) {
    if (IsClient()) return;
    std::uint64_t options = SSL_OP_ALL | SSL_OP_NO_SSLv3;
    for (const VersionName& version : kVersionNames) {
        if (versions.count(version.name) == 0) options |= version.refusedUnlessNamed;
    }
    ApplyServerSettings(context->native_handle(), options,
                        cipherList.empty() ? std::string(kZqDefaultCipherList) : cipherList);
}

ZqIOSSLContext::~ZqIOSSLContext() = default;

boost::system::error_code ZqIOSSLContext::SetCertificateFile(const std::string& path) {
    SSL_CTX* handle = context->native_handle();
    ::ERR_clear_error();
    if (IsClient()) {
        // The verify mode is set whatever the loading gives.
        ::SSL_CTX_set_verify(handle, SSL_VERIFY_PEER, ::SSL_CTX_get_verify_callback(handle));
        const int loaded = path.empty()
                               ? ::SSL_CTX_set_default_verify_paths(handle)
                               : ::SSL_CTX_load_verify_locations(handle, path.c_str(), nullptr);
        return loaded == 1 ? boost::system::error_code() : ZqTakeTlsError();
    }
    ::SSL_CTX_set_verify(handle, SSL_VERIFY_NONE, ::SSL_CTX_get_verify_callback(handle));
    if (path.empty()) return {};
    if (::SSL_CTX_use_certificate_chain_file(handle, path.c_str()) != 1) return ZqTakeTlsError();
    // The key lives in the same file as the chain. A key of another kind
    // than the certificate's is taken without complaint; the last check
    // refuses it too.
    if (::SSL_CTX_use_PrivateKey_file(handle, path.c_str(), SSL_FILETYPE_PEM) != 1 ||
        ::SSL_CTX_check_private_key(handle) != 1) {
        return ZqTakeTlsError();
    }
    ::SSL_CTX_set_options(handle, SSL_OP_ALL);
    return {};
}

}  // namespace ZqL::IO
