/*
 * Stages the items of a marketplace order in E_PEDIDOS_ITENS and reads them back. The writes go
 * through the caller's TComandosErp; the read and the item-id update run on the connection they
 * are given. RestagiarItens clears an order's items so that EstagiarItem can insert them anew.
 */
#include "erp/itens_estagiados.h"

#include "common/dataset.h"
#include "common/sql.h"

namespace norvik {

int EstagiarItem(TComandosErp& c, const TItemEstagiado& item) {
  // The id is drawn before the insert and returned, so the caller can later address this line, for
  // example with MarcarItemSkuInvalido.
  const int id = c.Valor("select gen_id(ID_E_PEDIDOS_ITENS, 1) from RDB$DATABASE").toInt();
  c.Exec(
      "INSERT INTO E_PEDIDOS_ITENS (ID_PI, ID_PEDIDOS_PI, COD_PRODUTO_PI, SKU_PI, "
      "COD_VARIACAO_PI, ITEM_ID_PI, SITUACAO_PI, QTDE_PI, PRECO_PI, PRECO_ORIGINAL_PI, "
      "STATUS_PI) VALUES (:IDPI, :ID, :COD, :SKU, :VAR, :ITEM, :SITUACAO, :QTDE, :PRECO, "
      ":ORIGINAL, :STATUS)",
      {{":IDPI", id},
       {":ID", item.IdPedido},
       {":COD", item.CodProduto},
       {":SKU", item.Sku},
       {":VAR", item.CodVariacao},
       {":ITEM", item.ItemId},
       {":SITUACAO", item.Situacao},
       {":QTDE", item.Qtde},
       {":PRECO", item.Preco},
       {":ORIGINAL", item.PrecoOriginal},
       {":STATUS", item.Status}});
  return id;
}

void RestagiarItens(TComandosErp& c, int idPedido) {
  c.Exec("DELETE FROM E_PEDIDOS_ITENS WHERE ID_PEDIDOS_PI = :ID", {{":ID", idPedido}});
}

// Sets both the readable situation and the status code 'I'.
void MarcarItemSkuInvalido(TComandosErp& c, int idItem) {
  c.Exec(QStringLiteral("UPDATE E_PEDIDOS_ITENS SET SITUACAO_PI = 'SKU INVALIDO', STATUS_PI = 'I' "
                        "WHERE ID_PI = :ID"),
         {{":ID", idItem}});
}

std::vector<TItemLido> ItensEstagiados(const QSqlDatabase& pConexao, int idPedido) {
  TDataSet staged;
  staged.Open(
      pConexao,
      "SELECT ID_PI, COD_PRODUTO_PI, SKU_PI, COD_VARIACAO_PI, QTDE_PI, PRECO_PI, PRECO_ORIGINAL_PI "
      "FROM E_PEDIDOS_ITENS WHERE ID_PEDIDOS_PI = :ID ORDER BY ID_PI",
      {{":ID", idPedido}});
  std::vector<TItemLido> itens;
  // Lines come back ordered by ID_PI with their text columns trimmed; an order without items gives
  // an empty vector.
  for (int i = 0; i < staged.RecordCount(); ++i) {
    TItemLido item;
    item.Id = staged.Value(i, "ID_PI").toInt();
    item.CodProduto = staged.Value(i, "COD_PRODUTO_PI").toString().trimmed();
    item.Sku = staged.Value(i, "SKU_PI").toString().trimmed();
    item.CodVariacao = staged.Value(i, "COD_VARIACAO_PI").toString().trimmed();
    item.Qtde = staged.Value(i, "QTDE_PI").toDouble();
    item.Preco = staged.Value(i, "PRECO_PI").toDouble();
    item.PrecoOriginal = staged.Value(i, "PRECO_ORIGINAL_PI").toDouble();
    itens.push_back(item);
  }
  return itens;
}

void AtualizarItemIdEstagiado(const QSqlDatabase& pConexao, int idPedido, const QString& goodsId,
                              const QString& sku, const QString& variacao,
                              const QString& itemIdAnterior) {
  // Only the order's lines whose SKU, variation and current ITEM_ID_PI all match get the new id.
  // No match changes nothing, and several matches all change.
  ExecSql(pConexao,
          "UPDATE E_PEDIDOS_ITENS I SET I.ITEM_ID_PI = :GOODS WHERE I.ID_PEDIDOS_PI "
          "= :ID AND I.SKU_PI = :SKU AND I.COD_VARIACAO_PI = :VAR AND I.ITEM_ID_PI = "
          ":SPU",
          {{":GOODS", goodsId},
           {":ID", idPedido},
           {":SKU", sku},
           {":VAR", variacao},
           {":SPU", itemIdAnterior}});
}

}  // namespace norvik
