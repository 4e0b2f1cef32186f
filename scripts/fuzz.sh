#!/usr/bin/env bash
# Builds the fuzz targets of tests/fuzz with clang (libFuzzer, AddressSanitizer, leak and
# UndefinedBehaviorSanitizer checks) in build-fuzz, then runs each for SECONDS (default 20),
# starting from its seed corpus in tests/fuzz/corpus/<target>/. Any crash, leak or sanitizer
# report fails the script; the input that caused it is kept in build-fuzz/findings/.
# Usage: scripts/fuzz.sh [SECONDS] [TARGET...]
set -euo pipefail
cd "$(dirname "$0")/.."
seconds=${1:-20}
shift || true
targets=("$@")
if ((${#targets[@]} == 0)); then
  targets=(line_reader command_line work_file_line config_record panel_text key_decoder cups_status)
fi

CC=clang CXX=clang++ cmake -S . -B build-fuzz -DCMAKE_BUILD_TYPE=RelWithDebInfo -DQSPOOL_FUZZ=ON \
  -DQSPOOL_TESTS=OFF >/dev/null
cmake --build build-fuzz -j"$(nproc)" --target "${targets[@]/#/fuzz_}"

findings=build-fuzz/findings
mkdir -p "$findings"
export ASAN_OPTIONS=detect_leaks=1:abort_on_error=1
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
failed=()
for target in "${targets[@]}"; do
  # New inputs go to a scratch corpus, so that the kept seeds stay small and reviewed.
  scratch=$(mktemp -d)
  echo "== fuzz_$target for ${seconds} s"
  if ! build-fuzz/tests/fuzz/"fuzz_$target" -max_total_time="$seconds" -timeout=10 \
      -rss_limit_mb=2048 -print_final_stats=1 -artifact_prefix="$findings/$target-" \
      "$scratch" "tests/fuzz/corpus/$target" 2>"$findings/$target.log"; then
    tail -n 60 "$findings/$target.log"
    failed+=("$target")
  else
    grep -E '^(Done|stat::number_of_executed_units)' "$findings/$target.log" || true
  fi
  rm -rf "$scratch"
done
if ((${#failed[@]})); then
  echo "fuzzing found faults in: ${failed[*]} (inputs in $findings/)" >&2
  exit 1
fi
