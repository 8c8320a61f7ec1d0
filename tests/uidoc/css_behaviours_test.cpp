// Boxes, margins, flex sizing, clipping, stacking, opacity, radii and SVG
// strokes as style sheets written by CSS habit expect them. Every expected
// pixel or size below follows from the rule quoted with it, worked out by
// hand on a canvas of opaque black.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "layout_fixture.h"
#include "uidoc/factory.h"
#include "uidoc/paint.h"
#include "uidoc/software_renderer.h"
#include "uidoc/svg.h"

namespace uidoc::test {
namespace css {

class CssBehaviours : public PageTest {
 protected:
  Image paint() {
    SoftwareRenderer r(400, 300, {0, 0, 0, 255});
    context.render(r);
    return r.image();
  }
};

using Rgb = std::array<int, 3>;

void expect_pixel(const Image& image, int x, int y, Rgb want, const std::string& what, int tolerance = 1) {
  const std::uint8_t* p = image.at(x, y);
  for (int k = 0; k < 3; ++k)
    EXPECT_NEAR(p[k], want[k], tolerance) << what << " at (" << x << ", " << y << ") channel " << k;
}

constexpr Rgb kBlack{0, 0, 0}, kWhite{255, 255, 255}, kRed{255, 0, 0}, kGreen{0, 255, 0}, kBlue{0, 0, 255},
    kYellow{255, 255, 0};

// 1. Each side is drawn solid in its own colour; at a square corner the
// two sides meet on the diagonal from the outer corner to the inner one.
TEST_F(CssBehaviours, BorderSidesAreSolidAndMeetAtMitres) {
  page(R"(<div style="position: absolute; left: 0; top: 0; width: 100px; height: 60px; border-width: 10px;
          border-color: #ff0000 #00ff00 #0000ff #ffff00"></div>)");
  Image image = paint();
  struct Case { int x, y; Rgb colour; const char* what; };
  for (const Case& c : {Case{50, 5, kRed, "top"}, Case{95, 30, kGreen, "right"}, Case{50, 55, kBlue, "bottom"},
                        Case{5, 30, kYellow, "left"}, Case{6, 2, kRed, "above the top-left mitre"},
                        Case{2, 6, kYellow, "below the top-left mitre"}, Case{97, 7, kGreen, "right of the top-right mitre"},
                        Case{93, 57, kBlue, "below the bottom-right mitre"}, Case{50, 30, kBlack, "inside"}})
    expect_pixel(image, c.x, c.y, c.colour, c.what, 0);

  // One side alone: the others have no width and draw nothing.
  page(R"(<div style="position: absolute; left: 0; top: 0; width: 100px; height: 60px;
          border-left: 10px solid #fff"></div>)");
  image = paint();
  for (int y : {0, 1, 30, 58, 59}) expect_pixel(image, 5, y, kWhite, "the left side", 0);
  expect_pixel(image, 50, 1, kBlack, "no top side", 0);
}

// 2. At a rounded corner the colours still split on the line from the
// border box's corner to the padding box's corner. Top 20 px red, left
// 4 px yellow, radius 40 px: the line runs from (0, 0) through (4, 20),
// x = y / 5, and crosses the ring between (4.4, 21.8) and (6.5, 32.6).
// Pixel (6, 26) has its centre (6.5, 26.5) right of it (x 5.3 there):
// top side; pixel (3, 27), centre (3.5, 27.5), left of it (x 5.5): left
// side. Both centres are outside the padding edge's ellipse (centre
// (40, 40), radii 36 and 20) and inside the outer circle.
TEST_F(CssBehaviours, UnequalSidesSplitOnTheCornerToCornerLine) {
  page(R"(<div style="position: absolute; left: 0; top: 0; width: 100px; height: 100px; border-top: 20px solid #f00;
          border-left: 4px solid #ff0; border-radius: 40px"></div>)");
  Image image = paint();
  expect_pixel(image, 6, 26, kRed, "the top side's part of the corner", 0);
  expect_pixel(image, 3, 27, kYellow, "the left side's part of the corner", 0);
  expect_pixel(image, 50, 10, kRed, "the top side", 0);
  expect_pixel(image, 1, 60, kYellow, "the left side", 0);
}

// 3. A percentage radius is of the width horizontally and of the height
// vertically: 50 % of 200 x 100 gives an ellipse of radii 100 and 50.
TEST_F(CssBehaviours, PercentageRadiiAreElliptical) {
  page(R"(<div style="position: absolute; left: 0; top: 0; width: 200px; height: 100px; background-color: #f00;
          border-radius: 50%"></div>)");
  Image image = paint();
  // ((30.5 - 100) / 100)^2 + ((8.5 - 50) / 50)^2 = 1.17: outside (a circle
  // of radius 50 would hold it); (60.5, 3.5) gives 1.02.
  expect_pixel(image, 30, 8, kBlack, "outside the ellipse", 0);
  expect_pixel(image, 60, 3, kBlack, "outside the ellipse near the top", 0);
  expect_pixel(image, 100, 2, kRed, "the top of the ellipse", 0);
  expect_pixel(image, 2, 50, kRed, "the left end", 0);
}

// 4. The top margin of a first child and the bottom margin of a last child
// collapse with their parent's when no border, padding or height of the
// parent's own lies between them.
TEST_F(CssBehaviours, MarginsCollapseThroughABoxWithNothingBetween) {
  page(R"(<div id="outer" style="margin-top: 10px; margin-bottom: 5px">
            <div id="inner" style="margin-top: 30px; margin-bottom: 15px; height: 20px"></div></div>
          <div id="next" style="height: 5px"></div>
          <div id="padded" style="padding-top: 1px; margin-top: 0"><div id="held" style="margin-top: 30px; height: 5px"></div></div>)");
  // max(10, 30) above both; max(15, 5) below them.
  expect_box(get("outer"), {0, 30, 400, 20}, "outer");
  expect_box(get("inner"), {0, 30, 400, 20}, "inner");
  expect_box(get("next"), {0, 65, 400, 5}, "next");
  // Padding keeps the child's margin inside.
  expect_box(get("padded"), {0, 70, 400, 36}, "padded");
  expect_box(get("held"), {0, 101, 400, 5}, "held");
}

// 5. A flex item's min-width auto is its content's min-content width
// (and nothing for a scroll container or an explicit min-width).
TEST_F(CssBehaviours, FlexItemsDoNotShrinkBelowTheirContent) {
  struct Case { const char* item_style; float width; };
  for (const Case& c : {Case{"", 70}, Case{"min-width: 0", 50}, Case{"overflow: hidden", 50},
                        Case{"min-width: 60px", 60}, Case{"width: 65px", 65}}) {
    page(std::string(R"(<div style="display: flex; width: 50px"><div id="item" style=")") + c.item_style +
         R"("><div style="width: 70px; height: 10px"></div></div></div>)");
    EXPECT_NEAR(get("item")->box().width, c.width, 0.01f) << c.item_style;
  }
}

// 6. Shrinking is shared in proportion to flex-shrink times the flex base
// size of the content box: 150 px for two 100 px bases, one with 40 px of
// padding. 50 px go, 100 / 160 of them from the first item, 60 / 160 from
// the second: 68.75 and 81.25 px.
TEST_F(CssBehaviours, ShrinkIsWeightedByTheInnerBaseSize) {
  page(R"(<div style="display: flex; width: 150px"><div id="a" style="flex-basis: 100px"></div>
          <div id="b" style="flex-basis: 100px; padding-left: 40px"></div></div>)");
  EXPECT_NEAR(get("a")->box().width, 68.75f, 0.01f);
  EXPECT_NEAR(get("b")->box().width, 81.25f, 0.01f);
}

// 7. Clamped sizes freeze by the sign of the total violation: 200 px
// shared from bases of 0 gives 100 each; a clamps to its max 60 (-40), b
// to its min 120 (+20). The total is negative, so only a freezes, and b
// takes the remaining 140.
TEST_F(CssBehaviours, MinMaxViolationsFreezeByTheirTotal) {
  page(R"(<div style="display: flex; width: 200px"><div id="a" style="flex: 1 1 0px; max-width: 60px"></div>
          <div id="b" style="flex: 1 1 0px; min-width: 120px"></div></div>)");
  EXPECT_NEAR(get("a")->box().width, 60, 0.01f);
  EXPECT_NEAR(get("b")->box().width, 140, 0.01f);
}

// 8. wrap-reverse swaps cross-start and cross-end: the first line sits at
// the bottom and flex-start aligns items to a line's bottom edge.
TEST_F(CssBehaviours, WrapReverseStacksLinesFromTheCrossEnd) {
  page(R"(<div id="box" style="display: flex; flex-wrap: wrap-reverse; align-items: flex-start; width: 100px">
          <div id="a" style="width: 40px; height: 20px"></div><div id="b" style="width: 40px; height: 10px"></div>
          <div id="c" style="width: 40px; height: 30px"></div></div>)");
  EXPECT_NEAR(get("box")->box().height, 50, 0.01f);
  expect_box(get("a"), {0, 30, 40, 20}, "a, first line");
  expect_box(get("b"), {40, 40, 40, 10}, "b, first line, at its bottom");
  expect_box(get("c"), {0, 0, 40, 30}, "c, second line");
}

// 9. overflow clips the descendants whose containing block is the
// clipping box or inside it; an absolute box placed by a block outside
// passes over the clip.
TEST_F(CssBehaviours, OverflowClipsOnlyBoxesWhoseContainingBlockItHolds) {
  struct Case { const char* clip_position; Rgb seen; };
  for (const Case& c : {Case{"static", kGreen}, Case{"relative", kBlack}}) {
    page(std::string(R"(<div style="position: relative; width: 200px; height: 100px">
            <div style="overflow: hidden; width: 50px; height: 50px; position: )") + c.clip_position + R"(">
              <div style="position: absolute; left: 100px; top: 10px; width: 40px; height: 40px;
                          background-color: #0f0"></div></div></div>)");
    expect_pixel(paint(), 120, 30, c.seen, std::string("clip box ") + c.clip_position, 0);
  }
}

// 10. A stacking context paints its own background, then descendants of
// negative z-index, then its in-flow blocks.
TEST_F(CssBehaviours, NegativeZIndexPaintsBeneathInFlowBlocks) {
  page(R"(<div style="position: relative; z-index: 0; width: 100px; height: 100px; background-color: #fff">
            <div style="height: 50px; background-color: #00f"></div>
            <div style="position: absolute; z-index: -1; left: 0; top: 0; width: 100px; height: 100px;
                        background-color: #f00"></div></div>)");
  Image image = paint();
  expect_pixel(image, 10, 10, kBlue, "the in-flow block over the negative box", 0);
  expect_pixel(image, 10, 70, kRed, "the negative box over its context's background", 0);
}

// 11. Opacity composites an element with its descendants as one group: a
// blue child of a half-opaque red box shows blue at half over the black
// canvas (0, 0, 128), not over the half-red parent (64, 0, 128). So in
// SVG: a group's opacity is the group's, and a shape's opacity covers its
// fill and stroke together.
TEST_F(CssBehaviours, OpacityCompositesTheGroupAsOne) {
  page(R"(<div style="position: absolute; left: 0; top: 0; width: 100px; height: 100px; background-color: #f00;
          opacity: 0.5"><div style="width: 50px; height: 50px; background-color: #00f"></div></div>)");
  Image image = paint();
  expect_pixel(image, 10, 10, {0, 0, 128}, "the child");
  expect_pixel(image, 75, 75, {128, 0, 0}, "the parent alone");

  auto pixel = [](std::string_view svg, int x, int y) {
    auto picture = parse_svg(svg);
    EXPECT_TRUE(picture);
    Image image = rasterise_svg(*picture, 10, 10, {255, 255, 255, 255});
    const std::uint8_t* p = image.at(x, y);
    return std::array<int, 4>{p[0], p[1], p[2], p[3]};
  };
  // Straight colours out: the group leaves blue at alpha 0.5 where blue
  // covers red; fading each shape would leave (85, 0, 170) at 0.75.
  auto group = pixel(R"(<svg viewBox="0 0 10 10"><g opacity="0.5"><rect width="10" height="10" fill="#f00"/>
                        <rect width="5" height="5" fill="#00f"/></g></svg>)", 2, 2);
  EXPECT_EQ(group[0], 0) << "the group's red stays under its blue";
  EXPECT_NEAR(group[2], 255, 1);
  EXPECT_NEAR(group[3], 128, 1);
  // The stroke (x 1 to 3) covers the fill (x from 2) in pixel column 2.
  auto shape = pixel(R"(<svg viewBox="0 0 10 10"><rect x="2" y="2" width="6" height="6" fill="#f00" stroke="#00f"
                        stroke-width="2" opacity="0.5"/></svg>)", 2, 5);
  EXPECT_EQ(shape[0], 0) << "the fill stays under the stroke";
  EXPECT_NEAR(shape[3], 128, 1);
}

// 12. A stroke is drawn in the shape's own coordinates and stretched with
// them: stroke-width 4 under scale(3, 1) is 12 px across vertical edges
// and 4 px across horizontal ones. The rectangle lands at x 15 to 45,
// y 10 to 50: its left edge covers x 9 to 21, its top edge y 8 to 12.
TEST_F(CssBehaviours, StrokesStretchWithTheirTransform) {
  auto picture = parse_svg(R"svg(<svg viewBox="0 0 60 60"><g transform="scale(3, 1)"><rect x="5" y="10" width="10"
                                height="40" fill="none" stroke="#fff" stroke-width="4"/></g></svg>)svg");
  ASSERT_TRUE(picture);
  Image image = rasterise_svg(*picture, 60, 60, {255, 255, 255, 255});
  auto alpha = [&](int x, int y) { return static_cast<int>(image.at(x, y)[3]); };
  // Covered pixels within a few steps of full (the outline's fixed point
  // rounds), uncovered ones within a few of none.
  struct Case { int x, y; bool covered; const char* what; };
  for (const Case& c : {Case{9, 30, true, "the left edge's outer half, 6 px"}, Case{20, 30, true, "its inner half"},
                        Case{8, 30, false, "beyond the left edge"}, Case{21, 30, false, "inside the left edge"},
                        Case{30, 8, true, "the top edge, 2 px out"}, Case{30, 11, true, "the top edge, 2 px in"},
                        Case{30, 7, false, "above the top edge"}, Case{30, 12, false, "below the top edge"}}) {
    if (c.covered) EXPECT_GE(alpha(c.x, c.y), 240) << c.what;
    else EXPECT_LE(alpha(c.x, c.y), 15) << c.what;
  }
}

// 13. A flex item's base size is its content's size, not yet held to its
// own min or max size; only sharing out the free space clamps. Three items
// that grow alike from a base of 0 in 185 px: 61.67 each; a's minimum 80
// adds 18.33, b's maximum 35 takes 26.67; the total is negative, so b
// freezes at 35; the other two share 150, 75 each, and a freezes at its
// minimum 80, which leaves 70 to c. Starting a from its minimum instead
// shares 105 three ways: 115, 35, 35. Columns share heights the same way.
TEST_F(CssBehaviours, FlexBaseSizesAreClampedOnlyWhenTheSpaceIsShared) {
  struct Case { const char* direction; const char* size; const char* min; const char* max; };
  for (const Case& c : {Case{"row", "width", "min-width", "max-width"},
                        Case{"column", "height", "min-height", "max-height"}}) {
    for (const char* flex : {"flex-grow: 1", "flex: 1 1 auto"}) {
      page(std::string("<div style=\"display: flex; flex-direction: ") + c.direction + "; " + c.size + ": 185px\">" +
           "<div id=\"a\" style=\"" + flex + "; " + c.min + ": 80px\"></div>" +
           "<div id=\"b\" style=\"" + flex + "; " + c.max + ": 35px\"></div>" +
           "<div id=\"c\" style=\"" + flex + "\"></div></div>");
      const bool row = std::string(c.direction) == "row";
      auto main = [&](const char* id) { return row ? get(id)->box().width : get(id)->box().height; };
      EXPECT_NEAR(main("a"), 80, 0.01f) << c.direction << ", " << flex;
      EXPECT_NEAR(main("b"), 35, 0.01f) << c.direction << ", " << flex;
      EXPECT_NEAR(main("c"), 70, 0.01f) << c.direction << ", " << flex;
    }
  }
}

// 14. Boxes side by side share the pixels between them out: a pixel
// belongs to the box that holds its centre, and none is left unpainted
// where three flex items of a third of 85 px or 253 px each meet (their
// edges fall between pixels, and a box's own diagonal passes through pixel
// centres). Rounded items keep their straight edges sharp as well.
TEST_F(CssBehaviours, AdjacentBoxesCoverEveryPixelBetweenThem) {
  struct Case { int width, height; const char* radius; };
  for (const Case& c : {Case{85, 17, "0"}, Case{253, 33, "0"}, Case{85, 17, "4px"}, Case{253, 33, "6px"}}) {
    std::string item = "<div style=\"flex: 1; border-radius: " + std::string(c.radius) + "; background-color: ";
    page("<div style=\"display: flex; width: " + std::to_string(c.width) + "px; height: " + std::to_string(c.height) +
         "px\">" + item + "#f00\"></div>" + item + "#0f0\"></div>" + item + "#00f\"></div></div>");
    Image image = paint();
    const int radius = std::atoi(c.radius);
    int wrong = 0;
    for (int y = radius; y < c.height - radius; ++y)
      for (int x = 0; x < c.width; ++x) {
        float centre = x + 0.5f;
        int item_at = centre < c.width / 3.0f ? 0 : centre < c.width * 2 / 3.0f ? 1 : 2;
        Rgb want{item_at == 0 ? 255 : 0, item_at == 1 ? 255 : 0, item_at == 2 ? 255 : 0};
        const std::uint8_t* p = image.at(x, y);
        wrong += Rgb{p[0], p[1], p[2]} != want;
      }
    EXPECT_EQ(wrong, 0) << c.width << " x " << c.height << ", radius " << c.radius;
  }
}

// 15. Curved edges cover their pixels by coverage. A 100 px circle with a
// 20 px border: a browser engine leaves 2,692 pixels of the background's
// exact colour (the pixels the inner circle of radius 30 holds whole; the
// circle's area is 2,827); without coverage 2,828 are. Across each edge
// the colour steps smoothly, and where the border meets the background the
// two share each pixel with nothing of the canvas between them.
TEST_F(CssBehaviours, CurvedEdgesAreCoveredByCoverage) {
  page(R"(<div style="position: absolute; left: 0; top: 0; width: 100px; height: 100px; border: 20px solid #f00;
          border-radius: 50%; background-color: #0f0"></div>)");
  Image image = paint();
  int background = 0;
  for (int y = 0; y < 100; ++y)
    for (int x = 0; x < 100; ++x) background += Rgb{image.at(x, y)[0], image.at(x, y)[1], image.at(x, y)[2]} == kGreen;
  EXPECT_NEAR(background, 2692, 27) << "within 1 % of the browser's count";

  // Along the diagonal, from the canvas into the border (the outer circle
  // crosses it at 14.6) and on into the background (the inner one at 28.8).
  int outer_steps = 0, inner_steps = 0, last_red = 0;
  for (int i = 10; i < 34; ++i) {
    const std::uint8_t* p = image.at(i, i);
    if (i < 20) {
      EXPECT_GE(p[0], last_red) << "the outer edge brightens inwards at " << i;
      EXPECT_EQ(p[1], 0) << i;
      last_red = p[0];
      outer_steps += p[0] > 8 && p[0] < 247;
    } else {
      EXPECT_NEAR(p[0] + p[1], 255, 3) << "border and background share pixel " << i;
      inner_steps += p[1] > 8 && p[1] < 247;
    }
  }
  EXPECT_GE(outer_steps, 1) << "a pixel part covered on the outer edge";
  EXPECT_GE(inner_steps, 1) << "a pixel shared on the inner edge";

  // A translucent border of 1.1 px is covered once: no pixel of its
  // rounded corners gets more than the colour's own alpha of white.
  page(R"(<div style="position: absolute; left: 0; top: 0; width: 60px; height: 40px; border-radius: 12px;
          border: 1.1px solid #ffffff33"></div>)");
  image = paint();
  int brightest = 0, lit = 0;
  for (int y = 0; y < 40; ++y)
    for (int x = 0; x < 60; ++x) brightest = std::max(brightest, int(image.at(x, y)[0])), lit += image.at(x, y)[0] > 0;
  EXPECT_LE(brightest, 52) << "white at a fifth over black";
  EXPECT_GT(lit, 150) << "the border's pixels";
}

// 16. Two sides of different colours meet on the line from the border
// box's corner to the padding box's corner, across which they share the
// pixels it passes through: a pixel whose centre lies on it takes half of
// each, one a pixel and a half further on either side is wholly one. Square corners:
// (0, 0) to (10, 10), and (0, 0) to (4, 20) through (2.5, 12.5); the
// rounded corner of 2. (radius 40) keeps the line x = y / 5, through
// (5.5, 27.5) in the middle of its ring.
TEST_F(CssBehaviours, SidesOfDifferentColoursShareThePixelsOfTheirJoin) {
  struct Pixel { int x, y; Rgb colour; };
  struct Case { const char* sides; const char* radius; Pixel half, top_side, left_side; };
  constexpr Rgb kOrange{255, 128, 0};
  for (const Case& c : {Case{"border-top: 10px solid #f00; border-left: 10px solid #ff0", "0", {0, 0, kOrange},
                             {2, 0, kRed}, {0, 2, kYellow}},
                        Case{"border-top: 10px solid #f00; border-left: 10px solid #ff0", "0", {5, 5, kOrange},
                             {7, 5, kRed}, {5, 7, kYellow}},
                        Case{"border-top: 20px solid #f00; border-left: 4px solid #ff0", "0", {2, 12, kOrange},
                             {3, 12, kRed}, {1, 12, kYellow}},
                        Case{"border-top: 20px solid #f00; border-left: 4px solid #ff0", "40px", {5, 27, kOrange},
                             {6, 27, kRed}, {4, 27, kYellow}}}) {
    page(std::string(R"(<div style="position: absolute; left: 0; top: 0; width: 100px; height: 100px; )") + c.sides +
         "; border-radius: " + c.radius + "\"></div>");
    Image image = paint();
    std::string what = std::string(c.sides) + ", radius " + c.radius;
    expect_pixel(image, c.half.x, c.half.y, c.half.colour, what + ": on the join", 8);
    expect_pixel(image, c.top_side.x, c.top_side.y, c.top_side.colour, what + ": the top side", 0);
    expect_pixel(image, c.left_side.x, c.left_side.y, c.left_side.colour, what + ": the left side", 0);
  }
}

// 16b. Past the pixels its join crosses, a thin side meeting a thicker
// side of another colour is its own colour at full coverage to its far
// end, as in a browser engine: a 1 px bottom under a 4 px left (a selected
// row draws it so), a 2 px bottom with its far end's lower pixel, a 1 px
// top beside a 3 px right, and the background above a 1 px bottom to the
// box's right edge, which has no side.
TEST_F(CssBehaviours, AThinSideIsItsOwnColourFromItsJoinToItsFarEnd) {
  constexpr Rgb kGrey{0x88, 0x88, 0x88}, kNavy{0x20, 0x30, 0x40};
  struct Case { const char* style; Rgb colour; int y_from, y_to, x_from, x_to; };
  for (const Case& c : {Case{"border-left: 4px solid #3ca01e; border-bottom: 1px solid #888", kGrey, 19, 20, 4, 120},
                        Case{"border-left: 4px solid #3ca01e; border-bottom: 2px solid #888", kGrey, 18, 20, 4, 120},
                        Case{"border-right: 3px solid #3ca01e; border-top: 1px solid #888", kGrey, 0, 1, 0, 117},
                        Case{"border-left: 4px solid #3ca01e; border-bottom: 1px solid #888; background-color: #203040",
                             kNavy, 0, 19, 4, 120}}) {
    page(std::string(R"(<div style="position: absolute; left: 0; top: 0; width: 120px; height: 20px; )") + c.style +
         "\"></div>");
    Image image = paint();
    int wrong = 0;
    for (int y = c.y_from; y < c.y_to; ++y)
      for (int x = c.x_from; x < c.x_to; ++x) {
        const std::uint8_t* p = image.at(x, y);
        if (Rgb{p[0], p[1], p[2]} != c.colour && wrong++ == 0)
          ADD_FAILURE() << c.style << ": (" << x << ", " << y << ") is " << int(p[0]) << " " << int(p[1]) << " "
                        << int(p[2]);
      }
    EXPECT_EQ(wrong, 0) << c.style;
  }
}

// 17. An edge on exactly half a pixel goes to the pixel after it, as a
// browser engine rounds it: two flex items of 137.5 px paint 138 and 137
// columns, and a 20 px square centred in 101 px (offset 40.5) covers
// columns and rows 41 to 60.
TEST_F(CssBehaviours, HalfPixelEdgesRoundToTheFollowingPixel) {
  page(R"(<div style="display: flex; width: 275px; height: 10px"><div style="flex: 1; background-color: #f00"></div>
          <div style="flex: 1; background-color: #0f0"></div></div>
          <div style="position: absolute; left: 0; top: 20px; width: 101px; height: 101px; display: flex;
                      align-items: center; justify-content: center; background-color: #00f">
            <div style="width: 20px; height: 20px; background-color: #fff"></div></div>)");
  Image image = paint();
  int red = 0, green = 0;
  for (int x = 0; x < 275; ++x) red += image.at(x, 5)[0] == 255, green += image.at(x, 5)[1] == 255;
  EXPECT_EQ(red, 138) << "the first item";
  EXPECT_EQ(green, 137) << "the second item";
  expect_pixel(image, 137, 5, kRed, "the first item's last column", 0);
  expect_pixel(image, 138, 5, kGreen, "the second item's first column", 0);
  for (int edge : {40, 61}) {
    expect_pixel(image, edge, 70, kBlue, "beside the centred square", 0);
    expect_pixel(image, 50, 20 + edge, kBlue, "above or below the centred square", 0);
  }
  for (int edge : {41, 60}) {
    expect_pixel(image, edge, 70, kWhite, "the centred square's outer column", 0);
    expect_pixel(image, 50, 20 + edge, kWhite, "the centred square's outer row", 0);
  }
}

// 18. Inside one curved box each pixel is covered once, wherever the box
// lies: a 60 px circle of half-opaque white over black is 128 at every
// pixel a circle of radius 29 holds (a browser engine's figure), and so is
// the inside of a 6 px ring, at the places where a seam showed before.
TEST_F(CssBehaviours, CurvedBoxesCoverEachInnerPixelOnce) {
  struct Case { float left, top; const char* paint; float inner, outer; };
  for (const Case& c : {Case{10, 10, "background-color: #ffffff80", 0, 29}, Case{80, 10, "background-color: #ffffff80", 0, 29},
                        Case{151, 97, "background-color: #ffffff80", 0, 29}, Case{263.5f, 200, "background-color: #ffffff80", 0, 29},
                        Case{80, 10, "border: 6px solid #ffffff80", 25, 29}, Case{263.5f, 200, "border: 6px solid #ffffff80", 25, 29}}) {
    char style[160];
    std::snprintf(style, sizeof style, "left: %gpx; top: %gpx; %s", c.left, c.top, c.paint);
    page(std::string(R"(<div style="position: absolute; width: 60px; height: 60px; border-radius: 50%; )") + style +
         "\"></div>");
    Image image = paint();
    const float cx = std::floor(c.left + 0.5f) + 30, cy = c.top + 30;
    int wrong = 0;
    for (int y = 0; y < 300; ++y)
      for (int x = 0; x < 400; ++x) {
        float d = std::hypot(x + 0.5f - cx, y + 0.5f - cy);
        if (d >= c.inner && d <= c.outer) wrong += std::abs(image.at(x, y)[0] - 128) > 1;
      }
    EXPECT_EQ(wrong, 0) << style;
  }
}

// 19. Nothing of a box is painted outside its border box: four sides of
// different colours and widths (2, 6, 4 and 1 px), square or rounded,
// leave every pixel around the box as the canvas was.
TEST_F(CssBehaviours, NothingIsPaintedOutsideTheBorderBox) {
  for (const char* radius : {"0", "8px", "3px 0 12px 1px"}) {
    page(std::string(R"(<div style="position: absolute; left: 20px; top: 20px; width: 40px; height: 30px;
            border-width: 2px 6px 4px 1px; border-color: #f00 #0f0 #00f #ff0;
            background-color: #fff; border-radius: )") + radius + "\"></div>");
    Image image = paint();
    int outside = 0;
    for (int y = 10; y < 60; ++y)
      for (int x = 10; x < 70; ++x) {
        if (x >= 20 && x < 60 && y >= 20 && y < 50) continue;
        const std::uint8_t* p = image.at(x, y);
        outside += p[0] + p[1] + p[2] > 0;
      }
    EXPECT_EQ(outside, 0) << "radius " << radius;
  }
}

// 20. A box with rounded corners and overflow hidden clips its content to
// its padding box with the border's inner curves, smooth as the curves of
// boxes are, in flow or positioned. A white child filling a 60 px circle:
// as in a browser engine, the 2,692 pixels the circle holds whole are
// white, the covered area adds up to the circle's (2,827 pixels) and the
// corners stay the canvas's. With a 10 px border the clip is the inner
// circle of radius 20: 1,168 whole pixels, 1,257 in all.
TEST_F(CssBehaviours, RoundedOverflowClipsToTheRoundedPaddingBox) {
  struct Case { const char* clip, *child; int whole; float area; };
  for (const Case& c : {Case{"", "", 2692, 2827}, Case{"", "position: relative; ", 2692, 2827},
                        Case{"border: 10px solid #f00; ", "", 1168, 1257},
                        Case{"border: 10px solid #f00; ", "position: absolute; left: 0; top: 0; width: 60px; ", 1168, 1257}}) {
    page(std::string(R"(<div style="position: absolute; left: 0; top: 0; width: 60px; height: 60px; border-radius: 50%;
            overflow: hidden; )") + c.clip + R"("><div style=")" + c.child +
         R"(height: 60px; background-color: #fff"></div></div>)");
    Image image = paint();
    int whole = 0;
    float area = 0;
    for (int y = 0; y < 60; ++y)
      for (int x = 0; x < 60; ++x) {
        const std::uint8_t* p = image.at(x, y);
        whole += p[1] == 255;
        area += p[1] / 255.0f;
      }
    std::string what = std::string(c.clip) + c.child;
    EXPECT_NEAR(whole, c.whole, c.whole / 100) << what;
    EXPECT_NEAR(area, c.area, c.area / 100) << what;
    expect_pixel(image, 2, 2, kBlack, what + ": the corner", 0);
    expect_pixel(image, 30, 30, kWhite, what + ": the middle", 0);
    int shaded = 0;
    for (int i = 0; i < 30; ++i) shaded += image.at(i, i)[1] > 8 && image.at(i, i)[1] < 247;
    EXPECT_GE(shaded, 1) << what << ": a part-covered pixel on the curve";
  }
}

// 21. rgba() is read as browser engines read it, so a half-opaque red
// over black paints (128, 0, 0) as theirs do; an elliptical radius with
// "/" is refused with a line in the load report, in a style sheet or an
// inline style, and the box keeps square corners rather than some guess.
TEST_F(CssBehaviours, RgbaIsReadAndSlashRadiiAreRefusedAloud) {
  std::vector<std::string> logged;
  set_log_handler([&](std::string_view m) { logged.emplace_back(m); });
  page(R"html(<style>#sheet { border-radius: 20px / 10px; }</style>
          <div id="sheet" style="position: absolute; left: 0; top: 0; width: 40px; height: 40px;
                                 background-color: rgba(255, 0, 0, 0.5)"></div>
          <div id="inline" style="position: absolute; left: 50px; top: 0; width: 40px; height: 40px;
                                  background-color: rgb(0 255 0 / 25%); border-radius: 20px / 10px"></div>)html");
  set_log_handler(nullptr);
  Image image = paint();
  expect_pixel(image, 20, 20, {128, 0, 0}, "half-opaque red");
  expect_pixel(image, 70, 20, {0, 64, 0}, "a quarter of green");
  expect_pixel(image, 0, 0, {128, 0, 0}, "the sheet's box keeps its corner");
  expect_pixel(image, 50, 0, {0, 64, 0}, "the inline box keeps its corner");
  int refusals = 0;
  for (const auto& line : logged) refusals += line.find("elliptical corner radii ('/') are not supported") != std::string::npos;
  EXPECT_EQ(refusals, 2) << "one line for the sheet, one for the inline style";
  EXPECT_EQ(logged.size(), 2u);
}

// 22. A box rounded at some corners only (the mod list's pane, rounded at
// its bottom left) covers each pixel of its straight part once: half-opaque
// white over black is 128 everywhere but in the rounded corners, also along
// the lines from its first corner to its square ones, where the triangles
// once folded back over each other and painted a diagonal twice.
TEST_F(CssBehaviours, ABoxRoundedAtSomeCornersCoversEachStraightPixelOnce) {
  for (const char* radius : {"0 0 0 12px", "12px 0 0 0", "0 9px 0 0", "5px 0 20px 0"}) {
    page(std::string(R"(<div style="position: absolute; left: 20px; top: 10px; width: 250px; height: 170px;
            background-color: #ffffff80; border-radius: )") + radius + "\"></div>");
    Image image = paint();
    // The box less 20 px squares at its corners: a cross of two bands.
    int wrong = 0;
    for (int y = 0; y < 170; ++y)
      for (int x = 0; x < 250; ++x) {
        const bool corner = (x < 20 || x >= 230) && (y < 20 || y >= 150);
        if (!corner) wrong += std::abs(image.at(20 + x, 10 + y)[0] - 128) > 1;
      }
    EXPECT_EQ(wrong, 0) << "radius " << radius;
  }
}

}  // namespace css
}  // namespace uidoc::test
