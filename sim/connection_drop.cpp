#include "connection_drop.h"

#ifdef __linux__
#include <arpa/inet.h>
#include <dirent.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdlib>
#endif

namespace norvik::sim {

#ifdef __linux__
namespace {

int PortOf(const sockaddr_storage& address) {
  if (address.ss_family == AF_INET) {
    return ntohs(reinterpret_cast<const sockaddr_in&>(address).sin_port);
  }
  if (address.ss_family == AF_INET6) {
    return ntohs(reinterpret_cast<const sockaddr_in6&>(address).sin6_port);
  }
  return -1;
}

bool IsConnection(int fd, int local_port, int remote_port) {
  sockaddr_storage local{};
  sockaddr_storage peer{};
  socklen_t local_size = sizeof(local);
  socklen_t peer_size = sizeof(peer);
  if (getsockname(fd, reinterpret_cast<sockaddr*>(&local), &local_size) != 0) return false;
  if (getpeername(fd, reinterpret_cast<sockaddr*>(&peer), &peer_size) != 0) return false;
  return PortOf(local) == local_port && PortOf(peer) == remote_port;
}

}  // namespace

bool ShutDownConnection(int local_port, int remote_port) {
  // The handler does not see its socket, so look it up among the process's open descriptors
  // by its two ports; within one process that pair names exactly one accepted connection.
  DIR* folder = opendir("/proc/self/fd");
  if (folder == nullptr) return false;
  int found = -1;
  while (dirent* entry = readdir(folder)) {
    char* end = nullptr;
    long fd = std::strtol(entry->d_name, &end, 10);
    if (end == entry->d_name || *end != '\0' || fd == dirfd(folder)) continue;
    if (IsConnection(static_cast<int>(fd), local_port, remote_port)) {
      found = static_cast<int>(fd);
      break;
    }
  }
  closedir(folder);
  if (found < 0) return false;
  return shutdown(found, SHUT_RDWR) == 0;
}
#else
bool ShutDownConnection(int, int) {
  return false;
}
#endif

}  // namespace norvik::sim
