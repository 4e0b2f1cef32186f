#!/usr/bin/env bash
# Lists the includes that cross from one source folder to another and fails on one that runs
# from a lower layer to a higher one (the order of the libraries in CMakeLists.txt), and on a
# circle of includes between files (a header and its .cpp count as one file).
#   check_includes.sh [--root DIR]   checks DIR/src (default: this repository)
set -euo pipefail

root="$(dirname "$0")/.."
if [[ "${1:-}" == "--root" && -n "${2:-}" ]]; then
    root=$2
elif [[ $# -gt 0 ]]; then
    echo "usage: $0 [--root DIR]" >&2
    exit 2
fi
cd "$root"
[[ -d src ]] || {
    echo "check_includes: $root/src: no such folder" >&2
    exit 2
}

# Each folder and the folders it may include from.
declare -A allowed=(
    [platform/kit]=""
    [platform]="platform/kit"
    [common]="platform platform/kit"
    [printer]="platform platform/kit"
    [printer/pages]="printer platform platform/kit"
    [settings]="common platform platform/kit"
    [queue]="settings printer common platform platform/kit"
    [screen]="queue settings printer common platform platform/kit"
    [print]="screen queue settings printer common platform platform/kit"
    [spooler]="print screen queue settings printer common platform platform/kit"
    [setup]="settings common platform platform/kit"
    [check]="common platform platform/kit"
)

folder_of() {
    case "$1" in
        platform/kit/*) echo platform/kit ;;
        printer/pages/*) echo printer/pages ;;
        *) echo "${1%%/*}" ;;
    esac
}

# Every include of one of our own files, in any form ("…" or <…>, spaces around the #), as
# "file header" with both relative to src/. A header named relative to the including file's
# folder counts too; anything not found under src/ is a system or library header.
includes=$(grep -rHE --include='*.h' --include='*.cpp' \
    '^[[:space:]]*#[[:space:]]*include[[:space:]]*[<"][^">]+[">]' src |
    sed -E 's|^src/([^:]*):[[:space:]]*#[[:space:]]*include[[:space:]]*[<"]([^">]+)[">].*|\1 \2|' |
    while read -r file header; do
        if [[ -f "src/$header" ]]; then
            echo "$file $header"
        elif [[ -f "src/$(dirname "$file")/$header" ]]; then
            echo "$file $(realpath -m --relative-to=src "src/$(dirname "$file")/$header")"
        fi
    done)

status=0
edges=$(while read -r file header; do
    [[ -z "$file" ]] && continue
    from=$(folder_of "$file")
    to=$(folder_of "$header")
    [[ "$from" == "$to" ]] && continue
    echo "$from -> $to ($file includes $header)"
done <<<"$includes")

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

# Circles: each file's name without .h or .cpp is one node; tsort names the files of any loop.
loops=$(while read -r file header; do
    [[ -z "$file" ]] && continue
    from=${file%.*}
    to=${header%.*}
    [[ "$from" != "$to" ]] && echo "$to $from"
done <<<"$includes" | tsort 2>&1 >/dev/null | sed -n 's/^tsort: //p' || true)
if [[ -n "$loops" ]]; then
    echo "CIRCLE of includes between these files (tsort lists each loop):"
    sed 's/^/  /' <<<"$loops"
    status=1
fi

# The summary: each folder-to-folder link and how many includes make it.
[[ -n "$edges" ]] && sed 's/ (.*//' <<<"$edges" | sort | uniq -c
exit $status
