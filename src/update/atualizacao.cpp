/*
 * Runs one update check. Version asks for a program's published version, from the local ERP server
 * when the connection has a host and from a configured service otherwise. VerificarAtualizacao
 * compares that version with the installed launcher and the running monitor. A newer launcher is
 * downloaded straight into place. A newer monitor is downloaded beside the program and checked
 * against the signed manifest and its own --version; the manifest and signature are then saved
 * next to it before the launcher starts with a command script.
 */
#include "update/atualizacao.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <optional>

#include "common/error.h"
#include "common/json_path.h"
#include "config/deploy_settings.h"
#include "config/zpx_connection.h"
#include "platform/arquivo_seguro.h"
#include "platform/process.h"
#include "update/manifesto.h"
#include "update/script_launcher.h"
#include "update/versao.h"

namespace norvik {
namespace {

constexpr qint64 kTamanhoMaximoVersao = 1024;
constexpr qint64 kTamanhoAssinatura = 64;

QString Configuracao(const QString& chave) {
  QString valor = DeploySettings::Get().Value(QStringLiteral("ATUALIZACAO"), chave).trimmed();
  while (valor.endsWith('/')) valor.chop(1);
  return valor;
}

// The local ERP server answers {"success": true, "version": "1.0.44"}.
QString VersaoLocal(const QString& programa, const TZPXConnection& zpx) {
  const ordered_json json =
      ParseJson(zpx.Get(zpx.Url() + "/services/rest/TAccessMethods/version/" + programa));
  // A reply with success missing or false means the version is unknown, not an error; a successful
  // reply with a malformed version raises, and Version logs it.
  if (!JsonHas(json, "success") || !JsonBool(json, "success")) return kVersaoDesconhecida;
  const QString versao = JsonStr(json, "version");
  if (!EhVersao(versao)) throw Erro("versão inválida: " + versao.left(100));
  return versao;
}

// The maker's service answers the version as a quoted text: "1.0.44".
QString VersaoServico(const QString& programa, const QString& base,
                      const TAmbienteAtualizacao& ambiente) {
  TLimitesDownload limites = ambiente.Limites;
  // The whole query is allowed the ERP client's connect plus response timeouts and uses the
  // response timeout as the rate window. The minimum rate is only 1 byte a second, so a slow
  // service that still answers is not cut off.
  limites.TempoMaximoMs = TZPXConnection::kConnectTimeoutMs + TZPXConnection::kResponseTimeoutMs;
  limites.JanelaTaxaMs = TZPXConnection::kResponseTimeoutMs;
  limites.TaxaMinima = 1;
  const QByteArray corpo =
      BaixarDocumento(base + "/index.php/versao/listar?programa=" + programa,
                      kTamanhoMaximoVersao, limites, ambiente.Parar);
  // An empty 200 body counts as unknown; a non-empty body that is not a quoted version raises.
  if (corpo.isEmpty()) return kVersaoDesconhecida;
  const std::optional<QString> versao = VersaoCitada(QString::fromUtf8(corpo));
  if (!versao) throw Erro("resposta não é uma versão: " + QString::fromUtf8(corpo.left(100)));
  return *versao;
}

// One check's view of the download host: the release's manifest, read once.
class Lancamento {
 public:
  Lancamento(const TAmbienteAtualizacao& ambiente, QString base)
      : ambiente_(ambiente), base_(std::move(base)) {}

  QString Url(const QString& nome) const { return base_ + "/atualizacoes/" + nome; }

  const std::vector<TArquivoManifesto>& Manifesto() {
    // The first call downloads and verifies the manifest and its signature, and later calls reuse
    // the result, so the launcher and monitor steps share one download. If LerManifesto raises,
    // manifesto_ stays empty and the next call downloads again.
    if (!manifesto_) {
      documento_ = BaixarDocumento(Url(kArquivoManifesto), kTamanhoMaximoManifesto,
                                   ambiente_.Limites, ambiente_.Parar);
      assinatura_ = BaixarDocumento(Url(kArquivoManifesto + ".sig"), kTamanhoAssinatura,
                                    ambiente_.Limites, ambiente_.Parar);
      manifesto_ = LerManifesto(documento_, assinatura_, ambiente_.Chave);
    }
    return *manifesto_;
  }
  // The manifest and its signature as they were received.
  const QByteArray& Documento() const { return documento_; }
  const QByteArray& Assinatura() const { return assinatura_; }

