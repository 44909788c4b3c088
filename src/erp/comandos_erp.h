#pragma once
// The ERP statements of one conversion: each statement text is prepared the
// first time it runs and then only rebound and executed again. An instance
// lives inside one transaction of its connection: the Firebird driver ties a
// prepared statement to the transaction it first ran in, and after that
// transaction ends the statement fails with "invalid transaction handle".

#include <QHash>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QString>
#include <memory>

#include "common/sql.h"

namespace norvik {

class TComandosErp {
 public:
  explicit TComandosErp(QSqlDatabase pConexao);
  TComandosErp(const TComandosErp&) = delete;
  TComandosErp& operator=(const TComandosErp&) = delete;

  const QSqlDatabase& Conexao() const { return conexao_; }

  // Executes sql with the values bound; the query is positioned before its
  // first row and stays valid until the same text runs again.
  QSqlQuery& Exec(const QString& sql, SqlBinds binds = {});
  QSqlQuery& Exec(const QString& sql, const SqlBindList& binds);

  // First column of the first row; an invalid value when there is no row.
  QVariant Valor(const QString& sql, SqlBinds binds = {});

  // Statements executed and statements prepared since construction.
  int Executados() const { return executados_; }
  int Preparados() const { return static_cast<int>(preparados_.size()); }

 private:
  QSqlQuery& Executar(const QString& sql, std::span<const std::pair<QString, QVariant>> binds);

  QSqlDatabase conexao_;
  QHash<QString, std::shared_ptr<QSqlQuery>> preparados_;
  int executados_ = 0;
};

}  // namespace norvik
