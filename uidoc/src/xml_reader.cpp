/*
 * Reads XML in one pass over the text and reports each element to the handler as soon as its tag
 * is complete. The index i is the only position, shared by the small lambdas that skip and read,
 * and it also gives the offset in error messages. The names of the open elements form a stack
 * against which end tags are checked. A fault ends the reading at once, so the handler may already
 * have received part of the document when read_xml returns false.
 */
#include "xml_reader.h"

#include <algorithm>
#include <cctype>

#include "text_util.h"

namespace uidoc {
namespace {

// Counts the elements open at once: with 256 open, a further start tag is refused, even an empty
// one.
constexpr std::size_t kMaxDepth = 256;

bool name_char(char c) {
  return std::isalnum(static_cast<unsigned char>(c)) || c == '_' || c == '-' || c == '.' || c == ':' ||
         static_cast<unsigned char>(c) >= 0x80;
}

// Attribute values with the five named entities and numeric references.
std::string decode_entities(std::string_view s) {
  std::string out;
  for (std::size_t i = 0; i < s.size(); ++i) {
    if (s[i] != '&') {
      out += s[i];
      continue;
    }
    auto semi = s.find(';', i);
    // A reference has at most nine characters between '&' and ';'. A lone '&' therefore stays as
    // text instead of pairing with a semicolon far behind it.
    if (semi == std::string_view::npos || semi - i > 10) {
      out += '&';
      continue;
    }
    std::string_view e = s.substr(i + 1, semi - i - 1);
    static constexpr std::pair<std::string_view, char> kNamed[] = {
        {"amp", '&'}, {"lt", '<'}, {"gt", '>'}, {"quot", '"'}, {"apos", '\''}};
    bool done = false;
    for (auto& [name, c] : kNamed)
      if (e == name) out += c, done = true;
    if (!done && e.size() > 1 && e[0] == '#') {
      bool hex = e[1] == 'x' || e[1] == 'X';
      unsigned long cp = 0;
      bool ok = e.size() > (hex ? 2u : 1u);
      for (char c : e.substr(hex ? 2 : 1)) {
        int d = std::isdigit(static_cast<unsigned char>(c)) ? c - '0'
                : hex && std::isxdigit(static_cast<unsigned char>(c)) ? std::tolower(c) - 'a' + 10
                                                                      : -1;
        // The value is held at 0x110000, one past the last code point, so a long run of digits
        // can't overflow; append_utf8 then writes U+FFFD. For "&#x41;" the steps are 4, then 4 *
        // 16 + 1 = 65, an 'A'.
        if (d < 0) ok = false;
        else cp = std::min(cp * (hex ? 16 : 10) + d, 0x110000ul);
      }
      if (ok) detail::append_utf8(out, cp), done = true;
    }
    // An unknown or malformed reference is kept literally: only the '&' is written here, and the
    // loop copies the rest as plain characters.
    if (!done) {
      out += '&';
      continue;
    }
    // Moves to the semicolon, which the loop's own increment then passes.
    i = semi;
  }
  return out;
}

}  // namespace

bool read_xml(std::string_view text, XmlHandler& handler, std::string& error) {
  std::vector<std::string> open;
  std::size_t i = 0, n = text.size();
  auto fail = [&](const std::string& what) {
    error = what + " at offset " + std::to_string(i);
    return false;
  };
  auto skip_space = [&] {
    while (i < n && std::isspace(static_cast<unsigned char>(text[i]))) ++i;
  };
  auto read_name = [&] {
    std::size_t start = i;
    while (i < n && name_char(text[i])) ++i;
    return text.substr(start, i - start);
  };
  auto skip_past = [&](std::string_view end) {
    auto at = text.find(end, i);
    if (at == std::string_view::npos) return false;
    i = at + end.size();
    return true;
  };
  bool seen_root = false;
  while (i < n) {
    if (text[i] != '<') {
      // Outside the root only white space and the UTF-8 byte order mark may stand between tags;
      // inside an element any text is skipped.
      if (open.empty() && !std::isspace(static_cast<unsigned char>(text[i])) && text.substr(i, 3) != "\xEF\xBB\xBF")
        return fail("text outside the root element");
      if (text.substr(i, 3) == "\xEF\xBB\xBF") i += 3;
      else ++i;
      continue;
    }
    // Comments and CDATA sections also begin with "<!", so they must be tested before the document
    // type.
    std::string_view rest = text.substr(i);
    if (rest.starts_with("<!--")) {
      if (!skip_past("-->")) return fail("unclosed comment");
    } else if (rest.starts_with("<![CDATA[")) {
      if (!skip_past("]]>")) return fail("unclosed CDATA section");
    } else if (rest.starts_with("<?")) {
      if (!skip_past("?>")) return fail("unclosed declaration");
    } else if (rest.starts_with("<!")) {
      // A document type, possibly with an internal subset in brackets.
      int depth = 0;
      // A '>' inside the brackets belongs to a declaration of the subset, so only one at depth 0
      // ends the document type.
      for (++i; i < n; ++i) {
        if (text[i] == '[') ++depth;
        else if (text[i] == ']') --depth;
        else if (text[i] == '>' && depth <= 0) break;
      }
      if (i >= n) return fail("unclosed document type");
      ++i;
    } else if (rest.starts_with("</")) {
      i += 2;
      std::string_view name = read_name();
      skip_space();
      if (i >= n || text[i] != '>') return fail("broken end tag");
      ++i;
      // The name is a view into the text, not into the stack, so it is still valid for the handler
      // after pop_back.
      if (open.empty() || open.back() != name) return fail("mismatched end tag </" + std::string(name) + ">");
      open.pop_back();
      handler.end(name);
    } else {
      ++i;
      std::string_view name = read_name();
      if (name.empty()) return fail("broken start tag");
      if (open.empty() && seen_root) return fail("a second root element");
      XmlAttributes attributes;
      for (;;) {
        // If skip_space moves nothing and the tag doesn't end here, two attributes touch, as in
        // a="1"b="2", and the tag is refused.
        std::size_t before = i;
        skip_space();
        if (i >= n) return fail("unclosed start tag");
        if (text[i] == '>' || text[i] == '/') break;
        if (i == before) return fail("attributes must be separated by space");
        std::string_view attr = read_name();
        if (attr.empty()) return fail("broken attribute name");
        skip_space();
        if (i >= n || text[i] != '=') return fail("attribute without a value");
        ++i;
        skip_space();
        if (i >= n || (text[i] != '"' && text[i] != '\'')) return fail("unquoted attribute value");
        char quote = text[i++];
        // Only the quote that opened the value closes it, so the other kind may appear inside.
        auto close = text.find(quote, i);
        if (close == std::string_view::npos) return fail("unclosed attribute value");
        attributes.emplace_back(std::string(attr), decode_entities(text.substr(i, close - i)));
        i = close + 1;
      }
      bool empty = text[i] == '/';
      if (empty && (i + 1 >= n || text[i + 1] != '>')) return fail("broken empty tag");
      i += empty ? 2 : 1;
      if (open.size() >= kMaxDepth) return fail("elements nested too deeply");
      seen_root = true;
      handler.start(name, attributes);
      // An empty element gets its end call right away and never enters the stack, so handlers see
      // the same pair of calls as for separate tags.
      if (empty) handler.end(name);
      else open.emplace_back(name);
    }
  }
  // The innermost element still open is the one named in the message.
  if (!open.empty()) return fail("unclosed element <" + open.back() + ">");
  if (!seen_root) return fail("no element");
  return true;
}

}  // namespace uidoc
