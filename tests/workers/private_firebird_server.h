#pragma once
// A Firebird server of the test's own, on a free loopback port, that the
// test can stop (killed, as a crashed or restarted server) and start again.
// It runs /usr/sbin/firebird with a private root folder selected through
// the FIREBIRD environment variable: its own firebird.conf, lock folder and
// copy of the system's security database, so the server other tests share
// is never touched.

#include <sys/types.h>
#include <QString>
#include <QTemporaryDir>

namespace norvik::test {

class PrivateFirebirdServer {
 public:
  PrivateFirebirdServer();
  ~PrivateFirebirdServer();
  PrivateFirebirdServer(const PrivateFirebirdServer&) = delete;
  PrivateFirebirdServer& operator=(const PrivateFirebirdServer&) = delete;

  // Empty when the server can run here; otherwise why it can't (the test
  // skips with it).
  const QString& Unavailable() const { return unavailable_; }

  QString Host() const { return QStringLiteral("127.0.0.1"); }
  QString Port() const { return QString::number(port_); }

  // Starts the server and waits until it accepts connections. Any thread.
  bool Start();
  // Kills the server and waits until its port is closed. Any thread.
  void Stop();
  // What the server wrote to its standard output and error.
  QString Log() const;

 private:
  QTemporaryDir root_;
  QString unavailable_;
  int port_ = 0;
  pid_t pid_ = -1;
};

}  // namespace norvik::test
