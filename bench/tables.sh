#!/usr/bin/env bash
# CSV and workbooks to PDF, side by side: ten CSV files and ten 260-row XLSX files
# (saved by LibreOffice Calc from the same CSV files), each set converted by
# talvorin-convert with its defaults and with the text routes alone (no HTML renderer
# module), against one `soffice --headless --convert-to pdf` call for the ten.
# Reports ratios of wall time with the machine's load beside them (other work on the
# CPUs weighs on both sides, on the short text runs most); then the peak memory of a
# 100 MB CSV file and the time and peak memory of a sheet of a million rows.
#   bench/tables.sh [build-folder]      peer tool: scripts/deps --bench
set -euo pipefail
. "$(dirname "$0")/lib.bash"
build=$(cd "${1:-build}" && pwd)
convert="$build/bin/talvorin-convert"
[[ -x "$convert" ]] || { echo "no $convert: build first" >&2; exit 1; }
for tool in soffice /usr/bin/time python3; do
  command -v "$tool" >/dev/null || { echo "tables.sh: $tool is missing (scripts/deps --bench)" >&2; exit 1; }
done
make_work

# table N ROWS: a header and rows of the kind a ledger holds.
table() {
  awk -v n="$1" -v rows="$2" 'BEGIN {
    print "Date,Account,Description,Amount,Balance,Category"
    for (i = 1; i <= rows; i++)
      printf "2024-%02d-%02d,ACC-%04d,\"Payment %d, invoice %d\",%.2f,%.2f,%s\n", i % 12 + 1, i % 28 + 1,
        (i * n) % 9973, i, i * n, (i * 37 % 1000) / 7, i * 13.5, (i % 3 ? "supplies" : "travel")
  }'
}
mkdir -p "$work/csv" "$work/xlsx"
for n in 1 2 3 4 5 6 7 8 9 10; do table "$n" 259 >"$work/csv/ledger-$n.csv"; done
soffice -env:UserInstallation="file://$work/profile" --headless --convert-to xlsx --outdir "$work/xlsx" \
  "$work"/csv/*.csv >/dev/null 2>&1
mapfile -t csvs < <(ls "$work"/csv/*.csv)
mapfile -t books < <(ls "$work"/xlsx/*.xlsx)
[[ ${#books[@]} -eq 10 ]] || { echo "soffice made ${#books[@]} of 10 XLSX files" >&2; exit 1; }

# The text routes alone: every module but the HTML renderers.
modules_without_renderers "$build" "$work/text-only"

run_talvorin() { rm -rf "$work/out"; "$convert" -o "$work/out" "$@"; }
run_text() { rm -rf "$work/out"; TALVORIN_BACKEND_DIR="$work/text-only" "$convert" -o "$work/out" "$@"; }
run_soffice() { soffice_to_pdf "$@"; }

for kind in csv xlsx; do
  if [[ $kind == csv ]]; then files=("${csvs[@]}"); else files=("${books[@]}"); fi
  talvorin=$(best_of_3 run_talvorin "${files[@]}")
  made=$(ls "$work/out" 2>/dev/null | wc -l)
  text=$(best_of_3 run_text "${files[@]}")
  soffice_time=$(best_of_3 run_soffice "${files[@]}")
  printf '%s: ten files of 260 rows (talvorin-convert wrote %d PDFs); soffice, one call: %.2f s\n' \
    "$kind" "$made" "$soffice_time"
  echo "  talvorin-convert / soffice:             $(ratio "$talvorin" "$soffice_time")  (target <= 0.30)"
  echo "  talvorin-convert, text only / soffice:  $(ratio "$text" "$soffice_time")  (target <= 0.05)"
  echo "  load: $(uptime | sed 's/.*load average/load average/')"
done

# Seconds and peak megabytes of one run, as "seconds megabytes".
measure() {
  local start=$EPOCHREALTIME
  /usr/bin/time -f "%M" -o "$work/rss" "$@" >/dev/null 2>&1
  awk -v a="$start" -v b="$EPOCHREALTIME" -v kb="$(cat "$work/rss")" 'BEGIN { printf "%.1f %.0f\n", b - a, kb / 1024 }'
}

# A 100 MB CSV file: the routes keep only the rows they show.
big="$work/big.csv"
table 7 1250000 >"$big"  # about 100 MB
read -r seconds mb < <(measure "$convert" -o "$work/big" "$big")
printf '100 MB CSV, rendered: %s s, peak %s MB (target < 200 MB)\n' "$seconds" "$mb"
read -r seconds mb < <(TALVORIN_BACKEND_DIR="$work/text-only" measure "$convert" -o "$work/big-text" "$big")
printf '100 MB CSV, as text: %s s, peak %s MB\n' "$seconds" "$mb"

# A sheet of a million rows with a million shared strings, read in one pass.
python3 - "$work/million.xlsx" <<'PY'
import sys, zipfile
main = "http://schemas.openxmlformats.org/spreadsheetml/2006/main"
rel = "http://schemas.openxmlformats.org/officeDocument/2006/relationships"
pkg = "http://schemas.openxmlformats.org/package/2006/relationships"
with zipfile.ZipFile(sys.argv[1], "w", zipfile.ZIP_DEFLATED) as z:
    z.writestr("_rels/.rels", f'<Relationships xmlns="{pkg}"><Relationship Id="r1" Type="{rel}/officeDocument" Target="xl/workbook.xml"/></Relationships>')
    z.writestr("xl/workbook.xml", f'<workbook xmlns="{main}" xmlns:r="{rel}"><sheets><sheet name="Big" sheetId="1" r:id="r1"/></sheets></workbook>')
    z.writestr("xl/_rels/workbook.xml.rels", f'<Relationships xmlns="{pkg}"><Relationship Id="r1" Type="{rel}/worksheet" Target="worksheets/sheet1.xml"/><Relationship Id="r2" Type="{rel}/sharedStrings" Target="sharedStrings.xml"/></Relationships>')
    with z.open("xl/sharedStrings.xml", "w") as f:
        f.write(f'<sst xmlns="{main}">'.encode())
        for i in range(1000000): f.write(f"<si><t>Name {i}</t></si>".encode())
        f.write(b"</sst>")
    with z.open("xl/worksheets/sheet1.xml", "w") as f:
        f.write(f'<worksheet xmlns="{main}"><sheetData>'.encode())
        for i in range(1, 1000001):
            f.write(f'<row r="{i}"><c r="A{i}" t="s"><v>{i - 1}</v></c><c r="B{i}"><v>{i * 1.25}</v></c><c r="C{i}"><v>{i % 97}</v></c></row>'.encode())
        f.write(b"</sheetData></worksheet>")
PY
read -r seconds mb < <(measure "$convert" -o "$work/million" "$work/million.xlsx")
printf 'XLSX sheet of a million rows, rendered: %s s, peak %s MB\n' "$seconds" "$mb"
