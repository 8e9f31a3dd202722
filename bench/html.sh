#!/usr/bin/env bash
# HTML to PDF, side by side on the same 20 real pages (libxslt's HTML manual: tables,
# images, style sheets): talvorin-convert (one Chromium kept running) against one
# `chromium --headless --print-to-pdf` per file and one `wkhtmltopdf` per file.
# Reports ratios of wall time, and the time of a first conversion with Chromium's start.
set -euo pipefail
. "$(dirname "$0")/lib.bash"
build=${1:-build}
convert="$build/bin/talvorin-convert"
docs=/usr/share/doc/libxslt1-dev/html
[[ -x "$convert" ]] || { echo "no $convert: build first" >&2; exit 1; }
[[ -d "$docs" ]] || { echo "no $docs: run scripts/deps --bench" >&2; exit 1; }

mapfile -t pages < <(ls "$docs"/*.html | sort | head -n 20)
make_work

sandbox=()
[[ $(id -u) -eq 0 ]] && sandbox=(--no-sandbox)

run_talvorin() { rm -rf "$work/talvorin"; "$convert" -o "$work/talvorin" "${pages[@]}" >/dev/null 2>&1; }
run_chromium() {
  for page in "${pages[@]}"; do
    chromium --headless --disable-gpu "${sandbox[@]}" --user-data-dir="$work/profile" --no-pdf-header-footer \
      --print-to-pdf="$work/chromium-$(basename "$page" .html).pdf" "file://$page" >/dev/null 2>&1
  done
}
run_wkhtmltopdf() {
  for page in "${pages[@]}"; do
    wkhtmltopdf --quiet --enable-local-file-access "$page" "$work/wk-$(basename "$page" .html).pdf" >/dev/null 2>&1 || true
  done
}
start=$EPOCHREALTIME
"$convert" -o "$work/first" "${pages[0]}" >/dev/null 2>&1
first=$(awk -v a="$start" -v b="$EPOCHREALTIME" 'BEGIN { print b - a }')

talvorin=$(best_of_3 run_talvorin)
chromium_time=$(best_of_3 run_chromium)
wkhtmltopdf_time=$(best_of_3 run_wkhtmltopdf)

made=$(ls "$work/talvorin" | wc -l)
echo "pages: ${#pages[@]} (talvorin-convert wrote $made PDFs)"
echo "talvorin-convert / chromium per file:    $(ratio "$talvorin" "$chromium_time")  (target <= 0.20)"
echo "talvorin-convert / wkhtmltopdf per file: $(ratio "$talvorin" "$wkhtmltopdf_time")  (target <= 0.50)"
printf 'first conversion, Chromium start included: %.2f s  (target < 2 s)\n' "$first"
