#!/usr/bin/env bash
# The window's frame pacing and CPU cost during fades, for each drawing path in a 960 x 720
# window and full screen at 1920 x 1080 and 3840 x 2160, with the X server's CPU beside the
# player's; then the CPU of a 10 s key wait and the delay from a key press to the next fade.
# The paths: SDL's accelerated renderer, named as SDL_RENDER_DRIVER=opengl because this
# machine's GL is Mesa's on the CPU, which the player does not choose by itself, and the
# scaler's own drawing. Each measurement runs under an Xvfb of its own, on a display number
# Xvfb finds free (packages xvfb, xdotool); every wait has a time limit. Needs ./build.sh to
# have built build/window-pacing.
set -euo pipefail
cd "$(dirname "$0")/.."

xvfb=
pacing=
out=$(mktemp)
# running PID: whether this script's own job PID still runs. Not kill -0: once the job has ended
# and been reaped, another process may take its number, soon where numbers wrap round at 32768
# while a build runs, and would be waited on, then killed.
running() {
    [[ -n $1 && $'\n'$(jobs -rp)$'\n' == *$'\n'$1$'\n'* ]]
}
# Every step may fail: under set -e a failing last command of an && list (a wait for what was
# killed gives 143) would end the script here, before its X server is stopped.
stop() {
    if running "$pacing"; then kill "$pacing" 2>/dev/null || true; fi
    if [[ -n $pacing ]]; then wait "$pacing" 2>/dev/null || true; fi
    if running "$xvfb"; then kill "$xvfb" 2>/dev/null || true; fi
    if [[ -n $xvfb ]]; then wait "$xvfb" 2>/dev/null || true; fi
    pacing= xvfb=
}
trap 'stop; rm -f "$out" "$out.display"' EXIT
# Interrupted, it still stops its own X server and program on the way out.
for signal in INT TERM HUP; do
    trap "exit 1" "$signal"
done

# wait_for SECONDS WHAT COMMAND...: runs the command until it succeeds, for at most SECONDS,
# and gives up at once when the X server or the measuring program has ended.
wait_for() {
    local seconds=$1 what=$2
    shift 2
    local end=$((SECONDS + seconds))
    until "$@"; do
        if ((SECONDS >= end)); then
            echo "window.sh: no $what after $seconds s" >&2
            exit 1
        fi
        if [[ -n $xvfb ]] && ! running "$xvfb"; then
            echo "window.sh: Xvfb ended" >&2
            exit 1
        fi
        if [[ -n $pacing ]] && ! running "$pacing"; then
            "$@" && return 0 # it ended just after doing so
            cat "$out" >&2
            echo "window.sh: window-pacing ended early" >&2
            exit 1
        fi
        sleep 0.1
    done
}

# wait_end SECONDS: waits for window-pacing to end, for at most SECONDS.
wait_end() {
    local end=$((SECONDS + $1))
    while running "$pacing"; do
        if ((SECONDS >= end)); then
            echo "window.sh: window-pacing still running after $1 s" >&2
            exit 1
        fi
        sleep 0.1
    done
    wait "$pacing" || true
    pacing=
}

start_xvfb() { # start_xvfb WxH
    : >"$out.display"
    Xvfb -displayfd 3 -screen 0 "$1x24" -nolisten tcp -noreset 3>"$out.display" \
        >/dev/null 2>&1 &
    xvfb=$!
    wait_for 10 "Xvfb display number" grep -q '[0-9]' "$out.display"
    export DISPLAY=:$(tr -d '\n' <"$out.display")
    wait_for 10 "answer from Xvfb on $DISPLAY" answers
}
answers() { xdotool getmouselocation >/dev/null 2>&1; }

# measure PATH SCREEN [window-pacing options]
measure() {
    local path=$1 screen=$2
    shift 2
    start_xvfb "$screen"
    SDL_RENDER_DRIVER=$path TAVIRO_XSERVER_PID=$xvfb build/window-pacing "$@" >"$out" &
    pacing=$!
    # Its figures come at its end. Minutes at most: on Mesa's GL at 3840 x 2160, with the machine
    # loaded three times over, the six fades and the start took over a minute.
    wait_for 180 "result" grep -q '^fades:' "$out"
    wait_end 10
    if (($#)); then
        echo "== $path, full screen $screen"
    else
        echo "== $path, a 960x720 window on a $screen screen"
    fi
    cat "$out"
    stop
}

for path in opengl software; do
    measure "$path" 1280x1024
    measure "$path" 1920x1080 --fullscreen
    measure "$path" 3840x2160 --fullscreen
done

# The key wait and the latency, in the window on the scaler's path.
start_xvfb 1280x1024
SDL_RENDER_DRIVER=software TAVIRO_XSERVER_PID=$xvfb build/window-pacing --key-wait >"$out" &
pacing=$!
wait_for 60 "key wait" grep -q 'waiting for a key' "$out"
sleep 10
wid=$(timeout 10 xdotool search --sync --name '^window-pacing$' | head -1) # its own name
timeout 10 xdotool windowfocus --sync "$wid"
sent=$(/usr/bin/python3 -c 'import time; print(time.monotonic_ns())')
timeout 10 xdotool key Return
wait_end 10
echo "== key wait, software, window"
cat "$out"
began=$(sed -n 's/^fade began at //p' "$out")
echo "key press to the first fade step: $(((began - sent) / 1000)) us (including the start of xdotool)"
