#pragma once
// The manifest of a release: for each file, its name, platform, version,
// size and SHA-256, signed as a whole with the release key
// (scripts/assinar-release.sh manifesto). The download host serves it as
// "manifesto.json" with "manifesto.json.sig" beside the files. A file is
// accepted only as the manifest describes it: the signature names what the
// file is, not only its bytes, so a signed file of another name, platform or
// an older release is refused.

#include <QByteArray>
#include <QString>
#include <vector>

namespace norvik {

inline const QString kArquivoManifesto = QStringLiteral("manifesto.json");
inline constexpr qint64 kTamanhoMaximoManifesto = 64 * 1024;

struct TArquivoManifesto {
  QString Nome;        // as the download host names it: "NorvikMonitor.exe"
  QString Plataforma;  // PlataformaAtual() of the programs it is built for
  QString Versao;
  qint64 Tamanho = 0;
  QByteArray Sha256;  // hexadecimal, lower case
};

// This build's platform as manifests name it: "linux-x86_64", "windows-x86_64".
QString PlataformaAtual();

// The entries of a manifest whose signature by chave verifies. Raises Erro
// when it does not, or when the document is not a manifest.
std::vector<TArquivoManifesto> LerManifesto(const QByteArray& documento,
                                            const QByteArray& assinatura,
                                            const QByteArray& chave);

// The entry of nome for this platform. Raises Erro naming what does not
// hold: no such entry, a version other than the announced one, or one not
// newer than versaoAtual (empty when nothing is installed).
TArquivoManifesto ArquivoAceito(const std::vector<TArquivoManifesto>& manifesto,
                                const QString& nome, const QString& versaoAnunciada,
                                const QString& versaoAtual);

// Raises Erro unless caminho is a regular file (not a link) of the entry's
// size and SHA-256.
void ConferirArquivo(const QString& caminho, const TArquivoManifesto& esperado);

}  // namespace norvik
