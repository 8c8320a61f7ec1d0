// Incremental layout against a full one: random pages take random changes
// (attributes, classes, pseudo-classes, inline properties, text, inserted
// and removed elements, scrolls, window size, dp ratio, font loads); after
// each update every box must equal the one a fresh copy of the page gets
// from its first layout.
//
// A fresh copy starts with the state a layout carries from one run to the
// next copied over: scroll offsets (the user's) and the auto scroll bars
// shown (an auto bar shown last time is assumed again).

#include <gtest/gtest.h>

#include <random>
#include <sstream>

#include "layout_fixture.h"
#include "support/needs.h"

namespace uidoc::test {
namespace {

// Each class changes one or two aspects of layout, so random combinations meet in ways no
// hand-written page would. Lengths mix px, dp and percent, so that a new dp ratio or window size
// moves some boxes and leaves others. The .outer rules make a class change on one element restyle
// others below it.
constexpr const char* kSheet = R"(
body { font-family: Inter; font-size: 16px; line-height: 20px; }
div, p { display: block; }
scrollbarvertical { width: 8dp; } scrollbarvertical sliderbar { width: 8dp; }
scrollbarhorizontal { height: 6px; } scrollbarhorizontal sliderbar { height: 6px; }
.thick scrollbarvertical { width: 14px; }
.bb { box-sizing: border-box; }
.blk { display: block; } .inl { display: inline; } .ib { display: inline-block; }
.flex { display: flex; } .none { display: none; }
.col { flex-direction: column; } .rowr { flex-direction: row-reverse; } .wrap { flex-wrap: wrap; }
.w50 { width: 50%; } .w120 { width: 120px; } .wdp { width: 30dp; } .minw { min-width: 80px; }
.h40 { height: 40px; } .h100 { height: 100%; } .maxh { max-height: 60px; } .minh { min-height: 2dp; }
.m { margin: 4px 6px; } .mauto { margin: 0 auto; } .mneg { margin-top: -7px; }
.p { padding: 3px 5dp; } .pp { padding-top: 30%; } .b { border-width: 2px; }
.rel { position: relative; top: 3px; left: 2px; }
.abs { position: absolute; right: 4px; top: 5px; }
.abs2 { position: absolute; left: 10%; bottom: 2px; width: 30px; }
.fix { position: fixed; left: 5px; bottom: 5dp; width: 20px; height: 10px; }
.ofa { overflow-y: auto; } .ofs { overflow: scroll; } .ofh { overflow: hidden; } .ofxa { overflow-x: auto; }
.big { font-size: 24px; } .bold { font-weight: bold; } .extra { font-family: Extra; } .serif { font-family: Serif; }
.nowrap { white-space: nowrap; } .right { text-align: right; } .just { text-align: justify; }
.bw { overflow-wrap: break-word; }
.grow { flex: 1 1 0; } .basis { flex-basis: 40px; } .gap { gap: 4px 3px; }
.center { align-items: center; justify-content: center; } .end { align-items: flex-end; justify-content: space-between; }
.outer .inner { width: 25px; } .outer > .blk { padding-left: 7px; }
[data-wide] { width: 90%; }
.hv:hover { padding: 6px; }
)";

// Must match the class names in the sheet: a rule whose class is not listed here is never
// exercised.
const char* const kClasses[] = {"bb",   "blk",  "inl",  "ib",    "flex",   "none",  "col",   "rowr",  "wrap",
                                "w50",  "w120", "wdp",  "minw",  "h40",    "h100",  "maxh",  "minh",  "m",
                                "mauto", "mneg", "p",    "pp",    "b",     "rel",    "abs",   "abs2",  "fix",   "ofa",
                                "ofs",  "ofh",  "ofxa", "big",   "bold",   "extra", "serif", "nowrap", "right",
                                "just", "grow", "basis", "gap",  "center", "end",   "outer", "inner", "hv",
                                "thick", "bw"};
// Phrases with inner spaces give lines places to wrap, and the lone space tests text that may
// collapse.
const char* const kWords[] = {"a", "word", "longer words", "Fennik", "long night out", "x", " ", "wrap me please"};

// Font files loaded during a run, each under a family the sheet names.
struct FontLoad {
  const char* path;
  const char* family;
};
// Loaded in this order, one per font change. The third adds a bold face to a family that already
// has one, so text in that family may have to change a second time.
const FontLoad kFontLoads[] = {{::test::needs::dejavu_sans_mono, "Extra"},
                               {::test::needs::dejavu_serif, "Serif"},
                               {::test::needs::dejavu_sans_bold, "Extra"}};

class RandomPage {
 public:
  // The seed fixes every later draw. Adding, removing or reordering a draw anywhere changes all
  // the pages and changes that follow it, so a seed from an old failure then no longer reproduces
  // it.
  explicit RandomPage(unsigned seed) : rng_(seed) {}

