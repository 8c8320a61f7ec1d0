#pragma once
// Style property values: what a declaration in a style sheet, an inline
// style or a typed setter stores for one property.

#include <cstdint>
#include <memory>
#include <string>
#include <variant>
#include <vector>

namespace uidoc {

// How a property value is to be read. Lengths keep their unit until layout
// resolves them (dp needs the context's ratio, % the containing block).
enum class Unit : std::uint8_t {
  None,       // no unit: an unset value, or a bare value made in code
  Keyword,    // value is the index into the property's keyword list (int)
  String,     // value is text
  Colour,     // value is a Colour
  Number,     // plain float
  Px,
  Dp,
  Percent,
  Deg,        // angle, only inside transforms
  Transform,  // value is a TransformPtr
  Decorator,  // value is a DecoratorsPtr
};

// Red, green, blue, alpha in this order in memory.
struct Colour {
  std::uint8_t red = 0, green = 0, blue = 0, alpha = 255;
  friend bool operator==(const Colour&, const Colour&) = default;
};

// One primitive of a transform. Scale holds two numbers, translate two
// lengths (with their units), rotate one angle in degrees.
struct TransformPrimitive {
  enum class Kind : std::uint8_t { Rotate, Scale, Translate };
  Kind kind = Kind::Rotate;
  float values[2] = {0, 0};
  Unit units[2] = {Unit::Deg, Unit::Deg};
  friend bool operator==(const TransformPrimitive&, const TransformPrimitive&) = default;
};

struct Transform {
  std::vector<TransformPrimitive> primitives;
  friend bool operator==(const Transform&, const Transform&) = default;
};
using TransformPtr = std::shared_ptr<const Transform>;

// A decorator such as tiled-horizontal(left, centre, right): its type and
// its arguments as written (image sources for the tiled kinds).
struct Decorator {
  std::string type;
  std::vector<std::string> arguments;
  friend bool operator==(const Decorator&, const Decorator&) = default;
};
using DecoratorsPtr = std::shared_ptr<const std::vector<Decorator>>;

struct Property {
  using Value = std::variant<std::monostate, float, int, std::string, Colour, TransformPtr, DecoratorsPtr>;

  Value value;
  Unit unit = Unit::None;
  // Specificity of the rule that gave the value; -1 for values made in code.
  int specificity = -1;

  Property() = default;
  Property(float number, Unit u) : value(number), unit(u) {}
  static Property keyword(int index) { Property p; p.value = index; p.unit = Unit::Keyword; return p; }
  static Property string(std::string text) { Property p; p.value = std::move(text); p.unit = Unit::String; return p; }
  static Property colour(Colour c) { Property p; p.value = c; p.unit = Unit::Colour; return p; }
  static Property transform(TransformPtr t) { Property p; p.value = std::move(t); p.unit = Unit::Transform; return p; }
  static Property decorators(DecoratorsPtr d) { Property p; p.value = std::move(d); p.unit = Unit::Decorator; return p; }

  bool empty() const { return std::holds_alternative<std::monostate>(value); }
  // Integer view: a keyword index, or a number truncated toward zero.
  int get_int() const {
    if (auto* i = std::get_if<int>(&value)) return *i;
    if (auto* f = std::get_if<float>(&value)) return static_cast<int>(*f);
    return 0;
  }
  float get_float() const {
    if (auto* f = std::get_if<float>(&value)) return *f;
    if (auto* i = std::get_if<int>(&value)) return static_cast<float>(*i);
    return 0;
  }
  const std::string& get_string() const;  // empty for non-strings
  Colour get_colour() const;               // transparent black for non-colours
  TransformPtr get_transform() const;      // null for non-transforms
  DecoratorsPtr get_decorators() const;

  // Same unit and same value; transforms and decorators compare by content.
  bool same_value(const Property& other) const;
  friend bool operator==(const Property& a, const Property& b) { return a.same_value(b); }

  // The value written back as style-sheet text (for logs and tests).
  std::string to_string() const;
};

}  // namespace uidoc
