#pragma once
// The integration engine: every marketplace operation runs through it. An
// engine works for one integration profile at a time and belongs to one
// thread (each worker owns one; the main window a third).
//
// The engine is defined across files by concern. The core, in this folder:
// integracao_perfil.cpp (profile selection, listing checkpoint),
// integracao_tokens.cpp (access tokens), integracao_http.cpp (requests to
// the gateway, Mercado Livre and SkyHub), integracao_log.cpp (log
// hand-over), integracao_filtros.cpp (order filters and totals) and
// integracao_dispatch.cpp (every switch on the integrator). gateway/ holds
// the gateway contract (reply envelopes, request bodies, the listing POST
// and the staging of listed order numbers). Each marketplace has a folder
// (shopee/, shein/, tiktok/, mercadolivre/, skyhub/) with one file per
// operation family: pedidos.cpp (listing and staging new orders), and
// conversao, estoque, nfe, envio, etiquetas, status, devolucoes.

#include <QByteArray>
#include <QDateTime>
#include <QSqlDatabase>
#include <QString>
#include <QStringList>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <vector>

#include "common/dataset.h"
#include "common/json_path.h"
#include "erp/nota_fiscal.h"
#include "erp/perfil_pedido.h"

namespace norvik {

class HttpClient;
struct HttpResult;
struct TEPedido;
struct TAtualizacaoDevolucao;

// Integrator ids of ID_INTEGRACAO_PI / ID_INTEGRACAO_PE.
enum TIntegrador : int {
  itSkyHub = 1,
  itMercadoLivre = 2,
  itShopee = 3,
  itShein = 4,
  itTiktok = 5,
};

struct TPerfil {
  int Codigo = 0;
  QString Descricao;
};
using TListaPerfis = std::vector<TPerfil>;

struct TTotaisPedidos {
  int NumPerfis = 1;
  int QtdeNaoFaturados = 0;
  int QtdeAguardandoAutorizEnvioNFe = 0;
  int QtdeAguardandoEnvioNFe = 0;
  int QtdeImportadosErro = 0;
  int QtdeAguardandoEtiq = 0;
  int EtiqNaoImpressa = 0;
};

struct TDadosEnvio {
  QString Rastreio;
  QString TipoLogistica;
  QString StatusLogistica;
  QString SubStatusLogistica;
};

// A Shopee order collected by the tracking walk for the label batch.
struct TInfoRastreio {
  QString Pedido;
  QString Rastreio;
};
using TListaInfoRastreio = std::vector<TInfoRastreio>;

// The operations the workers run; each is dispatched by integrator.
enum class TOperacao {
  ImportarPedidos,
  GravarPedidos,
  EnviarNFe,
  GerarRastreio,
  AtualizarRastreio,
  AgendarEnvio,
  AtualizarDevolucoes,
};
// The engine member an operation runs ("ImportarPedidosECommerce").
QString NomeOperacao(TOperacao operacao);

// How one window pass of a gateway listing ended.
enum class TJanela {
  Continua,  // the listing goes on with the next window
  Fim,       // the window reached the present
  Erro,      // nothing more can be done this cycle
};

enum class THttpRequestMethod { hmGet, hmPost, hmPut, hmDelete };

struct THttpResp {
  QString RespStr;
  int StatusCode = 0;
  int ErrorCode = 0;
};

// The marketplaces whose token the gateway hands out.
enum class TTokenGateway { Shopee, Shein, Tiktok };

// ---- unified stock publishing: the lists of one pass
// A marketplace variation with the ERP stock item it sells.
struct TRegVariacoes {
  QString IdECommerce;  // the marketplace's variation id, as text
  int IdProdItemEstoque = 0;
};
using TListaRegVariacoes = std::vector<TRegVariacoes>;

// A product touched by a batch (CodProduto, CodPadronizacao; the changed-
// product list) or one listing of a profile (IdECommerce; the update list).
struct TRegProd {
  QString SKU;  // never filled: printed empty in some log lines
  QString IdECommerce;
  QString CodProduto;
  QString CodPadronizacao;
  TListaRegVariacoes ListaVariacoes;
};
// Entries in insertion order, never removed.
using TListaRegProd = std::vector<TRegProd>;

// A variation on its way to a marketplace: its id there (as text), its stock
// item and the whole units offered, the figure sent and logged alike.
struct TEstoqueVariacao {
  QString IdECommerce;
  int IdProdItemEstoque = 0;
  int Qtde = 0;
};
using TListaEstoqueVariacoes = std::vector<TEstoqueVariacao>;

// A marketplace id written as a JSON number (Shopee item and model ids,
// TikTok Shop product ids): the whole number the text holds, read without
// floating point; none when the text is not exactly a whole number.
std::optional<quint64> IdNumerico(const QString& id);
// Stock in whole units: halves go to the even neighbour.
int QtdeInteira(double qtde);

class TIntegracao {
 public:
  TIntegracao();
  ~TIntegracao();
  TIntegracao(const TIntegracao&) = delete;
  TIntegracao& operator=(const TIntegracao&) = delete;

