// The full sync: what a submitted workload carries (first indices, shader
// descriptions, flags, materials, frame values), the tile validation with
// its warnings, the blender analysis, and the hand-over that begins the next
// workload and ends the frame's extended state.
#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <tuple>

#include "prism/framebuffers/render_texture_cache.h"
#include "prism/rdp/queue_workload_source.h"
#include "support/combiner_words.h"
#include "support/renderer_kit.h"

namespace workload_submission_test {

using Prism::BlenderAnalysis;
using Prism::DrawCallTile;

// Blender word of one cycle: inputs P, A, M, B.
constexpr uint32_t blenderCycle(uint32_t cycle, uint32_t p, uint32_t a, uint32_t m, uint32_t b) {
    // The four inputs of cycle 0 start at bits 30, 26, 22 and 18, and those of cycle 1 lie two
    // bits lower, at 28, 24, 20 and 16. For example blenderCycle(0, 0, 0, 1, 1) is 1 << 22 | 1 <<
    // 18, 0x440000. Because the fields interleave without overlapping, the words of two cycles can
    // be joined with a plain OR.
    const uint32_t s = 2 * cycle;
    return (p << (30 - s)) | (a << (26 - s)) | (m << (22 - s)) | (b << (18 - s));
}
// The cycle type sits at bit 52 of the joined word, which is bit 20 of the high half: type 1 gives
// the same 0x100000 that the flags table uses for two cycles.
constexpr uint64_t otherMode(uint32_t cycleType, uint32_t low) { return (uint64_t(cycleType) << 52) | low; }
constexpr uint32_t ForceBlend = 0x4000;

// Fills the current pair and the tile lists directly, without sending display list commands, then
// reads back what submitWorkload left in the fake workload source. The helpers return references
// to the stored elements, so a test can adjust them before submitting and, for a draw call, look
// at the results afterwards.
class WorkloadSubmission : public test::StateFixture {
protected:
    // A draw call of `triangles` in a projection of `type` of the current pair.
    Prism::DrawCall& addCall(uint32_t type, uint32_t triangles, uint32_t otherModeL = 0x30, uint32_t otherModeH = 0) {
        // A projection is added only when the last one is not already of this type with transform
        // 0. Consecutive calls of one type therefore share a projection, while Perspective,
        // Rectangle, Perspective gives three. Tests that check projection or call indices depend
        // on this grouping.
        Prism::FramebufferPair& p = pair();
        if (!p.isLastProjection(0, type)) p.addProjection(0, type);
        Prism::DrawCall call;
        call.triangleCount = triangles;
        call.otherModeL = otherModeL;
        call.otherModeH = otherModeH;
        // Numbers the calls across the whole workload, not within their projection. The per-call
        // lists of a submission follow this order, so the second call added is found at index 1.
        call.workloadIndex = workload().drawCallCounter++;
        p.addDrawCall(call);
        // Hands back the call held by the projection and not the local one, since submission
        // writes its results into the stored call.
        Prism::Projection& projection = p.projections[p.projectionCount - 1];
        return projection.drawCalls[projection.drawCallCount - 1];
    }
    // A valid tile appended to the workload's tile lists.
    DrawCallTile& addTile(const Prism::TileDescriptor& descriptor) {
        // drawTiles and rdpTiles are parallel lists, so both grow by one here and an index means
        // the same tile in each. Finish with the returned reference before adding another tile,
        // because push_back may move the elements.
        DrawCallTile t;
        t.tile = descriptor;
        t.valid = 1;
        drawData().drawTiles.push_back(t);
        drawData().rdpTiles.emplace_back();
        return drawData().drawTiles.back();
    }
    // The fake source swaps between two workloads, and this is the first of them. It holds the
    // latest submission after one submitWorkload. After a second one the latest is workloads.next,
    // and this one has already been begun again. Loops that submit repeatedly reset the cursor for
    // that reason.
    const Prism::Workload& submitted() { return workloads.workload; }
    std::vector<std::string> warnings() {
        std::vector<std::string> texts;
        for (const Prism::DebuggerWarning& w : submitted().debuggerWarnings) texts.push_back(w.message);
        return texts;
    }
};

TEST_F(WorkloadSubmission, AFrameWithoutDrawCallsStillSubmitsItsPendingOperationsAndBeginsTheNext) {
    startColorImage();
    // A pending operation with no draw call after it must still reach the workload. It is expected
    // in the pair's fbDiscards, and the pending list must be empty afterwards.
    state->pendingOperationIndices.push_back(0x300000);
    state->workloadCounter = 7;
    state->submitWorkload();

    ASSERT_EQ(workloads.advances, 1u);
    ASSERT_EQ(submitted().fbPairCount, 1u);
    EXPECT_EQ(submitted().fbPairs[0].colorAddress, 0x100000u);
    EXPECT_EQ(submitted().fbPairs[0].fbDiscards, std::vector<uint32_t>{0x300000});
    EXPECT_FALSE(state->hasPendingFramebufferOperations());
    EXPECT_EQ(submitted().submissionIndex, 1u);
    // The next workload takes the counter's value before it is raised: with 7 going in, the id is
    // 7 and the counter moves to 8. The submission index is a separate count, raised before it is
    // stored, so the first submission is 1.
    EXPECT_EQ(workloads.next.id, 7u);
    EXPECT_EQ(state->workloadCounter, 8u);
    // From here on the state must record into the next workload. If it still pointed at the
    // submitted one, new commands would change a frame already handed over.
    EXPECT_EQ(&state->workload(), &workloads.next);

    // A second frame goes the same way with the next stamp.
    state->submitWorkload();
    EXPECT_EQ(workloads.advances, 2u);
    // The second submission stamps the workload begun by the first, and the fake's first workload
    // is begun again with id 8.
    EXPECT_EQ(workloads.next.submissionIndex, 2u);
    EXPECT_EQ(workloads.workload.id, 8u);
}

// A framebuffer's height and dither counts describe the workload that drew
// it: the next one starts them afresh, so a frame that draws fewer rows is
// that high (its synchronisation and the rows it loads follow) and its dither
// choice counts its own draws.
TEST_F(WorkloadSubmission, EachWorkloadCountsItsFramebuffersUsageAfresh) {
    // Stands in for a frame of real draws: the pair's call count, rectangle and dither counters
    // are set by hand, with the rectangle in quarter pixels, so 240 rows end at 960. The
    // framebuffer is looked up again after each submission.
    const auto draw_rows = [&](int32_t rows, uint32_t bayer_draws) {
        startColorImage();
        Prism::FramebufferPair& p = pair();
        p.drawCallCount = 1;
        p.fillRectOnly = false;
        p.drawColorRect = {0, 0, 320 * 4, rows * 4};
        p.ditherCounters = {0, bayer_draws, 0, 0};
        state->submitWorkload();
        return state->framebufferManager.find(0x100000);
    };
    const Prism::Framebuffer* fb = draw_rows(240, 5);
    ASSERT_NE(fb, nullptr);
    // The usage counts are already back to zero when submitWorkload returns, so the following
    // frame's values are not added to these.
    EXPECT_EQ(fb->workloadHeight, 0u);
    EXPECT_EQ(fb->ditherCounters, (std::array<int32_t, 4>{}));

    fb = draw_rows(100, 2);
    // With counts carried over, the height would stay at the larger 240 from the first frame. The
    // end address follows the new height: 100 rows of 640 bytes are 64000, which puts it at
    // 0x10FA00.
    EXPECT_EQ(fb->height, 100u) << "the rows of the workloads before it";
    EXPECT_EQ(fb->addressEnd, 0x100000u + 100 * 640);
}

// The workload carries the present stamp of its time and the debugger's
// view, which the workload thread draws by.
TEST_F(WorkloadSubmission, TheStampCarriesThePresentStampAndTheDebuggersView) {
    // The two stamps are treated differently. The present stamp is copied as it stands, 4, while
    // the workload stamp is raised first, so 10 becomes 11.
    state->presentStampCounter = 4;
    state->workloadStampCounter = 10;
    Prism::DebuggerInspector& d = state->debuggerInspector;
    d.viewDepthBuffer = true;
    d.viewFramebufferIndex = 3;
    d.viewFramebufferAddress = 0x2A0000;
    d.viewDrawCallIndex = 7;
    d.interpolationWeight = 0.25f;
    state->submitWorkload();
    const Prism::Workload& w = submitted();
    EXPECT_EQ(w.submissionIndex, 11u);
    EXPECT_EQ(w.presentId, 4u);
    EXPECT_FALSE(w.paused);
    EXPECT_EQ(w.debugLimits.viewDepthBuffer, 1);
    EXPECT_EQ(w.debugLimits.viewFramebufferIndex, 3);
    EXPECT_EQ(w.debugLimits.viewFramebufferAddress, 0x2A0000u);
    EXPECT_EQ(w.debugLimits.viewDrawCallIndex, 7);
    EXPECT_EQ(w.debugLimits.interpolationWeight, 0.25f);
}

TEST_F(WorkloadSubmission, TheExtendedFrameValuesEndWithEachSubmission) {
    // Moves the extended values away from what they hold between frames, so that the checks after
    // the submission can tell a reset from a value that was never touched.
    state->setExtendedRefreshRate(30);
    state->setExtendedFlag(0);
    state->setExtendedTextureScale(0.5f);
    state->setExtendedViewportOrigin(40, -8);
    state->setExtendedRdramAddressing(true);
    state->vertexTestCounting = true;
    state->submitWorkload();

    // The override has to be read into the workload before it is reset. In the reverse order the
    // submitted frame would lose its 30.
    EXPECT_EQ(submitted().refreshRate, 30u);
    EXPECT_EQ(submitted().ditherNoiseStrength, 0.5f);
    // After the hand-over the state holds 0xFFFF for the rate and 0xFF for render to RAM, not
    // zero. A game that wants an override must therefore set it again in each frame.
    EXPECT_EQ(state->extendedRefreshRate, 0xFFFF);
    EXPECT_EQ(state->extendedRenderToRamOverride, 0xFF);
    EXPECT_EQ(state->extendedTextureScale, 1.0f);
    EXPECT_EQ(state->extendedOrigin.x, 8092.0f);
    EXPECT_EQ(state->extendedOrigin.y, 8092.0f);
    EXPECT_FALSE(state->extendedRdramAddressing);
    EXPECT_FALSE(state->vertexTestCounting);
}

// A texture cache whose uploads finish only when waited for: it notes how
// many workloads had been handed on at each wait.
struct UploadingTextureCache : Prism::RenderTextureCache {
    // Keeps a reference to the source so that each wait can read its advance count at that moment.
    // The lookups report nothing found, which leaves the wait as the only part of the cache that
    // this test observes.
    const test::FakeWorkloadSource& workloads;
    std::vector<uint32_t> waitsAfterAdvances;
    explicit UploadingTextureCache(const test::FakeWorkloadSource& source) : workloads(source) {}
    void waitForUploads() override { waitsAfterAdvances.push_back(workloads.advances); }
    void snapshotSlots(Prism::TextureSlotSnapshot& out) override { out = {}; }
    bool lookupTexture(uint64_t, uint64_t, Prism::TextureLookup& lookup) override {
        lookup = {};
        return false;
    }
    bool lookupTextureScaled(uint64_t, uint64_t, uint32_t&) override { return false; }
    rhi::RenderTexture* textureAt(uint32_t) override { return nullptr; }
    void incrementLockCounter() override {}
    void decrementLockCounter() override {}
};

// Without render to RAM the workload thread draws the frame from the
// textures the cache holds: the ones this frame queued must be uploaded
// before the workload is handed on.
TEST_F(WorkloadSubmission, WithoutRenderToRamTheTextureUploadsAreWaitedForBeforeTheHandOver) {
    UploadingTextureCache cache(workloads);
    state->ext.renderTextureCache = &cache;
    // Turning render to RAM off selects the path under test, in which the submission itself has to
    // wait for the queued textures.
    emulatorConfig.framebufferRenderToRAM = false;
    startColorImage();
    addCall(Prism::ProjectionType::Perspective, 1);
    state->submitWorkload();
    ASSERT_EQ(workloads.advances, 1u);
    // One entry of 0 says two things: there was exactly one wait, and no workload had been handed
    // on when it happened. A wait after the hand-over would have recorded 1.
    EXPECT_EQ(cache.waitsAfterAdvances, std::vector<uint32_t>{0});
}

TEST_F(WorkloadSubmission, WithoutARefreshOverrideTheRateComesFromTheVIHistory) {
    state->submitWorkload();
    EXPECT_EQ(submitted().refreshRate, 0u) << "no intervals measured yet";

    // Three equal intervals of 2 are enough history for a rate: 60 / 2 gives the 30 expected
    // below. An empty history gives 0 instead.
    for (int i = 0; i < 3; i++) state->viHistory.pushInterval(2);
    state->submitWorkload();
    // This is the second submission, so its values are in the workload that the first one began.
    EXPECT_EQ(workloads.next.refreshRate, 30u);
}

TEST_F(WorkloadSubmission, DrawCallsTakeTheirFirstIndexInDrawOrder) {
    // The types are interleaved on purpose. Perspective calls count their indices in one sequence,
    // and rectangles and triangles share another, each advancing by three per triangle. The two
    // triangles of a put b at 6, and the two of r put t at 6, whatever was drawn in between.
    startColorImage();
    Prism::DrawCall& a = addCall(Prism::ProjectionType::Perspective, 2);
    Prism::DrawCall& r = addCall(Prism::ProjectionType::Rectangle, 2);
    Prism::DrawCall& b = addCall(Prism::ProjectionType::Perspective, 1);
    Prism::DrawCall& t = addCall(Prism::ProjectionType::Triangle, 3);
    r.colorCombinerL = 0x00FC1234; // the command's first word
    r.colorCombinerH = 0x5678ABCD;
    state->submitWorkload();

    EXPECT_EQ(a.faceIndicesStart, 0u);
    EXPECT_EQ(b.faceIndicesStart, 6u);
    EXPECT_EQ(r.triPositionStart, 0u);
    EXPECT_EQ(t.triPositionStart, 6u);
    // One shader description, RDP parameter block and material per call.
    EXPECT_EQ(submitted().drawData.renderParams.size(), 4u);
    EXPECT_EQ(submitted().drawData.rdpParams.size(), 4u);
    EXPECT_EQ(submitted().drawData.drawExtraParams.size(), 4u);
    // Index 1 is r, the second call added. Its combiner words change places on the way:
    // colorCombinerL holds the command's first word, which becomes ccH, and colorCombinerH becomes
    // ccL.
    const Prism::RenderParams& rect = submitted().drawData.renderParams[1];
    EXPECT_EQ(rect.omL, 0x30u);
    EXPECT_EQ(rect.ccH, 0x00FC1234u) << "the shaders read the first word's selectors from ccH";
    EXPECT_EQ(rect.ccL, 0x5678ABCDu);
    // What reads a call without its submitted record (the pair layout's
    // fallback, the debugger's shader dump) takes the same words.
    const Prism::RenderParams own = Prism::shaderParamsOf(r, rect.flags);
    EXPECT_EQ(std::make_tuple(own.ccL, own.ccH, own.omL, own.omH, own.flags),
              std::make_tuple(rect.ccL, rect.ccH, rect.omL, rect.omH, rect.flags));
}

TEST_F(WorkloadSubmission, MaterialsStartFromTheDepthModeOfTheCall) {
    struct Case {
        const char* name;
        uint32_t otherModeL;
        float depthBias;
        float selfLight;
        uint32_t lightGroups;
    };
    // The low other mode decides the starting values. 0x30 sets depth compare and depth update, 3
    // << 10 adds the decal depth mode, and 0 uses no depth at all. The last kind gets a light mask
    // of 0, and its self light of 1 keeps it visible without any lights.
    const Case cases[] = {
        {"z-buffered", 0x30, 0.0f, 0.0f, 0xFFFFFFFF},
        {"decal", 0x30 | (3u << 10), 0.02f, 0.0f, 0xFFFFFFFF},
        {"no depth: an overlay", 0, 0.0f, 1.0f, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        startColorImage();
        Prism::DrawCall& call = addCall(Prism::ProjectionType::Perspective, 1, c.otherModeL);
        state->submitWorkload();
        EXPECT_EQ(call.material.depthOrderBias, c.depthBias);
        EXPECT_EQ(call.material.depthDecalBias, c.depthBias);
        EXPECT_EQ(call.material.selfLight.x, c.selfLight);
        EXPECT_EQ(call.material.lightGroupMaskBits, c.lightGroups);
        // The specular exponent and the detail scale start at the same values in each of the three
        // cases, so they do not depend on the depth mode.
        EXPECT_EQ(call.material.specularExponent, 5.0f);
        EXPECT_EQ(call.material.uvDetailScale, 1.0f);
        workloads.cursor = 0; // the next case fills the first workload again
        workloads.workload.begin(1);
    }
}

// The lights of the light presets that are on come first, in name order;
// a matched material overrides its attributes and places its light preset's
// lights (on or off as a preset) around the call's model transform, tinted
// by the call's colours; perspective views get a main light.
TEST_F(WorkloadSubmission, PresetsLightAndShadeTheFrame) {
    // The slots used here are those that placing a light changes: the position in 0 to 2, colours
    // in 6 to 8 and 13 to 15, and a distance in 9. Slot 19 is expected to come through unchanged,
    // so the tag tells which preset a record came from.
    const auto light = [](float tag) {
        Prism::LightRecord r{};
        r[0] = 1, r[1] = 2, r[2] = 3;
        r[6] = 1, r[7] = 1, r[8] = 1;
        r[9] = 100;
        r[13] = 0.5f, r[14] = 0.5f, r[15] = 0.5f;
        r[19] = tag;
        return r;
    };
    // Of these presets only a contributes by itself, and only its first light, tagged 1: b-off is
    // switched off as a whole, and the second light of a is off on its own. lamp is off as well,
    // yet the material below reaches it by name.
    state->lightPresets["b-off"] = {false, {{true, light(3)}}};
    state->lightPresets["a"] = {true, {{true, light(1)}, {false, light(2)}}};
    state->lightPresets["lamp"] = {false, {{true, light(4)}}};
    Prism::PresetMaterial& material = state->materialPresets.presetMap["m"];
    material.description.roughnessFactor = 0.75f;
    material.description.specularExponent = 9.0f; // its bit is not enabled
    // Only the roughness bit is enabled. The exponent of 9 must then be ignored, and the call
    // keeps the 5 that materials start with.
    material.description.enabledAttributes = 1u << 4;
    material.lightPresetName = "lamp";
    material.lightScale = 2.0f;
    material.lightPrimColorTint = 0.5f;
    material.lightEnvAlphaAttenuation = 0.25f;
    // The preset is given no condition to match on and applies to both calls, which is why the
    // lamp appears twice in the light list.
    Prism::PresetDrawCall& preset = state->drawCallPresets.presetMap["p"];
    preset.enabled = true;
    preset.materialPresetName = "m";
    state->estimateMainLight = true;
    state->mainLightIntensity = 2.5f;
    state->mainLightDistance = 400.0f;

    startColorImage();
    // Row 3 holds the translation. Two different transforms show which one a light is placed by:
    // the perspective call picks the second through minWorldMatrix, and the orthographic call
    // stays with the first.
    Prism::float4x4 first = Prism::float4x4::identity(), second = Prism::float4x4::identity();
    first(3, 0) = 90, first(3, 1) = 90, first(3, 2) = 90;
    second(3, 0) = 10, second(3, 1) = 20, second(3, 2) = 30;
    drawData().worldTransforms = {first, second};
    Prism::DrawCall& call = addCall(Prism::ProjectionType::Perspective, 1);
    call.minWorldMatrix = 1;
    call.rdpParams.primColor = {0.5f, 0.25f, 1.0f, 0.8f};
    call.rdpParams.envColor = {0.2f, 0.4f, 0.6f, 0.5f};
    addCall(Prism::ProjectionType::Orthographic, 1);
    state->submitWorkload();

    const std::vector<Prism::LightRecord>& lights = submitted().lightRecords;
    ASSERT_EQ(lights.size(), 3u) << "a's light that is on, then the material's own for each call";
    EXPECT_EQ(lights[0][19], 1.0f);
    const Prism::LightRecord& placed = lights[1];
    EXPECT_EQ(placed[19], 4.0f);
    // The position is scaled by lightScale before the translation is added: 1 * 2 + 10, 2 * 2 + 20
    // and 3 * 2 + 30 give 12, 24 and 36. Adding first would give 22 for x.
    EXPECT_EQ(placed[0], 12.0f);
    EXPECT_EQ(placed[1], 24.0f);
    EXPECT_EQ(placed[2], 36.0f);
    // The distance of 100 doubles to 200. The environment alpha of 0.5 at a strength of 0.25 then
    // gives the factor 1 - 0.25 * (1 - 0.5), which is 0.875, so the result is 175.
    EXPECT_EQ(placed[9], 200.0f * 0.875f) << "scaled, then moved towards the environment's alpha";
    // The tint is a factor on each channel, 1 - 0.5 * (1 - primitive colour). Red 0.5 gives 0.75,
    // green 0.25 gives 0.625, and blue 1 leaves the light as it was.
    EXPECT_EQ(placed[6], 0.75f) << "moved half way towards the primitive colour";
    EXPECT_EQ(placed[7], 0.625f);
    EXPECT_EQ(placed[8], 1.0f);
    // The second colour takes the same factor, 0.5 * 0.75. A starting value other than 1 shows
    // that the tint multiplies: blending 0.5 towards the primitive red of 0.5 would have left it
    // unchanged.
    EXPECT_EQ(placed[13], 0.375f);
    // The same lamp around the other transform: 1 * 2 + 90.
    EXPECT_EQ(lights[2][0], 92.0f) << "the orthographic call's model transform is the first";
    EXPECT_EQ(call.material.roughnessFactor, 0.75f);
    EXPECT_EQ(call.material.specularExponent, 5.0f);

    const Prism::FramebufferPair& p = submitted().fbPairs[0];
    ASSERT_EQ(p.projectionCount, 2u);
    ASSERT_EQ(p.projections[0].lights.size(), 1u);
    EXPECT_FLOAT_EQ(p.projections[0].lights[0][6], 0.8f * 2.5f) << "the default light at the State's intensity";
    // The main light lies along a direction whose y part is 1 and whose squared length is 1.25.
    // Normalised and taken out to a distance of 400, its height is about 357.8.
    EXPECT_FLOAT_EQ(p.projections[0].lights[0][1], 400.0f / std::sqrt(1.25f));
    EXPECT_TRUE(p.projections[1].lights.empty()) << "an orthographic view gets none";
}

TEST_F(WorkloadSubmission, ClampWarningsAreWrittenOnlyInDeveloperMode) {
    struct Case {
        const char* name;
        bool developer;
        uint8_t cms, masks;
        uint16_t uls, lrs;
        size_t expected;
    };
    // The warning needs developer mode, a left edge past the right one, and clamping in S.
    // Clamping comes from cms 2 or from a zero mask, so each of the last three rows takes away
    // just one of the conditions.
    const Case cases[] = {
        {"clamp with uls > lrs", true, 2, 4, 40, 20, 1},
        {"a zero mask counts as clamping", true, 0, 0, 40, 20, 1},
        {"wrapping with a mask", true, 0, 4, 40, 20, 0},
        {"uls below lrs", true, 2, 4, 20, 40, 0},
        {"not in developer mode", false, 2, 4, 40, 20, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        userConfig.developerMode = c.developer;
        Prism::TileDescriptor d;
        d.line = 4;
        d.cms = c.cms, d.masks = c.masks, d.uls = c.uls, d.lrs = c.lrs;
        // T wraps with a mask, so the vertical axis cannot add a warning and upset the expected
        // count.
        d.cmt = 0, d.maskt = 4;
        addTile(d);
        state->submitWorkload();
        const std::vector<std::string> texts = warnings();
        EXPECT_EQ(texts.size(), c.expected);
        if (!texts.empty()) {
            EXPECT_EQ(texts[0], "Texture tile #0: The tile uses horizontal clamp, but the left coordinate is a higher "
                                "value than the right coordinate. Only one column of pixels can be used.");
        }
        // Goes back to the first workload and begins it again. Otherwise submitted() would be a
        // frame behind in the next case, and the tile lists would not start empty, so the tile
        // would no longer be number 0.
        workloads.cursor = 0;
        workloads.workload.begin(1);
    }
}

TEST_F(WorkloadSubmission, ATileCopyStaysOnlyWhenItCoversWhatTheTileSamples) {
    struct Case {
        const char* name;
        int32_t minS, maxS;
        uint8_t masks;
        uint16_t copyWidth;
        bool keepsCopy;
        uint8_t shifts = 0;
        uint16_t uls = 0;
    };
    // A copy stays when its width reaches the end of the sampled range, measured from the tile's
    // left edge. An inverted range, with the minimum above the maximum, marks a tile with no
    // recorded samples. The mask then sets the width: 5 bits are 32 texels, which a copy of 32
    // covers and one of 16 does not.
    const Case cases[] = {
        // Nothing recorded: the whole range, cut by the 32-texel mask.
        {"never widened, mask fits", INT_MAX, INT_MIN, 5, 32, true},
        {"never widened, mask wider than the copy", INT_MAX, INT_MIN, 5, 16, false},
        {"sampled 0-12 of a 16-wide copy", 0, 12, 0, 16, true},
        {"sampled 0-20 of a 16-wide copy", 0, 20, 0, 16, false},
        // Halved from texel 2 on: trunc(5) - 2 to trunc(ceil(20.5)) - 2, 19.
        {"sampled 10-41 at half scale from texel 2, a 19-wide copy", 10, 41, 0, 19, true, 1, 2 << 2},
        {"sampled 10-41 at half scale from texel 2, an 18-wide copy", 10, 41, 0, 18, false, 1, 2 << 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Prism::TileDescriptor d;
        // A mask of 3 in T is 8 rows, exactly the height of the copy below. The height therefore
        // fits in each case, and the width alone decides.
        d.line = 4, d.masks = c.masks, d.maskt = 3, d.cms = 0, d.cmt = 0;
        d.shifts = c.shifts, d.uls = c.uls;
        d.lrs = 124, d.lrt = 28;
        DrawCallTile& t = addTile(d);
        t.minS = c.minS, t.maxS = c.maxS;
        t.servedByTileCopy = 1;
        t.textureHash = 0xC0;
        t.tileCopyWidth = c.copyWidth;
        t.tileCopyHeight = 8;
        // Set beforehand so that the check can see it cleared: a tile served by a copy is not
        // loaded from texture memory and cannot exceed it.
        t.exceedsTMEM = 1;
        state->submitWorkload();
        const DrawCallTile& after = submitted().drawData.drawTiles[0];
        EXPECT_EQ(after.servedByTileCopy != 0, c.keepsCopy);
        if (c.keepsCopy) {
            EXPECT_EQ(after.exceedsTMEM, 0);
            EXPECT_EQ(after.textureHash, 0xC0u);
        } else {
            // While the copy serves the tile, textureHash holds the copy's id. Left in place after
            // the copy is dropped, that id would be looked up as if it were the hash of a texture.
            EXPECT_NE(after.textureHash, 0xC0u) << "a dropped copy's id is no texture hash";
        }
        workloads.cursor = 0;
        workloads.workload.begin(1);
    }
}

TEST_F(WorkloadSubmission, ATileExceedingMemoryIsResizedOnlyPastTheLargestSampleSize) {
    userConfig.developerMode = true;
    Prism::TileDescriptor d;
    d.line = 8, d.siz = 2, d.masks = 5, d.maskt = 4, d.cms = 0, d.cmt = 0;
    DrawCallTile& huge = addTile(d);
    // 0xFFFF lies past the largest sample size and 4096 does not, so the first tile is resized and
    // the second is left alone. The first tile's fields are written before the second is added,
    // since adding may move the list.
    huge.sampleWidth = 0xFFFF, huge.sampleHeight = 16, huge.exceedsTMEM = 1;
    DrawCallTile& kept = addTile(d);
    kept.sampleWidth = 4096, kept.sampleHeight = 16, kept.exceedsTMEM = 1;
    state->submitWorkload();

    const DrawCallTile& h = submitted().drawData.drawTiles[0];
    // Masks of 5 and 4 give 32 by 16 texels. At 16 bits each that is 1024 bytes, which fits the
    // 4096 of texture memory, so the tile loses its mark and gives no warning.
    EXPECT_EQ(h.sampleWidth, 32) << "the mask sizes, nothing having been sampled";
    EXPECT_EQ(h.sampleHeight, 16);
    EXPECT_EQ(h.exceedsTMEM, 0);
    const DrawCallTile& k = submitted().drawData.drawTiles[1];
    EXPECT_EQ(k.sampleWidth, 4096);
    EXPECT_EQ(k.exceedsTMEM, 1);
    const std::vector<std::string> texts = warnings();
    ASSERT_EQ(texts.size(), 1u);
    // Looking for the text at position 0 only makes this a test of the beginning. The tile number
    // is the index in the list, so the one warning belongs to the tile that kept its size.
    EXPECT_EQ(texts[0].rfind("Texture tile #1: The tile can sample more bytes than what TMEM can hold", 0), 0u);
}

TEST(WorkloadSubmissionWidePause, FullWidthPerspectiveViewsAreNarrowedOnce) {
    // Transform t's viewport (scale x, scale y, translate x, translate y),
    // clip ratios 2, and the projection's type, scissor and viewport origin.
    struct Case {
        const char* name;
        float scaleX, scaleY, translateX, translateY;
        uint32_t type;
        Prism::FixedRect scissor;
        uint16_t origin;
        bool narrowed;
    };
    // The scissor is in quarter pixels: 1280 by 960 is a picture of 320 by 240.
    const Prism::FixedRect screen(0, 0, 1280, 960);
    // With clip ratios of 2 a view reaches from translate - 2 * scale to translate + 2 * scale. A
    // translation of 280 with a scale of 120 starts at 40, and 281 starts at 41, one past the
    // allowed gap. On the right, 40 + 240 ends at 280, 40 short of 320, and 39 ends at 279. The
    // tall case covers its whole scissor but is 320 by 400, so it fails on shape alone.
    const Case cases[] = {
        {"the whole picture", 160, 120, 160, 120, 1, screen, 2048, true},
        {"aligned to an origin", 160, 120, 160, 120, 1, screen, 1024, false},
        {"40 pixels short on the left", 120, 120, 280, 120, 1, screen, 2048, true},
        {"41 pixels short on the left", 120, 120, 281, 120, 1, screen, 2048, false},
        {"40 pixels short on the right", 120, 120, 40, 120, 1, screen, 2048, true},
        {"41 pixels short on the right", 120, 120, 39, 120, 1, screen, 2048, false},
        {"taller than wide", 160, 240, 160, 200, 1, Prism::FixedRect(0, 0, 1280, 1600), 2048, false},
        {"orthographic", 160, 120, 160, 120, 2, screen, 2048, false},
    };
    Prism::Workload w;
    w.fbPairs.resize(1);
    w.fbPairCount = 1;
    Prism::FramebufferPair& pair = w.fbPairs[0];
    Prism::DrawData& d = w.drawData;
    const std::size_t count = std::size(cases);
    // The lists may already hold entries, so they are emptied first. After that, index t is the
    // same case in each list, and the transform number doubles as the case number.
    d.rspViewports.clear();
    d.clipRatios.clear();
    d.viewportOrigins.clear();
    d.viewProjTransforms.clear();
    for (uint32_t t = 0; t < count; t++) {
        const Case& c = cases[t];
        d.rspViewports.push_back({{c.scaleX, c.scaleY, 1}, {c.translateX, c.translateY, 0}});
        d.clipRatios.push_back({2, 2, -2, -2});
        d.viewportOrigins.push_back(c.origin);
        Prism::float4x4 m = Prism::float4x4::identity();
        // Only the first column, which produces x, gets marked values: 8, 16, 24 and 32. Dividing
        // by 4 gives 2, 4, 6 and 8, and the second column keeps its identity values to show that y
        // is left alone.
        for (int row = 0; row < 4; row++) m(row, 0) = float(8 * (row + 1));
        d.viewProjTransforms.push_back(m);
        const uint32_t j = pair.addProjection(t, c.type);
        pair.projections[j].scissorRect = c.scissor;
    }
    // Two projections now use transform 0. It must be divided only once: a second division would
    // turn its first entry of 8 into 0.5 where 2 is expected.
    pair.projections[pair.addProjection(0, 1)].scissorRect = screen; // the first transform again
    // A leftover entry from an earlier use. If the function appended without clearing, transform
    // 99 would still be in the list and a restore would write to the wrong matrix.
    std::vector<Prism::SavedMatrix> saved = {{99, Prism::float4x4::identity()}};
    Prism::narrowWidePauseProjections(w, 4.0f, saved);
    for (uint32_t t = 0; t < count; t++) {
        SCOPED_TRACE(cases[t].name);
        for (int row = 0; row < 4; row++) {
            EXPECT_EQ(d.viewProjTransforms[t](row, 0), float(8 * (row + 1)) / (cases[t].narrowed ? 4.0f : 1.0f));
            EXPECT_EQ(d.viewProjTransforms[t](row, 1), row == 1 ? 1.0f : 0.0f);
        }
    }
    // The list starts empty and holds each narrowed transform once, as it was.
    ASSERT_EQ(saved.size(), 3u);
    EXPECT_EQ(saved[0].first, 0u);
    EXPECT_EQ(saved[1].first, 2u);
    EXPECT_EQ(saved[2].first, 4u);
    // The saved matrix is the one from before the division, 32 and not 8, so writing it back
    // undoes the narrowing exactly.
    EXPECT_EQ(saved[0].second(3, 0), 32.0f);
}

TEST(WorkloadSubmissionTiles, ShiftsAboveTenScaleUp) {
    // Shifts 0 to 10 divide by 2 to the power of the shift, and 11 to 15 multiply by 2 to the
    // power of 16 - shift: 10 gives 1/1024, 11 gives 32 and 15 gives 2.
    const float scales[16] = {1.0f,      0.5f,       0.25f,       0.125f,       0.0625f,       0.03125f,
                              0.015625f, 0.0078125f, 0.00390625f, 0.001953125f, 0.0009765625f, 32.0f,
                              16.0f,     8.0f,       4.0f,        2.0f};
    for (uint8_t shift = 0; shift < 16; shift++) EXPECT_EQ(Prism::textureShiftScale(shift), scales[shift]) << int(shift);
}

TEST(WorkloadSubmissionBlender, AnalysisTable) {
    struct Case {
        const char* name;
        uint64_t otherMode;
        bool fastPathPossible;
        int32_t kind;
        bool cycle0Plain, cycle0NonStandard, cycle0Reads;
    };
    // Both cycles mix the pixel with memory by its own alpha: M is 1, the framebuffer, and B is 0,
    // one minus A.
    const uint32_t alphaBlend = blenderCycle(0, 0, 0, 1, 0) | blenderCycle(1, 0, 0, 1, 0);
    // A kind above 0 names a two-cycle pattern that has a fast path of its own, and it comes with
    // fastPathPossible false. The second row is false with kind 0, so it has no fast path of
    // either sort. An A input of 3 is zero, which makes a cycle plain even though it selects
    // memory. Without force blend the second cycle is left out, so the same alpha blend gives kind
    // 0.
    const Case cases[] = {
        {"one cycle, opaque", otherMode(0, blenderCycle(0, 0, 0, 0, 0)), true, 0, false, false, false},
        {"one cycle, memory alpha blend with force blend", otherMode(0, blenderCycle(0, 0, 0, 1, 1) | ForceBlend), false,
         0, false, true, true},
        {"two cycles without force blend analyse only cycle 0", otherMode(1, alphaBlend), true, 0, false, false, true},
        {"two cycles of alpha blending: kind 1", otherMode(1, alphaBlend | ForceBlend), false, 1, false, false, true},
        {"two cycles, blend colour first: kind 2",
         otherMode(1, blenderCycle(0, 2, 0, 1, 0) | blenderCycle(1, 0, 0, 1, 0) | ForceBlend), false, 2, false, false,
         true},
        {"A input zero is plain", otherMode(0, blenderCycle(0, 1, 3, 1, 1) | ForceBlend), true, 0, true, false, true},
        {"fill mode analyses nothing", otherMode(3, alphaBlend | ForceBlend), true, 0, false, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const BlenderAnalysis r = Prism::analyzeBlender(c.otherMode);
        EXPECT_EQ(r.fastPathPossible, c.fastPathPossible);
        EXPECT_EQ(r.fastPathKind, c.kind);
        EXPECT_EQ(r.cycles[0].plain, c.cycle0Plain);
        EXPECT_EQ(r.cycles[0].nonStandard, c.cycle0NonStandard);
        EXPECT_EQ(r.cycles[0].readsFramebuffer, c.cycle0Reads);
    }
}

TEST_F(WorkloadSubmission, ABlenderWithoutAFastPathWarnsInDeveloperMode) {
    userConfig.developerMode = true;
    startColorImage();
    // The rectangle takes projection 0 and the three perspective calls share projection 1. Only
    // the last has the blender word without a fast path, so the warning has to name projection 1
    // and call 2.
    addCall(Prism::ProjectionType::Rectangle, 1);
    addCall(Prism::ProjectionType::Perspective, 1);
    addCall(Prism::ProjectionType::Perspective, 1);
    addCall(Prism::ProjectionType::Perspective, 1, blenderCycle(0, 0, 0, 1, 1) | ForceBlend);
    state->submitWorkload();
    const std::vector<std::string> texts = warnings();
    ASSERT_EQ(texts.size(), 1u);
    EXPECT_EQ(texts[0], "Unable to provide a fast rendering path for blender with non-standard behavior. The render "
                        "mode might not be intentional.");
    // The warning names its call, so the debugger selects that one.
    const Prism::DebuggerWarning& warning = submitted().debuggerWarnings[0];
    EXPECT_EQ(warning.kind, 2);
    EXPECT_EQ(warning.index, 0u);
    EXPECT_EQ(warning.projectionIndex, 1u);
    EXPECT_EQ(warning.callIndex, 2u);
}

TEST(WorkloadSubmissionFlags, FlagsTable) {
    using Prism::ProjectionType::Perspective, Prism::ProjectionType::Rectangle;
    using Upscale = Prism::UserConfiguration::Upscale2D;
    using Call = Prism::DrawCall;
    Prism::DrawData data;
    // Two tiles: clamp/mirror S, wrap T, samplers 5 and 7; a third like the
    // second that can sample more than texture memory holds.
    Prism::RDPTile a, b;
    // The tiles differ in their S and T modes and in their samplers, so the expected bits show
    // which tile each field was taken from.
    a.cms = 2, a.cmt = 0, a.nativeSampler = 5;
    b.cms = 1, b.cmt = 3, b.nativeSampler = 7, b.fmt = 2;
    data.rdpTiles = {a, b, b};
    // drawTiles must match rdpTiles in length, as both are read by the same tile index.
    data.drawTiles.resize(3);
    data.drawTiles[2].exceedsTMEM = 1;
    struct Case {
        const char* name;
        uint32_t projection;
        uint32_t otherModeH;
        uint32_t tileCount;
        int16_t dsdx;
        Prism::ShaderFlagInputs inputs;
        uint32_t mask;
        uint32_t expected;
        void (*edit)(Call&) = nullptr; // further words of the call
        int32_t blenderKind = 0;
    };
    // The RSP's two masks share no bit, and the geometry mode meets one.
    const auto culled = [](Call& c) { c.geometryMode = 0x200, c.cullBothMask = 0x600, c.drawCallConstant = 0x4; };
    // 0x4 meets the constant but shares no bit with the cull mask of 0x600, so only flag bit 3 is
    // expected. The case above does the reverse: 0x200 meets the mask alone and sets bit 2.
    const auto constant = [](Call& c) { c.geometryMode = 0x4, c.cullBothMask = 0x600, c.drawCallConstant = 0x4; };
    const uint32_t lod = 0x10000, twoCycle = 0x100000, bilinear = 2u << 12;
    // Covers bits 7 and 8, the wrap modes at 9 to 16 with two bits each in the order S and T of
    // the first tile, then S and T of the second, and the two samplers at 19 and 23 with four bits
    // each.
    const uint32_t tileBits = (3u << 7) | (0xFFu << 9) | (0xFFu << 19);
    // Each row checks only the bits in its mask, because other flags may be set as well, such as
    // bit 27, which 3D calls always carry. A call with two tiles from index 0 reads tiles 0 and 1,
    // and from index 1 it reads 1 and 2, where the last exceeds texture memory. In the last row
    // the precision bit and a sample count of 2 combine to 1 | 2 << 1, the 5 at bit 29.
    const Case cases[] = {
        {"rectangle: bits 0, 1, 3", Rectangle, 0, 0, 1 << 10, {}, 0xF, 0xB},
        {"perspective without clipping bits", Perspective, 0, 0, 0, {}, 0xF, 0},
        {"perspective: near clipping off is bit 0 of its byte", Perspective, 0, 0, 0, {}, 0xF, 1u << 1,
         [](Call& c) { c.noNearClipping = 3; }},
        {"perspective: the byte's other bits are not it", Perspective, 0, 0, 0, {}, 0xF, 0,
         [](Call& c) { c.noNearClipping = 2; }},
        {"perspective: the geometry mode meets the cull mask", Perspective, 0, 0, 0, {}, 0xF, 1u << 2, culled},
        {"perspective: the geometry mode meets the constant", Perspective, 0, 0, 0, {}, 0xF, 1u << 3, constant},
        {"a rectangle never culls", Rectangle, 0, 0, 1 << 10, {}, 0xE, 0xA, culled},
        {"three-point filtering on: the shaders filter", Perspective, 0, 0, 0, {}, 1u << 4, 0},
        {"three-point filtering off: native filtering", Perspective, 0, 0, 0, {false}, 1u << 4, 1u << 4},
        {"filter override 2", Perspective, 0, 0, 0, {}, 1u << 4, 1u << 4, [](Call& c) { c.extendedFlags = 2u << 1; }},
        {"filter override 1 with bilinear filtering", Perspective, bilinear, 0, 0, {}, 1u << 4, 1u << 4,
         [](Call& c) { c.extendedFlags = 1u << 1; }},
        {"filter override 1 with point sampling", Perspective, 0, 0, 0, {}, 1u << 4, 0,
         [](Call& c) { c.extendedFlags = 1u << 1; }},
        {"filter override 1 with average filtering", Perspective, 3u << 12, 0, 0, {}, 1u << 4, 0,
         [](Call& c) { c.extendedFlags = 1u << 1; }},
        {"bilinear without an override", Perspective, bilinear, 0, 0, {}, 1u << 4, 0},
        {"the blender's fast-path kind", Perspective, 0, 0, 0, {}, 0xFFu, 2u << 5, nullptr, 2},
        {"unit-step rectangle is not upscaled by default", Rectangle, 0, 0, 1 << 10, {}, 1u << 27, 0},
        {"scaled rectangle is upscaled", Rectangle, 0, 0, 2 << 10, {}, 1u << 27, 1u << 27},
        {"scaled rectangle with upscaling off", Rectangle, 0, 0, 2 << 10, {true, Upscale::Original}, 1u << 27, 0},
        {"every rectangle upscaled", Rectangle, 0, 0, 1 << 10, {true, Upscale::All}, 1u << 27, 1u << 27},
        {"a rectangle forced to upscale", Rectangle, 0, 0, 1 << 10, {true, Upscale::Original}, 1u << 27, 1u << 27,
         [](Call& c) { c.extendedFlags = 1; }},
        {"3D is always upscaled", Perspective, 0, 0, 0, {true, Upscale::Original}, 1u << 27, 1u << 27},
        {"one tile repeats its modes", Perspective, 0, 1, 0, {}, tileBits,
         (2u << 9) | (0u << 11) | (2u << 13) | (0u << 15) | (5u << 19) | (5u << 23)},
        {"two tiles without LOD", Perspective, 0, 2, 0, {}, tileBits,
         (2u << 9) | (0u << 11) | (1u << 13) | (3u << 15) | (5u << 19) | (7u << 23)},
        {"LOD with differing tiles clears the modes", Perspective, lod, 2, 0, {}, tileBits, 1u << 7},
        {"no tile can sample past texture memory", Perspective, 0, 2, 0, {}, 1u << 8, 0},
        {"the second tile can sample past texture memory", Perspective, 0, 2, 0, {}, 1u << 8, 1u << 8,
         [](Call& c) { c.tileIndex = 1; }},
        // One cycle: texel 1 of the second cycle is told apart from texel 0.
        // The blender's cycle 1 reads memory (as the anti-aliased modes do),
        // so its selector bits are no cycle type.
        {"one cycle reading TEXEL1", Perspective, 0, 0, 0, {}, 3u << 17, 1u << 18,
         [](Call& c) {
             // One-cycle mode uses the combiner's second cycle, so the texel goes into the second
             // argument. Input a of 2 selects TEXEL1, which has to set bit 18 and leave bit 17
             // clear.
             test::CombinerCycle texel1;
             texel1.a = 2;
             const uint64_t w = test::combineWord(test::CombinerCycle(), texel1);
             c.colorCombinerL = uint32_t(w), c.colorCombinerH = uint32_t(w >> 32);
             // Bit 20 is the M input of the blender's cycle 1, the same word as blenderCycle(1, 0,
             // 0, 1, 0).
             c.otherModeL = 1u << 20;
         }},
        {"two cycles: TEXEL0 in the second cycle is texel 1", Perspective, twoCycle, 0, 0, {}, 3u << 17, 1u << 18,
         [](Call& c) {
             // The two texels change places in the second cycle of two-cycle mode: input c of 1
             // names TEXEL0 but reads texel 1, so the expected bits equal those of the one-cycle
             // case.
             test::CombinerCycle texel0;
             texel0.c = 1;
             const uint64_t w = test::combineWord(test::CombinerCycle(), texel0);
             c.colorCombinerL = uint32_t(w), c.colorCombinerH = uint32_t(w >> 32);
         }},
        {"LOD scaling on request", Perspective, lod, 0, 0, {true, {}, true}, 1u << 28, 1u << 28},
        {"LOD scaling forced by the call", Perspective, lod, 0, 0, {}, 1u << 28, 1u << 28,
         [](Call& c) { c.extendedFlags = 1u << 3; }},
        {"forced LOD scaling without LOD", Perspective, 0, 0, 0, {true, {}, true}, 1u << 28, 0,
         [](Call& c) { c.extendedFlags = 1u << 3; }},
        {"precision and sample count", Perspective, 0, 0, 0, {true, {}, false, true, 2}, 7u << 29, 5u << 29},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Call call;
        call.otherModeH = c.otherModeH;
        call.tileCount = c.tileCount;
        call.rectDsdx = c.dsdx;
        // T always steps by one texel per pixel, so the S step of the case alone decides whether a
        // rectangle counts as scaled: 1 << 10 is a unit step and 2 << 10 is not.
        call.rectDtdy = 1 << 10;
        // Runs after the common fields are set, so that a case can replace any of them.
        if (c.edit != nullptr) c.edit(call);
        Prism::BlenderAnalysis blender;
        blender.fastPathKind = c.blenderKind;
        const uint32_t flags = Prism::composeShaderFlags(call, c.projection, data, blender, c.inputs);
        EXPECT_EQ(flags & c.mask, c.expected);
    }
}

TEST_F(WorkloadSubmission, ThroughTheQueueTheSubmissionAdvancesItsWriteCursor) {
    Prism::WorkloadQueue queue;
    // Uses the real queue in place of the fake source, to show that the adapter stamps and
    // advances the queue's own workloads.
    Prism::QueueWorkloadSource source(queue);
    state->ext.workloadQueue = &source;
    queue.writeWorkload().begin(1);
    state->workloadCounter = 5;
    state->submitWorkload();
    // The cursor moves from 0 to 1. Workload 0 carries the submission stamp, workload 1 is begun
    // with the counter's 5, and lastWorkloadCursor remembers the slot that was just handed on.
    EXPECT_EQ(queue.writeCursor(), 1u);
    EXPECT_EQ(queue.workloads[0].submissionIndex, 1u);
    EXPECT_EQ(queue.workloads[1].id, 5u);
    EXPECT_EQ(state->lastWorkloadCursor, 0u);
}

TEST_F(WorkloadSubmission, TheFreeCameraSteeredThroughTheStateTravelsWithTheNextWorkload) {
    Prism::FreeCamera& camera = state->debuggerInspector.freeCamera;
    camera.lookAt({0, 0, 10, 1}, {0, 0, 0, 1});
    camera.nearPlane = 0.0f;
    camera.farPlane = 5.0f; // speed 1: a whole-window drag moves by 1
    const Prism::float4x4 start = camera.viewMatrix;
    // Each call is one frame of input. The camera moves by the difference from the mouse position
    // of the frame before, so the order of the calls below matters.
    const auto frame = [&](int32_t x, bool middle) {
        Prism::FreeCameraInput input;
        input.mouse = {x, 0};
        input.displaySize = {100, 100};
        input.middleButton = middle;
        state->processFreeCameraInput(input);
    };

    // Off, the drag moves nothing but the last mouse position follows it.
    frame(0, false);
    frame(80, true);
    EXPECT_EQ(state->freeCameraLastMouse.x, 80);
    EXPECT_EQ(camera.viewMatrix(3, 0), start(3, 0));
    // Turned on, the mouse that stayed put does not jump the camera.
    camera.enabled = true;
    // The mouse is still at 80, so the difference is 0. Had the position not been followed while
    // the camera was off, turning it on would move the view by the 80 pixels travelled since, 0.8
    // at this speed.
    frame(80, true);
    EXPECT_EQ(camera.viewMatrix(3, 0), start(3, 0));
    frame(130, true); // half the window to the right
    // From 80 to 130 is 50 of the 100 pixels in the window, and at speed 1 that is a shift of 0.5.
    EXPECT_NEAR(camera.viewMatrix(3, 0) - start(3, 0), 0.5f, 1e-5f);

    state->submitWorkload();
    // The workload must carry the camera as it stood at submission, with both its enabled state
    // and the view reached by the drag.
    const Prism::FreeCamera& carried = submitted().cameraOverride;
    EXPECT_TRUE(carried.enabled);
    EXPECT_EQ(carried.viewMatrix(3, 0), camera.viewMatrix(3, 0));
}

} // namespace workload_submission_test
