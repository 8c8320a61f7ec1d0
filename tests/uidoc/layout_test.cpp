/*
 * Loads small pages into a 400 x 300 context and compares the boxes, offsets, scroll positions and
 * hovered elements with numbers worked out by hand from the markup. Plain placement rules sit in a
 * table run by one parameterized test; behaviour that needs several steps has a test of its own.
 * Pages go through page(), which has already laid them out when it returns, so a first check can
 * follow directly. After a later change of style, window size or ratio, the tests call
 * context.update() before reading boxes again. Element pointers belong to the page they came from
 * and must be fetched anew after another page().
 */
#include <gtest/gtest.h>

#include "layout_fixture.h"
#include "uidoc/factory.h"

namespace uidoc::test {
namespace {

// One page and the boxes expected on it. Ids left out of the list are not checked, so helper
// elements in the markup need none.
struct BoxCase {
  const char* name;
  const char* markup;
  std::vector<std::pair<const char*, Box>> boxes;  // border boxes by id
};

// Sizes are border-box unless a case says otherwise, because page() sets that for every element.
// In the first case, a gets 400 - 2 * 10 = 380 wide and b starts at 5 + 20 + 5 = 30. In the
// second, margins 10 and 20 collapse to 20 (b at 30), -5 and 15 add up to 10 (c at 50), and 0 and
// -4 give -4 (d at 56). For the positioned ancestor, insets count from inside its 5px border: that
// box is 190 x 90 at 25, 55, so bottom 10% is 9 and a's top is 145 - 9 - 20 = 116.
const BoxCase kBoxCases[] = {
    {"block flow stacks with margins, padding and borders",
     R"(<div id="a" style="height: 20px; margin: 5px 10px; padding: 4px; border-width: 2px"></div>
        <div id="b" style="height: 10px; width: 50%"></div>)",
     {{"a", {10, 5, 380, 20}}, {"b", {0, 30, 200, 10}}}},
    {"adjacent vertical margins collapse, across white space and absolute boxes",
     R"(<div id="a" style="height: 10px; margin-bottom: 10px"></div>
        <div style="position: absolute"></div>
        <div id="b" style="height: 10px; margin-top: 20px; margin-bottom: -5px"></div>
        <div id="c" style="height: 10px; margin-top: 15px"></div>
        <div id="d" style="height: 10px; margin-top: -4px"></div>)",
     {{"a", {0, 0, 400, 10}}, {"b", {0, 30, 400, 10}}, {"c", {0, 50, 400, 10}}, {"d", {0, 56, 400, 10}}}},
    {"content-box sizes grow by padding and border",
     R"(<div id="a" style="box-sizing: content-box; width: 100px; height: 10px; padding: 5px; border-width: 1px"></div>)",
     {{"a", {0, 0, 112, 22}}}},
    {"min and max sizes clamp",
     R"(<div id="a" style="width: 50px; min-width: 80px; height: 500px; max-height: 40px"></div>
        <div id="b" style="max-width: 120px; min-height: 15px"></div>)",
     {{"a", {0, 0, 80, 40}}, {"b", {0, 40, 120, 15}}}},
    {"auto side margins centre a block",
     R"(<div id="a" style="width: 100px; height: 10px; margin: 0 auto"></div>)", {{"a", {150, 0, 100, 10}}}},
    {"display none leaves no box and takes no room",
     R"(<div id="a" style="height: 10px; display: none"></div><div id="b" style="height: 10px"></div>)",
     {{"a", {0, 0, 0, 0}}, {"b", {0, 0, 400, 10}}}},
    {"relative offsets in px, % and negative",
     R"(<div id="a" style="position: relative; left: 10%; top: -5px; height: 10px; width: 10px"></div>
        <div id="b" style="position: relative; right: 20px; bottom: 10px; height: 10px; width: 10px"></div>)",
     {{"a", {40, -5, 10, 10}}, {"b", {-20, 0, 10, 10}}}},
    {"absolute boxes use the nearest positioned ancestor's padding box",
     R"(<div style="height: 50px"></div>
        <div id="p" style="position: relative; margin-left: 20px; width: 200px; height: 100px; border-width: 5px">
          <div><div id="a" style="position: absolute; right: 10px; bottom: 10%; width: 30px; height: 20px"></div></div>
          <div id="b" style="position: absolute; left: -10px; top: 50%; right: 50%; height: 10px"></div>
        </div>)",
     {{"p", {20, 50, 200, 100}}, {"a", {175, 116, 30, 20}}, {"b", {15, 100, 105, 10}}}},
    {"absolute boxes without insets stay where they would flow",
     R"(<div style="height: 30px"></div><div id="a" style="position: absolute; width: 10px; height: 10px"></div>
        <div id="b" style="height: 10px"></div>)",
     {{"a", {0, 30, 10, 10}}, {"b", {0, 30, 400, 10}}}},
    {"fixed boxes inside absolute ones place against the window",
     R"(<div style="position: absolute; left: 30px; top: 30px; width: 50px; height: 50px">
          <div id="f" style="position: fixed; right: 0; bottom: 0; width: 10px; height: 10px"></div></div>)",
     {{"f", {390, 290, 10, 10}}}},
    {"the shared prompt centres its dialog",
     R"(<div id="window" style="display: flex; flex-direction: column">
          <div id="overlay" style="position: absolute; top: 0; right: 0; bottom: 0; left: 0"></div>
          <div id="centering" style="display: flex; position: absolute; top: 0; right: 0; bottom: 0; left: 0;
                                     align-items: center; justify-content: center">
            <div id="dialog" style="display: flex; position: relative; flex: 1 1 100%; flex-direction: column;
                                    width: 100%; max-width: 300px; height: auto; margin: auto; border-width: 1px">
              <div id="header" style="height: 40px; margin: 5px"></div>
            </div>
          </div>
        </div>)",
     {{"overlay", {0, 0, 400, 300}}, {"centering", {0, 0, 400, 300}}, {"dialog", {50, 124, 300, 52}},
      {"header", {56, 130, 288, 40}}}},
    {"flex 1 1 200% and 1 1 100% split 2:1",
     R"(<div style="display: flex; width: 300px"><div id="a" style="flex: 1 1 200%; height: 10px"></div>
        <div id="b" style="flex: 1 1 100%; height: 10px"></div></div>)",
     {{"a", {0, 0, 200, 10}}, {"b", {200, 0, 100, 10}}}},
    {"flex grow shares free space and stretches the cross size",
     R"(<div style="display: flex; height: 40px"><div id="a" style="width: 100px"></div>
        <div id="b" style="flex-grow: 1; margin-left: 10px"></div><div id="c" style="flex-grow: 3"></div></div>)",
     {{"a", {0, 0, 100, 40}}, {"b", {110, 0, 72.5f, 40}}, {"c", {182.5f, 0, 217.5f, 40}}}},
    {"a wrapping row breaks to a second line with gaps",
     R"(<div style="display: flex; flex-wrap: wrap; width: 250px; row-gap: 6px; column-gap: 10px">
          <div id="a" style="width: 100px; height: 20px"></div><div id="b" style="width: 100px; height: 30px"></div>
          <div id="c" style="width: 100px; height: 20px"></div></div>)",
     {{"a", {0, 0, 100, 20}}, {"b", {110, 0, 100, 30}}, {"c", {0, 36, 100, 20}}}},
    {"column direction with gap and reverse",
     R"(<div style="display: flex; flex-direction: column-reverse; height: 100px; width: 50px; gap: 5px">
          <div id="a" style="height: 20px"></div><div id="b" style="height: 30px"></div></div>)",
     {{"a", {0, 80, 50, 20}}, {"b", {0, 45, 50, 30}}}},
    {"row-reverse starts at the right",
     R"(<div style="display: flex; flex-direction: row-reverse; width: 100px; height: 10px">
          <div id="a" style="width: 20px"></div><div id="b" style="width: 30px"></div></div>)",
     {{"a", {80, 0, 20, 10}}, {"b", {50, 0, 30, 10}}}},
    {"auto margins in a row push items apart",
     R"(<div style="display: flex; width: 100px; height: 10px"><div id="a" style="width: 20px"></div>
          <div id="b" style="width: 20px; margin-left: auto"></div></div>)",
     {{"a", {0, 0, 20, 10}}, {"b", {80, 0, 20, 10}}}},
};

// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of BoxCase.
// A failing case then shows its sentence instead of the raw bytes of the struct.
void PrintTo(const BoxCase& c, std::ostream* os) { *os << c.name; }

// PageTest supplies the context and page(), WithParamInterface supplies GetParam(); TEST_P needs
// both in one class.
class LayoutBoxes : public PageTest, public ::testing::WithParamInterface<BoxCase> {};

TEST_P(LayoutBoxes, BorderBoxes) {
  page(GetParam().markup);
  // The ASSERT inside expect_box returns from that helper only, so a missing element does not stop
  // the checks of the remaining ids.
  for (auto& [id, box] : GetParam().boxes) expect_box(get(id), box, id);
}

// Test names may hold only letters, digits and underscores and must be unique, so the readable
// sentences cannot serve here. The index does, which means that a case inserted in the middle
// renumbers those after it.
INSTANTIATE_TEST_SUITE_P(Pages, LayoutBoxes, ::testing::ValuesIn(kBoxCases),
                         [](const auto& info) { return "case" + std::to_string(info.index); });

// justify-content, align-items and align-content by their keyword order.
TEST_F(PageTest, JustifyAndAlignKeywords) {
  // a and b are the expected left edges of the two items here, and the top edges of the two lines
  // when the table is used again for align-content.
  struct Want {
    const char* justify;
    float a, b;
  };
  // Two items of 20 in 100 leave 60 free. space-around gives each item 30, half on either side: a
  // at 15, b at 15 + 20 + 30 = 65. space-evenly makes three gaps of 20: a at 20, b at 60.
  const Want justify[] = {{"flex-start", 0, 20},      {"flex-end", 60, 80},       {"center", 30, 50},
                          {"space-between", 0, 80},   {"space-around", 15, 65},   {"space-evenly", 20, 60}};
  for (auto& w : justify) {
    page(std::string(R"(<div style="display: flex; width: 100px; height: 30px; justify-content: )") + w.justify +
         R"("><div id="a" style="width: 20px; height: 10px"></div><div id="b" style="width: 20px"></div></div>)");
    EXPECT_NEAR(get("a")->box().left, w.a, 0.01f) << w.justify;
    EXPECT_NEAR(get("b")->box().left, w.b, 0.01f) << w.justify;
  }
  struct Align {
    const char* align;
    float top, height;
  };
  // The item is at least 10 high in a row of 30, so 20 is free: flex-end puts all of it above the
  // item, center half of it. stretch uses it up and the height becomes 30.
  const Align align[] = {{"flex-start", 0, 10}, {"flex-end", 20, 10}, {"center", 10, 10}, {"baseline", 0, 10},
                         {"stretch", 0, 30}};
  for (auto& w : align) {
    // The item has a min-height and no height, because a fixed height would keep stretch from
    // having any effect.
    page(std::string(R"(<div style="display: flex; width: 100px; height: 30px; align-items: )") + w.align +
         R"("><div id="a" style="width: 20px; min-height: 10px"></div></div>)");
    EXPECT_NEAR(get("a")->box().top, w.top, 0.01f) << w.align;
    EXPECT_NEAR(get("a")->box().height, w.height, 0.01f) << w.align;
  }
  // align-content places two wrapped lines of 20 in 100 as justify-content
  // placed the items; stretch shares the free room between the lines.
  std::vector<Want> lines(std::begin(justify), std::end(justify));
  // The two lines take 40 of 100, and stretch adds half of the remaining 60 to each. Lines of 20 +
  // 30 = 50 put the second item at 50. justify-content has no such row, so it goes only into the
  // copy.
  lines.push_back({"stretch", 0, 50});
  for (auto& w : lines) {
    // Two items of 60 do not fit into 100, which forces the second line.
    page(std::string(R"(<div style="display: flex; flex-wrap: wrap; width: 100px; height: 100px; align-content: )") +
         w.justify + R"("><div id="a" style="width: 60px; height: 20px"></div><div id="b" style="width: 60px; height: 20px"></div></div>)");
    EXPECT_NEAR(get("a")->box().top, w.a, 0.01f) << w.justify;
    EXPECT_NEAR(get("b")->box().top, w.b, 0.01f) << w.justify;
  }
}

