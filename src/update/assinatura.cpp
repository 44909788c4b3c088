/*
 * Supplies the release public key, its fingerprint and Ed25519 signature checks.
 * ChavePublicaRelease prefers the deploy setting [ATUALIZACAO] CHAVE_PUBLICA over the key built
 * into the program. DescricaoChaveRelease reports which key is in force by its fingerprint.
 * AssinaturaValida verifies a signature through OpenSSL's one-shot EVP interface.
 */
#include "update/assinatura.h"

#include <openssl/evp.h>

#include <QCryptographicHash>
#include <memory>

#include "common/error.h"
#include "config/deploy_settings.h"

namespace norvik {
namespace {

// The public half of the project's release key; its private half stays with
// whoever signs the releases.
constexpr const char* kChaveRelease = "53nNgA22vTkzvsq3v4xF8BakprKnlbR++DRE6ifcL34=";

QString ChaveConfigurada() {
  return DeploySettings::Get()
      .Value(QStringLiteral("ATUALIZACAO"), QStringLiteral("CHAVE_PUBLICA"))
      .trimmed();
}

}  // namespace

QByteArray ChavePublicaRelease() {
  const QString configurada = ChaveConfigurada();
  // An empty or blank setting falls back to the built-in key; any non-empty setting must decode,
  // so a mistyped key raises instead of quietly reverting.
  if (configurada.isEmpty()) return QByteArray::fromBase64(kChaveRelease);
  const auto chave = QByteArray::fromBase64Encoding(configurada.toLatin1(),
                                                    QByteArray::AbortOnBase64DecodingErrors);
  // AbortOnBase64DecodingErrors makes stray characters a failure rather than skipping them; a
  // clean decode of the wrong length, such as 31 bytes, is refused as well.
  if (!chave || chave.decoded.size() != 32)
    throw Erro(QStringLiteral(
        "CHAVE_PUBLICA de [ATUALIZACAO] em NorvikMonitor.ini não é uma chave Ed25519 em Base64."));
  return chave.decoded;
}

QString ImpressaoDigital(const QByteArray& chavePublica) {
  return "SHA256:" + QString::fromLatin1(
                         QCryptographicHash::hash(chavePublica, QCryptographicHash::Sha256)
                             .toBase64(QByteArray::OmitTrailingEquals));
}

QString DescricaoChaveRelease() {
  const QString texto = "Chave de atualização: " + ImpressaoDigital(ChavePublicaRelease());
  if (ChaveConfigurada().isEmpty()) return texto + " (embutida)";
  return texto + " (CHAVE_PUBLICA de NorvikMonitor.ini no lugar da chave embutida)";
}

bool AssinaturaValida(const QByteArray& dados, const QByteArray& assinatura,
                      const QByteArray& chavePublica) {
  // Ed25519 signatures are 64 bytes and public keys 32, so any other size is refused before
  // OpenSSL is called.
  if (assinatura.size() != 64 || chavePublica.size() != 32) return false;
  std::unique_ptr<EVP_PKEY, decltype(&EVP_PKEY_free)> chave(
      EVP_PKEY_new_raw_public_key(EVP_PKEY_ED25519, nullptr,
                                  reinterpret_cast<const unsigned char*>(chavePublica.constData()),
                                  32),
      &EVP_PKEY_free);
  if (!chave) return false;
  std::unique_ptr<EVP_MD_CTX, decltype(&EVP_MD_CTX_free)> ctx(EVP_MD_CTX_new(), &EVP_MD_CTX_free);
  // Ed25519 uses no separate digest, so the digest type is null and the whole message goes through
  // a single EVP_DigestVerify call.
  if (!ctx || EVP_DigestVerifyInit(ctx.get(), nullptr, nullptr, nullptr, chave.get()) != 1)
    return false;
  return EVP_DigestVerify(ctx.get(), reinterpret_cast<const unsigned char*>(assinatura.constData()),
                          64, reinterpret_cast<const unsigned char*>(dados.constData()),
                          static_cast<size_t>(dados.size())) == 1;
}

}  // namespace norvik
