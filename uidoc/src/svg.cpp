/*
 * Turns SVG text into a flat list of shapes and paints that list into an RGBA image with FreeType.
 * SvgReader keeps a stack of inherited styles while the XML is read and sends each shape through
 * PathBuilder, so stored paths already have their transforms applied. The rasteriser fits the view
 * box into the requested size, converts paths to FreeType outlines, renders fill and stroke
 * coverage into a mask and composites it, using a layer for each open faded group. Shapes and
 * groups name their parent group by index into one list. The asset path functions at the end stand
 * apart from this.
 */
#include "uidoc/svg.h"

#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_OUTLINE_H
#include FT_STROKER_H

#include <algorithm>
#include <array>
#include <cctype>
#include <charconv>
#include <cmath>
#include <numbers>

#include "text_util.h"
#include "xml_reader.h"

namespace uidoc {
namespace {

using detail::trim;

// x' = a x + c y + e, y' = b x + d y + f
using Affine = std::array<float, 6>;
constexpr Affine kIdentity{1, 0, 0, 1, 0, 0};

// A point goes through n first and then m. With m a shift by 10 and n a scale by 2, x = 3 becomes
// 6 and then 16.
Affine compose(const Affine& m, const Affine& n) {  // m after n
  return {m[0] * n[0] + m[2] * n[1], m[1] * n[0] + m[3] * n[1], m[0] * n[2] + m[2] * n[3],
          m[1] * n[2] + m[3] * n[3], m[0] * n[4] + m[2] * n[5] + m[4], m[1] * n[4] + m[3] * n[5] + m[5]};
}

// Reads numbers separated by white space and commas; stops at anything else.
class NumberReader {
 public:
  explicit NumberReader(std::string_view s) : s_(s) {}
  void skip_separators() {
    while (i_ < s_.size() && (std::isspace(static_cast<unsigned char>(s_[i_])) || s_[i_] == ',')) ++i_;
  }
  // On failure out keeps its value, and only separators have been consumed, so the caller can look
  // at the offending character.
  bool number(float& out) {
    skip_separators();
    if (i_ >= s_.size()) return false;
    const char* b = s_.data() + i_;
    const char* e = s_.data() + s_.size();
    // std::from_chars doesn't accept a leading plus sign, which SVG numbers may have.
    if (*b == '+') ++b;
    double v = 0;
    auto r = std::from_chars(b, e, v);
    // For a literal beyond the range of double, from_chars leaves v alone but still moves ptr past
    // it, so it counts as 0 and reading goes on.
    if (r.ec == std::errc::result_out_of_range) v = 0;
    else if (r.ec != std::errc()) return false;
    // from_chars also accepts "inf" and "nan"; these are refused here. The clamp below bounds the
    // size of what later geometry has to handle.
    if (!std::isfinite(v)) return false;
    out = static_cast<float>(std::clamp(v, -1e6, 1e6));
    i_ = static_cast<std::size_t>(r.ptr - s_.data());
    return true;
  }
  // Arc flags may be written without separators ("a1 1 0 01 5 5").
  bool flag(bool& out) {
    skip_separators();
    if (i_ >= s_.size() || (s_[i_] != '0' && s_[i_] != '1')) return false;
    out = s_[i_++] == '1';
    return true;
  }
  char peek() {
    skip_separators();
    return i_ < s_.size() ? s_[i_] : '\0';
  }
  void advance() { ++i_; }
  bool done() { return peek() == '\0'; }

