#!/usr/bin/env bash
# The README's recipe for many machines: slices of one NUL-separated list, each
# converted on its own, give the same outputs as one run over the whole list; slices
# left empty by a short list convert nothing and succeed.
#   slices_test.sh path/to/talvorin-convert
set -euo pipefail
convert=$1
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

mkdir -p "$work/in/sub folder"
for name in "one" "two words" "-dash" $'line\nbreak' "Grüße"; do
  printf 'Text of %s.\n' "$name" > "$work/in/$name.txt"
done
printf 'Notes in a folder.\n\nTwo paragraphs.\n' > "$work/in/sub folder/notes.txt"
find "$work/in" -type f -print0 > "$work/all.list"

# What the outputs hold: each one's name, page count and text.
facts() {
  local folder=$1 pdf
  find "$folder" -name '*.pdf' -print0 | sort -z | while IFS= read -r -d '' pdf; do
    printf '%s | %s | %s\n' "${pdf#"$folder"/}" "$(pdfinfo "$pdf" | awk '/^Pages:/ { print $2 }')" \
      "$(pdftotext "$pdf" - | tr -s ' \n' ' ')"
  done
}

"$convert" -0 --files-from "$work/all.list" -o "$work/one" --set show_notification=false >/dev/null

N=2
for K in 1 2; do
  split -t '\0' -n r/$K/$N "$work/all.list" |
    "$convert" -0 --files-from - -o "$work/sliced" --json --set show_notification=false > "$work/slice-$K.jsonl"
done

one=$(facts "$work/one")
sliced=$(facts "$work/sliced")
[[ $(find "$work/one" -name '*.pdf' -print0 | tr -cd '\0' | wc -c) -eq 6 ]] || { echo "one run made: $one"; exit 1; }
[[ "$one" == "$sliced" ]] || { printf 'one run:\n%s\nslices:\n%s\n' "$one" "$sliced"; exit 1; }
[[ $(cat "$work"/slice-*.jsonl | grep -c '"status":"ok"') -eq 6 ]] || { cat "$work"/slice-*.jsonl; exit 1; }

# More slices than files: the empty ones succeed and make nothing.
for K in 1 2 3 4 5 6 7 8; do
  split -t '\0' -n r/$K/8 "$work/all.list" |
    "$convert" -0 --files-from - -o "$work/eight" --set show_notification=false >/dev/null 2>&1 ||
    { echo "slice $K of 8 failed"; exit 1; }
done
[[ "$(facts "$work/eight")" == "$one" ]] || { echo "eight slices differ"; exit 1; }
echo "slices give the outputs of one run"
