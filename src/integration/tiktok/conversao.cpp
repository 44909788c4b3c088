// TikTok Shop orders become sales orders, one batch at a time. Phase 1 asks
// the detail of the batch ("pedido/detalhe") and stores it on each staged
// row with its items (one unit each) and its payment, or marks the order
// cancelled; phase 2 converts each order from that detail, with no further
// request, in one transaction that also records the outcome.
#include "common/datetime.h"
#include "common/error.h"
#include "common/numbers.h"
#include "common/text.h"
#include "erp/dados_epedido.h"
#include "erp/info_pagamento.h"
#include "erp/itens_estagiados.h"
#include "erp/transacao.h"
#include "integration/gateway/corpo.h"
#include "integration/lote_gateway.h"
#include "integration/tiktok/tiktok.h"

namespace norvik {

namespace {

// This is the batch size handed to Processar together with the order list.
constexpr int kPedidosPorDetalhe = 50;

// TikTok Shop times are Unix seconds, stored three hours behind UTC.
QDateTime HoraTiktok(qint64 segundos) {
  // For example, 0 seconds is 1970-01-01 00:00 UTC and becomes 1969-12-31 21:00.
  return AddHours(UnixUtc(segundos), -3);
}

QString ChaveTiktok(const ordered_json& d) {
  // JsonStrOr keeps a detail without user_id from throwing here.
  return ChaveComprador(QStringLiteral("TK"), JsonStrOr(d, "user_id"));
}

QString DocumentoTiktok(const ordered_json& d) {
  return DocumentoOuChave(JsonStrOr(d, "cpf"), ChaveTiktok(d));
}

QString NomeTiktok(const ordered_json& d) {
  const QString nome = JsonStr(d, "cpf_name");
  // A cpf_name containing any '*' is treated as masked and replaced by the recipient's name. For
  // example, "J*** S***" is replaced by recipient_address.name.
  return nome.contains('*') ? JsonStr(d, "recipient_address.name") : nome;
}

QVariant DataOuNula(const ordered_json& d, const char* membro) {
  // When the member is absent, a typed null QDateTime is returned rather than an invalid date.
  return JsonHas(d, membro) ? QVariant(HoraTiktok(JsonInt(d, membro)))
                            : QVariant(QMetaType::fromType<QDateTime>());
}

// Processar drives these steps. Detalhar asks for one slice's detail, TratarDetalhe stores each
// element of that detail, and Converter turns each stored order into a sales order.
class TLoteTiktok : public TLoteGateway {
 public:
  using TLoteGateway::TLoteGateway;

