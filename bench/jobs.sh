#!/usr/bin/env bash
# Several conversions at once: 40 mixed files (10 each of plain text, JPEG, HTML and
# Markdown) through talvorin-convert with -j = CPUs, side by side with the same run at
# -j 1. Target: at most 0.15 + 0.85 / CPUs of the single-job time (0.575 on two cores).
# The machine's load is printed beside the ratio: other work on the CPUs weighs on it.
set -euo pipefail
. "$(dirname "$0")/lib.bash"
build=${1:-build}
convert="$build/bin/talvorin-convert"
docs=/usr/share/doc/libxslt1-dev/html
top=$(cd "$(dirname "$0")/.." && pwd)
[[ -x "$convert" ]] || { echo "no $convert: build first" >&2; exit 1; }
[[ -d "$docs" ]] || { echo "no $docs: run scripts/deps --bench" >&2; exit 1; }

make_work
mkdir "$work/in"
mapfile -t texts < <(ls /usr/share/common-licenses/* | sort | head -n 10)
mapfile -t pages < <(ls "$docs"/*.html | sort | head -n 10)
for i in $(seq 0 9); do
  cp "${texts[$i]}" "$work/in/text$i.txt"
  cp "$top/samples/jpg-sample.jpg" "$work/in/photo$i.jpg"
  cp "${pages[$i]}" "$work/in/page$i.html"
  { echo "# Notes $i"; echo; sed -n '1,60p' "${texts[$i]}" | sed 's/^$/\n---\n/'; } > "$work/in/notes$i.md"
done
cp "$docs"/*.gif "$docs"/*.png "$work/in/" 2>/dev/null || true  # the pages' images
inputs=("$work"/in/*.txt "$work"/in/*.jpg "$work"/in/*.html "$work"/in/*.md)
cpus=$(nproc)

run() { rm -rf "$work/out"; "$convert" -j "$1" -o "$work/out" --set show_notification=false "${inputs[@]}"; }
run 1 >/dev/null 2>&1 || true  # warms the caches for both
single=$(best_of_3 run 1)
parallel=$(best_of_3 run "$cpus")
made=$(ls "$work/out" | wc -l)

echo "files: ${#inputs[@]} (the -j $cpus run wrote $made PDFs)"
printf '  -j 1: %.2f s   -j %d: %.2f s\n' "$single" "$cpus" "$parallel"
echo "-j $cpus / -j 1: $(ratio "$parallel" "$single")  (target <= $(awk -v n="$cpus" 'BEGIN { printf "%.3f", 0.15 + 0.85 / n }'))"
echo "load: $(uptime | sed 's/.*load average/load average/')"
