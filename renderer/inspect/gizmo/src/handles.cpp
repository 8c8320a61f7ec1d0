// Gizmo handles: the hot/active interaction every handle shares, each
// handle's hit test and drag maths, and its drawing.
#include <cfloat>
#include <cmath>

#include "prism/gizmo/context.h"

namespace Prism {

// World size that covers the given pixels at this position. 10 pixels of a 1000-pixel-high
// viewport at distance 5 with a projection scale of 2 give 10 / 1000 * 5 * 2 = 0.1. Orthographic
// size does not depend on distance, hence the factor 1.
float GizmoContext::worldSizeForPixels(const GizmoVec3& position, float pixels) const {
    const float d = input.orthographic ? 1.0f : length(position - input.eyePosition);
    return pixels / input.viewportPixels.y * d * input.verticalProjectionScale;
}

// More segments for a circle that looks larger, using its view angle clamped to one radian. Radius
// 1 at distance 2 gives about 0.49, so with limits 32 and 128 the result is 79.
int GizmoContext::circleSegments(const GizmoVec3& position, float radius, int minimum, int maximum) const {
    if (input.orthographic) return maximum;
    const float d = length(position - input.eyePosition);
    const float t = gizmoClamp(2.0f * std::atan(radius / (2.0f * d)), 0.0f, 1.0f);
    return static_cast<int>(t * static_cast<float>(maximum - minimum) + static_cast<float>(minimum));
}

// Claims happen while no handle is active and the action key is up, so a press that began
// elsewhere cannot grab a handle by sliding onto it. A nearer handle takes over from the hot one;
// at equal depth the first to claim keeps it.
bool GizmoContext::claimHot(uint32_t id, float depth, bool intersects) {
    if (activeId != 0 || !(depth < hotDepth) || !intersects || isKeyDown(GizmoKey::Action)) return false;
    hotGizmoId = currentGizmoId;
    hotDepth = depth;
    hotId = id;
    return true;
}

void GizmoContext::setActive(uint32_t id) {
    activeId = id;
    // Releasing clears the active gizmo too but leaves hotId, so the handle under the cursor stays
    // highlighted.
    activeGizmoId = id != 0 ? currentGizmoId : 0;
}

void GizmoContext::clearInteraction() {
    // Without this reset the depth of the old hot handle would keep blocking claims from handles
    // further away.
    hotDepth = FLT_MAX;
    activeId = hotId = activeGizmoId = hotGizmoId = 0;
}

// A unit vector from the point to the eye, or the one eye direction for orthographic views. The
// fades take the absolute value of its dot products, so its sign does not matter to them.
GizmoVec3 GizmoContext::viewVector(const GizmoVec3& at) const {
    return input.orthographic ? input.eyeDirection : normalize(input.eyePosition - at);
}

GizmoRay GizmoContext::pickRay() const { return {input.pickRayOrigin, input.pickRayDirection}; }

namespace {

// The state machine of every handle. `hit(depth)` tests the cursor ray
// against the handle's shape; `start()` records the drag start; `drag()`
// writes the output while the handle is dragged.
template <class Hit, class Start, class Drag>
bool runHandle(GizmoContext& g, uint32_t id, Hit hit, Start start, Drag drag) {
    const bool action = g.isKeyDown(GizmoKey::Action);
    float depth = 0;
    // A handle moves from idle to hot to active over separate calls. The call that activates it
    // still returns false; dragging begins with the next one.
    if (id == g.activeId) {
        if (action) {
            drag();
            return true;
        }
        // The key was let go: the drag ends and the output keeps its last value.
        g.setActive(0);
    } else if (id != g.hotId) {
        const bool intersects = hit(depth);
        g.claimHot(id, depth, intersects);
    } else if (!hit(depth)) {
        // The cursor has left the hot handle, so others may claim from here on.
        g.clearInteraction();
    } else if (action) {
        g.setActive(id);
        start();
    }
    return false;
}

// Where an axis handle's shaft begins: the axis scaled by 0.2, then by the
// height, in that order.
GizmoVec3 axisHandleStart(const GizmoVec3& origin, const GizmoVec3& axis, float worldHeight) {
    return origin + axis * 0.2f * worldHeight;
}

GizmoCapsule axisCapsule(const GizmoVec3& origin, const GizmoVec3& axis, float worldHeight, float worldSize) {
    return {axisHandleStart(origin, axis, worldHeight), origin + axis * worldHeight, worldSize};
}

// Signed distance from origin along the axis to the point nearest the cursor ray; the axis must be
// unit length.
float lineParameter(const GizmoRay& ray, const GizmoVec3& origin, const GizmoVec3& axis) {
    float tRay = 0, tLine = 0;
    nearestRayLine(ray, {origin, axis}, tRay, tLine);
    return tLine;
}

} // namespace

// Dragging adds the change in axis position since the grab to the current translation, so origin
// has to follow translation. Grabbed at 0.6 with the cursor now at 0.9, it moves by 0.3; with
// origin moved along, the next call reads 0.6 again and stays put.
bool GizmoContext::axisTranslationHandle(uint32_t id, const GizmoVec3& origin, const GizmoVec3& axis, float snapStep,
                                         float worldHeight, float worldSize, GizmoVec3& translation) {
    // An axis pointing almost at the viewer cannot be picked up.
    if (id != hotId && 1.0f - std::fabs(dot(viewVector(origin), axis)) < 0.01f) return false;
    const GizmoRay ray = pickRay();
    return runHandle(
        *this, id,
        [&](float& depth) {
            // Depth 0 puts axis handles ahead of plane and ring handles, whose depth is a distance
            // along the ray.
            depth = 0;
            return intersect(ray, axisCapsule(origin, axis, worldHeight, worldSize));
        },
        [&] { dragVector = axis * lineParameter(ray, origin, axis); },
        [&] {
            const GizmoVec3 p = translation + axis * lineParameter(ray, origin, axis) - dragVector;
            // Snaps the components of the whole translation, not the distance dragged.
            translation = snap(p, snapStep);
        });
}

// The drag keeps the offset between translation and the point first grabbed, so the object does
// not jump to the cursor. If the ray misses the plane, the interaction state is left untouched and
// the output does not move.
bool GizmoContext::planeTranslationHandle(uint32_t id, const GizmoVec3& origin, const GizmoVec3& normal,
                                          float snapStep, float halfExtent, GizmoVec3& translation) {
    float t = 0;
    const GizmoRay ray = pickRay();
    if (!intersect(ray, GizmoPlane(normal, origin), t)) return false;
    const GizmoVec3 h = ray.origin + ray.direction * t;
    return runHandle(
        *this, id,
        [&](float& depth) {
            depth = t;
            // Compares along the world axes, so halfExtent bounds a box around origin.
            return allLessEqual(gizmoAbs(h - origin), GizmoVec3(halfExtent));
        },
        [&] { dragVector = translation - h; },
        [&] { translation = snapInPlane(h + dragVector, normal, snapStep); });
}

// Scales relative to the value at the grab: dragging by half of worldHeight along the axis gives
// 1.5 times the starting scale.
bool GizmoContext::axisScaleHandle(uint32_t id, const GizmoVec3& origin, const GizmoVec3& axis, float snapStep,
                                   float worldHeight, float worldSize, float& scaleComponent) {
    const GizmoRay ray = pickRay();
    return runHandle(
        *this, id,
        [&](float& depth) {
            depth = 0;
            return intersect(ray, axisCapsule(origin, axis, worldHeight, worldSize));
        },
        [&] {
            dragVector = axis * lineParameter(ray, origin, axis);
            dragScalar = scaleComponent;
        },
        [&] {
            const GizmoVec3 delta = axis * lineParameter(ray, origin, axis) - dragVector;
            // Snapping the length before applying the sign rounds toward no change in both
            // directions: a drag of -0.37 with step 0.25 gives -0.25, not -0.5.
            float s = snap(length(delta) / worldHeight, snapStep);
            if (dot(delta, axis) < 0) s = -s;
            // The lower bound keeps the factor above zero, so a long drag backwards cannot
            // collapse or mirror the object.
            scaleComponent = gizmoMax(0.001f, s + 1.0f) * dragScalar;
        });
}

// The angle is that between the grab direction and the current one, added to the angle held at the
// grab. Recomputing from the grab keeps rounding errors from piling up.
bool GizmoContext::rotationRingHandle(uint32_t id, const GizmoVec3& origin, const GizmoVec3& axis, float snapStep,
                                      float radius, float worldSize, float& angle) {
    const GizmoRay ray = pickRay();
    const GizmoVec3 view = viewVector(origin);
    const float facing = std::fabs(dot(axis, view));
    // The drag is measured in the plane facing the viewer.
    float t = 0;
    intersect(ray, GizmoPlane(view, origin), t);
    const GizmoVec3 q = ray.origin + ray.direction * t;
    return runHandle(
        *this, id,
        [&](float& depth) {
            depth = t;
            if (facing < 0.05f) { // seen edge-on: grabbed through its diameter
                const GizmoVec3 c = cross(view, axis);
                return intersect(ray, GizmoCapsule{origin - c * radius, origin + c * radius, worldSize * 0.5f});
            }
            float onRing = 0;
            if (!intersect(ray, GizmoPlane(axis, origin), onRing)) return false;
            const GizmoVec3 h = ray.origin + ray.direction * onRing;
            // The grab band widens as the ring tilts away, because it looks thinner: worldSize
            // when seen face-on, twice that at facing 0.5.
            return std::fabs(length(h - origin) - radius) < worldSize * (1.0f + 2.0f * (1.0f - facing));
        },
        [&] {
            dragVector = normalize(q - origin);
            dragScalar = snap(angle, input.rotationStep);
        },
        [&] {
            const GizmoVec3 d = normalize(q - origin);
            // Rounding can push the dot product of two unit vectors just past 1, for which acos
            // gives NaN.
            float theta = std::acos(gizmoClamp(dot(d, dragVector), -1.0f, 1.0f));
            // acos alone cannot tell the direction of turn; the cross product measured against the
            // axis supplies the sign.
            if (dot(cross(dragVector, d), axis) < 0) theta = -theta;
            angle = snap(theta + dragScalar, snapStep);
        });
}

// ---- drawing ----

void GizmoContext::drawActiveAxisLine(const GizmoVec3& origin, const GizmoVec3& axis, uint32_t colour) {
    // Goes into the unsorted set whatever the caller's sorting is, and leaves that setting as it
    // was.
    pushSorting(false);
    gizmoLine(origin - axis * 999.0f, origin + axis * 999.0f, handleThicknessPixels * 0.5f, colour);
    popSorting();
}

// An axis handle fades as its axis turns toward the view line; an active one
// shows its whole axis and turns gold, a hot one is gold at full fade.
uint32_t GizmoContext::axisHandleLook(uint32_t id, const GizmoVec3& origin, const GizmoVec3& axis,
                                      uint32_t colour) {
    // Invisible while 1 - |dot| is at most 0.05 and fully shown from 0.1 on: a |dot| of 0.925
    // gives 0.075 * 20 - 1 = 0.5.
    float fade = gizmoClamp((1.0f - std::fabs(dot(viewVector(origin), axis))) * 20.0f - 1.0f, 0.0f, 1.0f);
    if (id == activeId) {
        // Drawn before the colour changes, so the long line keeps the axis colour while the handle
        // turns gold.
        drawActiveAxisLine(origin, axis, colour);
        colour = kGizmoGold;
    } else if (id == hotId) {
        colour = kGizmoGold;
        fade = 1.0f;
    }
    return gizmoFade(colour, fade);
}

void GizmoContext::drawAxisTranslationHandle(uint32_t id, const GizmoVec3& origin, const GizmoVec3& axis,
                                             float worldHeight, float, uint32_t colour) {
    pushColour(axisHandleLook(id, origin, axis, colour));
    pushSize(handleThicknessPixels);
    gizmoArrow(axisHandleStart(origin, axis, worldHeight), origin + axis * worldHeight, -1.0f, -1.0f);
    popSize();
    popColour();
}

void GizmoContext::drawAxisScaleHandle(uint32_t id, const GizmoVec3& origin, const GizmoVec3& axis,
                                       float worldHeight, float, uint32_t colour) {
    // Fetched before the primitive is opened, because it may draw the axis line itself and one
    // primitive can be open at a time.
    const uint32_t look = axisHandleLook(id, origin, axis, colour);
    const GizmoVec3 end = origin + axis * worldHeight;
    // A loop of two vertices is stored as the segment there and back.
    beginPrimitive(GizmoPrimitiveMode::LineLoop);
    addVertex(axisHandleStart(origin, axis, worldHeight), handleThicknessPixels, look);
    addVertex(end, handleThicknessPixels, look);
    endPrimitive();
    gizmoPoint(end, 2.0f * handleThicknessPixels, look);
}

void GizmoContext::drawPlaneHandle(uint32_t id, const GizmoVec3& origin, const GizmoVec3& normal,
                                   float halfExtent, uint32_t colour) {
    // The normal goes through the current matrix so the fade follows the plane as drawn.
    const GizmoVec3 worldNormal = upperLeft3x3(currentMatrix()) * normal;
    // Hidden when nearly edge-on: zero up to a |dot| of 0.1, full from 0.2.
    const float fade = gizmoClamp(std::fabs(dot(worldNormal, viewVector(origin))) * 10.0f - 1.0f, 0.0f, 1.0f);
    pushColour(gizmoFade(colour, fade));
    // A hot plane uses a fixed fill alpha; otherwise the fill is a tenth of the surrounding alpha.
    // The outline is drawn after the pop and so keeps the outer alpha.
    pushAlpha(id == hotId ? 0.7f : 0.1f * currentAlpha());
    gizmoQuadFilled(origin, normal, GizmoVec2(halfExtent));
    popAlpha();
    gizmoQuad(origin, normal, GizmoVec2(halfExtent));
    popColour();
}

// Draws the ring as a loop whose vertices fade one by one. While active it adds the axis line and
// an arrow from the centre toward the cursor's point on the ring plane.
void GizmoContext::drawRotationRing(uint32_t id, const GizmoVec3& origin, const GizmoVec3& axis, float radius,
                                    float, uint32_t colour, float minimumAlpha) {
    const float facing = std::fabs(dot(viewVector(origin), axis));
    const bool active = id == activeId;
    if (active) {
        const GizmoRay ray = pickRay();
        float t = 0;
        if (intersect(ray, GizmoPlane(axis, origin), t)) {
            const GizmoVec3 d = normalize(ray.origin + ray.direction * t - origin);
            // Fades out the axis line once facing exceeds about 0.99, where it would run nearly
            // along the view.
            pushAlpha(gizmoMax(gizmoClamp(100.0001f * (1.0f - facing), 0.0f, 1.0f), minimumAlpha));
            drawActiveAxisLine(origin, axis, colour);
            popAlpha();
            pushColour(kGizmoGold);
            pushSize(handleThicknessPixels);
            gizmoArrow(origin, origin + d * radius, -1.0f, -1.0f);
            popSize();
            popColour();
            gizmoPoint(origin, 2.0f * handleThicknessPixels, kGizmoGold);
        }
        colour = kGizmoGold;
    } else if (id == hotId) {
        colour = kGizmoGold;
    }
    // The half behind the origin is drawn faint unless the ring faces the viewer.
    const float floor = active ? 1.0f : gizmoMax(0.1f, gizmoClamp(facing * 9.999998f - 8.999998f, 0.0f, 1.0f));
    pushColour(colour);
    pushSize(handleThicknessPixels);
    // Maps the local xy plane onto the ring's plane, so the loop can emit points with z = 0.
    pushMatrix(currentMatrix() * lookFrom(origin, origin + axis, input.upVector));
    beginPrimitive(GizmoPrimitiveMode::LineLoop);
    const int n = circleSegments(origin, radius, 32, 128);
    for (int i = 0; i < n; ++i) {
        const float a = kGizmoTwoPi * static_cast<float>(i) / static_cast<float>(n);
        addVertex({std::cos(a) * radius, std::sin(a) * radius, 0});
        // addVertex stores the new vertex last, so this is the one just added. Changing it in the
        // list means the copies made for the next segment and for closing the loop carry the faded
        // colour too.
        GizmoVertex& stored = currentList().back();
        // Uses the transformed position: positive on the side of origin toward the viewer, zero
        // strength up to 0.1 and full from 0.2.
        float k = gizmoClamp(dot(normalize(origin - stored.position), input.eyeDirection) * 10.0f - 1.0f, 0.0f, 1.0f);
        stored.colour = gizmoFade(stored.colour, gizmoMax(k, gizmoMax(floor, minimumAlpha)));
    }
    endPrimitive();
    popMatrix();
    popSize();
    popColour();
}

} // namespace Prism
