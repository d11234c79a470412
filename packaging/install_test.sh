#!/usr/bin/env bash
# Installs the build into a scratch prefix and builds the example against it as another project
# would, through its CMake package and through pkg-config, and against the build folder's own
# CMake package, then runs it on the headless display;
# and a check of far memory of its own: a kept split pair, and, when the flags sanitize
# addresses, the overflow of a far block and its use after farfree reported; and a program on
# the display names of the release before.
# usage: install_test.sh BUILD_DIR SOURCE_DIR [COMPILER_FLAGS]
set -euo pipefail
build=$1 source=$2 flags=${3:-}
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
fail() { echo "install_test: $*" >&2; exit 1; }

prefix=$scratch/prefix
cmake --install "$build" --prefix "$prefix" >/dev/null
pc_file=$(find "$prefix" -name taviro-headless.pc)
export PKG_CONFIG_PATH=${pc_file%/*}
data=$(pkg-config --variable=pkgdatadir taviro-headless)
# The programs in bin, where the menu entry's command is found on PATH.
command=$(sed -n 's/^Exec=\([^ ]*\).*/\1/p' "$prefix/share/applications/taviro.desktop")
[[ -x $prefix/bin/$command && -x $prefix/bin/taviro-record ]] ||
    fail "the menu entry's $command is not among the programs in $prefix/bin: $(ls "$prefix")"

# Runs a headless greeting from an empty folder: it must reach its key wait, write the card as
# the title picture in its colours with text over it, and end well.
run_greeting() {
    local program=$1 out
    rm -rf "$scratch/empty" && mkdir "$scratch/empty"
    out=$(cd "$scratch/empty" && timeout 60 "$program") || fail "$program ended with status $?"
    [[ $out == *"the card is up"* ]] || fail "$program never waited for its key: $out"
    /usr/bin/python3 - "$scratch/empty/greeting.png" "$data/title.g" <<'PY' ||
import sys
from PIL import Image
card, title = Image.open(sys.argv[1]), Image.open(sys.argv[2])
assert card.mode == "P" and card.size == (320, 200), (card.mode, card.size)
# The fade has ended: the card's palette is the title's through the DAC's six bits, and only
# the line of text differs.
through_dac = [(v >> 2) << 2 | v >> 6 for v in title.getpalette()[:768]]
assert card.getpalette()[:768] == through_dac, "the card's palette is not the title's"
differing = [y for y in range(200) for x in range(320)
             if card.getpixel((x, y)) != title.getpixel((x, y))]
assert differing and min(differing) >= 176, "the text is not where the greeting draws it"
PY
        fail "$program wrote no card as the title with its text"
}

# Through the install's CMake package, then through the build folder's, not installed.
for package in "installed:-DCMAKE_PREFIX_PATH=$prefix" "build:-Dtaviro_DIR=$build"; do
    folder=$scratch/cmake-${package%%:*}
    cmake -S "$source/examples" -B "$folder" "${package#*:}" -DCMAKE_CXX_FLAGS="$flags" >/dev/null
    cmake --build "$folder" >/dev/null
    [[ -x $folder/greeting ]] || fail "the window greeting was not built (${package%%:*} package)"
    run_greeting "$folder/greeting-headless"
done

for display in headless window; do
    define=()
    [[ $display == headless ]] && define=(-DGREETING_HEADLESS)
    # shellcheck disable=SC2046,SC2086 # the flags are lists of words
    c++ -std=c++20 $flags "${define[@]}" -DTAVIRO_DATA_DIR="\"$data\"" \
        "$source/examples/greeting.cpp" $(pkg-config --cflags --libs taviro-$display) \
        -o "$scratch/greeting-$display"
done
run_greeting "$scratch/greeting-headless"

# Another project's window program, through the CMake package and through pkg-config, without
# a warning from either compiler; then ended every way the user can from its window.
strict=(-Wall -Wextra -Wpedantic -Wshadow -Wconversion -Werror)
cmake -S "$source/packaging/visitor" -B "$scratch/visitor-cmake" -DCMAKE_PREFIX_PATH="$prefix" \
    -DCMAKE_CXX_FLAGS="$flags ${strict[*]}" >/dev/null
cmake --build "$scratch/visitor-cmake" >/dev/null
compilers=(g++)
[[ $flags == *sanitize* ]] || compilers+=(clang++) # the archives hold GCC's sanitizer calls
for compiler in "${compilers[@]}"; do
    mkdir "$scratch/visitor-$compiler"
    # shellcheck disable=SC2046,SC2086 # the flags are lists of words
    $compiler -std=c++20 $flags "${strict[@]}" "$source/packaging/visitor/visitor.cpp" \
        $(pkg-config --cflags --libs taviro-window) -o "$scratch/visitor-$compiler/visitor"
done
timeout 240 /usr/bin/python3 "$source/packaging/visitor/visitor_test.py" \
    "$scratch/visitor-cmake/visitor" "$scratch/visitor-g++/visitor" ||
    fail "another project's window program did not end as it should"

# shellcheck disable=SC2046,SC2086 # the flags are lists of words
c++ -std=c++20 $flags "$source/packaging/far_memory_check.cpp" \
    $(pkg-config --cflags --libs taviro-headless) -o "$scratch/far_memory_check"
out=$(timeout 60 "$scratch/far_memory_check") || fail "the kept pair failed: status $?"
[[ $out == *"copied its own 1000 bytes"* ]] || fail "the kept pair said: $out"
# shellcheck disable=SC2046,SC2086 # the flags are lists of words
c++ -std=c++20 $flags "$source/packaging/release_names_check.cpp" \
    $(pkg-config --cflags --libs taviro-headless) -o "$scratch/release_names_check"
out=$(cd "$scratch" && timeout 60 ./release_names_check) || fail "the names of the release before failed"
[[ $out == "frame 1" && -s $scratch/release-names.png ]] ||
    fail "the names of the release before said: $out"
if [[ $flags == *address* ]]; then
    for mistake in overflow after-free; do
        status=0
        report=$(ASAN_OPTIONS=detect_leaks=0 timeout 60 "$scratch/far_memory_check" $mistake 2>&1) ||
            status=$?
        ((status != 0)) || fail "$mistake on a far block passed: $report"
        [[ $report == *"ERROR: AddressSanitizer: use-after-poison"* &&
           $report == *"WRITE of size 1"*"::store("* ]] ||
            fail "$mistake on a far block was not reported by AddressSanitizer: $report"
    done
fi
