#!/usr/bin/env bash
# DOCX to PDF, side by side on the same ten real DOCX files (written by LibreOffice
# Writer from generated reports of 1 to 10 pages: headings, lists, tables, a table of
# contents): talvorin-convert with its defaults, and with the layout route alone (no
# HTML renderer module), against one `soffice --headless --convert-to pdf` call for
# all ten. Reports ratios of wall time, then the time and peak memory in which
# talvorin-convert refuses DOCX zip bombs (a gigabyte each, in a megabyte or so).
set -euo pipefail
. "$(dirname "$0")/lib.bash"
build=${1:-build}
convert="$build/bin/talvorin-convert"
[[ -x "$convert" ]] || { echo "no $convert: build first" >&2; exit 1; }
[[ -x /usr/bin/time ]] || { echo "no /usr/bin/time: run scripts/deps --bench" >&2; exit 1; }
command -v soffice >/dev/null || { echo "no soffice: run scripts/deps --bench" >&2; exit 1; }
make_work

words=(revenue quarter growth market region customer product service margin forecast budget
  team project review result plan target cost supply demand price channel partner report)
sentence() {  # sentence SEED: a dozen words
  local s=$1 out="" i
  for ((i = 0; i < 12; i++)); do out+="${words[$(((s * 7 + i * 5) % ${#words[@]}))]} "; done
  echo "${out^}and more."
}

# report SECTIONS: a Writer document of that many sections, each about a page.
report() {
  local sections=$1 s i r
  cat <<'HEAD'
<?xml version="1.0" encoding="UTF-8"?>
<office:document xmlns:office="urn:oasis:names:tc:opendocument:xmlns:office:1.0"
 xmlns:style="urn:oasis:names:tc:opendocument:xmlns:style:1.0" xmlns:text="urn:oasis:names:tc:opendocument:xmlns:text:1.0"
 xmlns:table="urn:oasis:names:tc:opendocument:xmlns:table:1.0" xmlns:fo="urn:oasis:names:tc:opendocument:xmlns:xsl-fo-compatible:1.0"
 office:version="1.3" office:mimetype="application/vnd.oasis.opendocument.text">
<office:styles>
 <style:style style:name="Standard" style:family="paragraph" style:class="text"/>
 <style:style style:name="Text_20_body" style:display-name="Text body" style:family="paragraph" style:parent-style-name="Standard">
  <style:paragraph-properties fo:margin-bottom="0.25cm"/></style:style>
 <style:style style:name="Heading" style:family="paragraph" style:parent-style-name="Standard" style:next-style-name="Text_20_body">
  <style:paragraph-properties fo:margin-top="0.42cm" fo:margin-bottom="0.21cm" fo:keep-with-next="always"/>
  <style:text-properties fo:font-size="14pt"/></style:style>
 <style:style style:name="Title" style:family="paragraph" style:parent-style-name="Heading">
  <style:text-properties fo:font-size="26pt" fo:font-weight="bold"/></style:style>
 <style:style style:name="Heading_20_1" style:display-name="Heading 1" style:family="paragraph" style:parent-style-name="Heading" style:default-outline-level="1">
  <style:text-properties fo:font-size="18pt" fo:font-weight="bold"/></style:style>
 <style:style style:name="Heading_20_2" style:display-name="Heading 2" style:family="paragraph" style:parent-style-name="Heading" style:default-outline-level="2">
  <style:text-properties fo:font-size="14pt" fo:font-weight="bold"/></style:style>
 <style:style style:name="Contents_20_Heading" style:display-name="Contents Heading" style:family="paragraph" style:parent-style-name="Heading">
  <style:text-properties fo:font-size="16pt" fo:font-weight="bold"/></style:style>
 <style:style style:name="Contents_20_1" style:display-name="Contents 1" style:family="paragraph" style:parent-style-name="Standard"/>
 <text:list-style style:name="Bullets">
  <text:list-level-style-bullet text:level="1" text:bullet-char="•">
   <style:list-level-properties text:list-level-position-and-space-mode="label-alignment">
    <style:list-level-label-alignment text:label-followed-by="listtab" fo:text-indent="-0.6cm" fo:margin-left="1.2cm"/>
   </style:list-level-properties></text:list-level-style-bullet></text:list-style>
 <text:list-style style:name="Numbers">
  <text:list-level-style-number text:level="1" style:num-suffix="." style:num-format="1">
   <style:list-level-properties text:list-level-position-and-space-mode="label-alignment">
    <style:list-level-label-alignment text:label-followed-by="listtab" fo:text-indent="-0.6cm" fo:margin-left="1.2cm"/>
   </style:list-level-properties></text:list-level-style-number></text:list-style>
</office:styles>
<office:body><office:text>
HEAD
  echo "<text:p text:style-name=\"Title\">Annual report in $sections parts</text:p>"
  echo '<text:table-of-content text:name="Contents"><text:table-of-content-source text:outline-level="2">'
  echo '<text:index-title-template text:style-name="Contents_20_Heading">Contents</text:index-title-template>'
  echo '</text:table-of-content-source><text:index-body>'
  echo '<text:index-title text:name="Contents_Head"><text:p text:style-name="Contents_20_Heading">Contents</text:p></text:index-title>'
  for ((s = 1; s <= sections; s++)); do
    echo "<text:p text:style-name=\"Contents_20_1\">$s. Part $s<text:tab/>$s</text:p>"
  done
  echo '</text:index-body></text:table-of-content>'
  for ((s = 1; s <= sections; s++)); do
    echo "<text:h text:style-name=\"Heading_20_1\" text:outline-level=\"1\">$s. Part $s</text:h>"
    for ((i = 0; i < 3; i++)); do
      echo "<text:p text:style-name=\"Text_20_body\">$(sentence $((s * 10 + i))) $(sentence $((s * 10 + i + 3))) $(sentence $((s + i)))</text:p>"
    done
    echo "<text:h text:style-name=\"Heading_20_2\" text:outline-level=\"2\">$s.1 Figures &amp; notes</text:h>"
    echo '<text:list text:style-name="Bullets">'
    for ((i = 0; i < 4; i++)); do echo "<text:list-item><text:p text:style-name=\"Text_20_body\">$(sentence $((s * 3 + i)))</text:p></text:list-item>"; done
    echo '</text:list>'
    echo "<table:table table:name=\"Figures$s\"><table:table-column table:number-columns-repeated=\"4\"/>"
    echo '<table:table-row><table:table-cell><text:p>Region</text:p></table:table-cell><table:table-cell><text:p>Sales</text:p></table:table-cell><table:table-cell><text:p>Costs</text:p></table:table-cell><table:table-cell><text:p>Notes</text:p></table:table-cell></table:table-row>'
    for ((r = 1; r <= 5; r++)); do
      echo "<table:table-row><table:table-cell><text:p>${words[$(((s + r) % ${#words[@]}))]} $r</text:p></table:table-cell><table:table-cell><text:p>$((s * 100 + r * 7))</text:p></table:table-cell><table:table-cell><text:p>$((s * 50 + r * 3))</text:p></table:table-cell><table:table-cell><text:p>&lt;${words[$(((s * r) % ${#words[@]}))]}&gt;</text:p></table:table-cell></table:table-row>"
    done
    echo '</table:table>'
    echo "<text:h text:style-name=\"Heading_20_2\" text:outline-level=\"2\">$s.2 Next steps</text:h>"
    echo '<text:list text:style-name="Numbers">'
    for ((i = 0; i < 3; i++)); do echo "<text:list-item><text:p text:style-name=\"Text_20_body\">$(sentence $((s * 5 + i)))</text:p></text:list-item>"; done
    echo '</text:list>'
    echo "<text:p text:style-name=\"Text_20_body\">$(sentence $((s * 11))) $(sentence $((s * 13)))</text:p>"
  done
  echo '</office:text></office:body></office:document>'
}

