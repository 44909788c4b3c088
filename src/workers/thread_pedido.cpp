/*
 * Runs the order pass. For each valid active profile it imports orders and, when
 * EXIBIR_NOTIFICACOES is "S", counts the errors of the import, record and stock operations made
 * since the import began. It then computes the profile's order totals. Invalid profiles get only
 * their header lines.
 */
#include "workers/thread_pedido.h"

#include <QElapsedTimer>
#include <QSqlQuery>
#include <QTime>

#include "common/sql.h"
#include "config/erp_parameters.h"
#include "erp/staging.h"
#include "log/text_log.h"

namespace norvik {

TThreadPedido::TThreadPedido(QString logFile)
    : TThreadMP(QStringLiteral("fdConnSincPed"),
                logFile.isEmpty() ? ArquivoLogPedido() : std::move(logFile)) {}

void TThreadPedido::CheckPerfis() {
  for (const TPerfilAtivo& perfil : PerfisAtivos()) {
    AtualizarLog("Perfil: " + QString::number(perfil.Id) + " - " + perfil.Descricao);
    FIntegracao->SetPerfilIntegracao(perfil.Id);
    FIntegracao->IniciarPassagem();
    FIntegracao->FLogFile = FLogPathFile;
    AtualizarLog("");
    if (!FIntegracao->GetPerfilValido()) continue;

    // t0 opens the window that all three error counts cover.
    const QDateTime t0 = Relogio().Agora();
    ImportarPedidos();
    AtualizarLog("");
    // Read for each profile, whereas the fulfilment worker reads it once per pass.
    if (getParameter(FConexao, "NORVIK_MP", "EXIBIR_NOTIFICACOES", "S") == "S") {
      for (TOperacaoLog op : {TOperacaoLog::ImportarPedido, TOperacaoLog::GravarPedido,
                              TOperacaoLog::AtualizarEstoque})
        TotalizarErros(op, t0, Relogio().Agora(), "Totaliza Erros: " + TextoOperacao(op), true, {});
    }
    AtualizarLog("Totaliza Pedidos");
    FIntegracao->TotalizarPedidos(FConexao, FIntegracao->PerfilIntegracao(), true);
  }
}

void TThreadPedido::ImportarPedidos() {
  AtualizarLog("Importando Pedidos");
  FiltrarPedidos(TPasso::FiltrarPedidos);
  QElapsedTimer decorrido;
  decorrido.start();
  ExecutarOperacao(TOperacao::ImportarPedidos);
  if (PedidoECommerceSemPedVenda(FConexao, FIntegracao->PerfilIntegracao()))
    ExecutarOperacao(TOperacao::GravarPedidos);
  AtualizarLog("Importar Pedidos - FIM " + QString(48, '-'));
  AtualizarLog(
      "Tempo: " +
      QTime(0, 0).addMSecs(static_cast<int>(decorrido.elapsed())).toString("hh:mm:ss.zzz"));
  AtualizarLog("");
}

}  // namespace norvik
