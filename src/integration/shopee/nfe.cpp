// Shopee invoice upload: the authorised XML posted to the gateway's
// "notafiscal/upload" as its own bytes.
#include "common/text.h"
#include "integration/gateway/resposta.h"
#include "integration/integracao.h"
#include "integration/nfe_gateway.h"

namespace norvik {

void TIntegracao::EnviarNFeShopee(TDataSet& pQuery) {
  TEnvioNFeGateway envio;
  envio.Status = &TIntegracao::ConsultarStatusShopee;
  envio.Token = &TIntegracao::getTokenShopee;
  envio.PulaCancelado = true;
  envio.Textos = TextosSemNotaShopeeTiktok();
  envio.InfoEnviada = QStringLiteral("NFe Enviada");
  envio.Enviar = [&](int linha, const TDadosNFe& nota, const QByteArray& xml) {
    const QString pedido = pQuery.Value(linha, "NUM_PEDIDO_PE").toString().trimmed();
    QByteArray stream = xml;
    const THttpResp resp =
        HttpRequestAPI(THttpRequestMethod::hmPost,
                       getURLParamsAPI("notafiscal/upload?order=" + IdNaUrl(nota.Pedido)), stream);
    AddLogThread("Enviar dados NFE: " + resp.RespStr);
    const std::optional<ordered_json> json = JsonDaResposta(resp.RespStr);
    if (!json || !json->is_object()) {
      LogErro("Enviar NFe", pedido,
              "Erro ao enviar os dados da NFe: " + pedido + " resposta inválida (HTTP " +
                  QString::number(resp.StatusCode) + "): " + resp.RespStr.left(500));
      return false;
    }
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
