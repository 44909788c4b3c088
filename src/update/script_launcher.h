#pragma once
// The command script the monitor hands to the launcher to replace itself
// with a build it already downloaded and checked, and the names of the
// programs and files beside each other.

#include <QString>

namespace norvik {

// The programs as the version service and the download host name them.
inline const QString kProgramaLauncher = QStringLiteral("norviklauncher");
inline const QString kProgramaMonitor = QStringLiteral("NorvikMonitor");
inline const QString kArquivoLauncher = QStringLiteral("NorvikLauncher.exe");
inline const QString kArquivoMonitor = QStringLiteral("NorvikMonitor.exe");
// The new build beside the monitor, with the manifest that vouches for it
// and its signature; the old build while the new one is being tried.
inline const QString kArquivoNovoMonitor = QStringLiteral("NorvikMonitor_update.exe");
inline const QString kManifestoNovoMonitor = QStringLiteral("NorvikMonitor_update.json");
inline const QString kArquivoMonitorAnterior = QStringLiteral("NorvikMonitor_anterior.exe");

// A program file of this installation as it lies in the folder: the name
// above on Windows, without ".exe" elsewhere.
QString NomeLocal(const QString& arquivo);

// The script, a JSON array handed over as one argument: wait for the
// monitor's process pid to end; install the new build of version versao
// (checked against its manifest, the old one kept until the new one runs);
// run the monitor.
QString ScriptLauncher(qint64 pid, const QString& versao);

}  // namespace norvik
