// Shopee stock publishing: one "produto/atualizar_estoque" request per
// listing with the unified quantity of each of its variations, and the
// listing's status read again ("produto/detalhe") when Shopee calls it
// abnormal.
#include "common/error.h"
#include "config/http_client.h"
#include "erp/anuncios.h"
#include "erp/log_estoque.h"
#include "integration/gateway/corpo.h"
#include "integration/integracao.h"

namespace norvik {
namespace {
const QString kOperacao = QStringLiteral("Atualizar Estoque");
}  // namespace

void TIntegracao::AtualizarEstoqueShopee(const QSqlDatabase& pConexao, const TRegProd& vProd,
                                         int pIdLog) {
  if (!IniciarPublicacao("Atualizar Estoque Shopee", &TIntegracao::getTokenShopee)) return;
  if (vProd.IdECommerce.isEmpty()) {
    AddLogThread("Atualizar Estoque - IDEcommerce não encontrado");
    BlocoEstoque(vProd, {"Erro       : IDEcommerce não encontrado."});
    AddLog(kOperacao, vProd.CodProduto, "E", "IDEcommerce não encontrado");
    return;
  }
  // Shopee ids are whole numbers written as JSON numbers; they are kept as
  // text until then, so none loses digits on the way.
  const auto itemId = IdNumerico(vProd.IdECommerce);
  if (!itemId) {
    LogErro(kOperacao, vProd.IdECommerce, "IDEcommerce inválido: " + vProd.IdECommerce);
    return;
  }
  AddLogThread("Atualizar Estoque - Produto: " + vProd.IdECommerce);

  const TListaEstoqueVariacoes estoques = EstoquesVariacoes(
      pConexao, vProd, "Atualizar Estoque - Saldo Estoque: ", [&](const TRegVariacoes& variacao) {
        AddLogThread("Atualizar Estoque - IDEcommerce da Variação não encontrado");
        AddLog(kOperacao, vProd.IdECommerce + " / ", "E", "IDEcommerce da Variação não encontrado");
        BlocoVariacaoSemId(vProd, variacao);
      });
  ordered_json lista = ordered_json::array();
  TListaEstoqueVariacoes enviados;
  for (const TEstoqueVariacao& estoque : estoques) {
    const auto modelId = IdNumerico(estoque.IdECommerce);
    if (!modelId) {
      LogErro(kOperacao, vProd.IdECommerce + " / " + estoque.IdECommerce,
              "IDEcommerce da Variação inválido: " + estoque.IdECommerce);
      continue;
    }
    lista.push_back({{"model_id", *modelId},
                     {"seller_stock", ordered_json::array({{{"stock", estoque.Qtde}}})}});
    enviados.push_back(estoque);
  }
  if (enviados.empty()) return;

  const auto resposta = PostarEstoque(
      QByteArray::fromStdString(ordered_json{{"item_id", *itemId}, {"stock_list", lista}}.dump()),
      QStringLiteral("da Shopee"), vProd.IdECommerce);
  if (!resposta) return;
  const THttpResp& resp = resposta->Resp;
  const QString mensagem = JsonStrOr(resposta->Json, "message");
  if (!mensagem.isEmpty()) {
    AddLogThread("Atualizar Estoque - Fim");
    AddLogThread("");
    AddLogThread("Atualização de Estoque");
    AddLogThread("Produto    : " + vProd.SKU);
    AddLogThread("Resposta   : " + resp.RespStr);
    AddLogThread("Cód. Status: ");
    AddLogThread("Cód. Erro  : ");
    AddLog(kOperacao, vProd.CodProduto + " / " + vProd.CodPadronizacao, "E", mensagem);
    if (mensagem.contains("abnormal")) {
      AddLogThread("Atualizando status do Item: " + vProd.IdECommerce);
      AtualizarStatusProdutoShopee(pConexao, vProd.IdECommerce);
    }
    return;
  }
  if (resp.StatusCode >= 400) {
    LogErro(kOperacao, vProd.IdECommerce,
            QStringLiteral("Shopee recusou o estoque (HTTP %1): %2")
                .arg(resp.StatusCode)
                .arg(resp.RespStr.left(200)));
    return;
  }
  // Models Shopee lists as failed keep their old stock.
  QStringList falhas;
  if (const ordered_json* falhou = JsonFind(resposta->Json, "response.failure_list");
      falhou && falhou->is_array())
    for (const ordered_json& falha : *falhou) {
      const QString model = JsonStrOr(falha, "model_id");
      falhas << model;
      LogErro(kOperacao, vProd.IdECommerce + " / " + model,
              "Estoque não atualizado: " + JsonStrOr(falha, "failed_reason"));
    }
  TListaEstoqueVariacoes aceitos;
  for (const TEstoqueVariacao& enviado : enviados)
    if (!falhas.contains(enviado.IdECommerce)) aceitos.push_back(enviado);
  RegistrarPublicados(pConexao, pIdLog, aceitos);
  AddLog(kOperacao, vProd.IdECommerce, "I", "Estoque Atualizado");
}

QString TIntegracao::BuscarDadosProdutoShopee(const QString& pListaProd) {
  QByteArray corpo = CorpoJson({{"prodList", TextoJson(pListaProd)}}).toUtf8();
  return HttpRequestAPI(THttpRequestMethod::hmPost, getURLParamsAPI("produto/detalhe"), corpo)
      .RespStr;
}

void TIntegracao::AtualizarStatusProdutoShopee(const QSqlDatabase& pConexao,
                                               const QString& pIDEcommerce) {
  const QString operacao = QStringLiteral("Atualizar Status Produto");
  try {
    const QString texto = BuscarDadosProdutoShopee(pIDEcommerce);
    ordered_json resposta;
    try {
      resposta = ParseJson(texto);
    } catch (const Erro&) {
    }
    if (!resposta.is_object() || !JsonStrOr(resposta, "message").isEmpty()) {
      LogErro(operacao, pIDEcommerce, "Detalhe do produto não obtido: " + texto.left(200));
      return;
    }
    const ordered_json* itens = JsonFind(resposta, "response.item_list");
    if (!itens || !itens->is_array()) {
      LogErro(operacao, pIDEcommerce, "Detalhe do produto sem item_list: " + texto.left(200));
      return;
    }
    for (const ordered_json& item : *itens) {
      const QString status = JsonStrOr(item, "item_status");
      if (!status.isEmpty() &&
          AtualizarStatusAnuncio(pConexao, FPerfilIntegracao, pIDEcommerce, status))
        AddLog(operacao, pIDEcommerce, "I", "Status do produto: " + status);
    }
  } catch (const HttpFailure& e) {
    LogErro(operacao, pIDEcommerce, MessageOf(e));
  }
}

}  // namespace norvik
