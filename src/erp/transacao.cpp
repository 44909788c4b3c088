#include "erp/transacao.h"

#include <QSqlError>

#include "common/error.h"
#include "common/sql.h"

namespace norvik {

TTransacao::TTransacao(QSqlDatabase db) : db_(std::move(db)) {
  if (!db_.isOpen()) throw Erro(QStringLiteral("Conexão fechada: ") + db_.connectionName());
  if (!db_.transaction()) throw Erro(SqlErrorText(db_.lastError()));
  ativa_ = true;
}

TTransacao::~TTransacao() {
  if (ativa_) db_.rollback();
}

void TTransacao::Commit() {
  if (!ativa_) throw Erro(QStringLiteral("Transação já encerrada"));
  ativa_ = false;
  if (!db_.commit()) {
    const QString text = SqlErrorText(db_.lastError());
    db_.rollback();
    throw Erro(text);
  }
}

}  // namespace norvik
