#pragma once
// A child program's memory held to a bound: a helper that reads outside input
// (the label converter) fails on its own instead of taking the machine's
// memory. On Unix the bound is the data size limit of the child (its heap and
// private writable mappings), set between fork and exec.

#include <QtGlobal>

class QProcess;

namespace norvik {

// Whether this build can bound a child's memory (not in a build with the
// address sanitizer, whose shadow memory alone passes any sane bound).
bool LimiteMemoriaDisponivel();

// Makes the program process starts next run with at most bytes of data
// memory; 0 or less: no bound. Call before start().
void LimitarMemoriaFilho(QProcess& process, qint64 bytes);

}  // namespace norvik
