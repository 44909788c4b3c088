/*
 * A thread-local pointer names where steps go. Each TRegistroSql saves the previous pointer and
 * restores it when destroyed, so recorders nest on a thread and the innermost one receives the
 * steps.
 */
#include "common/registro_sql.h"

namespace norvik {

namespace {
thread_local std::vector<TPassoSql>* tRegistro = nullptr;
}  // namespace

TRegistroSql::TRegistroSql(std::vector<TPassoSql>& destino) : anterior_(tRegistro) {
  tRegistro = &destino;
}

TRegistroSql::~TRegistroSql() { tRegistro = anterior_; }

void RegistrarComando(const QSqlQuery& comando,
                      std::span<const std::pair<QString, QVariant>> valores, bool executou) {
  if (!tRegistro) return;
  // lastQuery() gives the statement text, and the bound values are copied into the step.
  tRegistro->push_back({TPassoSql::TTipo::Comando, comando.lastQuery(),
                        SqlBindList(valores.begin(), valores.end()), executou});
}

void RegistrarTransacao(TPassoSql::TTipo tipo) {
  // Transaction marks carry no SQL and no values.
  if (tRegistro) tRegistro->push_back({tipo, QString(), {}, true});
}

}  // namespace norvik
