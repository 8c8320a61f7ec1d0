// Pairing the scenes of two game frames, and inside a pair of scenes the
// cameras, the world transforms of draw calls that look alike, their texture
// tiles and their look-at directions.
#include <xxhash.h>

#include <algorithm>
#include <cmath>
#include <cstring>

#include "matching_scratch.h"
#include "prism/framebuffers/game_frame_matcher.h"
#include "prism/transform_math.h"

namespace Prism {

namespace {

using matching::Candidate;
using matching::packPair;
using matching::PackedPair;
using matching::pairCurrent;
using matching::pairPrevious;
using matching::KeyedDrawCall;
using matching::groupAt;
using matching::projectionOf;
using matching::worldGroup;

// Transforms whose group has this id pair by their place in the draw call, and cameras by their
// place in the scene.
constexpr uint32_t MatchedByPosition = 0xFFFFFFFFu;
constexpr uint32_t GeometryLighting = 0x20000;
constexpr uint32_t GeometryTextureGen = 0x40000;

// The sign tells whether a transform mirrors its geometry, which is what transformMatchCost
// compares.
float upper3x3Determinant(const float4x4& m) { return dot3(m[0], cross3(m[1], m[2])); }

// A row of zero length stays zero instead of becoming NaN. In transformMatchCost such a row then
// adds 1 to the rotation difference.
float4 normalized3(const float4& v) {
    const float length = length3(v);
    return length > 0.0f ? v / length : float4{};
}

float4 toScreen(const float4& point, const float4x4& viewProj) {
    const float4 p = mul(point, viewProj);
    // Points with w close to zero are left undivided, as the quotient would be huge or infinite
    // and swamp the screen distance.
    return std::abs(p.w) < 1e-6f ? p : p / p.w;
}

// A maximum below the minimum means that the call uses no world matrix. Otherwise both ends count:
// 4 to 6 gives 3.
uint16_t worldCount(const DrawCall& call) {
    return call.maxWorldMatrix < call.minWorldMatrix ? 0 : uint16_t(call.maxWorldMatrix - call.minWorldMatrix + 1);
}

// Appends one entry per draw call and does not clear the list, so the projections of a scene can
// be added one after another. The sequence number is the position in the whole list and thus
// unique within it.
void addDrawCallKeys(const Workload& workload, const Projection& projection, std::vector<KeyedDrawCall>& keys) {
    constexpr uint32_t TexGen = GeometryLighting | GeometryTextureGen;
    for (uint32_t n = 0; n < projection.drawCallCount; n++) {
        const DrawCall& call = projection.drawCalls[n];
        KeyedDrawCall entry;
        entry.tileIndex = call.tileIndex;
        entry.tileCount = call.tileCount;
        entry.faceIndicesStart = call.faceIndicesStart;
        entry.minWorld = call.minWorldMatrix;
        entry.worldCount = worldCount(call);
        entry.texGen = (call.geometryMode & TexGen) == TexGen;
        uint32_t hash = 0;
        for (uint32_t w = entry.minWorld; w < uint32_t(entry.minWorld) + entry.worldCount; w++) {
            const MatrixGroup& g = worldGroup(workload.drawData, w);
            // The multiplication comes before the xor, so the order of the ids counts: ids 1 and 2
            // give 35, ids 2 and 1 give 67.
            hash = hash * 33u ^ g.id;
            // One matching matrix is enough to set these flags for the whole call. They only let
            // pairDrawCalls skip hopeless calls early; it tests each matrix again.
            entry.byOrder |= g.id == MatchedByPosition || (g.id != 0 && g.order == 1);
            entry.tiled |= g.tile != 0;
            entry.tilesByHash |= g.tile == 2;
        }
        entry.key = GameFrameMatcher::drawCallKey(call, hash);
        entry.sequence = uint32_t(keys.size());
        keys.push_back(entry);
    }
}

void sortKeys(std::vector<KeyedDrawCall>& keys) {
    std::sort(keys.begin(), keys.end(), [](const KeyedDrawCall& a, const KeyedDrawCall& b) {
        // The sequence breaks ties because std::sort is not stable. Calls with equal keys thus
        // keep the order in which they were added, and the result is the same on every run.
        return a.key != b.key ? a.key < b.key : a.sequence < b.sequence;
    });
}

// Both sides of the scene pair, as matchProjections reads them.
struct ScenePair {
    std::span<const Workload> workloads;
    const Scene& current;
    const Scene& previous;
    // W and V are the workloads of the first projection in each scene. The pair only borrows its
    // references and must not outlive the call to matchProjections that builds it.
    const Workload& W;
    const Workload& V;
};

uint32_t lookAtOf(const DrawData& data, const KeyedDrawCall& call, bool& found) {
    // The first face index of the call picks a vertex, and that vertex picks the look-at entry.
    // Both lookups are bounds-checked, and found tells a real index 0 from a failed lookup. The
    // two low bits are dropped, so a stored 13 means look-at 3.
    found = call.faceIndicesStart < data.faceIndices.size() &&
            data.faceIndices[call.faceIndicesStart] < data.lookAtIndices.size();
    return found ? uint32_t(data.lookAtIndices[data.faceIndices[call.faceIndicesStart]]) >> 2 : 0;
}

// Collects the transform, tile and look-at pairs two look-alike draw calls
// offer.
void pairDrawCalls(const ScenePair& scenes, const KeyedDrawCall& d1, const KeyedDrawCall& d0) {
    matching::Scratch& s = matching::scratch();
    const DrawData& wd = scenes.W.drawData;
    const DrawData& vd = scenes.V.drawData;

    // Matrices pair by position within the two calls: with first matrices 4 and 10, the second
    // pair is 5 with 11. Unequal counts would shift the positions, so such calls offer nothing.
    if (d1.worldCount == d0.worldCount && d1.byOrder && d0.byOrder) {
        for (uint32_t n = 0; n < d1.worldCount; n++) {
            const uint32_t cw = d1.minWorld + n, pw = d0.minWorld + n;
            const MatrixGroup& gc = worldGroup(wd, cw);
            const MatrixGroup& gp = worldGroup(vd, pw);
            if (gc.id == gp.id && (gc.id == MatchedByPosition || (gc.id != 0 && gc.order == 1))) {
                s.orderPairs.push_back(packPair(cw, pw));
            }
        }
    }
    if (d1.tileCount == d0.tileCount && d1.tileCount != 0 && d1.tiled && d0.tiled) {
        for (uint32_t n = 0; n < d1.tileCount; n++) {
            const uint32_t ct = d1.tileIndex + n, pt = d0.tileIndex + n;
            // matchTiles indexes rdpTiles without a check and relies on this test to keep bad
            // indices out of the list.
            if (ct >= wd.rdpTiles.size() || pt >= vd.rdpTiles.size()) continue;
            // Texture hashes are compared only when both calls ask for it. A tile with no
            // drawTiles entry then cannot be verified and is skipped.
            const bool byHash = d1.tilesByHash && d0.tilesByHash;
            if (byHash && (ct >= wd.drawTiles.size() || pt >= vd.drawTiles.size() ||
                           wd.drawTiles[ct].textureHash != vd.drawTiles[pt].textureHash)) {
                continue;
            }
            s.tilePairs.push_back(packPair(ct, pt));
        }
    }
    if (d1.texGen && d0.texGen) {
        bool currentFound = false, previousFound = false;
        const uint32_t cl = lookAtOf(wd, d1, currentFound);
        const uint32_t pl = lookAtOf(vd, d0, previousFound);
        // These bounds protect matchLookAts, which uses the indices unchecked.
        if (currentFound && previousFound && cl < wd.rspLookAts.size() && pl < vd.rspLookAts.size()) {
            s.lookAtPairs.push_back(packPair(cl, pl));
        }
    }
}

// The camera step: the first projection whose view finds its previous view
// becomes the scene's camera; later projections share its record.
void matchCameras(const ScenePair& scenes, WorkloadMatch& record, const WorkloadMatch* earlier) {
    const DrawData& wd = scenes.W.drawData;
    const DrawData& vd = scenes.V.drawData;
    std::vector<TransformMatch>& matches = record.viewProjMatches;
    bool haveCamera = false;
    uint32_t camera = 0;
    for (size_t i = 0; i < scenes.current.size(); i++) {
        const uint32_t t = projectionOf(scenes.workloads, scenes.current[i]).transformGroupIndex;
        if (t >= matches.size()) continue;
        if (haveCamera) {
            matches[t] = matches[camera];
            continue;
        }
        // Cameras are compared by position, so projection i can only meet projection i of the
        // previous scene.
        if (i >= scenes.previous.size()) continue;
        const uint32_t tq = projectionOf(scenes.workloads, scenes.previous[i]).transformGroupIndex;
        TransformMatch& m = matches[t];
        // A record matched earlier is left as it is and still becomes the camera of this scene.
        if (!m.matched && tq < vd.viewTransforms.size() && t < wd.viewTransforms.size()) {
            const float4x4& v1 = wd.viewTransforms[t];
            const float4x4& v0 = vd.viewTransforms[tq];
            const MatrixGroup& g = groupAt(wd, wd.viewProjMatrixGroups, t);
            MatrixGroup modes{.id = g.id, .decompose = 0, .pos = 1, .rot = 1, .sca = 1, .skew = 1};
            // Three cases follow from the id. Zero never matches, MatchedByPosition matches at
            // once, and any other id needs the same id on the previous side and brings its own
            // interpolation modes.
            bool matched = g.id == MatchedByPosition;
            if (g.id != 0 && g.id != MatchedByPosition) {
                modes = g;
                matched = groupAt(vd, vd.viewProjMatrixGroups, tq).id == g.id;
            }
            m.matched = matched;
            if (!matched) {
                m.interpolation.reset();
            } else {
                // The state of the last match is carried over before the calls below, so they
                // continue from it. Copying it later would overwrite what they set.
                if (earlier != nullptr && tq < earlier->viewProjMatches.size()) {
                    m.interpolation = earlier->viewProjMatches[tq].interpolation;
                }
                // The jump test stands first so that it runs for every matched group. Swapping the
                // operands would skip the call for groups with their own id; only groups matched
                // by position have their modes switched off by a jump.
                if (m.interpolation.detectViewJump(v0, v1) && g.id == MatchedByPosition) {
                    modes.pos = modes.rot = modes.sca = modes.skew = InterpolationMode::Off;
                }
                m.interpolation.setTranslationMode(v0, v1, modes.pos);
                m.interpolation.setRotationMode(v0, v1, modes.rot, modes.sca, modes.skew);
                m.interpolation.pushDecomposition(v1, modes.decompose != 0);
                m.prevIndex = tq;
            }
        }
        if (m.matched) {
            haveCamera = true;
            camera = t;
        }
    }
}

void matchWorldByOrder(MatchContext& context, const ScenePair& scenes, WorkloadMatch& record,
                       const WorkloadMatch* earlier, VertexDeltaFlags& flags) {
    matching::Scratch& s = matching::scratch();
    const DrawData& wd = scenes.W.drawData;
    const DrawData& vd = scenes.V.drawData;
    const uint32_t t = projectionOf(scenes.workloads, scenes.current.front()).transformGroupIndex;
    const uint32_t tq = projectionOf(scenes.workloads, scenes.previous.front()).transformGroupIndex;
    const float4x4 identity = float4x4::identity();
    // Screen positions are measured with the first projection on each side. The identity takes
    // over when its index is out of range, so a cost can still be computed.
    const float4x4& vp1 = t < wd.viewProjTransforms.size() ? wd.viewProjTransforms[t] : identity;
    const float4x4& vp0 = tq < vd.viewProjTransforms.size() ? vd.viewProjTransforms[tq] : identity;
    s.worldCandidates.clear();
    for (const PackedPair pair : s.orderPairs) {
        const uint32_t cw = pairCurrent(pair), pw = pairPrevious(pair);
        if (cw >= wd.worldTransforms.size() || pw >= vd.worldTransforms.size()) continue;
        // The earlier match of the previous transform supplies its last movement, which lets the
        // cost measure against a predicted position. It is null when there is no earlier record.
        const TransformMatch* carried =
            earlier != nullptr && pw < earlier->worldMatches.size() ? &earlier->worldMatches[pw] : nullptr;
        const TransformMatchCost cost =
            GameFrameMatcher::transformMatchCost(wd.worldTransforms[cw], vp1, vd.worldTransforms[pw], vp0, carried);
        if (!cost.valid) continue;
        float sum = 0.0f;
        for (float part : {cost.translationDistance, cost.rotationDifference, cost.screenDistance}) {
            // Parts still at Unset are left out, so a missing measure does not drown the others.
            if (part < TransformMatchCost::Unset) sum += part;
        }
        s.worldCandidates.push_back({cw, pw, sum, uint32_t(s.worldCandidates.size())});
    }
    matching::sortCandidates(s.worldCandidates);
    Workload& W = context.workloads[scenes.current.front().workloadIndex];
    for (const Candidate& c : s.worldCandidates) {
        // Candidates are taken in sorted order and a pair is dropped once either side is in use.
        // One transform can appear in several candidates, so the test is needed for each.
        if (record.worldMatches[c.current].matched || record.prevWorldUsed[c.previous]) continue;
        GameFrameMatcher::matchTransforms(W, scenes.V, record, earlier, c.current, c.previous, flags, true);
    }
}

// The coordinate of a tile in the order uls, ult, lrs, lrt.
float tileCoordinate(const RDPTile& tile, int i) {
    const float values[4] = {tile.uls, tile.ult, tile.lrs, tile.lrt};
    return values[i];
}

// The tile coordinates are left out on purpose: they are what may move between frames. A
// difference in any of the compared fields means another texture setup, with no motion to
// interpolate.
bool sameTileLayout(const RDPTile& a, const RDPTile& b) {
    return a.fmt == b.fmt && a.siz == b.siz && a.stride == b.stride && a.masks == b.masks && a.maskt == b.maskt &&
           a.shifts == b.shifts && a.shiftt == b.shiftt && a.cms == b.cms && a.cmt == b.cmt;
}

void matchTiles(MatchContext& context, const ScenePair& scenes, WorkloadMatch& record,
                const WorkloadMatch* earlier) {
    const DrawData& wd = scenes.W.drawData;
    const DrawData& vd = scenes.V.drawData;
    for (const PackedPair pair : matching::scratch().tilePairs) {
        const uint32_t ct = pairCurrent(pair), pt = pairPrevious(pair);
        TileMatch& s = record.tileMatches[ct];
        // The first usable pair claims both tiles. As the list is sorted by packed pair, a tile
        // with several partners gets the same one on every run.
        if (s.valid || record.prevTilesUsed[pt]) continue;
        const RDPTile& b = wd.rdpTiles[ct];
        const RDPTile& a = vd.rdpTiles[pt];
        if (!sameTileLayout(a, b)) continue;
        // Copying the earlier record brings in its deltas, which serve as the predicted motion in
        // the loop below.
        if (earlier != nullptr && pt < earlier->tileMatches.size()) s = earlier->tileMatches[pt];
        bool changed = false;
        for (int i = 0; i < 4; i++) {
            const bool alongS = i == 0 || i == 2;
            const int32_t mode = alongS ? b.cms : b.cmt;
            const int32_t mask = alongS ? b.masks : b.maskt;
            const float after = tileCoordinate(b, i);
            const float d = after - tileCoordinate(a, i);
            changed |= d != 0.0f;
            // A wrapping tile that lands where its last motion predicted keeps
            // that motion instead of jumping back by the wrap.
            const int32_t r = int32_t(std::lround(after));
            // With a mask of 8 the period is 32. A tile that stood at 30 and moved by 4 is
            // predicted at 34; finding it at 2 counts as the same place, because both leave 2, and
            // the motion of 4 is kept. Rounding keeps small float errors from breaking the
            // comparison.
            const int32_t q = int32_t(std::lround(tileCoordinate(a, i) + s.deltas[i]));
            const int32_t period = 4 * mask;
            const bool same = mode == 0 && (period == 0 ? r == q : positiveModulo(r, period) == positiveModulo(q, period));
            s.bases[i] = after - s.deltas[i];
            // A step of half a period or more is ambiguous, since the tile may have wrapped the
            // other way, so it does not replace the stored motion.
            if (!same && std::abs(d) < 2.0f * float(mask)) s.deltas[i] = d;
        }
        s.valid = true;
        record.prevTilesUsed[pt] = true;
        context.tilesInterpolated |= changed;
    }
}

void matchLookAts(MatchContext& context, const ScenePair& scenes, WorkloadMatch& record) {
    const DrawData& wd = scenes.W.drawData;
    const DrawData& vd = scenes.V.drawData;
    for (const PackedPair pair : matching::scratch().lookAtPairs) {
        const uint32_t cl = pairCurrent(pair), pl = pairPrevious(pair);
        LookAtMatch& s = record.lookAtMatches[cl];
        if (s.valid || record.prevLookAtsUsed[pl]) continue;
        const RSPLookAt& c = wd.rspLookAts[cl];
        const RSPLookAt& p = vd.rspLookAts[pl];
        // Only the plain differences of the two direction vectors are stored, with a zero fourth
        // component. Unlike tiles, look-ats take nothing from an earlier record.
        s = {{c.x.x - p.x.x, c.x.y - p.x.y, c.x.z - p.x.z, 0.0f},
             {c.y.x - p.y.x, c.y.y - p.y.y, c.y.z - p.y.z, 0.0f},
             true};
        record.prevLookAtsUsed[pl] = true;
        context.lookAtsInterpolated = true;
    }
}

} // namespace

// Draw calls count as alike when this key agrees, so the hash covers the combiner, the render
// modes, the geometry mode, the triangle count and the ids of the world matrices.
uint64_t GameFrameMatcher::drawCallKey(const DrawCall& call, uint32_t transformHash) {
    const uint32_t words[7] = {call.colorCombinerL, call.colorCombinerH, call.otherModeL, call.otherModeH,
                               call.geometryMode,   call.triangleCount,  transformHash};
    uint8_t bytes[28];
    for (int i = 0; i < 7; i++) {
        // Writing the bytes lowest first makes the key independent of the byte order of the host:
        // 0x01020304 becomes 04 03 02 01.
        for (int b = 0; b < 4; b++) bytes[i * 4 + b] = uint8_t(words[i] >> (8 * b));
    }
    return XXH3_64bits(bytes, sizeof(bytes));
}

TransformMatchCost GameFrameMatcher::transformMatchCost(const float4x4& current, const float4x4& currentViewProj,
                                                        const float4x4& previous, const float4x4& previousViewProj,
                                                        const TransformMatch* previousMatch) {
    TransformMatchCost cost;
    // A negative product means that exactly one of the two is mirrored, which no smooth motion can
    // bridge. The cost is returned before valid is set, and the caller drops it.
    if (upper3x3Determinant(previous) * upper3x3Determinant(current) < 0.0f) return cost;
    float4 predicted = previous[3];
    // An object at x = 10 that last moved by 2 is expected at 12, so finding it there costs
    // nothing. The screen distance below uses the plain previous position instead.
    if (previousMatch != nullptr) predicted = predicted + previousMatch->interpolation.translationDelta;
    cost.translationDistance = length3(current[3] - predicted);
    cost.rotationDifference = 0.0f;
    for (int r = 0; r < 3; r++) {
        // Each row adds 0 for the same direction, 1 for a right angle and 2 for the opposite one,
        // so the sum runs from 0 to 6.
        cost.rotationDifference += 1.0f - dot3(normalized3(current[r]), normalized3(previous[r]));
    }
    cost.screenDistance = length3(toScreen(current[3], currentViewProj) - toScreen(previous[3], previousViewProj));
    cost.valid = true;
    return cost;
}

void GameFrameMatcher::matchScenes(MatchContext& context, const SceneList& current, const SceneList& previous) {
    matching::Scratch& s = matching::scratch();
    s.sceneCandidates.clear();
    for (uint32_t i = 0; i < current.size(); i++) {
        for (uint32_t j = 0; j < previous.size(); j++) {
            // Each scene in both lists must hold at least one projection, because front is
            // undefined on an empty one. The emptiness test in matchProjections comes too late for
            // this.
            const ProjectionIndex& a = current[i].front();
            const ProjectionIndex& b = previous[j].front();
            const DrawData& wd = context.workloads[a.workloadIndex].drawData;
            const DrawData& vd = context.workloads[b.workloadIndex].drawData;
            const uint32_t ta = projectionOf(context.workloads, a).transformGroupIndex;
            const uint32_t tb = projectionOf(context.workloads, b).transformGroupIndex;
            const float cost = matrixDistance(wd.projTransforms[ta], vd.projTransforms[tb]) +
                               matrixDistance(wd.viewTransforms[ta], vd.viewTransforms[tb]);
            // A cost that is not a number cannot be ranked (nor sorted).
            if (std::isnan(cost)) continue;
            s.sceneCandidates.push_back({i, j, cost, uint32_t(s.sceneCandidates.size())});
        }
    }
    matching::sortCandidates(s.sceneCandidates);
    s.currentScenesUsed.assign(current.size(), false);
    s.previousScenesUsed.assign(previous.size(), false);
    for (const Candidate& c : s.sceneCandidates) {
        // Each scene is paired at most once. With three current and two previous scenes, at least
        // one current scene goes without a partner.
        if (s.currentScenesUsed[c.current] || s.previousScenesUsed[c.previous]) continue;
        s.currentScenesUsed[c.current] = true;
        s.previousScenesUsed[c.previous] = true;
        // This call uses the same scratch storage while the loop still walks sceneCandidates.
        // Nothing below it may touch that list or the two lists of used scenes.
        matchProjections(context, current[c.current], previous[c.previous]);
    }
}

void GameFrameMatcher::matchProjections(MatchContext& context, const Scene& current, const Scene& previous) {
    if (current.empty() || previous.empty()) return;
    const uint32_t w = current.front().workloadIndex;
    const uint32_t v = previous.front().workloadIndex;
    WorkloadMatch& record = context.current.workloadMatches[w];
    // Without a previous workload there is nothing to pair. The earlier record fetched next may
    // still be null, which the steps using it check for.
    if (!record.hasPrevious) return;
    const WorkloadMatch* earlier = previousRecord(context.previous, v);
    const ScenePair scenes{context.workloads, current, previous, context.workloads[w], context.workloads[v]};

    matching::Scratch& s = matching::scratch();
    s.currentKeys.clear();
    s.previousKeys.clear();
    for (uint32_t i = 0; i < current.size(); i++) {
        addDrawCallKeys(context.workloads[current[i].workloadIndex], projectionOf(context.workloads, current[i]),
                        s.currentKeys);
    }
    matchCameras(scenes, record, earlier);
    for (uint32_t i = 0; i < previous.size(); i++) {
        addDrawCallKeys(context.workloads[previous[i].workloadIndex], projectionOf(context.workloads, previous[i]),
                        s.previousKeys);
    }
    sortKeys(s.currentKeys);
    sortKeys(s.previousKeys);

    s.orderPairs.clear();
    s.tilePairs.clear();
    s.lookAtPairs.clear();
    size_t j = 0;
    // Both lists are sorted, so one forward walk finds the equal keys. Current keys A, A, C
    // against previous A, B, C, C give two pairings for A, skip B and give two for C. The index j
    // can stay at the start of its group, since the next key is larger and skips it.
    for (size_t i = 0; i < s.currentKeys.size();) {
        const uint64_t key = s.currentKeys[i].key;
        size_t iEnd = i;
        while (iEnd < s.currentKeys.size() && s.currentKeys[iEnd].key == key) iEnd++;
        while (j < s.previousKeys.size() && s.previousKeys[j].key < key) j++;
        size_t jEnd = j;
        while (jEnd < s.previousKeys.size() && s.previousKeys[jEnd].key == key) jEnd++;
        for (size_t a = i; a < iEnd; a++) {
            for (size_t b = j; b < jEnd; b++) pairDrawCalls(scenes, s.currentKeys[a], s.previousKeys[b]);
        }
        i = iEnd;
    }
    // Several draw calls can share a matrix, tile or look-at, so the same pair may have been
    // collected repeatedly. Removing duplicates saves work, and the sorting fixes the order in
    // which the steps below claim their partners.
    matching::sortUnique(s.orderPairs);
    matching::sortUnique(s.tilePairs);
    matching::sortUnique(s.lookAtPairs);

    matchWorldByOrder(context, scenes, record, earlier, context.flags[w]);
    matchTiles(context, scenes, record, earlier);
    matchLookAts(context, scenes, record);
}

} // namespace Prism
