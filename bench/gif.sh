#!/usr/bin/env bash
# The recorder's --gif against its anchors, in turns, ROUNDS times (5 by default): its peak
# resident memory and CPU (user + system) against the pages alone, its file against what
# `gifsicle -O3` makes of it, with the same frames and delays (Pillow). Each further RECORDER
# (another build's taviro-record) is measured in the same turns. Needs ./build.sh to have built
# build/, and gifsicle.
#   bench/gif.sh [ROUNDS [RECORDER...]]
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
rounds=${1:-5}
recorders=("$here/build/taviro-record" "${@:2}")
data=$here/build/data
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT

# One run: "user+system peak_kB" on a line of its own.
measure() {
    /usr/bin/time -f "%U %S %M" -o "$scratch/time" "$@" >/dev/null 2>&1
    awk '{ printf "%.2f %d\n", $1 + $2, $3 }' "$scratch/time"
}

for ((round = 0; round < rounds; ++round)); do
    measure "${recorders[0]}" --data "$data" --out "$scratch/pages" >>"$scratch/pages.txt"
    for r in "${!recorders[@]}"; do
        measure "${recorders[r]}" --data "$data" --out "$scratch/pages" --gif "$scratch/$r.gif" \
            >>"$scratch/gif-$r.txt"
    done
done

median() { sort -n | awk '{ v[NR] = $1 } END { print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }'; }
pages_cpu=$(cut -d' ' -f1 "$scratch/pages.txt" | median)
pages_rss=$(cut -d' ' -f2 "$scratch/pages.txt" | median)
printf 'pages alone: CPU %.2f s, peak resident %.1f MB (medians of %d)\n' "$pages_cpu" \
    "$(echo "$pages_rss / 1000" | bc -l)" "$rounds"
for r in "${!recorders[@]}"; do
    cpu=$(cut -d' ' -f1 "$scratch/gif-$r.txt" | median)
    rss=$(cut -d' ' -f2 "$scratch/gif-$r.txt" | median)
    gifsicle -O3 "$scratch/$r.gif" -o "$scratch/$r-O3.gif" 2>/dev/null
    bytes=$(stat -c %s "$scratch/$r.gif")
    optimized=$(stat -c %s "$scratch/$r-O3.gif")
    printf '%s --gif: CPU %.2f s (%.2f s more), peak resident %.1f MB (%.2f times); %d bytes, %.4f times gifsicle -O3 (%d)\n' \
        "${recorders[r]}" "$cpu" "$(echo "$cpu - $pages_cpu" | bc -l)" \
        "$(echo "$rss / 1000" | bc -l)" "$(echo "$rss / $pages_rss" | bc -l)" \
        "$bytes" "$(echo "$bytes / $optimized" | bc -l)" "$optimized"
    /usr/bin/python3 - "$scratch/$r.gif" "$scratch/$r-O3.gif" <<'EOF'
import sys
from PIL import Image

def frames(path):
    with Image.open(path) as image:
        shown = []
        for i in range(image.n_frames):
            image.seek(i)
            shown.append((image.convert("RGB").tobytes(), image.info["duration"]))
        return shown

ours, optimized = frames(sys.argv[1]), frames(sys.argv[2])
print(f"    {len(ours)} frames,", "the same frames and delays as gifsicle's" if ours == optimized
      else "NOT the same frames and delays as gifsicle's")
EOF
done
