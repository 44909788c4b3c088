// Unified stock publishing shared by the marketplaces: the changed-product
// list of a batch, the update list of one profile and the pass over the
// profiles of the group.
#include <algorithm>
#include <iterator>

#include "erp/anuncios.h"
#include "erp/log_estoque.h"
#include "integration/integracao.h"

namespace norvik {

void TIntegracao::AdicionarProdutoLista(const QSqlDatabase& pConexao, TListaRegProd& pLista,
                                        const QString& pModelID) {
  const auto anuncio = VariacaoVendida(pConexao, FPerfilIntegracao, pModelID);
  if (!anuncio) return;
  const TRegVariacoes variacao{anuncio->CodVariacaoEcommerce, anuncio->IdProdItemEstoque};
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

TIntegracao::TTokensPerfil TIntegracao::TokensPerfil() const {
  return {FAccessToken, FAccessTokenNorvik, FExpiresAccessTokenNorvik, FExpiresTokenShopee,
          FExpiresTokenML};
}

void TIntegracao::RestaurarTokens(const TTokensPerfil& pTokens) {
  FAccessToken = pTokens.AccessToken;
  FAccessTokenNorvik = pTokens.AccessTokenNorvik;
  FExpiresAccessTokenNorvik = pTokens.ExpiresNorvik;
  FExpiresTokenShopee = pTokens.ExpiresShopee;
  FExpiresTokenML = pTokens.ExpiresML;
}

void TIntegracao::AtualizarEstoqueGrupo(const QStringList& pVariacoes, const QString& pOrigem) {
  TListaRegProd lista;
  for (const QString& variacao : pVariacoes) AdicionarProdutoLista(FConnection, lista, variacao);
  AtualizarEstoqueUnificado(FConnection, lista, pOrigem);
}

void TIntegracao::AtualizarEstoqueUnificado(const QSqlDatabase& pConexao,
                                            const TListaRegProd& pLista, const QString& pFuncao) {
  const int idLog = InsereLogAtualizacaoEstoque(FGrupo, pFuncao, pConexao);
  if (pLista.empty()) return;

  // Selecting a profile forgets the tokens of the one before; the pass keeps
  // each profile's tokens and gives them back when it returns to it (the
  // token operations renew them once they expire).
  auto selecionar = [&](int perfil) {
    FTokensPerfis[FPerfilIntegracao] = TokensPerfil();
    SetPerfilIntegracao(perfil);
    if (const auto guardados = FTokensPerfis.find(perfil); guardados != FTokensPerfis.end())
      RestaurarTokens(guardados->second);
  };
  const int lembrado = FPerfilIntegracao;
  const TListaPerfis perfis = FListaPerfisGrupo;  // selecting a profile may reload the list
  try {
    for (const TPerfil& perfil : perfis) {
      AddLogThread("");
      AddLogThread("Perfil: " + perfil.Descricao);
      selecionar(perfil.Codigo);
      TListaRegProd atualizar;
      PreencheListaAtualizar(pConexao, pLista, atualizar);
      for (const TRegProd& prod : atualizar)
        if (!prod.ListaVariacoes.empty()) AtualizarEstoqueECommerce(pConexao, prod, idLog);
    }
  } catch (...) {
    selecionar(lembrado);
    throw;
  }
  selecionar(lembrado);
}

}  // namespace norvik
