/*
 * Runs the loop shared by both workers. run() connects, calls the subclass's CheckPerfis, then
 * pauses for IntervaloMinutos() on the worker's clock, until Parar() stops that clock. Conectar
 * opens the connection when it is needed and opens it again after any failure sets FReconectar.
 * FIntegracao shares the connection, the clock and the log file. Operations go through
 * FExecutarOperacao. Error counts are handed to the main thread by TotalizarErros, which reads the
 * local log store there.
 */
#include "workers/thread_mp.h"

#include <QSqlQuery>

#include "common/error.h"
#include "common/sql.h"
#include "config/erp_parameters.h"
#include "config/firebird.h"
#include "log/log_handover.h"
#include "log/notificacoes.h"
#include "log/text_log.h"
#include "platform/main_thread.h"

namespace norvik {

TThreadMP::TThreadMP(QString connectionName, QString logFile)
    : FIntegracao(std::make_unique<TIntegracao>()),
      FLogPathFile(std::move(logFile)),
      FConnectionName(std::move(connectionName)) {
  FIntegracao->FLogFile = FLogPathFile;
  FIntegracao->UsarRelogio(*FRelogio);
  // By default the operation runs in the engine; tests replace FExecutarOperacao to record the
  // calls instead.
  FExecutarOperacao = [this](TOperacao operacao, TDataSet& pedidos) {
    FIntegracao->Executar(operacao, pedidos);
  };
}

TThreadMP::~TThreadMP() = default;

void TThreadMP::Parar() {
  requestInterruption();
  // Parando() reads only the clock, so stopping it is what ends the loop and cuts a pause short;
  // the interruption request is set as well.
  FRelogio->Parar();
}

bool TThreadMP::Parando() const {
  return FRelogio->Parado();
}

void TThreadMP::UsarRelogio(TRelogio& relogio) {
  FRelogio = &relogio;
  // The engine gets the same clock, so its own waits also end when Parar() stops it.
  FIntegracao->UsarRelogio(relogio);
}

void TThreadMP::AtualizarLog(const QString& pTexto) {
  PostLogLine(FLogPathFile, pTexto);
}

void TThreadMP::Conectar() {
  // An open connection is reused unless a failure set FReconectar.
  if (FConexao.isOpen() && !FReconectar) return;
  // The old handles are released before a connection of the same name is opened again.
  Desconectar();
  FConexao = OpenFirebird(FConnectionName, FConexaoParams);
  // The engine works on this same connection.
  FIntegracao->FConnection = FConexao;
  FReconectar = false;
}

void TThreadMP::Desconectar() {
  // The query and every QSqlDatabase copy are released first, so no copy is still in use when the
  // named connection is closed.
  FQryPedido.Close();
  FIntegracao->FConnection = QSqlDatabase();
  FConexao = QSqlDatabase();
  CloseConnection(FConnectionName);
}

void TThreadMP::run() {
  // The connection lives and dies in this thread.
  while (!Parando()) {
    try {
      Conectar();
      CheckPerfis();
    } catch (const std::exception& e) {
      AtualizarLog("Erro: " + MessageOf(e));
      // An attachment whose server restarted still reports itself open:
      // the next use opens a fresh one.
      FReconectar = true;
    }
    // A stop request that arrived during the pass skips the pause.
    if (Parando()) break;
    // IntervaloMinutos connects again itself, since the pass may have failed and marked the
    // connection.
    Pausar(IntervaloMinutos());
  }
  Desconectar();
}

int TThreadMP::IntervaloMinutos() {
  QString valor;
  try {
    Conectar();
    valor = getParameter(FConexao, "NORVIK_MP", "THREAD_INTERVALO", "3");
  } catch (const std::exception& e) {
    AtualizarLog("Erro: " + MessageOf(e));
    FReconectar = true;
    // A failure reading the parameter gives the 3-minute default and marks the connection to be
    // reopened.
    return 3;
  }
  bool ok = false;
  const int minutos = valor.trimmed().toInt(&ok);
  // Values such as "x" or "-1" give 3 and a log line, while " 5 " gives 5. A value of "0" is
  // accepted: Pausar then returns at once and the passes follow each other with no pause.
  if (!ok || minutos < 0) {
    AtualizarLog("THREAD_INTERVALO inválido: '" + valor + "'; intervalo de 3 minutos.");
    return 3;
  }
  return minutos;
}

void TThreadMP::Pausar(int minutos) {
  if (minutos <= 0) return;
  // Widened to qint64 before multiplying so a large minute count cannot overflow int; 3 minutes
  // gives 180000 ms.
  FRelogio->Esperar(static_cast<qint64>(minutos) * 60 * 1000);
}

std::vector<TPerfilAtivo> TThreadMP::PerfisAtivos() {
  return norvik::PerfisAtivos(FConexao);
}

void TThreadMP::FiltrarPedidos(TPasso pPasso) {
  FIntegracao->FiltrarPedidos(FQryPedido, pPasso);
}

void TThreadMP::ExecutarOperacao(TOperacao operacao) {
  // Past the profile's pass time the operation waits for the next pass.
  if (const QString esgotada = FIntegracao->PassagemEsgotada(); !esgotada.isEmpty()) {
    AtualizarLog(esgotada + " " + NomeOperacao(operacao) + " não executado.");
    return;
  }
  FExecutarOperacao(operacao, FQryPedido);
}

void TThreadMP::TotalizarErros(TOperacaoLog operacao, const QDateTime& inicio, const QDateTime& fim,
                               const QString& textoInicial, bool contar,
                               const QString& textoContagem) {
  // What the main-thread closure needs is copied here, on the worker thread, because the engine's
  // profile and description change with the next profile before the closure runs.
  const QString arquivo = FLogPathFile;
  const QString descricao = FIntegracao->FDescricao;
  const int perfil = FIntegracao->PerfilIntegracao();
  const QString op = TextoOperacao(operacao);
  PostToMain([=] {
    AddLogFile(arquivo, textoInicial);
    if (!contar) return;
    try {
      if (!textoContagem.isEmpty()) AddLogFile(arquivo, textoContagem);
      LogStore* store = MainLogStore();
      if (!store) throw Erro(QStringLiteral("O log local não está aberto."));
      WritePendingLogEntries();  // the entries of the window are counted too
      // Any error entry of this profile and operation within [inicio, fim] gives one notification
      // under the profile's description.
      if (store->ContarErros(perfil, op, inicio, fim) > 0)
        AdicionarNotificacao(descricao, "Erro ao " + op + ". Verifique o Log para ver o motivo.",
                             tnErro);
    } catch (const std::exception& e) {
      // A failure of the count goes to the worker's text file instead of leaving the closure on
      // the main thread.
      AddLogFile(arquivo, "Erro - Totaliza Erros: " + op + " " + MessageOf(e));
    }
  });
}

}  // namespace norvik
