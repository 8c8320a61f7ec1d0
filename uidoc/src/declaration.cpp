/*
 * Turns style text into typed Property values. parse_declaration_block cuts a body at semicolons
 * and passes each name and value to parse_declaration, which spreads a shorthand over its
 * properties or hands a single property to parse_property_value; that one tries the kinds of value
 * the property's definition accepts. Failure travels up as nullopt or false, and nothing reaches
 * the caller's list until the whole declaration has parsed. The only state that can change between
 * calls is the replaceable colour parser, which parse_colour consults each time.
 */
#include "uidoc/declaration.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <unordered_map>

#include "property_table.h"
#include "text_util.h"

namespace uidoc {
namespace {

using namespace detail;
using P = PropertyId;

ColourParser& colour_parser() {
  static ColourParser parser;
  return parser;
}

std::optional<int> hex_digit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return std::nullopt;
}

// The length is checked before any digit is stored: a colour from a mod's
// style sheet can have any number of digits.
std::optional<Colour> parse_hex(std::string_view s) {
  std::array<int, 8> d{};
  if (s.size() != 3 && s.size() != 4 && s.size() != 6 && s.size() != 8) return std::nullopt;
  for (std::size_t i = 0; i < s.size(); ++i) {
    auto v = hex_digit(s[i]);
    if (!v) return std::nullopt;
    d[i] = *v;
  }
  auto byte = [](int hi, int lo) { return static_cast<std::uint8_t>(hi * 16 + lo); };
  switch (s.size()) {
    // Short forms double each digit: in f80, f gives 15 * 16 + 15 = 255, 8 gives 136 and 0 gives
    // 0. Without a fourth digit the colour is opaque.
    case 3: case 4:
      return Colour{byte(d[0], d[0]), byte(d[1], d[1]), byte(d[2], d[2]),
                    s.size() == 4 ? byte(d[3], d[3]) : std::uint8_t{255}};
    case 6: case 8:
      return Colour{byte(d[0], d[1]), byte(d[2], d[3]), byte(d[4], d[5]),
                    s.size() == 8 ? byte(d[6], d[7]) : std::uint8_t{255}};
    default:
      return std::nullopt;
  }
}

// Reads a list such as "translate(10px) rotate(0.5turn)" into primitives in written order. One bad
// function refuses the whole list, and so does an empty list.
std::optional<Transform> parse_transform(std::string_view text) {
  Transform t;
  for (auto fn : split_top_level(text, ' ')) {
    auto open = fn.find('(');
    // The search for '(' is tested first, so back() is not asked of an empty piece. With '(' found
    // and ')' last, the length taken below cannot drop under zero: rotate(90deg) has 13 characters
    // and '(' at 6, which leaves 13 - 6 - 2 = 5, the text 90deg.
    if (open == std::string_view::npos || fn.back() != ')') return std::nullopt;
    std::string name = to_lower(trim(fn.substr(0, open)));
    auto args = split_top_level(fn.substr(open + 1, fn.size() - open - 2), ',');
    std::vector<NumberWithUnit> nums;
    for (auto a : args) {
      auto n = parse_number_with_unit(a);
      if (!n) return std::nullopt;
      nums.push_back(*n);
    }
    auto length = [](const NumberWithUnit& n) -> std::optional<std::pair<float, Unit>> {
      if (n.suffix.empty() || n.suffix == "px") return std::pair{n.value, Unit::Px};
      if (n.suffix == "dp") return std::pair{n.value, Unit::Dp};
      if (n.suffix == "%") return std::pair{n.value, Unit::Percent};
      return std::nullopt;
    };
    TransformPrimitive p;
    if (name == "rotate" || name == "rotatez") {
      if (nums.size() != 1) return std::nullopt;
      // Angles are stored in degrees, so 0.5turn becomes 180. A number without a unit is taken
      // only when it is 0.
      float v = nums[0].value;
      if (nums[0].suffix == "rad") v = v * 180.0f / 3.14159265f;
      else if (nums[0].suffix == "turn") v *= 360.0f;
      else if (nums[0].suffix != "deg" && !(nums[0].suffix.empty() && v == 0)) return std::nullopt;
      p = {TransformPrimitive::Kind::Rotate, {v, 0}, {Unit::Deg, Unit::Deg}};
    } else if (name == "scale" || name == "scalex" || name == "scaley") {
      if (nums.empty() || nums.size() > 2 || (name != "scale" && nums.size() != 1)) return std::nullopt;
      for (auto& n : nums)
        if (!n.suffix.empty()) return std::nullopt;
      // back() is the second number or, with one number, the first again: scale(2) gives 2, 2. The
      // single-axis names leave the other axis at 1, so scaley(3) gives 1, 3.
      float x = name == "scaley" ? 1 : nums[0].value;
      float y = name == "scalex" ? 1 : nums.back().value;
      p = {TransformPrimitive::Kind::Scale, {x, y}, {Unit::Number, Unit::Number}};
    } else if (name == "translate" || name == "translatex" || name == "translatey") {
      if (nums.empty() || nums.size() > 2 || (name != "translate" && nums.size() != 1)) return std::nullopt;
      auto a = length(nums[0]);
      // A missing second length is 0px. translatey has its one length in a at first, so the swap
      // moves it: translatey(5px) ends as 0px, 5px.
      auto b = nums.size() == 2 ? length(nums[1]) : std::optional{std::pair{0.0f, Unit::Px}};
      if (!a || !b) return std::nullopt;
      if (name == "translatey") std::swap(a, b);
      p = {TransformPrimitive::Kind::Translate, {a->first, b->first}, {a->second, b->second}};
    } else {
      return std::nullopt;
    }
    t.primitives.push_back(p);
  }
  if (t.primitives.empty()) return std::nullopt;
  return t;
}

std::optional<std::vector<Decorator>> parse_decorators(std::string_view text) {
  std::vector<Decorator> out;
  for (auto item : split_top_level(text, ',')) {
    auto open = item.find('(');
    if (open == std::string_view::npos || item.back() != ')') return std::nullopt;
    Decorator d;
    d.type = std::string(trim(item.substr(0, open)));
    if (d.type.empty()) return std::nullopt;
    for (auto a : split_top_level(item.substr(open + 1, item.size() - open - 2), ','))
      d.arguments.push_back(unquote(a));
    out.push_back(std::move(d));
  }
  if (out.empty()) return std::nullopt;
  return out;
}

// A number without a unit becomes pixels, or stays a plain number when bare_is_number is set, as
// parse_property_value does for properties that also accept numbers. Units other than px, dp and %
// are refused.
std::optional<Property> parse_length(std::string_view text, bool bare_is_number) {
  auto n = parse_number_with_unit(text);
  if (!n) return std::nullopt;
  if (n->suffix.empty()) return Property(n->value, bare_is_number ? Unit::Number : Unit::Px);
  if (n->suffix == "px") return Property(n->value, Unit::Px);
  if (n->suffix == "dp") return Property(n->value, Unit::Dp);
  if (n->suffix == "%") return Property(n->value, Unit::Percent);
  return std::nullopt;
}

// The four sides of a box shorthand from one to four values.
template <class T>
std::array<T, 4> expand_sides(const std::vector<T>& v) {
  // v needs one to four entries, since the default case reads four; four_values checks that. With
  // the order top, right, bottom, left, the values 1 2 3 become 1 2 3 2.
  switch (v.size()) {
    case 1: return {v[0], v[0], v[0], v[0]};
    case 2: return {v[0], v[1], v[0], v[1]};
    case 3: return {v[0], v[1], v[2], v[1]};
    default: return {v[0], v[1], v[2], v[3]};
  }
}

// Each token is parsed under the property at its own position, then expand_sides fills the sides
// not written. Output starts only after the last token has parsed.
bool four_values(std::array<P, 4> ids, std::string_view value, Declarations& out) {
  auto tokens = split_top_level(value, ' ');
  if (tokens.empty() || tokens.size() > 4) return false;
  std::vector<Property> values;
  for (std::size_t i = 0; i < tokens.size(); ++i) {
    auto p = parse_property_value(ids[i], tokens[i]);
    if (!p) return false;
    values.push_back(*p);
  }
  auto sides = expand_sides(values);
  for (int i = 0; i < 4; ++i) out.emplace_back(ids[i], sides[i]);
  return true;
}

constexpr std::array<P, 4> kMargin{P::MarginTop, P::MarginRight, P::MarginBottom, P::MarginLeft};
constexpr std::array<P, 4> kPadding{P::PaddingTop, P::PaddingRight, P::PaddingBottom, P::PaddingLeft};
constexpr std::array<P, 4> kBorderWidth{P::BorderTopWidth, P::BorderRightWidth, P::BorderBottomWidth,
                                        P::BorderLeftWidth};
// An index must mean the same side here as in kBorderWidth: parse_declaration picks both by one
// index for border-top to border-left.
constexpr std::array<P, 4> kBorderColor{P::BorderTopColor, P::BorderRightColor, P::BorderBottomColor,
                                        P::BorderLeftColor};
// CSS corner order: top-left, top-right, bottom-right, bottom-left.
constexpr std::array<P, 4> kRadius{P::BorderTopLeftRadius, P::BorderTopRightRadius, P::BorderBottomRightRadius,
                                   P::BorderBottomLeftRadius};
constexpr std::array<P, 4> kNavDirections{P::NavUp, P::NavRight, P::NavDown, P::NavLeft};

// Serves border with four sides and border-top and its like with one, through the spans. Width and
// colour may come in either order, and a part not written is not emitted: "2px" sets widths and
// leaves colours to other declarations.
bool parse_border(std::span<const P> widths, std::span<const P> colours, std::string_view value, Declarations& out) {
  static constexpr std::string_view kStyles[] = {"none", "solid", "hidden", "dotted", "dashed", "double"};
  std::optional<Property> width, colour;
  for (auto token : split_top_level(value, ' ')) {
    // Style words are recognised and dropped, except that none and hidden give a width of 0px,
    // even over a width already read.
    if (std::find(std::begin(kStyles), std::end(kStyles), token) != std::end(kStyles)) {
      if (token == "none" || token == "hidden") width = Property(0.0f, Unit::Px);
      continue;
    }
    if (auto w = parse_length(token, false); w && !width) width = w;
    else if (auto c = parse_colour(token); c && !colour) colour = Property::colour(*c);
    else return false;
  }
  if (!width && !colour) return false;
  if (width)
    for (P id : widths) out.emplace_back(id, *width);
  if (colour)
    for (P id : colours) out.emplace_back(id, *colour);
  return true;
}

// "2" gives grow 2, shrink 1 and basis 0px. none gives 0 and 0, auto gives 1 and 1, both with
// keyword 0 as the basis.
bool parse_flex(std::string_view value, Declarations& out) {
  auto tokens = split_top_level(value, ' ');
  Property grow(0.0f, Unit::Number), shrink(1.0f, Unit::Number), basis(0.0f, Unit::Px);
  if (tokens.size() == 1 && (tokens[0] == "none" || tokens[0] == "auto")) {
    grow = Property(tokens[0] == "auto" ? 1.0f : 0.0f, Unit::Number);
    shrink = Property(tokens[0] == "auto" ? 1.0f : 0.0f, Unit::Number);
    basis = Property::keyword(0);
  } else {
    if (tokens.empty() || tokens.size() > 3) return false;
    auto g = parse_float(tokens[0]);
    if (!g) return false;
    grow = Property(*g, Unit::Number);
    // next is the first token not yet used. A second token that is no plain number leaves it at 1
    // and is read as the basis, with shrink still 1. A token after the basis refuses the value, as
    // in "1 auto 0".
    std::size_t next = 1;
    if (tokens.size() > next) {
      if (auto s = parse_float(tokens[next])) {
        shrink = Property(*s, Unit::Number);
        ++next;
      }
    }
    if (tokens.size() > next) {
      auto b = parse_property_value(P::FlexBasis, tokens[next]);
      if (!b || tokens.size() > next + 1) return false;
      basis = *b;
    }
  }
  out.emplace_back(P::FlexGrow, grow);
  out.emplace_back(P::FlexShrink, shrink);
  out.emplace_back(P::FlexBasis, basis);
  return true;
}

// With a single token back() is tokens[0], so one value serves both properties, each parsed under
// its own rules. For gap, "4px 8px" gives a row gap of 4px and a column gap of 8px.
bool parse_pair(P first, P second, std::string_view value, Declarations& out) {
  auto tokens = split_top_level(value, ' ');
  if (tokens.empty() || tokens.size() > 2) return false;
  auto a = parse_property_value(first, tokens[0]);
  auto b = parse_property_value(second, tokens.back());
  if (!a || !b) return false;
  out.emplace_back(first, *a);
  out.emplace_back(second, *b);
  return true;
}

std::optional<Colour> named_colour(std::string_view name) {
  static const std::unordered_map<std::string, Colour> names = {
      {"black", {0, 0, 0, 255}},       {"white", {255, 255, 255, 255}}, {"red", {255, 0, 0, 255}},
      {"green", {0, 128, 0, 255}},     {"blue", {0, 0, 255, 255}},      {"yellow", {255, 255, 0, 255}},
      {"gray", {128, 128, 128, 255}},  {"grey", {128, 128, 128, 255}},  {"transparent", {0, 0, 0, 0}},
  };
  auto it = names.find(to_lower(name));
  if (it == names.end()) return std::nullopt;
  return it->second;
}

// rgb(...) and rgba(...) as browser engines read them (the two names are
// one function): three channels and an optional alpha, separated by commas
// or by spaces with the alpha after a "/". A channel is a number 0..255 or
// a percentage, the alpha a fraction 0..1 or a percentage; both round to
// the nearest byte (50% is 128, an alpha of 0.5 is 128).
std::optional<Colour> parse_rgb(std::string_view text) {
  auto open = text.find('(');
  if (open == std::string_view::npos || text.back() != ')') return std::nullopt;
  std::string_view name = trim(text.substr(0, open)), inside = text.substr(open + 1, text.size() - open - 2);
  // parse_colour_default has already seen rgb at the start in either case, so only the length and
  // a fourth letter are left to test. Setting bit 0x20 turns A into a.
  if (name.size() > 4 || (name.size() == 4 && (name[3] | 0x20) != 'a')) return std::nullopt;
  std::vector<std::string_view> channels;
  std::optional<std::string_view> alpha;
  // One comma selects the comma form for the whole text. There the alpha is the fourth piece; five
  // pieces stay five channels and fail the count below.
  if (inside.find(',') != std::string_view::npos) {
    channels = split_top_level(inside, ',');
    if (channels.size() == 4) alpha = channels.back(), channels.pop_back();
  } else {
    auto slash = inside.find('/');
    channels = split_top_level(inside.substr(0, slash), ' ');
    if (slash != std::string_view::npos) alpha = inside.substr(slash + 1);
  }
  if (channels.size() != 3) return std::nullopt;
  auto byte = [](std::string_view part, float whole) -> std::optional<std::uint8_t> {
    auto n = parse_number_with_unit(part);
    // NaN has to go before the clamp, which would pass it on to lround, where it gives no usable
    // byte.
    if (!n || !(n->suffix.empty() || n->suffix == "%") || !std::isfinite(n->value)) return std::nullopt;
    // whole is the number that stands for a full byte: 255 for a channel, 1 for the alpha. 20%
    // gives 51, and a channel of 300 is clamped to 255.
    float scale = n->suffix == "%" ? 255 / 100.0f : 255 / whole;
    return static_cast<std::uint8_t>(std::lround(std::clamp(n->value * scale, 0.0f, 255.0f)));
  };
  Colour c;
  std::uint8_t* out[4] = {&c.red, &c.green, &c.blue, &c.alpha};
  for (std::size_t i = 0; i < 4; ++i) {
    if (i == 3 && !alpha) break;
    auto b = byte(i < 3 ? channels[i] : *alpha, i < 3 ? 255 : 1);
    if (!b) return std::nullopt;
    *out[i] = *b;
  }
  return c;
}

}  // namespace

