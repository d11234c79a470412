#!/usr/bin/env bash
# The window's frame pacing during fades, its CPU cost while fading and while waiting for a
# key, and the delay from a key press to the next fade. Runs under Xvfb (packages xvfb and
# xdotool) unless DISPLAY is set; needs ./build.sh to have built build/window-pacing.
set -euo pipefail
cd "$(dirname "$0")/.."
if [[ -z ${DISPLAY:-} ]]; then
    Xvfb :77 -screen 0 1280x1024x24 >/dev/null 2>&1 &
    xvfb=$!
    trap 'kill $xvfb' EXIT
    export DISPLAY=:77
    until xdotool getmouselocation >/dev/null 2>&1; do sleep 0.1; done
fi
out=$(mktemp)
build/window-pacing >"$out" &
pacing=$!
until grep -q 'waiting for a key' "$out"; do
    if ! kill -0 $pacing 2>/dev/null; then
        cat "$out"
        exit 1
    fi
    sleep 0.1
done
sleep 10
xdotool search --name '^TAVIRO$' windowfocus --sync
sent=$(/usr/bin/python3 -c 'import time; print(time.monotonic_ns())')
xdotool key Return
wait $pacing
cat "$out"
began=$(sed -n 's/^fade began at //p' "$out")
echo "key press to the first fade step: $(((began - sent) / 1000)) us (including the start of xdotool)"
rm -f "$out"
