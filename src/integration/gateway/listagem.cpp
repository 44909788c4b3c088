// The listing POST of the gateway, the window passes around it and the
// staging of each listed order number once per profile in E_PEDIDOS.
#include "integration/gateway/listagem.h"

#include "common/error.h"
#include "erp/staging.h"
#include "integration/integracao.h"
#include "integration/numero_pedido.h"
#include "platform/codepage.h"

namespace norvik {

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

TJanela ConcluirJanela(TIntegracao& engine, const QDateTime& fim, TJanela resultado,
                       bool completo) {
  if (!completo) return TJanela::Continua;
  engine.FDtAlterPedVenda = fim;
  AtuDataAlterPedido(engine.FConnection, fim, engine.PerfilIntegracao());
  return resultado;
}

bool TIntegracao::EstagiarPedidos(const ordered_json& lista, const QString& campo) {
  bool todos = true;
  for (const ordered_json& item : lista) {
    QString numero;
    try {
      numero = LerNumeroPedido(item, campo);
    } catch (const Erro& e) {
      // Never stageable as it is: kept in the entry, passed over.
      LogErro("Importar Pedido", "", PedidoRecusado(e.message(), item));
      continue;
    }
    AddLogThread("AddEPedidos: " + numero);
    try {
      EstagiarPedido(numero);
    } catch (const std::exception& e) {
      LogErro("Importar Pedido", numero, "Erro ao inserir o pedido: " + MessageOf(e));
      todos = false;
    }
  }
  return todos;
}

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
  AddLog("Importar Pedido", numero, "I", "Pedido inserido com sucesso.");
  return true;
}

bool TIntegracao::TokenDaListagem(QString (TIntegracao::*token)(), const QString& linha,
                                  const QString& entrada) {
  try {
    (this->*token)();
    return true;
  } catch (const std::exception&) {
    AddLogThread(linha);
    AddLog("Importar Pedido", "", "E", entrada);
    return false;
  }
}

std::optional<ordered_json> TIntegracao::PostarListagem(const QString& corpo) {
  for (int tentativa = 1; tentativa <= kTentativasListagem; ++tentativa) {
    QByteArray stream = ToWin1252(corpo);
    const THttpResp resp =
        HttpRequestAPI(THttpRequestMethod::hmPost, getURLParamsAPI("pedido"), stream);
    if (resp.RespStr.isEmpty()) return std::nullopt;
    try {
      return ParseJson(resp.RespStr);
    } catch (const Erro& e) {
      AddLogThread("Resposta da listagem de pedidos não é JSON (tentativa " +
                   QString::number(tentativa) + "): " + e.message());
    }
  }
  return std::nullopt;
}

void TIntegracao::RepetirJanelas(TJanela (TIntegracao::*janela)()) {
  int falhas = 0;
  for (;;) {
    const QDateTime antes = FDtAlterPedVenda;
    if ((this->*janela)() != TJanela::Continua) return;
    if (FDtAlterPedVenda == antes && ++falhas >= kTentativasListagem) {
      AddLogThread("Listagem de pedidos interrompida após " + QString::number(kTentativasListagem) +
                   " tentativas sem sucesso; continua no próximo ciclo.");
      return;
    }
  }
}

}  // namespace norvik
