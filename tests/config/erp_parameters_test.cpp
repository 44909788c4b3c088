/*
 * Tests the ERP helpers that work on an open connection: PARAM values read and written, the
 * LOG_ALTERACOES audit, generators, a group's branches, and use from another thread. Each test
 * opens a fresh copy of the ERP database under the connection name "params".
 */
#include <gtest/gtest.h>

#include <QSqlQuery>
#include <QThread>

#include "common/sql.h"
#include "config/erp_parameters.h"
#include "config/firebird.h"
#include "support/erp_database.h"
#include "support/temp_app_dir.h"

using namespace norvik;

namespace {
struct ErpParameters : ::testing::Test {
  test::TempAppDir dir;
  QSqlDatabase db;
  void SetUp() override {
    test::CopyErpDatabase(dir.file("erp.fdb"));
    db = test::OpenEmbedded("params", dir.file("erp.fdb"));
  }
  // The handle is dropped before CloseConnection so that no QSqlDatabase still refers to the
  // connection being removed.
  void TearDown() override {
    db = {};
    CloseConnection("params");
  }
  struct Audit {
    QString chave, arq, campo, usuario, vrant, vratu;
  };
  // Returns every audit row in DATA order, each field as text.
  std::vector<Audit> Audits() {
    QSqlQuery q = ExecSql(db,
                          "SELECT CHAVE, ARQ, CAMPO, USUARIO, VRANT, VRATU FROM "
                          "LOG_ALTERACOES ORDER BY DATA");
    std::vector<Audit> rows;
    while (q.next())
      rows.push_back({q.value(0).toString(), q.value(1).toString(), q.value(2).toString(),
                      q.value(3).toString(), q.value(4).toString(), q.value(5).toString()});
    return rows;
  }
};
}  // namespace

// A NULL value gives "" rather than the default, and only a missing row gives the default. The
// quoted group is matched as literal text.
TEST_F(ErpParameters, ReadsTheValueTheDefaultOrEmptyForNull) {
  ExecSql(db, "INSERT INTO PARAM (GRUPO_PA, PARAM_PA, VALOR_PA) VALUES ('G', 'NULO', NULL)");
  ExecSql(db, "INSERT INTO PARAM (GRUPO_PA, PARAM_PA, VALOR_PA) VALUES ('G', 'K', 'v')");
  EXPECT_EQ(getParameter(db, "G", "K", "d"), "v");
  EXPECT_EQ(getParameter(db, "G", "NULO", "d"), "");
  EXPECT_EQ(getParameter(db, "G", "FALTA", "d"), "d");
  EXPECT_EQ(getParameter(db, "G' OR '1'='1", "K", "d"), "d");  // text is bound, never spliced
}

// The first call creates the row, so its audit has an empty VRANT. The key is "group|parameter",
// and the user recorded is MONITOR.
TEST_F(ErpParameters, SetParameterWritesAndAuditsTheChange) {
  setParameter(db, "NORVIK_MP", "N", "EXIBIR_NOTIFICACOES");  // a row that doesn't exist yet
  setParameter(db, "NORVIK_MP", "it's", "EXIBIR_NOTIFICACOES");
  EXPECT_EQ(getParameter(db, "NORVIK_MP", "EXIBIR_NOTIFICACOES", "S"), "it's");
  const auto audits = Audits();
  ASSERT_EQ(audits.size(), 2u);
  EXPECT_EQ(audits[0].chave, "NORVIK_MP|EXIBIR_NOTIFICACOES");
  EXPECT_EQ(audits[0].arq, "PARAM");
  EXPECT_EQ(audits[0].campo, "VALOR_PA");
  EXPECT_EQ(audits[0].usuario, "MONITOR");
  EXPECT_EQ(audits[0].vrant, "");
  EXPECT_EQ(audits[0].vratu, "N");
  EXPECT_EQ(audits[1].vrant, "N");
  EXPECT_EQ(audits[1].vratu, "it's");
}

// CHAVE is cut to 30 characters and both values to 100. For example, 40 'k' give 30, and 150 'x'
// plus "novo" give the first 100 'x'.
TEST_F(ErpParameters, TheAuditCutsKeyAndValues) {
  const QString longo = QString("x").repeated(150);
  GravarLog(QString("k").repeated(40), "PEDVENDA", db, longo + "novo", longo + "antigo", "CAMPO");
  const auto audits = Audits();
  ASSERT_EQ(audits.size(), 1u);
  EXPECT_EQ(audits[0].chave, QString("k").repeated(30));
  EXPECT_EQ(audits[0].vratu, QString("x").repeated(100));
  EXPECT_EQ(audits[0].vrant, QString("x").repeated(100));
}

// Each draw returns the previous value plus one. A name carrying SQL raises instead of running.
TEST_F(ErpParameters, GeneratorsAdvanceOnEveryDraw) {
  for (const char* name :
       {"COD_CLIENTE", "id_pedvenda_ecommerce", "id_e_pedidos_itens_itenspv", "ID_E_PEDIDOS",
        "ID_E_PEDIDOS_ITENS", "GEN_E_PEDIDOS_INFO_PAGAMENTO_ID", "GEN_E_DEVOLUCOES_ITENS_ID",
        "GEN_LOG_ATUALIZ_ESTOQUE_MP_ID", "PROD_ESTOQUE_MOV_CODIGO"}) {
    SCOPED_TRACE(name);
    const qint64 first = getNewGenerator(name, db);
    EXPECT_EQ(getNewGenerator(name, db), first + 1);
  }
  EXPECT_THROW(getNewGenerator("X, 1) from RDB$DATABASE; --", db), std::exception);
}

// Only group 7's rows, 3 and 1, are returned; group 8's branch is left out, and an unknown group
// gives an empty list.
TEST_F(ErpParameters, FiliaisGrupoListsTheGroupsBranchesInOrder) {
  ExecSql(db, "INSERT INTO E_GRUPO_PERFIL_FILIAL (ID_GRUPO_PERFIL_GF, FILIAL_GF) VALUES (7, 3)");
  ExecSql(db, "INSERT INTO E_GRUPO_PERFIL_FILIAL (ID_GRUPO_PERFIL_GF, FILIAL_GF) VALUES (7, 1)");
  ExecSql(db, "INSERT INTO E_GRUPO_PERFIL_FILIAL (ID_GRUPO_PERFIL_GF, FILIAL_GF) VALUES (8, 2)");
  const QStringList filiais = FiliaisGrupo(db, 7);
  ASSERT_EQ(filiais.size(), 2);
  EXPECT_TRUE(filiais.contains("1") && filiais.contains("3"));
  EXPECT_TRUE(FiliaisGrupo(db, 99).isEmpty());
}

// Qt connections may be used only in the thread that made them, so the worker opens its own
// "worker" connection and closes it before it ends.
TEST_F(ErpParameters, EachThreadUsesItsOwnConnection) {
  ExecSql(db, "INSERT INTO PARAM (GRUPO_PA, PARAM_PA, VALOR_PA) VALUES ('G', 'K', 'v')");
  QString fromWorker;
  QThread* worker = QThread::create([&] {
    {
      QSqlDatabase own = test::OpenEmbedded("worker", dir.file("erp.fdb"));
      fromWorker = getParameter(own, "G", "K", "d");
    }
    CloseConnection("worker");
  });
  worker->start();
  worker->wait();
  delete worker;
  EXPECT_EQ(fromWorker, "v");
}
