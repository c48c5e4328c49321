#!/bin/sh
# Each book as an EPUB, checked by the standard's own checker: any fatal,
# error or warning fails.
#   epubcheck.sh IPFDOC EPUBCHECK_JAR OUTDIR BOOK...
set -u
ipfdoc=$1 jar=$2 out=$3
shift 3
rm -rf "$out" && mkdir -p "$out" || exit 1
status=0
n=0
for book in "$@"; do
  n=$((n + 1))
  if ! "$ipfdoc" epub -o "$out/$n.epub" "$book"; then
    echo "ipfdoc epub failed on $book"
    status=1
  fi
done
# Two checkers at a time: each is a Java program that starts slowly.
ls "$out"/*.epub | xargs -P 2 -I{} sh -c 'java -jar "$0" "{}" > "{}.check" 2>&1' "$jar"
n=0
for book in "$@"; do
  n=$((n + 1))
  if ! grep -q "Messages: 0 fatals / 0 errors / 0 warnings" "$out/$n.epub.check"; then
    echo "== $book"
    cat "$out/$n.epub.check"
    status=1
  fi
done
exit $status
