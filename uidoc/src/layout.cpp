#include "layout.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <numbers>
#include <limits>
#include <memory>
#include <optional>
#include <unordered_map>
#include <utility>

#include "text_layout.h"
#include "tree_prefetch.h"
#include "uidoc/context.h"

namespace uidoc {

// Vectors that a recursive step of layout works in, kept from one call to
// the next in a run (a call n deep takes the nth set): a run would
// otherwise allocate and free them for every container.
template <class T>
class LayoutScratch {
 public:
  class Lease {
   public:
    explicit Lease(LayoutScratch& pool) : pool_(pool) {
      if (pool.free_.empty()) {
        held_ = std::make_unique<T>();
      } else {
        held_ = std::move(pool.free_.back());
        pool.free_.pop_back();
      }
    }
    ~Lease() { pool_.free_.push_back(std::move(held_)); }
    Lease(const Lease&) = delete;
    Lease& operator=(const Lease&) = delete;
    T& operator*() const { return *held_; }
    T* operator->() const { return held_.get(); }

   private:
    LayoutScratch& pool_;
    std::unique_ptr<T> held_;
  };

 private:
  std::vector<std::unique_ptr<T>> free_;
};

// Named, not anonymous: the engine below (a friend of the elements, so of
// external linkage) keeps these in its members.
namespace layout_parts {

constexpr float kInfinity = std::numeric_limits<float>::infinity();
using P = PropertyId;
namespace kw = keyword;

// Box values of one element resolved against its containing block.
struct Metrics {
  int display = 0, position = 0;
  bool border_box = false;
  int overflow_x = 0, overflow_y = 0;
  Edges margin, border, padding;
  bool auto_margin[4] = {};  // top, right, bottom, left
  std::optional<float> width, height, inset[4];
  float min_w = 0, max_w = kInfinity, min_h = 0, max_h = kInfinity;
  bool min_w_auto = false;  // items of flex rows then get a content-based minimum
  float pb_x() const { return padding.left + padding.right + border.left + border.right; }
  float pb_y() const { return padding.top + padding.bottom + border.top + border.bottom; }
  // Width and height values of the style as border-box sizes.
  float to_border_w(float v) const { return border_box ? std::max(v, pb_x()) : v + pb_x(); }
  float to_border_h(float v) const { return border_box ? std::max(v, pb_y()) : v + pb_y(); }
  float clamp_w(float w) const {
    return std::max(std::min(w, max_w == kInfinity ? w : to_border_w(max_w)), to_border_w(min_w));
  }
  float clamp_h(float h) const {
    return std::max(std::min(h, max_h == kInfinity ? h : to_border_h(max_h)), to_border_h(min_h));
  }
};

bool is_positioned(int position) { return position != kw::PositionStatic; }
bool is_out_of_flow(int position) { return position == kw::PositionAbsolute || position == kw::PositionFixed; }
bool is_flex(int display) { return display == kw::DisplayFlex || display == kw::DisplayInlineFlex; }

}  // namespace layout_parts

using namespace layout_parts;

class LayoutEngineImpl {
 public:
  explicit LayoutEngineImpl(float dp) : dp_(dp), fonts_(font_set_version()), run_(++runs_), prefetch_(dp_, fonts_) {}

  void run(Document& doc, float width, float height) {
    Metrics m = metrics(&doc, width, height);
    abs_lists_.push_back({&doc, {}});
    layout_contents(&doc, m, width, height, width, height);
    auto& lb = doc.layout_state();
    lb.x = lb.y = 0;
    finish_absolutes(&doc, m);
  }

  std::uint64_t run_id() const { return run_; }

  Metrics metrics(Element* e, float cb_w, float cb_h) {
    Metrics m;
    // The box values side by side, rather than a cache line of the
    // computed values for each.
    const auto& s = e->box_style();
    using B = Element::BoxStyle;
    m.display = s.display;
    m.position = s.position;
    m.border_box = s.box_sizing == kw::BorderBox;
    m.overflow_x = s.overflow_x;
    m.overflow_y = s.overflow_y;
    if (e->is_text()) return m;
    auto len = [&](int i, float base) { return resolve_length(s.unit[i], s.number[i], base, dp_); };
    auto edge = [&](int first, bool percent) {
      float base = percent ? cb_w : -1;
      return Edges{len(first, base).value_or(0), len(first + 1, base).value_or(0), len(first + 2, base).value_or(0),
                   len(first + 3, base).value_or(0)};
    };
    m.margin = edge(B::MarginTop, true);
    m.padding = edge(B::PaddingTop, true);
    m.border = edge(B::BorderTop, false);
    for (int i = 0; i < 4; ++i) m.auto_margin[i] = s.unit[B::MarginTop + i] == Unit::Keyword;
    m.width = len(B::Width, cb_w);
    m.height = len(B::Height, cb_h);
    m.min_w = len(B::MinWidth, cb_w).value_or(0);
    m.min_h = len(B::MinHeight, cb_h).value_or(0);
    m.min_w_auto = s.unit[B::MinWidth] == Unit::Keyword;
    m.max_w = len(B::MaxWidth, cb_w).value_or(kInfinity);
    m.max_h = len(B::MaxHeight, cb_h).value_or(kInfinity);
    for (int i = 0; i < 4; ++i) m.inset[i] = len(B::Inset + i, i % 2 ? cb_w : cb_h);
    return m;
  }

  // --- intrinsic widths ---------------------------------------------------------

  // Margin-box width of the element at its max-content (or min-content) size.
  float intrinsic(Element* e, bool max) {
    // Worked out once a run for each element and kind.
    auto& memo = e->layout_memo_;
    if (memo.intrinsic_run[max] == run_) return memo.intrinsic[max];
    float result = 0;
    if (e->is_text()) {
      result = text_intrinsic(static_cast<TextElement*>(e), max);
    } else {
      Metrics m = metrics(e, -1, -1);
      if (m.display == kw::DisplayNone) result = 0;
      else result = m.clamp_w(unclamped_border_w(e, m, max)) + m.margin.left + m.margin.right;
    }
    memo.intrinsic_run[max] = run_;
    memo.intrinsic[max] = result;
    return result;
  }

  // Border-box width at the max-content (or min-content) size, before the
  // element's own min and max widths apply.
  float unclamped_border_w(Element* e, const Metrics& m, bool max) {
    float iw = 0, ih = 0;
    if (m.width) return m.to_border_w(*m.width);
    if (e->intrinsic_size(iw, ih)) return m.to_border_w(replaced_width(m, iw, ih));
    return inner_intrinsic(e, m, max) + m.pb_x();
  }

