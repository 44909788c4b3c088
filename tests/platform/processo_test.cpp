// Programs started by the monitor and the launcher: they get no open file of
// the starter, a detached one no standard channel of it either, and the
// launcher can wait for one by its process id.
#include <fcntl.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <QFile>
#include <QProcess>

#include "platform/process.h"
#include "support/temp_app_dir.h"

using namespace norvik;

namespace {

// A file of the starter left open without close-on-exec, as a library may
// leave one (the database engine holds its files so).
class ArquivoAberto {
 public:
  explicit ArquivoAberto(const QString& caminho)
      : fd_(::open(QFile::encodeName(caminho).constData(), O_RDWR | O_CREAT, 0600)) {}
  ~ArquivoAberto() {
    if (fd_ >= 0) ::close(fd_);
  }
  int fd() const { return fd_; }

 private:
  int fd_;
};

// A shell that writes where its standard channels lead, and whether it holds
// descriptor fd, to the file given as its argument.
QStringList Relatar(int fd, const QString& saida) {
  return {"-c",
          "readlink /proc/$$/fd/0 /proc/$$/fd/1 /proc/$$/fd/2 | cat > \"$1\"; "
          "if [ -e /proc/$$/fd/" + QString::number(fd) + " ]; then echo herdou >> \"$1\"; fi",
          "sh", saida};
}

}  // namespace

TEST(Processo, ADetachedProgramGetsNoOpenFileAndNoStandardChannelOfTheStarter) {
  test::TempAppDir dir;
  ArquivoAberto aberto(dir.file("banco"));
  ASSERT_GE(aberto.fd(), 3);
  const auto pid = StartDetached("/bin/sh", Relatar(aberto.fd(), dir.file("relato")), dir.path());
  ASSERT_TRUE(pid.has_value());
  ASSERT_TRUE(WaitForProcessEnd(*pid, 10000));
  EXPECT_EQ(dir.read("relato"), "/dev/null\n/dev/null\n/dev/null\n");
}

TEST(Processo, AProgramStartedThroughQProcessGetsNoOpenFileOfTheStarter) {
  test::TempAppDir dir;
  ArquivoAberto aberto(dir.file("banco"));
  ASSERT_GE(aberto.fd(), 3);
  QProcess processo;
  PrepareChildProcess(processo);
  processo.start("/bin/sh", Relatar(aberto.fd(), dir.file("relato")));
  ASSERT_TRUE(processo.waitForFinished(10000));
  EXPECT_FALSE(dir.read("relato").contains("herdou")) << dir.read("relato").toStdString();
  EXPECT_EQ(dir.read("relato").count('\n'), 3);
}

TEST(Processo, WaitingByProcessIdEndsWhenTheProgramEndsOrAtTheLimit) {
  const auto pid = StartDetached("/bin/sh", {"-c", "sleep 1"}, {});
  ASSERT_TRUE(pid.has_value());
  EXPECT_FALSE(WaitForProcessEnd(*pid, 100));
  EXPECT_TRUE(WaitForProcessEnd(*pid, 10000));
  EXPECT_TRUE(WaitForProcessEnd(*pid, 0));  // ended: at once
  EXPECT_FALSE(StartDetached("/nao/existe", {}, {}).has_value());
}
