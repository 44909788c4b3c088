#include "log/log_handover.h"

#include <QMutex>
#include <algorithm>
#include <deque>
#include <span>
#include <vector>

#include "log/estado_log.h"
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

// Entries the store refused (a full disk), oldest first, written again
// before anything newer; at most kRetidasMaximo, the oldest give way.
constexpr size_t kRetidasMaximo = 10000;
std::deque<LogEntry> gRetidas;  // main thread only
size_t gDescartadas = 0;        // main thread only: gave way since the store last wrote

bool Inserir(std::span<const LogEntry> entradas, QString& erro) {
  try {
    gStore->AddLogs(entradas);
    return true;
  } catch (const std::exception& e) {
    // The store's error handler wrote it to the text log.
    erro = QString::fromUtf8(e.what());
    return false;
  }
}

void Reter(std::vector<LogEntry>::iterator inicio, std::vector<LogEntry>::iterator fim) {
  for (auto it = inicio; it != fim; ++it) gRetidas.push_back(std::move(*it));
  while (gRetidas.size() > kRetidasMaximo) {
    gRetidas.pop_front();
    ++gDescartadas;
  }
}

void Gravar(std::vector<LogEntry> novas) {
  if (!gStore) return;  // detached: the process is ending
  std::vector<LogEntry> entradas(std::make_move_iterator(gRetidas.begin()),
                                 std::make_move_iterator(gRetidas.end()));
  gRetidas.clear();
  entradas.insert(entradas.end(), std::make_move_iterator(novas.begin()),
                  std::make_move_iterator(novas.end()));
  if (entradas.empty()) return;
  QString erro;
  const bool gravou = Inserir(entradas, erro);
  if (!gravou) {
    // The transaction was undone: one by one. An entry that fails while the
    // one after it is written fails by itself and is dropped; when the
    // store refuses them both (a full disk), they and what follows wait.
    for (auto it = entradas.begin(); it != entradas.end(); ++it) {
      if (Inserir(std::span<const LogEntry>(&*it, 1), erro)) continue;
      QString erroSeguinte;
      if (it + 1 != entradas.end() && Inserir(std::span<const LogEntry>(&*(it + 1), 1), erroSeguinte)) {
        ++it;
        continue;
      }
      Reter(it, entradas.end());
      break;
    }
  }
  if (gRetidas.empty()) {
    gDescartadas = 0;
    RegistrarEscritaLog(TLogProprio::Registro);
    return;
  }
  QString detalhe = erro + ". " + QString::number(gRetidas.size()) +
                    " entradas aguardam em memória até que possam ser gravadas";
  if (gDescartadas > 0)
    detalhe += "; " + QString::number(gDescartadas) + " mais antigas foram descartadas";
  RegistrarFalhaLog(TLogProprio::Registro, detalhe + ".");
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
    Gravar(std::move(lote));
}

size_t PendingLogEntries() {
  QMutexLocker lock(&gMutex);
  return gPendentes.size();
}

size_t RetainedLogEntries() {
  return gRetidas.size();
}

}  // namespace norvik
