/*
 * Runs one conversion and records how it ended on the staged row. ConverterPedidoMarketplace gives
 * ConverterPedido a callback that resolves the customer and then looks for an earlier sales order.
 * Three exception cases lead to three different records: a TJaImportado raised there, an
 * ErroSkuInvalido, or any other exception. The two markings are each written in a transaction of
 * their own.
 */
#include "integration/conversao_pedido.h"

#include "common/error.h"
#include "erp/itens_estagiados.h"
#include "erp/marcadores.h"
#include "erp/transacao.h"
#include "integration/integracao.h"

namespace norvik {

namespace {

// A sales order of an earlier conversion of the same marketplace order
// holds it; one left without lines is removed and the conversion goes on.
class TJaImportado : public Erro {
 public:
  // Both the message and Pedido hold the earlier sales order number, which is later linked to the
  // staged row.
  explicit TJaImportado(const QString& pedido) : Erro(pedido), Pedido(pedido) {}
  QString Pedido;
};

// The text-log lines of the marketplaces whose log lists the steps.
void Rastrear(const TCabecalhoPedidoVenda& cab, const QString& linha) {
  if (cab.Rastro) cab.Rastro(linha);
}

void VerificarDuplicidade(TComandosErp& c, const TCabecalhoPedidoVenda& cab, int perfil) {
  Rastrear(cab, QStringLiteral("VerificaDuplicidade"));
  // Earlier orders listed in Removidos only produce trace lines; only a non-empty ComLinhas stops
  // the conversion.
  const TPedidoAnterior anterior = PedidoVendaAnterior(c, cab.NumPedidoMarketplace, perfil);
  for (const QString& removido : anterior.Removidos) {
    Rastrear(cab, "Pedido duplicado: " + removido);
    Rastrear(cab, QStringLiteral("Pedido Incompleto"));
  }
  if (anterior.ComLinhas.isEmpty()) return;
  Rastrear(cab, "Pedido duplicado: " + anterior.ComLinhas);
  throw TJaImportado(anterior.ComLinhas);
}

}  // namespace

void MarcarResultadoPedido(const QSqlDatabase& pConexao, int pIdEPedido, const QString& pResultado,
                           int pCliente) {
  // If GravarResultadoPedido throws, Commit is never reached and the destructor of tx rolls the
  // marking back.
  TTransacao tx(pConexao);
  TComandosErp c(pConexao);
  GravarResultadoPedido(c, pIdEPedido, pResultado, pCliente);
  tx.Commit();
}

TConversao ConverterPedidoMarketplace(TIntegracao& pEngine, TOperacaoLog pOperacao,
                                      const TCabecalhoPedidoVenda& pCabecalho,
                                      const std::vector<TItemPedidoVenda>& pItens,
                                      const TClientePedido& pCliente) {
  const QString& numero = pCabecalho.NumPedidoMarketplace;
  const int perfil = pEngine.PerfilIntegracao();
  TConversao r;
  pEngine.AddLogThread("GerarPedVenda: " + numero);
  try {
    Rastrear(pCabecalho, QStringLiteral("Start Transaction"));
    // The callback receives the conversion's own commands, so the customer lookup and the
    // duplicate check run through the same TComandosErp as the order, customer first.
    r.Gravado = ConverterPedido(pEngine.FConnection, pEngine.PerfilPedido(), pCabecalho, pItens,
                                [&](TComandosErp& c) {
                                  const int cliente = pCliente(c);
                                  VerificarDuplicidade(c, pCabecalho, perfil);
                                  return cliente;
                                });
    Rastrear(pCabecalho, QStringLiteral("Commit"));
    r.Resultado = TResultadoConversao::Convertido;
    pEngine.AddLogThread("PedVenda Gerado: " + r.Gravado.NumPedido);
    pEngine.AddLog(pOperacao, numero, TTipoLog::Informacao,
                   "Pedido Gerado: " + r.Gravado.NumPedido);
    for (const QString& falta : r.Gravado.Faltas) pEngine.LogErro(pOperacao, numero, falta);
  } catch (const TJaImportado& ja) {
    pEngine.LogErro(pOperacao, numero,
                    "Pedido " + numero + " já importado. Vinculado ao Pedido: " + ja.Pedido);
    // The link is written with customer 0, which keeps the row's customer. A failure here
    // propagates to the caller.
    MarcarResultadoPedido(pEngine.FConnection, pCabecalho.IdEPedido, ja.Pedido);
    r.Resultado = TResultadoConversao::JaImportado;
  } catch (const ErroSkuInvalido& ex) {
    pEngine.LogErro(pOperacao, numero,
                    "Rollback - Ocorreu um erro ao inserir os dados do pedido: " + MessageOf(ex));
    // The order ends as "SKUINV" and the line that failed shows why, together.
    TTransacao tx(pEngine.FConnection);
    TComandosErp c(pEngine.FConnection);
    GravarResultadoPedido(c, pCabecalho.IdEPedido, kSkuInvalido, 0);
    // An IdItem above 0 identifies the staged line that failed; otherwise only the row is marked.
    if (ex.IdItem > 0) MarcarItemSkuInvalido(c, ex.IdItem);
    tx.Commit();
    r.Resultado = TResultadoConversao::SkuInvalido;
  } catch (const std::exception& ex) {
    // Anything but an unknown SKU leaves the order for the next run.
    Rastrear(pCabecalho, QStringLiteral("RollBack Inserir Pedido"));
    pEngine.LogErro(pOperacao, numero,
                    "Ocorreu um erro ao inserir os dados do pedido. " + MessageOf(ex));
  }
  // After the catch-all, Resultado keeps its default of Pendente and Gravado stays empty.
  return r;
}

}  // namespace norvik
