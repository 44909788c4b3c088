#include "app/dm_princ.h"

#include <QDir>

#include "common/error.h"
#include "common/sql.h"
#include "config/erp_parameters.h"
#include "log/log_handover.h"
#include "platform/app_dir.h"
#include "platform/file_version.h"
#include "platform/message_box.h"

namespace norvik {

TdmPrinc::TdmPrinc() = default;

TdmPrinc::~TdmPrinc() {
  SetMainLogStore(nullptr);
}

bool TdmPrinc::DataModuleCreate() {
  FVersao = FileVersionText();
  QDir().mkpath(AppPath(QStringLiteral("MonitorLog")));

  QSqlDatabase zpx;
  try {
    zpx = conexoes_.ConectarZPX();
  } catch (const std::exception& e) {
    // The program's general exception display.
    ShowMessageBox(MessageOf(e), QStringLiteral("NorvikMonitor"));
    return false;
  }

  try {
    log_.OpenAtStart();
  } catch (const std::exception& e) {
    ShowMessageBox(MessageOf(e), QStringLiteral("NorvikMonitor"));
    return false;
  }
  SetMainLogStore(&log_);

  try {
    FExibirNotificacoes =
        getParameter(zpx, QStringLiteral("NORVIK_MP"), QStringLiteral("EXIBIR_NOTIFICACOES"),
                     QStringLiteral("S")) == QLatin1String("S");
    ExecSql(zpx,
            QStringLiteral("UPDATE E_PEDIDOS E SET E.ETIQ_CONTEUDO_PE = NULL, E.ETIQ_STATUS_PE = "
                           "'CLEARED' WHERE (OCTET_LENGTH(E.ETIQ_CONTEUDO_PE) > 0) AND "
                           "(CAST(E.DATA_SINC_PE AS DATE) <= DATEADD(-35 DAY TO CURRENT_DATE))"));
  } catch (const std::exception& e) {
    ShowMessageBox(MessageOf(e), QStringLiteral("NorvikMonitor"));
    return false;
  }
  return true;
}

}  // namespace norvik
