#pragma once
// Signatures of the builds the update brings: Ed25519 over the whole file,
// made with the project's release key (scripts/assinar-release.sh). Nothing
// downloaded is put in place or run without a valid one.

#include <QByteArray>

namespace norvik {

// The release public key (32 bytes): [ATUALIZACAO] CHAVE_PUBLICA of
// "NorvikMonitor.ini" (Base64) when set, else the key the monitor carries.
// Raises Erro when the setting is not a Base64 Ed25519 public key.
QByteArray ChavePublicaRelease();

// Whether assinatura (64 bytes) is a valid Ed25519 signature of dados by
// chavePublica (32 bytes).
bool AssinaturaValida(const QByteArray& dados, const QByteArray& assinatura,
                      const QByteArray& chavePublica);

}  // namespace norvik
