#pragma once
// The triangles of a box's background and border: corners rounded by
// elliptical radii, each border side solid in its own colour, sides meeting
// on the line from the border box's corner to the padding box's corner.
// Curved edges and the joins of sides of different colours cover their
// pixels by coverage (a ramp of alpha across the edge, as wide as a pixel
// is across it), so that they look smooth on any back end; straight edges
// lie on pixel edges and stay sharp.

#include <cstdint>
#include <vector>

#include "uidoc/render.h"

namespace uidoc {

struct BoxShape {
  float left, top, right, bottom;  // the border box, on whole pixels
  float rx[4], ry[4];              // outer radii, clockwise from the top left, fitted to the box
  float border[4];                 // side widths: top, right, bottom, left
};

// The box's edges on whole pixels: an edge moves to the nearest pixel
// edge, one exactly between two to the later one (as browser engines
// round), so that boxes that meet still share every pixel out.
float snap_to_pixel(float edge);

// The padding box: inside the borders, its corners the border's inner
// curves (the outer radii less the border widths), with no border.
BoxShape padding_shape(const BoxShape& box);

// The background over the padding box into `background` and the border's
// sides into `border` (cleared first); a colour of alpha 0 draws nothing.
void box_meshes(const BoxShape& box, Colour4 background, const Colour4 sides[4], Mesh& background_mesh,
                Mesh& border_mesh);

}  // namespace uidoc
