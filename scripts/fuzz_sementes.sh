#!/usr/bin/env bash
# Records the seeds of the marketplace harnesses (fuzz/marketplace.cpp) against
# the simulator's demo marketplaces: starts norvik-sim --demo (build/), runs
# each step of each marketplace's harness (build-fuzz/) once against it and
# keeps the replies of each step as fuzz/corpus/<harness>/semente-<step>. The
# simulator's queues are read by the steps in turn (the SkyHub queue is
# emptied by the listing step).
# Run it after a change to what the engine asks or to the demo's documents.
#
#   bash scripts/fuzz_sementes.sh [HARNESS...]
set -euo pipefail
cd "$(dirname "$0")/.."
BUILD=${BUILD_DIR:-build}
FUZZ=${FUZZ_BUILD_DIR:-build-fuzz}
HARNESSES=("$@")
if [ ${#HARNESSES[@]} -eq 0 ]; then HARNESSES=(shopee shein tiktok mercadolivre skyhub); fi

cmake --build "$BUILD" --target norvik-sim
cmake --build "$FUZZ" $(printf -- '--target fuzz_%s ' "${HARNESSES[@]}")

work=$(mktemp -d)
SIM_PID=
cleanup() {
  if [ -n "$SIM_PID" ]; then kill "$SIM_PID" 2>/dev/null || true; wait "$SIM_PID" 2>/dev/null || true; fi
  rm -rf "$work"
}
trap cleanup EXIT
source scripts/simulador_demo.sh
SIM_PROGRAMA="$BUILD/norvik-sim" IniciarSimuladorDemo "$work"

export ASAN_OPTIONS=${ASAN_OPTIONS:-detect_leaks=0:abort_on_error=1}
for h in "${HARNESSES[@]}"; do
  mkdir -p "$work/in-$h" "$work/out-$h" "fuzz/corpus/$h"
  # One input per step: its first byte (the steps of fuzz/marketplace.cpp). Each runs once
  # (libFuzzer's leak check would run it again, on a simulator the first run changed).
  for passo in 0 1 2 3 4 5 6 7 8; do printf "\\x$(printf %02x "$passo")" >"$work/in-$h/$passo"; done
  NORVIK_FUZZ_INI="$work/NorvikMonitor.ini" NORVIK_FUZZ_GRAVAR="$work/out-$h" \
    "$FUZZ/fuzz_$h" -detect_leaks=0 "$work/in-$h"/* >"$work/$h.log" 2>&1 || { tail -20 "$work/$h.log" >&2; exit 1; }
  # A step that asked nothing (none of this marketplace's, or nothing selected) leaves no seed.
  n=0
  for f in "$work/out-$h"/*; do
    [ "$(stat -c %s "$f")" -gt 1 ] || continue
    cp "$f" "fuzz/corpus/$h/semente-$(basename "$f")"
    n=$((n + 1))
  done
  echo "fuzz_$h: $n seeds"
done
