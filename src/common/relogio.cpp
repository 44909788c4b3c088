/*
 * Waits block on FAcordar under FMutex until their deadline; Parar sets FParado and wakes every
 * waiter, which then returns false.
 */
#include "common/relogio.h"

#include <QDeadlineTimer>

namespace norvik {

bool TRelogio::EsperarAte(const QDateTime& quando) {
  QMutexLocker lock(&FMutex);
  while (!FParado) {
    // The remaining time is recomputed after each wake, so a spurious wake waits again only for
    // what is left.
    const qint64 restante = Agora().msecsTo(quando);
    if (restante <= 0) return true;
    FAcordar.wait(&FMutex, QDeadlineTimer(restante));
  }
  return false;
}

void TRelogio::Parar() {
  QMutexLocker lock(&FMutex);
  FParado = true;
  FAcordar.wakeAll();
}

void TRelogio::Retomar() {
  QMutexLocker lock(&FMutex);
  FParado = false;
}

bool TRelogio::Parado() const {
  QMutexLocker lock(&FMutex);
  return FParado;
}

TRelogio& RelogioPadrao() {
  static TRelogio relogio;
  return relogio;
}

}  // namespace norvik
