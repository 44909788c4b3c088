#include "launcher/script.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <nlohmann/json.hpp>

#include "common/error.h"
#include "common/json_path.h"
#include "common/relogio.h"
#include "update/download.h"
#include "update/script_launcher.h"

namespace norvik {
namespace {

// A path of the script in this installation.
QString Caminho(const QString& texto, const TAmbienteLauncher& ambiente) {
  QString caminho = texto;
  caminho.replace(QStringLiteral("$APP_PATH"), ambiente.PastaApp);
  if (!caminho.contains('/') && !caminho.contains('\\'))
    caminho = QDir(ambiente.PastaApp).filePath(caminho);
  return QDir::cleanPath(NomeLocal(caminho));
}

int Milissegundos(const ordered_json& comando) {
  for (const char* chave : {"time", "internaval", "interval"})
    if (JsonHas(comando, chave)) return static_cast<int>(JsonInt(comando, chave));
  return 0;
}

void Esperar(int ms) {
  if (ms > 0) RelogioPadrao().Esperar(ms);
}

void Executar(const ordered_json& comando, const TAmbienteLauncher& ambiente) {
  const QString nome = JsonStr(comando, "command");
  if (nome == "download") {
    BaixarAssinado(JsonStr(comando, "url"), Caminho(JsonStr(comando, "path"), ambiente),
                   ambiente.ChavePublica);
  } else if (nome == "closeapp") {
    const QString programa = Caminho(JsonStr(comando, "source"), ambiente);
    const int intervalo = std::max(100, Milissegundos(comando));
    QDeadlineTimer limite(ambiente.EsperaMaximaMs);
    while (ambiente.EmExecucao(programa)) {
      if (limite.hasExpired()) throw Erro(programa + " continua em execução.");
      Esperar(intervalo);
    }
  } else if (nome == "wait") {
    Esperar(Milissegundos(comando));
  } else if (nome == "delete") {
    const QString arquivo = Caminho(JsonStr(comando, "source"), ambiente);
    if (QFileInfo::exists(arquivo) && !QFile::remove(arquivo))
      throw Erro("Não foi possível apagar " + arquivo);
  } else if (nome == "move") {
    const QString origem = Caminho(JsonStr(comando, "source"), ambiente);
    const QString destino = Caminho(JsonStr(comando, "destiny"), ambiente);
    if (!QFile::rename(origem, destino))
      throw Erro("Não foi possível mover " + origem + " para " + destino);
  } else if (nome == "runfile") {
    const QString programa = Caminho(JsonStr(comando, "source"), ambiente);
    QString pasta = Caminho(JsonStrOr(comando, "directory"), ambiente);
    if (!QFileInfo(pasta).isDir()) pasta = QFileInfo(programa).absolutePath();
    if (!ambiente.Iniciar(programa, pasta, JsonStrOr(comando, "params")))
      throw Erro("Não foi possível iniciar " + programa);
  } else {
    throw Erro("Comando desconhecido: " + nome);
  }
}

}  // namespace

bool ExecutarScript(const QString& script, const TAmbienteLauncher& ambiente) {
  ordered_json comandos;
  try {
    comandos = ParseJson(QString(script).replace('\'', '"'));
    if (!comandos.is_array()) throw Erro(QStringLiteral("o script não é uma lista de comandos"));
  } catch (const std::exception& e) {
    ambiente.Log("Script inválido: " + MessageOf(e));
    return false;
  }
  for (const ordered_json& comando : comandos) {
    try {
      ambiente.Log("Comando: " + QString::fromStdString(comando.dump()));
      Executar(comando, ambiente);
    } catch (const std::exception& e) {
      ambiente.Log("Erro: " + MessageOf(e));
      return false;
    }
  }
  ambiente.Log(QStringLiteral("Script concluído."));
  return true;
}

}  // namespace norvik
