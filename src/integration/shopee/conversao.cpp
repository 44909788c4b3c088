// Shopee orders become sales orders, one batch at a time. Phase 1 asks the
// detail of the batch ("pedido/detalhe") and stores it on each staged row
// with its items and payments, or marks the order cancelled; phase 2 asks
// each order's payment detail ("pagamento/detalhe") and converts the order
// in one transaction that also records the outcome on the staged row.
#include "common/error.h"
#include "common/numbers.h"
#include "common/text.h"
#include "erp/clientes.h"
#include "erp/dados_epedido.h"
#include "erp/info_pagamento.h"
#include "erp/itens_estagiados.h"
#include "erp/marcadores.h"
#include "erp/pedido_venda.h"
#include "erp/transacao.h"
#include "integration/conversao_pedido.h"
#include "integration/gateway/corpo.h"
#include "integration/lote_gateway.h"
#include "integration/shopee/shopee.h"

namespace norvik {

namespace {

// Number of orders in each "pedido/detalhe" request, passed to Processar.
constexpr int kPedidosPorDetalhe = 50;

// Shopee's hooks for the batch. Detalhar and TratarDetalhe fill phase 1. Converter turns one order
// into a sales order in phase 2, reading the p.Detalhe that TratarDetalhe stored.
class TLoteShopee : public TLoteGateway {
 public:
  using TLoteGateway::TLoteGateway;