// An element with an intrinsic size, as images are.
class Picture : public Element {
 public:
  // The tag passed to Element matches the name the test registers and the selector in its style
  // sheet.
  Picture() : Element("picture") {}
  // Returning true says that the size in w and h counts. Layout takes it where the style sets
  // nothing, and uses its 2:1 ratio to find the missing side when the style sets one.
  bool intrinsic_size(float& w, float& h) override {
    w = 40, h = 20;
    return true;
  }
};

TEST_F(PageTest, ReplacedElementsKeepTheirAspectRatio) {
  // Registration has to come before page(), since the elements are created while the markup is
  // loaded.
  register_element_instancer("picture", [](std::string_view) { return std::make_unique<Picture>(); });
  // With 40 x 20 as the natural size, b's width of 100 gives a height of 100 * 20 / 40 = 50, and
  // c's height of 10 gives a width of 20. The tops add up as 0, 20 and 20 + 50 = 70.
  page(R"(<style>picture { display: block; }</style><picture id="a"/><div><picture id="b" style="width: 100px"/></div>
          <div style="display: flex"><picture id="c" style="height: 10px"/></div>)");
  // The registry is reached through a free function and not through the fixture's context, so the
  // test replaces its own entry itself. The three pictures exist by now and are not affected.
  register_element_instancer("picture", {});
  expect_box(get("a"), {0, 0, 40, 20}, "intrinsic");
  expect_box(get("b"), {0, 20, 100, 50}, "width set");
  expect_box(get("c"), {0, 70, 20, 10}, "height set");
}

