#pragma once
// The ERP statements of one order's conversion, recorded once and replayed
// bare for another order: prepared once per transaction, values bound (the
// recorded order's id and sales order number replaced), rows fetched, one
// commit. What the conversion costs beyond its SQL is the difference.

#include <QHash>
#include <QSqlQuery>
#include <vector>

#include "common/error.h"
#include "common/sql.h"
#include "erp/comandos_erp.h"

namespace norvik::bench {

struct TConversaoGravada {
  std::vector<TComandoExecutado> Comandos;
  int IdEPedido = 0;     // the staged order it was recorded for
  QString NumPedido;     // the sales order it wrote
};

inline void Reexecutar(QSqlDatabase db, const TConversaoGravada& gravada, int pIdEPedido,
                       const QString& pNumPedido) {
  if (!db.transaction()) throw Erro("transaction");
  QHash<QString, QSqlQuery> preparados;
  for (const TComandoExecutado& comando : gravada.Comandos) {
    auto it = preparados.find(comando.Sql);
    if (it == preparados.end()) {
      it = preparados.insert(comando.Sql, QSqlQuery(db));
      it->setForwardOnly(true);
      if (!it->prepare(comando.Sql)) throw Erro(comando.Sql);
    }
    SqlBindList valores = comando.Valores;
    for (auto& [nome, valor] : valores) {
      if (valor.typeId() == QMetaType::QString && valor.toString() == gravada.NumPedido)
        valor = pNumPedido;
      else if (valor.typeId() == QMetaType::Int && valor.toInt() == gravada.IdEPedido)
        valor = pIdEPedido;
    }
    ExecPrepared(*it, valores);
    // The driver can't fetch from a procedure without outputs (the audit).
    const bool busca = it->isSelect() && !comando.Sql.startsWith("EXECUTE PROCEDURE");
    while (busca && it->next()) {
    }
  }
  preparados.clear();
  if (!db.commit()) throw Erro("commit");
}

}  // namespace norvik::bench
