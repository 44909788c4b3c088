// The engine's marketplace operations, one dispatcher per operation that
// switches on the integrator. Each marketplace's members are added with the
// operation family they belong to; an integrator without one does nothing.
#include "common/error.h"
#include "integration/integracao.h"

namespace norvik {

QString NomeOperacao(TOperacao operacao) {
  switch (operacao) {
    case TOperacao::ImportarPedidos:
      return QStringLiteral("ImportarPedidosECommerce");
    case TOperacao::GravarPedidos:
      return QStringLiteral("GravarPedidosECommerce");
    case TOperacao::EnviarNFe:
      return QStringLiteral("EnviarNFeECommerce");
    case TOperacao::GerarRastreio:
      return QStringLiteral("GerarRastreioECommerce");
    case TOperacao::AtualizarRastreio:
      return QStringLiteral("AtualizarRastreioECommerce");
    case TOperacao::AgendarEnvio:
      return QStringLiteral("AgendarEnvioEcommerce");
    case TOperacao::AtualizarDevolucoes:
      return QStringLiteral("AtualizarDevolucoesECommerce");
  }
  return {};
}

void TIntegracao::Executar(TOperacao operacao, TDataSet& pQuery) {
  switch (operacao) {
    case TOperacao::ImportarPedidos:
      return ImportarPedidosECommerce(pQuery);
    case TOperacao::GravarPedidos:
      return GravarPedidosECommerce(pQuery);
    case TOperacao::EnviarNFe:
      return EnviarNFeECommerce(pQuery);
    case TOperacao::GerarRastreio:
      return GerarRastreioECommerce(pQuery);
    case TOperacao::AtualizarRastreio:
      return AtualizarRastreioECommerce(pQuery);
    case TOperacao::AgendarEnvio:
      return AgendarEnvioEcommerce(pQuery);
    case TOperacao::AtualizarDevolucoes:
      return AtualizarDevolucoesECommerce(pQuery);
  }
}

void TIntegracao::ImportarPedidosECommerce(TDataSet& pQuery) {
  QString prefixo;
  try {
    switch (FIntegrador) {
      case itSkyHub:
        prefixo = "Erro no GetTokenSkyHub: ";
        ImportarPedidosSkyHub(pQuery);
        break;
      case itMercadoLivre:
        prefixo = "Erro no GetTokenML: ";
        getTokenML();
        ImportarPedidosML(pQuery);
        break;
      case itShopee:
        prefixo = "Erro no GetTokenShopee: ";
        getTokenShopee();
        ImportarPedidosShopee(pQuery);
        break;
      case itShein:
        prefixo = "Erro no GetTokenShein: ";
        getTokenShein();
        ImportarPedidosShein(pQuery);
        break;
      case itTiktok:
        prefixo = "Erro no GetTokenTiktok: ";
        getTokenTiktok();
        ImportarPedidosTiktok(pQuery);
        break;
      default:
        break;
    }
  } catch (const std::exception& e) {
    LogErro("Importar Pedido", "", prefixo + MessageOf(e));
  }
}

void TIntegracao::AtualizarEstoqueECommerce(const QSqlDatabase& pConexao, const TRegProd& vProd,
                                            int pIdLog) {
  switch (FIntegrador) {
    case itMercadoLivre:
      return AtualizarEstoqueML(pConexao, vProd, pIdLog);
    case itShopee:
      return AtualizarEstoqueShopee(pConexao, vProd, pIdLog);
    case itShein:
      return AtualizarEstoqueShein(pConexao, vProd, pIdLog);
    case itTiktok:
      return AtualizarEstoqueTiktok(pConexao, vProd, pIdLog);
    default:
      break;  // SkyHub receives no stock
  }
}
void TIntegracao::EnviarNFeECommerce(TDataSet& pQuery) {
  switch (FIntegrador) {
    case itMercadoLivre:
      return EnviarNFeML(pQuery);
    case itShopee:
      return EnviarNFeShopee(pQuery);
    case itShein:
      return EnviarNFeShein(pQuery);
    case itTiktok:
      return EnviarNFeTiktok(pQuery);
    default:
      break;  // SkyHub sends no invoice
  }
}
void TIntegracao::GerarRastreioECommerce(TDataSet& pQuery) {
  switch (FIntegrador) {
    case itShopee:
      return GerarRastreioShopee(pQuery);
    case itTiktok:
      return GerarRastreioTiktok(pQuery);
    default:
      break;  // the others ask for no tracking number
  }
}

void TIntegracao::AtualizarRastreioECommerce(TDataSet& pQuery) {
  switch (FIntegrador) {
    case itMercadoLivre:
      // Every order of the selection, each under its own guard: one stuck
      // shipment must not hold the others back.
      for (int linha = 0; linha < pQuery.RecordCount(); ++linha) AtualizarRastreioML(pQuery, linha);
      return;
    case itShopee:
      return AtualizarRastreioShopee(pQuery);
    case itShein:
      return AtualizarRastreioShein(pQuery);
    case itTiktok:
      return AtualizarRastreioTiktok(pQuery);
    default:
      break;  // SkyHub ships on its own
  }
}

void TIntegracao::AgendarEnvioEcommerce(TDataSet& pQuery) {
  if (FIntegrador == itShein) AgendarEnvioShein(pQuery);
}

void TIntegracao::AtualizarDevolucoesECommerce(TDataSet& pQuery) {
  switch (FIntegrador) {
    case itShopee:
      return AtualizarDevolucoesShopee(pQuery);
    case itShein:
      return AtualizarDevolucoesShein(pQuery);
    case itTiktok:
      return AtualizarDevolucoesTiktok(pQuery);
    default:
      break;  // SkyHub and Mercado Livre returns are not queried
  }
}

}  // namespace norvik
