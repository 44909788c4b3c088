#pragma once
#include <QString>

namespace norvik {

// Whether a running process executes the program file (compared by its
// canonical path).
bool ProgramaEmExecucao(const QString& programa);

}  // namespace norvik