TEST_F(PageTest, LayoutRunsOnlyWhenSomethingChanged) {
  page(R"(<div id="a" style="height: 10px"></div><div id="b" style="height: 10px"></div>)");
  Element* b = get("b");
  // A colour change leaves the boxes alone: a box set by hand survives.
  b->set_box({1, 2, 3, 4});
  // Had this caused a layout, b would be back at 0, 10 with 400 x 10 and the next check would
  // fail.
  b->set_property("background-color", "red");
  context.update();
  expect_box(b, {1, 2, 3, 4}, "untouched");
  get("a")->set_property("height", "25px");
  context.update();
  // A height change in a forces the layout that overwrites the hand-set box: b now starts below
  // a's 25 pixels and has its own size again.
  expect_box(b, {0, 25, 400, 10}, "moved down");
  context.set_dimensions(200, 100);
  context.update();
  expect_box(b, {0, 25, 200, 10}, "narrower window");
}

// Elements whose styles give equal box values share one copy of them: a
// change to one element's values must leave its twins' boxes alone, and a
// change back must find the shared copy again.
TEST_F(PageTest, TwinStylesLayOutApartAfterAChange) {
  // The padding of 2 lies inside the 100 x 10 border box, so the rows stack at 0, 10 and 20.
  page(R"(<style>.row { height: 10px; width: 100px; padding: 2px; font-weight: bold; }</style>
          <div class="row" id="a"></div><div class="row" id="b"></div><div class="row" id="c"></div>)");
  Element* b = get("b");
  b->set_property("width", "150px");
  b->set_property("font-weight", "900");
  context.update();
  // The neighbours are checked along with b: a width written into shared values would show up as
  // 150 in a and c too.
  expect_box(get("a"), {0, 0, 100, 10}, "first twin");
  expect_box(b, {0, 10, 150, 10}, "changed");
  expect_box(get("c"), {0, 20, 100, 10}, "last twin");
  get("c")->set_property("height", "30px");
  context.update();
  expect_box(b, {0, 10, 150, 10}, "still changed");
  expect_box(get("c"), {0, 20, 100, 30}, "taller");
  // Removing the element's own values lets the .row rule apply again, so all three rows return to
  // equal styles.
  b->remove_property(PropertyId::Width);
  get("c")->remove_property(PropertyId::Height);
  context.update();
  for (const char* id : {"a", "b", "c"}) EXPECT_FLOAT_EQ(get(id)->box().width, 100) << id;
  EXPECT_FLOAT_EQ(get("c")->box().height, 10);
}

