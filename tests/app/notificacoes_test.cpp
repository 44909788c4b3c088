#include <gtest/gtest.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QFrame>
#include <QLabel>
#include <QScreen>
#include <QTimer>
#include <QToolButton>
#include <functional>

#include "app/frm_notificacoes.h"
#include "app/notificacao_timer.h"
#include "log/notificacoes.h"
#include "platform/main_thread.h"
#include "support/espera.h"

using namespace norvik;

namespace {
// Processes events until the condition holds; false after the deadline.
bool EsperarAte(const std::function<bool()>& condicao) {
  return test::EsperarAte(condicao, std::chrono::seconds(10), test::Esperando::ServindoEventos);
}

struct Cores {
  QColor titulo, fundo;
};
// The system's grey-text and button-face colours.
Cores Neutras() {
  const QPalette sistema = QApplication::palette();
  return {sistema.color(QPalette::Disabled, QPalette::Text), sistema.color(QPalette::Button)};
}
const Cores kErro{QColor(235, 44, 16), QColor(251, 197, 189)};

TEST(Popup, IsABorderlessTopmostToolWindowInTheWorkAreaCorner) {
  TfrmNotificacoes popup;
  EXPECT_EQ(popup.windowTitle(), "Norvik Monitor");
  const Qt::WindowFlags flags = popup.windowFlags();
  EXPECT_TRUE(flags.testFlag(Qt::FramelessWindowHint));
  EXPECT_TRUE(flags.testFlag(Qt::WindowStaysOnTopHint));
  EXPECT_EQ(flags & Qt::WindowType_Mask, Qt::Tool);  // no taskbar entry
  EXPECT_TRUE(popup.testAttribute(Qt::WA_ShowWithoutActivating));
  EXPECT_FALSE(popup.isVisible());

  popup.ShowNotification("Loja Centro", "- Pedidos importados com erro: 2", 60000, tnMensagem);
  EXPECT_TRUE(popup.isVisible());
  EXPECT_EQ(popup.size(), QSize(382, 148));
  EXPECT_EQ(popup.pnTitulo->height(), 26);
  EXPECT_EQ(popup.lblCaption->text(), "Norvik Monitor");
  EXPECT_TRUE(popup.lblCaption->font().bold());
  EXPECT_TRUE(popup.lblTitulo->wordWrap());
  EXPECT_TRUE(popup.lblMensagem->wordWrap());
  EXPECT_EQ(popup.Titulo(), "Loja Centro");
  EXPECT_EQ(popup.Mensagem(), "- Pedidos importados com erro: 2");
  const QRect area = QGuiApplication::primaryScreen()->availableGeometry();
  EXPECT_EQ(popup.pos(),
            QPoint(area.x() + area.width() - 382 - 10, area.y() + area.height() - 148 - 10));
  EXPECT_TRUE(popup.NotificationTimer->isActive());
  EXPECT_EQ(popup.NotificationTimer->interval(), 60000);
}

TEST(Popup, ColoursFollowTheKindOfEachNotification) {
  TfrmNotificacoes popup;
  struct Case {
    const char* name;
    TTipoNotificacao tipo;
    Cores esperadas;
  };
  // In order: each step starts from the colours the previous one left.
  const Case cases[] = {
      {"an error", tnErro, kErro},
      {"a message after an error: neutral again", tnMensagem, Neutras()},
      {"an error again", tnErro, kErro},
      {"an unknown kind keeps the colours", static_cast<TTipoNotificacao>(7), kErro},
      {"a message", tnMensagem, Neutras()},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    popup.ShowNotification("t", "m", 60000, c.tipo);
    EXPECT_EQ(popup.CorTitulo(), c.esperadas.titulo);
    EXPECT_EQ(popup.CorFundo(), c.esperadas.fundo);
  }
  EXPECT_NE(Neutras().titulo, kErro.titulo);
}

TEST(Popup, ShowsEachLineOfTheMessageAsALine) {
  // The totals notification joins its lines with a lone CR; other messages
  // use CR LF or LF CR.
  for (const char* quebra : {"\r", "\r\n", "\n\r", "\n"}) {
    SCOPED_TRACE(QByteArray(quebra).toHex().toStdString());
    TfrmNotificacoes popup;
    const QString q = QString::fromLatin1(quebra);
    popup.ShowNotification("Loja", "- Um: 1" + q + "- Dois: 2" + q + "- Tres: 3", 60000,
                           tnMensagem);
    EXPECT_EQ(popup.Mensagem(), "- Um: 1\n- Dois: 2\n- Tres: 3");
    const QLabel* label = popup.lblMensagem;
    EXPECT_GE(label->heightForWidth(label->width()), 3 * label->fontMetrics().lineSpacing());
  }
}

TEST(Popup, HidesAfterTheDisplayTimeOrOnTheCloseButton) {
  TfrmNotificacoes popup;
  popup.ShowNotification("t", "m", 20, tnMensagem);
  ASSERT_TRUE(popup.isVisible());
  EXPECT_TRUE(EsperarAte([&] { return !popup.isVisible(); }));
  EXPECT_FALSE(popup.NotificationTimer->isActive());

  popup.ShowNotification("t", "m", 60000, tnErro);
  popup.btFechar->click();
  EXPECT_FALSE(popup.isVisible());
}

class NotificationTimer : public ::testing::Test {
 protected:
  TFilaNotificacao fila;
  void SetUp() override { SetFilaNotificacao(&fila); }
  void TearDown() override { SetFilaNotificacao(nullptr); }
};

TEST_F(NotificationTimer, StartsEnabledAndSwitchesOffOnAnEmptyQueue) {
  TNotificacaoTimer timer(fila);
  EXPECT_EQ(timer.Intervalo(), 10000);
  EXPECT_TRUE(timer.Ativo());
  timer.tmNotificacaoTimer();
  EXPECT_FALSE(timer.Ativo());
  EXPECT_EQ(timer.Popup(), nullptr);  // the popup is made on first use
}

TEST_F(NotificationTimer, DrainsOneNotificationPerInterval) {
  const int intervalo = 200;
  TNotificacaoTimer timer(fila, intervalo, 60);
  timer.tmNotificacaoTimer();  // idle
  ASSERT_FALSE(timer.Ativo());

  QElapsedTimer relogio;
  relogio.start();
  AdicionarNotificacao("A", "primeira", tnErro);
  // Shown at once, and the timer is running from now on.
  ASSERT_NE(timer.Popup(), nullptr);
  TfrmNotificacoes& popup = *timer.Popup();
  EXPECT_TRUE(popup.isVisible());
  EXPECT_EQ(popup.Titulo(), "A");
  EXPECT_EQ(popup.CorFundo(), kErro.fundo);
  EXPECT_TRUE(timer.Ativo());
  AdicionarNotificacao("B", "segunda", tnMensagem);
  AdicionarNotificacao("C", "terceira", tnMensagem);
  EXPECT_EQ(popup.Titulo(), "A");  // the later ones wait for their ticks
  EXPECT_EQ(fila.Tamanho(), 2u);

  // The k-th later one no sooner than k intervals after the first (a coarse
  // timer may fire up to 5% early); the tick after the last switches the
  // timer off. Counted from the first, not between neighbours: a repeating
  // timer keeps its schedule, so a tick delayed by a loaded machine is
  // followed by one that seems early.
  std::vector<qint64> exibidas{0};
  QString atual = "A";
  qint64 desligado = -1;
  ASSERT_TRUE(EsperarAte([&] {
    if (popup.Titulo() != atual) {
      atual = popup.Titulo();
      exibidas.push_back(relogio.elapsed());
      EXPECT_TRUE(popup.isVisible());
    }
    if (!timer.Ativo()) desligado = relogio.elapsed();
    return desligado >= 0;
  }));
  EXPECT_EQ(atual, "C");
  ASSERT_EQ(exibidas.size(), 3u);
  EXPECT_GE(exibidas[1] - exibidas[0], 1 * intervalo * 9 / 10);
  EXPECT_GE(exibidas[2] - exibidas[0], 2 * intervalo * 9 / 10);
  EXPECT_GE(desligado - exibidas[0], 3 * intervalo * 9 / 10);
  EXPECT_EQ(popup.CorFundo(), Neutras().fundo);
  EXPECT_TRUE(fila.Vazia());
  EXPECT_TRUE(EsperarAte([&] { return !popup.isVisible(); }));

  // Idle again: the next one is shown at once.
  AdicionarNotificacao("D", "quarta", tnMensagem);
  EXPECT_EQ(popup.Titulo(), "D");
  EXPECT_TRUE(timer.Ativo());
}

TEST_F(NotificationTimer, ClosingThePopupNeitherSkipsNorDelaysTheQueue) {
  TNotificacaoTimer timer(fila, 150, 60000);
  timer.tmNotificacaoTimer();
  AdicionarNotificacao("A", "primeira", tnMensagem);
  AdicionarNotificacao("B", "segunda", tnMensagem);
  TfrmNotificacoes& popup = *timer.Popup();
  popup.btFechar->click();
  EXPECT_FALSE(popup.isVisible());
  EXPECT_TRUE(timer.Ativo());
  EXPECT_EQ(fila.Tamanho(), 1u);
  ASSERT_TRUE(EsperarAte([&] { return popup.Titulo() == "B"; }));
  EXPECT_TRUE(popup.isVisible());
  EXPECT_TRUE(fila.Vazia());
}

TEST_F(NotificationTimer, ANotificationArrivingWhileOneIsShownWaitsForTheNextTick) {
  TNotificacaoTimer timer(fila, 60000, 60000);
  timer.tmNotificacaoTimer();
  // Handed over before A, it lands while the popup paints A.
  PostToMain([] { AdicionarNotificacao("B", "segunda", tnErro); });
  AdicionarNotificacao("A", "primeira", tnMensagem);
  EXPECT_EQ(timer.Popup()->Titulo(), "A");
  EXPECT_EQ(fila.Tamanho(), 1u);
  EXPECT_TRUE(timer.Ativo());
  timer.tmNotificacaoTimer();
  EXPECT_EQ(timer.Popup()->Titulo(), "B");
}

TEST_F(NotificationTimer, LeavesTheQueueUnhookedWhenDestroyed) {
  {
    TNotificacaoTimer timer(fila);
    EXPECT_TRUE(static_cast<bool>(fila.AoAdicionar));
  }
  EXPECT_FALSE(static_cast<bool>(fila.AoAdicionar));
  AdicionarNotificacao("A", "sem timer", tnMensagem);
  EXPECT_EQ(fila.Tamanho(), 1u);
}
}  // namespace
