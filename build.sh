#!/usr/bin/env bash
# Sets up a Debian 12 machine, builds, and then plays the intro in a window (./build.sh play)
# or runs every test (./build.sh test): the plain build, the build with AddressSanitizer and
# UndefinedBehaviorSanitizer, and a short run of each fuzz target.
set -euo pipefail
cd "$(dirname "$0")"

what=${1:-}
if [[ $what != play && $what != test ]]; then
    echo "usage: $0 play|test" >&2
    exit 2
fi

packages=(cmake make g++ clang libclang-rt-dev pkg-config libsdl2-dev libgtest-dev libgmock-dev
          libpng-dev libgif-dev unifont libbenchmark-dev libsdl2-image-dev)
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

if [[ $what == play ]]; then
    build build
    cd build/data && exec ../taviro
fi

build build
ctest --test-dir build --output-on-failure -j "$jobs"
build build-asan -DCMAKE_BUILD_TYPE=Debug -DTAVIRO_SANITIZE=ON
ctest --test-dir build-asan --output-on-failure -j "$jobs"
build build-fuzz -DCMAKE_BUILD_TYPE=RelWithDebInfo -DTAVIRO_FUZZ=ON \
    -DCMAKE_CXX_COMPILER=clang++ -DCMAKE_C_COMPILER=clang
ctest --test-dir build-fuzz --output-on-failure -j "$jobs"
