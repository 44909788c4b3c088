#pragma once
// A clock whose time the test sets: a wait moves the time to its end at
// once (unless the clock was stopped), and each wait is recorded.

#include <vector>

#include "common/relogio.h"

namespace norvik::test {

class RelogioManual : public TRelogio {
 public:
  explicit RelogioManual(QDateTime inicio = QDateTime(QDate(2026, 12, 12), QTime(12, 0)))
      : Hora(std::move(inicio)) {}

  QDateTime Agora() const override { return Hora; }
  bool EsperarAte(const QDateTime& quando) override {
    if (PararAposEsperas >= 0 && Esperas.size() >= size_t(PararAposEsperas)) Parar();
    if (Parado()) return false;
    Esperas.push_back(Hora.msecsTo(quando));
    if (quando > Hora) Hora = quando;
    return true;
  }

  QDateTime Hora;
  std::vector<qint64> Esperas;  // the length of each wait, in ms
  int PararAposEsperas = -1;    // a stop request instead of the wait after this many
};

}  // namespace norvik::test
