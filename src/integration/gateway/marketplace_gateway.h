#pragma once
// What the marketplaces served through the gateway (Shopee, Shein, TikTok
// Shop) share: the marketplace token the gateway hands out, the listing
// window passes, the status queries in slices, the invoice upload walk, the
// returns walk, the stock POST and the labels at a file address. Each is
// defined beside the operation family it serves (gateway/listagem.cpp,
// status.cpp, nfe.cpp, devolucoes.cpp, estoque.cpp,
// etiquetas/etiqueta_endereco.cpp, integracao_tokens.cpp).

#include <QSqlRecord>
#include <functional>
#include <optional>

#include "integration/marketplace.h"

namespace norvik {

struct TAtualizacaoDevolucao;

class TMarketplaceGateway : public TMarketplace {
 public:
  using TMarketplace::TMarketplace;

  // The marketplace token from the gateway: the gateway token first when it
  // expires, then "sistema/accesstoken". An error text, empty on success
  // (gateway/token.cpp).
  QString GerarToken();

  // ---- labels at a file address (etiquetas/etiqueta_endereco.cpp): the
  // label at a file address the gateway gave ("doc_url", "filePdfUrl"), a
  // plain GET with a read time-out of 5000 ms, redirects to the file
  // followed. The bytes of a 2xx reply as they came, when they are a PDF (ZPL
  // text with pZpl); raises Erro saying why otherwise (the request failed,
  // the status, an error page, an empty body).
  QByteArray BaixarEtiquetaEndereco(const QString& pEndereco, bool pZpl);
  // A failure of one order in the Shein and TikTok Shop steps: the text-log
  // lines "Pedido: " + order and "Resultado: " + pTexto, and the error entry
  // pTexto of the operation.
  void LogResultadoErro(TOperacaoLog pOperacao, const QString& pPedido, const QString& pTexto);

 protected:
  // The first text-log line of a token request.
  virtual QString LinhaGerarToken() const { return QStringLiteral("GerarTokenNorvik - Executar"); }
  // Takes the marketplace token from an accepted "sistema/accesstoken" reply.
  virtual void LerToken(const ordered_json& pResposta) = 0;
  // Renews the token when it or the gateway token expired; raises its error
  // (Shopee and TikTok Shop).
  QString TokenRenovavel(const QString& nome);

 public:
  // ---- listing (gateway/listagem.cpp)
  // Renews the marketplace token before a listing page; on failure logs the
  // line and the "Importar Pedido" error entry and returns false.
  bool TokenDaListagem(const QString& linha, const QString& entrada);
  // POSTs a gateway listing body and reads the reply; a reply that is not
  // JSON is asked again a few times. Empty when nothing usable came back.
  std::optional<ordered_json> PostarListagem(const QString& corpo);
  // Runs window passes until one ends the listing; a pass that ends without
  // moving the checkpoint is tried again a few times.
  void RepetirJanelas(const std::function<TJanela()>& janela);

  // ---- status (status.cpp). Posts body(slice) to the gateway operation for
  // each slice of at most tamanho order numbers of the selection, renewing
  // the token first, and hands each JSON reply to ler. A token failure logs
  // erroToken and ends the query; a reply ler cannot read is logged and the
  // next slice goes on.
  void ConsultarStatusGateway(TDataSet& pQuery, const QString& pNome, int tamanho,
                              const QString& erroToken, const QString& operacao,
                              const std::function<QString(const QStringList&)>& corpo,
                              const std::function<void(const ordered_json&)>& ler);
  // Runs ler for one reply element of the order numero under its own guard;
  // an element that cannot be read is logged and the others go on.
  void LerElementoStatus(TDataSet& pQuery, const QString& numero,
                         const std::function<void(int linha)>& ler);

  // ---- invoice upload (nfe.cpp): after the status query, each selected
  // order's authorised NF-e XML is sent as its own bytes and the staged
  // order marked sent (NF_ENVIADA_PE, CHAVE_NFE_PE).
  struct TEnvioNFeGateway {
    bool PulaCancelado = false;  // an order "CANCELLED" is passed over
    TIntegracao::TTextosSemNota Textos;
    QString InfoEnviada;  // local-log information after the marking; empty: none
    // The upload of row linha: whether the marketplace accepted it; logs
    // its own refusals.
    std::function<bool(int linha, const TDadosNFe& nota, const QByteArray& xml)> Enviar;
  };
  void EnviarNFeGateway(TDataSet& pQuery, const TEnvioNFeGateway& pEnvio);

  // ---- returns (devolucoes.cpp). Each open return of pQuery is read again
  // and stored in its own transaction; a failing one is logged and the walk
  // goes on. How the walk meets a failed token: it goes on with the next
  // return, ends, or ends when the token is inactive.
  enum class TFalhaTokenDevolucoes { Proxima, Fim, FimSeInativo };
  struct TPercursoDevolucoes {
    bool LogarRegistros;  // "Atualizar Devoluções: Regs:" + the number of returns
    TFalhaTokenDevolucoes FalhaToken;
    std::function<void(const QSqlRecord&)> Detalhe;
  };
  void PercorrerDevolucoes(TDataSet& pQuery, const TPercursoDevolucoes& percurso);
  // The accepted payload of a "devolucao/detalhe" reply; raises Erro when the
  // reply is not JSON or was refused.
  ordered_json PedirDetalheDevolucao(const QString& corpo);
  void GravarDadosDevolucao(const QSqlRecord& pDevolucao, const TAtualizacaoDevolucao& dados);

  // ---- stock (estoque.cpp). A gateway stock reply with its JSON object.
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
};

}  // namespace norvik
