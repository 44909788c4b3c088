#pragma once
// How much and how long the program takes from a peer, per kind of reply:
// values of "NorvikMonitor.ini" ([LIMITES] sizes, [HTTP] times). A reply
// past its size is a failure of that request, never part of a result.

#include <QByteArray>
#include <QString>
#include <QtGlobal>
#include <optional>

namespace norvik {

// What a reply is: each kind has its own bounds.
enum class TipoResposta {
  Api,          // a call to the gateway, a marketplace, the token service, the ERP server
  Etiqueta,     // a label file or archive (and each label inside an archive)
  NotaFiscal,   // an NF-e file
  Atualizacao,  // a build downloaded for an update, written to its temporary file
};

struct LimitesResposta {
  qint64 bytes = 0;          // the largest body taken
  QString chaveTamanho;      // "[LIMITES] TAMANHO_..." that sets it, for messages
  int totalMs = 0;           // the longest whole exchange
  QString chaveTempo;        // "[HTTP] ..." that sets it, for messages
  int velocidadeMinima = 0;  // bytes a second below which a transfer ends; 0: none
  int tempoVelocidadeMinimaS = 0;  // over how many seconds that rate is measured
};

// The bounds in force for a kind of reply. Raises Erro naming the key on a
// value that is not a whole number in its range.
LimitesResposta Limites(TipoResposta tipo);

// The most bytes taken for a kind of reply ([LIMITES] TAMANHO_*).
qint64 TamanhoMaximo(TipoResposta tipo);

// The bytes of a file that came from outside (an NF-e the ERP filed), read
// only when it is within the kind's size: raises Erro naming the file and the
// key past it. Nothing when the file can't be opened.
std::optional<QByteArray> LerArquivoLimitado(const QString& caminho, TipoResposta tipo);

// The memory the label converter may take, in bytes ([LIMITES]
// MEMORIA_CONVERSOR, in MiB; 0: no bound).
qint64 MemoriaConversor();

// The processor time, in seconds, one conversion of a label may take
// ([LIMITES] TEMPO_CONVERSOR): the converter's own limit, after which it ends
// by itself. The monitor waits for it kToleranciaConversorS seconds longer.
int TempoConversor();
constexpr int kToleranciaConversorS = 2;

}  // namespace norvik
