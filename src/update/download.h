#pragma once
// Downloading a build: the file and its signature (the same URL + ".sig"),
// checked before anything lands where it would be run.

#include <QByteArray>
#include <QString>
#include <functional>

namespace norvik {

// Bytes received so far and the announced size (0 while unknown).
using TProgressoDownload = std::function<void(qint64 recebidos, qint64 total)>;

// GETs url and url + ".sig" and checks that both answered 200, that the file
// came whole (as long as announced, not empty) and that the signature is a
// valid Ed25519 signature of it by chavePublica. Only then the file is
// written to a temporary file beside destino, made executable and renamed
// into place. Raises Erro saying what failed; destino is untouched then.
void BaixarAssinado(const QString& url, const QString& destino, const QByteArray& chavePublica,
                    const TProgressoDownload& progresso = {});

}  // namespace norvik
