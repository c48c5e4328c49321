#!/usr/bin/env bash
# The Windows programs, run under Wine, give the bytes the Linux programs
# give: ipfconv's conversions, contents and searches, and ipfdoc's text,
# info, contents, index, web pages, pictures and EPUBs, with the same exit
# statuses and messages, for every book of the corpus and the sample. Then
# what a port gets wrong: a second conversion into an existing OUTPUT, -o
# over an existing file, books and folders of non-ASCII names, standard
# output's bytes.
#
#   tests/windows/compare.sh LINUX_BUILD WINDOWS_BUILD [CORPUS]
#
# Fails, showing the first differences, on any byte of difference.
set -euo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
linux=$(realpath "$1")
windows=$(realpath "$2")
corpus=${3:-$root/../shared/corpus}
export WINEDEBUG=-all
# One Wine server for the whole run, not one per program started.
wineserver -p 2>/dev/null || true

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
books=("$root/samples/sample.inf")
if [ -d "$corpus" ]; then
  while IFS= read -r -d '' f; do books+=("$f"); done < <(find "$corpus" -type f \( -iname '*.inf' -o -iname '*.hlp' \) -print0 | sort -z)
else
  echo "compare.sh: no corpus at $corpus: the sample book only" >&2
fi

# run SIDE NAME PROGRAM ARGS...: the program of one side, in the work
# folder of that side, its stdout, stderr and status kept under NAME.
run() {
  local side=$1 name=$2 program=$3
  shift 3
  local out="$work/$side/$name"
  mkdir -p "$(dirname "$out")"
  local status=0
  if [ "$side" = linux ]; then
    (cd "$work/$side" && "$linux/$program" "$@" >"$out.stdout" 2>"$out.stderr") || status=$?
  else
    (cd "$work/$side" && wine "$windows/$program.exe" "$@" >"$out.stdout" 2>"$out.stderr") || status=$?
  fi
  echo "$status" >"$out.status"
}

# Both sides; a Windows run whose status is not Linux's is run once more,
# and said so: Wine has been seen to end a program with status 1 and no
# output, about once in a thousand runs (once in most comparisons), which
# no rerun repeated.
both() {
  run linux "$@"
  run windows "$@"
  if [ "$(cat "$work/linux/$1.status")" != "$(cat "$work/windows/$1.status")" ]; then
    echo "compare.sh: $1: status $(cat "$work/windows/$1.status") under Wine, run again;" \
      "it wrote $(wc -c <"$work/windows/$1.stdout") bytes and said: $(head -c 300 "$work/windows/$1.stderr")" >&2
    run windows "$@"
  fi
}

n=0
for book in "${books[@]}"; do
  n=$((n + 1))
  b="b$n"
  for side in linux windows; do mkdir -p "$work/$side/$b"; cp -p "$book" "$work/$side/$b/book.inf"; done
  both "$b/convert" ipfconv "$b/book.inf" "$b/whole.txt"
  both "$b/contents" ipfconv "$b/book.inf" "$b/contents.txt" 1
  both "$b/paged" ipfconv "$b/book.inf" "$b/paged.txt" 2 0 99 60 2 2 1
  both "$b/search" ipfconv "$b/book.inf" "$b/search.txt" 5 window 1
  both "$b/text" ipfdoc text "$b/book.inf"
  both "$b/info" ipfdoc info --json "$b/book.inf"
  both "$b/toc" ipfdoc toc "$b/book.inf"
  both "$b/index" ipfdoc index "$b/book.inf"
  both "$b/images" ipfdoc images -o "$b/images" "$b/book.inf"
  both "$b/epub" ipfdoc epub -o "$b/book.epub" "$b/book.inf"
done
# Every book as one library of web pages.
list=()
for k in $(seq 1 "$n"); do list+=("b$k/book.inf"); done
both site ipfdoc html -o site "${list[@]}"
both findall ipfdoc search printer "${list[@]}"
echo "compare.sh: $n books"

# The cases a port gets wrong, on the sample.
for side in linux windows; do
  mkdir -p "$work/$side/名前-ü"
  cp -p "$root/samples/sample.inf" "$work/$side/名前-ü/名前-ü.inf"
  printf 'older text\n' >"$work/$side/名前-ü/over.txt"
