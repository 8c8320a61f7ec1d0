// The sprite microcodes: object texture loads, background rectangles cut
// into strips, and the commands they handle differently from F3D.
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
        write_u32(a + 16, image_address);
        write_u8(a + 22, r.imageFmt);
        write_u8(a + 23, r.imageSiz);
        write_u16(a + 26, r.imageFlip);
        write_u16(a + 28, r.scaleW);
        write_u16(a + 30, r.scaleH);
        write_u32(a + 32, uint32_t(r.imageYorig));
    }
    size_t rectangles() { return drawData().triPositionFloats.size() / 24; }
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

    // 240 lines of a 16-bit, 320-texel image: 82 words a line, so six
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

} // namespace s2dex_commands_test
