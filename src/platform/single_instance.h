#pragma once
// One process per machine: a lock named like the original named mutex.

#include <QString>
#include <memory>

class QLockFile;

namespace norvik {

class SingleInstanceLock {
 public:
  explicit SingleInstanceLock(const QString& name);
  ~SingleInstanceLock();
  SingleInstanceLock(const SingleInstanceLock&) = delete;
  SingleInstanceLock& operator=(const SingleInstanceLock&) = delete;

  // True when this process now holds the lock; false when another live
  // process holds it or the lock can't be created. A lock left by a process
  // that died is taken over.
  bool TryLock();

  // The process id of the process holding the lock (this one, or the one
  // that refused TryLock); 0 when it can't be told.
  qint64 OwnerPid() const;

 private:
  std::unique_ptr<QLockFile> lock_;
};

}  // namespace norvik
