#include "common/dataset.h"

#include <QSqlQuery>

namespace norvik {

void TDataSet::Open(const QSqlDatabase& db, const QString& sql, SqlBinds binds) {
  Close();
  sql_ = sql;
  QSqlQuery query = ExecSql(db, sql, binds);
  // The columns are described once: the Firebird driver looks up every
  // NUMERIC column's precision in the catalogue, one statement and one
  // transaction each, whenever a record is asked for.
  const QSqlRecord colunas = query.record();
  while (query.next()) {
    QSqlRecord linha = colunas;
    for (int i = 0; i < linha.count(); ++i) linha.setValue(i, query.value(i));
    rows_.push_back(std::move(linha));
  }
}

void TDataSet::Close() {
  rows_.clear();
}

}  // namespace norvik
