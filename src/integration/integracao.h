#pragma once
// The integration engine: every marketplace operation runs through it. An
// engine works for one integration profile at a time and belongs to one
// thread (each worker owns one; the main window a third). The engine holds
// the profile, its tokens, the requests, the log hand-over and what every
// marketplace's code shares; each marketplace's own operations live in its
// class (marketplace.h), which the entry points below dispatch to.

#include <QByteArray>
#include <QDateTime>
#include <QSqlDatabase>
#include <QString>
#include <QStringList>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <utility>
#include <vector>

#include "common/dataset.h"
#include "common/json_path.h"
#include "common/relogio.h"
#include "erp/nota_fiscal.h"
#include "erp/perfil_pedido.h"
#include "erp/totalizacoes_sql.h"
#include "log/operacoes.h"

namespace norvik {

struct HttpResult;
class HttpClient;
class TMarketplace;

// "01/01/2000 00:00:00": the expiry of a token not obtained yet.
QDateTime ExpiracaoZerada();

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

// The selections of staged orders the workers' steps work on.
enum class TPasso {
  FiltrarPedidos,         // staged orders still without a sales order
  EnviarDadosNFe,         // invoices to upload
  GerarRastreio,          // shipments to ask for
  AtualizarRastreio,      // tracking and labels to fetch
  SalvarEtiquetas,        // labels ready
  AtualizarDadosCliente,  // orders with a customer
  AgendarEnvio,           // hand-overs to schedule
};

// How one window pass of a gateway listing ended.
enum class TJanela {
  Continua,  // the listing goes on with the next window
  Fim,       // the window reached the present
  Erro,      // nothing more can be done this cycle
};

enum class THttpRequestMethod { hmGet, hmPost, hmPut, hmDelete };
// The method's name ("GET" ...) and whether it carries a body (POST, PUT).
QString NomeMetodo(THttpRequestMethod metodo);
bool LevaCorpo(THttpRequestMethod metodo);

struct THttpResp {
  QString RespStr;
  int StatusCode = 0;
  int ErrorCode = 0;
};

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
  // Whether the profile has a listing checkpoint; logs what is missing.
  bool TemCheckpoint(const QString& marketplace);
  // What a conversion needs of the selected profile.
  TPerfilPedido PerfilPedido() const;

  // The marketplace of the selected profile (marketplace.cpp decides which
  // class serves which integrator); one that serves none does nothing.
  TMarketplace& Marketplace() const;

  // ERP parameter lookup, run on the main thread while the caller waits.
  QString getParam(const QSqlDatabase& pConexao, const QString& Secao, const QString& Param,
                   const QString& Default);
  qint64 getNewGen(const QString& NomeGenerator, const QSqlDatabase& pConexao);
  int getIdTabPrecos(const QString& pCodigo);
  int getIdTabPrazo(const QString& pCodigo);

  // ---- tokens (integracao_tokens.cpp). The gateway token of the profile
  // and the token of its marketplace, which each marketplace class obtains
  // (its Token()). Each profile keeps its tokens, with their expiries and the
  // Mercado Livre seller id the gateway gave with them, for their lifetime:
  // selecting a profile again finds them as they were left.
  QString GerarTokenNorvikSistemas();
  // Asks the gateway for the marketplace token; an error text when no reply
  // came, with reply empty.
  QString PedirTokenMarketplace(int readTimeoutMs, QByteArray& reply);
  const QString& AccessToken() const { return FTokens->AccessToken; }
  const QString& AccessTokenNorvik() const { return FTokens->AccessTokenNorvik; }
  QDateTime ExpiresAccessTokenNorvik() const { return FTokens->ExpiresNorvik; }
  QDateTime ExpiresTokenMarketplace() const { return FTokens->ExpiresMarketplace; }
  const QString& SellerIdMercadoLivre() const { return FTokens->SellerIdMercadoLivre; }
  void GuardarSellerIdMercadoLivre(const QString& pSellerId) {
    FTokens->SellerIdMercadoLivre = pSellerId;
  }
  // Whether a token of that expiry must be asked for again: less than a
  // minute remains of it.
  bool Vencendo(const QDateTime& pExpira) const;
  // Whether the gateway token must be asked for again: none, or expiring.
  bool TokenGatewayVencido() const;
  // Whether the marketplace token must be asked for again: none yet, or the
  // gateway token or (with pComValidade) the marketplace token expiring.
  bool TokenVencido(bool pComValidade) const;
  // The marketplace token obtained and how long it holds (none: as long as
  // the gateway token); registered as the profile's token (estado_tokens.h).
  void GuardarToken(const QString& pToken, const std::optional<QDateTime>& pValidade = {});
  // A token of the profile could not be had or was refused: the profile
  // forgets every token (the next use asks for them again) and the error is
  // registered as its token error.
  void DescartarTokens(const QString& pErro);

