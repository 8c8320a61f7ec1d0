// Render targets: the placement and scale rules, then on the software
// device growth, names, the manager and the framebuffer cache, drawing
// console rows, colour-depth conversions, resolves and downsampling.
#include <bit>
#include <cmath>
#include <cstring>
#include <string>
#include <functional>
#include <tuple>
#include <vector>

#include "console_pixels_reference.h"
#include "library_fixture.h"
#include "prism/framebuffers/color_packing.h"
#include "prism/framebuffers/render_target.h"
#include "prism/framebuffers/target_formats.h"
#include "prism/framebuffers/texture_pool.h"

namespace {

using namespace Prism;
using prismtest::Bytes4;
using prismtest::multisampling;
using rhi::RenderFormat;

// The expected numbers follow from one uniform scale, the smaller of the two, with the leftover
// split evenly on both sides. At 2.5 x 2.0, 320 columns take 640 of 800 target pixels, so x is
// (800 - 640) / 2 = 80.
TEST(RenderTargets, ConsoleRowsAreDrawnAtTheVerticalScaleCentredAcross) {
    const struct {
        float2 scale;
        // The input is in console pixels, while the viewport and scissor below are in target
        // pixels.
        uint32_t width, rowCount, rowStart;
        rhi::RenderViewport viewport;
        // Left, top, right, bottom, with the fractional viewport edges rounded outwards: rows from
        // 252.5 to 272.5 give 252 and 273, so half-covered pixel rows are still drawn.
        rhi::RenderRect scissor;
    } rows[] = {
        {{2.0f, 2.0f}, 320, 10, 100, {0, 200, 640, 20, 0, 1}, {0, 200, 640, 220}},
        {{2.5f, 2.0f}, 320, 10, 100, {80, 200, 640, 20, 0, 1}, {80, 200, 720, 220}},
        // A vertical scale above the horizontal one centres the rows down.
        {{2.0f, 2.5f}, 320, 10, 100, {0, 252.5f, 640, 20, 0, 1}, {0, 252, 640, 273}},
        {{1.5f, 1.5f}, 16, 4, 3, {0, 4.5f, 24, 6, 0, 1}, {0, 4, 24, 11}},
    };
    for (const auto& row : rows) {
        // Exact comparison works here because the scales and the results in the table are all
        // representable in binary floating point.
        const rhi::RenderViewport v = RenderTarget::ramRowsViewport(row.scale, row.width, row.rowCount, row.rowStart);
        EXPECT_EQ(v.x, row.viewport.x);
        EXPECT_EQ(v.y, row.viewport.y);
        EXPECT_EQ(v.width, row.viewport.width);
        EXPECT_EQ(v.height, row.viewport.height);
        EXPECT_EQ(v.minDepth, 0.0f);
        EXPECT_EQ(v.maxDepth, 1.0f);
        // The scissor is derived from the viewport alone, so the two cannot disagree about which
        // rows are drawn.
        const rhi::RenderRect s = RenderTarget::ramRowsScissor(v);
        EXPECT_EQ(s.left, row.scissor.left);
        EXPECT_EQ(s.top, row.scissor.top);
        EXPECT_EQ(s.right, row.scissor.right);
        EXPECT_EQ(s.bottom, row.scissor.bottom);
    }
}

// The scale is adjusted so that console width times scale is an even whole number from 2 to 16384.
// For 320 at 1.33 the product is 425.6, which becomes 426, and 426 / 320 is 1.33125.
TEST(RenderTargets, FixedResolutionScaleGivesEvenWidthsWithinTheLimits) {
    const struct {
        // The last three rows of the table hit the limits: 1 x 0.4 is raised to a width of 2,
        // while 10000 x 2 and 3 x 100000 are cut to 16384.
        uint32_t consoleWidth;
        float sx, expected;
    } rows[] = {
        {320, 2.0f, 2.0f},  {320, 1.33f, 1.33125f}, {320, 2.6666667f, 2.66875f}, {1, 0.4f, 2.0f},
        {10000, 2.0f, 1.6384f}, {3, 100000.0f, 5461.3335f},
    };
    for (const auto& row : rows) {
        float2 scale{row.sx, 3.0f};
        // The scale is passed by reference and changed in place as well as returned, so a caller
        // that needs the requested value must keep its own copy.
        const float2 result = RenderTarget::computeFixedResolutionScale(row.consoleWidth, scale);
        EXPECT_FLOAT_EQ(result.x, row.expected) << row.consoleWidth << " x " << row.sx;
        EXPECT_EQ(result, scale) << "written back";
        // The correction concerns the width only, and the vertical scale must come through
        // untouched.
        EXPECT_EQ(scale.y, 3.0f);
    }
    // A sweep checks the rule itself instead of chosen results. It reaches both limits: 1 x 0.01
    // falls below 2, and 9999 x 60 lies far above 16384.
    for (uint32_t width : {1u, 2u, 3u, 255u, 320u, 641u, 9999u}) {
        for (float sx : {0.01f, 0.5f, 1.0f, 1.37f, 2.5f, 3.99f, 60.0f}) {
            float2 scale{sx, 1.0f};
            RenderTarget::computeFixedResolutionScale(width, scale);
            // The scale is a rounded quotient, so multiplying it back may miss the whole number by
            // a tiny amount. Rounding recovers the intended width before its parity is tested.
            const long target = std::lroundf(float(width) * scale.x);
            EXPECT_EQ(target % 2, 0) << width << " x " << sx;
            EXPECT_GE(target, 2);
            EXPECT_LE(target, 16384);
        }
    }
    // No console width: nothing to divide by, the scale stays.
    float2 scale{1.7f, 2.0f};
    // The returned value equals the scale passed in, so a zero width neither divides by zero nor
    // applies the minimum width of 2.
    EXPECT_EQ(RenderTarget::computeFixedResolutionScale(0, scale), (float2{1.7f, 2.0f}));
}

// Sizes are console size times scale, cut to whole pixels and limited to 16384. For example, 320 x
// 2.6666667 is 853.33 and gives 853, and 320 x 100 is 32000 and gives 16384.
TEST(RenderTargets, ScaledTileRegionsAndTheirMisalignment) {
    const struct {
        float2 scale;
        ScaledTileRegion expected;
    } rows[] = {
        {{2.6666667f, 2.0f}, {853, 480, 0}}, {{4.0f, 3.0f}, {1280, 720, 2}}, {{3.5f, 3.0f}, {1120, 720, 1}},
        {{1.0f, 1.0f}, {320, 240, 0}},       {{100.0f, 0.1f}, {16384, 24, 0}},
    };
    for (const auto& row : rows) {
        // Unlike the fixed resolution scale, this region may have an odd width, as the 853 in the
        // first row shows. The scale is not adjusted to fit it.
        const ScaledTileRegion region = RenderTarget::computeScaledTileRegion(320, 240, row.scale);
        EXPECT_EQ(region.width, row.expected.width) << row.scale.x;
        EXPECT_EQ(region.height, row.expected.height) << row.scale.x;
        EXPECT_EQ(region.misalignment, row.expected.misalignment) << row.scale.x;
    }
}

// The fixture owns the objects a test makes on the device. The helpers record work through the
// worker, and the readers bring textures back as tightly packed rows that the tests index with y *
// width + x.
class RenderTargetsTest : public prismtest::LibraryGpuTest {
protected:
    // The framebuffer cache goes first because its entries are built from the targets' textures.
    // The manager, the targets and the pool follow, and the extra library goes last.
    void releaseTestObjects() override {
        cache.reset();
        manager.reset();
        targets.clear();
        pool.reset();
        other.reset();
    }

