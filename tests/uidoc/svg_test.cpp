/*
 * Checks the SVG support in two stages. The first tests parse a string, rasterise it to a given
 * size and read single pixels, with no page involved. The later ones write files into a temporary
 * assets folder, load them through svg elements in a page and look at the rendered image, the log
 * and the renderer's texture count. The assets folder, the picture cache and the log handler
 * outlive a single test, so the page fixture sets them up and puts them back.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "layout_fixture.h"
#include "uidoc/factory.h"
#include "uidoc/picture_elements.h"
#include "uidoc/software_renderer.h"
#include "uidoc/svg.h"

namespace uidoc::test {
namespace {

constexpr Colour4 kRed{255, 0, 0, 255};

// Parses and rasterises in one step, with current standing in for currentColor. A document that
// does not parse is recorded as a failure with the parser's reason and gives an empty image, so
// each test that draws also requires its input to be accepted.
Image draw(std::string_view svg, int w, int h, Colour4 current = kRed) {
  std::string error;
  auto picture = parse_svg(svg, &error);
  EXPECT_TRUE(picture) << error;
  return picture ? rasterise_svg(*picture, w, h, current) : Image{};
}

// The fourth byte of a pixel is its coverage: 0 where nothing was drawn and 255 where an opaque
// shape fills it.
int alpha(const Image& image, int x, int y) { return image.at(x, y)[3]; }

// A small icon: a filled square path and a circle, both in the text colour.
constexpr std::string_view kIcon = R"(<?xml version="1.0"?>
<!-- test icon -->
<svg xmlns="http://www.w3.org/2000/svg" width="24" height="24" viewBox="0 0 24 24">
  <path d="M2 2h8v8H2z" fill="currentColor"/>
  <circle cx="17" cy="17" r="5" style="fill: currentColor"/>
</svg>)";

TEST(Svg, IconRasterisesInTheCurrentColour) {
  // Two colours with different channels show that the fill follows the argument and is not a fixed
  // colour.
  for (Colour4 current : {Colour4{255, 0, 0, 255}, Colour4{0, 0, 255, 255}}) {
    Image image = draw(kIcon, 24, 24, current);
    ASSERT_EQ(image.width, 24);
    for (auto [x, y] : {std::pair{5, 5}, std::pair{17, 17}}) {
      EXPECT_EQ(alpha(image, x, y), 255);
      EXPECT_EQ(image.at(x, y)[0], current[0]);
      EXPECT_EQ(image.at(x, y)[2], current[2]);
    }
    EXPECT_EQ(alpha(image, 20, 4), 0);
    EXPECT_EQ(alpha(image, 4, 20), 0);
  }
  // At twice the size the picture scales with the pixels.
  Image big = draw(kIcon, 48, 48);
  // The circle's centre moves from 17 to 34 and its radius from 5 to 10. The pixel at 22, 22 is
  // past the square, which now ends at 20, and still outside the circle.
  EXPECT_EQ(alpha(big, 34, 34), 255);
  EXPECT_EQ(alpha(big, 22, 22), 0);
}

TEST(Svg, ViewBoxIsCentredAndTransformsApply) {
  // A 10 x 10 view in 20 x 10 pixels sits in the middle: x 5..15.
  Image image = draw(R"~(<svg viewBox="0 0 10 10"><g transform="translate(5 0)"><rect width="5" height="10"/></g></svg>)~",
                     20, 10);
  // The scale is the smaller of 20 / 10 and 10 / 10, so 1, and 5 pixels are left on each side. The
  // moved rectangle covers 5..10 in the view and so 10..15 in pixels: 12 is in it, 8 is in the
  // view beside it, and 17 is outside the view.
  EXPECT_EQ(alpha(image, 12, 5), 255);
  EXPECT_EQ(alpha(image, 8, 5), 0);
  EXPECT_EQ(alpha(image, 17, 5), 0);
  EXPECT_EQ(image.at(12, 5)[0], 0) << "fill is black unless given";
}

TEST(Svg, StrokesFillRulesArcsAndOpacity) {
  Image line = draw(R"(<svg viewBox="0 0 10 10"><line x1="0" y1="5" x2="10" y2="5" stroke="#00ff00"
                       stroke-width="2"/></svg>)", 10, 10);
  EXPECT_EQ(alpha(line, 5, 5), 255);
  EXPECT_EQ(line.at(5, 5)[1], 255);
  EXPECT_EQ(alpha(line, 5, 1), 0);

  // Both squares run in the same direction, so the centre has winding number 2. That is even,
  // hence a hole under evenodd, but not zero, hence filled under nonzero. The % is replaced by
  // each rule's name in turn.
  constexpr std::string_view kRings = R"(<svg viewBox="0 0 20 20"><path fill-rule="%" d="M0 0H20V20H0Z M5 5H15V15H5Z"/></svg>)";
  std::string even(kRings), nonzero(kRings);
  even.replace(even.find('%'), 1, "evenodd");
  nonzero.replace(nonzero.find('%'), 1, "nonzero");
  EXPECT_EQ(alpha(draw(even, 20, 20), 10, 10), 0);
  EXPECT_EQ(alpha(draw(nonzero, 20, 20), 10, 10), 255);

  Image disc = draw(R"(<svg viewBox="0 0 10 10"><path d="M0,5 A5,5 0 1,0 10,5 A5,5 0 1,0 0,5Z" fill="red"
                       fill-opacity="0.5"/></svg>)", 10, 10);
  // Half of 255 is 127.5, so either rounding is accepted.
  EXPECT_NEAR(alpha(disc, 5, 5), 128, 1);
  EXPECT_EQ(alpha(disc, 0, 0), 0);

  Image rounded = draw(R"(<svg viewBox="0 0 10 10"><rect width="10" height="10" rx="4"/></svg>)", 10, 10);
  // The centre of the corner pixel is about 4.95 from the arc's centre at 4, 4, beyond the radius
  // of 4, so at most a little coverage is allowed.
  EXPECT_LT(alpha(rounded, 0, 0), 64);
  EXPECT_EQ(alpha(rounded, 5, 0), 255);
}

// One pixel of a 20 x 20 drawing of a 0 0 20 20 view per case.
TEST(Svg, PresentationAttributesAndPathShorthands) {
  struct Case {
    const char* what;
    const char* body;
    int x, y;
    int alpha;
    Colour4 colour = {};  // checked when alpha is 255
  };
  // A right-angled corner stroked 4 wide: the miter fills the outer square
  // (11.5, 8.5) that a bevel cuts away.
  constexpr const char* kCorner = R"(d="M2 10H10V18" fill="none" stroke="black" stroke-width="4")";
  // The bevel runs from 10, 8 to 12, 10, along x - y = 2. The sampled centre gives 11.5 - 8.5 = 3
  // and lies beyond it. The cases keep bare character pointers, so these strings have to be named
  // variables that live as long as the table.
  const std::string miter = std::string("<path ") + kCorner + "/>";
  const std::string bevel = std::string("<path stroke-linejoin='bevel' ") + kCorner + "/>";
  // The group sets bevel and the path an unknown value, so an empty pixel shows that the bad value
  // was dropped in favour of the inherited one and not of the default miter.
  const std::string kept = std::string("<g stroke-linejoin='bevel'><path stroke-linejoin='spiky' ") + kCorner + "/></g>";
  // Nested fades multiply: 0.5 * 0.5 * 255 is 63.75, hence 64. In the arc case the straight line
  // to 20, 20 completes the square around the sampled pixel.
  const Case cases[] = {
      {"rgb() clamps each channel", R"~(<rect width="20" height="20" fill="rgb(10, 128.5, 300)"/>)~", 5, 5, 255, {10, 128, 255, 255}},
      {"a short rgb() is ignored", R"~(<rect width="20" height="20" fill="rgb(200, 100)"/>)~", 5, 5, 255, {0, 0, 0, 255}},
      {"stroke-opacity fades the stroke", R"(<path d="M0 10H20" stroke="red" stroke-width="4" stroke-opacity="0.5"/>)",
       10, 10, 128},
      {"display none hides the shape", R"(<rect width="20" height="20" display="none"/>)", 5, 5, 0},
      {"a hidden group hides its shapes", R"(<g style="visibility: hidden"><rect width="20" height="20"/></g>)", 5, 5, 0},
      {"a faded group of one shape", R"(<g opacity="0.5"><rect width="20" height="20" fill="red"/></g>)", 5, 5, 128},
      {"faded groups nest", R"(<g opacity="0.5"><g opacity="0.5"><rect width="20" height="20" stroke="red"
          fill="none" stroke-width="40"/></g></g>)", 5, 5, 64},
      {"an arc of no radius is a line", R"(<path d="M0 0H20A0 5 0 0 1 20 20H0Z"/>)", 15, 15, 255, {0, 0, 0, 255}},
      {"coordinates after m are relative lines", R"(<path d="m2 2 16 0 0 16 -16 0z"/>)", 10, 10, 255, {0, 0, 0, 255}},
      {"miter join", miter.c_str(), 11, 8, 255, {0, 0, 0, 255}},
      {"bevel join", bevel.c_str(), 11, 8, 0},
      {"an unknown join keeps the inherited one", kept.c_str(), 11, 8, 0},
  };
  for (const Case& c : cases) {
    // View and image are both 20 x 20, so a case's coordinates are pixels as they stand.
    Image image = draw(std::string("<svg viewBox='0 0 20 20'>") + c.body + "</svg>", 20, 20);
    EXPECT_NEAR(alpha(image, c.x, c.y), c.alpha, 1) << c.what;
    if (c.alpha == 255) {
      for (int ch = 0; ch < 3; ++ch) EXPECT_EQ(image.at(c.x, c.y)[ch], c.colour[ch]) << c.what << " channel " << ch;
    }
  }
}

TEST(Svg, PathDataStopsAtTheFirstError) {
  Image image = draw(R"(<svg viewBox="0 0 10 10"><path d="M0 0H10V10H0Z X 5 M0 0"/></svg>)", 10, 10);
  // The square is closed before the unknown X, so it stays although the rest of the data is given
  // up.
  EXPECT_EQ(alpha(image, 5, 5), 255);
  // Path data without a leading move, without numbers or with a number too large must not end the
  // run. The document around it still has to parse, since draw() expects a picture.
  for (std::string_view d : {"10 10 20 20", "L5 5", "M", "M1e999 0 L 5 5 L 0 5"})
    EXPECT_NO_FATAL_FAILURE(draw("<svg viewBox='0 0 10 10'><path d='" + std::string(d) + "'/></svg>", 10, 10)) << d;
}

TEST(Svg, MalformedDocumentsAreRejectedWithAReason) {
  // Among these are an unclosed tag, wrong nesting, a foreign root, a second root, an unquoted
  // value and attributes without a space between them. Each must give both no picture and a
  // reason.
  for (std::string_view text : {"", "<svg", "<svg><g></svg>", "<html/>", "<svg/><svg/>", "<svg a=b/>",
                                "<svg a='1'b='2'/>", "text<svg/>", "<svg><!-- open</svg>", "<svg a='x/>"}) {
    std::string error;
    EXPECT_FALSE(parse_svg(text, &error)) << text;
    EXPECT_FALSE(error.empty()) << text;
  }
  // A doctype with its own declarations and a CDATA section are passed over, even though both
  // contain angle brackets.
  auto ok = parse_svg("<!DOCTYPE svg [<!ENTITY x 'y'>]><svg width='4' height='2'><![CDATA[<x>]]></svg>");
  ASSERT_TRUE(ok);
  EXPECT_EQ(ok->width, 4);
  EXPECT_EQ(ok->height, 2);
}

TEST(Svg, AssetPathsStayInsideTheAssetsFolder) {
  set_assets_directory("/data/assets");
  EXPECT_EQ(asset_path("icons/Reset.svg"), "/data/assets/icons/Reset.svg");
  // A refusal is an empty path. Climbing out counts even when the path first enters a folder, and
  // drive letters and backslashes are refused whatever the platform.
  for (std::string_view refused : {"", "/etc/passwd", "../secret.svg", "icons/../../x.svg", "..", "C:/x.svg",
                                   "icons\\x.svg"})
    EXPECT_EQ(asset_path(refused), "") << refused;
  set_assets_directory("assets");
}

// --- the element -------------------------------------------------------------------

class SvgPageTest : public PageTest {
 protected:
  // The process id in the folder's name keeps parallel runs apart. The cache is cleared because
  // the tests reuse names such as icons/Icon.svg, and an earlier test's picture must not be served
  // for a new file.
  void SetUp() override {
    PageTest::SetUp();
    dir = std::filesystem::temp_directory_path() / ("uidoc-svg-" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir / "icons");
    set_assets_directory(dir.string());
    clear_svg_cache();
    set_log_handler([this](std::string_view m) { logged.emplace_back(m); });
  }
  void TearDown() override {
    // The handler holds a pointer to this fixture, so it has to go before the fixture does.
    set_log_handler(nullptr);
    set_assets_directory("assets");
    clear_svg_cache();
    std::filesystem::remove_all(dir);
  }
  // The stream is a temporary that closes at the end of the statement, so the file is complete
  // before a page loads it.
  void write(const std::string& name, std::string_view text) { std::ofstream(dir / name) << text; }

  std::filesystem::path dir;
  std::vector<std::string> logged;
};

TEST_F(SvgPageTest, IconsFollowColourAndImageColour) {
  write("icons/Icon.svg", kIcon);
  page(R"(<svg id="a" src="icons/Icon.svg" style="display: block; width: 48px; color: #00ff00"/>
          <svg id="b" src="icons/Icon.svg" style="display: block; width: 48px; color: #ffffff;
               image-color: #ff000080"/>)");
  expect_box(get("a"), {0, 0, 48, 48}, "height from the picture's ratio");
  SoftwareRenderer r(400, 300, {0, 0, 0, 255});
  context.render(r);
  // The circle's centre, 17 in the icon, is at 34 when drawn 48 pixels wide. The second icon
  // starts 48 pixels lower, hence 48 + 34 below.
  const std::uint8_t* green = r.image().at(34, 34);
  EXPECT_EQ(green[0], 0);
  EXPECT_EQ(green[1], 255);
  EXPECT_EQ(r.image().at(44, 4)[1], 0) << "outside the shapes";
  // A white icon under a half-transparent red tint, over black.
  const std::uint8_t* tinted = r.image().at(34, 48 + 34);
  // White times the tint is pure red at alpha 0x80, or 128 of 255, which over black leaves about
  // 128.
  EXPECT_NEAR(tinted[0], 128, 1);
  EXPECT_EQ(tinted[1], 0);
  EXPECT_EQ(tinted[2], 0);
  EXPECT_TRUE(logged.empty());

  // A colour change draws again in the new colour, through a fresh texture.
  std::size_t textures = r.texture_count();
  get("a")->set_property("color", "#0000ff");
  context.update();
  r.clear();
  context.render(r);
  EXPECT_EQ(r.image().at(34, 34)[2], 255);
  // An equal count means that the texture of the old colour was given back when the new one was
  // made.
  EXPECT_EQ(r.texture_count(), textures);
}

TEST_F(SvgPageTest, RebuiltPicturesDoNotPileUpTextures) {
  write("icons/Icon.svg", kIcon);
  page(R"(<div id="holder"></div>)");
  SoftwareRenderer r(400, 300);
  context.render(r);
  // The count with no picture is the baseline, so the test does not depend on textures the page
  // itself may need.
  const std::size_t empty = r.texture_count();
  for (int round = 0; round < 3; round++) {
    get("holder")->set_inner_markup(R"(<svg src="icons/Icon.svg" style="display: block; width: 24px"/>)");
    context.update();
    context.render(r);
    EXPECT_EQ(r.texture_count(), empty + 1) << round;
    // The destroyed picture's texture goes back at the next render.
    get("holder")->set_inner_markup("");
    context.update();
    context.render(r);
    EXPECT_EQ(r.texture_count(), empty) << round;
  }
  // A picture that outlives its interface hands nothing to a dead one.
  {
    // This renderer ends with the block while the svg element is still in the page. Removing the
    // element afterwards must not reach back to it, nor change the count of the other renderer.
    SoftwareRenderer gone(400, 300);
    get("holder")->set_inner_markup(R"(<svg src="icons/Icon.svg" style="display: block; width: 24px"/>)");
    context.update();
    context.render(gone);
  }
  get("holder")->set_inner_markup("");
  context.render(r);
  EXPECT_EQ(r.texture_count(), empty);
}

TEST_F(SvgPageTest, UnsupportedElementsAreSkippedAndLoggedOnce) {
  write("icons/Text.svg", R"(<svg viewBox="0 0 10 10"><text x="1" y="5">hi<tspan>!</tspan></text>
      <filter id="f"/><rect width="10" height="5" fill="red"/></svg>)");
  page(R"(<svg id="a" src="icons/Text.svg" style="display: block; width: 10px"/>
          <svg id="b" src="icons/Text.svg" style="display: block; width: 10px"/>)");
  auto* a = static_cast<SvgElement*>(get("a"));
  ASSERT_NE(a->picture(), nullptr);
  // Only the rectangle becomes a shape; the text and the filter leave nothing behind.
  EXPECT_EQ(a->picture()->shapes.size(), 1u);
  // The tspan gets no line of its own, as it goes with the text around it, and the second element
  // with the same source adds no further lines.
  EXPECT_EQ(logged.size(), 2u) << "text and filter, once each";
  SoftwareRenderer r(400, 300);
  context.render(r);
  // The view is drawn at 10 x 10, so the rectangle fills rows 0 to 4. Row 8 stays fully
  // transparent.
  EXPECT_EQ(r.image().at(5, 2)[0], 255);
  EXPECT_EQ(r.image().at(5, 8)[3], 0);
}

TEST_F(SvgPageTest, BrokenMissingAndRefusedSourcesShowNothing) {
  write("icons/Broken.svg", "<svg><path d='M0 0'></svg>");
  page(R"(<svg src="icons/Broken.svg" style="width: 10px; height: 10px"/>
          <svg src="icons/Missing.svg" style="width: 10px; height: 10px"/>
          <svg src="../outside.svg" style="width: 10px; height: 10px"/>
          <svg src="../outside.svg" style="width: 10px; height: 10px"/>
          <svg src="" style="width: 10px; height: 10px"/>)");
  SoftwareRenderer r(400, 300);
  context.render(r);
  EXPECT_EQ(r.texture_count(), 0u);
  // Five elements give three lines: the repeated outside path is reported once and the empty
  // source not at all. The assert also guards the indexes below, which follow the order in the
  // page.
  ASSERT_EQ(logged.size(), 3u) << "each fault once";
  EXPECT_NE(logged[0].find("Broken.svg"), std::string::npos);
  EXPECT_NE(logged[1].find("Missing.svg"), std::string::npos);
  EXPECT_NE(logged[2].find("outside.svg"), std::string::npos);
}

}  // namespace
}  // namespace uidoc::test
