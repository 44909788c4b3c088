// Unified stock publishing shared by the marketplaces: the changed-product
// list of a batch, the update list of one profile, the pass over the
// profiles of the group and what every publisher does alike.
#include <algorithm>
#include <cmath>
#include <iterator>

#include "common/error.h"
#include "erp/anuncios.h"
#include "erp/estoque_sql.h"
#include "erp/log_estoque.h"
#include "integration/gateway/envelope.h"
#include "integration/gateway/marketplace_gateway.h"

namespace norvik {

// Accepts only the canonical decimal form: "42" gives 42, but "042" parses to a number whose text
// differs, so it gives nothing. Empty or out-of-range text also gives nothing.
std::optional<quint64> IdNumerico(const QString& id) {
  bool ok = false;
  const quint64 numero = id.toULongLong(&ok);
  if (!ok || id != QString::number(numero)) return std::nullopt;
  return numero;
}

int QtdeInteira(double qtde) {
  return static_cast<int>(std::nearbyint(qtde));
}

// A variation without a marketplace id goes to pSemId and is left out. One whose unified stock
// raises Erro is logged under both ids and also left out, while the rest go on. The result can
// therefore be shorter than ListaVariacoes.
TListaEstoqueVariacoes TIntegracao::EstoquesVariacoes(
    const QSqlDatabase& pConexao, const TRegProd& vProd, const QString& pRotuloSaldo,
    const std::function<void(const TRegVariacoes&)>& pSemId) {
  TListaEstoqueVariacoes estoques;
  for (const TRegVariacoes& variacao : vProd.ListaVariacoes) {
    AddLogThread("Atualizar Estoque - Variacao: " + variacao.IdECommerce);
    if (variacao.IdECommerce.isEmpty()) {
      pSemId(variacao);
      continue;
    }
    try {
      const int qtde =
          QtdeInteira(QtdeEstoqueUnificado(pConexao, FProdEstoqueMov, variacao.IdProdItemEstoque,
                                           FGrupo, FPerfilIntegracao, vProd.IdECommerce));
      AddLogThread(pRotuloSaldo + QString::number(qtde));
      estoques.push_back({variacao.IdECommerce, variacao.IdProdItemEstoque, qtde});
    } catch (const Erro& e) {
      LogErro(TOperacaoLog::AtualizarEstoque, vProd.IdECommerce + " / " + variacao.IdECommerce,
              MessageOf(e));
    }
  }
  return estoques;
}

// Writes one fixed-format log block, with pLinhas following the product and standardisation lines.
void TIntegracao::BlocoEstoque(const TRegProd& vProd, const QStringList& pLinhas) {
  AddLogThread("");
  AddLogThread("Atualização de Estoque");
  AddLogThread("Produto    : " + vProd.CodProduto);
  AddLogThread("Padroniz.  : " + vProd.CodPadronizacao);
  for (const QString& linha : pLinhas) AddLogThread(linha);
}

void TIntegracao::BlocoVariacaoSemId(const TRegProd& vProd, const TRegVariacoes& pVariacao) {
  BlocoEstoque(vProd, {"ID Estoque : " + QString::number(pVariacao.IdProdItemEstoque),
                       "Erro       : IDEcommerce da Variação não encontrado."});
}

// Logs the header, then fetches the marketplace token. Only an Erro from that call becomes false;
// any other exception passes through.
bool TIntegracao::IniciarPublicacao(const QString& pCabecalho) {
  AddLogThread(pCabecalho);
  try {
    Marketplace().Token();
    return true;
  } catch (const Erro&) {
    return false;
  }
}

// Returns nothing when the request itself throws (logged here) or when the body is not a JSON
// object (logged by RespostaEstoque). A refusal inside a valid reply is left to EstoqueAceito.
std::optional<TMarketplaceGateway::TRespostaEstoque> TMarketplaceGateway::PostarEstoque(
    QByteArray pCorpo, const QString& pMarketplace, const QString& pIdentificador) {
  TRespostaEstoque resposta;
  try {
    resposta.Resp = e_.HttpRequestAPI(THttpRequestMethod::hmPost,
                                      e_.getURLParamsAPI("produto/atualizar_estoque"), pCorpo);
  } catch (const std::exception& e) {
    e_.LogErro(TOperacaoLog::AtualizarEstoque, pIdentificador,
               "Falha ao enviar o estoque: " + MessageOf(e));
    return std::nullopt;
  }
  auto json = e_.RespostaEstoque(resposta.Resp, pMarketplace, pIdentificador);
  if (!json) return std::nullopt;
  resposta.Json = std::move(*json);
  return resposta;
}

std::optional<ordered_json> TIntegracao::RespostaEstoque(const THttpResp& resp,
                                                         const QString& pMarketplace,
                                                         const QString& pIdentificador) {
  ordered_json resposta;
  try {
    // A body that fails to parse leaves resposta null, so it reaches the same log as an array or
    // scalar reply. Only the first 200 characters of the body are logged.
    resposta = ParseJson(resp.RespStr);
  } catch (const Erro&) {
  }
  if (resposta.is_object()) return resposta;
  LogErro(TOperacaoLog::AtualizarEstoque, pIdentificador,
          QStringLiteral("Resposta inválida %1 (HTTP %2): %3")
              .arg(pMarketplace)
              .arg(resp.StatusCode)
              .arg(resp.RespStr.left(200)));
  return std::nullopt;
}

bool TMarketplaceGateway::EstoqueAceito(int pIntegrador, const TRespostaEstoque& pResposta,
                                        const TRegProd& vProd) {
  const THttpResp& resp = pResposta.Resp;
  const TEnvelope envelope = LerEnvelope(pIntegrador, pResposta.Json);
  // Both conditions must hold, so an accepted envelope with a 4xx or 5xx status still counts as
  // refused. The envelope's own error takes precedence over the built message, which names Shein
  // for that integrator and TikTok Shop for any other.
  if (envelope.Aceito && resp.StatusCode < 400) return true;
  const QString erro = !envelope.Erro.isEmpty()
                           ? envelope.Erro
                           : QStringLiteral("%1 recusou o estoque (HTTP %2): %3")
                                 .arg(pIntegrador == itShein ? QStringLiteral("Shein")
                                                             : QStringLiteral("TikTok Shop"))
                                 .arg(resp.StatusCode)
                                 .arg(resp.RespStr.left(200));
  e_.AddLogThread("");
  e_.AddLogThread("Atualização de Estoque");
  e_.AddLogThread("Produto    : " + vProd.SKU);
  e_.AddLogThread("Resposta   : ");
  e_.AddLogThread("Cód. Status: ");
  e_.AddLogThread("Cód. Erro  : ");
  e_.AddLogThread("Erro       : " + erro);
  e_.AddLog(TOperacaoLog::AtualizarEstoque, vProd.CodProduto + " / " + vProd.CodPadronizacao,
            TTipoLog::Erro, erro);
  return false;
}

void TIntegracao::RegistrarPublicados(const QSqlDatabase& pConexao, int pIdLog,
                                      const TListaEstoqueVariacoes& pAceitos) {
  // Writes only the accepted variations, each with the quantity published, under the batch's log
  // id.
  for (const TEstoqueVariacao& aceito : pAceitos)
    InsereItensLogAtualizacaoEstoque(pIdLog, aceito.IdProdItemEstoque, aceito.Qtde,
                                     FPerfilIntegracao, pConexao);
}

void TIntegracao::AdicionarProdutoLista(const QSqlDatabase& pConexao, TListaRegProd& pLista,
                                        const QString& pModelID) {
  // A model id that matches no sold listing in the profile adds nothing.
  const auto anuncio = VariacaoVendida(pConexao, FPerfilIntegracao, pModelID);
  if (!anuncio) return;
  const TRegVariacoes variacao{anuncio->CodVariacaoEcommerce, anuncio->IdProdItemEstoque};
  // Products are grouped by product code and standardisation, and a variation already under its
  // product is not added twice.
  for (TRegProd& prod : pLista) {
    if (prod.CodProduto != anuncio->Produto || prod.CodPadronizacao != anuncio->Padronizacao)
      continue;
    for (const TRegVariacoes& v : prod.ListaVariacoes)
      if (v.IdECommerce == variacao.IdECommerce) return;
    prod.ListaVariacoes.push_back(variacao);
    return;
  }
  TRegProd prod;
  prod.CodProduto = anuncio->Produto;
  prod.CodPadronizacao = anuncio->Padronizacao;
  prod.ListaVariacoes.push_back(variacao);
  pLista.push_back(prod);
}

void TIntegracao::PreencheListaAtualizar(const QSqlDatabase& pConexao,
                                         const TListaRegProd& pListaOrig,
                                         TListaRegProd& pListaAtualizar) {
  // Turns the sold stock items into the listings to update in the current profile. Every listing
  // variation of each stock item is gathered under its marketplace product id, so a stock item
  // sold in two listings updates both. Within one product, each stock item appears only once.
  for (const TRegProd& origem : pListaOrig) {
    for (const TRegVariacoes& vendida : origem.ListaVariacoes) {
      for (const TVariacaoAnuncio& linha :
           VariacoesDoItem(pConexao, FPerfilIntegracao, vendida.IdProdItemEstoque)) {
        auto anuncio = std::find_if(
            pListaAtualizar.begin(), pListaAtualizar.end(),
            [&](const TRegProd& p) { return p.IdECommerce == linha.CodProdutoEcommerce; });
        if (anuncio == pListaAtualizar.end()) {
          TRegProd novo;
          novo.IdECommerce = linha.CodProdutoEcommerce;
          pListaAtualizar.push_back(novo);
          // The iterator is looked up again on every pass, so later push_backs onto
          // pListaAtualizar cannot leave it stale.
          anuncio = std::prev(pListaAtualizar.end());
        }
        TListaRegVariacoes& variacoes = anuncio->ListaVariacoes;
        const bool presente = std::any_of(
            variacoes.begin(), variacoes.end(),
            [&](const TRegVariacoes& v) { return v.IdProdItemEstoque == linha.IdProdItemEstoque; });
        if (!presente) variacoes.push_back({linha.CodVariacaoEcommerce, linha.IdProdItemEstoque});
      }
    }
  }
}

void TIntegracao::AtualizarEstoqueGrupo(const QStringList& pVariacoes, const QString& pOrigem,
                                        const QString& pIdentificador) {
  const int perfil = FPerfilIntegracao;
  // Any failure, whether building the list or publishing, keeps the variations pending for the
  // profile current at entry. They merge with any already pending, without duplicates, and the
  // latest origin replaces the earlier one.
  try {
    TListaRegProd lista;
    for (const QString& variacao : pVariacoes) AdicionarProdutoLista(FConnection, lista, variacao);
    AtualizarEstoqueUnificado(FConnection, lista, pOrigem);
  } catch (const std::exception& e) {
    // The orders are committed; only their stock is not published yet.
    LogErro(TOperacaoLog::AtualizarEstoque, pIdentificador,
            "A publicação do estoque vendido falhou e será refeita na próxima execução: " +
                MessageOf(e));
    TEstoquePendente& pendente = FEstoquePendente[perfil];
    pendente.Origem = pOrigem;
    for (const QString& variacao : pVariacoes)
      if (!pendente.Variacoes.contains(variacao)) pendente.Variacoes << variacao;
  }
}

// The entry is copied and erased before the retry, so a retry that fails again is stored afresh by
// AtualizarEstoqueGrupo rather than piling onto the one being retried.
void TIntegracao::PublicarEstoquePendente() {
  const auto pendente = FEstoquePendente.find(FPerfilIntegracao);
  if (pendente == FEstoquePendente.end()) return;
  const TEstoquePendente publicar = pendente->second;
  FEstoquePendente.erase(pendente);
  AddLogThread("Publicação de estoque pendente: " + publicar.Variacoes.join(','));
  AtualizarEstoqueGrupo(publicar.Variacoes, publicar.Origem);
}

void TIntegracao::AtualizarEstoqueUnificado(const QSqlDatabase& pConexao,
                                            const TListaRegProd& pLista, const QString& pFuncao) {
  // The log row is inserted before the empty check, so even an empty batch leaves a log row.
  const int idLog = InsereLogAtualizacaoEstoque(FGrupo, pFuncao, pConexao);
  if (pLista.empty()) return;

  // Each profile selected finds its own tokens (SetPerfilIntegracao).
  const int lembrado = FPerfilIntegracao;
  const TListaPerfis perfis = FListaPerfisGrupo;  // selecting a profile may reload the list
  try {
    for (const TPerfil& perfil : perfis) {
      AddLogThread("");
      AddLogThread("Perfil: " + perfil.Descricao);
      // FPerfilIntegracao now names this profile, and PreencheListaAtualizar reads its listings.
      SetPerfilIntegracao(perfil.Codigo);
      TListaRegProd atualizar;
      PreencheListaAtualizar(pConexao, pLista, atualizar);
      for (const TRegProd& prod : atualizar)
        if (!prod.ListaVariacoes.empty()) AtualizarEstoqueECommerce(pConexao, prod, idLog);
    }
  } catch (...) {
    // The profile of entry is restored on both exits, so a caller such as AtualizarEstoqueGrupo
    // still sees its own profile when it records a failure.
    SetPerfilIntegracao(lembrado);
    throw;
  }
  SetPerfilIntegracao(lembrado);
}

}  // namespace norvik