TEST_F(PageTest, DpLengthsFollowTheRatio) {
  context.set_density_independent_pixel_ratio(1.5f);
  // At a ratio of 1.5 the 40dp, 10dp and 2dp become 60, 15 and 3 pixels. The padding scales as
  // well but stays inside the border box.
  page(R"(<div id="a" style="width: 40dp; height: 10dp; margin-left: 2dp; padding: 4dp"></div>)");
  expect_box(get("a"), {3, 0, 60, 15}, "scaled");
  context.set_density_independent_pixel_ratio(2);
  // The markup is not loaded again: the new ratio alone must make this update resolve the dp
  // lengths afresh, 40dp now being 80 pixels.
  context.update();
  expect_box(get("a"), {4, 0, 80, 20}, "ratio changed");
}

TEST_F(PageTest, ScrollOverflowAlwaysShowsItsBar) {
  page(R"(<style>scrollbarhorizontal { height: 8px; }</style>
          <div id="s" style="overflow-x: scroll; width: 100px; height: 50px"><div style="height: 10px"></div></div>
          <div id="h" style="overflow: hidden; width: 100px; height: 50px"><div style="width: 300px; height: 10px"></div></div>)");
  // The content fits, yet overflow-x: scroll reserves the 8 pixel bar: 50 - 8 = 42. The bar takes
  // height only, so the scroll width stays at 100.
  EXPECT_FLOAT_EQ(get("s")->client_height(), 42);
  EXPECT_FLOAT_EQ(get("s")->scroll_width(), 100);
  EXPECT_FLOAT_EQ(get("h")->client_height(), 50) << "hidden overflow clips without bars";
  EXPECT_FLOAT_EQ(get("h")->scroll_width(), 300);
  get("h")->set_scroll_left(500);
  // 500 is clamped to the range, 300 of content less 100 visible. Hidden overflow shows no bar but
  // can still be scrolled from code.
  EXPECT_FLOAT_EQ(get("h")->scroll_left(), 200);
}

TEST_F(PageTest, GeometryQueries) {
  page(R"(<div style="height: 7px"></div>
          <div id="p" style="position: relative; margin-left: 10px; width: 100px; height: 50px; border-width: 3px; padding: 2px">
            <div id="c" style="margin-top: 4px; height: 5px"></div></div>)");
  Element* p = get("p");
  Element* c = get("c");
  // Margin, border and padding of p add up: 10 + 3 + 2 = 15.
  EXPECT_FLOAT_EQ(c->absolute_left(), 15);
  EXPECT_FLOAT_EQ(c->absolute_top(), 7 + 3 + 2 + 4);
  EXPECT_EQ(c->offset_parent(), p);
  // Offsets start at the inner edge of the parent's border, so p's 3 pixel border drops out: 2 of
  // padding across, 2 + 4 of padding and margin down.
  EXPECT_FLOAT_EQ(c->offset_left(), 2);
  EXPECT_FLOAT_EQ(c->offset_top(), 6);
  EXPECT_FLOAT_EQ(p->client_left(), 3);
  // The client size leaves out the border but keeps the padding: 100 - 2 * 3 = 94, and 50 - 6 = 44
  // for the height.
  EXPECT_FLOAT_EQ(p->client_width(), 94);
  EXPECT_FLOAT_EQ(p->client_height(), 44);
  EXPECT_FLOAT_EQ(p->offset_width(), 100);
  EXPECT_EQ(p->offset_parent(), doc);
}

