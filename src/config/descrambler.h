#pragma once
// The scrambling of the ERP database path kept in the access database.

#include <QByteArray>

namespace norvik {

struct ScrambleKeys {
  quint16 inicio;
  quint16 multiplicador;
  quint16 soma;
};

// Only the first (length mod 256) bytes are processed: the stored values are
// shorter than 256 bytes.
QByteArray Descramble(const QByteArray& scrambled, ScrambleKeys keys);

// The inverse, used to write a path into the access database.
QByteArray Scramble(const QByteArray& plain, ScrambleKeys keys);

// The keys of "NorvikMonitor.ini" (built-in defaults otherwise).
ScrambleKeys ConfiguredScrambleKeys();

}  // namespace norvik
