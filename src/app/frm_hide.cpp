/*
 * Creates the hidden form. It points the ERP locator at the host from Parametros.ini and lists
 * that host's databases before the data module's first update check starts.
 */
#include "app/frm_hide.h"

#include "app/dm_princ.h"
#include "common/error.h"
#include "platform/app_dir.h"
#include "platform/ini_file.h"
#include "platform/message_box.h"
#include "platform/termination.h"

namespace norvik {

TfrmHide::TfrmHide(TdmPrinc& dm) : dm_(dm) {
  setWindowFlags(Qt::FramelessWindowHint | Qt::Tool);
  resize(98, 78);
  BuscarServidor();
  dm_.VerificaAtualizacao();
}

void TfrmHide::BuscarServidor() {
  try {
    const std::optional<IniFile> ini = IniFile::Load(AppPath(QStringLiteral("Parametros.ini")));
    const QString host =
        ini ? ini->Value(QStringLiteral("ZPXSERVER"), QStringLiteral("HOST")) : QString();
    // A missing file or empty host leaves the locator without a host; the update check still runs.
    if (host.isEmpty()) return;
    dm_.ZPXConn().SetHost(host);
    dm_.ZPXConn().ListDatabase();
  } catch (const std::exception& e) {
    // A failure to read the file or to list the databases is shown, then the process ends at once
    // with code 0.
    ShowMessageBox(MessageOf(e), QStringLiteral("NorvikMonitor"));
    EndProcessNow(0);
  }
}

}  // namespace norvik
