#!/usr/bin/env bash
# Builds tests/embed, a project that adds this tree with add_subdirectory, in a scratch folder
# and checks that the tree keeps to itself there: the project's program, written as against an
# install, builds and runs; the project's ctest lists its own test alone and its install holds
# nothing of the tree's; this tree's warnings and hardening options stay on the tree's own
# compile and link lines, off the project's.
# usage: embed_test.sh SOURCE_DIR SCRATCH_DIR
set -euo pipefail
source=$1 scratch=$2
fail() { echo "embed_test: $*" >&2; exit 1; }
rm -rf "$scratch" && mkdir -p "$scratch"
project=$scratch/project

timeout 120 cmake -S "$source/tests/embed" -B "$project" -G "Unix Makefiles" \
    -DEMBEDDED_TREE="$source" -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    -DCMAKE_EXPORT_COMPILE_COMMANDS=ON >"$scratch/configure.log" ||
    fail "the project did not configure: $(cat "$scratch/configure.log")"
timeout 240 cmake --build "$project" --target boxes -j 4 >"$scratch/build.log" ||
    fail "the project's program did not build: $(cat "$scratch/build.log")"
out=$(cd "$scratch" && timeout 60 "$project/boxes" boxes.png) || fail "boxes ended with status $?"
[[ $out == *"drawn, read back"* && -s $scratch/boxes.png ]] || fail "boxes said: $out"

tests=$(ctest --test-dir "$project" -N | sed -n 's/^ *Test *#[0-9]*: //p')
[[ $tests == boxes ]] || fail "the project's ctest lists more than its own test: $tests"
mkdir "$scratch/prefix"
cmake --install "$project" --prefix "$scratch/prefix" >/dev/null
installed=$(find "$scratch/prefix" -type f)
[[ -z $installed ]] || fail "the project's install holds the tree's files: $installed"

# compile_line SOURCE: the compile command of the file that ends in /SOURCE.
compile_line() {
    /usr/bin/python3 -c 'import json, sys
print(*(e["command"] for e in json.load(open(sys.argv[1])) if e["file"].endswith("/" + sys.argv[2])))' \
        "$project/compile_commands.json" "$1"
}
# expect yes|no WHAT LINE FLAG...: whether each flag stands on the line.
expect() {
    local want=$1 what=$2 line=$3 flag
    shift 3
    [[ -n $line ]] || fail "no $what"
    for flag; do
        if [[ $line == *"$flag"* ]]; then
            [[ $want == yes ]] || fail "$flag on $what: $line"
        else
            [[ $want == no ]] || fail "no $flag on $what: $line"
        fi
    done
}
compile_options=(-Wall -Wextra -D_FORTIFY_SOURCE)
link_options=("-z,relro" "-z,now")
expect no "the project's compile line" "$(compile_line boxes.cpp)" "${compile_options[@]}" \
    -fsanitize
expect no "the project's link line" "$(cat "$project/CMakeFiles/boxes.dir/link.txt")" \
    "${link_options[@]}" -fsanitize
expect yes "the tree's compile line" "$(compile_line gfx/fillbox.cpp)" "${compile_options[@]}"
expect yes "the tree's link line" "$(cat "$project/taviro/tools/CMakeFiles/artgen.dir/link.txt")" \
    "${link_options[@]}"
echo "embed_test: the project built and ran boxes; the tree kept its tests, installs and options"
