#pragma once
// Writing files that may be run or read back: a file is written new beside
// its place and renamed over it, so a symbolic link standing at that place
// is replaced, never written through, and the file is whole or untouched.

#include <QByteArray>
#include <QString>

namespace norvik {

// Writes dados to destino as above; with executavel, the file gets its run
// bits. False with the reason in erro when it could not.
bool GravarArquivoNovo(const QString& destino, const QByteArray& dados, bool executavel,
                       QString& erro);

// Renames origem over destino (replacing a file or a link there).
bool SubstituirArquivo(const QString& origem, const QString& destino, QString& erro);

// Whether caminho is a regular file itself, not a link to one.
bool EhArquivoComum(const QString& caminho);

}  // namespace norvik
