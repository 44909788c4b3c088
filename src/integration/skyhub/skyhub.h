#pragma once
// SkyHub, through its own API with the keys of the deployment settings: the
// order queue read and staged (pedidos.cpp) and each staged order converted
// (conversao.cpp). SkyHub receives no stock, invoice or shipment from here.

#include "integration/marketplace.h"

namespace norvik {

class TSkyHub : public TMarketplace {
 public:
  using TMarketplace::TMarketplace;

  QString NomeToken() const override { return QStringLiteral("SkyHub"); }
  void ImportarPedidos(TDataSet& pQuery) override;
  void GravarPedido(TDataSet& pQuery, int pLinha) override;
  QString EndPoint() override;

  // A request to the SkyHub API. A 400 comes back
  // in RespStr unlogged; every other error status is logged.
  THttpResp Requisitar(THttpRequestMethod HttpMethod, const QString& URI, QByteArray& StreamReq);
  // Stages a new SkyHub order and acknowledges it; returns its code.
  QString ProcessarJsonPedido(TDataSet& pQuery, const QString& documento);
};

}  // namespace norvik
