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
  void push_clip(float left, float top, float width, float height);
  void pop_clip();

  // Transforms nest as well; the contract receives the product.
  void push_transform(const Matrix4& transform);
  void pop_transform();

  // Opacity, clips and transforms in force, to paint something later as
  // if it were painted here (positioned boxes paint after in-flow ones).
  struct Clip { float left, top, right, bottom; };
  struct State {
    float opacity;
    std::vector<Clip> clips;
    std::vector<Matrix4> transforms;
  };
  State state() const;
  void restore(const State& state);
  // Leaves the render interface without scissor or transform.
  void finish();

 private:
  void sync_scissor();

  RenderInterface& render_;
  float opacity_ = 1;
  std::vector<Clip> clips_;
  std::vector<Matrix4> transforms_;
  std::array<int, 4> scissor_{-1, -1, -1, -1};  // as last sent; -1s: off
};

// Paints every shown document of the context, in show order.
class Context;
void paint_context(Context& context, RenderInterface& render);

}  // namespace uidoc
