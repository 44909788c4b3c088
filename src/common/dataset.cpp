#include "common/dataset.h"

#include <QSqlQuery>

namespace norvik {

void TDataSet::Open(const QSqlDatabase& db, const QString& sql, SqlBinds binds) {
  Close();
  sql_ = sql;
  QSqlQuery query = ExecSql(db, sql, binds);
  while (query.next()) rows_.push_back(query.record());
}

void TDataSet::Close() {
  rows_.clear();
}

}  // namespace norvik
