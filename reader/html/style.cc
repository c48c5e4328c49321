#include "reader/html/style.h"

namespace ipfdoc {

namespace {

// The colours of the page, which the dark scheme replaces.
const char kPageColours[] =
    ":root{color-scheme:light dark;--u:1ch;--bg:#fff;--fg:#1b1b1b;--muted:#6a6a6a;--line:#d8d8d8;"
    "--link:#0645ad;--visited:#6b2fa0;--pane:#f5f5f2;--mark:#ffe27a}\n";

// The page around the book's text.
const char kPage[] =
    "body{font-family:sans-serif;line-height:1.35;max-width:64em;margin:1em auto;padding:0 "
    "1em;overflow-wrap:anywhere;"
    "background:var(--bg);color:var(--fg)}\n"
    "a{color:var(--link)}a:visited{color:var(--visited)}\n"
    "nav{font-size:90%;margin:.4em 0}\n"
    "nav a{margin-inline-end:.8em}\n"
    "h1{font-size:140%}\n"
    "mark{background:var(--mark);color:inherit}\n";

// The book's text, as reader/html/htmllayout.h writes it.
const char kText[] =
    // The book's margins are counted in character cells (--u) on the
    // elements; a paragraph's own margin and first-line indent are set
    // there.
    ".p{margin:0}\n"
    ".g{margin-top:.8em}\n"
    ".c{text-align:center}\n"
    ".col{display:inline-block;text-indent:0;vertical-align:top}\n"
    // Character graphics draw boxes across lines, which touch at the
    // font's own line height.
    "pre{line-height:normal}\n"
    "pre.x{margin:.8em 0;overflow-x:auto}\n"
    "pre.u{font-family:inherit;margin:.8em 0;overflow-x:auto}\n"
    ".pic{margin:.6em 0}\n"
    // A picture wider than the screen is scaled down to it, its shape kept.
    "img{max-width:100%;height:auto}\n"
    ".pic.c{text-align:center}\n"
    ".pic.r{text-align:right}\n"
    "span.pic{margin:0}\n"
    "span.pic img{vertical-align:middle}\n"
    ".nopic{color:var(--muted)}\n"
    "div.opened{margin:.8em 0;padding-inline-start:.8em;border-inline-start:3px solid var(--line)}\n"
    "p.opened{margin:0 0 .3em 0;font-weight:bold}\n"
    ".book{color:var(--muted)}\n"
    ".shownin{color:var(--muted);font-style:italic}\n"
    // The book's 16 colours, text a shade darker where the pure colour
    // would not read on white.
    ".fg-blue{color:#0000c8}.fg-red{color:#c80000}.fg-pink{color:#c000c0}.fg-green{color:#007a00}\n"
    ".fg-cyan{color:#007a7a}.fg-yellow{color:#8a7400}.fg-darkgray{color:#555}.fg-darkblue{color:#000080}\n"
    ".fg-darkred{color:#800000}.fg-darkpink{color:#800080}.fg-darkgreen{color:#005a00}\n"
    ".fg-darkcyan{color:#005a5a}.fg-brown{color:#7a4a00}.fg-palegray{color:#8a8a8a}\n"
    ".bg-blue{background:#c8d8ff}.bg-red{background:#ffc8c8}.bg-pink{background:#ffc8ff}\n"
    ".bg-green{background:#c8ffc8}.bg-cyan{background:#c8ffff}.bg-yellow{background:#ffff9a}\n"
    ".bg-darkgray{background:#bbb}.bg-darkblue{background:#a8b8e8}.bg-darkred{background:#e0a8a8}\n"
    ".bg-darkpink{background:#e0a8e0}.bg-darkgreen{background:#a8d8a8}.bg-darkcyan{background:#a8d8d8}\n"
    ".bg-brown{background:#e0c8a0}.bg-palegray{background:#e4e4e4}\n"
    // Text the viewer shows only when the application asks for it.
    ".hide{color:var(--muted);border-bottom:1px dashed var(--muted)}\n"
    ".appwindow{color:var(--muted);font-style:italic}\n"
    // The lists of the contents and the index, and the index's letters.
    "ul.toc,ul.tree,ul.ix{list-style:none;padding-inline-start:1.2em}\n"
    "ul.toc ul,ul.tree ul,ul.ix ul{list-style:none;padding-inline-start:1.4em}\n"
    "ul.tree{padding-inline-start:.2em}\n"
    "table{border-collapse:collapse}\n"
    "td,th{padding:.2em .8em;text-align:start}\n"
    ".letters a{display:inline-block;min-width:1.4em;margin:0 .2em .2em 0}\n"
    "h2.letter{font-size:115%;border-bottom:1px solid var(--line)}\n";

// A paragraph in Hebrew or Arabic reads right to left: its punctuation
// and its parts in Latin letters stand where they belong. A column (a
// list's number, a term) reads in the page's direction, so that it stands
// at the start of its line, apart from the text. (An e-book's style sheet
// may not set the direction: there the page's direction holds.)
const char kBidi[] = ".p,h1,h2,h3,h4,h5,h6,pre,p.opened{unicode-bidi:plaintext}\n";

// A footnote opens over the page.
const char kPopups[] =
    "button.fn{font:inherit;color:var(--link);background:none;border:0;padding:0;cursor:pointer;"
    "text-decoration:underline dotted}\n"
    "aside.popup{max-width:min(40em,90vw);max-height:80vh;overflow:auto;padding:.6em 1em;"
    "border:1px solid var(--line);border-radius:6px;background:var(--bg);color:var(--fg);"
    "box-shadow:0 6px 24px rgba(0,0,0,.35)}\n";

// The search box of every page and the results of the search page.
const char kSearch[] =
    "form.find{display:inline-block;margin:0}\n"
    "form.find input{width:12em;max-width:40vw}\n"
    "ol.results{padding-inline-start:1.6em}\n"
    "ol.results li{margin:.5em 0}\n"
    ".where{color:var(--muted);font-size:90%}\n"
    ".context{font-size:92%}\n";

// The contents beside the text on a wide screen, folded into a button
// on a narrow one.
const char kPane[] =
    ".pane{font-size:90%}\n"
    ".pane button{font:inherit}\n"
    ".pane .tree{display:none}\n"
    ".pane.open .tree{display:block;max-height:70vh;overflow:auto;border:1px solid var(--line);"
    "background:var(--pane);padding:.3em}\n"
    ".pane a.here{font-weight:bold;background:var(--mark);color:var(--fg)}\n"
    "@media (min-width:72em){\n"
    "body.bookpage{max-width:none;margin:0;padding-block:0;padding-inline:23em 1em}\n"
    "body.bookpage>.page{max-width:64em;margin:1em 0}\n"
    ".pane{position:fixed;top:0;bottom:0;inset-inline-start:0;width:21em;overflow:auto;margin:0;"
    "padding:.6em;box-sizing:border-box;background:var(--pane);border-inline-end:1px solid var(--line)}\n"
    ".pane>button{display:none}\n"
    ".pane .tree,.pane.open .tree{display:block;max-height:none;overflow:visible;border:0;padding:0}\n"
    "}\n";

// A phone: margins in smaller cells, and a column of terms above its text
// rather than beside it, which would leave the text a few characters.
const char kPhone[] =
    "@media (max-width:40em){\n"
    ":root{--u:.5ch}\n"
    "body{padding:0 .6em}\n"
    ".col.t{display:block;text-indent:inherit;min-width:0!important}\n"
    "td,th{padding:.2em .4em}\n"
    "table{display:block;overflow-x:auto}\n"
    "}\n";

// The dark scheme: the page's colours lighter.
const char kDarkPage[] =
    "@media (prefers-color-scheme:dark){\n"
    ":root{--bg:#17181b;--fg:#dedede;--muted:#9c9c9c;--line:#3b3e44;--link:#8ab4f8;--visited:#c6a0f6;"
    "--pane:#1f2126;--mark:#6d5a10}\n"
    "}\n";

// The book's colours in the dark scheme, lighter; the pictures keep their
// own.
const char kDarkText[] =
    "@media (prefers-color-scheme:dark){\n"
    ".fg-blue{color:#7fa8ff}.fg-red{color:#ff7b7b}.fg-pink{color:#f08af0}.fg-green{color:#6fd36f}\n"
    ".fg-cyan{color:#6fd3d3}.fg-yellow{color:#e8d25a}.fg-darkgray{color:#aaa}.fg-darkblue{color:#8f9fff}\n"
    ".fg-darkred{color:#e08a8a}.fg-darkpink{color:#d59ad5}.fg-darkgreen{color:#7fbf7f}\n"
    ".fg-darkcyan{color:#7fbfbf}.fg-brown{color:#d5a36a}.fg-palegray{color:#bbb}\n"
    ".bg-blue{background:#1e2f66}.bg-red{background:#5e1f1f}.bg-pink{background:#5a1f5a}\n"
    ".bg-green{background:#1f4d1f}.bg-cyan{background:#1f4d4d}.bg-yellow{background:#4d4a12}\n"
    ".bg-darkgray{background:#444}.bg-darkblue{background:#1a2550}.bg-darkred{background:#4a1818}\n"
    ".bg-darkpink{background:#4a184a}.bg-darkgreen{background:#183d18}.bg-darkcyan{background:#183d3d}\n"
    ".bg-brown{background:#4a3418}.bg-palegray{background:#333}\n"
    "}\n";

// Paper: the text alone, its footnotes after it, examples wrapped.
const char kPrint[] =
    "@media print{\n"
    "nav,.pane,form.find{display:none!important}\n"
    "body,body.bookpage{max-width:none;margin:0;padding:0;background:#fff;color:#000}\n"
    "a,button.fn{color:inherit;text-decoration:none}\n"
    "pre.x,pre.u{white-space:pre-wrap;overflow:visible}\n"
    "[popover]{display:block!important;position:static;inset:auto;max-width:none;max-height:none;"
    "box-shadow:none;border:0;border-top:1px solid #999;border-radius:0;padding:.4em 0;margin:.8em 0}\n"
    "h1,h2,h3,h4,h5,h6{break-after:avoid}\n"
    "img{break-inside:avoid}\n"
    "}\n";
;

// An e-book's own: the reading system sets the page's colours and fonts;
// the book's margins and muted text need their units, and a footnote reads
// as a note at the end of its page where the reading system does not open
// it over the text.
const char kEbook[] =
    ":root{--u:1ch;--muted:#6a6a6a;--line:#d8d8d8}\n"
    "h1{font-size:140%}\n"
    "nav ol{list-style:none;padding-inline-start:1.2em}\n"
    "aside.note{margin-top:1.2em;padding-top:.4em;border-top:1px solid var(--line);font-size:92%}\n"
    "@media (prefers-color-scheme:dark){:root{--muted:#9c9c9c;--line:#3b3e44}}\n";

}  // namespace

std::string sitestyle() {
  return std::string(kPageColours) + kPage + kText + kBidi + kPopups + kSearch + kPane + kPhone + kDarkPage +
         kDarkText + kPrint;
}

std::string ebookstyle() { return std::string(kEbook) + kText + kPhone + kDarkText; }

}  // namespace ipfdoc
