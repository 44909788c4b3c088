#pragma once
// How any thread's log entries and text lines reach the main thread, which
// alone writes the store and the text files. Each call copies what it
// writes, queues it and returns at once. Entries are written in posting
// order, lines too. The main thread writes queued entries in short slices,
// each one transaction, so a call waiting for it (a parameter lookup) is
// served between slices instead of behind the whole queue.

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

// Writes every entry queued so far to the store set above, at once: before
// the store is counted and before it is detached. Main thread only.
void WritePendingLogEntries();

// Entries queued and not yet written. Any thread.
size_t PendingLogEntries();

// Entries the store refused (a full disk), kept in memory, at most 10,000,
// and written before any newer entry once the store writes again. Main
// thread only.
size_t RetainedLogEntries();

}  // namespace norvik
