#!/bin/bash
# Runs every benchmark of a build: bench/run.sh [build-dir]
BUILD=${1:-build}
status=0
for b in "$BUILD"/bin/bench_*; do
  [ -x "$b" ] || continue
  echo "== $(basename "$b")"
  QT_QPA_PLATFORM=offscreen "$b" || status=1
done
exit $status
