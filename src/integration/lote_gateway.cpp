/*
 * Runs the shared two-phase batch conversion for the gateway marketplaces. The constructor indexes
 * the staged rows by order number. Processar first has the subclass read details in chunks
 * (Detalhar, usually through TratarDetalhes and TratarDetalhe), then walks every number again and
 * either closes it (Encerrar) or hands it to the subclass's Converter. A TPedidoLote keeps only
 * the first error reason, and Encerrar closes for good only an order whose reason is an unknown
 * SKU. The remaining helpers (POSTs, item staging, status, cancellation, customer) are called by
 * subclasses inside their own transactions.
 */
#include "integration/lote_gateway.h"

#include "common/error.h"
#include "erp/auditoria.h"
#include "erp/dados_epedido.h"
#include "erp/item_estoque.h"
#include "erp/itens_estagiados.h"
#include "erp/marcadores.h"
#include "erp/staging.h"
#include "erp/transacao.h"
#include "integration/gateway/envelope.h"
#include "integration/integracao.h"
#include "platform/codepage.h"

namespace norvik {

const QString TLoteGateway::kErroBusca =
    QStringLiteral("Ocorreu um erro ao buscar os dados do pedido. ");
const QString TLoteGateway::kNaoEncontrado = QStringLiteral("the order is not found");

// Rows are keyed by NUM_PEDIDO_PE. Because map::emplace does not replace an existing key, a
// repeated number keeps its first row.
TLoteGateway::TLoteGateway(TIntegracao& engine, const TDataSet& pQuery) : e_(engine) {
  for (int i = 0; i < pQuery.RecordCount(); ++i) {
    TPedidoLote p;
    p.IdPE = pQuery.Value(i, "ID_PE").toInt();
    p.Status = pQuery.Value(i, "STATUS_ECOMMERCE_PE").toString();
    p.NumPedVenda = pQuery.Value(i, "NUM_PEDVENDA_PE").toString();
    p.Documento = pQuery.Value(i, "CNPJ_CPF_CLI_PE").toString();
    p.ConteudoOrig = pQuery.Value(i, "CONTEUDO_ORIG_PE").toString();
    pedidos_.emplace(pQuery.Value(i, "NUM_PEDIDO_PE").toString(), std::move(p));
  }
}

QStringList TLoteGateway::Processar(const QStringList& numeros, int porDetalhe) {
  // For example, 7 numbers with porDetalhe 3 give detail requests of 3, 3 and 1 numbers, since mid
  // clips the last chunk.
  for (int inicio = 0; inicio < numeros.size(); inicio += porDetalhe)
    Detalhar(numeros.mid(inicio, porDetalhe));
  QStringList vendidas;
  for (const QString& numero : numeros) {
    const TPedidoEmCurso emCurso(e_, numero);
    try {
      TPedidoLote* p = Localizar(numero);
      // A number with no staged row in the batch is skipped.
      if (!p) continue;
      // An order that phase 1 neither failed nor gave a detail counts as missing from the reply,
      // so it is closed rather than converted.
      if (!p->ComErro && !p->Detalhe)
        AdicionarErro(*p, kErroBusca + "O pedido não veio na resposta.");
      if (p->ComErro)
        Encerrar(*p);
      else
        Converter(numero, *p, vendidas);
    } catch (const std::exception& ex) {
      // A failure in one order is logged under its number and the loop goes on with the next.
      e_.LogErro(kOperacao, numero,
                 "Ocorreu um erro ao inserir os dados do pedido. " + MessageOf(ex));
    }
  }
  return vendidas;
}

TPedidoLote* TLoteGateway::Localizar(const QString& numero) {
  auto it = pedidos_.find(numero);
  return it == pedidos_.end() ? nullptr : &it->second;
}

void TLoteGateway::AdicionarErro(TPedidoLote& p, const QString& erro, bool pSkuInvalido) {
  // Only the first reason sticks: a later call, even with pSkuInvalido true, leaves Mensagem and
  // SkuInvalido as they were, and Encerrar acts on that first reason.
  if (p.ComErro) return;
  p.ComErro = true;
  p.Mensagem = erro;
  p.SkuInvalido = pSkuInvalido;
}

void TLoteGateway::FalharDetalhe(const QStringList& numeros, const QString& erro) {
  const QString m = kErroBusca + erro;
  for (const QString& numero : numeros)
    if (TPedidoLote* p = Localizar(numero)) AdicionarErro(*p, m);
  // The error is marked on each order but logged once, with no order number.
  e_.LogErro(kOperacao, "", m);
}

std::optional<ordered_json> TLoteGateway::Postar(const QString& caminho, const QString& corpo) {
  QByteArray stream = corpo.toUtf8();
  const THttpResp resp =
      e_.HttpRequestAPI(THttpRequestMethod::hmPost, e_.getURLParamsAPI(caminho), stream);
  // HttpRequestAPI reads one character per byte; these replies are UTF-8.
  const QByteArray bytes = ToWin1252(resp.RespStr);
  // A reply that does not read as a JSON object gives nullopt; each caller decides whether that is
  // an error.
  ordered_json r = ParseJsonOuDescartado(std::string_view(bytes.constData(), bytes.size()));
  if (!r.is_object()) return std::nullopt;
  return r;
}

ordered_json TLoteGateway::PostarDetalhe(const QString& corpo) {
  std::optional<ordered_json> resposta = Postar("pedido/detalhe", corpo);
  if (resposta) return std::move(*resposta);
  const QString m =
      QStringLiteral("Erro ao importar o pedido. Não foi possível buscar os dados do pedido.");
  e_.LogErro(kOperacao, "", m);
  throw Erro(m);
}

ordered_json TLoteGateway::DetalheAceito(int integrador, const QString& corpo) {
  // The envelope is read according to the integrator; a refused one carries the marketplace's
  // explanation in Erro.
  TEnvelope envelope = LerEnvelope(integrador, PostarDetalhe(corpo));
  if (!envelope.Aceito) {
    e_.LogErro(kOperacao, "", "Erro ao importar o pedido. " + envelope.Erro);
    throw Erro(envelope.Erro);
  }
  return std::move(envelope.Payload);
}

void TLoteGateway::TratarDetalhes(const ordered_json& lista, const QString& membroNumero) {
  // A reply without its list is a failed read, never an empty one.
  if (!lista.is_array()) throw Erro(QStringLiteral("A resposta não traz a lista de pedidos."));
  for (const ordered_json& d : lista) {
    QString numero;
    try {
      // If reading the number itself throws, numero stays empty: Localizar then finds no order and
      // the error is only logged.
      numero = JsonStr(d, membroNumero);
      TratarDetalhe(d);
    } catch (const std::exception& ex) {
      const QString m = kErroBusca + MessageOf(ex);
      if (TPedidoLote* p = Localizar(numero)) AdicionarErro(*p, m);
      e_.LogErro(kOperacao, numero, m);
    }
  }
}

bool TLoteGateway::SkuValido(TComandosErp& c, TPedidoLote& p, const QString& numero,
                             const TItemPedidoVenda& item) {
  if (EncontrouProdItemEstoque(c, e_.PerfilIntegracao(), item.CodVariacao, item.Sku)) return true;
  const QString m = TextoSkuInvalido(item.Sku, item.CodVariacao);
  e_.LogErro(kOperacao, numero, m);
  // Recorded with pSkuInvalido true so that Encerrar can close the order as kSkuInvalido.
  AdicionarErro(p, m, true);
  return false;
}

void TLoteGateway::EstagiarItem(TComandosErp& c, int idPE, TItemPedidoVenda& item,
                                const QString& codProduto, const QString& itemId, double preco,
                                double original, bool valido) {
  TItemEstagiado linha;
  linha.IdPedido = idPE;
  linha.CodProduto = codProduto;
  linha.Sku = item.Sku;
  linha.CodVariacao = item.CodVariacao;
  linha.ItemId = itemId;
  // A valid item is staged with an empty Situacao and Status "A"; an invalid one with "SKU
  // INVALIDO" and "I".
  linha.Situacao = valido ? QString() : QStringLiteral("SKU INVALIDO");
  linha.Qtde = item.Qtde;
  linha.Preco = preco;
  linha.PrecoOriginal = original;
  linha.Status = valido ? QStringLiteral("A") : QStringLiteral("I");
  item.IdItem = norvik::EstagiarItem(c, linha);
}

void TLoteGateway::AtualizarStatus(TComandosErp& c, TPedidoLote& p, const QString& numero,
                                   const QString& status) {
  // An unchanged status writes nothing. p.Status is not updated here: it is passed as the previous
  // value of the audit, and NaoPago and Cancelado set it only after their commit.
  if (p.Status == status) return;
  AtualizaStatusPedidoEcommerce(e_.FConnection, e_.PerfilIntegracao(), p.IdPE, status);
  Auditar(c, Auditoria(numero), "E_PEDIDOS", status, p.Status, "STATUS_ECOMMERCE_PE");
}

void TLoteGateway::NaoPago(TTransacao& tx, TPedidoLote& p, const QString& numero,
                           const QString& status) {
  // The commit comes first, so the status written in tx is kept even though the order is not
  // converted in this batch.
  tx.Commit();
  p.Status = status;
  e_.AddLogThread("Pedido sem pagamento.");
  e_.AddLog(kOperacao, numero, TTipoLog::Erro, "Pedido sem pagamento");
  AdicionarErro(p, "Pedido sem pagamento.");
}

void TLoteGateway::Cancelado(TTransacao& tx, TComandosErp& c, TPedidoLote& p, const QString& numero,
                             const QString& status, const ordered_json& d, const QString& motivo) {
  e_.AddLogThread("Pedido cancelado.");
  // An order that already has a sales order number only gets its reason. One without it stores the
  // raw detail and is marked cancelled.
  if (!p.NumPedVenda.isEmpty()) {
    GravarMotivoCancelamento(c, p.IdPE, motivo);
  } else {
    GravarConteudoOrig(c, p.IdPE, QString::fromStdString(d.dump()));
    MarcarCancelado(c, p, numero, motivo);
  }
  tx.Commit();
  p.Status = status;
  AdicionarErro(p, "Pedido cancelado.");
  e_.AddLog(kOperacao, numero, TTipoLog::Erro, "Pedido Cancelado: " + motivo);
}

void TLoteGateway::MarcarCancelado(TComandosErp& c, TPedidoLote& p, const QString& numero,
                                   const QString& motivo) {
  GravarMotivoCancelamento(c, p.IdPE, motivo);
  GravarResultadoPedido(c, p.IdPE, kCanceladoGravado, 0);
  Auditar(c, Auditoria(numero), "E_PEDIDOS", kCancelado, QString(), "NUM_PEDVENDA_PE");
  p.NumPedVenda = kCanceladoGravado;
}

bool TLoteGateway::GerarPedido(TPedidoLote& p, const TCabecalhoPedidoVenda& cab,
                               const TClientePedido& cliente, QStringList& vendidas) {
  const TConversao r = ConverterPedidoMarketplace(e_, kOperacao, cab, p.Itens, cliente);
  // Only an unknown SKU changes NumPedVenda on failure. Any other unconverted result leaves it as
  // it was, so Encerrar can still close the order.
  if (r.Resultado == TResultadoConversao::SkuInvalido) p.NumPedVenda = kSkuInvalido;
  if (r.Resultado != TResultadoConversao::Convertido) return false;
  p.NumPedVenda = r.Gravado.NumPedido;
  vendidas << r.Gravado.ProdutosUnificados;
  return true;
}

void TLoteGateway::Encerrar(TPedidoLote& p) {
  // An order that ended otherwise (cancelled with an unknown item) keeps that end.
  if (!p.SkuInvalido || !p.NumPedVenda.isEmpty()) return;
  MarcarResultadoPedido(e_.FConnection, p.IdPE, kSkuInvalido);
  p.NumPedVenda = kSkuInvalido;
}

QString TLoteGateway::Auditoria(const QString& numero) const {
  // For example, profile 3 and order "ABC" give the audit key "3|ABC".
  return QString::number(e_.PerfilIntegracao()) + "|" + numero;
}

int RegistrarCliente(TComandosErp& c, const QString& documento, const TDadosCliente& dados) {
  int cliente = VerificaCliente(c, documento);
  if (cliente != 0)
    AtualizarCliente(c, cliente, dados);
  else
    cliente = InserirCliente(c, dados);
  // VerificaCliente gives 0 for an unknown document; an insert that also yields 0 raises.
  if (cliente == 0) throw Erro(QStringLiteral("Erro ao importar cliente."));
  return cliente;
}

QDateTime UnixUtc(qint64 segundos) {
  const QDateTime utc = QDateTime::fromSecsSinceEpoch(segundos, Qt::UTC);
  // The date and time fields are rebuilt without the UTC spec. For example, 0 gives 1970-01-01
  // 00:00:00 whatever the local zone.
  return QDateTime(utc.date(), utc.time());
}

}  // namespace norvik
