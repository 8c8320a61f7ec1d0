#pragma once
// Internal helpers for the small text parsers of the document layer.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace uidoc::detail {

inline bool is_space(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f'; }
std::string_view trim(std::string_view s);
std::string to_lower(std::string_view s);
// Splits at top-level separators (whitespace when sep is ' '), keeping
// parentheses and quoted strings whole; empty tokens are dropped.
std::vector<std::string_view> split_top_level(std::string_view s, char sep);
std::optional<float> parse_float(std::string_view s);
std::string unquote(std::string_view s);
// A number followed by an optional unit suffix ("12dp", "-3.5", "50%").
struct NumberWithUnit { float value; std::string_view suffix; };
std::optional<NumberWithUnit> parse_number_with_unit(std::string_view s);
// Appends a code point as UTF-8; NUL, surrogates and values past U+10FFFF
// become U+FFFD.
void append_utf8(std::string& out, unsigned long cp);

}  // namespace uidoc::detail
