#pragma once
// The 4096-byte table that masks the replies of the ERP server's locator service. The client
// and the server (and the simulator, which has no Qt) build it from the same seed, so this
// header stays plain C++.

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>

namespace norvik {

inline constexpr std::size_t kLocatorTableSize = 4096;
using LocatorTableBytes = std::array<std::uint8_t, kLocatorTableSize>;

// Seed of the table the ERP server is installed with.
inline constexpr std::uint32_t kLocatorTableSeed = 0x5A17C3E9u;

// A xorshift32 sequence from the seed, one byte (the state's high byte) per step. A zero seed
// is replaced, since a zero state stays zero.
constexpr LocatorTableBytes LocatorTable(std::uint32_t seed = kLocatorTableSeed) {
  LocatorTableBytes table{};
  std::uint32_t state = seed != 0 ? seed : 0x9E3779B9u;
  for (std::uint8_t& byte : table) {
    state ^= state << 13;
    state ^= state >> 17;
    state ^= state << 5;
    byte = static_cast<std::uint8_t>(state >> 24);
  }
  return table;
}

// XORs each byte with the table entry at the running index, which starts at start and wraps
// from 4095 to 0. Masking twice from the same start gives the bytes back.
constexpr void LocatorMask(std::span<std::uint8_t> bytes, std::uint32_t start,
                           const LocatorTableBytes& table) {
  std::size_t index = start % kLocatorTableSize;
  for (std::uint8_t& byte : bytes) {
    byte ^= table[index];
    if (++index == kLocatorTableSize) index = 0;
  }
}

}  // namespace norvik