 private:
  void Detalhar(const QStringList& numeros) override;
  void TratarDetalhe(const ordered_json& d) override;
  void Converter(const QString& numero, TPedidoLote& p, QStringList& vendidas) override;
  void Enriquecer(TComandosErp& c, TPedidoLote& p, const ordered_json& d);
};

void TLoteTiktok::Detalhar(const QStringList& numeros) {
  try {
    // A token failure lands in the same catch as a failed request, so FalharDetalhe receives every
    // number of the slice.
    e_.Marketplace().Token();
    const ordered_json dados =
        DetalheAceito(itTiktok, CorpoJson({{"ids", TextoJson(numeros.join(','))}}));
    TratarDetalhes(JsonArray(dados, "orders"), "id");
  } catch (const std::exception& ex) {
    FalharDetalhe(numeros, MessageOf(ex));
  }
}

void TLoteTiktok::TratarDetalhe(const ordered_json& d) {
  const QString numero = JsonStr(d, "id");
  const QString status = JsonStr(d, "status");
  e_.AddLogThread("OrderDetail: " + numero);
  TPedidoLote* p = Localizar(numero);
  // A detail element whose id is not in this batch is ignored.
  if (!p) return;
  // The status update, the unpaid or cancelled handling, and the enrichment all share this one
  // transaction. NaoPago and Cancelado receive it directly.
  TTransacao tx(e_.FConnection);
  TComandosErp c(e_.FConnection);
  AtualizarStatus(c, *p, numero, status);
  if (status == QLatin1String("UNPAID")) return NaoPago(tx, *p, numero, status);
  if (status == QLatin1String("CANCELLED"))
    return Cancelado(tx, c, *p, numero, status, d, JsonStrOr(d, "cancel_reason"));
  Enriquecer(c, *p, d);
  tx.Commit();
  // Status and Detalhe are set only after the commit, so an order whose write threw keeps no
  // detail in memory. Converter dereferences Detalhe.
  p->Status = status;
  p->Detalhe = d;
}

void TLoteTiktok::Enriquecer(TComandosErp& c, TPedidoLote& p, const ordered_json& d) {
  // The same escape-stripped dump is stored on the row and kept as ConteudoOrig.
  const QString conteudo = StripJsonEscapes(QString::fromStdString(d.dump()));
  const QString documento = DocumentoTiktok(d);
  // The payment amounts arrive as dot-decimal strings, for example "123.45".
  const double total = ParseDotDecimal(JsonStr(d, "payment.total_amount"));
  TDetalheEPedido detalhe;
  detalhe.Id = p.IdPE;
  detalhe.Conteudo = conteudo;
  detalhe.Emissao = HoraTiktok(JsonInt(d, "create_time"));
  detalhe.Documento = documento;
  detalhe.Nome = NomeTiktok(d);
  detalhe.Total = total;
  detalhe.EnviarAte = DataOuNula(d, "tts_sla_time");
  detalhe.Status = JsonStr(d, "status");
  detalhe.Descto = ParseDotDecimal(JsonStr(d, "payment.seller_discount"));
  detalhe.Frete = ParseDotDecimal(JsonStr(d, "payment.shipping_fee"));
  detalhe.Plp = JsonStr(d, "packages[0].id");
  detalhe.Envio = JsonStr(d, "shipping_type");
  GravarDetalheTiktok(c, detalhe);
  // The items are restaged and p.Itens is cleared, so a detail read again for the same order does
  // not add its lines a second time.
  RestagiarItens(c, p.IdPE);
  p.Itens.clear();
  for (const ordered_json& i : JsonArray(d, "line_items")) {
    TItemPedidoVenda item;
    item.Sku = JsonStr(i, "seller_sku");
    item.CodVariacao = JsonStr(i, "sku_id");
    // Two units of one SKU therefore arrive as two line items, each with quantity 1.
    item.Qtde = 1;  // each TikTok Shop line item is one unit
    // For example, an original_price of 100 and a sale_price of 80 give Preco and PrecoBruto 100
    // and PrecoLiquido 80.
    item.PrecoBruto = item.Preco = ParseDotDecimal(JsonStr(i, "original_price"));
    item.PrecoLiquido = ParseDotDecimal(JsonStr(i, "sale_price"));
    // An item that fails SkuValido is still staged and kept, carrying valido as false.
    const bool valido = SkuValido(c, p, JsonStr(d, "id"), item);
    EstagiarItem(c, p.IdPE, item, JsonStr(i, "product_id"), JsonStr(i, "id"), item.PrecoLiquido,
                 item.Preco, valido);
    p.Itens.push_back(item);
  }
  GravarInfoPagamento(
      c, p.IdPE,
      {{JsonStr(d, "payment_method_name"), JsonStrOr(d, "channel_entity_national_registry_id"),
        JsonStrOr(d, "payment_method_code"), JsonStrOr(d, "payment_auth_code")}});
  // Converter reads p.Documento when it registers the customer.
  p.Documento = documento;
  p.ConteudoOrig = conteudo;
}

// The buyer of the detail as the customer table holds it; the state comes
// as its full name and the table holds its two letters.
TDadosCliente ClienteTiktok(TComandosErp& c, const ordered_json& d, const QString& documento) {
  TDadosCliente dados;
  dados.CpfCnpj = documento;
  dados.Nome = NomeTiktok(d);
  dados.Email = JsonStr(d, "buyer_email");
  dados.Fone = JsonStr(d, "recipient_address.phone_number");
  dados.Bairro = JsonStr(d, "recipient_address.address_line1");
  dados.Rua = JsonStr(d, "recipient_address.address_line2");
  dados.Numero = JsonStr(d, "recipient_address.address_line3");
  dados.Complemento = JsonStr(d, "recipient_address.address_line4");
  dados.Cep = JsonStr(d, "recipient_address.postal_code");
  // Index 2 of district_info is taken as the city. Index 1 is the state's full name, which
  // getSiglaUF turns into the two letters the table holds.
  dados.Cidade = StripAccents(JsonStr(d, "recipient_address.district_info[2].address_name"));
  dados.UF = getSiglaUF(c, JsonStr(d, "recipient_address.district_info[1].address_name").trimmed());
  dados.Digitado = QStringLiteral("TIKTOK");
  return dados;
}

void TLoteTiktok::Converter(const QString& numero, TPedidoLote& p, QStringList& vendidas) {
  // This requires a Detalhe stored by TratarDetalhe.
  const ordered_json& d = *p.Detalhe;
  TCabecalhoPedidoVenda cab;
  cab.IdEPedido = p.IdPE;
  cab.NumPedidoMarketplace = numero;
  cab.Emissao = HoraTiktok(JsonInt(d, "create_time"));
  cab.VrDescto = ParseDotDecimal(JsonStr(d, "payment.seller_discount"));
  cab.VrFrete = ParseDotDecimal(JsonStr(d, "payment.shipping_fee"));
  cab.Digitado = QStringLiteral("TIKTOK");
  cab.RotuloAuditoria = QStringLiteral("INSERIDO - TIKTOK");
  // Without tts_sla_time, DtEntrega is left unset.
  if (JsonHas(d, "tts_sla_time")) cab.DtEntrega = HoraTiktok(JsonInt(d, "tts_sla_time"));
  GerarPedido(
      p, cab,
      [&](TComandosErp& c) {
        const QString documento = DocumentoCliente(p.Documento, ChaveTiktok(d));
        return RegistrarCliente(c, documento, ClienteTiktok(c, d, documento));
      },
      vendidas);
}

}  // namespace

void TTiktok::GravarLote(TDataSet& pQuery, const QString& pListaPedidos) {
  e_.AddLogThread("Gravar Pedidos Tiktok");
  TLoteTiktok lote(e_, pQuery);
  const QStringList vendidas =
      lote.Processar(pListaPedidos.split(',', Qt::SkipEmptyParts), kPedidosPorDetalhe);
  // The sold items returned by Processar update the group stock, but only when stock is unified.
  if (e_.EstoqueUnificado()) e_.AtualizarEstoqueGrupo(vendidas, "GRAVAR_PEDIDOS_TIKTOK");
}

}  // namespace norvik
