// Every statement the system sends to the ERP, with example values, is
// accepted by the development schema (and so documents what the schema must
// hold): tests/data/erp_statements.sql, entries separated by "-- @@".
#include <gtest/gtest.h>

#include <QFile>
#include <QRegularExpression>
#include <QSqlQuery>

#include "common/error.h"
#include "common/sql.h"
#include "config/firebird.h"
#include "support/erp_database.h"
#include "support/temp_app_dir.h"

using namespace norvik;

namespace {
// One entry of the statements file: its name from the "-- name:" line and the SQL that is left
// once comment lines and one trailing semicolon are removed.
struct Statement {
  QString name;
  QString sql;
};

// Returns an empty list when the file can't be opened, and the size assertion in the test then
// fails. Text before the first "-- @@", or a chunk holding only comment lines, leaves empty SQL
// and is skipped. The name is whatever follows the 8 characters of "-- name:", trimmed.
std::vector<Statement> LoadStatements() {
  QFile file(NORVIK_SOURCE_DIR "/tests/data/erp_statements.sql");
  if (!file.open(QIODevice::ReadOnly)) return {};
  std::vector<Statement> out;
  for (const QString& chunk : QString::fromUtf8(file.readAll()).split("-- @@")) {
    Statement st;
    QStringList body;
    for (const QString& line : chunk.split('\n')) {
      if (line.startsWith("-- name:"))
        st.name = line.mid(8).trimmed();
      else if (!line.trimmed().startsWith("--"))
        body << line;
    }
    st.sql = body.join('\n').trimmed();
    // Only one trailing semicolon is removed, so each entry is sent as a single statement.
    if (st.sql.endsWith(';')) st.sql.chop(1);
    if (!st.sql.isEmpty()) out.push_back(st);
  }
  return out;
}
}  // namespace

TEST(QuotedStatements, EveryStatementRunsOnTheDevelopmentSchema) {
  const auto statements = LoadStatements();
  // Catches a file that split into fewer entries than expected, as well as one that could not be
  // read.
  ASSERT_GE(statements.size(), 40u);
  // Each statement runs twice, once on the empty schema copy and once on the demo-data copy, each
  // in a fresh temporary directory.
  for (bool demo : {false, true}) {
    test::TempAppDir dir;
    const QString path = dir.file("erp.fdb");
    demo ? test::CopyDemoErpDatabase(path) : test::CopyErpDatabase(path);
    {
      // The inner block ends this handle before the connection named "statements" is closed below.
      QSqlDatabase db = test::OpenEmbedded("statements", path);
      for (const auto& st : statements) {
        SCOPED_TRACE((demo ? "demo data: " : "empty: ") + st.name.toStdString());
        try {
          // ExecSql reports a failure by throwing Erro. The catch records it with the statement
          // text and goes on with the next entry.
          QSqlQuery q = ExecSql(db, st.sql);
          // The driver can't fetch from a procedure without outputs.
          const bool fetches = !st.sql.startsWith("EXECUTE PROCEDURE", Qt::CaseInsensitive);
          // Rows of a select are fetched to the end, so an error raised while fetching also fails
          // the entry.
          while (fetches && q.isSelect() && q.next()) {
          }
        } catch (const Erro& e) {
          ADD_FAILURE() << e.message().toStdString() << "\n" << st.sql.toStdString();
        }
      }
    }
    CloseConnection("statements");
  }
}
