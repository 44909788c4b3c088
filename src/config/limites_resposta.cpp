/*
 * Reads the reply bounds from the deployment settings and turns them into bytes and milliseconds.
 * Every value goes through Inteiro, which reads a key with its default, checks that it is a whole
 * number in range, and raises Erro naming the section, key and unit otherwise. PadraoDe maps each
 * kind of reply to its size key, time key, defaults and whether a minimum rate applies. Each call
 * reads the settings again.
 */
#include "config/limites_resposta.h"

#include <QFile>

#include "common/error.h"
#include "config/deploy_settings.h"

namespace norvik {
namespace {
// Sizes are set in KiB and memory in MiB: one multiplication by this gives bytes from KiB, two
// give bytes from MiB.
constexpr qint64 kKiB = 1024;

// A whole number of section/key from minimo to maximo; padrao when absent.
qint64 Inteiro(const char* section, const char* key, qint64 padrao, qint64 minimo, qint64 maximo,
               const char* unidade) {
  const QString text = DeploySettings::Get()
                           .Value(QString::fromLatin1(section), QString::fromLatin1(key),
                                  QString::number(padrao))
                           .trimmed();
  bool ok = false;
  const qint64 valor = text.toLongLong(&ok);
  // An empty or non-numeric text fails toLongLong and is refused in the same way as a number out
  // of range.
  if (!ok || valor < minimo || valor > maximo)
    throw Erro(QStringLiteral("Valor inválido em [%1] %2 de NorvikMonitor.ini: '%3' (%4, número "
                              "inteiro de %5 a %6).")
                   .arg(QString::fromLatin1(section), QString::fromLatin1(key), text,
                        QString::fromLatin1(unidade))
                   .arg(minimo)
                   .arg(maximo));
  return valor;
}

struct Padrao {
  const char* chaveTamanho;
  qint64 kib;
  const char* chaveTempo;
  int segundos;
  bool download;  // measured against the minimum transfer rate
};

Padrao PadraoDe(TipoResposta tipo) {
  switch (tipo) {
    case TipoResposta::Api:
      return {"TAMANHO_RESPOSTA_API", 8 * kKiB, "LIMITE_TOTAL", 30, false};
    case TipoResposta::Etiqueta:
      return {"TAMANHO_ETIQUETA", 16 * kKiB, "LIMITE_DOWNLOAD", 120, true};
    case TipoResposta::NotaFiscal:
      return {"TAMANHO_NFE", 4 * kKiB, "LIMITE_DOWNLOAD", 120, true};
    case TipoResposta::Atualizacao:
      return {"TAMANHO_ATUALIZACAO", 512 * kKiB, "LIMITE_ATUALIZACAO", 1800, true};
  }
  // Reached only for a value that is none of the enumerators, which then gets the API bounds.
  return PadraoDe(TipoResposta::Api);
}
}  // namespace

qint64 TamanhoMaximo(TipoResposta tipo) {
  const Padrao padrao = PadraoDe(tipo);
  // The key is in KiB, up to 4×1024×1024 KiB. For example, the Etiqueta default of 16 gives
  // 16×1024 = 16384 bytes.
  return Inteiro("LIMITES", padrao.chaveTamanho, padrao.kib, 1, 4 * kKiB * kKiB, "KiB") * kKiB;
}

std::optional<QByteArray> LerArquivoLimitado(const QString& caminho, TipoResposta tipo) {
  QFile arquivo(caminho);
  if (!arquivo.open(QIODevice::ReadOnly)) return std::nullopt;
  const qint64 limite = TamanhoMaximo(tipo);
  // Read one byte past the bound: a file that grows meanwhile is caught too.
  const QByteArray bytes = arquivo.read(limite + 1);
  // With limite 4096, a read that returns 4097 bytes means the file is larger. Exactly 4096 bytes
  // passes.
  if (bytes.size() > limite)
    throw Erro(QStringLiteral("O arquivo %1 passa do limite de %2 bytes ([LIMITES] %3 em "
                              "NorvikMonitor.ini).")
                   .arg(caminho)
                   .arg(limite)
                   .arg(QString::fromLatin1(PadraoDe(tipo).chaveTamanho)));
  return bytes;
}

qint64 MemoriaConversor() {
  // Zero is accepted. The default of 256 MiB gives 256×1024×1024 = 268435456 bytes.
  return Inteiro("LIMITES", "MEMORIA_CONVERSOR", 256, 0, 64 * kKiB, "MiB") * kKiB * kKiB;
}

int TempoConversor() {
  return static_cast<int>(Inteiro("LIMITES", "TEMPO_CONVERSOR", 30, 1, 3600, "segundos"));
}

LimitesResposta Limites(TipoResposta tipo) {
  const Padrao padrao = PadraoDe(tipo);
  LimitesResposta limites;
  limites.bytes = TamanhoMaximo(tipo);
  limites.chaveTamanho = QStringLiteral("[LIMITES] ") + QString::fromLatin1(padrao.chaveTamanho);
  // The configured seconds become milliseconds. The cap of one day (86400 s → 86400000 ms) keeps
  // the product within int.
  limites.totalMs =
      static_cast<int>(Inteiro("HTTP", padrao.chaveTempo, padrao.segundos, 1, 24 * 3600, "segundos") *
                       1000);
  limites.chaveTempo = QStringLiteral("[HTTP] ") + QString::fromLatin1(padrao.chaveTempo);
  // Only kinds marked download read the two minimum-rate keys. For Api both stay 0.
  if (padrao.download) {
    limites.velocidadeMinima = static_cast<int>(
        Inteiro("HTTP", "VELOCIDADE_MINIMA", 1024, 0, 1024 * kKiB, "bytes por segundo"));
    limites.tempoVelocidadeMinimaS =
        static_cast<int>(Inteiro("HTTP", "TEMPO_VELOCIDADE_MINIMA", 30, 1, 3600, "segundos"));
  }
  return limites;
}

}  // namespace norvik
