// Recording one matched world-transform pair: the interpolation state it
// carries over, and the per-vertex position and texture-coordinate changes
// of the vertices drawn with it, including texture coordinates that follow a
// projective mapping of the world positions.
#include <xxhash.h>

#include <algorithm>
#include <array>
#include <cmath>

#include "matching_scratch.h"
#include "prism/framebuffers/game_frame_matcher.h"

namespace Prism {

namespace {

// The vertices one world transform owns.
struct VertexRange {
    // Both values count vertices; users multiply by 3 for positions and by 2 for texture
    // coordinates.
    uint32_t start = 0;
    uint32_t count = 0;
};

VertexRange verticesOf(const DrawData& data, uint32_t world) {
    if (world >= data.worldVertexStarts.size()) return {};
    const size_t vertices = data.worldIndices.size();
    const size_t start = data.worldVertexStarts[world];
    // The last transform has no following start and runs to the end of the vertices. With starts 0
    // and 40 and 100 vertices, transform 1 owns [40, 100).
    const size_t end = world + 1 < data.worldVertexStarts.size() ? data.worldVertexStarts[world + 1] : vertices;
    // Ranges past the stored vertices hold nothing that can be compared.
    if (start > end || end > vertices || end * 3 > data.positionFloats.size() ||
        end * 3 > data.velocityFloats.size() || end * 2 > data.texcoordFloats.size() ||
        end * 2 > data.texcoordVelocityFloats.size()) {
        // The velocity lists are covered by the same test, so the writers below index them without
        // further checks.
        return {};
    }
    return {uint32_t(start), uint32_t(end - start)};
}

uint64_t hashFloats(const std::vector<float>& list, uint32_t first, uint32_t count) {
    return XXH3_64bits(list.data() + first, size_t(count) * sizeof(float));
}

constexpr float MaxVertexMove = 64.0f;

// Position changes of a one-to-one pair; a vertex moving 64 units or more
// means the two ranges are not the same mesh, and nothing is written.
bool writePositionDeltas(DrawData& current, const DrawData& previous, const VertexRange& r1, const VertexRange& r0) {
    const float* p1 = current.positionFloats.data() + size_t(r1.start) * 3;
    const float* p0 = previous.positionFloats.data() + size_t(r0.start) * 3;
    const size_t n = size_t(r1.count) * 3;
    for (size_t k = 0; k < n; k++) {
        // The limit applies to each coordinate, not to the distance, so a move of (60, 60, 60)
        // passes. The negated comparison also rejects NaN. Checking the whole range before writing
        // is what keeps a failure from leaving half of the deltas behind.
        if (!(std::abs(p1[k] - p0[k]) < MaxVertexMove)) return false;
    }
    float* out = current.velocityFloats.data() + size_t(r1.start) * 3;
    for (size_t k = 0; k < n; k++) out[k] = p1[k] - p0[k];
    return true;
}

// The change of one texture coordinate, taking a move by more than half the
// wrap period as a wrap. Without a positive period there is no wrap.
float wrappedDelta(float delta, float period) {
    // With a period of 1, a change of 0.9 becomes 0.9 - 1 = -0.1, the short way round. The negated
    // tests return the delta unchanged when the period is NaN.
    if (!(period > 0.0f) || !(std::abs(delta) > period / 2.0f)) return delta;
    return delta - std::round(delta / period) * period;
}

// Pairs vertices by index, so both ranges must have the same count; matchTransforms checks that
// before the call.
void writeDirectTexcoordDeltas(DrawData& current, const DrawData& previous, const VertexRange& r1,
                               const VertexRange& r0) {
    const float* t1 = current.texcoordFloats.data() + size_t(r1.start) * 2;
    const float* t0 = previous.texcoordFloats.data() + size_t(r0.start) * 2;
    float* out = current.texcoordVelocityFloats.data() + size_t(r1.start) * 2;
    for (uint32_t k = 0; k < r1.count; k++) {
        out[2 * k] = wrappedDelta(t1[2 * k] - t0[2 * k], current.texcoordWrap.x);
        out[2 * k + 1] = wrappedDelta(t1[2 * k + 1] - t0[2 * k + 1], current.texcoordWrap.y);
    }
}

// Texture coordinates as a projective function of normalised world
// positions: u = (a0 x + a1 y + a2 z + a3) / w, v = (a4 x + a5 y + a6 z + a7)
// / w, w = a8 x + a9 y + a10 z + 1.
struct ProjectiveMapping {
    // The twelfth coefficient is fixed at 1, since scaling numerators and denominator together
    // would change nothing.
    std::array<double, 11> a{};
    double cx = 0, cy = 0, cz = 0, scale = 1;

