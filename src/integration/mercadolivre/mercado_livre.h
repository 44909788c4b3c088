#pragma once
// Mercado Livre, through its own API with the token the gateway hands out:
// orders searched and staged with their buyer, shipment and lines
// (pedidos.cpp), converted row by row (conversao.cpp), stock by listing
// variation (estoque.cpp), the order data refresh (status.cpp), the invoice
// upload (nfe.cpp), the shipment refresh (envio.cpp) and ZPL labels
// (etiquetas.cpp).

#include "config/http_client.h"
#include "integration/marketplace.h"

namespace norvik {

struct TEPedido;

struct TDadosEnvio {
  QString Rastreio;
  QString TipoLogistica;
  QString StatusLogistica;
  QString SubStatusLogistica;
};

class TMercadoLivre : public TMarketplace {
 public:
  using TMarketplace::TMarketplace;

  QString Token() override;
  QString NomeToken() const override { return QStringLiteral("ML"); }
  void ImportarPedidos(TDataSet& pQuery) override;
  void GravarPedido(TDataSet& pQuery, int pLinha) override;
  void AtualizarEstoque(const QSqlDatabase& pConexao, const TRegProd& vProd, int pIdLog) override;
  // The order data before the invoice upload: whether the invoice is there,
  // status and expiration, the cancellation of a sales order cancelled
  // there, then the shipment.
  void ConsultarStatus(TDataSet& pQuery) override;
  void EnviarNFe(TDataSet& pQuery) override;
  // Every order of the selection, each under its own guard: one stuck
  // shipment must not hold the others back.
  void AtualizarRastreio(TDataSet& pQuery) override;
  QString EndPoint() override;
  QString TipoEtiquetaPadrao() const override { return QStringLiteral("ZPL"); }

  // The token request; an error text, empty on success.
  QString GerarToken();
  // The gateway token and the seller id of the profile, when the gateway
  // token expired or no seller id came with it; the gateway token's error
  // text, empty when it is valid.
  QString BuscarVariaveis();
  void AddVariaveis();
  const QString& SellerId() const { return e_.SellerIdMercadoLivre(); }

  // A request to the Mercado Livre API with the marketplace token. For POST
  // and PUT StreamReq holds the body bytes; for GET and DELETE it must be
  // empty and receives the reply as UTF-8 text. Every error status is
  // logged; 400 to 410 also come back in RespStr. A 404 the caller expects
  // (p404Esperado: a read whose "not found" means "nothing there yet") is an
  // answer, not an error, and is not logged.
  THttpResp Requisitar(THttpRequestMethod HttpMethod, const QString& URI, QByteArray& StreamReq,
                       bool p404Esperado = false);

  // Stages the new orders of a search page; false when one of them failed
  // (logged). Raises Erro when the page has no list of results.
  bool ProcessarJsonPedido(TDataSet& pQuery, const QString& JSonOrders);
  // The reads of one order, shipment, pack or billing: the reply text, or
  // Erro when the read failed. A billing read that finds nothing (404) is an
  // empty object.
  QString getDadosOrder(const QString& IdOrder);
  QString getJsonDadosEnvio(const QString& IdShipping, bool BillingInfo);
  QString getDadosFaturamentoComprador(const QString& IdOrder);
  QString getDadosPack(const QString& IdPack);
  TDadosEnvio getDadosEnvio(const QString& IdShipment);

  // Whether Mercado Livre already holds the order's invoice (shipment's
  // "fiscal_key" or the pack's fiscal documents); the key it holds is then
  // written on the staged order. A failed read raises Erro.
  bool ConsultaDadosNFe(const QString& IdPack, const QString& IdShipment, TDataSet& pQuery);
  QString getJsonDadosXmlNFe(const QString& IdShipment);
  QString getJsonDadosXmlNFePack(const QString& IdPack);
  THttpResp SendXmlNFe(const QString& IdShipment, const QByteArray& XmlNFe);
  THttpResp SendXmlNFePack(const QString& IdPack, const QString& CaminhoXmlNFe);

  // PUT of a listing's variations ("/items/" + listing id).
  THttpResp AtualizaEstoqueVariacao(const QString& IdECommerceProduto, const QString& JSonString);

  // The shipment refresh of row pLinha (envio.cpp). Never raises: a failure
  // of the order is logged under "Atualizar Rastreio" and leaves its row as
  // it was.
  void AtualizarRastreioPedido(TDataSet& pQuery, int pLinha);
  // The refresh of row linha (status.cpp): invoice, status, expiration and
  // shipment; pNotaEnviada keeps an invoice uploaded in this step sent.
  // Never raises: a failure is logged under "Consultar Status".
  void ConsultarStatusPedido(TDataSet& pQuery, int linha, bool pNotaEnviada = false);
  // The reply's bytes as sent, with its HTTP status; a request that failed
  // is logged and gives status 0.
  QByteArray getEtiqZpl(const QString& IdShipping, int& StatusReq);
  // Stores the label of row pLinha (PedidoML the label key: pack, else order
  // number) from a 200 archive holding a ZPL "Etiqueta de envio.txt"; any
  // other reply is logged and stores nothing. Never raises.
  void DownloadEtiqueta(const QString& PedidoML, const QString& IdShipping, TDataSet& pQuery,
                        int pLinha);

 private:
  QString GetML(const QString& caminho, bool vazioSe404 = false);
  // Reads a new order of a search page with its buyer and shipment, and its
  // lines (of every order of its pack) into the staged row; raise Erro when
  // a read fails. LerPedido tells whether the shipment's label is ready.
  bool LerPedido(const ordered_json& resultado, TEPedido& pedido);
  void LerItens(const ordered_json& resultado, const QString& pack, TEPedido& pedido);
  THttpResp PostarArquivo(const QString& caminho, const QByteArray& corpo, const QByteArray& tipo);
};

}  // namespace norvik
