#!/usr/bin/env bash
# bench/video.sh [ROUNDS [FORMAT...]]: the recorder's videos (mp4, webm, mkv, or those named)
# against FFmpeg's own command line encoding the same frames with the same settings, taking
# turns, ROUNDS (5) rounds; the medians of the CPU time (user + system) of each and their
# ratio. The command line reads the frames, made beforehand from the run's lossless .mkv, as
# raw YUV 4:2:0 or BGR0 in NUT, which keeps each frame's time; only its own CPU is counted.
# Needs ./build.sh to have built build/ and FFmpeg's ffmpeg; writes about 3 GB to a temporary
# folder.
set -euo pipefail
cd "$(dirname "$0")/../build/data"
rounds=${1:-5}
formats=("${@:2}")
((${#formats[@]})) || formats=(mp4 webm mkv)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# cpu COMMAND...: runs it and appends its user + system CPU in seconds to $work/cpu.
cpu() {
    /usr/bin/time -f '%U %S' -o "$work/time" "$@" >/dev/null 2>"$work/stderr" ||
        { cat "$work/stderr" >&2; exit 1; }
    awk '{ print $1 + $2 }' "$work/time" >>"$work/cpu"
}

../taviro-record --video "$work/run.mkv" --out "$work/pages" 2>/dev/null
# Each frame once, with its time, as the recorder hands them to its encoder.
raw() { # raw PIXELS FILE [filter]
    ffmpeg -nostdin -v error -i "$work/run.mkv" -fps_mode passthrough "${@:3}" \
        -pix_fmt "$1" -c:v rawvideo -f nut "$2"
}
raw yuv420p "$work/yuv.nut" -vf scale=out_color_matrix=bt601:out_range=tv:flags=accurate_rnd
raw bgr0 "$work/bgr0.nut"

yuv_tags=(-color_primaries smpte170m -color_trc smpte170m -colorspace smpte170m -color_range tv)
declare -A input=([mp4]=yuv [webm]=yuv [mkv]=bgr0)
declare -A codec=(
    [mp4]="-c:v libx264 -preset veryfast -crf 23 ${yuv_tags[*]} -movflags +faststart"
    [webm]="-c:v libvpx-vp9 -crf 32 -b:v 0 -deadline realtime -cpu-used 8 ${yuv_tags[*]}"
    [mkv]="-c:v ffv1 -level 3 -slicecrc 0")

# packets FILE: how many frames the video holds.
packets() {
    ffprobe -v error -count_packets -show_entries stream=nb_read_packets -of csv=p=0 "$1"
}

for format in "${formats[@]}"; do
    : >"$work/cpu"
    for ((round = 0; round < rounds; ++round)); do
        cpu ../taviro-record --video "$work/out.$format" --out "$work/pages"
        # shellcheck disable=SC2086 # the options, one word each
        cpu ffmpeg -nostdin -v error -threads 1 -i "$work/${input[$format]}.nut" \
            -fps_mode passthrough ${codec[$format]} -threads 1 -y "$work/cli.$format"
    done
    # The same frames, none repeated to make a constant rate.
    if [[ $(packets "$work/out.$format") != $(packets "$work/cli.$format") ]]; then
        echo "video.sh: the command line made another number of frames" >&2
        exit 1
    fi
    awk -v format="$format" '
        function median(a, n,   i, j, t) {
            for (i = 1; i <= n; ++i)
                for (j = i + 1; j <= n; ++j)
                    if (a[j] < a[i]) { t = a[i]; a[i] = a[j]; a[j] = t }
            return n % 2 ? a[(n + 1) / 2] : (a[n / 2] + a[n / 2 + 1]) / 2
        }
        NR % 2 { rec[++n] = $1; next }
        { cli[n] = $1; ratio[n] = rec[n] / $1 }
        END {
            r = median(ratio, n); lo = ratio[1]; hi = ratio[n]
            printf "--video run.%s: %.2f s against the command line'"'"'s %.2f s: %.3f times", \
                   format, median(rec, n), median(cli, n), median(rec, n) / median(cli, n)
            printf " (rounds %.3f to %.3f, median %.3f)\n", lo, hi, r
        }' "$work/cpu"
done
