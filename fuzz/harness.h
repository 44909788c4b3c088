// What every harness shares: the input as Qt bytes, and settings of its own
// (the defaults), never a file beside the harness.
#pragma once

#include <QByteArray>
#include <cstddef>
#include <cstdint>

#include "config/deploy_settings.h"

namespace norvik::fuzz {

inline QByteArray Bytes(const uint8_t* data, size_t size) {
  return QByteArray(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
}

// The built-in defaults for the whole run.
inline void DefaultSettings() {
  static DeploySettingsScope settings{QByteArray()};
}

}  // namespace norvik::fuzz
