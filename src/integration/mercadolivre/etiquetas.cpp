// Mercado Livre labels: the ZPL archive of a ready shipment. The archive is
// read in memory; only its label entry is taken, and the files written are
// named after the label key alone, so no entry name places a file anywhere.
#include "common/error.h"
#include "common/text.h"
#include "config/http_client.h"
#include "erp/cancelamento_pedido.h"
#include "integration/etiquetas/arquivo_zip.h"
#include "integration/etiquetas/arquivos_etiqueta.h"
#include "integration/gateway_settings.h"
#include "integration/limite_requisicoes.h"
#include "integration/mercadolivre/mercado_livre.h"

namespace norvik {

namespace {
constexpr TOperacaoLog kOperacao = TOperacaoLog::AtualizarRastreio;
const QString kEntradaEtiqueta = QStringLiteral("Etiqueta de envio.txt");

// The ZPL label of a label reply; nothing when the archive lacks the entry.
// An error page or any other reply is no archive: LerEntradaZip refuses it.
std::optional<QByteArray> LerEtiquetaML(const QByteArray& pResposta) {
  std::optional<QByteArray> zpl = LerEntradaZip(pResposta, {kEntradaEtiqueta});
  if (zpl && !EhZpl(*zpl))
    throw Erro("\"" + kEntradaEtiqueta + "\" do arquivo não é uma etiqueta ZPL");
  return zpl;
}
}  // namespace

QByteArray TMercadoLivre::getEtiqZpl(const QString& IdShipping, int& StatusReq) {
  StatusReq = 0;
  try {
    HttpRequest request;
    request.url = e_.getEndPoint() + "/shipment_labels?shipment_ids=" + IdNaUrl(IdShipping) +
                  "&response_type=zpl2";
    request.readTimeoutMs = 5000;
    request.tipo = TipoResposta::Etiqueta;  // a label archive's size, time and minimum rate
    AplicarLimites(request);
    request.headers = {{"Authorization", ("Bearer " + Token()).toUtf8()}};
    // The archive's bytes as they came: no text reading of them.
    const HttpResult result = EnviarComToken(e_, request);
    StatusReq = result.status;
    return result.body;
  } catch (const std::exception& e) {
    e_.AddLogThread("Erro ao fazer o Download da Etiqueta de Envio.\r\r" + MessageOf(e));
    e_.AddLog(kOperacao, e_.PedidoEmCurso(), TTipoLog::Erro,
              "Erro ao fazer o Download da Etiqueta de Envio. " + MessageOf(e));
    return {};
  }
}

void TMercadoLivre::DownloadEtiqueta(const QString& PedidoML, const QString& IdShipping,
                                     TDataSet& pQuery, int pLinha) {
  int status = 0;
  const QByteArray resposta = getEtiqZpl(IdShipping, status);
  if (status != 200) {
    if (status != 0)
      e_.AddLogThread("Etiqueta do envio " + IdShipping + ": HTTP " + QString::number(status));
    e_.LogErro(kOperacao, PedidoML, QStringLiteral("Erro ao salvar a etiqueta."));
    return;
  }
  try {
    const std::optional<QByteArray> zpl = LerEtiquetaML(resposta);
    if (!zpl) {
      // Tried again at the next refresh.
      e_.LogErro(kOperacao, PedidoML,
                 "Erro ao salvar a etiqueta. O arquivo não contém \"" + kEntradaEtiqueta + "\".");
      return;
    }
    // The fresh label always replaces a file left by an earlier download.
    const QString nome = NomeArquivoEtiqueta(PedidoML);
    GravarArquivoEtiqueta(nome + ".zip", resposta);
    GravarArquivoEtiqueta(nome + ".txt", *zpl);
    GravarColunasEPedido(e_.FConnection, pQuery, pLinha,
                         {{"ETIQ_CONTEUDO_PE", *zpl},
                          {"ETIQ_STATUS_PE", QStringLiteral("printed")},
                          {"ETIQ_TIPO_PE", QStringLiteral("ZPL")}});
  } catch (const std::exception& e) {
    e_.LogErro(kOperacao, PedidoML, "Erro ao salvar a etiqueta. " + MessageOf(e));
  }
}

}  // namespace norvik
