/*
 * Implements the scoped transaction: the constructor begins it and logs the start, Commit ends it,
 * and the destructor rolls back only while it is still active.
 */
#include "erp/transacao.h"

#include <QSqlError>

#include "common/error.h"
#include "common/registro_sql.h"
#include "common/sql.h"

namespace norvik {

TTransacao::TTransacao(QSqlDatabase db) : db_(std::move(db)) {
  if (!db_.isOpen()) throw Erro(QStringLiteral("Conexão fechada: ") + db_.connectionName());
  if (!db_.transaction()) throw Erro(SqlErrorText(db_.lastError()));
  ativa_ = true;
  RegistrarTransacao(TPassoSql::TTipo::Inicio);
}

TTransacao::~TTransacao() {
  if (!ativa_) return;
  db_.rollback();
  RegistrarTransacao(TPassoSql::TTipo::Rollback);
}

void TTransacao::Commit() {
  if (!ativa_) throw Erro(QStringLiteral("Transação já encerrada"));
  // Cleared before committing, so that after a failed commit, already rolled back below, the
  // destructor does not roll back a second time.
  ativa_ = false;
  if (!db_.commit()) {
    const QString text = SqlErrorText(db_.lastError());
    db_.rollback();
    RegistrarTransacao(TPassoSql::TTipo::Rollback);
    throw Erro(text);
  }
  RegistrarTransacao(TPassoSql::TTipo::Commit);
}

}  // namespace norvik
