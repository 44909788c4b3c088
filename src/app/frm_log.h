#pragma once
// The log browser (pfLog of the main window): a resizable window that lists
// the entries of the local log store, newest first, filtered by profile,
// type, kind of operation, an optional range of days and a text searched in
// the identifier and the message; error entries highlighted. The entries
// are read a page at a time off the main thread as the grid scrolls; the
// selected entry is shown whole below the grid, ready to copy.

#include <QDate>
#include <QDialog>
#include <QSqlDatabase>
#include <optional>
#include <utility>
#include <vector>

#include "log/consulta_log.h"
#include "app/modelo_log.h"

class QCheckBox;
class QComboBox;
class QDateEdit;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QTableView;

namespace norvik {

class LogStore;

class TfrmLog : public QDialog {
  Q_OBJECT

 public:
  using Coluna = TColunaLog;
  static constexpr int kAlturaLinha = 17;
  static constexpr int kTamanhoPerfil = 100;  // perfil_descricao
  static inline const QColor kCorErro = TModeloLog::kCorErro;

  // erp: the connection the profile descriptions are read from.
  TfrmLog(const QSqlDatabase& erp, LogStore& log, QWidget* parent = nullptr);

  // The profiles offered by the profile filter, after "Todos": (id, description).
  void SetPerfis(const std::vector<std::pair<int, QString>>& perfis);
  // The profile filter ("*" or a profile id); a profile not offered is added.
  void SetPerfil(const QString& pPerfil);
  QString Perfil() const;
  // The type ("*", "I" or "E") and the kind of operation (a group title of
  // GruposOperacoes, or empty for every operation).
  void SetTipo(const QString& tipo);
  void SetGrupoOperacoes(const QString& titulo);

  // An unchecked date is no bound.
  std::optional<QDate> DataIni() const;
  std::optional<QDate> DataFim() const;
  void SetDataIni(const std::optional<QDate>& data);
  void SetDataFim(const std::optional<QDate>& data);

  // The filter as the window's fields set it.
  TFiltroLog Filtro() const;

  // Empties the grid.
  void FecharConsulta();
  // Searches with the filters: the grid gets the first page when it has been
  // read; the call never waits for the store. A store error is shown in a
  // message box and written to the text log; the window stays open.
  void btPesquisarLogClick();
  // A page is being read.
  bool Pesquisando() const { return modelo_->Lendo(); }

  TModeloLog* Modelo() const { return modelo_; }
  // The selected entry, whole, as the detail pane shows it.
  QString Detalhe() const;

  QComboBox* cbPerfilLog;
  QComboBox* cbTipoLog;
  QComboBox* cbOperacaoLog;
  QCheckBox* ckDataIni;
  QDateEdit* deDataIni;
  QCheckBox* ckDataFim;
  QDateEdit* deDataFim;
  QLineEdit* edTextoLog;
  QPushButton* btPesquisarLog;
  QTableView* dbgLog;
  QPlainTextEdit* mmDetalhe;
  QPushButton* btCopiar;
  QLabel* lblSituacao;

 signals:
  // After each page the grid received.
  void PaginaLida();

 protected:
  void showEvent(QShowEvent* event) override;

 private:
  QString DescricaoPerfil(int perfil) const;
  void MostrarDetalhe();
  void AtualizarSituacao();
  void ErroLeitura(const QString& mensagem);

  QSqlDatabase erp_;
  LogStore& log_;
  TModeloLog* modelo_;
};

}  // namespace norvik
