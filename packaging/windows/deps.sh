#!/usr/bin/env bash
# Cross-builds the Windows programs' libraries, SDL2 and libpng, from Debian's source packages
# into DEPS/prefix (zlib is Debian's MinGW package). The sources come through a private apt
# configuration under DEPS/apt made from this machine's own apt sources, with Types: deb-src,
# so that nothing of the machine's configuration changes. What is built is kept: a second run
# does nothing.
#   deps.sh DEPS
set -euo pipefail
deps=$(realpath -m "$1")
here=$(dirname "$(realpath "$0")")
prefix=$deps/prefix
host=x86_64-w64-mingw32
[[ -f $prefix/.built ]] && exit 0

apt=$deps/apt
mkdir -p "$apt/sources.list.d" "$apt/lists/partial" "$apt/cache/archives/partial" "$deps/src"
# The machine's archives, as deb-src: a deb822 file's stanzas with their Types changed, or the
# one-line entries of sources.list.
: >"$apt/sources.list"
for f in /etc/apt/sources.list.d/*.sources; do
    [[ -f $f ]] && sed 's/^Types:.*/Types: deb-src/' "$f" >"$apt/sources.list.d/$(basename "$f")"
done
for f in /etc/apt/sources.list /etc/apt/sources.list.d/*.list; do
    [[ -f $f ]] && sed -n 's/^[[:space:]]*deb[[:space:]]/deb-src /p' "$f" >>"$apt/sources.list"
done
options=(-o Dir::Etc::sourcelist="$apt/sources.list" -o Dir::Etc::sourceparts="$apt/sources.list.d"
         -o Dir::State="$apt" -o Dir::State::lists="$apt/lists" -o Dir::Cache="$apt/cache"
         -o Dir::State::status=/var/lib/dpkg/status -o Debug::NoLocking=1 -o APT::Sandbox::User=root)
apt-get "${options[@]}" -q update >/dev/null
cd "$deps/src"
for package in libsdl2 libpng1.6; do
    ls -d "$package"-*/ >/dev/null 2>&1 && continue
    apt-get "${options[@]}" -q source --download-only "$package" >/dev/null
    dpkg-source --no-check -x "$(ls "$package"_*.dsc | head -1)" >/dev/null
done

jobs=${TAVIRO_JOBS:-$(nproc)}
cross=(-DCMAKE_TOOLCHAIN_FILE="$here/toolchain.cmake"
       -DTAVIRO_WINDOWS_DEPS="$prefix" -DCMAKE_BUILD_TYPE=Release -DCMAKE_INSTALL_PREFIX="$prefix")
# SDL2 as a DLL, as its licence and its users expect.
cmake -S "$deps"/src/libsdl2-*/ -B "$deps/build/sdl2" "${cross[@]}" -DSDL_SHARED=ON -DSDL_STATIC=OFF \
      -DSDL_TEST=OFF >/dev/null
cmake --build "$deps/build/sdl2" -j "$jobs" >/dev/null
cmake --install "$deps/build/sdl2" >/dev/null
# libpng linked in statically, zlib with it.
cmake -S "$deps"/src/libpng1.6-*/ -B "$deps/build/png" "${cross[@]}" -DPNG_SHARED=OFF -DPNG_STATIC=ON \
      -DPNG_TESTS=OFF -DPNG_EXECUTABLES=OFF -DZLIB_LIBRARY=/usr/$host/lib/libz.a \
      -DZLIB_INCLUDE_DIR=/usr/$host/include >/dev/null
cmake --build "$deps/build/png" -j "$jobs" >/dev/null
cmake --install "$deps/build/png" >/dev/null
touch "$prefix/.built"
