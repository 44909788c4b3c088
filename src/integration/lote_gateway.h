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
class TTransacao;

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
  QString Mensagem;          // why it is not converted in this batch (first reason)
  bool SkuInvalido = false;  // that reason is an item whose SKU no stock item has
};

class TLoteGateway {
 public:
  static constexpr TOperacaoLog kOperacao = TOperacaoLog::GravarPedido;
  static const QString kErroBusca;  // "Ocorreu um erro ao buscar os dados do pedido. "
  static const QString kNaoEncontrado;

  TLoteGateway(TIntegracao& engine, const TDataSet& pQuery);
  virtual ~TLoteGateway() = default;

  // The batch: its details in requests of at most porDetalhe numbers, then
  // each order converted on its own. The listings the new sales orders sold.
  QStringList Processar(const QStringList& numeros, int porDetalhe);

 protected:
  // Phase 1 for one detail request.
  virtual void Detalhar(const QStringList& numeros) = 0;
  // One order of an accepted detail reply.
  virtual void TratarDetalhe(const ordered_json& d) = 0;
  // Phase 2 for an order phase 1 read without error.
  virtual void Converter(const QString& numero, TPedidoLote& p, QStringList& vendidas) = 0;

  TPedidoLote* Localizar(const QString& numero);
  // Keeps the first reason only; pSkuInvalido tells that it is an unknown SKU.
  static void AdicionarErro(TPedidoLote& p, const QString& erro, bool pSkuInvalido = false);
  // Every order of a failed detail request gets the error; logged once.
  void FalharDetalhe(const QStringList& numeros, const QString& erro);

  // The reply of a gateway POST, read as the UTF-8 the gateway sends;
  // nothing when it is not a JSON object.
  std::optional<ordered_json> Postar(const QString& caminho, const QString& corpo);
  // The reply of the detail request ("pedido/detalhe"); one that is not a
  // JSON object is logged and raised.
  ordered_json PostarDetalhe(const QString& corpo);
  // The payload of the detail request in the integrator's envelope; a
  // refused one is logged and raised with the marketplace's explanation.
  ordered_json DetalheAceito(int integrador, const QString& corpo);
  // Each order of an accepted detail reply on its own: one malformed
  // document stops only itself.
  void TratarDetalhes(const ordered_json& lista, const QString& membroNumero);

  // Whether the item's stock item is known; an unknown one is logged and
  // becomes the order's error.
  bool SkuValido(TComandosErp& c, TPedidoLote& p, const QString& numero,
                 const TItemPedidoVenda& item);
  // Stages an item of the order (E_PEDIDOS_ITENS) with item.Qtde and the
  // ID_PI it draws into item.IdItem; an invalid one as "SKU INVALIDO".
  void EstagiarItem(TComandosErp& c, int idPE, TItemPedidoVenda& item, const QString& codProduto,
                    const QString& itemId, double preco, double original, bool valido);

  // The marketplace's status stored and audited when it changed.
  void AtualizarStatus(TComandosErp& c, TPedidoLote& p, const QString& numero,
                       const QString& status);
  // An unpaid order waits for the next run; tx (its status) is committed.
  void NaoPago(TTransacao& tx, TPedidoLote& p, const QString& numero, const QString& status);
  // A cancelled order keeps its reason and, still open, ends as "CANCELADO"
  // with its raw detail; committed in tx, then logged.
  void Cancelado(TTransacao& tx, TComandosErp& c, TPedidoLote& p, const QString& numero,
                 const QString& status, const ordered_json& d, const QString& motivo);
  // The order ends as "CANCELADO" with its reason, no sales order.
  void MarcarCancelado(TComandosErp& c, TPedidoLote& p, const QString& numero,
                       const QString& motivo);

  // The order converted through ConverterPedidoMarketplace for the customer
  // cliente returns. Whether a new sales order was written; its listings go
  // to vendidas.
  bool GerarPedido(TPedidoLote& p, const TCabecalhoPedidoVenda& cab, const TClientePedido& cliente,
                   QStringList& vendidas);

  QString Auditoria(const QString& numero) const;

  TIntegracao& e_;
  std::map<QString, TPedidoLote> pedidos_;

 private:
  // An order phase 1 or 2 left with an unknown SKU ends as "SKUINV"; any
  // other reason leaves it for the next run.
  void Encerrar(TPedidoLote& p);
};

// The customer of the tax number, registered when unknown and brought up to
// date otherwise. Raises "Erro ao importar cliente." when none results.
int RegistrarCliente(TComandosErp& c, const QString& documento, const TDadosCliente& dados);

// A Unix time of the marketplace as the UTC wall-clock time it names.
QDateTime UnixUtc(qint64 segundos);

}  // namespace norvik
