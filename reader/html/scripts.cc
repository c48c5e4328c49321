#include "reader/html/scripts.h"

namespace ipfdoc {

// Each match takes at least one character, so the loop ends. A quote opens a phrase only where a
// match starts: ab"cd stays one word, while an unclosed quote runs to the end of the query. Words
// lose ASCII punctuation at both ends and keep what is inside; phrases are only trimmed. For the
// query (foo), "bar baz" the terms are foo with phrase false and bar baz with phrase true. A word
// of punctuation alone, or an empty pair of quotes, is dropped, so callers get no empty text,
// which as a pattern would match everywhere.
const char kQueryTermsScript[] = R"js(// The words and "quoted phrases" of a query, as typed.
function ipfdocTerms(q) {
  var terms = [], m, re = /"([^"]*)"?|(\S+)/g;
  while ((m = re.exec(q))) {
    var t = (m[1] !== undefined ? m[1] : m[2].replace(/^[!-\/:-@\[-`{-~]+|[!-\/:-@\[-`{-~]+$/g, '')).trim();
    if (t) terms.push({ text: t, phrase: m[1] !== undefined });
  }
  return terms;
}

)js";

// In ipfdocPane(), lists[d] is the open list at depth d, and depth is clamped to the deepest open
// one: depths 0, 2 put the second entry at depth 1. Without ipfdocToc it returns before clearing
// the pane, whose plain link then stays. ipfdocMarks() puts longer patterns first because
// alternation takes the first that fits: with cat before category, only cat would be marked. It
// collects the text nodes before replacing any, so that the walker does not run over changed
// nodes. Each node is matched alone, so a phrase that crosses into another element stays unmarked.
const char kPageScript[] = R"js(
function ipfdocPane() {
  var pane = document.getElementById('pane');
  if (!pane || typeof ipfdocToc === 'undefined') return;
  var here = document.body.getAttribute('data-at');
  var root = document.createElement('ul');
  root.className = 'tree';
  var lists = [root], current = null;
  for (var k = 0; k < ipfdocToc.length; ++k) {
    var e = ipfdocToc[k], depth = Math.min(e[0], lists.length - 1);
    lists.length = depth + 1;
    var li = document.createElement('li'), a = document.createElement('a');
    a.href = e[1];
    a.textContent = e[2];
    if (e[1] === here) {
      a.className = 'here';
      a.setAttribute('aria-current', 'page');
      current = a;
    }
    var next = ipfdocToc[k + 1];
    if (next && next[0] > e[0]) {
      var details = document.createElement('details'), summary = document.createElement('summary');
      var ul = document.createElement('ul');
      summary.appendChild(a);
      details.appendChild(summary);
      details.appendChild(ul);
      li.appendChild(details);
      lists[depth].appendChild(li);
      lists.push(ul);
    } else {
      li.appendChild(a);
      lists[depth].appendChild(li);
    }
  }
  var button = document.createElement('button');
  button.type = 'button';
  button.textContent = 'Contents';
  button.setAttribute('aria-expanded', 'false');
  pane.textContent = '';
  pane.appendChild(button);
  pane.appendChild(root);
  // The current heading in view, in whichever of the two scrolls.
  function reveal() {
    if (!current) return;
    [pane, root].forEach(function (box) {
      var by = current.getBoundingClientRect().top - box.getBoundingClientRect().top;
      box.scrollTop += by - box.clientHeight / 3;
    });
  }
  button.addEventListener('click', function () {
    var open = pane.classList.toggle('open');
    button.setAttribute('aria-expanded', open ? 'true' : 'false');
    reveal();
  });
  if (current) {
    for (var n = current.parentNode; n && n !== root; n = n.parentNode)
      if (n.tagName === 'DETAILS') n.open = true;
    reveal();
  }
}

// Marks what the search found, in the text of the page.
function ipfdocMarks() {
  var q = new URLSearchParams(window.location.search).get('q');
  var main = document.querySelector('main');
  if (!q || !main) return;
  var parts = ipfdocTerms(q).map(function (t) {
    return t.text.replace(/[.*+?^${}()|[\]\\]/g, '\\$&').replace(/\s+/g, '\\s+');
  }).sort(function (a, b) { return b.length - a.length; });
  if (parts.length === 0) return;
  var re = new RegExp(parts.join('|'), 'giu');
  var walker = document.createTreeWalker(main, NodeFilter.SHOW_TEXT), nodes = [];
  for (var t; (t = walker.nextNode());) nodes.push(t);
  var first = null;
  nodes.forEach(function (node) {
    var text = node.nodeValue, m, at = 0, pieces = [];
    re.lastIndex = 0;
    while ((m = re.exec(text)) && m[0].length > 0) {
      pieces.push(document.createTextNode(text.slice(at, m.index)));
      var mark = document.createElement('mark');
      mark.textContent = m[0];
      pieces.push(mark);
      if (!first) first = mark;
      at = m.index + m[0].length;
    }
    if (pieces.length === 0) return;
    pieces.push(document.createTextNode(text.slice(at)));
    pieces.forEach(function (p) { node.parentNode.insertBefore(p, node); });
    node.parentNode.removeChild(node);
  });
  if (first && !window.location.hash) first.scrollIntoView({ block: 'center' });
}

