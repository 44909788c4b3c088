#pragma once
// The data module: owns the connections and the log store, and runs the
// program's start sequence.

#include <QPointer>
#include <QString>
#include <QTimer>
#include <memory>

#include "app/frm_principal.h"
#include "app/notificacao_timer.h"
#include "app/tray_menu.h"
#include "config/erp_connections.h"
#include "config/zpx_connection.h"
#include "log/log_store.h"
#include "log/notificacoes.h"
#include "update/verificador.h"
#include "workers/thread_atualizacao.h"
#include "workers/thread_pedido.h"

namespace norvik {

class TdmPrinc {
 public:
  TdmPrinc();
  ~TdmPrinc();

  // The start sequence: version text, "MonitorLog", ERP connection, log
  // store, notification queue and setting, label clearing, the workers.
  // Returns false when it stopped early (its error was already shown).
  bool DataModuleCreate();

  // Creates both workers with the main connection's resolved values and
  // starts them, the order worker first.
  void StartThread();

  const QString& Versao() const { return FVersao; }
  // Why the ERP connection could not be opened at start; empty when it was.
  const QString& ErroAoConectar() const { return FErroConexao; }
  QString TrayHint() const { return QStringLiteral("Norvik Monitor - Versão: ") + FVersao; }
  bool ExibirNotificacoes() const { return FExibirNotificacoes; }
  ErpConnections& Conexoes() { return FConexoes; }
  LogStore& Log() { return FLog; }
  TFilaNotificacao* FilaNotificacao() { return FFilaNotificacao.get(); }
  TTrayMenu& Tray() { return FTray; }
  TZPXConnection& ZPXConn() { return FZPXConn; }

  // The update checks, off the main thread (at start and every 24 hours): a
  // newer launcher is put in place; a newer monitor is downloaded and checked
  // before it is handed to the launcher, and the monitor ends. An error is
  // logged.
  void VerificaAtualizacao();

  // Tray menu handlers.
  void AbrirLog1Click();
  void ExibirNotificaes1Click();
  void Fechar1Click();

 private:
  TTrayMenu FTray;
  TZPXConnection FZPXConn;
  QString FVersao;
  QString FErroConexao;
  bool FExibirNotificacoes = false;
  ErpConnections FConexoes;
  LogStore FLog;
  std::unique_ptr<TFilaNotificacao> FFilaNotificacao;
  std::unique_ptr<TNotificacaoTimer> FTmNotificacao;
  QPointer<TfrmPrincipal> FFrmPrincipal;
  std::unique_ptr<TThreadPedido> FThreadPedido;
  std::unique_ptr<TThreadAtualizacao> FThreadAtualizacao;
  TVerificadorAtualizacao FAtualizacao;  // uses FZPXConn
};

}  // namespace norvik
