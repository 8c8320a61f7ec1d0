// The translate, rotate and scale gizmos, built from the handles, and the two
// entry points that pick one by the context's transform tool.
#include "prism/gizmo/context.h"

namespace Prism {

namespace {

const GizmoVec3 kAxes[3] = {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}};
const uint32_t kAxisColours[3] = {kGizmoRed, kGizmoGreen, kGizmoBlue};
const char* const kAxisNames[3] = {"axisX", "axisY", "axisZ"};

// Pushes the gizmo's id (the seed of its handle ids) for its duration.
class GizmoScope {
public:
    // Handle ids have to be taken with gizmoId while the scope is alive, so that the same handle
    // name in two gizmos is hashed under different seeds.
    GizmoScope(GizmoContext& g, uint32_t id) : g_(g) {
        g_.pushId(id);
        g_.currentGizmoId = id;
    }
    ~GizmoScope() { g_.popId(); }

private:
    GizmoContext& g_;
};

} // namespace

bool GizmoContext::gizmoIntersects(uint32_t id, const GizmoVec3& origin, float radius) const {
    // A gizmo that is already hot passes without the ray test, so its handles keep running when
    // the pointer leaves the sphere in the middle of a drag.
    return hotGizmoId == id || intersect(pickRay(), GizmoSphere{origin, radius});
}

bool GizmoContext::facesAwayFromViewer(const GizmoVec3& direction, const GizmoVec3& origin) const {
    if (!input.flipAxesTowardViewer) return false;
    // An orthographic view has one direction toward the viewer for the whole scene; in perspective
    // it depends on origin. For an eye at (0, 0, -5) and origin at zero, the +z axis gives -1 and
    // faces away. An axis seen exactly side on gives 0 and is not flipped.
    const GizmoVec3 towardViewer =
        input.orthographic ? -input.eyeDirection : normalize(input.eyePosition - origin);
    return dot(direction, towardViewer) < 0;
}

