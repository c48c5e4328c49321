#!/bin/sh
# Compiles every C++ file for a 32-bit target (g++ -m32, from g++-multilib)
# with the build's warnings as errors: a conversion that is harmless where
# size_t has 64 bits may truncate where it has 32. Only compiled, not
# linked: the libraries are not there for i386. os/win32.cc is Windows'
# own, compiled by the Windows build.
#   check32.sh GENERATED_DIR (where version.h is)
set -u
cd "$(dirname "$0")/.." || exit 1
status=0
for f in $(git ls-files '*.cc' | grep -v -e '^fuzz/' -e '^os/win32.cc$'); do
  g++ -m32 -std=c++17 -fsyntax-only -Wall -Wextra -Wpedantic -Wshadow -Wconversion -Werror \
    -I. -I"$1" -I/usr/include/minizip -DIPF_CORPUS='""' -DIPF_SOURCE='""' -DIPF_IPFDOC='""' "$f" || status=1
done
exit $status
