#!/usr/bin/env bash
# JSON to PDF, side by side on the same 1 MB file (records with nested objects,
# arrays, long strings, non-ASCII text): talvorin-convert against
# `jq . | enscript | ps2pdf`. Reports the ratio of wall time.
#   bench/json.sh [build-folder]      peer tools: scripts/deps --bench
set -euo pipefail
. "$(dirname "$0")/lib.bash"

build=$(cd "${1:-build}" && pwd)
convert="$build/bin/talvorin-convert"
for tool in "$convert" jq enscript ps2pdf python3; do
  command -v "$tool" >/dev/null || { echo "json.sh: $tool is missing (scripts/deps --bench, then build)"; exit 1; }
done

make_work
json="$work/records.json"
python3 - "$json" <<'PY'
import json, random, sys
random.seed(7)
words = "alpha beta gamma delta epsilon zeta eta theta iota kappa lambda Zoë Ærø naïve".split()
records, size = [], 0
while size < 1_000_000:
    r = {
        "id": len(records),
        "name": " ".join(random.choice(words) for _ in range(3)),
        "price": round(random.random() * 1000, 2),
        "tags": [random.choice(words) for _ in range(random.randint(0, 4))],
        "owner": {"login": random.choice(words), "active": random.random() < 0.5, "manager": None},
        "note": " ".join(random.choice(words) for _ in range(random.randint(5, 25))),
    }
    records.append(r)
    size += len(json.dumps(r, ensure_ascii=False).encode()) + 2
json.dump({"count": len(records), "records": records}, open(sys.argv[1], "w"), ensure_ascii=False)
PY

run_talvorin() { rm -rf "$work/talvorin"; "$convert" -o "$work/talvorin" "$json"; }
run_peer() { jq . "$json" | enscript -q -X 88591 -p - | ps2pdf - "$work/peer.pdf"; }

run_talvorin >/dev/null 2>&1 || true  # warms the caches for everyone
talvorin=$(best_of_3 run_talvorin)
peer=$(best_of_3 run_peer)
pages=$(pdfinfo "$work/talvorin/records.pdf" | awk '/^Pages:/ { print $2 }')
peer_pages=$(pdfinfo "$work/peer.pdf" | awk '/^Pages:/ { print $2 }')

printf 'input: %d bytes, %d lines re-printed by jq; talvorin writes %d pages, enscript %d\n' \
  "$(wc -c <"$json")" "$(jq . "$json" | wc -l)" "$pages" "$peer_pages"
printf '  talvorin-convert:         %.3f s\n  jq | enscript | ps2pdf:   %.3f s\n' "$talvorin" "$peer"
echo "talvorin-convert / jq | enscript | ps2pdf: $(ratio "$talvorin" "$peer")  (target <= 0.5)"
