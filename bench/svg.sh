#!/usr/bin/env bash
# SVG to PDF, side by side on the same 200 icons of the installed icon themes:
# one talvorin-convert call for the whole batch against `rsvg-convert -f pdf` run
# per file. Reports the ratio of wall time.
#   bench/svg.sh [build-folder]      peer tools: scripts/deps --bench
set -euo pipefail
. "$(dirname "$0")/lib.bash"

build=$(cd "${1:-build}" && pwd)
convert="$build/bin/talvorin-convert"
count=200
for tool in "$convert" rsvg-convert; do
  command -v "$tool" >/dev/null || { echo "svg.sh: $tool is missing (scripts/deps --bench, then build)"; exit 1; }
done
mapfile -t found < <(find /usr/share/icons -name '*.svg' -size +1k 2>/dev/null | sort | head -n "$count")
[[ ${#found[@]} -eq $count ]] || { echo "svg.sh: fewer than $count icons in /usr/share/icons (scripts/deps --bench)"; exit 1; }

make_work
mkdir -p "$work/icons" "$work/rsvg"
# Flat, unique names: icons of different sizes share names.
for i in "${!found[@]}"; do cp "${found[$i]}" "$work/icons/$i-$(basename "${found[$i]}")"; done
icons=("$work"/icons/*.svg)

run_talvorin() { rm -rf "$work/talvorin"; "$convert" -o "$work/talvorin" "${icons[@]}"; }
run_rsvg() { for icon in "${icons[@]}"; do rsvg-convert -f pdf -o "$work/rsvg/$(basename "$icon" .svg).pdf" "$icon"; done; }

run_talvorin >/dev/null 2>&1 || true  # warms the caches for everyone
talvorin=$(best_of_3 run_talvorin)
rsvg=$(best_of_3 run_rsvg)
made=$(ls "$work/talvorin" | wc -l)

echo "icons: ${#icons[@]} (talvorin-convert wrote $made PDFs)"
printf '  talvorin-convert, one call:  %.3f s (%.1f ms a file)\n' "$talvorin" "$(awk -v t="$talvorin" -v n="$count" 'BEGIN { print t * 1000 / n }')"
printf '  rsvg-convert per file:       %.3f s\n' "$rsvg"
echo "talvorin-convert / rsvg-convert per file: $(ratio "$talvorin" "$rsvg")  (target <= 1.0)"
