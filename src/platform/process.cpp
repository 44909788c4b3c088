#include "platform/process.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QThread>
#include <vector>

#ifdef Q_OS_WIN
#include <windows.h>
#else
#include <fcntl.h>
#include <poll.h>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#endif

namespace norvik {

#ifdef Q_OS_WIN
// Windows passes a child only the handles marked inheritable; this program
// marks none, and the detached start below asks for no inheritance at all.
void PrepareChildProcess(QProcess&) {}

namespace {
// One argument as the C runtime of the started program splits it back.
QString Citar(const QString& argumento) {
  if (!argumento.isEmpty() && !argumento.contains(QRegularExpression(QStringLiteral("[\\s\"]"))))
    return argumento;
  QString saida = QStringLiteral("\"");
  int barras = 0;
  for (const QChar c : argumento) {
    if (c == '\\') {
      ++barras;
      continue;
    }
    saida += QString(c == '"' ? barras * 2 + 1 : barras, '\\');
    barras = 0;
    saida += c;
  }
  return saida + QString(barras * 2, '\\') + '"';
}
}  // namespace

std::optional<qint64> StartDetached(const QString& program, const QStringList& arguments,
                                    const QString& folder) {
  QString linha = Citar(QDir::toNativeSeparators(program));
  for (const QString& a : arguments) linha += ' ' + Citar(a);
  STARTUPINFOW si{};
  si.cb = sizeof si;
  PROCESS_INFORMATION pi{};
  std::wstring comando = linha.toStdWString();
  const std::wstring pasta = QDir::toNativeSeparators(folder).toStdWString();
  if (!CreateProcessW(nullptr, comando.data(), nullptr, nullptr, FALSE,
                      DETACHED_PROCESS | CREATE_NEW_PROCESS_GROUP, nullptr,
                      folder.isEmpty() ? nullptr : pasta.c_str(), &si, &pi))
    return std::nullopt;
  CloseHandle(pi.hThread);
  CloseHandle(pi.hProcess);
  return static_cast<qint64>(pi.dwProcessId);
}

bool WaitForProcessEnd(qint64 pid, int timeoutMs) {
  HANDLE processo = OpenProcess(SYNCHRONIZE, FALSE, static_cast<DWORD>(pid));
  if (!processo) return true;
  const bool fim = WaitForSingleObject(processo, static_cast<DWORD>(timeoutMs)) == WAIT_OBJECT_0;
  CloseHandle(processo);
  return fim;
}

#else

namespace {
long gMaxDescritores = 65536;  // read before any fork: getrlimit is not safe after it

// Runs in the child between fork and exec, so only async-signal-safe calls:
// every descriptor above standard error closes at exec, and no signal stays
// blocked (the monitor blocks SIGTERM in all its threads).
void SoltarHeranca() {
#ifdef SYS_close_range
  constexpr unsigned kCloseRangeCloexec = 1U << 2;
  if (::syscall(SYS_close_range, 3U, ~0U, kCloseRangeCloexec) != 0)
#endif
    for (long fd = 3; fd < gMaxDescritores; ++fd) ::fcntl(static_cast<int>(fd), F_SETFD, FD_CLOEXEC);
  sigset_t nenhum;
  sigemptyset(&nenhum);
  ::sigprocmask(SIG_SETMASK, &nenhum, nullptr);
  struct sigaction padrao {};
  padrao.sa_handler = SIG_DFL;
  for (int sinal : {SIGPIPE, SIGINT, SIGTERM, SIGHUP}) ::sigaction(sinal, &padrao, nullptr);
}

void LerLimiteDescritores() {
  rlimit limite{};
  if (::getrlimit(RLIMIT_NOFILE, &limite) == 0 && limite.rlim_cur != RLIM_INFINITY)
    gMaxDescritores = static_cast<long>(limite.rlim_cur);
}

bool Ler(int fd, void* destino, size_t tamanho) {
  auto* p = static_cast<char*>(destino);
  while (tamanho > 0) {
    const ssize_t n = ::read(fd, p, tamanho);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    p += n;
    tamanho -= static_cast<size_t>(n);
  }
  return true;
}
}  // namespace

void PrepareChildProcess(QProcess& process) {
  LerLimiteDescritores();
  process.setChildProcessModifier(SoltarHeranca);
}

std::optional<qint64> StartDetached(const QString& program, const QStringList& arguments,
                                    const QString& folder) {
  LerLimiteDescritores();
  std::vector<QByteArray> textos{QFile::encodeName(program)};
  for (const QString& a : arguments) textos.push_back(a.toLocal8Bit());
  std::vector<char*> argv;
  for (QByteArray& t : textos) argv.push_back(t.data());
  argv.push_back(nullptr);
  const QByteArray pasta = QFile::encodeName(folder);

  // The middle child reports the grandchild's id; the grandchild reports
  // errno when it could not run the program. A pipe closed by exec and
  // nothing written means it runs.
  int canal[2];
  if (::pipe2(canal, O_CLOEXEC) != 0) return std::nullopt;
  const pid_t filho = ::fork();
  if (filho < 0) {
    ::close(canal[0]);
    ::close(canal[1]);
    return std::nullopt;
  }
  if (filho == 0) {
    ::setsid();
    const pid_t neto = ::fork();
    if (neto != 0) {
      [[maybe_unused]] const ssize_t n = ::write(canal[1], &neto, sizeof neto);
      ::_exit(neto < 0 ? 1 : 0);
    }
    if (!pasta.isEmpty() && ::chdir(pasta.constData()) != 0) {
      const int erro = errno;
      [[maybe_unused]] const ssize_t n = ::write(canal[1], &erro, sizeof erro);
      ::_exit(127);
    }
    // It outlives this process and whatever reads this process's output: a
    // write to a pipe nobody reads any more would end it with SIGPIPE.
    const int nulo = ::open("/dev/null", O_RDWR);
    if (nulo >= 0) {
      for (int padrao = 0; padrao <= 2; ++padrao) ::dup2(nulo, padrao);
      if (nulo > 2) ::close(nulo);
    }
    SoltarHeranca();
    ::execv(argv[0], argv.data());
    const int erro = errno;
    [[maybe_unused]] const ssize_t n = ::write(canal[1], &erro, sizeof erro);
    ::_exit(127);
  }
  ::close(canal[1]);
  pid_t neto = -1;
  const bool temNeto = Ler(canal[0], &neto, sizeof neto);
  int status = 0;
  while (::waitpid(filho, &status, 0) < 0 && errno == EINTR) {
  }
  int erro = 0;
  const bool falhou = Ler(canal[0], &erro, sizeof erro);
  ::close(canal[0]);
  if (!temNeto || neto <= 0 || falhou) return std::nullopt;
  return static_cast<qint64>(neto);
}

bool WaitForProcessEnd(qint64 pid, int timeoutMs) {
  if (pid <= 0) return true;
#ifdef SYS_pidfd_open
  // A process descriptor becomes readable when the process ends, whoever
  // its parent is and whether or not it was reaped yet.
  const int pidfd = static_cast<int>(::syscall(SYS_pidfd_open, static_cast<pid_t>(pid), 0));
  if (pidfd >= 0) {
    pollfd espera{pidfd, POLLIN, 0};
    QDeadlineTimer limite(timeoutMs);
    int pronto;
    do {
      pronto = ::poll(&espera, 1, static_cast<int>(limite.remainingTime()));
    } while (pronto < 0 && errno == EINTR);
    ::close(pidfd);
    return pronto > 0;
  }
  if (errno == ESRCH) return true;
#endif
  QDeadlineTimer limite(timeoutMs);
  while (!(::kill(static_cast<pid_t>(pid), 0) != 0 && errno == ESRCH)) {
    if (limite.hasExpired()) return false;
    QThread::msleep(20);
  }
  return true;
}

#endif

bool RunAndWait(const QString& program, const QString& parameters, ShowMode) {
  QProcess process;
  process.setProgram(program);
  process.setArguments(QProcess::splitCommand(parameters));
  process.setWorkingDirectory(QFileInfo(program).absolutePath());
  process.setProcessChannelMode(QProcess::ForwardedChannels);
  PrepareChildProcess(process);
  process.start();
  if (!process.waitForStarted(-1)) return false;
  process.waitForFinished(-1);
  return true;
}

}  // namespace norvik
