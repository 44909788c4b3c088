// Process entry of the monitor.

#include <QApplication>
#include <QMessageBox>
#include <cstdio>

#include "app/admin_command.h"
#include "app/dm_princ.h"
#include "app/frm_hide.h"
#include "platform/message_box.h"
#include "platform/single_instance.h"
#include "platform/termination.h"

namespace {
bool HasDisplay() {
  if (qEnvironmentVariable("QT_QPA_PLATFORM") == QLatin1String("offscreen")) return false;
#ifdef Q_OS_LINUX
  return qEnvironmentVariableIsSet("DISPLAY") || qEnvironmentVariableIsSet("WAYLAND_DISPLAY");
#else
  return true;
#endif
}
}  // namespace

int main(int argc, char** argv) {
  if (argc > 1 && QByteArray(argv[1]).startsWith("--")) {
    QCoreApplication admin(argc, argv);
    if (auto code = norvik::RunAdminCommand(admin.arguments())) return *code;
    std::fputs("Opção desconhecida.\n", stderr);
    return 2;
  }

  norvik::BlockTerminationSignals();
  norvik::SingleInstanceLock mutex(QStringLiteral("NorvikMonitorMutex"));
  const bool headless = !HasDisplay();
  if (headless) qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  app.setQuitOnLastWindowClosed(false);
  if (!headless) {
    norvik::SetMessagePresenter(
        [](const QString& text, const QString& caption, norvik::MessageIcon icon) {
          const auto kind = icon == norvik::MessageIcon::Error     ? QMessageBox::Critical
                            : icon == norvik::MessageIcon::Warning ? QMessageBox::Warning
                                                                   : QMessageBox::Information;
          QMessageBox(kind, caption, text, QMessageBox::Ok).exec();
        });
  }
  if (!mutex.TryLock()) {
    norvik::ShowMessageBox(QStringLiteral("NorvikMonitor já está em execução!"),
                           QStringLiteral("Erro"));
    return 0;
  }

  norvik::HandleTerminationSignals();
  norvik::TdmPrinc dmPrinc;
  dmPrinc.DataModuleCreate();
  norvik::TfrmHide frmHide(dmPrinc);
  return app.exec();
}
