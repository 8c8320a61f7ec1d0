/*
 * Checks how style text becomes typed property values, from keyword tables and single values up to
 * shorthands and colours. Single values go through parse_property_value, which yields nothing on
 * bad input, while shorthands go through parse_declaration, which fills a list of id and value
 * pairs and reports an error string. The tests tie the stages together: the keyword indices fixed
 * in the first table are what later tests read back as plain numbers. The colour parser is a
 * replaceable hook that parse_property_value takes no argument for, so the test that swaps it must
 * put the default back.
 */
#include <gtest/gtest.h>

#include "uidoc/declaration.h"

namespace uidoc {
namespace {

using P = PropertyId;

// The UI stores keywords as indices; these orders are fixed and must read
// back as the same words.
TEST(KeywordTables, RoundTripInFixedIndexOrder) {
  struct Case {
    PropertyId id;
    // The position in this list is the expected index, so reordering the words changes what is
    // tested.
    std::vector<std::string_view> words;
  };
  const Case cases[] = {
      {P::Display, {"none", "block", "inline", "inline-block", "flow-root", "flex", "inline-flex", "table",
                    "inline-table", "table-row", "table-row-group", "table-column", "table-column-group",
                    "table-cell"}},
      {P::Position, {"static", "relative", "absolute", "fixed"}},
      {P::FlexDirection, {"row", "row-reverse", "column", "column-reverse"}},
      {P::OverflowX, {"visible", "hidden", "auto", "scroll"}},
      {P::OverflowY, {"visible", "hidden", "auto", "scroll"}},
      {P::NavUp, {"none", "auto", "horizontal", "vertical"}},
      {P::NavLeft, {"none", "auto", "horizontal", "vertical"}},
      {P::Width, {"auto"}},
      {P::MarginTop, {"auto"}},
      {P::TabIndex, {"none", "auto"}},
      {P::Focus, {"none", "auto"}},
      {P::Drag, {"none", "drag", "drag-drop", "block", "clone"}},
      {P::WhiteSpace, {"normal", "pre", "nowrap", "pre-wrap", "pre-line"}},
      {P::OverflowWrap, {"normal", "break-word"}},
  };
  for (const auto& c : cases) {
    // Adds the property's name to each failure in this pass, since the checks below would
    // otherwise show just words and indices.
    SCOPED_TRACE(std::string(property_name(c.id)));
    // The sizes must match first: a keyword added to the property without a word here fails, even
    // if it comes last.
    ASSERT_EQ(property_keywords(c.id).size(), c.words.size());
    for (int i = 0; i < static_cast<int>(c.words.size()); ++i) {
      EXPECT_EQ(keyword_index(c.id, c.words[i]), i);
      EXPECT_EQ(keyword_name(c.id, i), c.words[i]);
      auto parsed = parse_property_value(c.id, c.words[i]);
      ASSERT_TRUE(parsed);
      EXPECT_EQ(parsed->unit, Unit::Keyword);
      EXPECT_EQ(parsed->get_int(), i);
    }
    // One past the last index gives an empty name. Position has four words, so index 4 must read
    // back as "".
    EXPECT_EQ(keyword_name(c.id, static_cast<int>(c.words.size())), "");
  }
}

// Font weight departs from the tables above: the stored integer is the weight and not a position
// in a word list. Plain numbers therefore share the Keyword unit with the words, and 500 is a
// valid kind of value that simply has no name.
TEST(KeywordTables, FontWeightStoresTheWeightItself) {
  EXPECT_EQ(keyword_index(P::FontWeight, "normal"), 400);
  EXPECT_EQ(keyword_index(P::FontWeight, "bold"), 700);
  EXPECT_EQ(keyword_name(P::FontWeight, 400), "normal");
  EXPECT_EQ(keyword_name(P::FontWeight, 700), "bold");
  EXPECT_EQ(keyword_name(P::FontWeight, 500), "");
  // The first entry spells out std::pair so that the type of the list can be deduced; the braced
  // entries after it rely on that.
  for (auto [text, weight] : {std::pair{"bold", 700}, {"normal", 400}, {"600", 600}, {"1000", 1000}}) {
    auto p = parse_property_value(P::FontWeight, text);
    ASSERT_TRUE(p) << text;
    EXPECT_EQ(p->unit, Unit::Keyword);
    EXPECT_EQ(p->get_int(), weight);
  }
  // 1000 is accepted above, so this pins the upper end of the range.
  EXPECT_FALSE(parse_property_value(P::FontWeight, "1001"));
  EXPECT_FALSE(parse_property_value(P::FontWeight, "heavy"));
}

TEST(PropertyNames, EveryIdHasAUniqueName) {
  for (std::size_t i = 0; i < property_count; ++i) {
    auto id = static_cast<PropertyId>(i);
    // The round trip also proves uniqueness: if two ids shared a name, the lookup could return
    // just one of them and the other would fail.
    EXPECT_EQ(property_id(property_name(id)), id);
  }
  EXPECT_FALSE(property_id("margin"));  // a shorthand, not a property
  EXPECT_FALSE(property_id("colour"));
}

// The same text can be good for one property and bad for another: LineHeight takes both a bare
// number and a length, Width turns a bare 0 into pixels, and Opacity takes a number but refuses a
// percentage.
TEST(PropertyValues, ParseByWhatEachPropertyAccepts) {
  struct Case {
    PropertyId id;
    std::string_view text;
    Unit unit;
    float number;  // keyword index for keywords
  };
  const Case ok[] = {
      {P::Width, "50%", Unit::Percent, 50},        {P::Width, "12dp", Unit::Dp, 12},
      {P::Width, "-3.5px", Unit::Px, -3.5f},       {P::Width, "0", Unit::Px, 0},
      {P::Width, "auto", Unit::Keyword, 0},        {P::MaxWidth, "none", Unit::Keyword, 0},
      {P::Opacity, "0.05", Unit::Number, 0.05f},   {P::FlexGrow, "+2", Unit::Number, 2},
      {P::LineHeight, "1.5", Unit::Number, 1.5f},  {P::LineHeight, "20dp", Unit::Dp, 20},
      {P::ZIndex, "3", Unit::Number, 3},           {P::ZIndex, "auto", Unit::Keyword, 0},
      {P::LetterSpacing, "normal", Unit::Keyword, 0},
  };
  for (const auto& c : ok) {
    auto p = parse_property_value(c.id, c.text);
    ASSERT_TRUE(p) << c.text;
    EXPECT_EQ(p->unit, c.unit) << c.text;
    // get_float() also reads keywords, giving their index as a number, so one column serves both
    // kinds of value.
    EXPECT_FLOAT_EQ(p->get_float(), c.number) << c.text;
  }
  const std::pair<PropertyId, std::string_view> bad[] = {
      {P::Width, "12em"}, {P::Width, "wide"}, {P::Opacity, "10%"}, {P::Display, "grid"},
      {P::Color, "notacolour"}, {P::Width, ""}, {P::Transform, "spin(3deg)"}, {P::Decorator, "image"},
  };
  for (auto [id, text] : bad) EXPECT_FALSE(parse_property_value(id, text)) << property_name(id) << ": " << text;
}

TEST(PropertyValues, StringsTransformsAndDecorators) {
  // The quotes are dropped and the space inside them stays.
  EXPECT_EQ(parse_property_value(P::FontFamily, "\"Inter Variable\"")->get_string(), "Inter Variable");
  EXPECT_EQ(parse_property_value(P::Cursor, "pointer")->get_string(), "pointer");
  // NavUp and NavLeft have keyword tables, yet a navigation property also takes an element
  // reference, kept as a string with its leading #.
  auto nav = parse_property_value(P::NavDown, "#Button-1074790401");
  EXPECT_EQ(nav->unit, Unit::String);
  EXPECT_EQ(nav->get_string(), "#Button-1074790401");

  auto t = parse_property_value(P::Transform, "translateY(-50%) rotate(90deg) scale(2)");
  ASSERT_TRUE(t);
  // The transform is held apart from the plain number, so it has its own getter; the primitives
  // keep the order of the text, which matters because transforms do not commute.
  auto tr = t->get_transform();
  ASSERT_EQ(tr->primitives.size(), 3u);
  using K = TransformPrimitive::Kind;
  // Each primitive carries two values with a unit for each. translateY(-50%) fills the second slot
  // and leaves the first at 0px; rotate leaves its second slot at 0 degrees; scale(2) copies its
  // one factor to both axes.
  EXPECT_EQ(tr->primitives[0], (TransformPrimitive{K::Translate, {0, -50}, {Unit::Px, Unit::Percent}}));
  EXPECT_EQ(tr->primitives[1], (TransformPrimitive{K::Rotate, {90, 0}, {Unit::Deg, Unit::Deg}}));
  EXPECT_EQ(tr->primitives[2], (TransformPrimitive{K::Scale, {2, 2}, {Unit::Number, Unit::Number}}));
  EXPECT_EQ(parse_property_value(P::Transform, "none")->unit, Unit::Keyword);

  auto d = parse_property_value(P::Decorator,
                                "tiled-horizontal(?/fennik/ring_on_l, ?/fennik/ring_on_c, ?/fennik/ring_on_r)");
  ASSERT_TRUE(d);
  ASSERT_EQ(d->get_decorators()->size(), 1u);
  // Arguments split at commas, lose the space after them and keep the leading question mark as
  // written.
  EXPECT_EQ(d->get_decorators()->front(),
            (Decorator{"tiled-horizontal", {"?/fennik/ring_on_l", "?/fennik/ring_on_c", "?/fennik/ring_on_r"}}));
}

// The two equal transforms come from separate parses, so a comparison of their addresses instead
// of their contents would fail here.
TEST(PropertyValues, EqualityComparesContentNotIdentity) {
  auto a = parse_property_value(P::Transform, "rotate(45deg)");
  auto b = parse_property_value(P::Transform, "rotate(45deg)");
  auto c = parse_property_value(P::Transform, "rotate(46deg)");
  EXPECT_TRUE(a->same_value(*b));
  EXPECT_FALSE(a->same_value(*c));
  // Equal numbers are not enough, as the units must agree too: 1px differs from 1dp, and the
  // number 2 differs from the keyword with index 2.
  EXPECT_FALSE(Property(1, Unit::Px).same_value(Property(1, Unit::Dp)));
  EXPECT_FALSE(Property(2, Unit::Number).same_value(Property::keyword(2)));
}

// Parses a declaration that must succeed. It uses EXPECT because the fatal ASSERT macros need a
// function returning void; on failure the caller still gets whatever the list holds.
Declarations parse(std::string_view name, std::string_view value) {
  Declarations out;
  std::string error;
  EXPECT_TRUE(parse_declaration(name, value, out, &error)) << name << ": " << value << " -> " << error;
  return out;
}

// Turns the declarations into text keyed by property, so the comparison does not depend on the
// order in which a shorthand emits them.
std::map<PropertyId, std::string> texts(const Declarations& d) {
  std::map<PropertyId, std::string> out;
  for (auto& [id, p] : d) out[id] = p.to_string();
  return out;
}

// Box shorthands fill missing sides from the opposite one: "1dp auto 3%" gives top 1dp, right and
// left auto, bottom 3%. In the expected text a keyword prints as its index, so auto is "0" while a
// zero length is "0px", and "hidden scroll" becomes 1 and 3. An omitted flex-shrink becomes 1 and
// an omitted basis 0px.
TEST(Shorthands, ExpandIntoTheirProperties) {
  struct Case {
    std::string_view name, value;
    std::map<PropertyId, std::string> expected;
  };
  const Case cases[] = {
      {"margin", "0", {{P::MarginTop, "0px"}, {P::MarginRight, "0px"}, {P::MarginBottom, "0px"}, {P::MarginLeft, "0px"}}},
      {"margin", "1dp 2dp", {{P::MarginTop, "1dp"}, {P::MarginRight, "2dp"}, {P::MarginBottom, "1dp"}, {P::MarginLeft, "2dp"}}},
      {"margin", "1dp auto 3%", {{P::MarginTop, "1dp"}, {P::MarginRight, "0"}, {P::MarginBottom, "3%"}, {P::MarginLeft, "0"}}},
      {"padding", "1px 2px 3px 4px", {{P::PaddingTop, "1px"}, {P::PaddingRight, "2px"}, {P::PaddingBottom, "3px"}, {P::PaddingLeft, "4px"}}},
      {"border", "0", {{P::BorderTopWidth, "0px"}, {P::BorderRightWidth, "0px"}, {P::BorderBottomWidth, "0px"}, {P::BorderLeftWidth, "0px"}}},
      {"border", "2dp solid #ff0000",
       {{P::BorderTopWidth, "2dp"}, {P::BorderRightWidth, "2dp"}, {P::BorderBottomWidth, "2dp"}, {P::BorderLeftWidth, "2dp"},
        {P::BorderTopColor, "#ff0000ff"}, {P::BorderRightColor, "#ff0000ff"}, {P::BorderBottomColor, "#ff0000ff"},
        {P::BorderLeftColor, "#ff0000ff"}}},
      {"border-radius", "5dp", {{P::BorderTopLeftRadius, "5dp"}, {P::BorderTopRightRadius, "5dp"},
                                {P::BorderBottomRightRadius, "5dp"}, {P::BorderBottomLeftRadius, "5dp"}}},
      {"border-radius", "1px 2px 3px 4px", {{P::BorderTopLeftRadius, "1px"}, {P::BorderTopRightRadius, "2px"},
                                            {P::BorderBottomRightRadius, "3px"}, {P::BorderBottomLeftRadius, "4px"}}},
      {"background", "#102030", {{P::BackgroundColor, "#102030ff"}}},
      {"flex", "0", {{P::FlexGrow, "0"}, {P::FlexShrink, "1"}, {P::FlexBasis, "0px"}}},
      {"flex", "2 3", {{P::FlexGrow, "2"}, {P::FlexShrink, "3"}, {P::FlexBasis, "0px"}}},
      {"flex", "1 0 50%", {{P::FlexGrow, "1"}, {P::FlexShrink, "0"}, {P::FlexBasis, "50%"}}},
      {"flex", "auto", {{P::FlexGrow, "1"}, {P::FlexShrink, "1"}, {P::FlexBasis, "0"}}},
      {"flex", "none", {{P::FlexGrow, "0"}, {P::FlexShrink, "0"}, {P::FlexBasis, "0"}}},
      {"overflow", "hidden", {{P::OverflowX, "1"}, {P::OverflowY, "1"}}},
      {"overflow", "hidden scroll", {{P::OverflowX, "1"}, {P::OverflowY, "3"}}},
      {"gap", "4dp", {{P::RowGap, "4dp"}, {P::ColumnGap, "4dp"}}},
  };
  for (const auto& c : cases) EXPECT_EQ(texts(parse(c.name, c.value)), c.expected) << c.name << ": " << c.value;
}

TEST(Shorthands, RejectBadValuesWithoutPartialResults) {
  for (auto [name, value] : {std::pair{"margin", "1px 2px 3px 4px 5px"}, {"margin", "1px wide"},
                             {"border", "thick"}, {"flex", "1 2 3 4"}, {"flex", "grow"}, {"background", "url(x)"},
                             {"nonsense", "1"}}) {
    // A fresh list for each case, so that the emptiness check below sees what this one call left
    // behind.
    Declarations out;
    std::string error;
    EXPECT_FALSE(parse_declaration(name, value, out, &error)) << name << ": " << value;
    // In "1px wide" the first value is good and the second is not; nothing from the good part may
    // reach the list.
    EXPECT_TRUE(out.empty());
    EXPECT_FALSE(error.empty());
  }
}

TEST(Colours, DefaultParserForms) {
  struct Case {
    std::string_view text;
    std::optional<Colour> colour;
  };
  // Short hex forms double each digit, so #f0a8 reads as ff 00 aa 88, or 255, 0, 170, 136.
  // Out-of-range channels clamp, and alpha scales from 0..1 to a byte with rounding: 0.5 gives
  // 127.5 and so 128, 25% gives 63.75 and so 64, and 128 clamps to 1 and gives 255.
  const Case cases[] = {
      {"#F0A", Colour{255, 0, 170, 255}},     {"#f0a8", Colour{255, 0, 170, 136}},
      {"#ff00aa", Colour{255, 0, 170, 255}},  {"#ff00aa80", Colour{255, 0, 170, 128}},
      {"rgb(1, 2, 3)", Colour{1, 2, 3, 255}}, {"rgb(300, -5, 0)", Colour{255, 0, 0, 255}},
      {"transparent", Colour{0, 0, 0, 0}},    {"White", Colour{255, 255, 255, 255}},
      {"#ff00a", std::nullopt},               {"#gg0000", std::nullopt},
      {"rgb(1, 2)", std::nullopt},            {"Primary", std::nullopt},
      // rgb() and rgba() as browser engines read them: the alpha a fraction
      // or a percentage, every channel rounded to the nearest byte.
      {"rgba(255, 0, 0, 0.5)", Colour{255, 0, 0, 128}},  {"rgba(1, 2, 3, 50%)", Colour{1, 2, 3, 128}},
      {"rgba(1, 2, 3, 128)", Colour{1, 2, 3, 255}},      {"rgba(1, 2, 3)", Colour{1, 2, 3, 255}},
      {"rgb(1, 2, 3, 0.2)", Colour{1, 2, 3, 51}},        {"rgb(50%, 100%, 0%)", Colour{128, 255, 0, 255}},
      {"rgb(127.6, 0, 0)", Colour{128, 0, 0, 255}},      {"rgb(10 20 30)", Colour{10, 20, 30, 255}},
      {"rgb(10 20 30 / 25%)", Colour{10, 20, 30, 64}},   {"RGBA(1, 2, 3, 1)", Colour{1, 2, 3, 255}},
      {"rgba(1, 2, 3, -1)", Colour{1, 2, 3, 0}},         {"rgb(10 20 30 /)", std::nullopt},
      {"rgb(1, 2, 3, 4, 5)", std::nullopt},              {"rgba(1, 2, 3, 4deg)", std::nullopt},
      {"rgbx(1, 2, 3)", std::nullopt},                   {"rgb(1, 2, 3", std::nullopt},
  };
  for (const auto& c : cases) EXPECT_EQ(parse_colour_default(c.text), c.colour) << c.text;
}

TEST(Colours, ReplacementParserServesEveryColourProperty) {
  set_colour_parser([](std::string_view text) -> std::optional<Colour> {
    if (text == "Primary") return Colour{0x1D, 0x5D, 0xE2, 0xFF};
    // Handing other text to the default parser keeps the ordinary forms working, which the #000
    // check below relies on.
    return parse_colour_default(text);
  });
  EXPECT_EQ(parse_property_value(P::BackgroundColor, "Primary")->get_colour(), (Colour{0x1D, 0x5D, 0xE2, 0xFF}));
  // The shorthand path must reach the replaced parser as well, not just single properties.
  EXPECT_EQ(texts(parse("border-color", "Primary"))[P::BorderLeftColor], "#1d5de2ff");
  EXPECT_EQ(parse_property_value(P::Color, "#000")->get_colour(), (Colour{0, 0, 0, 255}));
  // Null brings the default back. Without this the replacement would stay in force for tests that
  // run later in the same process.
  set_colour_parser(nullptr);
  EXPECT_FALSE(parse_property_value(P::Color, "Primary"));
}

}  // namespace
}  // namespace uidoc