 private:
  // This is held by reference, so a Lancamento must not outlive the ambiente it was built with.
  const TAmbienteAtualizacao& ambiente_;
  QString base_;
  std::optional<std::vector<TArquivoManifesto>> manifesto_;
  QByteArray documento_;
  QByteArray assinatura_;
};

void AtualizarLauncher(const TAmbienteAtualizacao& ambiente, Lancamento& lancamento,
                       const QString& launcher, const QString& versao, const QString& atual) {
  try {
    const TArquivoManifesto esperado =
        ArquivoAceito(lancamento.Manifesto(), kArquivoLauncher, versao, atual);
    BaixarArquivo(lancamento.Url(kArquivoLauncher), launcher, esperado, ambiente.Limites,
                  ambiente.Parar);
    ambiente.Log("NorvikLauncher atualizado para a versão " + versao + ".");
  } catch (const std::exception& e) {
    // A failed launcher download does not stop the monitor's check.
    ambiente.Log("Atualização do NorvikLauncher: " + MessageOf(e));
  }
}

// Removes the new build and its manifest beside the program unless the
// launcher took them over.
class ArquivosDaEntrega {
 public:
  explicit ArquivosDaEntrega(const QDir& pasta)
      : arquivos_{pasta.filePath(NomeLocal(kArquivoNovoMonitor)),
                  pasta.filePath(kManifestoNovoMonitor),
                  pasta.filePath(kManifestoNovoMonitor + ".sig")} {}
  ~ArquivosDaEntrega() {
    // Runs on every exit from the check, including an exception, so a failed or refused hand-over
    // leaves none of the three files beside the program.
    if (!entregue_)
      for (const QString& arquivo : arquivos_) QFile::remove(arquivo);
  }
  const QString& Build() const { return arquivos_[0]; }
  const QString& Manifesto() const { return arquivos_[1]; }
  const QString& Assinatura() const { return arquivos_[2]; }
  void Entregue() { entregue_ = true; }