  // ---- profile (integracao_perfil.cpp)
  void SetPerfilIntegracao(int Value);
  int PerfilIntegracao() const { return FPerfilIntegracao; }
  bool GetPerfilValido() const { return FPerfilValido; }
  void SetGrupo(int Value);
  int Grupo() const { return FGrupo; }
  QString GetTipoEtiqueta() const;
  const TListaPerfis& ListaPerfisGrupo() const { return FListaPerfisGrupo; }
  bool EstoqueUnificado() const { return FEstoqueUnificado; }
  int LimitePedidosConsultas() const { return FLimitePedidosConsultas; }
  bool ProdEstoqueMov() const { return FProdEstoqueMov; }

  // ERP parameter lookup, run on the main thread while the caller waits.
  QString getParam(const QSqlDatabase& pConexao, const QString& Secao, const QString& Param,
                   const QString& Default);
  qint64 getNewGen(const QString& NomeGenerator, const QSqlDatabase& pConexao);
  int getIdTabPrecos(const QString& pCodigo);
  int getIdTabPrazo(const QString& pCodigo);

  // ---- tokens (integracao_tokens.cpp)
  QString GerarTokenNorvikSistemas();
  void BuscarVariaveisML();
  void AddVariaveisML();
  QString GerarTokenML();
  QString GerarTokenShopee();
  QString GerarTokenShein();
  QString GerarTokenTiktok();
  QString getTokenML();
  QString getTokenShopee();
  QString getTokenShein();
  QString getTokenTiktok();
  const QString& AccessToken() const { return FAccessToken; }
  const QString& AccessTokenNorvik() const { return FAccessTokenNorvik; }
  const QString& SellerIdMercadoLivre() const { return FSellerIdMercadoLivre; }
  QDateTime ExpiresAccessTokenNorvik() const { return FExpiresAccessTokenNorvik; }
  QDateTime ExpiresTokenShopee() const { return FExpiresTokenShopee; }
  QDateTime ExpiresTokenML() const { return FExpiresTokenML; }

  // ---- HTTP (integracao_http.cpp). For POST and PUT StreamReq holds the
  // body bytes; for GET and DELETE it must be empty and receives the reply
  // as UTF-8 text.
  THttpResp HttpRequestAPI(THttpRequestMethod HttpMethod, const QString& URI,
                           QByteArray& StreamReq);
  THttpResp HttpRequestML(THttpRequestMethod HttpMethod, const QString& URI, QByteArray& StreamReq);
  THttpResp HttpRequestSkyHub(THttpRequestMethod HttpMethod, const QString& URI,
                              QByteArray& StreamReq);
  QString getURLParamsAPI(const QString& pPath) const;
  // A gateway POST whose reply is a file (a label): the status and the bytes
  // as received; a transport failure raises HttpFailure.
  HttpResult PostarArquivoGateway(const QString& URI, const QByteArray& corpo);
  QString getEndPoint();

  // ---- order filters and totals (integracao_filtros.cpp)
  QStringList SQLPedidos(const QString& pOperacao) const;
  // Opens pQuery on FConnection with the profile's orders ready for pAcao.
  void FiltrarPedidos(TDataSet& pQuery, const QString& pAcao);
  // Totals of one profile, or of every active profile with pPerfil 0. Never
  // raises: an error is written to the text log.
  TTotaisPedidos TotalizarPedidos(const QSqlDatabase& pConnection, int pPerfil, bool pNotificar);

