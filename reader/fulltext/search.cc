// ipfdoc search: a word or a phrase in the books' text itself, as `ipfdoc
// text` shows it: each heading that may hold the pattern is laid out by
// the text layout (lines unbounded, so that nothing is cut) and matched in
// that. Any run of white space in the pattern matches any run of white
// space or line breaks in the text, across the sections of one heading; a
// heading matches when its title or its own text (the headings that its
// automatic links open are matched on their own) holds the pattern.
// Matching folds as reader/fold.h says.
#include <algorithm>
#include <array>
#include <atomic>
#include <cerrno>
#include <cstring>
#include <functional>
#include <map>
#include <new>
#include <string_view>
#include <thread>

#include "helpfile/buffer.h"
#include "helpfile/inorder.h"
#include "helpfile/section.h"
#include "os/os.h"
#include "reader/bookfiles.h"
#include "reader/commands.h"
#include "reader/fold.h"
#include "reader/fulltext/candidates.h"
#include "reader/json.h"
#include "reader/names.h"
#include "reader/openbook.h"
#include "reader/pagefold.h"
#include "reader/text/layout.h"

namespace ipfdoc {

namespace {

bool isspace8(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }

// White-space runs as one blank, none at the ends.
std::string collapse(const std::string& s) {
  std::string out;
  out.reserve(s.size());
  bool blank = false;
  for (char c : s) {
    if (isspace8(c)) {
      blank = !out.empty();
      continue;
    }
    if (blank) out += ' ';
    blank = false;
    out += c;
  }
  return out;
}

// Back to the start of a UTF-8 character.
size_t charstart(const std::string& s, size_t k) {
  while (k > 0 && k < s.size() && (static_cast<unsigned char>(s[k]) & 0xC0) == 0x80) --k;
  return k;
}

bool wordbyte(char c) {
  unsigned char b = static_cast<unsigned char>(c);
  return b >= 0x80 || (b >= '0' && b <= '9') || (b >= 'a' && b <= 'z') || (b >= 'A' && b <= 'Z') || b == '_';
}

// Where `pattern` first occurs in `text` from `from` on (as whole words
// when asked, a word being a run of bytes that `isword` takes), or npos.
template <typename IsWord>
size_t find(const std::string& text, const std::string& pattern, bool whole, size_t from, IsWord isword) {
  for (size_t at = text.find(pattern, from); at != std::string::npos; at = text.find(pattern, at + 1)) {
    size_t end = at + pattern.size();
    if (!whole || ((at == 0 || !isword(text[at - 1])) && (end == text.size() || !isword(text[end]))))
      return at;
  }
  return std::string::npos;
}
size_t find(const std::string& text, const std::string& pattern, bool whole) {
  return find(text, pattern, whole, 0, wordbyte);
}

// A heading's text, searched as the layout gives it: a heading that lists
// a section of long words many times reads as gigabytes from a book of
// kilobytes. Whenever the text held passes kWindow bytes it is searched,
// and all but its last bytes are let go; a hit that the cut would split,
// or whose end the window does not yet show, is found in the next window,
// with enough text before it for the snippet.
class Window {
 public:
  static constexpr size_t kWindow = size_t(1) << 20;

  // `pattern` is folded as searchfold(…, cases) folds, white space
  // collapsed; or, with `standins`, the text is a single-byte page's
  // stand-ins (reader/pagefold.h), folded already, as is the pattern.
  Window(const std::string& pattern, bool whole, bool cases, const PageFold* standins = nullptr)
      : pattern_(pattern),
        whole_(whole),
        cases_(cases),
        standins_(standins),
        keep_(2 * pattern.size() + 128) {}

  // Empty, for the next heading; the text keeps its room.
  void reset() {
    text_.clear();
    blank_ = cut_ = false;
    at = std::string::npos;
    length = 0;
  }

