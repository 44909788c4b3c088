#pragma once
#include <QString>
#include <QStringList>

namespace norvik {

// A statement in pieces, as the data module's builders return it.
struct tSQL {
  QStringList SQL;
  QString GroupBy;
  QString OrderBy;
};

}  // namespace norvik
