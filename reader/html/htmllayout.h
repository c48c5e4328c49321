// The faithful layout of a heading's text as HTML, from the document
// reader's events (reader/document.h) as the text layout has them, written
// as blocks that the browser wraps.
//
//   - A line or paragraph is a <div class="p">; a paragraph break leaves a
//     gap before the next. Its margin is set in character cells at the
//     start of the line (the right on a right-to-left page); when the
//     margin moves past the pen (definition-list columns, hanging indents),
//     the text so far becomes a column of that width and the block's
//     further lines hang at the new margin. A margin moved back after the
//     block's last text leaves its lines where they were. A right margin
//     narrows the blocks after it.
//   - Examples and unwrapped lines are <pre> (unwrapped lines in the text
//     font), keeping their line breaks and blanks; centred text is centred.
//   - Emphasis as <i>, <b>, <u>; a monospace font of the font table as
//     <code>; colours as classes (fg-red, bg-yellow, ...) on a <span>;
//     text the application shows on request in a <span class="hide">.
//   - Links as hyperlinks, through the targets the exporter resolves; the
//     heading of a link that opens by itself is shown in place, under its
//     title; a launch link is shown as its text. A picture inside a link
//     is the link.
//   - Pictures as <img>, placed left, right, centred or run in, their
//     `alt` the title of the heading they lead to or stand in.
//   - A window that the application draws as a note saying so.
//
// Every text byte is escaped: nothing from a book becomes markup.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "helpfile/book.h"
#include "helpfile/section.h"
#include "reader/document.h"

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
  // The <img> markup of the picture at `offset` from the image base with
  // `alt` (escaped), or a placeholder when it cannot be shown.
  std::function<std::string(uint32_t offset, const std::string& alt)> picture;
  // A link to heading i that opens it in place, over the page: the id of
  // the element that shows it, or empty for a link to its page. Optional.
  std::function<std::string(uint32_t heading)> popup;
  // Such a link is an e-book's footnote reference to the element (which
  // the reading system opens), not a button that opens a popover.
  bool noterefs = false;
};

class HtmlLayout : private DocSink {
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
  // The reader's events.
  void word(uint32_t word, bool known, bool space) override;
  void blanks(size_t n) override;
  void linebreak() override;
  void paragraph() override;
  void centre() override;
  void margin(Margin kind, size_t cells) override;
  void rightmargin(size_t cells) override;
  void block(Block kind, uint8_t align) override;
  void emphasis(uint8_t style) override;
  void font(uint8_t index) override;
  void colour(uint8_t which, uint8_t index) override;
  void linkstart(const Link& link) override;
  void linkend() override;
  void picture(const PicturePlace& p, const Link& around) override;
  void hidden(bool start) override;
  void appwindow(const std::string& object, const std::string& module) override;
  void openstart(uint32_t target) override;
  void openend(uint32_t target) override;
  void openskipped(uint32_t target) override;

  void reset();
  std::string titlelink(uint32_t target) const;
  void text(const std::string& html, size_t cells, bool space);
  void openblock();
  void closeblock();
  void setmargin(size_t m, bool newline);
  void endline();           // a line break inside a <pre>, a new block elsewhere
  bool sameinline() const;  // the open inline tags are the ones wanted
  void syncinline();
  void closeinline();

  DocReader reader_;
  const HtmlTargets& targets_;
  std::vector<std::string> html_;  // each word escaped
  std::vector<uint32_t> cells_;    // its width in cells
  std::vector<bool> monofont_;     // font i of the font table is monospace
  std::string* out_ = nullptr;
  std::function<void(std::string& out)> spill_;
  uint32_t heading_ = 0;  // the one laid out

  // The block being written.
  std::string block_;
  bool open_ = false;
  size_t first_ = 0;     // the margin of its first line
  size_t hang_ = 0;      // of its other lines
  size_t nexthang_ = 0;  // the margin its lines take once more text comes
  size_t column_ = 0;    // the pen, in cells from the left edge
  bool gap_ = false;     // a paragraph break came before it
  bool centre_ = false;

  // The state the text is in, which a heading opened in place starts
  // afresh and gives back.
  enum class Pre { None, Lines, Example };
  struct State {
    size_t margin = 0;
    size_t right = 0;  // the right margin
    Pre pre = Pre::None;
    uint8_t align = 0;
    uint8_t style = 0;  // emphasis: 1 italic, 2 bold, 4 underline
    bool mono = false;
    uint8_t fg = 0, bg = 0, emcolour = 0;  // colour indexes, 0 the default
    bool hide = false;
    std::string href;                 // the link being read, "" outside links
    std::string popup;                // the id of what it opens in place, if it does
    uint32_t linktitle = UINT32_MAX;  // the heading it leads to
    std::string linknote;             // shown after the link's text ends
  };
  State s_;
  std::vector<State> opened_;
  bool pendingspace_ = false;
  // What the open inline tags say.
  uint8_t openstyle_ = 0;
  bool openmono_ = false;  // a <code> is open
  std::string openhref_;
  std::string openpopup_;
  std::string openspan_;  // the classes of an open <span>
};

}  // namespace ipfdoc
