#include "uidoc/paint.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>
#include <map>
#include <mutex>
#include <optional>

#include "box_mesh.h"
#include "layout.h"
#include "text_layout.h"
#include "uidoc/context.h"
#include "uidoc/factory.h"

namespace uidoc {

using P = PropertyId;

Colour4 Painter::colour(Colour c) const {
  return {c.red, c.green, c.blue, static_cast<std::uint8_t>(std::lround(c.alpha * std::clamp(opacity_, 0.0f, 1.0f)))};
}

void Painter::draw(const std::vector<Vertex>& vertices, const std::vector<std::uint32_t>& indices,
                   TextureHandle texture) {
  if (vertices.empty() || indices.empty()) return;
  sync_scissor();
  render_.draw_geometry(vertices.data(), static_cast<int>(vertices.size()), indices.data(),
                        static_cast<int>(indices.size()), texture, 0, 0);
}

void Painter::rectangle(float left, float top, float width, float height, Colour4 c, TextureHandle texture, float u0,
                        float v0, float u1, float v1) {
  if (width <= 0 || height <= 0 || c[3] == 0) return;
  std::vector<Vertex> v = {{left, top, {c[0], c[1], c[2], c[3]}, u0, v0},
                           {left + width, top, {c[0], c[1], c[2], c[3]}, u1, v0},
                           {left + width, top + height, {c[0], c[1], c[2], c[3]}, u1, v1},
                           {left, top + height, {c[0], c[1], c[2], c[3]}, u0, v1}};
  draw(v, {0, 1, 2, 0, 2, 3}, texture);
}

namespace {

struct LoadedImage {
  TextureHandle handle;
  int width, height;
  bool ok;
};
// Painting reads it and `forget_image` may change it from another thread.
std::mutex image_cache_mutex;
std::map<std::pair<std::uint64_t, std::string>, LoadedImage>& image_cache() {
  static std::map<std::pair<std::uint64_t, std::string>, LoadedImage> cache;
  return cache;
}

std::string resolve_source(const std::string& source, const Element& element) {
  if (source.empty() || source.front() == '/') return source;
  const Document* doc = element.owner_document();
  if (!doc || doc->source_url().empty()) return source;
  const std::string& url = doc->source_url();
  auto slash = url.rfind('/');
  return slash == std::string::npos ? source : url.substr(0, slash + 1) + source;
}

}  // namespace

bool Painter::image(const std::string& source, const Element& element, TextureHandle& texture, int& width,
                    int& height) {
  return this->texture(resolve_source(source, element), texture, width, height);
}

bool Painter::texture(const std::string& name, TextureHandle& texture, int& width, int& height) {
  auto key = std::make_pair(render_.serial(), name);
  std::lock_guard lock(image_cache_mutex);
  auto& cache = image_cache();
  auto it = cache.find(key);
  if (it == cache.end()) {
    LoadedImage img{kNoTexture, 0, 0, false};
    img.ok = render_.load_texture(img.handle, img.width, img.height, name);
    if (!img.ok) log_message("cannot load image '" + name + "'");
    it = cache.emplace(key, img).first;
  }
  texture = it->second.handle;
  width = it->second.width;
  height = it->second.height;
  return it->second.ok;
}

void forget_image(const std::string& name) {
  std::lock_guard lock(image_cache_mutex);
  auto& cache = image_cache();
  for (auto it = cache.begin(); it != cache.end();) {
    if (it->first.second != name) {
      ++it;
      continue;
    }
    if (it->second.ok && it->second.handle != kNoTexture) release_texture_later(it->first.first, it->second.handle);
    it = cache.erase(it);
  }
}

void Painter::intersect(Clip& c, const Clip& o) {
  c.left = std::max(c.left, o.left), c.top = std::max(c.top, o.top);
  c.right = std::min(c.right, o.right), c.bottom = std::min(c.bottom, o.bottom);
}

void Painter::push_clip(float left, float top, float width, float height, const Element* owner, bool rounded) {
  Clip c{left, top, left + width, top + height, {left, top, left + width, top + height}, owner, rounded,
         transforms_.size()};
  if (!clips_.empty()) intersect(c, clips_.back());
  clips_.push_back(c);
}

bool Painter::push_layer() {
  if (!render_.has_layers()) return false;
  render_.push_layer();
  ++layers_;
  return true;
}

void Painter::pop_layer(float opacity, const Mesh* mask, std::size_t transforms) {
  --layers_;
  // A mask from further out than the transforms in force is drawn under
  // the ones of its own place.
  bool outer = mask && transforms < transforms_.size();
  if (outer) render_.set_transform(transforms ? &transforms_[transforms - 1] : nullptr);
  render_.pop_layer(opacity, mask);
  if (outer) render_.set_transform(&transforms_.back());
}

void Painter::pop_clip() {
  if (!clips_.empty()) clips_.pop_back();
}

std::array<int, 4> Painter::scissor_of(const Clip& c) const {
  int x = static_cast<int>(std::floor(c.left)), y = static_cast<int>(std::floor(c.top));
  int r = static_cast<int>(std::ceil(c.right)), b = static_cast<int>(std::ceil(c.bottom));
  return {x, y, std::max(0, r - x), std::max(0, b - y)};
}

bool Painter::clipped_out(float left, float top, float right, float bottom) const {
  if (clips_.empty() || !transforms_.empty() || layers_ > 0) return false;
  auto [x, y, w, h] = scissor_of(clips_.back());
  return right <= static_cast<float>(x) || left >= static_cast<float>(x + w) || bottom <= static_cast<float>(y) ||
         top >= static_cast<float>(y + h);
}

// Clips reach the render interface only when something draws under them.
void Painter::sync_scissor() {
  std::array<int, 4> want{-1, -1, -1, -1};
  if (!clips_.empty()) want = scissor_of(clips_.back());
  if (want == scissor_) return;
  bool was_on = scissor_[0] != -1, on = want[0] != -1;
  if (on != was_on) render_.enable_scissor(on);
  if (on) render_.set_scissor(want[0], want[1], want[2], want[3]);
  scissor_ = want;
}

void Painter::finish() {
  clips_.clear();
  sync_scissor();
  if (!transforms_.empty()) {
    transforms_.clear();
    render_.set_transform(nullptr);
  }
}

Painter::State Painter::state() const { return {opacity_, clips_, transforms_}; }

void Painter::restore(const State& state) {
  opacity_ = state.opacity;
  bool transforms_changed = transforms_ != state.transforms;
  clips_ = state.clips;
  transforms_ = state.transforms;
  if (transforms_changed) render_.set_transform(transforms_.empty() ? nullptr : &transforms_.back());
}

void Painter::push_transform(const Matrix4& transform) {
  transforms_.push_back(transforms_.empty() ? transform : multiply(transforms_.back(), transform));
  render_.set_transform(&transforms_.back());
}

void Painter::pop_transform() {
  if (!transforms_.empty()) transforms_.pop_back();
  render_.set_transform(transforms_.empty() ? nullptr : &transforms_.back());
}

namespace {

constexpr float kInf = std::numeric_limits<float>::infinity();

bool is_ancestor_or_self(const Element* a, const Element* e) {
  for (; e; e = e->parent())
    if (e == a) return true;
  return false;
}

class ElementPainter {
 public:
  ElementPainter(Painter& painter, float dp) : painter_(painter), dp_(dp) {}

