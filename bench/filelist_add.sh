#!/usr/bin/env bash
# Adding 200 files at once to the file list of the shown main window, on a virtual
# display; reported against the 0.5 s target and against the model alone.
#   bench/filelist_add.sh [build-folder]
set -uo pipefail
build=${1:-build}
top=$(cd "$(dirname "$0")/.." && pwd)
program="$top/$build/bin/filelist_add_timing"
[[ -x "$program" ]] || { echo "filelist_add: $program is not built"; exit 1; }
exec "$top/tests/gui/with-xvfb" "$program"
