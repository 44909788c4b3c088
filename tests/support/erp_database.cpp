/*
 * Builds the plain and demo template databases lazily, each once per process, in temporary folders
 * kept for the program's life, and hands tests copies of their files. It also opens embedded
 * connections and waits until a database file is let go. It reads the remote server's host, port
 * and password from the environment.
 */
#include "support/erp_database.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <cstdio>
#include <mutex>
#include <stdexcept>

#include "config/dev_database.h"
#include "config/firebird.h"
#include "support/espera.h"

namespace norvik::test {
namespace {
struct Template {
  QTemporaryDir dir;
  QString erp, acesso;
};

Template* Build(bool demo) {
  auto* t = new Template;
  t->erp = t->dir.filePath("template-erp.fdb");
  t->acesso = t->dir.filePath("template-acesso.fdb");
  DevDatabaseOptions options;
  options.erpPath = t->erp;
  options.acessoPath = t->acesso;
  options.demo = demo;
  options.sqlDir = QStringLiteral(NORVIK_SOURCE_DIR "/db");
  CriarBancoDev(options);
  {
    QSqlDatabase db = OpenEmbedded("template-acesso", t->acesso);
    // The access template is saved with bd_principal empty; the connection's scope ends before
    // CloseConnection, so no handle to it remains.
    QSqlQuery(db).exec("DELETE FROM bd_principal");
  }
  CloseConnection("template-acesso");
  return t;
}

// Built once per test program, kept for its life.
const Template& Built(bool demo = false) {
  // Both arrays are indexed by demo (false is 0, true is 1); call_once builds each template on
  // first request, across threads, and the templates are never freed.
  static std::once_flag once[2];
  static Template* t[2] = {nullptr, nullptr};
  std::call_once(once[demo], [demo] { t[demo] = Build(demo); });
  return *t[demo];
}

void Copy(const QString& from, const QString& to) {
  QFile::remove(to);
  if (!QFile::copy(from, to)) throw std::runtime_error("cannot copy template database");
  // The copy is made readable and writable by everyone, whatever permissions the template had.
  QFile::setPermissions(to, QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup |
                                QFile::WriteGroup | QFile::ReadOther | QFile::WriteOther);
}
}  // namespace

void CopyErpDatabase(const QString& path) {
  Copy(Built().erp, path);
}
void CopyDemoErpDatabase(const QString& path) {
  Copy(Built(true).erp, path);
}
void CopyAcessoDatabase(const QString& path) {
  Copy(Built().acesso, path);
}

QSqlDatabase OpenEmbedded(const QString& connectionName, const QString& path) {
  return OpenFirebird(connectionName,
                      {QString(), path, QString(), QString(), QStringLiteral("SYSDBA"), QString()});
}

bool WaitUntilDatabaseReleased(const QString& path, int timeoutMs) {
  QElapsedTimer t;
  t.start();
  bool semArquivo = false;
  const bool livre = EsperarAte(
      [&] {
        // The engine holds its database file with flock(): an exclusive try on
        // a descriptor of our own succeeds only once every engine let it go.
        const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_CLOEXEC);
        // A missing file ends the wait at once, and the function then returns false instead of
        // reporting the file released.
        if (fd < 0) return semArquivo = true;
        const bool solto = ::flock(fd, LOCK_EX | LOCK_NB) == 0;
        ::close(fd);  // closing releases the probe's own lock
        return solto;
      },
      std::chrono::milliseconds(timeoutMs));
  if (!livre || semArquivo) return false;
  // Only a wait that took measurable time is reported.
  if (t.elapsed() > 0)
    std::fprintf(stderr, "%s: released after %lld ms\n", qPrintable(path), t.elapsed());
  return true;
}

QString RemoteServerHost() {
  return qEnvironmentVariable("NORVIK_TEST_FB_HOST").section('/', 0, 0);
}
QString RemoteServerPort() {
  const QString port = qEnvironmentVariable("NORVIK_TEST_FB_HOST").section('/', 1, 1);
  return port.isEmpty() ? QStringLiteral("3050") : port;
}
QString RemoteServerPassword() {
  return qEnvironmentVariable("NORVIK_TEST_FB_PASSWORD");
}

}  // namespace norvik::test
