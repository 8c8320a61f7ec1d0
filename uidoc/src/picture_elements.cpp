/*
 * Two kinds of element are drawn here as one textured rectangle over their content box. The image
 * element asks the painter for a texture by source at each paint and learns its size that way. The
 * svg element loads a parsed picture when its source changes, then rasterises it while painting
 * and keeps the texture until something it depends on changes. Parsed pictures and refused sources
 * sit in static containers shared by the svg elements, and clear_svg_cache empties both.
 */
#include "uidoc/picture_elements.h"

#include <algorithm>
#include <cmath>
#include <fstream>
#include <map>
#include <set>
#include <sstream>

#include "uidoc/factory.h"
#include "uidoc/paint.h"

namespace uidoc {
namespace {

struct ContentBox {
  float left, top, width, height;
};

// Takes borders and padding off both sides: a box 100 wide with borders of 2 and padding of 5
// leaves 86. Nothing clamps the result, so insets wider than the box give a negative size, which
// the svg painter tests for.
ContentBox content_box(const Element& e) {
  const LayoutBox& l = e.layout();
  const Box& b = e.box();
  return {b.left + l.border.left + l.padding.left, b.top + l.border.top + l.padding.top,
          b.width - l.border.left - l.border.right - l.padding.left - l.padding.right,
          b.height - l.border.top - l.border.bottom - l.padding.top - l.padding.bottom};
}

Colour4 bytes(Colour c) { return {c.red, c.green, c.blue, c.alpha}; }

// Pictures by file, failures included, so that each fault is logged once.
std::map<std::string, std::shared_ptr<const SvgPicture>>& svg_cache() {
  static std::map<std::string, std::shared_ptr<const SvgPicture>> cache;
  return cache;
}

// Sources refused as outside the assets folder, each logged once.
std::set<std::string>& refused_svg_sources() {
  static std::set<std::string> refused;
  return refused;
}

std::shared_ptr<const SvgPicture> load_svg(const std::string& source) {
  std::string path = asset_path(source);
  if (path.empty()) {
    if (refused_svg_sources().insert(source).second)
      log_message("svg source '" + source + "' is not a file under the assets folder");
    return nullptr;
  }
  // The null entry goes in before the file is read, so the failure returns below leave it in place
  // and later calls get null without reading or logging again.
  auto [it, fresh] = svg_cache().try_emplace(path);
  if (!fresh) return it->second;
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  // Streaming a buffer that yields no characters sets the fail bit, so an empty file counts as
  // unreadable too.
  if (!(in && text << in.rdbuf())) {
    log_message("cannot read svg '" + path + "'");
    return nullptr;
  }
  std::string error;
  auto picture = parse_svg(text.str(), &error);
  if (!picture) {
    log_message("svg '" + path + "' skipped: " + error);
    return nullptr;
  }
  for (const std::string& name : picture->unsupported)
    log_message("svg '" + path + "': element <" + name + "> is not drawn");
  it->second = std::make_shared<const SvgPicture>(std::move(*picture));
  return it->second;
}

void draw_texture(Painter& painter, const Element& e, TextureHandle texture) {
  ContentBox c = content_box(e);
  painter.rectangle(c.left, c.top, c.width, c.height,
                    painter.colour(e.resolved().colour(PropertyId::ImageColor)), texture);
}

}  // namespace

void clear_svg_cache() {
  // Elements keep the pictures they already hold, as ownership is shared; only the next load of a
  // source reads its file again.
  svg_cache().clear();
  refused_svg_sources().clear();
}

// Reports the size stored by the last paint that obtained a texture.
bool ImageElement::intrinsic_size(float& width, float& height) {
  width = static_cast<float>(width_);
  height = static_cast<float>(height_);
  return true;
}

void ImageElement::paint_content(Painter& painter) {
  const std::string* src = attribute("src");
  if (!src || src->empty()) return;
  TextureHandle texture;
  int w = 0, h = 0;
  if (!painter.texture(*src, texture, w, h)) return;
  // This pass still draws in the box laid out with the old size; the dirty mark lets the next
  // layout use the new one.
  if (w != width_ || h != height_) {
    width_ = w, height_ = h;
    mark_layout_dirty();
  }
  draw_texture(painter, *this, texture);
}

SvgElement::~SvgElement() {
  // The interface that made the texture may be gone by now, so the handle is queued by serial
  // instead of through a pointer.
  if (texture_ != kNoTexture) release_texture_later(render_serial_, texture_);
}

void SvgElement::on_attribute_change(const std::vector<std::string>& changed) {
  Element::on_attribute_change(changed);
  if (std::find(changed.begin(), changed.end(), "src") == changed.end()) return;
  const std::string* src = attribute("src");
  picture_ = src && !src->empty() ? load_svg(*src) : nullptr;
  mark_layout_dirty();
}

bool SvgElement::intrinsic_size(float& width, float& height) {
  width = picture_ ? picture_->width : 0;
  height = picture_ ? picture_->height : 0;
  return true;
}

void SvgElement::paint_content(Painter& painter) {
  if (!picture_) return;
  ContentBox c = content_box(*this);
  int w = static_cast<int>(std::lround(c.width)), h = static_cast<int>(std::lround(c.height));
  if (w <= 0 || h <= 0) return;
  Colour4 colour = bytes(resolved().colour(PropertyId::Color));
  RenderInterface& render = painter.render();
  // The texture depends on the interface, the pixel size, the text colour and the picture; a
  // change in one of them makes it stale.
  if (render.serial() != render_serial_ || w != texture_width_ || h != texture_height_ || colour != texture_colour_ ||
      picture_.get() != texture_picture_) {
    // A handle means something only to the interface that made it, so it is not released through a
    // different one.
    if (texture_ != kNoTexture && render.serial() == render_serial_) render.release_texture(texture_);
    texture_ = kNoTexture;
    Image image = rasterise_svg(*picture_, w, h, colour);
    if (image.pixels.empty() || !render.generate_texture(texture_, image.pixels.data(), w, h)) texture_ = kNoTexture;
    // These are recorded after a failure as well, so a picture that cannot be rasterised is not
    // tried again at each paint.
    render_serial_ = render.serial();
    texture_width_ = w, texture_height_ = h;
    texture_colour_ = colour;
    texture_picture_ = picture_.get();
  }
  if (texture_ != kNoTexture) draw_texture(painter, *this, texture_);
}

}  // namespace uidoc
