/*
 * Runs the fulfilment pass. For each active profile it sets the engine's profile and pass, writes
 * the profile's header lines and skips invalid profiles. For valid ones it runs four filtered
 * steps and, when due, the returns step, each through Passo. Passo logs a step's failure and
 * counts its errors, and the next step still runs. Whether returns are due is decided once per
 * pass, before the profiles loop, so either every valid profile gets the returns step in a pass or
 * none does.
 */
#include "workers/thread_atualizacao.h"

#include "common/error.h"
#include "config/erp_parameters.h"
#include "erp/devolucoes.h"
#include "log/text_log.h"

namespace norvik {

TThreadAtualizacao::TThreadAtualizacao(QString logFile)
    : TThreadMP(QStringLiteral("fdConnSinc"),
                logFile.isEmpty() ? ArquivoLogAtualizacao() : std::move(logFile)) {}

void TThreadAtualizacao::CheckPerfis() {
  bool devolucoesDevidas = false;
  const QDateTime agora = Relogio().Agora();
  // Due on the first pass, while FUltimaExecDevol is invalid, and once more than an hour has
  // passed. For example, with a last run at 10:00:00, a pass at 11:00:00 skips the returns and one
  // at 11:00:01 runs them. The time is stored before any profile runs, so a failing returns step
  // still waits the hour.
  if (!FUltimaExecDevol.isValid() || agora > FUltimaExecDevol.addSecs(60 * 60)) {
    devolucoesDevidas = true;
    FUltimaExecDevol = agora;
  }
  const auto perfis = PerfisAtivos();
  // Read once per pass, so a change takes effect on the next pass; any value but "S" turns the
  // error count and its notification off.
  const bool vExibirNotificacoes =
      getParameter(FConexao, "NORVIK_MP", "EXIBIR_NOTIFICACOES", "S") == "S";
  for (const TPerfilAtivo& perfil : perfis) {
    AtualizarLog("Perfil: " + QString::number(perfil.Id) + " - " + perfil.Descricao);
    FIntegracao->SetPerfilIntegracao(perfil.Id);
    FIntegracao->IniciarPassagem();
    // The engine's log file is set to this worker's file again for every profile.
    FIntegracao->FLogFile = FLogPathFile;
    AtualizarLog("");
    // An invalid profile keeps its header lines in the log but runs no step.
    if (!FIntegracao->GetPerfilValido()) continue;

    Passo(TOperacaoLog::EnviarNFe, vExibirNotificacoes, [this] {
      PassoFiltrado("Enviando dados de NFe", TPasso::EnviarDadosNFe, TOperacao::EnviarNFe);
    });
    Passo(TOperacaoLog::GerarRastreio, vExibirNotificacoes, [this] {
      PassoFiltrado("Gerando os códigos de rastreio", TPasso::GerarRastreio,
                    TOperacao::GerarRastreio);
    });
    Passo(TOperacaoLog::AtualizarRastreio, vExibirNotificacoes, [this] {
      PassoFiltrado("Atualizando os rastreios", TPasso::AtualizarRastreio,
                    TOperacao::AtualizarRastreio);
    });
    Passo(TOperacaoLog::AgendarEnvio, vExibirNotificacoes, [this] {
      PassoFiltrado("Agendando envio", TPasso::AgendarEnvio, TOperacao::AgendarEnvio);
    });
    // Due returns are synchronised for every valid profile of the pass.
    if (devolucoesDevidas) {
      Passo(TOperacaoLog::AtualizarDevolucoes, vExibirNotificacoes,
            [this] { AtualizarDevolucoes(); });
    }
  }
}

void TThreadAtualizacao::Passo(TOperacaoLog op, bool vExibirNotificacoes,
                               const std::function<void()>& passo) {
  // The start time is taken before the step, so TotalizarErros counts only the entries made within
  // this step's window.
  const QDateTime t = Relogio().Agora();
  try {
    passo();
  } catch (const std::exception& e) {
    // What ended the step (a token, the selection, the connection) is an
    // error of its own; the next step runs.
    AtualizarLog("Erro: " + MessageOf(e));
    FIntegracao->AddLog(op, QString(), TTipoLog::Erro, MessageOf(e));
  }
  // The separator and the count follow the step whether it ended normally or raised.
  AtualizarLog("");
  TotalizarErros(op, t, Relogio().Agora(), "ExibirNotificacoes", vExibirNotificacoes,
                 "fdQryErrosLog");
}

void TThreadAtualizacao::PassoFiltrado(const QString& linha, TPasso passo, TOperacao operacao) {
  AtualizarLog(linha);
  FiltrarPedidos(passo);
  // When the filter leaves no order, the operation is not run.
  if (!FQryPedido.IsEmpty()) ExecutarOperacao(operacao);
}

void TThreadAtualizacao::AtualizarDevolucoes() {
  AtualizarLog("Atualizando as devoluções");
  // Returns fill FQryPedido from the current profile's open returns rather than through
  // FiltrarPedidos, and the operation runs without an empty check.
  AbrirDevolucoesAbertas(FQryPedido, FConexao, FIntegracao->PerfilIntegracao());
  ExecutarOperacao(TOperacao::AtualizarDevolucoes);
}

}  // namespace norvik
