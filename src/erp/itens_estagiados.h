#pragma once
// The lines of a staged order (E_PEDIDOS_ITENS): the one writer of the table,
// the clearing before a detail stages them again and their reading back.
// Each runs inside the caller's transaction.

#include <QSqlDatabase>
#include <QString>
#include <QVariant>
#include <vector>

#include "erp/comandos_erp.h"

namespace norvik {

// A line to stage; a null QVariant or QString writes what it held before the
// writers were one: NULL for the optional texts.
struct TItemEstagiado {
  int IdPedido = 0;  // E_PEDIDOS.ID_PE
  QString CodProduto;
  QVariant Sku;
  QVariant CodVariacao;
  QVariant ItemId;  // the marketplace's own line id; NULL when it has none
  double Qtde = 0;
  double Preco = 0;
  double PrecoOriginal = 0;
  QString Status = QStringLiteral("A");  // "I" for a line with an unknown SKU
  QString Situacao;                      // e.g. "SKU INVALIDO"
};

// Stages the line under a new ID_PI from the generator ID_E_PEDIDOS_ITENS and
// returns that id.
int EstagiarItem(TComandosErp& c, const TItemEstagiado& item);

// Removes every staged line of the order, before its detail stages them anew.
void RestagiarItens(TComandosErp& c, int idPedido);

// Marks the staged line as one whose SKU no stock item has: "SKU INVALIDO", status "I".
void MarcarItemSkuInvalido(TComandosErp& c, int idItem);

// A staged line as the conversion reads it back; texts trimmed.
struct TItemLido {
  int Id = 0;
  QString CodProduto;
  QString Sku;
  QString CodVariacao;
  double Qtde = 0;
  double Preco = 0;
  double PrecoOriginal = 0;
};
// The staged lines of the order in the order they were staged.
std::vector<TItemLido> ItensEstagiados(const QSqlDatabase& pConexao, int idPedido);

// Replaces the line id a listing stored (the product name) with the
// marketplace's goods id, for the line of the given SKU and variation.
void AtualizarItemIdEstagiado(const QSqlDatabase& pConexao, int idPedido, const QString& goodsId,
                              const QString& sku, const QString& variacao,
                              const QString& itemIdAnterior);

}  // namespace norvik
