#!/bin/sh
# The libraries the Windows programs link, built for mingw-w64 from their
# Debian source packages (bookworm), pinned by checksum: libpng, minizip
# (with Debian's patches), and GoogleTest from Debian's googletest sources
# for the tests. zlib comes from Debian's libz-mingw-w64-dev.
#
#   packaging/windows/deps.sh PREFIX
#
# Downloads into PREFIX/src, installs into PREFIX (include, lib,
# lib/pkgconfig); does nothing when PREFIX holds this set already.
set -eu
prefix=$(realpath -m "$1")
here=$(cd "$(dirname "$0")" && pwd)
stamp="$prefix/.built-2"
[ -f "$stamp" ] && exit 0

pool=https://deb.debian.org/debian/pool/main
cc=x86_64-w64-mingw32-gcc-posix
ar=x86_64-w64-mingw32-ar
mkdir -p "$prefix/src" "$prefix/include/minizip" "$prefix/lib/pkgconfig"
cd "$prefix/src"

fetch() {  # URL SHA256
  name=$(basename "$1" | sed 's/%2B/+/g')
  if [ ! -f "$name" ]; then
    curl -fsSL --retry 3 -o "$name.part" "$1"
    mv "$name.part" "$name"
  fi
  echo "$2  $name" | sha256sum -c --quiet - || { echo "deps.sh: $name: wrong checksum" >&2; exit 1; }
}

fetch $pool/libp/libpng1.6/libpng1.6_1.6.39.orig.tar.gz \
  a00e9d2f2f664186e4202db9299397f851aea71b36a35e74910b8820e380d441
fetch $pool/m/minizip/minizip_1.1.orig.tar.xz \
  7d8da446d3b6799e7851f077a66551a46b80fc3de708549e79dbd3e49e842ba1
fetch $pool/m/minizip/minizip_1.1-8%2Bdeb12u1.debian.tar.xz \
  1a6f0cec9d51b9485d7a2f6c6fcf8240ab716854fe4640790838451f9f4b90fa

# libpng: its own CMake build, static, against mingw's zlib.
rm -rf libpng-1.6.39 libpng-build
tar xzf libpng1.6_1.6.39.orig.tar.gz
cmake -S libpng-1.6.39 -B libpng-build -G Ninja -DCMAKE_TOOLCHAIN_FILE="$here/toolchain.cmake" \
  -DCMAKE_BUILD_TYPE=Release -DCMAKE_INSTALL_PREFIX="$prefix" -DPNG_SHARED=OFF -DPNG_STATIC=ON \
  -DPNG_TESTS=OFF -DPNG_EXECUTABLES=OFF -DSKIP_INSTALL_PROGRAMS=ON -DSKIP_INSTALL_FILES=ON >/dev/null
cmake --build libpng-build >/dev/null
cmake --install libpng-build >/dev/null

# minizip: Debian's source with its patches; the writer, and the reader
# for the tests.
rm -rf minizip
tar xJf minizip_1.1.orig.tar.xz
tar xJf minizip_1.1-8+deb12u1.debian.tar.xz -C minizip
(cd minizip && for p in $(grep -v '^#' debian/patches/series); do patch -s -p1 < "debian/patches/$p"; done)
for f in ioapi zip unzip; do $cc -O2 -c -DNOCRYPT -I/usr/x86_64-w64-mingw32/include "minizip/$f.c" -o "minizip/$f.o"; done
$ar rcs "$prefix/lib/libminizip.a" minizip/ioapi.o minizip/zip.o minizip/unzip.o
cp minizip/ioapi.h minizip/zip.h minizip/unzip.h "$prefix/include/minizip/"
cat > "$prefix/lib/pkgconfig/minizip.pc" <<PC
prefix=$prefix
Name: minizip
Description: zip archives (Debian's minizip 1.1-8+deb12u1, built for mingw-w64)
Version: 1.1
Libs: -L\${prefix}/lib -lminizip -l:libz.a
Cflags: -I\${prefix}/include/minizip
PC

# GoogleTest, from the sources Debian's googletest package installs.
rm -rf gtest-build
cmake -S /usr/src/googletest -B gtest-build -G Ninja -DCMAKE_TOOLCHAIN_FILE="$here/toolchain.cmake" \
  -DCMAKE_BUILD_TYPE=Release -DCMAKE_INSTALL_PREFIX="$prefix" -DBUILD_GMOCK=OFF -Dgtest_disable_pthreads=OFF >/dev/null
cmake --build gtest-build >/dev/null
cmake --install gtest-build >/dev/null

touch "$stamp"
