// Shein invoice upload: the authorised XML posted to the gateway's
// "notafiscal/upload" as its own bytes. Only a 2xx reply can be a success.
#include "common/text.h"
#include "erp/cancelamento_pedido.h"
#include "integration/gateway/resposta.h"
#include "integration/shein/shein.h"

namespace norvik {

// The shared EnviarNFeGateway walks the rows. This step supplies its error texts and a callback
// that uploads one XML and returns true on success.
void TShein::EnviarNFe(TDataSet& pQuery) {
  TEnvioNFeGateway envio;
  // Each message comes twice, once with the trailing " - " separator and once without.
  envio.Textos = {"Erro ao enviar os dados da NFe: Nota não encontrada - ",
                  "Erro ao enviar os dados da NFe: Nota não encontrada",
                  "Erro ao enviar os dados da NFe: Tente novamente - ",
                  "Erro ao enviar os dados da NFe: Tente novamente"};
  envio.Enviar = [&](int linha, const TDadosNFe&, const QByteArray& xml) {
    const QString pedido = TextoColuna(pQuery, linha, "NUM_PEDIDO_PE");
    QByteArray stream = xml;
    const THttpResp resp =
        e_.HttpRequestAPI(THttpRequestMethod::hmPost,
                          e_.getURLParamsAPI("notafiscal/upload?order=" + IdNaUrl(pedido)), stream, "application/xml");
    // Only a 2xx status can succeed. Its body must be empty or a JSON object whose "msg" is "OK",
    // and only the latter is logged as sent.
    const bool http2xx = resp.StatusCode >= 200 && resp.StatusCode < 300;
    const std::optional<ordered_json> json = JsonDaResposta(resp.RespStr);
    if (http2xx && resp.RespStr.isEmpty()) return true;
    if (http2xx && json && json->is_object() && JsonStrOr(*json, "msg") == "OK") {
      e_.AddLogThread("Dados da NFe enviados: " + pedido);
      e_.AddLog(TOperacaoLog::EnviarNFe, pedido, TTipoLog::Informacao,
                "Dados da NFe enviados: " + pedido);
      return true;
    }
    // Uses the marketplace's "msg" when there is one, else the status and up to 500 characters of
    // the body, e.g. "HTTP 404 Not Found".
    const QString msg =
        json && json->is_object() && JsonHas(*json, "msg")
            ? JsonStr(*json, "msg")
            : "HTTP " + QString::number(resp.StatusCode) + " " + resp.RespStr.left(500);
    e_.LogErro(TOperacaoLog::EnviarNFe, pedido,
               "Erro ao enviar os dados da NFe: " + pedido + " " + msg);
    return false;
  };
  EnviarNFeGateway(pQuery, envio);
}

}  // namespace norvik
