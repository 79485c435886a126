#!/usr/bin/env bash
# Runs every fuzzer of a VANTOR_BUILD_FUZZERS build for SECONDS each, from its
# seeds in tests/fuzz/corpus/<harness>/: run-fuzzers.sh BUILD SECONDS.
# What a run finds new is kept in BUILD/fuzz-corpus/<harness>/, a crashing
# input in BUILD/fuzz-artifacts/<harness>/; the first harness that fails ends it.
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:?usage: run-fuzzers.sh BUILD SECONDS}
seconds=${2:?usage: run-fuzzers.sh BUILD SECONDS}

# Leaks are errors, but not what the decoders' embedded Python keeps until exit.
export LSAN_OPTIONS="suppressions=$PWD/tools/lsan.supp"
export UBSAN_OPTIONS=halt_on_error=1:print_stacktrace=1

for seeds in tests/fuzz/corpus/*/; do
  harness=$(basename "$seeds")
  mkdir -p "$build/fuzz-corpus/$harness" "$build/fuzz-artifacts/$harness"
  echo "== $harness: ${seconds} s"
  # The writable corpus comes first: libFuzzer adds what it finds there, never to the seeds.
  "$build/tests/fuzz/$harness" -max_total_time="$seconds" -timeout=25 -rss_limit_mb=2048 \
    -print_final_stats=1 -artifact_prefix="$build/fuzz-artifacts/$harness/" \
    "$build/fuzz-corpus/$harness" "$seeds" 2>"$build/fuzz-artifacts/$harness.log" ||
    { tail -n 60 "$build/fuzz-artifacts/$harness.log"; echo "$harness failed: $build/fuzz-artifacts/$harness/"; exit 1; }
  grep -E '^stat::(number_of_executed_units|peak_rss_mb)' "$build/fuzz-artifacts/$harness.log" | tr '\n' ' '
  echo
done
