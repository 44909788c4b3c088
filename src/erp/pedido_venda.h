#pragma once
// The sales order writer: one staged marketplace order becomes an ERP sales
// order "EC" + six digits (PEDVENDA), one line and one size row per
// allocation element (ITENSPV, ITENSPVGRADE), the release of the
// reservations it consumed, a link per line back to its staged item
// (E_PEDIDOS_ITENS_ITENSPV) and the audit entries. ConverterPedido is the
// entry point of the marketplace flows: customer, sales order, stock and the
// outcome on the staged row, all in one transaction.

#include <QDateTime>
#include <QSqlDatabase>
#include <QString>
#include <QStringList>
#include <functional>
#include <vector>

#include "common/error.h"
#include "erp/comandos_erp.h"
#include "erp/perfil_pedido.h"

namespace norvik {

// The per-marketplace sources of the header, already read by the flow.
struct TCabecalhoPedidoVenda {
  int IdEPedido = 0;             // ID_PE of the staged order
  QString NumPedidoMarketplace;  // NUM_PEDIDO_PE
  QDateTime Emissao;
  double VrDescto = 0;
  double VrFrete = 0;
  QString Digitado;               // "SHOPEE", "TIKTOK", "SHEIN", "ML", "SKYHUB"
  QString RotuloAuditoria;        // "INSERIDO - SHOPEE" ...; empty: no audit entries
  bool FreteSempreTipo2 = false;  // Shein
  QDateTime DtEntrega;            // invalid: the marketplace gives none
  // SkyHub: one line per item, straight from the order, with neither a
  // reservation release nor a stock output.
  bool SemAlocacao = false;
  // Mercado Livre, Shein: their text log lists the conversion's steps
  // ("Start Transaction", "VerificaDuplicidade", "Inserindo Pedido:" +
  // number, "Insert pedido", "Commit" ...); empty for the others.
  std::function<void(const QString&)> Rastro;
};

// A staged item with its unit prices as the marketplace's flow computes them.
struct TItemPedidoVenda {
  int IdItem = 0;  // ID_PI of the staged item
  QString Sku, CodVariacao;
  double Qtde = 0;
  double PrecoBruto = 0;    // PRECO_BRUTO_IT
  double Preco = 0;         // PRECO_IT
  double PrecoLiquido = 0;  // net unit price: PRLIQ_IT = it times the line's quantity
};

// What the duplicate check found for a marketplace order of the profile.
struct TPedidoAnterior {
  QString ComLinhas;      // the sales order that already holds it; empty: none
  QStringList Removidos;  // this monitor's headers without lines, removed
};

struct TPedidoVendaGravado {
  QString NumPedido;
  int Linhas = 0;
  // Variation codes of the lines, for the unified-stock pass (unified stock only).
  QStringList ProdutosUnificados;
  // Kit component quantities no entry document covered (movement mode), for the order's log.
  QStringList Faltas;
};

// A staged item that resolves to no stock item: the staged order's outcome
// becomes "SKUINV" and its staged line "SKU INVALIDO". The message names the
// SKU and variation (TextoSkuInvalido).
class ErroSkuInvalido : public Erro {
 public:
  explicit ErroSkuInvalido(const TItemPedidoVenda& pItem);
  int IdItem;  // the staged line (ID_PI); 0 when the item has none
};

// "EC" + the generator value with at least six digits. Raises for a value
// whose number would not fit the staged row's eight characters.
QString NumeroPedidoVenda(qint64 pGerador);

// Shein: always 2, whatever the profile says. Otherwise the profile's
// freight type when set (1 or more); else 1 without freight and 2 with it.
int TipoFrete(int pTipoFretePadrao, double pVrFrete, bool pSempreTipo2);

// Writes the sales order of one staged order for the customer; the caller's
// transaction holds every write.
TPedidoVendaGravado GravarPedidoVenda(TComandosErp& pComandos, const TPerfilPedido& pPerfil,
                                      const TCabecalhoPedidoVenda& pCabecalho, int pCliente,
                                      const std::vector<TItemPedidoVenda>& pItens);

// Records the outcome (a sales order number or a marker such as "SKUINV")
// on the staged row, only while the row is still open; pCliente <= 0 keeps
// its customer. Raises when the row is no longer open.
void GravarResultadoPedido(TComandosErp& pComandos, int pIdEPedido, const QString& pResultado,
                           int pCliente);

// A sales order with lines that already holds the marketplace order for the
// profile (the lowest number when there are several). Without one, the
// headers without lines this monitor left for it ("EC...") are removed;
// other headers are left as they are. Runs in the conversion transaction.
TPedidoAnterior PedidoVendaAnterior(TComandosErp& pComandos, const QString& pNumPedCli,
                                    int pPerfil);

// Registers or updates the buyer and returns the customer code.
using TClientePedido = std::function<int(TComandosErp&)>;

// One transaction: the customer, the sales order with its stock allocation
// and audit, and the outcome on the staged row. Commits only when every step
// succeeded; any error leaves nothing but generator gaps.
TPedidoVendaGravado ConverterPedido(const QSqlDatabase& pConexao, const TPerfilPedido& pPerfil,
                                    const TCabecalhoPedidoVenda& pCabecalho,
                                    const std::vector<TItemPedidoVenda>& pItens,
                                    const TClientePedido& pCliente);
// The same on statements not yet used (the transaction begins here).
TPedidoVendaGravado ConverterPedido(TComandosErp& pComandos, const TPerfilPedido& pPerfil,
                                    const TCabecalhoPedidoVenda& pCabecalho,
                                    const std::vector<TItemPedidoVenda>& pItens,
                                    const TClientePedido& pCliente);

}  // namespace norvik