# The sources and their DOCX files, made once with Writer (not timed).
mkdir -p "$work/sources" "$work/docx"
for n in 1 2 3 4 5 6 7 8 9 10; do report "$n" >"$work/sources/report-$n.fodt"; done
soffice -env:UserInstallation="file://$work/profile" --headless --convert-to docx:"MS Word 2007 XML" \
  --outdir "$work/docx" "$work"/sources/*.fodt >/dev/null 2>&1
mapfile -t docs < <(ls "$work"/docx/*.docx)
[[ ${#docs[@]} -eq 10 ]] || { echo "soffice made ${#docs[@]} of 10 DOCX files" >&2; exit 1; }

# The layout route alone: every module but the HTML renderers.
modules_without_renderers "$build" "$work/layout-only"

run_talvorin() { rm -rf "$work/talvorin"; "$convert" -o "$work/talvorin" "${docs[@]}"; }
run_layout() { rm -rf "$work/layout"; TALVORIN_BACKEND_DIR="$work/layout-only" "$convert" -o "$work/layout" "${docs[@]}"; }
run_soffice() { soffice_to_pdf "${docs[@]}"; }

talvorin=$(best_of_3 run_talvorin)
layout=$(best_of_3 run_layout)
soffice_time=$(best_of_3 run_soffice)

# PDFs and pages a run wrote: Chromium's pages are not the layout's, so a renderer
# that failed and fell back shows here.
written() {
  local pages=0 pdf
  for pdf in "$1"/*.pdf; do pages=$((pages + $(qpdf --show-npages "$pdf"))); done
  echo "$(ls "$1"/*.pdf | wc -l) PDFs, $pages pages"
}
echo "DOCX files: ${#docs[@]}; talvorin-convert wrote $(written "$work/talvorin"), layout only $(written "$work/layout")"
printf 'soffice, one call for all ten: %.2f s\n' "$soffice_time"
echo "talvorin-convert / soffice:              $(ratio "$talvorin" "$soffice_time")  (target <= 0.30)"
echo "talvorin-convert, layout only / soffice: $(ratio "$layout" "$soffice_time")  (target <= 0.05)"

for kind in zeros markup paragraphs text; do
  "$build/bin/make_docx_bomb" "$kind" "$work/bomb-$kind.docx"
  /usr/bin/time -f "%e %M" -o "$work/bomb.time" "$convert" -o "$work/bombs" "$work/bomb-$kind.docx" \
    >"$work/bomb.out" 2>/dev/null || true
  read -r seconds kilobytes < <(tail -n 1 "$work/bomb.time")
  outcome=refused
  grep -q '^ERROR' "$work/bomb.out" || outcome="NOT refused"
  printf 'zip bomb of %-10s (%4d KB): %s in %5.2f s, peak %4d MB  (target < 10 s, < 300 MB)\n' "$kind" \
    $(($(stat -c %s "$work/bomb-$kind.docx") / 1024)) "$outcome" "$seconds" $((kilobytes / 1024))
done
