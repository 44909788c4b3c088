#pragma once
// The update check: the versions of the launcher and of the monitor asked of
// the version service, a newer launcher downloaded beside the monitor, and a
// newer monitor handed to the launcher with the command script.

#include <QString>
#include <functional>

namespace norvik {

class TZPXConnection;

struct TAmbienteAtualizacao {
  const TZPXConnection* Zpx = nullptr;      // the ERP-server client; local with a host
  QString PastaApp;                         // the executable's folder
  QString VersaoMonitor;                    // the running build's version
  std::function<void(const QString&)> Log;  // a line of the monitor's text log
  // The version of the launcher file, empty when it cannot be told.
  std::function<QString(const QString& arquivo)> VersaoArquivo;
  // Downloads a signed build to destino, showing its progress; tells its own
  // failure (nothing is installed then).
  std::function<void(const QString& url, const QString& destino)> Download;
  // Starts the launcher with the script as its command line; false when it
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
// it prints no version within a few seconds.
QString VersaoPrograma(const QString& arquivo);

// One check. True when the launcher took over: the monitor must end.
// Raises Erro when a version cannot be compared.
bool VerificarAtualizacao(const TAmbienteAtualizacao& ambiente);

}  // namespace norvik
