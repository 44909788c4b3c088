#pragma once
// The main window "Principal", opened from the tray: counts of pending work
// for every active integration profile or one of them, and the log browser.
// Main thread only.

#include <QDialog>
#include <QSqlDatabase>
#include <QString>
#include <memory>

class QComboBox;
class QLabel;
class QPushButton;

namespace norvik {

class LogStore;
class TIntegracao;
class TfrmLog;

class TfrmPrincipal : public QDialog {
  Q_OBJECT

 public:
  // erp: the ERP connection the profiles and totals are read from (the
  // window's own engine runs on it); log: the local log store the browser
  // lists; versao: the program's version text; arquivoLog: the text log the
  // window's engine writes its failures to.
  TfrmPrincipal(const QSqlDatabase& erp, LogStore& log, const QString& versao,
                const QString& arquivoLog, QWidget* parent = nullptr);
  ~TfrmPrincipal() override;

  // Runs whenever the window is shown: reads the active profiles anew, sets
  // the version, selects "Todos" and computes the totals.
  void FormShow();
  // Totals of the selected profile (all of them for "Todos") into the labels.
  // Also run by a change of profile and by btAtualizar.
  void AtualizarTotais();
  // Shows the log browser modally, filtered by the selected profile.
  void btLogClick();

  // Value of the selected profile item: "*" or the profile id.
  QString PerfilSelecionado() const;

  QComboBox* cbPerfilIntegracao;
  QLabel* lblPerfils;
  QLabel* lblAguardandoFaturamento;
  QLabel* lblAguardandoAutorizacaoNfe;
  QLabel* lblAguarandoEnvioNfe;
  QLabel* lblImportadosErro;
  QLabel* lblEtiqNaoImpressa;
  QLabel* lblAguardandoEtiquetas;
  QPushButton* btAtualizar;
  QPushButton* btLog;
  QLabel* lblVersao;
  TfrmLog* pfLog;

 protected:
  void showEvent(QShowEvent* event) override;

 private:
  void PreencherPerfis();

  QSqlDatabase erp_;
  QString versao_;
  std::unique_ptr<TIntegracao> FIntegracao;
};

}  // namespace norvik
