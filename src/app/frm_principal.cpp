#include "app/frm_principal.h"

#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QScreen>
#include <QShowEvent>
#include <QSignalBlocker>
#include <QVBoxLayout>

#include "app/frm_log.h"
#include "common/error.h"
#include "erp/staging.h"
#include "integration/integracao.h"
#include "platform/message_box.h"

namespace norvik {
namespace {
const QString kTodos = QStringLiteral("*");

QLabel* Contador(QWidget* parent, const char* nome) {
  auto* label = new QLabel(QStringLiteral("0"), parent);
  label->setObjectName(QString::fromLatin1(nome));
  label->setMinimumWidth(40);
  return label;
}
}  // namespace

TfrmPrincipal::TfrmPrincipal(const QSqlDatabase& erp, LogStore& log, const QString& versao,
                             const QString& arquivoLog, QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                          Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint),
      erp_(erp),
      versao_(versao),
      FIntegracao(std::make_unique<TIntegracao>()) {
  FIntegracao->FConnection = erp;
  FIntegracao->FLogFile = arquivoLog;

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
  const std::pair<const char*, QLabel*> linhas[] = {
      {"Total de Perfis:", lblPerfils},
      {"Pedidos Aguardando Faturamento:", lblAguardandoFaturamento},
      {"Pedidos Aguardando Autorização de Envio de NFe:", lblAguardandoAutorizacaoNfe},
      {"Pedidos Aguardando Envio de NFe:", lblAguarandoEnvioNfe},
      {"Pedidos Importados com Erro:", lblImportadosErro},
      {"Pedidos Prontos aguardando impressão da etiqueta:", lblEtiqNaoImpressa},
      {"Pedidos Aguardando Download das Etiquetas:", lblAguardandoEtiquetas},
  };
  int linha = 1;
  for (const auto& [titulo, contador] : linhas) {
    grade->addWidget(new QLabel(QString::fromUtf8(titulo), grupo), linha, 0);
    grade->addWidget(contador, linha, 1);
    ++linha;
  }
  grade->setColumnStretch(1, 1);

  btAtualizar = new QPushButton(QStringLiteral("Atualizar"), this);
  btAtualizar->setObjectName(QStringLiteral("btAtualizar"));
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
  auto* janela = new QHBoxLayout(this);
  janela->setContentsMargins(6, 2, 6, 4);
  janela->addWidget(grupo, 1);
  janela->addLayout(botoes);

  pfLog = new TfrmLog(erp, log, this);
  // 667 x 192, or more where the system's default font needs it: no caption
  // is clipped.
  setFixedSize(QSize(667, 192).expandedTo(minimumSizeHint()));

  connect(cbPerfilIntegracao, &QComboBox::currentIndexChanged, this,
          &TfrmPrincipal::AtualizarTotais);
  connect(btAtualizar, &QPushButton::clicked, this, &TfrmPrincipal::AtualizarTotais);
  connect(btLog, &QPushButton::clicked, this, &TfrmPrincipal::btLogClick);
}

TfrmPrincipal::~TfrmPrincipal() = default;

void TfrmPrincipal::showEvent(QShowEvent* event) {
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
  PreencherPerfis();
  lblVersao->setText(versao_);
  {
    const QSignalBlocker bloqueio(cbPerfilIntegracao);
    cbPerfilIntegracao->setCurrentIndex(0);
  }
  AtualizarTotais();
}

void TfrmPrincipal::PreencherPerfis() {
  const QSignalBlocker bloqueio(cbPerfilIntegracao);
  cbPerfilIntegracao->clear();
  cbPerfilIntegracao->addItem(QStringLiteral("Todos"), kTodos);
  try {
    for (const TPerfilAtivo& perfil : PerfisAtivos(erp_, std::nullopt, TOrdemPerfis::Descricao))
      cbPerfilIntegracao->addItem(perfil.Descricao, QString::number(perfil.Id));
  } catch (const std::exception& e) {
    ShowMessageBox(MessageOf(e), QStringLiteral("NorvikMonitor"));
  }
}

QString TfrmPrincipal::PerfilSelecionado() const {
  const QVariant valor = cbPerfilIntegracao->currentData();
  return valor.isValid() ? valor.toString() : kTodos;
}

void TfrmPrincipal::AtualizarTotais() {
  const QString perfil = PerfilSelecionado();
  const int id = perfil == kTodos ? 0 : perfil.toInt();
  // The totals never raise: their failure goes to the engine's text log.
  const TTotaisPedidos totais = FIntegracao->TotalizarPedidos(erp_, id, false);
  lblPerfils->setNum(totais.NumPerfis);
  lblAguardandoFaturamento->setNum(totais.QtdeNaoFaturados);
  lblAguardandoAutorizacaoNfe->setNum(totais.QtdeAguardandoAutorizEnvioNFe);
  lblAguarandoEnvioNfe->setNum(totais.QtdeAguardandoEnvioNFe);
  lblImportadosErro->setNum(totais.QtdeImportadosErro);
  lblEtiqNaoImpressa->setNum(totais.EtiqNaoImpressa);
  lblAguardandoEtiquetas->setNum(totais.QtdeAguardandoEtiq);
}

void TfrmPrincipal::btLogClick() {
  pfLog->FecharConsulta();
  pfLog->SetPerfil(PerfilSelecionado());
  pfLog->exec();
}

}  // namespace norvik
