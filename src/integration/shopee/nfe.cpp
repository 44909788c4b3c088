// Shopee invoice upload: the authorised XML posted to the gateway's
// "notafiscal/upload" as its own bytes.
#include "common/text.h"
#include "erp/cancelamento_pedido.h"
#include "integration/nfe_gateway.h"
#include "integration/shopee/shopee.h"

namespace norvik {

// EnviarNFeGateway walks the rows; this callback uploads one invoice and returns true only when
// Shopee accepts it.
void TShopee::EnviarNFe(TDataSet& pQuery) {
  TEnvioNFeGateway envio = EnvioNFeShopeeTiktok();
  envio.Enviar = [&](int linha, const TDadosNFe& nota, const QByteArray& xml) {
    const QString pedido = TextoColuna(pQuery, linha, "NUM_PEDIDO_PE");
    QByteArray stream = xml;
    const THttpResp resp = e_.HttpRequestAPI(
        THttpRequestMethod::hmPost,
        e_.getURLParamsAPI("notafiscal/upload?order=" + IdNaUrl(nota.Pedido)), stream, "application/xml");
    const std::optional<ordered_json> json = LerRespostaNFe(e_, pedido, resp);
    if (!json) return false;
    // Acceptance needs "message" present and empty. A reply with no "message" is a refusal, logged
    // with empty text.
    if (!json->contains("message") || !JsonStr(*json, "message").isEmpty()) {
      LogRecusaNFe(e_, pedido, JsonStrOr(*json, "message"));
      return false;
    }
    e_.AddLogThread("Dados da NFe enviados. " + pedido);
    return true;
  };
  EnviarNFeGateway(pQuery, envio);
}

}  // namespace norvik