  // The client of every request of the engine (gateway, token service,
  // Mercado Livre, SkyHub, label files): its connections are kept from
  // request to request. The engine's thread only.
  HttpClient& Http() { return *FIdHttp; }

  // ---- HTTP (integracao_http.cpp). For POST and PUT StreamReq holds the
  // body bytes; for GET and DELETE it must be empty and receives the reply
  // as UTF-8 text. pContentType, when given, is the body's Content-Type.
  THttpResp HttpRequestAPI(THttpRequestMethod HttpMethod, const QString& URI,
                           QByteArray& StreamReq, const QByteArray& pContentType = {});
  QString getURLParamsAPI(const QString& pPath) const;
  // A gateway POST whose reply is a file (a label): the status and the bytes
  // as received; a transport failure raises HttpFailure.
  HttpResult PostarArquivoGateway(const QString& URI, const QByteArray& corpo);
  QString getEndPoint();
  // Reads a Mercado Livre or SkyHub reply: which error statuses come back in
  // RespStr and which are logged differs between the two.
  THttpResp LerRespostaDireta(THttpRequestMethod HttpMethod, const HttpResult& result,
                              QByteArray& StreamReq, const std::function<bool(int)>& erroNaResposta,
                              const std::function<bool(int)>& erroNoLog);

  // ---- order filters and totals (integracao_filtros.cpp)
  QStringList SQLPedidos(TPasso pPasso) const;
  // Opens pQuery on FConnection with the profile's orders ready for pPasso.
  void FiltrarPedidos(TDataSet& pQuery, TPasso pPasso);
  // Totals of one profile, or of every active profile with pPerfil 0. Never
  // raises: an error is written to the text log.
  TTotaisPedidos TotalizarPedidos(const QSqlDatabase& pConnection, int pPerfil, bool pNotificar);

  // ---- the entry points the workers run, dispatched to the marketplace
  // of the profile (integracao_dispatch.cpp, conversao.cpp)
  void Executar(TOperacao operacao, TDataSet& pQuery);
  void ImportarPedidosECommerce(TDataSet& pQuery);
  // The staged orders of the profile still without a sales order, read 30
  // at a time in ID_PE order (never the whole backlog) and converted row by
  // row or as a batch; each is taken at most once per call. pQuery holds the
  // batch being converted and is closed at the end.
  void GravarPedidosECommerce(TDataSet& pQuery);
  void EnviarNFeECommerce(TDataSet& pQuery);
  void GerarRastreioECommerce(TDataSet& pQuery);
  void AtualizarRastreioECommerce(TDataSet& pQuery);
  void AgendarEnvioEcommerce(TDataSet& pQuery);
  void AtualizarDevolucoesECommerce(TDataSet& pQuery);

  // ---- staging of listed order numbers (gateway/listagem.cpp)
  // Stages a listed order number once per profile; false when it was known.
  bool EstagiarPedido(const QString& numero);
  // Stages the order numbers at campo of each element of a listing page. A
  // number that can never be staged gets its error entry and is passed over;
  // false when one could not be stored (the checkpoint must stay).
  bool EstagiarPedidos(const ordered_json& lista, const QString& campo);