 private:
  std::string_view s_;
  std::size_t i_ = 0;
};

// Returns the product of the whole list, or nothing if any entry is malformed. Each entry is
// composed on the right, so "translate(10) scale(2)" scales a point first and then shifts it.
std::optional<Affine> parse_transform(std::string_view s) {
  Affine m = kIdentity;
  std::size_t i = 0;
  while (i < s.size()) {
    while (i < s.size() && (std::isspace(static_cast<unsigned char>(s[i])) || s[i] == ',')) ++i;
    if (i >= s.size()) break;
    auto open = s.find('(', i), close = s.find(')', i);
    if (open == std::string_view::npos || close == std::string_view::npos || close < open) return std::nullopt;
    std::string_view name = trim(s.substr(i, open - i));
    NumberReader r(s.substr(open + 1, close - open - 1));
    std::vector<float> a;
    float v;
    while (a.size() < 6 && r.number(v)) a.push_back(v);
    // A seventh number, or a unit as in "10px", is still unread at this point and rejects the
    // list.
    if (!r.done()) return std::nullopt;
    Affine t = kIdentity;
    float rad = a.empty() ? 0 : a[0] * std::numbers::pi_v<float> / 180;
    if (name == "matrix" && a.size() == 6) t = {a[0], a[1], a[2], a[3], a[4], a[5]};
    else if (name == "translate" && (a.size() == 1 || a.size() == 2)) t = {1, 0, 0, 1, a[0], a.size() > 1 ? a[1] : 0};
    else if (name == "scale" && (a.size() == 1 || a.size() == 2)) t = {a[0], 0, 0, a.size() > 1 ? a[1] : a[0], 0, 0};
    else if (name == "rotate" && (a.size() == 1 || a.size() == 3)) {
      t = {std::cos(rad), std::sin(rad), -std::sin(rad), std::cos(rad), 0, 0};
      // Turning about a point is read from the inside out: shift the centre to the origin, rotate,
      // shift back.
      if (a.size() == 3) t = compose({1, 0, 0, 1, a[1], a[2]}, compose(t, {1, 0, 0, 1, -a[1], -a[2]}));
    } else if (name == "skewX" && a.size() == 1) t = {1, 0, std::tan(rad), 1, 0, 0};
    else if (name == "skewY" && a.size() == 1) t = {1, std::tan(rad), 0, 1, 0, 0};
    else return std::nullopt;
    m = compose(m, t);
    i = close + 1;
  }
  return m;
}

// An empty result means "not understood", which differs from SvgPaint::None; the caller then keeps
// the inherited paint.
std::optional<SvgPaint> parse_paint(std::string_view s) {
  s = trim(s);
  if (s == "none" || s == "transparent") return SvgPaint{SvgPaint::None, {}};
  if (s == "currentColor" || s == "currentcolor") return SvgPaint{SvgPaint::Current, {}};
  static constexpr std::pair<std::string_view, Colour4> kNamed[] = {
      {"black", {0, 0, 0, 255}},     {"white", {255, 255, 255, 255}}, {"red", {255, 0, 0, 255}},
      {"green", {0, 128, 0, 255}},   {"blue", {0, 0, 255, 255}},      {"gray", {128, 128, 128, 255}},
      {"grey", {128, 128, 128, 255}}, {"yellow", {255, 255, 0, 255}}, {"lime", {0, 255, 0, 255}}};
  for (auto& [name, c] : kNamed)
    if (s == name) return SvgPaint{SvgPaint::Solid, c};
  auto hex = [](char c) {
    return std::isdigit(static_cast<unsigned char>(c)) ? c - '0'
           : std::isxdigit(static_cast<unsigned char>(c)) ? std::tolower(c) - 'a' + 10
                                                          : -1;
  };
  if (!s.empty() && s[0] == '#' && (s.size() == 4 || s.size() == 7)) {
    Colour4 c{0, 0, 0, 255};
    bool short_form = s.size() == 4;
    for (int k = 0; k < 3; ++k) {
      // In the short form both digits are the same character, and 17 * d equals 16 * d + d: "#f80"
      // gives 255, 136, 0.
      int hi = hex(s[1 + (short_form ? k : 2 * k)]), lo = hex(s[short_form ? 1 + k : 2 + 2 * k]);
      if (hi < 0 || lo < 0) return std::nullopt;
      c[k] = static_cast<std::uint8_t>(short_form ? hi * 17 : hi * 16 + lo);
    }
    return SvgPaint{SvgPaint::Solid, c};
  }
  // Prefix and suffix together guarantee at least five characters, so the length below can't wrap.
  // Channels are clamped and then truncated, so 127.9 becomes 127.
  if (s.starts_with("rgb(") && s.ends_with(")")) {
    NumberReader r(s.substr(4, s.size() - 5));
    Colour4 c{0, 0, 0, 255};
    for (int k = 0; k < 3; ++k) {
      float v;
      if (!r.number(v)) return std::nullopt;
      c[k] = static_cast<std::uint8_t>(std::clamp(v, 0.0f, 255.0f));
    }
    return r.done() ? std::optional<SvgPaint>(SvgPaint{SvgPaint::Solid, c}) : std::nullopt;
  }
  return std::nullopt;
}

// Drawing state that passes from an element to its children.
struct Style {
  Affine transform = kIdentity;
  SvgPaint fill{SvgPaint::Solid, {0, 0, 0, 255}};
  SvgPaint stroke{SvgPaint::None, {}};
  float fill_opacity = 1, stroke_opacity = 1, opacity = 1, stroke_width = 1;
  bool even_odd = false;
  int line_cap = 0, line_join = 0;
  bool hidden = false;
  int group = -1;  // the faded group the element is in
};

float parse_float(std::string_view s, float fallback) {
  NumberReader r(s);
  float v;
  if (!r.number(v)) return fallback;
  return v;  // a unit suffix such as "px" is ignored
}

// Returns the position of s in names, so the order of each list is a contract: stroke_into uses
// the cap and join numbers to index its FreeType tables.
int keyword_index(std::string_view s, std::initializer_list<std::string_view> names, int fallback) {
  int i = 0;
  for (auto n : names) {
    if (trim(s) == n) return i;
    ++i;
  }
  return fallback;
}

// Serves attributes and style declarations alike, and ignores names it doesn't know. A paint or
// keyword that can't be parsed keeps the inherited setting, while a bad number falls back to 1.
void apply_presentation(Style& st, std::string_view name, std::string_view value) {
  if (name == "fill") {
    if (auto p = parse_paint(value)) st.fill = *p;
  } else if (name == "stroke") {
    if (auto p = parse_paint(value)) st.stroke = *p;
  } else if (name == "fill-opacity") {
    st.fill_opacity = std::clamp(parse_float(value, 1), 0.0f, 1.0f);
  } else if (name == "stroke-opacity") {
    st.stroke_opacity = std::clamp(parse_float(value, 1), 0.0f, 1.0f);
  } else if (name == "opacity") {
    st.opacity = std::clamp(parse_float(value, 1), 0.0f, 1.0f);
  } else if (name == "stroke-width") {
    st.stroke_width = std::max(0.0f, parse_float(value, 1));
  } else if (name == "fill-rule") {
    st.even_odd = trim(value) == "evenodd";
  } else if (name == "stroke-linecap") {
    st.line_cap = keyword_index(value, {"butt", "round", "square"}, st.line_cap);
  } else if (name == "stroke-linejoin") {
    st.line_join = keyword_index(value, {"miter", "round", "bevel"}, st.line_join);
  } else if (name == "display" || name == "visibility") {
    if (trim(value) == "none" || trim(value) == "hidden") st.hidden = true;
  }
}

// Builds outlines in picture coordinates from path data and shapes.
class PathBuilder {
 public:
  explicit PathBuilder(const Affine& m) : m_(m) {}
  void move(float x, float y) { emit(SvgSegment::Move, {x, y}); start_x_ = cx_ = x, start_y_ = cy_ = y; }
  void line(float x, float y) { emit(SvgSegment::Line, {x, y}); cx_ = x, cy_ = y; }
  void quad(float x1, float y1, float x, float y) { emit(SvgSegment::Quad, {x1, y1, x, y}); cx_ = x, cy_ = y; }
  void cubic(float x1, float y1, float x2, float y2, float x, float y) {
    emit(SvgSegment::Cubic, {x1, y1, x2, y2, x, y});
    cx_ = x, cy_ = y;
  }
  // A second close in a row adds nothing. The current point returns to the subpath start, where a
  // following relative command begins.
  void close() {
    if (!out_.empty() && out_.back().type != SvgSegment::Close) out_.push_back({SvgSegment::Close, {}});
    cx_ = start_x_, cy_ = start_y_;
  }
  void arc(float rx, float ry, float angle, bool large, bool sweep, float x, float y);
  void ellipse(float cx, float cy, float rx, float ry) {
    // The control arm length for a quarter circle of radius 1, which is what 4/3 * tan(step / 4)
    // in arc gives for a quarter turn.
    constexpr float k = 0.5522847f;
    move(cx + rx, cy);
    cubic(cx + rx, cy + k * ry, cx + k * rx, cy + ry, cx, cy + ry);
    cubic(cx - k * rx, cy + ry, cx - rx, cy + k * ry, cx - rx, cy);
    cubic(cx - rx, cy - k * ry, cx - k * rx, cy - ry, cx, cy - ry);
    cubic(cx + k * rx, cy - ry, cx + rx, cy - k * ry, cx + rx, cy);
    close();
  }
  float x() const { return cx_; }
  float y() const { return cy_; }
  // Moves the segments out, so the builder is spent afterwards.
  std::vector<SvgSegment> take() { return std::move(out_); }