    RenderTarget& target(uint32_t address, uint32_t type, uint32_t samples = 1, bool highPrecision = false) {
        // Each target has its own heap allocation, so references handed out earlier stay valid
        // when the vector grows. Clearing the vector ends them all.
        targets.push_back(std::make_unique<RenderTarget>(address, type, multisampling(samples), highPrecision));
        return *targets.back();
    }

    // The execution object lives for the length of this call, so everything `record` puts on the
    // command list forms one submission. Textures must not be read back or replaced from outside
    // until it returns.
    void run(const std::function<void()>& record) {
        QueueWorkerExecution execution(worker.get());
        record();
    }

    // A pool entry holding `texels` (4 bytes each) for a console image of
    // width x height, with the pixels `changed` says marked.
    PoolTexture* poolEntry(uint32_t kind, uint32_t width, uint32_t height, const std::vector<uint32_t>& texels,
                           const std::function<bool(uint32_t, uint32_t)>& changed) {
        // Made on first use, and again after a test has reset it between rounds of a loop.
        if (!pool) pool = std::make_unique<TexturePool>();
        // The entry may be larger than the size asked for, so the arrays below take their stride
        // and size from the entry and not from the console image.
        PoolTexture* entry = pool->acquire(worker.get(), kind, width, height, false);
        std::vector<uint32_t> full(entry->width * entry->height, 0);
        // Padding beyond the console image keeps mark 0, so it counts as unchanged and must never
        // show up in a target.
        std::vector<uint8_t> marks(entry->width * entry->height, 0);
        for (uint32_t y = 0; y < height; y++) {
            for (uint32_t x = 0; x < width; x++) {
                // The source is packed at `width` while the destination steps by the entry's
                // width. Using one stride for both would shear the image whenever the entry is
                // wider.
                full[y * entry->width + x] = texels[y * width + x];
                marks[y * entry->width + x] = changed(x, y) ? 1 : 0;
            }
        }
        upload(entry->texture.get(), full.data(), entry->width, entry->height, 4);
        // The marks are one byte per pixel, unlike the four-byte texels, and the two textures must
        // have matching layouts.
        upload(entry->booleanTexture.get(), marks.data(), entry->width, entry->height, 1);
        return entry;
    }

    // Valid for textures of four bytes per pixel only. A target with 16-bit channels would be
    // split into twice as many wrong colours.
    std::vector<Bytes4> readColors(rhi::RenderTexture* texture) {
        const std::vector<uint8_t> bytes = readTexture(texture);
        std::vector<Bytes4> colors(bytes.size() / 4);
        std::memcpy(colors.data(), bytes.data(), bytes.size());
        return colors;
    }

    // Reads depth as the raw 32-bit floats of the texture, with no conversion, so tests can
    // compare exact values and even bits.
    std::vector<float> readDepths(rhi::RenderTexture* texture) {
        const std::vector<uint8_t> bytes = readTexture(texture);
        std::vector<float> depths(bytes.size() / 4);
        std::memcpy(depths.data(), bytes.data(), bytes.size());
        return depths;
    }

