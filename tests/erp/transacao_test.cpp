// The transaction guard: what a scope wrote survives only an explicit commit.
#include <gtest/gtest.h>

#include <QSqlQuery>

#include "common/error.h"
#include "common/sql.h"
#include "erp/transacao.h"
#include "support/erp_database.h"
#include "support/temp_app_dir.h"

using namespace norvik;

namespace {
// The copied schema holds no rows of this group, so 0 means every insert was rolled back.
int CountParam(const QSqlDatabase& db) {
  QSqlQuery q = ExecSql(db, "SELECT COUNT(*) FROM PARAM WHERE GRUPO_PA = 'TESTE_TRANSACAO'");
  q.next();
  return q.value(0).toInt();
}
// Writes within whatever transaction the guard in scope has open on db.
void Insert(const QSqlDatabase& db) {
  ExecSql(db,
          "INSERT INTO PARAM (GRUPO_PA, PARAM_PA, VALOR_PA) VALUES ('TESTE_TRANSACAO', 'K', 'V')");
}
}  // namespace

TEST(Transacao, CommitsOnlyWhenAskedAndRollsBackOnEveryOtherExit) {
  test::TempAppDir dir;
  const QString path = dir.file("erp.fdb");
  test::CopyErpDatabase(path);
  QSqlDatabase db = test::OpenEmbedded("transacao", path);

  {  // left without commit
    // The guard is destroyed at the closing brace without Commit, and the count stays 0.
    TTransacao t(db);
    Insert(db);
  }
  EXPECT_EQ(CountParam(db), 0);

  try {  // left by an exception
    // The destructor runs while the exception unwinds, so the insert is rolled back here as well.
    TTransacao t(db);
    Insert(db);
    throw Erro("falha no meio do pedido");
  } catch (const Erro&) {
  }
  EXPECT_EQ(CountParam(db), 0);

  {
    TTransacao t(db);
    Insert(db);
    // After Commit the guard is no longer active, and a second Commit throws Erro instead of doing
    // nothing.
    t.Commit();
    EXPECT_FALSE(t.Ativa());
    EXPECT_THROW(t.Commit(), Erro);
  }
  EXPECT_EQ(CountParam(db), 1);
}
