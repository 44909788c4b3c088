#pragma once
// The log store's checkpoints, off the main thread: a thread of its own
// copies what the write-ahead log holds into the store's file, so the main
// thread, which commits the entries, never waits for the disk. The thread
// sleeps until something was written; then it lets a second pass, so one
// checkpoint covers the commits of that second, and checkpoints.

#include <QMutex>
#include <QString>
#include <QThread>
#include <QWaitCondition>

namespace norvik {

class LogCheckpointer : public QThread {
 public:
  static constexpr int kIntervaloMs = 1000;

  explicit LogCheckpointer(QString path, int intervaloMs = kIntervaloMs);
  ~LogCheckpointer() override;  // stops and waits

  // Something was committed: a checkpoint is due. Any thread; cheap.
  void Avisar();

  // Checkpoints run so far.
  int Checkpoints() const;

 protected:
  void run() override;

 private:
  QString path_;
  int intervaloMs_;
  mutable QMutex mutex_;
  QWaitCondition acordar_;
  bool parar_ = false;     // guarded by mutex_
  bool pendente_ = false;  // guarded by mutex_: written since the last checkpoint
  int checkpoints_ = 0;    // guarded by mutex_
};

}  // namespace norvik
