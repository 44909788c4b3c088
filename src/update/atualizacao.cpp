#include "update/atualizacao.h"

#include <QDir>
#include <QFileInfo>
#include <QProcess>

#include "common/error.h"
#include "common/json_path.h"
#include "config/deploy_settings.h"
#include "config/http_client.h"
#include "config/zpx_connection.h"
#include "update/script_launcher.h"
#include "update/versao.h"

namespace norvik {
namespace {

QString Configuracao(const QString& chave) {
  QString valor = DeploySettings::Get().Value(QStringLiteral("ATUALIZACAO"), chave).trimmed();
  while (valor.endsWith('/')) valor.chop(1);
  return valor;
}

// The local ERP server answers {"success": true, "version": "1.0.44"}.
QString VersaoLocal(const QString& programa, const TZPXConnection& zpx) {
  const ordered_json json =
      ParseJson(zpx.Get(zpx.Url() + "/services/rest/TAccessMethods/version/" + programa));
  if (!JsonHas(json, "success") || !JsonBool(json, "success")) return kVersaoDesconhecida;
  const QString versao = JsonStr(json, "version");
  if (!EhVersao(versao)) throw Erro("versão inválida: " + versao.left(100));
  return versao;
}

// The maker's service answers the version as a quoted text: "1.0.44".
QString VersaoServico(const QString& programa, const QString& base) {
  HttpRequest request;
  request.url = base + "/index.php/versao/listar?programa=" + programa;
  request.connectTimeoutMs = TZPXConnection::kConnectTimeoutMs;
  request.readTimeoutMs = TZPXConnection::kResponseTimeoutMs;
  request.totalTimeoutMs = TZPXConnection::kConnectTimeoutMs + TZPXConnection::kResponseTimeoutMs;
  const HttpResult reply = SendOnce(request);
  if (reply.status != 200) throw Erro("HTTP " + QString::number(reply.status));
  if (reply.body.isEmpty()) return kVersaoDesconhecida;
  const std::optional<QString> versao = VersaoCitada(QString::fromUtf8(reply.body));
  if (!versao) throw Erro("resposta não é uma versão: " + QString::fromUtf8(reply.body.left(100)));
  return *versao;
}

}  // namespace

QString Version(const QString& programa, const TAmbienteAtualizacao& ambiente) {
  try {
    if (ambiente.Zpx && ambiente.Zpx->TemHost()) return VersaoLocal(programa, *ambiente.Zpx);
    const QString base = Configuracao(QStringLiteral("URL_VERSAO"));
    if (base.isEmpty()) return kVersaoDesconhecida;
    return VersaoServico(programa, base);
  } catch (const std::exception& e) {
    ambiente.Log("Verificar atualização de " + programa + ": " + MessageOf(e));
    return kVersaoDesconhecida;
  }
}

QString VersaoPrograma(const QString& arquivo) {
  QProcess processo;
  processo.start(arquivo, {QStringLiteral("--version")});
  if (!processo.waitForFinished(5000)) {
    processo.kill();
    processo.waitForFinished(1000);
    return {};
  }
  const QString versao = QString::fromUtf8(processo.readAllStandardOutput()).trimmed();
  return EhVersao(versao) ? versao : QString();
}

QString BaseDownload(const TZPXConnection& zpx) {
  return zpx.TemHost() ? zpx.Url() : Configuracao(QStringLiteral("URL_DOWNLOAD"));
}

bool VerificarAtualizacao(const TAmbienteAtualizacao& ambiente) {
  const QString base = ambiente.Zpx ? BaseDownload(*ambiente.Zpx) : QString();
  const QString launcher = QDir(ambiente.PastaApp).filePath(NomeLocal(kArquivoLauncher));

  const QString versaoLauncher = Version(kProgramaLauncher, ambiente);
  if (versaoLauncher != kVersaoDesconhecida) {
    const QString atual =
        QFileInfo::exists(launcher) ? ambiente.VersaoArquivo(launcher) : QString();
    if (atual.isEmpty() || CompareVersion(atual, versaoLauncher) == 1) {
      if (base.isEmpty())
        ambiente.Log(QStringLiteral("Atualização do NorvikLauncher sem endereço de download."));
      else
        ambiente.Download(base + "/atualizacoes/" + kArquivoLauncher, launcher);
    }
  }

  const QString versaoMonitor = Version(kProgramaMonitor, ambiente);
  if (versaoMonitor == kVersaoDesconhecida) return false;
  if (CompareVersion(ambiente.VersaoMonitor, versaoMonitor) != 1) return false;
  if (base.isEmpty()) {
    ambiente.Log(QStringLiteral("Atualização do NorvikMonitor sem endereço de download."));
    return false;
  }
  const QString script = ScriptLauncher(base);
  ambiente.Log("Atualização para a versão " + versaoMonitor + ": NorvikLauncher " + script);
  if (!ambiente.IniciarLauncher(launcher, script)) {
    ambiente.Log("Não foi possível iniciar " + launcher);
    return false;
  }
  return true;
}

}  // namespace norvik