  float inner_intrinsic(Element* e, const Metrics& m, bool max) {
    const auto& c = e->box_style();
    using B = Element::BoxStyle;
    if (is_flex(m.display)) {
      int dir = c.flex_direction;
      bool row = dir == kw::FlexRow || dir == kw::FlexRowReverse;
      float gap = resolve_length(c.unit[B::ColumnGap], c.number[B::ColumnGap], -1, dp_).value_or(0);
      float sum = 0, widest = 0;
      int n = 0;
      for (std::size_t i = 0; i < e->child_count(); ++i) {
        Element* child = e->child(i);
        if (skip_child(child)) continue;
        float w = intrinsic(child, max);
        sum += w;
        widest = std::max(widest, w);
        ++n;
      }
      bool wrap = c.flex_wrap != 0;
      if (!row) return widest;
      if (!max && wrap) return widest;
      return sum + gap * std::max(0, n - 1);
    }
    // Block container: block children stack, inline runs line up.
    float widest = 0, run = 0;
    for (std::size_t i = 0; i < e->child_count(); ++i) {
      Element* child = e->child(i);
      if (skip_child(child)) continue;
      Metrics cm = metrics(child, -1, -1);
      if (child->is_text() || is_inline_level(child, cm.display)) {
        if (child->line_break_) { widest = std::max(widest, run); run = 0; continue; }
        float w = inline_intrinsic(child, cm, max);
        if (max) run += w;
        else widest = std::max(widest, w);
      } else {
        widest = std::max({widest, run, intrinsic(child, max)});
        run = 0;
      }
    }
    return std::max(widest, run);
  }

  // Inline elements contribute their children and their own sides.
  float inline_intrinsic(Element* e, const Metrics& m, bool max) {
    if (e->is_text() || is_atomic(e, m.display)) return intrinsic(e, max);
    float sides = m.margin.left + m.margin.right + m.pb_x();
    float sum = 0, widest = 0;
    for (std::size_t i = 0; i < e->child_count(); ++i) {
      Element* child = e->child(i);
      if (skip_child(child)) continue;
      float w = inline_intrinsic(child, metrics(child, -1, -1), max);
      sum += w;
      widest = std::max(widest, w);
    }
    return (max ? sum : widest) + sides;
  }

  float text_intrinsic(TextElement* t, bool max) {
    TextStyle style = text_style(*t, dp_);
    if (!style.face) return 0;
    return widest_line(*t, style, max ? kInfinity : 0);
  }

  // --- element boxes --------------------------------------------------------------

  static bool skip_child(Element* e) {
    if (e->is_text()) return false;
    return e->box_style().display == kw::DisplayNone;
  }
  static bool is_inline_level(Element* e, int display) {
    return e->is_text() || display == kw::DisplayInline || display == kw::DisplayInlineBlock ||
           display == kw::DisplayInlineFlex || display == kw::DisplayInlineTable;
  }
  static bool is_atomic(Element* e, int display) {
    float w, h;
    return display == kw::DisplayInlineBlock || display == kw::DisplayInlineFlex ||
           display == kw::DisplayInlineTable || e->intrinsic_size(w, h);
  }

  // Content width of a replaced element from its intrinsic size and ratio.
  float replaced_width(const Metrics& m, float iw, float ih) {
    if (m.width) return m.border_box ? *m.width - m.pb_x() : *m.width;
    if (m.height && ih > 0) return (m.border_box ? *m.height - m.pb_y() : *m.height) * iw / ih;
    return iw;
  }

  // Border-box width by shrink-to-fit in `available` (margin box).
  float shrink_to_fit(Element* e, const Metrics& m, float available) {
    if (m.width) return m.clamp_w(m.to_border_w(*m.width));
    float margins = m.margin.left + m.margin.right;
    float max = intrinsic(e, true) - margins, min = intrinsic(e, false) - margins;
    return m.clamp_w(std::min(std::max(min, available - margins), max));
  }

  // Lays out the contents of `e` inside a border box `border_w` wide
  // (and `border_h` high when given); sets its size, edges and overflow.
  void layout_contents(Element* e, const Metrics& m, float border_w, std::optional<float> border_h, float cb_w,
                       float cb_h) {
    // The same element in the same box lays out the same way: measuring
    // passes of flex items often ask for the box the final pass uses, and
    // a box whose subtree did not change since an earlier layout keeps it.
    auto& memo = e->layout_memo_;
    bool block_child = std::exchange(as_block_child_, false);
    float call_h = border_h.value_or(-1);
    bool same_call = memo.border_w == border_w && memo.border_h == call_h && memo.cb_w == cb_w && memo.cb_h == cb_h &&
                     memo.block_child == block_child;
    if (memo.run == run_) {
      if (same_call) return;
    } else if (same_call && memo.run != 0 && !memo.always && memo.dp_ratio == dp_ && memo.fonts == fonts_ &&
               !e->subtree_layout_dirty()) {
      memo.run = run_;
      memo.kept = true;
      return;
    } else {
      memo.always = false;
    }
    memo.kept = false;
    memo.border_w = border_w, memo.border_h = call_h, memo.cb_w = cb_w, memo.cb_h = cb_h;
    memo.block_child = block_child;
    memo.dp_ratio = dp_, memo.fonts = fonts_, memo.run = run_;
    auto& lb = e->layout_state();
    lb.baseline = 0;
    lb.margin = m.margin;
    lb.border = m.border;
    lb.padding = m.padding;
    lb.width = border_w;
    lb.fragments.clear();
    lb.through_top[0] = lb.through_top[1] = lb.through_bottom[0] = lb.through_bottom[1] = 0;
    bool own_list = is_positioned(m.position) && !abs_lists_.empty() && abs_lists_.back().owner != e;
    if (own_list) abs_lists_.push_back({e, {}});

    std::optional<float> height = border_h;
    if (!height && m.height) height = m.clamp_h(m.to_border_h(*m.height));
    lb.clips = m.overflow_x != kw::OverflowVisible || m.overflow_y != kw::OverflowVisible;
    // An auto bar shown last time is assumed again, and dropped when the
    // content turns out to fit; it comes back when the content then
    // overflows, so that unchanged content keeps the bar it had.
    bool had_bar = m.overflow_y == kw::OverflowAuto && lb.scrollbar_width > 0;
    float bar_w = m.overflow_y == kw::OverflowScroll || had_bar ? scrollbar_thickness(e, true) : 0;
    float bar_h = m.overflow_x == kw::OverflowScroll ? scrollbar_thickness(e, false) : 0;

    float content_h = 0;
    for (int pass = 0; pass < 3; ++pass) {
      float content_w = std::max(0.0f, border_w - m.pb_x() - bar_w);
      float definite_h = height ? std::max(0.0f, *height - m.pb_y() - bar_h) : -1;
      content_h = is_flex(m.display) ? layout_flex(e, m, content_w, definite_h)
                                     : layout_flow(e, m, content_w, definite_h, block_child);
      lb.content_height = content_h + m.pb_y() + bar_h;
      lb.height = height ? *height : m.clamp_h(lb.content_height);
      measure_overflow(e, m, bar_w, bar_h);
      // An auto scroll bar appears when the content overflows; the
      // content then lays out again in the narrower box.
      if (m.overflow_y == kw::OverflowAuto && pass < 2) {
        bool overflows = lb.scroll_height > client_h(e) + 0.5f;
        bool dropped = pass == 1 && had_bar;
        if (bar_w == 0 && overflows && (pass == 0 || dropped)) {
          bar_w = scrollbar_thickness(e, true);
          if (bar_w > 0) continue;
        } else if (pass == 0 && had_bar && !overflows) {
          bar_w = 0;
          continue;
        }
      }
      break;
    }
    if (m.overflow_x == kw::OverflowAuto && bar_h == 0 && lb.scroll_width > client_w(e) + 0.5f)
      bar_h = scrollbar_thickness(e, false);
    lb.scrollbar_width = bar_w;
    lb.scrollbar_height = bar_h;
    measure_overflow(e, m, bar_w, bar_h);
    lb.scroll_left = std::clamp(lb.asked_scroll_left, 0.0f, std::max(0.0f, lb.scroll_width - client_w(e)));
    lb.scroll_top = std::clamp(lb.asked_scroll_top, 0.0f, std::max(0.0f, lb.scroll_height - client_h(e)));
    if (own_list) finish_absolutes(e, m);
  }

