#include "log/log_handover.h"

#include <QMutex>
#include <algorithm>
#include <deque>
#include <span>
#include <vector>
#include <iostream>

#include "log/text_log.h"
#include "platform/main_thread.h"

namespace norvik {
namespace {
LogStore* gStore = nullptr;  // read and written on the main thread only

// A slice of writing: what is queued, up to this many entries, in one
// transaction; enough for a burst of a worker, short enough (a few
// milliseconds) that a call queued behind it is hardly delayed.
constexpr size_t kEntradasPorFatia = 1000;

QMutex gMutex;
std::deque<LogEntry> gPendentes;  // guarded by gMutex
bool gEscritaAgendada = false;    // guarded by gMutex: a slice is queued

std::vector<LogEntry> Proximas(size_t maximo) {
  QMutexLocker lock(&gMutex);
  const size_t n = std::min(maximo, gPendentes.size());
  std::vector<LogEntry> entradas(std::make_move_iterator(gPendentes.begin()),
                                 std::make_move_iterator(gPendentes.begin() + n));
  gPendentes.erase(gPendentes.begin(), gPendentes.begin() + n);
  return entradas;
}

void Gravar(std::span<const LogEntry> entradas) {
  if (!gStore || entradas.empty()) return;  // detached: the process is ending
  try {
    gStore->AddLogs(entradas);
    return;
  } catch (const std::exception& e) {
    // The store's error handler wrote it to the text log.
    std::cerr << "main thread: " << e.what() << std::endl;
  }
  // The transaction was undone: one by one, so only an entry that fails
  // itself is lost.
  if (entradas.size() == 1) return;
  for (const LogEntry& entry : entradas) Gravar(std::span<const LogEntry>(&entry, 1));
}

// Writes one slice; queues the next slice behind whatever was posted
// meanwhile.
void EscreverFatia() {
  Gravar(Proximas(kEntradasPorFatia));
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
  for (std::vector<LogEntry> lote = Proximas(kEntradasPorFatia); !lote.empty();
       lote = Proximas(kEntradasPorFatia))
    Gravar(lote);
}

size_t PendingLogEntries() {
  QMutexLocker lock(&gMutex);
  return gPendentes.size();
}

}  // namespace norvik
