#pragma once
// Version texts of the update check: "major.minor.release" as the version
// service and the builds write them.

#include <QString>
#include <optional>

namespace norvik {

// What the version service's "unknown" looks like; it never asks for an update.
inline const QString kVersaoDesconhecida = QStringLiteral("1.0.0");

// 0 when a and b are the same version, 1 when a is older, 2 when a is newer.
// Each text of c parts is worth the sum of part i x 100^(c - i), so texts
// with different numbers of parts compare by these values as they are.
// Raises Erro "Não foi possível comparar as versões." for a part above 99, and
// Erro naming the text for a part that is not a whole number.
int CompareVersion(const QString& a, const QString& b);

// The version in a version service reply that is a quoted version
// ("\"1.0.44\""); nothing for anything else (an HTML page, an empty body).
std::optional<QString> VersaoCitada(const QString& resposta);

// Whether text is a version: whole numbers joined by ".".
bool EhVersao(const QString& text);

}  // namespace norvik