  // Appends laid-out text, white space collapsed: each run one blank,
  // none at the start. A no-break space is white space (in stand-ins it
  // is a blank already).
  void add(std::string_view s) {
    // The bytes that may start white space: the blanks, and the first
    // byte of a no-break space.
    static constexpr auto kMay = [] {
      std::array<bool, 256> may{};
      for (char c : {' ', '\t', '\n', '\r', '\xC2'}) may[static_cast<unsigned char>(c)] = true;
      return may;
    }();
    const bool utf8 = !standins_;
    auto blank = [&](size_t k) {
      return kMay[static_cast<unsigned char>(s[k])] &&
             (s[k] != '\xC2' || (utf8 && k + 1 < s.size() && s[k + 1] == '\xA0'));
    };
    for (size_t k = 0; k < s.size();) {
      if (blank(k)) {
        blank_ = true;
        k += s[k] == '\xC2' ? 2 : 1;
        continue;
      }
      size_t end = k + 1;
      while (end < s.size() && !blank(end)) ++end;
      if (blank_ && !text_.empty()) text_ += ' ';
      blank_ = false;
      text_.append(s.data() + k, end - k);
      k = end;
    }
  }

  // Searches the text when it has grown past kWindow bytes; true once it
  // holds a hit.
  bool full() { return text_.size() >= kWindow && look(false); }
  // Searches what is left at the end of the heading; true when it holds
  // a hit.
  bool finish() { return look(true); }

  // The text held, and the first hit's place and length in it once found.
  const std::string& text() const { return text_; }
  size_t at = std::string::npos;
  size_t length = 0;

 private:
  bool look(bool last) {
    if (standins_) return lookin(text_, last, [&](char c) { return standins_->word(uint8_t(c)); });
    return lookin(searchfold(text_, cases_), last, wordbyte);
  }

  // Looks in `in`, the text as the pattern is matched.
  template <typename IsWord>
  bool lookin(const std::string& in, bool last, IsWord isword) {
    // A hit must end before the window's last byte, whose next byte, which
    // says whether it ends a word, is not there yet; and one that starts
    // where the window was cut was looked at before.
    for (size_t k = find(in, pattern_, whole_, cut_ ? 1 : 0, isword); k != std::string::npos;
         k = find(in, pattern_, whole_, k + 1, isword)) {
      const size_t end = k + pattern_.size();
      if (!last && end >= in.size()) break;
      at = standins_ ? k : sourceoffset(text_, k, cases_);
      length = (standins_ ? end : sourceoffset(text_, end, cases_)) - at;
      return true;
    }
    if (!last && text_.size() > keep_) {
      const size_t cut = text_.size() - keep_;
      text_.erase(0, standins_ ? cut : charstart(text_, cut));
      cut_ = true;
    }
    return false;
  }

