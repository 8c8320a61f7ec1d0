// Projection processing and the other render processors on tiny synthetic
// workloads: a 320 x 240 screen, cameras placed by viewport, and matches
// written by hand so that each case shows one rule.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>

#include "prism/fb_log.h"
#include "prism/frame/workload_queue.h"
#include "prism/framebuffers/render_processors.h"
#include "prism/transform_math.h"

namespace {

using namespace Prism;
namespace fs = std::filesystem;

constexpr float WideScale = (16.0f / 9.0f) / (4.0f / 3.0f); // squeeze 0.75

// Laid out for row vectors: m(2, 3) = -1 puts -z into w and m(3, 2) is the depth offset. By the
// near and far formulas used further down, -2 / -2.01 puts near at about 0.995 and -2 / -0.01 puts
// far at about 200.
float4x4 perspective() {
    float4x4 m{};
    m(0, 0) = 1.0f;
    m(1, 1) = 1.3f;
    m(2, 0) = 0.2f; // an off-centre term shows the squeeze centre
    m(2, 2) = -1.01f;
    m(2, 3) = -1.0f;
    m(3, 2) = -2.0f;
    return m;
}

// Takes the matrix by value, so the caller's copy stays as it was. It calls the same
// adjustProjectionAspect as the library, which lets the exact comparisons hold to the last bit; c
// is the squeeze factor and b the centre it works about.
float4x4 squeezed(float4x4 m, float c, float b) {
    adjustProjectionAspect(m, c, b);
    return m;
}

void expectNear(const float4x4& a, const float4x4& b, float tolerance = 1e-5f) {
    for (int r = 0; r < 4; r++) {
        for (int c = 0; c < 4; c++) EXPECT_NEAR(a(r, c), b(r, c), tolerance) << "element " << r << "," << c;
    }
}

// To the last bit: where the arithmetic is exact in float, a regrouped
// formula (a multiply by a reciprocal, a folded lerp) shows here.
void expectExact(const float4x4& a, const float4x4& b) {
    // EXPECT_EQ compares floats with ==, so a NaN on either side fails while 0 and -0 pass as
    // equal.
    for (int r = 0; r < 4; r++) {
        for (int c = 0; c < 4; c++) EXPECT_EQ(a(r, c), b(r, c)) << "element " << r << "," << c;
    }
}

bool finite(const float4x4& m) {
    for (int r = 0; r < 4; r++) {
        for (int c = 0; c < 4; c++) {
            if (!std::isfinite(m(r, c))) return false;
        }
    }
    return true;
}

// One workload slot 0 (and a previous one in slot 1), built pair by pair.
struct Frame {
    // build() stores pointers to matcher.frames and a view of this array in params, so a Frame
    // must stay where it is once built; copying or moving it would leave params looking at the old
    // object.
    std::array<Workload, 4> workloads;
    GameFrameMatcher matcher;
    RenderProcessorParams params;

    // After resetDrawData each slot already holds one default entry in its transform arrays. The
    // first camera() of a slot therefore returns index 1, which is why cases write 1 for the first
    // camera of slot 1.
    Frame() {
        for (uint64_t i = 0; i < workloads.size(); i++) {
            workloads[i].begin(i);
            workloads[i].resetDrawData();
        }
        // Cases that test something other than the aspect set this back to 1, so that no squeeze
        // mixes into the matrices they compare.
        params.aspectRatioScale = WideScale;
    }
    Workload& w(uint32_t slot = 0) { return workloads[slot]; }

