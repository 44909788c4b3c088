#pragma once
// What the listings share: their bounds.

#include <QDateTime>
#include <QSet>
#include <QString>

#include "integration/integracao.h"

namespace norvik {

// A listing page that is not JSON is asked again at most this many times,
// and a failing window is tried at most this many times per pass: a stuck
// gateway must not hold the worker.
constexpr int kTentativasListagem = 3;

// A listing reads at most this many pages per window (a SkyHub pass, this
// many queue documents): a peer that never ends its listing must not hold the
// worker.
constexpr int kPaginasListagem = 200;

// The end of a window pass that listed every page: the checkpoint moves to
// fim when every order of the window was stored (resultado is returned);
// otherwise it stays and the window is listed again (Continua).
TJanela ConcluirJanela(TIntegracao& engine, const QDateTime& fim, TJanela resultado, bool completo);

// The pages of one listing, each named by its cursor, page token or number.
// The first page (the empty cursor) is counted on construction.
class TPaginas {
 public:
  TPaginas() { vistos_.insert(QString()); }
  // Counts the next page; raises Erro when it has no name, was asked for
  // before (a peer repeating its cursor would never end) or passes
  // kPaginasListagem.
  void Proxima(const QString& nome);

 private:
  int paginas_ = 1;
  QSet<QString> vistos_;
};

}  // namespace norvik
