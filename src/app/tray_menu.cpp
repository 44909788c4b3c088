/*
 * Builds the tray icon's menu in display order, with separators between the items. The menu has no
 * parent and the icon does not own it, so the destructor deletes it.
 */
#include "app/tray_menu.h"

#include <QApplication>
#include <QIcon>
#include <QStyle>

namespace norvik {

TTrayMenu::TTrayMenu() {
  popMenu = new QMenu();
  AbrirLog1 = popMenu->addAction(QStringLiteral("Abrir Informações"));
  popMenu->addSeparator();  // N2
  ExibirNotificaes1 = popMenu->addAction(QStringLiteral("Exibir Notificações"));
  ExibirNotificaes1->setCheckable(true);
  popMenu->addSeparator();  // N1
  Fechar1 = popMenu->addAction(QStringLiteral("Fechar"));
  trayicon = new QSystemTrayIcon(this);
  trayicon->setContextMenu(popMenu);
  trayicon->setIcon(QApplication::style()->standardIcon(QStyle::SP_ComputerIcon));
}

TTrayMenu::~TTrayMenu() {
  trayicon->hide();
  delete popMenu;
}

void TTrayMenu::Mostrar(const QString& hint) {
  trayicon->setToolTip(hint);
  // Without a tray, the hint is still set but the icon stays hidden.
  if (QSystemTrayIcon::isSystemTrayAvailable()) trayicon->show();
}

}  // namespace norvik
