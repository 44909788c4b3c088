/*
 * Prepares and runs a Firebird server process of its own on a free loopback port. The constructor
 * builds a private root folder: a writable copy of the security database, the installed
 * configuration files except firebird.conf, real copies of the character sets, links to everything
 * else, a lock folder, and a firebird.conf naming the chosen port and security copy. Any failure
 * there stops the setup early and leaves the reason in unavailable_. Start spawns the server with
 * FIREBIRD and FIREBIRD_LOCK pointing at that root and waits for its port to accept connections;
 * Stop kills it and waits for the port to close.
 */
#include "private_firebird_server.h"

#include <QDir>
#include <QFile>
#include <cstring>
#include <string>
#include <vector>

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <signal.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include "support/espera.h"

extern char** environ;

namespace norvik::test {
namespace {
const char* kServer = "/usr/sbin/firebird";
const QString kSecurity = QStringLiteral("/var/lib/firebird/3.0/system/security3.fdb");

// The installed server's root folder (its messages, character sets and
// plugins): /usr/lib/<architecture>/firebird/3.0 on Debian.
QString SystemRoot() {
  // Returns the first subfolder of /usr/lib holding firebird/3.0/firebird.msg, or an empty string
  // when none does.
  const QDir lib(QStringLiteral("/usr/lib"));
  for (const QString& arch : lib.entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
    const QString root = lib.filePath(arch + "/firebird/3.0");
    if (QFile::exists(root + "/firebird.msg")) return root;
  }
  return {};
}

sockaddr_in Loopback(int port) {
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  addr.sin_port = htons(static_cast<uint16_t>(port));
  return addr;
}

int FreePort() {
  // Binding to port 0 lets the kernel choose a port; getsockname reads it back, and 0 is returned
  // if either call fails.
  const int s = ::socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in addr = Loopback(0);
  socklen_t len = sizeof addr;
  int port = 0;
  if (::bind(s, reinterpret_cast<sockaddr*>(&addr), sizeof addr) == 0 &&
      ::getsockname(s, reinterpret_cast<sockaddr*>(&addr), &len) == 0)
    port = ntohs(addr.sin_port);
  ::close(s);
  return port;
}

bool Listening(int port) {
  // A successful connect means something accepts on the port.
  const int s = ::socket(AF_INET, SOCK_STREAM, 0);
  const sockaddr_in addr = Loopback(port);
  const bool ok = ::connect(s, reinterpret_cast<const sockaddr*>(&addr), sizeof addr) == 0;
  ::close(s);
  return ok;
}

bool WaitUntil(bool listening, int port) {
  // Polls for up to 20 seconds and returns false if the port never reaches the wanted state.
  return test::EsperarAte([&] { return Listening(port) == listening; }, std::chrono::seconds(20));
}
}  // namespace

PrivateFirebirdServer::PrivateFirebirdServer() {
  if (::access(kServer, X_OK) != 0) {
    unavailable_ = QStringLiteral("no Firebird server program (/usr/sbin/firebird)");
    return;
  }
  const QDir root(root_.path());
  const QDir sistema(SystemRoot());
  // A QDir built from an empty string reports ".", so both forms mean no root was found.
  if (sistema.path().isEmpty() || sistema.path() == QLatin1String(".")) {
    unavailable_ = QStringLiteral("no Firebird root folder with firebird.msg under /usr/lib");
    return;
  }
  if (!QFile::copy(kSecurity, root.filePath("security3.fdb"))) {
    unavailable_ = "the security database can't be copied: " + kSecurity;
    return;
  }
  // Owner read and write only, so the server can update its own copy.
  QFile::setPermissions(root.filePath("security3.fdb"), QFile::ReadOwner | QFile::WriteOwner);
  // The installed server's files, except its configuration and security
  // database, which are this server's own.
  // The character sets are found only as real files of the root's "intl"
  // folder; the rest may stay where it is installed.
  for (const QString& name : sistema.entryList(QDir::AllEntries | QDir::NoDotAndDotDot)) {
    // Skipped because this server's own firebird.conf is written below.
    if (name == QLatin1String("firebird.conf")) continue;
    if (name.endsWith(QLatin1String(".conf"))) {
      QFile::copy(sistema.filePath(name), root.filePath(name));
    } else if (name == QLatin1String("intl")) {
      root.mkpath(name);
      const QDir intl(sistema.filePath(name));
      for (const QString& file : intl.entryList(QDir::Files))
        QFile::copy(intl.filePath(file), root.filePath(name + "/" + file));
    } else {
      QFile::link(sistema.filePath(name), root.filePath(name));
    }
  }
  root.mkpath("lock");
  port_ = FreePort();
  QFile conf(root.filePath("firebird.conf"));
  // A port of 0 means FreePort found none.
  if (port_ == 0 || !conf.open(QIODevice::WriteOnly)) {
    unavailable_ = QStringLiteral("no free port or private configuration");
    return;
  }
  conf.write("RemoteServicePort = " + QByteArray::number(port_) +
             "\nRemoteBindAddress = 127.0.0.1\nSecurityDatabase = " +
             root.filePath("security3.fdb").toUtf8() + "\n");
}

PrivateFirebirdServer::~PrivateFirebirdServer() {
  Stop();
}

bool PrivateFirebirdServer::Start() {
  // Already running: a second Start spawns nothing.
  if (pid_ > 0) return true;
  // The private root and lock folder reach the server only, never this
  // process's own client library.
  std::vector<std::string> env;
  // Inherited FIREBIRD and FIREBIRD_LOCK entries are dropped so only the private ones appended
  // next reach the server.
  for (char** e = environ; *e; ++e)
    if (strncmp(*e, "FIREBIRD=", 9) != 0 && strncmp(*e, "FIREBIRD_LOCK=", 14) != 0)
      env.emplace_back(*e);
  env.push_back("FIREBIRD=" + root_.path().toStdString());
  env.push_back("FIREBIRD_LOCK=" + root_.filePath("lock").toStdString());
  std::vector<char*> envp;
  // envp points into the strings of env, which must stay alive until posix_spawn returns.
  for (std::string& e : env) envp.push_back(e.data());
  envp.push_back(nullptr);
  char* argv[] = {const_cast<char*>(kServer), nullptr};
  // What the server says goes to "server.log" of its root folder.
  const std::string saida = root_.filePath("server.log").toStdString();
  posix_spawn_file_actions_t acoes;
  posix_spawn_file_actions_init(&acoes);
  posix_spawn_file_actions_addopen(&acoes, 1, saida.c_str(), O_WRONLY | O_CREAT | O_APPEND, 0600);
  // Standard error is duplicated onto standard output, so both land in server.log.
  posix_spawn_file_actions_adddup2(&acoes, 1, 2);
  const int erro = posix_spawn(&pid_, kServer, &acoes, nullptr, argv, envp.data());
  posix_spawn_file_actions_destroy(&acoes);
  if (erro != 0) {
    // Resetting pid_ makes a later Start try again and Stop do nothing.
    pid_ = -1;
    return false;
  }
  // On timeout pid_ stays set, so Stop still kills the process.
  return WaitUntil(true, port_);
}

void PrivateFirebirdServer::Stop() {
  // Nothing to do when no server was started or it was already stopped.
  if (pid_ <= 0) return;
  ::kill(pid_, SIGKILL);
  ::waitpid(pid_, nullptr, 0);
  pid_ = -1;
  // Waiting for the port to close lets a following Start reuse the same port.
  WaitUntil(false, port_);
}

QString PrivateFirebirdServer::Log() const {
  QFile log(root_.filePath("server.log"));
  // Empty when the server has written nothing yet or the file can't be opened.
  return log.open(QIODevice::ReadOnly) ? QString::fromUtf8(log.readAll()) : QString();
}

}  // namespace norvik::test
