// TikTok Shop returns: the detail of each open return with its returned
// line items, one unit each.
#include "erp/devolucoes.h"
#include "common/error.h"
#include "integration/gateway/corpo.h"
#include "integration/tiktok/tiktok.h"

namespace norvik {

void TTiktok::AtualizarDevolucoes(TDataSet& pQuery) {
  // Each return that PercorrerDevolucoes yields is refreshed by AtualizarDadosDevolucao.
  PercorrerDevolucoes(pQuery, {true, TFalhaTokenDevolucoes::FimSeInativo,
                               [this](const QSqlRecord& d) { AtualizarDadosDevolucao(d); }});
}

void TTiktok::AtualizarDadosDevolucao(const QSqlRecord& pDevolucao) {
  const QString numero = pDevolucao.value("NUM_DEVOLUCAO_DE").toString();
  // The request asks for this one return id only, with a page size of 1 and an empty next_page.
  const ordered_json dados =
      PedirDetalheDevolucao(CorpoJson({{"page_size", TextoJson("1")},
                                       {"next_page", TextoJson("")},
                                       {"return_ids", "[" + TextoJson(numero) + "]"}}));
  // The Erro thrown here means this return is not updated.
  if (!dados.is_object()) throw Erro(QStringLiteral("Resposta sem \"data\"."));
  // Only the element of the return asked for is this return's news.
  const ordered_json* encontrada = nullptr;
  // Elements are matched by return_id, so an element belonging to another return is never written
  // onto this one.
  for (const ordered_json& elemento : JsonArray(dados, "return_orders"))
    if (JsonStrOr(elemento, "return_id") == numero) {
      encontrada = &elemento;
      break;
    }
  if (!encontrada) throw Erro("Devolução " + numero + " ausente da resposta.");
  const ordered_json& devolucao = *encontrada;
  TAtualizacaoDevolucao atualizacao;
  atualizacao.Campos = {
      {"NUM_PEDIDO_DE", JsonStr(devolucao, "order_id")},
      {"DATA_ATUALIZACAO_DE", QDateTime::fromSecsSinceEpoch(JsonInt(devolucao, "update_time"))},
      {"STATUS_DE", JsonStr(devolucao, "return_status")},
      {"MOTIVO_DE", JsonStr(devolucao, "return_reason")},
      {"MOTIVO_TEXTO_DE", JsonStr(devolucao, "return_reason_text")},
  };
  // Without a tracking number, COD_RASTREIO_DE is not part of the update.
  if (JsonHas(devolucao, "return_tracking_number"))
    atualizacao.Campos.emplace_back("COD_RASTREIO_DE",
                                    JsonStr(devolucao, "return_tracking_number"));
  // Itens is engaged even when return_line_items is empty, so an empty list is passed instead of
  // no list.
  atualizacao.Itens.emplace();
  for (const ordered_json& item : JsonArray(devolucao, "return_line_items"))
    atualizacao.Itens->push_back({JsonStr(item, "return_line_item_id"), JsonStr(item, "sku_id"),
                                  JsonStr(item, "sku_name"), 1,
                                  JsonFloat(item, "refund_amount.refund_subtotal")});
  GravarDadosDevolucao(pDevolucao, atualizacao);
  e_.AddLog(TOperacaoLog::AtualizarDevolucoes, numero, TTipoLog::Informacao,
            "Devolução atualizada");
}

}  // namespace norvik
