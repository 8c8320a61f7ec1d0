/*
 * Reads typed values out of a property's variant, compares two properties and writes one as text.
 * The getters here fall back to an empty or null value when the variant holds another type, so
 * to_string can choose its branch by the unit alone.
 */
#include "uidoc/property.h"

#include <cstdio>

namespace uidoc {

const std::string& Property::get_string() const {
  static const std::string empty;
  auto* s = std::get_if<std::string>(&value);
  return s ? *s : empty;
}

// The fallback is fully transparent black, so it has no visible effect when painted.
Colour Property::get_colour() const {
  auto* c = std::get_if<Colour>(&value);
  return c ? *c : Colour{0, 0, 0, 0};
}

TransformPtr Property::get_transform() const {
  auto* t = std::get_if<TransformPtr>(&value);
  return t ? *t : nullptr;
}

DecoratorsPtr Property::get_decorators() const {
  auto* d = std::get_if<DecoratorsPtr>(&value);
  return d ? *d : nullptr;
}

bool Property::same_value(const Property& other) const {
  // The unit counts: 10px and 10dp differ though both hold the number 10. Equal indices also keep
  // the std::get calls below from throwing.
  if (unit != other.unit || value.index() != other.value.index()) return false;
  // Comparing the variants directly would compare addresses. Two separately parsed but equal
  // transforms must match, so the contents are compared too; null matches only null.
  if (auto* t = std::get_if<TransformPtr>(&value)) {
    auto& o = std::get<TransformPtr>(other.value);
    return *t == o || (*t && o && **t == *o);
  }
  if (auto* d = std::get_if<DecoratorsPtr>(&value)) {
    auto& o = std::get<DecoratorsPtr>(other.value);
    return *d == o || (*d && o && **d == *o);
  }
  return value == other.value;
}

namespace {
// Numbers are written with the suffix of their unit; plain numbers have none.
std::string number_text(float v, Unit u) {
  // The %g format drops trailing zeros and keeps six significant digits: 12.0 with Px gives 12px,
  // and 0.5 with Percent gives 0.5%.
  const char* suffix = u == Unit::Px ? "px" : u == Unit::Dp ? "dp" : u == Unit::Percent ? "%" : u == Unit::Deg ? "deg" : "";
  char buf[48];
  std::snprintf(buf, sizeof buf, "%g%s", static_cast<double>(v), suffix);
  return buf;
}
}  // namespace

std::string Property::to_string() const {
  switch (unit) {
    // Only the stored number is written, since the word for it depends on the property id, which a
    // value does not carry.
    case Unit::Keyword: return std::to_string(get_int());
    case Unit::String: return get_string();
    case Unit::Colour: {
      Colour c = get_colour();
      char buf[32];
      // Alpha comes last: red 255 with alpha 128 gives #ff000080.
      std::snprintf(buf, sizeof buf, "#%02x%02x%02x%02x", c.red, c.green, c.blue, c.alpha);
      return buf;
    }
    // Primitives are joined by spaces in stored order, which matters because transforms do not
    // commute. A null transform gives an empty string.
    case Unit::Transform: {
      std::string out;
      if (auto t = get_transform())
        for (auto& p : t->primitives) {
          if (!out.empty()) out += ' ';
          if (p.kind == TransformPrimitive::Kind::Rotate) out += "rotate(" + number_text(p.values[0], Unit::Deg) + ")";
          if (p.kind == TransformPrimitive::Kind::Scale)
            out += "scale(" + number_text(p.values[0], Unit::Number) + ", " + number_text(p.values[1], Unit::Number) + ")";
          if (p.kind == TransformPrimitive::Kind::Translate)
            out += "translate(" + number_text(p.values[0], p.units[0]) + ", " + number_text(p.values[1], p.units[1]) + ")";
        }
      return out;
    }
    case Unit::Decorator: {
      std::string out;
      if (auto d = get_decorators())
        for (auto& dec : *d) {
          if (!out.empty()) out += ", ";
          out += dec.type + "(";
          for (std::size_t i = 0; i < dec.arguments.size(); ++i) out += (i ? ", " : "") + dec.arguments[i];
          out += ")";
        }
      return out;
    }
    default:
      if (empty()) return {};
      return number_text(get_float(), unit);
  }
}

}  // namespace uidoc
