/*
 * Carries out the launcher's JSON command script: it reads and checks every command before acting,
 * waits for the monitor process to end, optionally installs a new monitor build vouched for by a
 * signed manifest, and starts the monitor with retries. Launcher holds the environment and the
 * resolved paths of the monitor and of its backup; Instalar sets instalado_ and temAnterior_,
 * which Executar then reads to keep the new build, put the old one back, and choose its result.
 * ExecutarScript runs Ler, then Executar, falls back to the installed monitor when the script
 * cannot be read, and removes the downloaded files afterwards.
 */
#include "launcher/script.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <optional>

#include "common/error.h"
#include "common/json_path.h"
#include "common/relogio.h"
#include "platform/arquivo_seguro.h"
#include "update/manifesto.h"
#include "update/script_launcher.h"
#include "update/versao.h"

namespace norvik {
namespace {

// Counted in QString characters and checked before parsing, so an oversized argument is never
// parsed.
constexpr qsizetype kTamanhoMaximoScript = 16 * 1024;
// The signature file is rejected when larger than this, before it is read.
constexpr qint64 kTamanhoAssinatura = 64;

// What the script asks, read and checked whole before anything is done.
struct TScript {
  qint64 Pid = 0;            // closeapp: the monitor to wait for
  QString Novo;              // install: the new build beside the monitor
  QString Manifesto;         //          the manifest that vouches for it
  QString Versao;            //          the version announced for it
  QString Programa;          // runfile
  QString Pasta;             //
  QStringList Argumentos;    //
  // Set only by an "install" command; the script still needs "closeapp" and "runfile" without it.
  bool Instalar = false;
};

class Launcher {
 public:
  explicit Launcher(const TAmbienteLauncher& ambiente)
      : a_(ambiente),
        pasta_(QDir::cleanPath(QDir(ambiente.PastaApp).absolutePath())),
        monitor_(Caminho("$APP_PATH/" + kArquivoMonitor)),
        anterior_(Caminho("$APP_PATH/" + kArquivoMonitorAnterior)) {}

  // Throws Erro on the first bad command; a command given twice keeps the values of the last one.
  TScript Ler(const QString& texto) const;
  bool Executar(const TScript& script);
  // Runs the installed monitor, as when the script cannot be read.
  void RodarInstalado() { IniciarComTentativas(monitor_, pasta_, {}, std::nullopt); }

 private:
  // A path of the script in the program folder; Erro for one outside it.
  QString Caminho(const QString& texto) const {
    // For example, with pasta_ "/opt/norvik", "$APP_PATH/../etc" becomes "/opt/etc" after
    // cleanPath and is refused; "/opt/norvik2/x" is refused too, because the prefix tested ends in
    // "/".
    QString caminho = texto;
    caminho.replace(QStringLiteral("$APP_PATH"), pasta_);
    if (QDir::isRelativePath(caminho)) caminho = pasta_ + '/' + caminho;
    caminho = QDir::cleanPath(NomeLocal(caminho));
    if (caminho != pasta_ && !caminho.startsWith(pasta_ + '/'))
      throw Erro("caminho fora da pasta do programa: " + texto.left(200));
    return caminho;
  }
  void Instalar(const TScript& script);
  bool IniciarComTentativas(const QString& programa, const QString& pasta,
                            const QStringList& argumentos,
                            const std::optional<TArquivoManifesto>& conferir);
  void Esperar(int ms) const {
    if (ms > 0) RelogioPadrao().Esperar(ms);
  }

