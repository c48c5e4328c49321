#!/usr/bin/env bash
# Prints the benchmark figures: conversion against cat, contents list,
# searches, the hit-listing worst case, the batch search against grep, the
# web and EPUB exports, and peak memory. Usage: bench/run.sh BUILD_DIR (a
# release build).
set -euo pipefail
build=$(cd "${1:-build/release}" && pwd)
top=$(cd "$(dirname "$0")/.." && pwd)
corpus="$top/../shared/corpus"
ipfconv="$build/ipfconv"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cd "$work"

"$build/bench/genbook" max max.inf
"$build/bench/genbook" chain chain.inf
"$build/bench/genbook" hits hits.inf
"$build/bench/genbook" repeats repeats.inf
"$build/bench/genbook" indent indent.inf
"$build/bench/genbook" wide wide.inf
"$build/bench/genbook" tall tall.inf
"$build/bench/genbook" pictures pictures.inf

# timeruns RUNS CMD OUTS [CMD OUTS ...]: the best SECONDS of each shell
# command over RUNS rounds, the commands run in turn in each round, so that
# a change in the machine's speed touches them alike. OUTS names the files
# and folders a command writes, separated by blanks; they are removed
# before each run, outside the timing.
timeruns() {
  python3 - "$@" <<'PY'
import os, shutil, subprocess, sys, time
runs, args = int(sys.argv[1]), sys.argv[2:]
cmds = [(args[k], args[k + 1].split()) for k in range(0, len(args), 2)]
best = [None] * len(cmds)
for _ in range(runs):
    for k, (cmd, outs) in enumerate(cmds):
        for o in outs:
            if os.path.isdir(o): shutil.rmtree(o)
            elif os.path.exists(o): os.remove(o)
        t = time.perf_counter()
        subprocess.run(cmd, shell=True, check=False)
        t = time.perf_counter() - t
        best[k] = t if best[k] is None else min(best[k], t)
print(" ".join(f"{b:.4f}" for b in best))
PY
}

# best SECONDS of 5 runs of a shell command; then the files and folders
# it writes.
best() { timeruns 5 "$1" "${*:2}"; }

# best SECONDS of 7 runs of each of two commands, run in turn: CMD1 OUTS1
# CMD2 OUTS2.
pair() { timeruns 7 "$@"; }

peak() { /usr/bin/time -f "%M" "$@" 2>&1 >/dev/null | tail -n 1; }

size() { stat -c %s "$1"; }
row() { printf '%-44s %s\n' "$1" "$2"; }

echo "books: max.inf $(size max.inf) bytes, chain.inf $(size chain.inf), hits.inf $(size hits.inf)," \
  "repeats.inf $(size repeats.inf), indent.inf $(size indent.inf), wide.inf $(size wide.inf)"
echo

"$ipfconv" max.inf out.txt
read -r conv cat < <(pair "$ipfconv max.inf out.txt" "out.txt out.&&&" "cat out.txt > copy.txt" copy.txt)
row "convert max.inf ($(size out.txt) bytes out)" "${conv}s"
row "cat of the same bytes" "${cat}s"
row "ratio (bar: 3)" "$(python3 -c "print(f'{$conv/$cat:.2f}')")"
if command -v taskset >/dev/null; then
  read -r conv1 cat1 < <(pair "taskset -c 0 $ipfconv max.inf out.txt" "out.txt out.&&&" \
    "taskset -c 0 cat out.txt > copy.txt" copy.txt)
  row "the same on one processor (taskset -c 0)" "${conv1}s"
  row "cat on one processor" "${cat1}s"
  row "ratio on one processor (bar: 3.5)" "$(python3 -c "print(f'{$conv1/$cat1:.2f}')")"
