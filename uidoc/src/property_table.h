#pragma once
// Internal: what each property accepts when parsed from text.

#include <span>
#include <string_view>

#include "uidoc/property_id.h"

namespace uidoc::detail {

enum Accept : unsigned {
  AcceptKeyword = 1u << 0,
  AcceptLength = 1u << 1,    // px, dp, %; a bare number reads as px
  AcceptNumber = 1u << 2,
  AcceptColour = 1u << 3,
  AcceptString = 1u << 4,    // anything else, stored as text (quotes removed)
  AcceptTransform = 1u << 5,
  AcceptDecorator = 1u << 6,
  AcceptWeight = 1u << 7,    // a font weight number, stored with the keyword unit
};

struct PropertyDefinition {
  std::string_view name;
  unsigned accept;
  std::span<const std::string_view> keywords;
  Property initial;
  bool inherited;
  bool layout;
};

const PropertyDefinition& definition(PropertyId id);

}  // namespace uidoc::detail
