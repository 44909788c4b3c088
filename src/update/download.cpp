/*
 * Implements the update's HTTP downloads on one helper, Baixar. It sends a single GET with time,
 * rate and stop limits and passes each received chunk to a callback, which may refuse it and give
 * a reason. BaixarDocumento collects the chunks in memory up to a byte bound. BaixarArquivo
 * streams them into an exclusive temporary file beside the destination while hashing, then checks
 * size and SHA-256 before renaming the file into place.
 */
#include "update/download.h"

#include <QCryptographicHash>
#include <QFile>
#include <QTemporaryFile>

#include "common/error.h"
#include "config/deploy_settings.h"
#include "config/http_client.h"
#include "platform/arquivo_seguro.h"

namespace norvik {
namespace {

constexpr int kConexaoMs = 5000;

int Configuracao(const QString& chave, int padrao) {
  bool ok = false;
  const int valor =
      DeploySettings::Get().Value(QStringLiteral("ATUALIZACAO"), chave).trimmed().toInt(&ok);
  // A missing, non-numeric, zero or negative value falls back to the default: "abc" or "0" gives
  // padrao.
  return ok && valor > 0 ? valor : padrao;
}

// One GET whose body goes to receber; a refusal of receber ends it with the
// reason it gave.
int Baixar(const QString& url, const TLimitesDownload& limites, const TParar& parar,
           const std::function<bool(const char*, qint64, QString&)>& receber,
           const TProgressoDownload& progresso = {}) {
  HttpRequest request;
  request.url = url;
  request.userAgent = "Mozilla/3.0 (compatible; Indy Library)";
  request.headers = {{"Accept", "text/html, */*"}};
  request.connectTimeoutMs = kConexaoMs;
  // A build's size bound; its time and rate, the stricter of the update's
  // own and the download kind's.
  request.tipo = TipoResposta::Atualizacao;
  request.totalTimeoutMs = limites.TempoMaximoMs;
  request.readTimeoutMs = limites.JanelaTaxaMs;
  request.minBytesPerSecond = limites.TaxaMinima;
  request.progress = progresso;
  request.stop = parar;
  QString recusa;
  request.receive = [&](const char* dados, qint64 tamanho) {
    // The callback's refusal reason is kept here so the catch below can report it in place of the
    // HTTP layer's message.
    return receber(dados, tamanho, recusa);
  };
  try {
    const HttpResult result = SendOnce(request);
    // Any status other than 200 raises; a 404, for example, is reported as "HTTP 404".
    if (result.status != 200)
      throw Erro("Falha ao baixar " + url + ": HTTP " + QString::number(result.status));
    return result.status;
  } catch (const HttpFailure& e) {
    // When a stop was requested, the failure is reported as an interruption, whatever the
    // transport said.
    if (parar && parar()) throw Erro("Download de " + url + " interrompido: o programa terminou.");
    throw Erro("Falha ao baixar " + url + ": " + (recusa.isEmpty() ? e.message() : recusa));
  }
}

}  // namespace

TLimitesDownload TLimitesDownload::DaConfiguracao() {
  TLimitesDownload limites;
  limites.TempoMaximoMs =
      Configuracao(QStringLiteral("TEMPO_MAXIMO_DOWNLOAD"), limites.TempoMaximoMs / 1000) * 1000;
  limites.TaxaMinima = Configuracao(QStringLiteral("TAXA_MINIMA_DOWNLOAD"), limites.TaxaMinima);
  return limites;
}

QByteArray BaixarDocumento(const QString& url, qint64 limite, const TLimitesDownload& limites,
                           const TParar& parar) {
  QByteArray corpo;
  Baixar(url, limites, parar, [&](const char* dados, qint64 tamanho, QString& recusa) {
    // The limit is checked before appending, so the body never exceeds limite: with limite 64, a
    // chunk that would bring the total to 65 stops the download.
    if (corpo.size() + tamanho > limite) {
      recusa = "mais de " + QString::number(limite) + " bytes";
      return false;
    }
    corpo.append(dados, tamanho);
    return true;
  });
  return corpo;
}

void BaixarArquivo(const QString& url, const QString& destino, const TArquivoManifesto& esperado,
                   const TLimitesDownload& limites, const TParar& parar,
                   const TProgressoDownload& progresso) {
  // A new file of a name nobody else has, beside its place: created
  // exclusively, so never through a link; removed unless it takes the place.
  QTemporaryFile novo(destino + QStringLiteral(".XXXXXX"));
  if (!novo.open()) throw Erro("Falha ao gravar " + destino + ": " + novo.errorString());
  QCryptographicHash sha(QCryptographicHash::Sha256);
  qint64 recebidos = 0;
  Baixar(
      url, limites, parar,
      [&](const char* dados, qint64 tamanho, QString& recusa) {
        recebidos += tamanho;
        // The count is updated before writing, so an oversized response stops at the first excess
        // chunk instead of filling the disk.
        if (recebidos > esperado.Tamanho) {
          recusa = "maior que os " + QString::number(esperado.Tamanho) + " bytes do manifesto";
          return false;
        }
        sha.addData(QByteArrayView(dados, tamanho));
        if (novo.write(dados, tamanho) != tamanho) {
          recusa = novo.errorString();
          return false;
        }
        return true;
      },
      progresso);
  // A shorter body, such as a connection closed early after a 200, is caught here.
  if (recebidos != esperado.Tamanho)
    throw Erro("Falha ao baixar " + url + ": recebidos " + QString::number(recebidos) + " de " +
               QString::number(esperado.Tamanho) + " bytes");
  if (sha.result().toHex() != esperado.Sha256)
    throw Erro(url + " não confere com o SHA-256 do manifesto: não foi instalado.");
  // The file is flushed before the permissions change and the close, so a write error raises
  // instead of letting a truncated file take the place.
  if (!novo.flush()) throw Erro("Falha ao gravar " + destino + ": " + novo.errorString());
  novo.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner | QFile::ReadGroup |
                      QFile::ExeGroup | QFile::ReadOther | QFile::ExeOther);
  novo.close();
  QString erro;
  // If the rename fails, auto-removal is still on and the temporary file is deleted when novo goes
  // out of scope.
  if (!SubstituirArquivo(novo.fileName(), destino, erro))
    throw Erro("Falha ao gravar " + destino + ": " + erro);
  // Auto-removal is switched off only after the temporary file has been renamed over destino.
  novo.setAutoRemove(false);
}

}  // namespace norvik
