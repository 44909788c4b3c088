// Labels fetched by their file address (Shein and TikTok Shop), and the
// failure lines of one order in their steps.
#include <QUrl>

#include "common/error.h"
#include "config/http_client.h"
#include "integration/etiquetas/arquivos_etiqueta.h"
#include "integration/gateway/marketplace_gateway.h"
#include "integration/gateway_settings.h"
#include "integration/limite_requisicoes.h"

namespace norvik {
namespace {
// A file host may send to where the file is; more hops than this is a loop.
constexpr int kRedirecionamentos = 5;
}  // namespace

QByteArray TMarketplaceGateway::BaixarEtiquetaEndereco(const QString& pEndereco, bool pZpl) {
  if (pEndereco.isEmpty()) throw Erro(QStringLiteral("Endereço da etiqueta vazio."));
  // Signed addresses carry their key in the query: the logs show the rest.
  const QString endereco =
      QUrl(pEndereco).toDisplayString(QUrl::RemoveQuery | QUrl::RemoveUserInfo);
  HttpRequest request;
  request.url = pEndereco;
  AplicarLimites(request);
  request.readTimeoutMs = 5000;
  request.tipo = TipoResposta::Etiqueta;  // a label's size, time and minimum rate
  request.maxRedirects = kRedirecionamentos;
  const HttpResult result = EnviarComLimite(e_, request);
  if (result.status < 200 || result.status > 299)
    throw Erro("HTTP " + QString::number(result.status) + " em " + endereco);
  if (result.body.isEmpty()) throw Erro("Etiqueta vazia em " + endereco);
  if (pZpl ? !EhZpl(result.body) : !EhPdf(result.body))
    throw Erro(QStringLiteral("A resposta de %1 não é uma etiqueta %2: %3")
                   .arg(endereco, pZpl ? QStringLiteral("ZPL") : QStringLiteral("PDF"),
                        QString::fromUtf8(result.body.left(80)).simplified()));
  return result.body;
}

void TMarketplaceGateway::LogResultadoErro(TOperacaoLog pOperacao, const QString& pPedido,
                                           const QString& pTexto) {
  e_.AddLogThread("Pedido: " + pPedido);
  e_.AddLogThread("Resultado: " + pTexto);
  e_.AddLog(pOperacao, pPedido, TTipoLog::Erro, pTexto);
}

}  // namespace norvik
