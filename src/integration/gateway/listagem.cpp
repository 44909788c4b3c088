// The listing POST of the gateway, the window passes around it and the
// staging of each listed order number once per profile in E_PEDIDOS.
#include "integration/gateway/listagem.h"

#include "common/error.h"
#include "erp/staging.h"
#include "integration/integracao.h"
#include "platform/codepage.h"

namespace norvik {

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
