#!/usr/bin/env bash
# Installs the build into a scratch prefix and builds the example against it as another project
# would, through its CMake package and through pkg-config, then runs it on the headless display.
# usage: install_test.sh BUILD_DIR SOURCE_DIR [COMPILER_FLAGS]
set -euo pipefail
build=$1 source=$2 flags=${3:-}
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
fail() { echo "install_test: $*" >&2; exit 1; }

prefix=$scratch/prefix
cmake --install "$build" --prefix "$prefix" >/dev/null

# Runs a headless greeting from an empty folder: it must reach its key wait and end well.
run_greeting() {
    local program=$1 out
    mkdir -p "$scratch/empty"
    out=$(cd "$scratch/empty" && timeout 60 "$program") || fail "$program ended with status $?"
    [[ $out == *"the card is up"* ]] || fail "$program never waited for its key: $out"
}

cmake -S "$source/examples" -B "$scratch/cmake" -DCMAKE_PREFIX_PATH="$prefix" \
    -DCMAKE_CXX_FLAGS="$flags" >/dev/null
cmake --build "$scratch/cmake" >/dev/null
[[ -x $scratch/cmake/greeting ]] || fail "the window greeting was not built"
run_greeting "$scratch/cmake/greeting-headless"

pc_file=$(find "$prefix" -name taviro-headless.pc)
export PKG_CONFIG_PATH=${pc_file%/*}
data=$(pkg-config --variable=pkgdatadir taviro-headless)
for display in headless window; do
    define=()
    [[ $display == headless ]] && define=(-DGREETING_HEADLESS)
    # shellcheck disable=SC2046,SC2086 # the flags are lists of words
    c++ -std=c++20 $flags "${define[@]}" -DTAVIRO_DATA_DIR="\"$data\"" \
        "$source/examples/greeting.cpp" $(pkg-config --cflags --libs taviro-$display) \
        -o "$scratch/greeting-$display"
done
run_greeting "$scratch/greeting-headless"
