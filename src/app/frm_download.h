#pragma once
// The download window: shown while a signed build is downloaded, with its
// progress bar moving as the bytes arrive.

#include <QDialog>
#include <QProgressBar>

namespace norvik {

class TfrmDownloadVCL : public QDialog {
 public:
  TfrmDownloadVCL();

  // Downloads url to destino (see BaixarAssinado) with the window shown; a
  // failure is shown in a message box. The main thread keeps serving window
  // messages and posted work meanwhile.
  static void Download(const QString& url, const QString& destino);

  int FStatus = 0;  // 0 downloading, 1 finished, 2 failed

 private:
  void Progresso(qint64 recebidos, qint64 total);

  QProgressBar* FBarra;
};

}  // namespace norvik
