// The sprite microcodes: object texture loads, background rectangles cut
// into strips (their loads wrapping at the image's edges) or drawn whole when
// the image is known, and the commands they handle differently from F3D.
#include <gtest/gtest.h>

#include "dl_fixture.h"

namespace s2dex_commands_test {

using test::Ucode;

constexpr Ucode s2dex_ucode{"S2DEX 1.07", 0x40000};
constexpr Ucode s2dex2_ucode{"S2DEX2.fifo 2.04", 0x42000};
constexpr uint32_t record_address = 0x22000;
constexpr uint32_t image_address = 0x100000;

using Command = std::pair<uint32_t, uint32_t>;

struct BackgroundRecord {
    uint16_t imageX = 0, imageW = 320 * 4;
    int16_t frameX = 0;
    uint16_t frameW = 320 * 4, imageY = 0, imageH = 240 * 4;
    int16_t frameY = 0;
    uint16_t frameH = 240 * 4;
    uint8_t imageFmt = 0, imageSiz = 2;
    uint16_t imageFlip = 0;
    uint16_t scaleW = 1024, scaleH = 1024; // tmemW and tmemH for BG_COPY
    int32_t imageYorig = 0;
    uint32_t imagePtr = image_address;
};

class S2dexCommands : public test::DisplayListFixture {
protected:
    void SetUp() override {
        DisplayListFixture::SetUp();
        startColorImage();
        enhancementConfig.s2dexFramebufferFastPath = false;
        userConfig.developerMode = true;
        rdp().setScissor(0, 0, 0, 320 * 4, 240 * 4);
    }
    void use(const Ucode& u) {
        use_microcode(u.version, u.text, u.text + 0x1000);
        install_recorder();
    }
    void run_commands(const std::vector<Command>& commands, uint32_t end = 0xDF000000) {
        recorded.clear();
        auto l = list(0x10000);
        for (const auto& [w0, w1] : commands) l.put(w0, w1);
        l.put(uint32_t(test::record_opcode) << 24, 0xAB);
        l.put(end, 0);
        run(0x10000);
    }
    void write_background(const BackgroundRecord& r) {
        const uint32_t a = 0x80000000u + record_address;
        write_u16(a + 0, r.imageX);
        write_u16(a + 2, r.imageW);
        write_u16(a + 4, uint16_t(r.frameX));
        write_u16(a + 6, r.frameW);
        write_u16(a + 8, r.imageY);
        write_u16(a + 10, r.imageH);
        write_u16(a + 12, uint16_t(r.frameY));
        write_u16(a + 14, r.frameH);
        write_u32(a + 16, r.imagePtr);
        write_u8(a + 22, r.imageFmt);
        write_u8(a + 23, r.imageSiz);
        write_u16(a + 26, r.imageFlip);
        write_u16(a + 28, r.scaleW);
        write_u16(a + 30, r.scaleH);
        write_u32(a + 32, uint32_t(r.imageYorig));
    }
    size_t rectangles() { return drawData().triPositionFloats.size() / 24; }
    // One background command after an emptied draw record.
    void draw_background(uint32_t command, const BackgroundRecord& r, std::vector<Command> before = {}) {
        write_background(r);
        drawData().triPositionFloats.clear();
        drawData().loadOperations.clear();
        workloads.workload.debuggerWarnings.clear();
        before.push_back({command, record_address});
        run_commands(before);
    }
    size_t warnings() { return workloads.workload.debuggerWarnings.size(); }
};

TEST_F(S2dexCommands, CopiedBackgroundDrawsOneStripPerWholeTmemHeight) {
    use(s2dex2_ucode);
    struct Case {
        const char* name;
        uint16_t tmemH;
        uint8_t fmt, siz;
        size_t strips, warnings;
    };
    const Case cases[] = {
        {"240 lines in 16-line strips", 64, 0, 2, 15, 0},
        {"colour-indexed halves the strip", 64, 2, 1, 30, 0},
        {"a part strip at the bottom is not drawn", 68, 0, 2, 14, 0},
        {"tmemH 0", 0, 0, 2, 0, 1},
        {"tmemH under one line", 2, 0, 2, 0, 1},
        {"tmemH 1 colour-indexed", 1, 2, 1, 0, 1},
        {"image size 4", 64, 0, 4, 0, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        BackgroundRecord r;
        r.imageFmt = c.fmt;
        r.imageSiz = c.siz;
        r.scaleH = c.tmemH;
        write_background(r);
        drawData().triPositionFloats.clear();
        workloads.workload.debuggerWarnings.clear();
        run_commands({{0x0A000000, record_address}});
        EXPECT_EQ(rectangles(), c.strips);
        EXPECT_EQ(warnings(), c.warnings);
        EXPECT_EQ(recorded, std::vector<uint32_t>{0xAB});
    }
}

TEST_F(S2dexCommands, ScaledBackgroundClipsAndNeverDividesByZero) {
    use(s2dex_ucode);
    struct Case {
        const char* name;
        BackgroundRecord record;
        bool draws;
        size_t warnings;
    };
    BackgroundRecord plain;
    BackgroundRecord leftOfScissor;
    leftOfScissor.frameX = -2000;
    leftOfScissor.frameW = 400;
    BackgroundRecord zeroScales;
    zeroScales.scaleW = 0;
    zeroScales.scaleH = 0;
    BackgroundRecord emptyImage;
    emptyImage.imageW = 0;
    BackgroundRecord badSize;
    badSize.imageSiz = 7;
    BackgroundRecord farOrigin; // the 32-bit line arithmetic wraps
    farOrigin.imageYorig = INT32_MIN + 5;
    farOrigin.scaleH = 1;
    BackgroundRecord wide; // one image line is wider than texture memory
    wide.imageW = 65535;
    wide.frameW = 65535;
    const Case cases[] = {
        {"one to one", plain, true, 0},        {"left of the scissor", leftOfScissor, false, 0},
        {"scales of 0 read as 1", zeroScales, true, 0}, {"an empty image", emptyImage, false, 1},
        {"image size 7", badSize, false, 1},   {"a line wider than texture memory", wide, false, 1},
        {"a far original line", farOrigin, true, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        write_background(c.record);
        drawData().triPositionFloats.clear();
        workloads.workload.debuggerWarnings.clear();
        run_commands({{0x01000000, record_address}}, 0xB8000000);
        EXPECT_EQ(rectangles() > 0, c.draws);
        EXPECT_EQ(warnings(), c.warnings);
        EXPECT_EQ(recorded, std::vector<uint32_t>{0xAB});
    }

    // 240 lines of a 16-bit, 320-texel image: 81 words a line, so six
    // lines per load and 40 strips.
    write_background(plain);
    drawData().triPositionFloats.clear();
    run_commands({{0x01000000, record_address}}, 0xB8000000);
    EXPECT_EQ(rectangles(), 40u);
}

TEST_F(S2dexCommands, ObjectLoadsSkipTexturesAlreadyInTmem) {
    use(s2dex2_ucode);
    const uint32_t a = 0x80000000u + record_address;
    write_u32(a + 0, 0x00000034); // a tile load
    write_u32(a + 4, image_address);
    write_u16(a + 10, 63); // tsize
    write_u16(a + 12, 4);  // tline
    write_u16(a + 14, 4);  // sid: status word 1
    write_u32(a + 16, 0x00000001); // flag
    write_u32(a + 20, 0x0000000F); // mask
    write_u32(a + 24, 0xFFFFFFFF); // past the record

    const size_t loads = drawData().loadOperations.size();
    run_commands({{0x05000017, record_address}});
    EXPECT_EQ(drawData().loadOperations.size(), loads + 1);
    EXPECT_EQ(rsp().objectStatus[1], 1u);
    EXPECT_EQ(rsp().objectLoadMarker, 0x81);
    EXPECT_EQ(rsp().objectBuffer[20 ^ 3], 0x00); // the mask's top byte came from the record...
    EXPECT_EQ(rsp().objectBuffer[24], 0x00);     // ...and 0x17 + 1 bytes only

    // The same texture again: the status word says it is loaded.
    run_commands({{0x05000017, record_address}});
    EXPECT_EQ(drawData().loadOperations.size(), loads + 1);

    // A status word past the four is no table entry: nothing is loaded.
    write_u16(a + 14, 16);
    run_commands({{0x05000017, record_address}});
    EXPECT_EQ(drawData().loadOperations.size(), loads + 1);
}

TEST_F(S2dexCommands, ObjectLoadsChooseTheirLoadByType) {
    use(s2dex2_ucode);
    const uint32_t a = 0x80000000u + record_address;
    write_u32(a + 4, image_address);
    write_u16(a + 10, 63); // tsize
    write_u16(a + 12, 4);  // tline
    write_u16(a + 14, 4);  // sid: status word 1
    write_u32(a + 16, 0x00000001);
    write_u32(a + 20, 0x0000000F);
    struct Case {
        uint32_t type;
        bool loads;
        uint32_t kind;
        uint16_t lrs, lrt;
    };
    // v = 63 << 14 | 4: bits 12-23 are 0xFC, bits 0-11 are 4.
    const Case cases[] = {{0x33, true, Prism::LoadOperation::Block, 0xFC, 4},
                          {0x30, true, Prism::LoadOperation::TLUT, 0xFC, 0},
                          {0x31, false, 0, 0, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.type);
        write_u32(a + 0, c.type);
        rsp().objectStatus[1] = 0;
        drawData().loadOperations.clear();
        run_commands({{0x05000017, record_address}});
        ASSERT_EQ(drawData().loadOperations.size(), c.loads ? 1u : 0u);
        EXPECT_EQ(rsp().objectStatus[1], 1u);
        if (!c.loads) continue;
        const Prism::LoadOperation& load = drawData().loadOperations[0];
        EXPECT_EQ(load.type, c.kind);
        EXPECT_EQ(load.tileIndex, 7);
        EXPECT_EQ(load.lrs, c.lrs);
        EXPECT_EQ(load.lrt, c.lrt);
    }
}

TEST_F(S2dexCommands, HalfZeroRectangleAndMoveWordDifferences) {
    use(s2dex2_ucode);
    // Without its follower, G_RDPHALF_0 consumes nothing.
    run_commands({{0xE4000000, 0}});
    EXPECT_EQ(recorded, std::vector<uint32_t>{0xAB});
    EXPECT_EQ(rectangles(), 0u);
    // With it, a texture rectangle of three commands.
    run_commands({{0xE4000000 | (64u << 12) | 64u, 0}, {0xE1000000, 0}, {0xF1000000, 0x04000400}});
    EXPECT_EQ(recorded, std::vector<uint32_t>{0xAB});
    EXPECT_EQ(rectangles(), 1u);

    // Fog is not set by either family's move word; segments still are.
    struct Case {
        Ucode ucode;
        Command fog, segment;
        uint32_t end;
    };
    const Case cases[] = {
        {s2dex_ucode, {0xBC000008, 0x01000200}, {0xBC001406, 0x00300000}, 0xB8000000},
        {s2dex2_ucode, {0xDB080000, 0x01000200}, {0xDB060014, 0x00300000}, 0xDF000000},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.ucode.version);
        use(c.ucode);
        rsp().fog = {};
        rsp().segments[5] = 0;
        run_commands({c.fog, c.segment}, c.end);
        EXPECT_EQ(rsp().fog.mul, 0.0f);
        EXPECT_EQ(rsp().segments[5], 0x00300000u);
    }
}

constexpr uint32_t bg_scaled = 0x09000000, bg_copy = 0x0A000000, obj_render_mode = 0x0B000000;
constexpr uint32_t line_bytes = 640; // a 320-texel, 16-bit image line

TEST_F(S2dexCommands, ScaledBackgroundLoadsPerFormatAndFilter) {
    use(s2dex2_ucode);
    struct Case {
        const char* name;
        uint8_t fmt, siz;
        uint32_t renderMode, filter;
        bool fixBilerp;
        size_t strips;
        uint16_t firstLrt; // of the first load: lines times 4, less 1 (0 for 32-bit loads)
    };
    const Case cases[] = {
        {"16-bit: 6 lines a load", 0, 2, 0, 0, true, 40, 23},
        {"32-bit: 2 lines a load", 0, 3, 0, 0, true, 120, 0},
        {"4-bit colour-indexed: 12 lines a load", 2, 0, 0, 0, true, 20, 47},
        {"bilinear objects load one line more", 0, 2, 8, 2, true, 48, 23},
        {"the flag without a bilinear filter is dropped", 0, 2, 8, 0, true, 40, 23},
        {"kept when the fix is off", 0, 2, 8, 0, false, 48, 23},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        enhancementConfig.s2dexFixBilerpMismatch = c.fixBilerp;
        rdp().otherMode.high = c.filter << 12;
        BackgroundRecord r;
        r.imageFmt = c.fmt;
        r.imageSiz = c.siz;
        draw_background(bg_scaled, r, {{obj_render_mode, c.renderMode}});
        EXPECT_EQ(rsp().objRenderMode, c.renderMode);
        EXPECT_EQ(rectangles(), c.strips);
        ASSERT_FALSE(drawData().loadOperations.empty());
        EXPECT_EQ(drawData().loadOperations[0].lrt, c.firstLrt);
    }
}

TEST_F(S2dexCommands, ScaledBackgroundStartsAtTheRecordsImageLine) {
    use(s2dex2_ucode);
    struct Case {
        const char* name;
        uint16_t imageX, imageY, imageLines, scaleH;
        uint32_t firstLoad; // offset into the image
        uint16_t firstLines;
    };
    // imageX and imageY count 32 to a texel or line; lines are loaded six at
    // a time from line 0 (imageYorig).
    const Case cases[] = {
        {"line 5", 0, 5 * 32, 240, 1024, 5 * line_bytes, 1},
        {"four texels in", 4 * 32, 0, 240, 1024, 8, 6},
        {"past the bottom wraps to the top", 0, 240 * 32 + 5 * 32, 240, 1024, 5 * line_bytes, 1},
        // 238 lines: the groups of six go on from where the last one ended.
        {"past the bottom of 238 lines", 0, 238 * 32 + 5 * 32, 238, 1024, 5 * line_bytes, 3},
        {"past the right edge goes on a line down", 320 * 32, 0, 240, 1024, line_bytes, 6},
        // An eighth of the height: the first six lines cover no screen line.
        {"lines passed over", 0, 0, 240, 8192, 6 * line_bytes, 6},
        // A 64th: from line 192, ten loads of six are passed over, the
        // eighth wrapping at the bottom.
        {"lines passed over across the bottom", 0, 192 * 32, 240, 65535, 12 * line_bytes, 6},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        BackgroundRecord r;
        r.imageX = c.imageX;
        r.imageY = c.imageY;
        r.imageH = r.frameH = uint16_t(c.imageLines * 4);
        r.scaleH = c.scaleH;
        draw_background(bg_scaled, r);
        EXPECT_GT(rectangles(), 0u);
        ASSERT_FALSE(drawData().loadOperations.empty());
        EXPECT_EQ(drawData().loadOperations[0].texture.address, image_address + c.firstLoad);
        EXPECT_EQ(drawData().loadOperations[0].lrt, c.firstLines * 4 - 1);
    }
}

TEST_F(S2dexCommands, ScaledBackgroundLoadWrapsAtTheImagesBottomAndRightEdge) {
    use(s2dex2_ucode);
    // An 8-texel, 16-bit image drawn bilinear: lines of 3 words, 169 lines a
    // load, so the one load wraps past the bottom, and the span reaches past
    // the right edge too.
    enhancementConfig.s2dexFixBilerpMismatch = true;
    rdp().otherMode.high = 2u << 12;
    struct Load {
        uint16_t tmem;
        uint32_t address, lrs, lrt;
    };
    struct Case {
        const char* name;
        uint16_t lines;
        std::vector<Load> loads;
    };
    constexpr uint32_t P = 16; // bytes a line
    const Case cases[] = {
        // Nine screen lines want ten image lines: the first line again below
        // the image, the last line in its two parts, then the nine before it.
        {"10 lines",
         10,
         {{30, image_address, 32, 1 * 4 - 1},
          {26, image_address - P, 0, 7},
          {24, image_address + 8 * P, 16, 7},
          {0, image_address, 32, 9 * 4 - 1}}},
        // Ten want eleven: below the odd line count, from the line before
        // the top so that two lines are loaded.
        {"11 lines",
         11,
         {{30, image_address - P, 32, 2 * 4 - 1},
          {32, image_address, 0, 3},
          {30, image_address + 10 * P, 16, 3},
          {0, image_address, 32, 10 * 4 - 1}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        BackgroundRecord r;
        r.imageW = r.frameW = 8 * 4;
        r.imageH = r.frameH = uint16_t(c.lines * 4);
        draw_background(bg_scaled, r, {{obj_render_mode, 8}});
        EXPECT_EQ(rectangles(), 1u);
        const auto& loads = drawData().loadOperations;
        ASSERT_EQ(loads.size(), c.loads.size());
        for (size_t i = 0; i < loads.size(); i++) {
            SCOPED_TRACE(i);
            EXPECT_EQ(loads[i].tile.tmem, c.loads[i].tmem);
            EXPECT_EQ(loads[i].texture.address, c.loads[i].address);
            EXPECT_EQ(loads[i].lrs, c.loads[i].lrs);
            EXPECT_EQ(loads[i].lrt, c.loads[i].lrt);
        }
    }

    // 241 lines of 320 texels at twice their height, five lines a load: the
    // load that reaches the bottom leaves the last line, which the last load
    // takes as the line crossing the right edge.
    rdp().setScissor(0, 0, 0, 320 * 4, 4092);
    BackgroundRecord r;
    r.imageH = 241 * 4;
    r.frameH = 482 * 4;
    r.scaleH = 512;
    draw_background(bg_scaled, r, {{obj_render_mode, 8}});
    EXPECT_EQ(rectangles(), 49u);
    ASSERT_FALSE(drawData().loadOperations.empty());
    EXPECT_EQ(drawData().loadOperations.back().texture.address, image_address + 240 * line_bytes);
}

// The two scales apart: half as wide (2048) and twice as tall (512). The
// scaled image is 160 pixels wide (iw 640), so the frame is cut to its
// width (fw = 1280 - 644); six lines a load cover twelve screen lines, so
// 20 strips, each stepping by the horizontal scale in s and the vertical
// one in t.
TEST_F(S2dexCommands, ScaledBackgroundStepsByEachOfItsScales) {
    use(s2dex2_ucode);
    BackgroundRecord r;
    r.scaleW = 2048;
    r.scaleH = 512;
    draw_background(bg_scaled, r);
    EXPECT_EQ(rectangles(), 20u);
    EXPECT_EQ(state->drawCall.rectDsdx, 2048);
    EXPECT_EQ(state->drawCall.rectDtdy, 512);
    EXPECT_EQ(state->drawCall.rect, Prism::FixedRect(0, 228 * 4, 636, 240 * 4)) << "the last strip";
}

// Colour and alpha from texel 0, so that draws carry their tile.
constexpr uint32_t decal_combine = 0xFC121824, decal_combine_w1 = 0xFF33FFFF;

TEST_F(S2dexCommands, BackgroundsKnownAsAWholeDrawAsOneRectangle) {
    use(s2dex2_ucode);
    enhancementConfig.s2dexFramebufferFastPath = true;
    BackgroundRecord copied;
    copied.scaleH = 64; // tmemH
    copied.imagePtr = 0x300000;
    BackgroundRecord scaled;
    scaled.imagePtr = 0x300000;
    BackgroundRecord framebuffer; // the colour image the frame draws into
    framebuffer.imagePtr = 0x100000;
    struct Case {
        const char* name;
        uint32_t command;
        BackgroundRecord record;
        size_t strips;
        bool byHash;
        uint16_t lrs, lrt; // of the whole image's load
    };
    // The copy's corner is its last texel; the scaled one's lies past it.
    const Case cases[] = {
        {"copied, by its hash", bg_copy, copied, 15, true, 319 * 4, 239 * 4},
        {"scaled, by its hash", bg_scaled, scaled, 40, true, 320 * 4, 240 * 4},
        {"scaled, as a framebuffer", bg_scaled, framebuffer, 1, false, 320 * 4, 240 * 4},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        test::write_counting_bytes(rdram, c.record.imagePtr, 320 * 240 * 2);
        textureCache.known.clear();
        textureCache.asked.clear();
        draw_background(c.command, c.record);
        EXPECT_EQ(rectangles(), c.strips) << "an unknown image is drawn in strips";
        if (!c.byHash) {
            EXPECT_EQ(drawData().loadOperations.back().lrs, c.lrs);
            EXPECT_EQ(drawData().loadOperations.back().lrt, c.lrt);
            continue;
        }
        ASSERT_EQ(textureCache.asked.size(), 1u);
        const uint64_t hash = textureCache.asked[0];
        textureCache.known.insert(hash);
        const size_t groups = workload().s2dGroups.size();
        const size_t tiles = drawData().drawTiles.size();
        draw_background(c.command, c.record, {{decal_combine, decal_combine_w1}});
        EXPECT_EQ(rectangles(), 1u);
        ASSERT_EQ(workload().s2dGroups.size(), groups + 1);
        EXPECT_EQ(workload().s2dGroups.back().key, hash);
        ASSERT_GT(drawData().drawTiles.size(), tiles);
        EXPECT_EQ(drawData().drawTiles[tiles].textureHash, hash);
        EXPECT_EQ(rdp().tileTextureHashes[0], 0u) << "the hash is for this rectangle only";
        ASSERT_EQ(drawData().loadOperations.size(), 1u);
        EXPECT_EQ(drawData().loadOperations[0].lrs, c.lrs);
        EXPECT_EQ(drawData().loadOperations[0].lrt, c.lrt);
    }
}

TEST_F(S2dexCommands, RecordsReachingPastConsoleMemoryAreNotRead) {
    use(s2dex2_ucode);
    const uint32_t lastBytes = ram_size - 16; // a 40-byte record would end past memory
    const Command commands[] = {{bg_scaled, lastBytes}, {bg_copy, lastBytes}, {0x05000017, lastBytes}};
    for (const Command& c : commands) {
        SCOPED_TRACE(c.first >> 24);
        drawData().triPositionFloats.clear();
        drawData().loadOperations.clear();
        run_commands({c});
        EXPECT_EQ(rectangles(), 0u);
        EXPECT_TRUE(drawData().loadOperations.empty());
        EXPECT_EQ(recorded, std::vector<uint32_t>{0xAB});
    }
}

} // namespace s2dex_commands_test
