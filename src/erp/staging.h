#pragma once
// The data module's operations on the staging tables of marketplace orders
// (E_PEDIDOS and its children). Marketplace values are bound; each runs on
// the connection it is given.

#include <QDateTime>
#include <QSqlDatabase>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <optional>
#include <vector>

#include "common/dataset.h"

namespace norvik {

// A line of a staged order (E_PEDIDOS_ITENS); a null QVariant writes NULL.
struct TEPedidoItem {
  QString CodProduto;
  QVariant Sku;
  QVariant CodVariacao;
  double Qtde = 0;
  double Preco = 0;
  double PrecoOriginal = 0;
};

// A staged order (E_PEDIDOS) as a listing read it, with its lines and the
// marketplace orders it stands for; a null QVariant writes NULL.
struct TEPedido {
  qint64 Id = 0;  // from the generator ID_E_PEDIDOS
  int Integrador = 0;
  int Perfil = 0;
  QString Numero;
  QDateTime DataSinc;
  QVariant DataEmissao;
  QVariant EnviarAte;
  QVariant EnviarAPartir;
  QVariant StatusECommerce;
  QVariant ConteudoOrig;
  QVariant CnpjCpf;
  QVariant Nome;
  QVariant Email;
  double ValorTotal = 0;
  double ValorDescto = 0;
  double CustoEntrega = 0;
  double ValorReceber = 0;
  QVariant TarifaECommerce;
  QString EtiqStatus = QStringLiteral("NEW");
  QVariant TrackingNumber;
  QVariant PrimCodClassDest;
  QVariant SegCodClassDest;
  std::vector<TEPedidoItem> Itens;
  QStringList Ordens;            // E_PEDIDOS_ORDERS members
  bool GravarAuditoria = false;  // an "INSERIDO" entry in the ERP's audit log
};

// Stages the order: the row, its lines, its member orders and the audit
// entry commit together or not at all. Raises Erro (and leaves nothing) when
// any statement fails, e.g. a text longer than its column.
void InserirEPedido(const QSqlDatabase& pConexao, const TEPedido& pedido);

// An active integration profile.
struct TPerfilAtivo {
  int Id = 0;
  QString Descricao;
};
// How PerfisAtivos orders its rows: as the server returns them (the workers
// and the profile group) or by description (the main window's list).
enum class TOrdemPerfis { Servidor, Descricao };
// The active profiles of active integrators; of one profile group when given.
std::vector<TPerfilAtivo> PerfisAtivos(const QSqlDatabase& pConexao,
                                       std::optional<int> grupo = std::nullopt,
                                       TOrdemPerfis ordem = TOrdemPerfis::Servidor);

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