    // Centring and scaling keep the terms of the fit at similar sizes, which the elimination needs
    // for accuracy. The mapping holds only for positions normalised with the same centre and
    // scale.
    void normalise(const float* p, double& x, double& y, double& z) const {
        x = (p[0] - cx) / scale;
        y = (p[1] - cy) / scale;
        z = (p[2] - cz) / scale;
    }
    void evaluate(const float* p, double& u, double& v) const {
        double x, y, z;
        normalise(p, x, y, z);
        const double w = a[8] * x + a[9] * y + a[10] * z + 1.0;
        u = (a[0] * x + a[1] * y + a[2] * z + a[3]) / w;
        v = (a[4] * x + a[5] * y + a[6] * z + a[7]) / w;
    }
};

constexpr size_t FitParameters = 11;
// Compared with the number of vertices: each gives two equations, so 6 vertices give 12 for the 11
// unknowns. MinFitVertices is the stricter limit for trusting the result.
constexpr uint32_t MinFitEquations = 6;
constexpr uint32_t MinFitVertices = 12;

// Least squares through the normal equations, regularised and solved by
// Gauss-Jordan elimination with partial pivoting. False when the system is
// too small or singular.
bool solveMapping(ProjectiveMapping& m, const std::vector<float>& world, const float* texcoords, uint32_t count) {
    // The count must not be zero, as it divides the sums; matchTransforms asks for at least 3
    // vertices.
    double sx = 0, sy = 0, sz = 0;
    for (uint32_t k = 0; k < count; k++) {
        sx += world[3 * k], sy += world[3 * k + 1], sz += world[3 * k + 2];
    }
    m.cx = sx / count, m.cy = sy / count, m.cz = sz / count;
    double spread = 0;
    for (uint32_t k = 0; k < count; k++) {
        const double dx = world[3 * k] - m.cx, dy = world[3 * k + 1] - m.cy, dz = world[3 * k + 2] - m.cz;
        spread += dx * dx + dy * dy + dz * dz;
    }
    // The root mean square distance from the centre. The small addition prevents a division by
    // zero when all positions coincide.
    m.scale = std::sqrt(spread / count) + 1e-9;

    // Eleven rows of twelve columns, with the right-hand side in the last one. Adding up products
    // row by row avoids storing the equations themselves.
    std::array<std::array<double, FitParameters + 1>, FitParameters> n{};
    const auto accumulate = [&](const std::array<double, FitParameters>& row, double rhs) {
        for (size_t i = 0; i < FitParameters; i++) {
            for (size_t j = 0; j < FitParameters; j++) n[i][j] += row[i] * row[j];
            n[i][FitParameters] += row[i] * rhs;
        }
    };
    for (uint32_t k = 0; k < count; k++) {
        double x, y, z;
        m.normalise(&world[3 * k], x, y, z);
        const double u = texcoords[2 * k], v = texcoords[2 * k + 1];
        // Multiplying u = (a0 x + a1 y + a2 z + a3) / w by w and moving the a8 to a10 terms to the
        // left makes the equation linear in the coefficients: a0 x + a1 y + a2 z + a3 - u x a8 - u
        // y a9 - u z a10 = u.
        accumulate({x, y, z, 1, 0, 0, 0, 0, -u * x, -u * y, -u * z}, u);
        accumulate({0, 0, 0, 0, x, y, z, 1, -v * x, -v * y, -v * z}, v);
    }
    double trace = 0;
    for (size_t i = 0; i < FitParameters; i++) trace += n[i][i];
    // Tied to the trace so that the damping grows with the data. It keeps flat meshes, whose
    // positions leave some coefficients undetermined, from producing a singular system.
    const double lambda = trace * 1e-7 + 1e-12;
    for (size_t i = 0; i < FitParameters; i++) n[i][i] += lambda;
    if (count < MinFitEquations) return false;

    for (size_t j = 0; j < FitParameters; j++) {
        size_t pivot = j;
        for (size_t r = j + 1; r < FitParameters; r++) {
            if (std::abs(n[r][j]) > std::abs(n[pivot][j])) pivot = r;
        }
        if (std::abs(n[pivot][j]) < 1e-18) return false;
        std::swap(n[pivot], n[j]);
        // Clears the column above and below the pivot, so no back substitution is needed. Starting
        // at column j is enough because the pivot row is already zero to its left.
        for (size_t r = 0; r < FitParameters; r++) {
            if (r == j) continue;
            const double f = n[r][j] / n[j][j];
            for (size_t k = j; k <= FitParameters; k++) n[r][k] -= f * n[j][k];
        }
    }
    for (size_t k = 0; k < FitParameters; k++) m.a[k] = n[k][FitParameters] / n[k][k];
    return true;
}

// Fits the mapping on the previous frame and writes how far the current
// texture coordinates lie from it. False (range zeroed when it was touched)
// when the fit is not trustworthy.
bool writeProjectiveTexcoordDeltas(DrawData& current, const DrawData& previous, const float4x4& m1,
                                   const float4x4& m0, const VertexRange& r1, const VertexRange& r0) {
    matching::Scratch& s = matching::scratch();
    // Each frame's positions go through its own matrix, as the mapping is assumed to stay fixed in
    // world space while the mesh moves through it.
    GameFrameMatcher::transformPositions(previous.positionFloats.data() + size_t(r0.start) * 3, r0.count, m0,
                                         s.previousWorld);
    GameFrameMatcher::transformPositions(current.positionFloats.data() + size_t(r1.start) * 3, r1.count, m1,
                                         s.currentWorld);
    const float* t0 = previous.texcoordFloats.data() + size_t(r0.start) * 2;
    const float* t1 = current.texcoordFloats.data() + size_t(r1.start) * 2;

    // Starting from the first element relies on a range that is not empty, which the caller
    // ensures.
    float minU = t0[0], maxU = t0[0], minV = t0[1], maxV = t0[1];
    for (uint32_t k = 1; k < r0.count; k++) {
        minU = std::min(minU, t0[2 * k]), maxU = std::max(maxU, t0[2 * k]);
        minV = std::min(minV, t0[2 * k + 1]), maxV = std::max(maxV, t0[2 * k + 1]);
    }
    const float extent = std::max(maxU - minU, maxV - minV);

    ProjectiveMapping mapping;
    if (!solveMapping(mapping, s.previousWorld, t0, r0.count)) return false;
    double error = 0;
    for (uint32_t k = 0; k < r0.count; k++) {
        double u, v;
        mapping.evaluate(&s.previousWorld[3 * k], u, v);
        // An infinite or NaN prediction carries into the sum, and the negated comparison below
        // then rejects the fit.
        error += std::abs(u - t0[2 * k]) + std::abs(v - t0[2 * k + 1]);
    }
    // A thin strip or a loose fit says too little about the mapping.
    if (r0.count < MinFitVertices || !(maxU - minU > 0.25f * extent) || !(maxV - minV > 0.25f * extent) ||
        !(extent > 0.0f) || !(error / r0.count <= 0.01 * extent)) {
        // Each direction must span more than a quarter of the larger one: extents of 1.0 and 0.2
        // fail. The mean error may reach 1% of that extent. Nothing has been written yet, so the
        // current deltas stay as they were.
        return false;
    }

    float* out = current.texcoordVelocityFloats.data() + size_t(r1.start) * 2;
    for (uint32_t k = 0; k < r1.count; k++) {
        double u, v;
        mapping.evaluate(&s.currentWorld[3 * k], u, v);
        // Beyond the area it was fitted on the mapping can run off quickly, so predictions stay
        // within the previous frame's coordinates.
        u = std::clamp(u, double(minU), double(maxU));
        v = std::clamp(v, double(minV), double(maxV));
        // The prediction depends on a vertex's place in the world, not its index, so the two
        // ranges may differ in count. A vertex moving under an unchanged projection gets a delta
        // near zero.
        const float du = float(t1[2 * k] - u), dv = float(t1[2 * k + 1] - v);
        out[2 * k] = du;
        out[2 * k + 1] = dv;
        const float limit = 0.25f * extent;
        if (!std::isfinite(du) || !std::isfinite(dv) || std::abs(du) > limit || std::abs(dv) > limit) {
            // Vertices before this one already have their deltas, so the whole range is cleared
            // rather than left half written.
            std::fill(out, out + size_t(r1.count) * 2, 0.0f);
            return false;
        }
    }
    return true;
}

} // namespace

void GameFrameMatcher::transformPositions(const float* positions, size_t count, const float4x4& matrix,
                                          std::vector<float>& out) {
    out.resize(count * 3);
    for (size_t k = 0; k < count; k++) {
        // Row vector times matrix; the resulting w is dropped without a division, so the matrix is
        // taken to be affine.
        const float4 p = mul(float4{positions[3 * k], positions[3 * k + 1], positions[3 * k + 2], 1.0f}, matrix);
        out[3 * k] = p.x, out[3 * k + 1] = p.y, out[3 * k + 2] = p.z;
    }
}

// Records the pair, then brings its interpolation state up to date, then writes vertex deltas as
// the transform's matrix group allows. Both indices must be in range for their workloads, and ci
// for record.worldMatches.
void GameFrameMatcher::matchTransforms(Workload& current, const Workload& previous, WorkloadMatch& record,
                                       const WorkloadMatch* previousRecord, uint32_t ci, uint32_t pi,
                                       VertexDeltaFlags& flags, bool exactPair) {
    DrawData& wd = current.drawData;
    const DrawData& vd = previous.drawData;
    TransformMatch& m = record.worldMatches[ci];
    if (previousRecord != nullptr && pi < previousRecord->worldMatches.size()) {
        // Copied before the modes are set, because they compare this frame's move with the one
        // remembered in that state, and pushDecomposition needs the previous frame's decomposition
        // in the other slot.
        m.interpolation = previousRecord->worldMatches[pi].interpolation;
    }
    const float4x4& m1 = wd.worldTransforms[ci];
    const float4x4& m0 = vd.worldTransforms[pi];
    const MatrixGroup& g = matching::worldGroup(wd, ci);
    m.interpolation.setTranslationMode(m0, m1, g.pos);
    m.interpolation.setRotationMode(m0, m1, g.rot, g.sca, g.skew);
    m.interpolation.setPerspectiveMode(m0, m1, g.persp);
    m.interpolation.pushDecomposition(m1, g.decompose != 0);
    m.prevIndex = pi;
    m.matched = true;
    record.prevWorldUsed[pi] = true;

    const VertexRange r1 = verticesOf(wd, ci);
    const VertexRange r0 = verticesOf(vd, pi);
    // Both stay zero, and so equal, when the positions are not hashed; the test for tc 2 further
    // down then passes.
    uint64_t h1 = 0, h0 = 0;
    if (exactPair && (g.vert != 0 || g.tc == 2) && r1.count == r0.count) {
        h1 = hashFloats(wd.positionFloats, r1.start * 3, r1.count * 3);
        h0 = hashFloats(vd.positionFloats, r0.start * 3, r0.count * 3);
        // Position deltas are written only for an exact pair of equal size whose positions differ.
        // The flag stays as it was when a vertex moved too far.
        if (g.vert != 0 && h1 != h0 && writePositionDeltas(wd, vd, r1, r0)) flags.velocitiesChanged = true;
    }

    if (g.tc == 0) return;
    // The projective fit needs no equal vertex counts. When it fails, the function still returns
    // without trying deltas by index, as the ranges may not correspond.
    if (g.tc == 1 && g.vert == 0 && r1.count != 0 && r0.count >= 3) {
        if (writeProjectiveTexcoordDeltas(wd, vd, m1, m0, r1, r0)) flags.texcoordVelocitiesChanged = true;
        return;
    }
    if (r1.count != r0.count) return;
    const bool moved = hashFloats(wd.texcoordFloats, r1.start * 2, r1.count * 2) !=
                       hashFloats(vd.texcoordFloats, r0.start * 2, r0.count * 2);
    // With tc 2, coordinates are compared by index only if the positions did not change, which
    // shows that the vertices still correspond.
    if (moved && (g.tc != 2 || h1 == h0)) writeDirectTexcoordDeltas(wd, vd, r1, r0);
    flags.texcoordVelocitiesChanged = true;
}

// Gives each current transform its cheapest previous one. Earlier choices are not excluded, so two
// current transforms can share the same previous transform.
void GameFrameMatcher::matchTransformGroup(Workload& current, const Workload& previous, WorkloadMatch& record,
                                           const WorkloadMatch* previousRecord,
                                           std::span<const uint32_t> currentIndices,
                                           std::span<const uint32_t> previousIndices, VertexDeltaFlags& flags) {
    const float4x4 identity = float4x4::identity();
    for (uint32_t ci : currentIndices) {
        bool found = false;
        uint32_t best = 0;
        // Also the cutoff: a candidate must cost less than 64. A rotation difference of 1 at
        // distance 20 costs 52 and is accepted, at distance 40 it costs 72 and is not. Equal costs
        // keep the earlier candidate.
        float bestCost = 64.0f;
        for (uint32_t pi : previousIndices) {
            const TransformMatch* carried = previousRecord != nullptr && pi < previousRecord->worldMatches.size()
                                                ? &previousRecord->worldMatches[pi]
                                                : nullptr;
            const TransformMatchCost result = transformMatchCost(current.drawData.worldTransforms[ci], identity,
                                                                 previous.drawData.worldTransforms[pi], identity,
                                                                 carried);
            if (!result.valid) continue;
            const float cost = result.rotationDifference * 32.0f + result.translationDistance;
            if (bestCost > cost) {
                best = pi;
                bestCost = cost;
                found = true;
            }
        }
        // Passing false for exactPair leaves out position deltas, since a match by nearness does
        // not prove the same mesh. A transform without a candidate keeps its record untouched.
        if (found) matchTransforms(current, previous, record, previousRecord, ci, best, flags, false);
    }
}

} // namespace Prism
