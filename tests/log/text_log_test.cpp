#include <gtest/gtest.h>

#include <QDir>
#include <QRegularExpression>

#include "log/estado_log.h"
#include "log/text_log.h"
#include "support/temp_app_dir.h"

using namespace norvik;

TEST(TextLog, DailyFileNames) {
  test::TempAppDir dir;
  const QDate day(2026, 3, 7);
  EXPECT_EQ(ArquivoLogPedido(day), dir.file("MonitorLog/NorvikMonitorPedido-2026-03-07.log"));
  EXPECT_EQ(ArquivoLogAtualizacao(day), dir.file("MonitorLog/NorvikMonitor-2026-03-07.log"));
}

TEST(TextLog, AppendsStampedLinesAndCreatesTheFile) {
  test::TempAppDir dir;
  QDir().mkpath(dir.file("MonitorLog"));
  const QString file = ArquivoLogAtualizacao();
  AddLogFile(file, "primeira ção");
  AddLogFile(file, "");  // a separator: time stamp and blank only
  const QStringList lines =
      QString::fromUtf8(dir.read(QDir(dir.path()).relativeFilePath(file))).split("\r\n");
  ASSERT_EQ(lines.size(), 3);
  EXPECT_EQ(lines[2], "");
  const QRegularExpression stamp("^\\d\\d/\\d\\d/\\d{4} \\d\\d:\\d\\d:\\d\\d ");
  EXPECT_TRUE(stamp.match(lines[0]).hasMatch()) << lines[0].toStdString();
  EXPECT_TRUE(lines[0].endsWith(" primeira ção"));
  EXPECT_EQ(lines[1].size(), 20);
}

// A line that can't be written doesn't end the program, and isn't lost in
// silence either: the failure is shown until a line is written again.
TEST(TextLog, AnUnwritableFileIsToldUntilALineIsWrittenAgain) {
  test::TempAppDir dir;
  AddLogFile(dir.file("no/such/folder/x.log"), "nada");  // must not throw
  EXPECT_TRUE(ProblemaLogs().startsWith("Não é possível gravar os logs de texto (MonitorLog): " +
                                        dir.file("no/such/folder/x.log")))
      << ProblemaLogs().toStdString();
  AddLogFile(dir.file("x.log"), "de novo");
  EXPECT_TRUE(ProblemaLogs().isEmpty()) << ProblemaLogs().toStdString();
}
