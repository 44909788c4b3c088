#include "integration/etiquetas/arquivos_etiqueta.h"

#include <QDir>

#include "common/error.h"
#include "platform/app_dir.h"

namespace norvik {

QString PastaEtiquetas() {
  const QString pasta = AppPath(QStringLiteral("EtiqMP"));
  if (!QDir().mkpath(pasta)) throw Erro("Não foi possível criar a pasta " + pasta);
  return pasta;
}

QString NomeBaseEtiqueta(const QString& pPedido, int pIDPedido) {
  QString nome = pPedido + "-" + QString::number(pIDPedido);
  for (QChar& c : nome)
    if (c.unicode() < 0x20 || QStringLiteral("/\\:*?\"<>|").contains(c)) c = '_';
  return nome;
}

QString ProgramaConversorZPL() {
#ifdef Q_OS_WIN
  return AppPath(QStringLiteral("pdf2zpl.exe"));
#else
  return AppPath(QStringLiteral("pdf2zpl"));
#endif
}

}  // namespace norvik
