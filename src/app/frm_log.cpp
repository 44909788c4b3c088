/*
 * Builds the log dialog. Filter widgets cover profile, type, operation group, a date range and
 * text; a table is fed by TModeloLog, which reads the log store's file in pages; a detail pane
 * shows the selected entry in full. A search closes the current query, opens the store if needed
 * and hands the model the filter that Filtro gathers from the widgets. The model reports pages
 * read and read errors back through signals. Profile names come from the combo box first and from
 * the ERP's e_perfil_integracao table otherwise.
 */
#include "app/frm_log.h"

#include <QAction>
#include <QCheckBox>
#include <QClipboard>
#include <QComboBox>
#include <QDateEdit>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScreen>
#include <QShowEvent>
#include <QSplitter>
#include <QTableView>
#include <QVBoxLayout>

#include "common/error.h"
#include "common/sql.h"
#include "log/log_store.h"
#include "log/text_log.h"
#include "platform/message_box.h"

namespace norvik {
namespace {
const QString kCaptionErro = QStringLiteral("NorvikMonitor");
const QString kTodos = QStringLiteral("*");
// The date a date field holds while it is empty; shown as a blank.
const QDate kSemData(1899, 12, 30);

// Starting column widths in pixels. The 0 marked for the date is replaced in the constructor by a
// width measured for a full date and time.
const int kLarguras[colTotal] = {0 /* fits the date */, 123, 35, 113, 108, 597};

// A date field starts disabled and empty. The minimum date doubles as the empty value, and
// specialValueText shows it as a blank.
QDateEdit* CampoData(QWidget* parent) {
  auto* campo = new QDateEdit(parent);
  campo->setCalendarPopup(true);
  campo->setDisplayFormat(QStringLiteral("dd/MM/yyyy"));
  campo->setMinimumDate(kSemData);
  campo->setSpecialValueText(QStringLiteral(" "));
  campo->setDate(kSemData);
  campo->setEnabled(false);
  return campo;
}

// Ties the check box to its date field: checked gives today's date to an
// empty field, unchecked empties it.
void Vincular(QCheckBox* marca, QDateEdit* campo) {
  QObject::connect(marca, &QCheckBox::toggled, campo, [campo](bool marcado) {
    campo->setEnabled(marcado);
    if (!marcado)
      campo->setDate(kSemData);
    else if (campo->date() == kSemData)
      campo->setDate(QDate::currentDate());
  });
}

// A field counts only when its box is checked and it holds a real date.
std::optional<QDate> Data(const QCheckBox* marca, const QDateEdit* campo) {
  if (!marca->isChecked() || campo->date() == kSemData) return std::nullopt;
  return campo->date();
}

// The box is set first because its toggled handler from Vincular may put today's date into the
// field. The date set afterwards overrides it, so an empty optional leaves the field blank and a
// given date is kept.
void SetData(QCheckBox* marca, QDateEdit* campo, const std::optional<QDate>& data) {
  marca->setChecked(data.has_value());
  campo->setDate(data.value_or(kSemData));
}

void Selecionar(QComboBox* combo, const QVariant& valor) {
  const int i = combo->findData(valor);
  combo->setCurrentIndex(i >= 0 ? i : 0);
}
}  // namespace

TfrmLog::TfrmLog(const QSqlDatabase& erp, LogStore& log, QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                          Qt::WindowMinMaxButtonsHint | Qt::WindowCloseButtonHint),
      erp_(erp),
      log_(log) {
  setObjectName(QStringLiteral("pfLog"));
  setWindowTitle(QStringLiteral("Log de Atualizações"));
  setSizeGripEnabled(true);

  cbPerfilLog = new QComboBox(this);
  cbPerfilLog->setObjectName(QStringLiteral("cbPerfilLog"));
  cbPerfilLog->setMinimumContentsLength(16);
  cbPerfilLog->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
  // Each item's data is its filter value: "*" for every profile, otherwise the profile id as text.
  cbPerfilLog->addItem(QStringLiteral("Todos"), kTodos);
  cbTipoLog = new QComboBox(this);
  cbTipoLog->setObjectName(QStringLiteral("cbTipoLog"));
  cbTipoLog->addItem(QStringLiteral("Todos"), kTodos);
  cbTipoLog->addItem(QStringLiteral("Informativo"), QStringLiteral("I"));
  cbTipoLog->addItem(QStringLiteral("Erro"), QStringLiteral("E"));
  cbTipoLog->setCurrentIndex(0);
  cbOperacaoLog = new QComboBox(this);
  cbOperacaoLog->setObjectName(QStringLiteral("cbOperacaoLog"));
  cbOperacaoLog->addItem(QStringLiteral("Todas"), QString());
  for (const TGrupoOperacoes& grupo : GruposOperacoes())
    cbOperacaoLog->addItem(grupo.Titulo, grupo.Titulo);
  ckDataIni = new QCheckBox(QStringLiteral("Data De"), this);
  deDataIni = CampoData(this);
  deDataIni->setObjectName(QStringLiteral("deDataIni"));
  Vincular(ckDataIni, deDataIni);
  ckDataFim = new QCheckBox(QStringLiteral("até"), this);
  deDataFim = CampoData(this);
  deDataFim->setObjectName(QStringLiteral("deDataFim"));
  Vincular(ckDataFim, deDataFim);
  edTextoLog = new QLineEdit(this);
  edTextoLog->setObjectName(QStringLiteral("edTextoLog"));
  edTextoLog->setPlaceholderText(QStringLiteral("no identificador ou na mensagem"));
  edTextoLog->setClearButtonEnabled(true);
  btPesquisarLog = new QPushButton(QStringLiteral("Pesquisar"), this);
  btPesquisarLog->setObjectName(QStringLiteral("btPesquisarLog"));
  // Not auto-default, so Enter in the text field runs the search once, through returnPressed, and
  // does not also click the button.
  btPesquisarLog->setAutoDefault(false);
  connect(btPesquisarLog, &QPushButton::clicked, this, &TfrmLog::btPesquisarLogClick);
  connect(edTextoLog, &QLineEdit::returnPressed, this, &TfrmLog::btPesquisarLogClick);

  // The model gets a callback for profile names, so its rows show the same descriptions the combo
  // uses.
  modelo_ = new TModeloLog(
      LogStore::Path(), [this](int perfil) { return DescricaoPerfil(perfil); }, this);
  connect(modelo_, &TModeloLog::ErroLeitura, this, &TfrmLog::ErroLeitura);
  connect(modelo_, &TModeloLog::PaginaLida, this, [this] {
    AtualizarSituacao();
    emit PaginaLida();
  });
  dbgLog = new QTableView(this);
  dbgLog->setObjectName(QStringLiteral("dbgLog"));
  dbgLog->setModel(modelo_);
  dbgLog->setEditTriggers(QAbstractItemView::NoEditTriggers);
  dbgLog->setSelectionBehavior(QAbstractItemView::SelectRows);
  dbgLog->setSelectionMode(QAbstractItemView::SingleSelection);
  dbgLog->setWordWrap(false);
  dbgLog->verticalHeader()->setVisible(false);
  // Rows have one fixed height, kAlturaLinha. A minimum of 1 keeps the style's minimum from
  // raising that height.
  dbgLog->verticalHeader()->setMinimumSectionSize(1);
  dbgLog->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
  dbgLog->verticalHeader()->setDefaultSectionSize(kAlturaLinha);
  dbgLog->horizontalHeader()->setSectionResizeMode(QHeaderView::Interactive);
  dbgLog->horizontalHeader()->setStretchLastSection(true);
  for (int c = 0; c < colTotal; ++c) dbgLog->setColumnWidth(c, kLarguras[c]);
  // The whole date and time, whatever the font.
  dbgLog->setColumnWidth(
      colData, dbgLog->fontMetrics().horizontalAdvance(QStringLiteral("00/00/0000 00:00:00")) + 16);
  // Newest first; a click on a header orders by that column.
  dbgLog->horizontalHeader()->setSortIndicator(colData, Qt::DescendingOrder);
  // Enabling sorting with the indicator already set sorts by date, newest first, at once.
  dbgLog->setSortingEnabled(true);
  connect(dbgLog->selectionModel(), &QItemSelectionModel::currentRowChanged, this,
          &TfrmLog::MostrarDetalhe);
  // A reset drops the selection, so the detail pane is refreshed to match.
  connect(modelo_, &QAbstractItemModel::modelReset, this, &TfrmLog::MostrarDetalhe);

  mmDetalhe = new QPlainTextEdit(this);
  mmDetalhe->setObjectName(QStringLiteral("mmDetalhe"));
  mmDetalhe->setReadOnly(true);
  btCopiar = new QPushButton(QStringLiteral("Copiar"), this);
  btCopiar->setObjectName(QStringLiteral("btCopiar"));
  btCopiar->setAutoDefault(false);
  auto copiar = [this] {
    if (auto* area = QGuiApplication::clipboard()) area->setText(Detalhe());
  };
  connect(btCopiar, &QPushButton::clicked, this, copiar);
  auto* copiarLinha = new QAction(dbgLog);
  copiarLinha->setShortcut(QKeySequence::Copy);
  // WidgetShortcut limits Ctrl+C to copying the entry's detail while the table has focus; the
  // detail pane keeps its own copy.
  copiarLinha->setShortcutContext(Qt::WidgetShortcut);
  connect(copiarLinha, &QAction::triggered, this, copiar);
  dbgLog->addAction(copiarLinha);
  lblSituacao = new QLabel(this);
  lblSituacao->setObjectName(QStringLiteral("lblSituacao"));

  auto* filtros = new QHBoxLayout;
  filtros->addWidget(new QLabel(QStringLiteral("Perfil"), this));
  filtros->addWidget(cbPerfilLog);
  filtros->addWidget(new QLabel(QStringLiteral("Tipo"), this));
  filtros->addWidget(cbTipoLog);
  filtros->addWidget(new QLabel(QStringLiteral("Operação"), this));
  filtros->addWidget(cbOperacaoLog);
  filtros->addSpacing(8);
  filtros->addWidget(ckDataIni);
  filtros->addWidget(deDataIni);
  filtros->addWidget(ckDataFim);
  filtros->addWidget(deDataFim);
  filtros->addStretch(1);
  auto* busca = new QHBoxLayout;
  busca->addWidget(new QLabel(QStringLiteral("Texto"), this));
  busca->addWidget(edTextoLog, 1);
  busca->addWidget(btPesquisarLog);
  auto* detalhe = new QWidget(this);
  auto* detalheLayout = new QVBoxLayout(detalhe);
  detalheLayout->setContentsMargins(0, 0, 0, 0);
  auto* rodape = new QHBoxLayout;
  rodape->addWidget(lblSituacao, 1);
  rodape->addWidget(btCopiar);
  detalheLayout->addWidget(mmDetalhe, 1);
  detalheLayout->addLayout(rodape);
  auto* divisor = new QSplitter(Qt::Vertical, this);
  divisor->addWidget(dbgLog);
  divisor->addWidget(detalhe);
  divisor->setStretchFactor(0, 3);
  divisor->setStretchFactor(1, 1);
  auto* janela = new QVBoxLayout(this);
  janela->setContentsMargins(6, 6, 6, 6);
  janela->addLayout(filtros);
  janela->addLayout(busca);
  janela->addWidget(divisor, 1);
  // Resizable; it opens at least at 728 x 318 and large enough to read.
  resize(QSize(1000, 560).expandedTo(minimumSizeHint()));
  AtualizarSituacao();
}

void TfrmLog::SetPerfis(const std::vector<std::pair<int, QString>>& perfis) {
  const QString atual = Perfil();
  cbPerfilLog->clear();
  cbPerfilLog->addItem(QStringLiteral("Todos"), kTodos);
  for (const auto& [id, descricao] : perfis) cbPerfilLog->addItem(descricao, QString::number(id));
  SetPerfil(atual);
}

void TfrmLog::SetPerfil(const QString& pPerfil) {
  if (cbPerfilLog->findData(pPerfil) < 0) {
    bool numero = false;
    const int id = pPerfil.toInt(&numero);
    if (!numero) {
      cbPerfilLog->setCurrentIndex(0);
      return;
    }
    cbPerfilLog->addItem(DescricaoPerfil(id), pPerfil);
  }
  Selecionar(cbPerfilLog, pPerfil);
}

QString TfrmLog::Perfil() const {
  const QVariant valor = cbPerfilLog->currentData();
  // An empty combo with no current item counts as every profile.
  return valor.isValid() ? valor.toString() : kTodos;
}

void TfrmLog::SetTipo(const QString& tipo) {
  Selecionar(cbTipoLog, tipo);
}

void TfrmLog::SetGrupoOperacoes(const QString& titulo) {
  Selecionar(cbOperacaoLog, titulo);
}

std::optional<QDate> TfrmLog::DataIni() const {
  return Data(ckDataIni, deDataIni);
}

std::optional<QDate> TfrmLog::DataFim() const {
  return Data(ckDataFim, deDataFim);
}

void TfrmLog::SetDataIni(const std::optional<QDate>& data) {
  SetData(ckDataIni, deDataIni, data);
}

void TfrmLog::SetDataFim(const std::optional<QDate>& data) {
  SetData(ckDataFim, deDataFim, data);
}

TFiltroLog TfrmLog::Filtro() const {
  TFiltroLog filtro;
  filtro.Perfil = Perfil();
  filtro.Tipo = cbTipoLog->currentData().toString();
  // Operations stay unset when GrupoOperacoes finds no group for the chosen title, such as the
  // empty data of "Todas".
  if (const TGrupoOperacoes* grupo = GrupoOperacoes(cbOperacaoLog->currentData().toString()))
    filtro.Operacoes = grupo->Operacoes;
  filtro.DataIni = DataIni();
  filtro.DataFim = DataFim();
  // Surrounding spaces are dropped, so a text of only spaces searches with an empty text.
  filtro.Texto = edTextoLog->text().trimmed();
  return filtro;
}

void TfrmLog::FecharConsulta() {
  modelo_->Fechar();
  AtualizarSituacao();
}

void TfrmLog::btPesquisarLogClick() {
  // The running query is closed first, even when the store then fails to open.
  FecharConsulta();
  try {
    // The schema is brought up to date before the reader looks at it; its
    // error handler writes the text log.
    if (!log_.IsOpen()) log_.Open();
  } catch (const std::exception& e) {
    ShowMessageBox(MessageOf(e), kCaptionErro);
    return;
  }
  modelo_->Pesquisar(Filtro());
  AtualizarSituacao();
}

void TfrmLog::ErroLeitura(const QString& mensagem) {
  // The store's error handler: the text log, then the message box.
  AddLogFile(ArquivoLogPedido(), QStringLiteral("fdConnSQLite: ") + mensagem);
  ShowMessageBox(mensagem, kCaptionErro);
}

QString TfrmLog::DescricaoPerfil(int perfil) const {
  const int i = cbPerfilLog->findData(QString::number(perfil));
  if (i > 0) return cbPerfilLog->itemText(i);
  try {
    QSqlQuery q = ExecSql(erp_,
                          QStringLiteral("SELECT * FROM e_perfil_integracao p") + "\n" +
                              QStringLiteral("where p.id_pi = :perfil"),
                          {{QStringLiteral(":perfil"), perfil}});
    // An id the ERP doesn't know gives an empty description. A found one is cut to kTamanhoPerfil
    // characters.
    return q.next() ? q.value(QStringLiteral("descricao_pi")).toString().left(kTamanhoPerfil)
                    : QString();
  } catch (const std::exception&) {
    // Without the ERP the entries are still worth reading: the id stands in.
    return QStringLiteral("Perfil %1").arg(perfil);
  }
}

QString TfrmLog::Detalhe() const {
  const QModelIndex atual = dbgLog->currentIndex();
  // No current row, or a row beyond the model's count, gives an empty detail.
  if (!atual.isValid() || atual.row() >= modelo_->rowCount()) return {};
  const TLinhaLog& linha = modelo_->Linha(atual.row());
  // Plain text with a blank line before the message. This same text fills the detail pane and is
  // what both copy actions put on the clipboard.
  return QStringLiteral("Data: %1\nPerfil: %2\nTipo: %3\nOperação: %4\nIdentificador: %5\n\n%6")
      .arg(TModeloLog::DataLocal(linha.Data), modelo_->DescricaoPerfil(linha.Perfil), linha.Tipo,
           linha.Operacao, linha.Identificador, linha.Mensagem);
}

void TfrmLog::MostrarDetalhe() {
  mmDetalhe->setPlainText(Detalhe());
}

void TfrmLog::AtualizarSituacao() {
  const int linhas = modelo_->rowCount();
  QString texto;
  // Reading takes precedence: while a page loads, the count is of rows loaded so far. Otherwise
  // the text tells whether more rows remain to be scrolled in.
  if (modelo_->Lendo())
    texto = QStringLiteral("Pesquisando... %1 entradas carregadas").arg(linhas);
  else if (linhas == 0)
    texto = QStringLiteral("Nenhuma entrada");
  else if (modelo_->Completo())
    texto = QStringLiteral("%1 entradas").arg(linhas);
  else
    texto = QStringLiteral("%1 entradas carregadas; role para ver mais").arg(linhas);
  lblSituacao->setText(texto);
}

void TfrmLog::showEvent(QShowEvent* event) {
  // Only a show the program asks for is centered on the primary screen's available area; a
  // spontaneous show from the window system keeps its place. frameGeometry includes the title bar,
  // so the whole window is centered.
  if (!event->spontaneous()) {
    if (const QScreen* tela = QGuiApplication::primaryScreen()) {
      QRect janela = frameGeometry();
      janela.moveCenter(tela->availableGeometry().center());
      move(janela.topLeft());
    }
  }
  QDialog::showEvent(event);
}

}  // namespace norvik
