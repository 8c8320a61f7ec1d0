/*
 * Tests attributes and inline properties on single elements, then tree edits and ownership, then
 * restyling and layout marks. A change leaves elements stale; update_styles works them out again
 * and returns how many it restyled, which is the number the Restyle tests check. property() brings
 * stale styles up to date before it answers, while resolved() just reads the last result, so the
 * choice between them decides what a check proves.
 */
#include <gtest/gtest.h>

#include "uidoc_fixture.h"

namespace uidoc {
namespace {

using P = PropertyId;
using test::add;

TEST(ElementAttributes, ClassIdAndStyleAttributesDriveTheirState) {
  Context context("main", 10, 10);
  Document* doc = context.create_document();
  Element* e = add(*doc, "div", "first");
  // Repeated names and extra spaces collapse, so this gives just the two classes a and b.
  e->set_attribute("class", "a b  a");
  EXPECT_TRUE(e->is_class_set("a"));
  EXPECT_TRUE(e->is_class_set("b"));
  EXPECT_EQ(e->class_names(), "a b");
  e->set_attribute("class", "c");
  EXPECT_FALSE(e->is_class_set("a"));
  EXPECT_EQ(e->class_names(), "c");
  e->set_class("d", true);
  EXPECT_EQ(*e->attribute("class"), "c d");  // attribute selectors see classes set in code
  e->set_class("c", false);
  e->set_class("d", false);
  // Removing the last class drops the attribute itself instead of leaving an empty one.
  EXPECT_FALSE(e->has_attribute("class"));

  e->set_attribute("id", "renamed");
  EXPECT_EQ(e->id(), "renamed");
  EXPECT_EQ(doc->element_by_id("renamed"), e);
  EXPECT_EQ(doc->element_by_id("first"), nullptr);

  e->set_attribute("style", "width: 10dp; margin: 2px");
  EXPECT_EQ(e->local_property(P::Width)->to_string(), "10dp");
  EXPECT_EQ(e->local_property(P::MarginLeft)->to_string(), "2px");

  e->set_attribute("selected", "");
  EXPECT_TRUE(e->has_attribute("selected"));
  // An empty value still counts as present. A missing attribute is a null pointer, so the result
  // may be dereferenced only when the attribute exists.
  EXPECT_EQ(*e->attribute("selected"), "");
  e->remove_attribute("selected");
  EXPECT_FALSE(e->has_attribute("selected"));
  EXPECT_EQ(e->attribute("selected"), nullptr);
}

TEST(ElementProperties, NamedSetterParsesAndRefusesBadText) {
  std::vector<std::string> logged;
  // The handler captures `logged` by reference, so it is removed at the end, before that vector
  // goes away.
  set_log_handler([&](std::string_view m) { logged.emplace_back(m); });
  Element e("div");
  EXPECT_TRUE(e.set_property("border", "1px #fff"));
  EXPECT_EQ(e.local_property(P::BorderTopColor)->get_colour(), (Colour{255, 255, 255, 255}));
  EXPECT_FALSE(e.set_property("width", "very"));
  EXPECT_EQ(e.local_property(P::Width), nullptr);
  EXPECT_EQ(logged, std::vector<std::string>{"invalid value 'very' for property 'width'"});
  set_log_handler(nullptr);
}

TEST(ElementTree, OwnershipOwnerDocumentAndDetaching) {
  Context context("main", 10, 10);
  Document* doc = context.create_document();
  Element* parent = add(*doc, "div", "parent");
  Element* child = add(*parent, "span", "child");
  EXPECT_EQ(child->owner_document(), doc);
  EXPECT_EQ(child->context(), &context);
  EXPECT_TRUE(doc->contains(child));
  EXPECT_FALSE(child->contains(parent));

  // The returned pointer owns parent and, through it, child, so both raw pointers stay usable
  // while detached. Letting it go would destroy the pair.
  ElementPtr detached = doc->remove_child(parent);
  ASSERT_TRUE(detached);
  EXPECT_EQ(detached->parent(), nullptr);
  EXPECT_EQ(child->owner_document(), nullptr);
  EXPECT_EQ(child->context(), nullptr);
  EXPECT_EQ(doc->remove_child(parent), nullptr);  // no longer a child

  Element other("x");
  Element* front = add(*doc, "b", "front");
  doc->insert_before(std::move(detached), front);
  EXPECT_EQ(doc->child(0), parent);
  EXPECT_EQ(doc->child(1), front);
  doc->insert_before(std::make_unique<Element>("tail"), &other);  // not a child: appended
  EXPECT_EQ(doc->child(2)->tag(), "tail");
  EXPECT_EQ(child->owner_document(), doc);

  // The handle is taken while child is alive. remove_all_children destroys child along with its
  // parent, after which the raw pointer dangles but the handle reads null.
  auto handle = child->handle();
  doc->remove_all_children();
  EXPECT_EQ(doc->child_count(), 0u);
  EXPECT_EQ(*handle, nullptr);
}

// A tree of 3 rows of 10 cells: enough to see which elements restyle.
class Restyle : public ::testing::Test {
 protected:
  void SetUp() override {
    doc->set_style_sheet_container(StyleSheetContainer::parse(
        ".picked span { color: red; } span:hover { color: green; } .plain { opacity: 0.5; } "
        "[marked] span { width: 3px; }",
        "test"));
    for (int r = 0; r < 3; ++r) {
      rows[r] = add(*doc, "div", "row" + std::to_string(r));
      for (int c = 0; c < 10; ++c) cells[r][c] = add(*rows[r], "span", "c" + std::to_string(r * 10 + c));
    }
    EXPECT_EQ(doc->update_styles(), 34u);  // document, 3 rows, 30 cells
    // The second call must return 0, so that each test's counts start with nothing pending.
    EXPECT_EQ(doc->update_styles(), 0u);
  }
  Context context{"main", 10, 10};
  Document* doc = context.create_document();
  Element* rows[3];
  Element* cells[3][10];
};

TEST_F(Restyle, OnlyWhatAChangeCanAffect) {
  struct Case {
    const char* what;
    std::function<void()> change;
    std::size_t restyled;
  };
  // The cases run in order on one tree and build on each other: the second needs the width set by
  // the first. 11 means a row and its 10 cells, 1 just the element touched.
  const Case cases[] = {
      {"non-inherited property on a leaf", [&] { cells[1][4]->set_property(P::Width, Property(5, Unit::Px)); }, 1},
      {"the same value again", [&] { cells[1][4]->set_property(P::Width, Property(5, Unit::Px)); }, 0},
      {"non-inherited property on a row", [&] { rows[0]->set_property(P::Width, Property(5, Unit::Dp)); }, 1},
      {"inherited property on a row", [&] { rows[0]->set_property(P::Color, Property::colour({1, 2, 3, 4})); }, 11},
      {"inherited property, same value", [&] { rows[0]->set_property(P::Color, Property::colour({1, 2, 3, 4})); }, 0},
      {"class used by a descendant rule", [&] { rows[2]->set_class("picked", true); }, 11},
      {"class used only on the element", [&] { rows[2]->set_class("plain", true); }, 1},
      {"pseudo-class used only on the element", [&] { cells[2][0]->set_pseudo_class("hover", true); }, 1},
      {"pseudo-class on an ancestor no rule looks at", [&] { rows[1]->set_pseudo_class("hover", true); }, 1},
      {"attribute used by a descendant rule", [&] { rows[1]->set_attribute("marked", ""); }, 11},
      {"attribute no rule looks at", [&] { rows[1]->set_attribute("title", "x"); }, 1},
      {"two leaves in different rows", [&] {
         cells[0][0]->set_property(P::Opacity, Property(0.1f, Unit::Number));
         cells[2][9]->set_property(P::Opacity, Property(0.1f, Unit::Number));
       }, 2},
      {"removing an inline property", [&] { cells[1][4]->remove_property(P::Width); }, 1},
      {"moving an element", [&] { rows[0]->append_child(rows[1]->remove_child(cells[1][1])); }, 1},
  };
  for (const auto& c : cases) {
    c.change();
    EXPECT_EQ(doc->update_styles(), c.restyled) << c.what;
  }
  EXPECT_EQ(cells[2][3]->property(P::Color).get_colour(), (Colour{255, 0, 0, 255}));
  // This cell matches both `.picked span` and `span:hover`. Each has one class-like part and one
  // tag, so they weigh the same and the later rule wins: green, which is 0,128,0.
  EXPECT_EQ(cells[2][0]->property(P::Color).get_colour(), (Colour{0, 128, 0, 255}));
  EXPECT_EQ(cells[1][5]->property(P::Width).to_string(), "3px");
  EXPECT_EQ(cells[0][5]->property(P::Color).get_colour(), (Colour{1, 2, 3, 4}));
  EXPECT_EQ(cells[1][1]->property(P::Color).get_colour(), (Colour{1, 2, 3, 4}));  // moved under row 0
}

// A restyle after changes in one row visits that row's changed cells only;
// the values read without a further update show that none is missed,
// whatever came between the change and the update.
TEST_F(Restyle, EveryChangedCellIsFoundBelowItsRow) {
  // Uses resolved() because property() would restyle on its own and hide a cell that update_styles
  // missed.
  auto width = [](Element* e) { return e->resolved()[P::Width].to_string(); };
  cells[1][3]->set_property(P::Width, Property(1, Unit::Px));
  EXPECT_EQ(doc->update_styles(), 1u);
  EXPECT_EQ(width(cells[1][3]), "1px");

  cells[1][3]->set_property(P::Width, Property(2, Unit::Px));
  cells[1][7]->set_property(P::Width, Property(3, Unit::Px));
  cells[1][3]->set_property(P::Height, Property(2, Unit::Px));
  EXPECT_EQ(doc->update_styles(), 2u) << "two cells of one row";
  EXPECT_EQ(width(cells[1][3]) + width(cells[1][7]), "2px3px");

  // The changed cell leaves before the update; back in another row, it
  // restyles there.
  cells[1][5]->set_property(P::Width, Property(4, Unit::Px));
  ElementPtr moved = rows[1]->remove_child(cells[1][5]);
  // The detached cell is out of the document's reach, so the count is 0. Its pending change
  // travels with it and is counted under row 2.
  EXPECT_EQ(doc->update_styles(), 0u);
  rows[2]->append_child(std::move(moved));
  EXPECT_EQ(doc->update_styles(), 1u);
  EXPECT_EQ(width(cells[1][5]), "4px");

  // A cell restyled on its own, then a sibling changed.
  cells[0][2]->set_property(P::Width, Property(5, Unit::Px));
  // This updates the cell without starting from its row. Whatever marks remain on the row must not
  // keep the later change to cell 8 from being found.
  EXPECT_EQ(cells[0][2]->update_styles(), 1u);
  cells[0][8]->set_property(P::Width, Property(6, Unit::Px));
  EXPECT_EQ(doc->update_styles(), 1u);
  EXPECT_EQ(width(cells[0][8]), "6px");

  // A scroll bar of a row, then the bar and a cell of the same row.
  Element* bar = rows[0]->ensure_scrollbar(true);
  EXPECT_EQ(doc->update_styles(), 3u) << "the bar, its track and its slider";
  bar->set_property(P::Width, Property(7, Unit::Px));
  EXPECT_EQ(doc->update_styles(), 1u);
  EXPECT_EQ(width(bar), "7px");
  // The bar and a cell are changed together, so finding one must not make the update skip the
  // other.
  bar->set_property(P::Width, Property(8, Unit::Px));
  cells[0][1]->set_property(P::Width, Property(9, Unit::Px));
  EXPECT_EQ(doc->update_styles(), 2u);
  EXPECT_EQ(width(bar) + width(cells[0][1]), "8px9px");
}

TEST_F(Restyle, ComputedReadsAreAlwaysCurrent) {
  rows[0]->set_property(P::FontSize, Property(30, Unit::Px));
  // Reading a descendant brings the ancestors' changes with it.
  EXPECT_EQ(cells[0][7]->property(P::FontSize).to_string(), "30px");
  // The read already restyled the row and its cells, not only the cell asked for, so nothing is
  // left.
  EXPECT_EQ(doc->update_styles(), 0u);
  doc->set_style_sheet_container(StyleSheetContainer::parse("span { font-size: 9px; }", "new"));
  // The new rule matches the span itself and so beats the 30px it inherited from row 0.
  EXPECT_EQ(cells[0][7]->property(P::FontSize).to_string(), "9px");
}

TEST_F(Restyle, LayoutDirtyOnlyForLayoutProperties) {
  // Building the tree leaves layout marks, and each level is cleared on its own. A leftover mark
  // would make the checks below meaningless.
  doc->clear_layout_dirty();
  for (auto* row : rows) {
    row->clear_layout_dirty();
    for (std::size_t i = 0; i < row->child_count(); ++i) row->child(i)->clear_layout_dirty();
  }
  cells[1][1]->set_property(P::BackgroundColor, Property::colour({1, 1, 1, 1}));
  cells[1][2]->set_property(P::Opacity, Property(0.5f, Unit::Number));
  doc->update_styles();
  EXPECT_FALSE(doc->subtree_layout_dirty());

  cells[1][3]->set_property(P::Width, Property(50, Unit::Percent));
  doc->update_styles();
  // The changed cell is marked itself, while its ancestors only note that something below them is.
  // Row 0, on another branch, stays clear.
  EXPECT_TRUE(cells[1][3]->layout_dirty());
  EXPECT_FALSE(rows[1]->layout_dirty());
  EXPECT_TRUE(rows[1]->subtree_layout_dirty());
  EXPECT_TRUE(doc->subtree_layout_dirty());
  EXPECT_FALSE(rows[0]->subtree_layout_dirty());

  rows[2]->append_child(std::make_unique<Element>("span"));
  // A new child marks the parent itself, at once and without update_styles.
  EXPECT_TRUE(rows[2]->layout_dirty());
}

class StyleWatcher : public Element {
 public:
  StyleWatcher() : Element("span") {}
  // Holds one entry per hook call, so its size counts the calls as well.
  std::vector<PropertyIdSet> changes;

