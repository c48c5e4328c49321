// The faithful layout of a heading's text as HTML: the same reading of the
// layout escapes as the text layout (layout.h), written as blocks that the
// browser wraps.
//
//   - A line or paragraph is a <div class="p">; a paragraph break leaves a
//     gap before the next. Its margin is set in character cells at the
//     start of the line (the right on a right-to-left page); when the
//     margin moves past the pen (definition-list columns, hanging indents),
//     the text so far becomes a column of that width and the block's
//     further lines hang at the new margin. A margin moved back after the
//     block's last text leaves its lines where they were.
//   - Examples and unwrapped lines are <pre> (unwrapped lines in the text
//     font), keeping their line breaks and blanks; centred text is centred.
//   - Emphasis (0x04) as <i>, <b>, <u>; a monospace font of the font table
//     (0x19) as <code>.
//   - Links as hyperlinks, through the targets the exporter resolves; the
//     heading of a link that opens by itself is shown in place, under its
//     title; a launch link is shown as its text.
//   - Pictures as <img>, placed left, right, centred or inline.
//
// Every text byte is escaped: nothing from a book becomes markup.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "helpfile/book.h"
#include "helpfile/section.h"

namespace ipfdoc {

// "&", "<", ">", quotes escaped, and control characters (other than tab
// and LF) dropped, so the text is safe in content and in attribute values.
std::string htmlescape(const std::string& utf8);

// What the exporter resolves for the layout.
struct HtmlTargets {
  // The address of heading i of this book, empty when there is none.
  std::function<std::string(uint32_t heading)> heading;
  // The title of heading i of this book, UTF-8.
  std::function<std::string(uint32_t heading)> title;
  // A link into another book: the index in the external-book table and
  // the stored id. Sets `href`, or leaves it empty and sets `name` to the
  // other book's name.
  std::function<void(uint8_t book, const std::string& id, std::string& href, std::string& name)> external;
  // The <img> markup of the picture at `offset` from the image base, or a
  // placeholder when it cannot be shown.
  std::function<std::string(uint32_t offset)> picture;
};

class HtmlLayout {
 public:
  // `words` holds the UTF-8 of every dictionary word.
  HtmlLayout(const ipf::Book& book, const std::vector<std::string>& words, const HtmlTargets& targets);

  // Appends the HTML of heading i's sections to `out`.
  void heading(uint32_t i, std::string& out);

  // As the text layout does (Layout::onspill): whenever `out` has grown
  // past kSpillAt, `spill` is called with it, between blocks, to take what
  // it can write.
  static constexpr size_t kSpillAt = size_t(1) << 20;
  void onspill(std::function<void(std::string& out)> spill) { spill_ = std::move(spill); }

 private:
  void reset();
  void sections(uint32_t i);
  void autolink(uint32_t target);
  void section(ipf::SectionReader& r);
  void escape(const ipf::Token& t);
  void link(const ipf::Token& t);
  void text(const std::string& html, size_t cells);
  void space(size_t n);
  void openblock();
  void closeblock();
  void setmargin(size_t m, bool newline);
  void endline();           // a line break inside a <pre>, a new block elsewhere
  bool sameinline() const;  // the open inline tags are the ones wanted
  void syncinline();
  void closeinline();
  size_t margin(uint8_t stored) const;

  const ipf::Book& book_;
  const HtmlTargets& targets_;
  std::vector<std::string> html_;  // each word escaped
  std::vector<uint32_t> cells_;    // its width in cells
  std::vector<bool> monofont_;     // font i of the font table is monospace
  std::string* out_ = nullptr;
  std::function<void(std::string& out)> spill_;

  // The block being written.
  std::string block_;
  bool open_ = false;
  size_t first_ = 0;     // the margin of its first line
  size_t hang_ = 0;      // of its other lines
  size_t nexthang_ = 0;  // the margin its lines take once more text comes
  size_t column_ = 0;    // the pen, in cells from the left edge
  bool gap_ = false;     // a paragraph break came before it
  bool centre_ = false;

  // The state the text is in.
  size_t margin_ = 0;
  bool spacing_ = true;
  bool pendingspace_ = false;
  enum class Pre { None, Lines, Example } pre_ = Pre::None;
  uint8_t align_ = 0;
  uint8_t style_ = 0;  // emphasis: 1 italic, 2 bold, 4 underline
  bool mono_ = false;
  std::string href_;      // the link being read, "" outside links
  std::string linknote_;  // shown after the link's text ends
  // What the open inline tags say.
  uint8_t openstyle_ = 0;
  bool openmono_ = false;  // a <code> is open
  std::string openhref_;
  std::vector<uint32_t> shown_;  // the headings shown so far in this one
  size_t depth_ = 0;             // links that open by themselves being shown
};

}  // namespace ipfdoc