  static float client_w(Element* e) {
    auto& lb = e->layout_state();
    return std::max(0.0f, lb.width - lb.border.left - lb.border.right - lb.scrollbar_width);
  }
  static float client_h(Element* e) {
    auto& lb = e->layout_state();
    return std::max(0.0f, lb.height - lb.border.top - lb.border.bottom - lb.scrollbar_height);
  }

  void measure_overflow(Element* e, const Metrics& m, float bar_w, float bar_h) {
    auto& lb = e->layout_state();
    lb.scrollbar_width = bar_w;
    lb.scrollbar_height = bar_h;
    float right = 0, bottom = 0;
    // Out-of-flow children are laid out after this measure (by their
    // containing block), so their boxes would be last layout's: they do
    // not count.
    for (std::size_t i = 0; i < e->child_count(); ++i) {
      Element* c = e->child(i);
      if (skip_child(c) || (!c->is_text() && is_out_of_flow(c->box_style().position))) continue;
      auto& cl = c->layout_state();
      right = std::max(right, cl.x + cl.width + cl.margin.right - m.border.left);
      bottom = std::max(bottom, cl.y + cl.height + cl.margin.bottom - m.border.top);
    }
    lb.scroll_width = std::max(client_w(e), right + m.padding.right);
    lb.scroll_height = std::max(client_h(e), bottom + m.padding.bottom);
  }

  float scrollbar_thickness(Element* e, bool vertical) {
    Element* bar = e->ensure_scrollbar(vertical);
    const auto& c = bar->computed();
    return resolve_length(c[vertical ? P::Width : P::Height], -1, dp_).value_or(0);
  }

  // Block-level child of a flow container: width from the container.
  void layout_block_child(Element* c, const Metrics& cm, float content_w, float content_h, float x, float y) {
    auto& lb = c->layout_state();
    float iw = 0, ih = 0;
    bool replaced = c->intrinsic_size(iw, ih);
    float border_w;
    float available = content_w - cm.margin.left - cm.margin.right;
    if (cm.width) border_w = cm.clamp_w(cm.to_border_w(*cm.width));
    else if (replaced) border_w = cm.clamp_w(cm.to_border_w(replaced_width(cm, iw, ih)));
    else border_w = cm.clamp_w(available);
    std::optional<float> border_h;
    if (replaced && !cm.height) {
      float w = border_w - cm.pb_x();
      border_h = cm.clamp_h(cm.to_border_h(iw > 0 ? w * ih / iw : ih));
    }
    as_block_child_ = true;
    layout_contents(c, cm, border_w, border_h, content_w, content_h);
    float left = cm.margin.left;
    float spare = content_w - border_w - cm.margin.left - cm.margin.right;
    if (cm.auto_margin[1] && cm.auto_margin[3]) left += std::max(0.0f, spare) / 2;
    else if (cm.auto_margin[3]) left += std::max(0.0f, spare);
    lb.x = x + left;
    lb.y = y + cm.margin.top;
  }

  // Adjoining vertical margins collapse into one: the largest positive
  // one plus the most negative one.
  struct Collapse {
    float pos = 0, neg = 0;
    void add(float v) { pos = std::max(pos, v), neg = std::min(neg, v); }
    void add(const float through[2]) { pos = std::max(pos, through[0]), neg = std::min(neg, through[1]); }
    float value() const { return pos + neg; }
  };

  // Block flow: block children stack down, runs of inline-level children
  // become lines. The bottom margin of a block and the top margin of the
  // next one collapse into one; so do the margins of a block (a block
  // child of a flow, with visible overflow and no height of its own) and
  // of its first or last child where no border, padding or line lies
  // between them: those pass out through the box. Returns the content
  // height.
  float layout_flow(Element* e, const Metrics& m, float content_w, float content_h, bool block_child) {
    float x0 = m.border.left + m.padding.left, y0 = m.border.top + m.padding.top;
    // A box with a height of its own keeps its children's margins: the
    // widgets place children with margins inside fixed-height boxes (a
    // slider's handle is centred on its track by a negative top margin).
    bool open = block_child && m.display == kw::DisplayBlock && m.overflow_x == kw::OverflowVisible &&
                m.overflow_y == kw::OverflowVisible && !is_out_of_flow(m.position) && content_h < 0 && !m.height &&
                m.min_h == 0;
    bool at_top = open && m.border.top == 0 && m.padding.top == 0;
    bool bottom_open = open && m.border.bottom == 0 && m.padding.bottom == 0;
    auto& own = e->layout_state();
    float y = y0;
    Collapse pending;
    bool last_block = false;
    LayoutScratch<std::vector<Element*>>::Lease run_lease(run_buffers_);
    std::vector<Element*>& run = *run_lease;
    run.clear();
    bool first_baseline = true;
    bool fetch_ahead = true;
    auto flush = [&] {
      if (run.empty()) return;
      InlineResult r = layout_inline(e, run, x0, y + pending.value(), content_w, content_h);
      if (r.height > 0) {
        if (first_baseline) own.baseline = r.first_baseline, first_baseline = false;
        y += pending.value() + r.height;
        pending = {};
        at_top = last_block = false;
      }
      run.clear();
    };
    for (std::size_t i = 0; i < e->child_count(); ++i) {
      Element* c = e->child(i);
      TreePrefetch::next(e->child(i + 1));
      if (fetch_ahead) prefetch_.ahead(e->child(i + 2));
      if (skip_child(c)) {
        c->layout_state() = LayoutBox{};
        continue;
      }
      Metrics cm = metrics(c, content_w, content_h);
      if (!c->is_text() && is_out_of_flow(cm.position)) {
        defer_absolute(c, cm.position, x0, y + pending.value());
        continue;
      }
      if (is_inline_level(c, cm.display)) {
        run.push_back(c);
        continue;
      }
      flush();
      layout_block_child(c, cm, content_w, content_h, x0, 0);
      // Siblings of a box that kept its layout mostly keep theirs too.
      fetch_ahead = !c->layout_memo_.kept;
      auto& cl = c->layout_state();
      Collapse top = pending;
      top.add(cm.margin.top);
      top.add(cl.through_top);
      if (at_top) {
        own.through_top[0] = top.pos, own.through_top[1] = top.neg;
        cl.y = y;
      } else {
        cl.y = y + top.value();
      }
      at_top = false;
      apply_relative(c, cm);
      y = cl.y - relative_dy(cm) + cl.height;
      pending = {};
      pending.add(cm.margin.bottom);
      pending.add(cl.through_bottom);
      last_block = true;
    }
    flush();
    if (bottom_open && last_block) {
      own.through_bottom[0] = pending.pos, own.through_bottom[1] = pending.neg;
      return y - y0;
    }
    return y + pending.value() - y0;
  }

