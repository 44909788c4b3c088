/*
 * Builds development databases. It pipes into isql a script that creates each file and runs the
 * SQL scripts in it, then opens the new files embedded to adjust them. CriarBancoDev creates the
 * ERP database, copies the demo's invoice XMLs for the demo, then creates the access database and
 * writes the scrambled ERP path into it. Each step raises Erro on failure and leaves any file
 * already created where it is.
 */
#include "config/dev_database.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>
#include <functional>

#include "common/error.h"
#include "common/sql.h"
#include "config/descrambler.h"
#include "config/firebird.h"
#include "platform/app_dir.h"
#include "platform/codepage.h"

namespace norvik {
namespace {
QString Quoted(const QString& text) {
  QString inner = text;
  // Doubling each quote keeps a path such as C:\it's\a.fdb from ending the SQL literal early: it
  // becomes 'C:\it''s\a.fdb'.
  inner.replace('\'', QStringLiteral("''"));
  return '\'' + inner + '\'';
}

// Creates the database file and runs the scripts in it with isql.
void RunIsql(const QString& databasePath, const QStringList& scripts) {
  if (QFileInfo::exists(databasePath)) throw Erro("Arquivo já existe: " + databasePath);
  QString input = "SET SQL DIALECT 3;\nCREATE DATABASE " + Quoted(databasePath) +
                  " USER 'SYSDBA' DEFAULT CHARACTER SET WIN1252;\n";
  for (const QString& script : scripts) input += "INPUT " + Quoted(script) + ";\n";
  input += "COMMIT;\nQUIT;\n";

  QProcess isql;
  isql.setProcessChannelMode(QProcess::MergedChannels);
  isql.start(LocateIsql(), {"-q", "-bail", "-user", "SYSDBA"});
  if (!isql.waitForStarted(30000)) throw Erro("isql não iniciou: " + LocateIsql());
  isql.write(input.toUtf8());
  isql.closeWriteChannel();
  isql.waitForFinished(300000);
  const QString output = QString::fromUtf8(isql.readAll());
  // Besides the exit status, the merged output is searched for isql's failure text, so a failure
  // reported only there still raises with that output.
  if (isql.exitStatus() != QProcess::NormalExit || isql.exitCode() != 0 ||
      output.contains(QStringLiteral("Statement failed")))
    throw Erro("Falha ao criar " + databasePath + ":\n" + output.trimmed());
}

// Runs work on an embedded SYSDBA connection to the database file and commits.
void NoBanco(const QString& name, const QString& path,
             const std::function<void(QSqlDatabase&)>& work) {
  {
    QSqlDatabase db = OpenFirebird(
        name, {QString(), path, QString(), QString(), QStringLiteral("SYSDBA"), QString()});
    work(db);
    db.commit();
  }
  // The inner block ends db's lifetime first, so no handle to the named connection remains when
  // CloseConnection runs.
  CloseConnection(name);
}

// The demo's authorised invoice XMLs (the folder "nfe" beside the scripts) copied into the
// folder "NFe" beside the ERP database, which every branch of the demo files its NF-e in.
void CopiarXmlsDemo(const QDir& sql, const QString& erpPath) {
  const QDir origem(sql.filePath(QStringLiteral("nfe")));
  // UPDATE without WHERE points every FILIAL row at this one folder.
  const QDir destino(QFileInfo(erpPath).absoluteDir().filePath(QStringLiteral("NFe")));
  QDirIterator it(origem.path(), QDir::Files, QDirIterator::Subdirectories);
  while (it.hasNext()) {
    const QString arquivo = it.next();
    const QString copia = destino.filePath(origem.relativeFilePath(arquivo));
    QDir().mkpath(QFileInfo(copia).absolutePath());
    // An existing copy is removed first because QFile::copy does not overwrite, so running the
    // demo setup again refreshes the XMLs.
    QFile::remove(copia);
    if (!QFile::copy(arquivo, copia)) throw Erro("Falha ao copiar " + arquivo + " para " + copia);
  }
  NoBanco(QStringLiteral("criar-demo"), erpPath, [&](QSqlDatabase& db) {
    ExecSql(db, QStringLiteral("UPDATE FILIAL SET EMISNOTA_DIR_NFE_FI = :DIR"),
            {{":DIR", QDir::toNativeSeparators(destino.path())}});
  });
}
}  // namespace

QString LocateIsql() {
  const QString configured = qEnvironmentVariable("NORVIK_ISQL");
  // NORVIK_ISQL wins. Otherwise the first of isql-fb and isql found on the PATH is used, and when
  // neither is found the bare name is returned, so the start fails later naming it.
  if (!configured.isEmpty()) return configured;
  for (const char* name : {"isql-fb", "isql"}) {
    const QString found = QStandardPaths::findExecutable(QString::fromLatin1(name));
    if (!found.isEmpty()) return found;
  }
  return QStringLiteral("isql-fb");
}

QString LocateSqlDir() {
  for (const QString& dir : {AppPath("db"), QString(QStringLiteral(NORVIK_SOURCE_DIR "/db"))})
    if (QFileInfo::exists(QDir(dir).filePath("erp.sql"))) return dir;
  throw Erro(QStringLiteral("Scripts do banco (erp.sql) não encontrados."));
}

void GravarCaminhoAcesso(const QString& acessoPath, const QString& caminho) {
  NoBanco(QStringLiteral("criar-acesso"), acessoPath, [&](QSqlDatabase& db) {
    // Deleting first keeps bd_principal to a single row, the one getSenha reads with its first
    // fetch.
    ExecSql(db, QStringLiteral("DELETE FROM bd_principal"));
    ExecSql(db, QStringLiteral("INSERT INTO bd_principal (senha) VALUES (:SENHA)"),
            {{":SENHA", Scramble(ToWin1252(caminho), ConfiguredScrambleKeys())}});
  });
}

void CriarBancoDev(const DevDatabaseOptions& options) {
  const QDir sql(options.sqlDir.isEmpty() ? LocateSqlDir() : options.sqlDir);
  const QString erp = QFileInfo(options.erpPath).absoluteFilePath();
  const QString acesso = QFileInfo(options.acessoPath).absoluteFilePath();
  QStringList erpScripts{sql.filePath("erp.sql")};
  if (options.demo) erpScripts << sql.filePath("demo.sql");
  RunIsql(erp, erpScripts);
  if (options.demo) CopiarXmlsDemo(sql, erp);
  RunIsql(acesso, {sql.filePath("acesso.sql")});
  // The access database is created only after the ERP database and its demo files succeed, so a
  // failed ERP script leaves no access database pointing at it.
  GravarCaminhoAcesso(acesso, options.caminhoErp.isEmpty() ? erp : options.caminhoErp);
}

}  // namespace norvik
