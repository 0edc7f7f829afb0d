#!/bin/bash
# Runs every benchmark of a build: bench/run.sh [build-dir]
# VELMOR_BENCH_ROWS (default 100000) is the row count of the benchmarks that
# seed a table: given as their first argument, or read by them from the
# environment.
BUILD=${1:-build}
export VELMOR_BENCH_ROWS=${VELMOR_BENCH_ROWS:-100000}
# The benchmarks that take the row count as their first argument.
TAKES_ROWS=" bench_appserver bench_file_exports bench_form_first_paint bench_group_update bench_open_rows bench_qbe bench_vpfield_search bench_xlsx_export "
status=0
for b in "$BUILD"/bin/bench_*; do
  [ -x "$b" ] || continue
  name=$(basename "$b")
  args=()
  [[ $TAKES_ROWS == *" $name "* ]] && args=("$VELMOR_BENCH_ROWS")
  echo "== $name ${args[*]}"
  QT_QPA_PLATFORM=offscreen "$b" "${args[@]}" || status=1
done
exit $status