  const std::string& pattern_;
  bool whole_;
  bool cases_;
  const PageFold* standins_;
  size_t keep_;
  std::string text_;
  bool blank_ = false;  // white space is due before the next character
  bool cut_ = false;    // the text held starts past the heading's start
};

std::string snippet(const std::string& text, size_t at, size_t n, bool colour) {
  size_t from = charstart(text, at > 40 ? at - 40 : 0),
         to = charstart(text, std::min(text.size(), at + n + 40));
  if (to < at + n) to = at + n;
  std::string s = from ? "..." : "";
  s += text.substr(from, at - from);
  s += colour ? "\033[1;31m" + text.substr(at, n) + "\033[0m" : text.substr(at, n);
  s += text.substr(at + n, to - at - n);
  if (to < text.size()) s += "...";
  return s;
}

// The runs of the pattern without white space, longest first, at most
// kRuns of them: the runs that Candidates (reader/fulltext/candidates.h)
// look for in the word lists, each of which a heading must be able to
// make. A lam and an alef break a run too: the book may store them as
// two letters or as one ligature, which folds to the two.
std::vector<std::string> runsof(const std::string& pattern) {
  constexpr size_t kRuns = 4;
  std::vector<std::string> runs;
  std::string run;
  const std::string text = pattern + ' ';
  for (size_t k = 0; k < text.size(); ++k) {
    const bool lam = text.compare(k, 2, "\xD9\x84") == 0;
    const bool alef =
        k + 1 < text.size() && text[k] == '\xD8' &&
        (text[k + 1] == '\xA2' || text[k + 1] == '\xA3' || text[k + 1] == '\xA5' || text[k + 1] == '\xA7');
    if (text[k] != ' ' && !lam && !alef) {
      run += text[k];
      continue;
    }
    if (!run.empty()) runs.push_back(run);
    run.clear();
    if (lam || alef) ++k;
  }
  std::stable_sort(runs.begin(), runs.end(),
                   [](const std::string& a, const std::string& b) { return a.size() > b.size(); });
  runs.erase(std::unique(runs.begin(), runs.end()), runs.end());
  if (runs.size() > kRuns) runs.resize(kRuns);
  if (runs.empty()) runs.emplace_back();
  return runs;
}

// The dictionary's words folded as the search folds them, for Candidates.
Dictionary foldwords(const Dictionary& words, bool cases) {
  Dictionary folded;
  for (size_t w = 0; w < words.size(); ++w) folded.add(searchfold(words.word(w), cases));
  return folded;
}

// What a search looks for: the pattern as given, folded and its white
// space collapsed, and its longest run.
struct Query {
  const SearchRequest& request;
  std::string pattern;
  std::vector<std::string> runs;  // longest first
};

// What the search of one book gives.
struct BookResult {
  std::string out;
  Messages messages;
  bool failed = false;
  bool found = false;
};

// The page folds made so far by one thread, by code page.
using Folds = std::map<int, std::unique_ptr<PageFold>>;

// A book's headings laid out as `ipfdoc text` shows them and matched, in
// UTF-8, or in a single-byte page's stand-ins (`standins`), which need no
// conversion: a search that only lists or counts never makes the UTF-8.
// The words are made all at once, in the dictionary's order, or (`lazy`)
// each when the first heading that lists it is laid out: a search that
// stops at its first hit reads few of a big book's words.
class TextMatcher {
 public:
  TextMatcher(const OpenBook& b, const Query& q, const std::string& pattern, const PageFold* standins,
              bool lazy)
      : book_(b.book),
        page_(*b.codepage),
        standins_(standins),
        words_(lazy ? Dictionary(b.book.words().size()) : allwords(b, standins)),
        made_(lazy ? b.book.words().size() : 0, false),
        layout_(b.book, words_, Layout::kUnbounded, standins ? Layout::Cells::Bytes : Layout::Cells::Utf8),
        window_(pattern, q.request.whole, !q.request.exact, standins) {
    layout_.onspill([this](std::string& out) {
      if (!found_) {
        window_.add(out);
        found_ = window_.full();
        if (found_) layout_.stop();
      }
      out.clear();
    });
  }

  const Dictionary& words() const { return words_; }

  // Whether heading i's text holds the pattern; window() then holds it.
  bool match(uint32_t i) {
    if (!made_.empty()) makewords(i);
    window_.reset();
    found_ = false;
    std::string out;
    layout_.heading(i, out);
    if (found_) return true;
    window_.add(out);
    return window_.finish();
  }
  const Window& window() const { return window_; }

 private:
  static Dictionary allwords(const OpenBook& b, const PageFold* standins) {
    if (!standins) return convertwords(b.book, b.codepage.get());
    Dictionary d;
    std::string s;
    for (const ipf::Word& w : b.book.words()) {
      s.clear();
      standins->append(w.text, w.size, s);
      d.add(s);
    }
    return d;
  }

  // Makes the words that heading i's sections list, if not yet done.
  void makewords(uint32_t i) {
    const ipf::Sections secs = book_.heading(i).sections;
    std::string s;
    for (uint32_t k = 0; k < secs.count; ++k) {
      const ipf::SectionView section = book_.section(secs.number(book_, k));
      for (uint32_t code = 0; code < section.listsize; ++code) {
        const uint32_t w = section.word(code);
        if (w >= made_.size() || made_[w]) continue;
        made_[w] = true;
        if (!standins_) {
          convertword(book_, page_, w, words_);
          continue;
        }
        const ipf::Word word = book_.words()[w];
        s.clear();
        standins_->append(word.text, word.size, s);
        words_.set(w, s);
      }
    }
  }

