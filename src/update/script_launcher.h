#pragma once
// The command script the monitor hands to the launcher to replace itself,
// and the names of the two programs beside each other.

#include <QString>

namespace norvik {

// The programs as the version service and the download host name them.
inline const QString kProgramaLauncher = QStringLiteral("norviklauncher");
inline const QString kProgramaMonitor = QStringLiteral("NorvikMonitor");
inline const QString kArquivoLauncher = QStringLiteral("NorvikLauncher.exe");
inline const QString kArquivoMonitor = QStringLiteral("NorvikMonitor.exe");

// A program file of this installation as it lies in the folder: the name
// above on Windows, without ".exe" elsewhere.
QString NomeLocal(const QString& arquivo);

// The seven commands (download the new build from base + "/atualizacoes/",
// close the monitor, wait, delete, move, wait, run), as one JSON array
// without blanks, its double quotes turned into single quotes.
QString ScriptLauncher(const QString& base);

}  // namespace norvik