  // ---- marketplace operations, dispatched by integrator
  // (integracao_dispatch.cpp)
  void Executar(TOperacao operacao, TDataSet& pQuery);
  void ImportarPedidosECommerce(TDataSet& pQuery);
  void GravarPedidosECommerce(TDataSet& pQuery);
  void EnviarNFeECommerce(TDataSet& pQuery);
  void GerarRastreioECommerce(TDataSet& pQuery);
  void AtualizarRastreioECommerce(TDataSet& pQuery);
  void AgendarEnvioEcommerce(TDataSet& pQuery);
  void AtualizarDevolucoesECommerce(TDataSet& pQuery);

  // ---- gateway listings (gateway/listagem.cpp)
  // Stages a listed order number once per profile; false when it was known.
  bool EstagiarPedido(const QString& numero);
  // Stages the order numbers at campo of each element of a listing page. A
  // number that can never be staged gets its error entry and is passed over;
  // false when one could not be stored (the checkpoint must stay).
  bool EstagiarPedidos(const ordered_json& lista, const QString& campo);

  // ---- order listing and staging, one file per marketplace
  // (shopee/pedidos.cpp, shein/pedidos.cpp, tiktok/pedidos.cpp,
  // skyhub/pedidos.cpp)
  TJanela ImportarJanelaShopee();
  TJanela ImportarJanelaShein();
  void ImportarPedidosShopee(TDataSet& pQuery);
  void ImportarPedidosShein(TDataSet& pQuery);
  void ImportarPedidosTiktok(TDataSet& pQuery);
  void ImportarPedidosSkyHub(TDataSet& pQuery);
  // Stages a new SkyHub order and acknowledges it; returns its code.
  QString ProcessarJsonPedidoSkyHub(TDataSet& pQuery, const QString& documento);

  // ---- Mercado Livre orders (mercadolivre/pedidos.cpp)
  void ImportarPedidosML(TDataSet& pQuery);
  // Stages the new orders of a search page; false when one of them failed
  // (logged). Raises Erro when the page has no list of results.
  bool ProcessarJsonPedidoML(TDataSet& pQuery, const QString& JSonOrders);
  // The reads of one order, shipment, pack or billing: the reply text, or
  // Erro when the read failed. A billing read that finds nothing (404) is an
  // empty object.
  QString getDadosOrderML(const QString& IdOrder);
  QString getJsonDadosEnvioML(const QString& IdShipping, bool BillingInfo);
  QString getDadosFaturamentoCompradorML(const QString& IdOrder);
  QString getDadosPackML(const QString& IdPack);
  TDadosEnvio getDadosEnvioML(const QString& IdShipment);

  // ---- fulfilment: status reconciliation (status.cpp and each marketplace's
  // status.cpp) and invoice upload (nfe.cpp and each marketplace's nfe.cpp).
  // The status queries bring the selection's rows up to date with the
  // marketplace and cancel the sales order of an order cancelled there before
  // it was invoiced; a reply element that cannot be read is logged and passed
  // over. The uploads send each selected order's authorised NF-e XML as its
  // own bytes and mark the staged order sent (NF_ENVIADA_PE, CHAVE_NFE_PE).
  // The no-invoice errors of a marketplace: the text log's prefix (the order
  // number follows) and the local log's text, for "no invoice yet" and for
  // "the lookup failed".
  struct TTextosSemNota {
    QString SemNota, SemNotaLocal, TenteNovamente, TenteNovamenteLocal;
  };
  // How a gateway marketplace uploads an invoice.
  struct TEnvioNFeGateway {
    void (TIntegracao::*Status)(TDataSet&);
    QString (TIntegracao::*Token)();
    bool PulaCancelado = false;  // an order "CANCELLED" is passed over
    TTextosSemNota Textos;
    QString InfoEnviada;  // local-log information after the marking; empty: none
    // The upload of row linha: whether the marketplace accepted it; logs
    // its own refusals.
    std::function<bool(int linha, const TDadosNFe& nota, const QByteArray& xml)> Enviar;
  };
  void ConsultarStatusShopee(TDataSet& pQuery);
  void ConsultarStatusTikTok(TDataSet& pQuery);
  void ConsultarStatusShein(TDataSet& pQuery);
  void AtualizarDadosPedidoML(TDataSet& pQuery);
  // The invoice of the sales order; a failed lookup is logged and comes back
  // with Pedido "ERRO" (never read as "no invoice").
  TDadosNFe BuscaDadosNF(const QSqlDatabase& pConexao, const QString& pPedido);
  void EnviarNFeShopee(TDataSet& pQuery);
  void EnviarNFeShein(TDataSet& pQuery);
  void EnviarNFeTiktok(TDataSet& pQuery);
  void EnviarNFeML(TDataSet& pQuery);
  // Whether Mercado Livre already holds the order's invoice (shipment's
  // "fiscal_key" or the pack's fiscal documents); the key it holds is then
  // written on the staged order. A failed read raises Erro.
  bool ConsultaDadosNFeML(const QString& IdPack, const QString& IdShipment, TDataSet& pQuery);
  QString getJsonDadosXmlNFeML(const QString& IdShipment);
  QString getJsonDadosXmlNFePackML(const QString& IdPack);
  THttpResp SendXmlNFeML(const QString& IdShipment, const QByteArray& XmlNFe);
  THttpResp SendXmlNFePackML(const QString& IdPack, const QString& CaminhoXmlNFe);

