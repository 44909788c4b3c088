// Shopee stock publishing: one "produto/atualizar_estoque" request per
// listing with the unified quantity of each of its variations, and the
// listing's status read again ("produto/detalhe") when Shopee calls it
// abnormal.
#include <cmath>
#include <utility>
#include <vector>

#include "common/error.h"
#include "config/http_client.h"
#include "erp/anuncios.h"
#include "erp/estoque_sql.h"
#include "erp/log_estoque.h"
#include "integration/gateway/corpo.h"
#include "integration/integracao.h"

namespace norvik {
namespace {
const QString kOperacao = QStringLiteral("Atualizar Estoque");

// Shopee ids are whole numbers written as JSON numbers; they are kept as
// text until then, so none loses digits on the way.
std::optional<quint64> IdShopee(const QString& id) {
  bool ok = false;
  const quint64 numero = id.toULongLong(&ok);
  if (!ok || id != QString::number(numero)) return std::nullopt;
  return numero;
}

// A whole quantity as an integer, a fraction as it is.
ordered_json QtdeJson(double qtde) {
  if (qtde == std::floor(qtde) && std::fabs(qtde) < 1e15) return static_cast<qint64>(qtde);
  return qtde;
}

// A variation Shopee accepted, for the stock-update log.
struct TPublicado {
  quint64 ModelId = 0;
  int IdProdItemEstoque = 0;
  int Qtde = 0;
};
}  // namespace

void TIntegracao::AtualizarEstoqueShopee(const QSqlDatabase& pConexao, const TRegProd& vProd,
                                         int pIdLog) {
  AddLogThread("Atualizar Estoque Shopee");
  try {
    getTokenShopee();
  } catch (const Erro&) {
    return;  // logged by the token request; nothing is published without one
  }
  auto blocoErro = [&](const QStringList& linhas) {
    AddLogThread("");
    AddLogThread("Atualização de Estoque");
    AddLogThread("Produto    : " + vProd.CodProduto);
    AddLogThread("Padroniz.  : " + vProd.CodPadronizacao);
    for (const QString& linha : linhas) AddLogThread(linha);
  };
  if (vProd.IdECommerce.isEmpty()) {
    AddLogThread("Atualizar Estoque - IDEcommerce não encontrado");
    blocoErro({"Erro       : IDEcommerce não encontrado."});
    AddLog(kOperacao, vProd.CodProduto, "E", "IDEcommerce não encontrado");
    return;
  }
  const auto itemId = IdShopee(vProd.IdECommerce);
  if (!itemId) {
    LogErro(kOperacao, vProd.IdECommerce, "IDEcommerce inválido: " + vProd.IdECommerce);
    return;
  }
  AddLogThread("Atualizar Estoque - Produto: " + vProd.IdECommerce);

  ordered_json estoques = ordered_json::array();
  std::vector<TPublicado> enviados;
  for (const TRegVariacoes& variacao : vProd.ListaVariacoes) {
    AddLogThread("Atualizar Estoque - Variacao: " + variacao.IdECommerce);
    const QString identificador = vProd.IdECommerce + " / " + variacao.IdECommerce;
    if (variacao.IdECommerce.isEmpty()) {
      AddLogThread("Atualizar Estoque - IDEcommerce da Variação não encontrado");
      AddLog(kOperacao, identificador, "E", "IDEcommerce da Variação não encontrado");
      blocoErro({"ID Estoque : " + QString::number(variacao.IdProdItemEstoque),
                 "Erro       : IDEcommerce da Variação não encontrado."});
      continue;
    }
    const auto modelId = IdShopee(variacao.IdECommerce);
    if (!modelId) {
      LogErro(kOperacao, identificador,
              "IDEcommerce da Variação inválido: " + variacao.IdECommerce);
      continue;
    }
    double qtde = 0;
    try {
      qtde = QtdeEstoqueUnificado(pConexao, FProdEstoqueMov, variacao.IdProdItemEstoque, FGrupo,
                                  FPerfilIntegracao, vProd.IdECommerce);
    } catch (const Erro& e) {
      LogErro(kOperacao, identificador, MessageOf(e));
      continue;
    }
    AddLogThread("Atualizar Estoque - Saldo Estoque: " + QString::number(qtde));
    estoques.push_back({{"model_id", *modelId},
                        {"seller_stock", ordered_json::array({{{"stock", QtdeJson(qtde)}}})}});
    // Halves go to the even neighbour, as the log has always stored them.
    enviados.push_back(
        {*modelId, variacao.IdProdItemEstoque, static_cast<int>(std::nearbyint(qtde))});
  }
  if (enviados.empty()) return;

  QByteArray corpo = QByteArray::fromStdString(
      ordered_json{{"item_id", *itemId}, {"stock_list", estoques}}.dump());
  THttpResp resp;
  try {
    resp = HttpRequestAPI(THttpRequestMethod::hmPost, getURLParamsAPI("produto/atualizar_estoque"),
                          corpo);
  } catch (const std::exception& e) {
    LogErro(kOperacao, vProd.IdECommerce, "Falha ao enviar o estoque: " + MessageOf(e));
    return;
  }
  ordered_json resposta;
  try {
    resposta = ParseJson(resp.RespStr);
  } catch (const Erro&) {
  }
  if (!resposta.is_object()) {
    LogErro(kOperacao, vProd.IdECommerce,
            QStringLiteral("Resposta inválida da Shopee (HTTP %1): %2")
                .arg(resp.StatusCode)
                .arg(resp.RespStr.left(200)));
    return;
  }
  const QString mensagem = JsonStrOr(resposta, "message");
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
  if (const ordered_json* lista = JsonFind(resposta, "response.failure_list");
      lista && lista->is_array())
    for (const ordered_json& falha : *lista) {
      const QString model = JsonStrOr(falha, "model_id");
      falhas << model;
      LogErro(kOperacao, vProd.IdECommerce + " / " + model,
              "Estoque não atualizado: " + JsonStrOr(falha, "failed_reason"));
    }
  for (const TPublicado& enviado : enviados)
    if (!falhas.contains(QString::number(enviado.ModelId)))
      InsereItensLogAtualizacaoEstoque(pIdLog, enviado.IdProdItemEstoque, enviado.Qtde,
                                       FPerfilIntegracao, pConexao);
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
