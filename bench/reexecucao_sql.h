#pragma once
// Recorded SQL replayed bare: prepared once per transaction, values bound,
// rows fetched, and nothing of the program around it. What a conversion or
// a pass costs beyond its SQL is the difference.

#include <QHash>
#include <QSqlQuery>
#include <vector>

#include "common/error.h"
#include "common/registro_sql.h"
#include "common/sql.h"

namespace norvik::bench {

// The statements of one order's conversion, to replay for another order.
struct TConversaoGravada {
  std::vector<TPassoSql> Comandos;
  int IdEPedido = 0;  // the staged order it was recorded for
  QString NumPedido;  // the sales order it wrote
};

// Prepared statements of one transaction, by text.
class TPreparados {
 public:
  explicit TPreparados(QSqlDatabase db) : db_(std::move(db)) {}

  // Runs the statement and fetches its rows; false when it failed.
  bool Executar(const QString& sql, const SqlBindList& valores) {
    auto it = preparados_.find(sql);
    if (it == preparados_.end()) {
      it = preparados_.insert(sql, QSqlQuery(db_));
      it->setForwardOnly(true);
      if (!it->prepare(sql)) throw Erro(sql);
    }
    try {
      ExecPrepared(*it, valores);
    } catch (const Erro&) {
      return false;
    }
    // The driver can't fetch from a procedure without outputs (the audit).
    const bool busca = it->isSelect() && !sql.startsWith("EXECUTE PROCEDURE");
    while (busca && it->next()) {
    }
    return true;
  }
  void Limpar() { preparados_.clear(); }

 private:
  QSqlDatabase db_;
  QHash<QString, QSqlQuery> preparados_;
};

// The conversion's statements in one transaction for the staged order
// pIdEPedido, writing sales order pNumPedido instead of the recorded ones.
inline void Reexecutar(QSqlDatabase db, const TConversaoGravada& gravada, int pIdEPedido,
                       const QString& pNumPedido) {
  if (!db.transaction()) throw Erro("transaction");
  TPreparados preparados(db);
  for (const TPassoSql& passo : gravada.Comandos) {
    if (passo.Tipo != TPassoSql::TTipo::Comando) continue;
    SqlBindList valores = passo.Valores;
    for (auto& [nome, valor] : valores) {
      if (valor.typeId() == QMetaType::QString && valor.toString() == gravada.NumPedido)
        valor = pNumPedido;
      else if (valor.typeId() == QMetaType::Int && valor.toInt() == gravada.IdEPedido)
        valor = pIdEPedido;
    }
    if (!preparados.Executar(passo.Sql, valores) && passo.Executou) throw Erro(passo.Sql);
  }
  preparados.Limpar();
  if (!db.commit()) throw Erro("commit");
}

// A whole recording as it ran, on a database in the state the recording
// started from: the same statements with the same values, in the same
// transactions (a statement outside them commits by itself). A statement
// that ran then and fails now raises: the replay went another way.
inline void Reproduzir(QSqlDatabase db, const std::vector<TPassoSql>& passos) {
  TPreparados preparados(db);
  bool emTransacao = false;
  for (const TPassoSql& passo : passos) {
    switch (passo.Tipo) {
      case TPassoSql::TTipo::Inicio:
        if (!db.transaction()) throw Erro("transaction");
        emTransacao = true;
        break;
      case TPassoSql::TTipo::Commit:
      case TPassoSql::TTipo::Rollback:
        preparados.Limpar();
        if (!(passo.Tipo == TPassoSql::TTipo::Commit ? db.commit() : db.rollback()))
          throw Erro("commit");
        emTransacao = false;
        break;
      case TPassoSql::TTipo::Comando:
        if (!preparados.Executar(passo.Sql, passo.Valores) && passo.Executou)
          throw Erro(passo.Sql);
        // The driver ties a statement to the transaction it first ran in.
        if (!emTransacao) preparados.Limpar();
        break;
    }
  }
}

}  // namespace norvik::bench