    // A camera whose viewport covers pixels [x0, x1) x [y0, y1).
    uint32_t camera(float x0, float y0, float x1, float y1, const float4x4& view = float4x4::identity(),
                    const float4x4& proj = perspective(), uint8_t aspect = 0, uint16_t origin = 2048,
                    uint32_t slot = 0) {
        // One index addresses all the arrays below, so each call must push exactly one entry to
        // each of them. Leaving one out would pair later cameras with another camera's viewport,
        // origin or group.
        DrawData& d = w(slot).drawData;
        d.viewTransforms.push_back(view);
        d.projTransforms.push_back(proj);
        d.viewProjTransforms.push_back(mul(view, proj));
        // A viewport is stored as half size and centre. Pixels 160 to 320 by 70 to 140 give a
        // scale of (80, 35) and a centre of (240, 105).
        const float sx = (x1 - x0) / 2, sy = (y1 - y0) / 2;
        d.rspViewports.push_back({{sx, sy, 0.5f}, {x0 + sx, y0 + sy, 0.5f}});
        d.clipRatios.push_back({1, 1, -1, -1});
        d.viewportOrigins.push_back(origin);
        MatrixGroup group;
        // The cases below use 0 for automatic, 1 for never adjusted and 2 for always adjusted.
        group.aspect = aspect;
        d.matrixGroups.push_back(group);
        // The group is reached through this index and not directly, so it must point at the group
        // pushed just above.
        d.viewProjMatrixGroups.push_back(uint32_t(d.matrixGroups.size() - 1));
        return uint32_t(d.viewTransforms.size() - 1);
    }
    // Appends a pair to the slot, and later projection() calls for that slot attach to it. A siz
    // of 2 is a 16-bit target and 1 an 8-bit one.
    FramebufferPair& pair(uint16_t width = 320, uint16_t height = 240, uint8_t siz = 2, uint32_t slot = 0) {
        w(slot).addFramebufferPair(0x100000, 0, siz, width, 0x200000);
        FramebufferPair& p = w(slot).fbPairs[w(slot).fbPairCount - 1];
        // Scissors are held in quarter pixels: 320 x 240 becomes 1280 x 960, the numbers the log
        // case expects to read.
        p.scissorRect = FixedRect(0, 0, width * 4, height * 4);
        return p;
    }
    // A projection of the last pair with its scissor in pixels.
    Projection& projection(uint32_t transforms, FixedRect pixels, uint32_t type = ProjectionType::Perspective,
                           uint32_t slot = 0) {
        // The last pair is found from the count, so pair() must have run for this slot first; with
        // a count of 0 there is no element to index.
        FramebufferPair& p = w(slot).fbPairs[w(slot).fbPairCount - 1];
        Projection& projection = p.projections[p.addProjection(transforms, type)];
        // A null rectangle is passed on unscaled so that it still tests as null; any other is
        // turned from pixels into quarter pixels.
        projection.scissorRect =
            pixels.isNull() ? pixels : FixedRect(pixels.ulx * 4, pixels.uly * 4, pixels.lrx * 4, pixels.lry * 4);
        return projection;
    }
    // The lists name workload slots: current ones go into matcher frame 0 and previous ones into
    // frame 1. Call it after the pairs and projections are in place, since the matcher reads them
    // here, and before matchCamera, which edits the records it leaves in frame 0.
    void build(std::vector<uint32_t> current = {0}, std::vector<uint32_t> previous = {}) {
        matcher.buildGameFrame(matcher.frames[0], workloads, current);
        matcher.buildGameFrame(matcher.frames[1], workloads, previous);
        params.workloads = workloads;
        params.gameFrame = &matcher.frames[0];
        params.previousGameFrame = &matcher.frames[1];
    }
    // Transform t of slot 0 continues transform p of slot 1.
    TransformMatch& matchCamera(uint32_t t, uint32_t p) {
        WorkloadMatch& record = matcher.frames[0].workloadMatches[0];
        record.hasPrevious = true;
        record.prevWorkloadIndex = 1;
        // Sized by the transforms present now, so add all cameras first. A second call resizes to
        // the same length and keeps the matches already written.
        record.viewProjMatches.resize(w().drawData.viewTransforms.size());
        TransformMatch& match = record.viewProjMatches[t];
        match.matched = true;
        match.prevIndex = p;
        // The decompose flag is not touched here; a case that depends on it sets it through the
        // returned reference.
        match.interpolation.interpolateTranslation = true;
        match.interpolation.interpolateRotation = true;
        return match;
    }
    void run() {
        // A new processor for each run means that nothing carries over inside it; the results are
        // read from the workloads' draw data. Weights may be changed between runs, because params
        // is read again.
        ProjectionProcessor processor;
        processor.processProjections(params);
    }
};

// Where a case places its views, and which one the check reads.
struct AspectCase {
    const char* name;
    // Builds the views in an empty Frame and returns the transform index to check, which need not
    // be the last one added.
    std::function<uint32_t(Frame&)> setup;
    bool adjusted;
    // The squeeze centre in the viewport's own units, -1 at its left edge and 1 at its right. It
    // stays 0 where the scissor is centred on the viewport or nothing is adjusted.
    float centre;
};

TEST(ProjectionProcessingAspect, WidensViewsThatSpanTheScreenAboutTheirOwnCentre) {
    const AspectCase cases[] = {
        {"full screen",
         [](Frame& f) {
             f.pair();
             return f.projection(f.camera(0, 0, 320, 240), {0, 0, 320, 240}).transformGroupIndex;
         },
         true, 0.0f},
        {"lone left half",
         [](Frame& f) {
             f.pair();
             // Only 160 of the 320 pixels are covered and no other view fills the rest, so this
             // does not count as spanning the screen.
             return f.projection(f.camera(0, 70, 160, 140), {0, 70, 160, 140}).transformGroupIndex;
         },
         false, 0.0f},
        {"left half of a side-by-side split, scissored short of its viewport",
         [](Frame& f) {
             f.pair();
             // The scissor covers 0 to 150, so its middle is 75 while the viewport's is 80 with a
             // half width of 80: the centre is (75 - 80) / 80 = -0.0625. The gap from 150 to 160
             // must not stop the two halves from counting as a split.
             const uint32_t left = f.projection(f.camera(0, 70, 160, 140), {0, 70, 150, 140}).transformGroupIndex;
             f.projection(f.camera(160, 70, 320, 140), {160, 70, 320, 140});
             return left;
         },
         true, (150 * 0.5f - 80.0f) / 80.0f},
        {"right half of a side-by-side split",
         [](Frame& f) {
             f.pair();
             f.projection(f.camera(0, 70, 160, 140), {0, 70, 160, 140});
             // Here the scissor equals the viewport, so the centre is 0 in the view's own units
             // although the view sits right of the screen's middle.
             return f.projection(f.camera(160, 70, 320, 140), {160, 70, 320, 140}).transformGroupIndex;
         },
         true, 0.0f},
        {"full width but taller than wide",
         [](Frame& f) {
             f.pair(320, 480);
             // Width alone is not enough: 320 x 480 spans the target but is taller than wide, so
             // it keeps its projection.
             return f.projection(f.camera(0, 0, 320, 480), {0, 0, 320, 480}).transformGroupIndex;
         },
         false, 0.0f},
        {"small inset, always adjusted",
         [](Frame& f) {
             f.pair();
             // Aspect mode 2 overrides the size test; the same 40 x 30 inset in automatic mode, in
             // the next case, is left alone.
             return f.projection(f.camera(10, 10, 50, 40, float4x4::identity(), perspective(), 2), {10, 10, 50, 40})
                 .transformGroupIndex;
         },
         true, 0.0f},
        {"small inset, automatic",
         [](Frame& f) {
             f.pair();
             return f.projection(f.camera(10, 10, 50, 40), {10, 10, 50, 40}).transformGroupIndex;
         },
         false, 0.0f},
        {"full screen, never adjusted",
         [](Frame& f) {
             f.pair();
             return f.projection(f.camera(0, 0, 320, 240, float4x4::identity(), perspective(), 1), {0, 0, 320, 240})
                 .transformGroupIndex;
         },
         false, 0.0f},
        {"full screen anchored to the left edge",
         [](Frame& f) {
             f.pair();
             // The only change from the first case is the viewport origin, 0 in place of 2048, and
             // that is enough to turn the adjustment off.
             return f.projection(f.camera(0, 0, 320, 240, float4x4::identity(), perspective(), 0, 0), {0, 0, 320, 240})
                 .transformGroupIndex;
         },
         false, 0.0f},
        {"scissor outside the viewport: empty clip",
         [](Frame& f) {
             f.pair();
             // The viewport ends at x = 100 and the scissor starts at 200, so they share no pixels
             // and there is no width to judge or centre to compute.
             return f.projection(f.camera(0, 0, 100, 240), {200, 0, 320, 240}).transformGroupIndex;
         },
         false, 0.0f},
    };
    for (const AspectCase& c : cases) {
        SCOPED_TRACE(c.name);
        Frame f;
        const uint32_t t = c.setup(f);
        f.build();
        f.run();
        const DrawData& d = f.w().drawData;
        // Unadjusted cases go through the same helper with a factor of 1; adjusted ones get 1 /
        // WideScale = 0.75.
        const float4x4 expected = squeezed(perspective(), c.adjusted ? 1.0f / WideScale : 1.0f, c.centre);
        expectExact(d.adjustedProjTransforms[t], expected);
        // The product must be rebuilt from the view and the squeezed projection; the display
        // list's ready-made product would still hold the wide one.
        expectExact(d.adjustedViewProjTransforms[t], mul(d.viewTransforms[t], expected));
        // No camera is matched here, so the saved matrices for the previous point in time must
        // equal the current ones.
        expectExact(d.savedProjTransforms[t], expected);
    }
}

TEST(ProjectionProcessing, UnprocessedEntriesKeepTheDisplayListCopies) {
    // A null scissor skips the entry; a second entry on the same transforms
    // starts again from the display lists' matrices, so the later decision
    // stands and nothing is squeezed twice.
    struct Case {
        const char* name;
        FixedRect first, second;
        bool adjusted;
    };
    const Case cases[] = {
        {"null scissor", FixedRect(), FixedRect(), false},
        {"adjusted twice", {0, 0, 320, 240}, {0, 0, 320, 240}, true},
        {"adjusted, then a tall entry", {0, 0, 320, 240}, {0, 0, 100, 240}, false},
        {"tall, then adjusted", {0, 0, 100, 240}, {0, 0, 320, 240}, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Frame f;
        f.pair();
        // Both entries below share this one transform index, so they write to the same adjusted
        // matrix and the last processed entry decides it.
        const uint32_t t = f.camera(0, 0, 320, 240);
        f.projection(t, c.first);
        f.projection(t, c.second);
        f.build();
        f.run();
        const DrawData& d = f.w().drawData;
        // A squeeze applied on top of the first would give a factor of 0.75 x 0.75 = 0.5625 and
        // fail the exact comparison.
        expectExact(d.adjustedProjTransforms[t], squeezed(perspective(), c.adjusted ? 1.0f / WideScale : 1.0f, 0.0f));
        // The output covers every transform, including those that no processed entry refers to, so
        // that indices stay valid for the whole array.
        EXPECT_EQ(d.adjustedViewProjTransforms.size(), d.viewProjTransforms.size());
    }
}

TEST(ProjectionProcessing, InterpolatesCamerasBetweenGameFrames) {
    // The camera moved from x = 0 to x = 10 and its projection changed.
    Frame f;
    f.params.aspectRatioScale = 1.0f;
    float4x4 p0 = perspective();
    // Only this element differs between the two projections, 1.1 before and 1.3 now, so its blend
    // can be checked alone.
    p0(1, 1) = 1.1f;
    f.camera(0, 0, 320, 240, translationMatrix({0, 0, 0, 1}), p0, 0, 2048, 1);
    f.pair(320, 240, 2, 1);
    f.projection(1, {0, 0, 320, 240}, ProjectionType::Perspective, 1);
    const uint32_t t = f.camera(0, 0, 320, 240, translationMatrix({10, 0, 0, 1}));
    f.pair();
    f.projection(t, {0, 0, 320, 240});
    f.build({0}, {1});

    struct Case {
        float weight, prevWeight;
        bool decompose;
    };
    for (const Case c : {Case{1.0f, 0.5f, true}, Case{0.5f, 0.0f, true}, Case{1.0f, 0.25f, false},
                         Case{0.5f, 0.0f, false}}) {
        SCOPED_TRACE(testing::Message() << "weight " << c.weight << " decompose " << c.decompose);
        // Fetched again on each pass because the case changes decompose; translation must come out
        // the same by either route. Running on the same Frame also shows that a run starts from
        // the display lists' matrices and not from the last result.
        f.matchCamera(t, 1).interpolation.decompose = c.decompose;
        f.params.weight = c.weight;
        f.params.prevWeight = c.prevWeight;
        f.run();
        const DrawData& d = f.w().drawData;
        // The camera goes from 0 to 10, so weight 0.5 puts it at x = 5, and the saved view follows
        // prevWeight in the same way: 0.25 gives 2.5.
        expectNear(d.adjustedViewTransforms[t], translationMatrix({10 * c.weight, 0, 0, 1}), 1e-4f);
        expectNear(d.savedViewTransforms[t], translationMatrix({10 * c.prevWeight, 0, 0, 1}), 1e-4f);
        // Exact on purpose: it pins the form a + (b - a) * w. Another way to write the blend may
        // round differently in the last bit.
        EXPECT_EQ(d.adjustedProjTransforms[t](1, 1), 1.1f + (1.3f - 1.1f) * c.weight);
        EXPECT_EQ(d.savedProjTransforms[t](1, 1), 1.1f + (1.3f - 1.1f) * c.prevWeight);
        // Views and projections are blended apart and then multiplied; blending the two finished
        // products would give another matrix.
        expectExact(d.adjustedViewProjTransforms[t], mul(d.adjustedViewTransforms[t], d.adjustedProjTransforms[t]));
        expectExact(d.savedViewProjTransforms[t], mul(d.savedViewTransforms[t], d.savedProjTransforms[t]));
    }

    // A singular previous view cannot be inverted: the current view stands.
    f.w(1).drawData.viewTransforms[1] = float4x4{};
    f.matchCamera(t, 1).interpolation.decompose = false;
    f.params.weight = 0.5f;
    f.run();
    EXPECT_TRUE(finite(f.w().drawData.adjustedViewProjTransforms[t]));
    // The view is at x = 10, the current place, and not at the halfway 5 that weight 0.5 would
    // otherwise give.
    expectNear(f.w().drawData.adjustedViewTransforms[t], translationMatrix({10, 0, 0, 1}));
}

TEST(ProjectionProcessing, FreeCameraReplacesOnlyItsSceneAndStopsInterpolation) {
    Frame f;
    f.params.aspectRatioScale = 1.0f;
    f.camera(0, 0, 320, 240, float4x4::identity(), perspective(), 0, 2048, 1);
    f.camera(0, 0, 320, 240, translationMatrix({0, 5, 0, 1}), perspective(), 0, 2048, 1);
    f.pair(320, 240, 2, 1);
    f.projection(1, {0, 0, 320, 240}, ProjectionType::Perspective, 1);
    f.projection(2, {0, 0, 320, 240}, ProjectionType::Perspective, 1);
    // Two perspective scenes (their views differ) and an orthographic one.
    const uint32_t a = f.camera(0, 0, 320, 240, translationMatrix({4, 0, 0, 1}));
    const uint32_t b = f.camera(0, 0, 320, 240, translationMatrix({0, 9, 0, 1}));
    const uint32_t o = f.camera(0, 0, 320, 240, translationMatrix({0, 0, 3, 1}));
    f.pair();
    f.projection(a, {0, 0, 320, 240});
    f.projection(b, {0, 0, 320, 240});
    f.projection(o, {0, 0, 320, 240}, ProjectionType::Orthographic);
    FreeCamera& camera = f.w().cameraOverride;
    camera.enabled = true;
    // Counts perspective scenes only: 0 is the one seen through a and 1 the one seen through b.
    camera.sceneIndex = 1;
    camera.viewMatrix = translationMatrix({7, 7, 7, 1});
    // A factor of 2 makes this projection differ from the one all the cameras use, so the check
    // can tell whether it was really replaced.
    camera.projectionMatrix = squeezed(perspective(), 2.0f, 0.0f);
    f.build({0}, {1});
    // If the matcher had joined the two views into one scene, scene 1 would not exist and the
    // checks below would mean nothing, so stop here.
    ASSERT_EQ(f.matcher.frames[0].perspectiveScenes.size(), 2u);
    // Both cameras are matched so that they would interpolate without the override: a would stand
    // at x = 2, halfway from 0 to 4, and not at the 4 expected below.
    f.matchCamera(a, 1);
    f.matchCamera(b, 2);
    f.params.weight = 0.5f;
    f.run();

    const DrawData& d = f.w().drawData;
    expectNear(d.adjustedViewTransforms[a], d.viewTransforms[a]); // scene 0: no camera, no interpolation
    expectNear(d.adjustedViewTransforms[b], camera.viewMatrix);
    expectNear(d.adjustedProjTransforms[b], camera.projectionMatrix);
    expectNear(d.adjustedViewTransforms[o], d.viewTransforms[o]); // orthographic scene 1 is not the camera's
    // The saved view takes the free camera too, so the previous and current matrices show no
    // motion between them.
    expectNear(d.savedViewTransforms[b], camera.viewMatrix);
}

// The previous projection's mid depth is 3 and its x term 5: 5 / 3 and
// 5 x (1 / 3) differ in the last bit, so each product must be divided.
TEST(ProjectionProcessing, DepthNormalisedBlendOnlyOnSmallEightBitTargets) {
    struct Case {
        const char* name;
        uint16_t width;
        uint8_t siz;
        float farTerm; // m[3][2] of the current projection; positive gives no usable mid depth
        bool blended;
    };
    const Case cases[] = {
        {"64-wide 8-bit", 64, 1, -2.0f, true},
        {"64-wide 16-bit", 64, 2, -2.0f, false},
        {"320-wide 8-bit", 320, 1, -2.0f, false},
        {"64-wide 8-bit without a mid depth", 64, 1, 2.0f, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Frame f;
        f.params.aspectRatioScale = 1.0f;
        float4x4 p0 = perspective();
        p0(0, 0) = 5.0f;
        // By the formulas of the next test, near = -8 / -4 = 2 and far = -8 / -2 = 4, hence the
        // mid depth of 3.
        p0(2, 2) = -3.0f; // near 2, far 4
        p0(3, 2) = -8.0f;
        // Moves the previous camera so that its view-projection product differs from p0; a blend
        // that left out the view would show.
        const float4x4 v0 = translationMatrix({0, 0, -2, 1});
        f.camera(0, 0, 64, 48, v0, p0, 0, 2048, 1);
        f.pair(c.width, 48, c.siz, 1);
        f.projection(1, {0, 0, 64, 48}, ProjectionType::Perspective, 1);
        float4x4 p1 = perspective();
        p1(2, 2) = -3.0f; // near 0.5, far 1 with the far term -2
        // With -2 the mid depth is (0.5 + 1) / 2 = 0.75. With 2 near becomes -0.5 and far -1, so
        // there is no depth to divide by and the ordinary blend applies.
        p1(3, 2) = c.farTerm;
        const uint32_t t = f.camera(0, 0, 64, 48, float4x4::identity(), p1);
        f.pair(c.width, 48, c.siz);
        f.projection(t, {0, 0, 64, 48});
        f.build({0}, {1});
        f.matchCamera(t, 1);
        f.params.weight = 0.5f;
        f.params.prevWeight = 0.25f;
        f.run();

        const DrawData& d = f.w().drawData;
        // The ordinary result, kept for the cases that do not blend: the interpolated view times
        // the interpolated projection.
        float4x4 expected = mul(d.adjustedViewTransforms[t], d.adjustedProjTransforms[t]);
        float4x4 expectedPrev = mul(d.savedViewTransforms[t], d.savedProjTransforms[t]);
        if (c.blended) {
            // The blend works on the finished products of both frames. The current view is the
            // identity, so its product is p1 itself.
            float4x4 a = mul(v0, p0), b = p1;
            for (int r = 0; r < 4; r++) {
                for (int k = 0; k < 4; k++) a(r, k) = a(r, k) / 3.0f, b(r, k) = b(r, k) / 0.75f;
            }
            // Checks the test's own arithmetic: the expected value must come from a true division,
            // or the exact comparison would not tell the two roundings apart.
            ASSERT_EQ(a(0, 0), 5.0f / 3.0f);
            for (int r = 0; r < 4; r++) {
                // For element (0, 0) this runs from 5 / 3 = 1.667 to 1 / 0.75 = 1.333: 1.5 at
                // weight 0.5 and about 1.583 at 0.25. Blending without the division would give 3
                // at the halfway point.
                expected[r] = a[r] + (b[r] - a[r]) * 0.5f;
                expectedPrev[r] = a[r] + (b[r] - a[r]) * 0.25f;
            }
        }
        expectExact(d.adjustedViewProjTransforms[t], expected);
        expectExact(d.savedViewProjTransforms[t], expectedPrev);
    }
}

TEST(ProjectionProcessing, MidDepthNeedsAUsableClipRange) {
    struct Case {
        float m22, m23, m32;
        bool valid;
        float mid;
    };
    // near = m32 / (m22 - 1), far = m32 / (m22 + 1).
    const Case cases[] = {{-3.0f, -1.0f, -4.0f, true, 1.5f},  {-3.0f, -0.5f, -4.0f, false, 0},
                          {1.0f, -1.0f, -4.0f, false, 0},     {-1.0f, -1.0f, -4.0f, false, 0},
                          {-3.0f, -1.0f, 4.0f, false, 0},     {0.0f, -1.0f, -4.0f, false, 0}};
    // The first case has near 1 and far 2. The second fails on m23 alone, as its range is the
    // same. With m22 at 1 or -1 one formula divides by zero, a positive m32 puts both planes
    // behind the camera, and m22 = 0 gives near 4 but far -4.
    for (const Case& c : cases) {
        float4x4 m{};
        m(2, 2) = c.m22, m(2, 3) = c.m23, m(3, 2) = c.m32;
        // A start value that no valid case expects, so a function that returned true without
        // writing the result would be caught.
        float mid = -1.0f;
        EXPECT_EQ(projectionMidDepth(m, mid), c.valid) << c.m22 << " " << c.m23 << " " << c.m32;
        if (c.valid) {
            EXPECT_FLOAT_EQ(mid, c.mid);
        }
    }
}

// The log switch is read once per process, and earlier cases of this
// program already read it: the case runs in a freshly started child, in a
// folder both processes can name.
TEST(ProjectionProcessingLog, OnlySampledWorkloadsAreLogged) {
    // In this style the child starts the program anew and runs this test from its top, so the
    // folder is cleared and made in both processes. A name built from a process id would differ
    // between them.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    const fs::path dir = fs::temp_directory_path() / "fennik_projection_log_test";
    fs::remove_all(dir);
    fs::create_directories(dir);
    EXPECT_EXIT(
        {
            setenv("FENNIK_PRISM_FBLOG", "1", 1);
            fs::create_directories(dir);
            fs::current_path(dir);
            Frame f;
            f.pair();
            f.projection(f.camera(0, 0, 320, 240), {0, 0, 320, 240});
            f.build();
            for (uint64_t id = 0; id < 6200; id++) {
                // The same workload is run again under a new id, since sampling goes by id. Each
                // run makes a new processor, so whatever ends the logging cannot be kept in one.
                f.w().id = id;
                f.run();
            }
            std::exit(0);
        },
        ::testing::ExitedWithCode(0), "");
    // The change of working directory happened only in the child, so the parent opens the log by
    // its full path.
    std::ifstream in(dir / "prism_fb_log.txt");
    std::string line;
    std::vector<uint64_t> ids;
    while (std::getline(in, line)) {
        unsigned long long id = 0;
        // Stops at the first line that lacks the expected prefix, before a meaningless id joins
        // the list.
        ASSERT_EQ(std::sscanf(line.c_str(), "[proj %llu]", &id), 1) << line;
        ids.push_back(id);
        if (id == 150) {
            EXPECT_EQ(line, "[proj 150] scene 0 pair 0 proj 0 type 1 transforms 1 aspectMode 0: projScissor "
                            "(0,0)-(1280,960) pairScissor (0,0)-(1280,960) -> adjustAspectRatio 1 interpolated 0");
        }
    }
    std::vector<uint64_t> expected;
    // Two neighbouring ids in every 150: 0, 1, 150, 151 and so on up to 5850 and 5851. The loop
    // also reaches 6000 and 6001, which fit the pattern but must be absent, so this checks the end
    // of logging as well.
    for (uint64_t n = 0; n < 40; n++) expected.insert(expected.end(), {n * 150, n * 150 + 1});
    EXPECT_EQ(ids, expected);
    fs::remove_all(dir);
}

// Slot 0 continues slot 1 (hasPrevious) unless `interpolable` is false.
struct ProcessorFrame : Frame {
    // Builds first, while the workloads hold no pairs, and then sets the record by hand. Cases
    // fill the draw data and matches afterwards, so they need no second build, which could replace
    // these settings.
    explicit ProcessorFrame(bool interpolable = true) {
        build({0}, {1});
        matcher.frames[0].workloadMatches[0].hasPrevious = interpolable;
        matcher.frames[0].workloadMatches[0].prevWorkloadIndex = 1;
    }
    WorkloadMatch& record() { return matcher.frames[0].workloadMatches[0]; }
};

RDPTile tile(float uls, float ult) {
    RDPTile t;
    // The lower right corner is inclusive: 31 past the start makes a tile of 32 x 32.
    t.uls = uls, t.ult = ult, t.lrs = uls + 31, t.lrt = ult + 31;
    t.fmt = 2;
    return t;
}

TEST(RenderProcessors, TilesMoveFromTheirBaseToTheirCurrentCoordinates) {
    for (const float weight : {0.0f, 0.5f, 1.0f}) {
        SCOPED_TRACE(weight);
        ProcessorFrame f;
        DrawData& d = f.w().drawData;
        d.rdpTiles = {tile(40, 8), tile(100, 100)};
        f.record().tileMatches.resize(2);
        TileMatch& moved = f.record().tileMatches[0];
        moved.valid = true;
        // The same 31 extent as the current tile but 20 lower in s and 4 lower in t, so the tile
        // moves without changing size. At weight 0.5 it covers 30 to 61 and 6 to 37.
        moved.bases = {20, 4, 51, 35};
        f.params.weight = weight;
        TileProcessor processor;
        processor.processTiles(f.params);

        ASSERT_EQ(d.interpRdpTiles.size(), 2u);
        const RDPTile& a = d.interpRdpTiles[0];
        EXPECT_FLOAT_EQ(a.uls, 20 + 20 * weight);
        EXPECT_FLOAT_EQ(a.ult, 4 + 4 * weight);
        EXPECT_FLOAT_EQ(a.lrs, 51 + 20 * weight);
        EXPECT_FLOAT_EQ(a.lrt, 35 + 4 * weight);
        // Fields that are not interpolated must come along from the current tile.
        EXPECT_EQ(a.fmt, 2);
        // Its unmatched neighbour keeps its coordinates.
        EXPECT_FLOAT_EQ(d.interpRdpTiles[1].uls, 100);
        EXPECT_FLOAT_EQ(d.interpRdpTiles[1].lrt, 131);
        // process() only lists uploads of what processTiles has prepared, so the order of the two
        // calls matters.
        EXPECT_TRUE(processor.process(f.params));
        ASSERT_EQ(processor.uploads.size(), 1u);
        EXPECT_EQ(processor.uploads[0].destination, &f.w().drawBuffers[DrawBufferSlot::RDPTiles]);
        EXPECT_EQ(processor.uploads[0].range.end, 2u);
        EXPECT_EQ(processor.uploads[0].stride, 64u);
    }
}

TEST(RenderProcessors, LookAtsStepBackByTheRestOfTheirDelta) {
    ProcessorFrame f;
    DrawData& d = f.w().drawData;
    d.rspLookAts = {{{1, 0, 0}, {0, 1, 0}}, {{0, 0, 1}, {1, 0, 0}}};
    f.record().lookAtMatches.resize(2);
    // The fourth components hold 9 so that any use of them would show in the result; only x, y and
    // z belong to a look-at vector.
    f.record().lookAtMatches[0] = {{0.4f, 0, 0, 9}, {0, 0.2f, 0, 9}, true};
    // Carries a delta although it is not valid, so the check below shows that the flag decides and
    // not the numbers.
    f.record().lookAtMatches[1] = {{0.4f, 0, 0, 0}, {0, 0, 0, 0}, false};
    f.params.weight = 0.25f;
    InterpolatedPairProcessor processor;
    processor.processInterpolation(f.params);
    ASSERT_EQ(d.interpLookAts.size(), 2u);
    // The delta leads from the previous vector to the current one, so weight 0.25 takes back the
    // remaining 0.75 of it: 1 - 0.75 x 0.4 = 0.7, and for y 1 - 0.75 x 0.2 = 0.85.
    EXPECT_FLOAT_EQ(d.interpLookAts[0].x.x, 1 - 0.75f * 0.4f);
    EXPECT_FLOAT_EQ(d.interpLookAts[0].y.y, 1 - 0.75f * 0.2f);
    EXPECT_EQ(d.interpLookAts[1].x, (float3{0, 0, 1}));
    EXPECT_TRUE(processor.process(f.params));
    ASSERT_EQ(processor.uploads.size(), 1u);
    // Two vectors of three floats, 2 x 12 bytes, with no padding.
    EXPECT_EQ(processor.uploads[0].stride, 24u);
    EXPECT_EQ(processor.uploads[0].destination, &f.w().drawBuffers[DrawBufferSlot::RSPLookAts]);
}

TEST(RenderProcessors, WorldTransformsInterpolateWhenMatchedAndKeepFiniteNormals) {
    ProcessorFrame f;
    DrawData& d = f.w().drawData;
    DrawData& before = f.w(1).drawData;
    before.worldTransforms = {translationMatrix({0, 0, 0, 1})};
    // One transform for each path: matched and moving, unmatched but invertible, and singular.
    d.worldTransforms = {translationMatrix({8, 0, 0, 1}), scaleMatrix(2, 2, 2), float4x4{}};
    f.record().worldMatches.resize(3);
    TransformMatch& match = f.record().worldMatches[0];
    match.matched = true;
    match.interpolation.interpolateTranslation = true;
    f.params.weight = 0.5f;
    f.params.prevWeight = 0.25f;
    TransformProcessor processor;
    processor.processTransforms(f.params);

    ASSERT_EQ(d.interpWorldTransforms.size(), 3u);
    // From 0 to 8, weight 0.5 gives 4, and prevWeight 0.25 gives 2 for the previous array.
    expectNear(d.interpWorldTransforms[0], translationMatrix({4, 0, 0, 1}));
    expectNear(d.prevWorldTransforms[0], translationMatrix({2, 0, 0, 1}));
    // Unmatched: unchanged in both arrays, with its transposed inverse.
    expectNear(d.interpWorldTransforms[1], scaleMatrix(2, 2, 2));
    expectNear(d.prevWorldTransforms[1], scaleMatrix(2, 2, 2));
    expectNear(d.invTWorldTransforms[1], scaleMatrix(0.5f, 0.5f, 0.5f));
    float4x4 expectedNormals = float4x4::identity();
    // The inverse holds -4 in its bottom row, and transposing moves that to the last column. It is
    // taken from the interpolated matrix; the display list's own would give -8.
    expectedNormals(0, 3) = -4.0f; // transposed inverse of the translation by 4
    expectNear(d.invTWorldTransforms[0], expectedNormals);
    // A singular world matrix gets the identity instead of NaN normals.
    expectNear(d.invTWorldTransforms[2], float4x4::identity());

    EXPECT_TRUE(processor.process(f.params));
    ASSERT_EQ(processor.uploads.size(), 3u);
    const void* sources[] = {d.interpWorldTransforms.data(), d.prevWorldTransforms.data(),
                             d.invTWorldTransforms.data()};
    const uint32_t slots[] = {DrawBufferSlot::WorldTransforms, DrawBufferSlot::PrevWorldTransforms,
                              DrawBufferSlot::InvTWorldTransforms};
    for (size_t i = 0; i < 3; i++) {
        EXPECT_EQ(processor.uploads[i].source, sources[i]);
        EXPECT_EQ(processor.uploads[i].destination, &f.w().drawBuffers[slots[i]]);
        EXPECT_EQ(processor.uploads[i].range.end, 3u);
        EXPECT_EQ(processor.uploads[i].bufferFlags, 4u);
    }
}

TEST(RenderProcessors, WithoutAPreviousWorkloadOnlyTheDisplayListMatricesAreUploaded) {
    ProcessorFrame f(false);
    DrawData& d = f.w().drawData;
    d.worldTransforms = {translationMatrix({8, 0, 0, 1})};
    d.rdpTiles = {tile(1, 2)};
    d.rspLookAts = {{{1, 0, 0}, {0, 1, 0}}};
    RenderProcessors processors(f.matcher);
    for (uint32_t k = 0; k < uint32_t(RenderProcessorKind::Count); k++) {
        processors.processor(RenderProcessorKind(k)).pass(f.params);
    }
    EXPECT_TRUE(processors.transforms.process(f.params));
    ASSERT_EQ(processors.transforms.uploads.size(), 3u);
    EXPECT_EQ(processors.transforms.uploads[0].source, d.worldTransforms.data());
    // Current and previous uploads read the same array, so the transforms show no motion and no
    // interpolated copies are needed.
    EXPECT_EQ(processors.transforms.uploads[1].source, d.worldTransforms.data());
    // Normals still need their matrices, so these are computed even when nothing is interpolated.
    EXPECT_EQ(d.invTWorldTransforms.size(), 1u);
    // Tiles and look-ats have nothing to replace without a previous workload, so process() returns
    // false and lists no upload.
    EXPECT_FALSE(processors.tiles.process(f.params));
    EXPECT_FALSE(processors.interpolatedPairs.process(f.params));
    EXPECT_TRUE(processors.tiles.uploads.empty() && processors.interpolatedPairs.uploads.empty());
    EXPECT_TRUE(d.interpRdpTiles.empty() && d.interpLookAts.empty());
}

TEST(RenderProcessors, AnEmptyGameFrameSubmitsEmptyListsForProjectionsAndTransformsOnly) {
    Frame f;
    f.build({}, {});
    RenderProcessors processors(f.matcher);
    // Indexed by the value of RenderProcessorKind. The loop runs up to Count, so a new kind needs
    // an entry here or the read goes past the end.
    const bool expected[] = {true, true, false, false};
    for (uint32_t k = 0; k < uint32_t(RenderProcessorKind::Count); k++) {
        RenderProcessor& processor = processors.processor(RenderProcessorKind(k));
        processor.pass(f.params);
        EXPECT_EQ(processor.process(f.params), expected[k]) << "processor " << k;
        // True does not promise any uploads: the first two kinds report work to submit even when
        // their list is empty.
        EXPECT_TRUE(processor.uploads.empty());
    }
}

TEST(RenderProcessors, ProjectionUploadsCarryTheAdjustedProductsOfEveryWorkload) {
    Frame f;
    f.pair();
    f.projection(f.camera(0, 0, 320, 240), {0, 0, 320, 240});
    // Slot 1 has no pair and no camera, only its default entry, and must still get an upload.
    f.build({0, 1});
    ProjectionProcessor processor;
    processor.processProjections(f.params);
    EXPECT_TRUE(processor.process(f.params));
    ASSERT_EQ(processor.uploads.size(), 2u);
    for (uint32_t w : {0u, 1u}) {
        const BufferUpload& upload = processor.uploads[w];
        EXPECT_EQ(upload.source, f.w(w).drawData.adjustedViewProjTransforms.data());
        // Two matrices for slot 0, the default entry and the camera, and one for slot 1.
        EXPECT_EQ(upload.range.end, f.w(w).drawData.viewProjTransforms.size());
        EXPECT_EQ(upload.stride, 64u);
        EXPECT_EQ(upload.destination, &f.w(w).drawBuffers[DrawBufferSlot::ViewProjTransforms]);
    }
}

TEST(RenderProcessors, TheQueueSeamRunsOnTheFramesRecordsWeightsAndAspect) {
    WorkloadQueue queue;
    GameFrameMatcher matcher;
    // Slot 2 and, further down, game frame 1 are chosen instead of 0, so that code which ignored
    // the given indices would read empty data and fail.
    Workload& w = queue.workloads[2];
    w.begin(9);
    w.resetDrawData();
    w.addFramebufferPair(0x100000, 0, 2, 320, 0x200000);
    w.fbPairs[0].scissorRect = FixedRect(0, 0, 1280, 960);
    DrawData& d = w.drawData;
    // Overwrites the default entry in place of adding a camera: half size and centre are both
    // (160, 120), which is the full 320 x 240 screen.
    d.rspViewports[0] = {{160, 120, 0.5f}, {160, 120, 0.5f}};
    d.viewportOrigins[0] = 2048;
    d.projTransforms[0] = perspective();
    d.viewProjTransforms[0] = perspective();
    w.fbPairs[0].projections[w.fbPairs[0].addProjection(0, ProjectionType::Perspective)].scissorRect =
        FixedRect(0, 0, 1280, 960);
    const uint32_t slots[] = {2};
    // Only frame 1 is built; frame 0 serves as a previous frame without workloads.
    matcher.buildGameFrame(matcher.frames[1], queue.workloads, slots);

    WorkloadParameters parameters;
    parameters.aspectScale = WideScale;
    WorkloadFrame frame;
    frame.currentGameFrame = 1;
    frame.previousGameFrame = 0;
    frame.currentWeight = 0.75f;
    frame.previousWeight = 0.25f;
    frame.params = &parameters;
    RenderProcessors processors(matcher);
    const RenderProcessorInputs inputs{nullptr, &queue, &frame};
    const RenderProcessorParams p = processors.params(inputs);
    EXPECT_EQ(p.gameFrame, &matcher.frames[1]);
    EXPECT_EQ(p.previousGameFrame, &matcher.frames[0]);
    EXPECT_EQ(p.workloads.data(), queue.workloads.data());
    EXPECT_FLOAT_EQ(p.weight, 0.75f);
    EXPECT_FLOAT_EQ(p.prevWeight, 0.25f);
    EXPECT_FALSE(processors.anyWorkloadFlagged(queue, 1));
    w.cameraOverride.enabled = true;
    EXPECT_TRUE(processors.anyWorkloadFlagged(queue, 1));
    // Switched off again before processing, so that the projection checked below is the workload's
    // own and not one from the override.
    w.cameraOverride.enabled = false;

    // Without setup there is no uploader to hand to the renderer.
    EXPECT_EQ(processors.process(RenderProcessorKind::Projections, inputs), nullptr);
    // The null result above does not mean that nothing ran: the projection was squeezed by 1 /
    // WideScale and its upload listed before the missing uploader mattered.
    expectNear(d.adjustedProjTransforms[0], squeezed(perspective(), 0.75f, 0.0f));
    EXPECT_EQ(processors.projections.uploads.size(), 1u);
}

} // namespace