 private:
  // Points come as x, y pairs, so the list must have an even length; p has to hold the six values
  // of a cubic.
  void emit(SvgSegment::Type type, std::initializer_list<float> pts) {
    SvgSegment s{type, {}};
    int k = 0;
    for (auto it = pts.begin(); it != pts.end(); it += 2, k += 2) {
      float px = it[0], py = it[1];
      s.p[k] = m_[0] * px + m_[2] * py + m_[4];
      s.p[k + 1] = m_[1] * px + m_[3] * py + m_[5];
    }
    out_.push_back(s);
  }
  Affine m_;
  std::vector<SvgSegment> out_;
  float cx_ = 0, cy_ = 0, start_x_ = 0, start_y_ = 0;
};

// An elliptical arc as cubic pieces of at most a quarter turn each.
void PathBuilder::arc(float rx, float ry, float angle, bool large, bool sweep, float x, float y) {
  float x0 = cx_, y0 = cy_;
  rx = std::fabs(rx), ry = std::fabs(ry);
  // Without a radius the arc is a straight line, and the divisions below need both radii to be
  // nonzero. Equal end points would leave the centre undefined.
  if (rx == 0 || ry == 0 || (x0 == x && y0 == y)) {
    line(x, y);
    return;
  }
  double phi = angle * std::numbers::pi / 180, cp = std::cos(phi), sp = std::sin(phi);
  double dx = (x0 - x) / 2, dy = (y0 - y) / 2;
  // Half the chord, turned into the ellipse's own axes. The centre is worked out in this frame and
  // turned back afterwards.
  double x1 = cp * dx + sp * dy, y1 = -sp * dx + cp * dy;
  double lambda = x1 * x1 / (rx * rx) + y1 * y1 / (ry * ry);
  double rxd = rx, ryd = ry;
  // Radii too short to span the chord are enlarged until they just do. From (0,0) to (20,0) with
  // radius 5, lambda is 100 / 25 = 4, so the radius becomes 10 and the centre lands on the
  // midpoint.
  if (lambda > 1) rxd *= std::sqrt(lambda), ryd *= std::sqrt(lambda);
  double num = rxd * rxd * ryd * ryd - rxd * rxd * y1 * y1 - ryd * ryd * x1 * x1;
  double den = rxd * rxd * y1 * y1 + ryd * ryd * x1 * x1;
  // Rounding can push num slightly below zero when the radii only just reach, and the max keeps
  // sqrt from returning NaN.
  double co = den > 0 ? std::sqrt(std::max(0.0, num / den)) : 0;
  // Two ellipses pass through both end points; the sign of co picks the centre that fits the two
  // flags.
  if (large == sweep) co = -co;
  double cxp = co * rxd * y1 / ryd, cyp = -co * ryd * x1 / rxd;
  double ccx = cp * cxp - sp * cyp + (x0 + x) / 2, ccy = sp * cxp + cp * cyp + (y0 + y) / 2;
  auto angle_of = [](double ux, double uy, double vx, double vy) {
    return std::atan2(ux * vy - uy * vx, ux * vx + uy * vy);
  };
  double t1 = angle_of(1, 0, (x1 - cxp) / rxd, (y1 - cyp) / ryd);
  double dt = angle_of((x1 - cxp) / rxd, (y1 - cyp) / ryd, (-x1 - cxp) / rxd, (-y1 - cyp) / ryd);
  // atan2 gives the shorter way round, between -pi and pi. Adding or taking off a full turn makes
  // the direction agree with sweep.
  if (!sweep && dt > 0) dt -= 2 * std::numbers::pi;
  if (sweep && dt < 0) dt += 2 * std::numbers::pi;
  if (!std::isfinite(dt) || !std::isfinite(ccx) || !std::isfinite(ccy)) {
    line(x, y);
    return;
  }
  // The small subtraction keeps rounding from splitting an exact quarter turn in two; max ensures
  // at least one piece.
  int pieces = std::max(1, static_cast<int>(std::ceil(std::fabs(dt) / (std::numbers::pi / 2) - 1e-6)));
  double step = dt / pieces, k = 4.0 / 3 * std::tan(step / 4);
  // Gives the point at parameter t and the derivative there. Scaled by k, the derivative is the
  // offset to the neighbouring control point.
  auto point = [&](double t, double& px, double& py, double& tx, double& ty) {
    double ex = rxd * std::cos(t), ey = ryd * std::sin(t);
    px = ccx + cp * ex - sp * ey, py = ccy + sp * ex + cp * ey;
    double dxt = -rxd * std::sin(t), dyt = ryd * std::cos(t);
    tx = cp * dxt - sp * dyt, ty = sp * dxt + cp * dyt;
  };
  for (int i = 0; i < pieces; ++i) {
    double a = t1 + i * step, b = a + step, ax, ay, atx, aty, bx, by, btx, bty;
    point(a, ax, ay, atx, aty);
    point(b, bx, by, btx, bty);
    // The last piece ends on the requested point itself, so rounding leaves no gap before the next
    // segment or the close.
    if (i == pieces - 1) bx = x, by = y;
    cubic(static_cast<float>(ax + k * atx), static_cast<float>(ay + k * aty), static_cast<float>(bx - k * btx),
          static_cast<float>(by - k * bty), static_cast<float>(bx), static_cast<float>(by));
  }
}

// Path data; drawing stops at the first error, keeping what came before.
void parse_path_data(std::string_view d, PathBuilder& b) {
  NumberReader r(d);
  char command = 0;
  float last_cx = 0, last_cy = 0;  // reflected control point for S and T
  char last = 0;
  bool started = false;
  while (!r.done()) {
    char c = r.peek();
    if (std::isalpha(static_cast<unsigned char>(c))) {
      command = c;
      r.advance();
    } else if (command == 0) {
      return;
    } else if (command == 'M') {
      command = 'L';
    } else if (command == 'm') {
      command = 'l';
    }
    bool rel = std::islower(static_cast<unsigned char>(command));
    // Before the first move the builder stands at (0,0), so a leading "m" acts like "M".
    float ox = rel ? b.x() : 0, oy = rel ? b.y() : 0;
    float v[7];
    // A command is drawn only after all its numbers have been read, so an incomplete one adds
    // nothing to the path.
    auto read = [&](int count) {
      for (int k = 0; k < count; ++k)
        if (!r.number(v[k])) return false;
      return true;
    };
    char up = static_cast<char>(std::toupper(static_cast<unsigned char>(command)));
    if (up != 'M' && !started) return;
    switch (up) {
      case 'M':
        if (!read(2)) return;
        b.move(ox + v[0], oy + v[1]);
        started = true;
        break;
      case 'L':
        if (!read(2)) return;
        b.line(ox + v[0], oy + v[1]);
        break;
      case 'H':
        if (!read(1)) return;
        b.line(ox + v[0], b.y());
        break;
      case 'V':
        if (!read(1)) return;
        b.line(b.x(), oy + v[0]);
        break;
      case 'C':
        if (!read(6)) return;
        b.cubic(ox + v[0], oy + v[1], ox + v[2], oy + v[3], ox + v[4], oy + v[5]);
        last_cx = ox + v[2], last_cy = oy + v[3];
        break;
      case 'S': {
        if (!read(4)) return;
        // The reflection holds only right after another cubic; otherwise the first control point
        // is the current point. With the current point at (10,10) and the last control at (8,6),
        // it becomes (12,14).
        bool smooth = last == 'C' || last == 'S';
        float x1 = smooth ? 2 * b.x() - last_cx : b.x(), y1 = smooth ? 2 * b.y() - last_cy : b.y();
        b.cubic(x1, y1, ox + v[0], oy + v[1], ox + v[2], oy + v[3]);
        last_cx = ox + v[0], last_cy = oy + v[1];
        break;
      }
      case 'Q':
        if (!read(4)) return;
        b.quad(ox + v[0], oy + v[1], ox + v[2], oy + v[3]);
        last_cx = ox + v[0], last_cy = oy + v[1];
        break;
      case 'T': {
        if (!read(2)) return;
        bool smooth = last == 'Q' || last == 'T';
        float x1 = smooth ? 2 * b.x() - last_cx : b.x(), y1 = smooth ? 2 * b.y() - last_cy : b.y();
        b.quad(x1, y1, ox + v[0], oy + v[1]);
        // The computed control point is stored because a following T reflects it in turn.
        last_cx = x1, last_cy = y1;
        break;
      }
      case 'A': {
        bool large, sweep;
        if (!r.number(v[0]) || !r.number(v[1]) || !r.number(v[2]) || !r.flag(large) || !r.flag(sweep) ||
            !r.number(v[3]) || !r.number(v[4]))
          return;
        b.arc(v[0], v[1], v[2], large, sweep, ox + v[3], oy + v[4]);
        break;
      }
      case 'Z':
        b.close();
        command = 0;  // numbers straight after Z are an error
        break;
      default:
        return;
    }
    // Kept in upper case, so the checks for S and T treat relative and absolute forms alike.
    last = up;
  }
}

// Receives elements in document order and appends visible shapes to picture in that order, which
// is also the painting order. Each start pushes one Style, even inside a skipped subtree, because
// each end pops one.
class SvgReader : public XmlHandler {
 public:
  SvgPicture picture;
  bool saw_root = false;

