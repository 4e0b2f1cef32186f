#!/usr/bin/env bash
# Builds qspool and prints the sample document; the printer output lands in LPT1.PRN here
# unless QSPOOL_LPT1 says otherwise.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/deps.sh run
# The tests and their tools are scripts/test.sh's business.
cmake -S . -B build -DCMAKE_BUILD_TYPE=RelWithDebInfo -DQSPOOL_TESTS=OFF >/dev/null
cmake --build build -j"$(nproc)" --target qspool qssetup qscheck
echo "Printing samples/welcome.txt (keys while it prints: - slower, P pause, H help, Q quit)"
status=0
build/qspool "$@" samples/welcome.txt || status=$?
echo "qspool ended with exit code $status"
exit "$status"