 protected:
  void on_style_change(const PropertyIdSet& changed) override { changes.push_back(changed); }
};

TEST(ElementHooks, StyleChangeHookGetsExactlyTheChangedProperties) {
  Context context("main", 10, 10);
  Document* doc = context.create_document();
  auto* w = static_cast<StyleWatcher*>(doc->append_child(std::make_unique<StyleWatcher>()));
  context.update();
  w->changes.clear();
  w->set_property(P::Width, Property(4, Unit::Px));
  w->set_property(P::Color, Property::colour({9, 9, 9, 255}));
  context.update();
  // Two setters before one update lead to a single call carrying both ids.
  ASSERT_EQ(w->changes.size(), 1u);
  PropertyIdSet expected;
  expected.set(index_of(P::Width));
  expected.set(index_of(P::Color));
  EXPECT_EQ(w->changes[0], expected);

  doc->set_property(P::Color, Property::colour({9, 9, 9, 255}));  // inherited, but already the child's value
  doc->set_property(P::FontSize, Property(8, Unit::Dp));
  context.update();
  ASSERT_EQ(w->changes.size(), 2u);
  // `expected` is reused, so the earlier width and colour bits must go. Colour is absent this time
  // because the watcher's own inline value stays the same.
  expected.reset();
  expected.set(index_of(P::FontSize));
  EXPECT_EQ(w->changes[1], expected);
}

}  // namespace
}  // namespace uidoc
