/*
 * Holds a per-machine lock file in the temporary folder, named after the given name plus ".lock".
 * TryLock takes it without waiting, and OwnerPid reads back which process holds it.
 */
#include "platform/single_instance.h"

#include <QDir>
#include <QLockFile>

namespace norvik {

SingleInstanceLock::SingleInstanceLock(const QString& name)
    : lock_(std::make_unique<QLockFile>(QDir::temp().filePath(name + ".lock"))) {
  lock_->setStaleLockTime(0);  // only a dead owner makes the lock stale
}

SingleInstanceLock::~SingleInstanceLock() = default;

bool SingleInstanceLock::TryLock() {
  return lock_->tryLock(0);
}

qint64 SingleInstanceLock::OwnerPid() const {
  qint64 pid = 0;
  QString host, app;
  return lock_->getLockInfo(&pid, &host, &app) ? pid : 0;
}

}  // namespace norvik
