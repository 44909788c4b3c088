/*
 * Builds one SELECT that returns, for each active profile of an active integration, six counts of
 * staged orders still awaiting work, and reads a row of it back. MontarSQLTotalizacoes assembles
 * every column from shared text fragments. SQLTotaisPedidos either narrows the statement to one
 * profile or wraps it in an outer query that sums each column. LerLinhaTotais maps the column
 * aliases onto TTotaisPedidos, so the aliases in the builder, the outer sum and the reader must
 * stay identical.
 */
#include "erp/totalizacoes_sql.h"

#include "common/sql.h"

namespace norvik {

// Every correlated count starts with fragment b, whose WHERE is left open: the text after it adds
// conditions and closes the parenthesis. The horizon is written as a dd.MM.yyyy literal.
// QDate::addMonths clamps to the month's end, so the 31st counted back into a 30-day month gives
// the 30th.
tSQL MontarSQLTotalizacoes(const QDate& hoje) {
  // B: converted orders with an active ERP line, staged within the last month.
  const QString b =
      "(SELECT COUNT(PE.ID_PE) FROM E_PEDIDOS PE WHERE (PE.NUM_PEDVENDA_PE LIKE 'EC%') AND P.ID_PI "
      "= PE.ID_PERFIL_INTEGRACAO_PE  AND ((SELECT COUNT(IP.ITEM_IT) FROM ITENSPV IP WHERE "
      "((COALESCE(IP.SIT_IT,'') <> 'C') AND (COALESCE(IP.STATUS_IT,'') <> 'C')) AND IP.PEDIDO_IT = "
      "PE.NUM_PEDVENDA_PE ) > 0)  AND (PE.DATA_SINC_PE >= '" +
      hoje.addMonths(-1).toString("dd.MM.yyyy") + "') ";
  // M: the orders still open on their marketplace.
  const QString m =
      " AND ( (PE.ID_INTEGRACAO_PE = 3 AND COALESCE(STATUS_ECOMMERCE_PE, '') NOT IN ('CANCELLED', "
      "'COMPLETED', 'SHIPPED', 'TO_CONFIRM_RECEIVE')) "
      "        OR (PE.ID_INTEGRACAO_PE = 4 AND COALESCE(STATUS_ECOMMERCE_PE, '') IN ('1')) "
      "        OR (PE.ID_INTEGRACAO_PE not in ('3','4')) "
      "     ) ";
  // N1: the sales invoice of the ERP order.
  const QString n1 =
      " AND COALESCE((SELECT FIRST 1 SKIP 0 N.DOCTO_NS FROM NOTASAI_PEDVEND NP INNER JOIN NOTASAI "
      "N "
      "ON N.DOCTO_NS = NP.NUMNOTA_NP AND N.SERIE_NS = NP.SERIENOTA_NP AND N.FILIAL_NS = "
      "NP.FILIAL_NP "
      "AND N.TPNOTA_NS = 'V' ";
  tSQL sql;
  // NAO_FATURADOS counts converted orders with no sales invoice. IMPORTADOS_ERRO counts rows
  // holding neither an EC number nor CANCELAD, such as a SKUINV marker, with no horizon applied.
  // The two NF columns split unsent invoices by authorisation. AGUARDANDO_ETIQUETAS needs a
  // tracking number but no READY label with content. ETIQUETA_NAO_IMPRESSA counts a READY label
  // whose invoice has no label print date.
  sql.SQL
      << "SELECT P.ID_PI, P.DESCRICAO_PI, I.DESC_IN, "
      << b + n1 + " WHERE NP.NUMPED_NP = PE.NUM_PEDVENDA_PE),'') = '' ) NAO_FATURADOS, "
      << " (SELECT COUNT(PE.ID_PE) FROM E_PEDIDOS PE WHERE ((PE.NUM_PEDVENDA_PE NOT LIKE 'EC%') "
         "AND (PE.NUM_PEDVENDA_PE <> 'CANCELAD') ) AND P.ID_PI = PE.ID_PERFIL_INTEGRACAO_PE ) "
         "IMPORTADOS_ERRO, "
      << b +
             " AND COALESCE(PE.NF_ENVIADA_PE, 'N') = 'N' AND COALESCE(PE.NF_AUTORIZADA_ENVIO_PE, "
             "'N') = 'N' AND P.ENVIAR_NFE_PI = 'S' " +
             m + " ) AGUARDANDO_AUTORIZ_ENVIO_NF, "
      << b +
             " AND COALESCE(PE.NF_ENVIADA_PE, 'N') = 'N' AND PE.NF_AUTORIZADA_ENVIO_PE = 'S' AND "
             "P.ENVIAR_NFE_PI = 'S' " +
             m + " ) AGUARDANDO_ENVIO_NF, "
      << b +
             " AND ( (COALESCE(PE.ETIQ_STATUS_PE,'NEW') <> 'CANT_PRINT') AND "
             "(COALESCE(PE.TRACKING_NUMBER_PE,'') <> '') " +
             m +
             " AND ((COALESCE(PE.ETIQ_STATUS_PE,'NEW') not in ('READY','printed')) OR "
             "((COALESCE(PE.ETIQ_STATUS_PE,'NEW') = 'READY') AND "
             "(COALESCE(OCTET_LENGTH(PE.ETIQ_CONTEUDO_PE),0) = 0) ) )) " +
             " ) AGUARDANDO_ETIQUETAS, "
      << b + " AND (PE.ETIQ_STATUS_PE = 'READY') AND (OCTET_LENGTH(PE.ETIQ_CONTEUDO_PE) > 0) " +
             n1 + " WHERE NP.NUMPED_NP = PE.NUM_PEDVENDA_PE),'') <> '' " +
             " AND COALESCE((SELECT FIRST 1 SKIP 0 N.DTIMP_ETIQUETA_NS FROM NOTASAI_PEDVEND NP "
             "INNER JOIN NOTASAI N ON N.DOCTO_NS = NP.NUMNOTA_NP AND N.SERIE_NS = "
             "NP.SERIENOTA_NP AND N.FILIAL_NS = NP.FILIAL_NP AND N.TPNOTA_NS = 'V' " +
             " WHERE NP.NUMPED_NP = PE.NUM_PEDVENDA_PE),'') = '') ETIQUETA_NAO_IMPRESSA "
      << "FROM E_PERFIL_INTEGRACAO P "
      << "INNER JOIN E_INTEGRACAO I ON P.ID_INTEGRACAO_PI = I.ID_IN "
      << "WHERE P.STATUS_PI = 'A' AND I.STATUS_IN = 'A' ";
  return sql;
}

// For 0, the per-profile rows become a derived table summed into one row with QTDE_PERFIS.
// Otherwise a profile filter is appended after the builder's final WHERE, so that WHERE must stay
// the last piece. The horizon is always counted from today.
QString SQLTotaisPedidos(int perfil) {
  QStringList sql = MontarSQLTotalizacoes().SQL;
  if (perfil == 0) {
    sql.prepend(
        "SELECT COUNT(ID_PI) QTDE_PERFIS, SUM(NAO_FATURADOS) NAO_FATURADOS, SUM(IMPORTADOS_ERRO) "
        "IMPORTADOS_ERRO , SUM(AGUARDANDO_AUTORIZ_ENVIO_NF) AGUARDANDO_AUTORIZ_ENVIO_NF , "
        "SUM(AGUARDANDO_ENVIO_NF) AGUARDANDO_ENVIO_NF,  SUM(ETIQUETA_NAO_IMPRESSA) "
        "ETIQUETA_NAO_IMPRESSA, SUM(AGUARDANDO_ETIQUETAS) AGUARDANDO_ETIQUETAS  FROM (");
    sql << ")";
  } else {
    sql << " AND (P.ID_PI = " + QString::number(perfil) + ") ";
  }
  return sql.join('\n');
}

// For a single profile, NumPerfis keeps its default of 1, since that statement has no QTDE_PERFIS
// column.
TTotaisPedidos LerLinhaTotais(const QSqlQuery& q, int perfil) {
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