  // Gives 0 to n - 1. n must be at least 1, since a distribution over an empty range is undefined.
  int pick(int n) { return std::uniform_int_distribution<int>(0, n - 1)(rng_); }
  // chance(25) holds for the draws 0 to 24, which is 25 of 100.
  bool chance(int percent) { return pick(100) < percent; }

  std::string classes() {
    std::string out;
    // Zero to three names. The same name may come up twice, and an empty list is a case of its
    // own.
    for (int n = pick(4); n-- > 0;) out += std::string(out.empty() ? "" : " ") + kClasses[pick(std::size(kClasses))];
    return out;
  }
  std::string words() {
    std::string out;
    for (int n = 1 + pick(4); n-- > 0;) out += std::string(out.empty() ? "" : " ") + kWords[pick(std::size(kWords))];
    return out;
  }

  // A random subtree: elements with classes, text runs, the odd line break.
  ElementPtr subtree(Document& doc, int depth) {
    // The top of a subtree is an element whatever the draws. Below that a quarter are text, and 4%
    // of the remaining 75%, so about 3%, are line breaks.
    if (depth > 0 && chance(25)) return Document::create_text_node(words());
    if (depth > 0 && chance(4)) return doc.create_element("br");
    const char* tags[] = {"div", "span", "p"};
    ElementPtr e = doc.create_element(tags[pick(3)]);
    e->set_attribute("class", classes());
    if (chance(10)) e->set_attribute("data-wide", "");
    // Elements at depth 4 get no children, which ends the recursion. The top takes 0 to 5
    // children, the levels below 0 to 3.
    if (depth < 4)
      for (int n = pick(depth == 0 ? 6 : 4); n-- > 0;) e->append_child(subtree(doc, depth + 1));
    return e;
  }

  // Every element of the document below it, text nodes and breaks included.
  static void collect(Element* e, std::vector<Element*>& out) {
    // Parents come before their children, and e itself is left out, so the document can never be
    // chosen for removal.
    for (std::size_t i = 0; i < e->child_count(); ++i) {
      out.push_back(e->child(i));
      collect(e->child(i), out);
    }
  }
  template <class Keep>
  Element* any(Document* doc, Keep keep) {
    // Collected afresh on each call, because changes add and remove elements in between. With no
    // match it returns null and draws nothing.
    std::vector<Element*> all;
    collect(doc, all);
    std::vector<Element*> kept;
    for (Element* e : all)
      if (keep(e)) kept.push_back(e);
    return kept.empty() ? nullptr : kept[pick(static_cast<int>(kept.size()))];
  }
  // Text nodes and breaks are kept from taking classes, inline properties or children.
  static bool is_box(Element* e) { return !e->is_text() && e->tag() != "br"; }

