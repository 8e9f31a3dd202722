#!/usr/bin/env bash
# The batch run's overhead: 200 small PDFs through talvorin-convert (the app's run:
# start checks, the time limit's watchdog, status texts, classification, notice)
# against the engine alone converting the same files in a loop. The CLI's process
# start (loading the back-ends) is measured on its own and taken out. The contenders
# take turns in every round, so a busy machine weighs on all of them alike; CPU time
# (user + system) is the steadier measure on a shared machine, wall time is shown too.
set -euo pipefail
. "$(dirname "$0")/lib.bash"
build=${1:-build}
top=$(cd "$(dirname "$0")/.." && pwd)
bin="$top/$build/bin"
rounds=${ROUNDS:-11}
make_work
mkdir "$work/in" "$work/out"
for i in $(seq -w 1 200); do cp "$top/samples/pdf-sample.pdf" "$work/in/file$i.pdf"; done

# "wall cpu" of running "$@", in microseconds.
measure() {
  local TIMEFORMAT='%3R %3U %3S' t
  t=$({ time "$@" >/dev/null 2>&1; } 2>&1) || true
  awk -v t="$t" 'BEGIN { split(t, f, " "); printf "%d %d\n", f[1] * 1e6, (f[2] + f[3]) * 1e6 }'
}

# "wall cpu" of one pass of the engine loop, in microseconds (its process start excluded).
engine() {
  TALVORIN_BENCH_INPUTS="$work/in" TALVORIN_BENCH_OUTPUT="$work/out" \
    "$bin/engine_loop_bench" --benchmark_format=csv 2>/dev/null |
    awk -F, '/^"?BM_EngineAlone/ { printf "%d %d\n", $3 * 1000, $4 * 1000 }'
}

median_of() { printf '%s\n' "$@" | median; }

cli=("$bin/talvorin-convert" -o "$work/out" --set overwrite=true)
declare -a sw sc lw lc uw uc ew ec
"${cli[@]}" "$work"/in/*.pdf >/dev/null 2>&1 || true  # warm the page cache and the output names
for _ in $(seq "$rounds"); do
  read -r w c < <(measure "$bin/talvorin-convert" --list-backends); sw+=("$w"); sc+=("$c")
  read -r w c < <(measure "${cli[@]}" "$work"/in/*.pdf); lw+=("$w"); lc+=("$c")
  read -r w c < <(measure "${cli[@]}" --set "timeout=No timeout" "$work"/in/*.pdf); uw+=("$w"); uc+=("$c")
  read -r w c < <(engine); ew+=("$w"); ec+=("$c")
done

overhead() { awk -v a="$1" -v b="$2" 'BEGIN { printf "%.3f (%+.1f %%)", a / b, (a / b - 1) * 100 }'; }
line() {  # label, run's wall and cpu medians
  printf '%-52s CPU %s   wall %s\n' "$1" \
    "$(overhead $(($3 - $(median_of "${sc[@]}"))) "$(median_of "${ec[@]}")")" \
    "$(overhead $(($2 - $(median_of "${sw[@]}"))) "$(median_of "${ew[@]}")")"
}
echo "200 small PDFs, medians of $rounds rounds; target: the run's overhead under 5 %"
line "CLI run, 5-minute limit (watched)  / engine:" "$(median_of "${lw[@]}")" "$(median_of "${lc[@]}")"
line "CLI run, no limit                  / engine:" "$(median_of "${uw[@]}")" "$(median_of "${uc[@]}")"
echo "CLI process start / engine: $(awk -v a="$(median_of "${sw[@]}")" -v b="$(median_of "${ew[@]}")" 'BEGIN { printf "%.3f", a / b }') (wall, taken out above)"
