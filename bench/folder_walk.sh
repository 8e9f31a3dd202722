#!/usr/bin/env bash
# The Add Folder walk over a tree of 10,101 folders and 101,010 files (ten in each,
# every third of a supported kind), beside find listing the same tree: the walk's time against the
# 2 s target and as a ratio to find. Median of several rounds, file-system caches warm.
#   bench/folder_walk.sh [build-folder]
set -euo pipefail
. "$(dirname "$0")/lib.bash"
build=${1:-build}
top=$(cd "$(dirname "$0")/.." && pwd)
program="$top/$build/bin/folder_walk_timing"
rounds=${ROUNDS:-5}
[[ -x "$program" ]] || { echo "folder_walk: $program is not built"; exit 1; }
make_work
tree="$work/tree"
mkdir -p "$tree"
(
  cd "$tree"
  for a in $(seq -w 0 99); do mkdir -p $(printf "$a/%s " $(seq -w 0 99)); done
  # Ten files in every folder, every third of a supported kind.
  find . -type d | awk '{ for (i = 0; i < 10; i++) print $0 "/f" i (i % 3 ? ".dat" : ".jpg") }' | xargs touch
)
folders=$(find "$tree" -type d | wc -l)
files=$(find "$tree" -type f | wc -l)

# "wall cpu" seconds of running "$@"; CPU time (user + system) is the steadier measure
# on a shared machine.
measure() {
  local TIMEFORMAT='%3R %3U %3S' t
  t=$({ time "$@" >/dev/null 2>&1; } 2>&1)
  awk -v t="$t" 'BEGIN { split(t, f, " "); printf "%.3f %.3f\n", f[1], f[2] + f[3] }'
}

found=$("$program" "$tree")
declare -a ow oc pw pc
for _ in $(seq "$rounds"); do
  read -r w c < <(measure "$program" "$tree"); ow+=("$w"); oc+=("$c")
  read -r w c < <(measure find "$tree" -name '*.jpg'); pw+=("$w"); pc+=("$c")
done
median_of() { printf '%s\n' "$@" | median; }
echo "walk of $folders folders, $files files ($found supported), median of $rounds rounds; target: under 2 s"
echo "walk:           wall $(median_of "${ow[@]}") s, CPU $(median_of "${oc[@]}") s"
echo "find -name:     wall $(median_of "${pw[@]}") s, CPU $(median_of "${pc[@]}") s"
echo "walk / find:    wall $(ratio "$(median_of "${ow[@]}")" "$(median_of "${pw[@]}")"), CPU $(ratio "$(median_of "${oc[@]}")" "$(median_of "${pc[@]}")")"
