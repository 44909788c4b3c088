// TikTok Shop invoice upload: the Base64 of the authorised XML's own bytes
// in a JSON body with the package and the order, to the gateway's
// "notafiscal/upload".
#include "common/base64.h"
#include "common/text.h"
#include "erp/cancelamento_pedido.h"
#include "integration/gateway/corpo.h"
#include "integration/nfe_gateway.h"
#include "integration/tiktok/tiktok.h"
#include "platform/codepage.h"

namespace norvik {

void TTiktok::EnviarNFe(TDataSet& pQuery) {
  TEnvioNFeGateway envio = EnvioNFeShopeeTiktok();
  // EnviarNFeGateway walks the rows and calls this once per invoice with its XML; true tells it
  // the upload was accepted.
  envio.Enviar = [&](int linha, const TDadosNFe&, const QByteArray& xml) {
    const QString pedido = TextoColuna(pQuery, linha, "NUM_PEDIDO_PE");
    // The XML travels only as Base64, so the Windows-1252 conversion of the body leaves the file's
    // bytes untouched.
    QByteArray stream =
        ToWin1252(CorpoJson({{"package_id", TextoJson(TextoColuna(pQuery, linha, "PLP_NUMBER_PE"))},
                             {"order_ids", TextoJson(pedido)},
                             {"file", TextoJson(EncodeBase64(xml))}}));
    const THttpResp resp =
        e_.HttpRequestAPI(THttpRequestMethod::hmPost,
                          e_.getURLParamsAPI("notafiscal/upload?order=" + IdNaUrl(pedido)), stream);
    const std::optional<ordered_json> json = LerRespostaNFe(e_, pedido, resp);
    if (!json) return false;
    // Acceptance needs both the "Success" message and an empty "data.errors"; on errors only the
    // first one's message is logged.
    if (JsonStrOr(*json, "message") != "Success") {
      LogRecusaNFe(e_, pedido, JsonStrOr(*json, "message"));
      return false;
    }
    const ordered_json& erros = JsonArray(*json, "data.errors");
    if (!erros.empty()) {
      LogRecusaNFe(e_, pedido, JsonStrOr(erros[0], "message"));
      return false;
    }
    e_.AddLogThread("Dados da NFe enviados. " + pedido);
    return true;
  };
  EnviarNFeGateway(pQuery, envio);
}

}  // namespace norvik
