#include "app/totais_pedidos.h"

#include <QSqlQuery>

#include "common/error.h"
#include "common/sql.h"
#include "erp/totalizacoes_sql.h"

namespace norvik {

TTotaisPedidos LerTotaisPedidos(const QSqlDatabase& erp, int perfil) {
  if (!erp.isOpen())
    throw Erro(QStringLiteral("A conexão com o banco de dados do ERP não está aberta."));
  QStringList sql = MontarSQLTotalizacoes().SQL;
  if (perfil == 0) {
    sql.prepend(
        "SELECT COUNT(ID_PI) QTDE_PERFIS, SUM(NAO_FATURADOS) NAO_FATURADOS, SUM(IMPORTADOS_ERRO) "
        "IMPORTADOS_ERRO , SUM(AGUARDANDO_AUTORIZ_ENVIO_NF) AGUARDANDO_AUTORIZ_ENVIO_NF , "
        "SUM(AGUARDANDO_ENVIO_NF) AGUARDANDO_ENVIO_NF,  SUM(ETIQUETA_NAO_IMPRESSA) "
        "ETIQUETA_NAO_IMPRESSA, SUM(AGUARDANDO_ETIQUETAS) AGUARDANDO_ETIQUETAS  FROM (");
    sql << ")";
  } else {
    sql << " AND (P.ID_PI = :PERFIL) ";
  }
  QSqlQuery q = perfil == 0 ? ExecSql(erp, sql.join('\n'))
                            : ExecSql(erp, sql.join('\n'), {{":PERFIL", perfil}});
  if (!q.next())
    throw Erro(QStringLiteral("O perfil %1 não está ativo: não há totalizações dele.").arg(perfil));
  TTotaisPedidos totais;
  if (perfil == 0) totais.NumPerfis = IntOf(q, "QTDE_PERFIS");
  totais.QtdeNaoFaturados = IntOf(q, "NAO_FATURADOS");
  totais.QtdeAguardandoAutorizEnvioNFe = IntOf(q, "AGUARDANDO_AUTORIZ_ENVIO_NF");
  totais.QtdeAguardandoEnvioNFe = IntOf(q, "AGUARDANDO_ENVIO_NF");
  totais.QtdeImportadosErro = IntOf(q, "IMPORTADOS_ERRO");
  totais.EtiqNaoImpressa = IntOf(q, "ETIQUETA_NAO_IMPRESSA");
  totais.QtdeAguardandoEtiq = IntOf(q, "AGUARDANDO_ETIQUETAS");
  return totais;
}

}  // namespace norvik
