// ipfdoc search: a word or a phrase in the books' text itself, as `ipfdoc
// text` shows it: each heading that may hold the pattern is laid out by
// the text layout (lines unbounded, so that nothing is cut) and matched in
// that. Any run of white space in the pattern matches any run of white
// space or line breaks in the text, across the sections of one heading; a
// heading matches when its title or its own text (the headings that its
// automatic links open are matched on their own) holds the pattern.
// Matching folds as reader/fold.h says.
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <functional>
#include <map>
#include <new>
#include <string_view>
#include <system_error>
#include <thread>

#include "helpfile/buffer.h"
#include "helpfile/inorder.h"
#include "helpfile/section.h"
#include "reader/commands.h"
#include "reader/fold.h"
#include "reader/fulltext/candidates.h"
#include "reader/json.h"
#include "reader/names.h"
#include "reader/openbook.h"
#include "reader/pagefold.h"
#include "reader/text/layout.h"

namespace ipfdoc {

bool ishelpfilename(const std::string& path) {
  size_t dot = path.find_last_of("./");
  if (dot == std::string::npos || path[dot] != '.') return false;
  std::string ext = asciilower(path.substr(dot));
  return ext == ".inf" || ext == ".hlp";
}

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
// when asked), or npos.
size_t find(const std::string& text, const std::string& pattern, bool whole, size_t from = 0) {
  for (size_t at = text.find(pattern, from); at != std::string::npos; at = text.find(pattern, at + 1)) {
    size_t end = at + pattern.size();
    if (!whole || ((at == 0 || !wordbyte(text[at - 1])) && (end == text.size() || !wordbyte(text[end]))))
      return at;
  }
  return std::string::npos;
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
  // collapsed.
  Window(const std::string& pattern, bool whole, bool cases)
      : pattern_(pattern), whole_(whole), cases_(cases), keep_(2 * pattern.size() + 128) {}

  // Empty, for the next heading; the text keeps its room.
  void reset() {
    text_.clear();
    blank_ = cut_ = false;
    at = std::string::npos;
    length = 0;
  }

  // Appends laid-out text, white space collapsed: each run one blank,
  // none at the start. A no-break space is white space.
  void add(std::string_view s) {
    for (size_t k = 0; k < s.size(); ++k) {
      const char c = s[k];
      if (isspace8(c) || (c == '\xC2' && k + 1 < s.size() && s[k + 1] == '\xA0' && ++k)) {
        blank_ = true;
        continue;
      }
      if (blank_ && !text_.empty()) text_ += ' ';
      blank_ = false;
      text_ += c;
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
    const std::string folded = searchfold(text_, cases_);
    // A hit must end before the window's last byte, whose next byte, which
    // says whether it ends a word, is not there yet; and one that starts
    // where the window was cut was looked at before.
    for (size_t k = find(folded, pattern_, whole_, cut_ ? 1 : 0); k != std::string::npos;
         k = find(folded, pattern_, whole_, k + 1)) {
      const size_t end = k + pattern_.size();
      if (!last && end >= folded.size()) break;
      at = sourceoffset(text_, k, cases_);
      length = sourceoffset(text_, end, cases_) - at;
      return true;
    }
    if (!last && text_.size() > keep_) {
      text_.erase(0, charstart(text_, text_.size() - keep_));
      cut_ = true;
    }
    return false;
  }

  const std::string& pattern_;
  bool whole_;
  bool cases_;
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

// The longest run of the pattern without white space: the run that
// Candidates (reader/fulltext/candidates.h) looks for in the word lists.
// A lam and the alef after it break the run too: the book may store
// them as two letters or as one ligature, which folds to the two.
std::string longestrun(const std::string& pattern) {
  std::string best, run;
  const std::string text = pattern + ' ';
  for (size_t k = 0; k < text.size(); ++k) {
    const bool lamalef =
        text.compare(k, 3, "\xD9\x84\xD8") == 0 && k + 3 < text.size() &&
        (text[k + 3] == '\xA2' || text[k + 3] == '\xA3' || text[k + 3] == '\xA5' || text[k + 3] == '\xA7');
    if (text[k] != ' ' && !lamalef) {
      run += text[k];
      continue;
    }
    if (run.size() > best.size()) best = run;
    run.clear();
    if (lamalef) k += 3;
  }
  return best;
}

// The dictionary's words folded as the search folds them, for Candidates.
Dictionary foldwords(const Dictionary& words, bool cases) {
  Dictionary folded;
  folded.start.reserve(words.start.size());
  for (size_t w = 0; w < words.size(); ++w) {
    folded.start.push_back(uint32_t(folded.text.size()));
    folded.text += searchfold(words.word(w), cases);
    folded.text += '\n';
  }
  folded.start.push_back(uint32_t(folded.text.size()));
  folded.text.append(Dictionary::kSlack, '\0');
  return folded;
}

// The help files of `folder` and its sub-folders into `found`; a folder
// that cannot be read is reported and the walk goes on, as grep's does.
// Links to folders are not followed: a walk cannot go round.
void walk(const std::filesystem::path& folder, std::vector<std::string>& found, Messages& messages,
          bool& failed) {
  namespace fs = std::filesystem;
  std::error_code ec;
  fs::directory_iterator it(folder, ec), end;
  for (; !ec && it != end; it.increment(ec)) {
    std::error_code kind;
    fs::file_status st = it->symlink_status(kind);
    const std::string name = it->path().string();
    if (fs::is_directory(st)) {
      walk(it->path(), found, messages, failed);
    } else if (ishelpfilename(name) && it->is_regular_file(kind)) {
      found.push_back(name);
    } else if (ishelpfilename(name) && fs::is_symlink(st) && !fs::exists(it->path(), kind)) {
      // A book's name that leads nowhere, as it would be named alone.
      messages.add(name, std::strerror(ENOENT));
      failed = true;
    }
  }
  if (ec) {
    messages.add(folder.string(), ec.message());
    failed = true;
  }
}

// The books a path names: itself, or the help files of a folder and its
// sub-folders, in name order.
std::vector<std::string> books(const std::string& path, Messages& messages, bool& failed) {
  std::error_code ec;
  if (!std::filesystem::is_directory(path, ec)) return {path};
  std::vector<std::string> found;
  walk(path, found, messages, failed);
  std::sort(found.begin(), found.end());
  return found;
}

// What a search looks for: the pattern as given, folded and its white
// space collapsed, and its longest run.
struct Query {
  const SearchRequest& request;
  std::string pattern;
  std::string run;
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

// A book's headings laid out as `ipfdoc text` shows them and matched.
class TextMatcher {
 public:
  TextMatcher(const OpenBook& b, const Query& q)
      : words_(convertwords(b.book, b.codepage.get())),
        layout_(b.book, words_, Layout::kUnbounded),
        window_(q.pattern, q.request.whole, !q.request.exact) {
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
  Dictionary words_;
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
  std::string runbytes;
  bool shown = true;  // false when the page shows no such character: no heading can hold the run
  if (b->codepage->singlebyte()) {
    std::unique_ptr<PageFold>& made = folds[b->codepage->number()];
    if (!made) made = std::make_unique<PageFold>(*b->codepage, q.request.exact);
    fold = made.get();
    shown = fold->encode(q.run, runbytes);
  }
  // The text is laid out once the first heading may hold the pattern.
  std::unique_ptr<TextMatcher> matcher;
  auto text = [&]() -> TextMatcher& {
    if (!matcher) matcher = std::make_unique<TextMatcher>(*b, q);
    return *matcher;
  };
  Dictionary folded;
  if (!fold) folded = foldwords(text().words(), cases);
  Candidates candidates =
      fold ? Candidates(book, *fold, shown ? std::string_view(runbytes) : std::string_view())
           : Candidates(book, folded, q.run);
  // Without -l every heading is looked at: the words are worked out in
  // one pass, in the dictionary's order, rather than as headings list them.
  if (!q.request.list && shown) candidates.all();
  std::string title;  // in stand-ins
  size_t count = 0;
  for (uint32_t i = 0; shown && i < book.headcount(); ++i) {
    ipf::HeadingEntry h = book.heading(i);
    bool titlemay = true;
    if (fold) {
      title.clear();
      fold->append(h.title, h.titlesize, title);
      titlemay = title.find(runbytes) != std::string::npos;
    }
    const bool textmay = candidates.any(h);
    if (!titlemay && !textmay) continue;
    const bool intext = textmay && text().match(i);
    const std::string utf8title = b->text(h.title, h.titlesize);
    const bool intitle =
        !intext && titlemay &&
        find(searchfold(collapse(utf8title), cases), q.pattern, q.request.whole) != std::string::npos;
    if (!intext && !intitle) continue;
    ++count;
    if (q.request.list) break;
    if (q.request.count) continue;
    const std::string snip = intext ? snippet(matcher->window().text(), matcher->window().at,
                                              matcher->window().length, q.request.colour)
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
  ipf::ontwothreads(paths.size() > 1 ? ipf::processors() : 1, work);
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
  const Query q{request, pattern, longestrun(pattern)};
  const ipf::ManyBooks run;
  bool failed = false, any = false;
  // The books of every path are searched together, so that two threads
  // share them however they are named; the messages of a folder's walk
  // keep their place before its books'.
  std::vector<std::string> all;
  std::vector<std::pair<size_t, Messages>> walks;  // before book number first
  for (const std::string& root : paths) {
    Messages walk;
    std::vector<std::string> found = books(root, walk, failed);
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
