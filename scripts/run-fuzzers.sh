#!/usr/bin/env bash
# Runs every fuzz target of a VELMOR_FUZZ build for a while each, starting
# from its seeds (tests/fuzz/seeds/<name>/). New inputs it finds stay in the
# build folder; an input that breaks a property or crashes is kept there as
# fuzz-artifacts/<name>-crash-... and the script fails after all have run.
#   scripts/run-fuzzers.sh [build-folder] [seconds-each]
set -uo pipefail
cd "$(dirname "$0")/.."
BUILD=${1:-build-asan}
SECONDS_EACH=${2:-20}
# A fixed seed makes a run repeat the same inputs (CI); 0 lets libFuzzer pick.
SEED=${VELMOR_FUZZ_SEED:-0}
SUPP="$(pwd)/tests/fuzz/lsan.supp"
export ASAN_OPTIONS=${ASAN_OPTIONS:-detect_leaks=1:strict_string_checks=1:detect_odr_violation=1}
export LSAN_OPTIONS=${LSAN_OPTIONS:-suppressions=$SUPP:print_suppressions=0}
export UBSAN_OPTIONS=${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}
mkdir -p "$BUILD/fuzz-artifacts"
failed=()
for seeds in tests/fuzz/seeds/*/; do
  name=$(basename "$seeds")
  exe="$BUILD/bin/fuzz_$name"
  [ -x "$exe" ] || { echo "run-fuzzers: $exe is missing (configure with -DVELMOR_FUZZ=ON)"; exit 2; }
  corpus="$BUILD/fuzz-corpus/$name"
  mkdir -p "$corpus"
  echo "run-fuzzers: $name for ${SECONDS_EACH}s"
  if ! "$exe" -max_total_time="$SECONDS_EACH" -seed="$SEED" -timeout=10 -rss_limit_mb=2048 -max_len=4096 \
       -artifact_prefix="$BUILD/fuzz-artifacts/$name-" -print_final_stats=1 \
       "$corpus" "$seeds" > "$BUILD/fuzz-artifacts/$name.log" 2>&1; then
    failed+=("$name")
    tail -n 40 "$BUILD/fuzz-artifacts/$name.log"
  else
    grep -E "stat::number_of_executed_units|cov:" "$BUILD/fuzz-artifacts/$name.log" | tail -n 2
  fi
done
if [ ${#failed[@]} -gt 0 ]; then
  echo "run-fuzzers: failed: ${failed[*]} (inputs in $BUILD/fuzz-artifacts/)"
  exit 1
fi
echo "run-fuzzers: every target held its properties"
