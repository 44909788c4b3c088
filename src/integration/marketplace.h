#pragma once
// What one marketplace does for the engine: its listing, conversion, stock,
// invoice, shipment, label, status and returns operations. The engine holds
// one object per marketplace and dispatches its entry points to the one of
// the selected profile; an operation a marketplace lacks does nothing. Each
// marketplace's class lives in its folder (shopee/shopee.h ...).

#include <QSqlDatabase>
#include <QString>
#include <memory>

#include "common/dataset.h"
#include "integration/integracao.h"

namespace norvik {

class TMarketplace {
 public:
  explicit TMarketplace(TIntegracao& engine) : e_(engine) {}
  virtual ~TMarketplace() = default;
  TMarketplace(const TMarketplace&) = delete;
  TMarketplace& operator=(const TMarketplace&) = delete;

  // The marketplace's access token, renewed when expired; raises the token
  // service's error. The name in the import's error prefix: "Erro no
  // GetToken" + NomeToken() + ": ".
  virtual QString Token() { return {}; }
  virtual QString NomeToken() const { return {}; }

  // New orders listed and staged.
  virtual void ImportarPedidos(TDataSet& /*pQuery*/) {}
  // Staged orders become sales orders in batches of order numbers joined
  // by "," (GravarLote) or row by row of pQuery (GravarPedido).
  virtual bool ConverteEmLotes() const { return false; }
  virtual void GravarLote(TDataSet& /*pQuery*/, const QString& /*pListaPedidos*/) {}
  virtual void GravarPedido(TDataSet& /*pQuery*/, int /*pLinha*/) {}
  // One update-list entry published; records in the stock-update log only
  // what the marketplace accepted.
  virtual void AtualizarEstoque(const QSqlDatabase& /*pConexao*/, const TRegProd& /*vProd*/,
                                int /*pIdLog*/) {}
  // The selection's rows brought up to date with the marketplace.
  virtual void ConsultarStatus(TDataSet& /*pQuery*/) {}
  virtual void EnviarNFe(TDataSet& /*pQuery*/) {}
  virtual void GerarRastreio(TDataSet& /*pQuery*/) {}
  virtual void AtualizarRastreio(TDataSet& /*pQuery*/) {}
  virtual void AgendarEnvio(TDataSet& /*pQuery*/) {}
  virtual void AtualizarDevolucoes(TDataSet& /*pQuery*/) {}
  // The API base of the marketplace's own calls (Mercado Livre, SkyHub).
  virtual QString EndPoint() { return {}; }
  // The label type when the profile names none.
  virtual QString TipoEtiquetaPadrao() const { return {}; }

 protected:
  TIntegracao& e_;
};

// The object that serves the integrator (TIntegrador); one that does
// nothing for an unknown one.
std::unique_ptr<TMarketplace> CriarMarketplace(int pIntegrador, TIntegracao& engine);

}  // namespace norvik
