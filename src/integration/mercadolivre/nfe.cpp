// Mercado Livre invoice data: whether the marketplace already holds the
// invoice, and the upload of the authorised XML to the shipment (cross-
// docking, once the shipment waits for it) or to the pack (multipart, part
// "fiscal_document"). Each order is handled at most once per step.
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QSqlRecord>

#include "common/error.h"
#include "common/sql.h"
#include "common/text.h"
#include "config/http_client.h"
#include "erp/cancelamento_pedido.h"
#include "integration/limite_requisicoes.h"
#include "erp/dados_epedido.h"
#include "integration/gateway_settings.h"
#include "integration/mercadolivre/mercado_livre.h"
#include "platform/app_dir.h"

namespace norvik {
namespace {
constexpr TOperacaoLog kOperacao = TOperacaoLog::EnviarNFe;

// A parse failure (Erro) and valid JSON that is not an object both give nullopt. Callers use this
// where the reply's shape decides success, not where a bad read must raise.
std::optional<ordered_json> JsonObjeto(const QString& texto) {
  try {
    ordered_json json = ParseJson(texto);
    if (json.is_object()) return json;
  } catch (const Erro&) {
  }
  return std::nullopt;
}

// A read of what the marketplace holds: anything but a JSON object is a
// failed read, never "nothing there".
ordered_json ObjetoLido(const QString& texto, const QString& recurso) {
  // Unlike JsonObjeto, a non-object reply raises here with the first 200 characters of the text,
  // so a garbled read is never taken for an empty result.
  const std::optional<ordered_json> json = JsonObjeto(texto);
  if (!json)
    throw Erro("Resposta do Mercado Livre para " + recurso +
               " não é um objeto JSON: " + texto.left(200));
  return *json;
}

bool Http2xx(const THttpResp& resp) {
  return resp.StatusCode >= 200 && resp.StatusCode < 300;
}

// Statuses the upload passes over: an empty one is not among them.
bool CanceladoOuInvalido(const QString& status) {
  // This is a substring test against "cancelled-invalid", so both "cancelled" and "invalid" match.
  // The empty check is required because every string contains the empty string.
  return !status.isEmpty() && QStringLiteral("cancelled-invalid").contains(status);
}

// The copy beside the executable ("XmlMP"), made once per file name.
void CopiarXmlMP(const QString& caminho) {
  // mkpath creates the XmlMP folder when it is missing. An existing copy with the same file name
  // is left untouched, so a later file with that name is never copied over it.
  QDir().mkpath(AppPath("XmlMP"));
  const QString copia = AppPath("XmlMP/" + QFileInfo(caminho).fileName());
  if (!QFile::exists(copia)) QFile::copy(caminho, copia);
}
}  // namespace

QString TMercadoLivre::getJsonDadosXmlNFe(const QString& IdShipment) {
  // With vazioSe404 set, a shipment that has no invoice data answers 404 and reads as "{}". That
  // object lacks "fiscal_key", so chave stays empty.
  return GetML("/shipments/" + IdNaUrl(IdShipment) + "/invoice_data?siteId=MLB", true);
}

QString TMercadoLivre::getJsonDadosXmlNFePack(const QString& IdPack) {
  return GetML("/packs/" + IdNaUrl(IdPack) + "/fiscal_documents", true);
}

bool TMercadoLivre::ConsultaDadosNFe(const QString& IdPack, const QString& IdShipment,
                                     TDataSet& pQuery) {
  QString chave;
  // With no shipment id, chave stays empty and the pack's fiscal documents are read instead.
  if (!IdShipment.isEmpty())
    chave = JsonStrOr(ObjetoLido(getJsonDadosXmlNFe(IdShipment), "invoice_data"), "fiscal_key")
                .trimmed();
  // A shipment key that fails ChaveNFeValida is dropped, and the pack's documents get the next
  // try.
  if (!ChaveNFeValida(chave)) {
    chave.clear();
    const ordered_json pack = ObjetoLido(getJsonDadosXmlNFePack(IdPack), "fiscal_documents");
    // A "{}" from a pack 404 has neither member, so no document is read and chave stays empty.
    if (JsonHas(pack, "pack_id") && JsonHas(pack, "fiscal_documents")) {
      for (const ordered_json& doc : JsonArray(pack, "fiscal_documents")) {
        if (!JsonStrOr(doc, "file_type").toUpper().contains("XML") || !JsonHas(doc, "id")) continue;
        const QString nome = JsonStrOr(doc, "filename");
        QString candidata = JsonStr(doc, "id");
        // For a protocol file the key comes from every digit of its file name, anywhere in the
        // name. If the name holds digits beyond the key's, the result fails ChaveNFeValida and is
        // not taken.
        if (nome.toUpper().contains("-NFE-PROTOCOLO.XML")) {
          candidata.clear();
          for (const QChar c : nome)
            if (c.isDigit()) candidata += c;
        }
        if (ChaveNFeValida(candidata)) chave = candidata;  // the last such document wins
      }
    }
  }
  // A key that is not 44 digits is no authorised invoice.
  if (chave.isEmpty()) return false;
  // The key is written to the database. Then every staged row whose trimmed order number equals
  // IdPack is marked as sent, so EnviarNFe skips those rows later in the same pass.
  GravarNFeEnviada(e_.FConnection, e_.PerfilIntegracao(), IdPack, chave);
  for (QSqlRecord& registro : pQuery.Rows())
    if (registro.value("NUM_PEDIDO_PE").toString().trimmed() == IdPack) {
      registro.setValue("NF_ENVIADA_PE", QStringLiteral("S"));
      registro.setValue("CHAVE_NFE_PE", chave);
    }
  return true;
}

THttpResp TMercadoLivre::PostarArquivo(const QString& caminho, const QByteArray& corpo,
                                       const QByteArray& tipo) {
  HttpRequest request;
  request.method = QStringLiteral("POST");
  request.url = e_.getEndPoint() + caminho;
  AplicarLimites(request);
  request.readTimeoutMs = 30000;
  request.headers = {{"Authorization", ("Bearer " + Token()).toUtf8()}, {"Content-Type", tipo}};
  request.body = corpo;
  const HttpResult result = EnviarComToken(e_, request);
  THttpResp resp;
  resp.StatusCode = result.status;
  resp.RespStr = QString::fromUtf8(result.body);
  // ErrorCode is set only for a status of 400 or more. A transport failure inside EnviarComToken
  // raises to the caller instead of coming back here.
  if (result.status >= 400) resp.ErrorCode = result.status;
  return resp;
}

THttpResp TMercadoLivre::SendXmlNFe(const QString& IdShipment, const QByteArray& XmlNFe) {
  return PostarArquivo("/shipments/" + IdNaUrl(IdShipment) + "/invoice_data/?siteId=MLB", XmlNFe,
                       "application/xml");
}

THttpResp TMercadoLivre::SendXmlNFePack(const QString& IdPack, const QString& CaminhoXmlNFe) {
  QFile arquivo(CaminhoXmlNFe);
  if (!arquivo.open(QIODevice::ReadOnly))
    throw Erro("Não foi encontrado o arquivo \"" + CaminhoXmlNFe + "\".");
  // A random 64-bit hex suffix makes it unlikely that the XML bytes contain the boundary line.
  const QByteArray limite =
      "----NorvikMonitor" + QByteArray::number(QRandomGenerator::global()->generate64(), 16);
  QByteArray nome = QFileInfo(CaminhoXmlNFe).fileName().toUtf8();
  // Quotes are removed so the file name cannot end the filename="…" parameter early.
  nome.replace('"', "");
  // The body is a single multipart part: the boundary line, headers naming the part
  // "fiscal_document", a blank line, the raw file bytes, and then the closing "--boundary--".
  const QByteArray corpo = "--" + limite +
                           "\r\nContent-Disposition: form-data; name=\"fiscal_document\"; "
                           "filename=\"" +
                           nome + "\"\r\nContent-Type: application/xml\r\n\r\n" +
                           arquivo.readAll() + "\r\n--" + limite + "--\r\n";
  return PostarArquivo("/packs/" + IdNaUrl(IdPack) + "/fiscal_documents", corpo,
                       "multipart/form-data; boundary=" + limite);
}

void TMercadoLivre::EnviarNFe(TDataSet& pQuery) {
  static const TIntegracao::TTextosSemNota kTextos{
      "Erro ao enviar os dados da NFe: Nota não encontrada : ",
      "Erro ao enviar os dados da NFe: Nota não encontrada",
      "Erro ao enviar os dados da NFe: Tente novamente : ",
      "Erro ao enviar os dados da NFe: Tente novamente"};
  // The status refresh runs first, because it can set NF_ENVIADA_PE and STATUS_ECOMMERCE_PE, and
  // the skip test below reads both.
  ConsultarStatus(pQuery);
  for (int linha = 0; linha < pQuery.RecordCount(); ++linha) {
    const QString pedido = TextoColuna(pQuery, linha, "NUM_PEDIDO_PE");
    const TPedidoEmCurso emCurso(e_, pedido);
    if (TextoColuna(pQuery, linha, "NF_ENVIADA_PE") == "S" ||
        CanceladoOuInvalido(TextoColuna(pQuery, linha, "STATUS_ECOMMERCE_PE")))
      continue;
    try {
      const TDadosNFe dados =
          e_.BuscaDadosNF(e_.FConnection, TextoColuna(pQuery, linha, "NUM_PEDVENDA_PE"));
      const QString envio = TextoColuna(pQuery, linha, "PRIM_COD_CLASS_DEST_PE");
      // When the marketplace already holds a valid key, ConsultaDadosNFe records it and no upload
      // is made.
      if (ConsultaDadosNFe(pedido, envio, pQuery)) continue;
      const std::optional<TDadosNFe> nota = e_.NotaParaEnvio(dados, pedido, kTextos);
      // When NotaParaEnvio or LerXmlNFe gives nothing, the row is skipped without a log line in
      // this loop.
      if (!nota) continue;
      const std::optional<QByteArray> xml = e_.LerXmlNFe(*nota, pedido);
      if (!xml) continue;
      const QString caminho = CaminhoXmlNFe(*nota);
      // This raise lands in the catch below, which logs this order, and the loop goes on to the
      // next row.
      if (envio.isEmpty()) throw Erro(QStringLiteral("Pedido sem envio no Mercado Livre."));
      const TDadosEnvio dadosEnvio = getDadosEnvio(envio);
      // Cross-docking shipments take the invoice on the shipment. Every other logistic type
      // uploads the file to the pack, using the staged order number as the pack id.
      if (dadosEnvio.TipoLogistica == "xd_drop_off" ||
          dadosEnvio.TipoLogistica == "cross_docking") {
        // Only a ready_to_ship shipment with substatus invoice_pending takes the upload. A
        // ready_to_ship/ready_to_print shipment, for example, gets the refusal logged.
        if (dadosEnvio.StatusLogistica != "ready_to_ship" ||
            dadosEnvio.SubStatusLogistica != "invoice_pending") {
          e_.LogErro(kOperacao, pedido, "Pedido não autorizado para o Envio de Nota Fiscal.");
          continue;
        }
        CopiarXmlMP(caminho);
        const THttpResp resp = SendXmlNFe(envio, *xml);  // the source's own bytes
        // Success needs both a 2xx status and a reply that parses to a JSON object.
        if (!Http2xx(resp) || !JsonObjeto(resp.RespStr)) {
          e_.LogErro(kOperacao, pedido,
                     "Erro ao enviar os dados da NFe: " + pedido + " HTTP " +
                         QString::number(resp.StatusCode) + " " + resp.RespStr.left(500));
          continue;
        }
        e_.MarcarNFeEnviada(pQuery, linha, nota->ChaveNF);
        // The flag passed as true keeps this upload counted as sent during the row's refresh.
        ConsultarStatusPedido(pQuery, linha, true);
        continue;
      }
      CopiarXmlMP(caminho);
      const THttpResp resp = SendXmlNFePack(pedido, caminho);
      if (!Http2xx(resp)) {
        e_.LogErro(kOperacao, pedido,
                   "Erro ao fazer o Envio do Xml da Nota Fiscal.\r\r" + resp.RespStr.left(2000));
        continue;
      }
      const std::optional<ordered_json> json = JsonObjeto(resp.RespStr);
      // A 2xx reply counts as success only when it is an object that holds "ids".
      if (json && JsonHas(*json, "ids"))
        e_.MarcarNFeEnviada(pQuery, linha, nota->ChaveNF);
      else
        e_.LogErro(kOperacao, pedido, "Erro ao enviar os dados da NFe: " + pedido);
    } catch (const std::exception& e) {
      e_.AddLogThread("Erro ao enviar os dados da NFe: " + pedido + " " + MessageOf(e));
      e_.AddLog(kOperacao, pedido, TTipoLog::Erro,
                "Erro ao enviar os dados da NFe. " + MessageOf(e));
    }
  }
}

}  // namespace norvik
