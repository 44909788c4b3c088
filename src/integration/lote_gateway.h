#pragma once
// What the batch conversions of the gateway marketplaces (Shopee, Shein,
// TikTok Shop) share: the staged orders of the batch with the first reason
// each one is not converted, the gateway POST read as UTF-8 JSON, the status
// change and the cancelled mark of a staged order, the buyer registered or
// brought up to date, and the end of an order that was not converted.
#include <map>
#include <optional>
#include <vector>

#include "common/dataset.h"
#include "common/json_path.h"
#include "erp/clientes.h"
#include "erp/comandos_erp.h"
#include "erp/pedido_venda.h"
#include "integration/conversao_pedido.h"

namespace norvik {

class TIntegracao;

// A staged order of the batch, as the staging dataset had it and as this
// batch changed it.
struct TPedidoLote {
  int IdPE = 0;
  QString Status;
  QString NumPedVenda;
  QString Documento;
  QString ConteudoOrig;
  std::optional<ordered_json> Detalhe;  // the detail read in phase 1
  std::vector<TItemPedidoVenda> Itens;  // the staged items, where phase 1 stages them
  bool ComErro = false;
  QString Mensagem;  // why it is not converted in this batch (first reason)
};

class TLoteGateway {
 public:
  static const QString kOperacao;   // "Gravar Pedido"
  static const QString kErroBusca;  // "Ocorreu um erro ao buscar os dados do pedido. "
  static const QString kNaoEncontrado;

  TLoteGateway(TIntegracao& engine, const TDataSet& pQuery);

 protected:
  TPedidoLote* Localizar(const QString& numero);
  // Keeps the first reason only.
  static void AdicionarErro(TPedidoLote& p, const QString& erro);
  // Every order of a failed detail request gets the error; logged once.
  void FalharDetalhe(const QStringList& numeros, const QString& erro);

  // The reply of a gateway POST, read as the UTF-8 the gateway sends;
  // nothing when it is not a JSON object.
  std::optional<ordered_json> Postar(const QString& caminho, const QString& corpo);

  // The marketplace's status stored and audited when it changed.
  void AtualizarStatus(TComandosErp& c, TPedidoLote& p, const QString& numero,
                       const QString& status);
  // The order ends as "CANCELADO" with its reason, no sales order.
  void MarcarCancelado(TComandosErp& c, TPedidoLote& p, const QString& numero,
                       const QString& motivo);

  // The order of phase 2 converted through ConverterPedidoMarketplace for
  // the customer cliente returns. Whether a new sales order was written; its
  // listings go to vendidas.
  bool GerarPedido(TPedidoLote& p, const TCabecalhoPedidoVenda& cab, const TClientePedido& cliente,
                   QStringList& vendidas);
  // An order phase 1 or 2 left with an unknown SKU ends as "SKUINV"; any
  // other reason leaves it for the next run.
  void Encerrar(TPedidoLote& p);

  QString Auditoria(const QString& numero) const;

  TIntegracao& e_;
  std::map<QString, TPedidoLote> pedidos_;
};

// The customer of the tax number, registered when unknown and brought up to
// date otherwise. Raises "Erro ao importar cliente." when none results.
int RegistrarCliente(TComandosErp& c, const QString& documento, const TDadosCliente& dados);

// A Unix time of the marketplace as the UTC wall-clock time it names.
QDateTime UnixUtc(qint64 segundos);

}  // namespace norvik
