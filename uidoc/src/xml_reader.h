#pragma once
// A small, strict XML reader for pictures: start and end tags with their
// attributes; declarations, comments, CDATA and text are passed over.

#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace uidoc {

using XmlAttributes = std::vector<std::pair<std::string, std::string>>;

class XmlHandler {
 public:
  virtual ~XmlHandler() = default;
  virtual void start(std::string_view name, const XmlAttributes& attributes) = 0;
  virtual void end(std::string_view name) = 0;
};

// False with `error` set at the first fault (unclosed or mismatched tags,
// broken attributes, nesting deeper than a picture needs).
bool read_xml(std::string_view text, XmlHandler& handler, std::string& error);

}  // namespace uidoc
