/*
 * Turns markup text into elements and text nodes below a given parent, in one forward pass. The
 * parser keeps a stack of open elements and appends new nodes to the innermost one. Raw text
 * gathers until an element tag or comment flushes it, and entities are decoded only then, so an
 * escaped "<" can't start a tag. Input that doesn't form a tag stays as text, so parsing reports
 * no errors.
 */
#include "uidoc/markup.h"

#include <algorithm>
#include <charconv>
#include <utility>
#include <vector>

#include "text_util.h"
#include "uidoc/document.h"
#include "uidoc/factory.h"

namespace uidoc {
namespace {

using detail::is_space;

bool name_start(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
bool name_char(char c) {
  return name_start(c) || (c >= '0' && c <= '9') || c == '-' || c == '_' || c == ':' || c == '.';
}
// The match is case-sensitive: "br" is void, while "BR" would stay open until its end tag.
bool is_void(std::string_view tag) {
  static constexpr std::string_view kVoid[] = {"br", "img", "input", "hr", "link", "meta"};
  return std::find(std::begin(kVoid), std::end(kVoid), tag) != std::end(kVoid);
}

struct OpenTag {
  std::string name;
  std::vector<std::pair<std::string, std::string>> attributes;
  bool self_closing = false;
};

// Reads "<name attr=... >" starting after '<'; nullopt when it is no tag
// (the '<' is then text).
std::optional<OpenTag> read_open_tag(std::string_view s, std::size_t& pos) {
  // Works on a copy: `pos` moves only on success.
  std::size_t p = pos;
  if (p >= s.size() || !name_start(s[p])) return std::nullopt;
  OpenTag tag;
  while (p < s.size() && name_char(s[p])) tag.name += s[p++];
  while (true) {
    while (p < s.size() && is_space(s[p])) ++p;
    if (p >= s.size()) return std::nullopt;
    if (s[p] == '>') { ++p; break; }
    if (s[p] == '/' && p + 1 < s.size() && s[p + 1] == '>') { tag.self_closing = true; p += 2; break; }
    // A slash not followed by '>' is skipped like a space.
    if (s[p] == '/') { ++p; continue; }
    std::string name;
    while (p < s.size() && !is_space(s[p]) && s[p] != '=' && s[p] != '>' && s[p] != '/') name += s[p++];
    // Reached when '=' stands where a name should start, as in "<a =x>".
    if (name.empty()) return std::nullopt;
    while (p < s.size() && is_space(s[p])) ++p;
    // Stays empty for an attribute written without '='.
    std::string value;
    if (p < s.size() && s[p] == '=') {
      ++p;
      while (p < s.size() && is_space(s[p])) ++p;
      if (p < s.size() && (s[p] == '"' || s[p] == '\'')) {
        char q = s[p++];
        // Searching for the matching quote lets a quoted value contain '>' or the other quote.
        std::size_t end = s.find(q, p);
        if (end == std::string_view::npos) return std::nullopt;
        value = decode_entities(s.substr(p, end - p));
        p = end + 1;
      } else {
        std::size_t start = p;
        while (p < s.size() && !is_space(s[p]) && s[p] != '>') ++p;
        if (p > start && s[p - 1] == '/' && p < s.size() && s[p] == '>') --p;  // <a x=1/>
        value = decode_entities(s.substr(start, p - start));
      }
    }
    tag.attributes.emplace_back(std::move(name), std::move(value));
  }
  pos = p;
  return tag;
}

}  // namespace

// Decodes in a single pass and never rescans its output: "&amp;lt;" gives "&lt;", not "<". Unknown
// or malformed entities are copied unchanged.
std::string decode_entities(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] != '&') {
      out += text[i];
      continue;
    }
    std::size_t semi = text.find(';', i);
    // Room for nine characters between '&' and ';', enough for "#x10FFFF".
    if (semi == std::string_view::npos || semi - i > 10) {
      out += '&';
      continue;
    }
    std::string_view name = text.substr(i + 1, semi - i - 1);
    static constexpr std::pair<std::string_view, std::string_view> kNamed[] = {
        {"amp", "&"}, {"lt", "<"}, {"gt", ">"}, {"quot", "\""}, {"apos", "'"}, {"nbsp", "\xC2\xA0"}};
    auto named = std::find_if(std::begin(kNamed), std::end(kNamed), [&](auto& e) { return e.first == name; });
    if (named != std::end(kNamed)) {
      out += named->second;
    } else if (name.size() > 1 && name[0] == '#') {
      bool hex = name[1] == 'x' || name[1] == 'X';
      auto digits = name.substr(hex ? 2 : 1);
      unsigned long cp = 0;
      auto [end, ec] = std::from_chars(digits.data(), digits.data() + digits.size(), cp, hex ? 16 : 10);
      // The whole number must parse: "&#65;" and "&#x41;" both give "A", but "&#6z;" stays as
      // written.
      if (ec != std::errc() || end != digits.data() + digits.size() || digits.empty() || cp == 0 || cp > 0x10FFFF) {
        out += text.substr(i, semi - i + 1);
      } else {
        detail::append_utf8(out, cp);
      }
    } else {
      out += text.substr(i, semi - i + 1);
    }
    i = semi;
  }
  return out;
}

