/*
 * Checks how style sheet text becomes property values on elements, from parsing through matching
 * and cascade to inheritance. One fixture parses a full base sheet once per test and reads the
 * results from a document that has an element for nearly every rule. A second keeps a small tree
 * and swaps short sheets on it, so that colour alone tells which rule won. The parser tests at the
 * end need no fixture: they feed in faulty text and compare the exact messages as well as what
 * survives. The colour parser and the log handler are set through free functions, so the code that
 * sets one also resets it.
 */
#include <gtest/gtest.h>

#include "uidoc/context.h"
#include "uidoc/declaration.h"
#include "uidoc_fixture.h"

namespace uidoc {
namespace {

using P = PropertyId;

// These two stand for the theme names in the sheet. The value table below expects them in printed
// form, so kText shows up there as "#f2f2f2ff".
constexpr Colour kText{0xF2, 0xF2, 0xF2, 0xFF};
constexpr Colour kPrimaryL{0x8F, 0xA2, 0xF7, 0xFF};

// The UI's base style sheet as generated for the default body preset and a
// primary family "Inter".
const std::string kBaseSheet =
    "body {\n  width: 100%;\n  height: 100%;\n  color: Text;\n  font-size: 20dp;\n  letter-spacing: 0dp;\n"
    "  line-height: 20dp;\n  font-style: normal;\n  font-weight: 400;\n  font-family: \"Inter\";\n}\n"
    "\n"
    R"(
*, *:before, *:after {
  box-sizing: border-box;
}

div, p, h1 { display: block; }

em { font-style: italic; }
strong { font-weight: bold; }
select { text-align: left; }

p { text-align: left; }

input.text,
input.password,
select,
textarea {
  height: auto;
}

input.radio {
  flex: 0;
  width: 0dp;
  nav-up: auto;
  nav-right: auto;
  nav-down: auto;
  nav-left: auto;
  tab-index: auto;
  focus: auto;
}

input.checkbox {
  width: 20dp;
  height: 20dp;
  nav-up: auto;
  nav-right: auto;
  nav-down: auto;
  nav-left: auto;
  tab-index: auto;
  focus: auto;
}

scrollbarvertical, scrollbarhorizontal {
  margin: 0;
  border: 0;
}
scrollbarvertical slidertrack, scrollbarhorizontal slidertrack {
  background: PrimaryL;
  opacity: 0.05;
}
scrollbarvertical sliderbar, scrollbarhorizontal sliderbar {
  border-radius: 5dp;
  background: PrimaryL;
  opacity: 0.1;
}
scrollbarvertical sliderbar:hover:not(:active), scrollbarhorizontal sliderbar:hover:not(:active) {
  opacity: 0.2;
}
scrollbarvertical sliderbar:active, scrollbarhorizontal sliderbar:active {
  opacity: 0.3;
}
scrollbarvertical sliderarrowdec, scrollbarvertical sliderarrowinc, scrollbarhorizontal sliderarrowdec, scrollbarhorizontal sliderarrowinc {
  width: 0;
  height: 0;
}

scrollbarvertical {
  width: 12dp;
}
scrollbarvertical slidertrack {
  width: 12dp;
}
scrollbarvertical sliderbar {
  width: 12dp;
}

scrollbarhorizontal {
  height: 12dp;
}
scrollbarhorizontal slidertrack {
  height: 12dp;
}
scrollbarhorizontal sliderbar {
  height: 12dp;
}
)";

// Parses the base sheet and builds a document with ids for the tests to query. Errors are only
// collected here; the first test checks that there are none.
class BaseSheet : public ::testing::Test {
 protected:
  void SetUp() override {
    // The UI's colour parser knows the theme names; this stands in for it.
    set_colour_parser([](std::string_view text) -> std::optional<Colour> {
      // The theme names are tried first and everything else goes to the default parser, so
      // ordinary colours keep their usual meaning.
      if (text == "Text") return kText;
      if (text == "PrimaryL") return kPrimaryL;
      return parse_colour_default(text);
    });
    sheet = StyleSheetContainer::parse(kBaseSheet, "base", &errors);
    // The replacement is needed only while the sheet is parsed: the tests see the theme colours
    // after this reset, so names are resolved at parse time and not when a property is read.
    set_colour_parser(nullptr);
    doc = context.create_document();
    doc->set_style_sheet_container(sheet);
    doc->set_inner_markup(
        "<div id='div'><p id='p'>x<em id='em'>y</em><strong id='strong'>z</strong></p><h1 id='h1'/></div>"
        "<select id='select'/><textarea id='textarea'/>"
        "<input id='text' class='text'/><input id='radio' class='radio'/><input id='checkbox' class='checkbox'/>"
        "<scrollbarvertical id='sv'><slidertrack id='svt'/><sliderbar id='svb'/>"
        "<sliderarrowdec id='svd'/><sliderarrowinc id='svi'/></scrollbarvertical>"
        "<scrollbarhorizontal id='sh'><slidertrack id='sht'/><sliderbar id='shb'/>"
        "<sliderarrowdec id='shd'/></scrollbarhorizontal>"
        "<sliderbar id='loose'/>");
  }
  // Gives the computed value as text, so that one table can compare keywords, lengths and colours
  // alike. An unknown id is recorded as a failure and yields an empty string, which lets the
  // remaining cases run.
  std::string value(const char* id, PropertyId p) {
    Element* e = doc->element_by_id(id);
    EXPECT_NE(e, nullptr) << id;
    return e ? e->property(p).to_string() : "";
  }
  std::shared_ptr<StyleSheetContainer> sheet;
  std::vector<std::string> errors;
  Context context{"main", 1920, 1080};
  Document* doc = nullptr;
};

TEST_F(BaseSheet, ParsesWithoutErrors) {
  // The streamed message is evaluated only when the check fails, so front() is never called on an
  // empty list.
  EXPECT_TRUE(errors.empty()) << errors.front();
  // The fixed rules are copied whole: 1,523 characters after the body rule.
  EXPECT_EQ(kBaseSheet.size() - kBaseSheet.find("\n\n*, *:before") - 1, 1523u);
  // Comma lists count one rule per selector.
  EXPECT_EQ(sheet->rules().size(), 37u);
}

// Reads computed values through the whole chain of matching, cascade, inheritance and defaults. An
// element that no rule reaches for a property must show the inherited or initial value, as "em"
// does for its font family and "loose" for its opacity.
TEST_F(BaseSheet, YieldsItsValuesOnEveryElement) {
  struct Case {
    // An empty id stands for the document itself, which is what the body rule matches.
    const char* id;
    PropertyId property;
    std::string expected;
  };
  // Keywords print as numbers that belong to their property: "auto" is "0" for Height but "1" for
  // NavUp. Lengths keep their unit, so "0dp" stays "0dp" while a bare 0 becomes "0px". The
  // shorthand "flex: 0" is checked by its three parts: grow 0, shrink 1 and basis 0px.
  const Case cases[] = {
      // body rule on the document, its text properties inherited below
      {"", P::Width, "100%"}, {"", P::Height, "100%"}, {"", P::Color, "#f2f2f2ff"}, {"", P::FontSize, "20dp"},
      {"", P::LetterSpacing, "0dp"}, {"", P::LineHeight, "20dp"}, {"", P::FontStyle, "0"},
      {"", P::FontWeight, "400"}, {"", P::FontFamily, "Inter"},
      {"em", P::Color, "#f2f2f2ff"}, {"shb", P::FontFamily, "Inter"}, {"radio", P::FontSize, "20dp"},
      // the universal rule reaches every element; pseudo-elements add nothing
      {"", P::BoxSizing, "1"}, {"div", P::BoxSizing, "1"}, {"svd", P::BoxSizing, "1"},
      {"div", P::Display, "1"}, {"p", P::Display, "1"}, {"h1", P::Display, "1"}, {"em", P::Display, "2"},
      {"em", P::FontStyle, "1"}, {"strong", P::FontWeight, "700"}, {"strong", P::FontStyle, "0"},
      {"select", P::TextAlign, "0"}, {"p", P::TextAlign, "0"},
      {"text", P::Height, "0"}, {"select", P::Height, "0"}, {"textarea", P::Height, "0"},
      {"radio", P::FlexGrow, "0"}, {"radio", P::FlexShrink, "1"}, {"radio", P::FlexBasis, "0px"},
      {"radio", P::Width, "0dp"}, {"radio", P::NavUp, "1"}, {"radio", P::NavRight, "1"}, {"radio", P::NavDown, "1"},
      {"radio", P::NavLeft, "1"}, {"radio", P::TabIndex, "1"}, {"radio", P::Focus, "1"},
      {"checkbox", P::Width, "20dp"}, {"checkbox", P::Height, "20dp"}, {"checkbox", P::NavLeft, "1"},
      {"checkbox", P::TabIndex, "1"}, {"text", P::TabIndex, "0"},
      {"sv", P::MarginTop, "0px"}, {"sh", P::MarginLeft, "0px"}, {"sv", P::BorderBottomWidth, "0px"},
      {"sv", P::Width, "12dp"}, {"sh", P::Height, "12dp"}, {"sh", P::Width, "0"},
      {"svt", P::BackgroundColor, "#8fa2f7ff"}, {"svt", P::Opacity, "0.05"}, {"svt", P::Width, "12dp"},
      {"sht", P::Height, "12dp"}, {"sht", P::Opacity, "0.05"},
      {"svb", P::BorderTopLeftRadius, "5dp"}, {"svb", P::BorderBottomRightRadius, "5dp"},
      {"svb", P::BackgroundColor, "#8fa2f7ff"}, {"svb", P::Opacity, "0.1"}, {"svb", P::Width, "12dp"},
      {"shb", P::Height, "12dp"}, {"shb", P::Opacity, "0.1"},
      {"svd", P::Width, "0px"}, {"svd", P::Height, "0px"}, {"svi", P::Width, "0px"}, {"shd", P::Height, "0px"},
      // a slider bar outside any scroll bar matches none of their rules
      {"loose", P::Opacity, "1"}, {"loose", P::BackgroundColor, "#00000000"},
  };
  for (const auto& c : cases) {
    // The document has no id to look up, so it is asked directly.
    std::string got = *c.id ? value(c.id, c.property) : doc->property(c.property).to_string();
    EXPECT_EQ(got, c.expected) << (*c.id ? c.id : "body") << " " << property_name(c.property);
  }
}

// The hover rule carries :not(:active), so the two state rules never apply together. Hover alone
// gives 0.2, both states give 0.3, active alone still gives 0.3, and with neither the plain rule's
// 0.1 returns.
TEST_F(BaseSheet, SliderBarStatesFollowHoverAndActive) {
  Element* bar = doc->element_by_id("svb");
  // Reads the property anew on each call. No update or render runs between a state change and the
  // next read, so the change has to show at once.
  auto opacity = [&] { return bar->property(P::Opacity).get_float(); };
  EXPECT_FLOAT_EQ(opacity(), 0.1f);
  bar->set_pseudo_class("hover", true);
  EXPECT_FLOAT_EQ(opacity(), 0.2f);
  bar->set_pseudo_class("active", true);
  EXPECT_FLOAT_EQ(opacity(), 0.3f);
  bar->set_pseudo_class("hover", false);
  EXPECT_FLOAT_EQ(opacity(), 0.3f);
  bar->set_pseudo_class("active", false);
  EXPECT_FLOAT_EQ(opacity(), 0.1f);
}

// One document: the selector and cascade cases below run against it.
class Cascade : public ::testing::Test {
 protected:
  Context context{"main", 100, 100};
  // Members are initialised in the order they are declared, so context has to stay above doc.
  Document* doc = context.create_document();
  // The tree is shaped to tell selectors apart: "a" is a direct child of the panel, "c" is a
  // deeper descendant, "d" is outside it, and "b" is the only p, with two classes and a bare
  // attribute.
  void SetUp() override {
    doc->set_inner_markup(
        "<div id='outer' class='panel'>"
        "  <span id='a' class='label'>A</span>"
        "  <p id='b' class='label big' data-x>B</p>"
        "  <div id='inner'><span id='c'>C</span></div>"
        "</div>"
        "<span id='d'>D</span>");
  }
  Colour colour_of(const char* id) { return doc->element_by_id(id)->property(P::Color).get_colour(); }
  // Puts a new sheet in place of the previous one, so that nothing of an earlier case remains. The
  // text has to parse without a single error, since a dropped rule would otherwise look like a
  // selector that does not match.
  void use(std::string_view text) {
    std::vector<std::string> errors;
    doc->set_style_sheet_container(StyleSheetContainer::parse(text, "test", &errors));
    EXPECT_TRUE(errors.empty()) << errors.front();
  }
};

// White is the colour an element has here when no rule sets one. The CSS name "green" means 128 in
// the green channel, not 255.
constexpr Colour kRed{255, 0, 0, 255}, kGreen{0, 128, 0, 255}, kWhite{255, 255, 255, 255};

// Each sheet is applied alone and judged by colour. "[class=label]" takes "a" but not "b", because
// the whole value "label big" has to be equal. The ::before and :after selectors must parse but
// leave the span itself white. "body span" reaches "d" although the markup has no body tag, since
// the document plays that part.
TEST_F(Cascade, SelectorTable) {
  struct Case {
    const char* sheet;
    // Colour is inherited, so an element belongs in white only if none of its ancestors matches
    // either. An element in red that has a matching ancestor proves less than one that has none.
    std::vector<const char*> red, white;  // elements that match, and some that do not
  };
  const Case cases[] = {
      {"* { color: red; }", {"outer", "a", "b", "c", "d"}, {}},
      {"span { color: red; }", {"a", "c", "d"}, {"outer", "b"}},
      {".label { color: red; }", {"a", "b"}, {"c", "d"}},
      {"p.label { color: red; }", {"b"}, {"a"}},
      {".label.big { color: red; }", {"b"}, {"a"}},
      {"#c { color: red; }", {"c"}, {"a", "d"}},
      {".panel span { color: red; }", {"a", "c"}, {"d"}},
      {"div span { color: red; }", {"a", "c"}, {"d"}},
      {".panel > span { color: red; }", {"a"}, {"c", "d"}},
      {"#inner span, #d { color: red; }", {"c", "d"}, {"a"}},
      {"[data-x] { color: red; }", {"b"}, {"a"}},
      {"[class=label] { color: red; }", {"a"}, {"b"}},
      {"span:not(.label) { color: red; }", {"c", "d"}, {"a"}},
      {"span::before, span:after { color: red; }", {}, {"a", "c", "d"}},
      {"body span { color: red; }", {"a", "c", "d"}, {}},
  };
  for (const auto& c : cases) {
    // Adds the sheet's text to each failure in this round, since the ids alone do not tell which
    // case failed.
    SCOPED_TRACE(c.sheet);
    use(c.sheet);
    for (auto* id : c.red) EXPECT_EQ(colour_of(id), kRed) << id;
    for (auto* id : c.white) EXPECT_EQ(colour_of(id), kWhite) << id;
  }
}

// Goes through all four combinations of the two states. With both set only the second rule
// matches, because :not(:active) shuts off the first.
TEST_F(Cascade, PseudoClassesMatchOnlyWhileSet) {
  use("span:hover:not(:active) { color: red; } span:active { color: green; }");
  Element* a = doc->element_by_id("a");
  EXPECT_EQ(colour_of("a"), kWhite);
  a->set_pseudo_class("hover", true);
  EXPECT_EQ(colour_of("a"), kRed);
  a->set_pseudo_class("active", true);
  EXPECT_EQ(colour_of("a"), kGreen);
  a->set_pseudo_class("hover", false);
  EXPECT_EQ(colour_of("a"), kGreen);
  a->set_pseudo_class("active", false);
  EXPECT_EQ(colour_of("a"), kWhite);
}

TEST_F(Cascade, SpecificityBeforeOrderAndInlineOverAll) {
  // The rules stand from most to least specific, so going by order alone would make "a" blue. It
  // is green through its id, and "b", a p with the class, is red.
  use("#a { color: green; } .label { color: red; } span { color: #0000ff; }");
  EXPECT_EQ(colour_of("a"), kGreen);  // id beats class beats type, whatever the order
  EXPECT_EQ(colour_of("b"), kRed);
  doc->element_by_id("a")->set_property("color", "#010203");
  EXPECT_EQ(colour_of("a"), (Colour{1, 2, 3, 255}));
  // Taking away the inline value uncovers the sheet's value again, so the inline colour had only
  // covered it.
  doc->element_by_id("a")->remove_property(P::Color);
  EXPECT_EQ(colour_of("a"), kGreen);
}

// Each layer colours one element type fewer than the one below, and the blue channel is the number
// of the layer that won. All selectors are plain types of equal specificity, so only the layer can
// decide.
TEST_F(Cascade, LayersBaseFileDocumentInline) {
  auto base = StyleSheetContainer::parse("span { color: #000001; } p { color: #000001; } div { color: #000001; }", "base");
  // merge() changes base in place, and the merged sheet wins over the rules already there. Base
  // now holds 3 + 2 = 5 rules.
  base->merge(*StyleSheetContainer::parse("span { color: #000002; } p { color: #000002; }", "file"));
  auto own = StyleSheetContainer::parse("span { color: #000003; }", "document");
  // Here the direction is reversed: the object called on wins over its argument. The result is a
  // separate container, and base still has five rules at the end instead of six.
  doc->set_style_sheet_container(own->combined_with(*base));
  doc->element_by_id("d")->set_property(P::Color, Property::colour({0, 0, 4, 255}));
  EXPECT_EQ(colour_of("outer"), (Colour{0, 0, 1, 255}));  // base only
  EXPECT_EQ(colour_of("b"), (Colour{0, 0, 2, 255}));      // file over base
  EXPECT_EQ(colour_of("a"), (Colour{0, 0, 3, 255}));      // document over file
  EXPECT_EQ(colour_of("d"), (Colour{0, 0, 4, 255}));      // inline over document
  // The base layer itself is untouched by the combination.
  EXPECT_EQ(base->rules().size(), 5u);
}

TEST_F(Cascade, InheritanceOfTextPropertiesOnly) {
  // "c" has no rule of its own. It takes its font size from the nearest ancestor that sets one, so
  // 10dp and not 30px, while the red passes through "inner" from "outer".
  use("#outer { color: red; font-size: 30px; width: 50px; opacity: 0.5; } #inner { font-size: 10dp; }");
  Element* c = doc->element_by_id("c");
  EXPECT_EQ(c->property(P::Color).get_colour(), kRed);
  EXPECT_EQ(c->property(P::FontSize).to_string(), "10dp");
  EXPECT_EQ(c->property(P::Width).unit, Unit::Keyword);  // auto: not inherited
  // The 0.5 on "outer" is not handed down, so the value is the initial 1.
  EXPECT_FLOAT_EQ(c->property(P::Opacity).get_float(), 1);
  // A text node carries its parent's text properties.
  EXPECT_EQ(c->child(0)->property(P::Color).get_colour(), kRed);
}

// A fault costs only the smallest part that holds it: a declaration, one selector of a list, or a
// whole at-rule with its block. What follows is still parsed.
TEST(StyleSheetParser, ReportsBadPartsAndKeepsTheRest) {
  std::vector<std::string> errors;
  auto sheet = StyleSheetContainer::parse(
      "/* comment { not a rule } */\n"
      "a { color: red; width: wide; bogus: 1 }\n"
      "b + c { color: red; }\n"
      "@media screen { x { color: red; } }\n"
      "d, e$ { display: block }\n"
      "{ width: 1px }\n"
      "f { display: flex",
      "sheet.rcss", &errors);
  // Has to stop the test on a mismatch, because the fixed indexes below would otherwise read past
  // the end.
  ASSERT_EQ(errors.size(), 7u);
  EXPECT_EQ(errors[0], "sheet.rcss:2: invalid value 'wide' for property 'width'");
  EXPECT_EQ(errors[1], "sheet.rcss:2: unknown property 'bogus'");
  EXPECT_EQ(errors[2], "sheet.rcss:3: invalid selector 'b + c'");
  EXPECT_EQ(errors[3], "sheet.rcss:4: unsupported at-rule");
  EXPECT_EQ(errors[4], "sheet.rcss:5: invalid selector 'e$'");
  EXPECT_EQ(errors[5], "sheet.rcss:6: rule without a selector");
  EXPECT_EQ(errors[6], "sheet.rcss:7: unclosed declaration block");
  ASSERT_EQ(sheet->rules().size(), 3u);  // a, d and the unclosed f
  // The bad width and the unknown property are left out, so one declaration of three remains.
  EXPECT_EQ(sheet->rules()[0].declarations->size(), 1u);  // only color survived in "a"
}

// Hex colours of every length, in a document's style block and in an inline
// style: only 3, 4, 6 and 8 digits are colours; any other length is refused
// with a line for each in the load report, and the rest of the
// declarations still apply.
TEST(StyleSheetParser, HexColoursOfAnyLengthAreAColourOrARefusal) {
  std::vector<std::size_t> lengths;
  for (std::size_t n = 0; n <= 12; ++n) lengths.push_back(n);
  lengths.push_back(600);
  std::vector<std::string> logged;
  // The handler holds a reference to the local list, so it has to be removed before the function
  // returns.
  set_log_handler([&](std::string_view m) { logged.emplace_back(m); });
  for (std::size_t n : lengths) {
    std::string colour = "#";
    // Steps through the hex digits by 7 from 3, so three digits give "#3a1" and four give "#3a18".
    // Since 7 and 16 share no factor, all sixteen digits appear before the pattern repeats.
    for (std::size_t i = 0; i < n; ++i) colour += "0123456789abcdef"[(i * 7 + 3) % 16];
    const bool accepted = n == 3 || n == 4 || n == 6 || n == 8;
    // The direct result is also the reference for the two routes below, so sheet and inline style
    // have to agree with it.
    const std::optional<Colour> expected = parse_colour_default(colour);
    EXPECT_EQ(expected.has_value(), accepted) << n;

    logged.clear();
    Context context("main", 100, 100);
    // The width stands after the colour in both places, so a refusal that swallowed the rest of
    // its block would show.
    Document* doc = context.load_document("<style>p { color: " + colour + "; width: 7px; }</style><p id='p'>a</p>"
                                          "<div id='d' style='color: " + colour + "; width: 9px'>b</div>",
                                          "colours.doc");
    if (accepted) {
      EXPECT_TRUE(logged.empty()) << n;
      EXPECT_EQ(doc->element_by_id("p")->property(P::Color).get_colour(), *expected) << n;
      EXPECT_EQ(doc->element_by_id("d")->local_property(P::Color)->get_colour(), *expected) << n;
    } else {
      const std::string refusal = "invalid value '" + colour + "' for property 'color'";
      // The style block is reported by file and line, the inline style by its element. The order
      // is part of the check: the sheet's message comes first.
      EXPECT_EQ(logged, (std::vector<std::string>{"colours.doc:1: " + refusal, "style of <div id=\"d\">: " + refusal}))
          << n;
      // local_property() gives a pointer to the element's own value, and null shows that the
      // refused colour was not stored in any form.
      EXPECT_EQ(doc->element_by_id("d")->local_property(P::Color), nullptr) << n;
    }
    EXPECT_EQ(doc->element_by_id("p")->property(P::Width).to_string(), "7px") << n;
    EXPECT_EQ(doc->element_by_id("d")->local_property(P::Width)->to_string(), "9px") << n;
  }
  set_log_handler(nullptr);
}

}  // namespace
}  // namespace uidoc
