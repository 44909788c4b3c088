// The listing POST of the gateway, the window passes around it and the
// staging of each listed order number once per profile in E_PEDIDOS.
#include "integration/gateway/listagem.h"

#include "common/error.h"
#include "erp/staging.h"
#include "integration/gateway/marketplace_gateway.h"
#include "integration/numero_pedido.h"
#include "platform/codepage.h"

namespace norvik {

// The checks run in order: empty name, repeated name, then page count. A name is recorded only
// after passing all three. The counter rises before the comparison, so the call after
// kPaginasListagem pages throws.
void TPaginas::Proxima(const QString& nome) {
  if (nome.isEmpty())
    throw Erro(QStringLiteral("A listagem indica mais páginas sem dizer qual é a próxima."));
  if (vistos_.contains(nome))
    throw Erro("A listagem repetiu a página \"" + nome + "\"; continua no próximo ciclo.");
  if (++paginas_ > kPaginasListagem)
    throw Erro("A listagem passou de " + QString::number(kPaginasListagem) +
               " páginas; continua no próximo ciclo.");
  vistos_.insert(nome);
}

// An incomplete window leaves the checkpoint where it was and returns Continua, so the same window
// runs again. A complete one moves both the in-memory date and the stored date to fim before
// returning resultado.
TJanela ConcluirJanela(TIntegracao& engine, const QDateTime& fim, TJanela resultado,
                       bool completo) {
  if (!completo) return TJanela::Continua;
  engine.FDtAlterPedVenda = fim;
  AtuDataAlterPedido(engine.FConnection, fim, engine.PerfilIntegracao());
  return resultado;
}

// Only a staging failure makes the result false. A number that cannot be read is logged and
// skipped without affecting the result.
bool TIntegracao::EstagiarPedidos(const ordered_json& lista, const QString& campo) {
  bool todos = true;
  for (const ordered_json& item : lista) {
    QString numero;
    try {
      numero = LerNumeroPedido(item, campo);
    } catch (const Erro& e) {
      // Never stageable as it is: kept in the entry, passed over.
      LogErro(TOperacaoLog::ImportarPedido, "", PedidoRecusado(e.message(), item));
      continue;
    }
    AddLogThread("AddEPedidos: " + numero);
    try {
      EstagiarPedido(numero);
    } catch (const std::exception& e) {
      LogErro(TOperacaoLog::ImportarPedido, numero, "Erro ao inserir o pedido: " + MessageOf(e));
      todos = false;
    }
  }
  return todos;
}

// A number already processed for this profile returns false without inserting, so a number listed
// twice is staged once.
bool TIntegracao::EstagiarPedido(const QString& numero) {
  if (PedidoJaProcessado(FConnection, numero, FPerfilIntegracao)) return false;
  TEPedido pedido;
  pedido.Id = getNewGen("ID_E_PEDIDOS", FConnection);
  pedido.Integrador = FIntegrador;
  pedido.Perfil = FPerfilIntegracao;
  pedido.Numero = numero;
  pedido.DataSinc = Agora();
  pedido.GravarAuditoria = true;
  InserirEPedido(FConnection, pedido);
  AddLog(TOperacaoLog::ImportarPedido, numero, TTipoLog::Informacao,
         "Pedido inserido com sucesso.");
  return true;
}

// A token failure writes linha to the thread log and entrada to the persistent log, then returns
// false instead of propagating.
bool TMarketplaceGateway::TokenDaListagem(const QString& linha, const QString& entrada) {
  try {
    Token();
    return true;
  } catch (const std::exception&) {
    e_.AddLogThread(linha);
    e_.AddLog(TOperacaoLog::ImportarPedido, "", TTipoLog::Erro, entrada);
    return false;
  }
}

// Only a reply that is not JSON is retried. An empty reply ends the loop at once with nothing. The
// body is re-encoded to Windows-1252 on each attempt.
std::optional<ordered_json> TMarketplaceGateway::PostarListagem(const QString& corpo) {
  for (int tentativa = 1; tentativa <= kTentativasListagem; ++tentativa) {
    QByteArray stream = ToWin1252(corpo);
    const THttpResp resp =
        e_.HttpRequestAPI(THttpRequestMethod::hmPost, e_.getURLParamsAPI("pedido"), stream);
    if (resp.RespStr.isEmpty()) return std::nullopt;
    try {
      return ParseJson(resp.RespStr);
    } catch (const Erro& e) {
      e_.AddLogThread("Resposta da listagem de pedidos não é JSON (tentativa " +
                      QString::number(tentativa) + "): " + e.message());
    }
  }
  return std::nullopt;
}

// The loop keeps calling janela while it returns Continua. A call counts as a failure only when
// the checkpoint date did not move. The counter is never reset, so the stalls need not be
// consecutive to end the loop after kTentativasListagem.
void TMarketplaceGateway::RepetirJanelas(const std::function<TJanela()>& janela) {
  int falhas = 0;
  for (;;) {
    const QDateTime antes = e_.FDtAlterPedVenda;
    if (janela() != TJanela::Continua) return;
    if (e_.FDtAlterPedVenda == antes && ++falhas >= kTentativasListagem) {
      e_.AddLogThread("Listagem de pedidos interrompida após " +
                      QString::number(kTentativasListagem) +
                      " tentativas sem sucesso; continua no próximo ciclo.");
      return;
    }
  }
}

}  // namespace norvik
