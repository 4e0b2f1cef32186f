#!/usr/bin/env bash
# The include check on small trees: a clean one passes; a backward include in each form and a
# circle of includes between files each fail it.
set -uo pipefail
check="$(dirname "$0")/../../scripts/check_includes.sh"
tree=$(mktemp -d)
trap 'rm -rf "$tree"' EXIT
failures=0

# A platform file, a print file that may include it, a spooler header it may not include.
reset_tree() {
    rm -rf "$tree/src"
    mkdir -p "$tree/src/platform" "$tree/src/print" "$tree/src/spooler"
    printf '#pragma once\n' >"$tree/src/platform/clock.h"
    printf '#pragma once\n' >"$tree/src/spooler/flow.h"
    printf '#include "print/loop.h"\n\n#include <string>\n#include <print>\n\n#include "platform/clock.h"\n' \
        >"$tree/src/print/loop.cpp"
    printf '#pragma once\n#include <platform/clock.h>\n' >"$tree/src/print/loop.h"
}

# expect NAME STATUS PATTERN: the check on the tree ends with STATUS and says PATTERN.
expect() {
    local output status
    output=$(bash "$check" --root "$tree" 2>&1)
    status=$?
    if [[ $status -ne $2 ]] || ! grep -q -- "$3" <<<"$output"; then
        echo "FAIL: $1: status $status (expected $2), output:"
        echo "$output"
        failures=$((failures + 1))
    else
        echo "ok: $1"
    fi
}

reset_tree
expect "clean tree" 0 "print -> platform"

forms=('#include "spooler/flow.h"' '#include <spooler/flow.h>' '#  include "spooler/flow.h"'
    '  #include "spooler/flow.h"' '# include <spooler/flow.h> // why')
for form in "${forms[@]}"; do
    reset_tree
    printf '%s\n' "$form" >>"$tree/src/print/loop.cpp"
    expect "backward: $form" 1 "BACKWARD: print -> spooler (print/loop.cpp includes spooler/flow.h)"
done

# A header includes another whose source includes the first: a circle though no header
# includes itself.
reset_tree
printf '#pragma once\n#include "platform/clock.h"\n' >"$tree/src/platform/timer.h"
printf '#include "platform/clock.h"\n#include "platform/timer.h"\n' >"$tree/src/platform/clock.cpp"
expect "circle" 1 "CIRCLE"

reset_tree
rm -rf "$tree/src"
expect "no source folder" 2 "no such folder"

exit $((failures > 0))