  void start(std::string_view name, const XmlAttributes& attrs) override {
    Style st = styles_.empty() ? Style{} : styles_.back();
    st.opacity = 1;  // an element's own: groups compose what is inside them
    // The depth from before this element decides whether it is skipped. Once inside an unknown
    // element, each start adds one and each end takes one off, so the count returns to 0 when that
    // element closes.
    int skip = skip_depth_;
    if (skip_depth_ > 0) ++skip_depth_;
    if (styles_.empty()) {
      // Decided once, at the root. If the root has another name, no shapes are collected and
      // parse_svg reports an error.
      saw_root = name == "svg";
      if (saw_root) read_root(attrs);
    }
    for (auto& [k, v] : attrs) {
      if (k == "transform") {
        // The element's transform is applied before the inherited one. A list that fails to parse
        // leaves the inherited transform alone.
        if (auto t = parse_transform(v)) st.transform = compose(st.transform, *t);
      } else if (k == "style") {
        // Declarations "name: value; ..." override the attributes.
        for (std::string_view decl : detail::split_top_level(v, ';')) {
          auto colon = decl.find(':');
          if (colon != std::string_view::npos)
            apply_presentation(st, trim(decl.substr(0, colon)), trim(decl.substr(colon + 1)));
        }
      } else {
        apply_presentation(st, k, v);
      }
    }
    bool is_shape_name = false;
    for (std::string_view n : {"path", "rect", "circle", "ellipse", "line", "polyline", "polygon"}) is_shape_name |= name == n;
    // A faded container is a group; a faded shape with both paints is a
    // group of its own, a faded shape with one paint fades that paint.
    if (st.opacity < 1 && (!is_shape_name || (st.fill.kind != SvgPaint::None && st.stroke.kind != SvgPaint::None))) {
      // The parent is the group inherited from outside, which already exists. Its index is
      // therefore smaller than the new one, and every climb along parents ends at -1.
      picture.groups.push_back({st.group, st.opacity, 0});
      st.group = static_cast<int>(picture.groups.size()) - 1;
      st.opacity = 1;
    }
    styles_.push_back(st);
    if (skip > 0 || !saw_root) return;
    static constexpr std::string_view kContainers[] = {"svg", "g", "title", "desc", "metadata"};
    static constexpr std::string_view kShapes[] = {"path", "rect", "circle", "ellipse", "line", "polyline", "polygon"};
    if (std::find(std::begin(kShapes), std::end(kShapes), name) != std::end(kShapes)) {
      if (!st.hidden) shape(name, attrs, st);
    } else if (std::find(std::begin(kContainers), std::end(kContainers), name) == std::end(kContainers)) {
      // Unknown elements are passed over with everything inside them.
      if (std::find(picture.unsupported.begin(), picture.unsupported.end(), name) == picture.unsupported.end())
        picture.unsupported.emplace_back(name);
      // The unknown element itself counts as level 1, so its own end brings the depth back to 0.
      skip_depth_ = 1;
    }
  }
  void end(std::string_view) override {
    if (!styles_.empty()) styles_.pop_back();
    if (skip_depth_ > 0) --skip_depth_;
  }

