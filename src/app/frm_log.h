#pragma once
// The log browser (pfLog of the main window): a modal window that lists the
// entries of the local log store filtered by the main window's profile, a
// type and an optional range of days, error entries highlighted.

#include <QColor>
#include <QDate>
#include <QDialog>
#include <QSqlDatabase>
#include <optional>

class QCheckBox;
class QComboBox;
class QDateEdit;
class QPushButton;
class QStandardItemModel;
class QTableView;

namespace norvik {

class LogStore;

class TfrmLog : public QDialog {
  Q_OBJECT

 public:
  // Grid columns, in display order.
  enum Coluna { colData, colPerfil, colTipo, colOperacao, colIdentificador, colMensagem, colTotal };
  static constexpr int kAlturaLinha = 17;
  static constexpr int kTamanhoPerfil = 100;    // perfil_descricao
  static constexpr int kTamanhoMensagem = 500;  // mensagem
  static inline const QColor kCorErro = QColor(251, 197, 187);

  // erp: the connection the profile descriptions are read from.
  TfrmLog(const QSqlDatabase& erp, LogStore& log, QWidget* parent = nullptr);

  // The profile filter ("*" or a profile id), taken from the main window.
  void SetPerfil(const QString& pPerfil) { perfil_ = pPerfil; }
  const QString& Perfil() const { return perfil_; }

  // An unchecked date is no bound.
  std::optional<QDate> DataIni() const;
  std::optional<QDate> DataFim() const;
  void SetDataIni(const std::optional<QDate>& data);
  void SetDataFim(const std::optional<QDate>& data);

  // Empties the grid (the viewer query is closed).
  void FecharConsulta();
  // Runs the statement of the filters and fills the grid. An error is shown
  // in a message box and leaves the grid empty; the window stays open.
  void btPesquisarLogClick();

  QStandardItemModel* Modelo() const { return modelo_; }

  QComboBox* cbTipoLog;
  QCheckBox* ckDataIni;
  QDateEdit* deDataIni;
  QCheckBox* ckDataFim;
  QDateEdit* deDataFim;
  QPushButton* btPesquisarLog;
  QTableView* dbgLog;

 protected:
  void showEvent(QShowEvent* event) override;

 private:
  QSqlDatabase erp_;
  LogStore& log_;
  QString perfil_ = QStringLiteral("*");
  QStandardItemModel* modelo_;
};

}  // namespace norvik
