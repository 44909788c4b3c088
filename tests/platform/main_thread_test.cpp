/*
 * Tests how work is handed from worker threads to the main thread. PostToMain queues a call
 * without waiting. CallOnMain waits for the call and rethrows its exception in the caller.
 * RunPostedCalls runs only those queued calls and leaves timers and other posted events for the
 * normal event loop.
 */
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QThread>
#include <QTimer>
#include <stdexcept>
#include <vector>

#include "platform/main_thread.h"
#include "support/temp_app_dir.h"

using namespace norvik;

TEST(MainThread, PostedWorkRunsOnTheMainThreadInPostingOrder) {
  std::vector<int> order;
  bool allOnMain = true;
  QThread* worker = QThread::create([&] {
    for (int i = 0; i < 100; ++i)
      PostToMain([&, i] {
        allOnMain = allOnMain && IsMainThread();
        order.push_back(i);
      });
  });
  worker->start();
  worker->wait();
  delete worker;
  // The worker has been joined, so all 100 calls are queued, and posting ran none of them on the
  // worker thread.
  EXPECT_TRUE(order.empty());  // nothing runs before the main thread processes its queue
  test::DrainMainThread();
  ASSERT_EQ(order.size(), 100u);
  for (int i = 0; i < 100; ++i) EXPECT_EQ(order[i], i);
  EXPECT_TRUE(allOnMain);
}

TEST(MainThread, CallOnMainWaitsAndCarriesErrorsBack) {
  int value = 0;
  std::string error;
  QThread* worker = QThread::create([&] {
    CallOnMain([&] { value = IsMainThread() ? 42 : -1; });
    try {
      CallOnMain([] { throw std::runtime_error("falhou"); });
    } catch (const std::runtime_error& e) {
      error = e.what();
    }
  });
  // The worker waits inside CallOnMain, so the main thread must keep processing events meanwhile
  // or the worker blocks for good; hence the polling wait below rather than a plain wait.
  worker->start();
  while (!worker->wait(5)) QCoreApplication::processEvents();
  delete worker;
  EXPECT_EQ(value, 42);
  EXPECT_EQ(error, "falhou");

  int direct = 0;
  CallOnMain([&] { direct = 1; });  // already on the main thread: runs at once
  EXPECT_EQ(direct, 1);
}

TEST(MainThread, AnEscapingErrorDoesNotStopLaterWork) {
  bool ran = false;
  // An exception thrown by a posted call is contained, so the next queued call still runs when the
  // queue is drained.
  PostToMain([] { throw std::runtime_error("perdido"); });
  PostToMain([&] { ran = true; });
  test::DrainMainThread();
  EXPECT_TRUE(ran);
}

TEST(MainThread, RunPostedCallsServesTheWorkersCallsOnly) {
  // While the data module is destroyed, the main thread serves the workers'
  // calls and nothing else: no timer, no event of another object (a window's
  // input arrives that way).
  bool chamada = false, timer = false, evento = false;
  struct Receptor : QObject {
    bool* recebido;
    explicit Receptor(bool* r) : recebido(r) {}
    bool event(QEvent* e) override {
      if (e->type() == QEvent::User) *recebido = true;
      return QObject::event(e);
    }
  } receptor(&evento);
  QTimer::singleShot(0, &receptor, [&] { timer = true; });
  QCoreApplication::postEvent(&receptor, new QEvent(QEvent::User));
  QThread* worker = QThread::create([&] { PostToMain([&] { chamada = true; }); });
  worker->start();
  worker->wait();
  delete worker;
  RunPostedCalls();
  EXPECT_TRUE(chamada);
  EXPECT_FALSE(timer);
  EXPECT_FALSE(evento);
  test::DrainMainThread();
  EXPECT_TRUE(timer);
  EXPECT_TRUE(evento);
}