// An offset is where layout placed the box in its offset parent: scrolling
// a container between them, or the offset parent itself, moves the box on
// the screen and leaves its offset.
TEST_F(PageTest, OffsetsStayWhileTheContainersUpToTheOffsetParentScroll) {
  page(R"(<div style="height: 11px"></div>
          <div id="p" style="position: relative; margin-left: 4px; border-width: 3px">
            <div id="list" style="overflow: auto; height: 100px; width: 150px; margin-left: 5px">
              <div style="width: 400px; height: 30px"></div>
              <div id="r" style="height: 30px; width: 20px; margin-left: 7px"></div>
              <div style="height: 200px"></div></div></div>
          <div id="q" style="position: relative; overflow-y: auto; height: 50px">
            <div style="height: 30px"></div><div id="t" style="height: 30px"></div>
            <div style="height: 80px"></div></div>)");
  Element* r = get("r");
  Element* t = get("t");
  ASSERT_EQ(r->offset_parent(), get("p"));
  ASSERT_EQ(t->offset_parent(), get("q"));
  // Taken before any scrolling, so that the later checks can measure how far each box moved on the
  // screen.
  const float r_top = r->absolute_top(), r_left = r->absolute_left(), t_top = t->absolute_top();
  EXPECT_FLOAT_EQ(r->offset_top(), 30);
  // The list's margin of 5 and the row's own 7; p's border of 3 lies outside the offset.
  EXPECT_FLOAT_EQ(r->offset_left(), 12);
  EXPECT_FLOAT_EQ(t->offset_top(), 30);

  get("list")->set_scroll_top(45);
  get("list")->set_scroll_left(60);
  get("q")->set_scroll_top(17);
  // These asserts prove that the scrolling really moved the boxes; without them the unchanged
  // offsets below would show nothing.
  ASSERT_FLOAT_EQ(r->absolute_top(), r_top - 45);
  ASSERT_FLOAT_EQ(r->absolute_left(), r_left - 60);
  ASSERT_FLOAT_EQ(t->absolute_top(), t_top - 17);
  EXPECT_FLOAT_EQ(r->offset_top(), 30);
  EXPECT_FLOAT_EQ(r->offset_left(), 12);
  EXPECT_FLOAT_EQ(t->offset_top(), 30);
}

// Provides a list 100 high, 20 below the top of the window, with ten rows of 30. The 300 pixels of
// content give a scroll range of 0 to 200.
class ScrollTest : public PageTest {
 protected:
  void SetUp() override {
    PageTest::SetUp();
    // A skip in PageTest::SetUp returns from that function only, so without this check the page
    // would be built even though the fonts are missing.
    if (IsSkipped()) return;
    std::string rows;
    for (int i = 0; i < 10; ++i) rows += "<div id=\"r" + std::to_string(i) + "\" style=\"height: 30px\"></div>";
    page(R"(<style>scrollbarvertical { width: 12px; } scrollbarvertical sliderbar { width: 12px; }</style>
            <div id="list" style="overflow-y: auto; height: 100px; width: 200px; margin-top: 20px">)" +
         rows + "</div>");
    list = get("list");
  }
  // Points into the page loaded by SetUp; calling page() again in a test would leave it dangling.
  Element* list = nullptr;
};

TEST_F(ScrollTest, OverflowShowsAScrollBarAndNarrowsTheContent) {
  // The bar's 12 pixels come off the list's 200, and the rows are laid out in what is left.
  EXPECT_FLOAT_EQ(list->client_width(), 188);
  EXPECT_FLOAT_EQ(get("r0")->box().width, 188);
  EXPECT_FLOAT_EQ(list->scroll_height(), 300);
  ASSERT_NE(list->scrollbar(true), nullptr);
  expect_box(list->scrollbar(true), {188, 20, 12, 100}, "bar track");
  list->set_scroll_top(1000);
  EXPECT_FLOAT_EQ(list->scroll_top(), 200);
  // The row lies 270 down in the content; scrolled to the end, its bottom meets the list's bottom
  // at 120.
  expect_box(get("r9"), {0, 20 + 270 - 200, 188, 30}, "last row after scrolling");
}

