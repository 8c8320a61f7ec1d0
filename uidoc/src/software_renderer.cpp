/*
 * Rasterises coloured and textured triangles into RGBA images on the CPU, with helpers to read,
 * write and compare such images. Vertices are placed by translation and transform, grouped into
 * triangles by index, and scanned for covered pixels, each of which goes to a callback that blends
 * it. Drawing goes to the current surface; a pushed layer gathers pixels until pop_layer blends it
 * over what lies below, optionally through a mask. Vertex and texture colours are straight, while
 * layers hold premultiplied ones.
 */
#include "uidoc/software_renderer.h"

#include <stb/stb_image.h>
#include <stb/stb_image_write.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>

namespace uidoc {

Image read_image(const std::string& path, std::string* error) {
  Image image;
  int channels = 0;
  // The last argument asks for four channels whatever the file has, so the count it reports is not
  // used. On failure the image returned has no pixels, which is what callers test.
  stbi_uc* data = stbi_load(path.c_str(), &image.width, &image.height, &channels, 4);
  if (!data) {
    if (error) *error = path + ": " + (stbi_failure_reason() ? stbi_failure_reason() : "cannot be read");
    return {};
  }
  image.pixels.assign(data, data + static_cast<std::size_t>(image.width) * image.height * 4);
  stbi_image_free(data);
  return image;
}

bool write_png(const Image& image, const std::string& path) {
  // The picture is written beside its destination and renamed into place, so a failed write leaves
  // an earlier file at the path as it was. The temporary is removed after either failure.
  std::string temporary = path + ".tmp";
  if (stbi_write_png(temporary.c_str(), image.width, image.height, 4, image.pixels.data(), image.width * 4) &&
      std::rename(temporary.c_str(), path.c_str()) == 0)
    return true;
  std::remove(temporary.c_str());
  return false;
}

// Returns -1 for images of different shape, which keeps that case apart from 0 for identical ones.
// Bytes are widened to int before subtracting, so 10 against 250 gives 240 without wrapping.
int max_channel_difference(const Image& a, const Image& b) {
  if (a.width != b.width || a.height != b.height || a.pixels.size() != b.pixels.size()) return -1;
  int worst = 0;
  for (std::size_t i = 0; i < a.pixels.size(); ++i) worst = std::max(worst, std::abs(a.pixels[i] - b.pixels[i]));
  return worst;
}

SoftwareRenderer::SoftwareRenderer(int width, int height, Colour4 clear) : clear_(clear) {
  target_.width = width;
  target_.height = height;
  target_.pixels.resize(static_cast<std::size_t>(width) * height * 4);
  // The constructor's parameter hides the method of the same name, hence the explicit this.
  this->clear();
}

void SoftwareRenderer::push_layer() {
  // A layer starts fully transparent and has the target's size, so one byte offset names the same
  // pixel in both.
  layers_.push_back({target_.width, target_.height, std::vector<std::uint8_t>(target_.pixels.size(), 0)});
}

void SoftwareRenderer::pop_layer(float opacity, const Mesh* mask) {
  if (layers_.empty()) return;
  // The layer is taken off the stack before surface() is asked for, so the destination is what
  // lies beneath it.
  Image layer = std::move(layers_.back());
  layers_.pop_back();
  float o = std::clamp(opacity, 0.0f, 1.0f);
  Image& dst_image = surface();
  // The layer's premultiplied pixel at `i` over what lies below, times `by`.
  auto composite = [&](std::size_t i, float by) {
    const std::uint8_t* src = &layer.pixels[i];
    if (src[3] == 0 || by <= 0) return;
    std::uint8_t* dst = &dst_image.pixels[i];
    float a = src[3] / 255.0f * by;
    // The source is already multiplied by its alpha, so it is scaled only by the opacity. A layer
    // pixel of red 128 and alpha 128 over opaque white gives red 128 + 127 = 255 and green 127.
    for (int k = 0; k < 4; ++k)
      dst[k] = static_cast<std::uint8_t>(
          std::lround(std::clamp(src[k] / 255.0f * by + dst[k] / 255.0f * (1 - a), 0.0f, 1.0f) * 255));
  };
  if (!mask) {
    for (std::size_t i = 0; i < layer.pixels.size(); i += 4) composite(i, o);
    return;
  }
  // The mask goes through the transform in force at the time of the pop, with no translation of
  // its own.
  std::vector<Vertex> placed = place(mask->vertices.data(), static_cast<int>(mask->vertices.size()), 0, 0);
  for_each_triangle(placed, mask->indices.data(), static_cast<int>(mask->indices.size()),
                    [&](const Vertex& a, const Vertex& b, const Vertex& c) {
                      // The scissor is not applied here, since drawing into the layer already went
                      // through it. Only the mask's interpolated alpha counts; its colour is
                      // ignored.
                      scan(a, b, c, false, [&](std::size_t i, float w0, float w1, float w2) {
                        composite(i, o * (a.colour[3] * w0 + b.colour[3] * w1 + c.colour[3] * w2) / 255.0f);
                      });
                    });
}

void SoftwareRenderer::clear() {
  // Layers still pushed are discarded, so drawing starts again on the target.
  layers_.clear();
  for (std::size_t i = 0; i < target_.pixels.size(); i += 4) std::copy(clear_.begin(), clear_.end(), &target_.pixels[i]);
}

// The handle and the size are written only on success.
bool SoftwareRenderer::load_texture(TextureHandle& handle, int& width, int& height, const std::string& source) {
  Image image = read_image(source);
  if (image.pixels.empty()) return false;
  width = image.width;
  height = image.height;
  handle = next_handle_++;
  textures_[handle] = std::move(image);
  return true;
}

bool SoftwareRenderer::generate_texture(TextureHandle& handle, const std::uint8_t* pixels, int width, int height) {
  // An empty size succeeds with no texture stored. Other pixels are copied, so the caller's buffer
  // need not outlive the call.
  if (width <= 0 || height <= 0) {
    handle = kNoTexture;
    return true;
  }
  Image image{width, height, {pixels, pixels + static_cast<std::size_t>(width) * height * 4}};
  handle = next_handle_++;
  textures_[handle] = std::move(image);
  return true;
}

std::vector<Vertex> SoftwareRenderer::place(const Vertex* vertices, int vertex_count, float translate_x,
                                            float translate_y) const {
  std::vector<Vertex> placed(vertices, vertices + vertex_count);
  for (auto& v : placed) {
    float x = v.x + translate_x, y = v.y + translate_y;
    const auto& m = transform_;
    // Vertices lie in the plane z = 0, so the third column of the matrix plays no part. Dividing
    // by w gives perspective, and a w of zero is replaced by 1 to avoid dividing by it.
    float w = m[3] * x + m[7] * y + m[15];
    if (w == 0) w = 1;
    v.x = (m[0] * x + m[4] * y + m[12]) / w;
    v.y = (m[1] * x + m[5] * y + m[13]) / w;
  }
  return placed;
}

template <typename Each>
void SoftwareRenderer::for_each_triangle(const std::vector<Vertex>& placed, const std::uint32_t* indices,
                                         int index_count, Each each) {
  // Leftover indices that do not make up a full triangle are ignored: seven indices give two
  // triangles. A bad index drops only its own triangle.
  for (int i = 0; i + 2 < index_count; i += 3) {
    auto ia = indices[i], ib = indices[i + 1], ic = indices[i + 2];
    if (ia >= placed.size() || ib >= placed.size() || ic >= placed.size()) continue;
    each(placed[ia], placed[ib], placed[ic]);
  }
}

void SoftwareRenderer::draw_geometry(const Vertex* vertices, int vertex_count, const std::uint32_t* indices,
                                     int index_count, TextureHandle texture, float translate_x, float translate_y) {
  const Image* tex = nullptr;
  if (texture != kNoTexture) {
    auto it = textures_.find(texture);
    if (it == textures_.end()) return;  // a released or unknown texture draws nothing
    tex = &it->second;
  }
  std::vector<Vertex> placed = place(vertices, vertex_count, translate_x, translate_y);
  for_each_triangle(placed, indices, index_count,
                    [&](const Vertex& a, const Vertex& b, const Vertex& c) { triangle(a, b, c, tex); });
}

namespace {

// Bilinear sample with clamped edges, as the contract's linear sampler.
void sample(const Image& t, float u, float v, float out[4]) {
  // Texel centres lie at half positions. In a texture two texels wide, u = 0.25 gives x = 0,
  // exactly the first texel, and u = 0.5 gives x = 0.5, an even mix of both.
  float x = u * t.width - 0.5f, y = v * t.height - 0.5f;
  // Floor is needed because x can be negative near the edge, where a plain cast would round
  // towards zero and make the fraction negative.
  int x0 = static_cast<int>(std::floor(x)), y0 = static_cast<int>(std::floor(y));
  float fx = x - x0, fy = y - y0;
  auto px = [&](int xi, int yi) {
    return t.at(std::clamp(xi, 0, t.width - 1), std::clamp(yi, 0, t.height - 1));
  };
  const std::uint8_t *a = px(x0, y0), *b = px(x0 + 1, y0), *c = px(x0, y0 + 1), *d = px(x0 + 1, y0 + 1);
  for (int k = 0; k < 4; ++k)
    out[k] = ((a[k] * (1 - fx) + b[k] * fx) * (1 - fy) + (c[k] * (1 - fx) + d[k] * fx) * fy) / 255.0f;
}

}  // namespace

template <typename Shade>
void SoftwareRenderer::scan(const Vertex& a, const Vertex& b, const Vertex& c, bool scissored, Shade shade) const {
  // Twice the signed area, whose sign tells the winding; both windings are drawn. Zero or
  // non-finite values are left out, as the weights below divide by it.
  float area = (b.x - a.x) * (c.y - a.y) - (b.y - a.y) * (c.x - a.x);
  if (area == 0 || !std::isfinite(area)) return;
  int min_x = 0, min_y = 0, max_x = target_.width, max_y = target_.height;
  if (scissored && scissor_on_) {
    min_x = std::max(min_x, scissor_.x);
    min_y = std::max(min_y, scissor_.y);
    max_x = std::min(max_x, scissor_.x + scissor_.width);
    max_y = std::min(max_y, scissor_.y + scissor_.height);
  }
  // The loop covers only the triangle's bounding box within the limits, with the upper ends
  // exclusive: x from 1.2 to 3.5 visits pixels 1 to 3.
  min_x = std::max(min_x, static_cast<int>(std::floor(std::min({a.x, b.x, c.x}))));
  min_y = std::max(min_y, static_cast<int>(std::floor(std::min({a.y, b.y, c.y}))));
  max_x = std::min(max_x, static_cast<int>(std::ceil(std::max({a.x, b.x, c.x}))));
  max_y = std::min(max_y, static_cast<int>(std::ceil(std::max({a.y, b.y, c.y}))));
  // Top-left rule, so that triangles sharing an edge cover each pixel once.
  // Both work an edge out from its ends in one order, and one negates it:
  // the two values are then exact opposites, and a pixel centre on the
  // edge (or a rounding error from it) falls to just one of them.
  auto edge = [](const Vertex& p, const Vertex& q, float x, float y) {
    bool swap = q.y < p.y || (q.y == p.y && q.x < p.x);
    const Vertex& s = swap ? q : p;
    const Vertex& t = swap ? p : q;
    float e = (t.x - s.x) * (y - s.y) - (t.y - s.y) * (x - s.x);
    return swap ? -e : e;
  };
  auto top_left = [&](const Vertex& p, const Vertex& q) {
    float dx = q.x - p.x, dy = q.y - p.y;
    // For (0,0), (4,0), (0,4) the area is 16. The top edge and the left edge own the pixel centres
    // on them, and the slanted edge leaves its own to the neighbouring triangle. The opposite
    // winding flips the signs.
    return area > 0 ? (dy < 0 || (dy == 0 && dx > 0)) : (dy > 0 || (dy == 0 && dx < 0));
  };
  bool tl0 = top_left(b, c), tl1 = top_left(c, a), tl2 = top_left(a, b);
  auto inside = [&](float e, bool tl) { return area > 0 ? (e > 0 || (e == 0 && tl)) : (e < 0 || (e == 0 && tl)); };
  for (int y = min_y; y < max_y; ++y)
    for (int x = min_x; x < max_x; ++x) {
      float px = x + 0.5f, py = y + 0.5f;
      float w0 = edge(b, c, px, py), w1 = edge(c, a, px, py), w2 = edge(a, b, px, py);
      if (!inside(w0, tl0) || !inside(w1, tl1) || !inside(w2, tl2)) continue;
      // Dividing by the signed area makes the weights positive for either winding, and they add up
      // to 1 but for rounding. The first argument is a byte offset: x = 3, y = 2 in a target 10
      // wide gives 92.
      shade((static_cast<std::size_t>(y) * target_.width + x) * 4, w0 / area, w1 / area, w2 / area);
    }
}

void SoftwareRenderer::triangle(const Vertex& a, const Vertex& b, const Vertex& c, const Image* texture) {
  Image& out = surface();
  scan(a, b, c, true, [&](std::size_t i, float w0, float w1, float w2) {
    float src[4];
    for (int k = 0; k < 4; ++k) src[k] = (a.colour[k] * w0 + b.colour[k] * w1 + c.colour[k] * w2) / 255.0f;
    if (texture) {
      float t[4];
      sample(*texture, a.u * w0 + b.u * w1 + c.u * w2, a.v * w0 + b.v * w1 + c.v * w2, t);
      // The texture multiplies the vertex colour channel by channel, alpha included, so opaque
      // white vertices show it unchanged.
      for (int k = 0; k < 4; ++k) src[k] *= t[k];
    }
    std::uint8_t* dst = &out.pixels[i];
    float alpha = std::clamp(src[3], 0.0f, 1.0f);
    // Colour is multiplied by alpha here, which is what makes the contents of a transparent layer
    // premultiplied.
    for (int k = 0; k < 3; ++k)
      dst[k] = static_cast<std::uint8_t>(std::lround(std::clamp(src[k] * alpha + dst[k] / 255.0f * (1 - alpha), 0.0f, 1.0f) * 255));
    // Alpha has its own formula so that it is not multiplied by itself: 0.5 over an empty pixel
    // stores 128, where the colour formula would give 64.
    dst[3] = static_cast<std::uint8_t>(std::lround(std::clamp(alpha + dst[3] / 255.0f * (1 - alpha), 0.0f, 1.0f) * 255));
  });
}

}  // namespace uidoc
