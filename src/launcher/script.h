#pragma once
// The launcher's command script: a JSON array of commands written with
// single quotes, as the monitor hands it over ("download", "closeapp",
// "wait", "delete", "move", "runfile"). "$APP_PATH" stands for the folder the
// launcher and the monitor share; a program named "X.exe" is "X" outside
// Windows.

#include <QByteArray>
#include <QString>
#include <functional>

namespace norvik {

struct TAmbienteLauncher {
  QString PastaApp;
  QByteArray ChavePublica;  // the release key the downloads must be signed with
  std::function<void(const QString&)> Log;
  // Whether a process runs the program file.
  std::function<bool(const QString& programa)> EmExecucao;
  // Starts the program in the folder without waiting; false when it did not start.
  std::function<bool(const QString& programa, const QString& pasta, const QString& params)> Iniciar;
  int EsperaMaximaMs = 60000;  // how long "closeapp" waits for the program to end
};

// Runs the commands in order. The first that fails is logged and ends the
// script: a download that is not whole and signed is never moved or run.
// False when a command failed or the script cannot be read.
bool ExecutarScript(const QString& script, const TAmbienteLauncher& ambiente);

}  // namespace norvik
