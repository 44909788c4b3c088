#include "log/estado_log.h"

#include <QMutex>
#include <QStringList>

#include "log/notificacoes.h"

namespace norvik {

namespace {

QMutex gMutex;
QString gFalhaRegistro;  // guarded by gMutex; empty while the store writes
QString gFalhaTexto;     // the same for the text logs

QString& Falha(TLogProprio log) { return log == TLogProprio::Registro ? gFalhaRegistro : gFalhaTexto; }

QString Descricao(TLogProprio log) {
  return log == TLogProprio::Registro
             ? QStringLiteral("Não é possível gravar o log do monitor (MonitorLog/log.db): ")
             : QStringLiteral("Não é possível gravar os logs de texto (MonitorLog): ");
}

}  // namespace

void RegistrarFalhaLog(TLogProprio log, const QString& detalhe) {
  const QString texto = Descricao(log) + detalhe;
  bool nova = false;
  {
    QMutexLocker lock(&gMutex);
    nova = Falha(log).isEmpty();
    Falha(log) = texto;
  }
  // Told once, when the log stops writing; the main window keeps showing it.
  if (nova) AdicionarNotificacao(QStringLiteral("NorvikMonitor"), texto, tnErro);
}

void RegistrarEscritaLog(TLogProprio log) {
  QMutexLocker lock(&gMutex);
  Falha(log).clear();
}

QString ProblemaLogs() {
  QMutexLocker lock(&gMutex);
  QStringList partes;
  if (!gFalhaRegistro.isEmpty()) partes << gFalhaRegistro;
  if (!gFalhaTexto.isEmpty()) partes << gFalhaTexto;
  return partes.join(QLatin1Char('\n'));
}

}  // namespace norvik
