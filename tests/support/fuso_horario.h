#pragma once
// Runs a test under a fixed local time zone, so local-day bounds have known
// UTC values whatever the machine's zone.

#include <gtest/gtest.h>

#include <QByteArray>
#include <QtGlobal>
#include <ctime>
#include <memory>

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

// A fixture run once per zone of its parameter: Base set up and torn down
// under that zone. Instantiate with EM_UTC_E_UTC_MENOS_3.
template <class Base>
class EmFuso : public Base, public ::testing::WithParamInterface<const char*> {
 protected:
  void SetUp() override {
    fuso_ = std::make_unique<FusoHorario>(this->GetParam());
    Base::SetUp();
  }
  void TearDown() override {
    Base::TearDown();
    fuso_.reset();
  }

 private:
  std::unique_ptr<FusoHorario> fuso_;
};

}  // namespace norvik::test

// UTC and a fixed UTC-3 without daylight saving.
#define EM_UTC_E_UTC_MENOS_3(fixture) \
  INSTANTIATE_TEST_SUITE_P(Fusos, fixture, ::testing::Values("UTC0", "<-03>3"))
