// Shopee ship requests, tracking numbers and recipient sort codes.
#include "common/error.h"
#include "erp/cancelamento_pedido.h"
#include "integration/gateway/corpo.h"
#include "integration/gateway/resposta.h"
#include "integration/shopee/shopee.h"

namespace norvik {
namespace {
// Log operation of the ship request (GerarRastreio).
constexpr TOperacaoLog kGerar = TOperacaoLog::GerarRastreio;
// Log operation of the tracking and label step (AtualizarRastreio).
constexpr TOperacaoLog kAtualizar = TOperacaoLog::AtualizarRastreio;

// A guarded phase of the ship request: an error is logged under its
// heading and ends the order's request.
template <typename F>
void FaseGerarRastreio(TIntegracao& e, const QString& pedido, const QString& fase, F&& f) {
  // The error is logged and swallowed, so the caller goes on, and a phase that throws leaves unset
  // whatever it was meant to set.
  try {
    f();
  } catch (const std::exception& erro) {
    e.AddLogThread("Gerar Rastreio: " + fase);
    e.AddLogThread("Gerar Rastreio: " + pedido +
                   " - Não foi possível gerar o rastreio: " + MessageOf(erro));
    e.AddLog(kGerar, pedido, TTipoLog::Erro,
             "Não foi possível gerar o rastreio: " + MessageOf(erro));
  }
}

// Shopee's ship request: the pickup at the address flagged for it (its first
// time slot), the drop-off, or nothing, as the shipping parameters ask.
ordered_json PedidoEnvio(const QString& pedido, const ordered_json& resposta) {
  // E.g. info_needed {"pickup":["address_id","pickup_time_id"]} with the second address flagged
  // "pickup_address" gives {"order_sn":order,"pickup":{"address_id":its id,"pickup_time_id":its
  // first slot}}. With neither pickup nor dropoff the body is an empty object.
  const ordered_json& info = JsonValue(resposta, "response.info_needed");
  ordered_json envio = ordered_json::object();
  if (JsonHas(info, "pickup")) {
    const ordered_json& enderecos = JsonValue(resposta, "response.pickup.address_list");
    ordered_json coleta = ordered_json::object();
    // Without an address list the pickup goes out with address_id 0 and an empty time id.
    if (enderecos.is_null()) {
      coleta["address_id"] = 0;
      coleta["pickup_time_id"] = "";
    } else {
      const ordered_json& lista = JsonArray(resposta, "response.pickup.address_list");
      size_t k = 0;
      // The last flagged address wins; with none flagged the first is used.
      for (size_t i = 0; i < lista.size(); ++i)
        if (JsonHas(lista[i], "address_flag") &&
            QString::fromStdString(lista[i]["address_flag"].dump()).contains("pickup_address"))
          k = i;
      // An empty list throws, and the calling phase logs it.
      if (lista.empty()) throw Erro("Value 'response.pickup.address_list[0]' not found");
      const ordered_json& endereco = lista[k];
      for (const ordered_json& nome : JsonArray(info, "pickup")) {
        // A name that is not a string is matched by its JSON text.
        const std::string membro = nome.is_string() ? nome.get<std::string>() : nome.dump();
        if (membro == "pickup_time_id") {
          const ordered_json& horarios = JsonArray(endereco, "time_slot_list");
          // An address without time slots sends no pickup_time_id.
          if (!horarios.empty())
            coleta[membro] = JsonStr(horarios[0], "pickup_time_id").toStdString();
        } else if (membro == "address_id") {
          coleta[membro] = JsonInt(endereco, "address_id");
        } else if (endereco.contains(membro)) {
          coleta[membro] = JsonStr(endereco, QString::fromStdString(membro)).toStdString();
        }
      }
    }
    envio["order_sn"] = pedido.toStdString();
    envio["pickup"] = coleta;
  } else if (JsonHas(info, "dropoff")) {
    envio["dropoff"] = {{"slug", ""}};
    envio["order_sn"] = pedido.toStdString();
  }
  return envio;
}
}  // namespace

// POSTs the UTF-8 body and returns the reply as a JSON object. The HTTP status is not checked; a
// reply that is not an object throws with the status and up to 300 characters of the body.
ordered_json TShopee::Postar(const QString& pOperacao, const QString& pCorpo) {
  QByteArray corpo = pCorpo.toUtf8();
  const THttpResp resp =
      e_.HttpRequestAPI(THttpRequestMethod::hmPost, e_.getURLParamsAPI(pOperacao), corpo);
  std::optional<ordered_json> json = JsonDaResposta(resp.RespStr);
  if (!json || !json->is_object())
    throw Erro("resposta inválida de " + pOperacao + " (HTTP " + QString::number(resp.StatusCode) +
               "): " + resp.RespStr.left(300));
  return *json;
}

// A reply is accepted only when "message" is present and empty, so one without it counts as
// refused.
bool TShopee::Aceito(const ordered_json& pResposta) {
  return pResposta.contains("message") && JsonStr(pResposta, "message").isEmpty();
}

// Statuses are refreshed first. Only READY_TO_SHIP and RETRY_SHIP orders get a ship request, and
// an error inside the try is logged without stopping the other orders.
void TShopee::GerarRastreio(TDataSet& pQuery) {
  ConsultarStatus(pQuery);
  for (int linha = 0; linha < pQuery.RecordCount(); ++linha) {
    const QString pedido = TextoColuna(pQuery, linha, "NUM_PEDIDO_PE");
    const TPedidoEmCurso emCurso(e_, pedido);
    Token();  // a token that cannot be had ends the step
    const QString status = TextoColuna(pQuery, linha, "STATUS_ECOMMERCE_PE");
    if (status == "CANCELLED") {
      e_.AddLogThread("Pedido cancelado: " + pedido);
      continue;
    }
    if (status != "READY_TO_SHIP" && status != "RETRY_SHIP") {
      e_.AddLogThread("Pedido já enviado: " + pedido + " - " + status);
      continue;
    }
    e_.AddLogThread("Gerar Rastreio: " + pedido);
    try {
      GerarRastreioPedido(pQuery, linha);
    } catch (const std::exception& e) {
      e_.AddLogThread("Gerar Rastreio: " + pedido +
                      " - Não foi possível gerar o rastreio: " + MessageOf(e));
      e_.AddLog(kGerar, pedido, TTipoLog::Erro,
                " Não foi possível gerar o rastreio: " + MessageOf(e));
    }
  }
}

// Runs two guarded phases: the shipping parameters build the body, then the ship request is sent.
// envio stays empty when the first phase throws, so the second is skipped.
void TShopee::GerarRastreioPedido(TDataSet& pQuery, int pLinha) {
  const QString pedido = TextoColuna(pQuery, pLinha, "NUM_PEDIDO_PE");
  std::optional<ordered_json> envio;
  FaseGerarRastreio(e_, pedido, "Dados Rastreio", [&] {
    const ordered_json parametros =
        Postar("pedido/param_rastreio", CorpoJson({{"pedido", TextoJson(pedido)}}));
    // A refusal is no parameter set: the order is asked again next cycle.
    if (!Aceito(parametros)) throw Erro(JsonStrOr(parametros, "message"));
    envio = PedidoEnvio(pedido, parametros);
  });
  if (!envio) return;
  FaseGerarRastreio(e_, pedido, "Ship Order", [&] {
    const QString corpo = QString::fromStdString(envio->dump());
    e_.AddLogThread("shiporder: " + corpo);
    const ordered_json resposta = Postar("pedido/agendar_envio", corpo);
    // Only an accepted request marks the label as REQUESTED; a refusal is only logged.
    if (Aceito(resposta)) {
      e_.AddLogThread("Resultado: Solicitada a geração do código de rastreio. Processando.");
      e_.AddLog(kGerar, pedido, TTipoLog::Informacao,
                "Solicitada a geração do código de rastreio. Processando.");
      GravarColunasEPedido(e_.FConnection, pQuery, pLinha,
                           {{"ETIQ_STATUS_PE", QStringLiteral("REQUESTED")}});
    } else {
      const QString mensagem = JsonStrOr(resposta, "message");
      e_.AddLogThread("Resultado: Não foi possível gerar o rastreio: " + mensagem);
      e_.AddLog(kGerar, pedido, TTipoLog::Erro, "Não foi possível gerar o rastreio: " + mensagem);
    }
  });
}

// Refreshes statuses, then fetches each open order's missing tracking number and then its missing
// carrier and sort codes. It queues the order for GerarEtiquetas unless its label cannot be
// printed or is already stored. All queued orders go in one call at the end.
void TShopee::AtualizarRastreio(TDataSet& pQuery) {
  TListaInfoRastreio lista;
  ConsultarStatus(pQuery);
  for (int linha = 0; linha < pQuery.RecordCount(); ++linha) {
    const QString pedido = TextoColuna(pQuery, linha, "NUM_PEDIDO_PE");
    const TPedidoEmCurso emCurso(e_, pedido);
    Token();  // a token that cannot be had ends the step
    const auto temEtiqueta = [&] {
      return !pQuery.Value(linha, "ETIQ_CONTEUDO_PE").toByteArray().isEmpty();
    };
    // An empty label status reads as NEW. The lambda is evaluated at each use, so the check before
    // queuing reads the row as it is after the calls above.
    const auto etiqStatus = [&] {
      const QString s = TextoColuna(pQuery, linha, "ETIQ_STATUS_PE");
      return s.isEmpty() ? QStringLiteral("NEW") : s;
    };
    // A NEW label with stored content is set to READY, and the order is skipped for this run.
    if (etiqStatus() == "NEW" && temEtiqueta()) {
      e_.AddLogThread("Status Etiqueta Corrigido: " + pedido);
      GravarColunasEPedido(e_.FConnection, pQuery, linha,
                           {{"ETIQ_STATUS_PE", QStringLiteral("READY")}});
      continue;
    }
    const QString status = TextoColuna(pQuery, linha, "STATUS_ECOMMERCE_PE");
    if (status == "CANCELLED") {
      e_.AddLogThread("Pedido cancelado: " + pedido);
      continue;
    }
    // PROCESSED is also accepted here, unlike in GerarRastreio.
    if (status != "READY_TO_SHIP" && status != "RETRY_SHIP" && status != "PROCESSED") {
      e_.AddLogThread("Pedido já enviado: " + pedido + " - " + status);
      continue;
    }
    try {
      if (TextoColuna(pQuery, linha, "TRACKING_NUMBER_PE").isEmpty()) BuscarRastreio(pQuery, linha);
      // Read again after BuscarRastreio, which may have written it.
      if (!TextoColuna(pQuery, linha, "TRACKING_NUMBER_PE").isEmpty() &&
          TextoColuna(pQuery, linha, "TRANSP_ID_PE").isEmpty())
        BuscarCodClassif(pQuery, linha);
      // An order without a tracking number is still queued, with an empty one.
      if (etiqStatus() != "CANT_PRINT" && !(etiqStatus() == "READY" && temEtiqueta()))
        lista.push_back({pedido, TextoColuna(pQuery, linha, "TRACKING_NUMBER_PE")});
    } catch (const std::exception& e) {
      e_.AddLogThread("Resultado: Erro ao atualizar o rastreio. " + MessageOf(e));
      e_.AddLog(kAtualizar, pedido, TTipoLog::Erro,
                "Erro ao atualizar o rastreio. " + MessageOf(e));
    }
  }
  if (!lista.empty()) GerarEtiquetas(pQuery, lista);
}

// A refused read throws to the caller's catch. With neither PLP nor tracking number the order is
// logged and left untouched; otherwise only the non-empty values are written.
void TShopee::BuscarRastreio(TDataSet& pQuery, int pLinha) {
  const QString pedido = TextoColuna(pQuery, pLinha, "NUM_PEDIDO_PE");
  e_.AddLogThread("Buscar Rastreio Pedido: " + pedido);
  const ordered_json resposta =
      Postar("pedido/rastreio", CorpoJson({{"pedido", TextoJson(pedido)}}));
  // A refused read says nothing about the tracking number.
  if (!Aceito(resposta)) throw Erro(JsonStrOr(resposta, "message"));
  const QString plp = JsonStr(resposta, "response.plp_number");
  const QString rastreio = JsonStr(resposta, "response.tracking_number");
  if (plp.isEmpty() && rastreio.isEmpty()) {
    e_.AddLogThread("Resultado: Pedido sem código de rastreio.");
    e_.AddLog(kAtualizar, pedido, TTipoLog::Erro, "Pedido sem código de rastreio");
    return;
  }
  e_.AddLogThread("Resultado: Rastreio atualizado com sucesso.");
  SqlBindList colunas;
  if (!plp.isEmpty()) colunas.emplace_back("PLP_NUMBER_PE", plp);
  if (!rastreio.isEmpty()) colunas.emplace_back("TRACKING_NUMBER_PE", rastreio);
  GravarColunasEPedido(e_.FConnection, pQuery, pLinha, colunas);
  e_.AddLog(kAtualizar, pedido, TTipoLog::Informacao, "Rastreio atualizado com sucesso");
}

// A refusal does not throw. "cannot be printed now" sets CANT_PRINT, which keeps the order out of
// the label list; any other refusal is only logged.
void TShopee::BuscarCodClassif(TDataSet& pQuery, int pLinha) {
  const QString pedido = TextoColuna(pQuery, pLinha, "NUM_PEDIDO_PE");
  e_.AddLogThread("Buscar Cod. Classif. Destinatário: " + pedido);
  const ordered_json resposta =
      Postar("pedido/info_transporte", CorpoJson({{"order_sn", TextoJson(pedido)}}));
  if (!Aceito(resposta)) {
    const QString mensagem = JsonStrOr(resposta, "message");
    if (mensagem.contains("cannot be printed now")) {
      e_.AddLogThread("Resultado: Etiqueta não pode ser impressa.");
      e_.AddLog(kAtualizar, pedido, TTipoLog::Erro, "Etiqueta não pode ser impressa.");
      GravarColunasEPedido(e_.FConnection, pQuery, pLinha,
                           {{"ETIQ_STATUS_PE", QStringLiteral("CANT_PRINT")}});
    } else {
      // The label batch still goes on: the label does not need the codes.
      e_.LogErro(kAtualizar, pedido,
                 "Erro ao buscar o código de classificação do destinatário: " + mensagem);
    }
    return;
  }
  const ordered_json& info = JsonValue(resposta, "response.shipping_document_info");
  const QString codigos[] = {JsonStr(info, "recipient_sort_code.first_recipient_sort_code"),
                             JsonStr(info, "recipient_sort_code.second_recipient_sort_code"),
                             JsonStr(info, "recipient_sort_code.third_recipient_sort_code")};
  const QString transportadora = JsonStr(info, "shipping_carrier");
  // With nothing at all to write, no columns change and nothing is logged.
  if (codigos[0].isEmpty() && codigos[1].isEmpty() && codigos[2].isEmpty() &&
      transportadora.isEmpty())
    return;
  e_.AddLogThread("Resultado: Código de Classificação do Destinatário atualizado com sucesso.");
  e_.AddLog(kAtualizar, pedido, TTipoLog::Informacao,
            "Código de Classificação do Destinatário atualizado com sucesso.");
  SqlBindList colunas;
  const char* nomes[] = {"PRIM_COD_CLASS_DEST_PE", "SEG_COD_CLASS_DEST_PE",
                         "TERC_COD_CLASS_DEST_PE"};
  for (int i = 0; i < 3; ++i)
    if (!codigos[i].isEmpty()) colunas.emplace_back(nomes[i], codigos[i]);
  // TRANSP_ID_PE is written only with a carrier name, so an order without one is asked again
  // whenever AtualizarRastreio finds TRANSP_ID_PE empty.
  if (!transportadora.isEmpty()) {
    colunas.emplace_back("TRANSP_ID_PE", JsonStr(info, "logistics_channel_id"));
    colunas.emplace_back("TRANSP_NOME_PE", transportadora);
  }
  // Only non-empty codes are written, e.g. a first code alone writes only PRIM_COD_CLASS_DEST_PE.
  GravarColunasEPedido(e_.FConnection, pQuery, pLinha, colunas);
}

}  // namespace norvik
