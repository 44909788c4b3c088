#include "app/frm_log.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QScreen>
#include <QShowEvent>
#include <QSqlError>
#include <QSqlQuery>
#include <QStandardItemModel>
#include <QTableView>
#include <QVBoxLayout>
#include <map>

#include "app/log_query.h"
#include "common/error.h"
#include "common/sql.h"
#include "log/log_store.h"
#include "log/text_log.h"
#include "platform/message_box.h"

namespace norvik {
namespace {
const QString kCaptionErro = QStringLiteral("NorvikMonitor");
// The date a date field holds while it is empty; shown as a blank.
const QDate kSemData(1899, 12, 30);

struct ColunaGrade {
  const char* titulo;
  int largura;
};
const ColunaGrade kColunas[TfrmLog::colTotal] = {
    {"Data", 115},     {"Perfil", 123},        {"Tipo", 35},
    {"Operação", 113}, {"Identificador", 108}, {"Mensagem", 597},
};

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

std::optional<QDate> Data(const QCheckBox* marca, const QDateEdit* campo) {
  if (!marca->isChecked() || campo->date() == kSemData) return std::nullopt;
  return campo->date();
}

void SetData(QCheckBox* marca, QDateEdit* campo, const std::optional<QDate>& data) {
  marca->setChecked(data.has_value());
  campo->setDate(data.value_or(kSemData));
}

// The stored UTC time as the user's local time; other text is shown as is.
QString DataLocal(const QString& utc) {
  // Whole seconds; newer entries carry milliseconds after them.
  const QDateTime lido = QDateTime::fromString(utc.left(19), QStringLiteral("yyyy-MM-dd HH:mm:ss"));
  if (!lido.isValid()) return utc;
  return QDateTime(lido.date(), lido.time(), Qt::UTC)
      .toLocalTime()
      .toString(QStringLiteral("dd/MM/yyyy HH:mm:ss"));
}

struct LinhaLog {
  QString data, tipo, operacao, identificador, mensagem;
  int perfil = 0;
};
}  // namespace

TfrmLog::TfrmLog(const QSqlDatabase& erp, LogStore& log, QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                          Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint),
      erp_(erp),
      log_(log) {
  setObjectName(QStringLiteral("pfLog"));
  setWindowTitle(QStringLiteral("Log de Atualizações"));

  cbTipoLog = new QComboBox(this);
  cbTipoLog->setObjectName(QStringLiteral("cbTipoLog"));
  cbTipoLog->addItem(QStringLiteral("Todos"), QStringLiteral("*"));
  cbTipoLog->addItem(QStringLiteral("Informativo"), QStringLiteral("I"));
  cbTipoLog->addItem(QStringLiteral("Erro"), QStringLiteral("E"));
  cbTipoLog->setCurrentIndex(0);
  ckDataIni = new QCheckBox(QStringLiteral("Data De"), this);
  deDataIni = CampoData(this);
  deDataIni->setObjectName(QStringLiteral("deDataIni"));
  Vincular(ckDataIni, deDataIni);
  ckDataFim = new QCheckBox(QStringLiteral("até"), this);
  deDataFim = CampoData(this);
  deDataFim->setObjectName(QStringLiteral("deDataFim"));
  Vincular(ckDataFim, deDataFim);
  btPesquisarLog = new QPushButton(QStringLiteral("Pesquisar"), this);
  btPesquisarLog->setObjectName(QStringLiteral("btPesquisarLog"));
  btPesquisarLog->setAutoDefault(false);
  connect(btPesquisarLog, &QPushButton::clicked, this, &TfrmLog::btPesquisarLogClick);

  modelo_ = new QStandardItemModel(0, colTotal, this);
  for (int c = 0; c < colTotal; ++c)
    modelo_->setHeaderData(c, Qt::Horizontal, QString::fromUtf8(kColunas[c].titulo));
  dbgLog = new QTableView(this);
  dbgLog->setObjectName(QStringLiteral("dbgLog"));
  dbgLog->setModel(modelo_);
  dbgLog->setEditTriggers(QAbstractItemView::NoEditTriggers);
  dbgLog->setSelectionBehavior(QAbstractItemView::SelectRows);
  dbgLog->setWordWrap(false);
  dbgLog->verticalHeader()->setVisible(false);
  dbgLog->verticalHeader()->setMinimumSectionSize(1);
  dbgLog->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
  dbgLog->verticalHeader()->setDefaultSectionSize(kAlturaLinha);
  for (int c = 0; c < colTotal; ++c) dbgLog->setColumnWidth(c, kColunas[c].largura);

  auto* filtros = new QHBoxLayout;
  filtros->addWidget(new QLabel(QStringLiteral("Tipo"), this));
  filtros->addWidget(cbTipoLog);
  filtros->addSpacing(8);
  filtros->addWidget(ckDataIni);
  filtros->addWidget(deDataIni);
  filtros->addWidget(ckDataFim);
  filtros->addWidget(deDataFim);
  filtros->addSpacing(8);
  filtros->addWidget(btPesquisarLog);
  filtros->addStretch(1);
  auto* janela = new QVBoxLayout(this);
  janela->setContentsMargins(6, 6, 6, 6);
  janela->addLayout(filtros);
  janela->addWidget(dbgLog, 1);
  // 728 x 318, or more where the system's default font needs it.
  setFixedSize(QSize(728, 318).expandedTo(minimumSizeHint()));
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

void TfrmLog::FecharConsulta() {
  modelo_->removeRows(0, modelo_->rowCount());
}

void TfrmLog::btPesquisarLogClick() {
  FecharConsulta();
  const TConsultaLog consulta =
      MontarConsultaLog(perfil_, cbTipoLog->currentData().toString(), DataIni(), DataFim());

  std::vector<LinhaLog> linhas;
  try {
    if (!log_.IsOpen()) log_.Open();  // its error handler writes the text log
  } catch (const std::exception& e) {
    ShowMessageBox(MessageOf(e), kCaptionErro);
    return;
  }
  {
    QSqlQuery q(log_.Connection());
    q.setForwardOnly(true);
    bool ok = q.prepare(consulta.Texto());
    if (ok) {
      for (const auto& [nome, valor] : consulta.Binds) q.bindValue(nome, valor);
      ok = q.exec();
    }
    if (!ok) {
      // The store's error handler: the text log, then the message box.
      const QString mensagem = SqlErrorText(q.lastError());
      AddLogFile(ArquivoLogPedido(), QStringLiteral("fdConnSQLite: ") + mensagem);
      ShowMessageBox(mensagem, kCaptionErro);
      return;
    }
    while (q.next()) {
      LinhaLog linha;
      linha.data = q.value(QStringLiteral("data")).toString();
      linha.perfil = q.value(QStringLiteral("perfil")).toInt();
      linha.tipo = q.value(QStringLiteral("tipo")).toString();
      linha.operacao = q.value(QStringLiteral("operacao")).toString();
      linha.identificador = q.value(QStringLiteral("identificador")).toString();
      linha.mensagem = q.value(QStringLiteral("mensagem")).toString().left(kTamanhoMensagem);
      linhas.push_back(std::move(linha));
    }
  }

  // The profile's description, read from the ERP once per profile of the
  // result rather than once per row.
  std::map<int, QString> descricoes;
  try {
    for (const LinhaLog& linha : linhas) {
      if (descricoes.count(linha.perfil)) continue;
      QSqlQuery q = ExecSql(erp_,
                            QStringLiteral("SELECT * FROM e_perfil_integracao p") + "\n" +
                                QStringLiteral("where p.id_pi = :perfil"),
                            {{QStringLiteral(":perfil"), linha.perfil}});
      descricoes[linha.perfil] =
          q.next() ? q.value(QStringLiteral("descricao_pi")).toString().left(kTamanhoPerfil)
                   : QString();
    }
  } catch (const std::exception& e) {
    ShowMessageBox(MessageOf(e), kCaptionErro);
    return;
  }

  modelo_->setRowCount(static_cast<int>(linhas.size()));
  for (int r = 0; r < static_cast<int>(linhas.size()); ++r) {
    const LinhaLog& linha = linhas[static_cast<size_t>(r)];
    const QString valores[colTotal] = {
        DataLocal(linha.data), descricoes[linha.perfil], linha.tipo,
        linha.operacao,        linha.identificador,      linha.mensagem};
    const bool erro = linha.tipo == QLatin1String("E");
    for (int c = 0; c < colTotal; ++c) {
      auto* item = new QStandardItem(valores[c]);
      item->setEditable(false);
      if (erro) item->setBackground(kCorErro);
      modelo_->setItem(r, c, item);
    }
  }
}

void TfrmLog::showEvent(QShowEvent* event) {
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
