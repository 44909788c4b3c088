/*
 * Keeps one forward-only prepared query per statement text on the held connection and runs it
 * again with new bindings. Both Exec overloads and Valor go through Executar, which prepares on
 * first use and counts every run.
 */
#include "erp/comandos_erp.h"

#include <QSqlError>

#include "common/error.h"

namespace norvik {

TComandosErp::TComandosErp(QSqlDatabase pConexao) : conexao_(std::move(pConexao)) {}

QSqlQuery& TComandosErp::Executar(const QString& sql,
                                  std::span<const std::pair<QString, QVariant>> binds) {
  if (!conexao_.isOpen())
    throw Erro(QStringLiteral("Conexão fechada: ") + conexao_.connectionName());
  // The first use of a text inserts an empty slot that is filled once preparation succeeds.
  std::shared_ptr<QSqlQuery>& query = preparados_[sql];
  if (!query) {
    auto novo = std::make_shared<QSqlQuery>(conexao_);
    novo->setForwardOnly(true);
    if (!novo->prepare(sql)) {
      const QString erro = SqlErrorText(novo->lastError());
      // A text that fails to prepare is removed again, so Preparados counts only prepared texts
      // and the next call tries again.
      preparados_.remove(sql);
      throw Erro(erro);
    }
    query = std::move(novo);
  }
  // The counter is raised before execution, so a run that fails still counts in Executados.
  ++executados_;
  ExecPrepared(*query, binds);
  return *query;
}

QSqlQuery& TComandosErp::Exec(const QString& sql, SqlBinds binds) {
  return Executar(sql, binds);
}

QSqlQuery& TComandosErp::Exec(const QString& sql, const SqlBindList& binds) {
  return Executar(sql, binds);
}

QVariant TComandosErp::Valor(const QString& sql, SqlBinds binds) {
  QSqlQuery& query = Exec(sql, binds);
  QVariant valor = query.next() ? query.value(0) : QVariant();
  // Finished after reading one value, so the cached query holds no open result until its text runs
  // again.
  query.finish();
  return valor;
}

}  // namespace norvik