  float relative_dy(const Metrics& m) const {
    if (m.position != kw::PositionRelative) return 0;
    if (m.inset[0]) return *m.inset[0];
    if (m.inset[2]) return -*m.inset[2];
    return 0;
  }

  void apply_relative(Element* c, const Metrics& m) {
    if (m.position != kw::PositionRelative) return;
    auto& lb = c->layout_state();
    if (m.inset[3]) lb.x += *m.inset[3];
    else if (m.inset[1]) lb.x -= *m.inset[1];
    lb.y += relative_dy(m);
  }

  // --- inline formatting -------------------------------------------------------------

  struct InlineResult {
    float height = 0, first_baseline = 0;
  };

  InlineResult layout_inline(Element* block, const std::vector<Element*>& run, float x0, float y0, float width,
                             float content_h) {
    InlineFlow flow(dp_, *block, width, flow_buffers_);
    for (Element* c : run) add_inline(flow, c, width, content_h);
    const InlineFlow::Result& r = flow.finish();
    // Boxes come back in block coordinates.
    for (auto& placed : r.boxes) {
      auto& lb = placed.element->layout_state();
      lb.x = placed.x;
      lb.y = placed.y;
      if (placed.atomic) {
        lb.x += lb.margin.left;
        lb.y += lb.margin.top;
      } else {
        lb.width = placed.width;
        lb.height = placed.height;
      }
    }
    // Move from block coordinates to parent-relative ones, deepest first.
    for (auto it = r.boxes.rbegin(); it != r.boxes.rend(); ++it) {
      Element* el = it->element;
      Element* parent = el->parent();
      if (parent == block) {
        el->layout_state().x += x0;
        el->layout_state().y += y0;
      } else if (r.holds(parent)) {
        el->layout_state().x -= parent->layout_state().x;
        el->layout_state().y -= parent->layout_state().y;
      }
    }
    // Relatively positioned inline boxes move by their insets.
    for (auto& placed : r.boxes) {
      Element* el = placed.element;
      if (!placed.atomic && !el->is_text() && el->box_style().position == kw::PositionRelative)
        apply_relative(el, metrics(el, width, content_h));
    }
    return {r.height, r.first_baseline};
  }

  void add_inline(InlineFlow& flow, Element* c, float width, float content_h) {
    if (c->is_text()) {
      flow.add_text(static_cast<TextElement*>(c));
      return;
    }
    if (skip_child(c)) {
      c->layout_state() = LayoutBox{};
      return;
    }
    Metrics m = metrics(c, width, content_h);
    if (is_out_of_flow(m.position)) {
      defer_absolute(c, m.position, 0, 0);
      return;
    }
    if (c->line_break_) {
      c->layout_state() = LayoutBox{};
      flow.add_break(c);
      return;
    }
    if (is_atomic(c, m.display)) {
      float iw = 0, ih = 0;
      std::optional<float> border_h;
      float border_w;
      if (c->intrinsic_size(iw, ih)) {
        float w = replaced_width(m, iw, ih);
        border_w = m.clamp_w(m.to_border_w(w));
        if (!m.height) border_h = m.clamp_h(m.to_border_h(iw > 0 ? w * ih / iw : ih));
      } else {
        border_w = shrink_to_fit(c, m, width);
      }
      layout_contents(c, m, border_w, border_h, width, content_h);
      auto& lb = c->layout_state();
      flow.add_box(c, lb.width + m.margin.left + m.margin.right, lb.height + m.margin.top + m.margin.bottom);
      return;
    }
    // An inline box is its edges and the area of its lines; what it had
    // as a block goes, but for the scroll offsets.
    auto& lb = c->layout_state();
    lb.margin = m.margin;
    lb.border = m.border;
    lb.padding = m.padding;
    lb.fragments.clear();
    lb.scroll_width = lb.scroll_height = lb.scrollbar_width = lb.scrollbar_height = lb.baseline = 0;
    lb.clips = false;
    flow.open(c, m.margin.left + m.border.left + m.padding.left);
    for (std::size_t i = 0; i < c->child_count(); ++i) add_inline(flow, c->child(i), width, content_h);
    flow.close(c, m.margin.right + m.border.right + m.padding.right);
  }

  // --- flexbox ---------------------------------------------------------------------

  struct Item {
    Element* e;
    Metrics m;
    float basis = 0, hyp = 0, main = 0, cross = 0;
    float grow = 0, shrink = 1;
    float min_main = 0, max_main = kInfinity, pb_main = 0;  // border-box limits of the main size
    float target = 0, unclamped = 0;                        // of the current round of flexing
    float margin_main = 0, margin_cross = 0;  // sums of both sides
    float pos_main = 0, pos_cross = 0;
    int align = 4;  // align-items index: stretch
    bool frozen = false;
  };

