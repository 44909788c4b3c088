// The built program started with wrong settings: each wrong setting is told
// once at start, naming its file, section and key, and written to the logs.
#include <gtest/gtest.h>

#include <QSqlDatabase>
#include <QSqlQuery>

#include "pasta_programa.h"

using namespace norvik;

namespace {
class Configuracao : public test::PastaPrograma {
 protected:
  // Everything the program wrote to its standard error until now.
  QString erros;
  // Polls standard error in 100 ms reads and adds it to erros, so later checks can count every
  // message since start; returns whether texto appeared before WaitFor gave up.
  bool Disse(const QString& texto) {
    return WaitFor([&] {
      monitor.waitForReadyRead(100);
      erros += QString::fromUtf8(monitor.readAllStandardError());
      return erros.contains(texto);
    });
  }
  // Counts entries of type 'E' for one operation in the SQLite log under MonitorLog; returns -1 if
  // the database does not open or the query fails.
  int Entradas(const QString& operacao) {
    int n = -1;
    {
      QSqlDatabase db = QSqlDatabase::addDatabase("QSQLITE", "log");
      db.setDatabaseName(dir.file("MonitorLog/log.db"));
      if (db.open()) {
        QSqlQuery q(db);
        q.prepare("SELECT count(*) FROM log WHERE operacao = :operacao AND tipo = 'E'");
        q.bindValue(":operacao", operacao);
        if (q.exec() && q.next()) n = q.value(0).toInt();
      }
    }
    // db and q live in the inner block because the connection must leave scope before
    // removeDatabase; removing it lets a later call add the name again.
    QSqlDatabase::removeDatabase("log");
    return n;
  }
};
}  // namespace

TEST_F(Configuracao, WrongDeploymentSettingsAreToldOnceAtStartAndLogged) {
  // One setting each under GATEWAY, HTTP, TLS and LOG that the program is expected to reject.
  dir.write("NorvikMonitor.ini",
            "[GATEWAY]\r\nHOST=http://gw.exemplo.com.br\r\n[HTTP]\r\nLIMITE_TOTAL=cinco\r\n"
            "[TLS]\r\nCA_BUNDLE=" +
                dir.file("nenhum.pem").toUtf8() + "\r\n[LOG]\r\nRETENCAO_DIAS=0\r\n");
  StartMonitor();
  ASSERT_TRUE(Disse("RETENCAO_DIAS")) << erros.toStdString();
  const QStringList problemas{
      "Valor inválido em [GATEWAY] HOST de NorvikMonitor.ini: 'http://gw.exemplo.com.br'",
      "[HTTP] LIMITE_TOTAL de NorvikMonitor.ini: 'cinco'",
      "nenhum.pem ([TLS] CA_BUNDLE em NorvikMonitor.ini)",
      "Valor inválido em [LOG] RETENCAO_DIAS de NorvikMonitor.ini: '0'"};
  // The heading appears once, so all four problems come in a single start report.
  EXPECT_EQ(erros.count("NorvikMonitor: Configurações com erro:"), 1) << erros.toStdString();
  // Each problem also gets its own 'Configuração: ' line in the order log; waiting for the fourth
  // avoids counting before all are written.
  EXPECT_TRUE(WaitFor([&] { return PedidoLog().count("Configuração: ") == 4; }))
      << PedidoLog().toStdString();
  for (const QString& problema : problemas) {
    SCOPED_TRACE(problema.toStdString());
    EXPECT_EQ(erros.count(problema), 1);
    EXPECT_EQ(PedidoLog().count(problema), 1);
  }
  monitor.terminate();
  EXPECT_EQ(WaitForExit(), 0);
  EXPECT_EQ(Entradas("Configuração"), 4);
}

TEST_F(Configuracao, AMissingConfigurationFileIsToldOnceWithItsPathAndEndsTheProgram) {
  QFile::remove(dir.file("ZivaziVU.ini"));
  StartMonitor();
  // A missing settings file ends the program with exit code 0, and no connection attempt follows.
  EXPECT_EQ(WaitForExit(), 0);
  erros = QString::fromUtf8(monitor.readAllStandardError());
  EXPECT_EQ(erros.count("Arquivo de configurações não encontrado: " + dir.file("ZivaziVU.ini")), 1)
      << erros.toStdString();
  EXPECT_FALSE(erros.contains("Conectar:")) << erros.toStdString();
}

TEST_F(Configuracao, AWrongChaveNamesTheKeyItsValueAndTheFile) {
  WriteIni(dir.file("acesso.fdb"), "CHAVE=9\r\n");
  StartMonitor();
  // CHAVE=9 is outside the accepted range of 1 to 8; the message names the section, the key, the
  // value and the file path.
  ASSERT_TRUE(Disse("(um número de 1 a 8).")) << erros.toStdString();
  EXPECT_TRUE(erros.contains("NorvikMonitor: Falha ao carregar o arquivo de configurações: BD-ZPX\n"
                             "Valor inválido na chave CHAVE da seção [BD-ZPX] de " +
                             dir.file("ZivaziVU.ini") + ": '9'"))
      << erros.toStdString();
  EXPECT_TRUE(WaitFor([&] { return PedidoLog().contains("Conectar: Falha ao carregar"); }));
  monitor.terminate();
  EXPECT_EQ(WaitForExit(), 0);
}
