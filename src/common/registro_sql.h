#pragma once
// What one thread runs on its database connections while a TRegistroSql of
// that thread lives, in order: each statement with its values and whether it
// ran, and where its transactions began and ended. The benchmarks replay it
// bare to tell what a pass costs beyond its own SQL.

#include <QSqlQuery>
#include <QString>
#include <span>
#include <vector>

#include "common/sql.h"

namespace norvik {

struct TPassoSql {
  enum class TTipo { Comando, Inicio, Commit, Rollback };
  TTipo Tipo = TTipo::Comando;
  QString Sql;
  SqlBindList Valores;
  bool Executou = true;  // false: the statement failed when it was recorded
};

class TRegistroSql {
 public:
  // Records the calling thread's steps into destino until destroyed.
  explicit TRegistroSql(std::vector<TPassoSql>& destino);
  ~TRegistroSql();
  TRegistroSql(const TRegistroSql&) = delete;
  TRegistroSql& operator=(const TRegistroSql&) = delete;

 private:
  std::vector<TPassoSql>* anterior_;
};

// Called where statements run and transactions begin and end; nothing
// happens on a thread that is not recording.
void RegistrarComando(const QSqlQuery& comando,
                      std::span<const std::pair<QString, QVariant>> valores, bool executou);
void RegistrarTransacao(TPassoSql::TTipo tipo);

}  // namespace norvik
