#!/usr/bin/env bash
# Images, side by side in one run:
#  - ten 4000 x 3000 JPEG photos: talvorin-convert (ten PDFs) against img2pdf (the
#    ten into one PDF) and ImageMagick's convert (run per file); the total size of
#    the PDFs against the total size of the JPEGs;
#  - the peak memory of converting one 100-megapixel PNG.
# Usage: bench/images.sh [build-dir]      (peer tools: scripts/deps --bench)
set -euo pipefail
. "$(dirname "$0")/lib.bash"

build=$(cd "${1:-build}" && pwd)
convert_cli="$build/bin/talvorin-convert"
python=/usr/bin/python3           # Debian's, which has PIL beside img2pdf
magick=/usr/bin/convert           # ImageMagick itself
for tool in "$convert_cli" "$python" "$magick" /usr/bin/img2pdf /usr/bin/time; do
  [[ -x "$tool" ]] || { echo "images.sh: $tool is missing (make build; scripts/deps --bench)" >&2; exit 1; }
done

make_work
mkdir -p "$work/photos" "$work/magick" "$work/big"

# Photo-like pictures: smooth light and colour with fine grain, each one different.
"$python" - "$work/photos" <<'PY'
import sys
from PIL import Image, ImageFilter, ImageChops
out = sys.argv[1]
w, h = 4000, 3000
grain = Image.effect_noise((w, h), 24)
for i in range(10):
    light = Image.radial_gradient("L").resize((w, h)).rotate(i * 36)
    coarse = Image.effect_noise((w // 16, h // 16), 60 + i).resize((w, h), Image.BICUBIC)
    r = ImageChops.add(light, grain, 1, -100)
    g = ImageChops.add(coarse, grain, 1, -110)
    b = ImageChops.blend(light, coarse, 0.5).filter(ImageFilter.GaussianBlur(1))
    Image.merge("RGB", (r, g, b)).save(f"{out}/photo{i}.jpg", quality=90)
PY
photos=("$work"/photos/photo*.jpg)

run_talvorin() { rm -rf "$work/talvorin"; mkdir -p "$work/talvorin"; "$convert_cli" -o "$work/talvorin" "$@"; }
run_img2pdf() { img2pdf "${photos[@]}" -o "$work/img2pdf.pdf"; }
# Debian's ImageMagick policy refuses the PDF coder by that name; PDFA is the same
# coder writing PDF/A, which it allows.
run_magick() {
  for photo in "${photos[@]}"; do "$magick" "$photo" "PDFA:$work/magick/$(basename "$photo" .jpg).pdf"; done
}

run_talvorin "${photos[@]}" >/dev/null  # warms the caches for everyone
# Without the engine's document-information stamp, which re-writes each PDF through
# qpdf: the image converter's own share.
unstamped=$(best_of_3 run_talvorin --set include_metadata=false "${photos[@]}")
talvorin=$(best_of_3 run_talvorin "${photos[@]}")
img2pdf=$(best_of_3 run_img2pdf)
magick=$(best_of_3 run_magick)
jpeg_bytes=$(cat "${photos[@]}" | wc -c)
pdf_bytes=$(cat "$work"/talvorin/*.pdf | wc -c)

printf 'ten 4000x3000 JPEG photos\n'
printf '  talvorin-convert / img2pdf (one PDF)       %.3f  (target <= 0.5)\n' "$(echo "$talvorin / $img2pdf" | bc -l)"
printf '  ... with include_metadata=false             %.3f\n' "$(echo "$unstamped / $img2pdf" | bc -l)"
printf '  talvorin-convert / ImageMagick per file    %.3f  (target <= 0.1)\n' "$(echo "$talvorin / $magick" | bc -l)"
printf '  PDFs / JPEGs in bytes                      %.4f  (target <= 1.01)\n' "$(echo "$pdf_bytes / $jpeg_bytes" | bc -l)"

# 100 megapixels (10000 x 10000 RGB): gentle gradients with grain.
"$python" - "$work/big/big.png" <<'PY'
import sys
from PIL import Image, ImageChops
side = 10000
tile = Image.effect_noise((1000, 1000), 30)
grain = Image.new("L", (side, side))
for x in range(0, side, 1000):
    for y in range(0, side, 1000):
        grain.paste(tile, (x, y))
light = Image.linear_gradient("L").resize((side, side))
Image.merge("RGB", (light, grain, ImageChops.blend(light, grain, 0.5))).save(sys.argv[1], compress_level=1)
PY

peak_mb() {  # peak resident memory of a command, in MB
  /usr/bin/time -v "$@" 2>&1 >/dev/null | awk '/Maximum resident set size/ { printf "%.0f", $6 / 1024 }'
}
layout_peak=$(peak_mb "$convert_cli" -o "$work/big" "$work/big/big.png")
mkdir -p "$work/codec-only"
ln -s "$build/bin/backends/talvorin-pdf-pages.so" "$work/codec-only/"
codec_peak=$(TALVORIN_BACKEND_DIR="$work/codec-only" peak_mb "$convert_cli" -o "$work/big" "$work/big/big.png")
printf '100-megapixel PNG, peak memory (one RGB copy of its pixels is 286 MB)\n'
printf '  with pdf-layout (stored without loss)       %s MB  (target < 500)\n' "$layout_peak"
printf '  image codec only (JPEG at img_quality)      %s MB  (target < 500)\n' "$codec_peak"