  float layout_flex(Element* e, const Metrics& m, float content_w, float content_h) {
    const auto& c = e->box_style();
    using B = Element::BoxStyle;
    int dir = c.flex_direction;
    bool row = dir == kw::FlexRow || dir == kw::FlexRowReverse;
    bool reverse = dir == kw::FlexRowReverse || dir == kw::FlexColumnReverse;
    bool wrap = c.flex_wrap != 0;
    // wrap-reverse swaps the cross axis's start and end: lines stack from
    // the far side and flex-start aligns to it.
    bool wrap_reverse = c.flex_wrap == 2;
    float main_size = row ? content_w : content_h;  // <0: indefinite
    float cross_size = row ? content_h : content_w;
    auto gap = [&](int i, float base) { return resolve_length(c.unit[i], c.number[i], base, dp_).value_or(0); };
    float gap_main = gap(row ? B::ColumnGap : B::RowGap, main_size);
    float gap_cross = gap(row ? B::RowGap : B::ColumnGap, cross_size);
    float x0 = m.border.left + m.padding.left, y0 = m.border.top + m.padding.top;
    int align_items = c.align_items;

    LayoutScratch<FlexBuffers>::Lease buffers(flex_buffers_);
    std::vector<Item>& items = buffers->items;
    items.clear();
    items.reserve(e->child_count());
    for (std::size_t i = 0; i < e->child_count(); ++i) {
      Element* child = e->child(i);
      if (skip_child(child)) {
        child->layout_state() = LayoutBox{};
        continue;
      }
      if (child->is_text()) {
        if (is_blank(static_cast<TextElement*>(child)->text())) {
          child->layout_state() = LayoutBox{};
          continue;
        }
      }
      prefetch_.step();
      Item it{child, metrics(child, content_w, content_h)};
      if (!child->is_text() && is_out_of_flow(it.m.position)) {
        defer_absolute(child, it.m.position, x0, y0);
        continue;
      }
      const auto& cc = child->box_style();
      if (!child->is_text()) {
        it.grow = cc.flex_grow;
        it.shrink = cc.flex_shrink;
        int self = cc.align_self;
        it.align = self == 0 ? align_items : self - 1;
      } else {
        it.align = align_items;
      }
      it.margin_main = row ? it.m.margin.left + it.m.margin.right : it.m.margin.top + it.m.margin.bottom;
      it.margin_cross = row ? it.m.margin.top + it.m.margin.bottom : it.m.margin.left + it.m.margin.right;
      it.basis = flex_basis(it, row, main_size, content_w, content_h);
      main_limits(it, row);
      it.hyp = clamp_main(it, it.basis);
      items.push_back(std::move(it));
    }

    // Lines.
    auto& lines = buffers->lines;
    lines.clear();
    for (std::size_t i = 0; i < items.size();) {
      std::size_t j = i;
      float used = 0;
      while (j < items.size()) {
        float outer = items[j].hyp + items[j].margin_main + (j > i ? gap_main : 0);
        if (wrap && main_size >= 0 && j > i && used + outer > main_size + 0.01f) break;
        used += outer;
        ++j;
      }
      lines.emplace_back(i, j);
      i = j;
    }

    // Main sizes, then cross sizes per line.
    std::vector<float>& line_cross = buffers->line_cross;
    line_cross.clear();
    for (auto [a, b] : lines) {
      resolve_flexible(items, a, b, main_size, gap_main);
      float tallest = 0;
      for (std::size_t i = a; i < b; ++i) {
        Item& it = items[i];
        size_item(it, row, std::nullopt, content_w, content_h);
        tallest = std::max(tallest, it.cross + it.margin_cross);
      }
      line_cross.push_back(tallest);
    }
    if (!wrap && lines.size() == 1 && cross_size >= 0) line_cross[0] = cross_size;

    // Line positions along the cross axis.
    float lines_total = 0;
    for (float lc : line_cross) lines_total += lc;
    lines_total += gap_cross * (lines.empty() ? 0 : lines.size() - 1);
    std::vector<float>& line_start = buffers->line_start;
    line_start.assign(lines.size(), 0);
    {
      float free = cross_size >= 0 ? cross_size - lines_total : 0;
      int align_content = c.align_content;
      float offset = 0, between = gap_cross;
      std::size_t n = lines.size();
      if (wrap && free > 0 && n > 0) {
        switch (align_content) {
          case 1: offset = free; break;
          case 2: offset = free / 2; break;
          case 3: between += n > 1 ? free / (n - 1) : 0; break;
          case 4: offset = free / n / 2, between += free / n; break;
          case 5: offset = free / (n + 1), between += free / (n + 1); break;
          case 6:
            for (auto& lc : line_cross) lc += free / n;
            break;
          default: break;
        }
      }
      float at = offset;
      for (std::size_t l = 0; l < n; ++l) line_start[l] = at, at += line_cross[l] + between;
      if (wrap_reverse) {
        float extent = cross_size >= 0 ? cross_size : lines_total;
        for (std::size_t l = 0; l < n; ++l) line_start[l] = extent - line_start[l] - line_cross[l];
      }
    }

    // Stretch, then place.
    float used_main_total = 0;
    for (std::size_t l = 0; l < lines.size(); ++l) {
      auto [a, b] = lines[l];
      float lc = line_cross[l];
      for (std::size_t i = a; i < b; ++i) {
        Item& it = items[i];
        bool cross_auto = row ? !it.m.height : !it.m.width;
        bool cross_margin_auto = row ? it.m.auto_margin[0] || it.m.auto_margin[2] : it.m.auto_margin[1] || it.m.auto_margin[3];
        if (it.align == 4 && cross_auto && !cross_margin_auto && !it.e->is_text()) {
          float target = lc - it.margin_cross;
          target = row ? it.m.clamp_h(target) : it.m.clamp_w(target);
          if (std::abs(target - it.cross) > 0.001f) size_item(it, row, target, content_w, content_h);
        }
        float spare = lc - it.cross - it.margin_cross;
        float start = row ? it.m.margin.top : it.m.margin.left;
        bool ms = row ? it.m.auto_margin[0] : it.m.auto_margin[3], me = row ? it.m.auto_margin[2] : it.m.auto_margin[1];
        if (ms && me) start += std::max(0.0f, spare) / 2;
        else if (ms) start += std::max(0.0f, spare);
        else if (!me) {
          bool to_end = wrap_reverse ? it.align != 1 && it.align != 2 : it.align == 1;
          if (to_end) start += spare;
          else if (it.align == 2) start += spare / 2;
        }
        it.pos_cross = line_start[l] + start;
      }
      // Main axis: auto margins take the free space first, then justify-content.
      float used = 0;
      int auto_margins = 0;
      for (std::size_t i = a; i < b; ++i) {
        used += items[i].main + items[i].margin_main;
        const auto& am = items[i].m.auto_margin;
        auto_margins += row ? am[3] + am[1] : am[0] + am[2];
      }
      used += gap_main * (b - a > 0 ? b - a - 1 : 0);
      float free = main_size >= 0 ? main_size - used : 0;
      float offset = 0, between = gap_main, per_auto = 0;
      std::size_t n = b - a;
      if (auto_margins > 0 && free > 0) {
        per_auto = free / auto_margins;
      } else {
        switch (c.justify_content) {
          case 1: offset = free; break;
          case 2: offset = free / 2; break;
          case 3: if (n > 1 && free > 0) between += free / (n - 1); break;
          case 4: if (free > 0) offset = free / n / 2, between += free / n; else offset = free / 2; break;
          case 5: if (free > 0) offset = free / (n + 1), between += free / (n + 1); else offset = free / 2; break;
          default: break;
        }
      }
      float at = offset;
      for (std::size_t i = a; i < b; ++i) {
        Item& it = items[i];
        const auto& am = it.m.auto_margin;
        bool ms = row ? am[3] : am[0], me = row ? am[1] : am[2];
        at += (row ? it.m.margin.left : it.m.margin.top) + (ms ? per_auto : 0);
        it.pos_main = at;
        at += it.main + (row ? it.m.margin.right : it.m.margin.bottom) + (me ? per_auto : 0) + between;
      }
      used_main_total = std::max(used_main_total, used);
    }

    float extent_main = main_size >= 0 ? main_size : used_main_total;
    for (Item& it : items) {
      float pm = reverse ? extent_main - it.pos_main - it.main : it.pos_main;
      auto& lb = it.e->layout_state();
      lb.x = x0 + (row ? pm : it.pos_cross);
      lb.y = y0 + (row ? it.pos_cross : pm);
      if (!it.e->is_text()) apply_relative(it.e, it.m);
    }
    if (!items.empty() && row) e->layout_state().baseline = items.front().e->layout_state().y + items.front().e->layout_state().baseline;
    return row ? lines_total : extent_main;
  }

