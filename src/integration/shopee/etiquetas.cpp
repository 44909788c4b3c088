// Shopee labels: the batch after the tracking walk (generation and state
// requests, 25 orders at a time) and the download of each ready label.
#include <QSqlRecord>

#include "common/error.h"
#include "common/json_path.h"
#include "config/http_client.h"
#include "erp/cancelamento_pedido.h"
#include "integration/etiquetas/arquivo_zip.h"
#include "integration/etiquetas/arquivos_etiqueta.h"
#include "integration/shopee/shopee.h"

namespace norvik {
namespace {
// Label failures are logged under the tracking operation, not under an operation of their own.
constexpr TOperacaoLog kOperacao = TOperacaoLog::AtualizarRastreio;
const QString kNormal = QStringLiteral("NORMAL_AIR_WAYBILL");
const QString kTermica = QStringLiteral("THERMAL_AIR_WAYBILL");
constexpr size_t kFatia = 25;  // orders per generation or state request

// The document Shopee is asked for: a PDF to convert for "PDF_ITENS".
QString TipoDocumento(const QString& tipoEtiqueta) {
  // "PDF_ITENS" asks Shopee for the normal PDF waybill. Any other value passes through unchanged,
  // so "THERMAL_AIR_WAYBILL" stays thermal.
  return tipoEtiqueta == "PDF_ITENS" ? kNormal : tipoEtiqueta;
}

// The row of the order in the selection; -1 when it is not there.
int LinhaPedido(const TDataSet& pQuery, const QString& pedido) {
  // A linear scan: on duplicate order numbers the first row wins, and every lookup walks the rows
  // again.
  for (int linha = 0; linha < pQuery.RecordCount(); ++linha)
    if (TextoColuna(pQuery, linha, "NUM_PEDIDO_PE") == pedido) return linha;
  return -1;
}

// The slices of at most kFatia orders of the list.
std::vector<QStringList> Fatias(const QStringList& pedidos) {
  std::vector<QStringList> fatias;
  // For 60 orders the slices are 0–24, 25–49 and 50–59 (sizes 25, 25 and 10). An empty list gives
  // no slices, so no request is made.
  for (qsizetype i = 0; i < pedidos.size(); i += kFatia) fatias.push_back(pedidos.mid(i, kFatia));
  return fatias;
}

QString Corpo(const ordered_json& lista) {
  return QString::fromStdString(ordered_json{{"order_list", lista}}.dump());
}
}  // namespace

// Runs in two phases. In generation, orders whose result has no fail_message are collected into
// baixar. In the state phase, each listed order in the selection has its status stored, and a
// READY label is downloaded.
void TShopee::GerarEtiquetas(TDataSet& pQuery, const TListaInfoRastreio& pLista) {
  e_.AddLogThread("Gerar Etiqueta Envio em Lote");
  const QString documento = TipoDocumento(e_.GetTipoEtiqueta());
  // Posts a slice's order list (token first: one that cannot be had ends
  // the step); the reply's "response.result_list" when aceito takes the
  // reply. Otherwise each order of the slice that is in the selection gets
  // the error erro + the reason, and nothing comes back.
  const auto postarFatia = [&](const QString& operacao, const QStringList& fatia,
                               const ordered_json& lista, const QString& erro, bool comPedido,
                               bool (*aceito)(const ordered_json&)) -> std::optional<ordered_json> {
    Token();
    QString motivo;
    try {
      const ordered_json resposta = Postar(operacao, Corpo(lista));
      // JsonArray runs inside the try, so a reply without a usable result_list becomes the reason
      // logged for every order of the slice.
      if (aceito(resposta)) return JsonArray(resposta, "response.result_list");
      motivo = JsonStrOr(resposta, "message");
    } catch (const std::exception& e) {
      motivo = MessageOf(e);
    }
    for (const QString& pedido : fatia) {
      // Orders that are not in the selection are skipped without any log.
      if (LinhaPedido(pQuery, pedido) < 0) continue;
      if (comPedido) e_.AddLogThread("Pedido: " + pedido);
      // The state phase (comPedido) writes the order line first and prefixes "Resultado: "; the
      // generation phase writes only the error text.
      e_.AddLogThread(comPedido ? "Resultado: " + erro + motivo : erro + motivo);
      e_.AddLog(kOperacao, pedido, TTipoLog::Erro, erro + motivo);
    }
    return std::nullopt;
  };
  // Runs f for the reply element of an order under the order's own guard.
  const auto porPedido = [&](const ordered_json& elemento, const QString& erro, auto&& f) {
    // order_sn is read outside the try, so an error thrown by f is logged against that order and
    // the loop moves on to the next element.
    const QString pedido = JsonStrOr(elemento, "order_sn");
    try {
      f(pedido);
    } catch (const std::exception& e) {
      e_.LogErro(kOperacao, pedido, erro + MessageOf(e));
    }
  };

  e_.AddLogThread("Gerar Etiqueta");
  QStringList pedidos;
  // An order repeated in pLista keeps only its last tracking number but is still listed once per
  // occurrence.
  std::map<QString, QString> rastreios;
  for (const TInfoRastreio& info : pLista) {
    pedidos << info.Pedido;
    rastreios[info.Pedido] = info.Rastreio;
  }
  QStringList baixar;
  const QString erroGerar = QStringLiteral("Não foi possível gerar a etiqueta: ");
  for (const QStringList& fatia : Fatias(pedidos)) {
    ordered_json lista = ordered_json::array();
    for (const QString& pedido : fatia)
      lista.push_back({{"order_sn", pedido.toStdString()},
                       {"tracking_number", rastreios[pedido].toStdString()},
                       {"shipping_document_type", documento.toStdString()}});
    // Shopee answers the orders it could not take inside "response".
    const std::optional<ordered_json> resultados =
        postarFatia("pedido/gerar_etiqueta", fatia, lista, erroGerar, false,
                    [](const ordered_json& resposta) { return resposta.contains("response"); });
    // A failed slice has already been logged per order; the remaining slices are still sent.
    if (!resultados) continue;
    for (const ordered_json& elemento : *resultados)
      porPedido(elemento, erroGerar, [&](const QString& pedido) {
        const QString falha = JsonStrOr(elemento, "fail_message");
        if (falha.isEmpty()) {
          // Orders are queued for download even when they are not in the selection. Generation
          // failures, by contrast, are logged only for orders in the selection.
          baixar << JsonStr(elemento, "order_sn");
        } else if (LinhaPedido(pQuery, pedido) >= 0) {
          e_.AddLogThread("Pedido: " + pedido);
          e_.AddLogThread("Resultado: " + erroGerar + falha);
          e_.AddLog(kOperacao, pedido, TTipoLog::Erro, erroGerar + falha);
        }
      });
  }

  e_.AddLogThread("Baixar Etiqueta");
  // When no label was generated, nothing more is requested.
  if (baixar.isEmpty()) {
    e_.AddLogThread("Lista de Etiquetas para baixar zerada. []");
    return;
  }
  const QString erroSalvar = QStringLiteral("Não foi possível salvar a etiqueta: ");
  for (const QStringList& fatia : Fatias(baixar)) {
    ordered_json lista = ordered_json::array();
    for (const QString& pedido : fatia)
      lista.push_back({{"order_sn", pedido.toStdString()},
                       {"shipping_document_type", documento.toStdString()}});
    const std::optional<ordered_json> resultados =
        postarFatia("pedido/status_etiqueta", fatia, lista, erroSalvar, true, &TShopee::Aceito);
    if (!resultados) continue;
    for (const ordered_json& elemento : *resultados)
      porPedido(elemento, erroSalvar, [&](const QString& pedido) {
        const int linha = LinhaPedido(pQuery, pedido);
        // A result for an order that is not in the selection is ignored without any log.
        if (linha < 0) return;
        e_.AddLogThread("Pedido: " + pedido);
        const QString falha = JsonStrOr(elemento, "fail_message");
        if (!falha.isEmpty()) {
          e_.AddLogThread("Resultado: " + erroSalvar + falha);
          e_.AddLog(kOperacao, pedido, TTipoLog::Erro, erroSalvar + falha);
          return;
        }
        const QString status = JsonStr(elemento, "status");
        // The status is stored for every result without fail_message, before the READY check, so
        // statuses that are not ready are saved too.
        GravarColunasEPedido(e_.FConnection, pQuery, linha, {{"ETIQ_STATUS_PE", status}});
        if (status == "READY")
          DownloadEtiqueta(pedido, pQuery.Value(linha, "ID_PE").toInt(), e_.GetTipoEtiqueta(),
                           pQuery);
      });
  }
}

// The checks run in order: a literal null body, then a JSON error object, then the HTTP status,
// then the handling for the document type. Only after that is the label stored and "Etiqueta
// salva" logged.
void TShopee::DownloadEtiqueta(const QString& pPedido, int pIDPedido,
                               const QString& pShippingDocType, TDataSet& pQuery) {
  e_.AddLogThread("Download Etiqueta: " + pPedido);
  const QString documento = TipoDocumento(pShippingDocType);
  const ordered_json corpo = {{"shipping_document_type", documento.toStdString()},
                              {"order_list", {{{"order_sn", pPedido.toStdString()}}}}};
  const HttpResult resposta = e_.PostarArquivoGateway(e_.getURLParamsAPI("pedido/etiqueta"),
                                                      QByteArray::fromStdString(corpo.dump()));
  // The label's bytes as received: never read as text.
  const QByteArray& bytes = resposta.body;
  // Only a body that reads exactly "null" after trimming counts as null content.
  if (bytes.trimmed() == "null") {
    e_.AddLogThread("Resultado: Erro ao realizar o download da etiqueta. Conteúdo nulo.");
    e_.AddLog(kOperacao, pPedido, TTipoLog::Erro,
              "Erro ao realizar o download da etiqueta. Conteúdo nulo.");
    return;
  }
  const ordered_json json = ParseJsonOuDescartado(bytes.toStdString());
  // Only a JSON object carrying "message" counts as an error reply; a binary label goes on to the
  // checks below.
  if (json.is_object() && json.contains("message")) {
    e_.AddLogThread("Resultado: Erro ao salvar a etiqueta.");
    e_.AddLog(kOperacao, pPedido, TTipoLog::Erro, "Erro ao salvar a etiqueta.");
    return;
  }
  try {
    // Only a 2xx reply holding what was asked for is a label: an error page
    // or any other reply is a failed download.
    if (resposta.status < 200 || resposta.status > 299)
      throw Erro("resposta HTTP " + QString::number(resposta.status));
    e_.AddLogThread("Salvar Etiqueta " + pPedido + ": ShipDocType " + documento);
    const QString base = NomeBaseEtiqueta(pPedido, pIDPedido);
    if (documento == kTermica) {
      // The ZPL text is taken from an entry of the received zip under either of the two names, and
      // it must pass EhZpl.
      const std::optional<QByteArray> zpl = LerEntradaZip(
          bytes,
          {QStringLiteral("thermal_zpl_shipping_label.txt"), QStringLiteral("shipping_label.txt")});
      if (!zpl || !EhZpl(*zpl)) throw Erro("o arquivo recebido não traz a etiqueta ZPL");
      const int linha = LinhaPedido(pQuery, pPedido);
      if (linha < 0) throw Erro("pedido fora da seleção");
      // The thermal label is stored only in the order's columns; no file is written for it.
      GravarColunasEPedido(e_.FConnection, pQuery, linha,
                           {{"ETIQ_CONTEUDO_PE", *zpl}, {"ETIQ_TIPO_PE", QStringLiteral("ZPL")}});
    } else if (documento == kNormal) {
      if (!EhPdf(bytes)) throw Erro("a etiqueta recebida não é um PDF");
      if (pShippingDocType == "PDF_ITENS") {
        // A false return from the conversion skips both the storing below and the final "Etiqueta
        // salva" log.
        if (!e_.ConverterEtiquetaZPL(pIDPedido, pPedido, bytes)) return;  // logged there
      } else {
        const int linha = LinhaPedido(pQuery, pPedido);
        if (linha < 0) throw Erro("pedido fora da seleção");
        // The file is written before the columns, so if writing the file throws, the order's
        // columns stay unchanged.
        GravarArquivoEtiqueta(base + ".pdf", bytes);
        GravarColunasEPedido(
            e_.FConnection, pQuery, linha,
            {{"ETIQ_CONTEUDO_PE", bytes}, {"ETIQ_TIPO_PE", QStringLiteral("PDF")}});
      }
    } else {
      // Any document type other than the thermal or normal waybill ends up here as a logged error.
      throw Erro("tipo de etiqueta não suportado: " + documento);
    }
  } catch (const std::exception& e) {
    e_.LogErro(kOperacao, pPedido, "Erro ao salvar a etiqueta: " + MessageOf(e));
    return;
  }
  // Reached only after one of the branches has stored the label.
  e_.AddLog(kOperacao, pPedido, TTipoLog::Informacao, "Etiqueta salva");
}

}  // namespace norvik
