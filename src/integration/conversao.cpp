// GravarPedidosECommerce: the stock publications an earlier pass could not
// make, then the staged orders of the profile still without a sales order,
// read 30 at a time and converted row by row (Mercado Livre, SkyHub) or as a
// batch (Shopee, Shein, TikTok Shop). The totals and their notification are
// the order worker's, once per pass of the profile.
#include "common/sql.h"
#include "integration/integracao.h"
#include "integration/marketplace.h"

namespace norvik {

namespace {
constexpr int kLotePedidos = 30;
}  // namespace

TPerfilPedido TIntegracao::PerfilPedido() const {
  TPerfilPedido p;
  p.Perfil = FPerfilIntegracao;
  p.Grupo = FGrupo;
  p.FilialPedido = FFilialPedido;
  p.IdRepresPadrao = FIdRepresPadrao;
  p.IdTranspPadrao = FIdTranspPadrao;
  p.IdTabPrecosPadrao = FIdTabPrecosPadrao;
  p.IdPrazoPadrao = FIdPrazoPadrao;
  p.TipoFretePadrao = FTipoFretePadrao;
  p.DesctoNaoDestacNFPedido = FDesctoNaoDestacNFPedido;
  p.ProdEstoqueMov = FProdEstoqueMov;
  p.EstoqueUnificado = FEstoqueUnificado;
  return p;
}

void TIntegracao::GravarPedidosECommerce(TDataSet& pQuery) {
  PublicarEstoquePendente();
  QSqlQuery pendentes = ExecSql(FConnection,
                                "SELECT COUNT(*) FROM E_PEDIDOS WHERE ID_PERFIL_INTEGRACAO_PE = "
                                ":PERFIL and NUM_PEDVENDA_PE is null",
                                {{":PERFIL", FPerfilIntegracao}});
  AddLogThread("Gravar Pedidos ECommerce " +
               QString::number(pendentes.next() ? pendentes.value(0).toInt() : 0));
  pendentes.finish();
  TMarketplace& marketplace = Marketplace();
  // A batch at a time, each after the last order of the one before: the
  // backlog is never held whole, and an order left pending (unpaid, failed)
  // is not read again in this pass nor holds back the orders after it.
  // Past the pass's time the orders left wait for the next pass.
  int depois = 0;
  for (;;) {
    if (const QString esgotada = PassagemEsgotada(); !esgotada.isEmpty()) {
      AddLogThread(esgotada);
      break;
    }
    pQuery.Close();
    pQuery.Open(FConnection,
                "SELECT FIRST " + QString::number(kLotePedidos) +
                    " * FROM E_PEDIDOS WHERE ID_PERFIL_INTEGRACAO_PE = :PERFIL and "
                    "NUM_PEDVENDA_PE is null AND ID_PE > :DEPOIS ORDER BY ID_PE",
                {{":PERFIL", FPerfilIntegracao}, {":DEPOIS", depois}});
    const int lidos = pQuery.RecordCount();
    if (lidos == 0) break;
    depois = pQuery.Value(lidos - 1, "ID_PE").toInt();
    if (marketplace.ConverteEmLotes()) {
      QStringList numeros;
      for (int linha = 0; linha < lidos; ++linha)
        numeros << pQuery.Value(linha, "NUM_PEDIDO_PE").toString();
      marketplace.GravarLote(pQuery, numeros.join(','));
    } else {
      for (int linha = 0; linha < lidos && PassagemEsgotada().isEmpty(); ++linha)
        marketplace.GravarPedido(pQuery, linha);
    }
    if (lidos < kLotePedidos) break;
  }
  pQuery.Close();
}

}  // namespace norvik
