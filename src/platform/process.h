#pragma once
// Starting other programs and waiting for them. A started program inherits
// no open file of this process (the ERP database and its lock files stay
// with the monitor) except standard input, output and error, and none of its
// blocked signals.

#include <QProcess>
#include <QString>
#include <QStringList>
#include <optional>

namespace norvik {

// How a started program's window is shown (ignored where there is none).
enum class ShowMode { Hidden, Normal };

// Makes a program that process starts inherit no open file and no blocked
// signal. Call before QProcess::start.
void PrepareChildProcess(QProcess& process);

// Starts program with the parameter text (split like a command line), in the
// program's own folder, and waits until it ends. Returns whether it started.
bool RunAndWait(const QString& program, const QString& parameters, ShowMode mode);

// Starts program with the arguments in folder without waiting and without
// tying its life to this process: its standard input, output and error lead
// nowhere (/dev/null), not to this process's. Its process id; nothing when
// it did not start.
std::optional<qint64> StartDetached(const QString& program, const QStringList& arguments,
                                    const QString& folder);

// Waits until the process with that id has ended, at most timeoutMs. True
// when it ended (or no such process runs).
bool WaitForProcessEnd(qint64 pid, int timeoutMs);

}  // namespace norvik