  // ---- unified stock publishing (estoque.cpp, <marketplace>/estoque.cpp)
  // Adds the profile's listing of an ordered variation to the changed-
  // product list (once per product and standardisation, each variation once).
  void AdicionarProdutoLista(const QSqlDatabase& pConexao, TListaRegProd& pLista,
                             const QString& pModelID);
  // Fills the update list of the current profile: one entry per listing that
  // sells a stock item of pListaOrig, each stock item once.
  void PreencheListaAtualizar(const QSqlDatabase& pConexao, const TListaRegProd& pListaOrig,
                              TListaRegProd& pListaAtualizar);
  // The pass after a batch of orders: its log row, then every listing of
  // every profile of the group that sells a stock item of pLista. The engine
  // ends on the profile it started with, also when the pass raises; each
  // profile's tokens are kept from pass to pass while they are valid.
  void AtualizarEstoqueUnificado(const QSqlDatabase& pConexao, const TListaRegProd& pLista,
                                 const QString& pFuncao);
  // The unified-stock pass after a conversion batch: the listings of the
  // variations sold (pVariacoes, marketplace ids) on the engine's connection;
  // pOrigem labels its stock-update log ("GRAVAR_PEDIDOS_SHOPEE").
  void AtualizarEstoqueGrupo(const QStringList& pVariacoes, const QString& pOrigem);
  // Publishes one update-list entry on the current profile's marketplace
  // (integracao_dispatch.cpp).
  void AtualizarEstoqueECommerce(const QSqlDatabase& pConexao, const TRegProd& vProd, int pIdLog);
  void AtualizarEstoqueShopee(const QSqlDatabase& pConexao, const TRegProd& vProd, int pIdLog);
  // The other publishers (mercadolivre/, shein/, tiktok/estoque.cpp): each
  // records in the stock-update log only what its marketplace accepted.
  void AtualizarEstoqueML(const QSqlDatabase& pConexao, const TRegProd& vProd, int pIdLog);
  void AtualizarEstoqueShein(const QSqlDatabase& pConexao, const TRegProd& vProd, int pIdLog);
  void AtualizarEstoqueTiktok(const QSqlDatabase& pConexao, const TRegProd& vProd, int pIdLog);
  // PUT of a listing's variations to Mercado Livre ("/items/" + listing id).
  THttpResp AtualizaEstoqueVariacaoML(const QString& IdECommerceProduto, const QString& JSonString);
  // Shared by the publishers (estoque.cpp). The whole units each variation
  // of the entry offers on the current profile, with the text-log lines
  // "Atualizar Estoque - Variacao: " and pRotuloSaldo + quantity; a variation
  // without a marketplace id goes to pSemId and is left out, as is one whose
  // stock can't be read (logged).
  TListaEstoqueVariacoes EstoquesVariacoes(const QSqlDatabase& pConexao, const TRegProd& vProd,
                                           const QString& pRotuloSaldo,
                                           const std::function<void(const TRegVariacoes&)>& pSemId);
  // The text-log block of an entry without marketplace id ("Atualização de
  // Estoque", product, standardisation) followed by pLinhas.
  void BlocoEstoque(const TRegProd& vProd, const QStringList& pLinhas);
  // The block of a variation without marketplace id.
  void BlocoVariacaoSemId(const TRegProd& vProd, const TRegVariacoes& pVariacao);
  // A publisher's start: its header line in the text log and a valid token
  // of its marketplace; false when there is none (the token request logged
  // why) and nothing can be published.
  bool IniciarPublicacao(const QString& pCabecalho, QString (TIntegracao::*pToken)());
  // The reply as a JSON object; otherwise an error entry of pIdentificador
  // naming the marketplace, the status and the start of the reply.
  std::optional<ordered_json> RespostaEstoque(const THttpResp& resp, const QString& pMarketplace,
                                              const QString& pIdentificador);
  // A gateway stock reply with its JSON object.
  struct TRespostaEstoque {
    THttpResp Resp;
    ordered_json Json;
  };
  // POSTs a stock body to the gateway's "produto/atualizar_estoque"; none
  // when the request failed or the reply is no JSON object (both logged as
  // errors of pIdentificador).
  std::optional<TRespostaEstoque> PostarEstoque(QByteArray pCorpo, const QString& pMarketplace,
                                                const QString& pIdentificador);
  // Whether the gateway accepted a Shein or TikTok Shop stock update (its
  // envelope: Shein's "msg" "OK", TikTok Shop's "message" "Success"); a
  // refusal gets its text-log block and the error entry of the entry's
  // product and standardisation.
  bool EstoqueAceito(int pIntegrador, const TRespostaEstoque& pResposta, const TRegProd& vProd);
  // The stock-update log rows of the variations a marketplace accepted.
  void RegistrarPublicados(const QSqlDatabase& pConexao, int pIdLog,
                           const TListaEstoqueVariacoes& pAceitos);
  // The gateway's "produto/detalhe" reply for a listing id.
  QString BuscarDadosProdutoShopee(const QString& pListaProd);
  // Stores the listing's status as Shopee reports it.
  void AtualizarStatusProdutoShopee(const QSqlDatabase& pConexao, const QString& pIDEcommerce);
  // ---- order conversion: the batch loop of GravarPedidosECommerce
  // (conversao.cpp) and one member per marketplace (shopee/conversao.cpp).
  // A batch is up to 30 order numbers joined by ",".
  void GravarPedidoShopee(TDataSet& pQuery, const QString& pListaPedidos);
  // Shein and TikTok Shop batches and Mercado Livre and SkyHub rows (pLinha
  // of pQuery) arrive with their own conversion files; until then their
  // staged orders stay pending.
  void GravarPedidoShein(TDataSet& pQuery, const QString& pListaPedidos);
  void GravarPedidoTiktok(TDataSet& pQuery, const QString& pListaPedidos);
  void GravarPedidoML(TDataSet& pQuery, int pLinha);
  void GravarPedidoSkyHub(TDataSet& pQuery, int pLinha);
  // What a conversion needs of the selected profile.
  TPerfilPedido PerfilPedido() const;