  // Paints a document.
  void paint_root(Element& root) { paint(root, true); }

 private:
  struct Deferred {
    Element* element;
    Painter::State state;
  };

  // An element whose opacity fades it with its descendants as one group
  // (when the back end has layers): more than one element to paint.
  static bool fades_as_group(Element& e, float opacity) {
    if (opacity >= 1 || opacity <= 0) return false;
    for (std::size_t i = 0; i < e.child_count(); ++i) {
      Element* c = e.child(i);
      if (c->is_text() ? !c->layout().fragments.empty() : c->computed().keyword(P::Display) != keyword::DisplayNone)
        return true;
    }
    return false;
  }

  // Paints an element and what it contains. A stacking root (the
  // document, a positioned element, a faded group) paints its box, then
  // its positioned descendants of negative z-index, its in-flow
  // descendants, and the other positioned descendants by z-index, each
  // with the opacity, transform and clips in force where it sits in the
  // tree; of the clips, an absolutely positioned box keeps only those of
  // its containing block and the boxes around it.
  void paint(Element& e, bool root) {
    const auto& c = e.computed();
    if (c.keyword(P::Display) == keyword::DisplayNone) return;
    if (!root && c.keyword(P::Position) != keyword::PositionStatic) return;  // its stacking root paints it
    float saved_opacity = painter_.opacity();
    float own = std::clamp(c.number(P::Opacity), 0.0f, 1.0f);
    bool layer = fades_as_group(e, own) && painter_.push_layer();
    painter_.set_opacity(layer ? 1.0f : saved_opacity * own);
    auto transform = c[P::Transform].get_transform();
    bool transformed = transform && !transform->primitives.empty();
    if (transformed) painter_.push_transform(element_transform(*transform, e.box(), dp_));

    std::vector<Deferred> positioned;
    if (root || layer) {
      collect_children(e, positioned);
      std::stable_sort(positioned.begin(), positioned.end(), [](const Deferred& a, const Deferred& b) {
        return a.element->computed().number(P::ZIndex) < b.element->computed().number(P::ZIndex);
      });
    }
    if (c.keyword(P::Visibility) == keyword::VisibilityVisible && painter_.opacity() > 0) {
      // Background, border and decorators lie within the border box: one
      // scrolled out of its clip would draw nothing.
      const Box& b = e.box();
      if (!painter_.clipped_out(b.left, b.top, b.left + b.width, b.top + b.height)) paint_box(e, c);
      e.paint_content(painter_);
    }
    std::size_t next = 0;
    for (; next < positioned.size() && positioned[next].element->computed().number(P::ZIndex) < 0; ++next)
      paint_deferred(positioned[next]);
    const auto& lb = e.layout();
    bool clip_layer = false;
    if (lb.clips) {
      auto shape = clip_shape(e);
      painter_.push_clip(e.box().left + lb.border.left, e.box().top + lb.border.top, e.client_width(),
                         e.client_height(), &e, shape.has_value());
      clip_layer = shape && children_reach_corner(e, *shape, false) && painter_.push_layer();
    }
    for (std::size_t i = 0; i < e.child_count(); ++i) paint_child(*e.child(i));
    if (lb.clips) {
      if (clip_layer) pop_clip_layer(painter_.clips().back());
      painter_.pop_clip();
    }
    for (bool vertical : {false, true})
      if (Element* bar = e.scrollbar(vertical); bar && (vertical ? lb.scrollbar_width : lb.scrollbar_height) > 0)
        for (std::size_t i = 0; i < bar->child_count(); ++i) paint_child(*bar->child(i));
    for (; next < positioned.size(); ++next) paint_deferred(positioned[next]);

    if (transformed) painter_.pop_transform();
    if (layer) painter_.pop_layer(own);
    painter_.set_opacity(saved_opacity);
  }

