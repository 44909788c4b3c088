/*
 * Reads one row of totals from the ERP. A closed connection or an empty result raises Erro rather
 * than returning zeros, and LerLinhaTotais maps the first row.
 */
#include "app/totais_pedidos.h"

#include <QSqlQuery>

#include "common/error.h"
#include "common/sql.h"
#include "erp/totalizacoes_sql.h"

namespace norvik {

TTotaisPedidos LerTotaisPedidos(const QSqlDatabase& erp, int perfil) {
  if (!erp.isOpen())
    throw Erro(QStringLiteral("A conexão com o banco de dados do ERP não está aberta."));
  QSqlQuery q = ExecSql(erp, SQLTotaisPedidos(perfil));
  if (!q.next())
    throw Erro(QStringLiteral("O perfil %1 não está ativo: não há totalizações dele.").arg(perfil));
  return LerLinhaTotais(q, perfil);
}

}  // namespace norvik
