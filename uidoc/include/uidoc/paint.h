#pragma once
// Painting: turns laid-out documents into the render contract's calls.
// Elements with content of their own (images, pictures, text fields) draw
// it through the Painter in `Element::paint_content`.

#include <array>
#include <string>
#include <vector>

#include "uidoc/element.h"
#include "uidoc/render.h"

namespace uidoc {

// Forgets the texture every render interface loaded under `name`, handing
// each back to its interface (released at its next render): the next paint
// of the name loads it anew. From any thread.
void forget_image(const std::string& name);

class Painter {
 public:
  explicit Painter(RenderInterface& render) : render_(render) {}
  RenderInterface& render() { return render_; }

  // Opacity of the element being painted (its own times its ancestors').
  float opacity() const { return opacity_; }
  void set_opacity(float opacity) { opacity_ = opacity; }
  // Colour bytes with the current opacity applied.
  Colour4 colour(Colour c) const;

  // Triangles in context pixels.
  void draw(const std::vector<Vertex>& vertices, const std::vector<std::uint32_t>& indices,
            TextureHandle texture = kNoTexture);
  // A rectangle, optionally textured with the part (u0, v0)-(u1, v1).
  void rectangle(float left, float top, float width, float height, Colour4 colour, TextureHandle texture = kNoTexture,
                 float u0 = 0, float v0 = 0, float u1 = 1, float v1 = 1);
  // An image file through the render interface's loader, cached per
  // interface and path; a relative `source` resolves against the
  // element's document location. False when it cannot be loaded.
  bool image(const std::string& source, const Element& element, TextureHandle& texture, int& width, int& height);
  // A texture by the name the render interface knows it under, loaded
  // once per interface; a name that fails is logged once.
  bool texture(const std::string& name, TextureHandle& texture, int& width, int& height);

  // Clip rectangles nest: each one is intersected with the one around it.
  // `owner` is the element whose overflow clips (null: none in particular);
  // a `rounded` clip also clips to its owner's rounded padding box, through
  // a layer the element painter composites through that shape.
  void push_clip(float left, float top, float width, float height, const Element* owner = nullptr,
                 bool rounded = false);
  void pop_clip();

  // Paints until `pop_layer` into an offscreen layer, composited as one at
  // `opacity`; false (and nothing to pop) when the back end has no layers.
  bool push_layer();
  // With a mask (context pixels, under the first `transforms` transforms
  // in force), only where the mask covers and by its alpha.
  void pop_layer(float opacity, const Mesh* mask = nullptr, std::size_t transforms = 0);

  // Transforms nest as well; the contract receives the product.
  void push_transform(const Matrix4& transform);
  void pop_transform();

  // Opacity, clips and transforms in force, to paint something later as
  // if it were painted here (positioned boxes paint after in-flow ones).
  struct Clip {
    float left, top, right, bottom;  // intersected with the clips around it
    float own[4];                    // the rectangle as pushed: left, top, right, bottom
    const Element* owner;
    bool rounded = false;
    std::size_t transforms = 0;  // how many transforms were in force at its owner
  };
  struct State {
    float opacity;
    std::vector<Clip> clips;
    std::vector<Matrix4> transforms;
  };
  State state() const;
  const std::vector<Clip>& clips() const { return clips_; }
  void restore(const State& state);
  // The clips of `state` for which `keep(owner)` holds, intersected anew.
  template <typename Keep>
  static std::vector<Clip> filter_clips(const std::vector<Clip>& clips, Keep keep) {
    std::vector<Clip> out;
    for (const Clip& c : clips) {
      if (!keep(c.owner)) continue;
      Clip n = c;
      n.left = c.own[0], n.top = c.own[1], n.right = c.own[2], n.bottom = c.own[3];
      if (!out.empty()) intersect(n, out.back());
      out.push_back(n);
    }
    return out;
  }
  static void intersect(Clip& c, const Clip& around);
  // Leaves the render interface without scissor or transform.
  void finish();

  // Whether whatever is drawn within the rectangle (context pixels) would
  // fall wholly outside the scissor the clips in force set, so that it
  // need not be drawn: false under a transform or in a layer, where the
  // geometry does not meet the scissor as it is given.
  bool clipped_out(float left, float top, float right, float bottom) const;

 private:
  void sync_scissor();

  RenderInterface& render_;
  float opacity_ = 1;
  std::vector<Clip> clips_;
  std::vector<Matrix4> transforms_;
  int layers_ = 0;  // pushed and not yet popped
  std::array<int, 4> scissor_{-1, -1, -1, -1};  // as last sent; -1s: off
  std::array<int, 4> scissor_of(const Clip& clip) const;
};

// Paints every shown document of the context, in show order.
class Context;
void paint_context(Context& context, RenderInterface& render);

}  // namespace uidoc
