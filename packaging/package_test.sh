#!/usr/bin/env bash
# Makes the two Debian packages (the game, taviro, and the library's development files,
# libtaviro-dev), checks what each holds and what lintian and appstreamcli say of them, unpacks
# them into a scratch root and records the intro there with the installed taviro-record,
# started in an empty folder.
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
game=$scratch/out/taviro_${version}_amd64.deb
dev=$scratch/out/libtaviro-dev_${version}_amd64.deb
for deb in "$game" "$dev"; do
    [[ -f $deb ]] || fail "no $deb: $(ls "$scratch/out")"
    [[ $(dpkg-deb -f "$deb" Version) == "$version" ]] || fail "$deb: version is not $version"
done

# Each path is in the one package named, and in no other.
contents() { dpkg-deb -c "$1" | awk '{ print $6 }' | sed 's|^\./||'; }
contents "$game" >"$scratch/game"
contents "$dev" >"$scratch/dev"
game_files=(usr/games/taviro usr/games/taviro-record
            usr/share/applications/taviro.desktop
            usr/share/metainfo/invalid.taviro.taviro.metainfo.xml
            usr/share/man/man6/taviro.6.gz usr/share/man/man1/taviro-record.1.gz
            usr/share/doc/taviro/copyright usr/share/doc/taviro/changelog.gz
            usr/share/locale/ko/LC_MESSAGES/taviro.mo)
for file in "${data_files[@]}"; do game_files+=("usr/share/taviro/$file"); done
for size in "${icon_sizes[@]}"; do
    game_files+=("usr/share/icons/hicolor/${size}x${size}/apps/taviro.png")
done
dev_files=(usr/include/taviro/vga256.h usr/include/taviro/johab.h usr/include/taviro/pc.h
           usr/include/taviro/headless.h usr/include/taviro/screen_png.h
           usr/include/taviro/window.h usr/include/taviro/window_settings.h
           usr/include/taviro/scaler.h
           usr/share/doc/libtaviro-dev/copyright usr/share/doc/libtaviro-dev/changelog.gz)
for name in libtaviro-headless.a libtaviro-window.a cmake/taviro/taviroConfig.cmake \
            pkgconfig/taviro-headless.pc pkgconfig/taviro-window.pc; do
    dev_files+=("usr/lib/x86_64-linux-gnu/$name")
done
for path in "${game_files[@]}"; do
    grep -qx "$path" "$scratch/game" || fail "the game's package lacks $path"
    ! grep -qx "$path" "$scratch/dev" || fail "the development package holds $path"
done
for path in "${dev_files[@]}"; do
    grep -qx "$path" "$scratch/dev" || fail "the development package lacks $path"
    ! grep -qx "$path" "$scratch/game" || fail "the game's package holds $path"
done
icons=$(grep -c '^usr/share/icons/.*\.png$' "$scratch/game") || true
((icons == ${#icon_sizes[@]})) || fail "the package holds $icons icons, not ${#icon_sizes[@]}"

# The icons are the T alone: transparent at the corners, opaque in its bar.
root=$scratch/root
dpkg -x "$game" "$root"
for size in "${icon_sizes[@]}"; do
    /usr/bin/python3 - "$root/usr/share/icons/hicolor/${size}x${size}/apps/taviro.png" "$size" <<'PY' ||
import sys
from PIL import Image
image, size = Image.open(sys.argv[1]), int(sys.argv[2])
assert image.mode == "RGBA" and image.size == (size, size), (image.mode, image.size)
alpha = image.getchannel("A")
corners = [alpha.getpixel((x, y)) for x in (0, size - 1) for y in (0, size - 1)]
assert corners == [0] * 4, corners
assert alpha.getpixel((size // 2, size // 5)) == 255, alpha.getpixel((size // 2, size // 5))
PY
        fail "the ${size}x${size} icon is not the T cut out"
done

depends=$(dpkg-deb -f "$game" Depends)
[[ $depends == *libsdl2-2.0-0* && $depends == *libpng16-16* ]] ||
    fail "the dependencies lack SDL2 or libpng: $depends"
[[ $(dpkg-deb -f "$game" Section) == games && $(dpkg-deb -f "$dev" Section) == libdevel ]] ||
    fail "the sections are not games and libdevel"

# Debian's own checks: no error and no warning, and the AppStream metainfo valid.
lintian --fail-on error,warning --tag-display-limit 0 "$game" "$dev" >"$scratch/lintian" 2>&1 ||
    fail "lintian: $(grep -v 'root privileges' "$scratch/lintian")"

dpkg -x "$dev" "$root"
appstreamcli validate --no-net "$root"/usr/share/metainfo/*.metainfo.xml >"$scratch/appstream" ||
    fail "appstreamcli: $(cat "$scratch/appstream")"
mkdir "$scratch/empty"
cd "$scratch/empty"
timeout 120 "$root/usr/games/taviro-record" --hold 1 --video run.webm >/dev/null \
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
# The installed programs find their messages in other languages under share/locale.
for program in taviro taviro-record; do
    usage=$(env -u LC_ALL -u LC_MESSAGES LANG=C.UTF-8 LANGUAGE=ko "$root/usr/games/$program" --help)
    [[ $usage == "사용법: $program "* ]] ||
        fail "the installed $program does not speak Korean: ${usage%%$'\n'*}"
done
