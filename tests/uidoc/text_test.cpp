#include <gtest/gtest.h>

#include <algorithm>

#include "layout_fixture.h"
#include "uidoc/font.h"

namespace uidoc::test {
namespace {

std::string fragments(const Element* text) {
  std::string out;
  const auto* t = static_cast<const TextElement*>(text);
  for (auto& f : text->layout().fragments) out += (out.empty() ? "" : "|") + std::string(t->fragment_text(f));
  return out;
}

// Text decodes to code points; each byte that does not start a whole
// sequence becomes one replacement character, and decoding goes on at the
// next byte.
TEST(Utf8, MalformedBytesBecomeReplacementCharacters) {
  using Points = std::vector<std::uint32_t>;
  constexpr std::uint32_t bad = 0xFFFD;
  const struct {
    const char* text;
    Points points;
  } rows[] = {
      {"A\xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80", {'A', 0xE9, 0x20AC, 0x1F600}},
      {"\xC3", {bad}},                       // cut short at the end
      {"\xE2\x82" "A", {bad, bad, 'A'}},    // cut short before a letter: the lead, then the lone continuation
      {"\xFF" "B", {bad, 'B'}},              // no sequence starts with it
      {"\xC3\xC3\xA9", {bad, 0xE9}},       // a lead where a continuation belongs
  };
  for (const auto& row : rows) EXPECT_EQ(decode_utf8(row.text), row.points) << row.text;
  // The end of the text is the end, whatever lies after it.
  EXPECT_EQ(decode_utf8(std::string_view("\xC3\xA9", 1)), Points{bad});
}

TEST_F(PageTest, FacesComeFromTheFilesWithTheirNamedInstances) {
  auto faces = loaded_font_faces();
  int inter = 0;
  bool has_bold = false, has_regular = false;
  for (auto& f : faces)
    if (f.family == "Inter") {
      ++inter;
      has_bold |= f.weight == 700 && !f.italic;
      has_regular |= f.weight == 400 && !f.italic;
      EXPECT_FALSE(f.fallback);
    }
  EXPECT_GT(inter, 2) << "every named instance is a face";
  EXPECT_TRUE(has_bold && has_regular);
  // Weight picks the nearest instance: bold text is wider.
  FontFace* regular = find_font("Inter", false, 400, 16);
  FontFace* bold = find_font("inter", false, 700, 16);
  ASSERT_TRUE(regular && bold);
  EXPECT_NE(regular, bold);
  EXPECT_GT(bold->measure("Weight", 0), regular->measure("Weight", 0));
  EXPECT_FALSE(load_font_face("/nonexistent/font.ttf"));
}

TEST_F(PageTest, MissingGlyphsComeFromTheFallbackFace) {
  FontFace* face = find_font("Inter", false, 400, 16);
  ASSERT_NE(face, nullptr);
  const std::uint32_t snowman = 0x2603;
  ASSERT_FALSE(face->has_glyph(snowman)) << "the primary face should lack this glyph";
  int from = face->face_for(snowman);
  ASSERT_GE(from, 0);
  EXPECT_TRUE(loaded_font_faces()[from].fallback);
  EXPECT_GT(face->measure("\u2603", 0), 0);
  EXPECT_EQ(loaded_font_faces()[face->face_for('A')].family, "Inter");
}

TEST_F(PageTest, LetterSpacingInDpAddsToEveryGlyph) {
  context.set_density_independent_pixel_ratio(2);
  page(R"(<div><span id="plain">abcd</span></div><div><span id="spaced" style="letter-spacing: 2.8dp">abcd</span></div>)");
  EXPECT_NEAR(get("spaced")->box().width - get("plain")->box().width, 4 * 5.6f, 0.01f);
}

TEST_F(PageTest, WhiteSpaceDecidesWrapping) {
  const std::string words = "alpha beta gamma delta epsilon zeta eta theta iota kappa";
  page(R"(<div id="n" style="width: 120px">)" + words + R"(</div><div id="w" style="width: 120px; white-space: nowrap">)" +
       words + "</div>");
  const Element* normal = get("n")->child(0);
  const Element* nowrap = get("w")->child(0);
  EXPECT_EQ(nowrap->layout().fragments.size(), 10u);
  EXPECT_FLOAT_EQ(get("w")->box().height, 20) << "nowrap keeps one line";
  EXPECT_GT(nowrap->box().width, 120);
  EXPECT_GT(get("n")->box().height, 40) << "normal wraps";
  float baseline = -1;
  int lines = 0;
  for (auto& f : normal->layout().fragments) {
    EXPECT_LE(f.x + f.width, 120.01f) << static_cast<const TextElement*>(normal)->fragment_text(f);
    if (f.baseline != baseline) ++lines, baseline = f.baseline;
  }
  EXPECT_FLOAT_EQ(get("n")->box().height, lines * 20.0f);
}

// overflow-wrap: break-word breaks a word too wide for a line of its own
// between its characters; the word first moves to a line of its own, every
// piece fits the width (a character wider than the line takes a line), and
// the pieces are the word. Without it, or where the text does not wrap, the
// word runs past the width.
TEST_F(PageTest, BreakWordBreaksAWordTooWideForALineOfItsOwn) {
  const std::string path = "/home/player/.local/share/FennikLNOEncore/fennik.json.bak";
  page(R"(<div id="b" style="width: 120px; overflow-wrap: break-word">see )" + path + R"( here</div>)" +
       R"(<div id="n" style="width: 120px">see )" + path + R"( here</div>)" +
       R"(<div id="w" style="width: 120px; overflow-wrap: break-word; white-space: nowrap">see )" + path +
       R"(</div><div id="c" style="width: 3px; overflow-wrap: break-word">abc</div>)");
  const Element* broken = get("b")->child(0);
  const auto* text = static_cast<const TextElement*>(broken);
  std::string pieces;
  float first_baseline = -1;
  for (auto& f : broken->layout().fragments) {
    EXPECT_LE(f.x + f.width, 120.01f) << text->fragment_text(f);
    if (first_baseline < 0) first_baseline = f.baseline;
    pieces += std::string(text->fragment_text(f)) + "|";
  }
  EXPECT_EQ(pieces.substr(0, 4), "see|");
  std::string joined = pieces.substr(4);
  joined.erase(std::remove(joined.begin(), joined.end(), '|'), joined.end());
  EXPECT_EQ(joined, path + "here");
  EXPECT_GT(broken->layout().fragments.size(), 4u) << pieces;
  EXPECT_GT(broken->layout().fragments[1].baseline, first_baseline) << "the path starts a line of its own";

  EXPECT_EQ(fragments(get("n")->child(0)), "see|" + path + "|here");
  const auto& overflowing = get("n")->child(0)->layout().fragments[1];
  EXPECT_GT(overflowing.x + overflowing.width, 120);
  EXPECT_EQ(fragments(get("w")->child(0)), "see|" + path) << "nowrap keeps the word whole";
  EXPECT_EQ(fragments(get("c")->child(0)), "a|b|c");
  EXPECT_FLOAT_EQ(get("c")->box().height, 60);
}

// The text of a block's lines, top to bottom: the fragments of every text
// inside it by their place, a line's pieces joined, lines split by "/";
// each fragment's right edge is checked against `width`.
std::string lines_of(const Element* block, float width) {
  struct Piece {
    float baseline, x;
    std::string text;
  };
  std::vector<Piece> pieces;
  auto gather = [&](auto& self, const Element* e) -> void {
    if (e->is_text()) {
      const auto* t = static_cast<const TextElement*>(e);
      const Box& box = e->box();
      for (auto& f : e->layout().fragments) {
        EXPECT_LE(box.left + f.x + f.width - block->box().left, width + 0.01f) << t->fragment_text(f);
        pieces.push_back({box.top + f.baseline, box.left + f.x, std::string(t->fragment_text(f))});
      }
    }
    for (std::size_t i = 0; i < e->child_count(); ++i) self(self, e->child(i));
  };
  gather(gather, block);
  std::sort(pieces.begin(), pieces.end(),
            [](const Piece& a, const Piece& b) { return a.baseline != b.baseline ? a.baseline < b.baseline : a.x < b.x; });
  std::string out;
  for (std::size_t i = 0; i < pieces.size(); ++i)
    out += (i > 0 && pieces[i].baseline != pieces[i - 1].baseline ? "/" : "") + pieces[i].text;
  return out;
}

// overflow-wrap: break-word treats a word whose characters sit in several
// elements as one word: it breaks between any two of its characters, an
// element's edge among them, so a piece whose first character does not fit
// after the line's content starts the next line, and one whose first
// characters fit breaks where it overflows. Without break-word the pieces
// stay on one line.
TEST_F(PageTest, BreakWordBreaksAWordWhosePiecesSitInSeveralElements) {
  FontFace* face = find_font("Inter", false, 400, 16);
  ASSERT_NE(face, nullptr);
  // Two W fit on a line and three do not; one W alone fits in `narrow`.
  const float two = face->measure("WW", 0) + face->measure("W", 0) / 2;
  const float narrow = face->measure("W", 0) * 1.5f;
  const struct {
    const char* what;
    const char* markup;
    float width;
    const char* lines;
  } rows[] = {
      {"a word in one element", "WWWWW", two, "WW/WW/W"},
      {"a word with a span inside it", "WWW<span>WWW</span>WWW", two, "WW/WW/WW/WW/W"},
      {"a piece whose first character still fits", "W<span>WWW</span>", two, "WW/WW"},
      {"one-character pieces", "<span>W</span><span>W</span><span>W</span>", narrow, "W/W/W"},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.what);
    const std::string width = std::to_string(row.width);
    page(R"(<div id="b" style="width: )" + width + R"(px; overflow-wrap: break-word">)" + row.markup +
         R"(</div><div id="n" style="width: )" + width + R"(px">)" + row.markup + "</div>");
    const std::string lines = lines_of(get("b"), row.width);
    EXPECT_EQ(lines, row.lines);
    EXPECT_FLOAT_EQ(get("b")->box().height, 20.0f * float(1 + std::count(lines.begin(), lines.end(), '/')));
    std::string whole = row.lines;
    whole.erase(std::remove(whole.begin(), whole.end(), '/'), whole.end());
    EXPECT_EQ(lines_of(get("n"), 1e6f), whole);
  }
}

TEST_F(PageTest, PreservedWhiteSpaceAndBreaks) {
  page(R"(<div id="pre" style="white-space: pre">a  b
c</div><div id="br">one<br/>two <b id="b">three</b></div><div id="collapse">  x   y  </div>)");
  EXPECT_EQ(fragments(get("pre")->child(0)), "a|b|c");
  EXPECT_FLOAT_EQ(get("pre")->box().height, 40);
  EXPECT_FLOAT_EQ(get("br")->box().height, 40);
  Element* b = get("b");
  EXPECT_GT(b->box().left, get("br")->box().left);
  EXPECT_NEAR(b->box().top, get("br")->box().top + 20, 5);
  const Element* collapse = get("collapse")->child(0);
  ASSERT_EQ(collapse->layout().fragments.size(), 2u);
  EXPECT_FLOAT_EQ(collapse->layout().fragments[0].x, 0) << "leading spaces collapse away";
}

// An inline block lays out its own lines while the line that holds it is
// still being filled: both keep their words, and the outer line goes on
// after the block.
TEST_F(PageTest, AnInlineBlockFlowsInsideTheLineThatHoldsIt) {
  page(R"(<div id="p" style="width: 400px">before <span id="ib" style="display: inline-block; width: 60px">in one in two</span> after words</div>)");
  const Element* p = get("p");
  const Element* ib = get("ib");
  ASSERT_EQ(p->child_count(), 3u);
  EXPECT_EQ(fragments(p->child(0)), "before");
  EXPECT_EQ(fragments(ib->child(0)), "in|one|in|two");
  EXPECT_EQ(fragments(p->child(2)), "after|words");
  EXPECT_GE(ib->box().height, 40) << "the block's text wraps in its own width";
  EXPECT_GE(p->child(0)->box().left + p->child(0)->box().width, p->box().left);
  EXPECT_LE(p->child(0)->box().left + p->child(0)->box().width, ib->box().left + 0.01f);
  EXPECT_GE(p->child(2)->box().left, ib->box().left + ib->box().width - 0.01f);
  // One outer line: the block on its baseline, the strut's descent below.
  EXPECT_GT(p->box().height, ib->box().height);
  EXPECT_LT(p->box().height, ib->box().height + 20);
}

TEST_F(PageTest, TextTransformAndAlignment) {
  page(R"(<div id="u" style="text-transform: uppercase">mixed Case</div>
          <div id="c" style="text-transform: capitalize">two words</div>
          <div id="l" style="text-transform: lowercase">LOUD</div>
          <div id="r" style="text-align: right; width: 200px">end</div>
          <div id="m" style="text-align: center; width: 200px">mid</div>)");
  EXPECT_EQ(fragments(get("u")->child(0)), "MIXED|CASE");
  EXPECT_EQ(fragments(get("c")->child(0)), "Two|Words");
  EXPECT_EQ(fragments(get("l")->child(0)), "loud");
  const Element* r = get("r")->child(0);
  EXPECT_NEAR(r->box().left + r->box().width, 200, 0.01f);
  const Element* m = get("m")->child(0);
  EXPECT_NEAR(m->box().left + m->box().width / 2, 100, 0.01f);
}

// Fragments are ranges of the text as drawn: a new text or a restyle that
// measures it again gives the new words once laid out, and until then (or
// while hidden) the fragments still read the words they were laid out from.
TEST_F(PageTest, FragmentsReadTheWordsTheyWereLaidOutFrom) {
  page(R"(<div id="f" style="display: flex"><div id="d" style="text-transform: uppercase">alpha beta</div></div>
          <div id="h">hidden words</div>)");
  auto* d = static_cast<TextElement*>(get("d")->child(0));
  auto* h = static_cast<TextElement*>(get("h")->child(0));
  EXPECT_EQ(fragments(d), "ALPHA|BETA");
  d->set_text("one two three");
  EXPECT_EQ(fragments(d), "ALPHA|BETA") << "not laid out yet";
  context.update();
  EXPECT_EQ(fragments(d), "ONE|TWO|THREE");
  // Measured again first for the flex item's widths, then laid out.
  get("d")->set_property("text-transform", "capitalize");
  context.update();
  EXPECT_EQ(fragments(d), "One|Two|Three");
  get("d")->set_property("letter-spacing", "2px");
  context.update();
  EXPECT_EQ(fragments(d), "One|Two|Three");
  EXPECT_GT(d->layout().fragments[0].width, 0);

  get("h")->set_property("display", "none");
  context.update();
  h->set_text("shown again");
  context.update();
  EXPECT_EQ(fragments(h), "hidden|words") << "a hidden text is not laid out";
  get("h")->set_property("display", "block");
  context.update();
  EXPECT_EQ(fragments(h), "shown|again");
}

TEST_F(PageTest, JustifiedLinesFillTheWidthButTheLastDoesNot) {
  page(R"(<div id="j" style="text-align: justify; width: 150px">aa bb cc dd ee ff gg hh ii jj kk ll mm nn oo pp</div>)");
  const auto& f = get("j")->child(0)->layout().fragments;
  ASSERT_GT(f.size(), 4u);
  float first_baseline = f.front().baseline;
  const TextFragment* last_of_first = nullptr;
  for (auto& x : f)
    if (x.baseline == first_baseline) last_of_first = &x;
  EXPECT_NEAR(last_of_first->x + last_of_first->width, 150, 0.01f);
  EXPECT_LT(f.back().x + f.back().width, 149);
}

TEST_F(PageTest, TextInAFlexContainerIsAnItem) {
  page(R"(<div id="f" style="display: flex; justify-content: center; align-items: center; width: 200px; height: 60px">
            Label</div>)");
  const Element* text = get("f")->child(0);
  ASSERT_TRUE(text->is_text());
  EXPECT_GT(text->box().width, 10);
  EXPECT_NEAR(text->box().left + text->box().width / 2, 100, 0.01f);
  EXPECT_NEAR(text->box().top + text->box().height / 2, 30, 0.01f);
  EXPECT_EQ(text->layout().fragments.size(), 1u);
}

// The fallback face carries a kerning table.
TEST_F(PageTest, KerningNarrowsPairs) {
  FontFace* face = find_font("DejaVu Sans", false, 400, 32);
  ASSERT_NE(face, nullptr);
  float pair = face->measure("AV", 0), apart = face->measure("A", 0) + face->measure("V", 0);
  EXPECT_LT(pair, apart);
}

}  // namespace
}  // namespace uidoc::test
