// Shopee stock publishing: one "produto/atualizar_estoque" request per
// listing with the unified quantity of each of its variations, and the
// listing's status read again ("produto/detalhe") when Shopee calls it
// abnormal.
#include "common/error.h"
#include "config/http_client.h"
#include "erp/anuncios.h"
#include "erp/log_estoque.h"
#include "integration/gateway/corpo.h"
#include "integration/shopee/shopee.h"

namespace norvik {
namespace {
constexpr TOperacaoLog kOperacao = TOperacaoLog::AtualizarEstoque;
}  // namespace

// The publish goes ahead only when IniciarPublicacao agrees and the listing id is a number. Each
// variation with a numeric id becomes one entry of a single request. A non-empty "message" or an
// HTTP status of 400 or more rejects the whole request. Otherwise only the models missing from
// "failure_list" are registered as published under pIdLog.
void TShopee::AtualizarEstoque(const QSqlDatabase& pConexao, const TRegProd& vProd, int pIdLog) {
  if (!e_.IniciarPublicacao("Atualizar Estoque Shopee")) return;
  if (vProd.IdECommerce.isEmpty()) {
    e_.AddLogThread("Atualizar Estoque - IDEcommerce não encontrado");
    e_.BlocoEstoque(vProd, {"Erro       : IDEcommerce não encontrado."});
    e_.AddLog(kOperacao, vProd.CodProduto, TTipoLog::Erro, "IDEcommerce não encontrado");
    return;
  }
  // Shopee ids are whole numbers written as JSON numbers; they are kept as
  // text until then, so none loses digits on the way.
  const auto itemId = IdNumerico(vProd.IdECommerce);
  // An id that IdNumerico cannot read as a number is logged, and nothing is sent for the listing.
  if (!itemId) {
    e_.LogErro(kOperacao, vProd.IdECommerce, "IDEcommerce inválido: " + vProd.IdECommerce);
    return;
  }
  e_.AddLogThread("Atualizar Estoque - Produto: " + vProd.IdECommerce);

  const TListaEstoqueVariacoes estoques = e_.EstoquesVariacoes(
      pConexao, vProd, "Atualizar Estoque - Saldo Estoque: ", [&](const TRegVariacoes& variacao) {
        e_.AddLogThread("Atualizar Estoque - IDEcommerce da Variação não encontrado");
        e_.AddLog(kOperacao, vProd.IdECommerce + " / ", TTipoLog::Erro,
                  "IDEcommerce da Variação não encontrado");
        e_.BlocoVariacaoSemId(vProd, variacao);
      });
  ordered_json lista = ordered_json::array();
  // Holds the same variations as lista, in the same order, so acceptance below is judged only over
  // what was actually sent.
  TListaEstoqueVariacoes enviados;
  for (const TEstoqueVariacao& estoque : estoques) {
    const auto modelId = IdNumerico(estoque.IdECommerce);
    if (!modelId) {
      e_.LogErro(kOperacao, vProd.IdECommerce + " / " + estoque.IdECommerce,
                 "IDEcommerce da Variação inválido: " + estoque.IdECommerce);
      continue;
    }
    // For model 123 with quantity 7 the entry is {"model_id":123,"seller_stock":[{"stock":7}]}.
    lista.push_back({{"model_id", *modelId},
                     {"seller_stock", ordered_json::array({{{"stock", estoque.Qtde}}})}});
    enviados.push_back(estoque);
  }
  // With no sendable model (none listed, or every id invalid), no request is made and nothing is
  // registered.
  if (enviados.empty()) return;

  const auto resposta = PostarEstoque(
      QByteArray::fromStdString(ordered_json{{"item_id", *itemId}, {"stock_list", lista}}.dump()),
      QStringLiteral("da Shopee"), vProd.IdECommerce);
  // An empty result from PostarEstoque ends the publish here, with nothing logged by this method.
  if (!resposta) return;
  const THttpResp& resp = resposta->Resp;
  const QString mensagem = JsonStrOr(resposta->Json, "message");
  // The message is checked before the HTTP status, so a 2xx reply with a non-empty message still
  // counts as an error.
  if (!mensagem.isEmpty()) {
    e_.AddLogThread("Atualizar Estoque - Fim");
    e_.AddLogThread("");
    e_.AddLogThread("Atualização de Estoque");
    e_.AddLogThread("Produto    : " + vProd.SKU);
    e_.AddLogThread("Resposta   : " + resp.RespStr);
    // Both lines are written with no value.
    e_.AddLogThread("Cód. Status: ");
    e_.AddLogThread("Cód. Erro  : ");
    e_.AddLog(kOperacao, vProd.CodProduto + " / " + vProd.CodPadronizacao, TTipoLog::Erro,
              mensagem);
    // The listing's status is read again only when the message contains "abnormal"; any other
    // message just ends the publish.
    if (mensagem.contains("abnormal")) {
      e_.AddLogThread("Atualizando status do Item: " + vProd.IdECommerce);
      AtualizarStatusProduto(pConexao, vProd.IdECommerce);
    }
    return;
  }
  // Reached only when "message" is absent or empty. The logged body is cut to its first 200
  // characters.
  if (resp.StatusCode >= 400) {
    e_.LogErro(kOperacao, vProd.IdECommerce,
               QStringLiteral("Shopee recusou o estoque (HTTP %1): %2")
                   .arg(resp.StatusCode)
                   .arg(resp.RespStr.left(200)));
    return;
  }
  // Models Shopee lists as failed keep their old stock.
  QStringList falhas;
  // A missing "failure_list", or one that is not an array, leaves every sent model counted as
  // accepted.
  if (const ordered_json* falhou = JsonFind(resposta->Json, "response.failure_list");
      falhou && falhou->is_array())
    for (const ordered_json& falha : *falhou) {
      const QString model = JsonStrOr(falha, "model_id");
      falhas << model;
      e_.LogErro(kOperacao, vProd.IdECommerce + " / " + model,
                 "Estoque não atualizado: " + JsonStrOr(falha, "failed_reason"));
    }
  TListaEstoqueVariacoes aceitos;
  // The match is on text, so a model is dropped only when the reply's model_id reads the same as
  // the stored IdECommerce.
  for (const TEstoqueVariacao& enviado : enviados)
    if (!falhas.contains(enviado.IdECommerce)) aceitos.push_back(enviado);
  // Only the accepted models are registered, under the caller's log id.
  e_.RegistrarPublicados(pConexao, pIdLog, aceitos);
  e_.AddLog(kOperacao, vProd.IdECommerce, TTipoLog::Informacao, "Estoque Atualizado");
}

// The listing id goes inside "prodList" as a JSON string. The raw reply text is returned whatever
// its HTTP status.
QString TShopee::BuscarDadosProduto(const QString& pListaProd) {
  QByteArray corpo = CorpoJson({{"prodList", TextoJson(pListaProd)}}).toUtf8();
  return e_.HttpRequestAPI(THttpRequestMethod::hmPost, e_.getURLParamsAPI("produto/detalhe"), corpo)
      .RespStr;
}

void TShopee::AtualizarStatusProduto(const QSqlDatabase& pConexao, const QString& pIDEcommerce) {
  constexpr TOperacaoLog operacao = TOperacaoLog::AtualizarStatusProduto;
  try {
    const QString texto = BuscarDadosProduto(pIDEcommerce);
    ordered_json resposta;
    try {
      // A parse failure is swallowed and leaves resposta as JSON null. The check below then logs
      // the raw text.
      resposta = ParseJson(texto);
    } catch (const Erro&) {
    }
    // The detail counts only when it is a JSON object whose "message" is absent or empty.
    if (!resposta.is_object() || !JsonStrOr(resposta, "message").isEmpty()) {
      e_.LogErro(operacao, pIDEcommerce, "Detalhe do produto não obtido: " + texto.left(200));
      return;
    }
    const ordered_json* itens = JsonFind(resposta, "response.item_list");
    if (!itens || !itens->is_array()) {
      e_.LogErro(operacao, pIDEcommerce, "Detalhe do produto sem item_list: " + texto.left(200));
      return;
    }
    // Every item with a non-empty item_status is stored against pIDEcommerce, not against an id
    // read from the item. The log line is written only when AtualizarStatusAnuncio returns true.
    for (const ordered_json& item : *itens) {
      const QString status = JsonStrOr(item, "item_status");
      if (!status.isEmpty() &&
          AtualizarStatusAnuncio(pConexao, e_.PerfilIntegracao(), pIDEcommerce, status))
        e_.AddLog(operacao, pIDEcommerce, TTipoLog::Informacao, "Status do produto: " + status);
    }
  } catch (const HttpFailure& e) {
    // Only HttpFailure is caught here; any other exception leaves this method.
    e_.LogErro(operacao, pIDEcommerce, MessageOf(e));
  }
}

}  // namespace norvik