// Affects later parses only. No lock guards the holder, so set the parser before other threads
// parse.
void set_colour_parser(ColourParser parser) { colour_parser() = std::move(parser); }

// A parser that was set replaces the built-in one outright: its nullopt is final. It may call
// parse_colour_default itself, which does not come back through here.
std::optional<Colour> parse_colour(std::string_view text) {
  text = trim(text);
  if (auto& p = colour_parser()) return p(text);
  return parse_colour_default(text);
}

std::optional<Colour> parse_colour_default(std::string_view text) {
  text = trim(text);
  if (text.empty()) return std::nullopt;
  if (text.front() == '#') return parse_hex(text.substr(1));
  if (auto lower = to_lower(text.substr(0, 4)); lower.starts_with("rgb")) return parse_rgb(text);
  return named_colour(text);
}

// Tries the accepted kinds in a fixed order and returns the first that fits, so the order settles
// what ambiguous text means. Keywords lead, so that a known word is not taken as a free string.
std::optional<Property> parse_property_value(PropertyId id, std::string_view text) {
  const auto& def = definition(id);
  text = trim(text);
  if (text.empty()) return std::nullopt;
  if (def.accept & AcceptKeyword)
    if (auto k = keyword_index(id, text)) return Property::keyword(*k);
  // A numeric weight is stored as a keyword whose index is the number, 700 as keyword 700. Only
  // whole numbers from 1 to 1000 qualify; others go on to the next kinds.
  if (def.accept & AcceptWeight)
    if (auto w = parse_float(text); w && *w >= 1 && *w <= 1000 && std::floor(*w) == *w)
      return Property::keyword(static_cast<int>(*w));
  if (def.accept & AcceptLength)
    if (auto l = parse_length(text, def.accept & AcceptNumber)) return l;
  if (def.accept & AcceptNumber)
    if (auto n = parse_float(text)) return Property(*n, Unit::Number);
  if (def.accept & AcceptColour)
    if (auto c = parse_colour(text)) return Property::colour(*c);
  if (def.accept & AcceptTransform)
    if (auto t = parse_transform(text)) return Property::transform(std::make_shared<const Transform>(std::move(*t)));
  if (def.accept & AcceptDecorator)
    if (auto d = parse_decorators(text))
      return Property::decorators(std::make_shared<const std::vector<Decorator>>(std::move(*d)));
  // Takes whatever text is left, so it has to stay last.
  if (def.accept & AcceptString) return Property::string(unquote(text));
  return std::nullopt;
}

