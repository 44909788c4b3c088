/*
 * Generates a fresh Ed25519 key pair on construction and keeps it for the object's life. Publica
 * exports the raw public half, and Assinar signs a byte array in one call, so a test can check
 * signatures against a key that only it holds.
 */
#pragma once
// A release key made for one test, signing like scripts/assinar-release.sh.

#include <openssl/evp.h>

#include <QByteArray>
#include <memory>

namespace norvik::test {

class ChaveTeste {
 public:
  ChaveTeste() {
    std::unique_ptr<EVP_PKEY_CTX, decltype(&EVP_PKEY_CTX_free)> ctx(
        EVP_PKEY_CTX_new_id(EVP_PKEY_ED25519, nullptr), &EVP_PKEY_CTX_free);
    EVP_PKEY* chave = nullptr;
    EVP_PKEY_keygen_init(ctx.get());
    EVP_PKEY_keygen(ctx.get(), &chave);
    chave_.reset(chave);
  }

  // The 32 bytes of the public half.
  QByteArray Publica() const {
    QByteArray out(32, '\0');
    size_t tamanho = 32;
    EVP_PKEY_get_raw_public_key(chave_.get(), reinterpret_cast<unsigned char*>(out.data()),
                                &tamanho);
    return out;
  }

  QByteArray Assinar(const QByteArray& dados) const {
    std::unique_ptr<EVP_MD_CTX, decltype(&EVP_MD_CTX_free)> ctx(EVP_MD_CTX_new(), &EVP_MD_CTX_free);
    // Ed25519 takes no separate digest, so the digest argument is null and the whole message goes
    // to the one-shot EVP_DigestSign below; its signature is 64 bytes.
    EVP_DigestSignInit(ctx.get(), nullptr, nullptr, nullptr, chave_.get());
    QByteArray out(64, '\0');
    size_t tamanho = 64;
    EVP_DigestSign(ctx.get(), reinterpret_cast<unsigned char*>(out.data()), &tamanho,
                   reinterpret_cast<const unsigned char*>(dados.constData()),
                   static_cast<size_t>(dados.size()));
    return out;
  }

 private:
  std::unique_ptr<EVP_PKEY, decltype(&EVP_PKEY_free)> chave_{nullptr, &EVP_PKEY_free};
};

}  // namespace norvik::test
