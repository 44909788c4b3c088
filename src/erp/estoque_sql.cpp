/*
 * Builds the stock statements as text. MontarSQL reads the unified-stock parameter and, when it is
 * on, turns the profile group's branches into a quoted IN list. It then wraps one of two derived
 * tables from TabelaDerivada (balances in PROD_ESTOQUE or entry movements in PROD_ESTOQUE_MOV) in
 * an outer aggregate select. It returns the select, the GROUP BY and the ORDER BY apart, so a
 * caller can put joins and conditions between them; QtdeEstoqueUnificado does this for one stock
 * item and then adds the listing's increment. GerarSqlEstProdEstMovDisp stands alone and builds a
 * parameterised list of stock sources.
 */
#include "erp/estoque_sql.h"

#include <QSqlQuery>

#include "common/error.h"
#include "common/sql.h"
#include "common/text.h"
#include "config/erp_parameters.h"

namespace norvik {

namespace {

// The texts of one storage mode's derived table.
struct TTabelaDerivada {
  QString select;           // up to the stock-code column
  QString codigoPorFilial;  // stock-code column per branch
  QStringList colunas;      // after the stock-code column, up to the reservation columns
  QStringList reservas;     // reservation columns per branch
  QStringList origem;       // FROM, joins and conditions
  QString colunaFilial;     // branch column of the unified branch condition
};

// Joins the parts in a fixed order: head, stock-code column, shared product columns, the mode's
// columns, reservations, origin. In unified scope the stock code becomes the constant -1 and the
// reservations become zeros, so rows of several branches fall into one group. The branch condition
// is appended after the origin, which ends in WHERE conditions, so it must start with AND. filiais
// must then be a non-empty quoted list, which MontarSQL checks.
QStringList TabelaDerivada(const TTabelaDerivada& t, bool unificado, const QString& filiais) {
  QStringList sql{t.select +
                  (unificado ? QStringLiteral("-1 as COD_ESTOQUE,") : t.codigoPorFilial) +
                  " PR.LINHA_PR, PR.GRUPO_PR, PR.COLECAO_PR, PR.TAMANHO_PR, PR.TAM_INI_PR, "
                  "PR.TAM_FIM_PR, "};
  sql << t.colunas;
  // Unified scope subtracts no reservation.
  if (unificado)
    sql << "    0.0000 AS RESERVADO, 0.0000 AS RESERVADO_ECOMM ";
  else
    sql << t.reservas;
  sql << t.origem;
  if (unificado) sql << "    AND " + t.colunaFilial + " IN (" + filiais + ") ";
  return sql;
}

// Balance mode reads rows with a nonzero QTDE_ES whose standardisation is not blocked ('B'), with
// an empty DOCTO. RESERVADO sums the reserved order lines (SIT_IT 'R') of the stock code: from
// ITENSPVGRADE for grade '**', otherwise from MULTGRADE_IT. It stays null when there are none.
// RESERVADO_ECOMM is the same sum over order numbers starting with 'EPE', coalesced to 0.
const TTabelaDerivada kSaldos{
    "  SELECT E.*, ",
    "E.CODIGO_ES as COD_ESTOQUE,",
    {"    COALESCE(NULLIF(PR.DESC_ECOMMERCE_PR,''), PR.DESC_PR) DESC_PR, PR.DESCNF_PR, '' AS "
     "DOCTO, COALESCE(NULLIF(PP.DESC_ECOMMERCE_PP,''), PP.DESC_PP) as DESCPAD, ",
     "    PR.CNBM_PR, PR.PESOBRU_PR, PR.ALTURA_PR, PR.LARGURA_PR, PR.COMPRIMENTO_PR, MARCA_PR, "
     "CATEGORIA_PR,"},
    {"    CASE E.GRADE_ES WHEN '**' THEN  (SELECT SUM(G.QTPED_IT) FROM ITENSPV IT INNER "
     "JOIN ITENSPVGRADE G ON G.PEDIDO_IT = IT.PEDIDO_IT AND G.ITEM_IT = IT.ITEM_IT WHERE "
     "IT.SIT_IT = 'R' AND G.CODESTOQUE_IT = E.CODIGO_ES) ",
     "      ELSE (SELECT SUM(IT.MULTGRADE_IT) FROM ITENSPV IT WHERE IT.CODESTOQUE_IT = "
     "E.CODIGO_ES AND IT.SIT_IT = 'R') END AS RESERVADO, ",
     "    COALESCE( CASE E.GRADE_ES WHEN '**' THEN (SELECT SUM(G.QTPED_IT) FROM ITENSPV IT "
     "INNER JOIN ITENSPVGRADE G ON G.PEDIDO_IT = IT.PEDIDO_IT AND G.ITEM_IT = IT.ITEM_IT "
     "WHERE IT.SIT_IT='R' AND G.CODESTOQUE_IT=E.CODIGO_ES AND IT.PEDIDO_IT LIKE 'EPE%') ",
     "      ELSE (SELECT SUM(IT.MULTGRADE_IT) FROM ITENSPV IT WHERE "
     "IT.CODESTOQUE_IT=E.CODIGO_ES AND IT.SIT_IT = 'R' AND IT.PEDIDO_IT LIKE 'EPE%') END , "
     "0) AS RESERVADO_ECOMM "},
    {"  FROM PROD_ESTOQUE E ", "    INNER JOIN PRODUTO PR ON PR.COD_PR = E.PROD_ES ",
     "    INNER JOIN PADRONIZ_PRODUTO PP ON (PP.PADRONIZ_PP = E.PADRON_ES AND PP.PROD_PP = "
     "E.PROD_ES) ",
     "  WHERE E.QTDE_ES <> 0 ", "    AND PP.BLOQUEIO_PP NOT IN ('B') "},
    "E.FILIAL_ES"};

// Movement mode reads entry movements (ENTSAI_MV 'E') with pending quantity. Their columns are
// renamed to the balance names (QTPEND_MV as QTDE_ES, FILIAL_MV as FILIAL_ES and so on), so one
// outer select serves both modes. DOCTO carries the movement's document, and the outer GROUP BY
// keeps it, so each document stays its own row.
const TTabelaDerivada kMovimentos{
    "  SELECT PE.*, ",
    "PE.CODIGO_MV as COD_ESTOQUE,",
    {"    COALESCE(NULLIF(PR.DESC_ECOMMERCE_PR,''), PR.DESC_PR) DESC_PR, PR.DESCNF_PR, "
     "PE.QTPEND_MV QTDE_ES, PE.NUMERACAO_MV NUMERACAO_ES, PE.GRADE_MV GRADE_ES, ",
     "    PR.CNBM_PR, PR.PESOBRU_PR, PR.ALTURA_PR, PR.LARGURA_PR, PR.COMPRIMENTO_PR, MARCA_PR, "
     "CATEGORIA_PR,",
     "    PE.PADRON_MV PADRON_ES, PE.MARCA_MV MARCA_ES, PE.FILIAL_MV FILIAL_ES, PE.PROD_MV "
     "PROD_ES, PE.DOCTO_MV DOCTO, COALESCE(NULLIF(PP.DESC_ECOMMERCE_PP,''), PP.DESC_PP) as "
     "DESCPAD, "},
    {"    CASE PE.GRADE_MV WHEN '**' THEN  (SELECT SUM(G.QTPED_IT) FROM ITENSPV IT INNER "
     "JOIN ITENSPVGRADE G ON G.PEDIDO_IT = IT.PEDIDO_IT AND G.ITEM_IT = IT.ITEM_IT WHERE "
     "IT.SIT_IT = 'R' AND G.CODESTOQUE_IT = PE.CODIGO_MV) ",
     "      ELSE (SELECT SUM(IT.MULTGRADE_IT) FROM ITENSPV IT WHERE "
     "IT.CODESTOQUE_IT=PE.CODIGO_MV AND IT.SIT_IT = 'R') END AS RESERVADO, ",
     "    COALESCE( CASE PE.GRADE_MV WHEN '**' THEN (SELECT SUM(G.QTPED_IT) FROM ITENSPV "
     "IT INNER JOIN ITENSPVGRADE G ON G.PEDIDO_IT = IT.PEDIDO_IT AND G.ITEM_IT = IT.ITEM_IT "
     "WHERE IT.SIT_IT= 'R' AND G.CODESTOQUE_IT = PE.CODIGO_MV AND IT.PEDIDO_IT LIKE 'EPE%') ",
     "      ELSE (SELECT SUM(IT.MULTGRADE_IT) FROM ITENSPV IT WHERE IT.CODESTOQUE_IT = "
     "PE.CODIGO_MV AND IT.SIT_IT = 'R' AND IT.PEDIDO_IT LIKE 'EPE%') END ,0) AS "
     "RESERVADO_ECOMM "},
    {"  FROM PROD_ESTOQUE_MOV PE ", "    INNER JOIN PRODUTO PR ON PR.COD_PR = PE.PROD_MV ",
     "    INNER JOIN PADRONIZ_PRODUTO PP ON (PP.PADRONIZ_PP = PE.PADRON_MV AND PP.PROD_PP = "
     "PE.PROD_MV) ",
     "  WHERE PE.ENTSAI_MV = 'E' ", "    AND PE.QTPEND_MV <> 0 ",
     "    AND PP.BLOQUEIO_PP NOT IN ('B') "},
    "PE.FILIAL_MV"};

// A missing parameter reads as "N", so only an explicit "S" turns the unified scope on.
bool EstoqueUnificado(const QSqlDatabase& pConexao) {
  return getParameter(pConexao, "NORVIK_MP", "ESTOQUE_UNIFICADO", "N") == QLatin1String("S");
}

}  // namespace

tSQL MontarSQL(const QSqlDatabase& pConexao, int pGrupo, bool pProdEstoqueMov) {
  const bool unificado = EstoqueUnificado(pConexao);
  QString filiais;
  // An empty branch list would build IN (), so the call raises instead. Per-branch scope never
  // reads the group's branches.
  if (unificado) {
    const QStringList lista = FiliaisGrupo(pConexao, pGrupo);
    if (lista.isEmpty())
      throw Erro(QStringLiteral("Grupo de perfis %1 sem filiais em E_GRUPO_PERFIL_FILIAL: "
                                "estoque unificado não calculado.")
                     .arg(pGrupo));
    filiais = QuotedList(lista);
  }
  tSQL r;
  // In unified scope FILIAL_ES is the constant 999, because one row can merge several branches.
  // CAIXAS is the summed quantity less reservations, with a null reservation counting as 0:
  // QTDE_ES 10 with RESERVADO 4 gives 6, and 10 with no reservation gives 10.
  r.SQL << QStringLiteral(
               "SELECT COD_ESTOQUE, PROD_ES as PROD, DESC_PR as DESCPROD, PADRON_ES as PADRON, "
               "MARCA_ES, (SELECT M.DESC_TA FROM TABELA M WHERE M.NUM_TA = '70' and M.COD_TA = "
               "E.MARCA_ES) as DESCMARCA, ") +
               (unificado ? "999 AS FILIAL_ES," : "FILIAL_ES,")
        << " CNBM_PR, PESOBRU_PR, ALTURA_PR, LARGURA_PR, COMPRIMENTO_PR, MARCA_PR AS MARCAPROD, "
           "(SELECT M.DESC_TA FROM TABELA M WHERE M.NUM_TA = '70' and M.COD_TA = E.MARCA_PR) as "
           "DESCMARCAPROD, CATEGORIA_PR,"
        << " CASE E.GRADE_ES WHEN '**' THEN NUMERACAO_ES ELSE (SELECT N.DESC_TA FROM TABELA N "
           "WHERE N.NUM_TA = '22' AND N.COD_TA = E.NUMERACAO_ES) END AS NUMERACAO, "
        << " CASE E.GRADE_ES WHEN '**' THEN 1 ELSE (SELECT T.DESC_TA FROM TABELA T WHERE "
           "T.NUM_TA = '28' and T.COD_TA = E.GRADE_ES) END AS GRADE, LINHA_PR, GRUPO_PR, "
           "COLECAO_PR, "
        << " TAMANHO_PR,  (SELECT T.DESC_TA FROM TABELA T WHERE T.NUM_TA = '22' AND T.COD_TA = "
           "TAMANHO_PR) AS DESCTAMANHO, TAM_INI_PR, TAM_FIM_PR, DESCPAD, SUM((QTDE_ES - "
           "coalesce(RESERVADO,0))) CAIXAS, DOCTO, "
        << " CASE E.GRADE_ES WHEN '**' THEN 'S' ELSE 'N' END AS AVULSO, SUM(QTDE_ES) QTDE_ES, "
           "SUM(RESERVADO) RESERVADO, SUM(RESERVADO_ECOMM) RESERVADO_ECOMM, "
        << " CASE E.GRADE_ES WHEN '**' THEN 1 ELSE (SELECT RESULTADO FROM SOMA_GRADE((SELECT "
           "T.DESC_TA FROM TABELA T WHERE T.NUM_TA = '28' and T.COD_TA = E.GRADE_ES) )) END as "
           "PARES_CAIXA, "
        << " COALESCE((SELECT T.TAM_SUBST_PT FROM PRODUTO_TAMANHO T WHERE T.PROD_PT = PROD_ES AND "
           "T.TAM_ORIG_PT = NUMERACAO_ES), NUMERACAO_ES) NUM_SUBST "
        << "FROM ( ";
  r.SQL << TabelaDerivada(pProdEstoqueMov ? kMovimentos : kSaldos, unificado, filiais);
  r.SQL << " ) E ";
  // Unified scope drops the branch from grouping and ordering. With COD_ESTOQUE fixed at -1, the
  // rows of every listed branch for the same product, standardisation, size and brand add into one
  // row.
  const QString filial = unificado ? QString() : QStringLiteral("FILIAL_ES,");
  r.GroupBy = " GROUP BY E.COD_ESTOQUE, E.PROD_ES, E.DESC_PR, E.PADRON_ES, E.MARCA_ES, " + filial +
              " CNBM_PR, PESOBRU_PR, ALTURA_PR, LARGURA_PR, COMPRIMENTO_PR, MARCA_PR, "
              "CATEGORIA_PR, NUMERACAO_ES, " +
              " E.GRADE_ES, E.LINHA_PR, E.GRUPO_PR, E.COLECAO_PR, E.TAMANHO_PR, TAM_INI_PR, "
              "TAM_FIM_PR, DESCPAD, DOCTO ";
  r.OrderBy = " ORDER BY E.PROD_ES, NUMERACAO, E.PADRON_ES, " + filial + " E.MARCA_ES ";
  return r;
}

double QtdeEstoqueUnificado(const QSqlDatabase& pConexao, bool pProdEstoqueMov, int pIdItem,
                            int pGrupo, int pPerfil, const QString& pIdEComm) {
  const bool unificado = EstoqueUnificado(pConexao);
  tSQL montado = MontarSQL(pConexao, pGrupo, pProdEstoqueMov);
  QStringList sql = montado.SQL;
  // Keeps only the stock item's product, standardisation and size, loose stock (grade '**') and
  // rows that have a brand. The WHERE sits between the derived table and the grouping MontarSQL
  // returned.
  sql << "INNER JOIN PROD_ITEM_ESTOQUE IE ON IE.PROD_PI = E.PROD_ES AND IE.PADRON_PI = "
         "E.PADRON_ES AND IE.TAMANHO_PI = E.NUMERACAO_ES"
      << "WHERE COALESCE(E.MARCA_ES,'') <> '' "
      << " AND  E.GRADE_ES = '**' "
      << " AND  IE.ID_PI = :ID_PI" << montado.GroupBy << montado.OrderBy;
  QSqlQuery query = ExecSql(pConexao, sql.join('\n'), {{":ID_PI", pIdItem}});
  if (!query.next()) return 0;
  // Unified scope gives a row per entry document in movement mode: all of
  // them are the item's stock. Per branch the first row counts.
  double caixas = query.value("CAIXAS").toDouble();
  while (unificado && query.next()) caixas += query.value("CAIXAS").toDouble();
  // Releases the result before the next statement runs on the same connection.
  query.finish();
  // Stock at or below zero returns 0 before the increment is read, so an increment never lifts an
  // empty item. CAIXAS 3 with increment 2 gives 5; CAIXAS 0 with increment 5 gives 0.
  if (caixas <= 0) return 0;
  QSqlQuery incremento = ExecSql(pConexao,
                                 QStringLiteral("SELECT COALESCE(E.INCREMENTO_ESTOQUE_EP,0) "
                                                "INCREMENTO \nFROM E_PRODUTOS E\nWHERE "
                                                "E.ID_PERFIL_INTEGRACAO_EP = :PERFIL AND "
                                                "E.COD_PRODUTO_EP = :IDECOMM"),
                                 {{":PERFIL", pPerfil}, {":IDECOMM", pIdEComm}});
  // Without an E_PRODUTOS row for this profile and code nothing is added; a null increment counts
  // as 0.
  if (incremento.next()) caixas += incremento.value(0).toDouble();
  return caixas;
}

QString GerarSqlEstProdEstMovDisp(bool pProdEstoqueMov) {
  // Here reservations come only from ITENSPVGRADE, coalesced to 0. Only sources whose integer free
  // quantity is above zero are kept: QTDE_ES 5 with 3 reserved gives SALDO_ESTOQUE 2, while 3 with
  // 3 reserved is left out.
  const QStringList saldos{
      "SELECT RES.COD_ESTOQUE, CAST((RES.QTDE_ES - RES.RESERVADO) AS INTEGER) SALDO_ESTOQUE FROM (",
      "SELECT P.CODIGO_ES COD_ESTOQUE, P.QTDE_ES,",
      "CAST(COALESCE((SELECT SUM(G.QTPED_IT) FROM ITENSPV IT INNER JOIN ITENSPVGRADE G ON "
      "G.PEDIDO_IT = IT.PEDIDO_IT AND G.ITEM_IT = IT.ITEM_IT WHERE IT.SIT_IT = 'R' AND "
      "G.CODESTOQUE_IT = P.CODIGO_ES), 0) AS INTEGER) RESERVADO",
      "FROM PROD_ESTOQUE P",
      "WHERE P.FILIAL_ES = :FILIAL AND P.PROD_ES = :PROD AND P.PADRON_ES = :PADRON AND "
      "P.MARCA_ES = :MARCA AND P.NUMERACAO_ES = :TAM",
      "AND P.GRADE_ES = '**'  AND P.QTDE_ES > 0) RES",
      "WHERE CAST((RES.QTDE_ES - RES.RESERVADO) AS INTEGER) > 0"};
  // Uses the pending quantity QTPEND_MV and orders the sources by DATA_MV inside the derived
  // table. It binds the same five parameters and returns the same columns as the balance variant.
  const QStringList movimentos{
      "SELECT RES.COD_ESTOQUE, CAST((RES.QTPEND_MV - RES.RESERVADO) AS INTEGER) SALDO_ESTOQUE "
      "FROM (",
      "SELECT P.CODIGO_MV COD_ESTOQUE, P.QTPEND_MV,",
      "CAST(COALESCE((SELECT SUM(G.QTPED_IT) FROM ITENSPV IT INNER JOIN ITENSPVGRADE G ON "
      "G.PEDIDO_IT = IT.PEDIDO_IT AND G.ITEM_IT = IT.ITEM_IT WHERE IT.SIT_IT = 'R' AND "
      "G.CODESTOQUE_IT = P.CODIGO_MV), 0) AS INTEGER) RESERVADO",
      "FROM PROD_ESTOQUE_MOV P",
      "WHERE P.FILIAL_MV = :FILIAL AND P.PROD_MV = :PROD AND P.PADRON_MV = :PADRON AND "
      "P.MARCA_MV = :MARCA AND P.NUMERACAO_MV = :TAM",
      "AND P.GRADE_MV = '**' AND P.ENTSAI_MV = 'E' AND P.QTPEND_MV > 0 ORDER BY P.DATA_MV) RES",
      "WHERE CAST((RES.QTPEND_MV - RES.RESERVADO) AS INTEGER) > 0"};
  return (pProdEstoqueMov ? movimentos : saldos).join('\n');
}

}  // namespace norvik
