/*
 * The condition is asked before the deadline is checked, so one already true passes even with a
 * zero limit. Between asks, the thread serves events for up to 5 ms or sleeps 20 ms.
 */
#include "support/espera.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QThread>

namespace norvik::test {

bool EsperarAte(const std::function<bool()>& condicao, std::chrono::milliseconds limite,
                Esperando enquanto) {
  const QDeadlineTimer prazo(limite);
  while (!condicao()) {
    if (prazo.hasExpired()) return false;
    if (enquanto == Esperando::ServindoEventos)
      QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    else
      QThread::msleep(20);
  }
  return true;
}

}  // namespace norvik::test
