// The engine's entry points, each dispatched to the marketplace of the
// selected profile (marketplace.h); an operation a marketplace lacks does
// nothing.
#include "common/error.h"
#include "integration/integracao.h"
#include "integration/marketplace.h"

namespace norvik {

// Maps each operation to the name of the entry point that runs it; a value outside the listed
// cases yields an empty string.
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

// Runs the operation by calling the matching entry point below with the same dataset; a value
// outside the listed cases does nothing.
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

// The token is fetched before the import, so if Token throws, ImportarPedidos does not run. Any
// std::exception from either call is logged with the token's name and not passed to the caller.
void TIntegracao::ImportarPedidosECommerce(TDataSet& pQuery) {
  TMarketplace& marketplace = Marketplace();
  try {
    marketplace.Token();
    marketplace.ImportarPedidos(pQuery);
  } catch (const std::exception& e) {
    LogErro(TOperacaoLog::ImportarPedido, "",
            "Erro no GetToken" + marketplace.NomeToken() + ": " + MessageOf(e));
  }
}

// Unlike the other entry points, this takes a connection and a product record rather than a
// dataset, and Executar has no case that reaches it.
void TIntegracao::AtualizarEstoqueECommerce(const QSqlDatabase& pConexao, const TRegProd& vProd,
                                            int pIdLog) {
  Marketplace().AtualizarEstoque(pConexao, vProd, pIdLog);
}

// This and the entry points below forward straight to the marketplace without a try block, so
// their exceptions reach the caller, unlike the import above.
void TIntegracao::EnviarNFeECommerce(TDataSet& pQuery) {
  Marketplace().EnviarNFe(pQuery);
}

void TIntegracao::GerarRastreioECommerce(TDataSet& pQuery) {
  Marketplace().GerarRastreio(pQuery);
}

void TIntegracao::AtualizarRastreioECommerce(TDataSet& pQuery) {
  Marketplace().AtualizarRastreio(pQuery);
}

void TIntegracao::AgendarEnvioEcommerce(TDataSet& pQuery) {
  Marketplace().AgendarEnvio(pQuery);
}

void TIntegracao::AtualizarDevolucoesECommerce(TDataSet& pQuery) {
  Marketplace().AtualizarDevolucoes(pQuery);
}

}  // namespace norvik