  const ipf::Book& book_;
  const CodePage& page_;
  const PageFold* standins_;
  Dictionary words_;
  std::vector<bool> made_;  // per word, when made one at a time
  Layout layout_;
  Window window_;
  bool found_ = false;
};

void searchbook(const std::string& path, const Query& q, Folds& folds, BookResult& r) {
  std::string error;
  std::unique_ptr<OpenBook> b = openbook(path, q.request.codepage, error, ipf::InFile::Hold::Text);
  if (!b) {
    r.messages.add(path, error);
    r.failed = true;
    return;
  }
  const ipf::Book& book = b->book;
  const bool cases = !q.request.exact;
  // A single-byte book's dictionary and titles are looked at in their
  // stored bytes first: the headings that may hold the run are found
  // without converting anything.
  const PageFold* fold = nullptr;
  std::vector<std::string> runbytes(q.runs.size());
  bool shown = true;  // false when the page shows no such character: no heading can hold the runs
  if (b->codepage->singlebyte()) {
    std::unique_ptr<PageFold>& made = folds[b->codepage->number()];
    if (!made) made = std::make_unique<PageFold>(*b->codepage, q.request.exact);
    fold = made.get();
    for (size_t k = 0; k < q.runs.size(); ++k) shown = fold->encode(q.runs[k], runbytes[k]) && shown;
  }
  // A single-byte book's headings are matched in stand-ins, exactly as
  // their UTF-8 would be; the UTF-8 is made only for what is shown.
  // Not where a character folds to two, which a stand-in cannot say.
  const PageFold* standin = fold && !fold->expands() ? fold : nullptr;
  std::string pattern;
  if (standin) shown = shown && standin->encode(q.pattern, pattern);
  // The text is laid out once the first heading may hold the pattern.
  std::unique_ptr<TextMatcher> standins, utf8;
  auto standintext = [&]() -> TextMatcher& {
    if (!standins) standins = std::make_unique<TextMatcher>(*b, q, pattern, standin, q.request.list);
    return *standins;
  };
  auto text = [&]() -> TextMatcher& {
    if (!utf8) utf8 = std::make_unique<TextMatcher>(*b, q, q.pattern, nullptr, false);
    return *utf8;
  };
  Dictionary folded;
  if (!fold) folded = foldwords(text().words(), cases);
  std::vector<Candidates> candidates;
  for (size_t k = 0; k < q.runs.size(); ++k) {
    if (fold)
      candidates.emplace_back(book, *fold, shown ? std::string_view(runbytes[k]) : std::string_view());
    else
      candidates.emplace_back(book, folded, q.runs[k]);
    // Without -l every heading is looked at: the words are worked out in
    // one pass, in the dictionary's order, rather than as headings list
    // them.
    if (!q.request.list && shown) candidates.back().all();
  }
  auto standinword = [&](char c) { return standin->word(uint8_t(c)); };
  std::string title;  // in stand-ins
  size_t count = 0;
  for (uint32_t i = 0; shown && i < book.headcount(); ++i) {
    ipf::HeadingEntry h = book.heading(i);
    bool titlemay = true;
    if (fold) {
      title.clear();
      fold->append(h.title, h.titlesize, title);
      titlemay = title.find(runbytes[0]) != std::string::npos;
    }
    bool textmay = true;
    for (Candidates& c : candidates) textmay = textmay && c.any(h);
    if (!titlemay && !textmay) continue;
    if (standin) {
      const bool intext = textmay && standintext().match(i);
      const bool intitle =
          !intext && titlemay &&
          find(collapse(title), pattern, q.request.whole, 0, standinword) != std::string::npos;
      if (!intext && !intitle) continue;
      if (q.request.list || q.request.count) {
        ++count;
        if (q.request.list) break;
        continue;
      }
      textmay = intext;
    }
    const bool intext = textmay && text().match(i);
    const std::string utf8title = b->text(h.title, h.titlesize);
    const bool intitle =
        !intext && titlemay &&
        find(collapse(searchfold(utf8title, cases)), q.pattern, q.request.whole) != std::string::npos;
    if (!intext && !intitle) continue;
    ++count;
    if (q.request.list) break;
    if (q.request.count) continue;
    const std::string snip =
        intext ? snippet(utf8->window().text(), utf8->window().at, utf8->window().length, q.request.colour)
               : "";
    if (q.request.json)
      r.out += "{\"book\":" + jsonstring(utf8name(path)) + ",\"heading\":" + std::to_string(i + 1) +
               ",\"title\":" + jsonstring(utf8title) + ",\"snippet\":" + jsonstring(snip) + "}\n";
    else
      r.out += printable(path) + ":" + std::to_string(i + 1) + ":" + utf8title + ": " + snip + "\n";
  }
  r.found = count != 0;
  if (q.request.list && count)
    r.out += q.request.json ? "{\"book\":" + jsonstring(utf8name(path)) + "}\n" : printable(path) + "\n";
  if (q.request.count)
    r.out += q.request.json
                 ? "{\"book\":" + jsonstring(utf8name(path)) + ",\"count\":" + std::to_string(count) + "}\n"
                 : printable(path) + ":" + std::to_string(count) + "\n";
  if (reportdamage(*b, r.messages, false)) r.failed = true;
}

// Searches the books on two threads when there are two processors; each
// book's result keeps its place.
std::vector<BookResult> searchbooks(const std::vector<std::string>& paths, const Query& q) {
  std::vector<BookResult> results(paths.size());
  std::atomic<size_t> next{0};
  auto work = [&] {
    Folds folds;
    for (size_t k; (k = next++) < paths.size();) {
      try {
        searchbook(paths[k], q, folds, results[k]);
      } catch (const std::bad_alloc&) {
        results[k] = BookResult();
        results[k].messages.add(paths[k], say::kOutOfMemory);
        results[k].failed = true;
      }
    }
  };
  ipf::ontwothreads(paths.size() > 1 ? ipf::os::processors() : 1, work);
  return results;
}

}  // namespace

int search(const std::vector<std::string>& paths, const SearchRequest& request, std::string& out,
           Messages& messages) {
  std::string pattern = collapse(searchfold(request.pattern, !request.exact));
  if (pattern.empty()) {
    messages.add("search", say::kEmptyPattern);
    return kTrouble;
  }
  const Query q{request, pattern, runsof(pattern)};
  const ipf::ManyBooks run;
  bool failed = false, any = false;
  // The books of every path are searched together, so that two threads
  // share them however they are named; the messages of a folder's walk
  // keep their place before its books'.
  std::vector<std::string> all;
  std::vector<std::pair<size_t, Messages>> walks;  // before book number first
  for (const std::string& root : paths) {
    Messages walk;
    std::vector<std::string> found = bookfiles(root, walk, failed);
    if (!walk.lines.empty()) walks.emplace_back(all.size(), std::move(walk));
    all.insert(all.end(), found.begin(), found.end());
  }
  auto add = [&](const Messages& m) {
    messages.lines.insert(messages.lines.end(), m.lines.begin(), m.lines.end());
  };
  std::vector<BookResult> results = searchbooks(all, q);
  size_t w = 0;
  for (size_t k = 0; k < results.size(); ++k) {
    for (; w < walks.size() && walks[w].first == k; ++w) add(walks[w].second);
    const BookResult& r = results[k];
    out += r.out;
    add(r.messages);
    failed = failed || r.failed;
    any = any || r.found;
  }
  for (; w < walks.size(); ++w) add(walks[w].second);
  return failed ? kTrouble : any ? kDone : kNoMatch;
}

}  // namespace ipfdoc
