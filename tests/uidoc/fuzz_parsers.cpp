// A seeded mutation run over the picture and style-sheet parsers: every
// input must be parsed or refused without crashing, and rasterising what
// parsed must stay within the picture.

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "support/mutator.h"
#include "uidoc/style_sheet.h"
#include "uidoc/svg.h"

namespace uidoc {
namespace {

using test::Mutator;

// Each seed covers different ground: path commands, a stroked circle, nested transforms, and
// curves with arcs. Mutations start from such input so that many of them get past the first few
// characters.
const std::vector<std::string> kSvgSeeds = {
    R"(<svg viewBox="0 0 24 24"><path d="M2 2h8v8H2zM12 2l5 5-5 5z" fill="currentColor"/></svg>)",
    R"(<svg width="16" height="16"><circle cx="8" cy="8" r="6" stroke="#123" stroke-width="2" fill="none"/></svg>)",
    R"~(<svg viewBox="0 0 10 10"><g transform="rotate(45 5 5) scale(.5)"><rect x="1" y="1" width="8" height="8"
       rx="2"/><polyline points="0,0 5,5 10,0" stroke="red"/></g></svg>)~",
    R"(<svg viewBox="0 0 10 10"><path d="M1 1C2 0 3 0 4 1S6 2 7 1Q8 0 9 1T9 9A4 3 30 1 0 1 9z"/></svg>)",
};
// Besides markup pieces, these bring extreme values: a scale of 1e30 applied twice gives 1e60,
// beyond the range of float, and the zero viewBox leaves no size to divide by.
const std::vector<std::string> kSvgTokens = {"<", ">", "/>", "</g>", "<g>", "\"", "'", "=", "&amp;", "&#x41;",
                                             "<!--", "-->", "<![CDATA[", "M", "A", "z", "1e38", "-", ".", ",",
                                             "NaN", "transform=\"matrix(1e30 0 0 1e30 0 0)\"", "viewBox=\"0 0 0 0\""};

const std::vector<std::string> kSheetSeeds = {
    "div.a > span:hover, #id[attr] { color: #ff0000; width: 10dp; margin: 1px 2px 3px 4px }",
    "button:not(.x) { transform: translate(10px, 50%) rotate(45deg); decorator: tiled-horizontal(a.png, b.png) }",
    "* { font-family: \"Inter\", sans-serif; line-height: 1.5; } p:active { background-color: rgba(1,2,3,0.5) }",
    "div { color: rgb(10 20 30 / 25%); border-color: rgb(50%, 0, 1e3); border-radius: 4px / 2px 3px }",
};
const std::vector<std::string> kSheetTokens = {"{", "}", ";", ":", ",", "(", ")", "\"", "/*", "*/", "@", ">",
                                               ":not(", "[", "]", "#", ".", "px", "%", "!important", "-", "/"};

TEST(ParserFuzz, PicturesParseOrFailCleanly) {
  // The fixed seed gives the same inputs on each run, so a failure can be repeated.
  Mutator m(0x5eed1234);
  int parsed = 0;
  for (int i = 0; i < 2500; ++i) {
    std::string input = m.mutate(kSvgSeeds[m.below(kSvgSeeds.size())], kSvgTokens);
    std::string error;
    auto picture = parse_svg(input, &error);
    if (!picture) {
      // A refusal must say why: no picture together with an empty message counts as a failure.
      ASSERT_FALSE(error.empty()) << input;
      continue;
    }
    ++parsed;
    Image image = rasterise_svg(*picture, 12, 12, {1, 2, 3, 255});
    // Four bytes for each of 12 x 12 pixels make 576, whatever size the mutated picture declares.
    ASSERT_EQ(image.pixels.size(), 12u * 12u * 4u) << input;
  }
  // Guards the test itself: if nearly every input were refused, the rasteriser would hardly run.
  EXPECT_GT(parsed, 100) << "mutations should not all be fatal";
}

TEST(ParserFuzz, StyleSheetsParseOrReportCleanly) {
  Mutator m(0xc0ffee);
  for (int i = 0; i < 2500; ++i) {
    std::string input = m.mutate(kSheetSeeds[m.below(kSheetSeeds.size())], kSheetTokens);
    std::vector<std::string> errors;
    auto sheet = StyleSheetContainer::parse(input, "fuzz.css", &errors);
    // Unlike the picture parser, this one returns a sheet even for broken input. What it reports
    // in errors is not checked.
    ASSERT_NE(sheet, nullptr) << input;
  }
}

}  // namespace
}  // namespace uidoc
