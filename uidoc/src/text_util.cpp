/*
 * Cuts and converts short pieces of text. trim, split_top_level and the suffix from
 * parse_number_with_unit give views into the caller's characters, which must outlive them, while
 * to_lower and unquote return copies. parse_float is parse_number_with_unit with nothing allowed
 * after the number.
 */
#include "text_util.h"

#include <charconv>

namespace uidoc::detail {

std::string_view trim(std::string_view s) {
  while (!s.empty() && is_space(s.front())) s.remove_prefix(1);
  while (!s.empty() && is_space(s.back())) s.remove_suffix(1);
  return s;
}

// Only ASCII letters change, so UTF-8 bytes and the length stay as they are.
std::string to_lower(std::string_view s) {
  std::string out(s);
  for (char& c : out)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return out;
}

std::vector<std::string_view> split_top_level(std::string_view s, char sep) {
  std::vector<std::string_view> out;
  int depth = 0;
  char quote = 0;
  std::size_t start = 0;
  auto flush = [&](std::size_t end) {
    auto token = trim(s.substr(start, end - start));
    if (!token.empty()) out.push_back(token);
  };
  for (std::size_t i = 0; i < s.size(); ++i) {
    char c = s[i];
    // Inside quotes only the same quote character counts; separators, parentheses and the other
    // quote pass as text.
    if (quote) {
      if (c == quote) quote = 0;
    } else if (c == '"' || c == '\'') {
      quote = c;
    } else if (c == '(') {
      ++depth;
    } else if (c == ')') {
      // A stray ')' leaves the depth at 0; below it no later separator would split.
      if (depth > 0) --depth;
    } else if (depth == 0 && (sep == ' ' ? is_space(c) : c == sep)) {
      flush(i);
      start = i + 1;
    }
  }
  flush(s.size());
  return out;
}

std::optional<NumberWithUnit> parse_number_with_unit(std::string_view s) {
  s = trim(s);
  // std::from_chars accepts no leading plus sign.
  if (!s.empty() && s.front() == '+') s.remove_prefix(1);
  if (s.empty()) return std::nullopt;
  float value = 0;
  auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), value, std::chars_format::general);
  if (ec != std::errc()) return std::nullopt;
  // "1em" gives 1 and "em": an e without digits after it is no exponent, so the number ends before
  // it.
  return NumberWithUnit{value, std::string_view(end, s.data() + s.size() - end)};
}

std::optional<float> parse_float(std::string_view s) {
  auto n = parse_number_with_unit(s);
  if (!n || !n->suffix.empty()) return std::nullopt;
  return n->value;
}

std::string unquote(std::string_view s) {
  s = trim(s);
  if (s.size() >= 2 && (s.front() == '"' || s.front() == '\'') && s.back() == s.front())
    return std::string(s.substr(1, s.size() - 2));
  return std::string(s);
}

void append_utf8(std::string& out, unsigned long cp) {
  if (cp == 0 || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) cp = 0xFFFD;
  // Each branch puts the top bits in the lead byte and six bits in each byte after it: 0x20AC
  // takes the third and becomes E2 82 AC.
  if (cp < 0x80) {
    out += static_cast<char>(cp);
  } else if (cp < 0x800) {
    out += static_cast<char>(0xC0 | (cp >> 6));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  } else if (cp < 0x10000) {
    out += static_cast<char>(0xE0 | (cp >> 12));
    out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (cp >> 18));
    out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  }
}

}  // namespace uidoc::detail
