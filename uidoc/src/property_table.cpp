/*
 * Describes each property in one table row: the kinds of value it accepts, its keywords, its
 * initial value, and whether it inherits and affects layout. The lookups below translate between
 * ids, names, keyword words and stored integers by reading that table and the name list beside it.
 * The table, the name map and the two id sets are built once on first use and only read
 * afterwards. Rows are placed by id, so the order of the definitions in build does not matter,
 * while the order of words in a keyword list does.
 */
#include "property_table.h"

#include <array>
#include <unordered_map>

namespace uidoc {
namespace detail {
namespace {

using K = std::string_view;
// A keyword is stored as its position in its list, so "block" in kDisplay is 1. Reordering a list
// or inserting a word in the middle changes the meaning of stored values and of the keyword
// constants used with them; font weights are the exception.
constexpr K kAuto[] = {"auto"};
constexpr K kNone[] = {"none"};
constexpr K kNormal[] = {"normal"};
constexpr K kDisplay[] = {"none", "block", "inline", "inline-block", "flow-root", "flex", "inline-flex", "table",
                          "inline-table", "table-row", "table-row-group", "table-column", "table-column-group",
                          "table-cell"};
constexpr K kPosition[] = {"static", "relative", "absolute", "fixed"};
constexpr K kBoxSizing[] = {"content-box", "border-box"};
constexpr K kOverflow[] = {"visible", "hidden", "auto", "scroll"};
constexpr K kVisibility[] = {"visible", "hidden"};
constexpr K kFontStyle[] = {"normal", "italic"};
constexpr K kFontWeight[] = {"normal", "bold"};  // values 400 and 700
constexpr K kTextAlign[] = {"left", "right", "center", "justify"};
constexpr K kTextTransform[] = {"none", "capitalize", "uppercase", "lowercase"};
constexpr K kWhiteSpace[] = {"normal", "pre", "nowrap", "pre-wrap", "pre-line"};
constexpr K kOverflowWrap[] = {"normal", "break-word"};
constexpr K kDrag[] = {"none", "drag", "drag-drop", "block", "clone"};
// Shared by TabIndex, Focus and PointerEvents, so 0 and 1 mean the same for all three.
constexpr K kToggle[] = {"none", "auto"};
constexpr K kNav[] = {"none", "auto", "horizontal", "vertical"};
constexpr K kFlexDirection[] = {"row", "row-reverse", "column", "column-reverse"};
constexpr K kFlexWrap[] = {"nowrap", "wrap", "wrap-reverse"};
constexpr K kAlignItems[] = {"flex-start", "flex-end", "center", "baseline", "stretch"};
// The leading "auto" shifts the rest by one against kAlignItems: "stretch" is 4 there and 5 here,
// so an index cannot be carried from one property to the other unchanged.
constexpr K kAlignSelf[] = {"auto", "flex-start", "flex-end", "center", "baseline", "stretch"};
// The first six words match kJustify, so those indices agree between the two; "stretch" exists
// only here, as 6.
constexpr K kAlignContent[] = {"flex-start", "flex-end", "center", "space-between", "space-around", "space-evenly",
                               "stretch"};
constexpr K kJustify[] = {"flex-start", "flex-end", "center", "space-between", "space-around", "space-evenly"};

Property px(float v) { return Property(v, Unit::Px); }
Property number(float v) { return Property(v, Unit::Number); }
Property kw(int i) { return Property::keyword(i); }
Property rgba(std::uint8_t r, std::uint8_t g, std::uint8_t b, std::uint8_t a) { return Property::colour({r, g, b, a}); }

constexpr unsigned L = AcceptLength, KW = AcceptKeyword, N = AcceptNumber, C = AcceptColour, S = AcceptString;

// The array starts out value-initialised, so a property given no row here would accept nothing and
// have an empty name. A new property id needs a definition below.
std::array<PropertyDefinition, property_count> build() {
  std::array<PropertyDefinition, property_count> t{};
  auto def = [&](PropertyId id, unsigned accept, std::span<const K> keywords, Property initial, bool inherited,
                 bool layout) {
    t[index_of(id)] = {property_name(id), accept, keywords, std::move(initial), inherited, layout};
  };
  using P = PropertyId;
  // Margins take "auto" as well as lengths but start at 0px, unlike the offsets and sizes further
  // down, which start at the keyword.
  for (P id : {P::MarginTop, P::MarginRight, P::MarginBottom, P::MarginLeft})
    def(id, L | KW, kAuto, px(0), false, true);
  for (P id : {P::PaddingTop, P::PaddingRight, P::PaddingBottom, P::PaddingLeft, P::BorderTopWidth,
               P::BorderRightWidth, P::BorderBottomWidth, P::BorderLeftWidth, P::RowGap,
               P::ColumnGap})
    def(id, L, {}, px(0), false, true);
  // Colours and radii leave the size of boxes alone, so the last flag is false here and true for
  // the border widths above.
  for (P id : {P::BorderTopColor, P::BorderRightColor, P::BorderBottomColor, P::BorderLeftColor})
    def(id, C, {}, rgba(0, 0, 0, 255), false, false);
  for (P id : {P::BorderTopLeftRadius, P::BorderTopRightRadius, P::BorderBottomRightRadius, P::BorderBottomLeftRadius})
    def(id, L, {}, px(0), false, false);
  def(P::Display, KW, kDisplay, kw(keyword::DisplayInline), false, true);
  def(P::Position, KW, kPosition, kw(keyword::PositionStatic), false, true);
  // Index 0 is "auto", a keyword and not a length, so a value left unset can be told from an
  // explicit 0px.
  for (P id : {P::Top, P::Right, P::Bottom, P::Left, P::Width, P::Height, P::FlexBasis})
    def(id, L | KW, kAuto, kw(0), false, true);
  // auto: zero, but for flex items, whose minimum is their content's.
  for (P id : {P::MinWidth, P::MinHeight}) def(id, L | KW, kAuto, kw(0), false, true);
  def(P::ZIndex, N | KW, kAuto, kw(0), false, false);
  // Index 0 is "none" in this list, where the minimum sizes have "auto" at the same index.
  def(P::MaxWidth, L | KW, kNone, kw(0), false, true);
  def(P::MaxHeight, L | KW, kNone, kw(0), false, true);
  def(P::BoxSizing, KW, kBoxSizing, kw(keyword::ContentBox), false, true);
  def(P::OverflowX, KW, kOverflow, kw(0), false, true);
  def(P::OverflowY, KW, kOverflow, kw(0), false, true);
  def(P::Visibility, KW, kVisibility, kw(0), true, false);
  def(P::Opacity, N, {}, number(1), false, false);
  def(P::BackgroundColor, C, {}, rgba(0, 0, 0, 0), false, false);
  def(P::Color, C, {}, rgba(255, 255, 255, 255), true, false);
  def(P::ImageColor, C, {}, rgba(255, 255, 255, 255), false, false);
  def(P::FontFamily, S, {}, Property::string(""), true, true);
  def(P::FontStyle, KW, kFontStyle, kw(0), true, true);
  // AcceptWeight admits numbers that are kept with the keyword unit, so the stored integer is the
  // weight itself and not a list position.
  def(P::FontWeight, KW | AcceptWeight, kFontWeight, kw(keyword::FontWeightNormal), true, true);
  def(P::FontSize, L | N, {}, px(12), true, true);
  def(P::LetterSpacing, L | KW, kNormal, kw(0), true, true);
  def(P::LineHeight, L | N, {}, number(1.2f), true, true);
  def(P::TextAlign, KW, kTextAlign, kw(0), true, true);
  def(P::TextTransform, KW, kTextTransform, kw(0), true, true);
  def(P::WhiteSpace, KW, kWhiteSpace, kw(0), true, true);
  def(P::OverflowWrap, KW, kOverflowWrap, kw(0), true, true);
  def(P::Cursor, S, {}, Property::string(""), true, false);
  def(P::Drag, KW, kDrag, kw(keyword::DragNone), false, false);
  def(P::TabIndex, KW, kToggle, kw(keyword::None), false, false);
  def(P::Focus, KW, kToggle, kw(keyword::Auto), true, false);
  def(P::PointerEvents, KW, kToggle, kw(keyword::Auto), true, false);
  for (P id : {P::NavUp, P::NavRight, P::NavDown, P::NavLeft}) def(id, KW | S, kNav, kw(keyword::NavNone), false, false);
  // Unset transforms and decorators are the keyword "none", for which get_transform and
  // get_decorators return null.
  def(P::Transform, KW | AcceptTransform, kNone, kw(0), false, false);
  def(P::Decorator, KW | AcceptDecorator, kNone, kw(0), false, false);
  def(P::FlexDirection, KW, kFlexDirection, kw(0), false, true);
  def(P::FlexWrap, KW, kFlexWrap, kw(0), false, true);
  def(P::FlexGrow, N, {}, number(0), false, true);
  def(P::FlexShrink, N, {}, number(1), false, true);
  // Index 4 is "stretch" in kAlignItems. AlignSelf starts at 0, "auto", and AlignContent at 6, its
  // own "stretch".
  def(P::AlignItems, KW, kAlignItems, kw(4), false, true);
  def(P::AlignSelf, KW, kAlignSelf, kw(0), false, true);
  def(P::AlignContent, KW, kAlignContent, kw(6), false, true);
  def(P::JustifyContent, KW, kJustify, kw(0), false, true);
  return t;
}

// A local static is built on the first call, so code that runs during static initialisation
// elsewhere can use the table without depending on the order of source files.
const std::array<PropertyDefinition, property_count>& table() {
  static const auto t = build();
  return t;
}

// Indexed by property id, so the macro has to list the names in id order. The literals have static
// storage, which keeps views of them valid for the whole run.
constexpr std::string_view kNames[] = {
#define UIDOC_NAME(name, text) text,
    UIDOC_PROPERTY_IDS(UIDOC_NAME)
#undef UIDOC_NAME
};

}  // namespace

// Does no range check, unlike property_name: the id must be below property_count.
const PropertyDefinition& definition(PropertyId id) { return table()[index_of(id)]; }

}  // namespace detail

std::string_view property_name(PropertyId id) {
  return index_of(id) < property_count ? detail::kNames[index_of(id)] : std::string_view{};
}

// The keys are views into kNames, so no text is copied. The match is exact, including case, and an
// unknown name gives nullopt.
std::optional<PropertyId> property_id(std::string_view name) {
  static const auto map = [] {
    std::unordered_map<std::string_view, PropertyId> m;
    for (std::size_t i = 0; i < property_count; ++i) m.emplace(detail::kNames[i], static_cast<PropertyId>(i));
    return m;
  }();
  auto it = map.find(name);
  if (it == map.end()) return std::nullopt;
  return it->second;
}

std::span<const std::string_view> property_keywords(PropertyId id) { return detail::definition(id).keywords; }

// Returns the integer to store for a word: "hidden" for Visibility gives 1, while "bold" for
// FontWeight gives 700. A property without a keyword list gives nullopt for every word.
std::optional<int> keyword_index(PropertyId id, std::string_view word) {
  auto list = property_keywords(id);
  for (std::size_t i = 0; i < list.size(); ++i)
    if (list[i] == word) {
      if (id == PropertyId::FontWeight) return i == 0 ? keyword::FontWeightNormal : keyword::FontWeightBold;
      return static_cast<int>(i);
    }
  return std::nullopt;
}

// The reverse of keyword_index. A weight between the two named ones, such as 550, has no word and
// gives an empty view, as does an index outside the list.
std::string_view keyword_name(PropertyId id, int index) {
  if (id == PropertyId::FontWeight) {
    if (index == keyword::FontWeightNormal) return "normal";
    if (index == keyword::FontWeightBold) return "bold";
    return {};
  }
  auto list = property_keywords(id);
  // The sign is tested first because a negative index would turn into a huge value in the cast.
  if (index < 0 || static_cast<std::size_t>(index) >= list.size()) return {};
  return list[index];
}

const Property& property_default(PropertyId id) { return detail::definition(id).initial; }

// Collects the inherited flags into a set with one bit per id, so that whole groups of properties
// can be tested at once.
const PropertyIdSet& inherited_properties() {
  static const PropertyIdSet set = [] {
    PropertyIdSet s;
    for (std::size_t i = 0; i < property_count; ++i) s[i] = detail::definition(static_cast<PropertyId>(i)).inherited;
    return s;
  }();
  return set;
}

// Built like the inherited set, from the layout flags, so the definitions in build stay the one
// place to edit.
const PropertyIdSet& layout_properties() {
  static const PropertyIdSet set = [] {
    PropertyIdSet s;
    for (std::size_t i = 0; i < property_count; ++i) s[i] = detail::definition(static_cast<PropertyId>(i)).layout;
    return s;
  }();
  return set;
}

}  // namespace uidoc