bool GizmoContext::gizmoTranslate(uint32_t id, GizmoVec3& t, bool local) {
    const GizmoVec3 origin = t;
    const float worldHeight = worldSizeForPixels(origin, handleLengthPixels);
    GizmoScope scope(*this, id);
    if (local) {
        GizmoMat4 frame = currentMatrix();
        // Drops the object's scale from the axes, so offsets given in handle lengths keep their
        // size on screen. The translation column stays, and it is what places the local handles,
        // so the caller must have pushed the object's matrix.
        for (int i = 0; i < 3; ++i) frame.setColumn(i, normalize(frame.column(i)));
        pushMatrix(frame);
    }
    const float halfExtent = 0.25f * worldHeight;
    const float worldSize = worldSizeForPixels(origin, handleThicknessPixels);
    // The plane squares, each named with the axis it does not contain.
    const char* const planeNames[3] = {"planeYZ", "planeXZ", "planeXY"};
    // Each square is centred half a handle length out along its two axes. With halfExtent at a
    // quarter, a worldHeight of 4 puts it between 1 and 3 on both.
    GizmoVec3 offsets[3] = {{0, 0.5f, 0.5f}, {0.5f, 0, 0.5f}, {0.5f, 0.5f, 0}};
    for (GizmoVec3& offset : offsets) offset *= worldHeight;
    GizmoVec3 axes[3] = {kAxes[0], kAxes[1], kAxes[2]};
    for (int i = 0; i < 3; ++i) {
        const GizmoVec3 world = local ? currentMatrix().column(i).xyz() : axes[i];
        if (!facesAwayFromViewer(world, origin)) continue;
        axes[i] = -axes[i];
        // The sign changes in all three offsets, so the two squares that touch this axis move to
        // its visible side along with the arrow; the third has 0 there and stays.
        for (GizmoVec3& offset : offsets) offset[i] = -offset[i];
    }

    // The sphere is wider than the handles are long because the squares' far corners reach about
    // 1.06 * worldHeight (0.75 times the square root of 2).
    const bool intersects = gizmoIntersects(id, origin, 1.5f * worldHeight);
    bool changed = false;
    pushSorting(true);
    for (int i = 0; i < 3; ++i) {
        const uint32_t plane = gizmoId(planeNames[i]);
        if (local) {
            drawPlaneHandle(plane, offsets[i], axes[i], halfExtent, kGizmoGold);
            // Done even when the ray misses, since the axis handles below draw with these
            // directions under an identity matrix.
            axes[i] = upperLeft3x3(currentMatrix()) * axes[i]; // world space from here on
            if (intersects)
                changed |= planeTranslationHandle(plane, currentMatrix() * offsets[i], axes[i],
                                                  input.translationStep, halfExtent, t);
        } else {
            pushMatrix(GizmoMat4(1.0f));
            const GizmoVec3 p = origin + offsets[i];
            drawPlaneHandle(plane, p, axes[i], halfExtent, kGizmoGold);
            if (intersects)
                changed |= planeTranslationHandle(plane, p, axes[i], input.translationStep, halfExtent, t);
            popMatrix();
        }
    }
    pushMatrix(GizmoMat4(1.0f));

    // The view plane keeps the normal it had when its drag started.
    const uint32_t viewPlane = gizmoId("planeV");
    if (intersects) {
        // The first column of dragRotation serves as storage for this normal. It is written when
        // activeId changes during the call below, so a camera that turns while dragging does not
        // tilt the plane.
        const GizmoVec3 normal = activeId == viewPlane ? dragRotation.column(0) : input.eyeDirection;
        const uint32_t activeBefore = activeId;
        changed |= planeTranslationHandle(viewPlane, origin, normal, input.translationStep, worldSize, t);
        if (activeId != activeBefore) dragRotation.setColumn(0, normal);
    }
    uint32_t colours[3] = {kAxisColours[0], kAxisColours[1], kAxisColours[2]};
    // One row per plane, one column per axis: a hot planeYZ lights y and z, and the last row, for
    // the view plane, lights all three.
    const bool lit[4][3] = {{false, true, true}, {true, false, true}, {true, true, false}, {true, true, true}};
    for (int p = 0; p < 4; ++p)
        if (hotId == (p < 3 ? gizmoId(planeNames[p]) : viewPlane))
            for (int i = 0; i < 3; ++i)
                if (lit[p][i]) colours[i] = kGizmoGold;
    gizmoPoint(origin, 2.0f * handleThicknessPixels, hotId == viewPlane ? kGizmoGold : kGizmoWhite);

    for (int i = 0; i < 3; ++i) {
        const uint32_t axis = gizmoId(kAxisNames[i]);
        drawAxisTranslationHandle(axis, origin, axes[i], worldHeight, worldSize, colours[i]);
        if (intersects)
            changed |= axisTranslationHandle(axis, origin, axes[i], input.translationStep, worldHeight, worldSize, t);
    }
    popMatrix();
    popSorting();
    if (local) popMatrix();
    return changed;
}

