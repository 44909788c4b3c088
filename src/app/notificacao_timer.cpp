#include "app/notificacao_timer.h"

#include "app/frm_notificacoes.h"
#include "platform/message_box.h"

namespace norvik {

TNotificacaoTimer::TNotificacaoTimer(TFilaNotificacao& fila, int intervaloMs, int tempoExibicaoMs,
                                     QObject* parent)
    : QObject(parent), fila_(fila), tempoExibicao_(tempoExibicaoMs) {
  tmNotificacao.setInterval(intervaloMs);
  connect(&tmNotificacao, &QTimer::timeout, this, &TNotificacaoTimer::tmNotificacaoTimer);
  fila_.AoAdicionar = [this] { AoAdicionar(); };
  tmNotificacao.start();
}

TNotificacaoTimer::~TNotificacaoTimer() {
  fila_.AoAdicionar = nullptr;
}

void TNotificacaoTimer::AoAdicionar() {
  // While a tick is showing a notification the popup processes pending
  // events, which may add another one: that one waits for the next tick
  // instead of replacing the notification being shown.
  if (!noTick_ && !tmNotificacao.isActive()) tmNotificacaoTimer();
}

void TNotificacaoTimer::tmNotificacaoTimer() {
  const std::optional<TNotificacao> n = fila_.Retirar();
  if (!n) {
    tmNotificacao.stop();
    return;
  }
  // Without a screen no window is shown: the notification is taken off the
  // queue at the same pace (what it tells is in the log).
  if (Headless()) {
    if (!tmNotificacao.isActive()) tmNotificacao.start();
    return;
  }
  noTick_ = true;
  if (!frmNotificacoes_) frmNotificacoes_ = std::make_unique<TfrmNotificacoes>();
  frmNotificacoes_->ShowNotification(n->Titulo, n->Menssagem, tempoExibicao_, n->Tipo);
  noTick_ = false;
  if (!tmNotificacao.isActive()) tmNotificacao.start();
}

}  // namespace norvik