fi
row "peak memory, KB (bar: 2 x book + 16 MB)" "$(peak "$ipfconv" max.inf out.txt) / $(( 2 * $(size max.inf) / 1024 + 16384 ))"
row "convert max.inf, follow and style 2" "$(best "$ipfconv max.inf out2.txt 0 0 65535 72 2 2 1" out2.txt "out2.&&&")s"
row "contents list of max.inf" "$(best "$ipfconv max.inf toc.txt 1" toc.txt)s"
row "yes/no search of max.inf, word" "$(best "$ipfconv max.inf s.txt 4 tamon" s.txt)s"
row "yes/no search of max.inf, nothing found" "$(best "$ipfconv max.inf s.txt 5 nowhere" s.txt)s"
row "hit listing of max.inf" "$(best "$ipfconv max.inf s.txt 4 object 2" s.txt)s"
row "65535-deep link chain" "$(best "$ipfconv chain.inf c.txt 0 0 1 80 0 0 1" c.txt "c.&&&")s"
row "peak memory of the chain, KB" "$(peak "$ipfconv" chain.inf c.txt 0 0 1 80 0 0 1)"
row "hit listing worst case (bar: 0.5)" "$(best "$ipfconv hits.inf h.txt 4 zq 1" h.txt)s"
row "hit listing, 120 listings per heading (bar: 0.5)" "$(best "$ipfconv repeats.inf h.txt 4 zq 1" h.txt)s"
row "chain with indent 255, margin 198" "$(best "$ipfconv indent.inf i.txt 0 0 1 1000 198 0 1" i.txt "i.&&&")s"
row "peak memory of it, KB (bar: 2 x book + 16 MB)" "$(peak "$ipfconv" indent.inf i.txt 0 0 1 1000 198 0 1) / $(( 2 * $(size indent.inf) / 1024 + 16384 ))"
row "width -1, 96 MB lines ($(size wide.inf)-byte book)" "$(best "$ipfconv wide.inf w.txt 0 0 4 -1" w.txt "w.&&&")s"
row "peak memory of it, KB (bar: 2 x book + 64 MB)" "$(peak "$ipfconv" wide.inf w.txt 0 0 4 -1) / $(( 2 * $(size wide.inf) / 1024 + 65536 ))"

ipfdoc="$build/ipfdoc"
read -r text conv2 < <(pair "$ipfdoc text -w 80 max.inf > doc.txt" doc.txt "$ipfconv max.inf out.txt" "out.txt out.&&&")
row "ipfdoc text of max.inf" "${text}s"
row "ratio to the conversion (bar: 2)" "$(python3 -c "print(f'{$text/$conv2:.2f}')")"
row "peak memory of it, KB" "$(peak "$ipfdoc" text -w 80 max.inf)"
html=$(best "$ipfdoc html -o site max.inf" site)
row "ipfdoc html of max.inf ($(find site -name '*.html' | wc -l) pages)" "${html}s"
row "ratio to ipfdoc text (bar: 3)" "$(python3 -c "print(f'{$html/$text:.2f}')")"
row "peak memory of it, KB (bar: 2 x book + 64 MB)" "$(rm -rf site; peak "$ipfdoc" html -o site max.inf) / $(( 2 * $(size max.inf) / 1024 + 65536 ))"
read -r ehtml epub < <(pair "$ipfdoc html -o site max.inf" site "$ipfdoc epub -o max.epub max.inf" max.epub)
row "ipfdoc epub of max.inf ($(size max.epub) bytes)" "${epub}s"
row "ratio to its html (bar: 2)" "$(python3 -c "print(f'{$epub/$ehtml:.2f}')")"
row "peak memory of it, KB (bar: its html's)" "$(rm -f max.epub; peak "$ipfdoc" epub -o max.epub max.inf) / $(rm -rf site; peak "$ipfdoc" html -o site max.inf)"
rm -rf site max.epub
pm="$corpus/real/os2tk45__book_pm3.inf"
if [ -f "$pm" ]; then
  read -r phtml pepub < <(pair "$ipfdoc html -o psite $pm" psite "$ipfdoc epub -o pm3.epub $pm" pm3.epub)
  row "ipfdoc epub of the PM reference (pm3.inf)" "${pepub}s"
  row "ratio to its html (bar: 2)" "$(python3 -c "print(f'{$pepub/$phtml:.2f}')")"
  row "peak memory of it, KB (bar: its html's)" "$(rm -f pm3.epub; peak "$ipfdoc" epub -o pm3.epub "$pm") / $(rm -rf psite; peak "$ipfdoc" html -o psite "$pm")"
  rm -rf psite pm3.epub
