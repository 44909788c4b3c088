#include "app/dm_princ.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDir>

#include "app/configuracao_inicio.h"
#include "common/error.h"
#include "common/sql.h"
#include "config/erp_parameters.h"
#include "log/log_handover.h"
#include "log/text_log.h"
#include "platform/app_dir.h"
#include "platform/file_version.h"
#include "platform/main_thread.h"
#include "platform/message_box.h"
#include "platform/process.h"
#include "platform/termination.h"

namespace norvik {

TdmPrinc::TdmPrinc() {
  // The ERP connection takes the locator's selected database once it has a host.
  FConexoes.SetLocator([this] { return FZPXConn.TemHost(); },
                       [this]() -> std::optional<LocatorDatabase> {
                         const auto& selecionado = FZPXConn.SelectedDatabase();
                         if (!selecionado) return std::nullopt;
                         return LocatorDatabase{selecionado->Host, selecionado->Password};
                       });
}

void TdmPrinc::VerificaAtualizacao() {
  TAmbienteAtualizacao ambiente;
  ambiente.Zpx = &FZPXConn;
  ambiente.PastaApp = AppDir();
  ambiente.VersaoMonitor = FileVersionText();
  ambiente.PidMonitor = QCoreApplication::applicationPid();
  ambiente.Limites = TLimitesDownload::DaConfiguracao();
  ambiente.Log = [](const QString& texto) { AddLogFile(ArquivoLogPedido(), texto); };
  ambiente.VersaoArquivo = VersaoPrograma;
  ambiente.IniciarLauncher = [pasta = ambiente.PastaApp](const QString& launcher,
                                                          const QString& script) {
    return StartDetached(launcher, {script}, pasta).has_value();
  };
  FAtualizacao.Iniciar(std::move(ambiente));
}

TdmPrinc::~TdmPrinc() {
  // The workers are asked to stop; a pause ends at once, a pass in flight
  // gets a short grace. A worker still busy after it is left to the end of
  // the process (the server rolls back its open transaction).
  const std::vector<TThreadMP*> workers{FThreadPedido.get(), FThreadAtualizacao.get()};
  for (TThreadMP* worker : workers)
    if (worker) worker->Parar();
  // While waiting, the main thread serves the workers' hand-overs only (a
  // parameter lookup waits for it): no user input, so no window opens while
  // the data module is being destroyed.
  QDeadlineTimer grace(3000);
  bool parados = true;
  for (TThreadMP* worker : workers) {
    while (worker && !worker->wait(20)) {
      if (grace.hasExpired()) {
        parados = false;
        break;
      }
      RunPostedCalls();
    }
  }
  // What the workers queued last is written before the store is detached.
  RunPostedCalls();
  WritePendingLogEntries();
  delete FFrmPrincipal;
  FTmNotificacao.reset();
  SetFilaNotificacao(nullptr);
  SetMainLogStore(nullptr);
  if (!parados) EndProcessNow(0);
}

void TdmPrinc::AbrirLog1Click() {
  if (FFrmPrincipal) return;  // already showing
  FFrmPrincipal = new TfrmPrincipal(FConexoes.ZPX(), FLog, FVersao, ArquivoLogPedido());
  FFrmPrincipal->SetErroConexao(FErroConexao);
  FFrmPrincipal->setAttribute(Qt::WA_DeleteOnClose);
  FFrmPrincipal->exec();
}

void TdmPrinc::ExibirNotificaes1Click() {
  const bool marcado = FTray.ExibirNotificaes1->isChecked();
  try {
    setParameter(FConexoes.ZPX(), QStringLiteral("NORVIK_MP"),
                 marcado ? QStringLiteral("S") : QStringLiteral("N"),
                 QStringLiteral("EXIBIR_NOTIFICACOES"));
  } catch (const std::exception& e) {
    ShowMessageBox(MessageOf(e), QStringLiteral("NorvikMonitor"));
  }
}

void TdmPrinc::Fechar1Click() {
  RequestTermination();
}

bool TdmPrinc::DataModuleCreate() {
  QObject::connect(FTray.AbrirLog1, &QAction::triggered, [this] { AbrirLog1Click(); });
  QObject::connect(FTray.ExibirNotificaes1, &QAction::triggered,
                   [this] { ExibirNotificaes1Click(); });
  QObject::connect(FTray.Fechar1, &QAction::triggered, [this] { Fechar1Click(); });
  FVersao = FileVersionText();
  FTray.Mostrar(TrayHint());
  QDir().mkpath(AppPath(QStringLiteral("MonitorLog")));
  // Wrong deployment settings: told once, now, and in the text log.
  const QStringList problemas = ProblemasConfiguracao();
  for (const QString& problema : problemas)
    AddLogFile(ArquivoLogPedido(), QStringLiteral("Configuração: ") + problema);
  if (!problemas.isEmpty())
    ShowMessageBox(QStringLiteral("Configurações com erro:\n") + problemas.join('\n'),
                   QStringLiteral("NorvikMonitor"), MessageIcon::Warning);

  QSqlDatabase zpx;
  try {
    zpx = FConexoes.ConectarZPX();
  } catch (const std::exception& e) {
    // Kept for the main window, which tells why it has no totals.
    FErroConexao = MessageOf(e);
    AddLogFile(ArquivoLogPedido(), QStringLiteral("Conectar: ") + FErroConexao);
    // The program's general exception display, unless the connection's
    // handler showed it already.
    if (!dynamic_cast<const ErroConexao*>(&e))
      ShowMessageBox(FErroConexao, QStringLiteral("NorvikMonitor"));
    return false;
  }

  FLog.SetRetencaoDias(RetencaoLogDias());
  try {
    FLog.OpenAtStart();
  } catch (const std::exception& e) {
    ShowMessageBox(MessageOf(e), QStringLiteral("NorvikMonitor"));
    return false;
  }
  SetMainLogStore(&FLog);
  for (const QString& problema : problemas)
    PostLogEntry({0, QStringLiteral("Configuração"), QString(), QStringLiteral("E"), problema});
  FFilaNotificacao = std::make_unique<TFilaNotificacao>();
  SetFilaNotificacao(FFilaNotificacao.get());
  FTmNotificacao = std::make_unique<TNotificacaoTimer>(*FFilaNotificacao);

  try {
    FExibirNotificacoes =
        getParameter(zpx, QStringLiteral("NORVIK_MP"), QStringLiteral("EXIBIR_NOTIFICACOES"),
                     QStringLiteral("S")) == QLatin1String("S");
    FTray.ExibirNotificaes1->setChecked(FExibirNotificacoes);
    ExecSql(zpx,
            QStringLiteral("UPDATE E_PEDIDOS E SET E.ETIQ_CONTEUDO_PE = NULL, E.ETIQ_STATUS_PE = "
                           "'CLEARED' WHERE (OCTET_LENGTH(E.ETIQ_CONTEUDO_PE) > 0) AND "
                           "(CAST(E.DATA_SINC_PE AS DATE) <= DATEADD(-35 DAY TO CURRENT_DATE))"));
  } catch (const std::exception& e) {
    ShowMessageBox(MessageOf(e), QStringLiteral("NorvikMonitor"));
    return false;
  }
  StartThread();
  return true;
}

void TdmPrinc::StartThread() {
  FThreadPedido = std::make_unique<TThreadPedido>();
  FThreadPedido->FConexaoParams = FConexoes.ZPXSettings();
  FThreadPedido->start();
  FThreadAtualizacao = std::make_unique<TThreadAtualizacao>();
  FThreadAtualizacao->FConexaoParams = FConexoes.ZPXSettings();
  FThreadAtualizacao->start();
}

}  // namespace norvik