 private:
  QStringList arquivos_;
  bool entregue_ = false;
};

void Gravar(const QString& destino, const QByteArray& dados) {
  QString erro;
  if (!GravarArquivoNovo(destino, dados, false, erro))
    throw Erro("Falha ao gravar " + destino + ": " + erro);
}

}  // namespace

QString Version(const QString& programa, const TAmbienteAtualizacao& ambiente) {
  try {
    // A connection with a host always takes precedence; URL_VERSAO is consulted only without one.
    if (ambiente.Zpx && ambiente.Zpx->TemHost()) return VersaoLocal(programa, *ambiente.Zpx);
    const QString base = Configuracao(QStringLiteral("URL_VERSAO"));
    if (base.isEmpty()) return kVersaoDesconhecida;
    return VersaoServico(programa, base, ambiente);
  } catch (const std::exception& e) {
    ambiente.Log("Verificar atualização de " + programa + ": " + MessageOf(e));
    return kVersaoDesconhecida;
  }
}

QString VersaoPrograma(const QString& arquivo) {
  QProcess processo;
  PrepareChildProcess(processo);
  processo.start(arquivo, {QStringLiteral("--version")});
  // A program that hangs is killed after 5 seconds and given one more second to be reaped; it then
  // reports no version.
  if (!processo.waitForFinished(5000)) {
    processo.kill();
    processo.waitForFinished(1000);
    return {};
  }
  const QString versao = QString::fromUtf8(processo.readAllStandardOutput()).trimmed();
  // Output that is not a well-formed version, such as a usage message, yields an empty string.
  return EhVersao(versao) ? versao : QString();
}

QString BaseDownload(const TZPXConnection& zpx) {
  return zpx.TemHost() ? zpx.Url() : Configuracao(QStringLiteral("URL_DOWNLOAD"));
}

bool VerificarAtualizacao(const TAmbienteAtualizacao& ambiente) {
  // Without a connection object there is no download base, so versions are still checked but any
  // update is only logged as having no address.
  const QString base = ambiente.Zpx ? BaseDownload(*ambiente.Zpx) : QString();
  const QDir pasta(ambiente.PastaApp);
  const QString launcher = pasta.filePath(NomeLocal(kArquivoLauncher));
  Lancamento lancamento(ambiente, base);

  const QString versaoLauncher = Version(kProgramaLauncher, ambiente);
  if (versaoLauncher != kVersaoDesconhecida) {
    const QString atual =
        QFileInfo::exists(launcher) ? ambiente.VersaoArquivo(launcher) : QString();
    // As the code uses it, CompareVersion(a, b) gives 1 when a is older than b and 2 when a is
    // newer (see ArquivoAceito). A launcher file that is missing or prints no version is also
    // updated.
    if (atual.isEmpty() || CompareVersion(atual, versaoLauncher) == 1) {
      if (base.isEmpty())
        ambiente.Log(QStringLiteral("Atualização do NorvikLauncher sem endereço de download."));
      else
        AtualizarLauncher(ambiente, lancamento, launcher, versaoLauncher, atual);
    }
  }

  const QString versaoMonitor = Version(kProgramaMonitor, ambiente);
  // The launcher step's outcome does not decide whether the monitor step runs.
  if (versaoMonitor == kVersaoDesconhecida) return false;
  // Only a strictly newer published version goes on; an equal or older one ends the check with
  // false.
  if (CompareVersion(ambiente.VersaoMonitor, versaoMonitor) != 1) return false;
  if (base.isEmpty()) {
    ambiente.Log(QStringLiteral("Atualização do NorvikMonitor sem endereço de download."));
    return false;
  }
  // ArquivoAceito also requires this platform's entry to carry exactly the announced version and
  // to be newer than the running build.
  const TArquivoManifesto esperado = ArquivoAceito(lancamento.Manifesto(), kArquivoMonitor,
                                                   versaoMonitor, ambiente.VersaoMonitor);
  ArquivosDaEntrega entrega(pasta);
  BaixarArquivo(lancamento.Url(kArquivoMonitor), entrega.Build(), esperado, ambiente.Limites,
                ambiente.Parar);
  // The build must say it is the version its manifest gives: serving the
  // running build back as newer ends here, before any hand-over.
  ConferirArquivo(entrega.Build(), esperado);
  // Runs the downloaded program with --version through the ambiente's hook; an empty answer also
  // fails the comparison below.
  const QString versaoBuild = ambiente.VersaoArquivo(entrega.Build());
  if (versaoBuild != versaoMonitor)
    throw Erro("O NorvikMonitor baixado diz ser a versão '" + versaoBuild + "', não " +
               versaoMonitor + ": não foi entregue ao NorvikLauncher.");
  // The exact bytes received are saved, not a re-serialisation, so the saved signature still
  // matches the saved manifest.
  Gravar(entrega.Manifesto(), lancamento.Documento());
  Gravar(entrega.Assinatura(), lancamento.Assinatura());
  if (!EhArquivoComum(launcher))
    throw Erro(launcher + " não é um arquivo comum: a atualização não foi entregue.");
  // The script is built from the running monitor's process id and the new version.
  const QString script = ScriptLauncher(ambiente.PidMonitor, versaoMonitor);
  ambiente.Log("Atualização para a versão " + versaoMonitor + ": NorvikLauncher " + script);
  if (!ambiente.IniciarLauncher(launcher, script)) {
    ambiente.Log("Não foi possível iniciar " + launcher);
    return false;
  }
  // The staged files are kept only once the launcher has started; on every earlier return or
  // exception the destructor removes them.
  entrega.Entregue();
  return true;
}

}  // namespace norvik
