/*
 * Stages marketplace orders and reads them back. InserirEPedido writes one order in its own
 * transaction and then commits. It writes the E_PEDIDOS row under the id the caller supplies, each
 * line through EstagiarItem and each marketplace order id through AddEPedidoOrders, plus an audit
 * entry when asked. The other functions each run one statement on the connection. They list the
 * active profiles and open the staged order, its items, payments and order ids into a TDataSet.
 * They also run the existence checks and the status and date updates.
 */
#include "erp/staging.h"

#include <QSqlQuery>

#include "common/sql.h"
#include "config/erp_parameters.h"
#include "erp/itens_estagiados.h"
#include "erp/transacao.h"

namespace norvik {

void InserirEPedido(const QSqlDatabase& pConexao, const TEPedido& p) {
  // Every statement of the insertion below runs between this transaction and its Commit at the
  // end.
  TTransacao transacao(pConexao);
  ExecSql(pConexao,
          "INSERT INTO E_PEDIDOS (ID_PE, ID_INTEGRACAO_PE, ID_PERFIL_INTEGRACAO_PE, NUM_PEDIDO_PE, "
          "DATA_SINC_PE, DATA_EMISSAO_PE, ENVIAR_ATE_PE, ENVIAR_APARTIR_PE, STATUS_ECOMMERCE_PE, "
          "CONTEUDO_ORIG_PE, CNPJ_CPF_CLI_PE, NOME_CLI_PE, EMAIL_CLI_PE, VALOR_TOTAL_PEDIDO_PE, "
          "VALOR_DESCTO_PE, VR_CUSTO_ENTREGA_PE, VALOR_RECEBER_PEDIDO_PE, "
          "VALOR_TARIFA_ECOMMERCE_PE, ETIQ_STATUS_PE, TRACKING_NUMBER_PE, PRIM_COD_CLASS_DEST_PE, "
          "SEG_COD_CLASS_DEST_PE) VALUES (:ID, :INTEGRADOR, :PERFIL, :NUMERO, :SINC, :EMISSAO, "
          ":ATE, :APARTIR, :STATUS, :CONTEUDO, :DOC, :NOME, :EMAIL, :TOTAL, :DESCTO, :FRETE, "
          ":RECEBER, :TARIFA, :ETIQ, :RASTREIO, :PRIM, :SEG)",
          {{":ID", p.Id},
           {":INTEGRADOR", p.Integrador},
           {":PERFIL", p.Perfil},
           {":NUMERO", p.Numero},
           {":SINC", p.DataSinc},
           {":EMISSAO", p.DataEmissao},
           {":ATE", p.EnviarAte},
           {":APARTIR", p.EnviarAPartir},
           {":STATUS", p.StatusECommerce},
           {":CONTEUDO", p.ConteudoOrig},
           {":DOC", p.CnpjCpf},
           {":NOME", p.Nome},
           {":EMAIL", p.Email},
           {":TOTAL", p.ValorTotal},
           {":DESCTO", p.ValorDescto},
           {":FRETE", p.CustoEntrega},
           {":RECEBER", p.ValorReceber},
           {":TARIFA", p.TarifaECommerce},
           {":ETIQ", p.EtiqStatus},
           {":RASTREIO", p.TrackingNumber},
           {":PRIM", p.PrimCodClassDest},
           {":SEG", p.SegCodClassDest}});
  // The item writer takes a TComandosErp, built on the same connection so the lines join this
  // transaction.
  TComandosErp c(pConexao);
  for (const TEPedidoItem& item : p.Itens) {
    // A listing knows no line id and marks its lines active with no remark.
    TItemEstagiado linha;
    // p.Id is cast to int because the line writer takes an int order id.
    linha.IdPedido = static_cast<int>(p.Id);
    linha.CodProduto = item.CodProduto;
    linha.Sku = item.Sku;
    linha.CodVariacao = item.CodVariacao;
    linha.Qtde = item.Qtde;
    linha.Preco = item.Preco;
    linha.PrecoOriginal = item.PrecoOriginal;
    linha.Situacao = QStringLiteral("");
    // EstagiarItem draws each line's ID_PI from its generator; the returned id is not needed here.
    EstagiarItem(c, linha);
  }
  for (const QString& ordem : p.Ordens) {
    // A fresh dataset for each order id serves only the existence check inside AddEPedidoOrders,
    // so an id already linked is not inserted twice.
    TDataSet membros;
    AddEPedidoOrders(membros, pConexao, static_cast<int>(p.Id), ordem);
  }
  // The audit key is "profile|order number", with "INSERIDO" as every text.
  if (p.GravarAuditoria)
    GravarLog(QString::number(p.Perfil) + "|" + p.Numero, "E_PEDIDOS", pConexao, "INSERIDO",
              "INSERIDO", "INSERIDO");
  transacao.Commit();
}

std::vector<TPerfilAtivo> PerfisAtivos(const QSqlDatabase& pConexao, std::optional<int> grupo,
                                       TOrdemPerfis ordem) {
  // Only profiles whose own status and whose integration's status are both "A" are listed.
  QString sql =
      "SELECT P.ID_PI, P.DESCRICAO_PI FROM E_PERFIL_INTEGRACAO P INNER JOIN E_INTEGRACAO I ON "
      "I.ID_IN = P.ID_INTEGRACAO_PI WHERE P.STATUS_PI = 'A'  AND I.STATUS_IN = 'A' ";
  // The group filter and its bind are added only when a group is given; without the description
  // order, the database's order stands.
  if (grupo) sql += " AND P.GRUPO_PERFIL_PI = :GRUPO";
  if (ordem == TOrdemPerfis::Descricao) sql += " ORDER BY P.DESCRICAO_PI";
  QSqlQuery q = grupo ? ExecSql(pConexao, sql, {{":GRUPO", *grupo}}) : ExecSql(pConexao, sql);
  std::vector<TPerfilAtivo> perfis;
  while (q.next()) perfis.push_back({IntOf(q, "ID_PI"), TextOf(q, "DESCRICAO_PI")});
  return perfis;
}

void AbrirEPedido(TDataSet& pQuery, const QSqlDatabase& pConexao, const QString& pNumPed,
                  int pPerfil) {
  pQuery.Open(pConexao,
              "SELECT * FROM E_PEDIDOS WHERE ID_PERFIL_INTEGRACAO_PE = :PERFIL AND NUM_PEDIDO_PE = "
              ":NUMPED",
              {{":PERFIL", pPerfil}, {":NUMPED", pNumPed}});
}

void AbrirEPedidosItens(TDataSet& pQuery, const QSqlDatabase& pConexao, int IdEPedido,
                        int pPerfil) {
  // The join on the profile means that an id belonging to another profile's staged order yields an
  // empty dataset.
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
  // An empty IdOrder opens every order id of the staged order.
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
  // With an empty IdOrder, any order id already linked to the staged order skips the insert.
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
  // True for any staged row of that number on the profile, whether it has been converted or not.
  return q.next();
}

bool PedidoECommerceSemPedVenda(const QSqlDatabase& pConexao, int PerfilIntegracao) {
  // Only a NULL NUM_PEDVENDA_PE counts as unconverted here; an empty text does not. FIRST 1 stops
  // at the first match.
  QSqlQuery q = ExecSql(pConexao,
                        "SELECT FIRST 1 SKIP 0 E.ID_PE FROM E_PEDIDOS E WHERE "
                        "ID_PERFIL_INTEGRACAO_PE = :PERFIL and NUM_PEDVENDA_PE is null",
                        {{":PERFIL", PerfilIntegracao}});
  return q.next();
}

void AtualizaStatusPedidoEcommerce(const QSqlDatabase& pConexao, int pPerfil, int pPedido,
                                   const QString& pStatus) {
  // The profile condition means that an id of another profile's order changes nothing.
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
