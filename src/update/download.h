#pragma once
// Downloads of the update: small documents (the manifest and its signature)
// held in memory up to their bound, and the files of a release streamed into
// a new file beside their place and checked against the manifest before they
// take it. Each has an overall time limit and a minimum transfer rate, and a
// stop request ends it at once.

#include <QByteArray>
#include <QString>
#include <functional>

#include "update/manifesto.h"

namespace norvik {

struct TLimitesDownload {
  int TempoMaximoMs = 600000;  // the whole download
  int TaxaMinima = 4096;       // bytes a second, measured over JanelaTaxaMs
  int JanelaTaxaMs = 30000;
  // [ATUALIZACAO] TEMPO_MAXIMO_DOWNLOAD (seconds) and TAXA_MINIMA_DOWNLOAD
  // (bytes a second) of "NorvikMonitor.ini", these defaults where unset.
  static TLimitesDownload DaConfiguracao();
};

// True when the program asked to stop: the download ends.
using TParar = std::function<bool()>;
// Bytes received so far and the announced size (0 while unknown).
using TProgressoDownload = std::function<void(qint64 recebidos, qint64 total)>;

// GETs url, which must answer 200 with a body of at most limite bytes.
// Raises Erro saying what failed.
QByteArray BaixarDocumento(const QString& url, qint64 limite, const TLimitesDownload& limites,
                           const TParar& parar);

// GETs url into a new file beside destino, refusing it as soon as it passes
// the size the manifest gives; only a 200 whose bytes have the manifest's
// size and SHA-256 is renamed over destino (a link there is replaced, never
// written through), with its run bits. Raises Erro saying what failed;
// destino is untouched then and nothing is left beside it.
void BaixarArquivo(const QString& url, const QString& destino, const TArquivoManifesto& esperado,
                   const TLimitesDownload& limites, const TParar& parar,
                   const TProgressoDownload& progresso = {});

}  // namespace norvik
