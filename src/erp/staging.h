#pragma once
// The data module's operations on the staging tables of marketplace orders
// (E_PEDIDOS and its children). Marketplace values are bound; each runs on
// the connection it is given.

#include <QDateTime>
#include <QSqlDatabase>
#include <QString>

#include "common/dataset.h"

namespace norvik {

void AbrirEPedido(TDataSet& pQuery, const QSqlDatabase& pConexao, const QString& pNumPed,
                  int pPerfil);
void AbrirEPedidosItens(TDataSet& pQuery, const QSqlDatabase& pConexao, int IdEPedido, int pPerfil);
void AbrirEPedidosPagtoInfo(TDataSet& pQuery, const QSqlDatabase& pConexao, int IDEPedido,
                            int pPerfil);
// With an empty IdOrder, every member of the staged row.
void AbrirEPedidoOrders(TDataSet& pQuery, const QSqlDatabase& pConexao, int IdEPedido,
                        const QString& IdOrder);
// Adds the order id as a member of the staged row unless it already is one.
void AddEPedidoOrders(TDataSet& pQuery, const QSqlDatabase& pConexao, int IdEPedido,
                      const QString& IdOrder);
bool PedidoJaProcessado(const QSqlDatabase& pConexao, const QString& pNumPed, int pPerfil);
// Whether a staged order of the profile still awaits conversion.
bool PedidoECommerceSemPedVenda(const QSqlDatabase& pConexao, int PerfilIntegracao);
void AtualizaStatusPedidoEcommerce(const QSqlDatabase& pConexao, int pPerfil, int pPedido,
                                   const QString& pStatus);
// Moves the profile's listing checkpoint.
void AtuDataAlterPedido(const QSqlDatabase& pConexao, const QDateTime& DataAtu, int pPerfil);

}  // namespace norvik