bool GizmoContext::gizmoRotate(uint32_t id, GizmoMat3& rotation, bool local) {
    const GizmoVec3 origin = getTranslation(currentMatrix());
    const float worldHeight = worldSizeForPixels(origin, handleLengthPixels);
    const uint32_t activeBefore = activeId;
    GizmoScope scope(*this, id);
    GizmoVec3 angles = toEulerXYZ(rotation);
    const float worldSize = worldSizeForPixels(origin, handleThicknessPixels);
    const uint32_t rings[4] = {gizmoId(kAxisNames[0]), gizmoId(kAxisNames[1]), gizmoId(kAxisNames[2]),
                               gizmoId("axisV")};
    GizmoVec3 axes[3] = {kAxes[0], kAxes[1], kAxes[2]};
    if (local)
        for (int i = 0; i < 3; ++i)
            axes[i] = activeId == rings[i] ? dragRotation.column(i) : normalize(currentMatrix().column(i).xyz());

    const bool intersects = gizmoIntersects(id, origin, worldHeight);
    auto otherRingActive = [&](int self) {
        for (int r = 0; r < 4; ++r)
            if (r != self && activeId == rings[r]) return true;
        return false;
    };
    bool changed = false;
    pushMatrix(GizmoMat4(1.0f));
    for (int i = 0; i < 3; ++i) {
        // While one ring is dragged the others are neither drawn nor tested. activeId is read
        // afresh each time, so a ring that becomes active here already hides those after it.
        if (otherRingActive(i)) continue;
        drawRotationRing(rings[i], origin, axes[i], 0.9f * worldHeight, angles[i], kAxisColours[i], 0.0f);
        if (intersects && rotationRingHandle(rings[i], origin, axes[i], input.rotationStep, 0.9f * worldHeight,
                                             worldSize, angles[i])) {
            // Applies the whole turn since the drag began to the stored rotation: with dragScalar
            // at 0.5 and the ring now at 0.8, the turn is 0.3. Multiplying on the left turns about
            // axes[i] as given in the outer space.
            rotation = rotationMatrix(axes[i], angles[i] - dragScalar) * dragRotation;
            changed = true;
        }
    }
    if (!otherRingActive(3)) {
        const GizmoVec3 direction = input.eyeDirection;
        float angle = 0;
        if (intersects &&
            rotationRingHandle(rings[3], origin, direction, input.rotationStep, worldHeight, worldSize, angle)) {
            rotation = rotationMatrix(direction, angle) * dragRotation;
            changed = true;
        }
        drawRotationRing(rings[3], origin, direction, worldHeight, angle,
                         activeId == rings[3] ? kGizmoGold : kGizmoWhite, 1.0f);
    }
    popMatrix();
    // A drag started or ended here: later changes apply to this rotation, so
    // they never accumulate error.
    if (activeId != activeBefore) dragRotation = rotation;
    return changed;
}

