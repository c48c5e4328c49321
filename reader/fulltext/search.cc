// ipfdoc search: a word or a phrase in the books' text itself. Any run of
// white space in the pattern matches any run of white space or line breaks
// in the text, across the sections of one heading; a heading matches when
// its title or its own text (links not expanded) holds the pattern.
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
#include "helpfile/section.h"
#include "helpfile/threads.h"
#include "reader/commands.h"
#include "reader/fold.h"
#include "reader/fulltext/candidates.h"
#include "reader/json.h"
#include "reader/names.h"
#include "reader/openbook.h"
#include "reader/pagefold.h"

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
template <typename IsSpace>
std::string collapse(const std::string& s, IsSpace isspace) {
  std::string out;
  out.reserve(s.size());
  bool blank = false;
  for (char c : s) {
    if (isspace(c)) {
      blank = !out.empty();
      continue;
    }
    if (blank) out += ' ';
    blank = false;
    out += c;
  }
  return out;
}
std::string collapse(const std::string& s) { return collapse(s, isspace8); }

// Calls word(w, apart) for each dictionary word w of heading i's own
// sections in order, until it returns false; `apart` says that the layout
// puts white space before it (glued runs are not apart; in an example,
// as the layout shows it, words are apart only where the book stores a
// blank or a line ends, so that `ulrc = DosOpen(` reads as shown).
template <typename Word>
void eachword(const ipf::Book& book, uint32_t i, Word word) {
  ipf::Sections secs = book.heading(i).sections;
  const size_t count = book.words().size();
  bool example = false, space = true;  // a heading's state, across its sections
  for (uint32_t k = 0; k < secs.count; ++k) {
    ipf::SectionReader r(book.section(secs.number(book, k)));
    bool spacing = true;
    space = space || !example;
    for (ipf::Token t = r.next(); t.kind != ipf::Token::End; t = r.next()) {
      switch (t.kind) {
        case ipf::Token::Word:
          if (t.known && t.word < count && !word(t.word, space)) return;
          space = spacing && !example;
          break;
        case ipf::Token::Escape:
          // An example (0x0B) or unwrapped lines (0x1A) start, or end
          // (0x0C, 0x1B), on a line of their own.
          if (t.type == 0x0B || t.type == 0x0C || t.type == 0x1A || t.type == 0x1B) {
            example = t.type == 0x0B;
            space = true;
          }
          break;
        case ipf::Token::SpacingToggle:
          spacing = !spacing;
          break;
        case ipf::Token::Blank:
          space = true;
          break;
        case ipf::Token::LineBreak:
        case ipf::Token::ParagraphBreak:
          space = true;
          spacing = true;
          break;
        default:
          break;
      }
    }
  }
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

// Where `pattern` first occurs in `text` (as whole words when asked, a
// word being a run of bytes that `isword` takes), or npos.
template <typename IsWord>
size_t find(const std::string& text, const std::string& pattern, bool whole, IsWord isword) {
  for (size_t at = text.find(pattern); at != std::string::npos; at = text.find(pattern, at + 1)) {
    size_t end = at + pattern.size();
    if (!whole || ((at == 0 || !isword(text[at - 1])) && (end == text.size() || !isword(text[end]))))
      return at;
  }
  return std::string::npos;
}
size_t find(const std::string& text, const std::string& pattern, bool whole) {
  return find(text, pattern, whole, wordbyte);
}

// A heading's text, searched as it is put together: a heading that lists
// a section of long words many times reads as gigabytes from a book of
// kilobytes. Whenever the text held passes kWindow bytes it is searched,
// and all but its last bytes (the pattern's length and 128) are let go; a hit that the cut would
// split, or whose end the window does not yet show, is found in the next
// window, with enough text before it for the snippet.
class Window {
 public:
  static constexpr size_t kWindow = size_t(1) << 20;

  // `folded` gives the text as the pattern is matched (folded for case),
  // each character as long as in `text`; null when they are one.
  Window(const std::string& pattern, bool whole, std::function<bool(char)> isword,
         std::string (*folded)(const std::string&) = nullptr)
      : pattern_(pattern),
        whole_(whole),
        isword_(std::move(isword)),
        folded_(folded),
        keep_(pattern.size() + 128) {}

  // Empty, for the next heading; the text keeps its room.
  void reset() {
    text.clear();
    blank = cut_ = false;
    at = std::string::npos;
  }

  // What comes next, white space collapsed as collapse() does.
  std::string text;
  bool blank = false;  // white space is due before the next character

  // Searches the text when it has grown past kWindow bytes; true once it
  // holds a hit.
  bool full() { return text.size() >= kWindow && look(false); }
  // Searches what is left at the end of the heading; true when it holds
  // a hit.
  bool finish() { return look(true); }
  // The first hit's place in `text`, once found.
  size_t at = std::string::npos;

 private:
  bool look(bool last) {
    const std::string folded = folded_ ? folded_(text) : std::string();
    const std::string& in = folded_ ? folded : text;
    // A hit must end before the window's last byte, whose next byte, which
    // says whether it ends a word, is not there yet; and one that starts
    // where the window was cut was looked at before.
    for (size_t k = in.find(pattern_, cut_ ? 1 : 0); k != std::string::npos; k = in.find(pattern_, k + 1)) {
      const size_t end = k + pattern_.size();
      if (!last && end >= in.size()) break;
      if (!whole_ || ((k == 0 || !isword_(in[k - 1])) && (end == in.size() || !isword_(in[end])))) {
        at = k;
        return true;
      }
    }
    if (!last && text.size() > keep_) {
      // Cut at the start of a UTF-8 character: at most three bytes back,
      // as the text may be a single-byte page's stand-ins, of which any
      // byte may look like a continuation.
      size_t cut = text.size() - keep_;
      for (int back = 0; back < 3 && cut > 0 && (static_cast<unsigned char>(text[cut]) & 0xC0) == 0x80;
           ++back)
        --cut;
      text.erase(0, cut);
      cut_ = true;
    }
    return false;
  }

  const std::string& pattern_;
  bool whole_;
  std::function<bool(char)> isword_;
  std::string (*folded_)(const std::string&);
  size_t keep_;
  bool cut_ = false;  // the text held starts past the heading's start
};

// Appends `s` to the window, white space collapsed: each run one blank,
// none at the start.
template <typename IsSpace>
void collapseinto(Window& w, std::string_view s, IsSpace isspace) {
  for (char c : s) {
    if (isspace(c)) {
      w.blank = true;
      continue;
    }
    if (w.blank && !w.text.empty()) w.text += ' ';
    w.blank = false;
    w.text += c;
  }
}

// Searches heading i's text in UTF-8, white space collapsed, in `w`; true
// when it holds the pattern. A single-byte page converts byte by byte, so
// the stored words are put together first and converted a window at a
// time; a double-byte page's words are converted one by one.
bool scantext(const OpenBook& b, uint32_t i, const Dictionary& words, Window& w) {
  const ipf::Book& book = b.book;
  if (b.codepage->singlebyte()) {
    std::string stored;
    bool found = false;
    auto flush = [&] {
      collapseinto(w, b.text(reinterpret_cast<const uint8_t*>(stored.data()), stored.size()), isspace8);
      stored.clear();
      return w.full();
    };
    eachword(book, i, [&](uint32_t n, bool apart) {
      if (apart) stored += ' ';
      const ipf::Word& word = book.words()[n];
      stored.append(reinterpret_cast<const char*>(word.text), word.size);
      return stored.size() < Window::kWindow || !(found = flush());
    });
    return found || flush() || w.finish();
  }
  bool found = false;
  eachword(book, i, [&](uint32_t n, bool apart) {
    if (apart) w.blank = true;
    collapseinto(w, words.word(n), isspace8);
    return !(found = w.full());
  });
  return found || w.finish();
}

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
std::string longestrun(const std::string& pattern) {
  std::string best, run;
  for (char c : pattern + ' ') {
    if (c != ' ') {
      run += c;
      continue;
    }
    if (run.size() > best.size()) best = run;
    run.clear();
  }
  return best;
}

// A single-byte book's dictionary words in stand-ins (reader/pagefold.h),
// each made the first time a heading's text asks for it (a search that
// stops at the first heading found makes few), or all at once, in the
// order of the dictionary, for a search that looks at every heading.
class StandinWords {
 public:
  StandinWords(const ipf::Book& book, const PageFold& fold)
      : book_(book), fold_(fold), made_(book.words().size(), kUnmade), spaced_(book.words().size()) {}

  void all() {
    const ipf::Words& words = book_.words();
    size_t at = text_.size();
    text_.resize(at + book_.dictionary().avail());  // room for every word's bytes
    for (uint32_t w = 0; w < made_.size(); ++w)
      if (made_[w] == kUnmade) at = make(w, words[w], at);
    text_.resize(at);
  }

  // Word w's stand-ins, and whether any of them shows as white space (a
  // tab, a line break).
  std::string_view word(uint32_t w, bool& spaced) {
    if (made_[w] == kUnmade) {
      const ipf::Word word = book_.words()[w];
      const size_t at = text_.size();
      text_.resize(at + word.size);
      text_.resize(make(w, word, at));
    }
    spaced = spaced_[w];
    return std::string_view(text_).substr(made_[w] >> 8, made_[w] & 0xFF);
  }

 private:
  // Puts word w's stand-ins in text_ at `at`, which has room for its
  // bytes; returns where they end.
  size_t make(uint32_t w, const ipf::Word& word, size_t at) {
    char* const from = &text_[at];
    char* const to = fold_.put(word.text, word.size, from);
    made_[w] = uint32_t(at) << 8 | uint32_t(to - from);
    bool spaced = false;
    for (const char* c = from; c < to; ++c) spaced = spaced || fold_.space(uint8_t(*c));
    spaced_[w] = spaced;
    return at + size_t(to - from);
  }

  // Per word: where its stand-ins start in text_ (bits 8 and up; at most
  // 65,535 words of up to 254 bytes stay below 2^24) and how many they are.
  // Four bytes a word, so that the table of a big book stays in the cache
  // as the headings' words are looked up.
  static constexpr uint32_t kUnmade = UINT32_MAX;
  const ipf::Book& book_;
  const PageFold& fold_;
  std::vector<uint32_t> made_;
  std::vector<bool> spaced_;
  std::string text_;
};

// Searches heading i's text in stand-ins in `w`, as scantext() does in
// UTF-8: the words with white space where the layout puts it, each run of
// white space one blank, none at the ends.
bool standintext(const ipf::Book& book, uint32_t i, StandinWords& words, const PageFold& fold, Window& w) {
  bool found = false;
  eachword(book, i, [&](uint32_t n, bool apart) {
    w.blank = w.blank || apart;
    bool spaced;
    const std::string_view s = words.word(n, spaced);
    if (!spaced) {
      if (s.empty()) return true;
      if (w.blank && !w.text.empty()) w.text += ' ';
      w.blank = false;
      w.text += s;
    } else {
      collapseinto(w, s, [&](char c) { return fold.space(uint8_t(c)); });
    }
    return !(found = w.full());
  });
  return found || w.finish();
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

// What a search looks for: the pattern as given, white space collapsed
// and folded when the search folds case, and its longest run of word bytes.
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

void searchbook(const std::string& path, const Query& q, Folds& folds, BookResult& r) {
  std::string error;
  std::unique_ptr<OpenBook> b = openbook(path, q.request.codepage, error, ipf::InFile::Hold::Text);
  if (!b) {
    r.messages.add(path, error);
    r.failed = true;
    return;
  }
  const ipf::Book& book = b->book;
  // A single-byte book is searched in its stored bytes first: the
  // words and titles that may hold the run are found without
  // converting them.
  const PageFold* fold = nullptr;
  std::string runbytes;
  bool shown = true;  // false when the page shows no such character: no heading can hold the run
  if (b->codepage->singlebyte()) {
    std::unique_ptr<PageFold>& made = folds[b->codepage->number()];
    if (!made) made = std::make_unique<PageFold>(*b->codepage, q.request.exact);
    fold = made.get();
    shown = fold->encode(q.run, runbytes);
  }
  Dictionary words, folded;
  std::unique_ptr<StandinWords> standins;
  if (fold)
    standins = std::make_unique<StandinWords>(book, *fold);
  else
    words = convertwords(book, b->codepage.get());
  if (!fold && !q.request.exact) folded = Dictionary{foldcase(words.text), words.start};
  Candidates candidates =
      fold ? Candidates(book, *fold, shown ? std::string_view(runbytes) : std::string_view())
           : Candidates(book, q.request.exact ? words : folded, q.run);
  // Without -l every heading is looked at: the words are worked out in
  // one pass, in the dictionary's order, rather than as headings list them.
  if (!q.request.list && shown) {
    candidates.all();
    if (standins) standins->all();
  }
  // A single-byte book's headings are matched in stand-ins, exactly as
  // their UTF-8 would be; the UTF-8 is made only for what is shown.
  std::string pattern;
  if (fold) shown = shown && fold->encode(q.pattern, pattern);
  auto standinspace = [&](char c) { return fold->space(uint8_t(c)); };
  auto standinword = [&](char c) { return fold->word(uint8_t(c)); };
  std::string title;  // in stand-ins
  Window standin(pattern, q.request.whole, standinword);
  Window utf8(q.pattern, q.request.whole, wordbyte, q.request.exact ? nullptr : foldcase);
  size_t count = 0;
  for (uint32_t i = 0; shown && i < book.headcount(); ++i) {
    ipf::HeadingEntry h = book.heading(i);
    bool titlemay = true;
    if (fold) {
      title.clear();
      fold->append(h.title, h.titlesize, title);
      titlemay = title.find(runbytes) != std::string::npos;
    }
    bool textmay = candidates.any(h);
    if (!titlemay && !textmay) continue;
    if (fold) {
      bool intext = false;
      if (textmay) {
        standin.reset();
        intext = standintext(book, i, *standins, *fold, standin);
      }
      bool intitle =
          !intext && titlemay &&
          find(collapse(title, standinspace), pattern, q.request.whole, standinword) != std::string::npos;
      if (!intext && !intitle) continue;
      if (q.request.list || q.request.count) {
        ++count;
        if (q.request.list) break;
        continue;
      }
      textmay = intext;
    }
    std::string utf8title = b->text(h.title, h.titlesize);
    utf8.reset();
    const bool intext = textmay && scantext(*b, i, words, utf8);
    std::string ftitle = q.request.exact ? utf8title : foldcase(utf8title);
    const size_t at = intext ? utf8.at : std::string::npos;
    bool intitle = at == std::string::npos && titlemay &&
                   find(collapse(ftitle), q.pattern, q.request.whole) != std::string::npos;
    if (at == std::string::npos && !intitle) continue;
    ++count;
    if (q.request.list) break;
    if (q.request.count) continue;
    std::string snip =
        at == std::string::npos ? "" : snippet(utf8.text, at, q.pattern.size(), q.request.colour);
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
        results[k].messages.add(paths[k], "out of memory");
        results[k].failed = true;
      }
    }
  };
  std::thread helper;
  if (paths.size() > 1 && ipf::processors() > 1) {
    try {
      helper = std::thread(work);
    } catch (const std::system_error&) {
      // No second thread: this one searches every book.
    }
  }
  work();
  if (helper.joinable()) helper.join();
  return results;
}

}  // namespace

int search(const std::vector<std::string>& paths, const SearchRequest& request, std::string& out,
           Messages& messages) {
  std::string pattern = collapse(request.pattern);
  if (!request.exact) pattern = foldcase(pattern);
  if (pattern.empty()) {
    messages.add("search", "the pattern is empty");
    return 2;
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
  return failed ? 2 : any ? 0 : 1;
}

}  // namespace ipfdoc
