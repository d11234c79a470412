#!/usr/bin/env bash
# Makes the Debian package, checks what it holds, unpacks it into a scratch root and records the
# intro there with the installed taviro-record, started in an empty folder.
# usage: package_test.sh BUILD_DIR VERSION "ICON_SIZE..." DATA_FILE...
set -euo pipefail
build=$1 version=$2
read -ra icon_sizes <<<"$3"
shift 3
data_files=("$@")
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
fail() { echo "package_test: $*" >&2; exit 1; }

cpack -G DEB --config "$build/CPackConfig.cmake" -B "$scratch/out" >/dev/null
deb=$scratch/out/taviro_${version}_amd64.deb
[[ -f $deb ]] || fail "no $deb: $(ls "$scratch/out")"

dpkg-deb -c "$deb" | awk '{ print $6 }' | sed 's|^\./||' >"$scratch/contents"
expected=(usr/bin/taviro usr/bin/taviro-record
          usr/share/applications/taviro.desktop
          usr/share/man/man6/taviro.6 usr/share/man/man1/taviro-record.1
          usr/share/doc/taviro/copyright
          usr/include/taviro/vga256.h usr/include/taviro/johab.h usr/include/taviro/pc.h
          usr/include/taviro/headless.h)
for file in "${data_files[@]}"; do expected+=("usr/share/taviro/$file"); done
for size in "${icon_sizes[@]}"; do
    expected+=("usr/share/icons/hicolor/${size}x${size}/apps/taviro.png")
done
for path in "${expected[@]}"; do
    grep -qx "$path" "$scratch/contents" || fail "the package lacks $path"
done
for pattern in 'usr/lib/.*libtaviro-headless\.a' 'usr/lib/.*libtaviro-window\.a' \
               'usr/lib/.*/taviroConfig\.cmake' 'usr/lib/.*/taviro-headless\.pc' \
               'usr/lib/.*/taviro-window\.pc'; do
    grep -qx "$pattern" "$scratch/contents" || fail "the package lacks $pattern"
done
icons=$(grep -c '^usr/share/icons/.*\.png$' "$scratch/contents") || true
((icons == ${#icon_sizes[@]})) || fail "the package holds $icons icons, not ${#icon_sizes[@]}"

[[ $(dpkg-deb -f "$deb" Version) == "$version" ]] || fail "package version is not $version"
depends=$(dpkg-deb -f "$deb" Depends)
[[ $depends == *libsdl2-2.0-0* && $depends == *libpng16-16* ]] ||
    fail "the dependencies lack SDL2 or libpng: $depends"

root=$scratch/root
dpkg -x "$deb" "$root"
mkdir "$scratch/empty"
cd "$scratch/empty"
timeout 120 "$root/usr/bin/taviro-record" --hold 1 --video run.webm >/dev/null \
    2>"$scratch/stderr" ||
    fail "the installed taviro-record ended with status $?: $(cat "$scratch/stderr")"
# Made by the video module, which the recorder finds beside itself.
[[ -s run.webm ]] || fail "the installed taviro-record made no video"
pages=$(cd capture && echo *)
[[ $pages == "$(printf 'wait-%02d.png ' {1..11} | sed 's/ $//')" ]] ||
    fail "the installed taviro-record wrote $pages"
for page in capture/*; do
    [[ $(head -c 8 "$page" | od -An -tx1 | tr -d ' ') == 89504e470d0a1a0a ]] ||
        fail "$page is not a PNG"
done
