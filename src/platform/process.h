#pragma once
#include <QString>

namespace norvik {

// How a started program's window is shown (ignored where there is none).
enum class ShowMode { Hidden, Normal };

// Starts program with the parameter text (split like a command line), in the
// program's own folder, and waits until it ends. Returns whether it started.
bool RunAndWait(const QString& program, const QString& parameters, ShowMode mode);

// Starts program the same way without waiting. Returns whether it started.
bool StartProgram(const QString& program, const QString& parameters, ShowMode mode);

}  // namespace norvik
