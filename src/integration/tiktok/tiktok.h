#pragma once
// TikTok Shop, through the gateway: the listing (pedidos.cpp), the batch
// conversion (conversao.cpp), stock (estoque.cpp), statuses (status.cpp),
// the invoice upload (nfe.cpp), the package shipped (envio.cpp), labels
// (etiquetas.cpp) and returns (devolucoes.cpp).

#include "integration/gateway/marketplace_gateway.h"

namespace norvik {

class TTiktok : public TMarketplaceGateway {
 public:
  using TMarketplaceGateway::TMarketplaceGateway;

  QString Token() override;
  QString NomeToken() const override { return QStringLiteral("Tiktok"); }
  void ImportarPedidos(TDataSet& pQuery) override;
  bool ConverteEmLotes() const override { return true; }
  void GravarLote(TDataSet& pQuery, const QString& pListaPedidos) override;
  void AtualizarEstoque(const QSqlDatabase& pConexao, const TRegProd& vProd, int pIdLog) override;
  void ConsultarStatus(TDataSet& pQuery) override;
  void EnviarNFe(TDataSet& pQuery) override;
  void GerarRastreio(TDataSet& pQuery) override;
  void AtualizarRastreio(TDataSet& pQuery) override;
  void AtualizarDevolucoes(TDataSet& pQuery) override;

 protected:
  void LerToken(const ordered_json& pResposta) override;

 private:
  void AtualizarDadosDevolucao(const QSqlRecord& pDevolucao);
  // The label of one order of the tracking step; raises what failed.
  void AtualizarRastreioPedido(TDataSet& pQuery, int linha, const QString& pedido,
                               const QString& tipo);
};

}  // namespace norvik
