#include "box_mesh.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <numbers>
#include <tuple>

namespace uidoc {

float snap_to_pixel(float edge) { return std::floor(edge + 0.5f); }

BoxShape padding_shape(const BoxShape& box) {
  const float* bw = box.border;  // top, right, bottom, left
  BoxShape padding{box.left + bw[3], box.top + bw[0], box.right - bw[1], box.bottom - bw[2], {}, {}, {}};
  // The outer radii less the border widths; a corner square either way is square.
  const float side_x[4] = {bw[3], bw[1], bw[1], bw[3]}, side_y[4] = {bw[0], bw[0], bw[2], bw[2]};
  for (int k = 0; k < 4; ++k) {
    padding.rx[k] = std::max(0.0f, box.rx[k] - side_x[k]);
    padding.ry[k] = std::max(0.0f, box.ry[k] - side_y[k]);
    if (padding.rx[k] <= 0 || padding.ry[k] <= 0) padding.rx[k] = padding.ry[k] = 0;
  }
  return padding;
}

namespace {

constexpr float kPi = std::numbers::pi_v<float>;
constexpr float kQuarter = kPi / 2;

struct Point {
  float x = 0, y = 0;
};
Point operator+(Point a, Point b) { return {a.x + b.x, a.y + b.y}; }
Point operator-(Point a, Point b) { return {a.x - b.x, a.y - b.y}; }
Point operator*(Point a, float s) { return {a.x * s, a.y * s}; }
float dot(Point a, Point b) { return a.x * b.x + a.y * b.y; }
float length(Point a) { return std::sqrt(dot(a, a)); }
Point unit(Point a) {
  float l = length(a);
  return l > 0 ? a * (1 / l) : Point{};
}

// Corners in clockwise order from the top left; corner k lies between side
// k - 1 and side k (sides: top, right, bottom, left). A corner's curve is
// the quarter of an ellipse with radii rx, ry about its centre, running
// from angle pi (1 + k / 2) a quarter turn on; a square corner is a point.
float corner_start(int k) { return kPi * (1.0f + k * 0.5f); }

// An angle as its cosine and sine.
struct Turn {
  float c, s;
  explicit Turn(float angle) : c(std::cos(angle)), s(std::sin(angle)) {}
  Turn& operator*=(const Turn& by) {
    float nc = c * by.c - s * by.s;
    s = s * by.c + c * by.s, c = nc;
    return *this;
  }
};

struct Corner {
  float cx, cy, rx, ry;
  int k;
  Point at(float angle) const { return at(Turn(angle)); }
  Point at(const Turn& t) const { return rx <= 0 ? Point{cx, cy} : Point{cx + t.c * rx, cy + t.s * ry}; }
  // The outward normal; at a square corner the diagonal between its sides'.
  Point normal(const Turn& t) const {
    static constexpr float kHalf = std::numbers::sqrt2_v<float> / 2;
    static constexpr Point kDiagonals[4] = {{-kHalf, -kHalf}, {kHalf, -kHalf}, {kHalf, kHalf}, {-kHalf, kHalf}};
    if (rx <= 0) return kDiagonals[k];
    return unit({t.c * ry, t.s * rx});
  }
  // The direction the outline runs in (clockwise) as it reaches side
  // `side` there: along the curve, or along the side from a square corner.
  Point along(const Turn& t, int side) const {
    static constexpr Point kSides[4] = {{1, 0}, {0, 1}, {-1, 0}, {0, -1}};
    if (rx <= 0) return kSides[side];
    Point n = normal(t);
    return {-n.y, n.x};
  }
};
using Corners = std::array<Corner, 4>;

Corners corners_of(float x, float y, float w, float h, const float rx[4], const float ry[4]) {
  return {{{x + rx[0], y + ry[0], rx[0], ry[0], 0},
           {x + w - rx[1], y + ry[1], rx[1], ry[1], 1},
           {x + w - rx[2], y + h - ry[2], rx[2], ry[2], 2},
           {x + rx[3], y + h - ry[3], rx[3], ry[3], 3}}};
}

// Where the ray from `from` towards `through` first meets the corner
// curve, as an angle of the curve's quarter; the quarter's far end when it
// misses (a side of width 0 leaves the whole corner to the other side).
float split_angle(const Corner& c, Point from, Point through) {
  float start = corner_start(c.k), end = start + kQuarter;
  if (c.rx <= 0 || c.ry <= 0) return start;
  Point d = through - from;
  if (d.x == 0 && d.y == 0) return (start + end) / 2;
  // (from + t d - c) scaled by the radii lies on the unit circle.
  float ox = (from.x - c.cx) / c.rx, oy = (from.y - c.cy) / c.ry;
  float ux = d.x / c.rx, uy = d.y / c.ry;
  float qa = ux * ux + uy * uy, qb = 2 * (ox * ux + oy * uy), qc = ox * ox + oy * oy - 1;
  float disc = qb * qb - 4 * qa * qc;
  float t = disc <= 0 ? -qb / (2 * qa) : (-qb - std::sqrt(disc)) / (2 * qa);
  float angle = std::atan2(oy + t * uy, ox + t * ux);
  // Into the quarter's range.
  while (angle < start - 1e-4f) angle += 2 * kPi;
  while (angle > end + 1e-4f) angle -= 2 * kPi;
  return std::clamp(angle, start, end);
}

// How far a pixel reaches across an edge of unit normal `n`, along `n`:
// half a pixel across an edge along an axis, 0.71 across a diagonal one.
// A ramp of alpha from that far inside the edge to that far outside it
// gives each pixel centre about the share of its pixel the shape covers.
Point reach(Point n) { return n * (0.5f * (std::abs(n.x) + std::abs(n.y))); }

// A step across one side: a point of the outer curve and the matching one
// of the inner curve, with the coverage ramp's reach outward at each.
struct Section {
  Point outer, inner, out_reach, in_reach;
  Point out_along, in_along;  // the directions the two edges run in
  int corner;                 // the corner the section lies at
  float alpha = 1;            // of the side's colour: 0 at the faded end of a join's ramp
};

Section section(const Corner& outer, const Turn& outer_turn, const Corner& inner, const Turn& inner_turn, int side) {
  return {outer.at(outer_turn),
          inner.at(inner_turn),
          reach(outer.normal(outer_turn)),
          reach(inner.normal(inner_turn)),
          outer.along(outer_turn, side),
          inner.along(inner_turn, side),
          outer.k};
}

// Each side's outward direction: top, right, bottom, left.
constexpr Point kOutward[4] = {{0, -1}, {1, 0}, {0, 1}, {-1, 0}};

// Slides a section's two points along their edges until the line between
// them has moved by `by` (a vector across it): the edges' ramps stay where
// they are.
void slide(Section& s, Point by) {
  auto move = [&](Point& p, Point along) {
    float across = dot(along, by), needed = dot(by, by);
    float least = 0.2f * std::sqrt(needed);  // an edge nearly along the line moves five times `by` at most
    if (std::abs(across) < least) across = across < 0 ? -least : least;
    p = p + along * (needed / across);
  };
  move(s.outer, s.out_along);
  move(s.inner, s.in_along);
  // The ramps then lie along that line, each reaching as far across its
  // own edge as before: the section's rows run parallel to the join.
  Point line = unit(s.outer - s.inner);
  auto along_line = [&](Point reach, Point along) {
    Point normal{along.y, -along.x};
    return line * (dot(reach, normal) / std::max(dot(line, normal), 1.0f / 3));
  };
  s.out_reach = along_line(s.out_reach, s.out_along);
  s.in_reach = along_line(s.in_reach, s.in_along);
}

Vertex vertex(Point p, Colour4 c, float alpha) {
  auto a = static_cast<std::uint8_t>(std::lround(c[3] * std::clamp(alpha, 0.0f, 1.0f)));
  return {p.x, p.y, {c[0], c[1], c[2], a}, 0, 0};
}

// Quads between consecutive rows of `rows` vertices each, from `base` on.
void strip(std::uint32_t base, std::size_t sections, std::uint32_t rows, std::vector<std::uint32_t>& idx) {
  for (std::uint32_t s = 0; s + 1 < sections; ++s)
    for (std::uint32_t r = 0; r + 1 < rows; ++r) {
      std::uint32_t a = base + s * rows + r, b = a + rows;
      idx.insert(idx.end(), {a, b, b + 1, a, b + 1, a + 1});
    }
}

// The four rows of a smooth section, inside out: the inner ramp from
// nothing to full, the outer ramp from full to nothing. A border thinner
// than the two ramps never covers a whole pixel: they meet in a peak that
// keeps the share of the pixels it covers (the rows do not cross, which
// would paint a translucent border twice there).
void smooth_rows(const Section& s, Colour4 c, std::vector<Vertex>& out) {
  float ramps = length(s.out_reach) + length(s.in_reach);
  float width = std::max(0.0f, dot(s.outer - s.inner, unit(s.out_reach)));
  Point in_full = s.inner + s.in_reach, out_full = s.outer - s.out_reach;
  float cover = s.alpha;
  if (width < ramps) {
    in_full = out_full = (in_full + out_full) * 0.5f;
    cover *= 2 * width / (width + ramps);
  }
  out.push_back(vertex(s.inner - s.in_reach, c, 0));
  out.push_back(vertex(in_full, c, cover));
  out.push_back(vertex(out_full, c, cover));
  out.push_back(vertex(s.outer + s.out_reach, c, 0));
}

// Cuts the mesh's triangles to the rectangle (on whole pixels): the ramps
// of curves and joins reach past the box's edges, and nothing of a box may
// be painted outside it. A triangle within half a pixel of the rectangle
// holds no pixel centre outside it (the ramps of straight edges end there,
// at no alpha) and stays as it is; the others become the fan of what the
// rectangle keeps of them, their vertices' colours and texture coordinates
// taken along the cut edges.
void clip_to_rectangle(Mesh& mesh, float left, float top, float right, float bottom) {
  auto inside = [&](const Vertex& v) {
    return v.x >= left - 0.5f && v.x <= right + 0.5f && v.y >= top - 0.5f && v.y <= bottom + 0.5f;
  };
  if (std::all_of(mesh.vertices.begin(), mesh.vertices.end(), inside)) return;
  auto& v = mesh.vertices;
  std::vector<std::uint32_t> kept;
  kept.reserve(mesh.indices.size());
  std::vector<Vertex> polygon, cut;
  auto between = [](const Vertex& a, const Vertex& b, float t) {
    Vertex out{a.x + (b.x - a.x) * t, a.y + (b.y - a.y) * t, {}, a.u + (b.u - a.u) * t, a.v + (b.v - a.v) * t};
    for (int k = 0; k < 4; ++k) out.colour[k] = static_cast<std::uint8_t>(std::lround(a.colour[k] + (b.colour[k] - a.colour[k]) * t));
    return out;
  };
  // Signed distances inside each of the four edges: x - left, right - x, ...
  auto distance = [&](const Vertex& p, int edge) {
    switch (edge) {
      case 0: return p.x - left;
      case 1: return right - p.x;
      case 2: return p.y - top;
      default: return bottom - p.y;
    }
  };
  for (std::size_t t = 0; t + 2 < mesh.indices.size(); t += 3) {
    const std::uint32_t* tri = &mesh.indices[t];
    if (inside(v[tri[0]]) && inside(v[tri[1]]) && inside(v[tri[2]])) {
      kept.insert(kept.end(), tri, tri + 3);
      continue;
    }
    polygon = {v[tri[0]], v[tri[1]], v[tri[2]]};
    for (int edge = 0; edge < 4 && !polygon.empty(); ++edge) {
      cut.clear();
      for (std::size_t i = 0; i < polygon.size(); ++i) {
        const Vertex& a = polygon[i];
        const Vertex& b = polygon[(i + 1) % polygon.size()];
        float da = distance(a, edge), db = distance(b, edge);
        if (da >= 0) cut.push_back(a);
        if ((da < 0) != (db < 0)) cut.push_back(between(a, b, da / (da - db)));
      }
      polygon.swap(cut);
    }
    if (polygon.size() < 3) continue;
    auto base = static_cast<std::uint32_t>(v.size());
    v.insert(v.end(), polygon.begin(), polygon.end());
    for (std::uint32_t i = 1; i + 1 < polygon.size(); ++i) kept.insert(kept.end(), {base, base + i, base + i + 1});
  }
  mesh.indices.swap(kept);
}

}  // namespace

void box_meshes(const BoxShape& box, Colour4 background, const Colour4 sides[4], Mesh& background_mesh,
                Mesh& border_mesh) {
  background_mesh.vertices.clear(), background_mesh.indices.clear();
  border_mesh.vertices.clear(), border_mesh.indices.clear();
  float w = box.right - box.left, h = box.bottom - box.top;
  const float* bw = box.border;  // top, right, bottom, left
  auto drawn = [&](int side) { return bw[side] > 0 && sides[side][3] > 0; };
  if (w <= 0 || h <= 0 || (background[3] == 0 && !drawn(0) && !drawn(1) && !drawn(2) && !drawn(3))) return;
  const BoxShape padding = padding_shape(box);
  const float* irx = padding.rx;
  const float* iry = padding.ry;
  int segments[4];
  bool rounded = false;
  for (int k = 0; k < 4; ++k) {
    // Chords within a tenth of a pixel of the curve.
    float r = std::max(box.rx[k], box.ry[k]);
    segments[k] = r > 0 ? std::clamp(static_cast<int>(std::ceil(1.8f * std::sqrt(r))), 2, 32) : 0;
    rounded = rounded || r > 0;
  }
  float iw = std::max(0.0f, w - bw[1] - bw[3]), ih = std::max(0.0f, h - bw[0] - bw[2]);
  Corners outer = corners_of(box.left, box.top, w, h, box.rx, box.ry);
  Corners inner = corners_of(box.left + bw[3], box.top + bw[0], iw, ih, irx, iry);
  const Point box_corner[4] = {
      {box.left, box.top}, {box.right, box.top}, {box.right, box.bottom}, {box.left, box.bottom}};
  const Point pad_corner[4] = {{box.left + bw[3], box.top + bw[0]},
                               {box.right - bw[1], box.top + bw[0]},
                               {box.right - bw[1], box.bottom - bw[2]},
                               {box.left + bw[3], box.bottom - bw[2]}};
  float split_outer[4], split_inner[4];
  for (int k = 0; k < 4; ++k) {
    split_outer[k] = split_angle(outer[k], box_corner[k], pad_corner[k]);
    split_inner[k] = split_angle(inner[k], box_corner[k], pad_corner[k]);
  }

  // Where two sides of different colours meet, the one drawn first reaches
  // a ramp's width past the join and the other fades in over it; a side
  // whose neighbour draws nothing fades out at the join alone.
  struct Join {
    Point reach;  // across the join, towards side k
    int extends = -1, fades = -1;
  } joins[4];
  bool smooth = rounded;
  for (int k = 0; k < 4; ++k) {
    int before = (k + 3) % 4;
    if (bw[before] <= 0 || bw[k] <= 0 || (!drawn(before) && !drawn(k))) continue;
    Point along = outer[k].at(split_outer[k]) - inner[k].at(split_inner[k]);
    joins[k].reach = reach(unit({-along.y, along.x}));
    if (drawn(before) && drawn(k)) {
      if (sides[before] == sides[k]) continue;
      int first = k == 0 ? k : before;  // sides draw from the top on
      joins[k].extends = first;
      joins[k].fades = first == k ? before : k;
    } else {
      joins[k].fades = drawn(k) ? k : before;
    }
    smooth = true;
  }

  // Each side from corner `side` (after its split) to corner `side + 1`
  // (up to its split), the corner curves in steps. Kept from box to box
  // for their storage.
  thread_local std::array<std::vector<Section>, 4> pieces;
  for (int side = 0; side < 4; ++side) {
    int k0 = side, k1 = (side + 1) % 4;
    auto steps = [&](int k, float from, float to) {
      return segments[k] ? std::max(1, static_cast<int>(std::lround(segments[k] * (to - from) / kQuarter))) : 0;
    };
    float e0 = corner_start(k0) + kQuarter, s1 = corner_start(k1);
    int n0 = std::max(steps(k0, split_outer[k0], e0), steps(k0, split_inner[k0], e0));
    int n1 = std::max(steps(k1, s1, split_outer[k1]), steps(k1, s1, split_inner[k1]));
    auto& piece = pieces[side];
    piece.clear();
    // Equal steps of each curve's angle, turned on from the one before.
    // The last step lands on its angle exactly: the next side starts from
    // the same point worked out the same way, so the triangles that meet
    // there share their edges to the bit and cover each pixel once.
    auto add = [&](int k, float outer_from, float outer_to, float inner_from, float inner_to, int n) {
      Turn o(outer_from), i(inner_from);
      Turn o_step(n ? (outer_to - outer_from) / n : 0), i_step(n ? (inner_to - inner_from) / n : 0);
      for (int j = 0; j < n; ++j, o *= o_step, i *= i_step) piece.push_back(section(outer[k], o, inner[k], i, side));
      piece.push_back(section(outer[k], Turn(outer_to), inner[k], Turn(inner_to), side));
    };
    add(k0, split_outer[k0], e0, split_inner[k0], e0, n0);
    add(k1, s1, split_outer[k1], s1, split_inner[k1], n1);
    // At a square corner whose other side has no width the side does not
    // turn: it ends at the box's edge, which lies on pixel edges. Its end
    // keeps the side's own ramps; a mitre's diagonal ones would put the
    // ends of its rows half a pixel off that edge, shading a thin side
    // along its whole length and leaving a pixel of a thicker one bare.
    for (auto [k, other, end] : {std::tuple{k0, (side + 3) % 4, &piece.front()}, std::tuple{k1, k1, &piece.back()}}) {
      if (segments[k] == 0 && bw[other] <= 0) end->out_reach = end->in_reach = reach(kOutward[side]);
    }
  }

  if (background[3] > 0) {
    // Under a drawn side the background reaches to the far end of the
    // side's inner ramp, which then covers it by coverage: the two never
    // leave a seam of what lies below. Elsewhere its own edge ramps.
    auto& v = background_mesh.vertices;
    auto& idx = background_mesh.indices;
    auto under = [&](int side) { return drawn(side) && bw[side] >= 1; };
    // The full part's outline is a fan from its first point, so it must
    // not fold: where the padding box's corner is square, the sections of
    // both sides meeting there take one point, each side's edge half a
    // pixel in (or out, under a drawn side). The sides' own ramps there,
    // which thin borders keep, would step the outline out and back.
    auto square_corner = [&](int k) {
      const int before = (k + 3) % 4;
      return pad_corner[k] + kOutward[before] * (under(before) ? 0.5f : -0.5f) +
             kOutward[k] * (under(k) ? 0.5f : -0.5f);
    };
    Point last{NAN, NAN};
    for (int side = 0; side < 4; ++side) {
      bool under_side = under(side);
      for (const Section& s : pieces[side]) {
        if (!smooth) {
          if (s.inner.x == last.x && s.inner.y == last.y) continue;
          last = s.inner;
          v.push_back(vertex(s.inner, background, 1));
          continue;
        }
        Point full = irx[s.corner] <= 0 ? square_corner(s.corner)
                     : under_side       ? s.inner + s.in_reach
                                        : s.inner - s.in_reach;
        v.push_back(vertex(full, background, 1));
        v.push_back(under_side ? vertex(full, background, 1) : vertex(s.inner + s.in_reach, background, 0));
      }
    }
    std::uint32_t rows = smooth ? 2 : 1, n = static_cast<std::uint32_t>(v.size()) / rows;
    if (!smooth && n > 1 && v.front().x == v.back().x && v.front().y == v.back().y) v.pop_back(), --n;
    for (std::uint32_t i = 1; i + 1 < n; ++i) idx.insert(idx.end(), {0, i * rows, (i + 1) * rows});
    if (smooth) {
      strip(0, n, rows, idx);
      idx.insert(idx.end(), {(n - 1) * rows, 0, 1, (n - 1) * rows, 1, (n - 1) * rows + 1});
    }
  }

  for (int side = 0; side < 4; ++side) {
    if (!drawn(side)) continue;
    auto& piece = pieces[side];
    if (smooth) {
      // Side `side` starts at corner `side`, where it lies towards the
      // join's reach, and ends at the next, where it lies away from it.
      for (bool at_start : {true, false}) {
        const Join& j = joins[at_start ? side : (side + 1) % 4];
        Point other_way = j.reach * (at_start ? -1.0f : 1.0f);
        Section& end = at_start ? piece.front() : piece.back();
        if (j.extends == side) {
          slide(end, other_way);
        } else if (j.fades == side) {
          Section faded = end;
          slide(faded, other_way);
          faded.alpha = 0;
          slide(end, other_way * -1.0f);
          piece.insert(at_start ? piece.begin() : piece.end(), faded);
        }
      }
    }
    auto base = static_cast<std::uint32_t>(border_mesh.vertices.size());
    for (const Section& s : piece) {
      if (smooth) {
        smooth_rows(s, sides[side], border_mesh.vertices);
      } else {
        border_mesh.vertices.push_back(vertex(s.inner, sides[side], 1));
        border_mesh.vertices.push_back(vertex(s.outer, sides[side], 1));
      }
    }
    strip(base, piece.size(), smooth ? 4 : 2, border_mesh.indices);
  }
  if (smooth)
    for (Mesh* mesh : {&background_mesh, &border_mesh}) clip_to_rectangle(*mesh, box.left, box.top, box.right, box.bottom);
}

}  // namespace uidoc
