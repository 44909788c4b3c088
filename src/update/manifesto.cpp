/*
 * Reads and applies the release manifest. LerManifesto first verifies the Ed25519 signature over
 * the raw bytes, then parses the "arquivos" array into entries with name, platform, version, size
 * and lowercase hex SHA-256. ArquivoAceito picks the entry for a file on this machine's platform
 * and checks its version. ConferirArquivo checks a file on disk against an entry.
 */
#include "update/manifesto.h"

#include <QCryptographicHash>
#include <QFile>
#include <QRegularExpression>
#include <QSysInfo>

#include "common/error.h"
#include "common/json_path.h"
#include "platform/arquivo_seguro.h"
#include "update/assinatura.h"
#include "update/versao.h"

namespace norvik {

QString PlataformaAtual() {
#ifdef Q_OS_WIN
  const QString sistema = QStringLiteral("windows");
#else
  const QString sistema = QSysInfo::kernelType();
#endif
  // This gives strings such as "windows-x86_64" or "linux-arm64"; the architecture is the one the
  // program was built for, not the CPU it runs on.
  return sistema + '-' + QSysInfo::buildCpuArchitecture();
}

std::vector<TArquivoManifesto> LerManifesto(const QByteArray& documento,
                                            const QByteArray& assinatura,
                                            const QByteArray& chave) {
  // The signature is checked before any parsing, so an unsigned or altered document is never
  // interpreted.
  if (!AssinaturaValida(documento, assinatura, chave))
    throw Erro(QStringLiteral("Assinatura inválida do manifesto da atualização."));
  static const QRegularExpression kSha256(QStringLiteral("^[0-9a-f]{64}$"));
  std::vector<TArquivoManifesto> arquivos;
  try {
    const ordered_json json = ParseJson(QString::fromUtf8(documento));
    for (const ordered_json& item : JsonArray(json, "arquivos")) {
      TArquivoManifesto a;
      a.Nome = JsonStr(item, "nome");
      a.Plataforma = JsonStr(item, "plataforma");
      a.Versao = JsonStr(item, "versao");
      a.Tamanho = JsonInt(item, "tamanho");
      a.Sha256 = JsonStr(item, "sha256").toLatin1();
      // Only lowercase hex matches, which is the form toHex produces for the hash comparisons in
      // the download and in ConferirArquivo.
      if (!EhVersao(a.Versao) || a.Tamanho <= 0 || !kSha256.match(a.Sha256).hasMatch())
        throw Erro("entrada inválida: " + QString::fromStdString(item.dump()).left(200));
      arquivos.push_back(a);
    }
  } catch (const std::exception& e) {
    // Every parse or field error is rewrapped under one message; the signature error above is
    // raised outside this try and keeps its own.
    throw Erro("Manifesto da atualização ilegível: " + MessageOf(e));
  }
  return arquivos;
}

TArquivoManifesto ArquivoAceito(const std::vector<TArquivoManifesto>& manifesto,
                                const QString& nome, const QString& versaoAnunciada,
                                const QString& versaoAtual) {
  const QString plataforma = PlataformaAtual();
  for (const TArquivoManifesto& a : manifesto) {
    // The first entry matching both name and platform decides; later duplicates are never
    // examined.
    if (a.Nome != nome || a.Plataforma != plataforma) continue;
    if (a.Versao != versaoAnunciada)
      throw Erro("O manifesto traz " + nome + " " + a.Versao + ", não a versão anunciada " +
                 versaoAnunciada + ".");
    // An empty current version, as when no launcher is installed, skips the newer-than check.
    if (!versaoAtual.isEmpty() && CompareVersion(a.Versao, versaoAtual) != 2)
      throw Erro(nome + " " + a.Versao + " não é mais novo que o instalado (" + versaoAtual + ").");
    return a;
  }
  throw Erro("O manifesto não traz " + nome + " para " + plataforma + ".");
}

void ConferirArquivo(const QString& caminho, const TArquivoManifesto& esperado) {
  if (!EhArquivoComum(caminho)) throw Erro(caminho + " não é um arquivo comum.");
  QFile arquivo(caminho);
  if (!arquivo.open(QIODevice::ReadOnly)) throw Erro("Falha ao ler " + caminho);
  // The size is compared before hashing, so a wrong-sized file is rejected without being read.
  if (arquivo.size() != esperado.Tamanho)
    throw Erro(caminho + " tem " + QString::number(arquivo.size()) + " bytes, o manifesto diz " +
               QString::number(esperado.Tamanho) + ".");
  QCryptographicHash sha(QCryptographicHash::Sha256);
  // A read failure while hashing makes addData return false, which counts as a mismatch.
  if (!sha.addData(&arquivo) || sha.result().toHex() != esperado.Sha256)
    throw Erro(caminho + " não confere com o SHA-256 do manifesto.");
}

}  // namespace norvik
