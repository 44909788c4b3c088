#include "erp/staging.h"

#include <QSqlQuery>

#include "common/sql.h"

namespace norvik {

void AbrirEPedido(TDataSet& pQuery, const QSqlDatabase& pConexao, const QString& pNumPed,
                  int pPerfil) {
  pQuery.Open(pConexao,
              "SELECT * FROM E_PEDIDOS WHERE ID_PERFIL_INTEGRACAO_PE = :PERFIL AND NUM_PEDIDO_PE = "
              ":NUMPED",
              {{":PERFIL", pPerfil}, {":NUMPED", pNumPed}});
}

void AbrirEPedidosItens(TDataSet& pQuery, const QSqlDatabase& pConexao, int IdEPedido,
                        int pPerfil) {
  pQuery.Open(pConexao,
              "SELECT I.* FROM E_PEDIDOS_ITENS I inner join E_PEDIDOS P on I.ID_PEDIDOS_PI = "
              "P.ID_PE  where ID_PERFIL_INTEGRACAO_PE = :PERFIL and ID_PE = :ID",
              {{":PERFIL", pPerfil}, {":ID", IdEPedido}});
}

void AbrirEPedidosPagtoInfo(TDataSet& pQuery, const QSqlDatabase& pConexao, int IDEPedido,
                            int pPerfil) {
  pQuery.Open(
      pConexao,
      "SELECT IP.* from E_PEDIDOS_INFO_PAGAMENTO IP inner join E_PEDIDOS P on "
      "IP.ID_E_PEDIDOS_IP = P.ID_PE  where ID_PERFIL_INTEGRACAO_PE = :PERFIL and ID_PE = :ID",
      {{":PERFIL", pPerfil}, {":ID", IDEPedido}});
}

void AbrirEPedidoOrders(TDataSet& pQuery, const QSqlDatabase& pConexao, int IdEPedido,
                        const QString& IdOrder) {
  if (IdOrder.isEmpty())
    pQuery.Open(pConexao, "select * from E_PEDIDOS_ORDERS where ID_E_PEDIDOS_PD = :ID",
                {{":ID", IdEPedido}});
  else
    pQuery.Open(
        pConexao,
        "select * from E_PEDIDOS_ORDERS where ID_E_PEDIDOS_PD = :ID\nand ID_ORDER_PD = :ORDEM",
        {{":ID", IdEPedido}, {":ORDEM", IdOrder}});
}

void AddEPedidoOrders(TDataSet& pQuery, const QSqlDatabase& pConexao, int IdEPedido,
                      const QString& IdOrder) {
  AbrirEPedidoOrders(pQuery, pConexao, IdEPedido, IdOrder);
  if (!pQuery.IsEmpty()) return;
  ExecSql(pConexao,
          "INSERT INTO E_PEDIDOS_ORDERS (ID_PD, ID_E_PEDIDOS_PD, ID_ORDER_PD) VALUES (0, :ID, "
          ":ORDEM)",
          {{":ID", IdEPedido}, {":ORDEM", IdOrder}});
}

bool PedidoJaProcessado(const QSqlDatabase& pConexao, const QString& pNumPed, int pPerfil) {
  QSqlQuery q = ExecSql(pConexao,
                        "SELECT ID_PE FROM E_PEDIDOS where ID_PERFIL_INTEGRACAO_PE = :PERFIL and "
                        "NUM_PEDIDO_PE = :NUMPED",
                        {{":PERFIL", pPerfil}, {":NUMPED", pNumPed}});
  return q.next();
}

bool PedidoECommerceSemPedVenda(const QSqlDatabase& pConexao, int PerfilIntegracao) {
  QSqlQuery q = ExecSql(pConexao,
                        "SELECT FIRST 1 SKIP 0 E.ID_PE FROM E_PEDIDOS E WHERE "
                        "ID_PERFIL_INTEGRACAO_PE = :PERFIL and NUM_PEDVENDA_PE is null",
                        {{":PERFIL", PerfilIntegracao}});
  return q.next();
}

void AtualizaStatusPedidoEcommerce(const QSqlDatabase& pConexao, int pPerfil, int pPedido,
                                   const QString& pStatus) {
  ExecSql(pConexao,
          "UPDATE E_PEDIDOS E SET E.STATUS_ECOMMERCE_PE = :STATUS WHERE E.ID_PERFIL_INTEGRACAO_PE "
          "= :PERFIL AND ID_PE = :ID",
          {{":STATUS", pStatus}, {":PERFIL", pPerfil}, {":ID", pPedido}});
}

void AtuDataAlterPedido(const QSqlDatabase& pConexao, const QDateTime& DataAtu, int pPerfil) {
  ExecSql(pConexao,
          "UPDATE E_PERFIL_INTEGRACAO P SET P.DTALTER_PEDVENDA_PI = :DATA WHERE P.ID_PI = :PERFIL",
          {{":DATA", DataAtu}, {":PERFIL", pPerfil}});
}

}  // namespace norvik
