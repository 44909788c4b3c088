#include "update/download.h"

#include <QFile>
#include <QSaveFile>

#include "common/error.h"
#include "config/http_client.h"
#include "update/assinatura.h"

namespace norvik {
namespace {

constexpr int kConexaoMs = 5000;
constexpr int kLeituraMs = 30000;  // no byte for this long ends the download

QByteArray Baixar(const QString& url, const TProgressoDownload& progresso) {
  HttpRequest request;
  request.url = url;
  request.userAgent = "Mozilla/3.0 (compatible; Indy Library)";
  request.headers = {{"Accept", "text/html, */*"}};
  request.connectTimeoutMs = kConexaoMs;
  request.readTimeoutMs = kLeituraMs;
  request.tipo = TipoResposta::Atualizacao;  // a build's size, time and minimum rate
  request.progress = progresso;
  const HttpResult result = SendOnce(request);
  if (result.status != 200)
    throw Erro("Falha ao baixar " + url + ": HTTP " + QString::number(result.status));
  if (result.body.isEmpty()) throw Erro("Falha ao baixar " + url + ": arquivo vazio");
  if (result.contentLength >= 0 && result.contentLength != result.body.size())
    throw Erro("Falha ao baixar " + url + ": recebidos " + QString::number(result.body.size()) +
               " de " + QString::number(result.contentLength) + " bytes");
  return result.body;
}

}  // namespace

void BaixarAssinado(const QString& url, const QString& destino, const QByteArray& chavePublica,
                    const TProgressoDownload& progresso) {
  const QByteArray arquivo = Baixar(url, progresso);
  const QByteArray assinatura = Baixar(url + ".sig", {});
  if (!AssinaturaValida(arquivo, assinatura, chavePublica))
    throw Erro("Assinatura inválida: " + url + " não foi instalado.");
  QSaveFile saida(destino);
  if (!saida.open(QIODevice::WriteOnly) || saida.write(arquivo) != arquivo.size())
    throw Erro("Falha ao gravar " + destino + ": " + saida.errorString());
  if (!saida.commit()) throw Erro("Falha ao gravar " + destino + ": " + saida.errorString());
  QFile::setPermissions(destino, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner |
                                     QFile::ReadGroup | QFile::ExeGroup | QFile::ReadOther |
                                     QFile::ExeOther);
}

}  // namespace norvik
