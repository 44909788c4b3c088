#pragma once
// The notification popup: a small borderless window in the bottom-right
// corner of the work area that shows one notification for a few seconds.
// Created once, on first use, and kept hidden between notifications.

#include <QColor>
#include <QString>
#include <QWidget>

#include "log/notificacoes.h"

class QFrame;
class QLabel;
class QTimer;
class QToolButton;

namespace norvik {

class TfrmNotificacoes : public QWidget {
  Q_OBJECT

 public:
  static constexpr int kLargura = 382;
  static constexpr int kAltura = 148;
  static constexpr int kAlturaTitulo = 26;
  static constexpr int kMargem = 10;  // from the work area's right and bottom edges

  // A top-level window: no owner, no border, always on top, no taskbar entry.
  TfrmNotificacoes();

  // Colours the window by the kind (another kind value keeps the colours),
  // places it in the bottom-right corner, sets the texts and shows it without
  // taking the focus; it hides itself after ADisplayTime milliseconds.
  void ShowNotification(const QString& ATitle, const QString& AMessage, int ADisplayTime,
                        TTipoNotificacao ATipo);

  QColor CorTitulo() const;  // the top bar
  QColor CorFundo() const;   // the window background
  QString Titulo() const;
  QString Mensagem() const;

  QFrame* pnTitulo;
  QLabel* lblCaption;
  QToolButton* btFechar;  // hides the window, nothing else
  QLabel* lblTitulo;
  QFrame* Bevel1;
  QLabel* lblMensagem;
  QTimer* NotificationTimer;  // single shot: hides the window

 private:
  void Colorir(const QColor& titulo, const QColor& fundo);
};

}  // namespace norvik