void parse_markup(std::string_view s, Element& parent) {
  Document* document = parent.owner_document();
  // Borrowed pointers; the tree owns the elements.
  std::vector<Element*> stack{&parent};
  std::string text;
  auto flush_text = [&] {
    if (text.empty()) return;
    stack.back()->append_child(Document::create_text_node(decode_entities(text)));
    text.clear();
  };
  std::size_t pos = 0;
  while (pos < s.size()) {
    char c = s[pos];
    if (c != '<') {
      text += c;
      ++pos;
      continue;
    }
    if (s.substr(pos, 4) == "<!--") {
      // Starts past the opening, so the dashes of "<!-->" don't also close it.
      std::size_t end = s.find("-->", pos + 4);
      flush_text();
      pos = end == std::string_view::npos ? s.size() : end + 3;
      continue;
    }
    if (pos + 1 < s.size() && (s[pos + 1] == '!' || s[pos + 1] == '?')) {  // doctype, declarations
      std::size_t end = s.find('>', pos);
      // Pending text isn't flushed here, so text on both sides of a declaration joins into one
      // node.
      pos = end == std::string_view::npos ? s.size() : end + 1;
      continue;
    }
    if (pos + 1 < s.size() && s[pos + 1] == '/') {
      std::size_t end = s.find('>', pos);
      if (end == std::string_view::npos) {
        text += s.substr(pos);
        break;
      }
      std::string name(detail::trim(s.substr(pos + 2, end - pos - 2)));
      flush_text();
      // Close up to the nearest open element of that name; ignore otherwise.
      for (std::size_t i = stack.size(); i-- > 1;)
        if (stack[i]->tag() == name) {
          // Also closes unclosed elements inside: with {parent, div, span}, "</div>" matches at 1
          // and leaves {parent}. Index 0 is never tested, so `stack.back()` stays valid.
          stack.resize(i);
          break;
        }
      pos = end + 1;
      continue;
    }
    std::size_t after = pos + 1;
    auto tag = read_open_tag(s, after);
    if (!tag) {
      text += c;
      ++pos;
      continue;
    }
    flush_text();
    ElementPtr element = document ? document->create_element(tag->name) : instance_element(tag->name);
    // Attributes are set before the element joins the tree, in source order, repeated names
    // included.
    for (auto& [name, value] : tag->attributes) element->set_attribute(name, value);
    Element* added = stack.back()->append_child(std::move(element));
    if (!tag->self_closing && !is_void(tag->name)) stack.push_back(added);
    pos = after;
  }
  flush_text();
}

}  // namespace uidoc
