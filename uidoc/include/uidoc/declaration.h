#pragma once
// Parsing property values and declarations from text: what style sheets,
// "style" attributes and named property setters share.

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "uidoc/property_id.h"

namespace uidoc {

// Colour parsing is replaceable: the UI installs its own parser (theme
// colour names, fractional alpha) once at start-up. Values parsed before
// the replacement keep their colours.
using ColourParser = std::function<std::optional<Colour>(std::string_view)>;
void set_colour_parser(ColourParser parser);  // an empty function restores the default
std::optional<Colour> parse_colour(std::string_view text);
// Hex forms (#rgb, #rgba, #rrggbb, #rrggbbaa), rgb() and rgba() as browser
// engines read them (channels 0..255 or percentages, an alpha 0..1 or a
// percentage, commas or spaces and "/"), and a few common names.
std::optional<Colour> parse_colour_default(std::string_view text);

// One property's value from its text, e.g. (Width, "50%"), (Display, "flex").
std::optional<Property> parse_property_value(PropertyId id, std::string_view text);

using Declarations = std::vector<std::pair<PropertyId, Property>>;

// "name: value" with shorthands (margin, padding, border, border-width,
// border-color, border-radius, background, flex, overflow, gap, nav)
// expanded into their properties, appended to `out`. On failure nothing is
// appended and `error` (when given) says why.
bool parse_declaration(std::string_view name, std::string_view value, Declarations& out, std::string* error = nullptr);

// A declaration block body: "a: 1; b: 2". Bad declarations are skipped and
// reported through `errors`; the rest still apply.
Declarations parse_declaration_block(std::string_view body, std::vector<std::string>* errors = nullptr);

}  // namespace uidoc
