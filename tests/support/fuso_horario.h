#pragma once
// Runs a test under a fixed local time zone, so local-day bounds have known
// UTC values whatever the machine's zone.

#include <QByteArray>
#include <QtGlobal>
#include <ctime>

namespace norvik::test {

class FusoHorario {
 public:
  // posix: a POSIX TZ value such as "<-03>3" (UTC-3, no daylight saving).
  explicit FusoHorario(const char* posix)
      : tinha_(qEnvironmentVariableIsSet("TZ")), antigo_(qgetenv("TZ")) {
    qputenv("TZ", posix);
    tzset();
  }
  ~FusoHorario() {
    if (tinha_)
      qputenv("TZ", antigo_);
    else
      qunsetenv("TZ");
    tzset();
  }
  FusoHorario(const FusoHorario&) = delete;
  FusoHorario& operator=(const FusoHorario&) = delete;

 private:
  bool tinha_;
  QByteArray antigo_;
};

}  // namespace norvik::test
