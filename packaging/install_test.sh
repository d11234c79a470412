#!/usr/bin/env bash
# Installs the build into a scratch prefix and builds the examples against it as another project
# would, through its CMake package and through pkg-config, and against the build folder's own
# CMake package, then runs each on the headless display and checks what it showed; builds
# another project's window program and ends it every way a user can under Xvfb;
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

# Runs an example built for the headless display from an empty folder: it must reach its key
# wait, write the screen there as its check expects it, and end well. The picture is kept
# beside the program.
examples=(greeting fade text sprites)
run_example() { # run_example NAME PROGRAM
    local name=$1 program=$2 out
    rm -rf "$scratch/empty" && mkdir "$scratch/empty"
    out=$(cd "$scratch/empty" && timeout 60 "$program") || fail "$program ended with status $?"
    [[ $out == "$name: waiting for a key at frame "* ]] || fail "$program never waited for its key: $out"
    /usr/bin/python3 "$source/packaging/examples_check.py" "$name" "$scratch/empty/$name.png" \
        "$data" || fail "$program did not show what it should"
    cp "$scratch/empty/$name.png" "${program%/*}/"
}

# Through the install's CMake package, then through the build folder's, not installed.
for package in "installed:-DCMAKE_PREFIX_PATH=$prefix" "build:-Dtaviro_DIR=$build"; do
    folder=$scratch/cmake-${package%%:*}
    cmake -S "$source/examples" -B "$folder" "${package#*:}" -DCMAKE_CXX_FLAGS="$flags" >/dev/null
    cmake --build "$folder" >/dev/null
    for name in "${examples[@]}"; do
        [[ -x $folder/$name ]] || fail "the window's $name was not built (${package%%:*} package)"
        run_example "$name" "$folder/$name-headless"
    done
done
# The same pixels in each example's window, under Xvfb.
timeout 240 /usr/bin/python3 "$source/packaging/examples_window_test.py" "$scratch/cmake-installed" \
    "${examples[@]}" || fail "an example's window did not show what its headless run wrote"

# Through pkg-config, as a first try would: the data folder comes from <taviro/data_dir.h>.
for name in "${examples[@]}"; do
    for display in headless window; do
        define=()
        [[ $display == headless ]] && define=(-DEXAMPLE_HEADLESS)
        # shellcheck disable=SC2046,SC2086 # the flags are lists of words
        c++ $(pkg-config --cflags taviro-$display) $flags "${define[@]}" \
            "$source/examples/$name.cpp" $(pkg-config --libs taviro-$display) \
            -o "$scratch/$name-$display"
    done
    run_example "$name" "$scratch/$name-headless"
done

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