 private:
  static std::string_view get(const XmlAttributes& attrs, std::string_view name) {
    for (auto& [k, v] : attrs)
      if (k == name) return v;
    return {};
  }
  static float number(const XmlAttributes& attrs, std::string_view name, float fallback = 0) {
    return parse_float(get(attrs, name), fallback);
  }

  void read_root(const XmlAttributes& attrs) {
    NumberReader r(get(attrs, "viewBox"));
    float v[4] = {0, 0, 0, 0};
    // A view box counts only if all four numbers are present and its width and height are
    // positive; otherwise the view starts at (0,0) with the size from the attributes.
    bool box = r.number(v[0]) && r.number(v[1]) && r.number(v[2]) && r.number(v[3]) && v[2] > 0 && v[3] > 0;
    float w = number(attrs, "width", -1), h = number(attrs, "height", -1);
    // parse_float would read "50%" as 50, so percentages are turned back into "not given", and the
    // size then comes from the view box.
    if (get(attrs, "width").ends_with("%")) w = -1;
    if (get(attrs, "height").ends_with("%")) h = -1;
    if (box) picture.view_x = v[0], picture.view_y = v[1], picture.view_width = v[2], picture.view_height = v[3];
    else picture.view_width = w > 0 ? w : 0, picture.view_height = h > 0 ? h : 0;
    picture.width = w > 0 ? w : picture.view_width;
    picture.height = h > 0 ? h : picture.view_height;
  }

  void shape(std::string_view name, const XmlAttributes& a, const Style& st) {
    PathBuilder b(st.transform);
    if (name == "path") {
      parse_path_data(get(a, "d"), b);
    } else if (name == "rect") {
      float x = number(a, "x"), y = number(a, "y"), w = number(a, "width"), h = number(a, "height");
      if (w <= 0 || h <= 0) return;
      bool has_rx = !get(a, "rx").empty(), has_ry = !get(a, "ry").empty();
      float rx = number(a, "rx"), ry = number(a, "ry");
      // A missing radius takes the value of the other, and both are 0 if neither is given. The
      // clamp stops opposite corners from overlapping: in a rect 10 wide, rx = 8 becomes 5.
      if (!has_rx) rx = ry;
      if (!has_ry) ry = rx;
      rx = std::clamp(rx, 0.0f, w / 2), ry = std::clamp(ry, 0.0f, h / 2);
      if (rx > 0 && ry > 0) {
        b.move(x + rx, y);
        b.line(x + w - rx, y);
        b.arc(rx, ry, 0, false, true, x + w, y + ry);
        b.line(x + w, y + h - ry);
        b.arc(rx, ry, 0, false, true, x + w - rx, y + h);
        b.line(x + rx, y + h);
        b.arc(rx, ry, 0, false, true, x, y + h - ry);
        b.line(x, y + ry);
        b.arc(rx, ry, 0, false, true, x + rx, y);
      } else {
        b.move(x, y), b.line(x + w, y), b.line(x + w, y + h), b.line(x, y + h);
      }
      b.close();
    } else if (name == "circle" || name == "ellipse") {
      float rx = number(a, name == "circle" ? "r" : "rx"), ry = name == "circle" ? rx : number(a, "ry");
      if (rx <= 0 || ry <= 0) return;
      b.ellipse(number(a, "cx"), number(a, "cy"), rx, ry);
    } else if (name == "line") {
      b.move(number(a, "x1"), number(a, "y1"));
      b.line(number(a, "x2"), number(a, "y2"));
    } else {  // polyline, polygon
      NumberReader r(get(a, "points"));
      float x, y;
      // A pair is used only if both numbers can be read, so an odd coordinate at the end is
      // dropped.
      for (bool first = true; r.number(x) && r.number(y); first = false) first ? b.move(x, y) : b.line(x, y);
      if (name == "polygon") b.close();
    }
    SvgShape s;
    s.path = b.take();
    // Returning before the group counters are raised keeps empty shapes from counting as members.
    if (s.path.empty()) return;
    s.fill = st.fill;
    s.stroke = st.stroke;
    // st.opacity is below 1 here only for a shape with at most one paint; with both paints start
    // has moved it into a group and reset it to 1.
    s.fill_opacity = st.fill_opacity * st.opacity;
    s.stroke_opacity = st.stroke_opacity * st.opacity;
    const Affine& t = st.transform;
    // The square root of the area factor serves as the uniform part of the scale. For scale(2,8)
    // it is 4 and the pen becomes {0.5, 0, 0, 2}, so a stroke of width 1 is 2 wide in x and 8 in
    // y.
    float scale = std::sqrt(std::fabs(t[0] * t[3] - t[1] * t[2]));
    s.stroke_width = st.stroke_width * scale;
    // A transform that flattens everything has scale 0; the stroke width is then 0 too, and the
    // division is avoided.
    if (scale > 0) {
      float n[4] = {t[0] / scale, t[1] / scale, t[2] / scale, t[3] / scale};
      // Rotations and mirrors keep the round pen.
      bool orthogonal = std::fabs(n[0] * n[0] + n[1] * n[1] - 1) < 1e-4f && std::fabs(n[2] * n[2] + n[3] * n[3] - 1) < 1e-4f &&
                        std::fabs(n[0] * n[2] + n[1] * n[3]) < 1e-4f;
      if (!orthogonal) std::copy(n, n + 4, s.pen);
    }
    s.group = st.group;
    // A shape counts for its own group and for every group around it. parse_svg relies on these
    // totals.
    for (int g = st.group; g >= 0; g = picture.groups[static_cast<std::size_t>(g)].parent)
      ++picture.groups[static_cast<std::size_t>(g)].shapes;
    s.even_odd = st.even_odd;
    s.line_cap = st.line_cap;
    s.line_join = st.line_join;
    picture.shapes.push_back(std::move(s));
  }

