#pragma once
// A dataset: the rows of a query, fetched at open and held, so that callers
// can count them, walk them more than once and locate a row.

#include <QSqlDatabase>
#include <QSqlRecord>
#include <QString>
#include <QVariant>
#include <vector>

#include "common/sql.h"

namespace norvik {

class TDataSet {
 public:
  // Runs sql on db and holds every row; raises Erro on a database error.
  void Open(const QSqlDatabase& db, const QString& sql, SqlBinds binds = {});
  void Close();

  const QString& SQL() const { return sql_; }
  bool IsEmpty() const { return rows_.empty(); }
  int RecordCount() const { return static_cast<int>(rows_.size()); }
  const std::vector<QSqlRecord>& Rows() const { return rows_; }
  std::vector<QSqlRecord>& Rows() { return rows_; }
  // A column of a row by name; a null value reads as an invalid QVariant.
  QVariant Value(int row, const QString& column) const { return rows_.at(row).value(column); }

 private:
  QString sql_;
  std::vector<QSqlRecord> rows_;
};

}  // namespace norvik
