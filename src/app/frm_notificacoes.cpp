/*
 * Builds the notification popup: a coloured bar with the caption and a close button, over a body
 * with a bold title, a sunken rule and the message. ShowNotification recolours the window by kind,
 * places it, sets the texts, restarts the single-shot timer, shows the window and lets it paint at
 * once. The close button and the timer only hide the window, so one instance is reused for every
 * notification. The accessors read the colours and texts back from the palettes and labels that
 * ShowNotification set.
 */
#include "app/frm_notificacoes.h"

#include <QApplication>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QScreen>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

namespace norvik {
namespace {
// Used both as the window title and as the caption on the bar.
const QString kCaption = QStringLiteral("Norvik Monitor");
const QString kFonte = QStringLiteral("Segoe UI");

// The messages join their lines with CR, CR LF or LF CR, as the message
// boxes take them; a label breaks only on LF.
QString Linhas(QString texto) {
  // CR LF must become one LF before any lone CR is replaced: "a\r\nb" gives "a\nb", while
  // replacing CR first would give "a\n\nb", an empty line between them. LF CR is handled the same
  // way, then any CR left is a line break on its own.
  texto.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
  texto.replace(QStringLiteral("\n\r"), QStringLiteral("\n"));
  texto.replace('\r', '\n');
  return texto;
}

// Every text in the popup uses the one family; only the size and weight vary.
QFont Fonte(int pontos, bool negrito) {
  QFont font(kFonte, pontos);
  font.setBold(negrito);
  return font;
}
}  // namespace

TfrmNotificacoes::TfrmNotificacoes()
    : QWidget(nullptr, Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint) {
  setObjectName(QStringLiteral("frmNotificacoes"));
  setWindowTitle(kCaption);
  // Showing the popup leaves the focus in whatever window the user is working in.
  setAttribute(Qt::WA_ShowWithoutActivating);
  setFixedSize(kLargura, kAltura);
  // Without this the Window colour that Colorir puts in the palette would not be painted as the
  // background.
  setAutoFillBackground(true);

  pnTitulo = new QFrame(this);
  pnTitulo->setObjectName(QStringLiteral("pnTitulo"));
  pnTitulo->setFixedHeight(kAlturaTitulo);
  pnTitulo->setAutoFillBackground(true);
  lblCaption = new QLabel(kCaption, pnTitulo);
  lblCaption->setFont(Fonte(9, true));
  // The caption and the close button share this palette, so both draw white text on the bar's
  // colour.
  QPalette branco = lblCaption->palette();
  branco.setColor(QPalette::WindowText, Qt::white);
  lblCaption->setPalette(branco);
  btFechar = new QToolButton(pnTitulo);
  btFechar->setObjectName(QStringLiteral("btFechar"));
  btFechar->setText(QStringLiteral("X"));
  btFechar->setAutoRaise(true);  // flat
  btFechar->setFont(Fonte(9, true));
  btFechar->setPalette(branco);
  btFechar->setFocusPolicy(Qt::NoFocus);
  connect(btFechar, &QToolButton::clicked, this, &QWidget::hide);
  auto* barra = new QHBoxLayout(pnTitulo);
  barra->setContentsMargins(8, 0, 2, 0);
  barra->addWidget(lblCaption, 1);
  barra->addWidget(btFechar);

  lblTitulo = new QLabel(this);
  lblTitulo->setObjectName(QStringLiteral("lblTitulo"));
  lblTitulo->setFont(Fonte(10, true));
  lblTitulo->setAlignment(Qt::AlignCenter);
  lblTitulo->setWordWrap(true);
  lblTitulo->setTextFormat(Qt::PlainText);  // a profile's name is shown as written
  Bevel1 = new QFrame(this);
  Bevel1->setFrameShape(QFrame::HLine);
  Bevel1->setFrameShadow(QFrame::Sunken);
  lblMensagem = new QLabel(this);
  lblMensagem->setObjectName(QStringLiteral("lblMensagem"));
  lblMensagem->setFont(Fonte(9, false));
  lblMensagem->setAlignment(Qt::AlignCenter);
  lblMensagem->setWordWrap(true);
  lblMensagem->setTextFormat(Qt::PlainText);

  auto* corpo = new QVBoxLayout;
  corpo->setContentsMargins(8, 4, 8, 6);
  corpo->addWidget(lblTitulo);
  corpo->addWidget(Bevel1);
  // The message takes whatever height the title and the rule leave.
  corpo->addWidget(lblMensagem, 1);
  auto* janela = new QVBoxLayout(this);
  janela->setContentsMargins(0, 0, 0, 0);
  janela->setSpacing(0);
  janela->addWidget(pnTitulo);
  janela->addLayout(corpo, 1);

  NotificationTimer = new QTimer(this);
  NotificationTimer->setSingleShot(true);
  connect(NotificationTimer, &QTimer::timeout, this, &QWidget::hide);

  const QPalette sistema = QApplication::palette();
  // Starts in the same colours tnMensagem sets, so a first notification of another kind still has
  // colours.
  Colorir(sistema.color(QPalette::Disabled, QPalette::Text), sistema.color(QPalette::Button));
}

// Only the Window role of the bar and of the window changes; the labels keep their own text
// colours.
void TfrmNotificacoes::Colorir(const QColor& titulo, const QColor& fundo) {
  QPalette barra = pnTitulo->palette();
  barra.setColor(QPalette::Window, titulo);
  pnTitulo->setPalette(barra);
  QPalette janela = palette();
  janela.setColor(QPalette::Window, fundo);
  setPalette(janela);
}

void TfrmNotificacoes::ShowNotification(const QString& ATitle, const QString& AMessage,
                                        int ADisplayTime, TTipoNotificacao ATipo) {
  const QPalette sistema = QApplication::palette();
  switch (ATipo) {
    case tnMensagem:
      Colorir(sistema.color(QPalette::Disabled, QPalette::Text), sistema.color(QPalette::Button));
      break;
    case tnErro:
      Colorir(QColor(235, 44, 16), QColor(251, 197, 189));
      break;
  }

  // Bottom-right corner of the primary screen's work area (the area the
  // taskbar and docks leave free), which need not start at the origin.
  if (const QScreen* tela = QGuiApplication::primaryScreen()) {
    const QRect area = tela->availableGeometry();
    // With a work area at (0, 0) sized 1920 x 1040, the window goes to x = 1920 - 382 - 10 = 1528
    // and y = 1040 - 148 - 10 = 882.
    move(area.x() + area.width() - width() - kMargem,
         area.y() + area.height() - height() - kMargem);
  }

  lblTitulo->setText(ATitle);
  lblMensagem->setText(Linhas(AMessage));
  // start() on a running timer restarts it, so a notification shown before the previous one ran
  // out gets its full ADisplayTime.
  NotificationTimer->setInterval(ADisplayTime);
  NotificationTimer->start();

  show();
  // Paint now rather than when the caller returns to the event loop.
  QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
}

QColor TfrmNotificacoes::CorTitulo() const {
  return pnTitulo->palette().color(QPalette::Window);
}

QColor TfrmNotificacoes::CorFundo() const {
  return palette().color(QPalette::Window);
}

QString TfrmNotificacoes::Titulo() const {
  return lblTitulo->text();
}

QString TfrmNotificacoes::Mensagem() const {
  return lblMensagem->text();
}

}  // namespace norvik
