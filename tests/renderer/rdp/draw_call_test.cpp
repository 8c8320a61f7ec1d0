// Draw-call building: flushes, the attributes copied into the next call,
// its tiles, texel use of the combiner, and S2D groups.
#include <gtest/gtest.h>

#include "support/combiner_words.h"
#include "support/renderer_kit.h"

namespace draw_call_test {

using Cycle = test::CombinerCycle;
using test::combineWord;

// Values of the cycle-type field in the other mode's high word, two bits at bit 20. They are
// tested alone or ORed with further high-word bits, as the LOD row of the tile count test does.
constexpr uint32_t OneCycle = 0, TwoCycle = 0x00100000, CopyMode = 0x00200000, FillMode = 0x00300000;
// Selector values for combiner inputs. 1 and 2 pick the texels in the colour a slot and in the
// alpha d slot, while 8 is the alpha of TEXEL0 and has that meaning in the colour c slot, so it
// can't be moved to another input.
constexpr uint32_t Texel0 = 1, Texel1 = 2, Texel0Alpha = 8;

// The tests write RDP and RSP state through setters or straight into its fields, run an update or
// a draw, and then read one of two places: state->drawCall is the call still being built, while
// pair() holds the calls that have already been flushed.
class DrawCallBuilding : public test::StateFixture {
protected:
    // Two raw triangles at pixel (x, x).
    void drawTriangle(float x = 1.0f) {
        // The triangle is 4 pixels wide and high with w = 1, so the positions need no perspective
        // division. Moving x makes a second triangle distinct without touching any draw attribute.
        const Prism::float4 positions[3] = {{x, x, 0, 1}, {x + 4, x, 0, 1}, {x, x + 4, 0, 1}};
        // Zero texture coordinates and colours are enough, because these tests look at the call's
        // bookkeeping and not at pixels.
        const Prism::float2 texcoords[3] = {};
        const Prism::float4 colors[3] = {};
        rdp().drawTriangles(1, positions, texcoords, colors, 0, 0);
    }
    // Reads the newest projection only, and needs at least one to exist: with a count of 0 the
    // index would wrap. Tests that flush by drawing a rectangle look at projectionCount - 2
    // instead, since the rectangle has opened a projection of its own.
    const Prism::DrawCall& flushedCall(uint32_t index) { return pair().projections[pair().projectionCount - 1].drawCalls[index]; }
    void setTextureTile(uint8_t index, uint8_t cms, uint8_t masks, uint16_t uls, uint16_t lrs) {
        // A 16-bit RGBA descriptor of 8 words a row at texture memory address 0. The T axis gets
        // neither wrap bits nor a mask, so only S varies with the arguments.
        rdp().setTile(index, 0, 2, 8, 0, 0, 0, cms, 0, masks, 0, 0);
        // Tile corners are in quarter texels and inclusive: 60 is texel 15, so the tile is 16 rows
        // high.
        rdp().setTileSize(index, uls, 0, lrs, 60);
    }
};

TEST(DrawCallCombiner, TexelUseByCycleType) {
    // A default Cycle selects no texel in any slot. Each of the others changes exactly one slot,
    // so a row's result can be traced to that one input.
    Cycle none, usesTexel1, firstOnly, alphaOfTexel0, alphaD1;
    usesTexel1.a = Texel1;
    firstOnly.a = Texel0;
    alphaOfTexel0.c = Texel0Alpha;
    alphaD1.ad = Texel1;
    struct Row {
        const char* name;
        uint32_t cycleType;
        uint64_t combine;
        bool distinguish;
        bool texel0, texel1;
    };
    // One cycle evaluates the second cycle's inputs only, and there TEXEL1 counts as texel 0
    // unless the caller asks to distinguish them. With two cycles, the second sees the texels
    // swapped: TEXEL0 alpha in it reports texel 1, while the first cycle's selectors are taken as
    // they stand. Copy mode uses texel 0 with an empty combiner, and fill mode uses none with a
    // full one.
    const Row rows[] = {
        {"copy", CopyMode, combineWord(none, none), false, true, false},
        {"fill", FillMode, combineWord(usesTexel1, usesTexel1), false, false, false},
        {"one cycle, TEXEL1 in the second cycle", OneCycle, combineWord(none, usesTexel1), false, true, false},
        {"the same, distinguished", OneCycle, combineWord(none, usesTexel1), true, false, true},
        {"one cycle reads only the second cycle", OneCycle, combineWord(firstOnly, none), false, false, false},
        {"two cycles, TEXEL0 alpha in the second", TwoCycle, combineWord(none, alphaOfTexel0), false, false, true},
        {"two cycles, TEXEL0 in the first", TwoCycle, combineWord(firstOnly, none), false, true, false},
        {"two cycles, alpha TEXEL1 in the first", TwoCycle, combineWord(alphaD1, none), false, false, true},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        // OtherMode lists the low word first, whereas setOtherMode takes the high word first. The
        // cycle type belongs in the high word.
        const Prism::OtherMode mode{0, row.cycleType};
        EXPECT_EQ(Prism::combinerUsesTexel(row.combine, mode, 0, row.distinguish), row.texel0);
        EXPECT_EQ(Prism::combinerUsesTexel(row.combine, mode, 1, row.distinguish), row.texel1);
    }
}

TEST_F(DrawCallBuilding, APrimColourChangeFlushesAndCopiesOnlyPrimColourAndLod) {
    startColorImage();
    drawTriangle();
    drawTriangle(8);
    // Both triangles share one call even though they were drawn separately: a flush needs a
    // changed attribute, not merely another draw.
    EXPECT_EQ(state->drawCall.triangleCount, 2u); // one call while nothing changes
    // A copy of all the parameters would pick this value up at the next flush. The last
    // expectation therefore wants the call's environment colour to be still zero.
    rdp().envColorStack.top() = {1, 1, 1, 1};     // changed without its attribute
    // The LOD fraction is in 256ths, so 64 gives 0.25, and the red byte 0xFF gives 1.0. Setting
    // the colour marks the attribute, but the flush comes with the next triangle.
    rdp().setPrimColor(64, 0, 0xFF000000);
    drawTriangle();
    // Only the first call is counted here. The third triangle is in state->drawCall, which isn't
    // recorded until something flushes it. The assertion also guards the index used below.
    ASSERT_EQ(pair().drawCallCount, 1u);
    EXPECT_EQ(flushedCall(0).triangleCount, 2u);
    // A flushed call keeps the changes that ended it.
    EXPECT_EQ(flushedCall(0).changedAttributes.changedBits, 1u << Prism::DrawAttributePrimColor);
    EXPECT_FLOAT_EQ(state->drawCall.rdpParams.primColor.x, 1.0f);
    EXPECT_FLOAT_EQ(state->drawCall.rdpParams.primLOD.x, 0.25f);
    EXPECT_EQ(state->drawCall.rdpParams.envColor, Prism::float4{});
}

// Each changed attribute copies its own state into the call and nothing
// else: every source holds a value of its own, and the attributes are
// marked one at a time.
TEST_F(DrawCallBuilding, EachAttributeCopiesItsOwnStateOnly) {
    using Call = Prism::DrawCall;
    startColorImage();
    Prism::RDP& r = rdp();
    // The two halves differ, so swapping them on the way into colorCombinerL (the low 32 bits) and
    // colorCombinerH would be noticed.
    r.combineStack.top() = 0x1122334455667788ull;
    r.otherMode = {0x0C0F0030, 0x00000C00};
    rsp().modifyGeometryMode(0, 0x00020005);
    // Every source must differ from what a fresh call holds. If one matched the default, its row
    // would look copied before its attribute was ever marked, and the j > i checks would fail.
    r.primColorStack.top() = {{0.1f, 0.2f, 0.3f, 0.4f}, {0.5f, 0.6f, 0.0f, 0.0f}};
    r.primDepthStack.top() = {0.7f, 0.8f, 0.0f, 0.0f};
    r.envColorStack.top() = {0.11f, 0.12f, 0.13f, 0.14f};
    r.fogColorStack.top() = {0.21f, 0.22f, 0.23f, 0.24f};
    r.fillColorStack.top() = 0xDEADBEEF;
    r.blendColorStack.top() = {0.31f, 0.32f, 0.33f, 0.34f};
    r.convertK = {1, 2, 3, 4, 5, 6};
    r.keyCenter = {0.41f, 0.42f, 0.43f, 0.0f};
    r.keyScale = {0.51f, 0.52f, 0.53f, 0.0f};
    r.scissorStack.top() = {Prism::FixedRect(4, 8, 640, 480), 2, 512, 1024};
    rsp().lightCount = 2;
    rsp().objRenderMode = 0x44;
    rsp().vertexTestMode = 1;
    rsp().vertexTestIndex = 17;
    r.extendedFlags = 0x9;
    // A new State starts with every attribute marked, and setters such as modifyGeometryMode can
    // mark more. Left in place, those marks would make the first update copy all rows at once.
    state->drawStatus.clearChanges();
    // Lights have no field in the call that could be compared. Their row watches this flag, which
    // has to start false and turn true only when the lights attribute is handled with a nonzero
    // light count.
    state->lightsActive = false;

    struct Row {
        const char* name;
        uint32_t attribute;
        // The State is passed along with the call for the lights row, whose effect shows there.
        // The lambdas capture nothing, which lets them convert to plain function pointers.
        bool (*copied)(const Call&, const Prism::State&);
    };
    const Row rows[] = {
        {"combine", Prism::DrawAttributeCombine,
         [](const Call& c, const Prism::State&) { return c.colorCombinerL == 0x55667788u && c.colorCombinerH == 0x11223344u; }},
        {"other mode", Prism::DrawAttributeOtherMode,
         [](const Call& c, const Prism::State&) { return c.otherModeL == 0x0C0F0030u && c.otherModeH == 0x00000C00u; }},
        {"geometry mode", Prism::DrawAttributeGeometryMode,
         [](const Call& c, const Prism::State&) { return c.geometryMode == 0x00020005u; }},
        {"primitive colour and LOD", Prism::DrawAttributePrimColor,
         [](const Call& c, const Prism::State&) {
             // Exact float comparison is fine here: the values are copied from the same literals,
             // not computed.
             return c.rdpParams.primColor == Prism::float4{0.1f, 0.2f, 0.3f, 0.4f} && c.rdpParams.primLOD.x == 0.5f &&
                    c.rdpParams.primLOD.y == 0.6f;
         }},
        {"primitive depth", Prism::DrawAttributePrimDepth,
         [](const Call& c, const Prism::State&) { return c.rdpParams.primDepth.x == 0.7f && c.rdpParams.primDepth.y == 0.8f; }},
        {"environment colour", Prism::DrawAttributeEnvColor,
         [](const Call& c, const Prism::State&) { return c.rdpParams.envColor == Prism::float4{0.11f, 0.12f, 0.13f, 0.14f}; }},
        {"fog colour", Prism::DrawAttributeFogColor,
         [](const Call& c, const Prism::State&) { return c.rdpParams.fogColor == Prism::float4{0.21f, 0.22f, 0.23f, 0.24f}; }},
        {"fill colour", Prism::DrawAttributeFillColor,
         [](const Call& c, const Prism::State&) { return c.fillColor == 0xDEADBEEFu; }},
        {"blend colour", Prism::DrawAttributeBlendColor,
         [](const Call& c, const Prism::State&) { return c.rdpParams.blendColor == Prism::float4{0.31f, 0.32f, 0.33f, 0.34f}; }},
        {"convert", Prism::DrawAttributeConvert,
         [](const Call& c, const Prism::State&) { return c.rdpParams.convertK[0] == 1 && c.rdpParams.convertK[5] == 6; }},
        {"chroma key", Prism::DrawAttributeChromaKey,
         [](const Call& c, const Prism::State&) {
             return c.rdpParams.keyCenter.x == 0.41f && c.rdpParams.keyCenter.z == 0.43f && c.rdpParams.keyScale.x == 0.51f &&
                    c.rdpParams.keyScale.z == 0.53f;
         }},
        {"scissor", Prism::DrawAttributeScissor,
         [](const Call& c, const Prism::State&) {
             return c.scissor.ulx == 4 && c.scissor.lry == 480 && c.scissorMode == 2 && c.scissorOrigins[0] == 512 &&
                    c.scissorOrigins[1] == 1024;
         }},
        {"lights", Prism::DrawAttributeLights, [](const Call&, const Prism::State& s) { return s.lightsActive; }},
        {"object render mode", Prism::DrawAttributeObjRenderMode,
         [](const Call& c, const Prism::State&) { return c.objRenderMode == 0x44u; }},
        {"vertex test", Prism::DrawAttributeVertexTest,
         [](const Call& c, const Prism::State&) { return c.vertexTestMode == 1 && c.vertexTestIndex == 17u; }},
        {"extended flags", Prism::DrawAttributeExtendedFlags,
         [](const Call& c, const Prism::State&) { return c.extendedFlags == 0x9u; }},
    };
    // The copies add up, because the call is never reset between rounds. After round i, rows 0 to
    // i must read as copied and the later ones must not. After i = 2, for example, combine, other
    // mode and geometry mode hold while the remaining rows are still false.
    for (size_t i = 0; i < std::size(rows); i++) {
        state->setDrawAttributeChanged(rows[i].attribute);
        state->updateDrawCallAttributes();
        // The update has to consume the mark. A bit left over would carry into the next round,
        // which relies on exactly one attribute being marked.
        EXPECT_EQ(state->drawStatus.changedBits, 0u);
        for (size_t j = 0; j < std::size(rows); j++) {
            EXPECT_EQ(rows[j].copied(state->drawCall, *state), j <= i) << rows[j].name << " after " << rows[i].name;
        }
    }
}

TEST_F(DrawCallBuilding, AFlushCapturesTheRspsCullMaskConstantAndNearClipping) {
    startColorImage();
    // These three fields are written directly and no attribute is marked for them. They reach the
    // call because the flush itself reads them from the RSP, so they must still hold their values
    // when the flush happens.
    rsp().cullBothMask = 0x600;
    rsp().drawCallConstant = 0x4;
    rsp().noNearClipping = 1;
    drawTriangle();
    rdp().fillRect(0, 0, 8, 8); // another projection: the triangles are flushed
    // The rectangle's projection is the last one, so the triangles' projection is the one before
    // it.
    const Prism::DrawCall& flushed = pair().projections[pair().projectionCount - 2].drawCalls[0];
    EXPECT_EQ(flushed.cullBothMask, 0x600u);
    EXPECT_EQ(flushed.drawCallConstant, 0x4u);
    EXPECT_EQ(flushed.noNearClipping, 1);
}

// Texture memory holds 4096 bytes, 2048 for 32-bit RGBA or a palette.
TEST(DrawCallTiles, ExceedingTextureMemoryAtItsLimits) {
    struct Row {
        const char* name;
        uint8_t fmt, siz;
        uint16_t line;
        uint16_t width, height;
        // A nonzero value means that a palette is in use, which halves the limit to 2048 bytes
        // whatever the texel size.
        int32_t tlut;
        bool exceeds;
    };
    const Row rows[] = {
        // line 8: 64 bytes a row; 63 rows and (width << siz) / 2 bytes more.
        {"16-bit at 4096 bytes", 0, 2, 8, 32, 64, 0, false},
        {"16-bit at 4098 bytes", 0, 2, 8, 33, 64, 0, true},
        {"32-bit RGBA at 2048 bytes", 0, 3, 4, 16, 64, 0, false},
        {"32-bit RGBA at 2052 bytes", 0, 3, 4, 18, 64, 0, true},
        {"32-bit RGBA counts two bytes a texel", 0, 3, 4, 1000, 1, 0, false},
        {"32-bit intensity: the 4096 limit", 4, 3, 4, 18, 64, 0, false},
        {"16-bit with a palette at 2052 bytes", 0, 2, 4, 2, 65, 0x8000, true},
        {"16-bit without one at 2052 bytes", 0, 2, 4, 2, 65, 0, false},
        {"4-bit at 4096 bytes: half a byte a texel", 2, 0, 8, 128, 64, 0, false},
        {"4-bit at 4097 bytes", 2, 0, 8, 130, 64, 0, true},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        Prism::DrawCallTile t;
        // Format, size and line are all the check needs from the descriptor. The dimensions are
        // passed separately, so the tile's own corners can stay at their defaults.
        t.tile.fmt = row.fmt, t.tile.siz = row.siz, t.tile.line = row.line;
        EXPECT_EQ(Prism::tileExceedsTMEM(t, row.width, row.height, row.tlut), row.exceeds);
    }
}

TEST_F(DrawCallBuilding, TileCountFollowsTheCombinerAndTheLodBit) {
    startColorImage();
    // Every descriptor is filled in, because the ranges below start at tile 6 and don't all stay
    // near it.
    for (uint8_t i = 0; i < 8; i++) setTextureTile(i, 0, 0, 0, 60);
    Cycle texel0, texel1;
    texel0.a = Texel0;
    texel1.a = Texel1;
    struct Row {
        uint32_t high;
        uint64_t combine;
        uint8_t levels;
        uint32_t tiles;
    };
    // The count is the highest texel in use plus one: TEXEL1 in the first of two cycles needs 2
    // tiles although texel 0 is unused. In one-cycle mode the same selector stands for texel 0 and
    // needs 1. With the LOD bit set, the level count decides instead, even if the combiner names
    // no texel.
    const Row rows[] = {
        {OneCycle, combineWord(Cycle(), Cycle()), 1, 0},
        {OneCycle, combineWord(Cycle(), texel1), 1, 1},
        {TwoCycle, combineWord(texel1, Cycle()), 1, 2},
        {TwoCycle | 0x10000, combineWord(Cycle(), Cycle()), 5, 5},
        // After tiles, none: the empty range starts after them.
        {OneCycle, combineWord(Cycle(), Cycle()), 1, 0},
    };
    for (const Row& row : rows) {
        rdp().setOtherMode(row.high, 0);
        rdp().setCombine(row.combine);
        state->setDrawAttributeChanged(Prism::DrawAttributeTexture);
        state->drawCall.textureLevels = row.levels;
        // Five levels from tile 6 run past descriptor 7. The count must still be 5 and not shrink
        // to the two descriptors left.
        state->drawCall.textureTile = 6;
        // Each update appends its tiles to the shared arrays and leaves the earlier ones in place,
        // so the expectations are relative to the size before it.
        const size_t before = drawData().rdpTiles.size();
        state->updateDrawCallAttributes();
        EXPECT_EQ(state->drawCall.tileCount, row.tiles);
        EXPECT_EQ(drawData().rdpTiles.size(), before + row.tiles);
        EXPECT_EQ(drawData().drawTiles.size(), before + row.tiles);
        // This holds for rows without tiles too: their range is empty but still begins at the end
        // of the array, not at 0 or at the previous call's tiles.
        EXPECT_EQ(state->drawCall.tileIndex, before);
    }
}

TEST_F(DrawCallBuilding, SampleSizesAndNativeSamplers) {
    startColorImage();
    rdp().setOtherMode(OneCycle, 0);
    Cycle texel0;
    texel0.a = Texel0;
    // The texel goes into the second cycle's inputs, the only ones that one-cycle mode reads.
    rdp().setCombine(combineWord(Cycle(), texel0));
    struct Row {
        const char* name;
        uint8_t cms, masks;
        uint16_t uls, lrs;
        uint16_t sampleWidth;
        uint32_t sampler;
    };
    // Sampler 0 means that no native sampler fits. A mask of 5 repeats every 32 texels, so
    // clamping over 40 needs both repeat and clamp on one axis and gives 0; over exactly 32 the
    // repeat never shows and a plain clamp will do. Without a mask the axis clamps whatever its
    // mode bits say. A lower corner left of the upper one still yields a width of 1. The "- 2" is
    // the T axis, which wraps here: its code is two below the one for clamped T.
    const Row rows[] = {
        {"clamped, lrs below uls by less than a texel", 2, 4, 8, 6, 1, 0},
        {"clamped, lrs far below uls", 2, 0, 400, 6, 1, 9 - 2},
        {"mask 5 and clamp over 40 texels", 2, 5, 0, 39 << 2, 32, 0},
        {"mask 5 and clamp over 32 texels", 2, 5, 0, 31 << 2, 32, 9 - 2},
        {"wrap with mask 5", 0, 5, 0, 39 << 2, 32, 3 - 2},
        {"no mask clamps", 0, 0, 0, 39 << 2, 40, 9 - 2},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        // T has mask 5 and, below, 32 rows, so its height and wrap code are the same in every row
        // and only S can change the result.
        rdp().setTile(0, 0, 2, 8, 0, 0, 0, row.cms, 5, row.masks, 0, 0);
        rdp().setTileSize(0, row.uls, 0, row.lrs, 31 << 2);
        // No attribute is marked by hand here, so from the second row on the tile setters have to
        // do it. Otherwise the previous row's tile would be read again.
        state->updateDrawCallAttributes();
        ASSERT_EQ(state->drawCall.tileCount, 1u);
        const Prism::DrawCallTile& tile = drawData().drawTiles[state->drawCall.tileIndex];
        EXPECT_EQ(tile.sampleWidth, row.sampleWidth);
        EXPECT_EQ(tile.sampleHeight, 32);
        EXPECT_EQ(drawData().rdpTiles[state->drawCall.tileIndex].nativeSampler, row.sampler);
    }
}

TEST(DrawCallNativeSampler, CodesByWrapMode) {
    // Rows are the S mode and columns the T mode, and mode 3 behaves like mode 2. The code is 3 *
    // min(s, 2) + min(t, 2) + 1: s = 1 with t = 3 gives 3 + 2 + 1 = 6.
    const uint32_t expected[4][4] = {{1, 2, 3, 3}, {4, 5, 6, 6}, {7, 8, 9, 9}, {7, 8, 9, 9}};
    for (uint8_t s = 0; s < 4; s++) {
        for (uint8_t t = 0; t < 4; t++) {
            Prism::TileDescriptor tile;
            tile.cms = s, tile.cmt = t, tile.masks = 4, tile.maskt = 4;
            // 16 texels, the same as a mask of 4 repeats over, so mask and clamp never conflict
            // and each combination has a native code.
            tile.lrs = tile.lrt = 15 << 2;
            EXPECT_EQ(Prism::nativeSamplerCode(tile), expected[s][t]) << int(s) << "/" << int(t);
        }
    }
    Prism::TileDescriptor noMasks; // both axes clamp
    EXPECT_EQ(Prism::nativeSamplerCode(noMasks), 9u);
}

TEST_F(DrawCallBuilding, InvalidDescriptorsAndTheTextureOffCase) {
    startColorImage();
    Cycle texel0;
    texel0.a = Texel0;
    rdp().setCombine(combineWord(Cycle(), texel0));
    // Without a stride the rows can't be told apart in texture memory, so the tile is still
    // recorded but marked as not valid.
    rdp().setTile(0, 0, 2, 0, 0, 0, 0, 0, 0, 0, 0, 0); // line 0
    state->updateDrawCallAttributes();
    EXPECT_EQ(drawData().drawTiles[state->drawCall.tileIndex].valid, 0);

    rdp().setTile(0, 0, 2, 8, 0, 0, 0, 0, 4, 4, 0, 0);
    rdp().setTileSize(0, 4, 8, 60, 60);
    // With texturing off the combiner still asks for a texel, so a tile is still built. It shrinks
    // to its upper-left texel: the lower corner moves to (4, 8) and both axes clamp, which makes
    // every coordinate land on that one texel.
    state->drawCall.textureOn = 0;
    state->updateDrawCallAttributes();
    const Prism::RDPTile& tile = drawData().rdpTiles[state->drawCall.tileIndex];
    EXPECT_EQ(tile.lrs, 4.0f);
    EXPECT_EQ(tile.lrt, 8.0f);
    EXPECT_EQ(tile.cms, 2);
    EXPECT_EQ(tile.cmt, 2);
    // The stride is in bytes, 8 words of 8 bytes, and the mask is stored as the size it repeats
    // over, 1 << 4 = 16, not as the exponent.
    EXPECT_EQ(tile.stride, 64);
    EXPECT_EQ(tile.masks, 16);
}

TEST_F(DrawCallBuilding, Rgba32TilesLookUpTheirTextureMemoryInTheLowerHalf) {
    startColorImage();
    Cycle texel0;
    texel0.a = Texel0;
    rdp().setCombine(combineWord(Cycle(), texel0));
    // A range left in texture memory by a tile copy, in 64-bit words. Its key describes 4 by 2
    // texels of 32 bits, the same size as the tile set up below.
    Prism::TMEMRange lower;
    lower.tmemStart = 44;
    lower.tmemEnd = 60;
    lower.key.siz = 3;
    lower.key.right = 4;
    lower.key.bottom = 2;
    lower.key.lineWidth = 8;
    lower.tileCopyId = 7;
    Prism::TMEMRange upper = lower;
    upper.tmemStart += 256;
    upper.tmemEnd += 256;
    state->framebufferManager.tmemRanges = {lower, upper};
    // Texture memory has 512 words, and 32-bit RGBA spreads each texel over both halves of 256.
    // Address 300 therefore corresponds to 300 - 256 = 44 in the lower half, where the first range
    // starts.
    rdp().setTile(0, 0, 3, 2, 300, 0, 0, 0, 0, 0, 0, 0);
    rdp().setTileSize(0, 0, 0, 3 << 2, 1 << 2);
    state->updateDrawCallAttributes();
    const Prism::DrawCallTile& tile = drawData().drawTiles[state->drawCall.tileIndex];
    EXPECT_EQ(tile.servedByTileCopy, 1);
    // For a tile served by a copy, the hash field carries the copy's id instead of a texture hash,
    // so servedByTileCopy has to be checked before the field is used.
    EXPECT_EQ(tile.textureHash, 7u);
    EXPECT_EQ(tile.tileCopyWidth, 4);
    // Without masks both axes would clamp and give code 9, but a copied tile gets no native
    // sampler.
    EXPECT_EQ(drawData().rdpTiles[state->drawCall.tileIndex].nativeSampler, 0u);

    // The ranges are still registered, yet with GPU copies turned off they must be ignored and the
    // tile falls back to the hash set for it.
    emulatorConfig.framebufferCopyWithGPU = false;
    rdp().setTileTextureHash(0, 0x1234);
    state->updateDrawCallAttributes();
    EXPECT_EQ(drawData().drawTiles[state->drawCall.tileIndex].servedByTileCopy, 0);
    EXPECT_EQ(drawData().drawTiles[state->drawCall.tileIndex].textureHash, 0x1234u);
}

TEST_F(DrawCallBuilding, LoadOperationsGoToTheNextUpdate) {
    startColorImage();
    rdp().setTextureImage(0, 2, 16, 0x1000);
    rdp().setTile(0, 0, 2, 4, 0, 0, 0, 0, 0, 0, 0, 0);
    rdp().loadTile(0, 0, 0, 15 << 2, 3 << 2);
    rdp().loadBlock(0, 0, 0, 63, 0);
    // The update hands the pending loads to the call, and both kinds of load count alike.
    state->updateDrawCallAttributes();
    EXPECT_EQ(state->drawCall.loadIndex, 0u);
    EXPECT_EQ(state->drawCall.loadCount, 2u);
    drawTriangle();
    // This load comes after a draw and so belongs to the next call. The flushed call must keep its
    // 2 loads, and the new range starts right behind them, at 0 + 2.
    rdp().loadTile(0, 0, 0, 15 << 2, 3 << 2);
    drawTriangle(); // flushes the first call, then takes the third load
    EXPECT_EQ(flushedCall(0).loadCount, 2u);
    EXPECT_EQ(state->drawCall.loadIndex, 2u);
    EXPECT_EQ(state->drawCall.loadCount, 1u);
}

TEST_F(DrawCallBuilding, FlushedLightsGoToTheProjectionSkippingPointLightsOnRequest) {
    startColorImage();
    test::write_console_light(rdram, 0x3000, 255, 0, 0, 0, 127, 0);
    test::write_console_light(rdram, 0x3010, 0, 255, 0, 0, 0, 127, 1); // a point light
    test::write_console_light(rdram, 0x3020, 40, 40, 40, 0, 0, 0);     // the ambient light
    rsp().setLight(0, 0x3000);
    rsp().setLight(1, 0x3010);
    rsp().setLight(2, 0x3020);
    // The count leaves out the ambient light, which sits in the slot right after the counted ones,
    // here slot 2.
    rsp().setLightCount(2);
    state->setDrawAttributeChanged(Prism::DrawAttributeLights);
    Prism::RSPMicrocodeValues values;
    // Point lights are skipped only if the microcode supports them and the geometry mode asks for
    // them. The first pass has just the former, so both lights are kept as directional; the second
    // pass sets the mode bit and drops one.
    values.pointLighting = true;
    rsp().setMicrocodeValues(values);
    for (bool positional : {false, true}) {
        if (positional) {
            rsp().setGeometryMode(0x400000);
        }
        drawTriangle();
        rdp().fillRect(0, 0, 8, 8); // another projection: the triangles are flushed
        // Each pass adds a projection for the triangle and one for the rectangle, so counting back
        // by two finds this pass's triangle both times. The lights were marked once, before the
        // loop, and must still reach the second pass's projection.
        const Prism::Projection& triangles = pair().projections[pair().projectionCount - 2];
        EXPECT_EQ(triangles.sceneLights.directionalLights.size(), positional ? 1u : 2u);
        EXPECT_EQ(triangles.sceneLights.ambientCount, 1u);
        EXPECT_FLOAT_EQ(triangles.sceneLights.ambientSum.x, 40.0f / 255.0f);
    }
}

TEST_F(DrawCallBuilding, VertexTestModesCountTheTrianglesBetweenThem) {
    startColorImage();
    const uint8_t modes[] = {0, 1, 0, 0, 2, 0};
    for (uint8_t mode : modes) {
        rsp().vertexTestMode = mode;
        // The mode was written straight into the field, so the attribute has to be marked by hand
        // or the new mode would never reach the call.
        state->setDrawAttributeChanged(Prism::DrawAttributeVertexTest);
        drawTriangle();
        drawTriangle();
    }
    // Flushes the last triangles, so that every call has been through the counting before it is
    // read.
    rdp().fillRect(0, 0, 8, 8);
    // The six modes draw 12 triangles, or 36 indices. Only two pairs of triangles count, with
    // three indices each: 2 * 2 * 3 = 12.
    EXPECT_EQ(workload().testZIndexCount, 2u * 2u * 3u);
}

TEST_F(DrawCallBuilding, S2DGroupsRecordWhereTheirDrawCallsStart) {
    startColorImage();
    // Drawn before the group begins, so it takes index 0 and the group has to start at 1. With no
    // earlier call, a start index that was never set would pass unnoticed.
    rdp().fillRect(0, 0, 8, 8);
    state->beginS2DCommandGroup(0xABC);
    rdp().fillRect(0, 0, 8, 8);
    rdp().fillRect(0, 0, 8, 8);
    state->flushS2DCommandGroup();
    ASSERT_EQ(workload().s2dGroups.size(), 1u);
    const Prism::S2DCommandGroup& group = workload().s2dGroups[0];
    EXPECT_EQ(group.key, 0xABCu);
    EXPECT_EQ(group.drawCallCount, 2u);
    EXPECT_EQ(group.drawCallIndex, 1u);
    // Flushing also closes the group, so later calls aren't counted towards a finished key.
    EXPECT_EQ(state->s2dCommandGroup.key, 0u);

    state->beginS2DCommandGroup(0xDEF);
    state->flushS2DCommandGroup(); // nothing drawn: no record
    EXPECT_EQ(workload().s2dGroups.size(), 1u);
}

} // namespace draw_call_test
