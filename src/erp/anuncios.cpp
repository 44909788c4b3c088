/*
 * Reads the profile's listings and their variations, and writes a listing's marketplace status.
 * The two readers run the same join of listings to variations, filtered to NORMAL listings whose
 * variation points at a stock item, ordered by ID_EP. Both map rows through Ler. The status update
 * first reads the listing, then writes by its ID_EP only when the status differs.
 */
#include "erp/anuncios.h"

#include "common/sql.h"

namespace norvik {
namespace {
// Fills only the three fields both selects return; Produto and Padronizacao stay empty unless the
// caller sets them, as VariacaoVendida does.
TVariacaoAnuncio Ler(const QSqlQuery& q) {
  TVariacaoAnuncio v;
  v.CodProdutoEcommerce = TextOf(q, "COD_PRODUTO_EP");
  v.CodVariacaoEcommerce = TextOf(q, "COD_VARIACAO_ECOMMERCE_PV");
  v.IdProdItemEstoque = IntOf(q, "ID_PROD_ITEM_ESTOQUE_PV");
  return v;
}
}  // namespace

std::optional<TVariacaoAnuncio> VariacaoVendida(const QSqlDatabase& pConexao, int pPerfil,
                                                const QString& pCodVariacao) {
  QSqlQuery q = ExecSql(pConexao,
                        "SELECT P.ID_EP, P.COD_PRODUTO_EP, P.PRODUTO_EP, P.PADRONIZ_EP, "
                        "V.COD_VARIACAO_ECOMMERCE_PV, V.ID_PROD_ITEM_ESTOQUE_PV\n"
                        "FROM E_PRODUTOS P\n"
                        "INNER JOIN E_PRODUTOS_VARIACOES V ON V.ID_E_PRODUTOS_PV = P.ID_EP\n"
                        "WHERE P.STATUS_ECOMMERCE_EP = 'NORMAL' \n"
                        "AND V.ID_PROD_ITEM_ESTOQUE_PV > 0\n"
                        "AND P.ID_PERFIL_INTEGRACAO_EP = :PERFIL\n"
                        "AND V.COD_VARIACAO_ECOMMERCE_PV = :VARIACAO\n"
                        "ORDER BY P.ID_EP",
                        {{":PERFIL", pPerfil}, {":VARIACAO", pCodVariacao}});
  // Only the first row counts: when several listings of the profile carry the same variation code,
  // the lowest ID_EP wins. No row gives nullopt.
  if (!q.next()) return std::nullopt;
  TVariacaoAnuncio v = Ler(q);
  v.Produto = TextOf(q, "PRODUTO_EP");
  v.Padronizacao = TextOf(q, "PADRONIZ_EP");
  return v;
}

std::vector<TVariacaoAnuncio> VariacoesDoItem(const QSqlDatabase& pConexao, int pPerfil,
                                              int pIdProdItemEstoque) {
  QSqlQuery q = ExecSql(pConexao,
                        "SELECT P.ID_EP, P.COD_PRODUTO_EP, V.COD_VARIACAO_ECOMMERCE_PV, "
                        "V.ID_PROD_ITEM_ESTOQUE_PV, E.PROD_PI, E.PADRON_PI, E.TAMANHO_PI\n"
                        "FROM E_PRODUTOS P\n"
                        "INNER JOIN E_PRODUTOS_VARIACOES V ON V.ID_E_PRODUTOS_PV = P.ID_EP\n"
                        "INNER JOIN PROD_ITEM_ESTOQUE E ON E.ID_PI = V.ID_PROD_ITEM_ESTOQUE_PV\n"
                        "WHERE P.STATUS_ECOMMERCE_EP = 'NORMAL' \n"
                        "AND V.ID_PROD_ITEM_ESTOQUE_PV > 0\n"
                        "AND P.ID_PERFIL_INTEGRACAO_EP = :PERFIL\n"
                        "AND E.ID_PI = :ITEM\n"
                        "ORDER BY P.ID_EP",
                        {{":PERFIL", pPerfil}, {":ITEM", pIdProdItemEstoque}});
  // Empty when the item has no NORMAL listing variation under the profile; each element leaves
  // Produto and Padronizacao empty.
  std::vector<TVariacaoAnuncio> linhas;
  while (q.next()) linhas.push_back(Ler(q));
  return linhas;
}

bool AtualizarStatusAnuncio(const QSqlDatabase& pConexao, int pPerfil, const QString& pIdEcommerce,
                            const QString& pStatus) {
  QSqlQuery q = ExecSql(pConexao,
                        "select * from E_PRODUTOS where COD_PRODUTO_EP = :IDECOMM and "
                        "ID_PERFIL_INTEGRACAO_EP = :PERFIL",
                        {{":IDECOMM", pIdEcommerce}, {":PERFIL", pPerfil}});
  // No listing, or a stored status equal to pStatus (for example "NORMAL" against "NORMAL"),
  // returns false without writing.
  if (!q.next() || TextOf(q, "STATUS_ECOMMERCE_EP") == pStatus) return false;
  const int id = IntOf(q, "ID_EP");
  // The select is finished before the UPDATE runs on the same connection, since only ID_EP is
  // still needed.
  q.finish();
  // Updating by ID_EP changes only the first row read, even when other rows of the profile share
  // the listing id.
  ExecSql(pConexao, "UPDATE E_PRODUTOS SET STATUS_ECOMMERCE_EP = :STATUS WHERE ID_EP = :ID",
          {{":STATUS", pStatus}, {":ID", id}});
  return true;
}

}  // namespace norvik
