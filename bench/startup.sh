#!/usr/bin/env bash
# Start-up of the window application, whole process, on a virtual display: from the
# start of the program to its main window being shown, and to its answering Ctrl+Q
# by ending. Side by side: the same start with no back-end modules to load, which
# shows what loading them costs. Reported as ratios to the 1 s target.
#   bench/startup.sh [build-folder]
set -uo pipefail
. "$(dirname "$0")/lib.bash"
build=${1:-build}
top=$(cd "$(dirname "$0")/.." && pwd)
app="$top/$build/bin/talvorin"
[[ -x "$app" ]] || { echo "startup: $app is not built"; exit 1; }
runs=${RUNS:-7}

measure() {  # prints "shown_ms responsive_ms" for one start
  local title="TALVORIN - File to PDF Converter" start shown end pid window
  start=$(date +%s%N)
  "$app" & pid=$!
  until window=$(xdotool search --onlyvisible --name "$title" 2>/dev/null | head -1) && [[ -n "$window" ]]; do
    sleep 0.002
    kill -0 "$pid" 2>/dev/null || { echo "startup: the app ended before showing its window" >&2; return 1; }
  done
  shown=$(date +%s%N)
  xdotool windowfocus --sync "$window" key ctrl+q
  wait "$pid"
  end=$(date +%s%N)
  echo "$(( (shown - start) / 1000000 )) $(( (end - start) / 1000000 ))"
}

series() {  # label, then runs of measure; prints the medians
  local shown=() responsive=() line
  for _ in $(seq "$runs"); do
    line=$(measure) || return 1
    shown+=("${line% *}")
    responsive+=("${line#* }")
  done
  printf '%s %s\n' "$(printf '%s\n' "${shown[@]}" | median)" "$(printf '%s\n' "${responsive[@]}" | median)"
}

run_all() {
  cd "$(mktemp -d)"  # no icon.ico here: the shipped one is used
  measure >/dev/null  # warm the file cache
  read -r shown responsive < <(series)
  empty=$(mktemp -d)
  read -r bare_shown _ < <(TALVORIN_BACKEND_DIR="$empty" series)
  echo "median of $runs starts on Xvfb:"
  echo "  window shown:                 $shown ms  ($(ratio "$shown" 1000) of the 1 s target)"
  echo "  shown and answering Ctrl+Q:   $responsive ms  ($(ratio "$responsive" 1000) of the 1 s target)"
  echo "  shown without back-ends:      $bare_shown ms  (with them: $(ratio "$shown" "$bare_shown")x)"
}

export -f measure median ratio series run_all
export app runs
exec "$top/tests/gui/with-xvfb" bash -c run_all
