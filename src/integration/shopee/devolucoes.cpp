// Shopee returns: the detail of each open return, with its dispute reasons
// and its items.
#include "erp/devolucoes.h"
#include "common/error.h"
#include "integration/gateway/corpo.h"
#include "integration/shopee/shopee.h"

namespace norvik {
namespace {

// The values of an array member one per line; numbers as their JSON text.
QString Linhas(const ordered_json& resposta, const QString& caminho) {
  // A missing path gives an empty string. E.g. the array "a", 3 becomes the lines a and 3, joined
  // by CR LF.
  if (!JsonHas(resposta, caminho)) return {};
  QStringList linhas;
  for (const ordered_json& valor : JsonArray(resposta, caminho))
    linhas << (valor.is_string() ? QString::fromStdString(valor.get<std::string>())
                                 : QString::fromStdString(valor.dump()));
  return linhas.join("\r\n");
}

}  // namespace

// PercorrerDevolucoes walks the returns and calls AtualizarDadosDevolucao with each record.
void TShopee::AtualizarDevolucoes(TDataSet& pQuery) {
  PercorrerDevolucoes(pQuery, {false, TFalhaTokenDevolucoes::Fim,
                               [this](const QSqlRecord& d) { AtualizarDadosDevolucao(d); }});
}

// Asks for the detail by the row's NUM_DEVOLUCAO_DE, maps it onto the return's columns and items,
// and stores them with GravarDadosDevolucao. A reply that is not an object throws.
void TShopee::AtualizarDadosDevolucao(const QSqlRecord& pDevolucao) {
  const QString numero = pDevolucao.value("NUM_DEVOLUCAO_DE").toString();
  const ordered_json resposta =
      PedirDetalheDevolucao(CorpoJson({{"devolucao", TextoJson(numero)}}));
  if (!resposta.is_object()) throw Erro(QStringLiteral("Resposta sem \"response\"."));

  TAtualizacaoDevolucao dados;
  // "update_time" and "due_date" are read as seconds since the epoch, and the whole reply is kept
  // in CONTEUDO_DE.
  dados.Campos = {
      {"MOTIVO_DE", JsonStr(resposta, "reason")},
      {"MOTIVO_TEXTO_DE", JsonStr(resposta, "text_reason")},
      {"DATA_ATUALIZACAO_DE", QDateTime::fromSecsSinceEpoch(JsonInt(resposta, "update_time"))},
      {"DATA_VENCIMENTO_DE", QDateTime::fromSecsSinceEpoch(JsonInt(resposta, "due_date"))},
      {"STATUS_DE", JsonStr(resposta, "status")},
      {"COD_RASTREIO_DE", JsonStr(resposta, "tracking_number")},
      {"CONTEUDO_DE", QString::fromStdString(resposta.dump())},
      {"VALOR_REEMBOLSO_DE", JsonFloat(resposta, "refund_amount")},
      {"VALOR_ANTES_DESCONTO_DE", JsonFloat(resposta, "amount_before_discount")},
  };
  // The dispute columns are written only when "dispute_reason" exists; a missing
  // "dispute_text_reason" then gives an empty text.
  if (JsonHas(resposta, "dispute_reason")) {
    dados.Campos.emplace_back("RAZAO_DISPUTA_DE", Linhas(resposta, "dispute_reason"));
    dados.Campos.emplace_back("RAZAO_DISPUTA_TEXTO_DE", Linhas(resposta, "dispute_text_reason"));
  }
  // Itens is set before the loop, so a reply whose "item" array is empty still passes an empty
  // list.
  dados.Itens.emplace();
  for (const ordered_json& item : JsonArray(resposta, "item"))
    dados.Itens->push_back({JsonStr(item, "item_id"), JsonStr(item, "model_id"),
                            JsonStr(item, "name"), JsonFloat(item, "amount"),
                            JsonFloat(item, "item_price")});
  GravarDadosDevolucao(pDevolucao, dados);
}

}  // namespace norvik
