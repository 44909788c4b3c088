// TikTok Shop ship package requests: the package detail, then the ship
// request with the stored tracking number and carrier (seller shipping) or
// the hand-over method and pickup slot the marketplace proposed.
#include "common/error.h"
#include "erp/cancelamento_pedido.h"
#include "integration/gateway/corpo.h"
#include "integration/gateway/envelope.h"
#include "integration/gateway/resposta.h"
#include "integration/tiktok/tiktok.h"

namespace norvik {
namespace {
constexpr TOperacaoLog kOperacao = TOperacaoLog::GerarRastreio;

// The envelope of a gateway reply; raises Erro when it is no JSON object.
TEnvelope EnvelopeTiktok(const THttpResp& resp) {
  const std::optional<ordered_json> json = JsonDaResposta(resp.RespStr);
  if (!json)
    throw Erro("Resposta inválida (HTTP " + QString::number(resp.StatusCode) +
               "): " + resp.RespStr.left(200));
  return LerEnvelope(itTiktok, *json);
}

// The ship request of the package from its detail.
ordered_json PedidoEnvio(const QString& pacote, const ordered_json& detalhe,
                         const QString& rastreio, const QString& transportadora) {
  ordered_json envio = {{"package_id", pacote.toStdString()}};
  if (JsonStr(detalhe, "shipping_type") == "SELLER") {
    envio["self_shipment"] = {{"tracking_number", rastreio.toStdString()},
                              {"shipping_provider_id", transportadora.toStdString()}};
    return envio;
  }
  if (JsonHas(detalhe, "handover_method"))
    envio["handover_method"] = JsonStr(detalhe, "handover_method").toStdString();
  if (JsonHas(detalhe, "pickup_slot")) envio["pickup_slot"] = JsonValue(detalhe, "pickup_slot");
  return envio;
}
}  // namespace

void TTiktok::GerarRastreio(TDataSet& pQuery) {
  const QString semRastreio = QStringLiteral("Não foi possível gerar o rastreio: ");
  const QString semEnvio = QStringLiteral("Não foi possível agendar envio: ");
  // The marketplace refused a request of the order.
  const auto recusa = [&](const QString& pedido, const QString& texto, const QString& motivo) {
    e_.AddLogThread("Resultado: " + texto + motivo);
    e_.AddLog(kOperacao, pedido, TTipoLog::Erro, texto + motivo);
  };
  // A request of the order failed at the stage.
  const auto falha = [&](const QString& etapa, const QString& pedido, const QString& texto,
                         const std::exception& e) {
    e_.AddLogThread("Gerar Rastreio: " + etapa);
    e_.AddLogThread("Gerar Rastreio: " + pedido + " - " + texto + MessageOf(e));
    e_.AddLog(kOperacao, pedido, TTipoLog::Erro, texto + MessageOf(e));
  };

  ConsultarStatus(pQuery);
  for (int linha = 0; linha < pQuery.RecordCount(); ++linha) {
    const QString pedido = TextoColuna(pQuery, linha, "NUM_PEDIDO_PE");
    const TPedidoEmCurso emCurso(e_, pedido);
    Token();  // a token that cannot be had ends the step
    if (TextoColuna(pQuery, linha, "STATUS_ECOMMERCE_PE") == "CANCELLED") {
      e_.AddLogThread("Pedido cancelado: " + pedido);
      continue;
    }
    const QString pacote = TextoColuna(pQuery, linha, "PLP_NUMBER_PE");
    e_.AddLogThread("Gerar Rastreio: " + pedido + " ID PACOTE: " + pacote);

    ordered_json envio;
    try {
      QByteArray corpo = CorpoJson({{"package_id", TextoJson(pacote)}}).toUtf8();
      const TEnvelope detalhe = EnvelopeTiktok(e_.HttpRequestAPI(
          THttpRequestMethod::hmPost, e_.getURLParamsAPI("pedido/param_rastreio"), corpo));
      if (!detalhe.Aceito) {
        recusa(pedido, semRastreio, detalhe.Erro);
        continue;
      }
      envio = PedidoEnvio(pacote, detalhe.Payload, TextoColuna(pQuery, linha, "TRACKING_NUMBER_PE"),
                          TextoColuna(pQuery, linha, "TRANSP_ID_PE"));
    } catch (const std::exception& e) {
      falha("Package Detail", pedido, semRastreio, e);
      continue;
    }

    try {
      QByteArray corpo = QByteArray::fromStdString(envio.dump());
      const TEnvelope resposta = EnvelopeTiktok(e_.HttpRequestAPI(
          THttpRequestMethod::hmPost, e_.getURLParamsAPI("pedido/agendar_envio"), corpo));
      if (!resposta.Aceito) {
        recusa(pedido, semEnvio, resposta.Erro);
        continue;
      }
      e_.AddLogThread("Resultado: Solicitada a geração do código de rastreio. Processando.");
      e_.AddLog(kOperacao, pedido, TTipoLog::Informacao,
                "Solicitada a geração do código de rastreio. Processando.");
      GravarColunasEPedido(e_.FConnection, pQuery, linha,
                           {{"ETIQ_STATUS_PE", QStringLiteral("REQUESTED")}});
    } catch (const std::exception& e) {
      falha("Ship Order", pedido, semEnvio, e);
    }
  }
}

}  // namespace norvik
