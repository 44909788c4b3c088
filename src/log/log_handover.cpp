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

void PostLogEntry(const LogEntry& entry) {
  PostToMain([entry] {
    if (gStore) gStore->AddLog(entry);
  });
}

void PostLogLine(const QString& file, const QString& text) {
  PostToMain([file, text] { AddLogFile(file, text); });
}

}  // namespace norvik
