#pragma once
// The built monitor and launcher in a temporary application folder with a
// fresh ERP database, run whole as a user runs them.

#include <gtest/gtest.h>

#include <QDate>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <functional>

#include "common/sql.h"
#include "config/dev_database.h"
#include "config/firebird.h"
#include "support/erp_database.h"
#include "support/espera.h"
#include "support/temp_app_dir.h"

namespace norvik::test {

class PastaPrograma : public ::testing::Test {
 protected:
  TempAppDir dir;
  QProcess monitor;

  void SetUp() override {
    QDir().mkpath(dir.file("tmp"));
    for (const auto& [origem, nome] : {std::pair{NORVIK_MONITOR_PROGRAM, "NorvikMonitor"},
                                       std::pair{NORVIK_LAUNCHER_PROGRAM, "NorvikLauncher"}}) {
      QFile::copy(origem, dir.file(nome));
      QFile::setPermissions(dir.file(nome), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    }
    CopyErpDatabase(dir.file("erp.fdb"));
    CopyAcessoDatabase(dir.file("acesso.fdb"));
    GravarCaminhoAcesso(dir.file("acesso.fdb"), dir.file("erp.fdb"));
    WriteIni(dir.file("acesso.fdb"));
  }
  void TearDown() override {
    if (monitor.state() != QProcess::NotRunning) {
      monitor.kill();
      monitor.waitForFinished(5000);
    }
  }

  void WriteIni(const QString& acesso, const QByteArray& zpxExtra = {}) {
    dir.write("ZivaziVU.ini", "[BD-ACESSO]\r\nSERVER=\r\nDATABASE=" + acesso.toUtf8() +
                                  "\r\n[BD-ZPX]\r\nSERVER=\r\n" + zpxExtra);
  }

  void StartMonitor() { Launch(monitor); }
  // Starts the monitor of this folder in p. Unless another program of the
  // folder still runs, the ERP and access files are first let go by this
  // test's own engine, which may hold them a moment after its last
  // connection closed: a program started in that moment cannot open the ERP.
  void Launch(QProcess& p, bool outroRodando = false) {
    for (const QString& banco : {dir.file("erp.fdb"), dir.file("acesso.fdb")}) {
      if (!outroRodando && QFile::exists(banco)) {
        EXPECT_TRUE(WaitUntilDatabaseReleased(banco)) << banco.toStdString();
      }
    }
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("QT_QPA_PLATFORM", "offscreen");
    env.insert("TMPDIR", dir.file("tmp"));  // the single-instance lock of this folder's runs
    p.setProcessEnvironment(env);
    p.setWorkingDirectory(dir.path());
    p.start(dir.file("NorvikMonitor"), {});
    EXPECT_TRUE(p.waitForStarted(10000));
  }
  // What the program wrote to its standard error so far (a start that
  // failed shows its message there).
  static std::string Stderr(QProcess& p) {
    p.setReadChannel(QProcess::StandardError);
    while (p.waitForReadyRead(300)) {
    }
    return p.readAllStandardError().toStdString();
  }
  // Waits for the monitor's end; its exit code.
  int WaitForExit() {
    EXPECT_TRUE(monitor.waitForFinished(60000)) << "the monitor did not end";
    EXPECT_EQ(monitor.exitStatus(), QProcess::NormalExit)
        << monitor.readAllStandardError().toStdString();
    return monitor.exitCode();
  }

  // Runs statements on the ERP database while no program holds it.
  void Erp(const QStringList& statements) {
    {
      QSqlDatabase db = OpenEmbedded("setup", dir.file("erp.fdb"));
      for (const QString& sql : statements) ExecSql(db, sql);
    }
    CloseConnection("setup");
  }
  QString ErpValue(const QString& sql) {
    QString value;
    {
      QSqlDatabase db = OpenEmbedded("check", dir.file("erp.fdb"));
      QSqlQuery q = ExecSql(db, sql);
      if (q.next()) value = q.value(0).isNull() ? QStringLiteral("<null>") : q.value(0).toString();
    }
    CloseConnection("check");
    return value;
  }

  QString Read(const QString& relative) { return QString::fromUtf8(dir.read(relative)); }
  QString PedidoLog() {
    return Read("MonitorLog/NorvikMonitorPedido-" + QDate::currentDate().toString("yyyy-MM-dd") +
                ".log");
  }
  QString AtualizacaoLog() {
    return Read("MonitorLog/NorvikMonitor-" + QDate::currentDate().toString("yyyy-MM-dd") + ".log");
  }

  bool WaitFor(const std::function<bool()>& done, int ms = 30000) {
    return EsperarAte(done, std::chrono::milliseconds(ms));
  }
};

}  // namespace norvik::test
