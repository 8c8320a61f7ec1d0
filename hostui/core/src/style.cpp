/*
 * Turns typed style settings such as lengths, colours, enum values and transforms into the
 * document library's properties, and keeps them in a map with one value per property. Setters end
 * in set_property, mostly by way of set_length, set_colour or set_keyword, which choose the stored
 * form. Enum values usually pass through a KeywordRule first, which yields a keyword index, a
 * fallback index or nothing; with nothing, the property keeps its old value. Shorthands such as
 * set_margin write the properties of the single sides, so for each side the latest call wins.
 * Getters read the same map and supply a default when a property is absent.
 */
#include "hostui/style.h"

#include <array>
#include <memory>
#include <span>

#include "hostui/element.h"

namespace hostui {

namespace {

using P = uidoc::PropertyId;
namespace keyword = uidoc::keyword;

// A marker for the fallback field, not a keyword index: index_of turns it into an empty optional.
constexpr int unchanged = -1;

// How an enum maps onto its property's keyword list: the keyword index of
// each enum value, and what a value outside the enum stores (a keyword index,
// or `unchanged`).
struct KeywordRule {
    // Position is the enum value, content is the keyword index. The span doesn't own its table, so
    // the table must outlive the rule; the ones below are namespace-scope constants.
    std::span<const int> indices;
    int fallback;

