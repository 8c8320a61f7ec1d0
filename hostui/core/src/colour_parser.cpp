/*
 * Turns colour text from style sheets into RGBA values. The text is tried as a hex form, then as a
 * functional form, then as a name in a table that is filled with common and theme colours when the
 * parser is built. A failure at any stage comes back as an empty optional, which ParseValue turns
 * into false. install_color_parser hands the same parse method to the UI library as its colour
 * parser.
 */
#include "hostui/colour_parser.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <memory>
#include <vector>

#include "hostui/theme.h"
#include "uidoc/declaration.h"

namespace hostui {

namespace {

struct NamedColour {
    const char* name;
    uidoc::Colour colour;
};

// Channels are red, green, blue and alpha. Names must be in lower case, since the lookup lowers
// the text it is given before searching.
constexpr NamedColour common_colours[] = {
    {"black", {0, 0, 0, 255}},        {"silver", {192, 192, 192, 255}}, {"gray", {128, 128, 128, 255}},
    {"grey", {128, 128, 128, 255}},   {"white", {255, 255, 255, 255}},  {"maroon", {128, 0, 0, 255}},
    {"red", {255, 0, 0, 255}},        {"orange", {255, 165, 0, 255}},   {"purple", {128, 0, 128, 255}},
    {"fuchsia", {255, 0, 255, 255}},  {"green", {0, 128, 0, 255}},      {"lime", {0, 255, 0, 255}},
    {"olive", {128, 128, 0, 255}},    {"yellow", {255, 255, 0, 255}},   {"navy", {0, 0, 128, 255}},
    {"blue", {0, 0, 255, 255}},       {"teal", {0, 128, 128, 255}},     {"aqua", {0, 255, 255, 255}},
    {"transparent", {0, 0, 0, 0}},    {"whitesmoke", {245, 245, 245, 255}},
};

// Changes ASCII letters alone and so does not depend on the locale.
std::string lower_case(std::string_view text) {
    std::string lowered(text);
    for (char& c : lowered) {
        if (c >= 'A' && c <= 'Z') {
            c = static_cast<char>(c - 'A' + 'a');
        }
    }
    return lowered;
}

// Gives -1 for a character that is no hex digit, which parse_hex takes as a failure of the whole
// value.
int hex_digit(char c) {
    if (c >= '0' && c <= '9') {
        return c - '0';
    }
    if (c >= 'a' && c <= 'f') {
        return c - 'a' + 10;
    }
    if (c >= 'A' && c <= 'F') {
        return c - 'A' + 10;
    }
    return -1;
}

// "#rgb", "#rgba", "#rrggbb" or "#rrggbbaa"; a missing alpha is "ff".
std::optional<uidoc::Colour> parse_hex(std::string_view value) {
    // Prefilled with "ff" so that the three-channel forms come out opaque without a case of their
    // own.
    char pairs[4][2] = {{'f', 'f'}, {'f', 'f'}, {'f', 'f'}, {'f', 'f'}};
    // The caller has already seen the leading '#', so there is a first character to drop.
    const std::string_view digits = value.substr(1);
    switch (value.size()) {
    // Sizes include the '#'. In the short forms each digit is doubled: "#f80" becomes ff, 88, 00
    // and the prefilled ff, which is 255, 136, 0, 255.
    case 4:
    case 5:
        for (std::size_t i = 0; i < digits.size(); ++i) {
            pairs[i][0] = pairs[i][1] = digits[i];
        }
        break;
    // Digit i belongs to channel i / 2, as its high half when i is even and its low half when odd.
    case 7:
    case 9:
        for (std::size_t i = 0; i < digits.size(); ++i) {
            pairs[i / 2][i % 2] = digits[i];
        }
        break;
    default:
        return std::nullopt;
    }
    std::uint8_t bytes[4];
    for (int i = 0; i < 4; ++i) {
        const int high = hex_digit(pairs[i][0]);
        const int low = hex_digit(pairs[i][1]);
        if (high < 0 || low < 0) {
            return std::nullopt;
        }
        bytes[i] = static_cast<std::uint8_t>(high * 16 + low);
    }
    return uidoc::Colour{bytes[0], bytes[1], bytes[2], bytes[3]};
}

// Clamped to 0..255 before truncation, so huge values and NaN stay defined.
std::uint8_t channel(float value) {
    // Negated on purpose: every comparison with NaN is false, so NaN lands here and gives 0.
    if (!(value > 0.0f)) {
        return 0;
    }
    return static_cast<std::uint8_t>(std::min(value, 255.0f));
}

// Reads as far as the text is a number and ignores the rest; text that starts with no number gives
// 0.
float leading_float(const std::string& text) {
    return std::strtof(text.c_str(), nullptr);
}

// A percentage of 255, if the argument ends in "%".
std::optional<std::uint8_t> percentage(const std::string& argument) {
    if (argument.empty() || argument.back() != '%') {
        return std::nullopt;
    }
    // The factor 2.55 maps 0 to 100 onto 0 to 255, and the fraction is cut off: "50%" gives 127.
    return channel(leading_float(argument.substr(0, argument.size() - 1)) * 2.55f);
}

// A plain colour argument is a whole number from 0 to 255: "12.7" gives 12, and text without a
// number gives 0.
std::uint8_t colour_channel(const std::string& argument) {
    if (auto value = percentage(argument)) {
        return *value;
    }
    const long integer = std::strtol(argument.c_str(), nullptr, 10);
    // Clamped before narrowing, or 256 would wrap round to 0; "300" gives 255 and "-5" gives 0.
    return static_cast<std::uint8_t>(std::clamp<long>(integer, 0, 255));
}

// Unlike the colour channels, a plain alpha is a fraction of one: "0.5" gives 127, and "1" or more
// gives 255.
std::uint8_t alpha_channel(const std::string& argument) {
    if (auto value = percentage(argument)) {
        return *value;
    }
    return channel(leading_float(argument) * 255.0f);
}

// Splits at commas and trims blanks. Empty items are kept, so "1,,2" yields three arguments and an
// empty text yields one; the caller can then check the count.
std::vector<std::string> arguments_of(std::string_view text) {
    std::vector<std::string> arguments;
    std::size_t start = 0;
    for (;;) {
        const std::size_t comma = text.find(',', start);
        std::string_view item = text.substr(start, comma == std::string_view::npos ? text.npos : comma - start);
        const std::size_t first = item.find_first_not_of(" \t\r\n");
        const std::size_t last = item.find_last_not_of(" \t\r\n");
        arguments.emplace_back(first == item.npos ? std::string_view{} : item.substr(first, last - first + 1));
        if (comma == std::string_view::npos) {
            return arguments;
        }
        start = comma + 1;
    }
}

// "rgb(r, g, b)" or "rgba(r, g, b, a)" (any value starting with "rgb").
std::optional<uidoc::Colour> parse_functional(std::string_view value) {
    const std::size_t open = value.find('(');
    if (open == std::string_view::npos) {
        return std::nullopt;
    }
    const std::size_t close = value.rfind(')');
    // A missing ')' is tolerated: the arguments then run to the end of the text.
    const std::size_t end = close == std::string_view::npos || close < open ? value.size() : close;
    std::vector<std::string> arguments = arguments_of(value.substr(open + 1, end - open - 1));
    const bool with_alpha = value.size() > 3 && value[3] == 'a';
    if (arguments.size() != (with_alpha ? 4u : 3u)) {
        return std::nullopt;
    }
    // Alpha is read as a fraction, so "255" becomes 65025 and is clamped to 255, fully opaque.
    if (!with_alpha) {
        arguments.emplace_back("255");
    }
    return uidoc::Colour{colour_channel(arguments[0]), colour_channel(arguments[1]), colour_channel(arguments[2]),
                         alpha_channel(arguments[3])};
}

} // namespace

// Theme colours are entered last, so one that shares a name with a common colour replaces it.
// Their values are read once, here; the table does not follow the theme afterwards.
PropertyParserColorHack::PropertyParserColorHack() {
    for (const NamedColour& named : common_colours) {
        color_name_table[named.name] = named.colour;
    }
    for (std::int32_t i = 0; i < theme_color_count; ++i) {
        const Color c = get_theme_color(static_cast<ThemeColor>(i));
        color_name_table[lower_case(get_theme_color_name(static_cast<ThemeColor>(i)))] = {c.r, c.g, c.b, c.a};
    }
}

std::optional<uidoc::Colour> PropertyParserColorHack::parse(std::string_view value) const {
    if (value.empty()) {
        return std::nullopt;
    }
    if (value.front() == '#') {
        return parse_hex(value);
    }
    // This prefix test is case-sensitive and comes before the name lookup, so a name starting with
    // "rgb" would never be found in the table.
    if (value.starts_with("rgb")) {
        return parse_functional(value);
    }
    const auto found = color_name_table.find(lower_case(value));
    if (found == color_name_table.end()) {
        return std::nullopt;
    }
    return found->second;
}

// On failure the property is left untouched.
bool PropertyParserColorHack::ParseValue(uidoc::Property& property, const std::string& value) const {
    const std::optional<uidoc::Colour> colour = parse(value);
    if (!colour) {
        return false;
    }
    property = uidoc::Property::colour(*colour);
    return true;
}

void install_color_parser() {
    auto parser = std::make_shared<const PropertyParserColorHack>();
    // The lambda holds a shared pointer, which keeps the parser and its table alive for as long as
    // the callback exists.
    uidoc::set_colour_parser([parser](std::string_view text) { return parser->parse(text); });
}

} // namespace hostui
