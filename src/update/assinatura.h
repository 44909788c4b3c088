#pragma once
// The release key: Ed25519, its private half with whoever publishes the
// releases (scripts/assinar-release.sh), its public half carried by the
// monitor and the launcher. It signs each release's manifest.

#include <QByteArray>
#include <QString>

namespace norvik {

// The release public key (32 bytes): [ATUALIZACAO] CHAVE_PUBLICA of
// "NorvikMonitor.ini" (Base64) when set, else the key the programs carry.
// Raises Erro when the setting is not a Base64 Ed25519 public key.
QByteArray ChavePublicaRelease();

// The line each program logs at its start: the fingerprint of the key in
// use, and whether the ini put it in place of the carried one (the ini is
// then what decides which builds are trusted). Raises as above.
QString DescricaoChaveRelease();

// "SHA256:" + Base64 (without padding) of the SHA-256 of the key's 32 bytes;
// `assinar-release.sh impressao` prints the same for a private key.
QString ImpressaoDigital(const QByteArray& chavePublica);

// Whether assinatura (64 bytes) is a valid Ed25519 signature of dados by
// chavePublica (32 bytes).
bool AssinaturaValida(const QByteArray& dados, const QByteArray& assinatura,
                      const QByteArray& chavePublica);

}  // namespace norvik
