#pragma once
// Replaced elements that show pictures: `img` draws an image the render
// interface knows by name, `svg` a vector picture from the assets folder
// rasterised at the element's size. Both are tinted by `image-color`; in
// an `svg`, `currentColor` is the element's `color`.

#include <memory>

#include "uidoc/element.h"
#include "uidoc/render.h"
#include "uidoc/svg.h"

namespace uidoc {

class ImageElement : public Element {
 public:
  explicit ImageElement(std::string tag = "img") : Element(std::move(tag)) {}
  // The image's size once it has been drawn; layout runs again then.
  bool intrinsic_size(float& width, float& height) override;
  void paint_content(Painter& painter) override;

 private:
  int width_ = 0, height_ = 0;
};

class SvgElement : public Element {
 public:
  explicit SvgElement(std::string tag = "svg") : Element(std::move(tag)) {}
  // Hands the rasterised picture back to the interface that made it.
  ~SvgElement() override;
  bool intrinsic_size(float& width, float& height) override;
  void paint_content(Painter& painter) override;
  // Null when the source is missing, refused or broken.
  const SvgPicture* picture() const { return picture_.get(); }

 protected:
  void on_attribute_change(const std::vector<std::string>& changed) override;

 private:
  std::shared_ptr<const SvgPicture> picture_;
  // The last rasterisation, redone when size, colour or interface change.
  std::uint64_t render_serial_ = 0;
  TextureHandle texture_ = kNoTexture;
  int texture_width_ = 0, texture_height_ = 0;
  Colour4 texture_colour_{};
  const SvgPicture* texture_picture_ = nullptr;
};

// Forgets the pictures read so far (a changed file is then read again).
void clear_svg_cache();

}  // namespace uidoc