  void paint_child(Element& e) {
    if (e.is_text()) paint_text(static_cast<TextElement&>(e));
    else paint(e, false);
  }

  // A positioned box is cut to the rounded clips around its place as well,
  // through a layer for each.
  void paint_deferred(const Deferred& d) {
    Painter::State saved = painter_.state();
    painter_.restore(d.state);
    std::vector<const Painter::Clip*> rounded;
    for (const Painter::Clip& clip : d.state.clips)
      if (clip.rounded && reaches_corner(*d.element, *owner_clip_shape(clip), true) && painter_.push_layer())
        rounded.push_back(&clip);
    paint(*d.element, true);
    for (auto it = rounded.rbegin(); it != rounded.rend(); ++it) pop_clip_layer(**it);
    painter_.restore(saved);
  }

  // The owner is one of the elements being painted, held as const by the
  // clip only to be compared.
  std::optional<BoxShape> owner_clip_shape(const Painter::Clip& clip) const {
    return clip_shape(const_cast<Element&>(*clip.owner));
  }

  // Composites the layer of a rounded clip through its owner's shape.
  void pop_clip_layer(const Painter::Clip& clip) {
    static constexpr Colour4 kNoSides[4] = {};
    box_meshes(*owner_clip_shape(clip), {255, 255, 255, 255}, kNoSides, mask_, unused_);
    painter_.pop_layer(1, &mask_, clip.transforms);
  }