// Parses one declaration all or nothing: results gather in parsed and join out only at the end, so
// a refused value leaves out as it was. error may be null.
bool parse_declaration(std::string_view name, std::string_view value, Declarations& out, std::string* error) {
  std::string lname = to_lower(trim(name));
  value = trim(value);
  if (value.ends_with("!important")) value = trim(value.substr(0, value.size() - 10));
  Declarations parsed;
  bool ok = false;
  bool known = true;
  if (lname == "margin") ok = four_values(kMargin, value, parsed);
  else if (lname == "padding") ok = four_values(kPadding, value, parsed);
  else if (lname == "border-width") ok = four_values(kBorderWidth, value, parsed);
  else if (lname == "border-color") ok = four_values(kBorderColor, value, parsed);
  else if (lname == "border-radius") {
    // Corners hold one radius each: elliptical ones ("10px / 5px") are
    // refused by name rather than read as something else.
    if (value.find('/') != std::string_view::npos) {
      if (error) *error = "elliptical corner radii ('/') are not supported in 'border-radius: " + std::string(value) + "'";
      return false;
    }
    ok = four_values(kRadius, value, parsed);
  }
  else if (lname == "border") ok = parse_border(kBorderWidth, kBorderColor, value, parsed);
  else if (lname == "border-top") ok = parse_border({&kBorderWidth[0], 1}, {&kBorderColor[0], 1}, value, parsed);
  else if (lname == "border-right") ok = parse_border({&kBorderWidth[1], 1}, {&kBorderColor[1], 1}, value, parsed);
  else if (lname == "border-bottom") ok = parse_border({&kBorderWidth[2], 1}, {&kBorderColor[2], 1}, value, parsed);
  else if (lname == "border-left") ok = parse_border({&kBorderWidth[3], 1}, {&kBorderColor[3], 1}, value, parsed);
  else if (lname == "background") {
    if (auto c = parse_colour(value)) {
      parsed.emplace_back(P::BackgroundColor, Property::colour(*c));
      ok = true;
    }
  } else if (lname == "flex") ok = parse_flex(value, parsed);
  else if (lname == "overflow") ok = parse_pair(P::OverflowX, P::OverflowY, value, parsed);
  else if (lname == "gap") ok = parse_pair(P::RowGap, P::ColumnGap, value, parsed);
  else if (lname == "nav") {
    // The value is checked against NavUp alone and then given to the four directions.
    if (auto p = parse_property_value(P::NavUp, value)) {
      for (P id : kNavDirections) parsed.emplace_back(id, *p);
      ok = true;
    }
  } else if (auto id = property_id(lname)) {
    if (auto p = parse_property_value(*id, value)) {
      parsed.emplace_back(*id, std::move(*p));
      ok = true;
    }
  } else {
    known = false;
  }
  if (!ok) {
    if (error)
      *error = known ? "invalid value '" + std::string(value) + "' for property '" + lname + "'"
                     : "unknown property '" + lname + "'";
    return false;
  }
  out.insert(out.end(), parsed.begin(), parsed.end());
  return true;
}

// A bad declaration is reported, if errors is given, and skipped; those after it still count.
// Repeated properties stay in written order, so a caller that applies them in turn ends with the
// last.
Declarations parse_declaration_block(std::string_view body, std::vector<std::string>* errors) {
  Declarations out;
  for (auto decl : split_top_level(body, ';')) {
    // Only the first colon separates, so a value may contain more of them.
    auto colon = decl.find(':');
    std::string error;
    if (colon == std::string_view::npos) {
      if (errors) errors->push_back("declaration without ':' in '" + std::string(decl) + "'");
      continue;
    }
    if (!parse_declaration(decl.substr(0, colon), decl.substr(colon + 1), out, &error) && errors)
      errors->push_back(error);
  }
  return out;
}

}  // namespace uidoc
