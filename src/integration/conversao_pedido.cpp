#include "integration/conversao_pedido.h"

#include "erp/marcadores.h"

#include "common/error.h"
#include "erp/transacao.h"
#include "integration/integracao.h"

namespace norvik {

namespace {

// A sales order of an earlier conversion of the same marketplace order
// holds it; one left without lines is removed and the conversion goes on.
class TJaImportado : public Erro {
 public:
  explicit TJaImportado(const QString& pedido) : Erro(pedido), Pedido(pedido) {}
  QString Pedido;
};

void VerificarDuplicidade(TComandosErp& c, const QString& numero, int perfil) {
  const QString existente = PedidoVendaAnterior(c, numero, perfil);
  if (!existente.isEmpty()) throw TJaImportado(existente);
}

}  // namespace

void MarcarResultadoPedido(const QSqlDatabase& pConexao, int pIdEPedido, const QString& pResultado,
                           int pCliente) {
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
    r.Gravado = ConverterPedido(pEngine.FConnection, pEngine.PerfilPedido(), pCabecalho, pItens,
                                [&](TComandosErp& c) {
                                  const int cliente = pCliente(c);
                                  VerificarDuplicidade(c, numero, perfil);
                                  return cliente;
                                });
    r.Resultado = TResultadoConversao::Convertido;
    pEngine.AddLogThread("PedVenda Gerado: " + r.Gravado.NumPedido);
    pEngine.AddLog(pOperacao, numero, TTipoLog::Informacao,
                   "Pedido Gerado: " + r.Gravado.NumPedido);
  } catch (const TJaImportado& ja) {
    pEngine.LogErro(pOperacao, numero,
                    "Pedido " + numero + " já importado. Vinculado ao Pedido: " + ja.Pedido);
    MarcarResultadoPedido(pEngine.FConnection, pCabecalho.IdEPedido, ja.Pedido);
    r.Resultado = TResultadoConversao::JaImportado;
  } catch (const ErroSkuInvalido& ex) {
    pEngine.LogErro(pOperacao, numero,
                    "Rollback - Ocorreu um erro ao inserir os dados do pedido: " + MessageOf(ex));
    MarcarResultadoPedido(pEngine.FConnection, pCabecalho.IdEPedido, kSkuInvalido);
    r.Resultado = TResultadoConversao::SkuInvalido;
  } catch (const std::exception& ex) {
    // Anything but an unknown SKU leaves the order for the next run.
    pEngine.LogErro(pOperacao, numero,
                    "Ocorreu um erro ao inserir os dados do pedido. " + MessageOf(ex));
  }
  return r;
}

}  // namespace norvik
