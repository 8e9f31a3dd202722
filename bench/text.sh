#!/usr/bin/env bash
# Plain text to PDF: talvorin-convert side by side with `enscript | ps2pdf` and
# LibreOffice, on the licence texts every Debian system ships, joined three times
# (about 0.9 MB, 17,600 lines). Prints ratios of wall time and peak memory, taking
# the median of several interleaved rounds. Then the peak memory of a 50 MB text
# file against the file's size.
#   bench/text.sh [build-folder]      peer tools: scripts/deps --bench
set -euo pipefail
. "$(dirname "$0")/lib.bash"

build=$(cd "${1:-build}" && pwd)
convert="$build/bin/talvorin-convert"
rounds=5
for tool in "$convert" enscript ps2pdf soffice /usr/bin/time; do
  command -v "$tool" >/dev/null || { echo "text.sh: $tool is missing (scripts/deps --bench, then build)"; exit 1; }
done

make_work
text="$work/licences.txt"
for _ in 1 2 3; do cat /usr/share/common-licenses/*; done >"$text"

# Runs a command; appends "seconds kilobytes" (wall time, peak resident size) to a file.
measure() {
  local into=$1
  shift
  local start=$EPOCHREALTIME
  /usr/bin/time -f "%M" -o "$work/rss" "$@" >/dev/null 2>&1
  local end=$EPOCHREALTIME
  echo "$(calc "$end - $start") $(cat "$work/rss")" >>"$into"
}

calc() { awk "BEGIN { print $1 }"; }
peak() { awk '$2 > m { m = $2 } END { printf "%.0f", m * 1024 / 1e6 }'; }  # MB of the largest run

talvorin=("$convert" -o "$work/out" "$text")
enscript_ps2pdf=(sh -c 'enscript -q -p - "$1" | ps2pdf - "$2"' sh "$text" "$work/enscript.pdf")
libreoffice=(soffice -env:UserInstallation="file://$work/lo-profile" --headless --convert-to pdf
  --outdir "$work/lo" "$text")

# One untimed run each: caches, the office profile.
"${talvorin[@]}" >/dev/null 2>&1
"${enscript_ps2pdf[@]}" >/dev/null 2>&1
"${libreoffice[@]}" >/dev/null 2>&1

for _ in $(seq "$rounds"); do
  rm -rf "$work/out"
  measure "$work/t" "${talvorin[@]}"
  measure "$work/e" "${enscript_ps2pdf[@]}"
  measure "$work/l" "${libreoffice[@]}"
done

t=$(cut -d' ' -f1 "$work/t" | median)
e=$(cut -d' ' -f1 "$work/e" | median)
l=$(cut -d' ' -f1 "$work/l" | median)
tm=$(peak <"$work/t")
em=$(peak <"$work/e")
lm=$(peak <"$work/l")
pages=$(pdfinfo "$work/out/licences.pdf" | awk '/^Pages:/ { print $2 }')

printf 'input: %d lines, %d bytes; talvorin writes %d pages (median of %d rounds)\n' \
  "$(wc -l <"$text")" "$(wc -c <"$text")" "$pages" "$rounds"
printf '  %-20s %6.3f s %5d MB\n' talvorin-convert "$t" "$tm" "enscript | ps2pdf" "$e" "$em" soffice "$l" "$lm"
printf 'wall time   talvorin / enscript+ps2pdf: %.2fx (target at most 0.25x)\n' "$(calc "$t / $e")"
printf 'wall time   talvorin / soffice:         %.2fx (target at most 0.10x)\n' "$(calc "$t / $l")"
printf 'peak memory talvorin: %d MB (target under 150 MB); %.2fx of enscript+ps2pdf, %.2fx of soffice\n' \
  "$tm" "$(calc "$tm / $em")" "$(calc "$tm / $lm")"

# A 50 MB file: memory should follow the text and its layout, not the page count.
big="$work/big.txt"
while [[ $(stat -c %s "$big" 2>/dev/null || echo 0) -lt 50000000 ]]; do cat "$text" >>"$big"; done
size_mb=$(calc "$(stat -c %s "$big") / 1e6")
: >"$work/b"
measure "$work/b" "$convert" --set include_metadata=false -o "$work/big-out" "$big"
: >"$work/bs"
measure "$work/bs" "$convert" -o "$work/big-stamped" "$big"
printf '%.0f MB text: %5.1f s, peak %d MB = %.1fx the file (layout alone, no metadata stamp)\n' "$size_mb" \
  "$(cut -d' ' -f1 "$work/b")" "$(peak <"$work/b")" "$(calc "$(peak <"$work/b") / $size_mb")"
printf '%.0f MB text: %5.1f s, peak %d MB = %.1fx the file (with the metadata stamp)\n' "$size_mb" \
  "$(cut -d' ' -f1 "$work/bs")" "$(peak <"$work/bs")" "$(calc "$(peak <"$work/bs") / $size_mb")"
