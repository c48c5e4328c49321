#include "reader/html/bookpages.h"

#include <algorithm>
#include <map>
#include <set>

#include "reader/document.h"
#include "reader/html/htmllayout.h"
#include "reader/survey.h"

namespace ipfdoc {

namespace {

// A page holds a heading and, when they are few and short, its
// sub-headings: a topic with a few small sub-topics reads as one page,
// while each entry of a big reference keeps a page of its own.
constexpr uint32_t kGroupHeadings = 16;
constexpr uint64_t kGroupBytes = 16 << 10;  // of section text

// The letter an index entry is listed under: its first character, as a
// capital when it is a Latin letter; digits under "0-9" and the ASCII
// signs under "#".
std::string indexletter(const std::string& key) {
  if (key.empty()) return "#";
  const unsigned char c = static_cast<unsigned char>(key[0]);
  if (c >= 'a' && c <= 'z') return std::string(1, char(c - 'a' + 'A'));
  if (c >= '0' && c <= '9') return "0\u20139";
  if (c < 0x80) return "#";
  size_t n = c >= 0xF0 ? 4 : c >= 0xE0 ? 3 : 2;
  return key.substr(0, n);
}

}  // namespace

bool haspage(const ipf::Book& book, uint32_t i) {
  return headinginblock(book, i) && book.headoffset(i) < book.file().size();
}

bool intree(const ipf::Book& book, uint32_t i) {
  return book.level(i) > 0 && !book.heading(i).hidden() && haspage(book, i);
}

void pagesof(const ipf::Book& book, std::vector<uint32_t>& pages, std::vector<uint32_t>* ends) {
  const uint32_t count = book.headcount();
  // A heading without a page starts no group: its level is what its
  // entry's place reads as, not what the book says.
  auto level = [&](uint32_t i) { return haspage(book, i) ? book.level(i) : 0u; };
  pages.assign(count, 0);
  if (ends) ends->assign(count, 0);
  std::vector<uint64_t> bytes(count);
  for (uint32_t i = 0; i < count; ++i) {
    ipf::Sections secs = book.heading(i).sections;
    for (uint32_t k = 0; k < secs.count; ++k) bytes[i] += book.section(secs.number(book, k)).textsize;
  }
  for (uint32_t i = 0; i < count;) {
    unsigned at = level(i);
    uint32_t end = i + 1;
    uint64_t total = bytes[i];
    if (at > 0)
      for (; end < count && level(end) > at && end - i <= kGroupHeadings; ++end) total += bytes[end];
    bool group =
        at > 0 && end - i <= kGroupHeadings && total <= kGroupBytes && (end == count || level(end) <= at);
    if (!group) end = i + 1;
    for (uint32_t j = i; j < end; ++j) pages[j] = haspage(book, j) ? i : kNoPage;
    if (ends) (*ends)[i] = end;
    i = end;
  }
}

std::string language(int codepage, int country) {
  switch (codepage) {
    case 932:
    case 942:
    case 943:
      return "ja";
    case 949:
      return "ko";
    case 950:
      return "zh-Hant";
    case 1381:
    case 1386:
      return "zh-Hans";
    case 862:
      return "he";
    case 864:
      return "ar";
    case 869:
      return "el";
    case 874:
      return "th";
    case 857:
      return "tr";
    case 855:
    case 866:
      return "ru";
  }
  // OS/2's country codes, the telephone codes of the countries (2 is
  // French Canada, 3 Latin America); those of countries of several
  // languages (Belgium, Switzerland) tell none. The Western European
  // pages (437, 850, ...) are shared by many languages.
  static const std::map<int, const char*> countries = {
      {1, "en"},   {2, "fr-CA"}, {3, "es"},   {7, "ru"},   {27, "en"},  {30, "el"},  {31, "nl"},  {33, "fr"},
      {34, "es"},  {36, "hu"},   {38, "sr"},  {39, "it"},  {40, "ro"},  {42, "cs"},  {43, "de"},  {44, "en"},
      {45, "da"},  {46, "sv"},   {47, "no"},  {48, "pl"},  {49, "de"},  {52, "es"},  {54, "es"},  {55, "pt"},
      {61, "en"},  {64, "en"},   {81, "ja"},  {82, "ko"},  {86, "zh"},  {88, "zh"},  {90, "tr"},  {351, "pt"},
      {353, "en"}, {354, "is"},  {358, "fi"}, {359, "bg"}, {370, "lt"}, {371, "lv"}, {372, "et"}, {375, "be"},
      {380, "uk"}, {381, "sr"},  {385, "hr"}, {386, "sl"}, {420, "cs"}, {421, "sk"}, {886, "zh"}, {972, "he"},
  };
  auto known = countries.find(country);
  return known != countries.end() ? known->second : "";
}

bool righttoleft(int codepage) { return codepage == 862 || codepage == 864; }

void BookPages::prepare() {
  const ipf::Book& book = open->book;
  words.resize(book.words().size());
  for (size_t w = 0; w < words.size(); ++w) words[w] = open->text(book.words()[w].text, book.words()[w].size);
  uint32_t count = book.headcount();
  titles.resize(count);
  parents.assign(count, -1);
  std::vector<uint32_t> stack;  // the open headings, by level
  for (uint32_t i = 0; i < count; ++i) {
    ipf::HeadingEntry e = book.heading(i);
    std::string title = open->text(e.title, e.titlesize);
    if (title.find_first_not_of(' ') == std::string::npos)
      title = e.level() == 0 ? "(footnote)" : "(untitled)";
    titles[i] = std::to_string(i + 1) + "  " + title;
    unsigned level = e.level();
    if (level == 0) continue;
    while (!stack.empty() && book.level(stack.back()) >= level) stack.pop_back();
    if (!stack.empty()) parents[i] = stack.back();
    stack.push_back(i);
  }
  pagesof(book, pages, &ends);
  // The parent in the contents: the nearest heading above that has a place
  // there. Parents come before their children, whose parents are then
  // final.
  tree = parents;
  for (int64_t& p : tree)
    if (p >= 0 && !intree(book, uint32_t(p))) p = tree[size_t(p)];
  under = shownunder(book);
}

std::string BookPages::href(uint32_t i) const {
  if (i >= pages.size() || pages[i] == kNoPage) return contentsfile;
  std::string page = pagefile(pages[i]);
  return pages[i] == i ? page : page + "#h" + std::to_string(i + 1);
}

std::string BookPages::bare(uint32_t i) const {
  const size_t number = titles[i].find("  ");
  return number == std::string::npos ? titles[i] : titles[i].substr(number + 2);
}

bool BookPages::onpath(uint32_t p) const {
  for (uint32_t i = p; i < ends[p]; ++i)
    if (intree(open->book, i)) return true;
  return false;
}

void BookPages::release() {
  open.reset();
  std::vector<std::string>().swap(words);
  std::vector<std::string>().swap(titles);
  std::vector<int64_t>().swap(parents);
  std::vector<int64_t>().swap(tree);
  std::vector<int64_t>().swap(under);
  std::vector<uint32_t>().swap(ends);
}

std::string shownin(const BookPages& b, uint32_t where, const std::string& href) {
  return "<p class=\"shownin\">Shown in place in <a href=\"" + href + "\">" + htmlescape(b.title(where)) +
         "</a>.</p>\n";
}

std::string indexlists(const BookPages& b, const std::vector<IndexEntry>& entries) {
  if (entries.empty()) return "";
  auto entry = [&](const IndexEntry& e) {
    const std::string text = htmlescape(e.text);
    if (e.headings.size() == 1 && b.pages[e.headings[0]] != kNoPage)
      return "<a href=\"" + b.href(e.headings[0]) + "\">" + text + "</a>";
    std::string li = text;
    if (e.headings.empty()) return li;
    li += "<ul>";
    for (uint32_t h : e.headings)
      li += b.pages[h] != kNoPage ? "<li><a href=\"" + b.href(h) + "\">" + htmlescape(b.bare(h)) + "</a></li>"
                                  : "";
    return li + "</ul>";
  };
  std::string letters, body, last;
  size_t groups = 0;
  std::set<std::string> listed;
  for (size_t k = 0; k < entries.size(); ++k) {
    const IndexEntry& e = entries[k];
    if (e.level == 1) {
      const std::string letter = indexletter(e.key);
      if (letter != last) {
        if (groups) body += "</ul>\n";
        const std::string id = "l" + std::to_string(++groups);
        if (listed.insert(letter).second)
          letters += "<a href=\"#" + id + "\">" + htmlescape(letter) + "</a> ";
        body += "<h2 class=\"letter\" id=\"" + id + "\">" + htmlescape(letter) + "</h2>\n<ul class=\"ix\">\n";
        last = letter;
      }
    }
    body += "<li>" + entry(e);
    const bool subs = k + 1 < entries.size() && entries[k + 1].level == 2;
    if (e.level == 1 && subs)
      body += "<ul>\n";
    else
      body += "</li>\n";
    if (e.level == 2 && !(k + 1 < entries.size() && entries[k + 1].level == 2)) body += "</ul></li>\n";
  }
  body += "</ul>\n";
  return "<nav class=\"letters\">" + letters + "</nav>\n" + body;
}

}  // namespace ipfdoc