document.addEventListener('DOMContentLoaded', function () {
  ipfdocPane();
  ipfdocMarks();
});
)js";

// The posting list [4, -3, 7] reads as heading 4 three times and heading 7 once. maps[0] is the
// smallest map, so the loop visits the fewest headings, and one absent from another map is
// dropped. In 100 headings a word held by 1 weighs log 101, about 4.6, one held by all log 2,
// about 0.7. Page 4 with heading 6 links to h5.html and #h7. Books' texts load in turn; a failed
// load also goes on to the next, leaving that book's results unchecked. A heading listed in cut
// passes, as its phrase may lie beyond the kept text.
const char kSearchScript[] = R"js(
// Results come best first: a heading whose title is the query, then one
// whose title holds it, then one whose title holds its words, then by how
// often the words occur in the heading. The word index answers at once;
// each book's text (BOOK/text.js) then gives the results' lines of
// context and checks the phrases, a book at a time.
var ipfdocTexts = {};
var ipfdocShown = 100;  // results with a line of context; the rest are listed

// A key's headings with their counts: the index lists a heading, then
// minus its count when it is more than 1.
function ipfdocPostings(list, into) {
  for (var k = 0; k < list.length; ++k) {
    var h = list[k], c = 1;
    if (k + 1 < list.length && list[k + 1] < 0) c = -list[++k];
    into.set(h, (into.get(h) || 0) + c);
  }
}

// As on the command line, a key of two characters or more finds every
// word that holds it.
function ipfdocHits(book, w) {
  var map = new Map();
  if (Array.from(w).length < 2) {
    if (Object.prototype.hasOwnProperty.call(book.words, w)) ipfdocPostings(book.words[w], map);
    return map;
  }
  if (!book.keys) book.keys = Object.keys(book.words);
  book.keys.forEach(function (k) {
    if (k.indexOf(w) >= 0) ipfdocPostings(book.words[k], map);
  });
  return map;
}

function ipfdocCollapse(s) { return ipfdocFold(s).replace(/\s+/g, ' ').trim(); }

// The title of heading h without its number.
function ipfdocTitle(book, h) { return book.titles[h].replace(/^\d+  /, ''); }

// The titles of the headings above h.
function ipfdocPath(book, h) {
  if (!book.levels) return [];  // a book of an earlier export
  var path = [], level = book.levels[h];
  for (var p = h - 1; p >= 0 && level > 1; --p)
    if (book.levels[p] > 0 && book.levels[p] < level) {
      path.unshift(ipfdocTitle(book, p));
      level = book.levels[p];
    }
  return path;
}

// The folded text of `text` with, for each of its characters, where it
// starts in `text`.
function ipfdocFoldMap(text) {
  var folded = '', at = [], i = 0;
  for (var ch of text) {
    var f = ipfdocFold(ch);
    for (var k = 0; k < f.length; ++k) at.push(i);
    folded += f;
    i += ch.length;
  }
  at.push(text.length);
  return { folded: folded, at: at };
}

// A line of the text around the first hit of the first of `needles`
// (folded, the most telling first) that it holds; its start when it holds
// none (the words were in the title).
function ipfdocContext(text, needles) {
  var map = ipfdocFoldMap(text), best = -1, len = 0;
  for (var k = 0; k < needles.length && best < 0; ++k) {
    best = map.folded.indexOf(needles[k]);
    len = needles[k].length;
  }
  var span = document.createElement('div');
  span.className = 'context';
  if (best < 0) {
    if (!text) return null;
    span.textContent = text.slice(0, 160) + (text.length > 160 ? '\u2026' : '');
    return span;
  }
  var from = map.at[best], to = map.at[Math.min(best + len, map.at.length - 1)];
  var start = Math.max(0, from - 80), end = Math.min(text.length, to + 80);
  span.appendChild(document.createTextNode((start > 0 ? '\u2026' : '') + text.slice(start, from)));
  var mark = document.createElement('mark');
  mark.textContent = text.slice(from, to);
  span.appendChild(mark);
  span.appendChild(document.createTextNode(text.slice(to, end) + (end < text.length ? '\u2026' : '')));
  return span;
}

