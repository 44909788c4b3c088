#include "log/log_handover.h"

#include "log/text_log.h"
#include "platform/main_thread.h"

namespace norvik {
namespace {
LogStore* gStore = nullptr;  // read and written on the main thread only
}

void SetMainLogStore(LogStore* store) {
  gStore = store;
}

LogStore* MainLogStore() {
  return gStore;
}

void PostLogEntry(const LogEntry& logged) {
  LogEntry entry = logged;
  // The moment of logging, not of the insert: an error count handed over
  // right after the entry must find it inside its window.
  if (!entry.data.isValid()) entry.data = QDateTime::currentDateTimeUtc();
  PostToMain([entry] {
    if (gStore) gStore->AddLog(entry);
  });
}

void PostLogLine(const QString& file, const QString& text) {
  PostToMain([file, text] { AddLogFile(file, text); });
}

}  // namespace norvik
