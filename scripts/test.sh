#!/usr/bin/env bash
# Checks the include order and the formatting, then builds everything twice (plain, then with
# AddressSanitizer and UndefinedBehaviorSanitizer), warnings as errors, and runs every test in
# both builds; between the two, each fuzz target runs for 20 seconds (scripts/fuzz.sh), so that
# the run ends with ctest's own closing lines.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/deps.sh test
jobs=$(nproc)

echo "== includes run from higher layers to lower ones only"
bash scripts/check_includes.sh

echo "== formatting (.clang-format)"
find src tests bench -name '*.cpp' -o -name '*.h' | xargs clang-format --dry-run --Werror

echo "== plain build"
cmake -S . -B build -DCMAKE_BUILD_TYPE=RelWithDebInfo -DQSPOOL_WERROR=ON -DQSPOOL_TESTS=ON >/dev/null
cmake --build build -j"$jobs"
(cd build && ctest --output-on-failure -j"$jobs")

echo "== fuzzing (each target 20 s)"
bash scripts/fuzz.sh 20

echo "== sanitizer build (address, undefined)"
cmake -S . -B build-asan -DCMAKE_BUILD_TYPE=Debug -DQSPOOL_SANITIZE=ON -DQSPOOL_WERROR=ON -DQSPOOL_TESTS=ON >/dev/null
cmake --build build-asan -j"$jobs"
export ASAN_OPTIONS=detect_leaks=1:abort_on_error=0
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
(cd build-asan && ctest --output-on-failure -j"$jobs")