  // One random change; returns what it did.
  std::string change(Context& context, Document* doc, std::size_t& fonts_loaded) {
    std::ostringstream what;
    // Drawn before the kind of change is known, even for changes that do not use it. Once every
    // box has been removed, the document stands in, so the page can grow again.
    Element* box = any(doc, is_box);
    if (!box) box = doc;
    switch (pick(12)) {
      case 0: {
        const char* name = kClasses[pick(std::size(kClasses))];
        // Flipping the current state makes this a real change each time, whereas a whole new class
        // list may equal the old one.
        bool on = !box->is_class_set(name);
        box->set_class(name, on);
        what << "class " << name << (on ? " on " : " off ");
        break;
      }
      case 1: {
        std::string list = classes();
        box->set_attribute("class", list);
        what << "class=\"" << list << "\" on ";
        break;
      }
      case 2:
        // The sheet only asks whether the attribute is present, so its value does not matter. The
        // comma keeps the change and its description in one unbraced branch.
        if (box->has_attribute("data-wide")) box->remove_attribute("data-wide"), what << "-data-wide on ";
        else box->set_attribute("data-wide", "1"), what << "+data-wide on ";
        break;
      case 3: {
        const char* props[] = {"width", "height", "margin-left", "top", "left", "flex-basis"};
        const char* values[] = {"auto", "17px", "35%", "12dp", "0"};
        const char* p = props[pick(std::size(props))];
        // One time in five a property is removed instead, which may be one this box does not have
        // set.
        if (chance(20)) {
          box->remove_property(*property_id(p));
          what << "-" << p << " on ";
        } else {
          const char* v = values[pick(std::size(values))];
          box->set_property(p, v);
          what << p << ": " << v << " on ";
        }
        break;
      }
      case 4: {
        Element* text = any(doc, [](Element* e) { return e->is_text(); });
        if (!text) return "no text";
        std::string w = words();
        static_cast<TextElement*>(text)->set_text(w);
        what << "text \"" << w << "\" in ";
        // The text is chosen apart from the box, so box is redirected to let the shared ending
        // name the element that changed.
        box = text;
        break;
      }
      case 5: {
        // Before a random child, or null for a box without children. A new subtree therefore never
        // lands last in a box that already has some.
        Element* at = box->child_count() ? box->child(pick(static_cast<int>(box->child_count()))) : nullptr;
        // Starting at depth 1 or 2 allows a bare text node or break to be inserted, and keeps the
        // inserted trees shallower than the first ones.
        box->insert_before(subtree(*doc, 1 + pick(2)), at);
        what << "insert into ";
        break;
      }
      case 6: {
        Element* gone = any(doc, [](Element*) { return true; });
        if (!gone) return "nothing to remove";
        // The path is taken before the removal; afterwards the element has no place in the tree to
        // describe.
        what << "remove " << path(gone);
        gone->parent()->remove_child(gone);
        return what.str();
      }
      case 7:
        // Offsets of 0 to 79 are drawn without regard to how far the box can scroll, so many ask
        // for more than there is.
        if (chance(50)) box->set_scroll_top(static_cast<float>(pick(80))), what << "scroll top ";
        else box->set_scroll_left(static_cast<float>(pick(80))), what << "scroll left ";
        break;
      case 8: {
        // Widths of 150 to 449 and heights of 100 to 399, around the 320x240 the page starts with.
        int w = 150 + pick(300), h = 100 + pick(300);
        context.set_dimensions(w, h);
        what << "window " << w << "x" << h;
        return what.str();
      }
      case 9: {
        const float ratios[] = {1.0f, 1.5f, 2.0f};
        float r = ratios[pick(3)];
        context.set_density_independent_pixel_ratio(r);
        what << "dp ratio " << r;
        return what.str();
      }
      case 10:
        if (fonts_loaded == std::size(kFontLoads)) return "no more fonts";
        // Faces are loaded for the whole process, not for one context, so the fresh copy lays out
        // with the same set.
        load_font_face(kFontLoads[fonts_loaded].path, false, kFontLoads[fonts_loaded].family);
        what << "font " << kFontLoads[fonts_loaded].family << " from " << kFontLoads[fonts_loaded].path;
        ++fonts_loaded;
        return what.str();
      default: {
        // Sets the class on one box directly, with no pointer and no chain of ancestors involved.
        bool on = !box->is_pseudo_class_set("hover");
        box->set_pseudo_class("hover", on);
        what << (on ? "+hover on " : "-hover on ");
        break;
      }
    }
    what << path(box);
    return what.str();
  }