  struct FlexBuffers {
    std::vector<Item> items;
    std::vector<std::pair<std::size_t, std::size_t>> lines;
    std::vector<float> line_cross, line_start;
  };

  static bool is_blank(const std::string& text) {
    return std::all_of(text.begin(), text.end(), [](char ch) { return ch == ' ' || ch == '\n' || ch == '\t' || ch == '\r'; });
  }

  static float clamp_main(const Item& it, float v) { return std::max(std::min(v, it.max_main), it.min_main); }

  // Min and max main sizes of an item as border-box sizes. A min-width of
  // auto on an item of a row that is not a scroll container or a picture
  // is its content's min-content width, and no more than its specified
  // width.
  void main_limits(Item& it, bool row) {
    if (it.e->is_text()) {
      it.min_main = row ? text_intrinsic(static_cast<TextElement*>(it.e), false) : 0;
      return;
    }
    const Metrics& m = it.m;
    it.pb_main = row ? m.pb_x() : m.pb_y();
    float max = row ? m.max_w : m.max_h;
    it.max_main = max == kInfinity ? kInfinity : (row ? m.to_border_w(max) : m.to_border_h(max));
    // Columns keep no content minimum: the menus lay out scrolling lists as
    // column items of fixed-height pages and rely on them shrinking to the
    // page, their content scrolling inside. Pictures keep shrinking to
    // their box: the widgets size icons with no room for their borders (a
    // 16 dp icon in a 20 dp button with 3 dp borders) and rely on them
    // fitting.
    float iw = 0, ih = 0;
    bool is_auto = row && m.min_w_auto && !it.e->intrinsic_size(iw, ih);
    bool scrolls = m.overflow_x != kw::OverflowVisible || m.overflow_y != kw::OverflowVisible;
    float min = 0;
    if (!is_auto) {
      min = row ? m.to_border_w(m.min_w) : m.to_border_h(m.min_h);
    } else if (!scrolls) {
      // The content's own minimum, whatever width the item asks for.
      const auto& specified = m.width;
      float content = inner_intrinsic(it.e, m, false) + m.pb_x();
      min = std::min(content, it.max_main);
      if (specified) min = std::min(min, m.to_border_w(*specified));
    }
    it.min_main = std::max({min, it.pb_main, 0.0f});
    if (it.max_main < it.min_main) it.max_main = it.min_main;
  }

  float flex_basis(Item& it, bool row, float main_size, float content_w, float content_h) {
    if (it.e->is_text()) {
      TextStyle style = text_style(*static_cast<TextElement*>(it.e), dp_);
      return row ? text_intrinsic(static_cast<TextElement*>(it.e), true) : style.line_height;
    }
    const auto& c = it.e->box_style();
    using B = Element::BoxStyle;
    if (auto b = resolve_length(c.unit[B::FlexBasis], c.number[B::FlexBasis], main_size, dp_)) return row ? it.m.to_border_w(*b) : it.m.to_border_h(*b);
    if (row && it.m.width) return it.m.to_border_w(*it.m.width);
    if (!row && it.m.height) return it.m.to_border_h(*it.m.height);
    // The base size is the content's, not yet held to the item's own min
    // and max sizes: sharing out the free space starts from it, and only
    // the freezing clamps.
    if (row) {
      bool limited = it.m.min_w > 0 || it.m.max_w != kInfinity;
      float w = limited ? unclamped_border_w(it.e, metrics(it.e, -1, -1), true) : intrinsic(it.e, true) - it.margin_main;
      return main_size >= 0 ? std::min(w, std::max(0.0f, main_size - it.margin_main)) : w;
    }
    // Column: the height the item's content takes at its cross size.
    size_item(it, false, std::nullopt, content_w, content_h, /*measure_only=*/true);
    return it.main;
  }

  // Shares the line's free space out, freezing items at their min or max
  // size round by round: when the clamping added space in total the items
  // clamped to their minimum freeze, when it took space away those clamped
  // to their maximum, and the rest share again from their base sizes.
  void resolve_flexible(std::vector<Item>& items, std::size_t a, std::size_t b, float main_size, float gap) {
    for (std::size_t i = a; i < b; ++i) items[i].main = items[i].hyp, items[i].frozen = false;
    if (main_size < 0) return;
    float gaps = gap * (b - a > 0 ? b - a - 1 : 0), hyp_sum = gaps;
    for (std::size_t i = a; i < b; ++i) hyp_sum += items[i].hyp + items[i].margin_main;
    bool growing = hyp_sum < main_size;
    for (std::size_t i = a; i < b; ++i) {
      Item& it = items[i];
      it.target = it.hyp;
      if ((growing ? it.grow : it.shrink) <= 0 || (growing && it.basis > it.hyp) || (!growing && it.basis < it.hyp))
        it.frozen = true;
    }
    auto free_space = [&] {
      float used = gaps;
      for (std::size_t i = a; i < b; ++i) used += (items[i].frozen ? items[i].target : items[i].basis) + items[i].margin_main;
      return main_size - used;
    };
    float initial_free = free_space();
    for (std::size_t round = 0; round <= b - a; ++round) {
      float factors = 0, scaled = 0;
      bool any = false;
      for (std::size_t i = a; i < b; ++i) {
        const Item& it = items[i];
        if (it.frozen) continue;
        any = true;
        factors += growing ? it.grow : it.shrink;
        scaled += it.shrink * std::max(0.0f, it.basis - it.pb_main);
      }
      if (!any) break;
      float free = free_space();
      if (factors < 1 && std::abs(initial_free * factors) < std::abs(free)) free = initial_free * factors;
      float violation = 0;
      for (std::size_t i = a; i < b; ++i) {
        Item& it = items[i];
        if (it.frozen) continue;
        float target = it.basis;
        if (growing && factors > 0) target += free * it.grow / factors;
        else if (!growing && scaled > 0) target += free * it.shrink * std::max(0.0f, it.basis - it.pb_main) / scaled;
        it.target = clamp_main(it, target);
        it.unclamped = target;
        violation += it.target - target;
      }
      if (std::abs(violation) < 0.001f) break;
      for (std::size_t i = a; i < b; ++i) {
        Item& it = items[i];
        if (!it.frozen && (violation > 0 ? it.target > it.unclamped : it.target < it.unclamped)) it.frozen = true;
      }
    }
    for (std::size_t i = a; i < b; ++i) items[i].main = items[i].target;
  }