  // ---- returns (devolucoes.cpp: the walk; shopee/, tiktok/, shein/
  // devolucoes.cpp: each marketplace's detail). Each open return of pQuery
  // is read again and stored in its own transaction; a failing one is logged
  // and the walk goes on.
  void AtualizarDevolucoesShopee(TDataSet& pQuery);
  void AtualizarDevolucoesTiktok(TDataSet& pQuery);
  void AtualizarDevolucoesShein(TDataSet& pQuery);
  void AtualizarDadosDevolucaoShopee(const QSqlRecord& pDevolucao);
  void AtualizarDadosDevolucaoTiktok(const QSqlRecord& pDevolucao);
  void AtualizarDadosDevolucaoShein(const QSqlRecord& pDevolucao);
  static const QString kOperacaoDevolucoes;  // "Atualizar Devoluções"
  // ---- shipments, tracking and labels. The fulfilment worker's steps
  // "Gerar Rastreio", "Atualizar Rastreio" and "Agendar Envio" run these on
  // their selections through the dispatch above; each marketplace's files
  // hold its members.
  // -- Shopee (shopee/envio.cpp: ship requests, tracking and sort codes;
  // shopee/etiquetas.cpp: the label batch and download)
  void GerarRastreioShopee(TDataSet& pQuery);
  void AtualizarRastreioShopee(TDataSet& pQuery);
  // The label batch after the tracking walk: generation and status requests
  // 25 orders at a time, then the download of each ready label.
  void GerarEtiquetasShopee(TDataSet& pQuery, const TListaInfoRastreio& pLista);
  void DownloadEtiquetaShopee(const QString& pPedido, int pIDPedido,
                              const QString& pShippingDocType, TDataSet& pQuery);
  // POSTs a JSON body to a gateway operation for Shopee; the reply's JSON
  // document. A reply that is not JSON raises Erro naming its HTTP status
  // and start: it is never read as an empty answer.
  ordered_json PostarShopee(const QString& pOperacao, const QString& pCorpo);
  // Whether Shopee accepted the request: "message" present and empty.
  static bool AceitoShopee(const ordered_json& pResposta);
  // The ship request of row pLinha; GerarRastreioShopee runs it under the
  // order's guard.
  void GerarRastreioPedidoShopee(TDataSet& pQuery, int pLinha);
  // The tracking number, then the recipient sort codes and carrier, of row
  // pLinha (AtualizarRastreioShopee).
  void BuscarRastreioShopee(TDataSet& pQuery, int pLinha);
  void BuscarCodClassifShopee(TDataSet& pQuery, int pLinha);
  // -- end of Shopee

