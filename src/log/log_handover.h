#pragma once
// How any thread's log entries and text lines reach the main thread, which
// alone writes the store and the text files. Each call copies what it
// writes, posts it and returns at once; posted writes run in posting order.

#include <QString>

#include "log/log_store.h"

namespace norvik {

// The store that posted entries go to (the data module's); nullptr detaches.
// Main thread only.
void SetMainLogStore(LogStore* store);
// The store set above, or nullptr. Main thread only.
LogStore* MainLogStore();

void PostLogEntry(const LogEntry& entry);
void PostLogLine(const QString& file, const QString& text);

}  // namespace norvik
