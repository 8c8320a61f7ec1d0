/*
 * Checks the markup parser by comparing the tree it builds with a compact string, then checks that
 * setting inner markup goes through the same tag-to-element registry as creating elements in a
 * document. The table cases parse under a bare root with no document, while the last test needs a
 * context and a document. That test changes the element registry, which outlives it, so it has to
 * undo its registration.
 */
#include <gtest/gtest.h>

#include "uidoc/markup.h"
#include "uidoc_fixture.h"

namespace uidoc {
namespace {

// The parsed tree written back in a compact form: tags with their
// attributes in brackets, text in quotes.
std::string dump(const Element& e) {
  std::string out;
  for (std::size_t i = 0; i < e.child_count(); ++i) {
    const Element* c = e.child(i);
    if (c->is_text()) {
      // Text goes out unescaped, so a decoded quote shows as a bare quote between the outer ones.
      out += "\"" + static_cast<const TextElement*>(c)->text() + "\"";
      continue;
    }
    out += c->tag();
    if (!c->attributes().empty()) {
      out += "[";
      bool first = true;
      // Attributes come out in the container's own order: class, id, data in the markup is
      // expected back as class, data, id.
      for (auto& [k, v] : c->attributes()) {
        out += (first ? "" : " ") + k + (v.empty() ? "" : "=" + v);
        first = false;
      }
      out += "]";
    }
    // An element without children prints as its bare tag, which is why br has no brackets.
    // Neighbouring strings stand for separate text nodes: the stray </q> in <p>a</q>b</p> splits
    // the text into "a" and "b".
    if (c->child_count()) out += "(" + dump(*c) + ")";
  }
  return out;
}

TEST(Markup, Table) {
  struct Case {
    std::string_view markup, tree;
  };
  const Case cases[] = {
      {"<recomp-color primary>Sharp</recomp-color>", "recomp-color[primary](\"Sharp\")"},
      {"one<br />two", "\"one\"br\"two\""},
      {"one<br/>two", "\"one\"br\"two\""},
      {"one<br>two", "\"one\"br\"two\""},
      {"&lt;&amp;&quot;&gt;", "\"<&\">\""},
      {"&apos;&#65;&#x42;&nbsp;", "\"'AB\xC2\xA0\""},
      {"&unknown; &#xZZ; & alone", "\"&unknown; &#xZZ; & alone\""},
      {"&#233;&#x20AC;&#x1F600;", "\"\xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80\""},  // two, three and four bytes
      {"&#xD800;", "\"\xEF\xBF\xBD\""},  // a lone surrogate becomes the replacement character
      {"<b>bold</b> and <em>x</em>", "b(\"bold\")\" and \"em(\"x\")"},
      {"<div class=\"a b\" id='x' data=raw>t</div>", "div[class=a b data=raw id=x](\"t\")"},
      {"<img src=\"a&amp;b.png\"/>", "img[src=a&b.png]"},
      {"<p>unclosed <b>bold", "p(\"unclosed \"b(\"bold\"))"},
      {"<p>a</q>b</p>", "p(\"a\"\"b\")"},
      {"<div><p>x</div>y", "div(p(\"x\"))\"y\""},
      {"a < b > c", "\"a < b > c\""},
      {"x <!-- note <b> --> y", "\"x \"\" y\""},
      {"<!DOCTYPE x>z", "\"z\""},
      {"<span", "\"<span\""},
      {"<b>1</b><b>2</b>", "b(\"1\")b(\"2\")"},
  };
  for (const auto& c : cases) {
    Element root("root");
    parse_markup(c.markup, root);
    EXPECT_EQ(dump(root), c.tree) << c.markup;
  }
}

TEST(Markup, InnerMarkupReplacesChildrenAndUsesCustomInstancers) {
  struct Tagged : Element {
    using Element::Element;
    std::vector<std::string> seen;
    void on_attribute_change(const std::vector<std::string>& changed) override {
      Element::on_attribute_change(changed);
      // Appending keeps the names in order across calls, however many notifications the parser
      // sends.
      seen.insert(seen.end(), changed.begin(), changed.end());
    }
  };
  register_element_instancer("tagged", [](std::string_view tag) { return std::make_unique<Tagged>(std::string(tag)); });
  Context context("main", 10, 10);
  Document* doc = context.create_document();
  Element* holder = test::add(*doc, "div", "holder");
  holder->set_inner_markup("old<b>gone</b>");
  holder->set_inner_markup("<tagged danger class=x>Text</tagged>");
  // Unregistered before the first assertion, because a failing ASSERT leaves the test at once and
  // would keep the instancer for later tests.
  register_element_instancer("tagged", nullptr);

  ASSERT_EQ(holder->child_count(), 1u);
  auto* tagged = dynamic_cast<Tagged*>(holder->child(0));
  ASSERT_NE(tagged, nullptr);
  // Markup order, unlike the order in which dump() lists attributes.
  EXPECT_EQ(tagged->seen, (std::vector<std::string>{"danger", "class"}));
  EXPECT_TRUE(tagged->is_class_set("x"));
  EXPECT_EQ(tagged->owner_document(), doc);
  EXPECT_EQ(holder->text_content(), "Text");
  EXPECT_EQ(dynamic_cast<Tagged*>(doc->create_element("tagged").get()), nullptr);  // unregistered again
}

}  // namespace
}  // namespace uidoc