  // -- TikTok Shop (tiktok/envio.cpp: ship package; tiktok/etiquetas.cpp:
  // the label step)
  void GerarRastreioTiktok(TDataSet& pQuery);
  void AtualizarRastreioTiktok(TDataSet& pQuery);
  // Shared with the Shein label step (etiquetas/etiqueta_endereco.cpp): the
  // label at a file address the gateway gave ("doc_url", "filePdfUrl"), a
  // plain GET with a read time-out of 5000 ms, redirects to the file
  // followed. The bytes of a 2xx reply as they came, when they are a PDF (ZPL
  // text with pZpl); raises Erro saying why otherwise (the request failed,
  // the status, an error page, an empty body).
  QByteArray BaixarEtiquetaEndereco(const QString& pEndereco, bool pZpl);
  // A failure of one order in the Shein and TikTok Shop steps: the text-log
  // lines "Pedido: " + order and "Resultado: " + pTexto, and the error entry
  // pTexto of the operation.
  void LogResultadoErro(const QString& pOperacao, const QString& pPedido, const QString& pTexto);
  // -- end of TikTok Shop

  // -- Shein (shein/envio.cpp: scheduling; shein/etiquetas.cpp: the label
  // step)
  void AgendarEnvioShein(TDataSet& pQuery);
  void AtualizarRastreioShein(TDataSet& pQuery);
  // The walk of both (shein/envio.cpp): after the status query, each order
  // whose label is "READY" and that has a tracking number is POSTed to
  // pCaminho as {"orderNo": order, pMembro: [tracking number]}. A reply that
  // is not JSON is logged as pErro + "Não foi possível buscar os dados do
  // pedido." (pSemDadosLocal the error entry), one not "OK" as pErro + its
  // "msg"; the "info" of an accepted one goes to pAceito.
  void PercorrerProntosShein(TDataSet& pQuery, const QString& pOperacao, const QString& pCaminho,
                             const QString& pMembro, const QString& pErro,
                             const QString& pSemDadosLocal,
                             const std::function<void(int linha, const QString& pedido,
                                                      const ordered_json& info)>& pAceito);
  // -- end of Shein

  // -- Mercado Livre (mercadolivre/envio.cpp: the shipment refresh of row
  // pLinha; mercadolivre/etiquetas.cpp: the ZPL label of a ready shipment)
  // Never raises: a failure of the order is logged under "Atualizar
  // Rastreio" and leaves its row as it was.
  void AtualizarRastreioML(TDataSet& pQuery, int pLinha);
  // The reply's bytes as sent, with its HTTP status; a request that failed
  // is logged and gives status 0.
  QByteArray getEtiqZplML(const QString& IdShipping, int& StatusReq);
  // Stores the label of row pLinha (PedidoML the label key: pack, else order
  // number) from a 200 archive holding a ZPL "Etiqueta de envio.txt"; any
  // other reply is logged and stores nothing. Never raises.
  void DownloadEtiquetaML(const QString& PedidoML, const QString& IdShipping, TDataSet& pQuery,
                          int pLinha);
  // -- end of Mercado Livre