done
both again1 ipfconv 名前-ü/名前-ü.inf 名前-ü/again.txt
both again2 ipfconv 名前-ü/名前-ü.inf 名前-ü/again.txt
both over ipfdoc text -o 名前-ü/over.txt 名前-ü/名前-ü.inf
both crlf ipfdoc text --crlf 名前-ü/名前-ü.inf
both unicode-site ipfdoc html -o 名前-ü/site 名前-ü/名前-ü.inf
both self ipfconv 名前-ü/名前-ü.inf 名前-ü/名前-ü.inf
# A search of a folder walks it; Windows joins the names with '\', made
# '/' here to compare.
both walk ipfdoc search -c convert 名前-ü
sed -i 's|\\|/|g' "$work/windows/walk.stdout"
# EPUB's -o NAME\ is a folder on Windows, as NAME/ is on both.
run windows epub-folder ipfdoc epub -o 'epubs\' 名前-ü/名前-ü.inf
[ "$(cat "$work/windows/epub-folder.status")" = 0 ] && [ -f "$work/windows/epubs/名前-ü.epub" ] ||
  { echo "compare.sh: epub -o NAME\\ made no folder" >&2; exit 1; }
rm -r "$work/windows/epubs" "$work/windows/epub-folder".*
# A pattern beyond ASCII: ipfconv on Linux takes the book's own byte (0x81,
# ü in code pages 437 and 850), on Windows the character, matched in the
# OEM code page (437 under Wine).
german=$(find "$corpus" -name '*EDISPM.INF' 2>/dev/null | head -1)
if [ -n "$german" ]; then
  for side in linux windows; do cp -p "$german" "$work/$side/german.inf"; done
  run linux umlaut ipfconv german.inf umlaut.txt 4 $'\x81' 1
  run windows umlaut ipfconv german.inf umlaut.txt 4 ü 1
  [ "$(cat "$work/windows/umlaut.status")" = 1 ] || { echo "compare.sh: 'ü' not found on Windows" >&2; exit 1; }
fi
# A link planted in the export's folder, at a page's name, at another
# page's name leading nowhere, and at its pictures' folder, is not written
# through on either side, nor is the file it names made.
page=$(cd "$work/linux" && find 名前-ü/site -name h1.html | head -1)
for side in linux windows; do
  printf 'keep\n' >"$work/$side/victim"
  mkdir "$work/$side/elsewhere"
  ln -sf "$work/$side/victim" "$work/$side/$page"
  ln -sf "$work/$side/nowhere" "$work/$side/${page%h1.html}all.html"
  rm -rf "$work/$side/$(dirname "$page")/images"
  ln -s "$work/$side/elsewhere" "$work/$side/$(dirname "$page")/images"
done
both planted ipfdoc html -o 名前-ü/site 名前-ü/名前-ü.inf
for side in linux windows; do
  if [ "$(cat "$work/$side/victim")" != keep ] || [ -n "$(ls "$work/$side/elsewhere")" ] ||
    [ -e "$work/$side/nowhere" ] ||
    [ "$(cat "$work/$side/planted.status")" != 2 ]; then
    echo "compare.sh: $side wrote through a planted link" >&2
    exit 1
  fi
  rm "$work/$side/${page%h1.html}all.html"  # diff -r reads through links
done
[ "$(cat "$work/windows/again2.status")" = 0 ] || { echo "compare.sh: a second conversion into OUTPUT failed" >&2; exit 1; }
[ "$(cat "$work/windows/self.status")" = 2 ] || { echo "compare.sh: OUTPUT the same file as INPUT was not refused" >&2; exit 1; }
# stdout: LF alone from ipfdoc (CR LF only with --crlf), CR LF from ipfconv.
if grep -q $'\r' "$work/windows/b1/text.stdout"; then
  echo "compare.sh: ipfdoc text wrote a CR" >&2
  exit 1
fi
if grep -q $'\r\r' "$work/windows/crlf.stdout" "$work/windows/b1/whole.txt"; then
  echo "compare.sh: CR CR LF" >&2
  exit 1
fi

# No temporary file left on either side, and every byte alike.
if find "$work" -name '.*ipfdoc-*' | grep -q .; then
  echo "compare.sh: a temporary file was left" >&2
  exit 1
fi
if ! diff -rq "$work/linux" "$work/windows" >"$work/differ.txt"; then
  echo "compare.sh: Linux and Windows differ in $(wc -l <"$work/differ.txt") files:" >&2
  sed "s|$work/||g" "$work/differ.txt" | head -20 >&2
  first=$(head -1 "$work/differ.txt" | awk '{print $2}')
  diff -a "$first" "${first/\/linux\//\/windows\/}" | head -20 >&2 || true
  exit 1
fi
echo "compare.sh: $(find "$work/windows" -type f | wc -l) files, Linux and Windows byte for byte alike"