  std::vector<Style> styles_;
  int skip_depth_ = 0;
};

// --- rasterising -----------------------------------------------------------------

FT_Library freetype() {
  // Initialised on first use and then kept, so all outline and stroker calls work with the same
  // library instance.
  static FT_Library library = [] {
    FT_Library l = nullptr;
    FT_Init_FreeType(&l);
    return l;
  }();
  return library;
}

// Outlines in FreeType's form: 26.6 pixels, y up from the bitmap's bottom.
struct OutlineData {
  std::vector<FT_Vector> points;
  std::vector<char> tags;
  std::vector<short> contours;
};

struct Placement {
  float scale, dx, dy;
  int height;
  // Scales, shifts and flips one point. With height 100, scale 2 and no offset, y = 5 is 10 pixels
  // from the top, so 90 from the bottom, stored as 90 * 64 = 5760.
  FT_Vector to_ft(float x, float y) const {
    constexpr float kLimit = 1 << 24;  // keeps 26.6 values far from overflow
    float px = std::clamp((x * scale + dx) * 64, -kLimit, kLimit);
    float py = std::clamp((height - (y * scale + dy)) * 64, -kLimit, kLimit);
    return {static_cast<FT_Pos>(std::lround(px)), static_cast<FT_Pos>(std::lround(py))};
  }
};

// Splits a path into its closed and open subpaths (open ones matter for strokes).
void build_outlines(const std::vector<SvgSegment>& path, const Placement& pl, OutlineData& closed, OutlineData& open) {
  std::vector<FT_Vector> pts;
  std::vector<char> tags;
  // Ends the subpath being collected. One with fewer than two points is dropped, and so is one
  // that would bring the outline to 30000 points, because contour ends are stored as short.
  auto flush = [&](bool is_closed) {
    if (pts.size() >= 2 && pts.size() < 30000) {
      OutlineData& o = is_closed ? closed : open;
      if (o.points.size() + pts.size() < 30000) {
        o.points.insert(o.points.end(), pts.begin(), pts.end());
        o.tags.insert(o.tags.end(), tags.begin(), tags.end());
        // Taken after the insertion, so it is the index of the contour's final point within the
        // whole outline.
        o.contours.push_back(static_cast<short>(o.points.size() - 1));
      }
    }
    pts.clear(), tags.clear();
  };
  FT_Vector start{};
  for (const SvgSegment& s : path) {
    auto add = [&](int k, char tag) {
      pts.push_back(pl.to_ft(s.p[k], s.p[k + 1]));
      tags.push_back(tag);
    };
    switch (s.type) {
      case SvgSegment::Move:
        // A subpath still pending when the next move arrives was never closed.
        flush(false);
        add(0, FT_CURVE_TAG_ON);
        start = pts.back();
        break;
      case SvgSegment::Line: add(0, FT_CURVE_TAG_ON); break;
      case SvgSegment::Quad: add(0, FT_CURVE_TAG_CONIC), add(2, FT_CURVE_TAG_ON); break;
      case SvgSegment::Cubic: add(0, FT_CURVE_TAG_CUBIC), add(2, FT_CURVE_TAG_CUBIC), add(4, FT_CURVE_TAG_ON); break;
      case SvgSegment::Close: {
        // A contour is closed by FreeType; a repeated start point is dropped.
        if (pts.size() > 1 && pts.back().x == start.x && pts.back().y == start.y && tags.back() == FT_CURVE_TAG_ON &&
            tags[tags.size() - 2] == FT_CURVE_TAG_ON)
          pts.pop_back(), tags.pop_back();
        // Noted before flush empties pts, so that segments after the close can continue from the
        // old start without a new move.
        bool had = !pts.empty();
        flush(true);
        if (had) pts.push_back(start), tags.push_back(FT_CURVE_TAG_ON);  // a path may go on from here
        break;
      }
    }
  }
  // A lone point left by a close is no subpath.
  if (pts.size() == 1) pts.clear(), tags.clear();
  flush(false);
}

// The result borrows the vectors of d, so it is valid only while d lives and its vectors aren't
// resized. FreeType must not be asked to free it.
FT_Outline view(OutlineData& d, bool even_odd) {
  FT_Outline o{};
  o.n_points = static_cast<short>(d.points.size());
  o.n_contours = static_cast<short>(d.contours.size());
  o.points = d.points.data();
  o.tags = d.tags.data();
  o.contours = d.contours.data();
  o.flags = even_odd ? FT_OUTLINE_EVEN_ODD_FILL : FT_OUTLINE_NONE;
  return o;
}

// Coverage 0..255 of the outline, added into `mask`.
void render_into(FT_Outline& outline, int width, int height, std::vector<std::uint8_t>& mask) {
  if (outline.n_contours == 0) return;
  std::vector<std::uint8_t> buffer(static_cast<std::size_t>(width) * height);
  FT_Bitmap bitmap{};
  bitmap.rows = static_cast<unsigned>(height);
  bitmap.width = static_cast<unsigned>(width);
  // A positive pitch puts the top row first in memory, which matches the upward y axis that
  // Placement produces.
  bitmap.pitch = width;
  bitmap.buffer = buffer.data();
  bitmap.num_grays = 256;
  bitmap.pixel_mode = FT_PIXEL_MODE_GRAY;
  if (FT_Outline_Get_Bitmap(freetype(), &outline, &bitmap) != 0) return;
  // The sum is capped at 255, so closed and open parts of one shape can overlap without wrapping
  // round. mask must have width * height entries.
  for (std::size_t i = 0; i < buffer.size(); ++i) mask[i] = static_cast<std::uint8_t>(std::min(255, mask[i] + buffer[i]));
}

void stroke_into(OutlineData& d, bool opened, const SvgShape& s, float scale, int width, int height,
                 std::vector<std::uint8_t>& mask) {
  if (d.contours.empty()) return;
  FT_Stroker stroker = nullptr;
  if (FT_Stroker_New(freetype(), &stroker) != 0) return;
  static constexpr FT_Stroker_LineCap kCaps[] = {FT_STROKER_LINECAP_BUTT, FT_STROKER_LINECAP_ROUND,
                                                 FT_STROKER_LINECAP_SQUARE};
  static constexpr FT_Stroker_LineJoin kJoins[] = {FT_STROKER_LINEJOIN_MITER_FIXED, FT_STROKER_LINEJOIN_ROUND,
                                                   FT_STROKER_LINEJOIN_BEVEL};
  // Half the line width in pixels. With width 2 and scale 3 the radius is 3, passed on as 3 * 64 =
  // 192; the last argument below is a miter limit of 4 in 16.16 form.
  float radius = std::min(s.stroke_width * scale / 2, 4096.0f);
  FT_Stroker_Set(stroker, static_cast<FT_Fixed>(radius * 64), kCaps[s.line_cap], kJoins[s.line_join], 4 << 16);
  // A stretched pen: the outline is stroked where the stretch is undone,
  // then stretched back. In FreeType's space y points up, which turns the
  // matrix about.
  const float* n = s.pen;
  // An untouched pen is exactly the identity, so comparing floats for equality is enough.
  bool stretched = !(n[0] == 1 && n[1] == 0 && n[2] == 0 && n[3] == 1);
  std::vector<FT_Vector> original;
  if (stretched) {
    // The undone points overwrite those in d, so the originals are kept and put back at the end.
    original = d.points;
    double a = n[0], b = -n[2], c = -n[1], e = n[3];  // F N F, as x' = a x + b y, y' = c x + e y
    double det = a * e - b * c;
    if (std::fabs(det) < 1e-9) return;
    for (FT_Vector& p : d.points) {
      double x = static_cast<double>(p.x), y = static_cast<double>(p.y);
      // This applies the inverse of the 2x2 matrix. Offsets need no care, because the stretch is
      // undone and redone about the same origin.
      p.x = static_cast<FT_Pos>(std::lround((e * x - b * y) / det));
      p.y = static_cast<FT_Pos>(std::lround((a * y - c * x) / det));
    }
  }
  FT_Outline source = view(d, false);
  FT_UInt points = 0, contours = 0;
  if (FT_Stroker_ParseOutline(stroker, &source, opened) == 0 &&
      FT_Stroker_GetCounts(stroker, &points, &contours) == 0 && points > 0 && points < 32767 && contours < 32767) {
    FT_Outline out{};
    if (FT_Outline_New(freetype(), points, static_cast<FT_Int>(contours), &out) == 0) {
      // FT_Outline_New sets the counts to the full capacity, and the export appends after them, so
      // they must start at 0.
      out.n_points = 0;
      out.n_contours = 0;
      FT_Stroker_Export(stroker, &out);
      if (stretched) {
        FT_Matrix m{static_cast<FT_Fixed>(std::lround(n[0] * 65536.0)), static_cast<FT_Fixed>(std::lround(-n[2] * 65536.0)),
                    static_cast<FT_Fixed>(std::lround(-n[1] * 65536.0)), static_cast<FT_Fixed>(std::lround(n[3] * 65536.0))};
        FT_Outline_Transform(&out, &m);
      }
      render_into(out, width, height, mask);
      FT_Outline_Done(freetype(), &out);
    }
  }
  FT_Stroker_Done(stroker);
  if (stretched) d.points = std::move(original);
}

// Source-over of one colour through a coverage mask, in premultiplied floats.
void composite(std::vector<float>& target, const std::vector<std::uint8_t>& mask, Colour4 c, float opacity) {
  float a = c[3] / 255.0f * opacity;
  if (a <= 0) return;
  for (std::size_t i = 0; i < mask.size(); ++i) {
    if (!mask[i]) continue;
    // Coverage times alpha. A mask value of 255 with an opaque colour at opacity 0.5 gives k =
    // 0.5: half of the new colour over half of what was there.
    float k = mask[i] / 255.0f * a;
    float* px = &target[i * 4];
    for (int ch = 0; ch < 3; ++ch) px[ch] = c[ch] / 255.0f * k + px[ch] * (1 - k);
    px[3] = k + px[3] * (1 - k);
  }
}

}  // namespace

// On failure returns nothing and, if error isn't null, stores a message there; on success error
// isn't touched.
std::optional<SvgPicture> parse_svg(std::string_view text, std::string* error) {
  SvgReader reader;
  std::string message;
  if (!read_xml(text, reader, message)) {
    if (error) *error = message;
    return std::nullopt;
  }
  if (!reader.saw_root) {
    if (error) *error = "the root element is not <svg>";
    return std::nullopt;
  }
  SvgPicture& picture = reader.picture;
  // A faded group around a single shape with one paint fades that paint:
  // no layer needed.
  for (SvgShape& shape : picture.shapes) {
    bool both = shape.fill.kind != SvgPaint::None && shape.stroke.kind != SvgPaint::None && shape.stroke_width > 0;
    // Runs after the whole document is read, because only then are the member counts final. It
    // climbs while the shape is alone: opacities of 0.5 and 0.5 leave the paint at 0.25. Emptied
    // groups stay in the list so that indices hold.
    while (shape.group >= 0 && !both && picture.groups[static_cast<std::size_t>(shape.group)].shapes == 1) {
      const SvgGroup& g = picture.groups[static_cast<std::size_t>(shape.group)];
      shape.fill_opacity *= g.opacity;
      shape.stroke_opacity *= g.opacity;
      shape.group = g.parent;
    }
  }
  return std::move(reader.picture);
}

// Returns an empty Image if either side is outside 1 to 4096. Otherwise the result is RGBA with
// straight alpha, and current replaces paints that ask for the current colour.
Image rasterise_svg(const SvgPicture& picture, int width, int height, Colour4 current) {
  Image out;
  if (width <= 0 || height <= 0 || width > 4096 || height > 4096) return out;
  out.width = width;
  out.height = height;
  std::size_t n = static_cast<std::size_t>(width) * height;
  std::vector<float> target(n * 4, 0.0f);
  Placement pl{1, 0, 0, height};
  if (picture.view_width > 0 && picture.view_height > 0) {
    // The smaller ratio keeps the proportions, and the rest is split evenly. A 100 by 50 view in a
    // 200 by 200 image gets scale 2 and dy = 50. Without a usable view box, units are pixels.
    pl.scale = std::min(width / picture.view_width, height / picture.view_height);
    pl.dx = (width - picture.view_width * pl.scale) / 2 - picture.view_x * pl.scale;
    pl.dy = (height - picture.view_height * pl.scale) / 2 - picture.view_y * pl.scale;
  }
  std::vector<std::uint8_t> mask(n);
  auto colour_of = [&](const SvgPaint& p) { return p.kind == SvgPaint::Current ? current : p.colour; };
  // Faded groups paint into layers of their own, composited as one when
  // the drawing leaves the group.
  std::vector<int> open_groups;
  // layers[i] belongs to open_groups[i]; the two are pushed and popped together.
  std::vector<std::vector<float>> layers;
  auto close_group = [&] {
    std::vector<float> layer = std::move(layers.back());
    layers.pop_back();
    float o = picture.groups[static_cast<std::size_t>(open_groups.back())].opacity;
    open_groups.pop_back();
    // Chosen after the pop, so it is the enclosing group's layer, or the image itself for an
    // outermost group.
    std::vector<float>& below = layers.empty() ? target : layers.back();
    for (std::size_t i = 0; i < n; ++i) {
      float k = layer[i * 4 + 3] * o;
      if (k <= 0) continue;
      // Layers are premultiplied, so one factor fades colour and alpha together.
      for (int ch = 0; ch < 4; ++ch) below[i * 4 + ch] = layer[i * 4 + ch] * o + below[i * 4 + ch] * (1 - k);
    }
  };
  for (const SvgShape& s : picture.shapes) {
    std::vector<int> chain;  // outermost first
    for (int g = s.group; g >= 0; g = picture.groups[static_cast<std::size_t>(g)].parent) chain.insert(chain.begin(), g);
    // Counts the groups shared with the previous shape. With groups 0 and 1 open and a shape in 0
    // and 2, layer 1 is closed and 2 is opened while 0 stays as it is.
    std::size_t keep = 0;
    while (keep < open_groups.size() && keep < chain.size() && open_groups[keep] == chain[keep]) ++keep;
    while (open_groups.size() > keep) close_group();
    for (std::size_t i = keep; i < chain.size(); ++i) {
      open_groups.push_back(chain[i]);
      layers.emplace_back(n * 4, 0.0f);
    }
    // Taken only after all layers are pushed, because growing the vector would invalidate the
    // reference.
    std::vector<float>& surface = layers.empty() ? target : layers.back();
    OutlineData closed, open;
    build_outlines(s.path, pl, closed, open);
    if (s.fill.kind != SvgPaint::None) {
      // render_into adds to the mask, so what an earlier paint left must be cleared first.
      std::fill(mask.begin(), mask.end(), 0);
      // Open subpaths fill as if closed.
      for (OutlineData* d : {&closed, &open}) {
        FT_Outline o = view(*d, s.even_odd);
        render_into(o, width, height, mask);
      }
      composite(surface, mask, colour_of(s.fill), s.fill_opacity);
    }
    // Drawn after the fill, so the inner half of the line covers the edge of the filled area.
    if (s.stroke.kind != SvgPaint::None && s.stroke_width > 0) {
      std::fill(mask.begin(), mask.end(), 0);
      stroke_into(closed, false, s, pl.scale, width, height, mask);
      stroke_into(open, true, s, pl.scale, width, height, mask);
      composite(surface, mask, colour_of(s.stroke), s.stroke_opacity);
    }
  }
  while (!open_groups.empty()) close_group();
  out.pixels.resize(n * 4);
  for (std::size_t i = 0; i < n; ++i) {
    // Divides by alpha to undo the premultiplication: a stored 0.25 at alpha 0.5 is a channel of
    // 0.5, written as 128. Fully clear pixels get 0 and avoid the division.
    float a = target[i * 4 + 3];
    for (int ch = 0; ch < 3; ++ch)
      out.pixels[i * 4 + ch] =
          static_cast<std::uint8_t>(a > 0 ? std::lround(std::clamp(target[i * 4 + ch] / a, 0.0f, 1.0f) * 255) : 0);
    out.pixels[i * 4 + 3] = static_cast<std::uint8_t>(std::lround(std::clamp(a, 0.0f, 1.0f) * 255));
  }
  return out;
}

namespace {
// Holds the one directory that set_assets_directory replaces and asset_path reads.
std::string& assets_dir() {
  static std::string dir = "assets";
  return dir;
}
}  // namespace

void set_assets_directory(std::string directory) { assets_dir() = std::move(directory); }

// Joins a relative name to the assets directory, so "icons/a.svg" becomes "assets/icons/a.svg" by
// default. A refused name gives an empty string; whether the file exists isn't checked.
std::string asset_path(std::string_view source) {
  // The colon rule refuses drive letters as well as names with a scheme such as "http:".
  if (source.empty() || source.front() == '/' || source.front() == '\\' || source.find(':') != std::string_view::npos)
    return {};
  if (source.find('\\') != std::string_view::npos) return {};
  // Only a whole segment equal to ".." is refused, so "a..b/c" passes. The "<=" lets the loop end
  // by stepping one past the size after the last segment.
  for (std::size_t start = 0; start <= source.size();) {
    auto slash = std::min(source.find('/', start), source.size());
    if (source.substr(start, slash - start) == "..") return {};
    start = slash + 1;
  }
  std::string dir = assets_dir();
  // An empty directory gets no slash, which would otherwise turn the relative name into an
  // absolute path.
  if (!dir.empty() && dir.back() != '/') dir += '/';
  return dir + std::string(source);
}

}  // namespace uidoc