  // Whether what `e` paints may reach into a rounded corner of `clip`
  // (positioned descendants included or not, as they paint there or
  // later): only then does the clip need its layer. A transformed box may
  // lie anywhere; text is taken a line's height around its runs.
  bool reaches_corner(Element& e, const BoxShape& clip, bool with_positioned) const {
    float left, top, right, bottom;
    if (e.is_text()) {
      const auto& fragments = e.layout().fragments;
      if (fragments.empty()) return false;
      TextStyle style = text_style(e.computed(), dp_);
      float reach = std::max(style.font_size, style.line_height);
      left = top = kInf, right = bottom = -kInf;
      for (const auto& f : fragments) {
        left = std::min(left, f.x), right = std::max(right, f.x + f.width);
        top = std::min(top, f.baseline), bottom = std::max(bottom, f.baseline);
      }
      const Box& b = e.box();
      left += b.left - reach, right += b.left + reach, top += b.top - reach, bottom += b.top + reach;
    } else {
      const auto& c = e.computed();
      if (c.keyword(P::Display) == keyword::DisplayNone) return false;
      if (auto t = c[P::Transform].get_transform(); t && !t->primitives.empty()) return true;
      const Box& b = e.box();
      left = b.left, top = b.top, right = b.left + b.width, bottom = b.top + b.height;
    }
    // The squares the corner curves lie in.
    const float corner_left[4] = {clip.left, clip.right - clip.rx[1], clip.right - clip.rx[2], clip.left};
    const float corner_top[4] = {clip.top, clip.top, clip.bottom - clip.ry[2], clip.bottom - clip.ry[3]};
    for (int k = 0; k < 4; ++k)
      if (clip.rx[k] > 0 && left < corner_left[k] + clip.rx[k] && right > corner_left[k] &&
          top < corner_top[k] + clip.ry[k] && bottom > corner_top[k])
        return true;
    return !e.is_text() && children_reach_corner(e, clip, with_positioned);
  }
  bool children_reach_corner(Element& e, const BoxShape& clip, bool with_positioned) const {
    for (std::size_t i = 0; i < e.child_count(); ++i) {
      Element& child = *e.child(i);
      bool positioned = !child.is_text() && child.computed().keyword(P::Position) != keyword::PositionStatic;
      if ((with_positioned || !positioned) && reaches_corner(child, clip, with_positioned)) return true;
    }
    return false;
  }

  // The positioned descendants of a stacking root that it paints (those
  // not inside another stacking root), with the state each paints in. The
  // painter holds the root's state; the walk follows what `paint` would
  // push on the way down without drawing.
  void collect_children(Element& root, std::vector<Deferred>& out) {
    Painter::State state = painter_.state();
    const auto& lb = root.layout();
    if (lb.clips) push_clip(state, root, lb);
    for (std::size_t i = 0; i < root.child_count(); ++i) collect(*root.child(i), state, out);
  }

  void push_clip(Painter::State& state, Element& e, const LayoutBox& lb) {
    float l = e.box().left + lb.border.left, t = e.box().top + lb.border.top;
    float r = l + e.client_width(), b = t + e.client_height();
    Painter::Clip clip{l, t, r, b, {l, t, r, b}, &e, clip_shape(e).has_value(), state.transforms.size()};
    if (!state.clips.empty()) Painter::intersect(clip, state.clips.back());
    state.clips.push_back(clip);
  }

