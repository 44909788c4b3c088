// The one writer of staged lines serves both the listing (InserirEPedido)
// and the gateway detail: each keeps the columns it stored before, and the
// lines read back in the order they were staged.
#include <gtest/gtest.h>

#include "support/banco_demo.h"
#include "erp/itens_estagiados.h"
#include "erp/staging.h"
#include "erp/transacao.h"

using namespace norvik;

namespace {

class LinhasEstagiadas : public test::BancoDemo {};

TEST_F(LinhasEstagiadas, ListingAndGatewayLinesKeepTheirColumnsAndIds) {
  TEPedido pedido;
  pedido.Id = 100;
  pedido.Integrador = 3;
  pedido.Perfil = 3;
  pedido.Numero = QStringLiteral("240725KQ3M8T1F");
  pedido.DataSinc = QDateTime(QDate(2024, 7, 25), QTime(14, 2, 11));
  pedido.Itens = {{"P1", QStringLiteral("SKU-1 "), QStringLiteral("V1"), 2, 10.5, 12},
                  {"P2", QVariant(), QVariant(), 1, 3, 3}};
  InserirEPedido(db_, pedido);

  std::vector<int> ids;
  {
    TTransacao tx(db_);
    TComandosErp c(db_);
    TItemEstagiado valido;
    valido.IdPedido = 100;
    valido.CodProduto = "P3";
    valido.Sku = QStringLiteral("SKU-3");
    valido.CodVariacao = QStringLiteral("V3");
    valido.ItemId = QStringLiteral("item-3");
    valido.Qtde = 1;
    valido.Preco = 7;
    valido.PrecoOriginal = 8;
    ids.push_back(EstagiarItem(c, valido));
    TItemEstagiado invalido = valido;
    invalido.Sku = QStringLiteral("NAO-EXISTE");
    invalido.Status = QStringLiteral("I");
    invalido.Situacao = QStringLiteral("SKU INVALIDO");
    ids.push_back(EstagiarItem(c, invalido));
    tx.Commit();
  }

  const QStringList linhas = Linhas(
      "SELECT ID_PI, COD_PRODUTO_PI, SKU_PI, COD_VARIACAO_PI, ITEM_ID_PI, QTDE_PI, "
      "PRECO_PI, PRECO_ORIGINAL_PI, STATUS_PI, SITUACAO_PI FROM E_PEDIDOS_ITENS WHERE "
      "ID_PEDIDOS_PI = 100 ORDER BY ID_PI");
  ASSERT_EQ(linhas.size(), 4);
  // A listing line has no line id and an empty (not NULL) remark.
  EXPECT_EQ(linhas[0].section('|', 1), "P1|SKU-1|V1|null|2|10.5|12|A|");
  EXPECT_EQ(linhas[1].section('|', 1), "P2|null|null|null|1|3|3|A|");
  // A gateway line keeps its line id; a valid one has an empty remark, as a listing line.
  EXPECT_EQ(linhas[2], QString::number(ids[0]) + "|P3|SKU-3|V3|item-3|1|7|8|A|");
  EXPECT_EQ(linhas[3], QString::number(ids[1]) + "|P3|NAO-EXISTE|V3|item-3|1|7|8|I|SKU INVALIDO");
  // Every line takes the next value of the one generator.
  const int primeiro = linhas[0].section('|', 0, 0).toInt();
  EXPECT_EQ(linhas[1].section('|', 0, 0).toInt(), primeiro + 1);
  EXPECT_EQ(ids[0], primeiro + 2);
  EXPECT_EQ(ids[1], primeiro + 3);

  const std::vector<TItemLido> lidos = norvik::ItensEstagiados(db_, 100);
  ASSERT_EQ(lidos.size(), 4u);
  EXPECT_EQ(lidos[0].Id, primeiro);
  EXPECT_EQ(lidos[0].Sku, "SKU-1");  // trimmed
  EXPECT_DOUBLE_EQ(lidos[0].Qtde, 2);
  EXPECT_DOUBLE_EQ(lidos[0].Preco, 10.5);
  EXPECT_DOUBLE_EQ(lidos[0].PrecoOriginal, 12);
  EXPECT_EQ(lidos[3].Id, ids[1]);

  {
    TTransacao tx(db_);
    TComandosErp c(db_);
    RestagiarItens(c, 100);
    tx.Commit();
  }
  EXPECT_TRUE(norvik::ItensEstagiados(db_, 100).empty());
}

}  // namespace
