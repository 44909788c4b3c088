#include "integration/etiquetas/arquivos_etiqueta.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

#include "common/error.h"
#include "platform/app_dir.h"

namespace norvik {

QString PastaEtiquetas() {
  const QString pasta = AppPath(QStringLiteral("EtiqMP"));
  if (!QDir().mkpath(pasta)) throw Erro("Não foi possível criar a pasta " + pasta);
  return pasta;
}

QString NomeArquivoEtiqueta(const QString& pChave) {
  QString nome = pChave;
  for (QChar& c : nome)
    if (c.unicode() < 0x20 || QStringLiteral("/\\:*?\"<>|").contains(c)) c = '_';
  return nome;
}

QString NomeBaseEtiqueta(const QString& pPedido, int pIDPedido) {
  return NomeArquivoEtiqueta(pPedido + "-" + QString::number(pIDPedido));
}

void GravarArquivoEtiqueta(const QString& pNome, const QByteArray& pBytes) {
  QSaveFile arquivo(PastaEtiquetas() + "/" + pNome);
  // The bytes are flushed before the commit: on a full disk the commit alone
  // reports success and leaves an empty file in place of the label.
  if (!arquivo.open(QIODevice::WriteOnly) || arquivo.write(pBytes) != pBytes.size() ||
      !arquivo.flush() || !arquivo.commit())
    throw Erro("Não foi possível gravar " + arquivo.fileName() + ": " + arquivo.errorString());
  // Only a label whose bytes are on disk whole counts.
  const QFileInfo gravado(arquivo.fileName());
  if (gravado.size() != pBytes.size()) {
    QFile::remove(gravado.filePath());
    throw Erro("Não foi possível gravar " + gravado.filePath() + ": o arquivo ficou com " +
               QString::number(gravado.size()) + " de " + QString::number(pBytes.size()) +
               " bytes");
  }
}

bool EhPdf(const QByteArray& pBytes) {
  return pBytes.startsWith("%PDF-");
}

bool EhZpl(const QByteArray& pBytes) {
  const qsizetype inicio = pBytes.indexOf("^XA");
  return inicio >= 0 && pBytes.indexOf("^XZ", inicio) > inicio;
}

QString ProgramaConversorZPL() {
#ifdef Q_OS_WIN
  return AppPath(QStringLiteral("pdf2zpl.exe"));
#else
  return AppPath(QStringLiteral("pdf2zpl"));
#endif
}

}  // namespace norvik
