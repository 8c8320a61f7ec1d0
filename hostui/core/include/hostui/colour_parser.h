#pragma once
// The UI's colour parsing for style sheets and inline styles: hex codes
// (#rgb, #rgba, #rrggbb, #rrggbbaa), rgb(r, g, b) and rgba(r, g, b, a) with
// channels 0-255 or percentages and the alpha of rgba(...) a fraction from 0
// to 1, and names: twenty common colour names and every theme colour name
// (hostui/theme.h), in any letter case, with the colour the theme had when
// the parser was made.
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>

#include "uidoc/property.h"

namespace hostui {

class PropertyParserColorHack {
public:
    // Takes the current theme colours into the name table.
    PropertyParserColorHack();

    // On success stores the colour (colour unit) and returns true; otherwise
    // returns false and leaves `property` unchanged.
    bool ParseValue(uidoc::Property& property, const std::string& value) const;
    std::optional<uidoc::Colour> parse(std::string_view value) const;

private:
    std::unordered_map<std::string, uidoc::Colour> color_name_table;
};

// Makes a parser of the current theme and registers it as the document
// layer's colour parser: every colour property parsed afterwards uses it.
void install_color_parser();

} // namespace hostui
