#pragma once
// A set of style properties set through typed setters. Bare Styles only
// record their properties; an Element (hostui/element.h) is a Style that also
// applies each property to its document element at once. Every setter builds
// one property value and ends in the virtual `set_property`.
//
// Keyword setters given a value outside their enum follow one of two rules:
// some store the property's first keyword (AlignItems, JustifyContent,
// Overflow, TabIndex, TextAlign, TextTransform, WhiteSpace, OverflowWrap, Drag; Display
// stores "block"), the others leave the Style unchanged (Position,
// FlexDirection, FlexWrap, Visibility, PointerEvents, FontStyle, Cursor). A
// length in a Unit outside Px, Dp and Percent is stored with no unit.
#include <map>
#include <optional>
#include <string>
#include <string_view>

#include "hostui/resource_id.h"
#include "hostui/style_types.h"
#include "hostui/theme.h"
#include "uidoc/property_id.h"

namespace hostui {

class Element;

using PropertyMap = std::map<uidoc::PropertyId, uidoc::Property>;

// "nav-up", "nav-right", "nav-down" or "nav-left"; nullopt outside 0 to 3.
std::optional<uidoc::PropertyId> nav_direction_to_property(NavDirection direction);
// A stored "display" keyword index as a Display: 0 and 2 to 13 as they are,
// anything else Block.
Display from_rml_display(int keyword_index);

class Style {
public:
    explicit Style(ResourceId id);

    virtual void set_property(uidoc::PropertyId id, const uidoc::Property& value);
    virtual void clear_property(uidoc::PropertyId id);
    virtual ~Style();
    // Directions outside 0 to 3 are ignored.
    virtual void set_nav_auto(NavDirection direction);
    virtual void set_nav_none(NavDirection direction);
    // "#" and the target's id as it is now.
    virtual void set_nav(NavDirection direction, Element& target);
    virtual void set_nav_manual(NavDirection direction, const std::string& target);
    virtual bool is_element() const;

    Style(const Style&) = default;
    Style& operator=(const Style&) = default;

    const PropertyMap& get_property_map() const { return property_map; }
    ResourceId get_resource_id() const { return resource_id; }
    Display get_saved_display() const { return saved_display; }

    Display get_display() const;
    // The transform held by "transform", or null.
    uidoc::TransformPtr get_transform() const;

    void clear_top();
    void clear_left();
    void clear_transform();

    // Lengths.
    void set_width(float value, Unit unit);
    void set_height(float value, Unit unit);
    void set_min_width(float value, Unit unit);
    void set_min_height(float value, Unit unit);
    void set_max_width(float value, Unit unit);
    void set_max_height(float value, Unit unit);
    void set_top(float value, Unit unit);
    void set_right(float value, Unit unit);
    void set_bottom(float value, Unit unit);
    void set_left(float value, Unit unit);
    void set_inset(float value, Unit unit);
    void set_margin_top(float value, Unit unit);
    void set_margin_right(float value, Unit unit);
    void set_margin_bottom(float value, Unit unit);
    void set_margin_left(float value, Unit unit);
    void set_margin(float value, Unit unit);
    void set_padding_top(float value, Unit unit);
    void set_padding_right(float value, Unit unit);
    void set_padding_bottom(float value, Unit unit);
    void set_padding_left(float value, Unit unit);
    void set_padding(float value, Unit unit);
    void set_border_top_width(float value, Unit unit);
    void set_border_right_width(float value, Unit unit);
    void set_border_bottom_width(float value, Unit unit);
    void set_border_left_width(float value, Unit unit);
    void set_border_width(float value, Unit unit);
    void set_border_top_left_radius(float value, Unit unit);
    void set_border_top_right_radius(float value, Unit unit);
    void set_border_bottom_left_radius(float value, Unit unit);
    void set_border_bottom_right_radius(float value, Unit unit);
    void set_border_radius(float value, Unit unit);
    void set_flex_basis(float value, Unit unit);
    void set_font_size(float value, Unit unit);
    void set_letter_spacing(float value, Unit unit);
    void set_line_height(float value, Unit unit);
    void set_row_gap(float value, Unit unit);
    void set_column_gap(float value, Unit unit);
    void set_gap(float value, Unit unit);

