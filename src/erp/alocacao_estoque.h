#pragma once
// Where the quantity of a sold item comes from: reservation orders ("EPE")
// first, then stock output, written as output rows of PROD_ESTOQUE_MOV from
// balances or by consuming entry documents first in, first out. Kits leave
// stock as their components. Everything runs in the caller's transaction.

#include <QString>
#include <QStringList>
#include <vector>

#include "erp/comandos_erp.h"
#include "erp/item_estoque.h"
#include "erp/perfil_pedido.h"

namespace norvik {

// One element of an allocation; each becomes one sales order line.
struct TItemOrigem {
  QString Pedido;      // reservation order, empty for stock output
  QString Item;        // line of that reservation order
  int CodEstoque = 0;  // reservation's stock source, entry document consumed, or 0
  double Qtde = 0;
  QString NorvikIdEComm;  // marketplace variation code of the sold item
  // Movement mode, kits: each component quantity no entry document covered,
  // for the order's log (that quantity leaves no output row).
  QStringList Faltas;
};
using TListaItemOrigem = std::vector<TItemOrigem>;

// A reserved size row (QTPED_IT > 0) of the profile, or of the profile
// group when stock is unified, for the stock item's product,
// standardisation and size.
struct TReservaItem {
  QString Pedido, Item;
  double Qtde = 0;
  int CodEstoque = 0;
};
std::vector<TReservaItem> VerificaItensReservados(TComandosErp& pComandos,
                                                  const TPerfilPedido& pPerfil,
                                                  const TItemEstoque& pItem);

// Reservations first, in the order the database returns them; the rest
// (truncated to whole units) from stock output.
TListaItemOrigem AllocateStagedItem(TComandosErp& pComandos, const TPerfilPedido& pPerfil,
                                    double pQtde, const TItemEstoque& pItem,
                                    const QString& pVariacao, const QString& pNumPedido);

// Moves pQtde out of a reservation line: the line's MULTGRADE_IT and every
// size row of the line are reduced. Raises, leaving the rollback to the
// caller, when one of them holds less than pQtde (an ERP user took it
// meanwhile): the order is converted on the next pass from fresh figures.
void AbaterReserva(TComandosErp& pComandos, const QString& pPedido, double pQtde,
                   const QString& pItem);

// Stock output in the profile's mode.
void MovimentacaoEstoque(TComandosErp& pComandos, const TPerfilPedido& pPerfil, int pQtde,
                         TListaItemOrigem& pLista, const QString& pVariacao,
                         const QString& pTamanho, const QString& pMarca, const QString& pPadron,
                         const QString& pProd, const QString& pNumPedido, int pCodEstoque);

// Output rows of one quantity (one per kit component) and one element.
void InserirMovEstoque(TComandosErp& pComandos, const TPerfilPedido& pPerfil, int pQtde,
                       TListaItemOrigem& pLista, const QString& pVariacao, const QString& pTamanho,
                       const QString& pMarca, const QString& pPadron, const QString& pProd,
                       const QString& pNumPedido, int pCodEstoque);

// Movement mode: consumes entry documents oldest first, one element per
// document; what no document covers becomes an element with stock code 0
// and no output row. A kit's components each consume their own documents
// for the whole quantity and the kit gives one element, with what no document
// covered for each component in its Faltas. A pending quantity
// that would go below zero (an ERP user took it meanwhile) raises, so the
// order is converted on the next pass from fresh figures.
void SaidaPorDocumento(TComandosErp& pComandos, const TPerfilPedido& pPerfil,
                       const QString& pNumPedido, TListaItemOrigem& pLista, int pQtde,
                       const QString& pVariacao, const QString& pTamanho, const QString& pMarca,
                       const QString& pPadron, const QString& pProd);

}  // namespace norvik
