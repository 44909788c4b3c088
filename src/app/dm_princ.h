#pragma once
// The data module: owns the connections and the log store, and runs the
// program's start sequence.

#include <QString>
#include <memory>

#include "config/erp_connections.h"
#include "log/log_store.h"

namespace norvik {

class TdmPrinc {
 public:
  TdmPrinc();
  ~TdmPrinc();

  // The start sequence: version text, "MonitorLog", ERP connection, log
  // store, notification setting, label clearing. Returns false when the
  // ERP connection could not be opened (its error was already shown).
  bool DataModuleCreate();

  const QString& Versao() const { return FVersao; }
  QString TrayHint() const { return QStringLiteral("Norvik Monitor - Versão: ") + FVersao; }
  bool ExibirNotificacoes() const { return FExibirNotificacoes; }
  ErpConnections& Conexoes() { return conexoes_; }
  LogStore& Log() { return log_; }

 private:
  QString FVersao;
  bool FExibirNotificacoes = false;
  ErpConnections conexoes_;
  LogStore log_;
};

}  // namespace norvik
