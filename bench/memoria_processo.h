#pragma once
// The process's resident memory as Linux reports it, for the memory
// benchmarks: a line of /proc/self/status in MiB, and the peak started over.

#include <fstream>
#include <string>

namespace norvik::bench {

// campo: "VmHWM" (the peak resident memory) or "VmRSS" (the present one), in
// MiB; -1 where the system has no such line.
inline double MemoriaProcessoMiB(const char* campo) {
  const std::string prefixo = std::string(campo) + ':';
  std::ifstream status("/proc/self/status");
  for (std::string linha; std::getline(status, linha);)
    if (linha.rfind(prefixo, 0) == 0) return std::stod(linha.substr(prefixo.size())) / 1024.0;
  return -1;
}

// Starts the peak (VmHWM) over from the memory resident now.
inline void ReiniciarPicoMemoria() {
  std::ofstream("/proc/self/clear_refs") << "5";
}

}  // namespace norvik::bench
