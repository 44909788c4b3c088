#include "platform/memoria_filho.h"

#include <QProcess>

#if defined(Q_OS_UNIX)
#include <sys/resource.h>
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

void LimitarMemoriaFilho(QProcess& process, qint64 bytes) {
  if (bytes <= 0 || !LimiteMemoriaDisponivel()) return;
#if defined(Q_OS_UNIX)
  const rlim_t limite = static_cast<rlim_t>(bytes);
  // Runs in the child between fork and exec: setrlimit only.
  process.setChildProcessModifier([limite] {
    const rlimit valor{limite, limite};
    setrlimit(RLIMIT_DATA, &valor);
  });
#else
  // Windows: a job object with a process memory limit belongs here.
  Q_UNUSED(process);
#endif
}

}  // namespace norvik
