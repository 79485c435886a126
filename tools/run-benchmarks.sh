#!/usr/bin/env bash
# Runs every Google Benchmark program the build made; call it under an X server
# (make bench-micro does).
set -euo pipefail
build=${1:-build}
for bench in "$build"/bench/api/*_bench "$build"/bench/analysis/*_bench "$build"/bench/app/*_bench; do
  [ -x "$bench" ] || continue
  echo "== $(basename "$bench")"
  "$bench" --benchmark_counters_tabular=true
done
