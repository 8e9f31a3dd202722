#!/usr/bin/env bash
# Page split and combine beside qpdf, the tool a user would otherwise pick: splitting a
# 1,008-page PDF (qpdf --split-pages) and combining ten 100-page PDFs (qpdf --empty
# --pages). The PDFs are the app's own, made from text and cut to size by qpdf. Both
# sides run as whole processes and take turns in every round; ours loads only the
# pdf-pages module, as qpdf loads only its library, and each side's process start is
# measured on its own and taken out (ours loads the whole engine, which the app and
# the CLI have loaded long before they split). CPU time (user + system) is the
# steadier measure on a shared machine; wall time is shown too.
#   bench/split_combine.sh [build-folder]
set -euo pipefail
. "$(dirname "$0")/lib.bash"
build=${1:-build}
top=$(cd "$(dirname "$0")/.." && pwd)
bin="$top/$build/bin"
rounds=${ROUNDS:-7}
command -v qpdf >/dev/null || { echo "split_combine: qpdf is missing (scripts/deps --bench installs it); not measured"; exit 0; }
make_work
seq 1 60000 | awk '{ printf "Line %d: the quick brown fox jumps over the lazy dog\n", $1 }' >"$work/long.txt"
"$bin/talvorin-convert" -o "$work" --set include_metadata=false "$work/long.txt" >/dev/null 2>&1
mkdir "$work/backends"
ln -s "$bin/backends/talvorin-pdf-pages.so" "$work/backends/"
export TALVORIN_BACKEND_DIR="$work/backends"
qpdf "$work/long.pdf" --pages . 1-1008 -- "$work/report.pdf"
parts=()
for i in $(seq 0 9); do
  qpdf "$work/long.pdf" --pages . $((i * 100 + 1))-$((i * 100 + 100)) -- "$work/part$i.pdf"
  parts+=("$work/part$i.pdf")
done

# "wall cpu" of running "$@" in a fresh, empty out folder, in microseconds.
measure() {
  rm -rf "$work/out" && mkdir "$work/out"
  local TIMEFORMAT='%3R %3U %3S' t
  t=$({ time "$@" >/dev/null 2>&1; } 2>&1)
  awk -v t="$t" 'BEGIN { split(t, f, " "); printf "%d %d\n", f[1] * 1e6, (f[2] + f[3]) * 1e6 }'
}

declare -a qsw qsc tsw tsc qcw qcc tcw tcc q0w q0c t0w t0c
for _ in $(seq "$rounds"); do
  read -r w c < <(measure qpdf --version); q0w+=("$w"); q0c+=("$c")
  read -r w c < <(measure "$bin/page_files_timing" start); t0w+=("$w"); t0c+=("$c")
  read -r w c < <(measure qpdf --split-pages "$work/report.pdf" "$work/out/page-%d.pdf"); qsw+=("$w"); qsc+=("$c")
  read -r w c < <(measure "$bin/page_files_timing" split "$work/report.pdf" "$work/out"); tsw+=("$w"); tsc+=("$c")
  read -r w c < <(measure qpdf --empty --pages "${parts[@]}" -- "$work/out/Combined.pdf"); qcw+=("$w"); qcc+=("$c")
  read -r w c < <(measure "$bin/page_files_timing" combine "$work/out" "${parts[@]}"); tcw+=("$w"); tcc+=("$c")
done
[[ $(ls "$work/out" | wc -l) == 1 ]] && [[ $(qpdf --show-npages "$work/out/Combined.pdf") == 1000 ]] ||
  { echo "split_combine: the combined file is not as expected"; exit 1; }

median_of() { printf '%s\n' "$@" | median; }
# The median of an array (by name) less the median of another: the work without the start.
work_of() {
  local -n all=$1 start=$2
  echo $(($(median_of "${all[@]}") - $(median_of "${start[@]}")))
}
line() {  # label, then our wall and cpu, qpdf's wall and cpu (arrays by name)
  printf '%-44s CPU %s   wall %s\n' "$1" "$(ratio "$(work_of "$3" t0c)" "$(work_of "$5" q0c)")" \
    "$(ratio "$(work_of "$2" t0w)" "$(work_of "$4" q0w)")"
}
echo "medians of $rounds rounds, process starts taken out; target: at most 1.20 of qpdf"
line "split 1,008 pages       / qpdf --split-pages:" tsw tsc qsw qsc
line "combine 10 x 100 pages  / qpdf --empty --pages:" tcw tcc qcw qcc
echo "process start, ours / qpdf's (CPU): $(median_of "${t0c[@]}") / $(median_of "${q0c[@]}") microseconds"
