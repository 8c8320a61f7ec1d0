#pragma once
// The render contract: how documents reach a drawing back end. Painting
// issues indexed triangle lists of 20-byte vertices in context pixels
// (origin top left, y down), an optional scissor rectangle, an optional
// 2-D transform, and textures the back end creates on request.

#include <array>
#include <cstdint>
#include <string>
#include <vector>

namespace uidoc {

// Position in pixels, colour as R, G, B, A bytes (not premultiplied),
// texture coordinate 0..1 over the texture.
struct Vertex {
  float x = 0, y = 0;
  std::uint8_t colour[4] = {255, 255, 255, 255};
  float u = 0, v = 0;
};
static_assert(sizeof(Vertex) == 20, "the contract's vertex is 20 bytes");

// 0 draws untextured (as a 1x1 opaque white texture); every texture the
// back end creates gets a handle of its own above 1.
using TextureHandle = std::uint64_t;
constexpr TextureHandle kNoTexture = 0;

// Column-major 4x4: element 4c + r holds row r, column c.
using Matrix4 = std::array<float, 16>;

// Colour bytes R, G, B, A.
using Colour4 = std::array<std::uint8_t, 4>;

// Triangles: indices into the vertices, three a triangle.
struct Mesh {
  std::vector<Vertex> vertices;
  std::vector<std::uint32_t> indices;
};
Matrix4 identity_matrix();
Matrix4 multiply(const Matrix4& a, const Matrix4& b);  // a x b: b applies first

class RenderInterface {
 public:
  RenderInterface();
  virtual ~RenderInterface();
  RenderInterface(const RenderInterface&) = delete;
  RenderInterface& operator=(const RenderInterface&) = delete;
  // Unique per interface object for the life of the process: textures
  // made through one interface are only ever drawn through that one.
  std::uint64_t serial() const { return serial_; }

  // Indices are 32-bit; `translation` is added to every vertex position
  // before the transform applies.
  virtual void draw_geometry(const Vertex* vertices, int vertex_count, const std::uint32_t* indices,
                             int index_count, TextureHandle texture, float translate_x, float translate_y) = 0;
  virtual void enable_scissor(bool enable) = 0;
  virtual void set_scissor(int x, int y, int width, int height) = 0;
  // An image file by name; false when it cannot be loaded.
  virtual bool load_texture(TextureHandle& handle, int& width, int& height, const std::string& source) = 0;
  // Pixels are width x height RGBA bytes, rows packed top to bottom. A zero
  // width or height succeeds with handle 0.
  virtual bool generate_texture(TextureHandle& handle, const std::uint8_t* pixels, int width, int height) = 0;
  virtual void release_texture(TextureHandle handle) = 0;
  // Null restores the identity.
  virtual void set_transform(const Matrix4* transform) = 0;
  // Offscreen layers, for the opacity of a group and for rounded clips:
  // what is drawn between `push_layer` and `pop_layer` goes into a
  // transparent layer the size of the target, which `pop_layer` composites
  // over what lies below with its alpha times `opacity`. With a `mask`,
  // only the pixels its triangles cover are composited, each also times
  // the mask's alpha there (its colour is not used); the mask is in
  // context pixels under the transform in force. Layers nest. Documents
  // fade each element alone and clip to rectangles on a back end without
  // layers.
  virtual bool has_layers() const { return false; }
  virtual void push_layer() {}
  virtual void pop_layer(float opacity, const Mesh* mask) { (void)opacity, (void)mask; }

  // Releases the textures handed back with `release_texture_later` since
  // the last call; a context's render calls it before it paints.
  void release_pending_textures();

 private:
  friend void release_texture_later(std::uint64_t serial, TextureHandle handle);
  std::uint64_t serial_;
  std::vector<TextureHandle> pending_releases_;  // under the registry's lock
};

// Hands a texture back to the interface that made it, from any thread: it
// is released at that interface's next render. Nothing happens when the
// interface no longer exists.
void release_texture_later(std::uint64_t serial, TextureHandle handle);

}  // namespace uidoc
