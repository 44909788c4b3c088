#include "log/log_checkpoint.h"

#include <QDeadlineTimer>
#include <QSqlDatabase>
#include <QSqlQuery>

namespace norvik {

LogCheckpointer::LogCheckpointer(QString path, int intervaloMs)
    : path_(std::move(path)), intervaloMs_(intervaloMs) {}

LogCheckpointer::~LogCheckpointer() {
  {
    QMutexLocker lock(&mutex_);
    parar_ = true;
    acordar_.wakeAll();
  }
  wait();
}

void LogCheckpointer::Avisar() {
  QMutexLocker lock(&mutex_);
  if (pendente_) return;
  pendente_ = true;
  acordar_.wakeAll();
}

int LogCheckpointer::Checkpoints() const {
  QMutexLocker lock(&mutex_);
  return checkpoints_;
}

void LogCheckpointer::run() {
  // A connection of this thread's own; a passive checkpoint never blocks the
  // main thread's commits, and a failed one is simply tried again after the
  // next write.
  const QString nome =
      QStringLiteral("fdConnSQLiteCheckpoint-%1").arg(reinterpret_cast<quintptr>(this));
  {
    QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), nome);
    db.setDatabaseName(path_);
    if (db.open()) {
      QMutexLocker lock(&mutex_);
      while (!parar_) {
        // Nothing written: no timer, no wake-up.
        while (!pendente_ && !parar_) acordar_.wait(&mutex_);
        // The commits of the next interval share this checkpoint.
        const QDeadlineTimer intervalo(intervaloMs_);
        while (!parar_ && !intervalo.hasExpired()) acordar_.wait(&mutex_, intervalo);
        if (parar_) break;
        pendente_ = false;
        lock.unlock();
        QSqlQuery(db).exec(QStringLiteral("PRAGMA wal_checkpoint(PASSIVE)"));
        lock.relock();
        ++checkpoints_;
      }
    }
    db.close();
  }
  QSqlDatabase::removeDatabase(nome);
}

}  // namespace norvik
