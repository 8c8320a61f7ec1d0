// Ready-made shapes: each opens its primitives, adds its vertices with the
// current size and colour (unless it takes its own) and closes them again.
#include <cmath>

#include "prism/gizmo/context.h"

namespace Prism {

namespace {

// A shape's local frame: local z from `from` toward `toward`, pushed on the
// matrix stack for the shape's duration.
class LocalFrame {
public:
    // The frame is multiplied onto the current matrix, so it nests inside whatever the caller
    // pushed, and both points are read in the caller's space. While it lives, {0, 0, h} means a
    // point h along the axis from `from`.
    LocalFrame(GizmoContext& g, const GizmoVec3& from, const GizmoVec3& toward) : g_(g) {
        g_.pushMatrix(g_.currentMatrix() * lookFrom(from, toward, g_.input.upVector));
    }
    ~LocalFrame() { g_.popMatrix(); }

private:
    GizmoContext& g_;
};

// Angle of step i when a full turn is cut into n: step 1 of 4 is a quarter turn, and step n lands
// back on step 0. n must not be zero; callers raise their counts to a minimum first or pass a
// constant.
float angleOf(int i, int n) { return kGizmoTwoPi * static_cast<float>(i) / static_cast<float>(n); }

GizmoVec3 rim(float radius, float angle, float z = 0) {
    return {radius * std::cos(angle), radius * std::sin(angle), z};
}

} // namespace

void GizmoContext::gizmoPoint(const GizmoVec3& position, float size, uint32_t colour) {
    beginPrimitive(GizmoPrimitiveMode::Points);
    addVertex(position, size, colour);
    endPrimitive();
}

void GizmoContext::gizmoLine(const GizmoVec3& a, const GizmoVec3& b, float size, uint32_t colour) {
    beginPrimitive(GizmoPrimitiveMode::Lines);
    addVertex(a, size, colour);
    addVertex(b, size, colour);
    endPrimitive();
}

// The loop joins d back to a, so the corners must come in order round the edge; swapping two
// neighbours would draw a bow tie.
void GizmoContext::gizmoQuad(const GizmoVec3& a, const GizmoVec3& b, const GizmoVec3& c, const GizmoVec3& d) {
    beginPrimitive(GizmoPrimitiveMode::LineLoop);
    for (const GizmoVec3* p : {&a, &b, &c, &d}) addVertex(*p);
    endPrimitive();
}

void GizmoContext::gizmoQuadFilled(const GizmoVec3& a, const GizmoVec3& b, const GizmoVec3& c,
                                   const GizmoVec3& d) {
    beginPrimitive(GizmoPrimitiveMode::Triangles);
    for (const GizmoVec3* p : {&a, &b, &c, &a, &c, &d}) addVertex(*p);
    endPrimitive();
}

// e holds half sizes: e = (2, 1) gives a rectangle 4 by 2 centred on origin. The corners are laid
// out at local z = 0 and handed to the four-corner overload while the frame is still pushed.
void GizmoContext::gizmoQuad(const GizmoVec3& origin, const GizmoVec3& normal, const GizmoVec2& e) {
    LocalFrame frame(*this, origin, origin + normal);
    gizmoQuad({-e.x, e.y, 0}, {e.x, e.y, 0}, {e.x, -e.y, 0}, {-e.x, -e.y, 0});
}

void GizmoContext::gizmoQuadFilled(const GizmoVec3& origin, const GizmoVec3& normal, const GizmoVec2& e) {
    LocalFrame frame(*this, origin, origin + normal);
    gizmoQuadFilled({-e.x, -e.y, 0}, {e.x, -e.y, 0}, {e.x, e.y, 0}, {-e.x, e.y, 0});
}

void GizmoContext::gizmoCircle(const GizmoVec3& origin, const GizmoVec3& normal, float radius, int n) {
    // A negative count asks circleSegments for one from the position and radius; an explicit 0, 1
    // or 2 is raised to 3, the fewest corners that enclose an area.
    if (n < 0) n = circleSegments(origin, radius, 8, 48);
    n = gizmoMax(n, 3);
    LocalFrame frame(*this, origin, origin + normal);
    beginPrimitive(GizmoPrimitiveMode::LineLoop);
    for (int i = 0; i < n; ++i) addVertex(rim(radius, angleOf(i, n)));
    endPrimitive();
}

void GizmoContext::gizmoCircleFilled(const GizmoVec3& origin, const GizmoVec3& normal, float radius, int n) {
    if (n < 0) n = circleSegments(origin, radius, 8, 64);
    n = gizmoMax(n, 3);
    LocalFrame frame(*this, origin, origin + normal);
    beginPrimitive(GizmoPrimitiveMode::Triangles);
    // Each slice is a full triangle of its own, 3 * n vertices in all. With n = 4 the first covers
    // 0 to 90 degrees and the last 270 to 360, where step n meets step 0 and closes the disc.
    for (int i = 1; i <= n; ++i) {
        addVertex({0, 0, 0});
        addVertex(rim(radius, angleOf(i - 1, n)));
        addVertex(rim(radius, angleOf(i, n)));
    }
    endPrimitive();
}

void GizmoContext::gizmoSphere(const GizmoVec3& c, float r, int n) {
    if (n < 0) n = circleSegments(c, r, 8, 48);
    n = gizmoMax(n, 3);
    // Around z, around y, around x.
    for (int plane = 0; plane < 3; ++plane) {
        beginPrimitive(GizmoPrimitiveMode::LineLoop);
        for (int i = 0; i < n; ++i) {
            const float rc = r * std::cos(angleOf(i, n)), rs = r * std::sin(angleOf(i, n));
            const GizmoVec3 offsets[3] = {{rc, rs, 0}, {rc, 0, rs}, {0, rc, rs}};
            addVertex(c + offsets[plane]);
        }
        endPrimitive();
    }
}

void GizmoContext::gizmoSphereFilled(const GizmoVec3& c, float r, int n) {
    if (n < 0) n = circleSegments(c, r, 12, 32);
    // Bands follow from slices: above 5 slices there are n / 2 bands, so n = 12 gives 6. A smaller
    // count becomes 6 slices with 3 bands.
    int rings = 3;
    if (n > 5) rings = n / 2;
    else n = 6;
    beginPrimitive(GizmoPrimitiveMode::Triangles);
    float prevRadius = 0, prevY = -r;
    for (int i = 1; i <= rings; ++i) {
        // Maps ring i to a latitude, climbing along y from the pole at -r. With 6 rings, ring 3
        // gives 2 * 3 / 6 - 1 = 0, the equator, and ring 6 gives a quarter turn, where the radius
        // shrinks to about 0.
        const float phi = (2.0f * static_cast<float>(i) / static_cast<float>(rings) - 1.0f) * kGizmoHalfPi;
        const float ringRadius = r * std::cos(phi), y = r * std::sin(phi);
        for (int j = 1; j <= n; ++j) {
            const float c0 = std::cos(angleOf(j - 1, n)), s0 = std::sin(angleOf(j - 1, n));
            const float c1 = std::cos(angleOf(j, n)), s1 = std::sin(angleOf(j, n));
            const GizmoVec3 a = c + GizmoVec3(prevRadius * c0, prevY, prevRadius * s0);
            const GizmoVec3 b = c + GizmoVec3(ringRadius * c0, y, ringRadius * s0);
            const GizmoVec3 d = c + GizmoVec3(ringRadius * c1, y, ringRadius * s1);
            const GizmoVec3 e = c + GizmoVec3(prevRadius * c1, prevY, prevRadius * s1);
            for (const GizmoVec3* p : {&a, &b, &d, &a, &d, &e}) addVertex(*p);
        }
        prevRadius = ringRadius;
        prevY = y;
    }
    endPrimitive();
}

void GizmoContext::gizmoBox(const GizmoVec3& lo, const GizmoVec3& hi) {
    const GizmoVec3 bottom[4] = {{lo.x, lo.y, lo.z}, {hi.x, lo.y, lo.z}, {hi.x, lo.y, hi.z}, {lo.x, lo.y, hi.z}};
    GizmoVec3 top[4];
    for (int i = 0; i < 4; ++i) top[i] = {bottom[i].x, hi.y, bottom[i].z};
    gizmoQuad(bottom[0], bottom[1], bottom[2], bottom[3]);
    gizmoQuad(top[0], top[1], top[2], top[3]);
    beginPrimitive(GizmoPrimitiveMode::Lines);
    for (int i = 0; i < 4; ++i) {
        addVertex(bottom[i]);
        addVertex(top[i]);
    }
    endPrimitive();
}

// With lo below hi on each axis, the corners run so that the right-hand rule gives an outward
// normal: on +X, a to b goes along +z and b to c along -y, whose cross product is +x. Keep that
// order when editing the table; gizmoQuadFilled preserves it in both triangles.
void GizmoContext::gizmoBoxFilled(const GizmoVec3& lo, const GizmoVec3& hi) {
    // Corners a, b, c, d of the faces +X, -X, +Y, -Y, +Z, -Z.
    const GizmoVec3 faces[6][4] = {
        {{hi.x, hi.y, lo.z}, {hi.x, hi.y, hi.z}, {hi.x, lo.y, hi.z}, {hi.x, lo.y, lo.z}},
        {{lo.x, lo.y, lo.z}, {lo.x, lo.y, hi.z}, {lo.x, hi.y, hi.z}, {lo.x, hi.y, lo.z}},
        {{lo.x, hi.y, lo.z}, {lo.x, hi.y, hi.z}, {hi.x, hi.y, hi.z}, {hi.x, hi.y, lo.z}},
        {{hi.x, lo.y, lo.z}, {hi.x, lo.y, hi.z}, {lo.x, lo.y, hi.z}, {lo.x, lo.y, lo.z}},
        {{hi.x, lo.y, hi.z}, {hi.x, hi.y, hi.z}, {lo.x, hi.y, hi.z}, {lo.x, lo.y, hi.z}},
        {{lo.x, lo.y, lo.z}, {lo.x, hi.y, lo.z}, {hi.x, hi.y, lo.z}, {hi.x, lo.y, lo.z}},
    };
    pushSorting(true);
    for (const auto& f : faces) gizmoQuadFilled(f[0], f[1], f[2], f[3]);
    popSorting();
}

void GizmoContext::gizmoCone(const GizmoVec3& origin, const GizmoVec3& direction, float height, float radius,
                             int n) {
    if (n < 0) n = circleSegments(origin + direction * height * 0.5f, height * 0.5f, 8, 48);
    n = gizmoMax(n, 3);
    // The base comes before the local frame is pushed, because gizmoCircle builds its own from the
    // same origin and direction; inside this frame those arguments would be transformed twice.
    gizmoCircle(origin, direction, radius, n);
    LocalFrame frame(*this, origin, origin + direction);
    beginPrimitive(GizmoPrimitiveMode::LineLoop);
    // One loop traces all the sides: apex, rim, rim, then the apex again for the next slice. The
    // closing edge runs from the last rim point back to the apex.
    for (int i = 1; i <= n; ++i) {
        addVertex({0, 0, height});
        addVertex(rim(radius, angleOf(i - 1, n)));
        addVertex(rim(radius, angleOf(i, n)));
    }
    endPrimitive();
}

void GizmoContext::gizmoConeFilled(const GizmoVec3& origin, const GizmoVec3& direction, float height,
                                   float radius, int n) {
    if (n < 0) n = circleSegments(origin + direction * height * 0.5f, height * 0.5f, 8, 48);
    n = gizmoMax(n, 3);
    gizmoCircleFilled(origin, direction, radius, n);
    LocalFrame frame(*this, origin, origin + direction);
    beginPrimitive(GizmoPrimitiveMode::Triangles);
    for (int i = 1; i <= n; ++i) {
        addVertex({0, 0, height});
        addVertex(rim(radius, angleOf(i - 1, n)));
        addVertex(rim(radius, angleOf(i, n)));
    }
    endPrimitive();
}

void GizmoContext::gizmoCylinder(const GizmoVec3& start, const GizmoVec3& end, float r, int n) {
    const GizmoVec3 middle = (start + end) * 0.5f;
    const float h = length(end - start) * 0.5f;
    if (n < 0) n = circleSegments(middle, r, 16, 24);
    n = gizmoMax(n, 3);
    // Centred on the middle and looking toward end, so the two ends lie at local z = -h and +h; a
    // cylinder 10 long has h = 5.
    LocalFrame frame(*this, middle, end);
    for (const float z : {-h, h}) {
        beginPrimitive(GizmoPrimitiveMode::LineLoop);
        for (int i = 0; i <= n; ++i) addVertex(rim(r, angleOf(i, n) - kGizmoHalfPi, z));
        endPrimitive();
    }
    beginPrimitive(GizmoPrimitiveMode::Lines);
    // The side lines stand a sixth of a turn apart whatever n is, so a finer outline does not add
    // more of them.
    for (int k = 0; k <= 6; ++k) {
        const float a = angleOf(k, 6) - kGizmoHalfPi;
        addVertex(rim(r, a, -h));
        addVertex(rim(r, a, h));
    }
    endPrimitive();
}

void GizmoContext::gizmoCapsule(const GizmoVec3& start, const GizmoVec3& end, float r, int k) {
    const GizmoVec3 middle = (start + end) * 0.5f;
    const float h = length(end - start) * 0.5f;
    if (k < 0) k = circleSegments(middle, r, 6, 24);
    k = gizmoMax(k, 3);
    const auto fk = static_cast<float>(k);
    // Half a turn in k steps. Starting at pi gives sines of zero or below, which makes the cap at
    // -h bulge toward start; starting at 0 gives the cap at the other end.
    auto halfTurn = [&](int i, float from) { return from + kGizmoPi * static_cast<float>(i) / fk; };
    LocalFrame frame(*this, middle, end);
    beginPrimitive(GizmoPrimitiveMode::LineLoop);
    // This loop draws both end circles and the yz outline in one stroke. Beginning at -90 degrees
    // brings the lower circle back to (0, -r, -h), where the lower arc starts. The upper arc
    // starts at (0, r, h) and heads for (0, -r, h), where the upper circle starts and finishes, so
    // the closing edge runs straight down the -y side.
    for (int i = 0; i <= 2 * k; ++i) addVertex(rim(r, angleOf(i, 2 * k) - kGizmoHalfPi, -h));
    for (int i = 0; i < k; ++i) {
        const float b = halfTurn(i, kGizmoPi);
        addVertex({0, r * std::cos(b), r * std::sin(b) - h});
    }
    for (int j = 0; j < k; ++j) {
        const float b = halfTurn(j, 0);
        addVertex({0, r * std::cos(b), r * std::sin(b) + h});
    }
    for (int i = 0; i <= 2 * k; ++i) addVertex(rim(r, angleOf(i, 2 * k) - kGizmoHalfPi, h));
    endPrimitive();
    beginPrimitive(GizmoPrimitiveMode::LineLoop);
    for (int i = 0; i < k; ++i) {
        const float b = halfTurn(i, kGizmoPi);
        addVertex({r * std::cos(b), 0, r * std::sin(b) - h});
    }
    for (int j = 0; j < k; ++j) {
        const float b = halfTurn(j, 0);
        addVertex({r * std::cos(b), 0, r * std::sin(b) + h});
    }
    endPrimitive();
}

void GizmoContext::gizmoPrism(const GizmoVec3& start, const GizmoVec3& end, float r, int n) {
    // Unlike the other round shapes, a negative count is not worked out from the size: anything
    // below 2 becomes 2, which gives a flat strip.
    n = gizmoMax(n, 2);
    const GizmoVec3 middle = (start + end) * 0.5f;
    const float h = length(end - start) * 0.5f;
    LocalFrame frame(*this, middle, end);
    beginPrimitive(GizmoPrimitiveMode::LineLoop);
    // Both ends share one loop, so step n has to repeat step 0: the end at -h is complete before
    // the line crosses to +h at the same angle, and the closing edge returns along that side.
    for (const float z : {-h, h})
        for (int i = 0; i <= n; ++i) addVertex(rim(r, angleOf(i, n) - kGizmoHalfPi, z));
    endPrimitive();
    beginPrimitive(GizmoPrimitiveMode::Lines);
    for (int i = 0; i <= n; ++i) {
        const float a = angleOf(i, n) - kGizmoHalfPi;
        addVertex(rim(r, a, -h));
        addVertex(rim(r, a, h));
    }
    endPrimitive();
}

void GizmoContext::gizmoArrow(const GizmoVec3& start, const GizmoVec3& end, float headLength,
                              float headThickness) {
    // Negative head values mean automatic. With a current size of 3 the thickness becomes 6 and
    // the length the world size of 12 pixels at end, capped at half the arrow so that a short one
    // keeps a shaft.
    if (headThickness < 0) headThickness = 2.0f * currentSize();
    const float len = length(end - start);
    if (headLength < 0) headLength = gizmoMin(len * 0.5f, worldSizeForPixels(end, 2.0f * headThickness));
    const GizmoVec3 head = end - (end - start) / len * headLength;
    const uint32_t colour = currentColour();
    beginPrimitive(GizmoPrimitiveMode::Lines);
    addVertex(start, currentSize(), colour);
    addVertex(head, currentSize(), colour);
    // The head is a second line that narrows from headThickness to 2 at the tip. Its start repeats
    // the shaft's end because each line needs its own two vertices, and the size changes abruptly
    // there.
    addVertex(head, headThickness, colour);
    addVertex(end, 2.0f, colour);
    endPrimitive();
}

void GizmoContext::gizmoAxes() {
    beginPrimitive(GizmoPrimitiveMode::Lines);
    const GizmoVec3 ends[3] = {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}};
    const uint32_t colours[3] = {kGizmoRed, kGizmoGreen, kGizmoBlue};
    for (int i = 0; i < 3; ++i) {
        addVertex({0, 0, 0}, currentSize(), colours[i]);
        addVertex(ends[i], currentSize(), colours[i]);
    }
    endPrimitive();
}

} // namespace Prism
