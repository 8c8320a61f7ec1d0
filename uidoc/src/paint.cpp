#include "uidoc/paint.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <map>
#include <mutex>
#include <numbers>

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

void Painter::push_clip(float left, float top, float width, float height) {
  Clip c{left, top, left + width, top + height};
  if (!clips_.empty()) {
    const Clip& o = clips_.back();
    c = {std::max(c.left, o.left), std::max(c.top, o.top), std::min(c.right, o.right), std::min(c.bottom, o.bottom)};
  }
  clips_.push_back(c);
}

void Painter::pop_clip() {
  if (!clips_.empty()) clips_.pop_back();
}

// Clips reach the render interface only when something draws under them.
void Painter::sync_scissor() {
  std::array<int, 4> want{-1, -1, -1, -1};
  if (!clips_.empty()) {
    const Clip& c = clips_.back();
    int x = static_cast<int>(std::floor(c.left)), y = static_cast<int>(std::floor(c.top));
    int r = static_cast<int>(std::ceil(c.right)), b = static_cast<int>(std::ceil(c.bottom));
    want = {x, y, std::max(0, r - x), std::max(0, b - y)};
  }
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

// Outline of a rounded rectangle, clockwise from the top-left corner,
// with `segments` points per corner.
void rounded_outline(float x, float y, float w, float h, const float radii[4], const int segments[4],
                     std::vector<std::pair<float, float>>& out) {
  const float cx[4] = {x + radii[0], x + w - radii[1], x + w - radii[2], x + radii[3]};
  const float cy[4] = {y + radii[0], y + radii[1], y + h - radii[2], y + h - radii[3]};
  for (int corner = 0; corner < 4; ++corner) {
    float start = std::numbers::pi_v<float> * (1.0f + corner * 0.5f);
    int n = segments[corner];
    for (int i = 0; i <= n; ++i) {
      float a = start + (n ? std::numbers::pi_v<float> * 0.5f * i / n : 0);
      out.emplace_back(cx[corner] + std::cos(a) * radii[corner], cy[corner] + std::sin(a) * radii[corner]);
    }
  }
}

class ElementPainter {
 public:
  ElementPainter(Painter& painter, float dp) : painter_(painter), dp_(dp) {}

  // Paints a stacking root (a document or a positioned element): itself
  // and its in-flow descendants first, then the positioned descendants it
  // collected on the way, by z-index, each with the clip, transform and
  // opacity in force where it sits in the tree.
  void paint_root(Element& root) {
    std::vector<Deferred> positioned;
    paint(root, positioned, true);
    std::stable_sort(positioned.begin(), positioned.end(), [](const Deferred& a, const Deferred& b) {
      return a.element->computed().number(P::ZIndex) < b.element->computed().number(P::ZIndex);
    });
    for (auto& d : positioned) {
      Painter::State saved = painter_.state();
      painter_.restore(d.state);
      paint_root(*d.element);
      painter_.restore(saved);
    }
  }

 private:
  struct Deferred {
    Element* element;
    Painter::State state;
  };

  void paint(Element& e, std::vector<Deferred>& positioned, bool root) {
    if (e.is_text()) {
      paint_text(static_cast<TextElement&>(e));
      return;
    }
    const auto& c = e.computed();
    if (c.keyword(P::Display) == keyword::DisplayNone) return;
    if (!root && c.keyword(P::Position) != keyword::PositionStatic) {
      positioned.push_back({&e, painter_.state()});
      return;
    }
    float saved_opacity = painter_.opacity();
    painter_.set_opacity(saved_opacity * std::clamp(c.number(P::Opacity), 0.0f, 1.0f));
    auto transform = c[P::Transform].get_transform();
    bool transformed = transform && !transform->primitives.empty();
    if (transformed) painter_.push_transform(element_transform(*transform, e.box(), dp_));

    if (c.keyword(P::Visibility) == keyword::VisibilityVisible && painter_.opacity() > 0) {
      paint_box(e, c);
      e.paint_content(painter_);
    }
    const auto& lb = e.layout();
    if (lb.clips)
      painter_.push_clip(e.box().left + lb.border.left, e.box().top + lb.border.top, e.client_width(),
                         e.client_height());
    for (std::size_t i = 0; i < e.child_count(); ++i) paint(*e.child(i), positioned, false);
    if (lb.clips) painter_.pop_clip();
    std::vector<Deferred> unused;
    for (bool vertical : {false, true})
      if (Element* bar = e.scrollbar(vertical); bar && (vertical ? lb.scrollbar_width : lb.scrollbar_height) > 0)
        for (std::size_t i = 0; i < bar->child_count(); ++i) paint(*bar->child(i), unused, false);

    if (transformed) painter_.pop_transform();
    painter_.set_opacity(saved_opacity);
  }

  void paint_text(TextElement& t) {
    const auto& c = t.computed();
    if (c.keyword(P::Visibility) != keyword::VisibilityVisible || t.layout().fragments.empty()) return;
    TextStyle style = text_style(c, dp_);
    if (!style.face) return;
    Colour4 colour = painter_.colour(c.colour(P::Color));
    if (colour[3] == 0) return;
    std::vector<FontFace::Quads> quads;
    for (const auto& f : t.layout().fragments)
      style.face->generate(f.text, t.box().left + f.x, t.box().top + f.baseline, style.letter_spacing, colour,
                           painter_.render(), quads);
    for (auto& q : quads) painter_.draw(q.vertices, q.indices, q.texture);
  }

  void paint_box(Element& e, const ComputedValues& c) {
    const Box& b = e.box();
    const auto& lb = e.layout();
    if (b.width <= 0 || b.height <= 0) return;
    float radii[4];
    const P radius_ids[4] = {P::BorderTopLeftRadius, P::BorderTopRightRadius, P::BorderBottomRightRadius,
                             P::BorderBottomLeftRadius};
    for (int i = 0; i < 4; ++i)
      radii[i] = std::max(0.0f, resolve_length(c[radius_ids[i]], std::min(b.width, b.height), dp_).value_or(0));
    // Corners that do not fit are scaled down together.
    float scale = 1;
    auto fit = [&](float a, float r1, float r2) {
      if (r1 + r2 > a && r1 + r2 > 0) scale = std::min(scale, a / (r1 + r2));
    };
    fit(b.width, radii[0], radii[1]);
    fit(b.width, radii[3], radii[2]);
    fit(b.height, radii[0], radii[3]);
    fit(b.height, radii[1], radii[2]);
    for (float& r : radii) r *= scale;
    int segments[4];
    for (int i = 0; i < 4; ++i) segments[i] = radii[i] > 0 ? std::clamp(static_cast<int>(radii[i] / 2), 2, 16) : 0;

    const Edges& bw = lb.border;
    const float inner_radii[4] = {std::max(0.0f, radii[0] - std::max(bw.left, bw.top)),
                                  std::max(0.0f, radii[1] - std::max(bw.right, bw.top)),
                                  std::max(0.0f, radii[2] - std::max(bw.right, bw.bottom)),
                                  std::max(0.0f, radii[3] - std::max(bw.left, bw.bottom))};
    std::vector<std::pair<float, float>> outer, inner;
    rounded_outline(b.left, b.top, b.width, b.height, radii, segments, outer);
    float iw = std::max(0.0f, b.width - bw.left - bw.right), ih = std::max(0.0f, b.height - bw.top - bw.bottom);
    rounded_outline(b.left + bw.left, b.top + bw.top, iw, ih, inner_radii, segments, inner);

    // Background over the padding box.
    Colour4 bg = painter_.colour(c.colour(P::BackgroundColor));
    if (bg[3] > 0) {
      std::vector<Vertex> v;
      std::vector<std::uint32_t> idx;
      for (auto [x, y] : inner) v.push_back({x, y, {bg[0], bg[1], bg[2], bg[3]}, 0, 0});
      for (std::uint32_t i = 1; i + 1 < v.size(); ++i) idx.insert(idx.end(), {0, i, i + 1});
      painter_.draw(v, idx);
    }
    // Border ring: quads between the outlines, each corner split between its sides.
    if (bw.top + bw.right + bw.bottom + bw.left > 0) {
      const P colour_ids[4] = {P::BorderTopColor, P::BorderRightColor, P::BorderBottomColor, P::BorderLeftColor};
      std::vector<Vertex> v;
      std::vector<std::uint32_t> idx;
      std::size_t at = 0;
      for (int corner = 0; corner < 4; ++corner) {
        int n = segments[corner];
        for (int i = 0; i <= n; ++i, ++at) {
          // Corner k sits between side k-1 (left for the top-left) and side k.
          int side = (n == 0 ? 2 * i >= 1 : 2 * i >= n) ? corner : (corner + 3) % 4;
          Colour4 col = painter_.colour(c.colour(colour_ids[side]));
          v.push_back({outer[at].first, outer[at].second, {col[0], col[1], col[2], col[3]}, 0, 0});
          v.push_back({inner[at].first, inner[at].second, {col[0], col[1], col[2], col[3]}, 0, 0});
        }
      }
      auto count = static_cast<std::uint32_t>(outer.size());
      for (std::uint32_t i = 0; i < count; ++i) {
        std::uint32_t j = (i + 1) % count;
        idx.insert(idx.end(), {2 * i, 2 * j, 2 * j + 1, 2 * i, 2 * j + 1, 2 * i + 1});
      }
      painter_.draw(v, idx);
    }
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
