#pragma once
// The log store's checkpoints, off the main thread: once a second a thread
// of its own copies what the write-ahead log holds into the store's file,
// so the main thread, which commits every entry, never waits for the disk.

#include <QMutex>
#include <QString>
#include <QThread>
#include <QWaitCondition>

namespace norvik {

class LogCheckpointer : public QThread {
 public:
  static constexpr int kIntervaloMs = 1000;

  explicit LogCheckpointer(QString path);
  ~LogCheckpointer() override;  // stops and waits

 protected:
  void run() override;

 private:
  QString path_;
  QMutex mutex_;
  QWaitCondition acordar_;
  bool parar_ = false;  // guarded by mutex_
};

}  // namespace norvik
