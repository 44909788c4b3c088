#include "platform/termination.h"

#include <QCoreApplication>
#include <QTimer>
#include <atomic>
#include <cstdio>
#include <cstdlib>

namespace norvik {
namespace {
std::atomic<bool> gRequested{false};
std::atomic<EndProcessHandler> gHandler{nullptr};
}  // namespace

void RequestTermination() {
  gRequested = true;
  if (auto* app = QCoreApplication::instance())
    QTimer::singleShot(0, app, [] { QCoreApplication::quit(); });
}

bool TerminationRequested() {
  return gRequested;
}

void EndProcessNow(int exitCode) {
  if (auto handler = gHandler.load()) handler(exitCode);
  std::fflush(stdout);
  std::fflush(stderr);
  std::_Exit(exitCode);
}

void SetEndProcessHandler(EndProcessHandler handler) {
  gHandler = handler;
}

}  // namespace norvik
