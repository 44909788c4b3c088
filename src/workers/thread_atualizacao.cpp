#include "workers/thread_atualizacao.h"

#include "config/erp_parameters.h"
#include "log/text_log.h"

namespace norvik {

TThreadAtualizacao::TThreadAtualizacao(QString logFile)
    : TThreadMP(QStringLiteral("fdConnSinc"),
                logFile.isEmpty() ? ArquivoLogAtualizacao() : std::move(logFile)) {
  // 24 hours back, so the first pass runs the returns step.
  FIntegracao->FUltimaExecDevol = QDateTime::currentDateTime().addSecs(-24 * 3600);
}

void TThreadAtualizacao::CheckPerfis() {
  bool devolucoesDevidas = false;
  const QDateTime agora = QDateTime::currentDateTime();
  if (agora > FIntegracao->FUltimaExecDevol.addSecs(60 * 60)) {
    devolucoesDevidas = true;
    FIntegracao->FUltimaExecDevol = agora;
  }
  const auto perfis = PerfisAtivos();
  const bool vExibirNotificacoes =
      getParameter(FConexao, "NORVIK_MP", "EXIBIR_NOTIFICACOES", "S") == "S";
  for (const TPerfilAtivo& perfil : perfis) {
    AtualizarLog("Perfil: " + QString::number(perfil.Id) + " - " + perfil.Descricao);
    FIntegracao->SetPerfilIntegracao(perfil.Id);
    FIntegracao->FLogFile = FLogPathFile;
    AtualizarLog("");
    if (!FIntegracao->GetPerfilValido()) continue;

    Passo("Enviar NFe", vExibirNotificacoes, [this] {
      PassoFiltrado("Enviando dados de NFe", "Enviar Dados NFe", TOperacao::EnviarNFe);
    });
    Passo("Gerar Rastreio", vExibirNotificacoes, [this] {
      PassoFiltrado("Gerando os códigos de rastreio", "Gerar Rastreio", TOperacao::GerarRastreio);
    });
    Passo("Atualizar Rastreio", vExibirNotificacoes, [this] {
      PassoFiltrado("Atualizando os rastreios", "Atualizar Rastreio", TOperacao::AtualizarRastreio);
    });
    Passo("Agendar Envio", vExibirNotificacoes,
          [this] { PassoFiltrado("Agendando envio", "Agendar Envio", TOperacao::AgendarEnvio); });
    if (devolucoesDevidas) {
      devolucoesDevidas = false;
      Passo("Atualizar Devoluções", vExibirNotificacoes, [this] { AtualizarDevolucoes(); });
    }
  }
}

void TThreadAtualizacao::Passo(const QString& op, bool vExibirNotificacoes,
                               const std::function<void()>& passo) {
  const QDateTime t = QDateTime::currentDateTime();
  try {
    passo();
    AtualizarLog("");
    TotalizarErros(op, t, QDateTime::currentDateTime(), "ExibirNotificacoes", vExibirNotificacoes,
                   "fdQryErrosLog");
  } catch (const std::exception&) {
    // The engine logged its own error; the next step runs.
  }
}

void TThreadAtualizacao::PassoFiltrado(const QString& linha, const QString& acao,
                                       TOperacao operacao) {
  AtualizarLog(linha);
  FiltrarPedidos(acao);
  if (!FQryPedido.IsEmpty()) ExecutarOperacao(operacao);
}

void TThreadAtualizacao::AtualizarDevolucoes() {
  AtualizarLog("Atualizando as devoluções");
  FQryPedido.Close();
  FQryPedido.Open(FConexao,
                  "SELECT * FROM E_DEVOLUCOES E WHERE E.STATUS_DE NOT IN "
                  "('ACCEPTED','CLOSED','CANCELLED','REFUND_PAID') AND (E.RESOLVIDO_DE <> 'S') AND "
                  "E.ID_PERFIL_INTEGRACAO_DE = " +
                      QString::number(FIntegracao->PerfilIntegracao()));
  ExecutarOperacao(TOperacao::AtualizarDevolucoes);
}

}  // namespace norvik
