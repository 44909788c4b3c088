#include "platform/limites_filho.h"

#include <QProcess>

#if defined(Q_OS_UNIX)
#include <sys/resource.h>

#include <csignal>
#endif

namespace norvik {

#if defined(__SANITIZE_ADDRESS__)
#define NORVIK_ASAN 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define NORVIK_ASAN 1
#endif
#endif

bool LimiteMemoriaDisponivel() {
#if defined(NORVIK_ASAN) || !defined(Q_OS_UNIX)
  return false;
#else
  return true;
#endif
}

void LimitarFilho(QProcess& process, qint64 bytes, int segundosCpu) {
#if defined(Q_OS_UNIX)
  const rlim_t memoria =
      bytes > 0 && LimiteMemoriaDisponivel() ? static_cast<rlim_t>(bytes) : RLIM_INFINITY;
  const rlim_t cpu = segundosCpu > 0 ? static_cast<rlim_t>(segundosCpu) : RLIM_INFINITY;
  if (memoria == RLIM_INFINITY && cpu == RLIM_INFINITY) return;
  // Runs in the child between fork and exec: setrlimit only. The hard
  // processor limit a second later kills a child that ignores SIGXCPU.
  process.setChildProcessModifier([memoria, cpu] {
    if (memoria != RLIM_INFINITY) {
      const rlimit valor{memoria, memoria};
      setrlimit(RLIMIT_DATA, &valor);
    }
    if (cpu != RLIM_INFINITY) {
      const rlimit valor{cpu, cpu + 1};
      setrlimit(RLIMIT_CPU, &valor);
    }
  });
#else
  // Windows: a job object with process memory and time limits belongs here.
  Q_UNUSED(process);
  Q_UNUSED(bytes);
  Q_UNUSED(segundosCpu);
#endif
}

bool TerminouPorLimiteCpu(int codigoSaida) {
#if defined(Q_OS_UNIX)
  // A crashed child's exit code is the signal that ended it.
  return codigoSaida == SIGXCPU;
#else
  Q_UNUSED(codigoSaida);
  return false;
#endif
}

}  // namespace norvik