fi
# A book whose headings list a section of long words many times: 60 KB
# that lay out as 386 MB. What ipfdoc holds follows the book, not that.
bar=$(( 2 * $(size wide.inf) / 1024 + 65536 ))
row "ipfdoc text of wide.inf ($(size wide.inf) bytes, $("$ipfdoc" text -w 80 wide.inf | wc -c) bytes out)" "$(best "$ipfdoc text -w 80 wide.inf > /dev/null")s"
row "peak memory of it, KB (bar: 2 x book + 64 MB)" "$(peak "$ipfdoc" text -w 80 wide.inf) / $bar"
row "peak memory of html of it, KB (same bar)" "$(rm -rf wsite; peak "$ipfdoc" html -o wsite wide.inf) / $bar"
row "peak memory of epub of it, KB (same bar)" "$(peak "$ipfdoc" epub -o wide.epub wide.inf) / $bar"
rm -rf wsite wide.epub
row "peak memory of search -c -w ww of it, KB (same bar)" "$(peak "$ipfdoc" search -c -w ww wide.inf) / $bar"
row "peak memory of search www of it, KB (same bar)" "$(peak "$ipfdoc" search www wide.inf) / $bar"
# Headings of just under a megabyte each, many to a chunk.
row "peak memory of text of tall.inf ($(size tall.inf) bytes), KB (bar: 2 x book + 64 MB)" "$(peak "$ipfdoc" text -w 80 tall.inf) / $(( 2 * $(size tall.inf) / 1024 + 65536 ))"
# 300 pictures of 16 million pixels each in 4 MB: decoded as far as the
# budget of 256 pixels per byte of the book goes.
row "ipfdoc images of pictures.inf ($(size pictures.inf) bytes, 300 x 16.8 M pixels)" "$(rm -rf ppics; best "$ipfdoc images -o ppics pictures.inf > /dev/null 2>&1" ppics)s, $(rm -rf ppics; "$ipfdoc" images -o ppics pictures.inf 2>/dev/null | wc -l) drawn"
rm -rf ppics
if [ -d "$corpus/real" ]; then
  real=$(find "$corpus/real" -type f | sort)
  # shellcheck disable=SC2086
  row "ipfdoc images of every real book" "$(best "for f in \$(find $corpus/real -type f); do $ipfdoc images -o pics/\$(basename \$f) \$f; done > pics.txt" pics)s, $(wc -l < pics.txt) pictures"
  reals=$(echo "$real" | tr '\n' ' ')
  read -r rtext rhtml < <(pair "for f in $reals; do $ipfdoc text -w 80 \$f; done > /dev/null" "" \
    "$ipfdoc html -o rsite $reals" rsite)
  row "ipfdoc text of the $(echo "$real" | wc -l) real books" "${rtext}s"
  row "ipfdoc html of them, one site" "${rhtml}s"
  row "ratio (bar: 3)" "$(python3 -c "print(f'{$rhtml/$rtext:.2f}')")"
fi

if [ -d "$corpus" ]; then
  : > list.txt
  for i in 1 2 3 4 5 6 7 8 9 10; do
    find "$corpus" -type f ! -name '*.md' ! -name '*.tsv' | sort | while read -r f; do printf '%s\r\n' "$f"; done >> list.txt
  done
  n=$(wc -l < list.txt)
  for pattern in Presentation zzyzx; do
    read -r batch grep < <(pair "$ipfconv list.txt found.txt 4 $pattern 0" found.txt \
      "tr -d '\r' < list.txt | xargs grep -l -a -i $pattern > grep.txt" grep.txt)
    row "batch search, $n books, '$pattern'" "${batch}s"
    row "grep -l -a -i, same books" "${grep}s"
    row "ratio (bar: 1.5)" "$(python3 -c "print(f'{$batch/$grep:.2f}')")"
  done
  # ipfdoc search -l of a phrase against grep over the same books as UTF-8 text.
  mkdir -p utf8 books
  n=0
  while read -r f; do
    n=$((n + 1)); cp "$f" "books/$n.inf"
    "$ipfdoc" text -w 80 "$f" > "utf8/$n.txt" 2>/dev/null || true
  done < <(tr -d '\r' < list.txt)
  # A library of all of them, one book held at a time.
  largest=$(ls -S books | head -n 1)
  row "peak memory of ipfdoc html of the $n books, KB (bar: the largest book's + 64 MB)" \
    "$(rm -rf lsite; peak "$ipfdoc" html -o lsite books/*.inf) / $(( $(rm -rf lsite; peak "$ipfdoc" html -o lsite "books/$largest") + 65536 ))"
  rm -rf lsite
  read -r search grepr < <(pair "$ipfdoc search -l 'presentation manager' books > found.txt" found.txt \
    "grep -r -l -i 'presentation manager' utf8 > grep.txt" grep.txt)
  row "ipfdoc search -l, $n books, a phrase" "${search}s"
  row "grep -r -l -i over them as UTF-8 text" "${grepr}s"
  row "ratio (bar: 1)" "$(python3 -c "print(f'{$search/$grepr:.2f}')")"
fi

# The Windows program under Wine against the Linux one (make windows), on
# the largest corpus book and on max.inf, and Wine's own start: the bar is
# 3 x the Linux time, to catch a slow path in the port, not to measure
# Windows.
windows="$top/build/windows/ipfconv.exe"
if [ -x "$windows" ] && command -v wine >/dev/null; then
  export WINEDEBUG=-all
  wineserver -p 2>/dev/null || true
  largest=max.inf
  [ -d "$corpus/real" ] && largest="$corpus/real/$(ls -S "$corpus/real" | head -n 1)"
  for book in "$largest" max.inf; do
    read -r lin win < <(pair "$ipfconv '$book' l.txt" l.txt "wine '$windows' '$book' w.txt" w.txt)
    row "ipfconv $(basename "$book"): Linux, Wine" "${lin}s ${win}s"
  done
  row "Wine's start (ipfconv.exe --version)" "$(best "wine '$windows' --version >/dev/null")s"
fi
