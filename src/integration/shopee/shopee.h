#pragma once
// Shopee, through the gateway: the listing in windows of fifteen days
// (pedidos.cpp), the batch conversion (conversao.cpp), stock by listing and
// model (estoque.cpp), statuses (status.cpp), the invoice upload (nfe.cpp),
// ship requests, tracking and sort codes (envio.cpp), the label batch and
// download (etiquetas.cpp) and returns (devolucoes.cpp).

#include <vector>

#include "integration/gateway/marketplace_gateway.h"

namespace norvik {

// A Shopee order collected by the tracking walk for the label batch.
struct TInfoRastreio {
  QString Pedido;
  QString Rastreio;
};
using TListaInfoRastreio = std::vector<TInfoRastreio>;

class TShopee : public TMarketplaceGateway {
 public:
  using TMarketplaceGateway::TMarketplaceGateway;

  QString Token() override;
  QString NomeToken() const override { return QStringLiteral("Shopee"); }
  void ImportarPedidos(TDataSet& pQuery) override;
  bool ConverteEmLotes() const override { return true; }
  void GravarLote(TDataSet& pQuery, const QString& pListaPedidos) override;
  void AtualizarEstoque(const QSqlDatabase& pConexao, const TRegProd& vProd, int pIdLog) override;
  void ConsultarStatus(TDataSet& pQuery) override;
  void EnviarNFe(TDataSet& pQuery) override;
  void GerarRastreio(TDataSet& pQuery) override;
  void AtualizarRastreio(TDataSet& pQuery) override;
  void AtualizarDevolucoes(TDataSet& pQuery) override;
  QString TipoEtiquetaPadrao() const override { return QStringLiteral("THERMAL_AIR_WAYBILL"); }

  // The label batch after the tracking walk: generation and status requests
  // 25 orders at a time, then the download of each ready label.
  void GerarEtiquetas(TDataSet& pQuery, const TListaInfoRastreio& pLista);
  void DownloadEtiqueta(const QString& pPedido, int pIDPedido, const QString& pShippingDocType,
                        TDataSet& pQuery);
  // POSTs a JSON body to a gateway operation for Shopee; the reply's JSON
  // document. A reply that is not JSON raises Erro naming its HTTP status
  // and start: it is never read as an empty answer.
  ordered_json Postar(const QString& pOperacao, const QString& pCorpo);
  // Whether Shopee accepted the request: "message" present and empty.
  static bool Aceito(const ordered_json& pResposta);

 protected:
  void LerToken(const ordered_json& pResposta) override;

 private:
  TJanela ImportarJanela();
  // The gateway's "produto/detalhe" reply for a listing id.
  QString BuscarDadosProduto(const QString& pListaProd);
  // Stores the listing's status as Shopee reports it.
  void AtualizarStatusProduto(const QSqlDatabase& pConexao, const QString& pIDEcommerce);
  // The ship request of row pLinha; GerarRastreio runs it under the order's
  // guard.
  void GerarRastreioPedido(TDataSet& pQuery, int pLinha);
  // The tracking number, then the recipient sort codes and carrier, of row
  // pLinha (AtualizarRastreio).
  void BuscarRastreio(TDataSet& pQuery, int pLinha);
  void BuscarCodClassif(TDataSet& pQuery, int pLinha);
  void AtualizarDadosDevolucao(const QSqlRecord& pDevolucao);
};

}  // namespace norvik
