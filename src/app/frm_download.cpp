/*
 * Shows a small fixed-size tool window while BaixarAssinado downloads and verifies a signed build.
 * The download's progress callback moves the window's bar, and events are pumped between chunks so
 * the window repaints. The window lives on the stack of the static Download for the whole
 * download. FStatus records the outcome before the window closes.
 */
#include "app/frm_download.h"

#include <QCoreApplication>
#include <QFont>
#include <QLabel>
#include <QScreen>
#include <QVBoxLayout>

#include "common/error.h"
#include "platform/message_box.h"
#include "update/assinatura.h"
#include "update/download.h"

namespace norvik {

TfrmDownloadVCL::TfrmDownloadVCL() {
  setWindowTitle(QStringLiteral("Aguarde, atualizando."));
  setWindowFlags(Qt::Tool);
  setFixedSize(367, 116);
  auto* titulo = new QLabel(QStringLiteral("Baixando as atualizações"), this);
  QFont fonte = titulo->font();
  fonte.setBold(true);
  fonte.setUnderline(true);
  titulo->setFont(fonte);
  auto* texto = new QLabel(
      QStringLiteral("Foi encontrada uma atualização. O sistema será atualizado automaticamente, "
                     "aguarde."),
      this);
  texto->setWordWrap(true);
  FBarra = new QProgressBar(this);
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(titulo);
  layout->addWidget(texto);
  layout->addWidget(FBarra);
  // Centers the window on its screen; the position is computed after the fixed size is set.
  if (const QScreen* tela = screen()) move(tela->geometry().center() - rect().center());
}

void TfrmDownloadVCL::Progresso(qint64 recebidos, qint64 total) {
  // The maximum is reset only when the total is known and differs from the current one. A total of
  // zero or less leaves the bar unchanged.
  if (total > 0 && FBarra->maximum() != total) {
    FBarra->setMaximum(static_cast<int>(total));
    FBarra->setValue(0);
  }
  if (total > 0) FBarra->setValue(static_cast<int>(recebidos));
  // processEvents lets the window repaint and the main thread serve posted work while the download
  // runs on it.
  QCoreApplication::processEvents();
}

void TfrmDownloadVCL::Download(const QString& url, const QString& destino) {
  TfrmDownloadVCL janela;
  if (!Headless()) janela.show();  // without a screen no window is shown
  try {
    BaixarAssinado(url, destino, ChavePublicaRelease(), [&janela](qint64 recebidos, qint64 total) {
      janela.Progresso(recebidos, total);
    });
    // On success the bar is filled, even when no total was ever reported.
    janela.FBarra->setValue(janela.FBarra->maximum());
    janela.FStatus = 1;
  } catch (const std::exception& e) {
    // On failure the window closes before the message box, so the box is not shown over a stalled
    // progress bar.
    janela.FStatus = 2;
    janela.close();
    ShowMessageBox(MessageOf(e), QStringLiteral("NorvikMonitor"));
    return;
  }
  janela.close();
}

}  // namespace norvik
