#include "test_certs.h"

#include <openssl/bn.h>
#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/rand.h>
#include <openssl/x509.h>
#include <openssl/x509v3.h>

#include <cstdio>
#include <memory>
#include <stdexcept>

namespace norvik::sim {

namespace {

// Lets a unique_ptr call an OpenSSL free function given as a template argument.
template <auto Free>
struct Deleter {
  template <typename T>
  void operator()(T* p) const {
    Free(p);
  }
};
using KeyPtr = std::unique_ptr<EVP_PKEY, Deleter<EVP_PKEY_free>>;
using CertPtr = std::unique_ptr<X509, Deleter<X509_free>>;
using ExtensionPtr = std::unique_ptr<X509_EXTENSION, Deleter<X509_EXTENSION_free>>;
using KeyContextPtr = std::unique_ptr<EVP_PKEY_CTX, Deleter<EVP_PKEY_CTX_free>>;

constexpr long kDay = 24L * 60 * 60;

void Check(bool ok, const char* what) {
  if (!ok) throw std::runtime_error(std::string("test certificates: ") + what);
}

KeyPtr NewKey() {
  KeyContextPtr context(EVP_PKEY_CTX_new_id(EVP_PKEY_EC, nullptr));
  Check(context && EVP_PKEY_keygen_init(context.get()) > 0 &&
            EVP_PKEY_CTX_set_ec_paramgen_curve_nid(context.get(), NID_X9_62_prime256v1) > 0,
        "key set-up");
  EVP_PKEY* key = nullptr;
  Check(EVP_PKEY_keygen(context.get(), &key) > 0, "key generation");
  return KeyPtr(key);
}

void AddExtension(X509* cert, X509* issuer, int nid, const char* value) {
  X509V3_CTX context;
  X509V3_set_ctx_nodb(&context);
  // The issuer is passed so that extensions referring to it, such as the authority key identifier,
  // can read it.
  X509V3_set_ctx(&context, issuer, cert, nullptr, nullptr, 0);
  ExtensionPtr extension(X509V3_EXT_conf_nid(nullptr, &context, nid, value));
  Check(extension && X509_add_ext(cert, extension.get(), -1) == 1, "extension");
}

// An unsigned certificate for common_name carrying the public half of key, issued by issuer
// (null: by itself).
CertPtr NewCertificate(const char* common_name, EVP_PKEY* key, X509* issuer) {
  CertPtr cert(X509_new());
  Check(cert != nullptr, "certificate");
  // Version field 2 is X.509 v3, which the extensions require.
  X509_set_version(cert.get(), 2);
  unsigned char serial[16];
  Check(RAND_bytes(serial, sizeof(serial)) == 1, "serial");
  // Clearing the top bit keeps the 16-byte serial a positive integer.
  serial[0] &= 0x7f;  // positive
  BIGNUM* number = BN_bin2bn(serial, sizeof(serial), nullptr);
  Check(number && BN_to_ASN1_INTEGER(number, X509_get_serialNumber(cert.get())), "serial");
  BN_free(number);
  // Valid from a day ago to a year ahead, so a small clock difference does not make the
  // certificate not yet valid.
  X509_gmtime_adj(X509_getm_notBefore(cert.get()), -kDay);
  X509_gmtime_adj(X509_getm_notAfter(cert.get()), 365 * kDay);
  X509_NAME* name = X509_get_subject_name(cert.get());
  X509_NAME_add_entry_by_txt(name, "O", MBSTRING_ASC,
                             reinterpret_cast<const unsigned char*>("Norvik test"), -1, -1, 0);
  X509_NAME_add_entry_by_txt(name, "CN", MBSTRING_ASC,
                             reinterpret_cast<const unsigned char*>(common_name), -1, -1, 0);
  X509* signer = issuer != nullptr ? issuer : cert.get();
  Check(X509_set_issuer_name(cert.get(), X509_get_subject_name(signer)) == 1, "issuer");
  Check(X509_set_pubkey(cert.get(), key) == 1, "public key");
  return cert;
}

void Sign(X509* cert, EVP_PKEY* key) {
  Check(X509_sign(cert, key, EVP_sha256()) > 0, "signature");
}

template <typename Write>
void WritePem(const std::filesystem::path& path, Write write) {
  FILE* file = std::fopen(path.c_str(), "wb");
  Check(file != nullptr, "cannot create PEM file");
  bool ok = write(file);
  // The file is closed even when writing failed, and a failed close also counts as a failed write,
  // because buffered data may be lost.
  ok = std::fclose(file) == 0 && ok;
  Check(ok, "cannot write PEM file");
}

}  // namespace

TestCertificates GenerateTestCertificates(const std::filesystem::path& folder) {
  std::filesystem::create_directories(folder);

  KeyPtr ca_key = NewKey();
  CertPtr ca = NewCertificate("Norvik test CA", ca_key.get(), nullptr);
  AddExtension(ca.get(), ca.get(), NID_basic_constraints, "critical,CA:TRUE");
  AddExtension(ca.get(), ca.get(), NID_key_usage, "critical,keyCertSign,cRLSign");
  // keyid:always copies this subject key identifier into the server certificate's authority key
  // identifier, so it must be in place before the server's extensions are added.
  AddExtension(ca.get(), ca.get(), NID_subject_key_identifier, "hash");
  Sign(ca.get(), ca_key.get());

  KeyPtr server_key = NewKey();
  CertPtr server = NewCertificate("127.0.0.1", server_key.get(), ca.get());
  AddExtension(server.get(), ca.get(), NID_basic_constraints, "critical,CA:FALSE");
  AddExtension(server.get(), ca.get(), NID_key_usage, "critical,digitalSignature,keyAgreement");
  AddExtension(server.get(), ca.get(), NID_ext_key_usage, "serverAuth");
  AddExtension(server.get(), ca.get(), NID_subject_alt_name, "IP:127.0.0.1,DNS:localhost");
  AddExtension(server.get(), ca.get(), NID_subject_key_identifier, "hash");
  AddExtension(server.get(), ca.get(), NID_authority_key_identifier, "keyid:always");
  // Signed with the CA's key, so a client that trusts ca.pem accepts this certificate.
  Sign(server.get(), ca_key.get());

  TestCertificates files{(folder / "ca.pem").string(), (folder / "server.pem").string(),
                         (folder / "server.key").string()};
  WritePem(files.ca_cert, [&](FILE* f) { return PEM_write_X509(f, ca.get()) == 1; });
  WritePem(files.server_cert, [&](FILE* f) { return PEM_write_X509(f, server.get()) == 1; });
  WritePem(files.server_key, [&](FILE* f) {
    // No cipher is passed, so the key is written unencrypted.
    return PEM_write_PrivateKey(f, server_key.get(), nullptr, nullptr, 0, nullptr, nullptr) == 1;
  });
  return files;
}

}  // namespace norvik::sim