    // The keyword "auto".
    void set_width_auto();
    void set_height_auto();
    void set_flex_basis_auto();
    void set_margin_top_auto();
    void set_margin_right_auto();
    void set_margin_bottom_auto();
    void set_margin_left_auto();
    void set_margin_auto();

    // Plain numbers.
    void set_opacity(float value);
    void set_flex_grow(float value);
    void set_flex_shrink(float value);
    void set_flex(float grow, float shrink);  // basis auto
    void set_flex(float grow, float shrink, float basis, Unit unit);

    // Colours. The theme form takes the theme's colour with alpha -1 (keep the
    // table's) or a replacement alpha (low 8 bits); a colour outside the theme
    // table sets nothing.
    void set_color(Color color);
    void set_color(ThemeColor color, int alpha = -1);
    void set_background_color(Color color);
    void set_background_color(ThemeColor color, int alpha = -1);
    void set_image_color(Color color);
    void set_image_color(ThemeColor color, int alpha = -1);
    void set_border_top_color(Color color);
    void set_border_top_color(ThemeColor color, int alpha = -1);
    void set_border_right_color(Color color);
    void set_border_bottom_color(Color color);
    void set_border_bottom_color(ThemeColor color, int alpha = -1);
    void set_border_left_color(Color color);
    void set_border_left_color(ThemeColor color, int alpha = -1);
    void set_border_color(Color color);
    void set_border_color(ThemeColor color, int alpha = -1);

    // Keywords.
    // Also remembers any display other than None (the value itself, even one
    // outside the enum) for Element::show.
    void set_display(Display display);
    void set_position(Position position);
    void set_flex_direction(FlexDirection direction);
    void set_flex_wrap(FlexWrap wrap);
    void set_align_items(AlignItems align);
    void set_justify_content(JustifyContent justify);
    void set_overflow(Overflow overflow);
    void set_overflow_x(Overflow overflow);
    void set_overflow_y(Overflow overflow);
    void set_visibility(Visibility visibility);
    void set_pointer_events(PointerEvents pointer_events);
    void set_tab_index(TabIndex tab_index);
    void set_tab_index_auto();
    void set_tab_index_none();
    void set_text_align(TextAlign align);
    void set_text_transform(TextTransform transform);
    void set_white_space(WhiteSpace white_space);
    void set_overflow_wrap(OverflowWrap overflow_wrap);
    void set_font_style(FontStyle style);
    void set_drag(Drag drag);
    void set_focusable(bool focusable);
    // Stored as the weight's low 16 bits (400 reads as "normal", 700 as "bold").
    void set_font_weight(std::uint32_t weight);

    void set_cursor(Cursor cursor);
    void set_font_family(std::string_view family);
    // Font size, letter spacing and line height in dp, then weight and style.
    // A preset outside the table sets nothing.
    void set_typography(TypographyPreset preset);

    // Each replaces only its own kind of primitive in "transform" (appending
    // it when absent), so a rotation, a scale and a translation coexist in
    // the order their kinds were first set.
    void set_rotation(float degrees);
    void set_scale_2D(float x, float y);
    void set_translate_2D(float x, float y, Unit unit);

protected:
    PropertyMap property_map;
    // Last display other than None given to set_display.
    Display saved_display = Display::Block;
    ResourceId resource_id;

private:
    void set_length(uidoc::PropertyId id, float value, Unit unit);
    void set_colour(uidoc::PropertyId id, Color color);
    void set_keyword(uidoc::PropertyId id, int keyword_index);
    void set_transform(const uidoc::TransformPrimitive& primitive);
};

} // namespace hostui