  // ---- labels (etiquetas/)
  // Opens pSQL with the invoice items of the staged order pIDPedido of the
  // profile, summed per stock code and description (etiquetas/itens_etiqueta.cpp).
  void SQLItensEtiqueta(TDataSet& pSQL, int pIDPedido);
  // The converter's job for vNomeArquivo + ".pdf" -> ".zpl"; the item lines
  // only when pSQL holds at most 5 rows.
  ordered_json MontarJSONEtiqueta(const TDataSet& pSQL, const QString& vNomeArquivo,
                                  int QtdeItens) const;
  // Saves pPdf as "EtiqMP"/order + "-" + id + ".pdf" (a leftover file of that
  // name is replaced: the fresh label always wins), converts it to ZPL with
  // the item list and stores that in the staged order: "ZPLI" with the items
  // printed (up to 5), "ZPL" with more. False, with the error logged for
  // pPedido, when nothing was stored (etiquetas/conversao_zpl.cpp).
  bool ConverterEtiquetaZPL(int pIDPedido, const QString& pPedido, const QByteArray& pPdf);
  int FEsperaConversorMs = 120000;  // how long a conversion may run

  // ---- log hand-over (integracao_log.cpp)
  void AddLog(const QString& pOperacao, const QString& pIdentificador, const QString& pTipo,
              const QString& pTexto);
  void AddLogThread(const QString& pTexto);
  // An error: the text log line and the 'E' entry of the operation.
  void LogErro(const QString& pOperacao, const QString& pIdentificador, const QString& pTexto);

  // The engine's clock; tests set a controllable one.
  std::function<QDateTime()> Agora = [] { return QDateTime::currentDateTime(); };

  // Properties that read and write their field directly.
  QSqlDatabase FConnection;  // the owner's ERP connection; not owned
  QString FLogFile;          // the owner's text log file
  int FIntegrador = 0;
  QString FDescricao;
  int FIdTabPrecosPadrao = 0;
  int FIdPrazoPadrao = 0;
  int FIdRepresPadrao = 0;
  int FNiveisEnvioProd = 0;
  int FIdTranspPadrao = 0;
  int FFilialPedido = 0;
  QDateTime FDtAlterPedVenda;
  QDateTime FDtAlterPedVendaCanc;
  QDateTime FDtUltSincProduto;
  QDateTime FDtUltSincPagamento;
  QDateTime FDtUltSincDevolucoes;
  QString FTokenAcesso;
  QString FSenhaAcesso;
  QString FDocumentoAcesso;
  QString FConta;
  QString FLogistic;
  int FIncEstoquePadrao = 0;
  QString FDesctoNaoDestacNFPedido = QStringLiteral("N");
  int FTipoFretePadrao = 0;
  QString FEnviarNFe = QStringLiteral("S");
  QDateTime FUltimaExecDevol;
  QString FTipoEtiqueta;

 private:
  void ResetarPerfil();
  void CarregarPerfil();
  void ValidarPerfil();
  // Reads a Mercado Livre or SkyHub reply: which error statuses come back in
  // RespStr and which are logged differs between the two.
  THttpResp LerRespostaDireta(THttpRequestMethod HttpMethod, const HttpResult& result,
                              QByteArray& StreamReq, const std::function<bool(int)>& erroNaResposta,
                              const std::function<bool(int)>& erroNoLog);
  QString GetML(const QString& caminho, bool vazioSe404 = false);
  // Reads a new order of a search page with its buyer and shipment, and its
  // lines (of every order of its pack) into the staged row; raise Erro when
  // a read fails. LerPedidoML tells whether the shipment's label is ready.
  bool LerPedidoML(const ordered_json& resultado, TEPedido& pedido);
  void LerItensML(const ordered_json& resultado, const QString& pack, TEPedido& pedido);
  // Whether the profile has a listing checkpoint; logs what is missing.
  bool TemCheckpoint(const QString& marketplace);
  // Renews the marketplace token before a listing page; on failure logs the
  // line and the "Importar Pedido" error entry and returns false.
  bool TokenDaListagem(QString (TIntegracao::*token)(), const QString& linha,
                       const QString& entrada);
  // POSTs a gateway listing body and reads the reply; a reply that is not
  // JSON is asked again a few times. Empty when nothing usable came back.
  std::optional<nlohmann::ordered_json> PostarListagem(const QString& corpo);
  // Runs window passes until one ends the listing; a pass that ends without
  // moving the checkpoint is tried again a few times.
  void RepetirJanelas(TJanela (TIntegracao::*janela)());
  // Renews a Shopee or TikTok Shop token when expired; raises its error.
  QString TokenRenovavel(const QString& nome, QString (TIntegracao::*gerar)());
  QString PedirTokenMarketplace(int readTimeoutMs, QByteArray& reply);
  QString GerarTokenGateway(TTokenGateway marketplace);
  // The text with this engine's secrets and every token or secret member of
  // a raw reply masked, for the logs.
  QString SemSegredos(const QString& text) const;

