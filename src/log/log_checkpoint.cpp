#include "log/log_checkpoint.h"

#include <QSqlDatabase>
#include <QSqlQuery>

namespace norvik {

LogCheckpointer::LogCheckpointer(QString path) : path_(std::move(path)) {}

LogCheckpointer::~LogCheckpointer() {
  {
    QMutexLocker lock(&mutex_);
    parar_ = true;
    acordar_.wakeAll();
  }
  wait();
}

void LogCheckpointer::run() {
  // A connection of this thread's own; a passive checkpoint never blocks the
  // main thread's commits, and a failed one is simply tried again later.
  const QString nome =
      QStringLiteral("fdConnSQLiteCheckpoint-%1").arg(reinterpret_cast<quintptr>(this));
  {
    QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), nome);
    db.setDatabaseName(path_);
    if (db.open()) {
      QMutexLocker lock(&mutex_);
      while (!parar_) {
        acordar_.wait(&mutex_, kIntervaloMs);
        if (parar_) break;
        lock.unlock();
        QSqlQuery(db).exec(QStringLiteral("PRAGMA wal_checkpoint(PASSIVE)"));
        lock.relock();
      }
    }
    db.close();
  }
  QSqlDatabase::removeDatabase(nome);
}

}  // namespace norvik
