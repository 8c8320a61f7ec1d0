#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>

#include "layout_fixture.h"
#include "uidoc/paint.h"
#include "uidoc/software_renderer.h"

namespace uidoc::test {
namespace {

// Where a vertex lands after the transform that was current for its draw.
std::pair<float, float> transformed(const Matrix4& m, const Vertex& v) {
  return {m[0] * v.x + m[4] * v.y + m[12], m[1] * v.x + m[5] * v.y + m[13]};
}

// What a box draws lies in its border box; the smoothed edges' ramps end
// outside it, within a pixel, at no alpha.
TEST_F(PageTest, RoundedBoxesStayInsideTheirBorderBox) {
  page(R"(<div id="a" style="margin: 10px; width: 100px; height: 60px; background-color: #336699;
          border-width: 3px 1px 5px 2px; border-color: red; border-radius: 20px 0 40px 10px"></div>)");
  RecordingRenderer r;
  context.render(r);
  Box b = get("a")->box();
  int draws = 0;
  for (auto& c : r.calls) {
    if (c.what != "draw") continue;
    ++draws;
    for (auto& v : c.vertices) {
      float slack = v.colour[3] == 0 ? 0.75f : 0.001f;
      EXPECT_GE(v.x, b.left - slack);
      EXPECT_LE(v.x, b.left + b.width + slack);
      EXPECT_GE(v.y, b.top - slack);
      EXPECT_LE(v.y, b.top + b.height + slack);
    }
    for (auto i : c.indices) EXPECT_LT(i, c.vertices.size());
  }
  EXPECT_EQ(draws, 2) << "background and border";
}

TEST_F(PageTest, OverflowHiddenSetsAndClearsTheScissor) {
  page(R"(<div id="clip" style="overflow: hidden; margin: 5px; width: 50px; height: 40px; border-width: 2px">
            <div style="height: 100px; background-color: white"></div></div>
          <div style="height: 10px; background-color: white"></div>)");
  RecordingRenderer r;
  context.render(r);
  // The border, then the clipped child, then the sibling outside.
  EXPECT_EQ(r.trail(), (std::vector<std::string>{"draw", "scissor on", "scissor", "draw", "scissor off", "draw"}));
  for (auto& c : r.calls)
    if (c.what == "scissor") {
      EXPECT_EQ(c.rect[0], 7);
      EXPECT_EQ(c.rect[1], 7);
      EXPECT_EQ(c.rect[2], 46);
      EXPECT_EQ(c.rect[3], 36);
    }
}

// A rounded clip paints through a layer only when something it holds may
// reach into one of its corners; content clear of them needs no cut.
TEST_F(PageTest, RoundedClipsTakeALayerOnlyForContentInTheirCorners) {
  struct CountingRenderer : SoftwareRenderer {
    using SoftwareRenderer::SoftwareRenderer;
    void push_layer() override { ++layers, SoftwareRenderer::push_layer(); }
    int layers = 0;
  };
  struct Case { const char* child; int layers; };
  for (const Case& c : {Case{"margin: 20px 10px; height: 20px", 0}, Case{"height: 60px", 1},
                        Case{"position: absolute; left: 20px; top: 20px; width: 20px; height: 20px", 0},
                        Case{"position: absolute; left: 0; top: 50px; width: 20px; height: 10px", 1},
                        Case{"margin: 20px 10px; height: 20px; transform: rotate(45deg)", 1}}) {
    page(std::string(R"(<div style="position: relative; width: 60px; height: 60px; border-radius: 10px;
            overflow: hidden"><div style=")") + c.child + R"(; background-color: #fff"></div></div>)");
    CountingRenderer r(100, 100);
    context.render(r);
    EXPECT_EQ(r.layers, c.layers) << c.child;
  }
}

TEST_F(PageTest, PositionedBoxesKeepTheClipOfTheirPlace) {
  page(R"(<div style="overflow: hidden; width: 50px; height: 20px">
            <div style="position: relative; height: 40px; background-color: white"></div></div>
          <div style="height: 10px; background-color: white"></div>)");
  RecordingRenderer r;
  context.render(r);
  // The unclipped sibling first, then the positioned box inside the clip.
  EXPECT_EQ(r.trail(), (std::vector<std::string>{"draw", "scissor on", "scissor", "draw", "scissor off"}));
}

// Rows scrolled wholly out of their list's clip draw nothing; every row
// the clip shows, even by a pixel, draws its box and its text. Under a
// transform the scissor does not meet the geometry as given: all draw.
TEST_F(PageTest, OnlyWhatTheClipShowsIsDrawn) {
  std::string rows;
  for (int i = 0; i < 12; ++i) {
    char colour[8];
    std::snprintf(colour, sizeof colour, "#0000%02x", i);  // row i is blue i
    rows += "<div style=\"height: 20px; background-color: " + std::string(colour) + "\">Row</div>";
  }
  struct Case {
    const char* what;
    const char* list_style;
    float scroll;
    int first, last;  // rows drawn
  };
  const Case cases[] = {
      {"at the top: two rows and the one half shown", "", 0, 0, 2},
      {"scrolled so that a row shows by half a pixel", "", 10.5f, 0, 3},
      {"scrolled down five rows", "", 100, 5, 7},
      {"scrolled to the end", "", 1000, 9, 11},
      {"under a transform", "transform: rotate(1deg);", 100, 0, 11},
  };
  for (const auto& c : cases) {
    page("<div id=\"list\" style=\"overflow: hidden; margin-top: 7px; height: 50px; width: 100px;" +
         std::string(c.list_style) + "\">" + rows + "</div>");
    get("list")->set_scroll_top(c.scroll);
    RecordingRenderer r;
    context.render(r);
    std::vector<int> boxes;
    int glyph_runs = 0;
    Box list = get("list")->box();
    for (auto& call : r.calls) {
      if (call.what != "draw") continue;
      if (call.texture == kNoTexture) {
        boxes.push_back(call.vertices[0].colour[2]);
        continue;
      }
      // The glyphs of one row's text, below the rows the clip shows at most
      // by the reach the painter allows them.
      ++glyph_runs;
      float y = call.vertices[0].y;
      if (c.first != 0 || c.last != 11) {
        EXPECT_LT(y, list.top + list.height + 100) << c.what;
      }
    }
    std::vector<int> want;
    for (int i = c.first; i <= c.last; ++i) want.push_back(i);
    EXPECT_EQ(boxes, want) << c.what;
    EXPECT_GE(glyph_runs, c.last - c.first + 1) << c.what;
  }
}

TEST_F(PageTest, TransformsAreIssuedAndReset) {
  page(R"(<div id="c" style="position: absolute; top: 50%; left: 50%; width: 100px; height: 50px;
            transform: translate(-50%, -50%); background-color: white"></div>
          <div id="r" style="width: 20px; height: 20px; transform: rotate(90deg); background-color: white"></div>)");
  RecordingRenderer r;
  context.render(r);
  EXPECT_EQ(r.trail(), (std::vector<std::string>{"transform", "draw", "reset", "transform", "draw", "reset"}));
  // The translated box is centred in the window; the layout box is not.
  expect_box(get("c"), {200, 150, 100, 50}, "layout box");
  const RecordingRenderer::Call* centred = nullptr;
  for (auto& c : r.calls)
    if (c.what == "draw") centred = &c;  // positioned elements paint last
  ASSERT_NE(centred, nullptr);
  float min_x = 1e9, min_y = 1e9, max_x = -1e9, max_y = -1e9;
  for (auto& v : centred->vertices) {
    auto [x, y] = transformed(centred->matrix, v);
    min_x = std::min(min_x, x), max_x = std::max(max_x, x), min_y = std::min(min_y, y), max_y = std::max(max_y, y);
  }
  EXPECT_NEAR(min_x, 150, 0.01f);
  EXPECT_NEAR(max_x, 250, 0.01f);
  EXPECT_NEAR(min_y, 125, 0.01f);
  EXPECT_NEAR(max_y, 175, 0.01f);
  // Hit testing follows the drawn place.
  EXPECT_EQ(context.element_at_point(160, 130), get("c"));
  EXPECT_EQ(context.element_at_point(260, 180), doc);
}

TEST_F(PageTest, OpacityIsInheritedAndPositionedBoxesPaintLast) {
  // The positioned box sits inside an in-flow one, and still paints above
  // the in-flow box that follows, with the opacity of its ancestors.
  page(R"(<div style="opacity: 0.5"><div id="a" style="opacity: 0.5; height: 10px; background-color: #ff000080"></div>
            <div id="p" style="position: relative; height: 10px; background-color: #00ff00"></div></div>
          <div id="q" style="height: 10px; background-color: #0000ff"></div>)");
  RecordingRenderer r;
  context.render(r);
  std::vector<Colour4> colours;
  for (auto& c : r.calls)
    if (c.what == "draw") {
      const auto& k = c.vertices[0].colour;
      colours.push_back({k[0], k[1], k[2], k[3]});
    }
  ASSERT_EQ(colours.size(), 3u);
  EXPECT_EQ(colours[0], (Colour4{255, 0, 0, 32}));
  EXPECT_EQ(colours[1], (Colour4{0, 0, 255, 255})) << "in-flow sibling first";
  EXPECT_EQ(colours[2], (Colour4{0, 255, 0, 128}));
}

TEST_F(PageTest, TiledHorizontalDecoratorKeepsItsEndsAndTintsWithImageColour) {
  doc = context.load_document(R"(<div id="d" style="display: block; width: 100px; height: 40px; opacity: 0.5;
      decorator: tiled-horizontal(left.png, centre.png, /abs/right.png); image-color: #ff8000"></div>)",
                              "ui/menu.rml");
  doc->show(FocusFlag::None);
  context.update();
  RecordingRenderer r;
  context.render(r);
  context.render(r);  // images load once per render interface
  EXPECT_EQ(r.loaded, (std::vector<std::string>{"ui/left.png", "ui/centre.png", "/abs/right.png"}));
  ASSERT_EQ(r.calls.size(), 6u);
  const float lefts[3] = {0, 20, 80}, widths[3] = {20, 60, 20};
  for (int i = 0; i < 3; ++i) {
    const auto& c = r.calls[i];
    EXPECT_EQ(c.texture, static_cast<TextureHandle>(2 + i));
    EXPECT_FLOAT_EQ(c.vertices[0].x, lefts[i]);
    EXPECT_FLOAT_EQ(c.vertices[1].x - c.vertices[0].x, widths[i]);
    EXPECT_FLOAT_EQ(c.vertices[2].y, 40);
    EXPECT_EQ(c.vertices[0].colour[0], 255);
    EXPECT_EQ(c.vertices[0].colour[1], 128);
    EXPECT_EQ(c.vertices[0].colour[3], 128);
  }
}

TEST_F(PageTest, TextIsDrawnFromAGeneratedGlyphTexture) {
  page(R"(<div style="color: #ffcc00">Hi</div>)");
  RecordingRenderer r;
  context.render(r);
  ASSERT_EQ(r.trail(), std::vector<std::string>{"draw"});
  const auto& c = r.calls[0];
  EXPECT_GE(c.texture, 2u);
  EXPECT_EQ(c.vertices.size(), 8u);
  EXPECT_EQ(c.indices.size(), 12u);
  EXPECT_EQ(c.vertices[0].colour[1], 0xcc);
}

TEST_F(PageTest, NewGlyphsRegenerateTheAtlasTexture) {
  page(R"(<div id="t" style="font-size: 23px">ab</div>)");  // a size no other test uses
  RecordingRenderer r;
  context.render(r);
  TextureHandle first = r.calls.back().texture;
  context.render(r);
  EXPECT_EQ(r.calls.back().texture, first) << "unchanged atlas, same texture";
  static_cast<TextElement*>(get("t")->child(0))->set_text("abc");
  context.update();
  context.render(r);
  EXPECT_NE(r.calls.back().texture, first);
  EXPECT_EQ(r.released, std::vector<TextureHandle>{first});
}

TEST_F(PageTest, HiddenDocumentsAndElementsPaintNothing) {
  page(R"(<div style="visibility: hidden; height: 10px; background-color: white"></div>)");
  RecordingRenderer r;
  context.render(r);
  doc->hide();
  context.render(r);
  EXPECT_TRUE(r.calls.empty());
}

// The software renderer against hand-made geometry: coverage, blending,
// scissor and texture sampling.
TEST(SoftwareRenderer, FillsBlendsClipsAndSamples) {
  SoftwareRenderer r(8, 8, {0, 0, 0, 255});
  Vertex quad[4] = {{0, 0, {255, 0, 0, 255}}, {4, 0, {255, 0, 0, 255}}, {4, 4, {255, 0, 0, 255}}, {0, 4, {255, 0, 0, 255}}};
  std::uint32_t idx[6] = {0, 1, 2, 0, 2, 3};
  r.draw_geometry(quad, 4, idx, 6, kNoTexture, 0, 0);
  EXPECT_EQ(r.image().at(3, 3)[0], 255);
  EXPECT_EQ(r.image().at(4, 4)[0], 0);
  for (auto& v : quad) v.colour[1] = 255, v.colour[3] = 128;
  r.enable_scissor(true);
  r.set_scissor(0, 0, 2, 8);
  r.draw_geometry(quad, 4, idx, 6, kNoTexture, 0, 2);  // half-transparent yellow, moved down 2
  EXPECT_EQ(r.image().at(1, 3)[1], 128);
  EXPECT_EQ(r.image().at(1, 5)[0], 128);
  EXPECT_EQ(r.image().at(2, 5)[0], 0) << "outside the scissor";
  r.enable_scissor(false);
  std::uint8_t texels[8] = {0, 0, 255, 255, 255, 255, 255, 255};  // blue, white
  TextureHandle t = 0;
  ASSERT_TRUE(r.generate_texture(t, texels, 2, 1));
  Vertex tq[4] = {{4, 4, {255, 255, 255, 255}, 0, 0}, {8, 4, {255, 255, 255, 255}, 1, 0},
                  {8, 8, {255, 255, 255, 255}, 1, 1}, {4, 8, {255, 255, 255, 255}, 0, 1}};
  r.draw_geometry(tq, 4, idx, 6, t, 0, 0);
  EXPECT_EQ(r.image().at(4, 6)[0], 0);
  EXPECT_EQ(r.image().at(4, 6)[2], 255);
  EXPECT_EQ(r.image().at(7, 6)[0], 255);
  TextureHandle empty = 99;
  EXPECT_TRUE(r.generate_texture(empty, nullptr, 0, 16));
  EXPECT_EQ(empty, kNoTexture);
  r.release_texture(t);
  EXPECT_EQ(r.texture_count(), 0u);
  EXPECT_TRUE(read_image("/nonexistent.png").pixels.empty());
}

// Triangles that share an edge cover each pixel once, even where pixel
// centres lie on the edge to within rounding: a half-transparent quad cut
// on its diagonal leaves every pixel at half, none unpainted (a hole) and
// none painted twice. The diagonals from (0, 0) to (28.33, 17) and
// (56.67, 17) pass through pixel centres such as (22.5, 13.5).
TEST(SoftwareRenderer, SharedEdgesCoverEachPixelOnce) {
  for (float right : {85.0f / 3, 170.0f / 3, 85.0f}) {
    SoftwareRenderer r(90, 17, {0, 0, 0, 255});
    Colour4 c{255, 255, 255, 128};
    Vertex quad[4] = {{0, 0, {c[0], c[1], c[2], c[3]}}, {right, 0, {c[0], c[1], c[2], c[3]}},
                      {right, 17, {c[0], c[1], c[2], c[3]}}, {0, 17, {c[0], c[1], c[2], c[3]}}};
    std::uint32_t idx[6] = {0, 1, 2, 0, 2, 3};
    r.draw_geometry(quad, 4, idx, 6, kNoTexture, 0, 0);
    int wrong = 0;
    for (int y = 0; y < 17; ++y)
      for (int x = 0; x + 0.5f < right; ++x) wrong += r.image().at(x, y)[0] != 128;
    EXPECT_EQ(wrong, 0) << "quad " << right << " wide";
  }
}

// A small page through the software renderer matches the stored image.
// Set UIDOC_UPDATE_GOLDEN=1 to write the image again after a deliberate change.
TEST_F(PageTest, FixturePageMatchesTheGoldenImage) {
  context.set_dimensions(96, 64);
  page(R"(<div style="margin: 6px; padding: 4px; height: 52px; background-color: #203040; border-width: 2px;
            border-color: #e0e0e0; border-radius: 8px; color: #ffd040; font-size: 14px">
            Fox<div style="position: absolute; left: 50px; top: 20px; width: 30px; height: 30px;
                 background-color: #c03030; transform: rotate(20deg); opacity: 0.8"></div></div>)");
  SoftwareRenderer r(96, 64, {0, 0, 0, 255});
  context.render(r);
  const std::string golden = std::string(UIDOC_GOLDEN_DIR) + "/fixture_page.png";
  if (std::getenv("UIDOC_UPDATE_GOLDEN")) {
    ASSERT_TRUE(write_png(r.image(), golden));
  }
  std::string error;
  Image want = read_image(golden, &error);
  ASSERT_FALSE(want.pixels.empty()) << error;
  int diff = max_channel_difference(r.image(), want);
  EXPECT_GE(diff, 0);
  EXPECT_LE(diff, 24);
  // Mismatches leave the rendered image beside the build for a look.
  if (diff < 0 || diff > 24) {
    write_png(r.image(), "fixture_page.actual.png");
  }
}

}  // namespace
}  // namespace uidoc::test
