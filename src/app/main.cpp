// Process entry of the monitor.

#include <QApplication>
#include <QMessageBox>
#include <cstdio>

#include "app/admin_command.h"
#include "app/dm_princ.h"
#include "app/frm_hide.h"
#include "platform/file_version.h"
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

// Message boxes on the screen. Once the program's end was requested (Ctrl+C,
// SIGTERM, "Fechar") no box opens any more: the request closes the box being
// shown, and what follows is written as a line.
void ShowWindowedMessage(const QString& text, const QString& caption, norvik::MessageIcon icon) {
  if (norvik::TerminationRequested()) {
    norvik::WriteMessageLine(text, caption);
    return;
  }
  const auto kind = icon == norvik::MessageIcon::Error     ? QMessageBox::Critical
                    : icon == norvik::MessageIcon::Warning ? QMessageBox::Warning
                                                           : QMessageBox::Information;
  QMessageBox(kind, caption, text, QMessageBox::Ok).exec();
}
}  // namespace

int main(int argc, char** argv) {
  if (argc == 2 && QByteArray(argv[1]) == "--version") {
    std::printf("%s\n", qPrintable(norvik::FileVersionText()));
    return 0;
  }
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
  norvik::SetHeadless(headless);
  if (!headless) norvik::SetMessagePresenter(ShowWindowedMessage);
  // From here on Ctrl+C and SIGTERM end the program, a message box open or not.
  norvik::HandleTerminationSignals();
  if (!mutex.TryLock()) {
    const qint64 outro = mutex.OwnerPid();
    norvik::ShowMessageBox(QStringLiteral("NorvikMonitor já está em execução!") +
                               (outro > 0 ? QStringLiteral(" (processo %1)").arg(outro) : QString()),
                           QStringLiteral("Erro"));
    return 0;
  }

  norvik::TdmPrinc dmPrinc;
  dmPrinc.DataModuleCreate();
  // An end requested while a start message was shown: the event loop would
  // forget it (it clears a quit made before it runs), so the program ends here.
  if (norvik::TerminationRequested()) return 0;
  norvik::TfrmHide frmHide(dmPrinc);
  if (norvik::TerminationRequested()) return 0;
  return app.exec();
}
