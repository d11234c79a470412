#!/usr/bin/env bash
# Makes the three Debian packages (the game, taviro; the library's development files,
# libtaviro-dev; and the data both depend on, taviro-data), checks what each holds and what
# lintian and appstreamcli say of them, installs them with dpkg into a scratch root, together
# and apart as their dependencies allow, builds and runs a program on the library there with
# the development files and the data alone, and records the intro there with the installed
# taviro-record, started in an empty folder.
# usage: package_test.sh BUILD_DIR SOURCE_DIR VERSION "ICON_SIZE..." DATA_FILE...
set -euo pipefail
build=$1 source=$2 version=$3
read -ra icon_sizes <<<"$4"
shift 4
data_files=("$@")
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
fail() { echo "package_test: $*" >&2; exit 1; }

cpack -G DEB --config "$build/CPackConfig.cmake" -B "$scratch/out" >/dev/null
game=$scratch/out/taviro_${version}_amd64.deb
dev=$scratch/out/libtaviro-dev_${version}_amd64.deb
data=$scratch/out/taviro-data_${version}_all.deb
for deb in "$game" "$dev" "$data"; do
    [[ -f $deb ]] || fail "no $deb: $(ls "$scratch/out")"
    [[ $(dpkg-deb -f "$deb" Version) == "$version" ]] || fail "$deb: version is not $version"
done

# Each path is in the one package named, and in no other.
contents() { dpkg-deb -c "$1" | awk '{ print $6 }' | sed 's|^\./||'; }
contents "$game" >"$scratch/game"
contents "$dev" >"$scratch/dev"
contents "$data" >"$scratch/data"
game_files=(usr/games/taviro usr/games/taviro-record
            usr/share/applications/taviro.desktop
            usr/share/metainfo/invalid.taviro.taviro.metainfo.xml
            usr/share/man/man6/taviro.6.gz usr/share/man/man1/taviro-record.1.gz
            usr/share/doc/taviro/copyright usr/share/doc/taviro/changelog.gz
            usr/share/locale/ko/LC_MESSAGES/taviro.mo)
data_files=(usr/share/doc/taviro-data/copyright usr/share/doc/taviro-data/changelog.gz
            "${data_files[@]/#/usr/share/taviro/}")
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
for package in game dev data; do
    declare -n paths=${package}_files
    for path in "${paths[@]}"; do
        for other in game dev data; do
            if [[ $other == "$package" ]]; then
                grep -qx "$path" "$scratch/$other" || fail "the $package package lacks $path"
            else
                ! grep -qx "$path" "$scratch/$other" || fail "the $other package holds $path"
            fi
        done
    done
done
# The menu entry's command is among the programs, on a user's PATH in /usr/games.
command=$(dpkg-deb --fsys-tarfile "$game" | tar -xO ./usr/share/applications/taviro.desktop |
          sed -n 's/^Exec=\([^ ]*\).*/\1/p')
grep -qx "usr/games/$command" "$scratch/game" ||
    fail "the menu entry's $command is not in usr/games"
icons=$(grep -c '^usr/share/icons/.*\.png$' "$scratch/game") || true
((icons == ${#icon_sizes[@]})) || fail "the package holds $icons icons, not ${#icon_sizes[@]}"

# The icons are the T alone: transparent at the corners, opaque in its bar.
unpacked=$scratch/unpacked
dpkg -x "$game" "$unpacked"
for size in "${icon_sizes[@]}"; do
    /usr/bin/python3 - "$unpacked/usr/share/icons/hicolor/${size}x${size}/apps/taviro.png" "$size" <<'PY' ||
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
for deb in "$game" "$dev"; do
    [[ $(dpkg-deb -f "$deb" Depends) == *"taviro-data (= $version)"* ]] ||
        fail "$deb does not depend on its version of the data: $(dpkg-deb -f "$deb" Depends)"
done
[[ $(dpkg-deb -f "$data" Architecture) == all && -z $(dpkg-deb -f "$data" Depends) ]] ||
    fail "the data's package is not for all architectures, or depends on something"
[[ $(dpkg-deb -f "$game" Section) == games && $(dpkg-deb -f "$dev" Section) == libdevel &&
   $(dpkg-deb -f "$data" Section) == games ]] ||
    fail "the sections are not games, libdevel and games"

# Debian's own checks: no error and no warning, and the AppStream metainfo valid.
lintian --fail-on error,warning --tag-display-limit 0 "$game" "$dev" "$data" >"$scratch/lintian" 2>&1 ||
    fail "lintian: $(grep -v 'root privileges' "$scratch/lintian")"

appstreamcli validate --no-net "$unpacked"/usr/share/metainfo/*.metainfo.xml >"$scratch/appstream" ||
    fail "appstreamcli: $(cat "$scratch/appstream")"

# dpkg installs into a root of its own, which knows the machine's packages as installed, so
# that only the three packages' dependencies on each other decide.
root=$scratch/root
mkdir -p "$root/var/lib/dpkg/info" "$root/var/lib/dpkg/updates"
cp /var/lib/dpkg/status "$root/var/lib/dpkg/status"
touch "$root/var/lib/dpkg/available"
in_root() { dpkg --root="$root" --log=/dev/null "$@" >"$scratch/dpkg" 2>&1; }
installed() { dpkg-query --admindir="$root/var/lib/dpkg" -W -f='${Status}' "$1" 2>/dev/null |
              grep -q 'install ok installed'; }
for deb in "$game" "$dev"; do
    ! in_root -i "$deb" || fail "$deb was installed without its data"
    in_root --purge "$(dpkg-deb -f "$deb" Package)" || fail "dpkg: $(cat "$scratch/dpkg")"
done
in_root -i "$data" || fail "the data alone did not install: $(cat "$scratch/dpkg")"
in_root -i "$dev" || fail "the development files did not install: $(cat "$scratch/dpkg")"
! installed taviro || fail "the game came with the development files"
! in_root -r taviro-data || fail "the data was removed from under the development files"

# The development files and the data, without the game, run a program that reads the data.
export PKG_CONFIG_PATH=$root/usr/lib/x86_64-linux-gnu/pkgconfig
datadir=$(pkg-config --variable=pkgdatadir taviro-headless)
[[ $datadir -ef $root/usr/share/taviro && -s $datadir/title.g ]] ||
    fail "pkgdatadir is $datadir, not the installed data"
# shellcheck disable=SC2046 # pkg-config's flags are lists of words
c++ -std=c++20 -DEXAMPLE_HEADLESS -DTAVIRO_DATA_DIR="\"$datadir\"" \
    "$source/examples/greeting.cpp" $(pkg-config --cflags --libs taviro-headless) \
    -o "$scratch/greeting"
mkdir "$scratch/card"
(cd "$scratch/card" && timeout 60 "$scratch/greeting" >/dev/null) ||
    fail "a program on the development files ended with status $?"
[[ -s $scratch/card/greeting.png ]] || fail "a program on the development files wrote no card"

in_root -i "$game" || fail "the game did not install beside them: $(cat "$scratch/dpkg")"
for package in taviro libtaviro-dev taviro-data; do
    installed $package || fail "$package is not installed with the others"
done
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
