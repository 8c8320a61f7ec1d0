/*
 * Runs the style exports from a table, once on an element and once on a bare style, and compares
 * the stored property as text. The element is read through local() and the style through stored();
 * both must give the same wording, which lets one expected string serve for the two.
 */
#include <gtest/gtest.h>

#include <bit>

#include "mod_ui_fixture.h"
#include "ui_fixture.h"

namespace hostui::test {
namespace mod_ui_styles_test {

using ModUiStyles = ModUiTest;

// The export takes a length as float bits in a word: 12.0f goes in as 0x41400000 and is stored as
// 12.
std::uint32_t word_of(float value) { return std::bit_cast<std::uint32_t>(value); }

// A property a style holds, as text ("50%", "column"), or "(none)".
std::string stored(const Style& style, uidoc::PropertyId property) {
    // A property that was never set has no entry in the map. The "(none)" for it matches the row
    // whose argument is refused.
    const auto found = style.get_property_map().find(property);
    if (found == style.get_property_map().end()) {
        return "(none)";
    }
    // A keyword is stored as a number that is turned into its name together with the property;
    // other units format themselves.
    return found->second.unit == uidoc::Unit::Keyword ? std::string(uidoc::keyword_name(property, found->second.get_int()))
                                                      : found->second.to_string();
}

// An odd address, so the four colour bytes cross a word boundary.
constexpr std::uint32_t colour_at = 0x80100001;

struct StyleRow {
    const char* name;
    // The words after the resource id. For lengths the second is the unit: 4.0f with 0 gives
    // "4px", 50.0f with 1 "50dp" and with 2 "50%". Rows whose export needs fewer words leave 0.
    std::uint32_t a1, a2;
    uidoc::PropertyId property;
    const char* expected;
};

// Typical arguments of each shape, and the edges of the keyword rules.
const StyleRow style_rows[] = {
    {"hostui_set_width", std::bit_cast<std::uint32_t>(50.0f), 2, uidoc::PropertyId::Width, "50%"},
    {"hostui_set_width", std::bit_cast<std::uint32_t>(50.0f), 1, uidoc::PropertyId::Width, "50dp"},
    {"hostui_set_height_auto", 0, 0, uidoc::PropertyId::Height, "auto"},
    {"hostui_set_padding", std::bit_cast<std::uint32_t>(4.0f), 0, uidoc::PropertyId::PaddingLeft, "4px"},
    {"hostui_set_margin_auto", 0, 0, uidoc::PropertyId::MarginTop, "auto"},
    {"hostui_set_border_bottom_right_radius", std::bit_cast<std::uint32_t>(3.0f), 1,
     uidoc::PropertyId::BorderBottomRightRadius, "3dp"},
    {"hostui_set_gap", std::bit_cast<std::uint32_t>(8.0f), 0, uidoc::PropertyId::ColumnGap, "8px"},
    {"hostui_set_opacity", std::bit_cast<std::uint32_t>(0.25f), 0, uidoc::PropertyId::Opacity, "0.25"},
    {"hostui_set_flex_direction", 1, 0, uidoc::PropertyId::FlexDirection, "column"},
    {"hostui_set_flex_direction", 2, 0, uidoc::PropertyId::FlexDirection, "row-reverse"},
    {"hostui_set_display", 99, 0, uidoc::PropertyId::Display, "block"},
    {"hostui_set_display", 5, 0, uidoc::PropertyId::Display, "flex"},
    {"hostui_set_tab_index", 2, 0, uidoc::PropertyId::TabIndex, "none"},
    {"hostui_set_overflow_y", 3, 0, uidoc::PropertyId::OverflowY, "scroll"},
    {"hostui_set_position", 0, 0, uidoc::PropertyId::Position, "absolute"},
    {"hostui_set_position", 2, 0, uidoc::PropertyId::Position, "(none)"},
    {"hostui_set_font_weight", 0x10190, 0, uidoc::PropertyId::FontWeight, "normal"},
    {"hostui_set_border_color", colour_at, 0, uidoc::PropertyId::BorderLeftColor, "#ff000080"},
    {"hostui_set_color", colour_at, 0, uidoc::PropertyId::Color, "#ff000080"},
};

TEST_F(ModUiStyles, EachShapeStoresItsPropertyOnStylesAndElements) {
    write_bytes(colour_at, {255, 0, 0, 128});
    // Exports that cover several sides are checked on one of them, such as PaddingLeft for the
    // padding.
    for (const StyleRow& row : style_rows) {
        // A new element and style for each row, so no value from an earlier row remains. The
        // refused position 2 needs this, as it follows a row that stores "absolute".
        const std::int32_t plain = ui("hostui_create_element", context.slot_id, -2);
        const std::int32_t style = ui("hostui_create_style", context.slot_id);
        ui(row.name, plain, row.a1, row.a2);
        ui(row.name, style, row.a1, row.a2);
        EXPECT_EQ(local(element(plain), row.property), row.expected) << row.name << " " << row.a1;
        EXPECT_EQ(stored(*resource(style), row.property), row.expected) << row.name << " " << row.a1;
    }
}

TEST_F(ModUiStyles, RootOfTheOpenContextIsStyledByMinusTwo) {
    ui("hostui_set_display", -2, 0);
    EXPECT_EQ(local(root, uidoc::PropertyId::Display), "none");
    // Unit 1 stores the length in dp.
    ui("hostui_set_left", -2, word_of(12.0f), 1);
    EXPECT_EQ(local(root, uidoc::PropertyId::Left), "12dp");
}

} // namespace mod_ui_styles_test
} // namespace hostui::test
