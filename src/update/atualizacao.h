#pragma once
// The update check: the versions of the launcher and of the monitor asked of
// the version service; a newer launcher downloaded and put in place; a newer
// monitor downloaded beside the program and checked against the release's
// signed manifest, and only then handed to the launcher with the command
// script.

#include <QByteArray>
#include <QString>
#include <functional>

#include "update/download.h"

namespace norvik {

class TZPXConnection;

struct TAmbienteAtualizacao {
  const TZPXConnection* Zpx = nullptr;      // the ERP-server client; local with a host
  QString PastaApp;                         // the executable's folder
  QString VersaoMonitor;                    // the running build's version
  qint64 PidMonitor = 0;                    // the running monitor's process
  QByteArray Chave;                         // the release key the manifest must be signed with
  TLimitesDownload Limites;                 // of each download
  TParar Parar;                             // true: the program is ending
  std::function<void(const QString&)> Log;  // a line of the monitor's text log
  // The version a program file prints for "--version", empty when none.
  std::function<QString(const QString& arquivo)> VersaoArquivo;
  // Starts the launcher with the script as its one argument; false when it
  // did not start.
  std::function<bool(const QString& launcher, const QString& script)> IniciarLauncher;
};

// The version of programa at the version service, kVersaoDesconhecida when
// it cannot be told: through the ERP-server client when it has a host, else
// the maker's service ([ATUALIZACAO] URL_VERSAO; none set: no update). A
// reply that is not a version is logged and stands for unknown. Never raises.
QString Version(const QString& programa, const TAmbienteAtualizacao& ambiente);

// Where the builds are downloaded from: the ERP-server client's base URL when
// it has a host, else [ATUALIZACAO] URL_DOWNLOAD, without a trailing "/".
QString BaseDownload(const TZPXConnection& zpx);

// The version a program of this project prints for "--version"; empty when
// it prints no version within a few seconds. The program inherits no open
// file.
QString VersaoPrograma(const QString& arquivo);

// One check. True when the launcher took over: the monitor must end. Raises
// Erro saying why a newer monitor was not handed over (a version that cannot
// be compared, a manifest or download that fails its checks); nothing is
// left beside the program then. A launcher that fails is logged and the
// check goes on.
bool VerificarAtualizacao(const TAmbienteAtualizacao& ambiente);

}  // namespace norvik
