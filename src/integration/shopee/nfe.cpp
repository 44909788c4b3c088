// Shopee invoice upload: the authorised XML posted to the gateway's
// "notafiscal/upload" as its own bytes.
#include "common/text.h"
#include "erp/cancelamento_pedido.h"
#include "integration/integracao.h"
#include "integration/nfe_gateway.h"

namespace norvik {

void TIntegracao::EnviarNFeShopee(TDataSet& pQuery) {
  TEnvioNFeGateway envio =
      EnvioNFeShopeeTiktok(&TIntegracao::ConsultarStatusShopee, &TIntegracao::getTokenShopee);
  envio.Enviar = [&](int linha, const TDadosNFe& nota, const QByteArray& xml) {
    const QString pedido = TextoColuna(pQuery, linha, "NUM_PEDIDO_PE");
    QByteArray stream = xml;
    const THttpResp resp =
        HttpRequestAPI(THttpRequestMethod::hmPost,
                       getURLParamsAPI("notafiscal/upload?order=" + IdNaUrl(nota.Pedido)), stream);
    const std::optional<ordered_json> json = LerRespostaNFe(*this, pedido, resp);
    if (!json) return false;
    if (!json->contains("message") || !JsonStr(*json, "message").isEmpty()) {
      LogRecusaNFe(*this, pedido, JsonStrOr(*json, "message"));
      return false;
    }
    AddLogThread("Dados da NFe enviados. " + pedido);
    return true;
  };
  EnviarNFeGateway(pQuery, envio);
}

}  // namespace norvik
