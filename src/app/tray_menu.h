#pragma once
// The tray icon and its menu: "Abrir Informações", "Exibir Notificações"
// (a check item) and "Fechar". Clicking the icon itself does nothing.

#include <QAction>
#include <QMenu>
#include <QObject>
#include <QSystemTrayIcon>
#include <functional>

namespace norvik {

class TTrayMenu : public QObject {
 public:
  TTrayMenu();
  ~TTrayMenu() override;

  // Shows the icon with its hint where the desktop has a tray.
  void Mostrar(const QString& hint);

  QSystemTrayIcon* trayicon = nullptr;
  QMenu* popMenu = nullptr;
  QAction* AbrirLog1 = nullptr;
  QAction* ExibirNotificaes1 = nullptr;
  QAction* Fechar1 = nullptr;
};

}  // namespace norvik