  // ---- fulfilment shared by the marketplaces (status.cpp, nfe.cpp). The
  // no-invoice errors of a marketplace: the text log's prefix (the order
  // number follows) and the local log's text, for "no invoice yet" and for
  // "the lookup failed".
  struct TTextosSemNota {
    QString SemNota, SemNotaLocal, TenteNovamente, TenteNovamenteLocal;
  };
  // The invoice of the sales order; a failed lookup is logged and comes back
  // with Pedido "ERRO" (never read as "no invoice").
  TDadosNFe BuscaDadosNF(const QSqlDatabase& pConexao, const QString& pPedido);
  // The invoice of the sales order of row linha when it can be sent;
  // otherwise logs the no-invoice error and returns nothing.
  std::optional<TDadosNFe> NotaParaEnvio(const TDadosNFe& nota, const QString& pedido,
                                         const TTextosSemNota& textos);
  // The bytes of the invoice's authorised XML; a missing file is logged and
  // gives nothing.
  std::optional<QByteArray> LerXmlNFe(const TDadosNFe& nota, const QString& pedido);
  // Marks row linha as sent with the key.
  void MarcarNFeEnviada(TDataSet& pQuery, int linha, const QString& chave);
  // Cancels the sales order of row linha when its invoice lookup succeeded
  // and found none and the ERP has not cancelled it yet.
  void CancelarPedidoSemNota(TDataSet& pQuery, int linha);

  // ---- unified stock publishing (estoque.cpp)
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
  // ends on the profile it started with, also when the pass raises.
  void AtualizarEstoqueUnificado(const QSqlDatabase& pConexao, const TListaRegProd& pLista,
                                 const QString& pFuncao);
  // The unified-stock pass after committed conversions: the listings of the
  // variations sold (pVariacoes, marketplace ids) on the engine's connection;
  // pOrigem labels its stock-update log ("GRAVAR_PEDIDOS_SHOPEE"). It raises
  // nothing: a failure is logged as such (under pIdentificador, the order
  // when there is one) and the variations are published again by
  // PublicarEstoquePendente at the start of the profile's next pass.
  void AtualizarEstoqueGrupo(const QStringList& pVariacoes, const QString& pOrigem,
                             const QString& pIdentificador = QString());
  // The publications a failure left for the current profile, made again.
  void PublicarEstoquePendente();
  // Publishes one update-list entry on the current profile's marketplace.
  void AtualizarEstoqueECommerce(const QSqlDatabase& pConexao, const TRegProd& vProd, int pIdLog);
  // Shared by the publishers. The whole units each variation of the entry
  // offers on the current profile, with the text-log lines "Atualizar
  // Estoque - Variacao: " and pRotuloSaldo + quantity; a variation without a
  // marketplace id goes to pSemId and is left out, as is one whose stock
  // can't be read (logged).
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
  bool IniciarPublicacao(const QString& pCabecalho);
  // The reply as a JSON object; otherwise an error entry of pIdentificador
  // naming the marketplace, the status and the start of the reply.
  std::optional<ordered_json> RespostaEstoque(const THttpResp& resp, const QString& pMarketplace,
                                              const QString& pIdentificador);
  // The stock-update log rows of the variations a marketplace accepted.
  void RegistrarPublicados(const QSqlDatabase& pConexao, int pIdLog,
                           const TListaEstoqueVariacoes& pAceitos);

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
  // A PDF the converter ran out of time on is not converted again while the
  // engine lives (the order stays ready for another label).
  bool ConverterEtiquetaZPL(int pIDPedido, const QString& pPedido, const QByteArray& pPdf);

  // ---- log hand-over (integracao_log.cpp)
  void AddLog(TOperacaoLog pOperacao, const QString& pIdentificador, TTipoLog pTipo,
              const QString& pTexto);
  void AddLogThread(const QString& pTexto);
  // An error: the text log line and the 'E' entry of the operation.
  void LogErro(TOperacaoLog pOperacao, const QString& pIdentificador, const QString& pTexto);
  // The order the running per-order step works on (TPedidoEmCurso); empty
  // outside one, and during a request made for a whole batch.
  const QString& PedidoEmCurso() const { return FPedidoEmCurso; }
  // A failed request: the text-log line and the 'E' entry of "HTTP
  // Request", under the order in course like every other entry of it.
  void LogErroHttp(const QString& pTexto);
  // The text with this engine's secrets and every token or secret member of
  // a raw reply masked, for the logs.
  QString SemSegredos(const QString& text) const;

