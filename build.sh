#!/usr/bin/env bash
# Sets up a Debian 12 machine with what the job needs, builds with the CMake presets of
# CMakePresets.json, and then:
#   ./build.sh play [-- OPTIONS]  plays the intro in a window (build/)
#   ./build.sh web [PORT]         serves it as a web page on http://127.0.0.1:PORT/ (8000 by
#                                 default; build-web/)
#   ./build.sh package            makes the Debian packages build/taviro_VERSION_amd64.deb (the
#                                 game), build/taviro-data_VERSION_all.deb (its data) and
#                                 build/libtaviro-dev_VERSION_amd64.deb (the library)
#   ./build.sh windows            cross-builds the Windows programs and their zip,
#                                 build-windows/taviro-VERSION-windows-x64.zip, SDL2 and libpng
#                                 from Debian's source packages (kept in build-windows/deps/)
#   ./build.sh test               runs every test: the plain build, the build with AddressSanitizer
#                                 and UndefinedBehaviorSanitizer, a short run of each fuzz target,
#                                 the web page in a browser, and the Windows zip under Wine
set -euo pipefail
cd "$(dirname "$0")"

what=${1:-}
if [[ $what != play && $what != test && $what != web && $what != package && $what != windows ]]; then
    echo "usage: $0 play [-- OPTIONS] | web [PORT] | package | windows | test" >&2
    exit 2
fi
shift
[[ ${1:-} == -- ]] && shift

# What building and playing need: the compiler, the programs' libraries and gettext's msgfmt for
# their messages in other languages.
packages=(cmake make g++ pkg-config gettext unifont libsdl2-dev libx11-dev libpng-dev
          libavformat-dev libavcodec-dev libavutil-dev)
# The Windows build's cross compiler and MinGW's zlib; dpkg-source unpacks the sources of SDL2
# and libpng.
windows_packages=(g++-mingw-w64-x86-64 libz-mingw-w64-dev dpkg-dev)
case $what in
web) packages+=(emscripten) ;;
package) packages+=(dpkg-dev file) ;;
windows) packages+=("${windows_packages[@]}") ;;
test)
    # The test and benchmark libraries, clang for the fuzz targets, what the recorder's tests
    # read videos with, what the GIF is measured against (gifsicle, in bench/gif.sh), the
    # package's checks (lintian, appstreamcli), Emscripten and the browser that tests the page,
    # what the window runs under in its tests (an X server of their own, keys sent to it,
    # screenshots, Mesa's GL in software, and file systems mounted in a namespace of a test's
    # own), and the Windows build with Wine.
    packages+=(clang libclang-rt-dev libgtest-dev libgmock-dev libbenchmark-dev
               libsdl2-image-dev ffmpeg gifsicle dpkg-dev file groff-base desktop-file-utils
               lintian appstream emscripten chromium-headless-shell python3-websocket
               xvfb xdotool x11-utils imagemagick python3-pil libgl1-mesa-dri libegl1 mount
               "${windows_packages[@]}" wine64)
    # npm, which installs the page's checker (axe-core) into build-web/, unless Node.js came
    # with one of its own.
    command -v npm >/dev/null || packages+=(npm)
    ;;
esac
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
build() { # build PRESET
    # The Windows build's libraries first, cross-built once from Debian's sources.
    if [[ $1 == windows ]]; then
        TAVIRO_JOBS=$jobs packaging/windows/deps.sh build-windows/deps || return
    fi
    cmake --preset "$1" >/dev/null && cmake --build --preset "$1" -j "$jobs"
}

# The plain build for playing, packaging and the page's data: the play preset, unless build/ is
# already set up with the tests (./build.sh test), which it then keeps, so that the benchmarks
# and the tests stay built there.
native=play
grep -qx 'TAVIRO_TESTS:BOOL=ON' build/CMakeCache.txt 2>/dev/null && native=release
case $what in
play)
    build $native
    exec build/taviro "$@"
    ;;
package)
    build $native
    cd build && exec cpack -G DEB
    ;;
web)
    build $native
    build web
    exec /usr/bin/python3 programs/web/serve.py build-web/site "$@"
    ;;
windows)
    build $native
    build windows
    ls build-windows/taviro-*-windows-x64.zip
    exit
    ;;
esac

# Each preset built, then tested, under a heading per phase; the first phase that fails ends the
# run, as the later ones build on the earlier. The last line counts the tests of every phase, a
# build that failed as one failure, as "N passed, N failed"; the lines before it name what failed.
passed=0 failed=0 failures=()
log=$(mktemp)
trap 'rm -f "$log"' EXIT
finish() {
    echo
    echo "== summary"
    ((${#failures[@]} == 0)) || printf '%s\n' "${failures[@]}"
    echo "$passed passed, $failed failed"
    exit $((failed > 0))
}
build_phase() { # build_phase PRESET
    echo "== $1: build"
    build "$1" && return 0
    failures+=("$1: the build failed")
    failed=$((failed + 1))
    finish
}
test_phase() { # test_phase PRESET [CTEST OPTIONS]
    echo "== $1: tests"
    local status=0 counts broke=1 total=1 names
    ctest --preset "$@" 2>&1 | tee "$log" || status=$?
    # ctest ends with "97% tests passed, 1 tests failed out of 38" and names each failed test
    # after "The following tests FAILED:"; without that line, it failed as a whole.
    counts=$(sed -n 's/^[0-9]*% tests passed, \([0-9]*\) tests failed out of \([0-9]*\)$/\1 \2/p' "$log")
    if [[ -n $counts ]]; then
        read -r broke total <<<"$counts"
    elif ((status == 0)); then
        return 0 # no tests
    fi
    passed=$((passed + total - broke)) failed=$((failed + broke))
    ((status != 0 || broke > 0)) || return 0
    names=$(awk '/tests FAILED:$/ { listed = 1; next }
                 listed && sub(/^[ \t]*[0-9]+ - /, "") { sub(/ \([^)]*\)$/, ""); print }' "$log" |
            paste -sd ' ')
    failures+=("$1: tests failed: ${names:-ctest ended with status $status}")
    finish
}

for preset in release sanitize fuzz; do
    build_phase $preset
    test_phase $preset -j "$jobs"
done
build_phase web
test_phase web
build_phase windows
test_phase windows
finish
