/*
 * Lets the program end in two ways: a flagged request that quits the Qt event loop, and an
 * immediate exit that first runs an optional handler. On Unix, SIGINT and SIGTERM stay blocked and
 * a detached thread collects them with sigwait. It writes one byte into a pipe, and a socket
 * notifier on the pipe's read end wakes the event loop, which calls RequestTermination.
 */
#include "platform/termination.h"

#include <QCoreApplication>
#include <QTimer>
#include <atomic>
#include <cstdio>
#include <cstdlib>

#ifdef Q_OS_UNIX
#include <pthread.h>
#include <QSocketNotifier>

#include <unistd.h>
#include <csignal>
#include <thread>
#endif

namespace norvik {
namespace {
std::atomic<bool> gRequested{false};
std::atomic<EndProcessHandler> gHandler{nullptr};
}  // namespace

void RequestTermination() {
  gRequested = true;
  // The quit is queued with a zero timer so it runs inside the event loop; with no application
  // object only the flag is set.
  if (auto* app = QCoreApplication::instance())
    QTimer::singleShot(0, app, [] { QCoreApplication::quit(); });
}

bool TerminationRequested() {
  return gRequested;
}

#ifdef Q_OS_UNIX
namespace {
int gSignalPipe[2] = {-1, -1};

sigset_t TerminationSignals() {
  sigset_t set;
  sigemptyset(&set);
  sigaddset(&set, SIGINT);
  sigaddset(&set, SIGTERM);
  return set;
}
}  // namespace

void BlockTerminationSignals() {
  const sigset_t set = TerminationSignals();
  pthread_sigmask(SIG_BLOCK, &set, nullptr);
}

void HandleTerminationSignals() {
  auto* app = QCoreApplication::instance();
  // Sets things up at most once: if the pipe is already open or there is no application, the call
  // does nothing.
  if (!app || gSignalPipe[0] >= 0 || ::pipe(gSignalPipe) != 0) return;
  auto* notifier = new QSocketNotifier(gSignalPipe[0], QSocketNotifier::Read, app);
  QObject::connect(notifier, &QSocketNotifier::activated, app, [] {
    char byte;
    [[maybe_unused]] const ssize_t n = ::read(gSignalPipe[0], &byte, 1);
    RequestTermination();
  });
  // The signals stay blocked in every thread and are taken here, so none
  // interrupts a database engine thread.
  std::thread([] {
    const sigset_t set = TerminationSignals();
    for (;;) {
      int signal = 0;
      // sigwait only receives these signals because every thread keeps them blocked; a failed wait
      // simply waits again.
      if (sigwait(&set, &signal) != 0) continue;
      const char byte = 1;
      [[maybe_unused]] const ssize_t n = ::write(gSignalPipe[1], &byte, 1);
    }
  }).detach();
}
#else
void BlockTerminationSignals() {}
void HandleTerminationSignals() {}
#endif

void EndProcessNow(int exitCode) {
  if (auto handler = gHandler.load()) handler(exitCode);
  std::fflush(stdout);
  std::fflush(stderr);
  // _Exit skips atexit handlers and the flushing of stdio buffers, which is why both streams are
  // flushed explicitly just above.
  std::_Exit(exitCode);
}

void SetEndProcessHandler(EndProcessHandler handler) {
  gHandler = handler;
}

}  // namespace norvik
