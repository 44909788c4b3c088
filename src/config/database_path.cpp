#include "config/database_path.h"

namespace norvik {

void SplitServerPath(FbConnectionSettings& s) {
  const QString value = s.Database;
  const qsizetype colon = value.indexOf(':');
  const qsizetype drive = value.indexOf(QStringLiteral(":\\"));
  if (colon < 0 || colon == drive) return;
  // Only a "/" before the colon separates a port: one inside the path part
  // ("host:/var/lib/erp.fdb" on a Linux server) belongs to the path.
  const qsizetype slash = value.left(colon).indexOf('/');
  if (slash < 0) {
    s.Server = value.left(colon);
    s.Port = QStringLiteral("3050");
  } else {
    s.Server = value.left(slash);
    s.Port = value.mid(slash + 1, colon - slash - 1);
  }
  s.Database = value.mid(colon + 1);
}

}  // namespace norvik