  // `state` is what paint would have in force at `e`; it comes back as it came.
  void collect(Element& e, Painter::State& state, std::vector<Deferred>& out) {
    if (e.is_text()) return;
    const auto& c = e.computed();
    int display = c.keyword(P::Display);
    if (display == keyword::DisplayNone) return;
    int position = c.keyword(P::Position);
    if (position != keyword::PositionStatic) {
      Deferred d{&e, state};
      if (position == keyword::PositionAbsolute || position == keyword::PositionFixed) {
        const Element* cb = nullptr;  // fixed: the window, which no box clips
        if (position == keyword::PositionAbsolute) cb = containing_block(e);
        d.state.clips = Painter::filter_clips(state.clips, [cb](const Element* owner) {
          return owner == nullptr || (cb && is_ancestor_or_self(owner, cb));
        });
      }
      out.push_back(std::move(d));
      return;
    }
    float own = std::clamp(c.number(P::Opacity), 0.0f, 1.0f);
    if (fades_as_group(e, own) && layers()) return;  // a stacking root of its own
    float saved_opacity = state.opacity;
    state.opacity *= own;
    auto transform = c[P::Transform].get_transform();
    bool transformed = transform && !transform->primitives.empty();
    if (transformed) {
      Matrix4 m = element_transform(*transform, e.box(), dp_);
      state.transforms.push_back(state.transforms.empty() ? m : multiply(state.transforms.back(), m));
    }
    const auto& lb = e.layout();
    if (lb.clips) push_clip(state, e, lb);
    for (std::size_t i = 0; i < e.child_count(); ++i) collect(*e.child(i), state, out);
    if (lb.clips) state.clips.pop_back();
    if (transformed) state.transforms.pop_back();
    state.opacity = saved_opacity;
  }

  static const Element* containing_block(Element& e) {
    for (Element* p = e.parent(); p; p = p->parent())
      if (p == e.owner_document() || p->computed().keyword(P::Position) != keyword::PositionStatic) return p;
    return nullptr;
  }

  bool layers() const { return painter_.render().has_layers(); }

  void paint_text(TextElement& t) {
    const auto& c = t.computed();
    if (c.keyword(P::Visibility) != keyword::VisibilityVisible || t.layout().fragments.empty()) return;
    TextStyle style = text_style(c, dp_);
    if (!style.face) return;
    Colour4 colour = painter_.colour(c.colour(P::Color));
    if (colour[3] == 0) return;
    // Glyphs stay near their pen positions: within three font sizes of a
    // fragment's run along its baseline, whatever their bearings (the pen
    // only moves on while letters are not drawn closer than they are).
    float reach = 3 * std::max(style.font_size, style.line_height);
    float left = kInf, top = kInf, right = -kInf, bottom = -kInf;
    for (const auto& f : t.layout().fragments) {
      left = std::min(left, f.x), right = std::max(right, f.x + f.width);
      top = std::min(top, f.baseline), bottom = std::max(bottom, f.baseline);
    }
    if (style.letter_spacing >= 0 && painter_.clipped_out(t.box().left + left - reach, t.box().top + top - reach, t.box().left + right + reach,
                             t.box().top + bottom + reach))
      return;
    std::vector<FontFace::Quads> quads;
    for (const auto& f : t.layout().fragments)
      style.face->generate(t.fragment_text(f), t.box().left + f.x, t.box().top + f.baseline, style.letter_spacing, colour,
                           painter_.render(), quads);
    for (auto& q : quads) painter_.draw(q.vertices, q.indices, q.texture);
  }

  // The border box on whole pixels, each edge rounded to the nearest (so
  // neighbouring boxes share their pixels out, and a smoothed shape's
  // straight edges stay sharp), with its radii and border widths.
  BoxShape box_shape(Element& e) const {
    const Box& b = e.box();
    const auto& lb = e.layout();
    const auto& c = e.computed();
    BoxShape shape{snap_to_pixel(b.left),
                   snap_to_pixel(b.top),
                   snap_to_pixel(b.left + b.width),
                   snap_to_pixel(b.top + b.height),
                   {},
                   {},
                   {lb.border.top, lb.border.right, lb.border.bottom, lb.border.left}};
    float w = shape.right - shape.left, h = shape.bottom - shape.top;
    // Radii: a percentage is of the box's width horizontally and of its
    // height vertically, so corners may be elliptical.
    const P radius_ids[4] = {P::BorderTopLeftRadius, P::BorderTopRightRadius, P::BorderBottomRightRadius,
                             P::BorderBottomLeftRadius};
    float* rx = shape.rx;
    float* ry = shape.ry;
    for (int i = 0; i < 4; ++i) {
      const Property& r = c[radius_ids[i]];
      rx[i] = std::max(0.0f, resolve_length(r, w, dp_).value_or(0));
      ry[i] = std::max(0.0f, resolve_length(r, h, dp_).value_or(0));
      if (rx[i] <= 0 || ry[i] <= 0) rx[i] = ry[i] = 0;
    }
    // Corners that do not fit are scaled down together.
    float scale = 1;
    auto fit = [&](float length, float r1, float r2) {
      if (r1 + r2 > length && r1 + r2 > 0) scale = std::min(scale, length / (r1 + r2));
    };
    fit(w, rx[0], rx[1]);
    fit(w, rx[3], rx[2]);
    fit(h, ry[0], ry[3]);
    fit(h, ry[1], ry[2]);
    for (int i = 0; i < 4; ++i) rx[i] *= scale, ry[i] *= scale;
    return shape;
  }