  // Lays out an item with its main size (and a forced cross size).
  void size_item(Item& it, bool row, std::optional<float> cross, float content_w, float content_h,
                 bool measure_only = false) {
    if (it.e->is_text()) {
      auto* t = static_cast<TextElement*>(it.e);
      float width = row ? it.main : (cross ? *cross : content_w);
      InlineFlow flow(dp_, *it.e->parent(), std::max(width, 0.0f) + 0.01f, flow_buffers_);
      flow.add_text(t);
      const auto& r = flow.finish();
      auto& lb = t->layout_state();
      lb.x = lb.y = 0;
      if (!r.boxes.empty()) lb.width = r.boxes[0].width, lb.height = r.boxes[0].height;
      if (row) it.cross = lb.height, lb.width = it.main;
      else it.main = measure_only ? lb.height : it.main, it.cross = lb.width;
      return;
    }
    std::optional<float> border_h;
    float border_w;
    float iw = 0, ih = 0;
    bool replaced = it.e->intrinsic_size(iw, ih);
    if (row) {
      border_w = it.main;
      if (cross) border_h = *cross;
      else if (it.m.height) border_h = it.m.clamp_h(it.m.to_border_h(*it.m.height));
      else if (replaced && iw > 0) border_h = it.m.clamp_h(it.m.to_border_h((border_w - it.m.pb_x()) * ih / iw));
    } else {
      bool margin_auto = it.m.auto_margin[1] || it.m.auto_margin[3];
      if (cross) border_w = *cross;
      else if (it.m.width) border_w = it.m.clamp_w(it.m.to_border_w(*it.m.width));
      else if (replaced) border_w = it.m.clamp_w(it.m.to_border_w(replaced_width(it.m, iw, ih)));
      else if (it.align == 4 && !margin_auto) border_w = it.m.clamp_w(content_w - it.margin_cross);
      else border_w = shrink_to_fit(it.e, it.m, content_w);
      if (!measure_only) border_h = it.main;
      else if (replaced && iw > 0) border_h = it.m.clamp_h(it.m.to_border_h((border_w - it.m.pb_x()) * ih / iw));
    }
    layout_contents(it.e, it.m, border_w, border_h, content_w, content_h);
    const auto& lb = it.e->layout_state();
    if (row) {
      it.cross = lb.height;
    } else {
      it.cross = lb.width;
      // A measure is of the content, before the item's own min and max heights.
      if (measure_only && border_h) it.main = it.m.to_border_h((border_w - it.m.pb_x()) * ih / iw);
      else if (measure_only) it.main = lb.content_height;
    }
  }

  // --- out-of-flow boxes -----------------------------------------------------------

  struct Pending {
    Element* e;
    int position;
    float static_x, static_y;  // relative to the parent's border box
  };
  struct AbsList {
    Element* owner;
    std::vector<Pending> list;
  };

  void defer_absolute(Element* e, int position, float sx, float sy) {
    auto& target = position == kw::PositionFixed ? abs_lists_.front() : abs_lists_.back();
    // Every box between it and its containing block must lay out for it
    // to be listed again.
    for (Element* a = e->parent(); a && a != target.owner; a = a->parent()) a->layout_memo_.always = true;
    for (auto& p : target.list)
      if (p.e == e) {
        p = {e, position, sx, sy};
        return;
      }
    target.list.push_back({e, position, sx, sy});
  }

  void finish_absolutes(Element* cb, const Metrics& cbm) {
    for (;;) {
      AbsList list = std::move(abs_lists_.back());
      abs_lists_.pop_back();
      // The document keeps a list while its boxes lay out: fixed boxes
      // inside them land there and take another round.
      bool root = abs_lists_.empty();
      if (root) abs_lists_.push_back({cb, {}});
      lay_out_absolutes(cb, cbm, list);
      if (!root || abs_lists_.back().list.empty()) break;
    }
    if (abs_lists_.size() == 1 && abs_lists_.front().owner == cb && abs_lists_.front().list.empty()) abs_lists_.clear();
  }

  void lay_out_absolutes(Element* cb, const Metrics& cbm, const AbsList& list) {
    auto& cl = cb->layout_state();
    float pad_w = cl.width - cbm.border.left - cbm.border.right;
    float pad_h = cl.height - cbm.border.top - cbm.border.bottom;
    for (std::size_t i = 0; i < list.list.size(); ++i) {
      Pending p = list.list[i];
      Element* e = p.e;
      Metrics m = metrics(e, pad_w, pad_h);
      float left_space = m.inset[3].value_or(0), right_space = m.inset[1].value_or(0);
      float border_w;
      float iw = 0, ih = 0;
      bool replaced = e->intrinsic_size(iw, ih);
      if (m.width) border_w = m.clamp_w(m.to_border_w(*m.width));
      else if (replaced) border_w = m.clamp_w(m.to_border_w(replaced_width(m, iw, ih)));
      else if (m.inset[3] && m.inset[1]) border_w = m.clamp_w(pad_w - left_space - right_space - m.margin.left - m.margin.right);
      else border_w = shrink_to_fit(e, m, pad_w - left_space - right_space);
      std::optional<float> border_h;
      if (m.height) border_h = m.clamp_h(m.to_border_h(*m.height));
      else if (replaced) border_h = m.clamp_h(m.to_border_h(iw > 0 ? (border_w - m.pb_x()) * ih / iw : ih));
      else if (m.inset[0] && m.inset[2])
        border_h = m.clamp_h(pad_h - *m.inset[0] - *m.inset[2] - m.margin.top - m.margin.bottom);
      abs_lists_.push_back({e, {}});
      layout_contents(e, m, border_w, border_h, pad_w, pad_h);
      finish_absolutes(e, m);
      auto& lb = e->layout_state();
      // Position in the containing block's padding box, then relative to the parent.
      float x, y;
      bool use_static_x = !m.inset[3] && !m.inset[1], use_static_y = !m.inset[0] && !m.inset[2];
      float spare_x = pad_w - left_space - right_space - lb.width - m.margin.left - m.margin.right;
      float spare_y = pad_h - m.inset[0].value_or(0) - m.inset[2].value_or(0) - lb.height - m.margin.top - m.margin.bottom;
      if (m.inset[3]) x = *m.inset[3] + m.margin.left + (m.inset[1] && m.auto_margin[1] && m.auto_margin[3] ? std::max(0.0f, spare_x) / 2 : 0);
      else if (m.inset[1]) x = pad_w - *m.inset[1] - m.margin.right - lb.width;
      else x = 0;
      if (m.inset[0]) y = *m.inset[0] + m.margin.top + (m.inset[2] && m.auto_margin[0] && m.auto_margin[2] ? std::max(0.0f, spare_y) / 2 : 0);
      else if (m.inset[2]) y = pad_h - *m.inset[2] - m.margin.bottom - lb.height;
      else y = 0;
      // From the containing block's border box to the parent's.
      float ox = cbm.border.left, oy = cbm.border.top;
      for (Element* a = e->parent(); a && a != cb; a = a->parent()) ox -= a->layout_state().x, oy -= a->layout_state().y;
      lb.x = use_static_x ? p.static_x + m.margin.left : x + ox;
      lb.y = use_static_y ? p.static_y + m.margin.top : y + oy;
    }
  }

