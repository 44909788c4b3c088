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
# The embedded database engine shares its lock files (/tmp/firebird) with every other process
# that runs it, the tests' and another run's: there, waits of one process in another's detach
# stalled a harness and once ended one inside the engine. A run keeps its own.
FIREBIRD_LOCK=$(mktemp -d "$(realpath "$BUILD")/firebird-lock.XXXXXX")
export FIREBIRD_LOCK
trap 'rm -rf "$FIREBIRD_LOCK"' EXIT

if [ "$SECONDS_EACH" = 0 ]; then
  LIMIT=(-runs=0)
else
  LIMIT=(-max_total_time="$SECONDS_EACH")
fi

# Whether the input stops the harness on a trap instruction (ud2) of the PDF
# library itself: the check the library compiles into its code, not a fault
# of ours (ours would be a sanitizer report or a frame of our code).
armadilha_da_biblioteca_pdf() {
  local saida frame biblioteca endereco
  saida=$("$1" "$2" 2>&1 || true)
  grep -q "ERROR: libFuzzer: deadly signal" <<<"$saida" || return 1
  # The first frame after libFuzzer's handler and the signal's own frame.
  frame=$(grep -E '^ +#[0-9]+ ' <<<"$saida" | grep -v -E 'fuzzer::|__sanitizer_print_stack_trace' \
    | sed -n 2p)
  [[ "$frame" =~ \((/[^+]*libQt6Pdf\.so[^+]*)\+(0x[0-9a-f]+)\) ]] || return 1
  biblioteca=${BASH_REMATCH[1]}
  endereco=${BASH_REMATCH[2]}
  # The trace gives the trap's address or the one after its first byte.
  local inicio
  for inicio in $((endereco)) $((endereco - 1)); do
    objdump -d --start-address="$inicio" --stop-address=$((inicio + 2)) "$biblioteca" \
      | grep -q -E "^ +$(printf '%x' "$inicio"):\s+0f 0b\s+ud2" && return 0
  done
  return 1
}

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
    shopee | shein | tiktok | mercadolivre | skyhub)
      extra=(-detect_leaks=0)
      # Now and then (seen within a process's first few hundred inputs as well as after 9,000)
      # the embedded database's detach, which the harness makes after every input, stalls for
      # tens of seconds. A long run therefore goes in short-lived processes (fork mode) past
      # time-outs, and each one it keeps is then run again alone below: only one that runs too
      # long again is a finding.
      [ "$SECONDS_EACH" = 0 ] ||
        extra+=(-fork=1 -ignore_timeouts=1 -ignore_crashes=0 -ignore_ooms=0) ;;
    # The PDF library can spend minutes reading a hostile PDF, where nothing in the process can
    # stop it, or stop the process on a check of its own (a trap instruction); the monitor runs
    # the converter as a child bounded by [LIMITES] TEMPO_CONVERSOR that survives both. Fork mode
    # goes on past such inputs; each crash it keeps is then sorted out below.
    pdf2zpl_pdf) [ "$SECONDS_EACH" = 0 ] || extra=(-fork=1 -ignore_timeouts=1 -ignore_crashes=1) ;;
  esac
  antes=$(find "$kept" -maxdepth 1 -name 'crash-*' | sort)
  esperas=$(find "$kept" -maxdepth 1 -name 'timeout-*' | sort)
  if ! "$BUILD/fuzz_$h" "$found" "$kept" "${LIMIT[@]}" "${extra[@]}" -timeout=20 \
      -rss_limit_mb=1024 -max_len=65536 -artifact_prefix="$kept/" -print_final_stats=1 \
      >"$BUILD/fuzz_$h.log" 2>&1; then
    tail -40 "$BUILD/fuzz_$h.log"
    failed+=("$h")
  else
    grep -E "^stat::number_of_executed_units|^Done|^#[0-9]+: cov" "$BUILD/fuzz_$h.log" | tail -2 || true
  fi
  # Slow PDFs stay out of the replayed corpus (the program's bound is tested on its own), and
  # so do the PDFs the library traps on by itself; any other crash is a finding.
  if [ "$h" = pdf2zpl_pdf ]; then
    mkdir -p "$BUILD/lentos_$h" "$BUILD/armadilhas_$h"
    find "$kept" -maxdepth 1 -name 'timeout-*' -exec mv -t "$BUILD/lentos_$h/" {} +
    novos=$(comm -13 <(echo "$antes") <(find "$kept" -maxdepth 1 -name 'crash-*' | sort))
    for crash in $novos; do
      if armadilha_da_biblioteca_pdf "$BUILD/fuzz_$h" "$crash"; then
        mv "$crash" "$BUILD/armadilhas_$h/"
        echo "   $(basename "$crash"): the PDF library's own trap, kept in $BUILD/armadilhas_$h/"
      else
        echo "   $(basename "$crash"): a crash outside the PDF library's own checks"
        [[ " ${failed[*]} " == *" $h "* ]] || failed+=("$h")
      fi
    done
  fi
  case "$h" in
    shopee | shein | tiktok | mercadolivre | skyhub)
      mkdir -p "$BUILD/esperas_$h"
      for espera in $(comm -13 <(echo "$esperas") <(find "$kept" -maxdepth 1 -name 'timeout-*' | sort)); do
        if "$BUILD/fuzz_$h" "$espera" -timeout=20 -detect_leaks=0 -rss_limit_mb=1024 \
            >"$BUILD/fuzz_$h.sozinho.log" 2>&1; then
          mv "$espera" "$BUILD/esperas_$h/"
          echo "   $(basename "$espera"): ran in time alone (a stall of the process), kept in $BUILD/esperas_$h/"
        else
          echo "   $(basename "$espera"): runs too long alone too (build-fuzz/fuzz_$h.sozinho.log)"
          [[ " ${failed[*]} " == *" $h "* ]] || failed+=("$h")
        fi
      done ;;
  esac
done
if [ ${#failed[@]} -gt 0 ]; then
  echo "Findings of: ${failed[*]} (inputs kept in fuzz/corpus/<harness>/crash-* or timeout-*)" >&2
  exit 1
fi