function ipfdocLoadText(book, then) {
  if (ipfdocTexts[book.dir]) { then(); return; }
  var s = document.createElement('script');
  s.src = book.dir + '/text.js';
  s.onload = then;
  s.onerror = then;
  document.head.appendChild(s);
}

function ipfdocSearch() {
  var q = new URLSearchParams(window.location.search).get('q') || '';
  document.getElementById('q').value = q;
  var terms = ipfdocTerms(q);
  var phrases = terms.filter(function (t) { return t.phrase; }).map(function (t) { return ipfdocCollapse(t.text); });
  var words = ipfdocKeys(q);
  var list = document.getElementById('results');
  var summary = document.getElementById('summary');
  if (words.length === 0) return;
  var whole = ipfdocCollapse(terms.map(function (t) { return t.text; }).join(' '));
  var results = [];
  ipfdocIndex.books.forEach(function (book, n) {
    var maps = words.map(function (w) { return ipfdocHits(book, w); });
    maps.sort(function (a, b) { return a.size - b.size; });
    // A word that few headings hold tells more of a heading than one that
    // most do.
    var weights = maps.map(function (m) { return Math.log(1 + book.titles.length / Math.max(1, m.size)); });
    maps[0].forEach(function (count, h) {
      if (book.pages[h] < 0) return;
      var often = count * weights[0];
      for (var k = 1; k < maps.length; ++k) {
        if (!maps[k].has(h)) return;
        often += maps[k].get(h) * weights[k];
      }
      var title = ipfdocCollapse(ipfdocTitle(book, h));
      var rank = title === whole ? 3 : title.indexOf(whole) >= 0 ? 2
          : words.every(function (w) { return title.indexOf(w) >= 0; }) ? 1 : 0;
      results.push({ book: book, n: n, h: h, rank: rank, often: often });
    });
  });
  results.sort(function (a, b) {
    return b.rank - a.rank || b.often - a.often || a.n - b.n || a.h - b.h;
  });
  var count = results.length;
  function say(checking) {
    summary.textContent = count + (count === 1 ? ' heading holds ' : ' headings hold ') + q +
        (checking ? ' (checking the phrases\u2026)' : '');
  }
  results.forEach(function (r, k) {
    var book = r.book, page = book.pages[r.h];
    var li = document.createElement('li'), a = document.createElement('a');
    a.href = book.dir + '/h' + (page + 1) + '.html?q=' + encodeURIComponent(q) +
        (page === r.h ? '' : '#h' + (r.h + 1));
    a.textContent = ipfdocTitle(book, r.h);
    li.appendChild(a);
    var where = document.createElement('div');
    where.className = 'where';
    where.textContent = [book.title].concat(ipfdocPath(book, r.h)).join(' \u203a ');
    li.appendChild(where);
    list.appendChild(li);
    r.li = li;
    r.shown = k < ipfdocShown;
  });
  // The books whose text is wanted: those of the results with a line of
  // context, and every book with a result when a phrase must be checked.
  var wanted = [];
  results.forEach(function (r) {
    if ((r.shown || phrases.length) && wanted.indexOf(r.book) < 0) wanted.push(r.book);
  });
  // The query as typed, then as its terms, its phrases, its longest words.
  var typed = ipfdocCollapse(q.replace(/"/g, ''));
  var needles = [typed, whole].concat(phrases, words.slice().sort(function (a, b) { return b.length - a.length; }));
  say(phrases.length > 0);
  (function next(k) {
    if (k === wanted.length) { say(false); return; }
    var book = wanted[k];
    ipfdocLoadText(book, function () {
      var texts = ipfdocTexts[book.dir];
      results.forEach(function (r) {
        if (r.book !== book || !texts || !r.li.parentNode) return;
        var text = texts.text[r.h] || '';
        var folded = ipfdocCollapse(ipfdocTitle(book, r.h)) + ' ' + ipfdocCollapse(text);
        var cut = texts.cut.indexOf(r.h) >= 0;
        if (!cut && !phrases.every(function (p) { return folded.indexOf(p) >= 0; })) {
          r.li.parentNode.removeChild(r.li);
          --count;
          return;
        }
        if (r.shown) {
          var line = ipfdocContext(text, needles);
          if (line) r.li.appendChild(line);
        }
      });
      next(k + 1);
    });
  })(0);
}
document.addEventListener('DOMContentLoaded', ipfdocSearch);
)js";

}  // namespace ipfdoc
