// Shopee orders: the listing in windows of fifteen days through the
// gateway, staging each order number.
#include "common/error.h"
#include "erp/staging.h"
#include "integration/gateway/corpo.h"
#include "integration/gateway/envelope.h"
#include "integration/integracao.h"

namespace norvik {

TJanela TIntegracao::ImportarJanelaShopee() {
  if (!TemCheckpoint("na Shopee.")) return TJanela::Erro;
  const QDateTime agoraUtc = QDateTime(Agora().toUTC().date(), Agora().toUTC().time());
  TJanela resultado = TJanela::Continua;
  QDateTime fim = FDtAlterPedVenda.addDays(15);
  if (fim >= agoraUtc) {
    fim = agoraUtc;
    resultado = TJanela::Fim;
  }
  QString cursor;
  bool mais = true;
  while (mais) {
    if (!TokenDaListagem(&TIntegracao::getTokenShopee, "Erro ao getTokenShopee",
                         "Erro no GetTokenShopee"))
      return TJanela::Erro;
    std::optional<ordered_json> resposta;
    TEnvelope envelope;
    try {
      resposta = PostarListagem(
          CorpoJson({{"pageSize", TextoJson("100")},
                     {"offset", TextoJson(cursor)},
                     {"timeFrom", TextoJson(QString::number(UnixComoUtc(FDtAlterPedVenda)))},
                     {"timeTo", TextoJson(QString::number(UnixComoUtc(fim)))}}));
      if (!resposta) return TJanela::Continua;
      envelope = LerEnvelope(itShopee, *resposta);
    } catch (const std::exception& e) {
      AddLogThread(MessageOf(e));
      return TJanela::Continua;
    }
    if (!envelope.Aceito) {
      if (JsonHas(*resposta, "error_description"))
        LogErro("Importar Pedido", "", JsonStr(*resposta, "error_description"));
      return TJanela::Continua;
    }
    const ordered_json& dados = envelope.Payload;
    if (JsonHas(dados, "order_list")) {
      for (const auto& pedido : JsonValue(dados, "order_list")) {
        const QString numero = JsonStr(pedido, "order_sn");
        AddLogThread("AddEPedidos: " + numero);
        EstagiarPedido(numero);
      }
    }
    mais = JsonStrOr(dados, "more") == "true";
    cursor = JsonStrOr(dados, "next_cursor");
  }
  FDtAlterPedVenda = fim;
  AtuDataAlterPedido(FConnection, FDtAlterPedVenda, FPerfilIntegracao);
  return resultado;
}

void TIntegracao::ImportarPedidosShopee(TDataSet&) {
  RepetirJanelas(&TIntegracao::ImportarJanelaShopee);
}

}  // namespace norvik