 private:
  friend class LayoutEngine;
  float dp_;
  std::uint64_t fonts_, run_;
  // Layout runs of every document; threads lay out documents of their own.
  static inline std::atomic<std::uint64_t> runs_{0};
  std::vector<AbsList> abs_lists_;
  TreePrefetch prefetch_;
  InlineFlow::BufferPool flow_buffers_;
  LayoutScratch<FlexBuffers> flex_buffers_;
  LayoutScratch<std::vector<Element*>> run_buffers_;
  bool as_block_child_ = false;  // the next layout_contents lays out a block of a flow
};

bool LayoutEngine::layout_document(Document& document, float width, float height) {
  if (!document.subtree_layout_dirty() && document.layout_memo_.fonts == font_set_version()) return false;
  LayoutEngineImpl engine(document.dp_ratio());
  engine.run(document, width, height);
  clear_dirty(document, engine.run_id());
  TreePrefetch ahead(engine.run_id());
  place(document, 0, 0, engine.run_id(), &ahead);
  return true;
}

void LayoutEngine::clear_dirty(Element& e, std::uint64_t run) {
  if (!e.subtree_layout_dirty()) return;
  // Changed but not laid out (hidden, or inside an inline box): nothing to keep.
  if (e.layout_memo_.run != run) e.layout_memo_.run = 0;
  e.clear_layout_dirty();
  for (auto& c : e.children_) clear_dirty(*c, run);
  for (auto& bar : e.scrollbars_)
    if (bar) clear_dirty(*bar, run);
}

void LayoutEngine::place(Element& e, float origin_x, float origin_y, std::uint64_t run, TreePrefetch* ahead) {
  const auto& lb = e.layout();
  Box box{origin_x + lb.x, origin_y + lb.y, lb.width, lb.height};
  // A box that kept its layout in this run and did not move keeps the
  // boxes below it too.
  const auto& memo = e.layout_memo_;
  if (run != 0 && memo.run == run && memo.kept && box.left == e.box_.left && box.top == e.box_.top &&
      box.width == e.box_.width && box.height == e.box_.height)
    return;
  e.set_box(box);
  float cx = e.box().left - lb.scroll_left, cy = e.box().top - lb.scroll_top;
  bool fetch_ahead = ahead != nullptr;
  for (std::size_t i = 0; i < e.child_count(); ++i) {
    TreePrefetch::next(e.child(i + 1));
    if (fetch_ahead) ahead->ahead(e.child(i + 3));
    place(*e.child(i), cx, cy, run, ahead);
    // Siblings of a box that kept its place mostly keep theirs too.
    fetch_ahead = ahead && !e.child(i)->layout_memo_.kept;
  }
  // Scroll bars along the padding box's right and bottom edges.
  for (bool vertical : {false, true}) {
    Element* bar = e.scrollbar(vertical);
    if (!bar) continue;
    float thickness = vertical ? lb.scrollbar_width : lb.scrollbar_height;
    float left = e.box().left + lb.border.left, top = e.box().top + lb.border.top;
    float client_w = e.client_width(), client_h = e.client_height();
    Box track = vertical ? Box{left + client_w, top, thickness, client_h} : Box{left, top + client_h, client_w, thickness};
    if (thickness <= 0) track = {};
    bar->set_box(track);
    float length = vertical ? client_h : client_w;
    float content = vertical ? lb.scroll_height : lb.scroll_width;
    float offset = vertical ? lb.scroll_top : lb.scroll_left;
    float bar_len = content > 0 ? std::max(std::min(length, length * length / content), std::min(length, thickness)) : length;
    float range = content - length;
    float bar_at = range > 0 ? (length - bar_len) * offset / range : 0;
    for (std::size_t i = 0; i < bar->child_count(); ++i) {
      Element* part = bar->child(i);
      if (part->tag() == "sliderbar")
        part->set_box(vertical ? Box{track.left, track.top + bar_at, track.width, bar_len}
                               : Box{track.left + bar_at, track.top, bar_len, track.height});
      else
        part->set_box(track);
    }
  }
}

namespace {

Matrix4 translation(float x, float y) {
  Matrix4 m = identity_matrix();
  m[12] = x;
  m[13] = y;
  return m;
}

}  // namespace

Matrix4 element_transform(const Transform& t, const Box& box, float dp) {
  float ox = box.left + box.width / 2, oy = box.top + box.height / 2;
  Matrix4 m = translation(ox, oy);
  for (const auto& p : t.primitives) {
    Matrix4 step = identity_matrix();
    switch (p.kind) {
      case TransformPrimitive::Kind::Rotate: {
        float a = p.values[0] * std::numbers::pi_v<float> / 180.0f;
        step[0] = std::cos(a), step[1] = std::sin(a), step[4] = -std::sin(a), step[5] = std::cos(a);
        break;
      }
      case TransformPrimitive::Kind::Scale:
        step[0] = p.values[0], step[5] = p.values[1];
        break;
      case TransformPrimitive::Kind::Translate:
        step = translation(resolve_length(Property(p.values[0], p.units[0]), box.width, dp).value_or(0),
                           resolve_length(Property(p.values[1], p.units[1]), box.height, dp).value_or(0));
        break;
    }
    m = multiply(m, step);
  }
  return multiply(m, translation(-ox, -oy));
}

bool invert_affine(const Matrix4& m, float& x, float& y) {
  float a = m[0], b = m[1], c = m[4], d = m[5], e = m[12], f = m[13];
  float det = a * d - b * c;
  if (std::abs(det) < 1e-12f) return false;
  float px = x - e, py = y - f;
  x = (d * px - c * py) / det;
  y = (a * py - b * px) / det;
  return true;
}

void LayoutEngine::place_subtree(Element& element) {
  float ox = 0, oy = 0;
  if (Element* p = element.parent()) ox = p->box().left - p->layout().scroll_left, oy = p->box().top - p->layout().scroll_top;
  // A scroll places boxes that the last layout or scroll read: they are
  // in the cache, and fetching ahead only costs.
  place(element, ox, oy, 0, nullptr);
}

}  // namespace uidoc
