#pragma once
// A child program held to bounds of memory and processor time: a helper that
// reads outside input (the label converter) fails on its own instead of
// taking the machine's memory or spinning on a hostile file, even when the
// program that started it is gone. On Unix the bounds are the child's data
// size limit (its heap and private writable mappings) and its processor time
// limit, set between fork and exec.

#include <QtGlobal>

class QProcess;

namespace norvik {

// Whether this build can bound a child's memory (not in a build with the
// address sanitizer, whose shadow memory alone passes any sane bound).
bool LimiteMemoriaDisponivel();

// Makes the program process starts next run with at most bytes of data
// memory and segundosCpu seconds of processor time (past them it ends by
// SIGXCPU); 0 or less: that bound is not set. Call before start().
void LimitarFilho(QProcess& process, qint64 bytes, int segundosCpu);

// Whether a child that crashed with this exit code ended by its processor
// time limit.
bool TerminouPorLimiteCpu(int codigoSaida);

}  // namespace norvik