  const TAmbienteLauncher& a_;
  const QString pasta_;
  const QString monitor_;
  const QString anterior_;
  std::optional<TArquivoManifesto> instalado_;  // the new build, once in place
  bool temAnterior_ = false;                    // the old build waits beside it
};

// The file must be a regular file, open for reading and be no larger than limite, which is checked
// before anything is read; any of these failing raises Erro.
QByteArray LerArquivo(const QString& caminho, qint64 limite) {
  QFile arquivo(caminho);
  if (!EhArquivoComum(caminho) || !arquivo.open(QIODevice::ReadOnly) || arquivo.size() > limite)
    throw Erro("Falha ao ler " + caminho);
  return arquivo.readAll();
}

TScript Launcher::Ler(const QString& texto) const {
  if (texto.size() > kTamanhoMaximoScript) throw Erro(QStringLiteral("script grande demais"));
  const ordered_json comandos = ParseJson(texto);
  if (!comandos.is_array()) throw Erro(QStringLiteral("o script não é uma lista de comandos"));
  TScript script;
  for (const ordered_json& comando : comandos) {
    const QString nome = JsonStr(comando, "command");
    if (nome == "closeapp") {
      // The "source" of "closeapp" is only checked to lie inside the folder; its value is not
      // kept.
      Caminho(JsonStr(comando, "source"));
      script.Pid = JsonInt(comando, "pid");
      if (script.Pid <= 0) throw Erro(QStringLiteral("processo inválido"));
    } else if (nome == "install") {
      if (Caminho(JsonStr(comando, "destiny")) != monitor_)
        throw Erro("só o NorvikMonitor é instalado: " + JsonStr(comando, "destiny").left(200));
      script.Novo = Caminho(JsonStr(comando, "source"));
      script.Manifesto = Caminho(JsonStr(comando, "manifest"));
      script.Versao = JsonStr(comando, "version");
      if (!EhVersao(script.Versao)) throw Erro("versão inválida: " + script.Versao.left(100));
      script.Instalar = true;
    } else if (nome == "runfile") {
      script.Programa = Caminho(JsonStr(comando, "source"));
      if (script.Programa != monitor_)
        throw Erro("só o NorvikMonitor é iniciado: " + JsonStr(comando, "source").left(200));
      // The folder defaults to the program folder, and "params" is split into arguments by
      // QProcess::splitCommand's quoting rules.
      script.Pasta = Caminho(JsonStrOr(comando, "directory", QStringLiteral("$APP_PATH")));
      script.Argumentos = QProcess::splitCommand(JsonStrOr(comando, "params"));
    } else {
      throw Erro("comando desconhecido: " + nome.left(100));
    }
  }
  // Pid stays 0 without a "closeapp" command, and Programa stays empty without a "runfile"
  // command.
  if (script.Pid == 0 || script.Programa.isEmpty())
    throw Erro(QStringLiteral("o script não diz que processo esperar e que programa rodar"));
  return script;
}

void Launcher::Instalar(const TScript& script) {
  const std::vector<TArquivoManifesto> manifesto =
      LerManifesto(LerArquivo(script.Manifesto, kTamanhoMaximoManifesto),
                   LerArquivo(script.Manifesto + ".sig", kTamanhoAssinatura), a_.ChavePublica);
  // With no regular file at the monitor's place, the installed version is passed as empty.
  const QString atual = EhArquivoComum(monitor_) ? a_.VersaoDe(monitor_) : QString();
  const TArquivoManifesto esperado =
      ArquivoAceito(manifesto, kArquivoMonitor, script.Versao, atual);
  // The new file must match the manifest entry and then report, through "--version", exactly the
  // announced version.
  ConferirArquivo(script.Novo, esperado);
  const QString versaoNovo = a_.VersaoDe(script.Novo);
  if (versaoNovo != script.Versao)
    throw Erro("o build novo diz ser a versão '" + versaoNovo + "', não " + script.Versao);
  QString erro;
  // isSymLink also catches a dangling link, for which exists() is false, so it is moved aside too.
  if (QFileInfo(monitor_).exists() || QFileInfo(monitor_).isSymLink()) {
    if (!SubstituirArquivo(monitor_, anterior_, erro))
      throw Erro("Não foi possível guardar " + monitor_ + ": " + erro);
    temAnterior_ = true;
  }
  // When the move fails, the old build is put back; temAnterior_ is cleared only when that works,
  // so Executar can still try the restore.
  if (!SubstituirArquivo(script.Novo, monitor_, erro)) {
    if (temAnterior_ && SubstituirArquivo(anterior_, monitor_, erro)) temAnterior_ = false;
    throw Erro("Não foi possível mover " + script.Novo + " para " + monitor_ + ": " + erro);
  }
  // Set only after the new build is in place; Executar passes it along, so each start checks the
  // file against the manifest again.
  instalado_ = esperado;
  a_.Log("NorvikMonitor " + script.Versao + " instalado.");
}

bool Launcher::IniciarComTentativas(const QString& programa, const QString& pasta,
                                    const QStringList& argumentos,
                                    const std::optional<TArquivoManifesto>& conferir) {
  // Each attempt re-checks the file and starts it; the pause comes only between two attempts.
  for (int tentativa = 1; tentativa <= a_.Tentativas; ++tentativa) {
    if (tentativa > 1) Esperar(a_.PausaMs);
    // What runs is checked right before it runs: the build the manifest
    // vouches for, or at least a file of the folder that is no link.
    try {
      if (conferir)
        ConferirArquivo(programa, *conferir);
      else if (!EhArquivoComum(programa))
        throw Erro(programa + " não é um arquivo comum.");
    } catch (const std::exception& e) {
      a_.Log("Erro: " + MessageOf(e));
      // A file that fails its check is not started at all, and the remaining attempts are not
      // tried.
      return false;
    }
    const std::optional<qint64> pid = a_.Iniciar(programa, pasta, argumentos);
    // EsperarFim returning false means the process was still alive after VidaMinimaMs, and only
    // that counts as a start.
    if (pid && !a_.EsperarFim(*pid, a_.VidaMinimaMs)) {
      a_.Log(programa + " em execução (processo " + QString::number(*pid) + ").");
      return true;
    }
    a_.Log("Erro: " + programa + (pid ? " terminou ao iniciar" : " não iniciou") +
           " (tentativa " + QString::number(tentativa) + " de " +
           QString::number(a_.Tentativas) + ").");
  }
  return false;
}

bool Launcher::Executar(const TScript& script) {
  // With the monitor still running, the method returns before Instalar and starts nothing.
  if (!a_.EsperarFim(script.Pid, a_.EsperaMaximaMs)) {
    // The monitor still runs: nothing is replaced under it.
    a_.Log("Erro: o NorvikMonitor (processo " + QString::number(script.Pid) +
           ") continua em execução; nada foi instalado.");
    return false;
  }
  if (script.Instalar) {
    try {
      // A failed install is only logged: the installed monitor is still started, and instalado_
      // stays empty, so the result is false.
      Instalar(script);
    } catch (const std::exception& e) {
      a_.Log("Erro: " + MessageOf(e) + " A versão instalada continua.");
    }
  }
  bool rodando = IniciarComTentativas(script.Programa, script.Pasta, script.Argumentos, instalado_);
  // The old build is restored only after the new one failed every attempt, and it is started with
  // no manifest check.
  if (!rodando && temAnterior_) {
    QString erro;
    a_.Log(QStringLiteral("Erro: a versão nova não ficou em execução; a anterior volta ao lugar."));
    if (SubstituirArquivo(anterior_, monitor_, erro)) {
      temAnterior_ = false;
      instalado_.reset();
      IniciarComTentativas(monitor_, script.Pasta, script.Argumentos, std::nullopt);
    } else {
      a_.Log("Erro: não foi possível restaurar " + monitor_ + ": " + erro);
    }
    return false;
  }
  // Reached with temAnterior_ set only when the new build runs, so the backup is deleted then.
  if (temAnterior_) QFile::remove(anterior_);
  // Is true only when a new build was installed and runs; an old build that merely restarts gives
  // false.
  return rodando && instalado_.has_value();
}

}  // namespace

bool ExecutarScript(const QString& texto, const TAmbienteLauncher& ambiente) {
  Launcher launcher(ambiente);
  TScript script;
  try {
    script = launcher.Ler(texto);
  } catch (const std::exception& e) {
    ambiente.Log("Script inválido: " + MessageOf(e));
    // A script that cannot be read still leaves a monitor running: the installed one, which is
    // checked only to be a regular file.
    launcher.RodarInstalado();
    return false;
  }
  const bool instalado = launcher.Executar(script);
  // The downloaded build, manifest and signature are removed whatever happened; a build already
  // moved into place is no longer there to remove.
  if (script.Instalar)
    for (const QString& arquivo : {script.Novo, script.Manifesto, script.Manifesto + ".sig"})
      QFile::remove(arquivo);
  if (instalado) ambiente.Log(QStringLiteral("Script concluído."));
  return instalado;
}

}  // namespace norvik
