/*
 * Finds stock items in PROD_ITEM_ESTOQUE, with their product's brand and size grid, through the
 * caller's TComandosErp. It tries the profile's variation mapping in E_PRODUTOS_VARIACOES first
 * and then the SKU. TextoSkuInvalido builds the message for an item that neither finds.
 */
#include "erp/item_estoque.h"

namespace norvik {

std::optional<TItemEstoque> BuscaProdutoItemEstoque(TComandosErp& pComandos, const QString& pSku,
                                                    int pId) {
  const QString inicio = QStringLiteral(
      "SELECT PI.*, P.MARCA_PR, P.TAMANHO_PR\n"
      "FROM PROD_ITEM_ESTOQUE PI\n"
      "INNER JOIN PRODUTO P ON P.COD_PR = PI.PROD_PI\n");
  // An id of 1 or more selects by ID_PI and ignores pSku; zero or a negative id selects by
  // CODIGO_PI.
  QSqlQuery& query =
      pId >= 1 ? pComandos.Exec(inicio + "WHERE PI.ID_PI = :CODIGO", {{":CODIGO", pId}})
               : pComandos.Exec(inicio + "WHERE PI.CODIGO_PI = :CODIGO", {{":CODIGO", pSku}});
  // Only the first matching row is read; no row gives nothing.
  if (!query.next()) return std::nullopt;
  TItemEstoque item;
  item.Id = query.value("ID_PI").toInt();
  item.Codigo = query.value("CODIGO_PI").toString();
  item.Prod = query.value("PROD_PI").toString();
  item.Padron = query.value("PADRON_PI").toString();
  item.Tamanho = query.value("TAMANHO_PI").toString();
  item.Marca = query.value("MARCA_PR").toString();
  item.TamanhoProduto = query.value("TAMANHO_PR").toString();
  query.finish();
  return item;
}

int getIdProdItemEstoqueVariacao(TComandosErp& pComandos, int pPerfil, const QString& pVariacao) {
  // An empty code returns -1 without querying.
  if (pVariacao.isEmpty()) return -1;
  QSqlQuery& query =
      pComandos.Exec(QStringLiteral("SELECT ID_PV, ID_PROD_ITEM_ESTOQUE_PV, E.PROD_PI, "
                                    "E.PADRON_PI, E.TAMANHO_PI\n"
                                    "FROM E_PRODUTOS_VARIACOES V\n"
                                    "INNER JOIN E_PRODUTOS P ON P.ID_EP = V.ID_E_PRODUTOS_PV\n"
                                    "INNER JOIN PROD_ITEM_ESTOQUE E ON E.ID_PI = "
                                    "V.ID_PROD_ITEM_ESTOQUE_PV\n"
                                    "WHERE P.ID_PERFIL_INTEGRACAO_EP = :PERFIL\n"
                                    "AND V.COD_VARIACAO_ECOMMERCE_PV = :VARIACAO"),
                     {{":PERFIL", pPerfil}, {":VARIACAO", pVariacao}});
  const int id = query.next() ? query.value("ID_PROD_ITEM_ESTOQUE_PV").toInt() : -1;
  query.finish();
  return id;
}

std::optional<TItemEstoque> EncontrouProdItemEstoque(TComandosErp& pComandos, int pPerfil,
                                                     const QString& pVariacao,
                                                     const QString& pSku) {
  // The id picks the path. 0 ends the search with nothing and never tries the SKU. 1 or more reads
  // that item and falls back to the SKU when the row is missing. -1 goes straight to the SKU.
  // Example: a mapping to 42 with no PROD_ITEM_ESTOQUE row 42 resolves by SKU.
  const int id = getIdProdItemEstoqueVariacao(pComandos, pPerfil, pVariacao);
  if (id == 0) return std::nullopt;
  if (id >= 1)
    if (auto item = BuscaProdutoItemEstoque(pComandos, pSku, id)) return item;
  return BuscaProdutoItemEstoque(pComandos, pSku, -1);
}

QString TextoSkuInvalido(const QString& pSku, const QString& pVariacao) {
  // The variation clauses appear only when there is a variation. An empty SKU gives " Item sem
  // SKU" in place of the quoted code.
  const bool comVariacao = !pVariacao.isEmpty();
  QString texto = QStringLiteral("Erro ao importar o pedido. Item com SKU inválido.");
  texto += pSku.isEmpty() ? QStringLiteral(" Item sem SKU") : " SKU \"" + pSku + "\"";
  if (comVariacao) texto += ", variação \"" + pVariacao + "\"";
  texto += QStringLiteral(": nenhum item de estoque do ERP tem esse código");
  if (comVariacao) texto += QStringLiteral(" e a variação não está vinculada a um item de estoque");
  texto += QStringLiteral(". Cadastre o SKU no ERP");
  if (comVariacao)
    texto +=
        QStringLiteral(" ou vincule a variação ao item de estoque nos produtos do marketplace");
  return texto + '.';
}

}  // namespace norvik