    // Negative and too large values both take the fallback. Value 6 under justify_content_rule,
    // which has six entries, gives 0; value 3 under flex_wrap_rule, which has three entries and
    // `unchanged`, gives an empty optional.
    std::optional<int> index_of(int value) const {
        if (value >= 0 && static_cast<std::size_t>(value) < indices.size()) {
            return indices[static_cast<std::size_t>(value)];
        }
        return fallback == unchanged ? std::nullopt : std::optional<int>(fallback);
    }
};

// Builds the table for an enum whose values run in the same order as the keyword list:
// in_order<3>() is {0, 1, 2}. N is also the accepted range, so an enumerator added at the end
// takes the rule's fallback until N grows with it.
template <std::size_t N>
constexpr std::array<int, N> in_order() {
    std::array<int, N> indices{};
    for (std::size_t i = 0; i < N; ++i) {
        indices[i] = static_cast<int>(i);
    }
    return indices;
}

constexpr auto identity2 = in_order<2>();
constexpr auto identity3 = in_order<3>();
constexpr auto identity4 = in_order<4>();
constexpr auto identity5 = in_order<5>();
constexpr auto identity6 = in_order<6>();
constexpr auto identity14 = in_order<14>();
// The list orders are "static, relative, absolute, fixed" and
// "row, row-reverse, column, column-reverse".
constexpr std::array<int, 2> position_indices = {keyword::PositionAbsolute, keyword::PositionRelative};
// The enum puts both plain directions before the reversed ones, while the keyword list alternates
// them. Values 0, 1, 2, 3 therefore become keywords 0, 2, 1, 3, and an identity table would swap
// column with row-reverse.
constexpr std::array<int, 4> flex_direction_indices = {keyword::FlexRow, keyword::FlexColumn, keyword::FlexRowReverse,
                                                      keyword::FlexColumnReverse};

// The fallback must stay a real keyword: set_display dereferences the result without testing it.
constexpr KeywordRule display_rule{identity14, keyword::DisplayBlock};
// Two entries, so a value of 2 or more yields nothing and set_position leaves the property as it
// was.
constexpr KeywordRule position_rule{position_indices, unchanged};
constexpr KeywordRule flex_direction_rule{flex_direction_indices, unchanged};
constexpr KeywordRule flex_wrap_rule{identity3, unchanged};
// A fallback of 0 means that a value outside the enum overwrites the property with the first
// keyword of its list, unlike the `unchanged` rules, which keep what was there.
constexpr KeywordRule align_items_rule{identity5, 0};
constexpr KeywordRule justify_content_rule{identity6, 0};
constexpr KeywordRule overflow_rule{identity4, 0};
constexpr KeywordRule visibility_rule{identity2, unchanged};
constexpr KeywordRule pointer_events_rule{identity2, unchanged};
constexpr KeywordRule tab_index_rule{identity2, 0};
constexpr KeywordRule text_align_rule{identity4, 0};
constexpr KeywordRule text_transform_rule{identity4, 0};
constexpr KeywordRule white_space_rule{identity5, 0};
constexpr KeywordRule overflow_wrap_rule{identity2, 0};
constexpr KeywordRule font_style_rule{identity2, unchanged};
constexpr KeywordRule drag_rule{identity5, 0};

// The cast to int lets enums of different types share one index_of.
template <class Enum>
std::optional<int> keyword_for(const KeywordRule& rule, Enum value) {
    return rule.index_of(static_cast<int>(value));
}

// The switch names each unit it accepts; a value outside them falls through to Unit::None instead
// of being passed on as a number.
uidoc::Unit library_unit(Unit unit) {
    switch (unit) {
    case Unit::Px:
        return uidoc::Unit::Px;
    case Unit::Dp:
        return uidoc::Unit::Dp;
    case Unit::Percent:
        return uidoc::Unit::Percent;
    }
    return uidoc::Unit::None;
}

// A theme colour with its alpha rule; nothing for a colour outside the table.
std::optional<Color> theme_colour(ThemeColor color, int alpha) {
    // Tested before the lookup, so get_theme_color_with_alpha is called only with a colour that is
    // in the table.
    if (!is_theme_color(color)) {
        return std::nullopt;
    }
    return get_theme_color_with_alpha(color, alpha);
}

// Shared by set_margin and set_margin_auto, so both cover the same four sides.
constexpr std::array<P, 4> margins = {P::MarginTop, P::MarginRight, P::MarginBottom, P::MarginLeft};

} // namespace

// The table is indexed by the enum's value: 0 up, 1 right, 2 down, 3 left. Reordering the enum
// means reordering the table. An empty result makes the set_nav functions below do nothing.
std::optional<uidoc::PropertyId> nav_direction_to_property(NavDirection direction) {
    static constexpr std::array<P, 4> properties = {P::NavUp, P::NavRight, P::NavDown, P::NavLeft};
    // As an unsigned number a negative value becomes very large, so the single comparison below
    // rejects both ends of the range.
    const auto index = static_cast<std::uint32_t>(direction);
    if (index >= properties.size()) {
        return std::nullopt;
    }
    return properties[index];
}

// The way back from set_display's keyword index. Indices 0 and 2 to 13 are cast directly, since
// display_rule maps those values onto themselves; index 1 and anything outside 0 to 13 come back
// as Block.
Display from_rml_display(int keyword_index) {
    if (keyword_index == 0 || (keyword_index >= 2 && keyword_index <= 13)) {
        return static_cast<Display>(keyword_index);
    }
    return Display::Block;
}

Style::Style(ResourceId id) : resource_id(id) {}

Style::~Style() = default;

// Replaces an earlier value whatever its form. set_width(100, Unit::Px) followed by
// set_width_auto() leaves only keyword 0 under Width.
void Style::set_property(uidoc::PropertyId id, const uidoc::Property& value) {
    property_map[id] = value;
}

// Removes the entry instead of storing a default, so a getter afterwards answers as if the
// property had not been set. Clearing an absent property changes nothing.
void Style::clear_property(uidoc::PropertyId id) {
    property_map.erase(id);
}

void Style::set_nav_auto(NavDirection direction) {
    if (auto id = nav_direction_to_property(direction)) {
        set_keyword(*id, keyword::NavAuto);
    }
}

void Style::set_nav_none(NavDirection direction) {
    if (auto id = nav_direction_to_property(direction)) {
        set_keyword(*id, keyword::NavNone);
    }
}

// The target is recorded as text, its id behind a '#', and not as a pointer. An element with the
// id "ok" is stored as "#ok"; a later change of that id doesn't reach this style.
void Style::set_nav(NavDirection direction, Element& target) {
    if (auto id = nav_direction_to_property(direction)) {
        set_property(*id, uidoc::Property::string("#" + target.get_id()));
    }
}

// The text is stored as given. Unlike set_nav, no '#' is added, so the caller supplies the
// complete string.
void Style::set_nav_manual(NavDirection direction, const std::string& target) {
    if (auto id = nav_direction_to_property(direction)) {
        set_property(*id, uidoc::Property::string(target));
    }
}

bool Style::is_element() const {
    return false;
}

// An unset display reads as Block, the same value that stands in for indices from_rml_display
// doesn't accept.
Display Style::get_display() const {
    const auto found = property_map.find(P::Display);
    return found == property_map.end() ? Display::Block : from_rml_display(found->second.get_int());
}

// Null means that no transform has been set; set_transform relies on this to start a new list.
uidoc::TransformPtr Style::get_transform() const {
    const auto found = property_map.find(P::Transform);
    return found == property_map.end() ? nullptr : found->second.get_transform();
}

void Style::clear_top() { clear_property(P::Top); }
void Style::clear_left() { clear_property(P::Left); }
void Style::clear_transform() { clear_property(P::Transform); }

// The number is stored as given, without conversion or range check: set_width(50, Unit::Percent)
// keeps 50 with the percent unit.
void Style::set_length(uidoc::PropertyId id, float value, Unit unit) {
    set_property(id, uidoc::Property(value, library_unit(unit)));
}

void Style::set_width(float value, Unit unit) { set_length(P::Width, value, unit); }
void Style::set_height(float value, Unit unit) { set_length(P::Height, value, unit); }
void Style::set_min_width(float value, Unit unit) { set_length(P::MinWidth, value, unit); }
void Style::set_min_height(float value, Unit unit) { set_length(P::MinHeight, value, unit); }
void Style::set_max_width(float value, Unit unit) { set_length(P::MaxWidth, value, unit); }
void Style::set_max_height(float value, Unit unit) { set_length(P::MaxHeight, value, unit); }
void Style::set_top(float value, Unit unit) { set_length(P::Top, value, unit); }
void Style::set_right(float value, Unit unit) { set_length(P::Right, value, unit); }
void Style::set_bottom(float value, Unit unit) { set_length(P::Bottom, value, unit); }
void Style::set_left(float value, Unit unit) { set_length(P::Left, value, unit); }

// Goes through the four single-side setters, so a later set_top replaces the top alone and leaves
// the other three.
void Style::set_inset(float value, Unit unit) {
    set_top(value, unit);
    set_left(value, unit);
    set_right(value, unit);
    set_bottom(value, unit);
}

void Style::set_margin_top(float value, Unit unit) { set_length(P::MarginTop, value, unit); }
void Style::set_margin_right(float value, Unit unit) { set_length(P::MarginRight, value, unit); }
void Style::set_margin_bottom(float value, Unit unit) { set_length(P::MarginBottom, value, unit); }
void Style::set_margin_left(float value, Unit unit) { set_length(P::MarginLeft, value, unit); }

void Style::set_margin(float value, Unit unit) {
    for (P id : margins) {
        set_length(id, value, unit);
    }
}

void Style::set_padding_top(float value, Unit unit) { set_length(P::PaddingTop, value, unit); }
void Style::set_padding_right(float value, Unit unit) { set_length(P::PaddingRight, value, unit); }
void Style::set_padding_bottom(float value, Unit unit) { set_length(P::PaddingBottom, value, unit); }
void Style::set_padding_left(float value, Unit unit) { set_length(P::PaddingLeft, value, unit); }

void Style::set_padding(float value, Unit unit) {
    for (P id : {P::PaddingTop, P::PaddingRight, P::PaddingBottom, P::PaddingLeft}) {
        set_length(id, value, unit);
    }
}

void Style::set_border_top_width(float value, Unit unit) { set_length(P::BorderTopWidth, value, unit); }
void Style::set_border_right_width(float value, Unit unit) { set_length(P::BorderRightWidth, value, unit); }
void Style::set_border_bottom_width(float value, Unit unit) { set_length(P::BorderBottomWidth, value, unit); }
void Style::set_border_left_width(float value, Unit unit) { set_length(P::BorderLeftWidth, value, unit); }

void Style::set_border_width(float value, Unit unit) {
    for (P id : {P::BorderTopWidth, P::BorderRightWidth, P::BorderBottomWidth, P::BorderLeftWidth}) {
        set_length(id, value, unit);
    }
}

void Style::set_border_top_left_radius(float value, Unit unit) { set_length(P::BorderTopLeftRadius, value, unit); }
void Style::set_border_top_right_radius(float value, Unit unit) { set_length(P::BorderTopRightRadius, value, unit); }
void Style::set_border_bottom_left_radius(float value, Unit unit) {
    set_length(P::BorderBottomLeftRadius, value, unit);
}
void Style::set_border_bottom_right_radius(float value, Unit unit) {
    set_length(P::BorderBottomRightRadius, value, unit);
}

void Style::set_border_radius(float value, Unit unit) {
    for (P id : {P::BorderTopLeftRadius, P::BorderTopRightRadius, P::BorderBottomLeftRadius,
                 P::BorderBottomRightRadius}) {
        set_length(id, value, unit);
    }
}

void Style::set_flex_basis(float value, Unit unit) { set_length(P::FlexBasis, value, unit); }
void Style::set_font_size(float value, Unit unit) { set_length(P::FontSize, value, unit); }
void Style::set_letter_spacing(float value, Unit unit) { set_length(P::LetterSpacing, value, unit); }
void Style::set_line_height(float value, Unit unit) { set_length(P::LineHeight, value, unit); }
void Style::set_row_gap(float value, Unit unit) { set_length(P::RowGap, value, unit); }
void Style::set_column_gap(float value, Unit unit) { set_length(P::ColumnGap, value, unit); }

// Row and column gap remain separate properties; set_row_gap afterwards changes just the row part.
void Style::set_gap(float value, Unit unit) {
    set_row_gap(value, unit);
    set_column_gap(value, unit);
}

// "auto" is keyword 0 of each of these properties.
void Style::set_width_auto() { set_keyword(P::Width, 0); }
void Style::set_height_auto() { set_keyword(P::Height, 0); }
void Style::set_flex_basis_auto() { set_keyword(P::FlexBasis, 0); }
void Style::set_margin_top_auto() { set_keyword(P::MarginTop, 0); }
void Style::set_margin_right_auto() { set_keyword(P::MarginRight, 0); }
void Style::set_margin_bottom_auto() { set_keyword(P::MarginBottom, 0); }
void Style::set_margin_left_auto() { set_keyword(P::MarginLeft, 0); }

// Replaces any lengths set on the four sides, because the keyword goes under the same property ids
// as set_margin uses.
void Style::set_margin_auto() {
    for (P id : margins) {
        set_keyword(id, 0);
    }
}

// Stored with Unit::Number, since these are plain factors without a length unit. The value isn't
// clamped here.
void Style::set_opacity(float value) { set_property(P::Opacity, uidoc::Property(value, uidoc::Unit::Number)); }
void Style::set_flex_grow(float value) { set_property(P::FlexGrow, uidoc::Property(value, uidoc::Unit::Number)); }
void Style::set_flex_shrink(float value) {
    set_property(P::FlexShrink, uidoc::Property(value, uidoc::Unit::Number));
}

// Also resets the basis to auto, so a set_flex_basis made earlier is lost. Call set_flex_basis
// afterwards, or use the overload below, to keep a definite basis.
void Style::set_flex(float grow, float shrink) {
    set_flex_grow(grow);
    set_flex_shrink(shrink);
    set_flex_basis_auto();
}

void Style::set_flex(float grow, float shrink, float basis, Unit unit) {
    set_flex_grow(grow);
    set_flex_shrink(shrink);
    set_flex_basis(basis, unit);
}

// The common end of the colour setters, both for direct colours and for theme colours once they
// are resolved. Channels are passed on in the order red, green, blue, alpha.
void Style::set_colour(uidoc::PropertyId id, Color color) {
    set_property(id, uidoc::Property::colour({color.r, color.g, color.b, color.a}));
}

void Style::set_color(Color color) { set_colour(P::Color, color); }
void Style::set_background_color(Color color) { set_colour(P::BackgroundColor, color); }
void Style::set_image_color(Color color) { set_colour(P::ImageColor, color); }
void Style::set_border_top_color(Color color) { set_colour(P::BorderTopColor, color); }
void Style::set_border_right_color(Color color) { set_colour(P::BorderRightColor, color); }
void Style::set_border_bottom_color(Color color) { set_colour(P::BorderBottomColor, color); }
void Style::set_border_left_color(Color color) { set_colour(P::BorderLeftColor, color); }

void Style::set_border_color(Color color) {
    for (P id : {P::BorderTopColor, P::BorderRightColor, P::BorderBottomColor, P::BorderLeftColor}) {
        set_colour(id, color);
    }
}

// The theme colour is resolved at the time of the call and the plain colour is stored, so the
// style doesn't remember which theme entry it came from. A colour outside the table leaves the
// current one in place; the theme overloads below work the same way.
void Style::set_color(ThemeColor color, int alpha) {
    if (auto resolved = theme_colour(color, alpha)) {
        set_color(*resolved);
    }
}
void Style::set_background_color(ThemeColor color, int alpha) {
    if (auto resolved = theme_colour(color, alpha)) {
        set_background_color(*resolved);
    }
}
void Style::set_image_color(ThemeColor color, int alpha) {
    if (auto resolved = theme_colour(color, alpha)) {
        set_image_color(*resolved);
    }
}
void Style::set_border_top_color(ThemeColor color, int alpha) {
    if (auto resolved = theme_colour(color, alpha)) {
        set_border_top_color(*resolved);
    }
}
void Style::set_border_bottom_color(ThemeColor color, int alpha) {
    if (auto resolved = theme_colour(color, alpha)) {
        set_border_bottom_color(*resolved);
    }
}
void Style::set_border_left_color(ThemeColor color, int alpha) {
    if (auto resolved = theme_colour(color, alpha)) {
        set_border_left_color(*resolved);
    }
}
// Resolved once and then handed to the plain overload, which gives all four sides the same colour.
void Style::set_border_color(ThemeColor color, int alpha) {
    if (auto resolved = theme_colour(color, alpha)) {
        set_border_color(*resolved);
    }
}

// Wraps the index so that the library takes it as a keyword and not as a length: 0 here means the
// first keyword of the property's list, not zero pixels.
void Style::set_keyword(uidoc::PropertyId id, int keyword_index) {
    set_property(id, uidoc::Property::keyword(keyword_index));
}

void Style::set_display(Display display) {
    // The dereference holds because display_rule has a keyword as fallback, so index_of doesn't
    // return an empty optional for it.
    set_keyword(P::Display, *keyword_for(display_rule, display));
    // None isn't remembered, so saved_display keeps the last display that wasn't None. After Flex
    // and then None, the property says None while saved_display still says Flex.
    if (display != Display::None) {
        saved_display = display;
    }
}

// Generates one setter per enum property. Whether a value outside the enum is ignored or replaced
// depends on the rule passed in, not on the setter.
#define HOSTUI_KEYWORD_SETTER(setter, Enum, property, rule)    \
    void Style::setter(Enum value) {                           \
        if (const auto index = keyword_for(rule, value)) {     \
            set_keyword(property, *index);                     \
        }                                                      \
    }
// The rule must belong to the enum named in the same row, because keyword_for accepts any enum and
// the compiler won't notice a mismatch. For example, set_visibility with value 2 changes nothing,
// while set_tab_index with value 2 stores keyword 0.
HOSTUI_KEYWORD_SETTER(set_position, Position, P::Position, position_rule)
HOSTUI_KEYWORD_SETTER(set_flex_direction, FlexDirection, P::FlexDirection, flex_direction_rule)
HOSTUI_KEYWORD_SETTER(set_flex_wrap, FlexWrap, P::FlexWrap, flex_wrap_rule)
HOSTUI_KEYWORD_SETTER(set_align_items, AlignItems, P::AlignItems, align_items_rule)
HOSTUI_KEYWORD_SETTER(set_justify_content, JustifyContent, P::JustifyContent, justify_content_rule)
HOSTUI_KEYWORD_SETTER(set_overflow_x, Overflow, P::OverflowX, overflow_rule)
HOSTUI_KEYWORD_SETTER(set_overflow_y, Overflow, P::OverflowY, overflow_rule)
HOSTUI_KEYWORD_SETTER(set_visibility, Visibility, P::Visibility, visibility_rule)
HOSTUI_KEYWORD_SETTER(set_pointer_events, PointerEvents, P::PointerEvents, pointer_events_rule)
HOSTUI_KEYWORD_SETTER(set_tab_index, TabIndex, P::TabIndex, tab_index_rule)
HOSTUI_KEYWORD_SETTER(set_text_align, TextAlign, P::TextAlign, text_align_rule)
HOSTUI_KEYWORD_SETTER(set_text_transform, TextTransform, P::TextTransform, text_transform_rule)
HOSTUI_KEYWORD_SETTER(set_white_space, WhiteSpace, P::WhiteSpace, white_space_rule)
HOSTUI_KEYWORD_SETTER(set_overflow_wrap, OverflowWrap, P::OverflowWrap, overflow_wrap_rule)
HOSTUI_KEYWORD_SETTER(set_font_style, FontStyle, P::FontStyle, font_style_rule)
HOSTUI_KEYWORD_SETTER(set_drag, Drag, P::Drag, drag_rule)
#undef HOSTUI_KEYWORD_SETTER

void Style::set_overflow(Overflow overflow) {
    set_overflow_x(overflow);
    set_overflow_y(overflow);
}

// Writes the same property as set_tab_index, but with the general Auto keyword instead of an index
// from tab_index_rule; the later call wins.
void Style::set_tab_index_auto() { set_keyword(P::TabIndex, keyword::Auto); }
void Style::set_tab_index_none() { set_keyword(P::TabIndex, keyword::None); }

// Works on the Focus property, which is separate from TabIndex: changing one leaves the other as
// it was.
void Style::set_focusable(bool focusable) {
    set_keyword(P::Focus, focusable ? keyword::Auto : keyword::None);
}

// The weight is stored in keyword form with its low 16 bits only: 700 stays 700, while 65536 + 700
// also becomes 700. The mask keeps the conversion to int from turning negative.
void Style::set_font_weight(std::uint32_t weight) {
    set_keyword(P::FontWeight, static_cast<int>(weight & 0xFFFF));
}

// There is no default case, so a value other than the two listed leaves the cursor property
// untouched.
void Style::set_cursor(Cursor cursor) {
    switch (cursor) {
    case Cursor::None:
        set_property(P::Cursor, uidoc::Property::string(""));
        return;
    case Cursor::Pointer:
        set_property(P::Cursor, uidoc::Property::string("pointer"));
        return;
    }
}

void Style::set_font_family(std::string_view family) {
    uidoc::Property value;
    // Copies the characters, so the buffer behind the view need not outlive the call. The other
    // fields of the property keep their defaults.
    value.value = std::string(family);
    set_property(P::FontFamily, value);
}

// Writes five separate properties in one go. Single setters called afterwards can adjust one of
// them, while those called before are overwritten.
void Style::set_typography(TypographyPreset preset) {
    // An unknown preset returns before anything is written, so a style doesn't end up with half a
    // preset.
    if (!is_typography_preset(preset)) {
        return;
    }
    const TypographyValues values = get_typography_preset(preset);
    // The preset's sizes are taken as Dp values, whatever unit the style used for these properties
    // before.
    set_font_size(values.font_size, Unit::Dp);
    set_letter_spacing(values.letter_spacing, Unit::Dp);
    set_line_height(values.line_height, Unit::Dp);
    set_font_weight(static_cast<std::uint32_t>(values.font_weight));
    set_font_style(values.font_style);
}

// Keeps one primitive per kind and preserves the order of first use. With Rotate 10 and Scale 2
// stored, setting Scale 3 gives Rotate 10, Scale 3; a Translate set next goes to the end. The
// order matters, since rotating and then moving differs from moving and then rotating.
void Style::set_transform(const uidoc::TransformPrimitive& primitive) {
    // A new list is built instead of editing the current one, because the stored transform is held
    // by a shared pointer and other holders would see the change.
    auto transform = std::make_shared<uidoc::Transform>();
    bool replaced = false;
    if (const uidoc::TransformPtr current = get_transform()) {
        for (const uidoc::TransformPrimitive& existing : current->primitives) {
            // Swapped in at the old position, so updating a rotation doesn't move it behind the
            // other primitives.
            if (existing.kind == primitive.kind) {
                transform->primitives.push_back(primitive);
                replaced = true;
            } else {
                transform->primitives.push_back(existing);
            }
        }
    }
    // Covers both a style without a transform and a list that lacks this kind.
    if (!replaced) {
        transform->primitives.push_back(primitive);
    }
    set_property(P::Transform, uidoc::Property::transform(std::move(transform)));
}

// Sets the angle outright and doesn't add to the earlier one: 30 followed by 45 leaves 45.
// Rotation needs one number, so the second slot is filled with 0.
void Style::set_rotation(float degrees) {
    using K = uidoc::TransformPrimitive::Kind;
    set_transform({K::Rotate, {degrees, 0}, {uidoc::Unit::Deg, uidoc::Unit::Deg}});
}

void Style::set_scale_2D(float x, float y) {
    using K = uidoc::TransformPrimitive::Kind;
    set_transform({K::Scale, {x, y}, {uidoc::Unit::Number, uidoc::Unit::Number}});
}

// Both axes share one unit. A call with another unit replaces the whole translation, so pixels and
// percent can't be mixed through this setter.
void Style::set_translate_2D(float x, float y, Unit unit) {
    using K = uidoc::TransformPrimitive::Kind;
    set_transform({K::Translate, {x, y}, {library_unit(unit), library_unit(unit)}});
}

} // namespace hostui