  // How a returns walk meets a failed token: it goes on with the next
  // return, ends, or ends when the token is inactive.
  enum class TFalhaTokenDevolucoes { Proxima, Fim, FimSeInativo };
  struct TPercursoDevolucoes {
    bool LogarRegistros;  // "Atualizar Devoluções: Regs:" + the number of returns
    QString (TIntegracao::*Token)();
    TFalhaTokenDevolucoes FalhaToken;
    void (TIntegracao::*Detalhe)(const QSqlRecord&);
  };
  void PercorrerDevolucoes(TDataSet& pQuery, const TPercursoDevolucoes& percurso);
  // The accepted payload of a "devolucao/detalhe" reply; raises Erro when the
  // reply is not JSON or was refused.
  nlohmann::ordered_json PedirDetalheDevolucao(const QString& corpo);
  void GravarDadosDevolucao(const QSqlRecord& pDevolucao, const TAtualizacaoDevolucao& dados);
  // ---- fulfilment helpers (status.cpp, nfe.cpp)
  // Posts body(slice) to the gateway operation for each slice of at most
  // tamanho order numbers of the selection, renewing the token first, and
  // hands each JSON reply to ler. A token failure logs erroToken and ends
  // the query; a reply ler cannot read is logged and the next slice goes on.
  void ConsultarStatusGateway(TDataSet& pQuery, const QString& pNome, int tamanho,
                              QString (TIntegracao::*token)(), const QString& erroToken,
                              const QString& operacao,
                              const std::function<QString(const QStringList&)>& corpo,
                              const std::function<void(const ordered_json&)>& ler);
  // Runs ler for one reply element of the order numero under its own guard;
  // an element that cannot be read is logged and the others go on.
  void LerElementoStatus(TDataSet& pQuery, const QString& numero,
                         const std::function<void(int linha)>& ler);
  // Cancels the sales order of row linha when its invoice lookup succeeded
  // and found none and the ERP has not cancelled it yet.
  void CancelarPedidoSemNota(TDataSet& pQuery, int linha);
  void EnviarNFeGateway(TDataSet& pQuery, const TEnvioNFeGateway& pEnvio);
  // The invoice of the sales order of row linha when it can be sent;
  // otherwise logs the no-invoice error and returns nothing.
  std::optional<TDadosNFe> NotaParaEnvio(const TDadosNFe& nota, const QString& pedido,
                                         const TTextosSemNota& textos);
  // The bytes of the invoice's authorised XML; a missing file is logged and
  // gives nothing.
  std::optional<QByteArray> LerXmlNFe(const TDadosNFe& nota, const QString& pedido);
  // Marks row linha as sent with the key.
  void MarcarNFeEnviada(TDataSet& pQuery, int linha, const QString& chave);
  THttpResp PostarArquivoML(const QString& caminho, const QByteArray& corpo,
                            const QByteArray& tipo);

  // The tokens of one profile, kept across the profile switches of a
  // stock publishing pass (estoque.cpp).
  struct TTokensPerfil {
    QString AccessToken, AccessTokenNorvik;
    QDateTime ExpiresNorvik, ExpiresShopee, ExpiresML;
  };
  TTokensPerfil TokensPerfil() const;
  void RestaurarTokens(const TTokensPerfil& pTokens);
  std::map<int, TTokensPerfil> FTokensPerfis;  // by profile id; each is checked before use

  QString FAccessToken;
  QString FAccessTokenNorvik;
  QDateTime FExpiresAccessTokenNorvik;
  QDateTime FExpiresTokenShopee;
  QDateTime FExpiresTokenML;
  bool FEstoqueUnificado = false;
  int FLimitePedidosConsultas = 30;
  TListaPerfis FListaPerfisGrupo;
  bool FProdEstoqueMov = false;
  QString FSellerIdMercadoLivre;
  bool FPerfilValido = false;
  int FPerfilIntegracao = 0;
  int FGrupo = 0;
  std::unique_ptr<HttpClient> FIdHttp;  // SkyHub calls keep their connection
};

// "01/01/2000 00:00:00": the expiry a profile change gives every token.
QDateTime ExpiracaoZerada();

}  // namespace norvik
