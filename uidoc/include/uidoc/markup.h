#pragma once
// The tolerant markup reader for element contents: tags with attributes
// (quoted, unquoted or without a value), self-closing and void tags,
// entities, comments and text. It never fails: a stray '<' is text, an
// unknown closing tag is ignored, unclosed tags close at the end.

#include <string>
#include <string_view>

namespace uidoc {

class Element;

// Appends the parsed nodes to `parent`, creating elements through the
// parent's document (custom instancers apply).
void parse_markup(std::string_view markup, Element& parent);

// Text with &amp; &lt; &gt; &quot; &apos; &nbsp; and numeric references
// replaced; unknown entities stay as written.
std::string decode_entities(std::string_view text);

}  // namespace uidoc
