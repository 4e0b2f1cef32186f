#!/usr/bin/env bash
# Lists the includes that cross from one source folder to another and fails on one that runs
# from a lower layer to a higher one (the order of the libraries in CMakeLists.txt).
set -euo pipefail
cd "$(dirname "$0")/.."

# Each folder and the folders it may include from.
declare -A allowed=(
    [platform/kit]=""
    [platform]="platform/kit"
    [printer]="platform platform/kit"
    [common]="platform platform/kit"
    [settings]="common platform platform/kit"
    [queue]="settings common platform platform/kit"
    [screen]="queue settings common platform platform/kit"
    [print]="screen queue settings common platform platform/kit"
    [spooler]="print screen queue settings common platform platform/kit"
    [setup]="settings common platform platform/kit"
    [check]="common platform platform/kit"
)

folder_of() {
    case "$1" in
        platform/kit/*) echo platform/kit ;;
        *) echo "${1%%/*}" ;;
    esac
}

status=0
edges=$(grep -rHo '^#include "[^"]*"' src | sed 's|^src/||; s|:#include "| |; s|"$||' |
    while read -r file header; do
        from=$(folder_of "$file")
        to=$(folder_of "$header")
        [[ "$from" == "$to" ]] && continue
        echo "$from -> $to ($file includes $header)"
    done)

while read -r line; do
    [[ -z "$line" ]] && continue
    from=${line%% -> *}
    rest=${line#* -> }
    to=${rest%% *}
    if [[ -z "${allowed[$from]+set}" ]]; then
        echo "unknown folder: $line"
        status=1
    elif [[ " ${allowed[$from]} " != *" $to "* ]]; then
        echo "BACKWARD: $line"
        status=1
    fi
done <<<"$edges"

# The summary: each folder-to-folder link and how many includes make it.
sed 's/ (.*//' <<<"$edges" | sort | uniq -c
exit $status