bool GizmoContext::gizmoScale(uint32_t id, GizmoVec3& s) {
    const GizmoVec3 origin = getTranslation(currentMatrix());
    const float worldHeight = worldSizeForPixels(origin, handleLengthPixels);
    GizmoScope scope(*this, id);
    const float worldSize = worldSizeForPixels(origin, handleThicknessPixels);
    GizmoVec3 axes[3];
    for (int i = 0; i < 3; ++i) {
        // Taken from the current matrix with no choice of global axes, because s scales along the
        // object's own axes. Flipping one changes where its handle stands, not which component of
        // s it edits.
        axes[i] = normalize(currentMatrix().column(i)).xyz();
        if (facesAwayFromViewer(axes[i], origin)) axes[i] = -axes[i];
    }
    const bool intersects = gizmoIntersects(id, origin, worldHeight);
    bool changed = false;
    pushSorting(true);
    pushMatrix(GizmoMat4(1.0f));

    const uint32_t uniform = gizmoId("uniform");
    if (intersects) {
        const GizmoRay ray = pickRay();
        float t0 = 0, t1 = 0;
        const bool hit = intersect(ray, GizmoSphere{origin, worldSizeForPixels(origin, 4.0f * handleThicknessPixels)},
                                   t0, t1);
        const bool action = isKeyDown(GizmoKey::Action);
        // The pointer's distance from origin, in handle lengths, is the change in scale, negative
        // on the side opposite the grab point. With worldHeight 2 and no snapping, 1 unit out on
        // the grab side gives 1.5 times the starting scale and 1 unit on the other side 0.5. The
        // lower limit of 1e-4 keeps the factor from reaching zero or turning negative.
        if (activeId == uniform && action) {
            float t = 0;
            intersect(ray, GizmoPlane(normalize(origin - input.eyePosition), origin), t);
            const GizmoVec3 delta = ray.origin + ray.direction * t - origin;
            const GizmoVec3 grab = dragRotation.column(0);
            float sigma = length(delta);
            if (dot(grab - origin, delta) < 0) sigma = -sigma;
            sigma = snap(sigma / worldHeight, input.scaleStep);
            s = dragVector * gizmoMax(1e-4f, sigma + 1.0f);
            changed = true;
        } else if (activeId == uniform) {
            setActive(0);
        } else if (hotId != uniform) {
            // The eye distance as depth lets the axis handles (depth 0) win.
            claimHot(uniform, length2(origin - input.eyePosition), hit);
        } else if (!hit) {
            clearInteraction();
        } else if (action) {
            setActive(uniform);
            dragVector = s;
            dragRotation.setColumn(0, ray.origin + ray.direction * t0);
        }
    }
    uint32_t colours[3] = {kAxisColours[0], kAxisColours[1], kAxisColours[2]};
    const bool uniformLit = activeId == uniform || hotId == uniform;
    if (uniformLit) {
        for (uint32_t& colour : colours) colour = kGizmoGold;
        pushColour(kGizmoGold);
        pushAlpha(1.0f);
        pushSize(2.0f);
        gizmoCircle(origin, normalize(origin - input.eyePosition), 2.0f * worldSize, -1);
        popSize();
        popAlpha();
        popColour();
    }
    // Pushes in both cases, repeating the current alpha when not hot, so that the pop below always
    // has a match.
    pushAlpha(hotId == uniform ? 1.0f : currentAlpha());
    gizmoPoint(origin, 2.0f * handleThicknessPixels, uniformLit ? kGizmoGold : kGizmoWhite);
    popAlpha();

    for (int i = 0; i < 3; ++i) {
        const uint32_t axis = gizmoId(kAxisNames[i]);
        drawAxisScaleHandle(axis, origin, axes[i], worldHeight, worldSize, colours[i]);
        if (intersects)
            changed |= axisScaleHandle(axis, origin, axes[i], input.scaleStep, worldHeight, worldSize, s[i]);
    }
    popMatrix();
    popSorting();
    return changed;
}

bool GizmoContext::gizmoTransformParts(uint32_t id, GizmoVec3* t, GizmoMat3* r, GizmoVec3* s) {
    // A null part is replaced by a default so the matrix can still be built. If the part the
    // current tool edits is null, no gizmo runs and the result is false.
    pushMatrix(compose(t ? *t : GizmoVec3(), r ? *r : GizmoMat3(1.0f), s ? *s : GizmoVec3(1.0f)));
    bool changed = false;
    if (transformTool == GizmoTool::Translate && t) changed = gizmoTranslate(id, *t, localAxes);
    else if (transformTool == GizmoTool::Rotate && r) changed = gizmoRotate(id, *r, localAxes);
    else if (transformTool == GizmoTool::Scale && s) changed = gizmoScale(id, *s);
    popMatrix();
    return changed;
}

bool GizmoContext::gizmoTransform(uint32_t id, GizmoMat4& m) {
    pushMatrix(m);
    bool changed = false;
    switch (transformTool) {
    case GizmoTool::Translate: {
        GizmoVec3 t = getTranslation(m);
        // The gizmo edits an extracted copy, and m is written only on a change. An idle matrix
        // therefore keeps its exact values instead of being rebuilt from its parts on each call.
        if ((changed = gizmoTranslate(id, t, localAxes))) setTranslation(m, t);
        break;
    }
    case GizmoTool::Rotate: {
        GizmoMat3 r = getRotation(m);
        if ((changed = gizmoRotate(id, r, localAxes))) setRotation(m, r);
        break;
    }
    case GizmoTool::Scale: {
        GizmoVec3 s = getScale(m);
        if ((changed = gizmoScale(id, s))) setScale(m, s);
        break;
    }
    }
    popMatrix();
    return changed;
}

} // namespace Prism