TEST_F(ScrollTest, WheelScrollsTheListUnderThePointer) {
  // The wheel event carries no position, so the pointer must be placed over the list first.
  context.process_mouse_move(50, 50, 0);
  context.process_mouse_wheel(1, 0);
  // The distance of one wheel step is left open; only the direction and the stop at 0 are checked.
  EXPECT_GT(list->scroll_top(), 0);
  context.process_mouse_wheel(-10, 0);
  EXPECT_EQ(list->scroll_top(), 0);
  // Hit testing follows the scrolled content.
  list->set_scroll_top(60);
  // y 25 is 5 below the list's top, which is 65 in the content when scrolled by 60. r2 covers 60
  // to 90.
  EXPECT_EQ(context.element_at_point(50, 25), get("r2"));
  // Outside the clip nothing of the list is hit.
  EXPECT_EQ(context.element_at_point(50, 125), doc);
  // The hover follows the rows moving under the pointer at the next update.
  context.process_mouse_move(50, 25, 0);
  EXPECT_EQ(context.hover_element(), get("r2"));
  list->set_scroll_top(0);
  context.update();
  // No mouse event came in between. The pointer is now 5 into the content, which is r0.
  EXPECT_EQ(context.hover_element(), get("r0"));
}

// The settings page's shape: a list held to its column's height inside a
// flex row, whose items are measured at their content height before they
// are laid out at the row's. The measure must not take the scroll away.
TEST_F(PageTest, AScrollOutlivesTheMeasuresOfARelayout) {
  std::string rows;
  for (int i = 0; i < 10; ++i) rows += "<div id=\"r" + std::to_string(i) + "\" style=\"height: 30px\"></div>";
  // The column has no height of its own; it is stretched to the row's 100, and the list's
  // percentages count from that.
  page(R"(<div style="display: flex; height: 100px; width: 300px">
            <div id="column" style="width: 200px">
              <div id="list" style="overflow-y: auto; min-height: 100%; max-height: 100%">)" +
       rows + "</div></div></div>");
  Element* list = get("list");
  ASSERT_FLOAT_EQ(list->client_height(), 100);
  context.process_mouse_move(50, 50, 0);
  context.process_mouse_wheel(2, 0);
  // Remembered instead of written as a number, since the wheel's step size is not fixed here.
  const float scrolled = list->scroll_top();
  ASSERT_GT(scrolled, 0);
  // A change of style under the pointer lays the page out again.
  get("r2")->set_attribute("style", "height: 31px");
  context.update();
  EXPECT_FLOAT_EQ(list->scroll_top(), scrolled);
  // A first row at minus the scroll distance shows that the boxes follow the kept position, not
  // just that the stored number survived.
  expect_box(get("r0"), {0, -scrolled, 200, 30}, "first row after the relayout");
  // Content that no longer overflows cannot stay scrolled.
  for (int i = 3; i < 10; ++i) get("r" + std::to_string(i))->set_attribute("style", "height: 0px");
  context.update();
  // What remains is 30 + 30 + 31 = 91, less than the 100 visible, so the range shrinks to nothing.
  EXPECT_FLOAT_EQ(list->scroll_top(), 0);
}

TEST_F(ScrollTest, ScrollIntoViewBringsARowIntoViewInstantOrSmooth) {
  get("r8")->scroll_into_view();
  // r8 ends at 270, and 270 - 100 = 170 is the smallest scroll that shows all of it.
  EXPECT_FLOAT_EQ(list->scroll_top(), 170);  // the row's bottom at the list's bottom
  get("r1")->scroll_into_view();
  EXPECT_FLOAT_EQ(list->scroll_top(), 30);  // its top at the list's top
  get("r2")->scroll_into_view();
  // At 30 the list shows 30 to 130, and r2 covers 60 to 90.
  EXPECT_FLOAT_EQ(list->scroll_top(), 30);  // already in view: nothing moves

  get("r9")->scroll_into_view(true);
  // A smooth scroll only sets a target; the position changes in the updates that follow.
  EXPECT_FLOAT_EQ(list->scroll_top(), 30);
  context.update();
  float first = list->scroll_top();
  EXPECT_GT(first, 30);
  EXPECT_LT(first, 200);
  // There is no wait between these updates, so the calls alone must bring the scroll to its end,
  // exactly at 200.
  for (int i = 0; i < 40; ++i) context.update();
  EXPECT_FLOAT_EQ(list->scroll_top(), 200);
}

