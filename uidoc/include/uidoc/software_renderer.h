#pragma once
// A CPU implementation of the render contract: draws into an RGBA image in
// memory, for headless tests and for looking at what a page shows.

#include <cstdint>
#include <string>
#include <unordered_map>
#include <vector>

#include "uidoc/render.h"

namespace uidoc {

struct Image {
  int width = 0, height = 0;
  std::vector<std::uint8_t> pixels;  // RGBA, rows top to bottom
  const std::uint8_t* at(int x, int y) const { return &pixels[(static_cast<std::size_t>(y) * width + x) * 4]; }
};

// Reads a PNG (or another format the decoder knows); empty with `error`
// set when the file is missing or broken.
Image read_image(const std::string& path, std::string* error = nullptr);
// Writes through a temporary file renamed over `path`; false on failure.
bool write_png(const Image& image, const std::string& path);
// The largest difference of any channel of any pixel; -1 when the sizes differ.
int max_channel_difference(const Image& a, const Image& b);

class SoftwareRenderer : public RenderInterface {
 public:
  SoftwareRenderer(int width, int height, Colour4 clear = {0, 0, 0, 0});

  void draw_geometry(const Vertex* vertices, int vertex_count, const std::uint32_t* indices, int index_count,
                     TextureHandle texture, float translate_x, float translate_y) override;
  void enable_scissor(bool enable) override { scissor_on_ = enable; }
  void set_scissor(int x, int y, int width, int height) override { scissor_ = {x, y, width, height}; }
  bool load_texture(TextureHandle& handle, int& width, int& height, const std::string& source) override;
  bool generate_texture(TextureHandle& handle, const std::uint8_t* pixels, int width, int height) override;
  void release_texture(TextureHandle handle) override { textures_.erase(handle); }
  void set_transform(const Matrix4* transform) override { transform_ = transform ? *transform : identity_matrix(); }
  // Layers are images of the target's size; colours in the target and the
  // layers are kept premultiplied by their alpha, as blending leaves them.
  bool has_layers() const override { return true; }
  void push_layer() override;
  void pop_layer(float opacity, const Mesh* mask) override;

  const Image& image() const { return target_; }
  void clear();
  std::size_t texture_count() const { return textures_.size(); }

 private:
  // The vertices where the transform puts them.
  std::vector<Vertex> place(const Vertex* vertices, int vertex_count, float translate_x, float translate_y) const;
  template <typename Each>
  static void for_each_triangle(const std::vector<Vertex>& placed, const std::uint32_t* indices, int index_count,
                                Each each);
  // Calls `shade(byte offset, w0, w1, w2)` for each pixel whose centre the
  // triangle holds, with the centre's barycentric weights.
  template <typename Shade>
  void scan(const Vertex& a, const Vertex& b, const Vertex& c, bool scissored, Shade shade) const;
  void triangle(const Vertex& a, const Vertex& b, const Vertex& c, const Image* texture);

  Image& surface() { return layers_.empty() ? target_ : layers_.back(); }

  Image target_;
  std::vector<Image> layers_;
  Colour4 clear_;
  bool scissor_on_ = false;
  struct { int x, y, width, height; } scissor_{0, 0, 0, 0};
  Matrix4 transform_ = identity_matrix();
  std::unordered_map<TextureHandle, Image> textures_;
  TextureHandle next_handle_ = 2;
};

}  // namespace uidoc
