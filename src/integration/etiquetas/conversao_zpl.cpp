// Conversion of a PDF label to ZPL with the item list, and its storing in
// the staged order.
#include <QCryptographicHash>
#include <QFile>
#include <QFileInfo>
#include <QProcess>

#include "common/base64.h"
#include "common/error.h"
#include "common/sql.h"
#include "config/limites_resposta.h"
#include "erp/dados_epedido.h"
#include "erp/transacao.h"
#include "integration/etiquetas/arquivos_etiqueta.h"
#include "integration/integracao.h"
#include "platform/limites_filho.h"

namespace norvik {
namespace {
// What a run of the converter came to.
enum class TFimConversor { Terminou, SemTempo };

// Runs the converter on the job from the label folder, its memory and
// processor time bounded ([LIMITES] MEMORIA_CONVERSOR, TEMPO_CONVERSOR);
// SemTempo when it ran out of time; raises Erro on any other failure.
TFimConversor ExecutarConversor(const QString& pasta, const QString& job, QString& motivo) {
  const QString programa = ProgramaConversorZPL();
  if (!QFileInfo(programa).isExecutable())
    throw Erro("Conversor de etiquetas não encontrado: " + programa);
  const int segundos = TempoConversor();
  QProcess processo;
  processo.setProgram(programa);
  processo.setArguments({job});
  processo.setWorkingDirectory(pasta);
  LimitarFilho(processo, MemoriaConversor(), segundos);
  processo.start();
  // Past its processor time the converter ends by itself; the wait a little
  // longer also ends one that waits without working.
  const int esperaMs = (segundos + kToleranciaConversorS) * 1000;
  if (!processo.waitForStarted(esperaMs))
    throw Erro("Conversor de etiquetas não iniciou: " + processo.errorString());
  if (!processo.waitForFinished(esperaMs)) {
    processo.kill();
    processo.waitForFinished(5000);
    motivo = QStringLiteral("Conversor de etiquetas não terminou em %1 s ([LIMITES] "
                            "TEMPO_CONVERSOR = %2 s em NorvikMonitor.ini)")
                 .arg(esperaMs / 1000)
                 .arg(segundos);
    return TFimConversor::SemTempo;
  }
  const QString saida = QString::fromUtf8(processo.readAllStandardError()).trimmed();
  if (processo.exitStatus() != QProcess::NormalExit) {
    if (TerminouPorLimiteCpu(processo.exitCode())) {
      motivo = QStringLiteral("Conversor de etiquetas passou do limite de %1 s de processador "
                              "([LIMITES] TEMPO_CONVERSOR em NorvikMonitor.ini)")
                   .arg(segundos);
      return TFimConversor::SemTempo;
    }
    throw Erro("Conversor de etiquetas interrompido. " + saida);
  }
  if (processo.exitCode() != 0)
    throw Erro("Conversor de etiquetas terminou com código " +
               QString::number(processo.exitCode()) + ". " + saida);
  return TFimConversor::Terminou;
}

// The order and the very PDF: what a conversion that ran out of time is
// remembered by.
QByteArray ChaveEtiqueta(int pIDPedido, const QByteArray& pPdf) {
  return QByteArray::number(pIDPedido) + ':' +
         QCryptographicHash::hash(pPdf, QCryptographicHash::Sha256);
}
}  // namespace

bool TIntegracao::ConverterEtiquetaZPL(int pIDPedido, const QString& pPedido,
                                       const QByteArray& pPdf) {
  try {
    // An error page or any other reply is no label.
    if (!EhPdf(pPdf)) throw Erro("A etiqueta recebida não é um PDF");
    // The same PDF would run out of time again: it costs no pass any more.
    const QByteArray chave = ChaveEtiqueta(pIDPedido, pPdf);
    if (FEtiquetasSemTempo.contains(chave)) {
      AddLogThread("Etiqueta do pedido " + pPedido +
                   " não convertida: o conversor já esgotou o tempo com este mesmo PDF; nova "
                   "tentativa quando o marketplace mandar outra etiqueta ou o monitor reiniciar.");
      return false;
    }
    const QString base = NomeBaseEtiqueta(pPedido, pIDPedido);
    TDataSet itens;
    SQLItensEtiqueta(itens, pIDPedido);
    const QString job = EncodeBase64(
        QString::fromStdString(MontarJSONEtiqueta(itens, base, itens.RecordCount()).dump()));

    const QString pasta = PastaEtiquetas();
    GravarArquivoEtiqueta(base + ".pdf", pPdf);
    // A ".zpl" left by an earlier run must never be taken for this one's.
    QFile zpl(pasta + "/" + base + ".zpl");
    if (zpl.exists() && !zpl.remove())
      throw Erro("Não foi possível apagar " + zpl.fileName() + ": " + zpl.errorString());
    QString motivo;
    if (ExecutarConversor(pasta, job, motivo) == TFimConversor::SemTempo) {
      FEtiquetasSemTempo.insert(chave);
      throw Erro(motivo + ". Esta etiqueta não é convertida de novo enquanto o monitor estiver "
                          "em execução, a menos que o marketplace mande outra.");
    }
    if (!zpl.open(QIODevice::ReadOnly))
      throw Erro("Conversor de etiquetas não gerou " + zpl.fileName());
    const qint64 limite = TamanhoMaximo(TipoResposta::Etiqueta);
    if (zpl.size() > limite)
      throw Erro(QStringLiteral("Conversor de etiquetas gerou %1 com %2 bytes, acima do limite de "
                                "%3 bytes ([LIMITES] TAMANHO_ETIQUETA em NorvikMonitor.ini)")
                     .arg(zpl.fileName())
                     .arg(zpl.size())
                     .arg(limite));
    const QByteArray conteudo = zpl.read(limite);
    if (conteudo.isEmpty()) throw Erro("Conversor de etiquetas gerou " + zpl.fileName() + " vazio");

    TTransacao transacao(FConnection);
    GravarEtiquetaZpl(FConnection, pIDPedido, conteudo,
                      itens.RecordCount() > 5 ? QStringLiteral("ZPL") : QStringLiteral("ZPLI"));
    transacao.Commit();
    return true;
  } catch (const std::exception& e) {
    LogErro(TOperacaoLog::AtualizarRastreio, pPedido,
            "Erro ao converter a etiqueta em ZPL: " + MessageOf(e));
    return false;
  }
}

}  // namespace norvik
