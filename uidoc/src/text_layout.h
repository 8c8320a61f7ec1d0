#pragma once
// Text measurement and the inline formatting of text and inline boxes into
// lines: white space, text-transform, wrapping, alignment and justification.

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "uidoc/element.h"
#include "uidoc/font.h"

namespace uidoc {

// An element's text style, kept with the element until its values, the
// dp ratio or the font set change.
TextStyle text_style(const Element& e, float dp_ratio);
std::string apply_text_transform(std::string_view text, int transform);

// The widest line of `text` broken at forced breaks only (width infinite)
// or at every opportunity (width 0): the max- and min-content widths.
float widest_line(TextElement& text, const TextStyle& style, float width);

class InlineFlow {
 public:
  // The vectors a flow works in, kept from one flow to the next: a layout
  // run makes a flow for every run of inline content, and flows nest (an
  // inline block's contents flow while its line waits).
  struct Buffers;
  using BufferPool = std::vector<std::unique_ptr<Buffers>>;
  InlineFlow(float dp_ratio, const Element& block, float width, BufferPool& pool);
  ~InlineFlow();
  InlineFlow(const InlineFlow&) = delete;
  InlineFlow& operator=(const InlineFlow&) = delete;
  void add_text(TextElement* text);
  void add_break(Element* br);
  void add_box(Element* box, float outer_width, float outer_height);
  void open(Element* inline_element, float start);
  void close(Element* inline_element, float end);

  struct Placed {
    Element* element;
    float x = 0, y = 0, width = 0, height = 0;  // block coordinates; atomic boxes: the margin box origin
    bool atomic = false;
    bool empty = true;
  };
  struct Result {
    std::vector<Placed> boxes;  // parents before children
    std::uint64_t flow = 0;     // the flow's number, as its elements keep it
    float height = 0, first_baseline = 0;
    bool holds(const Element* e) const { return e->layout_memo_.flow == flow; }
  };
  // Valid while the flow lives.
  const Result& finish();

 private:
  enum class Kind { Word, Space, Break, Box, Open, Close };
  struct Atom {
    Kind kind;
    Element* element;
    std::uint32_t box = 0;  // the element's index in the boxes
    std::uint32_t start = 0, length = 0;  // a word's or space's range of its text's measured chars
    float width = 0, above = 0, below = 0;  // around the baseline, leading included
    float ascent = 0, descent = 0;          // the glyph area
    bool wraps = true, collapsible = true;
    // The word may break between its characters; a piece after such a
    // break may start a line.
    bool breaks_word = false, after_word_break = false;
  };
  struct Line {
    std::size_t begin, end;  // atoms
    bool forced = false, content = false;
  };
  std::size_t placed_index(Element* e, bool atomic);
  bool break_word(std::size_t index, float room);
  std::string_view chars_of(const Atom& word) const;
  float first_char_width(const Atom& word) const;

  float dp_;
  float width_;
  int align_;
  float strut_above_ = 0, strut_below_ = 0;
  BufferPool& pool_;
  std::unique_ptr<Buffers> buffers_;
  std::vector<Atom>& atoms_;
  Result& result_;

 public:
  struct Buffers {
    std::vector<Atom> atoms;
    std::vector<Line> lines;
    std::vector<bool> dropped;
    std::vector<std::uint32_t> open_stack;
    Result result;
  };
};

}  // namespace uidoc
