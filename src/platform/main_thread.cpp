/*
 * Hands work to the application object's thread by queuing lambdas on it as meta-call events.
 * PostToMain returns at once, while CallOnMain waits and carries back any exception.
 */
#include "platform/main_thread.h"

#include <QCoreApplication>
#include <QThread>
#include <exception>
#include <iostream>

namespace norvik {

bool IsMainThread() {
  auto* app = QCoreApplication::instance();
  return app && QThread::currentThread() == app->thread();
}

void PostToMain(std::function<void()> fn) {
  auto* app = QCoreApplication::instance();
  if (!app) return;  // no event loop: the process is ending
  QMetaObject::invokeMethod(
      app,
      [fn = std::move(fn)] {
        try {
          fn();
        } catch (const std::exception& e) {
          std::cerr << "main thread: " << e.what() << std::endl;
        }
      },
      Qt::QueuedConnection);
}

void CallOnMain(const std::function<void()>& fn) {
  auto* app = QCoreApplication::instance();
  // Runs inline when already on the main thread, because a blocking queued call to the thread's
  // own loop would never return.
  if (!app || IsMainThread()) {
    fn();
    return;
  }
  // The blocking connection keeps this frame alive until the lambda finishes, which is why error
  // and fn can be captured by reference.
  std::exception_ptr error;
  QMetaObject::invokeMethod(
      app,
      [&] {
        try {
          fn();
        } catch (...) {
          error = std::current_exception();
        }
      },
      Qt::BlockingQueuedConnection);
  if (error) std::rethrow_exception(error);
}

void RunPostedCalls() {
  // Both calls are queued as meta-call events on the application object.
  if (auto* app = QCoreApplication::instance())
    QCoreApplication::sendPostedEvents(app, QEvent::MetaCall);
}

}  // namespace norvik
