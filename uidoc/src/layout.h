#pragma once
// Layout of a document: boxes for every element from its computed values.

#include <optional>

#include "uidoc/document.h"
#include "uidoc/render.h"

namespace uidoc {

class TreePrefetch;

class LayoutEngine {
 public:
  // Lays out a document in a window of the given size when anything in it
  // (or the font set) changed, then places the boxes in context pixels;
  // true when it ran. A box given the containing block and size of its
  // last layout, with nothing changed below it, keeps that layout.
  static bool layout_document(Document& document, float width, float height);
  // Recomputes the context-pixel boxes below `element` (after a scroll).
  static void place_subtree(Element& element);

 private:
  static void clear_dirty(Element& element, std::uint64_t run);
  // Sets the boxes below and at `element` from its origin; in layout run
  // `run` (0: none) boxes that kept their layout and place stay. `ahead`
  // (null: none) fetches the subtrees the walk reaches next.
  static void place(Element& element, float origin_x, float origin_y, std::uint64_t run, TreePrefetch* ahead);
};

// An element's transform about the centre of its border box, in context
// pixels; and a point mapped back through a 2-D transform (false when it
// cannot be inverted).
Matrix4 element_transform(const Transform& transform, const Box& box, float dp_ratio);
bool invert_affine(const Matrix4& m, float& x, float& y);

// Resolves a length property against a percentage base (<0: none); null
// for auto, none and percentages without a base. Inline: layout calls it
// for every edge of every box, and an out-of-line optional goes through
// memory on each call.
// The same from a value's unit and number (`Property::get_float`).
inline std::optional<float> resolve_length(Unit unit, float number, float percent_base, float dp_ratio) {
  switch (unit) {
    case Unit::Px:
    case Unit::Number: return number;
    case Unit::Dp: return number * dp_ratio;
    case Unit::Percent:
      if (percent_base < 0) return std::nullopt;
      return number * percent_base / 100.0f;
    default: return std::nullopt;
  }
}
inline std::optional<float> resolve_length(const Property& p, float percent_base, float dp_ratio) {
  switch (p.unit) {
    case Unit::Px:
    case Unit::Number:
    case Unit::Dp:
    case Unit::Percent: return resolve_length(p.unit, p.get_float(), percent_base, dp_ratio);
    default: return std::nullopt;
  }
}

}  // namespace uidoc
