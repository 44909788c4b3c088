#!/usr/bin/env bash
# Builds the fuzz harnesses of fuzz/ (clang, libFuzzer, address and
# undefined-behaviour sanitizers) into build-fuzz/ and runs each for a given
# time on its kept corpus (fuzz/corpus/<harness>/).
#
#   bash scripts/fuzz.sh [SECONDS] [HARNESS...]
#
# SECONDS per harness (default 60; 0 replays the kept corpus only, the same
# inputs every time); no HARNESS: all of them, one after the other. New inputs
# that reach new code go to build-fuzz/corpus/<harness>/;
# an input that crashes is written into fuzz/corpus/<harness>/ as crash-<sha1>,
# where it stays as a regression case: every later run replays it first.
# Exits non-zero when a harness found a crash.
set -euo pipefail
cd "$(dirname "$0")/.."
SECONDS_EACH=${1:-60}
shift || true
BUILD=${FUZZ_BUILD_DIR:-build-fuzz}

bash scripts/install-deps.sh
CC=clang CXX=clang++ cmake -S fuzz -B "$BUILD" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build "$BUILD" -j "$(nproc)"

HARNESSES=("$@")
if [ ${#HARNESSES[@]} -eq 0 ]; then
  HARNESSES=(json_resposta ini arquivo_zip localizador versao nfe_chave pdf2zpl_job pdf2zpl_pdf
             retry_after launcher_script shopee shein tiktok mercadolivre skyhub)
fi

# Qt and libcurl keep process-wide state until exit: leaks are checked per
# input by libFuzzer, not at exit.
export ASAN_OPTIONS=${ASAN_OPTIONS:-detect_leaks=0:abort_on_error=1}
export UBSAN_OPTIONS=${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}
export QT_QPA_PLATFORM=offscreen

if [ "$SECONDS_EACH" = 0 ]; then
  LIMIT=(-runs=0)
else
  LIMIT=(-max_total_time="$SECONDS_EACH")
fi

failed=()
for h in "${HARNESSES[@]}"; do
  kept="fuzz/corpus/$h"
  found="$BUILD/corpus/$h"
  mkdir -p "$kept" "$found"
  echo "== fuzz_$h: ${SECONDS_EACH}s"
  extra=()
  # The engine's harnesses keep process-wide state on purpose (the demo database, the driver's
  # and the database's caches): libFuzzer's per-input leak check would run each input twice.
  case "$h" in
    shopee | shein | tiktok | mercadolivre | skyhub) extra=(-detect_leaks=0) ;;
    # The PDF library can spend minutes reading a hostile PDF, where nothing in the process can
    # stop it; the monitor runs the converter as a child bounded by [LIMITES] TEMPO_CONVERSOR.
    # Such an input is no finding here: fork mode goes on past it and still stops at a crash.
    pdf2zpl_pdf) [ "$SECONDS_EACH" = 0 ] || extra=(-fork=1 -ignore_timeouts=1) ;;
  esac
  if ! "$BUILD/fuzz_$h" "$found" "$kept" "${LIMIT[@]}" "${extra[@]}" -timeout=20 \
      -rss_limit_mb=1024 -max_len=65536 -artifact_prefix="$kept/" -print_final_stats=1 \
      >"$BUILD/fuzz_$h.log" 2>&1; then
    tail -40 "$BUILD/fuzz_$h.log"
    failed+=("$h")
  else
    grep -E "^stat::number_of_executed_units|^Done|^#[0-9]+: cov" "$BUILD/fuzz_$h.log" | tail -2 || true
  fi
  # Slow PDFs stay out of the replayed corpus (the program's bound is tested on its own).
  if [ "$h" = pdf2zpl_pdf ]; then
    mkdir -p "$BUILD/lentos_$h"
    find "$kept" -maxdepth 1 -name 'timeout-*' -exec mv -t "$BUILD/lentos_$h/" {} +
  fi
done
if [ ${#failed[@]} -gt 0 ]; then
  echo "Crashes found by: ${failed[*]} (inputs kept in fuzz/corpus/<harness>/crash-*)" >&2
  exit 1
fi