    // Held by pointer so that the addresses given to the manager, the cache and the tests survive
    // further additions.
    std::vector<std::unique_ptr<RenderTarget>> targets;
    std::unique_ptr<TexturePool> pool;
    std::unique_ptr<RenderTargetManager> manager;
    std::unique_ptr<RenderFramebufferCache> cache;
    // A second library for tests that need another sample count, channel width or resolve path
    // than the fixture's own one.
    std::unique_ptr<ShaderLibrary> other;
};

// Channel 0 goes into the lowest byte, so on a little-endian machine the word lies in memory in
// the same order as the Bytes4 it came from.
uint32_t packed(const Bytes4& c) { return uint32_t(c[0]) | uint32_t(c[1]) << 8 | uint32_t(c[2]) << 16 | uint32_t(c[3]) << 24; }

// A colour per console pixel that differs in every 5-bit field.
Bytes4 consoleColor(uint32_t x, uint32_t y) {
    // Red fills bits 11 to 15, green 6 to 10, blue 1 to 5, and the coverage bit is bit 0. Pixel
    // (1, 0) gives red 8, green 14, blue 5 and coverage 1, the word 0x438B. Coverage alternates
    // like a chessboard, so both values occur side by side.
    const uint16_t w = uint16_t(((x * 7 + y * 3 + 1) & 31) << 11 | ((x * 5 + y * 11 + 9) & 31) << 6 | ((x + y * 13 + 4) & 31) << 1 | ((x + y) & 1));
    return prismtest::colorOfRGBA16(w);
}

// The identity of the texture and view shows whether a resize did anything. The revision number is
// what lets holders of an old texture notice the change.
TEST_F(RenderTargetsTest, ResizeOnlyGrowsAndRecreatesEverythingWhenItDoes) {
    RenderTarget& color = target(0x80200000, RenderTarget::Color);
    EXPECT_TRUE(color.isEmpty());
    EXPECT_FALSE(color.resize(worker.get(), 0, 0)) << "an empty request changes nothing";
    EXPECT_TRUE(color.resize(worker.get(), 640, 480));
    // The clear creates the framebuffer, so there is one to see kept by the smaller requests and
    // dropped by the growth.
    run([&] { color.clearColorTarget(worker.get()); });
    // The descriptor sets are made by hand because no pass here needs them. They stand in the
    // target only to show whether a resize discards them.
    color.resolveDescriptorSet = std::make_unique<RenderTargetTextureDescriptorSet>(device.get());
    color.ramWriteDescriptorSet = std::make_unique<FramebufferStorageDescriptorSetD>(device.get());
    const rhi::RenderTexture* texture = color.texture.get();
    const rhi::RenderTextureView* view = color.textureView.get();
    const uint64_t revision = color.textureRevision;

    // Neither request exceeds the current size in any dimension, so the target must return false
    // and keep every object built on the texture.
    EXPECT_FALSE(color.resize(worker.get(), 320, 480));
    EXPECT_FALSE(color.resize(worker.get(), 640, 100));
    EXPECT_EQ(color.texture.get(), texture);
    EXPECT_EQ(color.textureView.get(), view);
    EXPECT_NE(color.framebuffer, nullptr);
    EXPECT_NE(color.resolveDescriptorSet, nullptr);
    EXPECT_EQ(color.textureRevision, revision);

    // One side is smaller and the other larger. Each side keeps its maximum, so 640 x 480 with 320
    // x 720 becomes 640 x 720, and the existing width is not lost.
    EXPECT_TRUE(color.resize(worker.get(), 320, 720));
    EXPECT_EQ(color.width, 640u);
    EXPECT_EQ(color.height, 720u);
    EXPECT_EQ(color.texture->getDesc().width, 640u);
    EXPECT_EQ(color.texture->getDesc().height, 720u);
    EXPECT_EQ(color.textureRevision, revision + 1);
    // The framebuffer and both descriptor sets refer to the replaced texture, so keeping them past
    // this point would leave them pointing at a destroyed one.
    EXPECT_EQ(color.framebuffer, nullptr);
    EXPECT_EQ(color.resolveDescriptorSet, nullptr);
    EXPECT_EQ(color.ramWriteDescriptorSet, nullptr);

    // Depth targets grow as depth targets.
    RenderTarget& depth = target(0, RenderTarget::Depth);
    EXPECT_TRUE(depth.resize(worker.get(), 64, 32));
    // The format is chosen from the target's type, so the same call that made a colour texture
    // above makes a 32-bit float depth texture here.
    EXPECT_EQ(depth.format, RenderFormat::D32_FLOAT);
    EXPECT_EQ(depth.texture->getDesc().format, RenderFormat::D32_FLOAT);
}

TEST_F(RenderTargetsTest, TexturesAreNamedAfterTheConsoleAddress) {
    // The address appears in decimal in the names, so it is written in decimal here too.
    RenderTarget& multisampled = target(3145728, RenderTarget::Color, 4);
    multisampled.setupColor(worker.get(), 16, 16);
    EXPECT_EQ(multisampled.texture->getName(), "Render Target Color #3145728");
    // Only a multisampled target has a separate resolved texture, and the getters must return that
    // one. For a single-sampled target further down, they return the main texture.
    ASSERT_NE(multisampled.resolvedTexture, nullptr);
    EXPECT_EQ(multisampled.resolvedTexture->getName(), "Render Target Color Resolved #3145728");
    EXPECT_EQ(multisampled.resolvedTexture->getDesc().multisampling.sampleCount, 1u);
    EXPECT_EQ(multisampled.getResolvedTexture(), multisampled.resolvedTexture.get());
    EXPECT_EQ(multisampled.getResolvedTextureView(), multisampled.resolvedTextureView.get());

    RenderTarget& depth = target(0, RenderTarget::Depth);
    depth.setupDepth(worker.get(), 16, 16);
    EXPECT_EQ(depth.texture->getName(), "Render Target Depth #0");
    // The dummy texture is checked only after the depth clear has been recorded.
    run([&] { depth.clearDepthTarget(worker.get()); });
    EXPECT_EQ(depth.dummyTexture->getName(), "Render Target Dummy");

    // Single-sampled: no resolved texture, and nothing to resolve.
    RenderTarget& single = target(0x1000, RenderTarget::Color);
    single.setupColor(worker.get(), 16, 16);
    // A multiplier above 1 gives the downsample pass something to make.
    single.downsampleMultiplier = 2;
    EXPECT_EQ(single.resolvedTexture, nullptr);
    EXPECT_EQ(single.getResolvedTexture(), single.texture.get());
    EXPECT_EQ(single.getResolvedTextureView(), single.textureView.get());
    run([&] {
        single.clearColorTarget(worker.get());
        single.resolveTarget(worker.get(), library.get());
        single.downsampleTarget(worker.get(), library.get());
    });
    // Resolving a single-sampled target does no work and leaves the flag set, whereas a real
    // resolve clears it.
    EXPECT_TRUE(single.dirty);
    EXPECT_EQ(single.downsampledTexture->getName(), "Render Target Downsampled");
}

// An override only shadows the manager's own target for the same key. The owned target stays
// stored and is found again once the override is gone.
TEST_F(RenderTargetsTest, ManagerFindsOverridesFirstAndKeepsItsOwnTargets) {
    manager = std::make_unique<RenderTargetManager>();
    const RenderTargetKey key{0x100000, 320, 2, RenderTarget::Color};
    // Only the third field differs, so this checks that targets sharing an address, width and type
    // are still kept apart.
    const RenderTargetKey otherSiz{0x100000, 320, 3, RenderTarget::Color};
    EXPECT_FALSE(key.isNull());
    // A key counts as null when its width is zero or its type is zero, even if the other fields
    // are set.
    EXPECT_TRUE((RenderTargetKey{0x100000, 0, 2, 1}).isNull());
    EXPECT_TRUE((RenderTargetKey{0x100000, 320, 2, 0}).isNull());
    EXPECT_NE(key.hash(), otherSiz.hash());

    RenderTarget& owned = manager->get(key);
    EXPECT_EQ(&manager->get(key), &owned);
    EXPECT_NE(&manager->get(otherSiz), &owned);
    EXPECT_EQ(owned.addressForName, 0x100000u);
    EXPECT_EQ(owned.type, RenderTarget::Color);
    EXPECT_TRUE(owned.isEmpty());

    RenderTarget& substitute = target(0x100000, RenderTarget::Color);
    manager->setOverride(key, &substitute);
    EXPECT_EQ(&manager->get(key), &substitute);
    // With the second argument true, the lookup skips overrides and reaches the manager's own
    // target while the substitute is still installed.
    EXPECT_EQ(&manager->get(key, true), &owned);
    manager->removeOverride(key);
    manager->removeOverride(key); // nothing left to remove
    EXPECT_EQ(&manager->get(key), &owned);
    // Two targets are stored, one for each key. The substitute belongs to the test and was never
    // added to them.
    EXPECT_EQ(manager->targets.size(), 2u);

    // New targets take the settings of their time; old ones keep theirs.
    manager->setMultisampling(multisampling(4));
    manager->setHighPrecision(true);
    RenderTarget& later = manager->get(RenderTargetKey{0x200000, 320, 2, RenderTarget::Depth});
    EXPECT_EQ(later.multisampling.sampleCount, 4u);
    EXPECT_TRUE(later.highPrecision);
    EXPECT_EQ(later.type, RenderTarget::Depth);
    EXPECT_EQ(owned.multisampling.sampleCount, 1u);
    EXPECT_FALSE(owned.highPrecision);
}

TEST_F(RenderTargetsTest, FramebufferCacheDropsEveryEntryOfARemovedTarget) {
    cache = std::make_unique<RenderFramebufferCache>(device.get());
    RenderTarget& colorA = target(1, RenderTarget::Color);
    RenderTarget& colorB = target(2, RenderTarget::Color);
    RenderTarget& depth = target(3, RenderTarget::Depth);
    colorA.setupColor(worker.get(), 32, 32);
    colorB.setupColor(worker.get(), 32, 32);
    // A second setup at the same size still counts as new textures, which puts this target at
    // revision 2 and tells it apart from the others at revision 1.
    colorB.setupColor(worker.get(), 32, 32);
    depth.setupDepth(worker.get(), 32, 32);
    const RenderTargetKey keyA{1, 32, 2, 1}, keyB{2, 32, 2, 1}, keyDepth{3, 32, 2, 2};

    // The reference is compared again after more entries are added, so the cache must keep its
    // entries at fixed addresses when it grows.
    RenderFramebufferEntry& withDepth = cache->get({keyA, keyDepth, 0}, &colorA, &depth);
    EXPECT_NE(withDepth.framebuffer, nullptr);
    EXPECT_NE(withDepth.readOnlyDepthFramebuffer, nullptr);
    EXPECT_EQ(withDepth.colorTextureRevision, 1u);
    EXPECT_EQ(withDepth.depthTextureRevision, 1u);
    // Without a depth target there is no read-only depth framebuffer, and the depth revision stays
    // 0.
    RenderFramebufferEntry& colorOnly = cache->get({keyB, {}, 0}, &colorB, nullptr);
    EXPECT_EQ(colorOnly.readOnlyDepthFramebuffer, nullptr);
    EXPECT_EQ(colorOnly.colorTextureRevision, 2u);
    EXPECT_EQ(colorOnly.depthTextureRevision, 0u);
    RenderFramebufferEntry& depthOnly = cache->get({{}, keyDepth, 0}, nullptr, &depth);
    EXPECT_NE(depthOnly.framebuffer, nullptr);
    // The caller's extra value makes a separate entry; the same key finds the same one.
    cache->get({keyB, keyDepth, 7}, &colorB, &depth);
    EXPECT_EQ(&cache->get({keyA, keyDepth, 0}, &colorA, &depth), &withDepth);
    EXPECT_EQ(cache->entries.size(), 4u);

    // Three of the four entries use this depth target: the pair with the first colour, the
    // depth-only entry and the one with the extra value 7. Entries left behind would hold
    // framebuffers of a texture about to go.
    cache->removeTarget(&depth);
    EXPECT_EQ(cache->entries.size(), 1u);
    EXPECT_EQ(cache->entries.begin()->second.colorTarget, &colorB);
    cache->removeTarget(&colorB);
    EXPECT_TRUE(cache->entries.empty());
}

TEST_F(RenderTargetsTest, ChangedConsolePixelsAreDrawnAtTheTargetScale) {
    constexpr uint32_t consoleWidth = 16, rows = 4, rowStart = 3;
    std::vector<uint32_t> colors(consoleWidth * rows);
    for (uint32_t y = 0; y < rows; y++)
        for (uint32_t x = 0; x < consoleWidth; x++) colors[y * consoleWidth + x] = packed(consoleColor(x, y));
    // Leaves about a third of the pixels unmarked, scattered over the rows, so a draw that ignored
    // the marks would fail.
    const auto changed = [](uint32_t x, uint32_t y) { return (x + y) % 3 != 0; };
    PoolTexture* colorEntry = poolEntry(PoolTexture::Color, consoleWidth, rows, colors, changed);

    std::vector<uint32_t> depths(consoleWidth * rows);
    for (uint32_t i = 0; i < depths.size(); i++) {
        const float d = float(i) / 100.0f;
        // The float's bits are carried in the same 32-bit texels that colours use, so one upload
        // helper serves both kinds.
        std::memcpy(&depths[i], &d, 4);
    }
    PoolTexture* depthEntry = poolEntry(PoolTexture::Depth, consoleWidth, rows, depths, changed);

    RenderTarget& color = target(1, RenderTarget::Color);
    RenderTarget& depth = target(2, RenderTarget::Depth);
    color.setupColor(worker.get(), 32, 24);
    depth.setupDepth(worker.get(), 32, 24);
    color.resolutionScale = depth.resolutionScale = {2.0f, 2.0f};
    run([&] {
        color.clearColorTarget(worker.get());
        depth.clearDepthTarget(worker.get());
        // The flags are cleared between the target clears and the draws, so finding them set
        // afterwards proves that drawing console rows sets them.
        color.dirty = depth.dirty = false;
        color.copyFromRAM(worker.get(), colorEntry, consoleWidth, rows, rowStart, library.get());
        depth.copyFromRAM(worker.get(), depthEntry, consoleWidth, rows, rowStart, library.get());
    });
    EXPECT_TRUE(color.dirty && depth.dirty);

    const std::vector<Bytes4> drawn = readColors(color.texture.get());
    const std::vector<float> drawnDepths = readDepths(depth.texture.get());
    for (uint32_t y = 0; y < 24; y++) {
        for (uint32_t x = 0; x < 32; x++) {
            // At scale 2 each console pixel covers a 2 x 2 block. Target pixel (4, 8) belongs to
            // console (2, 4), which is uploaded row 1. As 2 + 1 is a multiple of 3 it is unmarked,
            // so the cleared colour must remain.
            const uint32_t cx = x / 2, cy = y / 2;
            const bool inside = cy >= rowStart && cy < rowStart + rows && changed(cx, cy - rowStart);
            const Bytes4 expected = inside ? consoleColor(cx, cy - rowStart) : Bytes4{0, 0, 0, 255};
            EXPECT_EQ(drawn[y * 32 + x], expected) << x << ", " << y;
            // The depth must arrive unchanged, so it is compared exactly. Elsewhere the cleared
            // far value 1 remains.
            const float expectedDepth = inside ? float((cy - rowStart) * consoleWidth + cx) / 100.0f : 1.0f;
            EXPECT_EQ(drawnDepths[y * 32 + x], expectedDepth) << x << ", " << y;
        }
    }
}

// Colour -> depth -> colour through 4-sample targets: a row the drawn image
// covers only in part mixes its samples, and the nearest depth wins.
TEST_F(RenderTargetsTest, ColorAndDepthConvertThroughConsoleWordsAndResolve) {
    // Both resolve paths, the shader's and the device's, must meet the same expectations, so the
    // whole scene is rebuilt for each.
    for (bool hardwareResolve : {false, true}) {
        other = makeLibrary(false, 4, hardwareResolve);
        constexpr uint32_t consoleWidth = 8, rows = 4;
        std::vector<uint32_t> colors(consoleWidth * rows);
        for (uint32_t i = 0; i < colors.size(); i++) colors[i] = packed(consoleColor(i % consoleWidth, i / consoleWidth));
        PoolTexture* entry = poolEntry(PoolTexture::Color, consoleWidth, rows, colors, [](uint32_t, uint32_t) { return true; });

        RenderTarget& source = target(1, RenderTarget::Color, 4);
        RenderTarget& depth = target(2, RenderTarget::Depth, 4);
        RenderTarget& result = target(3, RenderTarget::Color, 4);
        // 8 console columns at scale 1.5 fill the 12 columns exactly, so only rows can be partly
        // covered.
        for (RenderTarget* t : {&source, &depth, &result}) t->resize(worker.get(), 12, 12);
        // Rows 3 .. 6 at scale 1.5: pixel row 4 is half covered.
        source.resolutionScale = {1.5f, 1.5f};
        run([&] {
            source.clearColorTarget(worker.get());
            depth.clearDepthTarget(worker.get());
            source.copyFromRAM(worker.get(), entry, consoleWidth, rows, 3, other.get());
            // The two conversions read the samples written just before them, so their order
            // matters. The resolves come last, since conversion works on the multisampled textures
            // and not on resolved ones.
            depth.copyFromTarget(worker.get(), &source, 0, 0, 12, 12, other.get());
            result.copyFromTarget(worker.get(), &depth, 0, 0, 12, 12, other.get());
            source.resolveTarget(worker.get(), other.get());
            result.resolveTarget(worker.get(), other.get());
        });
        EXPECT_FALSE(source.dirty || result.dirty);

        const std::vector<Bytes4> resolvedSource = readColors(source.resolvedTexture.get());
        const std::vector<Bytes4> converted = readColors(result.resolvedTexture.get());
        // Fragments take the console pixel under their centre: column
        // (x + 0.5) / 1.5, row (y + 0.5 - 4.5) / 1.5 - row 4's centre lies
        // on the drawn rows' top edge and reads row 0.
        const Bytes4 black{0, 0, 0, 255};
        // Call this only for pixel row 4 and covered rows. Above row 4 the difference is negative,
        // and converting that to unsigned is undefined. Pixel (11, 9) gives column 11.5 / 1.5 = 7
        // and row 5 / 1.5 = 3.
        const auto drawnAt = [](uint32_t x, uint32_t y) {
            return consoleColor(uint32_t((x + 0.5f) / 1.5f), y == 4 ? 0 : uint32_t((y - 4.0f) / 1.5f));
        };
        for (uint32_t y = 0; y < 12; y++) {
            for (uint32_t x = 0; x < 12; x++) {
                SCOPED_TRACE(testing::Message() << (hardwareResolve ? "device" : "shader") << " resolve, pixel " << x << ", " << y);
                // The drawn rows end at 10.5, but the centre of pixel row 10 maps to console row
                // (10 - 4) / 1.5 = 4, past the four rows uploaded, so that row stays black.
                const bool covered = y >= 5 && y <= 9;
                const Bytes4& got = resolvedSource[y * 12 + x];
                if (y == 4) {
                    // Two of the four samples lie below the edge: the average.
                    for (int c = 0; c < 4; c++) EXPECT_NEAR(got[c], (drawnAt(x, y)[c] + black[c]) / 2.0, 1.0) << c;
                } else {
                    EXPECT_EQ(got, covered ? drawnAt(x, y) : black);
                }
                // The colour's depth word (its low two bits dropped) read
                // back as a colour; in row 4 black's depth, the nearest, wins.
                const uint16_t word = prismtest::rgba16OfColor(covered ? drawnAt(x, y) : black) & 0xFFFC;
                EXPECT_EQ(converted[y * 12 + x], prismtest::colorOfRGBA16(word));
            }
        }
        // The targets and the pool belong to this round's setup, and the next round makes its own.
        // The `entry` pointer and the target references end here.
        other.reset();
        targets.clear();
        pool.reset();
    }
}

TEST_F(RenderTargetsTest, SingleSampledConversionsGiveTheConsoleValues) {
    constexpr uint32_t width = 16, height = 4;
    std::vector<uint32_t> colors(width * height);
    for (uint32_t i = 0; i < colors.size(); i++) colors[i] = packed(consoleColor(i % width, i / width));
    PoolTexture* entry = poolEntry(PoolTexture::Color, width, height, colors, [](uint32_t, uint32_t) { return true; });
    RenderTarget& source = target(1, RenderTarget::Color);
    RenderTarget& depth = target(2, RenderTarget::Depth);
    RenderTarget& back = target(3, RenderTarget::Color);
    for (RenderTarget* t : {&source, &depth, &back}) t->resize(worker.get(), width, height);
    // No clears are needed because each of the three copies covers its whole target.
    run([&] {
        source.copyFromRAM(worker.get(), entry, width, height, 0, library.get());
        depth.copyFromTarget(worker.get(), &source, 0, 0, width, height, library.get());
        back.copyFromTarget(worker.get(), &depth, 0, 0, width, height, library.get());
    });
    const std::vector<float> depths = readDepths(depth.texture.get());
    const std::vector<Bytes4> converted = readColors(back.texture.get());
    for (uint32_t i = 0; i < width * height; i++) {
        const uint16_t word = prismtest::rgba16OfColor(consoleColor(i % width, i / width));
        // A depth word has no room for the low two bits, that is the coverage bit and the lowest
        // blue bit. The pixel with word 0x438B therefore comes back as 0x4388.
        EXPECT_EQ(prismtest::wordOfDepth(depths[i]), word & 0xFFFC) << i;
        EXPECT_EQ(converted[i], prismtest::colorOfRGBA16(word & 0xFFFC)) << i;
    }
}

// Conversions over rectangles off the origin write those rectangles and no
// other pixel: colour into depth over (3, 2) 5 x 4, then that depth back into
// colour over (2, 1) 6 x 3, which also reads depth the first left far.
TEST_F(RenderTargetsTest, ConversionsOffTheOriginWriteOnlyTheirRectangle) {
    constexpr uint32_t width = 12, height = 8;
    // Left, top, right, bottom, with right and bottom outside. The first covers columns 3 to 7 and
    // rows 2 to 5, the second columns 2 to 7 and rows 1 to 3, so they overlap only in part.
    const rhi::RenderRect toDepth{3, 2, 8, 6}, toColor{2, 1, 8, 4};
    const auto inside = [](const rhi::RenderRect& r, uint32_t x, uint32_t y) {
        return int32_t(x) >= r.left && int32_t(x) < r.right && int32_t(y) >= r.top && int32_t(y) < r.bottom;
    };
    std::vector<uint32_t> colors(width * height);
    for (uint32_t i = 0; i < colors.size(); i++) colors[i] = packed(consoleColor(i % width, i / width));
    PoolTexture* entry = poolEntry(PoolTexture::Color, width, height, colors, [](uint32_t, uint32_t) { return true; });
    RenderTarget& source = target(1, RenderTarget::Color);
    RenderTarget& depth = target(2, RenderTarget::Depth);
    RenderTarget& back = target(3, RenderTarget::Color);
    for (RenderTarget* t : {&source, &depth, &back}) t->resize(worker.get(), width, height);
    run([&] {
        // The cleared values are what shows a stray write, so both destinations need them before
        // the copies. The source is fully drawn and needs no clear.
        depth.clearDepthTarget(worker.get());
        back.clearColorTarget(worker.get());
        source.copyFromRAM(worker.get(), entry, width, height, 0, library.get());
        // The order in this list is needed, because the second conversion reads the depth that the
        // first one wrote.
        for (const auto& [into, from, r] : {std::tuple{&depth, &source, toDepth}, std::tuple{&back, &depth, toColor}}) {
            // The copy takes an origin and a size, so the edges are turned into differences here.
            into->copyFromTarget(worker.get(), from, uint32_t(r.left), uint32_t(r.top), uint32_t(r.right - r.left),
                                 uint32_t(r.bottom - r.top), library.get());
        }
    });
    const std::vector<float> depths = readDepths(depth.texture.get());
    const std::vector<Bytes4> converted = readColors(back.texture.get());
    for (uint32_t y = 0; y < height; y++) {
        for (uint32_t x = 0; x < width; x++) {
            const uint16_t word = prismtest::rgba16OfColor(consoleColor(x, y)) & 0xFFFC;
            const float d = depths[y * width + x];
            if (inside(toDepth, x, y)) EXPECT_EQ(prismtest::wordOfDepth(d), word) << x << ", " << y;
            else EXPECT_EQ(d, 1.0f) << x << ", " << y;
            // Three cases: outside the second rectangle the clear colour stays, as at (0, 0).
            // Inside both, as at (4, 3), the pixel's own word returns. Inside the second only, as
            // at (2, 1), the far depth's word is read as a colour.
            const Bytes4 expected = !inside(toColor, x, y) ? Bytes4{0, 0, 0, 255}
                                    : inside(toDepth, x, y) ? prismtest::colorOfRGBA16(word)
                                                            : prismtest::colorOfRGBA16(prismtest::wordOfDepth(1.0f));
            EXPECT_EQ(converted[y * width + x], expected) << x << ", " << y;
        }
    }
}

// A colour target's rectangle cleared to `value`, as a pair's fill clears it.
void fillColor(QueueWorker* worker, RenderTarget& target, const rhi::RenderRect& rect, const float4& value) {
    // The framebuffer may not exist yet on a fresh target, and it has to be there before it is
    // bound below.
    target.ensureColorFramebuffer(worker);
    // The texture may have been left in a reading layout by an earlier copy, so it is moved to
    // colour writing before each clear.
    worker->commandList->barriers(rhi::RenderBarrierStage::GRAPHICS,
                                  rhi::RenderTextureBarrier::Layout(target.texture.get(), rhi::RenderTextureLayout::COLOR_WRITE));
    worker->commandList->setFramebuffer(target.framebuffer.get());
    // The clear is limited to the one rectangle, and the target is not told about it. Callers
    // decide between noteFill and forgetFill, which is what the tests compare.
    worker->commandList->clearColor(0, {value.x, value.y, value.z, value.w}, &rect, 1);
}

// A colour-to-depth copy of pixels one fill cleared is a depth clear to the
// device's depth of the colour's word (the library's table): its depth must
// be the copy shader's, bit for bit, for every fill colour
// (console words at every exponent and the edge words, 32-bit colours with
// each coverage bit, and the words whose depth a reciprocal would round
// otherwise), with 8- and 16-bit channels. Each colour is filled
// into two pixel columns of one source; target A gets the shader's copy
// (the fill forgotten), target B the copy of the same pixels with the fill
// noted. A value off the target's levels, or a library without the table,
// keeps the shader's copy.
TEST_F(RenderTargetsTest, ACopyOfOneFillsColourGivesTheShadersDepthBitForBit) {
    struct Fill {
        float4 value;
        // True when every channel of the value is exactly a level the target can store, so the
        // stored colour is known without reading it back.
        bool onLevels;
    };
    std::vector<Fill> fills;
    std::vector<uint16_t> words = {0x0000, 0x0001, 0x0002, 0x0003, 0xFFFC, 0xFFFD, 0xFFFE, 0xFFFF,
                                   0x07C1, 0x0842, 0x7BDE, 0xF801, 0x003E, 0x8421, 0x5555, 0xAAAA};
    for (uint16_t e = 0; e < 8; e++) {
        // The top three bits are the exponent and the 13 below hold the rest. For each exponent
        // this takes the smallest, the largest and some between. A few words repeat earlier ones,
        // which does no harm.
        for (uint16_t m : {0x0000, 0x0004, 0x1554, 0x1FFC, 0x1FFF}) words.push_back(uint16_t(e << 13 | m));
    }
    // And the depth words whose division by 262143 a product with its
    // reciprocal would round otherwise.
    const volatile float divisor = 262143.0f, reciprocal = 1.0f / 262143.0f;
    // Steps of 4 visit each distinct depth once, since the low two bits of a word do not take part
    // in it.
    for (uint32_t w = 0; w < 0x10000; w += 4) {
        const float d = decodeN64Depth(uint16_t(w));
        // Multiplying by 262143 and rounding recovers the integer behind the depth. If that
        // integer times the reciprocal differs from the depth, the word is kept. Its bit 0 is
        // copied from bit 2 so that both coverage values turn up.
        if (d != float(uint32_t(std::lround(d * divisor))) * reciprocal) words.push_back(uint16_t(w | (w >> 2 & 1)));
    }
    for (uint16_t w : words) fills.push_back({unpackRGBA5551(w), true});
    // These lie on the levels of 8-bit channels and of 16-bit ones as well, because 65535 is 255 x
    // 257 and so c / 255 equals 257c / 65535.
    for (uint32_t c : {0x00000000u, 0xFFFFFFFFu, 0x80808004u, 0x07070703u, 0xFEFDFC07u, 0x12345678u, 0x0F1F2F3Bu})
        fills.push_back({unpackRGBA8(c), true});
    fills.push_back({{0.5f, 0.25f, 1.0f, 1.0f}, false}); // 127.5 of 255, 32767.5 of 65535
    // Fill i owns columns 2i and 2i + 1, over two rows, which makes four pixels for each fill.
    const uint32_t width = uint32_t(fills.size()) * 2, height = 2;
    for (bool highPrecision : {false, true}) {
        SCOPED_TRACE(highPrecision ? "16-bit channels" : "8-bit channels");
        other = makeLibrary(highPrecision, 1);
        RenderTarget& source = target(1, RenderTarget::Color, 1, highPrecision);
        RenderTarget& copied = target(2, RenderTarget::Depth, 1, highPrecision);
        RenderTarget& cleared = target(3, RenderTarget::Depth, 1, highPrecision);
        for (RenderTarget* t : {&source, &copied, &cleared}) t->resize(worker.get(), width, height);
        run([&] {
            copied.clearDepthTarget(worker.get());
            cleared.clearDepthTarget(worker.get());
            for (uint32_t i = 0; i < fills.size(); i++) {
                const rhi::RenderRect rect{int32_t(i * 2), 0, int32_t(i * 2 + 2), int32_t(height)};
                fillColor(worker.get(), source, rect, fills[i].value);
                // Forgetting the fill before the first copy forces the shader path. Noting it
                // again before the second allows the clear, with the same pixels in the source
                // both times.
                source.forgetFill();
                copied.copyFromTarget(worker.get(), &source, i * 2, 0, 2, height, other.get());
                source.noteFill(rect, fills[i].value);
                cleared.copyFromTarget(worker.get(), &source, i * 2, 0, 2, height, other.get());
            }
        });
        uint64_t onLevels = 0;
        // The expected number of clears comes from the table itself, so added fills need no change
        // here.
        for (const Fill& f : fills) onLevels += f.onLevels ? 1 : 0;
        EXPECT_EQ(copied.depthCopiesFilled, 0u);
        EXPECT_EQ(cleared.depthCopiesFilled, onLevels) << "the copies of fills on the target's levels";
        const std::vector<float> byShader = readDepths(copied.texture.get());
        const std::vector<float> byClear = readDepths(cleared.texture.get());
        ASSERT_EQ(byShader.size(), byClear.size());
        for (uint32_t i = 0; i < fills.size(); i++) {
            SCOPED_TRACE(testing::Message() << "fill " << i);
            uint16_t expected = 0;
            // The word is written only for values on the levels, so `expected` is used further
            // down only when this call returned true.
            EXPECT_EQ(wordOfFilledColor(fills[i].value, highPrecision, highPrecision, expected), fills[i].onLevels);
            for (uint32_t p = 0; p < 2 * height; p++) {
                // Turns 0 to 3 into the fill's four pixels: p / 2 picks the row and p % 2 the
                // column. For fill 4 and p = 3 this is row 1, column 9.
                const uint32_t index = (p / 2) * width + i * 2 + p % 2;
                uint32_t a, b;
                // The bits are compared, not the values, since float equality would accept zeros
                // of different sign.
                std::memcpy(&a, &byShader[index], 4);
                std::memcpy(&b, &byClear[index], 4);
                EXPECT_EQ(a, b) << "pixel " << p;
                if (fills[i].onLevels) {
                    EXPECT_EQ(prismtest::wordOfDepth(byShader[index]), expected & 0xFFFC) << "the word computed ahead";
                }
            }
        }
        other.reset();
        targets.clear();
    }
    other = makeLibrary(false, 1);
    // With the table emptied there is no depth to look up, so even a noted fill on the target's
    // levels has to go through the shader.
    other->consoleDepths.clear();
    RenderTarget& source = target(1, RenderTarget::Color);
    RenderTarget& copied = target(2, RenderTarget::Depth);
    for (RenderTarget* t : {&source, &copied}) t->resize(worker.get(), 2, 2);
    const rhi::RenderRect whole{0, 0, 2, 2};
    run([&] {
        copied.clearDepthTarget(worker.get());
        // The words were added to the fills first and in order, so fills[8] and words[8] are the
        // same entry, 0x07C1. Inserting fills ahead of them would break the check at the end.
        fillColor(worker.get(), source, whole, fills[8].value);
        source.noteFill(whole, fills[8].value);
        copied.copyFromTarget(worker.get(), &source, 0, 0, 2, 2, other.get());
    });
    EXPECT_EQ(copied.depthCopiesFilled, 0u) << "no table";
    EXPECT_EQ(prismtest::wordOfDepth(readDepths(copied.texture.get())[3]), words[8] & 0xFFFC);
}

// A fill is known only while it is the last write: a draw over part of it
// (console rows drawn, a clear, a copy in, a resolve into the target, new
// textures) keeps the shader's copy, which shows the drawn pixels. The
// colour source of the draw is a fill too.
TEST_F(RenderTargetsTest, AnyWriteAfterTheFillKeepsTheShadersCopy) {
    constexpr uint32_t width = 8, height = 4;
    std::vector<uint32_t> colors(width * height);
    for (uint32_t i = 0; i < colors.size(); i++) colors[i] = packed(consoleColor(i % width, i / width));
    // Only the last two columns are marked, so drawing the console rows overwrites part of the
    // fill and leaves the rest in place.
    PoolTexture* entry = poolEntry(PoolTexture::Color, width, height, colors, [](uint32_t x, uint32_t) { return x >= 6; });
    const float4 value = unpackRGBA5551(0x7BDE);
    const rhi::RenderRect whole{0, 0, int32_t(width), int32_t(height)};
    struct Write {
        // Besides labelling failures, the name selects the expectations below: "nothing" and
        // "console rows drawn" are compared as strings, so they must be changed together with
        // those checks.
        const char* name;
        std::function<void(RenderTarget&, RenderTarget&)> write; // (the filled source, a spare target)
    };
    const Write writes[] = {
        {"nothing", [](RenderTarget&, RenderTarget&) {}},
        {"console rows drawn", [&](RenderTarget& t, RenderTarget&) { t.copyFromRAM(worker.get(), entry, width, height, 0, library.get()); }},
        {"a clear", [&](RenderTarget& t, RenderTarget&) { t.clearColorTarget(worker.get()); }},
        {"a copy from depth", [&](RenderTarget& t, RenderTarget& spare) {
             // The spare is cleared first to give the copy defined depth to read. The 2 x 2 copy
             // covers a corner only, yet the fill must be forgotten for the whole target.
             spare.clearDepthTarget(worker.get());
             t.copyFromTarget(worker.get(), &spare, 0, 0, 2, 2, library.get());
         }},
        {"a resolve into it", [&](RenderTarget& t, RenderTarget&) {
             // The spare's 4-sample colour stands for the source resolved.
             RenderTarget& many = target(9, RenderTarget::Color, 4);
             many.resize(worker.get(), width, height);
             many.clearColorTarget(worker.get());
             // This takes the 4-sample library, while the other writes use the fixture's own.
             t.copyTargetTexture(worker.get(), &many, other.get());
         }},
        {"new textures", [&](RenderTarget& t, RenderTarget&) { t.setupColor(worker.get(), width, height); }},
    };
    other = makeLibrary(false, 4);
    for (const Write& w : writes) {
        SCOPED_TRACE(w.name);
        RenderTarget& source = target(1, RenderTarget::Color);
        RenderTarget& spare = target(2, RenderTarget::Depth);
        RenderTarget& copied = target(3, RenderTarget::Depth);
        for (RenderTarget* t : {&source, &spare, &copied}) t->resize(worker.get(), width, height);
        // Three submissions: new textures must not replace ones in use.
        run([&] {
            // The fill is really drawn as well as noted, so that in the untouched case the depth
            // clear and the pixels agree.
            fillColor(worker.get(), source, whole, value);
            source.noteFill(whole, value);
        });
        run([&] { w.write(source, spare); });
        run([&] { copied.copyFromTarget(worker.get(), &source, 0, 0, width, height, library.get()); });
        const bool untouched = std::string(w.name) == "nothing";
        // Counts the copies done as depth clears. Only the case without a write between fill and
        // copy may use one.
        EXPECT_EQ(copied.depthCopiesFilled, untouched ? 1u : 0u);
        // Copying from the source does not forget its fill, so in the untouched case it is still
        // known here and could serve another copy.
        EXPECT_EQ(source.filled, untouched);
        if (std::string(w.name) == "console rows drawn") {
            // Columns 6 and 7 hold the drawn words, the rest the fill's.
            const std::vector<float> depths = readDepths(copied.texture.get());
            for (uint32_t i = 0; i < width * height; i++) {
                // The fill's word 0x7BDE is expected as 0x7BDC, after its low two bits are dropped
                // like those of the drawn pixels.
                const uint16_t word = i % width >= 6 ? prismtest::rgba16OfColor(consoleColor(i % width, i / width)) : 0x7BDE;
                EXPECT_EQ(prismtest::wordOfDepth(depths[i]), word & 0xFFFC) << i;
            }
        }
        targets.clear();
    }
    other.reset();
}

// The rectangle copied must lie inside the filled one and both targets.
TEST_F(RenderTargetsTest, OnlyACopyInsideTheFilledRectangleTakesTheFillsWord) {
    RenderTarget& source = target(1, RenderTarget::Color);
    RenderTarget& depth = target(2, RenderTarget::Depth);
    source.resize(worker.get(), 16, 8);
    depth.resize(worker.get(), 12, 8);
    // Nothing is drawn in this test. Noting a fill and asking for its word is bookkeeping on the
    // CPU, so no submission is needed.
    source.noteFill({2, 1, 10, 8}, unpackRGBA5551(0xFFFF));
    uint16_t d = 0;
    // The full rectangle counts as inside itself, and the result is the colour's complete word,
    // with the low two bits still present.
    EXPECT_TRUE(depth.filledWord(source, {2, 1, 10, 8}, d));
    EXPECT_EQ(d, 0xFFFF);
    EXPECT_TRUE(depth.filledWord(source, {3, 2, 4, 3}, d));
    EXPECT_FALSE(depth.filledWord(source, {1, 1, 10, 8}, d)) << "left of the fill";
    EXPECT_FALSE(depth.filledWord(source, {2, 0, 10, 8}, d)) << "above the fill";
    EXPECT_FALSE(depth.filledWord(source, {2, 1, 11, 8}, d)) << "right of the fill";
    // Left equals right, so the rectangle has no pixels. It lies within the fill's bounds and must
    // still be refused.
    EXPECT_FALSE(depth.filledWord(source, {4, 4, 4, 6}, d)) << "empty";
    // The fill now spans the 16-wide source, but the depth target has only 12 columns, so it is
    // the destination's size that rules out a copy up to column 13.
    source.noteFill({0, 0, 16, 8}, unpackRGBA5551(0xFFFF));
    EXPECT_FALSE(depth.filledWord(source, {0, 0, 13, 8}, d)) << "past the depth target";
    EXPECT_FALSE(source.filledWord(source, {0, 0, 4, 4}, d)) << "into a colour target";
    // An empty fill also ends the one noted before it, so the earlier rectangle is no longer
    // reported.
    source.noteFill({3, 3, 3, 8}, unpackRGBA5551(0xFFFF));
    EXPECT_FALSE(source.filled) << "an empty fill notes nothing";
    RenderTarget& many = target(3, RenderTarget::Color, 4);
    many.resize(worker.get(), 16, 8);
    many.noteFill({0, 0, 16, 8}, unpackRGBA5551(0xFFFF));
    EXPECT_FALSE(depth.filledWord(many, {0, 0, 4, 4}, d)) << "a multisampled source keeps the copy";
}

TEST_F(RenderTargetsTest, ResolvingIntoAnotherTargetCopiesTheResolutionFields) {
    for (bool hardwareResolve : {false, true}) {
        other = makeLibrary(false, 4, hardwareResolve);
        std::vector<uint32_t> colors(8 * 8);
        for (uint32_t i = 0; i < colors.size(); i++) colors[i] = packed(consoleColor(i % 8, i / 8));
        PoolTexture* entry = poolEntry(PoolTexture::Color, 8, 8, colors, [](uint32_t, uint32_t) { return true; });
        RenderTarget& source = target(1, RenderTarget::Color, 4);
        RenderTarget& copy = target(2, RenderTarget::Color);
        source.resize(worker.get(), 8, 8);
        // 8 x 8 into 6 x 10 leaves 6 x 8 in common, so the last two rows of the destination must
        // keep their clear colour.
        copy.resize(worker.get(), 6, 10); // the copy covers the smaller of both sizes
        // At scale 1 each console pixel lands on one target pixel, so the copied image can be
        // compared directly with the source colours.
        source.resolutionScale = {1.0f, 1.0f};
        source.downsampleMultiplier = 3;
        source.horizontalMisalignment = 2;
        source.misalignmentComplement = 1;
        run([&] {
            copy.clearColorTarget(worker.get());
            source.copyFromRAM(worker.get(), entry, 8, 8, 0, other.get());
            // Changed after the draw and before the copy. The new scale must reach the destination
            // as a field without moving any of the pixels already drawn.
            source.resolutionScale = {2.5f, 2.0f};
            copy.copyTargetTexture(worker.get(), &source, other.get());
        });
        EXPECT_EQ(copy.resolutionScale, (float2{2.5f, 2.0f}));
        EXPECT_EQ(copy.downsampleMultiplier, 3u);
        EXPECT_EQ(copy.horizontalMisalignment, 2u);
        EXPECT_EQ(copy.misalignmentComplement, 1u);
        const std::vector<Bytes4> copied = readColors(copy.texture.get());
        for (uint32_t y = 0; y < 10; y++) {
            // Only six columns are read, as the destination is narrower than the source; source
            // columns 6 and 7 are dropped.
            for (uint32_t x = 0; x < 6; x++)
                EXPECT_EQ(copied[y * 6 + x], y < 8 ? consoleColor(x, y) : (Bytes4{0, 0, 0, 255})) << x << ", " << y;
        }
        other.reset();
        targets.clear();
        pool.reset();
    }
}

TEST_F(RenderTargetsTest, DownsamplingAveragesBlocksShiftedByTheMisalignment) {
    // 12 x 6 at factor 3 with the block grid shifted one pixel right: each
    // output pixel averages columns 3x+1 .. 3x+3 (clamped) of rows 3y .. 3y+2.
    constexpr uint32_t width = 12, height = 6;
    std::vector<uint32_t> colors(width * height);
    // With i up to 71 every channel fits in a byte: i * 3 reaches 213 and i % 12 * 20 reaches 220.
    // The blue channel depends on the column alone and so shows a wrong horizontal shift clearly.
    for (uint32_t i = 0; i < colors.size(); i++) colors[i] = packed({uint8_t(i * 3), uint8_t(255 - i), uint8_t(i % 12 * 20), 255});
    PoolTexture* entry = poolEntry(PoolTexture::Color, width, height, colors, [](uint32_t, uint32_t) { return true; });
    RenderTarget& t = target(1, RenderTarget::Color);
    t.resize(worker.get(), width, height);
    t.downsampleMultiplier = 3;
    t.misalignmentComplement = 1;
    run([&] {
        t.copyFromRAM(worker.get(), entry, width, height, 0, library.get());
        t.downsampleTarget(worker.get(), library.get());
    });
    // The size is the target's divided by the factor: 12 / 3 = 4 and 6 / 3 = 2.
    ASSERT_EQ(t.downsampledTexture->getDesc().width, 4u);
    ASSERT_EQ(t.downsampledTexture->getDesc().height, 2u);
    const std::vector<Bytes4> out = readColors(t.downsampledTexture.get());
    for (uint32_t y = 0; y < 2; y++) {
        for (uint32_t x = 0; x < 4; x++) {
            for (int c = 0; c < 4; c++) {
                double sum = 0;
                for (uint32_t j = 0; j < 3; j++)
                    for (uint32_t i = 0; i < 3; i++) {
                        // Output column 3 would read columns 10, 11 and 12. The last is clamped to
                        // 11, so that column counts twice, and the divisor stays 9.
                        const uint32_t sx = std::min(x * 3 + i + 1, width - 1), sy = y * 3 + j;
                        sum += (colors[sy * width + sx] >> (8 * c)) & 255;
                    }
                // Rounding an average to a whole level costs at most 0.5, and the remaining 0.01
                // leaves room for floating-point error in the shader.
                EXPECT_NEAR(out[y * 4 + x][c], sum / 9.0, 0.51) << x << ", " << y << " channel " << c;
            }
        }
    }
}

TEST_F(RenderTargetsTest, DownsampledTextureFollowsTheMultiplier) {
    RenderTarget& t = target(1, RenderTarget::Color);
    t.resize(worker.get(), 1280, 720);
    t.downsampleMultiplier = 3;
    run([&] {
        t.clearColorTarget(worker.get());
        t.downsampleTarget(worker.get(), library.get());
    });
    const rhi::RenderTexture* third = t.downsampledTexture.get();
    // 1280 / 3 is 426.67 and is cut to 426, so the columns that do not fill a whole block get no
    // output pixel.
    EXPECT_EQ(third->getDesc().width, 426u);
    EXPECT_EQ(third->getDesc().height, 240u);
    EXPECT_EQ(t.downsampledTextureMultiplier, 3u);
    // The 54 x 30 groups reach every pixel, the last column and row too.
    for (const Bytes4& pixel : readColors(t.downsampledTexture.get())) ASSERT_EQ(pixel, (Bytes4{0, 0, 0, 255}));

    // A second pass with the same multiplier must reuse the texture, as the unchanged pointer
    // shows. Making a new one each time would invalidate whatever refers to it.
    run([&] { t.downsampleTarget(worker.get(), library.get()); });
    EXPECT_EQ(t.downsampledTexture.get(), third) << "kept while the multiplier stays";
    t.downsampleMultiplier = 2;
    // The recorded multiplier no longer matches, so the texture is replaced by one of 1280 / 2 by
    // 720 / 2. From here `third` points to a texture that is gone and must not be read.
    run([&] { t.downsampleTarget(worker.get(), library.get()); });
    EXPECT_EQ(t.downsampledTexture->getDesc().width, 640u);
    EXPECT_EQ(t.downsampledTexture->getDesc().height, 360u);
    EXPECT_EQ(t.downsampledTextureMultiplier, 2u);
}

} // namespace
