/*
 * Writes a file by creating a uniquely named temporary beside the destination, filling and
 * flushing it, then renaming it over the destination. EhArquivoComum checks a path without
 * following a link.
 */
#include "platform/arquivo_seguro.h"

#include <QFile>
#include <QFileInfo>
#include <QTemporaryFile>
#include <filesystem>
#include <system_error>

namespace norvik {

bool SubstituirArquivo(const QString& origem, const QString& destino, QString& erro) {
  std::error_code falha;
  // The error_code overload reports a failure in falha instead of throwing.
  std::filesystem::rename(origem.toStdU16String(), destino.toStdU16String(), falha);
  if (!falha) return true;
  erro = QString::fromLocal8Bit(falha.message().c_str());
  return false;
}

bool GravarArquivoNovo(const QString& destino, const QByteArray& dados, bool executavel,
                       QString& erro) {
  // A new file of a name nobody else has: created exclusively, so not
  // through a link either.
  QTemporaryFile novo(destino + QStringLiteral(".XXXXXX"));
  if (!novo.open() || novo.write(dados) != dados.size() || !novo.flush()) {
    erro = novo.errorString();
    return false;
  }
  if (executavel)
    novo.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner | QFile::ReadGroup |
                        QFile::ExeGroup | QFile::ReadOther | QFile::ExeOther);
  novo.close();
  if (!SubstituirArquivo(novo.fileName(), destino, erro)) return false;
  // Runs only after a successful rename. Until then the temporary's auto-removal deletes it on
  // every early return, so a failed write leaves no stray file.
  novo.setAutoRemove(false);
  return true;
}

bool EhArquivoComum(const QString& caminho) {
  const QFileInfo info(caminho);
  return info.isFile() && !info.isSymLink();
}

}  // namespace norvik
