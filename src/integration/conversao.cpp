// GravarPedidosECommerce: the stock publications an earlier pass could not
// make, then the staged orders of the profile still without a sales order,
// converted row by row (Mercado Livre, SkyHub) or in batches of 30 (Shopee,
// Shein, TikTok Shop), with the totals refreshed after each batch.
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
  pQuery.Close();
  pQuery.Open(FConnection,
              "SELECT * FROM E_PEDIDOS WHERE ID_PERFIL_INTEGRACAO_PE = :PERFIL and "
              "NUM_PEDVENDA_PE is null",
              {{":PERFIL", FPerfilIntegracao}});
  AddLogThread("Gravar Pedidos ECommerce " + QString::number(pQuery.RecordCount()));
  TMarketplace& marketplace = Marketplace();
  QStringList numeros;
  for (int linha = 0; linha < pQuery.RecordCount(); ++linha) {
    if (marketplace.ConverteEmLotes())
      numeros << pQuery.Value(linha, "NUM_PEDIDO_PE").toString();
    else
      marketplace.GravarPedido(pQuery, linha);
  }
  // Pending counters already notified in this call; a batch notifies again
  // only when one of them changed.
  int naoFaturados = 0, importadosErro = 0, etiqNaoImpressa = 0;
  for (int inicio = 0; inicio < numeros.size(); inicio += kLotePedidos) {
    const QString lote = numeros.mid(inicio, kLotePedidos).join(',');
    marketplace.GravarLote(pQuery, lote);
    const TTotaisPedidos totais = TotalizarPedidos(FConnection, FPerfilIntegracao, false);
    const auto mudou = [](int valor, int lembrado) { return valor > 0 && valor != lembrado; };
    if (mudou(totais.QtdeNaoFaturados, naoFaturados) ||
        mudou(totais.QtdeImportadosErro, importadosErro) ||
        mudou(totais.EtiqNaoImpressa, etiqNaoImpressa)) {
      naoFaturados = totais.QtdeNaoFaturados;
      importadosErro = totais.QtdeImportadosErro;
      etiqNaoImpressa = totais.EtiqNaoImpressa;
      TotalizarPedidos(FConnection, FPerfilIntegracao, true);
    }
  }
}

}  // namespace norvik
