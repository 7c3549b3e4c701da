#pragma once
// Certificates made at test time for the TLS tests: a test CA, server
// certificates signed by it, and an unrelated second CA. Keys are new for
// every test process and live only in a private temporary folder.

#include <openssl/bio.h>
#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/x509.h>
#include <openssl/x509v3.h>

#include <initializer_list>
#include <memory>
#include <string>

#include "tests/foundation/TempDir.h"

namespace ZqL::IO::test {

class TestCertificates {
public:
    // The files, all PEM, in a private folder.
    std::string caFile;         // the test CA's certificate
    std::string otherCaFile;    // an unrelated CA's certificate
    std::string serverFile;     // chain then key; names IP 127.0.0.1 and localhost
    std::string wrongHostFile;  // chain then key; names only wrong-host.invalid
    std::string certOnlyFile;   // the server's certificate without its key
    std::string mismatchFile;   // the server's certificate with another key
    std::string lockedKeyFile;  // the server's certificate, its key encrypted
    std::string garbageFile;    // not PEM at all
    std::string missingFile;    // does not exist

    // Made once per test process.
    static const TestCertificates& Get() {
        static const TestCertificates made;
        return made;
    }

    bool Ok() const { return ok; }

private:
    using Key = std::unique_ptr<EVP_PKEY, decltype(&EVP_PKEY_free)>;
    using Cert = std::unique_ptr<X509, decltype(&X509_free)>;

    TestCertificates() { ok = Make(); }

    static Key NewKey() { return Key(EVP_EC_gen("P-256"), EVP_PKEY_free); }

    static bool AddExtension(X509* cert, X509* issuer, int nid, const char* value) {
        X509V3_CTX context;
        X509V3_set_ctx_nodb(&context);
        X509V3_set_ctx(&context, issuer, cert, nullptr, nullptr, 0);
        X509_EXTENSION* extension = X509V3_EXT_conf_nid(nullptr, &context, nid, value);
        if (extension == nullptr) return false;
        const bool added = X509_add_ext(cert, extension, -1) == 1;
        X509_EXTENSION_free(extension);
        return added;
    }

    // A CA certificate when `altNames` is null (self-signed when `issuer` is
    // null too), else a server certificate for those names.
    static Cert NewCert(EVP_PKEY* key, const char* commonName, X509* issuer, EVP_PKEY* issuerKey,
                        const char* altNames, long serial) {
        Cert cert(X509_new(), X509_free);
        X509* c = cert.get();
        X509* signer = issuer != nullptr ? issuer : c;
        bool made = c != nullptr && X509_set_version(c, 2) == 1 &&
                    ASN1_INTEGER_set(X509_get_serialNumber(c), serial) == 1 &&
                    X509_gmtime_adj(X509_getm_notBefore(c), -3600) != nullptr &&
                    X509_gmtime_adj(X509_getm_notAfter(c), 24 * 3600) != nullptr &&
                    X509_set_pubkey(c, key) == 1 &&
                    X509_NAME_add_entry_by_txt(X509_get_subject_name(c), "CN", MBSTRING_ASC,
                                               reinterpret_cast<const unsigned char*>(commonName),
                                               -1, -1, 0) == 1 &&
                    X509_set_issuer_name(c, X509_get_subject_name(signer)) == 1;
        if (made && altNames == nullptr) {
            made = AddExtension(c, signer, NID_basic_constraints, "critical,CA:TRUE") &&
                   AddExtension(c, signer, NID_key_usage, "critical,keyCertSign,cRLSign") &&
                   AddExtension(c, signer, NID_subject_key_identifier, "hash");
        } else if (made) {
            made = AddExtension(c, signer, NID_basic_constraints, "CA:FALSE") &&
                   AddExtension(c, signer, NID_key_usage, "critical,digitalSignature") &&
                   AddExtension(c, signer, NID_ext_key_usage, "serverAuth") &&
                   AddExtension(c, signer, NID_subject_alt_name, altNames);
        }
        if (!made || X509_sign(c, issuerKey != nullptr ? issuerKey : key, EVP_sha256()) <= 0) {
            return Cert(nullptr, X509_free);
        }
        return cert;
    }

    // Writes the certificates, then the key (encrypted with `passphrase`
    // when one is given).
    static bool Write(const std::string& path, std::initializer_list<X509*> certs, EVP_PKEY* key,
                      const char* passphrase = nullptr) {
        BIO* file = BIO_new_file(path.c_str(), "w");
        if (file == nullptr) return false;
        bool written = true;
        for (X509* cert : certs) written = written && PEM_write_bio_X509(file, cert) == 1;
        if (key != nullptr && passphrase == nullptr) {
            written = written &&
                      PEM_write_bio_PrivateKey(file, key, nullptr, nullptr, 0, nullptr, nullptr);
        } else if (key != nullptr) {
            written = written &&
                      PEM_write_bio_PKCS8PrivateKey(
                          file, key, EVP_aes_128_cbc(), passphrase,
                          static_cast<int>(std::string(passphrase).size()), nullptr, nullptr) == 1;
        }
        BIO_free(file);
        return written;
    }

    bool Make() {
        if (dir.Path().empty()) return false;
        caFile = dir.File("ca.pem");
        otherCaFile = dir.File("other-ca.pem");
        serverFile = dir.File("server.pem");
        wrongHostFile = dir.File("wrong-host.pem");
        certOnlyFile = dir.File("cert-only.pem");
        mismatchFile = dir.File("mismatch.pem");
        lockedKeyFile = dir.File("locked-key.pem");
        garbageFile = dir.File("garbage.pem");
        missingFile = dir.File("missing.pem");

        Key caKey = NewKey();
        Key otherKey = NewKey();
        Key serverKey = NewKey();
        Key strayKey = NewKey();
        if (!caKey || !otherKey || !serverKey || !strayKey) return false;
        Cert ca = NewCert(caKey.get(), "VEXA Test CA", nullptr, nullptr, nullptr, 1);
        Cert other = NewCert(otherKey.get(), "Other Test CA", nullptr, nullptr, nullptr, 2);
        if (!ca || !other) return false;
        Cert server = NewCert(serverKey.get(), "localhost", ca.get(), caKey.get(),
                              "IP:127.0.0.1,DNS:localhost", 3);
        Cert wrongHost = NewCert(serverKey.get(), "wrong-host.invalid", ca.get(), caKey.get(),
                                 "DNS:wrong-host.invalid", 4);
        if (!server || !wrongHost) return false;

        if (BIO* garbage = BIO_new_file(garbageFile.c_str(), "w")) {
            BIO_puts(garbage, "-----BEGIN CERTIFICATE-----\nnot base64 at all\n");
            BIO_free(garbage);
        }
        return Write(caFile, {ca.get()}, nullptr) && Write(otherCaFile, {other.get()}, nullptr) &&
               Write(serverFile, {server.get()}, serverKey.get()) &&
               Write(wrongHostFile, {wrongHost.get()}, serverKey.get()) &&
               Write(certOnlyFile, {server.get()}, nullptr) &&
               Write(mismatchFile, {server.get()}, strayKey.get()) &&
               Write(lockedKeyFile, {server.get()}, serverKey.get(), "secret");
    }

    TempDir dir;
    bool ok = false;
};

}  // namespace ZqL::IO::test