  // Names an element by tag and index at each level, so the third child of a div that comes first
  // ends in /div[0]/p[2]. The index search has no end test: each element on the way up must be
  // among its parent's children.
  static std::string path(const Element* e) {
    std::string out;
    for (; e && e->parent(); e = e->parent()) {
      std::size_t at = 0;
      while (e->parent()->child(at) != e) ++at;
      out = "/" + e->tag() + "[" + std::to_string(at) + "]" + out;
    }
    return out.empty() ? "/" : out;
  }

 private:
  // The generator gives the same numbers everywhere, but the distribution on top of it is up to
  // the standard library, so a seed may mean another page on another platform.
  std::mt19937 rng_;
};

// `from`'s attributes, inline properties, pseudo-classes and children
// (tags and text) on `to`; no layout results.
void copy_element(const Element& from, Element& to, const Document& doc) {
  for (const auto& [name, value] : from.attributes()) to.set_attribute(name, value);
  // Only properties set on the element itself are copied. Those from the sheet reach the copy
  // through the shared style sheet container and would hide later rule matches if copied as inline
  // ones.
  for (std::size_t id = 0; id < property_count; ++id)
    if (const Property* p = from.local_property(static_cast<PropertyId>(id))) to.set_property(static_cast<PropertyId>(id), *p);
  // Hover is the one pseudo-class the random changes set, so no other has to be carried over.
  if (from.is_pseudo_class_set("hover")) to.set_pseudo_class("hover", true);
  for (std::size_t i = 0; i < from.child_count(); ++i) {
    const Element* c = from.child(i);
    if (c->is_text()) to.append_child(Document::create_text_node(static_cast<const TextElement*>(c)->text()));
    else copy_element(*c, *to.append_child(doc.create_element(c->tag())), doc);
  }
}

// What a layout carries into the next one: scroll offsets (those asked
// for and those in effect) and shown bars.
void copy_carried_state(const Element& from, Element& to) {
  const LayoutBox& a = from.layout();
  LayoutBox& b = to.layout_state();
  b.scroll_left = a.scroll_left;
  b.scroll_top = a.scroll_top;
  b.asked_scroll_left = a.asked_scroll_left;
  b.asked_scroll_top = a.asked_scroll_top;
  b.scrollbar_width = a.scrollbar_width;
  // Walks both trees by index, so the copy must already have the same children: copy_element has
  // to run first.
  for (std::size_t i = 0; i < from.child_count(); ++i) copy_carried_state(*from.child(i), *to.child(i));
}

// The first difference between two laid-out trees; empty when none. Boxes
// below an element with display none are never laid out and not compared.
std::string difference(Element& a, Element& b) {
  std::ostringstream out;
  // Writes only while nothing has been written, so later fields cannot add to the first
  // difference. The comparison is exact: both layouts should do the same arithmetic, and a
  // tolerance would hide small drifts.
  auto field = [&](const char* name, float x, float y) {
    if (x != y && out.tellp() == 0) out << RandomPage::path(&a) << " " << name << ": " << x << " vs " << y;
  };
  auto box = [&](const char* what, const Box& x, const Box& y) {
    std::string n = what;
    field((n + ".left").c_str(), x.left, y.left);
    field((n + ".top").c_str(), x.top, y.top);
    field((n + ".width").c_str(), x.width, y.width);
    field((n + ".height").c_str(), x.height, y.height);
  };
  auto edges = [&](const char* what, const Edges& x, const Edges& y) {
    std::string n = what;
    field((n + ".top").c_str(), x.top, y.top);
    field((n + ".right").c_str(), x.right, y.right);
    field((n + ".bottom").c_str(), x.bottom, y.bottom);
    field((n + ".left").c_str(), x.left, y.left);
  };
  const LayoutBox &x = a.layout(), &y = b.layout();
  box("box", a.box(), b.box());
  edges("margin", x.margin, y.margin);
  edges("border", x.border, y.border);
  edges("padding", x.padding, y.padding);
  field("x", x.x, y.x);
  field("y", x.y, y.y);
  field("width", x.width, y.width);
  field("height", x.height, y.height);
  field("scroll_left", x.scroll_left, y.scroll_left);
  field("scroll_top", x.scroll_top, y.scroll_top);
  field("scroll_width", x.scroll_width, y.scroll_width);
  field("scroll_height", x.scroll_height, y.scroll_height);
  field("scrollbar_width", x.scrollbar_width, y.scrollbar_width);
  field("scrollbar_height", x.scrollbar_height, y.scrollbar_height);
  field("baseline", x.baseline, y.baseline);
  field("clips", x.clips, y.clips);
  // Unequal counts write a message here, which keeps the loop below from running. That is why it
  // can index both lists by the length of one.
  field("fragments", static_cast<float>(x.fragments.size()), static_cast<float>(y.fragments.size()));
  for (std::size_t i = 0; out.tellp() == 0 && i < x.fragments.size(); ++i) {
    const TextFragment &f = x.fragments[i], &g = y.fragments[i];
    std::string_view ft = static_cast<const TextElement&>(a).fragment_text(f);
    std::string_view gt = static_cast<const TextElement&>(b).fragment_text(g);
    if (ft != gt) out << RandomPage::path(&a) << " fragment text: \"" << ft << "\" vs \"" << gt << "\"";
    field("fragment.x", f.x, g.x);
    field("fragment.baseline", f.baseline, g.baseline);
    field("fragment.width", f.width, g.width);
  }
  for (bool vertical : {false, true}) {
    // The sizes were already compared above, so a bar shown on one side only has been reported by
    // now, and a bar of no size needs no look at its parts.
    if ((vertical ? x.scrollbar_width : x.scrollbar_height) <= 0) continue;
    Element *p = a.scrollbar(vertical), *q = b.scrollbar(vertical);
    if (!p || !q) {
      if (out.tellp() == 0) out << RandomPage::path(&a) << " scroll bar missing";
      break;
    }
    box("bar", p->box(), q->box());
    for (std::size_t i = 0; i < p->child_count(); ++i) box("bar part", p->child(i)->box(), q->child(i)->box());
  }
  // An element's own difference is returned before its children are visited, so the report names
  // the outermost box that is wrong.
  if (out.tellp() != 0) return out.str();
  // The hidden element itself was still compared above; only what lies below it is skipped.
  if (!a.is_text() && a.resolved().keyword(PropertyId::Display) == keyword::DisplayNone) return {};
  if (a.child_count() != b.child_count()) return RandomPage::path(&a) + " child count";
  for (std::size_t i = 0; i < a.child_count(); ++i)
    if (std::string d = difference(*a.child(i), *b.child(i)); !d.empty()) return d;
  return {};
}

// The page as indented tags with their attributes, for failure messages.
void describe(const Element& e, int depth, std::string& out) {
  out += "\n" + std::string(2 * depth, ' ');
  if (e.is_text()) {
    out += "\"" + static_cast<const TextElement&>(e).text() + "\"";
    return;
  }
  out += "<" + e.tag();
  for (const auto& [name, value] : e.attributes()) out += " " + name + "=\"" + value + "\"";
  // Inline properties are written out beside the attributes, since many of the random changes
  // exist only there.
  for (std::size_t id = 0; id < property_count; ++id)
    if (const Property* p = e.local_property(static_cast<PropertyId>(id)))
      out += std::string(" ") + std::string(property_name(static_cast<PropertyId>(id))) + ":" + p->to_string();
  out += ">";
  for (std::size_t i = 0; i < e.child_count(); ++i) describe(*e.child(i), depth + 1, out);
}

// The first difference between the document's boxes and those of a fresh
// copy laid out in a context of the same size and dp ratio.
std::string fresh_difference(const Context& context, Document& doc) {
  Context fresh_context{"fresh", context.width(), context.height()};
  // Size and ratio have to match before the first layout, because percent and dp lengths depend on
  // them.
  fresh_context.set_density_independent_pixel_ratio(context.density_independent_pixel_ratio());
  Document* fresh = fresh_context.create_document();
  fresh->set_style_sheet_container(doc.style_sheet_container());
  copy_element(doc, *fresh, *fresh);
  // After the tree is copied, which it walks in step, and before the update, so that the first
  // layout starts from these values.
  copy_carried_state(doc, *fresh);
  fresh->show(FocusFlag::None);
  // The one full layout the incremental result is measured against. The copy goes away with this
  // function; only the text of the difference is returned.
  fresh_context.update();
  return difference(doc, *fresh);
}

class IncrementalLayout : public PageTest {
 protected:
  void TearDown() override {
    // The other tests expect the standard face set.
    clear_font_faces();
    load_font_face(kPrimaryFont, false);
    load_font_face(kFallbackFont, true);
  }
};

// Sixty random pages, ten to a case: the cases run side by side.
class IncrementalLayoutPages : public IncrementalLayout, public ::testing::WithParamInterface<unsigned> {};

TEST_P(IncrementalLayoutPages, EqualsAFullLayoutOfAFreshCopyAfterRandomChanges) {
  // Parameter 0 runs seeds 1 to 10 and parameter 5 runs 51 to 60, so no seed is run twice.
  for (unsigned seed = GetParam() * 10 + 1; seed <= GetParam() * 10 + 10; ++seed) {
    // The previous seed may have loaded extra fonts. Starting from the standard faces makes each
    // seed give the same result alone as in a series.
    clear_font_faces();
    load_font_face(kPrimaryFont, false);
    load_font_face(kFallbackFont, true);
    std::size_t fonts_loaded = 0;
    RandomPage random(seed);
    Context context{"incremental", 320, 240};
    Document* doc = context.create_document();
    doc->set_style_sheet_container(StyleSheetContainer::parse(kSheet, "random"));
    // Three to seven subtrees at the top of the page.
    for (int n = 3 + random.pick(5); n-- > 0;) doc->append_child(random.subtree(*doc, 0));
    doc->show(FocusFlag::None);
    context.update();
    std::vector<std::string> done;
    for (int step = 0; step < 40; ++step) {
      done.push_back("step " + std::to_string(step) + ":");
      // One to three changes go into a single update, so that marks left by different changes have
      // to combine correctly.
      for (int n = 1 + random.pick(3); n-- > 0;) done.push_back("  " + random.change(context, doc, fonts_loaded));
      context.update();
      // Checked after each step, so a failure points at the few changes that caused it. The same
      // document carries on through all 40 steps, and an error that shows only after several
      // layouts is caught too.
      if (std::string d = fresh_difference(context, *doc); !d.empty()) {
        std::string trail, page;
        for (auto& s : done) trail += "\n  " + s;
        describe(*doc, 0, page);
        // The seed and step are enough to repeat the failure, while the changes and page show it
        // without a rerun. FAIL leaves the test, so later seeds of this case do not run.
        FAIL() << "seed " << seed << " step " << step << ": " << d << "\nchanges:" << trail << "\npage:" << page;
      }
    }
  }
}
// The end of the range is excluded: parameters 0 to 5, six cases of ten seeds.
INSTANTIATE_TEST_SUITE_P(Seeds, IncrementalLayoutPages, ::testing::Range(0u, 6u));

// A box that did not change keeps its layout: a value planted in its
// layout survives, while the changed box's ancestors lay out again.
TEST_F(IncrementalLayout, AChangeLaysOutOnlyWhatItCanMove) {
  page(R"(<div id="a"><div id="a1" style="height: 10px"></div></div>
          <div id="b" style="width: 100px"><div id="b1" style="height: 10px"></div></div>)");
  // No layout computes a negative scroll width, so a -1 that is still there proves the box was not
  // laid out again.
  auto plant = [](Element* e) { e->layout_state().scroll_width = -1; };
  auto kept = [](Element* e) { return e->layout().scroll_width == -1; };
  for (const char* id : {"a", "a1", "b", "b1"}) plant(get(id));
  get("a1")->set_property("height", "30px");
  context.update();
  EXPECT_FALSE(kept(get("a")));
  EXPECT_FALSE(kept(get("a1")));
  EXPECT_TRUE(kept(get("b")));
  EXPECT_TRUE(kept(get("b1")));
  // A1 grows from 10 to 30 and A with it, so B moves to 30. Its box changes although its own
  // layout was kept: moving a box must not cost a layout of its content.
  expect_box(get("b"), {0, 30, 100, 10}, "b moved down");
  // A narrower window lays out the fixed-width box again, not its content.
  context.set_dimensions(300, 300);
  context.update();
  EXPECT_FALSE(kept(get("b")));
  // B1 still sees a parent 100px wide, so nothing it depends on has changed.
  EXPECT_TRUE(kept(get("b1")));
  // A new dp ratio lays out everything.
  context.set_density_independent_pixel_ratio(2);
  context.update();
  EXPECT_FALSE(kept(get("b1")));
}

TEST_F(IncrementalLayout, AChangeInsideAHiddenBoxShowsWhenItShowsAgain) {
  page(R"(<div id="h"><div id="box"><div id="c" style="height: 10px"></div></div></div>)");
  get("h")->set_property("display", "none");
  // This update, and the one after the height change, run while the box is hidden. Neither may
  // drop the note that C still needs a layout.
  context.update();
  get("c")->set_property("height", "30px");
  context.update();
  get("h")->set_property("display", "block");
  context.update();
  // The box has no height of its own, so it shows 30 only if C's change, made while hidden,
  // reached it.
  EXPECT_EQ(get("box")->box().height, 30);
  EXPECT_EQ(fresh_difference(context, *doc), "");
}

// Content 102.5px high without the bar and 98.5px with it, in a 100px
// list: the bar stays through every later layout.
TEST_F(IncrementalLayout, ADroppedAutoBarComesBackWhenTheContentThenOverflows) {
  // The padding is half the list's inner width: 205 / 2 = 102.5 without the bar, (205 - 8) / 2 =
  // 98.5 with it. Judged by the second number alone the bar looks unneeded, yet dropping it brings
  // the overflow back.
  page(R"(<style>scrollbarvertical { width: 8px; }</style>
          <div id="list" style="overflow-y: auto; width: 205px; height: 100px">
            <div style="padding-top: 50%"></div></div>)");
  Element* list = get("list");
  EXPECT_EQ(list->layout().scrollbar_width, 8);
  // The list has a fixed width, so the window sizes change none of its numbers; they only cause
  // further layouts, in which the bar could start to flicker.
  for (int width : {401, 402, 403}) {
    context.set_dimensions(width, 300);
    context.update();
    EXPECT_EQ(list->layout().scrollbar_width, 8) << width;
    EXPECT_EQ(fresh_difference(context, *doc), "") << width;
  }
}

TEST_F(IncrementalLayout, LoadingAFontLaysOutItsTextAgain) {
  // No face is loaded under this family yet, so the text is first measured with another one.
  page(R"(<span id="s" style="font-family: Extra">wide words</span>)");
  float before = get("s")->box().width;
  // Nothing on the page itself changes here. Only the newly loaded face can make the next update
  // measure the text again, and its fixed-width letters give the words another width.
  ASSERT_TRUE(load_font_face(::test::needs::dejavu_sans_mono, false, "Extra"));
  context.update();
  EXPECT_NE(get("s")->box().width, before);
  EXPECT_EQ(fresh_difference(context, *doc), "");
}

}  // namespace
}  // namespace uidoc::test