 private:
  void Detalhar(const QStringList& numeros) override;
  void TratarDetalhe(const ordered_json& d) override;
  void Converter(const QString& numero, TPedidoLote& p, QStringList& vendidas) override;
  void Enriquecer(TComandosErp& c, TPedidoLote& p, const ordered_json& d, const QString& status);
  // The payment detail stored on the row and its items restaged; the header
  // of the sales order with p.Itens, or nothing with p.Mensagem set.
  std::optional<TCabecalhoPedidoVenda> Pagamento(const QString& numero, TPedidoLote& p);
};

// A masked text (any '*') is replaced by another member of the detail, e.g. a recipient name "J***
// S***" gives the value of "buyer_username".
QString TextoNoDocumento(const QString& texto, const ordered_json& d, const QString& alternativa) {
  return texto.contains('*') ? JsonStr(d, alternativa) : texto;
}

// The buyer key that ChaveComprador builds from the prefix "SH" and "buyer_user_id".
QString ChaveShopee(const ordered_json& d) {
  return ChaveComprador(QStringLiteral("SH"), JsonStrOr(d, "buyer_user_id"));
}

// Resolves the buyer's "buyer_cpf_id" and the key through DocumentoOuChave.
QString DocumentoShopee(const ordered_json& d) {
  return DocumentoOuChave(JsonStrOr(d, "buyer_cpf_id"), ChaveShopee(d));
}

// Phase 1 for one request. An "error_description" or a non-empty "message" is logged and thrown,
// and the catch below hands every number of the request to FalharDetalhe. An empty "message"
// passes the order list to TratarDetalhes, matched by "order_sn".
void TLoteShopee::Detalhar(const QStringList& numeros) {
  try {
    e_.Marketplace().Token();
    const ordered_json r = PostarDetalhe(CorpoJson({{"orderList", TextoJson(numeros.join(','))}}));
    if (JsonHas(r, "error_description")) {
      const QString texto = JsonStr(r, "error_description");
      e_.AddLogThread(texto);
      e_.AddLog(kOperacao, "", TTipoLog::Erro, "Erro ao importar o pedido. " + texto);
      throw Erro(texto);
    }
    const QString mensagem = JsonStrOr(r, "message");
    if (!mensagem.isEmpty()) {
      // One unknown order refuses the whole request: asked one by one, only
      // the orders the marketplace does not know are marked.
      if (mensagem.contains(kNaoEncontrado) && numeros.size() > 1) {
        // Each single call makes its own request and has its own catch. E.g. 50 numbers with one
        // unknown become 50 requests, and only the unknown one fails; returning skips
        // FalharDetalhe for the whole list.
        for (const QString& numero : numeros) Detalhar({numero});
        return;
      }
      if (mensagem.contains(kNaoEncontrado)) {
        TPedidoLote* p = Localizar(numeros.first());
        // Only an order without a sales order is marked cancelled, in a transaction committed
        // before the error is thrown.
        if (p && p->NumPedVenda.isEmpty()) {
          TTransacao tx(e_.FConnection);
          TComandosErp c(e_.FConnection);
          MarcarCancelado(c, *p, numeros.first(), mensagem);
          tx.Commit();
        }
      }
      const QString m = "Erro ao importar o pedido. " + mensagem;
      e_.LogErro(kOperacao, "", m);
      throw Erro(m);
    }
    TratarDetalhes(JsonArray(r, "response.order_list"), "order_sn");
  } catch (const std::exception& ex) {
    FalharDetalhe(numeros, MessageOf(ex));
  }
}

// Stores one order's detail. Its status is written first, and unpaid and cancelled orders go to
// NaoPago and Cancelado. The rest are enriched and kept in memory for phase 2.
void TLoteShopee::TratarDetalhe(const ordered_json& d) {
  const QString numero = JsonStr(d, "order_sn");
  QString status = JsonStr(d, "order_status");
  // Any flag other than "fulfilled_by_local_seller" counts as fulfilled by the marketplace. E.g.
  // READY_TO_SHIP becomes FULL, while UNPAID and CANCELLED stay as they are.
  const bool full = JsonStr(d, "fulfillment_flag") != QLatin1String("fulfilled_by_local_seller");
  // An unpaid or cancelled order is handled as such even when the
  // marketplace fulfils it.
  if (full && status != QLatin1String("UNPAID") && status != QLatin1String("CANCELLED"))
    status = QStringLiteral("FULL");
  e_.AddLogThread("OrderDetail: " + numero);
  TPedidoLote* p = Localizar(numero);
  // A number that is not part of this batch is ignored.
  if (!p) return;
  TTransacao tx(e_.FConnection);
  TComandosErp c(e_.FConnection);
  if (p->Status != status) e_.AddLogThread("Atualizar Status");
  AtualizarStatus(c, *p, numero, status);
  // These two return here, so p->Status and p->Detalhe keep their earlier values.
  if (status == QLatin1String("UNPAID")) return NaoPago(tx, *p, numero, status);
  if (status == QLatin1String("CANCELLED"))
    return Cancelado(tx, c, *p, numero, status, d, JsonStr(d, "cancel_reason"));
  if (status == QLatin1String("FULL")) {
    e_.AddLogThread("Pedido 'Fulfilled by Shopee'.");
    e_.AddLog(kOperacao, numero, TTipoLog::Informacao, "Pedido 'Fulfilled by Shopee'.");
  }
  e_.AddLogThread("Atualizando dados");
  Enriquecer(c, *p, d, status);
  // The commit comes first, so the in-memory order changes only when the database write did not
  // throw.
  tx.Commit();
  p->Status = status;
  p->Detalhe = d;
}

// Writes the detail to the staged row and restages its items. Each item that SkuValido does not
// accept is staged with zero prices, and the payments are saved.
void TLoteShopee::Enriquecer(TComandosErp& c, TPedidoLote& p, const ordered_json& d,
                             const QString& status) {
  // The same text goes into p.ConteudoOrig, which Pagamento puts after "Order: " in the stored
  // content.
  const QString conteudo = StripJsonEscapes(QString::fromStdString(d.dump()));
  const QString documento = DocumentoShopee(d);
  const QString nome = TextoNoDocumento(JsonStr(d, "recipient_address.name"), d, "buyer_username");
  const double total = ParseDotDecimal(JsonStr(d, "total_amount"));
  // A missing "ship_by_date" is stored as a null date-time.
  const QVariant enviarAte = JsonHas(d, "ship_by_date")
                                 ? QVariant(UnixUtc(JsonInt(d, "ship_by_date")))
                                 : QVariant(QMetaType::fromType<QDateTime>());
  TDetalheEPedido detalhe;
  detalhe.Id = p.IdPE;
  detalhe.Conteudo = conteudo;
  detalhe.Emissao = UnixUtc(JsonInt(d, "create_time"));
  detalhe.Documento = documento;
  detalhe.Nome = nome;
  detalhe.Total = total;
  detalhe.Frete = ParseDotDecimal(JsonStr(d, "estimated_shipping_fee"));
  detalhe.EnviarAte = enviarAte;
  detalhe.Status = status;
  GravarDetalheShopee(c, detalhe);
  RestagiarItens(c, p.IdPE);
  for (const ordered_json& i : JsonArray(d, "item_list")) {
    TItemPedidoVenda item;
    item.CodVariacao = JsonStr(i, "model_id");
    item.Sku = JsonStr(i, "model_sku");
    if (SkuValido(c, p, JsonStr(d, "order_sn"), item)) continue;
    EstagiarItem(c, p.IdPE, item, JsonStr(i, "item_sku"), JsonStr(i, "item_id"), 0, 0, false);
  }
  std::vector<TInfoPagamento> pagamentos;
  if (const ordered_json* lista = JsonFind(d, "payment_info"); lista && lista->is_array()) {
    for (const ordered_json& pg : *lista) {
      const QString metodo = JsonStrOr(pg, "payment_method");
      // A payment without its own method takes the order's "payment_method".
      pagamentos.push_back({metodo.isEmpty() ? JsonStr(d, "payment_method") : metodo,
                            JsonStrOr(pg, "payment_processor_register"),
                            JsonStrOr(pg, "card_brand"), JsonStrOr(pg, "transaction_id")});
    }
  }
  GravarInfoPagamento(c, p.IdPE, pagamentos);
  p.Documento = documento;
  p.ConteudoOrig = conteudo;
}

// Fetches the payment data for phase 2. Refusals set p.Mensagem and give nullopt without throwing.
// Any exception, including a reply that is not JSON or an item without price or quantity, is
// caught below with kErroBusca before its message.
std::optional<TCabecalhoPedidoVenda> TLoteShopee::Pagamento(const QString& numero, TPedidoLote& p) {
  // Precondition: p.Detalhe holds the detail stored by TratarDetalhe.
  const ordered_json& d = *p.Detalhe;
  try {
    e_.AddLogThread("OrderEscrow: " + numero);
    e_.Marketplace().Token();
    const std::optional<ordered_json> resposta =
        Postar("pagamento/detalhe", CorpoJson({{"pedido", TextoJson(numero)}}));
    if (!resposta) throw Erro(QStringLiteral("A resposta do pagamento não é um documento JSON."));
    const ordered_json& r = *resposta;
    if (JsonHas(r, "error_description")) {
      const QString texto = JsonStr(r, "error_description");
      e_.LogErro(kOperacao, numero, texto);
      p.Mensagem = "Erro ao importar o pedido. " + texto;
      return std::nullopt;
    }
    if (const QString m = JsonStrOr(r, "message"); !m.isEmpty()) {
      p.Mensagem = "Erro ao importar o pedido. Não foi possível buscar os dados do pagamento. " + m;
      e_.LogErro(kOperacao, numero, p.Mensagem);
      return std::nullopt;
    }
    const ordered_json& renda = JsonValue(r, "response.order_income");
    const auto valor = [&](const char* membro) { return ParseDotDecimal(JsonStr(renda, membro)); };
    const double total = valor("buyer_total_amount");
    // The amount to receive is the buyer total plus marketplace-funded discounts, minus fees. E.g.
    // total 100, shopee_discount 10, commission_fee 12 and service_fee 5 give 100 + 10 - 12 - 5 =
    // 93.
    double receber = total;
    for (const char* m : {"shopee_discount", "voucher_from_shopee", "coins", "payment_promotion"})
      receber += valor(m);
    for (const char* m : {"buyer_transaction_fee", "commission_fee", "service_fee",
                          "seller_transaction_fee", "seller_coin_cash_back", "escrow_tax",
                          "drc_adjustable_refund", "buyer_paid_shipping_fee"})
      receber -= valor(m);
    TTransacao tx(e_.FConnection);
    TComandosErp c(e_.FConnection);
    const QString conteudo =
        "Order: " + p.ConteudoOrig + " Escrow: " + QString::fromStdString(renda.dump());
    // Stored with the total, the amount to receive, the seller voucher and the shipping the buyer
    // paid.
    GravarValoresEPedido(c, {p.IdPE, conteudo, total, receber, valor("voucher_from_seller"),
                             valor("buyer_paid_shipping_fee")});
    RestagiarItens(c, p.IdPE);
    double descontoItens = 0;
    std::vector<TItemPedidoVenda>& itens = p.Itens;
    itens.clear();
    for (const ordered_json& i : JsonArray(renda, "items")) {
      TItemPedidoVenda item;
      item.Sku = JsonStr(i, "model_sku");
      item.CodVariacao = JsonStr(i, "model_id");
      item.Qtde = ParseDotDecimal(JsonStr(i, "quantity_purchased"));
      double preco = 0, original = 0;
      // Prices come from the item, else from the order-level "original_cost_of_goods_sold" and
      // "original_price". Having neither throws, and the order is not converted.
      if (JsonHas(i, "original_price")) {
        preco = ParseDotDecimal(JsonStr(i, "discounted_price"));
        original = ParseDotDecimal(JsonStr(i, "original_price"));
      } else if (JsonHas(renda, "original_price")) {
        preco = valor("original_cost_of_goods_sold");
        original = valor("original_price");
      } else {
        throw Erro("O item " + item.Sku + " veio sem preço no pagamento.");
      }
      // A zero or negative quantity throws before the division below.
      if (item.Qtde <= 0) throw Erro("O item " + item.Sku + " veio sem quantidade no pagamento.");
      descontoItens += original - preco;
      EstagiarItem(c, p.IdPE, item, JsonStr(i, "item_sku"), JsonStr(i, "item_id"), preco, original,
                   true);
      // The staged prices are line totals.
      item.PrecoBruto = item.Preco = original / item.Qtde;
      item.PrecoLiquido = preco / item.Qtde;
      itens.push_back(item);
    }
    tx.Commit();
    TCabecalhoPedidoVenda cab;
    cab.IdEPedido = p.IdPE;
    cab.NumPedidoMarketplace = numero;
    cab.Emissao = UnixUtc(JsonInt(d, "create_time"));
    // The header discount is the seller voucher plus the items' original-minus-discounted totals.
    cab.VrDescto = valor("voucher_from_seller") + descontoItens;
    cab.VrFrete = valor("buyer_paid_shipping_fee");
    cab.Digitado = QStringLiteral("SHOPEE");
    cab.RotuloAuditoria = QStringLiteral("INSERIDO - SHOPEE");
    if (JsonHas(d, "ship_by_date")) cab.DtEntrega = UnixUtc(JsonInt(d, "ship_by_date"));
    return cab;
  } catch (const std::exception& ex) {
    p.Mensagem = kErroBusca + MessageOf(ex);
    e_.LogErro(kOperacao, "", p.Mensagem);
    return std::nullopt;
  }
}

// The buyer of the detail as the customer table holds it.
TDadosCliente ClienteShopee(TComandosErp& c, const ordered_json& d) {
  TDadosCliente dados;
  // E.g. "Rua A, 12, Apto 3, Cidade" with city "Cidade" gives street "Rua A", number "12" and
  // complement "Apto 3". A single part gives number "*", and a third part equal to the city is not
  // used as a complement.
  const QStringList partes = JsonStr(d, "recipient_address.full_address").split(',');
  const QString cidade = JsonStr(d, "recipient_address.city").trimmed();
  dados.Rua = partes.value(0).trimmed();
  if (partes.size() < 2) {
    dados.Numero = QStringLiteral("*");
  } else {
    dados.Numero = partes.at(1).trimmed();
    if (partes.size() >= 3 && partes.at(2).trimmed() != cidade)
      dados.Complemento = partes.at(2).trimmed();
  }
  const QString fone = JsonStr(d, "recipient_address.phone");
  // A masked phone is dropped.
  dados.Fone = fone.contains('*') ? QString() : fone;
  dados.Nome = TextoNoDocumento(JsonStr(d, "recipient_address.name"), d, "buyer_username");
  dados.Bairro = JsonStr(d, "recipient_address.district").trimmed();
  dados.Cidade = StripAccents(cidade);
  dados.Cep = JsonStr(d, "recipient_address.zipcode").trimmed();
  dados.UF = getSiglaUF(c, JsonStr(d, "recipient_address.state").trimmed());
  dados.Digitado = QStringLiteral("SHOPEE");
  return dados;
}

// Phase 2 for one order. Without a header the message stays on p, and a not-found message on an
// order with no sales order is recorded as not found and cancelled. Otherwise GerarPedido builds
// the sales order and registers the customer through the callback.
void TLoteShopee::Converter(const QString& numero, TPedidoLote& p, QStringList& vendidas) {
  const std::optional<TCabecalhoPedidoVenda> cab = Pagamento(numero, p);
  if (!cab) {
    // A marketplace that no longer knows the order ends it as cancelled.
    if (p.Mensagem.contains(kNaoEncontrado) && p.NumPedVenda.isEmpty()) {
      TTransacao tx(e_.FConnection);
      TComandosErp c(e_.FConnection);
      GravarPedidoNaoEncontrado(c, p.IdPE);
      GravarResultadoPedido(c, p.IdPE, kCanceladoGravado, 0);
      tx.Commit();
    }
    return;
  }
  const ordered_json& d = *p.Detalhe;
  GerarPedido(
      p, *cab,
      [&](TComandosErp& c) {
        TDadosCliente dados = ClienteShopee(c, d);
        // The document stored in phase 1 and the buyer key decide the customer's CPF/CNPJ through
        // DocumentoCliente.
        dados.CpfCnpj = DocumentoCliente(p.Documento, ChaveShopee(d));
        return RegistrarCliente(c, dados.CpfCnpj, dados);
      },
      vendidas);
}

}  // namespace

// Empty entries are skipped, e.g. "a,,b" gives two numbers. The numbers sold in the batch update
// the unified stock only when it is enabled.
void TShopee::GravarLote(TDataSet& pQuery, const QString& pListaPedidos) {
  e_.AddLogThread("Gravar Pedidos Shopee");
  TLoteShopee lote(e_, pQuery);
  const QStringList vendidas =
      lote.Processar(pListaPedidos.split(',', Qt::SkipEmptyParts), kPedidosPorDetalhe);
  if (e_.EstoqueUnificado()) e_.AtualizarEstoqueGrupo(vendidas, "GRAVAR_PEDIDOS_SHOPEE");
}

}  // namespace norvik
