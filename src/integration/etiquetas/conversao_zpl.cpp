// Conversion of a PDF label to ZPL with the item list, and its storing in
// the staged order.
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
#include "platform/memoria_filho.h"

namespace norvik {
namespace {
// Runs the converter on the job from the label folder, its memory bounded
// ([LIMITES] MEMORIA_CONVERSOR); raises Erro unless it ended on its own with
// status 0 within the wait.
void ExecutarConversor(const QString& pasta, const QString& job, int esperaMs) {
  const QString programa = ProgramaConversorZPL();
  if (!QFileInfo(programa).isExecutable())
    throw Erro("Conversor de etiquetas não encontrado: " + programa);
  QProcess processo;
  processo.setProgram(programa);
  processo.setArguments({job});
  processo.setWorkingDirectory(pasta);
  LimitarMemoriaFilho(processo, MemoriaConversor());
  processo.start();
  if (!processo.waitForStarted(esperaMs))
    throw Erro("Conversor de etiquetas não iniciou: " + processo.errorString());
  if (!processo.waitForFinished(esperaMs)) {
    processo.kill();
    processo.waitForFinished(5000);
    throw Erro("Conversor de etiquetas não terminou em " + QString::number(esperaMs / 1000.0) +
               " s");
  }
  const QString saida = QString::fromUtf8(processo.readAllStandardError()).trimmed();
  if (processo.exitStatus() != QProcess::NormalExit)
    throw Erro("Conversor de etiquetas interrompido. " + saida);
  if (processo.exitCode() != 0)
    throw Erro("Conversor de etiquetas terminou com código " +
               QString::number(processo.exitCode()) + ". " + saida);
}
}  // namespace

bool TIntegracao::ConverterEtiquetaZPL(int pIDPedido, const QString& pPedido,
                                       const QByteArray& pPdf) {
  try {
    // An error page or any other reply is no label.
    if (!EhPdf(pPdf)) throw Erro("A etiqueta recebida não é um PDF");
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
    ExecutarConversor(pasta, job, FEsperaConversorMs);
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