  // The engine's clock: its owner's (a worker's), the program's otherwise;
  // tests hand one whose time they set.
  QDateTime Agora() const { return FRelogio->Agora(); }
  TRelogio& Relogio() const { return *FRelogio; }
  void UsarRelogio(TRelogio& relogio) { FRelogio = &relogio; }

  // ---- the time of a profile's pass (limite_requisicoes.cpp)
  // Starts a profile's pass on the engine's clock. Once [HTTP] LIMITE_PERFIL
  // has passed, no request of the pass is sent: peers that stall hold a
  // worker at most that long, plus one request's own limit, per profile.
  void IniciarPassagem();
  // Why the pass may send no more requests; empty while it has time (and
  // when no pass was started: the main window's engine).
  QString PassagemEsgotada() const;
  // Raises HttpFailure when the pass's time is over; the first time in a
  // pass, with an error entry of the order being worked on.
  void VerificarPassagem();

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
  QString FTipoEtiqueta;

 private:
  void ResetarPerfil();
  void CarregarPerfil();
  void ValidarPerfil();

  // The access of one profile: its tokens with their expiries, the seller
  // id the gateway gave with the gateway token, and the credentials they were
  // obtained with (a digest), so that changed credentials ask anew.
  struct TTokensPerfil {
    QString AccessToken, AccessTokenNorvik;
    QDateTime ExpiresNorvik = ExpiracaoZerada();
    QDateTime ExpiresMarketplace = ExpiracaoZerada();
    QString SellerIdMercadoLivre;
    QByteArray Credenciais;
  };
  // The tokens of the loaded profile's credentials: those of other
  // credentials are forgotten.
  void ConferirCredenciais();
  // The gateway token request itself; an error text, empty on success.
  QString PedirTokenGateway();
  std::map<int, TTokensPerfil> FTokensPerfis;  // by profile id
  TTokensPerfil* FTokens = nullptr;            // the selected profile's entry
  std::unique_ptr<HttpClient> FIdHttp;
  // Variations sold whose stock publication failed, with its origin label, by profile id.
  struct TEstoquePendente {
    QString Origem;
    QStringList Variacoes;
  };
  std::map<int, TEstoquePendente> FEstoquePendente;

  bool FEstoqueUnificado = false;
  int FLimitePedidosConsultas = 30;
  // Per profile and fulfilment step, the ID_PE its next selection starts after.
  std::map<std::pair<int, TPasso>, int> FSeguintePasso;
  TListaPerfis FListaPerfisGrupo;
  bool FProdEstoqueMov = false;
  bool FPerfilValido = false;
  int FPerfilIntegracao = 0;
  int FGrupo = 0;
  // One object per integrator (0: none), made with the engine: a profile
  // switch in the middle of an operation (the stock pass) never ends the
  // object that runs it.
  std::map<int, std::unique_ptr<TMarketplace>> FMarketplaces;
  TRelogio* FRelogio = &RelogioPadrao();
  QDateTime FInicioPassagem;  // invalid: no pass started
  bool FPassagemAvisada = false;  // the pass's end of time was logged
  QString FPedidoEmCurso;
  // Order and PDF digest of the labels the converter ran out of time on.
  std::set<QByteArray> FEtiquetasSemTempo;
  friend class TPedidoEmCurso;
};

// Names the order a per-order step works on for as long as the step runs;
// an inner one (a step inside another) gives the outer order back at its end.
class TPedidoEmCurso {
 public:
  TPedidoEmCurso(TIntegracao& engine, const QString& pedido)
      : e_(engine), anterior_(std::exchange(engine.FPedidoEmCurso, pedido.trimmed())) {}
  ~TPedidoEmCurso() { e_.FPedidoEmCurso = anterior_; }
  TPedidoEmCurso(const TPedidoEmCurso&) = delete;
  TPedidoEmCurso& operator=(const TPedidoEmCurso&) = delete;

 private:
  TIntegracao& e_;
  QString anterior_;
};

}  // namespace norvik
