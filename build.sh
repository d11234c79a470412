#!/usr/bin/env bash
# Sets up a Debian 12 machine, builds, and then plays the intro in a window (./build.sh play),
# serves it as a web page on http://127.0.0.1:8000/ (./build.sh web), makes the Debian package
# build/taviro_VERSION_amd64.deb (./build.sh package), or runs every test (./build.sh test):
# the plain build, the build with AddressSanitizer and UndefinedBehaviorSanitizer, a short run
# of each fuzz target, and the web page in a browser.
set -euo pipefail
cd "$(dirname "$0")"

what=${1:-}
if [[ $what != play && $what != test && $what != web && $what != package ]]; then
    echo "usage: $0 play|web|package|test" >&2
    exit 2
fi

packages=(cmake make g++ clang libclang-rt-dev pkg-config libsdl2-dev libgtest-dev libgmock-dev
          libpng-dev libgif-dev unifont libbenchmark-dev libsdl2-image-dev
          libavformat-dev libavcodec-dev libswscale-dev ffmpeg)
# The Debian package and the checks of what it holds.
packages+=(dpkg-dev file groff-base desktop-file-utils)
# The web page, and the browser that tests it.
case $what in
web) packages+=(emscripten) ;;
test) packages+=(emscripten chromium-headless-shell python3-websocket) ;;
esac
# The window: X11 headers, and what its tests and measurements run it under (an X server of
# their own, keys sent to it, screenshots, Mesa's GL in software).
packages+=(libx11-dev xvfb xdotool x11-utils imagemagick python3-pil libgl1-mesa-dri libegl1)
missing=()
for p in "${packages[@]}"; do
    dpkg-query -W -f='${Status}\n' "$p" 2>/dev/null | grep -q '^install ok installed$' || missing+=("$p")
done
if ((${#missing[@]})); then
    install=(apt-get install -y --no-install-recommends "${missing[@]}")
    if [[ $(id -u) == 0 ]]; then
        apt-get update
        DEBIAN_FRONTEND=noninteractive "${install[@]}"
    elif command -v sudo >/dev/null; then
        sudo apt-get update
        sudo DEBIAN_FRONTEND=noninteractive "${install[@]}"
    else
        echo "Some packages are missing. Install them as root, then run this again:" >&2
        echo "  ${install[*]}" >&2
        exit 1
    fi
fi

jobs=$(nproc)
build() { # build DIR [cmake options]
    local dir=$1
    shift
    cmake -S . -B "$dir" "$@" >/dev/null
    cmake --build "$dir" -j "$jobs"
}

# The page takes its data files from the native build.
build_web() {
    emcmake cmake -S . -B build-web -DCMAKE_BUILD_TYPE=Release -DTAVIRO_NATIVE_BUILD="$PWD/build" \
        >/dev/null
    cmake --build build-web -j "$jobs"
}

if [[ $what == play ]]; then
    build build
    cd build/data && exec ../taviro
fi

if [[ $what == package ]]; then
    build build
    cd build && cpack -G DEB
    exit
fi

if [[ $what == web ]]; then
    build build
    build_web
    echo "The intro is at http://127.0.0.1:8000/ (Ctrl+C stops the server)"
    exec /usr/bin/python3 -m http.server --bind 127.0.0.1 --directory build-web/site 8000
fi

build build
ctest --test-dir build --output-on-failure -j "$jobs"
build build-asan -DCMAKE_BUILD_TYPE=Debug -DTAVIRO_SANITIZE=ON
ctest --test-dir build-asan --output-on-failure -j "$jobs"
build build-fuzz -DCMAKE_BUILD_TYPE=RelWithDebInfo -DTAVIRO_FUZZ=ON \
    -DCMAKE_CXX_COMPILER=clang++
ctest --test-dir build-fuzz --output-on-failure -j "$jobs"
build_web
ctest --test-dir build-web --output-on-failure