  // What an overflow clip with rounded corners cuts its content to: the
  // padding box, its corners the border's inner curves; none when they
  // are all square (the clip's rectangle is then the whole of it).
  std::optional<BoxShape> clip_shape(Element& e) const {
    const BoxShape inner = padding_shape(box_shape(e));
    bool rounded = std::any_of(std::begin(inner.rx), std::end(inner.rx), [](float r) { return r > 0; });
    if (!rounded || inner.right <= inner.left || inner.bottom <= inner.top) return std::nullopt;
    return inner;
  }

  void paint_box(Element& e, const ComputedValues& c) {
    const Box& b = e.box();
    if (b.width <= 0 || b.height <= 0) return;
    BoxShape shape = box_shape(e);
    const P colour_ids[4] = {P::BorderTopColor, P::BorderRightColor, P::BorderBottomColor, P::BorderLeftColor};
    Colour4 sides[4] = {};
    for (int i = 0; i < 4; ++i)
      if (shape.border[i] > 0) sides[i] = painter_.colour(c.colour(colour_ids[i]));
    box_meshes(shape, painter_.colour(c.colour(P::BackgroundColor)), sides, background_, border_);
    painter_.draw(background_.vertices, background_.indices);
    painter_.draw(border_.vertices, border_.indices);
    paint_decorators(e, c);
  }

  // tiled-horizontal(left, centre, right): the ends keep their aspect at
  // the box's height, the centre stretches between them.
  void paint_decorators(Element& e, const ComputedValues& c) {
    auto decorators = c[P::Decorator].get_decorators();
    if (!decorators) return;
    const Box& b = e.box();
    Colour4 tint = painter_.colour(c.colour(P::ImageColor));
    for (const auto& d : *decorators) {
      if (d.type != "tiled-horizontal" || d.arguments.size() < 3) continue;
      TextureHandle tex[3];
      int w[3], h[3];
      bool ok = true;
      for (int i = 0; i < 3; ++i) ok = painter_.image(d.arguments[i], e, tex[i], w[i], h[i]) && ok;
      if (!ok) continue;
      float left_w = h[0] > 0 ? w[0] * b.height / h[0] : 0, right_w = h[2] > 0 ? w[2] * b.height / h[2] : 0;
      float total = left_w + right_w;
      if (total > b.width && total > 0) left_w *= b.width / total, right_w *= b.width / total;
      painter_.rectangle(b.left, b.top, left_w, b.height, tint, tex[0]);
      painter_.rectangle(b.left + left_w, b.top, b.width - left_w - right_w, b.height, tint, tex[1]);
      painter_.rectangle(b.left + b.width - right_w, b.top, right_w, b.height, tint, tex[2]);
    }
  }

  Painter& painter_;
  float dp_;
  Mesh background_, border_, mask_, unused_;  // kept from box to box for their storage
};

}  // namespace

void paint_context(Context& context, RenderInterface& render) {
  Painter painter(render);
  ElementPainter element_painter(painter, context.density_independent_pixel_ratio());
  for (std::size_t i = 0; i < context.document_count(); ++i) {
    Document* doc = context.document(i);
    if (doc->is_shown()) element_painter.paint_root(*doc);
  }
  painter.finish();
}

}  // namespace uidoc
