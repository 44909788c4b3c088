#pragma once
// The main window "Principal", opened from the tray: counts of pending work
// for every active integration profile or one of them, each leading to its
// log entries; whether each profile's marketplace access works; and the log
// browser. Totals that can't be read are shown as a failure with its reason,
// never as zeros. Main thread only.

#include <QDialog>
#include <QSqlDatabase>
#include <QString>

class QComboBox;
class QLabel;
class QPushButton;
class QTableWidget;

namespace norvik {

class LogStore;
class TfrmLog;

class TfrmPrincipal : public QDialog {
  Q_OBJECT

 public:
  // erp: the ERP connection the profiles and totals are read from; log: the
  // local log store the browser lists; versao: the program's version text;
  // arquivoLog: the text log a failure of the totals is also written to.
  TfrmPrincipal(const QSqlDatabase& erp, LogStore& log, const QString& versao,
                const QString& arquivoLog, QWidget* parent = nullptr);
  ~TfrmPrincipal() override;

  // Why the ERP connection is not open, when its opening at start failed:
  // shown with a failure of the totals.
  void SetErroConexao(const QString& erro) { erroConexao_ = erro; }

  // Runs whenever the window is shown: reads the active profiles anew, sets
  // the version, selects "Todos" and computes the totals.
  void FormShow();
  // Totals of the selected profile (all of them for "Todos") into the labels,
  // and the access state of the profiles shown. Totals that can't be read
  // show "-" in every count and the reason above them. Also run by a change
  // of profile and by btAtualizar.
  void AtualizarTotais();
  // Shows the log browser modally, filtered by the selected profile.
  void btLogClick();
  // Shows the log browser modally with the entries behind a count: the
  // selected profile's entries of that kind of work (errors only for the
  // count of orders with errors). A click on a count does this.
  void VerEntradas(const QLabel* contador);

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
  QLabel* lblErroTotais;  // hidden while the totals are read
  QLabel* lblErroLog;     // hidden while the monitor's logs write
  QTableWidget* tbTokens;  // per profile shown: "Perfil", "Acesso ao marketplace"
  TfrmLog* pfLog;

 protected:
  void showEvent(QShowEvent* event) override;
  bool eventFilter(QObject* objeto, QEvent* evento) override;

 private:
  // Returns the failure's text; empty when the profiles were read.
  QString PreencherPerfis();
  void MostrarFalha(const QString& falha);
  void AtualizarTokens();
  void AbrirLog();

  QSqlDatabase erp_;
  QString versao_;
  QString arquivoLog_;
  QString erroConexao_;
  QString erroPerfis_;
};

}  // namespace norvik
