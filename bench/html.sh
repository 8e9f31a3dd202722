#!/usr/bin/env bash
# HTML to PDF, side by side on the same 20 real pages (libxslt's HTML manual: tables,
# images, style sheets): talvorin-convert (one Chromium kept running) against one
# `chromium --headless --print-to-pdf` per file and one `wkhtmltopdf` per file.
# Reports ratios of wall time (talvorin-convert single-job, and with -j = CPUs), the
# same on a page of CJK text, and the time of a first conversion with Chromium's start.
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

run_talvorin() { rm -rf "$work/talvorin"; "$convert" -j 1 -o "$work/talvorin" "${pages[@]}" >/dev/null 2>&1; }
run_talvorin_jobs() { rm -rf "$work/talvorin-j"; "$convert" -j "$(nproc)" -o "$work/talvorin-j" "${pages[@]}" >/dev/null 2>&1; }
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
"$convert" -j 1 -o "$work/first" "${pages[0]}" >/dev/null 2>&1
first=$(awk -v a="$start" -v b="$EPOCHREALTIME" 'BEGIN { print b - a }')

talvorin=$(best_of_3 run_talvorin)
talvorin_jobs=$(best_of_3 run_talvorin_jobs)
chromium_time=$(best_of_3 run_chromium)
wkhtmltopdf_time=$(best_of_3 run_wkhtmltopdf)

# Ten pages of Chinese and Japanese text: the fonts come from fallback.
cjk="$work/cjk0.html"
{
  echo '<!DOCTYPE html><html><head><meta charset="utf-8"><title>CJK</title></head><body>'
  for i in $(seq 1 40); do
    echo "<h2>第${i}章 文字の表示</h2><p>这是一个用于测试中文和日本語の文字表示的段落。漢字、ひらがな、カタカナ、"
    echo "汉字与标点符号混排：「こんにちは」、《你好》。The quick brown fox 狐狸跳过了懒狗。</p>"
  done
  echo '</body></html>'
} > "$cjk"
for i in $(seq 1 9); do cp "$cjk" "$work/cjk$i.html"; done
cjk_pages=("$work"/cjk*.html)
cjk_talvorin() { rm -rf "$work/cjk-t"; "$convert" -j 1 -o "$work/cjk-t" "${cjk_pages[@]}" >/dev/null 2>&1; }
cjk_chromium() {
  for page in "${cjk_pages[@]}"; do
    chromium --headless --disable-gpu "${sandbox[@]}" --user-data-dir="$work/profile" --no-pdf-header-footer \
      --print-to-pdf="$work/cjk-chromium.pdf" "file://$page" >/dev/null 2>&1
  done
}
cjk_wkhtmltopdf() { for page in "${cjk_pages[@]}"; do wkhtmltopdf --quiet "$page" "$work/cjk-wk.pdf" >/dev/null 2>&1 || true; done; }
cjk_t=$(best_of_3 cjk_talvorin)
cjk_c=$(best_of_3 cjk_chromium)
cjk_w=$(best_of_3 cjk_wkhtmltopdf)

made=$(ls "$work/talvorin" | wc -l)
echo "pages: ${#pages[@]} (talvorin-convert wrote $made PDFs)"
echo "talvorin-convert -j 1 / chromium per file:    $(ratio "$talvorin" "$chromium_time")  (target <= 0.20)"
echo "talvorin-convert -j 1 / wkhtmltopdf per file: $(ratio "$talvorin" "$wkhtmltopdf_time")  (target <= 0.50)"
echo "talvorin-convert -j $(nproc) / chromium per file:    $(ratio "$talvorin_jobs" "$chromium_time")"
echo "talvorin-convert -j $(nproc) / wkhtmltopdf per file: $(ratio "$talvorin_jobs" "$wkhtmltopdf_time")"
echo "10 CJK pages: talvorin-convert / chromium $(ratio "$cjk_t" "$cjk_c"), / wkhtmltopdf $(ratio "$cjk_t" "$cjk_w")"
printf 'first conversion, Chromium start included: %.2f s  (target < 2 s)\n' "$first"
echo "load: $(uptime | sed 's/.*load average/load average/')"
