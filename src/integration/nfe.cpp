// The invoice upload's shared walk: the invoice lookup, the authorised XML
// file, the no-invoice errors, the marking of an order as sent and the walk
// of the gateway marketplaces (Shopee, Shein, TikTok Shop).
#include <QSqlRecord>

#include "common/error.h"
#include "config/limites_resposta.h"
#include "erp/cancelamento_pedido.h"
#include "integration/gateway/marketplace_gateway.h"
#include "integration/gateway/resposta.h"
#include "integration/nfe_gateway.h"

namespace norvik {
namespace {
// The operation under which this file's upload walk files its own log entries; lookup failures in
// BuscaDadosNF go under BuscarDadosNFe instead.
constexpr TOperacaoLog kOperacao = TOperacaoLog::EnviarNFe;
}  // namespace

// The match is by containment, so the refusal is recognised inside a longer text such as the "HTTP
// 400 …" line built by LerRespostaNFe; any other text comes back unchanged.
QString TextoRecusaNFe(const QString& texto) {
  if (texto.contains("Wrong parameters, detail: The invoice status is invalid to upload invoice "
                     "data. status: INVOICE_STATUS_INVALID"))
    return QStringLiteral("Verifique a necessidade de envio de Notas para este perfil.");
  return texto;
}

// Both entries carry the mapped text; only the thread log line also names the order, while the
// local entry is filed against it as an EnviarNFe error.
void LogRecusaNFe(TIntegracao& e, const QString& pedido, const QString& texto) {
  const QString t = TextoRecusaNFe(texto);
  e.AddLogThread("Erro ao enviar os dados da NFe: " + pedido + " " + t);
  e.AddLog(TOperacaoLog::EnviarNFe, pedido, TTipoLog::Erro, "Erro ao enviar NFe: " + t);
}

// PulaCancelado makes EnviarNFeGateway skip rows whose status is exactly "CANCELLED", and a
// non-empty InfoEnviada adds an information entry after each accepted upload; Enviar is left unset
// for the caller to fill.
TMarketplaceGateway::TEnvioNFeGateway EnvioNFeShopeeTiktok() {
  TMarketplaceGateway::TEnvioNFeGateway envio;
  envio.PulaCancelado = true;
  envio.Textos = {"Erro ao enviar os dados da NFe: Nota não encontrada. ",
                  "Erro ao enviar os dados da NFe: Nota não encontrada. ",
                  "Erro ao enviar os dados da NFe: Tente novamente. ",
                  "Erro ao enviar os dados da NFe: Tente novamente."};
  envio.InfoEnviada = QStringLiteral("NFe Enviada");
  return envio;
}

std::optional<ordered_json> LerRespostaNFe(TIntegracao& e, const QString& pedido,
                                           const THttpResp& resp) {
  e.AddLogThread("Enviar dados NFE: " + resp.RespStr);
  std::optional<ordered_json> json = JsonDaResposta(resp.RespStr);
  // A 2xx with an object body is returned even if that body reports a failure, so the caller must
  // still inspect it; e.g. HTTP 400 with {"message":"x"} is logged as the refusal "HTTP 400 x",
  // and an unparsable or non-object body is logged with at most its first 500 characters.
  const bool http2xx = resp.StatusCode >= 200 && resp.StatusCode < 300;
  if (json && json->is_object()) {
    // Only a 2xx can be an accepted upload, whatever its body says.
    if (http2xx) return json;
    const QString mensagem = JsonStrOr(*json, "message");
    LogRecusaNFe(e, pedido,
                 "HTTP " + QString::number(resp.StatusCode) + " " +
                     (mensagem.isEmpty() ? resp.RespStr.left(500) : mensagem));
    return std::nullopt;
  }
  e.LogErro(kOperacao, pedido,
            "Erro ao enviar os dados da NFe: " + pedido + " resposta inválida (HTTP " +
                QString::number(resp.StatusCode) + "): " + resp.RespStr.left(500));
  return std::nullopt;
}

// A failed lookup does not raise: it is logged three ways and comes back as a TDadosNFe whose
// Pedido is "ERRO", so one bad order does not stop the walk over the others.
TDadosNFe TIntegracao::BuscaDadosNF(const QSqlDatabase& pConexao, const QString& pPedido) {
  try {
    return LerDadosNF(pConexao, pPedido);
  } catch (const std::exception& e) {
    AddLogThread("Erro ao buscar dados da NF. Pedido: " + pPedido);
    AddLogThread("Erro: " + MessageOf(e));
    AddLog(TOperacaoLog::BuscarDadosNFe, pPedido, TTipoLog::Erro, MessageOf(e));
    TDadosNFe falha;
    falha.Pedido = QStringLiteral("ERRO");
    return falha;
  }
}

// Only an authorised invoice is returned; otherwise the TenteNovamente texts are logged when the
// lookup failed and the SemNota texts when there is simply no invoice, each thread text followed
// by the order number, and the caller skips the order for this run.
std::optional<TDadosNFe> TIntegracao::NotaParaEnvio(const TDadosNFe& nota, const QString& pedido,
                                                    const TTextosSemNota& textos) {
  if (nota.Autorizada()) return nota;
  // An invoice without a 44-digit key is not an authorised one yet.
  if (nota.Falhou()) {
    AddLogThread(textos.TenteNovamente + pedido);
    AddLog(kOperacao, pedido, TTipoLog::Erro, textos.TenteNovamenteLocal);
  } else {
    AddLogThread(textos.SemNota + pedido);
    AddLog(kOperacao, pedido, TTipoLog::Erro, textos.SemNotaLocal);
  }
  return std::nullopt;
}

// A missing file is logged with its path in quotes and gives nothing; an exception from the
// bounded read is left to the caller's try block.
std::optional<QByteArray> TIntegracao::LerXmlNFe(const TDadosNFe& nota, const QString& pedido) {
  const QString caminho = CaminhoXmlNFe(nota);
  // The document's own bytes, whatever its encoding; one past its bound raises.
  std::optional<QByteArray> xml = LerArquivoLimitado(caminho, TipoResposta::NotaFiscal);
  if (!xml) LogErro(kOperacao, pedido, "Não foi encontrado o arquivo \"" + caminho + "\".");
  return xml;
}

// Setting NF_ENVIADA_PE to "S" is what makes later runs skip this row as already sent; the invoice
// key is stored alongside it.
void TIntegracao::MarcarNFeEnviada(TDataSet& pQuery, int linha, const QString& chave) {
  GravarColunasEPedido(FConnection, pQuery, linha,
                       {{"NF_ENVIADA_PE", QStringLiteral("S")}, {"CHAVE_NFE_PE", chave}});
}

void TMarketplaceGateway::EnviarNFeGateway(TDataSet& pQuery, const TEnvioNFeGateway& pEnvio) {
  // Statuses are refreshed for every row before any upload is tried.
  ConsultarStatus(pQuery);
  for (int linha = 0; linha < pQuery.RecordCount(); ++linha) {
    const QString pedido = TextoColuna(pQuery, linha, "NUM_PEDIDO_PE");
    const TPedidoEmCurso emCurso(e_, pedido);
    // The token is fetched outside the try block, so its exception escapes the loop instead of
    // being logged as this order's error.
    Token();  // a token that cannot be had ends the step
    if (pEnvio.PulaCancelado && TextoColuna(pQuery, linha, "STATUS_ECOMMERCE_PE") == "CANCELLED") {
      e_.AddLogThread("Pedido cancelado. " + pedido);
      continue;
    }
    if (TextoColuna(pQuery, linha, "NF_ENVIADA_PE") == "S") {
      e_.AddLogThread("Dados da NFe enviados. " + pedido);
      continue;
    }
    try {
      // The invoice is looked up by the ERP sales order number NUM_PEDVENDA_PE; the marketplace
      // number pedido is used only for logging.
      const std::optional<TDadosNFe> nota = e_.NotaParaEnvio(
          e_.BuscaDadosNF(e_.FConnection, TextoColuna(pQuery, linha, "NUM_PEDVENDA_PE")), pedido,
          pEnvio.Textos);
      if (!nota) continue;
      const std::optional<QByteArray> xml = e_.LerXmlNFe(*nota, pedido);
      // A missing XML file or a rejected upload leaves the row unmarked, so it is tried again on
      // the next run.
      if (!xml || !pEnvio.Enviar(linha, *nota, *xml)) continue;
      e_.MarcarNFeEnviada(pQuery, linha, nota->ChaveNF);
      if (!pEnvio.InfoEnviada.isEmpty())
        e_.AddLog(kOperacao, pedido, TTipoLog::Informacao, pEnvio.InfoEnviada);
    } catch (const std::exception& e) {
      // Any exception for one row is logged against that order and the loop moves on to the next
      // row.
      e_.LogErro(kOperacao, pedido,
                 "Erro ao enviar os dados da NFe: " + pedido + " " + MessageOf(e));
    }
  }
}

}  // namespace norvik
