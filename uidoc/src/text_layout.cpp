#include "text_layout.h"

#include <algorithm>
#include <atomic>
#include <cctype>
#include <cmath>
#include <limits>

#include "layout.h"

namespace uidoc {

using P = PropertyId;

TextStyle text_style(const ComputedValues& c, float dp) {
  TextStyle s;
  s.font_size = resolve_length(c[P::FontSize], -1, dp).value_or(12);
  s.letter_spacing = resolve_length(c[P::LetterSpacing], -1, dp).value_or(0);
  const Property& lh = c[P::LineHeight];
  if (lh.unit == Unit::Number) s.line_height = lh.get_float() * s.font_size;
  else s.line_height = resolve_length(lh, s.font_size, dp).value_or(1.2f * s.font_size);
  s.white_space = c.keyword(P::WhiteSpace);
  s.overflow_wrap = c.keyword(P::OverflowWrap);
  s.transform = c.keyword(P::TextTransform);
  s.face = find_font(c[P::FontFamily].get_string(), c.keyword(P::FontStyle) != 0, c[P::FontWeight].get_int(),
                     s.font_size);
  return s;
}

TextStyle text_style(const Element& e, float dp) {
  // What text_style(values, dp) works out, from the element's copy of the
  // values; only the face is looked up, and only when the size or the
  // font set changed.
  using B = Element::BoxStyle;
  const auto& c = e.box_style();
  auto len = [&](int i, float base) { return resolve_length(c.unit[i], c.number[i], base, dp); };
  TextStyle s;
  s.font_size = len(B::FontSize, -1).value_or(12);
  s.letter_spacing = len(B::LetterSpacing, -1).value_or(0);
  if (c.unit[B::LineHeight] == Unit::Number) s.line_height = c.number[B::LineHeight] * s.font_size;
  else s.line_height = len(B::LineHeight, s.font_size).value_or(1.2f * s.font_size);
  s.white_space = c.white_space;
  s.overflow_wrap = c.overflow_wrap;
  s.transform = c.text_transform;
  // The font set gives one face for each size in 1/64 px, as find_font
  // rounds it.
  if (!(s.font_size > 0)) {
    s.face = find_font(c.font_family, c.font_style != 0, c.font_weight, s.font_size);
    return s;
  }
  auto& memo = e.text_style_memo_;
  std::uint64_t fonts = font_set_version();
  int key = static_cast<int>(std::lround(s.font_size * 64));
  if (memo.fonts != fonts || memo.size_key != key) {
    memo.face = find_font(c.font_family, c.font_style != 0, c.font_weight, s.font_size);
    memo.size_key = key;
    memo.fonts = fonts;
  }
  s.face = memo.face;
  return s;
}

std::string apply_text_transform(std::string_view text, int transform) {
  std::string out(text);
  bool word_start = true;
  for (char& ch : out) {
    auto u = static_cast<unsigned char>(ch);
    if (u < 0x80) {
      if (transform == 2 || (transform == 1 && word_start)) ch = static_cast<char>(std::toupper(u));
      else if (transform == 3) ch = static_cast<char>(std::tolower(u));
    }
    word_start = u < 0x80 && (std::isspace(u) || u == '-');
  }
  return out;
}

namespace {

enum TokenKind : std::uint8_t { Word, Space, Break };

// Splits text into words, spaces and forced breaks by its white-space mode,
// each token a range of `m.chars`, and measures them.
void tokenize(std::string_view raw, const TextStyle& s, TextElement::Measured& m) {
  std::string text = apply_text_transform(raw, s.transform);
  m.tokens.clear();
  m.chars.clear();
  m.chars.reserve(text.size());
  auto& out = m.tokens;
  bool keep_newlines = !(s.white_space == 0 || s.white_space == 2);
  std::size_t word = std::string::npos;  // start of the word being read in m.chars
  auto push = [&](std::uint8_t kind, std::size_t start) {
    out.push_back({kind, static_cast<std::uint32_t>(start), static_cast<std::uint32_t>(m.chars.size() - start), 0});
  };
  auto flush = [&] {
    if (word != std::string::npos) push(Word, word), word = std::string::npos;
  };
  for (char ch : text) {
    if (ch == '\n' && keep_newlines) {
      flush();
      push(Break, m.chars.size());
    } else if (ch == ' ' || ch == '\t' || ch == '\n' || ch == '\r' || ch == '\f') {
      flush();
      if (s.collapses()) {
        if (out.empty() || out.back().kind != Space) m.chars += ' ', push(Space, m.chars.size() - 1);
      } else if (ch != '\r') {
        // A run of spaces is one token: it is the last range of the chars.
        if (!out.empty() && out.back().kind == Space) m.chars += ' ', ++out.back().length;
        else m.chars += ' ', push(Space, m.chars.size() - 1);
      }
    } else {
      if (word == std::string::npos) word = m.chars.size();
      m.chars.push_back(ch);
    }
  }
  flush();
  for (auto& t : out)
    if (t.kind != Break) t.width = s.face->measure(m.text(t), s.letter_spacing);
}

// The text's tokens with their widths, measured once for a face, spacing
// and white-space mode. Measuring again drops the fragments, ranges of the
// characters it replaces: the text lays out again in the same run.
const TextElement::Measured& measured_tokens(TextElement& text, const TextStyle& s) {
  TextElement::Measured& m = text.measured();
  std::uint64_t fonts = font_set_version();
  if (m.face == s.face && m.letter_spacing == s.letter_spacing && m.white_space == s.white_space &&
      m.transform == s.transform && m.fonts == fonts)
    return m;
  text.layout_state().fragments.clear();
  tokenize(text.text(), s, m);
  m.face = s.face, m.letter_spacing = s.letter_spacing, m.white_space = s.white_space, m.transform = s.transform;
  m.fonts = fonts;
  return m;
}

}  // namespace

float widest_line(TextElement& text, const TextStyle& s, float width) {
  bool every = width <= 0 && s.wraps();
  float widest = 0, current = 0;
  for (const auto& t : measured_tokens(text, s).tokens) {
    if (t.kind == Break) {
      widest = std::max(widest, current), current = 0;
    } else if (t.kind == Space) {
      if (every) widest = std::max(widest, current), current = 0;
      else if (current > 0 || !s.collapses()) current += t.width;
    } else {
      current += t.width;
    }
  }
  return std::max(widest, current);
}

namespace {
// Flows of every document; threads lay out documents of their own.
std::atomic<std::uint64_t> flows{0};
}  // namespace

namespace {
std::unique_ptr<InlineFlow::Buffers> take(InlineFlow::BufferPool& pool) {
  if (pool.empty()) return std::make_unique<InlineFlow::Buffers>();
  auto buffers = std::move(pool.back());
  pool.pop_back();
  return buffers;
}
}  // namespace

InlineFlow::InlineFlow(float dp, const Element& block, float width, BufferPool& pool)
    : dp_(dp), width_(width), pool_(pool), buffers_(take(pool)), atoms_(buffers_->atoms), result_(buffers_->result) {
  atoms_.clear();
  result_.boxes.clear();
  result_.height = result_.first_baseline = 0;
  result_.flow = ++flows;
  align_ = block.box_style().text_align;
  TextStyle s = text_style(block, dp);
  if (s.face) {
    float leading = s.line_height - (s.face->ascent() + s.face->descent());
    strut_above_ = s.face->ascent() + leading / 2;
    strut_below_ = s.face->descent() + leading / 2;
  }
}

std::size_t InlineFlow::placed_index(Element* e, bool atomic) {
  auto& memo = e->layout_memo_;
  if (memo.flow != result_.flow) {
    memo.flow = result_.flow;
    memo.flow_box = static_cast<std::uint32_t>(result_.boxes.size());
    result_.boxes.push_back({e, 0, 0, 0, 0, atomic, true});
  }
  return memo.flow_box;
}

void InlineFlow::add_text(TextElement* text) {
  auto box = static_cast<std::uint32_t>(placed_index(text, false));
  text->layout_state().fragments.clear();
  TextStyle s = text_style(*text, dp_);
  if (!s.face) return;
  float leading = s.line_height - (s.face->ascent() + s.face->descent());
  const TextElement::Measured& m = measured_tokens(*text, s);
  atoms_.reserve(atoms_.size() + m.tokens.size());
  for (const auto& t : m.tokens) {
    Atom a{t.kind == Word ? Kind::Word : t.kind == Space ? Kind::Space : Kind::Break, text, box, {}};
    a.ascent = s.face->ascent();
    a.descent = s.face->descent();
    a.above = a.ascent + leading / 2;
    a.below = a.descent + leading / 2;
    a.wraps = s.wraps();
    a.breaks_word = a.wraps && s.breaks_words();
    a.collapsible = s.collapses();
    if (a.kind != Kind::Break) a.width = t.width;
    a.start = t.start;
    a.length = t.length;
    atoms_.push_back(std::move(a));
  }
}

void InlineFlow::add_break(Element* br) {
  atoms_.push_back({Kind::Break, br, static_cast<std::uint32_t>(placed_index(br, false)), {}});
}

void InlineFlow::add_box(Element* box, float w, float h) {
  Atom a{Kind::Box, box, static_cast<std::uint32_t>(placed_index(box, true)), {}};
  a.width = w;
  a.above = a.ascent = h;
  atoms_.push_back(std::move(a));
}

void InlineFlow::open(Element* e, float start) {
  Atom a{Kind::Open, e, static_cast<std::uint32_t>(placed_index(e, false)), {}};
  a.width = start;
  atoms_.push_back(std::move(a));
}

void InlineFlow::close(Element* e, float end) {
  Atom a{Kind::Close, e, 0, {}};
  a.width = end;
  atoms_.push_back(std::move(a));
}

InlineFlow::~InlineFlow() { pool_.push_back(std::move(buffers_)); }

namespace {
// Where the UTF-8 character after the one at `at` starts.
std::size_t next_char(std::string_view chars, std::size_t at) {
  do ++at;
  while (at < chars.size() && (static_cast<unsigned char>(chars[at]) & 0xC0) == 0x80);
  return at;
}
}  // namespace

std::string_view InlineFlow::chars_of(const Atom& word) const {
  const auto* text = static_cast<const TextElement*>(word.element);
  return std::string_view(text->measured().chars).substr(word.start, word.length);
}

float InlineFlow::first_char_width(const Atom& word) const {
  const TextStyle s = text_style(*word.element, dp_);
  const std::string_view chars = chars_of(word);
  return s.face->measure(chars.substr(0, next_char(chars, 0)), s.letter_spacing);
}

// Splits the word at `index` after the most whole characters that fit in
// `room` (one at the least, so that every line takes some of it); false when
// it is one character.
bool InlineFlow::break_word(std::size_t index, float room) {
  Atom& word = atoms_[index];
  const TextStyle s = text_style(*word.element, dp_);
  const std::string_view chars = chars_of(word);
  std::size_t cut = next_char(chars, 0);
  if (cut >= chars.size()) return false;
  float cut_width = s.face->measure(chars.substr(0, cut), s.letter_spacing);
  for (std::size_t longer = next_char(chars, cut); longer < chars.size(); longer = next_char(chars, longer)) {
    const float width = s.face->measure(chars.substr(0, longer), s.letter_spacing);
    if (width > room + 0.01f) break;
    cut = longer, cut_width = width;
  }
  Atom rest = word;
  rest.start += static_cast<std::uint32_t>(cut);
  rest.length -= static_cast<std::uint32_t>(cut);
  rest.width = s.face->measure(chars.substr(cut), s.letter_spacing);
  rest.after_word_break = true;
  word.length = static_cast<std::uint32_t>(cut);
  word.width = cut_width;
  atoms_.insert(atoms_.begin() + static_cast<std::ptrdiff_t>(index) + 1, rest);
  buffers_->dropped.insert(buffers_->dropped.begin() + static_cast<std::ptrdiff_t>(index) + 1, false);
  return true;
}

const InlineFlow::Result& InlineFlow::finish() {
  // Break into lines.
  std::vector<Line>& lines = buffers_->lines;
  lines.clear();
  Line line{0, 0};
  float x = 0;
  auto is_content = [](const Atom& a) {
    return a.kind == Kind::Word || a.kind == Kind::Box || ((a.kind == Kind::Open || a.kind == Kind::Close) && a.width > 0);
  };
  std::vector<bool>& dropped = buffers_->dropped;
  dropped.assign(atoms_.size(), false);
  // Whether the line holds content before the atom at hand: only spaces
  // are ever dropped, and they are no content, so this is kept as atoms
  // join the line rather than read back over it for each space.
  bool started = false;
  auto end_line = [&](std::size_t end, bool forced) {
    line.end = end;
    line.forced = forced;
    // Collapsible spaces at the end of a line hang and do not count.
    for (std::size_t k = end; k-- > line.begin;) {
      if (atoms_[k].kind == Kind::Space && atoms_[k].collapsible) dropped[k] = true;
      else if (atoms_[k].kind == Kind::Word || atoms_[k].kind == Kind::Box) break;
    }
    lines.push_back(line);
    line = {end, end};
    x = 0;
    started = false;
  };
  for (std::size_t i = 0; i < atoms_.size(); ++i) {
    Atom& a = atoms_[i];
    if (a.kind == Kind::Break) {
      line.content = true;
      end_line(i + 1, true);
      continue;
    }
    if (a.kind == Kind::Space && a.collapsible) {
      bool after_space = i > 0 && atoms_[i - 1].kind == Kind::Space && !dropped[i - 1];
      if (!started || after_space) {
        dropped[i] = true;
        continue;
      }
    }
    if ((a.kind == Kind::Word || a.kind == Kind::Box) && line.content && x + a.width > width_ + 0.01f) {
      // A break needs an opportunity: a wrapping space before, or a box on either side.
      std::size_t k = i;
      while (k > line.begin && (atoms_[k - 1].kind == Kind::Open || atoms_[k - 1].kind == Kind::Close)) --k;
      const Atom* prev = k > line.begin ? &atoms_[k - 1] : nullptr;
      bool opportunity = a.after_word_break ||
                         (prev && ((prev->kind == Kind::Space && prev->wraps) || prev->kind == Kind::Box ||
                                   (a.kind == Kind::Box && a.wraps)));
      // A piece that goes on with a word begun in an earlier element has no
      // break before it, but a word that may break between its characters
      // may break there too: where not even its first character fits, the
      // line ends before it (its element's start going with it, the earlier
      // one's end staying).
      if (!opportunity && a.kind == Kind::Word && a.breaks_word && prev && prev->kind == Kind::Word &&
          x + first_char_width(a) > width_ + 0.01f) {
        opportunity = true;
        for (k = i; atoms_[k - 1].kind == Kind::Open;) --k;
      }
      if (opportunity) {
        end_line(k, false);
        // Re-measure the atoms moved to the new line (inline starts).
        for (std::size_t j = k; j < i; ++j) x += atoms_[j].width, started = started || is_content(atoms_[j]);
      }
    }
    // Still too wide where it now starts: it breaks where it may, the rest
    // going on as a piece of its own.
    if (a.kind == Kind::Word && a.breaks_word && x + a.width > width_ + 0.01f) break_word(i, width_ - x);
    const Atom& placed = atoms_[i];
    if (is_content(placed)) line.content = started = true;
    x += placed.width;
  }
  if (line.begin < atoms_.size()) end_line(atoms_.size(), true);

  // Place the lines.
  float y = 0;
  bool first = true;
  std::vector<std::uint32_t>& open_stack = buffers_->open_stack;
  open_stack.clear();
  auto extend = [&](std::size_t index, float x0, float y0, float x1, float y1) {
    Placed& p = result_.boxes[index];
    if (p.empty) p.x = x0, p.y = y0, p.width = x1 - x0, p.height = y1 - y0, p.empty = false;
    else {
      float rx = std::max(p.x + p.width, x1), by = std::max(p.y + p.height, y1);
      p.x = std::min(p.x, x0), p.y = std::min(p.y, y0);
      p.width = rx - p.x, p.height = by - p.y;
    }
  };
  for (std::size_t l = 0; l < lines.size(); ++l) {
    const Line& ln = lines[l];
    bool has_content = ln.content;
    for (std::size_t i = ln.begin; i < ln.end && !has_content; ++i)
      has_content = !dropped[i] && is_content(atoms_[i]);
    if (!has_content) {
      for (std::size_t i = ln.begin; i < ln.end; ++i) {
        if (atoms_[i].kind == Kind::Open) open_stack.push_back(atoms_[i].box);
        if (atoms_[i].kind == Kind::Close && !open_stack.empty()) open_stack.pop_back();
      }
      continue;
    }
    float above = strut_above_, below = strut_below_, used = 0;
    int spaces = 0;
    for (std::size_t i = ln.begin; i < ln.end; ++i) {
      if (dropped[i]) continue;
      const Atom& a = atoms_[i];
      above = std::max(above, a.above);
      below = std::max(below, a.below);
      used += a.width;
      if (a.kind == Kind::Space) ++spaces;
    }
    float extra = width_ - used, offset = 0, per_space = 0;
    if (std::isfinite(extra)) {
      if (align_ == 1) offset = extra;
      else if (align_ == 2) offset = extra / 2;
      else if (align_ == 3 && !ln.forced && spaces > 0 && extra > 0) per_space = extra / spaces;
    }
    float baseline = y + above;
    if (first) result_.first_baseline = baseline, first = false;
    float line_top = y, line_bottom = y + above + below;
    float pen = std::max(0.0f, offset);
    for (std::size_t i = ln.begin; i < ln.end; ++i) {
      if (dropped[i]) continue;
      Atom& a = atoms_[i];
      switch (a.kind) {
        case Kind::Word: {
          std::size_t idx = a.box;
          a.element->layout_state().fragments.push_back({a.start, a.length, pen, baseline, a.width});
          extend(idx, pen, baseline - a.ascent, pen + a.width, baseline + a.descent);
          for (auto o : open_stack) extend(o, pen, baseline - a.ascent, pen + a.width, baseline + a.descent);
          break;
        }
        case Kind::Space:
          a.width += per_space;
          break;
        case Kind::Box: {
          Placed& p = result_.boxes[a.box];
          p.x = pen, p.y = baseline - a.above, p.empty = false;
          for (auto o : open_stack) extend(o, pen, p.y, pen + a.width, baseline);
          break;
        }
        case Kind::Open: {
          std::uint32_t idx = a.box;
          extend(idx, pen, line_top, pen + a.width, line_bottom);
          for (auto o : open_stack) extend(o, pen, line_top, pen + a.width, line_bottom);
          open_stack.push_back(idx);
          break;
        }
        case Kind::Close:
          for (auto o : open_stack) extend(o, pen, line_top, pen + a.width, line_bottom);
          if (!open_stack.empty()) open_stack.pop_back();
          break;
        case Kind::Break:
          if (a.element->is_text()) break;
          extend(a.box, pen, line_top, pen, line_bottom);
          break;
      }
      pen += a.width;
    }
    y = line_bottom;
  }
  result_.height = y;
  // Fragments relative to their text node's own box.
  for (auto& p : result_.boxes) {
    if (p.empty && !p.atomic) p.x = p.y = p.width = p.height = 0;
    if (p.element->is_text())
      for (auto& f : p.element->layout_state().fragments) f.x -= p.x, f.baseline -= p.y;
  }
  return result_;
}

}  // namespace uidoc
