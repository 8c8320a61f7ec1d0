#pragma once
// Text measurement and the inline formatting of text and inline boxes into
// lines: white space, text-transform, wrapping, alignment and justification.

#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "uidoc/element.h"
#include "uidoc/font.h"

namespace uidoc {

// An element's text style, kept with the element until its values, the
// dp ratio or the font set change.
TextStyle text_style(const Element& e, float dp_ratio);
std::string apply_text_transform(std::string_view text, int transform);

// Line widths of `text` broken at forced breaks only (width infinite) or
// at every opportunity (width 0): the max- and min-content widths.
std::vector<float> split_text(const TextElement& text, const TextStyle& style, float width);

class InlineFlow {
 public:
  InlineFlow(float dp_ratio, const Element& block, float width);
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
    std::unordered_map<Element*, std::size_t> index;
    float height = 0, first_baseline = 0;
  };
  Result finish();

 private:
  enum class Kind { Word, Space, Break, Box, Open, Close };
  struct Atom {
    Kind kind;
    Element* element;
    std::string text;
    float width = 0, above = 0, below = 0;  // around the baseline, leading included
    float ascent = 0, descent = 0;          // the glyph area
    bool wraps = true, collapsible = true;
  };
  std::size_t placed_index(Element* e, bool atomic);

  float dp_;
  float width_;
  int align_;
  float strut_above_ = 0, strut_below_ = 0;
  std::vector<Atom> atoms_;
  Result result_;
};

}  // namespace uidoc
