// ipfdoc search: a word or a phrase in the books' text itself. Any run of
// white space in the pattern matches any run of white space or line breaks
// in the text, across the sections of one heading; a heading matches when
// its title or its own text (links not expanded) holds the pattern.
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <string_view>

#include "helpfile/section.h"
#include "ipfdoc/commands.h"
#include "ipfdoc/fold.h"
#include "ipfdoc/json.h"
#include "ipfdoc/openbook.h"
#include "search/sectionhits.h"

namespace ipfdoc {

namespace {

bool isspace8(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }

// White-space runs as one blank, none at the ends.
std::string collapse(const std::string& s) {
  std::string out;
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

// The dictionary in UTF-8 as one string, each word followed by a LF, and
// where each word starts: one conversion and one allocation per book.
struct Dictionary {
  std::string text;
  std::vector<uint32_t> start;  // then the end

  size_t size() const { return start.size() - 1; }
  std::string_view word(size_t w) const {
    return std::string_view(text).substr(start[w], start[w + 1] - start[w] - 1);
  }
};

Dictionary dictionary(const OpenBook& b) {
  Dictionary d;
  const std::vector<ipf::Word>& words = b.book.words();
  d.start.reserve(words.size() + 1);
  for (const ipf::Word& w : words) {
    d.start.push_back(uint32_t(d.text.size()));
    b.codepage->append(d.text, w.text, w.size);
    d.text += '\n';
  }
  d.start.push_back(uint32_t(d.text.size()));
  return d;
}

// The words of heading i's own sections as they read: a blank where the
// layout puts white space, glued runs glued.
std::string headingtext(const ipf::Book& book, uint32_t i, const Dictionary& words) {
  std::string flat;
  bool space = false;
  ipf::Sections secs = book.heading(i).sections;
  for (uint32_t k = 0; k < secs.count; ++k) {
    ipf::SectionReader r(book.section(secs.number(book, k)));
    bool spacing = true;
    space = true;
    for (ipf::Token t = r.next(); t.kind != ipf::Token::End; t = r.next()) {
      switch (t.kind) {
        case ipf::Token::Word:
          if (t.known && t.word < words.size()) {
            if (space) flat += ' ';
            flat += words.word(t.word);
          }
          space = spacing;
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
  return collapse(flat);
}

bool wordbyte(char c) {
  unsigned char b = static_cast<unsigned char>(c);
  return b >= 0x80 || (b >= '0' && b <= '9') || (b >= 'a' && b <= 'z') || (b >= 'A' && b <= 'Z') || b == '_';
}

// Where `pattern` first occurs in `text` (as whole words when asked), or
// npos.
size_t find(const std::string& text, const std::string& pattern, bool whole) {
  for (size_t at = text.find(pattern); at != std::string::npos; at = text.find(pattern, at + 1)) {
    size_t end = at + pattern.size();
    if (!whole || ((at == 0 || !wordbyte(text[at - 1])) && (end == text.size() || !wordbyte(text[end]))))
      return at;
  }
  return std::string::npos;
}

// Back to the start of a UTF-8 character.
size_t charstart(const std::string& s, size_t k) {
  while (k > 0 && k < s.size() && (static_cast<unsigned char>(s[k]) & 0xC0) == 0x80) --k;
  return k;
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

// The longest run of word bytes in the pattern: the compiler keeps such a
// run inside one dictionary word, so a heading can only hold the pattern
// in its text when one of its sections lists a word that holds this run.
std::string longestrun(const std::string& pattern) {
  std::string best, run;
  for (char c : pattern + ' ') {
    if (wordbyte(c)) {
      run += c;
      continue;
    }
    if (run.size() > best.size()) best = run;
    run.clear();
  }
  return best;
}

// The dictionary words that hold `run` (every word when it is empty), as
// marks over all 16-bit word numbers. A heading may hold the pattern in
// its text only when one of its sections lists a marked word: searching
// before rendering, most headings of most books are never put together.
std::vector<bool> wordsholding(const Dictionary& dictionary, const std::string& run, bool& any) {
  std::vector<bool> marked(65536, run.empty());
  any = run.empty();
  const std::string& text = dictionary.text;
  for (size_t at = run.empty() ? std::string::npos : text.find(run); at != std::string::npos;
       at = text.find(run, at + 1)) {
    size_t w = size_t(std::upper_bound(dictionary.start.begin(), dictionary.start.end(), uint32_t(at)) -
                      dictionary.start.begin()) -
               1;
    if (w < dictionary.size()) marked[w] = any = true;
  }
  return marked;
}

bool ishelpfile(const std::filesystem::path& p) {
  std::string ext = asciilower(p.extension().string());
  return ext == ".inf" || ext == ".hlp";
}

// The books a path names: itself, or the help files of a folder and its
// sub-folders, in name order.
std::vector<std::string> books(const std::string& path, Messages& messages, bool& failed) {
  namespace fs = std::filesystem;
  std::error_code ec;
  if (!fs::is_directory(path, ec)) return {path};
  std::vector<std::string> found;
  for (fs::recursive_directory_iterator it(path, fs::directory_options::skip_permission_denied, ec), end;
       !ec && it != end; it.increment(ec))
    if (it->is_regular_file(ec) && ishelpfile(it->path())) found.push_back(it->path().string());
  if (ec) {
    messages.add(path, ec.message());
    failed = true;
  }
  std::sort(found.begin(), found.end());
  return found;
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
  const std::string run = longestrun(pattern);
  bool failed = false, any = false;
  for (const std::string& root : paths) {
    for (const std::string& path : books(root, messages, failed)) {
      std::string error;
      std::unique_ptr<OpenBook> b = openbook(path, request.codepage, error);
      if (!b) {
        messages.add(path, error);
        failed = true;
        continue;
      }
      const ipf::Book& book = b->book;
      Dictionary words = dictionary(*b);
      Dictionary folded;
      if (!request.exact) folded = Dictionary{foldcase(words.text), words.start};
      bool anyword = false;
      std::vector<bool> marked = wordsholding(request.exact ? words : folded, run, anyword);
      ipf::SectionHits candidates(book, marked);
      size_t count = 0;
      for (uint32_t i = 0; i < book.headcount(); ++i) {
        ipf::HeadingEntry h = book.heading(i);
        std::string title = b->text(h.title, h.titlesize);
        std::string text = anyword && candidates.any(h) ? headingtext(book, i, words) : std::string();
        std::string ftitle = request.exact ? title : foldcase(title);
        std::string ftext = request.exact ? text : foldcase(text);
        size_t at = find(ftext, pattern, request.whole);
        bool intitle =
            at == std::string::npos && find(collapse(ftitle), pattern, request.whole) != std::string::npos;
        if (at == std::string::npos && !intitle) continue;
        ++count;
        if (request.list) break;
        if (request.count) continue;
        std::string snip = at == std::string::npos ? "" : snippet(text, at, pattern.size(), request.colour);
        if (request.json)
          out += "{\"book\":" + jsonstring(path) + ",\"heading\":" + std::to_string(i + 1) +
                 ",\"title\":" + jsonstring(title) + ",\"snippet\":" + jsonstring(snip) + "}\n";
        else
          out += path + ":" + std::to_string(i + 1) + ":" + title + ": " + snip + "\n";
      }
      if (count) any = true;
      if (request.list && count) out += path + "\n";
      if (request.count) out += path + ":" + std::to_string(count) + "\n";
    }
  }
  return failed ? 2 : any ? 0 : 1;
}

}  // namespace ipfdoc
