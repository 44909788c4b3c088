#pragma once
// The data module's notification timer (tmNotificacao): drains the
// notification queue into the popup, one notification per interval. Main
// thread only.

#include <QObject>
#include <QTimer>
#include <memory>

#include "log/notificacoes.h"

namespace norvik {

class TfrmNotificacoes;

class TNotificacaoTimer : public QObject {
  Q_OBJECT

 public:
  static constexpr int kIntervalo = 10000;     // between two notifications
  static constexpr int kTempoExibicao = 5000;  // how long the popup stays

  // Hooks itself to the queue's AoAdicionar (the queue must outlive this
  // object) and starts enabled: with nothing queued, its first tick switches
  // it off. The two times are parameters so tests can run fast.
  explicit TNotificacaoTimer(TFilaNotificacao& fila, int intervaloMs = kIntervalo,
                             int tempoExibicaoMs = kTempoExibicao, QObject* parent = nullptr);
  ~TNotificacaoTimer() override;

  // The tick: an empty queue switches the timer off; otherwise the oldest
  // notification is shown and the timer is switched on if it was off (a
  // running timer keeps its phase). Without a screen it is taken off the
  // queue and not shown.
  void tmNotificacaoTimer();

  bool Ativo() const { return tmNotificacao.isActive(); }
  int Intervalo() const { return tmNotificacao.interval(); }
  // The popup; null until the first notification was shown.
  TfrmNotificacoes* Popup() const { return frmNotificacoes_.get(); }

 private:
  // The queue's hook: a notification added while the timer is off is shown
  // at once.
  void AoAdicionar();

  TFilaNotificacao& fila_;
  QTimer tmNotificacao;
  int tempoExibicao_;
  bool noTick_ = false;
  std::unique_ptr<TfrmNotificacoes> frmNotificacoes_;
};

}  // namespace norvik
