/*
 * Shows the main window: counts of orders read from the ERP for the chosen profile, a table of
 * each profile's marketplace token state, and the Atualizar and Log buttons; it owns the log
 * browser pfLog. Each show that the program itself asks for centres the window, reloads the
 * profiles (keeping any failure) and refreshes the totals. AtualizarTotais also refreshes the
 * log-problem label and the token table, so a profile change and the Atualizar button both refresh
 * everything. A click on a counter, caught by the event filter, presets the browser's filters for
 * that count and opens it with a search; the Log button opens it with an empty grid.
 */
#include "app/frm_principal.h"

#include <QComboBox>
#include <QDateTime>
#include <QGridLayout>
#include <QGroupBox>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPushButton>
#include <QScreen>
#include <QShowEvent>
#include <QSignalBlocker>
#include <QTableWidget>
#include <QVBoxLayout>

#include "app/frm_log.h"
#include "app/totais_pedidos.h"
#include "common/error.h"
#include "erp/staging.h"
#include "log/estado_log.h"
#include "log/estado_tokens.h"
#include "log/text_log.h"

namespace norvik {
namespace {
const QString kTodos = QStringLiteral("*");

// Put in every counter when the totals can't be read, so no number from an earlier read stays on
// screen.
const QString kSemValor = QStringLiteral("-");

// The pointing-hand cursor and the tip are there because the constructor installs the event filter
// that turns a click on a counter into a log search.
QLabel* Contador(QWidget* parent, const char* nome) {
  auto* label = new QLabel(QStringLiteral("0"), parent);
  label->setObjectName(QString::fromLatin1(nome));
  label->setMinimumWidth(40);
  label->setCursor(Qt::PointingHandCursor);
  label->setToolTip(QStringLiteral("Clique para ver as entradas do log"));
  return label;
}

QString Momento(const QDateTime& momento) {
  return momento.toLocalTime().toString(QStringLiteral("dd/MM/yyyy HH:mm:ss"));
}

// What the main window says of one profile's access to its marketplace.
QString TextoAcesso(const std::optional<TEstadoToken>& estado, const QDateTime& agora) {
  // The cases are tried in order: an error wins even when a token time is known. For a token
  // obtained at 10:00 that expires at 11:00, with agora at 11:05, the expired text is chosen.
  if (!estado) return QStringLiteral("Nenhum token obtido desde o início do programa");
  if (!estado->Erro.isEmpty())
    return QStringLiteral("Falha ao obter o token em %1: %2")
        .arg(Momento(estado->DataErro), estado->Erro);
  if (!estado->Expira.isValid())
    return QStringLiteral("Token obtido em %1").arg(Momento(estado->Obtido));
  if (estado->Expira <= agora)
    return QStringLiteral("Token obtido em %1 expirou em %2; um novo é pedido no próximo uso")
        .arg(Momento(estado->Obtido), Momento(estado->Expira));
  return QStringLiteral("Token obtido em %1, válido até %2")
      .arg(Momento(estado->Obtido), Momento(estado->Expira));
}
}  // namespace

TfrmPrincipal::TfrmPrincipal(const QSqlDatabase& erp, LogStore& log, const QString& versao,
                             const QString& arquivoLog, QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                          Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint),
      erp_(erp),
      versao_(versao),
      arquivoLog_(arquivoLog) {
  setObjectName(QStringLiteral("frmPrincipal"));
  setWindowTitle(QStringLiteral("Principal"));

  auto* grupo = new QGroupBox(QStringLiteral("Totalizações "), this);
  cbPerfilIntegracao = new QComboBox(grupo);
  cbPerfilIntegracao->setObjectName(QStringLiteral("cbPerfilIntegracao"));
  cbPerfilIntegracao->setMinimumWidth(260);
  lblPerfils = Contador(grupo, "lblPerfils");
  lblAguardandoFaturamento = Contador(grupo, "lblAguardandoFaturamento");
  lblAguardandoAutorizacaoNfe = Contador(grupo, "lblAguardandoAutorizacaoNfe");
  lblAguarandoEnvioNfe = Contador(grupo, "lblAguarandoEnvioNfe");
  lblImportadosErro = Contador(grupo, "lblImportadosErro");
  lblEtiqNaoImpressa = Contador(grupo, "lblEtiqNaoImpressa");
  lblAguardandoEtiquetas = Contador(grupo, "lblAguardandoEtiquetas");

  auto* grade = new QGridLayout(grupo);
  grade->setVerticalSpacing(1);
  grade->setContentsMargins(8, 4, 8, 4);
  grade->addWidget(new QLabel(QStringLiteral("Perfil"), grupo), 0, 0);
  grade->addWidget(cbPerfilIntegracao, 0, 1, Qt::AlignLeft);
  // Each caption with its counter; the loop below puts them from grid row 2, after the profile row
  // 0 and the error row 1.
  const std::pair<const char*, QLabel*> linhas[] = {
      {"Total de Perfis:", lblPerfils},
      {"Pedidos Aguardando Faturamento:", lblAguardandoFaturamento},
      {"Pedidos Aguardando Autorização de Envio de NFe:", lblAguardandoAutorizacaoNfe},
      {"Pedidos Aguardando Envio de NFe:", lblAguarandoEnvioNfe},
      {"Pedidos Importados com Erro:", lblImportadosErro},
      {"Pedidos Prontos aguardando impressão da etiqueta:", lblEtiqNaoImpressa},
      {"Pedidos Aguardando Download das Etiquetas:", lblAguardandoEtiquetas},
  };
  lblErroTotais = new QLabel(grupo);
  lblErroTotais->setObjectName(QStringLiteral("lblErroTotais"));
  lblErroTotais->setWordWrap(true);
  lblErroTotais->setTextInteractionFlags(Qt::TextSelectableByMouse);
  lblErroTotais->setStyleSheet(QStringLiteral("color: rgb(180, 20, 0); font-weight: bold"));
  lblErroTotais->hide();
  grade->addWidget(lblErroTotais, 1, 0, 1, 2);
  // The monitor's own logs that can't be written (a full disk), while it lasts.
  lblErroLog = new QLabel(this);
  lblErroLog->setObjectName(QStringLiteral("lblErroLog"));
  lblErroLog->setWordWrap(true);
  lblErroLog->setTextInteractionFlags(Qt::TextSelectableByMouse);
  // The log problem is shown in the same style as a totals failure.
  lblErroLog->setStyleSheet(lblErroTotais->styleSheet());
  lblErroLog->hide();
  int linha = 2;
  for (const auto& [titulo, contador] : linhas) {
    grade->addWidget(new QLabel(QString::fromUtf8(titulo), grupo), linha, 0);
    grade->addWidget(contador, linha, 1);
    // Routes the counter's mouse events to eventFilter.
    contador->installEventFilter(this);
    ++linha;
  }
  grade->setColumnStretch(1, 1);

  tbTokens = new QTableWidget(0, 2, this);
  tbTokens->setObjectName(QStringLiteral("tbTokens"));
  tbTokens->setHorizontalHeaderLabels({QStringLiteral("Perfil"),
                                       QStringLiteral("Acesso ao marketplace")});
  tbTokens->setEditTriggers(QAbstractItemView::NoEditTriggers);
  tbTokens->verticalHeader()->setVisible(false);
  tbTokens->horizontalHeader()->setStretchLastSection(true);
  tbTokens->setColumnWidth(0, 180);
  tbTokens->setWordWrap(false);

  btAtualizar = new QPushButton(QStringLiteral("Atualizar"), this);
  btAtualizar->setObjectName(QStringLiteral("btAtualizar"));
  // In a QDialog an auto-default button becomes the default one and Enter would press it.
  btAtualizar->setAutoDefault(false);
  btLog = new QPushButton(QStringLiteral("Log"), this);
  btLog->setObjectName(QStringLiteral("btLog"));
  btLog->setAutoDefault(false);
  lblVersao = new QLabel(this);
  lblVersao->setObjectName(QStringLiteral("lblVersao"));

  auto* rodape = new QHBoxLayout;
  rodape->addStretch(1);
  rodape->addWidget(new QLabel(QStringLiteral("Ver.:"), this));
  rodape->addWidget(lblVersao);
  auto* botoes = new QVBoxLayout;
  botoes->addWidget(btAtualizar);
  botoes->addWidget(btLog);
  botoes->addStretch(1);
  botoes->addLayout(rodape);
  auto* topo = new QHBoxLayout;
  topo->addWidget(grupo, 1);
  topo->addLayout(botoes);
  auto* janela = new QVBoxLayout(this);
  janela->setContentsMargins(6, 2, 6, 4);
  janela->addLayout(topo);
  janela->addWidget(lblErroLog);
  janela->addWidget(tbTokens, 1);

  pfLog = new TfrmLog(erp, log, this);
  // At least 667 x 192 and what the system's default font needs (no caption
  // is clipped), with room for the access of a few profiles; resizable.
  setMinimumSize(QSize(667, 192).expandedTo(minimumSizeHint()));
  resize(QSize(760, 380).expandedTo(minimumSizeHint()));

  // FormShow blocks this signal while it resets the index, so a show reads the totals once.
  connect(cbPerfilIntegracao, &QComboBox::currentIndexChanged, this,
          &TfrmPrincipal::AtualizarTotais);
  connect(btAtualizar, &QPushButton::clicked, this, &TfrmPrincipal::AtualizarTotais);
  connect(btLog, &QPushButton::clicked, this, &TfrmPrincipal::btLogClick);
}

TfrmPrincipal::~TfrmPrincipal() = default;

bool TfrmPrincipal::eventFilter(QObject* objeto, QEvent* evento) {
  // The counters are the only objects this window installs the filter on; a left release on one
  // opens its entries and the event goes no further.
  if (evento->type() == QEvent::MouseButtonRelease &&
      static_cast<QMouseEvent*>(evento)->button() == Qt::LeftButton) {
    if (const auto* contador = qobject_cast<QLabel*>(objeto)) {
      VerEntradas(contador);
      return true;
    }
  }
  return QDialog::eventFilter(objeto, evento);
}

void TfrmPrincipal::showEvent(QShowEvent* event) {
  // Spontaneous shows come from the window system, such as restoring the window; only shows the
  // program asks for re-centre it and reload the data.
  if (!event->spontaneous()) {
    if (const QScreen* tela = QGuiApplication::primaryScreen()) {
      QRect janela = frameGeometry();
      janela.moveCenter(tela->availableGeometry().center());
      move(janela.topLeft());
    }
    FormShow();
  }
  QDialog::showEvent(event);
}

void TfrmPrincipal::FormShow() {
  // Kept so each later AtualizarTotais reports the failure instead of querying with an incomplete
  // profile list.
  erroPerfis_ = PreencherPerfis();
  lblVersao->setText(versao_);
  {
    const QSignalBlocker bloqueio(cbPerfilIntegracao);
    cbPerfilIntegracao->setCurrentIndex(0);
  }
  AtualizarTotais();
}

QString TfrmPrincipal::PreencherPerfis() {
  // clear and addItem change the current index; without the blocker each would run
  // AtualizarTotais.
  const QSignalBlocker bloqueio(cbPerfilIntegracao);
  cbPerfilIntegracao->clear();
  cbPerfilIntegracao->addItem(QStringLiteral("Todos"), kTodos);
  std::vector<std::pair<int, QString>> perfis;
  QString falha;
  try {
    if (!erp_.isOpen())
      throw Erro(QStringLiteral("A conexão com o banco de dados do ERP não está aberta."));
    for (const TPerfilAtivo& perfil : PerfisAtivos(erp_, std::nullopt, TOrdemPerfis::Descricao)) {
      cbPerfilIntegracao->addItem(perfil.Descricao, QString::number(perfil.Id));
      perfis.emplace_back(perfil.Id, perfil.Descricao);
    }
  } catch (const std::exception& e) {
    falha = MessageOf(e);
  }
  // The browser gets the same profiles as the combo, including those read before a failure, or
  // none.
  pfLog->SetPerfis(perfis);
  return falha;
}

QString TfrmPrincipal::PerfilSelecionado() const {
  const QVariant valor = cbPerfilIntegracao->currentData();
  // Before the first fill the combo is empty and has no current data; that counts as every
  // profile.
  return valor.isValid() ? valor.toString() : kTodos;
}

void TfrmPrincipal::MostrarFalha(const QString& falha) {
  lblErroTotais->setVisible(!falha.isEmpty());
  lblErroTotais->setText(falha);
}

void TfrmPrincipal::AtualizarTotais() {
  const QString perfil = PerfilSelecionado();
  // Every profile is asked for as id 0; any other value is the profile id the combo holds as text.
  const int id = perfil == kTodos ? 0 : perfil.toInt();
  QLabel* const contadores[] = {lblPerfils,         lblAguardandoFaturamento,
                                lblAguardandoAutorizacaoNfe, lblAguarandoEnvioNfe,
                                lblImportadosErro,  lblEtiqNaoImpressa,
                                lblAguardandoEtiquetas};
  try {
    // A failed profile read goes through the catch below: the counters show "-", the reason is
    // shown and logged.
    if (!erroPerfis_.isEmpty()) throw Erro(erroPerfis_);
    const TTotaisPedidos totais = LerTotaisPedidos(erp_, id);
    lblPerfils->setNum(totais.NumPerfis);
    lblAguardandoFaturamento->setNum(totais.QtdeNaoFaturados);
    lblAguardandoAutorizacaoNfe->setNum(totais.QtdeAguardandoAutorizEnvioNFe);
    lblAguarandoEnvioNfe->setNum(totais.QtdeAguardandoEnvioNFe);
    lblImportadosErro->setNum(totais.QtdeImportadosErro);
    lblEtiqNaoImpressa->setNum(totais.EtiqNaoImpressa);
    lblAguardandoEtiquetas->setNum(totais.QtdeAguardandoEtiq);
    MostrarFalha({});
  } catch (const std::exception& e) {
    QString motivo = MessageOf(e);
    // When the connection is closed, the error from opening it at start, held in erroConexao_, is
    // added to the reason.
    if (!erp_.isOpen() && !erroConexao_.isEmpty())
      motivo += QStringLiteral(" Ao iniciar: ") + erroConexao_;
    for (QLabel* contador : contadores) contador->setText(kSemValor);
    MostrarFalha(QStringLiteral("Não foi possível ler as totalizações: ") + motivo);
    // Each failed refresh adds a line to the text log file, so repeated clicks on Atualizar add
    // one line each.
    AddLogFile(arquivoLog_, QStringLiteral("Totalizar Pedidos: ") + motivo);
  }
  // Checked after the totals whether or not they were read.
  const QString logs = ProblemaLogs();
  lblErroLog->setVisible(!logs.isEmpty());
  lblErroLog->setText(logs);
  AtualizarTokens();
}

void TfrmPrincipal::AtualizarTokens() {
  std::vector<std::pair<int, QString>> perfis;
  for (int i = 1; i < cbPerfilIntegracao->count(); ++i) {
    const QString valor = cbPerfilIntegracao->itemData(i).toString();
    if (PerfilSelecionado() == kTodos || valor == PerfilSelecionado())
      perfis.emplace_back(valor.toInt(), cbPerfilIntegracao->itemText(i));
  }
  // Expiry is compared against the current time in UTC; Momento shows both in local time.
  const QDateTime agora = QDateTime::currentDateTimeUtc();
  // Rows past the new count are dropped; setItem replaces the items of the rows that stay.
  tbTokens->setRowCount(static_cast<int>(perfis.size()));
  for (int r = 0; r < static_cast<int>(perfis.size()); ++r) {
    const std::optional<TEstadoToken> estado = RegistroTokens().Estado(perfis[r].first);
    auto* nome = new QTableWidgetItem(perfis[r].second);
    auto* acesso = new QTableWidgetItem(TextoAcesso(estado, agora));
    acesso->setToolTip(acesso->text());
    // A token that ran out between passes is asked for again on its next
    // use; only a failed request says the access is broken.
    const bool falha = estado && !estado->Erro.isEmpty();
    if (falha) {
      nome->setBackground(TfrmLog::kCorErro);
      acesso->setBackground(TfrmLog::kCorErro);
    }
    tbTokens->setItem(r, 0, nome);
    tbTokens->setItem(r, 1, acesso);
  }
}

// The search starts before exec, so the grid fills as soon as the first page is read; exec returns
// only when the browser is closed.
void TfrmPrincipal::AbrirLog() {
  pfLog->SetPerfil(PerfilSelecionado());
  pfLog->btPesquisarLogClick();
  pfLog->exec();
}

void TfrmPrincipal::btLogClick() {
  // Opens the browser with an empty grid and no search; only the profile is set, and the browser's
  // other filters keep their last values.
  pfLog->FecharConsulta();
  pfLog->SetPerfil(PerfilSelecionado());
  pfLog->exec();
}

void TfrmPrincipal::VerEntradas(const QLabel* contador) {
  // The kind of work behind each count.
  struct Destino {
    const QLabel* contador;
    const char* tipo;
    const char* grupo;
  };
  const Destino destinos[] = {
      {lblPerfils, "*", ""},
      {lblAguardandoFaturamento, "*", "Pedidos"},
      {lblAguardandoAutorizacaoNfe, "*", "NFe"},
      {lblAguarandoEnvioNfe, "*", "NFe"},
      {lblImportadosErro, "E", "Pedidos"},
      {lblEtiqNaoImpressa, "*", "Envio e etiquetas"},
      {lblAguardandoEtiquetas, "*", "Envio e etiquetas"},
  };
  // Clicking lblImportadosErro, for example, opens the log with type "E" and the "Pedidos" group,
  // no dates and no text, for the profile chosen in the combo.
  for (const Destino& destino : destinos) {
    // A label missing from the table matches nothing, and the click does nothing.
    if (destino.contador != contador) continue;
    pfLog->SetTipo(QString::fromLatin1(destino.tipo));
    pfLog->SetGrupoOperacoes(QString::fromUtf8(destino.grupo));
    pfLog->SetDataIni(std::nullopt);
    pfLog->SetDataFim(std::nullopt);
    pfLog->edTextoLog->clear();
    AbrirLog();
    return;
  }
}

}  // namespace norvik
