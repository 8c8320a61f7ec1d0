#pragma once
// Vector pictures: the subset of SVG the program's icons use (paths and
// the basic shapes, fill, stroke, opacities, `currentColor`, transforms on
// any element), read with a small XML reader and rasterised with FreeType
// outlines at whatever pixel size the picture is shown.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "uidoc/render.h"
#include "uidoc/software_renderer.h"

namespace uidoc {

struct SvgPaint {
  enum Kind : std::uint8_t { None, Solid, Current } kind = None;
  Colour4 colour{0, 0, 0, 255};
};

// One segment of an outline in picture coordinates (transforms applied).
struct SvgSegment {
  enum Type : std::uint8_t { Move, Line, Quad, Cubic, Close } type;
  float p[6];  // end point last: Line x y; Quad cx cy x y; Cubic c1 c2 end
};

struct SvgShape {
  std::vector<SvgSegment> path;
  SvgPaint fill, stroke;
  float fill_opacity = 1, stroke_opacity = 1;
  float stroke_width = 1;  // in picture units
  // The shape of the pen: a stroke under a transform that stretches one
  // way more than another is drawn at `stroke_width` in a space this
  // matrix (x' = m0 x + m2 y, y' = m1 x + m3 y; determinant +-1) then
  // stretches. The identity otherwise.
  float pen[4] = {1, 0, 0, 1};
  // The innermost faded group the shape is drawn in (-1: none).
  int group = -1;
  bool even_odd = false;
  int line_cap = 0;   // butt, round, square
  int line_join = 0;  // miter, round, bevel
};

// Elements with an opacity below 1 whose content is composited as one: a
// group with more than one shape in it, or a shape both filled and stroked.
struct SvgGroup {
  int parent = -1;  // the group around it
  float opacity = 1;
  int shapes = 0;   // in it, at any depth
};

struct SvgPicture {
  float view_x = 0, view_y = 0, view_width = 0, view_height = 0;  // the viewBox
  float width = 0, height = 0;                                    // the natural size in pixels
  std::vector<SvgShape> shapes;
  std::vector<SvgGroup> groups;  // a group comes before the groups inside it
  // Names of elements the picture uses that are not drawn, each once.
  std::vector<std::string> unsupported;
};

// Nothing (with `error` set) when the text is not well-formed XML or has
// no <svg> root; elements and attributes outside the subset are skipped.
std::optional<SvgPicture> parse_svg(std::string_view text, std::string* error = nullptr);

// The picture scaled into width x height pixels (its view box kept in
// proportion and centred), with `currentColor` as `current`.
Image rasterise_svg(const SvgPicture& picture, int width, int height, Colour4 current);

// Icons and other pictures are files under the assets folder; sources are
// relative to it, and names that would leave it are refused.
void set_assets_directory(std::string directory);
// The file a source names, or empty when it is absolute or climbs out.
std::string asset_path(std::string_view source);

}  // namespace uidoc