TEST_F(ScrollTest, DraggingTheSliderScrolls) {
  // The slider is found by its place among the bar's children; the assert on its tag catches a
  // change in that order.
  Element* slider = list->scrollbar(true)->child(1);
  ASSERT_EQ(slider->tag(), "sliderbar");
  // The slider takes the visible share of the 100 pixel track: 100 of 300, or 33.3.
  EXPECT_FLOAT_EQ(slider->box().height, 100.0f * 100 / 300);
  context.process_mouse_move(194, 30, 0);
  EXPECT_EQ(context.hover_element(), slider);
  context.process_mouse_button_down(MouseLeft, 0);
  context.process_mouse_move(194, 30 + 33, 0);  // 33 of the 66.7 pixels the slider can travel
  // Slider travel maps to the scroll range: 33 / 66.7 * 200 = 99.
  EXPECT_NEAR(list->scroll_top(), 99, 0.01f);
  context.process_mouse_button_up(MouseLeft, 0);
  // After the release the pointer may move on along the bar without scrolling.
  context.process_mouse_move(194, 110, 0);
  EXPECT_NEAR(list->scroll_top(), 99, 0.01f);
}

// A press on the track beside the slider moves a page (the client size)
// toward the pointer, on either bar.
TEST_F(ScrollTest, PressingTheTrackPagesTowardThePointer) {
  auto press = [&](int x, int y) {
    context.process_mouse_move(x, y, 0);
    // Makes sure the press hits the track and not the slider. In a lambda the assert leaves only
    // the lambda, so the checks after the call still run.
    ASSERT_EQ(context.hover_element()->tag(), "slidertrack");
    context.process_mouse_button_down(MouseLeft, 0);
    context.process_mouse_button_up(MouseLeft, 0);
  };
  press(194, 110);  // below the slider
  EXPECT_FLOAT_EQ(list->scroll_top(), 100);
  press(194, 110);  // the slider now covers 53..87: still below
  EXPECT_FLOAT_EQ(list->scroll_top(), 200);
  // At scroll 200 the slider covers 87 to 120, so y 25 is above it and pages back.
  press(194, 25);   // above
  EXPECT_FLOAT_EQ(list->scroll_top(), 100);
}

TEST_F(PageTest, TheHorizontalBarPagesAndDragsAlongX) {
  page(R"(<style>scrollbarhorizontal { height: 10px; } scrollbarhorizontal sliderbar { height: 10px; }</style>
          <div id="strip" style="overflow-x: auto; width: 100px; height: 50px">
            <div style="width: 400px; height: 10px"></div></div>)");
  Element* strip = get("strip");
  ASSERT_NE(strip->scrollbar(false), nullptr);
  ASSERT_FLOAT_EQ(strip->client_width(), 100);
  // Track 0..100 at y 40..50, slider 25 wide over a range of 300.
  context.process_mouse_move(80, 45, 0);
  context.process_mouse_button_down(MouseLeft, 0);
  context.process_mouse_button_up(MouseLeft, 0);
  // The press at 80 is right of the slider's 0 to 25, so the strip moves by one client width.
  EXPECT_FLOAT_EQ(strip->scroll_left(), 100);
  EXPECT_FLOAT_EQ(strip->scroll_top(), 0);
  // At scroll 100 the slider covers 25 to 50, which leaves 5 on the track to its left.
  context.process_mouse_move(5, 45, 0);
  context.process_mouse_button_down(MouseLeft, 0);
  context.process_mouse_button_up(MouseLeft, 0);
  EXPECT_FLOAT_EQ(strip->scroll_left(), 0);

  context.process_mouse_move(10, 45, 0);
  ASSERT_EQ(context.hover_element()->tag(), "sliderbar");
  context.process_mouse_button_down(MouseLeft, 0);
  // The pointer leaves the bar upwards during the drag, to y 20: only the distance along x counts,
  // 25 / 75 * 300 = 100.
  context.process_mouse_move(10 + 25, 20, 0);  // a third of the 75 pixels the slider can travel
  EXPECT_NEAR(strip->scroll_left(), 100, 0.01f);
  EXPECT_FLOAT_EQ(strip->scroll_top(), 0);
  context.process_mouse_button_up(MouseLeft, 0);
}

}  // namespace
}  // namespace uidoc::test
