#pragma once
// The property set of the document layer: identifiers, names, keyword
// lists, defaults and inheritance. Keyword indices are fixed: code stores a
// keyword as its index in the property's list.

#include <bitset>
#include <cstdint>
#include <optional>
#include <span>
#include <string_view>

#include "uidoc/property.h"

namespace uidoc {

#define UIDOC_PROPERTY_IDS(X) \
  X(MarginTop, "margin-top") X(MarginRight, "margin-right") X(MarginBottom, "margin-bottom") X(MarginLeft, "margin-left") \
  X(PaddingTop, "padding-top") X(PaddingRight, "padding-right") X(PaddingBottom, "padding-bottom") X(PaddingLeft, "padding-left") \
  X(BorderTopWidth, "border-top-width") X(BorderRightWidth, "border-right-width") \
  X(BorderBottomWidth, "border-bottom-width") X(BorderLeftWidth, "border-left-width") \
  X(BorderTopColor, "border-top-color") X(BorderRightColor, "border-right-color") \
  X(BorderBottomColor, "border-bottom-color") X(BorderLeftColor, "border-left-color") \
  X(BorderTopLeftRadius, "border-top-left-radius") X(BorderTopRightRadius, "border-top-right-radius") \
  X(BorderBottomRightRadius, "border-bottom-right-radius") X(BorderBottomLeftRadius, "border-bottom-left-radius") \
  X(Display, "display") X(Position, "position") \
  X(Top, "top") X(Right, "right") X(Bottom, "bottom") X(Left, "left") \
  X(ZIndex, "z-index") \
  X(Width, "width") X(MinWidth, "min-width") X(MaxWidth, "max-width") \
  X(Height, "height") X(MinHeight, "min-height") X(MaxHeight, "max-height") \
  X(BoxSizing, "box-sizing") \
  X(OverflowX, "overflow-x") X(OverflowY, "overflow-y") \
  X(Visibility, "visibility") X(Opacity, "opacity") \
  X(BackgroundColor, "background-color") X(Color, "color") X(ImageColor, "image-color") \
  X(FontFamily, "font-family") X(FontStyle, "font-style") X(FontWeight, "font-weight") X(FontSize, "font-size") \
  X(LetterSpacing, "letter-spacing") X(LineHeight, "line-height") \
  X(TextAlign, "text-align") X(TextTransform, "text-transform") X(WhiteSpace, "white-space") \
  X(OverflowWrap, "overflow-wrap") \
  X(Cursor, "cursor") X(Drag, "drag") X(TabIndex, "tab-index") X(Focus, "focus") X(PointerEvents, "pointer-events") \
  X(NavUp, "nav-up") X(NavRight, "nav-right") X(NavDown, "nav-down") X(NavLeft, "nav-left") \
  X(Transform, "transform") X(Decorator, "decorator") \
  X(FlexDirection, "flex-direction") X(FlexWrap, "flex-wrap") X(FlexGrow, "flex-grow") X(FlexShrink, "flex-shrink") \
  X(FlexBasis, "flex-basis") X(AlignItems, "align-items") X(AlignSelf, "align-self") X(AlignContent, "align-content") \
  X(JustifyContent, "justify-content") X(RowGap, "row-gap") X(ColumnGap, "column-gap")

enum class PropertyId : std::uint8_t {
#define UIDOC_ENUM(name, text) name,
  UIDOC_PROPERTY_IDS(UIDOC_ENUM)
#undef UIDOC_ENUM
  Count
};
constexpr std::size_t property_count = static_cast<std::size_t>(PropertyId::Count);
using PropertyIdSet = std::bitset<property_count>;

inline std::size_t index_of(PropertyId id) { return static_cast<std::size_t>(id); }

// Name lookups; unknown names give nullopt.
std::optional<PropertyId> property_id(std::string_view name);
std::string_view property_name(PropertyId id);

// Keyword list of a property, in index order (empty for properties that
// take no keyword). Font weight stores the keyword's number (400, 700) or
// any weight as its value rather than a list index.
std::span<const std::string_view> property_keywords(PropertyId id);
std::optional<int> keyword_index(PropertyId id, std::string_view keyword);
std::string_view keyword_name(PropertyId id, int index);

// The value an element has when no rule and no ancestor gives one.
const Property& property_default(PropertyId id);
// Text properties, visibility, focus and the pointer settings pass from
// parent to child when the child sets nothing.
const PropertyIdSet& inherited_properties();
// Changing this property can move or resize boxes (layout must run again);
// the others only change how boxes are drawn or interact.
const PropertyIdSet& layout_properties();

// Keyword indices the typed code of the UI uses by name.
namespace keyword {
enum Display : int { DisplayNone, DisplayBlock, DisplayInline, DisplayInlineBlock, DisplayFlowRoot, DisplayFlex,
                     DisplayInlineFlex, DisplayTable, DisplayInlineTable, DisplayTableRow, DisplayTableRowGroup,
                     DisplayTableColumn, DisplayTableColumnGroup, DisplayTableCell };
enum Position : int { PositionStatic, PositionRelative, PositionAbsolute, PositionFixed };
enum FlexDirection : int { FlexRow, FlexRowReverse, FlexColumn, FlexColumnReverse };
enum Overflow : int { OverflowVisible, OverflowHidden, OverflowAuto, OverflowScroll };
enum Visibility : int { VisibilityVisible, VisibilityHidden };
enum Toggle : int { None, Auto };  // focus, tab-index, pointer-events
enum Nav : int { NavNone, NavAuto, NavHorizontal, NavVertical };
enum Drag : int { DragNone, DragDrag, DragDragDrop, DragBlock, DragClone };
enum BoxSizing : int { ContentBox, BorderBox };
constexpr int FontWeightNormal = 400, FontWeightBold = 700;
}  // namespace keyword

}  // namespace uidoc
