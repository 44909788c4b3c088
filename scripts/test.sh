#!/usr/bin/env bash
# Sets everything up on a fresh Debian 12 machine and runs the whole test
# suite. With SANITIZE=1 the build uses the address and undefined-behaviour
# sanitizers (in build-asan/).
set -euo pipefail
cd "$(dirname "$0")/.."
# No library of src/ may reach up the layers; checked before anything is built.
bash scripts/verificar-camadas.sh
if [ "${SANITIZE:-0}" = 1 ]; then
  export BUILD_DIR=build-asan
  bash scripts/build.sh -DNORVIK_SANITIZE=ON
else
  export BUILD_DIR=build
  bash scripts/build.sh
fi

# A real Firebird server on loopback for the remote connection tests.
eval "$(bash scripts/firebird-server.sh | sed 's/^/export /')"
cleanup() { [ -n "${NORVIK_TEST_FB_PID:-}" ] && kill "$NORVIK_TEST_FB_PID" 2>/dev/null || true; }
trap cleanup EXIT

cd "$BUILD_DIR"
ctest --output-on-failure -j "$(nproc)" --timeout 900
