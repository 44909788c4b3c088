#pragma once
// Shein, through the gateway: the listing (pedidos.cpp), the batch
// conversion (conversao.cpp), stock (estoque.cpp), statuses (status.cpp),
// the invoice upload (nfe.cpp), shipment scheduling (envio.cpp), labels
// (etiquetas.cpp) and returns (devolucoes.cpp).

#include "integration/gateway/marketplace_gateway.h"

namespace norvik {

class TShein : public TMarketplaceGateway {
 public:
  using TMarketplaceGateway::TMarketplaceGateway;

  QString Token() override;
  QString NomeToken() const override { return QStringLiteral("Shein"); }
  void ImportarPedidos(TDataSet& pQuery) override;
  bool ConverteEmLotes() const override { return true; }
  void GravarLote(TDataSet& pQuery, const QString& pListaPedidos) override;
  void AtualizarEstoque(const QSqlDatabase& pConexao, const TRegProd& vProd, int pIdLog) override;
  void ConsultarStatus(TDataSet& pQuery) override;
  void EnviarNFe(TDataSet& pQuery) override;
  void AtualizarRastreio(TDataSet& pQuery) override;
  void AgendarEnvio(TDataSet& pQuery) override;
  void AtualizarDevolucoes(TDataSet& pQuery) override;
  QString TipoEtiquetaPadrao() const override { return QStringLiteral("PDF"); }

 protected:
  QString LinhaGerarToken() const override { return QStringLiteral("Gerar Token Shein"); }
  void LerToken(const ordered_json& pResposta) override;

 private:
  TJanela ImportarJanela();
  // The walk of the scheduling and label steps (envio.cpp): after the status
  // query, each order whose label is "READY" and that has a tracking number
  // is POSTed to pCaminho as {"orderNo": order, pMembro: [tracking number]}.
  // A reply that is not JSON is logged as pErro + "Não foi possível buscar
  // os dados do pedido." (pSemDadosLocal the error entry), one not "OK" as
  // pErro + its "msg"; the "info" of an accepted one goes to pAceito.
  void PercorrerProntos(TDataSet& pQuery, TOperacaoLog pOperacao, const QString& pCaminho,
                        const QString& pMembro, const QString& pErro, const QString& pSemDadosLocal,
                        const std::function<void(int linha, const QString& pedido,
                                                 const ordered_json& info)>& pAceito);
  void AtualizarDadosDevolucao(const QSqlRecord& pDevolucao);
};

}  // namespace norvik
