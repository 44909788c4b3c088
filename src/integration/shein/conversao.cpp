// Shein orders become sales orders, one batch at a time. Phase 1 asks the
// detail of the batch ("pedido/detalhe") and stores it on each staged row
// with its items (one unit each) and its payment; a cancelled order ends
// there as "CANCELADO". Phase 2 asks each order's buyer address
// ("pedido/endereco") and converts the order in one transaction that also
// registers the buyer and records the outcome on the staged row.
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
#include "integration/shein/shein.h"

namespace norvik {

namespace {

// The batch size passed to Processar, which is the number of order numbers one detail request
// carries.
constexpr int kPedidosPorDetalhe = 30;
// The Shein order status of an order cancelled before it was shipped.
const QString kStatusCancelado = QStringLiteral("7");

// TLoteShein fills the gateway batch hooks for Shein. Converter reads the p.Detalhe that
// TratarDetalhe stores, so an order can only be converted after its detail has been handled
// successfully.
class TLoteShein : public TLoteGateway {
 public:
  using TLoteGateway::TLoteGateway;

 private:
  void Detalhar(const QStringList& numeros) override;
  void TratarDetalhe(const ordered_json& d) override;
  void Converter(const QString& numero, TPedidoLote& p, QStringList& vendidas) override;
  void Enriquecer(TComandosErp& c, TPedidoLote& p, const ordered_json& d);
  // The first receiver of the order's buyer address, or nothing with
  // p.Mensagem set: the order then waits for the next run.
  std::optional<ordered_json> Endereco(const QString& numero, TPedidoLote& p);
};

// Numbers are JSON-quoted and comma-joined, so A1 and B2 are sent as "A1","B2"; any failure,
// whether from the token, the request or the reply, fails every number in the batch through
// FalharDetalhe with the same message.
void TLoteShein::Detalhar(const QStringList& numeros) {
  QStringList textos;
  for (const QString& numero : numeros) textos << TextoJson(numero);
  const QString lista = textos.join(',');
  try {
    e_.Marketplace().Token();
    e_.AddLogThread("Order Detail: " + lista);
    TratarDetalhes(DetalheAceito(itShein, "{\"orderNoList\": [" + lista + "] }"), "orderNo");
  } catch (const std::exception& ex) {
    FalharDetalhe(numeros, MessageOf(ex));
  }
}

// A detail whose number is not in the batch is ignored. The status and the enriched data share one
// transaction: a cancelled order hands that open transaction to Cancelado, and any other order
// commits before p takes its status and detail, so an exception raised earlier leaves p without
// Detalhe.
void TLoteShein::TratarDetalhe(const ordered_json& d) {
  const QString numero = JsonStr(d, "orderNo");
  const QString status = JsonStr(d, "orderStatus");
  TPedidoLote* p = Localizar(numero);
  if (!p) return;
  TTransacao tx(e_.FConnection);
  TComandosErp c(e_.FConnection);
  AtualizarStatus(c, *p, numero, status);
  Enriquecer(c, *p, d);
  if (status == kStatusCancelado)
    return Cancelado(tx, c, *p, numero, status, d, JsonStrOr(d, "cancelReason"));
  tx.Commit();
  p->Status = status;
  p->Detalhe = d;
}

// p.Itens is cleared and rebuilt so that it holds only this detail's goods, each entry priced at
// sellerCurrencyPrice as its gross, unit and net price. Items whose SKU fails SkuValido are still
// staged, carrying that flag. The due date is three days after the order time, so an order placed
// on the 10th is due on the 13th.
void TLoteShein::Enriquecer(TComandosErp& c, TPedidoLote& p, const ordered_json& d) {
  const QString conteudo = StripJsonEscapes(QString::fromStdString(d.dump()));
  const QDateTime emissao = ParseIsoToLocal(JsonStr(d, "orderTime"));
  const double total = ParseDotDecimal(JsonStr(d, "productTotalPrice"));
  TDetalheEPedido detalhe;
  detalhe.Id = p.IdPE;
  detalhe.Conteudo = conteudo;
  detalhe.Emissao = emissao;
  detalhe.Total = total;
  detalhe.EnviarAte = emissao.addDays(3);
  detalhe.Status = JsonStr(d, "orderStatus");
  GravarDetalheShein(c, detalhe);
  RestagiarItens(c, p.IdPE);
  p.Itens.clear();
  for (const ordered_json& i : JsonArray(d, "orderGoodsInfoList")) {
    TItemPedidoVenda item;
    item.Sku = JsonStr(i, "sellerSku");
    item.CodVariacao = JsonStr(i, "skuCode");
    item.Qtde = 1;  // each Shein goods entry is one unit
    item.PrecoBruto = item.Preco = item.PrecoLiquido =
        ParseDotDecimal(JsonStr(i, "sellerCurrencyPrice"));
    const bool valido = SkuValido(c, p, JsonStr(d, "orderNo"), item);
    EstagiarItem(c, p.IdPE, item, JsonStr(i, "goodsSn"), JsonStr(i, "goodsId"), item.Preco,
                 item.Preco, valido);
    p.Itens.push_back(item);
  }
  // The gateway hands the payment out as the object "paymentInfo".
  std::vector<TInfoPagamento> pagamentos;
  // A missing or non-object paymentInfo leaves the list empty, and the empty list is still
  // written.
  if (const ordered_json* pg = JsonFind(d, "paymentInfo"); pg && pg->is_object())
    pagamentos.push_back({JsonStrOr(*pg, "payMethod"), JsonStrOr(*pg, "cnpj"),
                          JsonStrOr(*pg, "cardType"), JsonStrOr(*pg, "channelPayNo")});
  GravarInfoPagamento(c, p.IdPE, pagamentos);
  p.ConteudoOrig = conteudo;
}

// A reply that is not JSON raises and is handled like any other exception; a msg other than "OK"
// is logged without raising. Every failure sets p.Mensagem, logs it against the order and returns
// nothing.
std::optional<ordered_json> TLoteShein::Endereco(const QString& numero, TPedidoLote& p) {
  try {
    e_.Marketplace().Token();
    const std::optional<ordered_json> resposta =
        Postar("pedido/endereco", CorpoJson({{"orderNo", TextoJson(numero)}, {"handleType", "1"}}));
    if (!resposta) throw Erro(QStringLiteral("A resposta do endereço não é um documento JSON."));
    const QString msg = JsonStrOr(*resposta, "msg");
    if (msg != QLatin1String("OK")) {
      p.Mensagem = "Erro ao importar o pedido. Não foi possível buscar os dados do cliente: " + msg;
      e_.LogErro(kOperacao, numero, p.Mensagem);
      return std::nullopt;
    }
    return JsonValue(*resposta, "info.receiveMsgList[0]");
  } catch (const std::exception& ex) {
    p.Mensagem = "Ocorreu um erro ao buscar os dados do cliente. " + MessageOf(ex);
    e_.LogErro(kOperacao, numero, p.Mensagem);
    return std::nullopt;
  }
}

// The postal code keeps only its digits, so "01234-567" becomes "01234567". The city loses its
// accents, the state code is looked up from the province name, and the house number is always "*".
TDadosCliente ClienteShein(TComandosErp& c, const ordered_json& r) {
  TDadosCliente dados;
  dados.CpfCnpj = JsonStr(r, "taxNo");
  dados.Nome = JsonStr(r, "firstName") + " " + JsonStr(r, "lastName");
  dados.Rua = JsonStr(r, "address");
  dados.Numero = QStringLiteral("*");
  dados.Complemento = JsonStr(r, "addressExt");
  dados.Bairro = JsonStr(r, "district").trimmed();
  dados.Cidade = StripAccents(JsonStr(r, "city").trimmed());
  dados.Cep = DigitsOnly(JsonStr(r, "postCode").trimmed());
  dados.UF = getSiglaUF(c, JsonStr(r, "province").trimmed());
  dados.Fone = JsonStr(r, "phone");
  dados.Digitado = QStringLiteral("SHEIN");
  return dados;
}

// An order without a receiver is not converted. The callback runs inside GerarPedido with that
// call's commands: it registers the buyer, links the buyer to the staged row and returns the
// customer id, and success is logged only when GerarPedido reports the order as generated.
void TLoteShein::Converter(const QString& numero, TPedidoLote& p, QStringList& vendidas) {
  const std::optional<ordered_json> receptor = Endereco(numero, p);
  if (!receptor) return;
  const ordered_json& d = *p.Detalhe;
  TCabecalhoPedidoVenda cab;
  cab.IdEPedido = p.IdPE;
  cab.NumPedidoMarketplace = numero;
  cab.Emissao = ParseIsoToLocal(JsonStr(d, "orderTime"));
  cab.Digitado = QStringLiteral("SHEIN");
  cab.RotuloAuditoria = QStringLiteral("INSERIDO - SHEIN");
  cab.FreteSempreTipo2 = true;
  cab.DtEntrega = cab.Emissao.addDays(3);
  cab.Rastro = [this](const QString& linha) { e_.AddLogThread(linha); };
  const bool gerado = GerarPedido(
      p, cab,
      [&](TComandosErp& c) {
        const TDadosCliente dados = ClienteShein(c, *receptor);
        const int cliente = RegistrarCliente(c, DocumentoCliente(dados.CpfCnpj), dados);
        GravarClienteEPedido(c, p.IdPE, DigitsOnly(dados.CpfCnpj), dados.Nome);
        return cliente;
      },
      vendidas);
  if (!gerado) return;
  e_.AddLogThread("Pedido importado com sucesso.");
  e_.AddLog(kOperacao, numero, TTipoLog::Informacao,
            "Pedido importado com sucesso: " + p.NumPedVenda);
}

}  // namespace

void TShein::GravarLote(TDataSet& pQuery, const QString& pListaPedidos) {
  e_.AddLogThread("Gravar Pedidos Shein");
  TLoteShein lote(e_, pQuery);
  const QStringList vendidas =
      lote.Processar(pListaPedidos.split(',', Qt::SkipEmptyParts), kPedidosPorDetalhe);
  // Stock is refreshed only under unified stock, and only for the items listed in vendidas, which
  // Processar returns.
  if (e_.EstoqueUnificado()) {
    e_.AddLogThread("Atualizar estoque ECommerce");
    e_.AtualizarEstoqueGrupo(vendidas, "GRAVAR_PEDIDOS_SHEIN");
  }
}

}  // namespace norvik
