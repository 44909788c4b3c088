#include "log/log_handover.h"

#include <QDeadlineTimer>
#include <QMutex>
#include <deque>
#include <iostream>

#include "log/text_log.h"
#include "platform/main_thread.h"

namespace norvik {
namespace {
LogStore* gStore = nullptr;  // read and written on the main thread only

// A slice of writing: long enough to write hundreds of entries, short enough
// that a call queued behind it is hardly delayed.
constexpr int kFatiaMs = 5;

QMutex gMutex;
std::deque<LogEntry> gPendentes;  // guarded by gMutex
bool gEscritaAgendada = false;    // guarded by gMutex: a slice is queued

std::optional<LogEntry> Proxima() {
  QMutexLocker lock(&gMutex);
  if (gPendentes.empty()) return std::nullopt;
  LogEntry entry = std::move(gPendentes.front());
  gPendentes.pop_front();
  return entry;
}

void Gravar(const LogEntry& entry) {
  if (!gStore) return;  // detached: the process is ending
  try {
    gStore->AddLog(entry);
  } catch (const std::exception& e) {
    // The store's error handler wrote it to the text log; the entry is lost.
    std::cerr << "main thread: " << e.what() << std::endl;
  }
}

// Writes queued entries for one slice; queues the next slice behind
// whatever was posted meanwhile.
void EscreverFatia() {
  const QDeadlineTimer fatia(kFatiaMs);
  while (!fatia.hasExpired()) {
    std::optional<LogEntry> entry = Proxima();
    if (!entry) break;
    Gravar(*entry);
  }
  {
    QMutexLocker lock(&gMutex);
    if (gPendentes.empty()) {
      gEscritaAgendada = false;
      return;
    }
  }
  PostToMain(EscreverFatia);
}
}  // namespace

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
  bool agendar = false;
  {
    QMutexLocker lock(&gMutex);
    gPendentes.push_back(std::move(entry));
    agendar = !gEscritaAgendada;
    gEscritaAgendada = true;
  }
  if (agendar) PostToMain(EscreverFatia);
}

void PostLogLine(const QString& file, const QString& text) {
  PostToMain([file, text] { AddLogFile(file, text); });
}

void WritePendingLogEntries() {
  while (std::optional<LogEntry> entry = Proxima()) Gravar(*entry);
}

size_t PendingLogEntries() {
  QMutexLocker lock(&gMutex);
  return gPendentes.size();
}

}  // namespace norvik
