#!/usr/bin/env bash
# The benchmarks with the ratios that matter, the scaler against its floor, and the CPU time
# of the whole intro on the headless display. Needs ./build.sh to have built build/.
set -euo pipefail
cd "$(dirname "$0")/../build"
# The median of five runs of each, as the machine may be busy with other work.
./taviro-bench --benchmark_format=csv --benchmark_repetitions=5 --benchmark_filter=-interleaved \
    --benchmark_report_aggregates_only=true 2>/dev/null | awk -F, '
    $1 ~ /_median"$/ {
        gsub(/"/, "", $1)
        sub(/_median$/, "", $1)
        cpu[$1] = $4
        printf "%-28s %10.1f us\n", $1, $4 / 1000
    }
    END {
        printf "\nreadpcxfilebuf exd0.dat: %.2f of SDL2_image, %.1f x the whole-file read\n",
               cpu["BM_readpcxfilebuf/exd0"] / cpu["BM_SDL_image/exd0"],
               cpu["BM_readpcxfilebuf/exd0"] / cpu["BM_fread_whole/exd0"]
        printf "displaypccfile wm.map:   %.2f of SDL2_image, %.1f x the whole-file read\n",
               cpu["BM_displaypccfile"] / cpu["BM_SDL_image/wm"],
               cpu["BM_displaypccfile"] / cpu["BM_fread_whole/wm"]
    }'
# Thirty rounds, each decoding every data picture beside its floor and every sprite beside a
# straightforward decoder: the medians of the rounds' ratios.
echo
echo "interleaved, medians of 30 rounds (x_floor: times the whole-file read; of_plain: of the"
echo "straightforward decoder's time; of_SDL2_image: of SDL2_image's):"
./taviro-bench --benchmark_filter=interleaved 2>/dev/null | grep -o '[A-Za-z0-9_.]*=[0-9.]*' |
    sed 's/^/    /'
echo
# The scaler's sharp look against a memset of the same pixels, taking turns.
./scaler-bench
echo
cd data
TIMEFORMAT='whole intro on the headless display (taviro-record --hold 1): %3U s user, %3S s system'
time ../taviro-record --hold 1 --out "$(mktemp -d)" 2>/dev/null
