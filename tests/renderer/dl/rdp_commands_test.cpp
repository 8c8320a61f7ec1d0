// The RDP commands in their display-list form, and raw RDP triangles.
#include <gtest/gtest.h>

#include <cstring>

#include "dl_fixture.h"

namespace rdp_commands_test {

using RdpCommands = test::DisplayListFixture;

using test::G_ENDDL;

TEST_F(RdpCommands, FieldsReachTheRdpAsTheCommandsCarryThem) {
    use_microcode(test::game_ucode);
    auto l = list(0x10000);
    l.put(0xFC121824, 0xFF33FFFF);            // G_SETCOMBINE
    l.put(0xFD10013F, 0x00180000);            // G_SETTIMG RGBA16, width 320
    l.put(0xEA000ABC, 0x11223344);            // G_SETKEYGB
    l.put(0xFA001F80, 0x10203040);            // G_SETPRIMCOLOR, minimum level 31, fraction 0x80
    l.put(0xF5100400, 0x07000000);            // G_SETTILE tile 7, line 2
    // G_SETTILE and G_SETTILESIZE of tile 5 with every field its own value,
    // the s and t halves apart.
    l.put(0xF5480BA3, 0x0595AE3D);
    l.put(0xF201402C, 0x050FC13C);
    l.put(G_ENDDL, 0);
    run(0x10000);
    EXPECT_EQ(rdp().combineStack.top(), 0xFF33FFFFFC121824ull);
    EXPECT_EQ(rdp().textureImage.width, 320);
    EXPECT_EQ(rdp().textureImage.address, 0x00180000u);
    EXPECT_EQ(rdp().tiles[7].line, 2);
    Prism::TileDescriptor five;
    five.fmt = 2, five.siz = 1, five.line = 5, five.tmem = 0x1A3, five.palette = 9;
    five.cmt = 1, five.maskt = 6, five.shiftt = 11, five.cms = 2, five.masks = 3, five.shifts = 13;
    five.uls = 0x014, five.ult = 0x02C, five.lrs = 0x0FC, five.lrt = 0x13C;
    EXPECT_EQ(rdp().tiles[5], five);
    EXPECT_FLOAT_EQ(rdp().primColorStack.top().color.x, 0x10 / 255.0f);
    EXPECT_FLOAT_EQ(rdp().primColorStack.top().lod.y, 31 / 32.0f);
}

TEST_F(RdpCommands, ATextureRectangleTakesThreeCommands) {
    use_microcode(test::game_ucode);
    install_recorder();
    startColorImage();
    auto l = list(0x10000);
    game::dl::texture_rectangle(l, 0, 8, 8, 72, 72, 32, 64, 1 << 10, 1 << 10);
    l.put(uint32_t(test::record_opcode) << 24, 1);
    l.put(G_ENDDL, 0);
    run(0x10000);
    EXPECT_EQ(state->rdpHalf1, 0u); // the operands were not run as commands
    EXPECT_EQ(state->rdpHalf2, 0u);
    EXPECT_EQ(recorded, std::vector<uint32_t>{1});
    EXPECT_EQ(state->drawCall.rect, Prism::FixedRect(8, 8, 72, 72));
    EXPECT_EQ(state->drawCall.rectDsdx, 1 << 10);

    // Operands past the end of console memory end the list.
    recorded.clear();
    const uint32_t last = ram_size - 16;
    auto tail = list(last);
    tail.put(0xE4000000, 0);
    tail.put(0xE1000000, 0);
    testing::internal::CaptureStderr();
    run(last);
    testing::internal::GetCapturedStderr();
    EXPECT_TRUE(recorded.empty());
}

TEST_F(RdpCommands, AFullSyncClosesThePairAndRaisesTheDpInterrupt) {
    use_microcode(test::game_ucode);
    startColorImage();
    interpreter().extendedOpcode = 0x64;
    auto l = list(0x10000);
    l.put(game::dl::fill_rect(0, 0, 40, 40));
    l.put(0xE9000000, 0);
    l.put(G_ENDDL, 0);
    run(0x10000);
    EXPECT_EQ(interrupts.miRegister, 0x20u);
    EXPECT_EQ(interrupts.callbacks, 1);
    EXPECT_EQ(workload().fbPairs[0].flushReason, 5u);
    EXPECT_EQ(workload().fbPairs[0].drawCallCount, 1u);
    EXPECT_EQ(interpreter().extendedOpcode, 0);
}

TEST_F(RdpCommands, RawCommandsDecodeTheirFields) {
    startColorImage();
    // K2 is 0x1CD: its upper four bits in w0, its lower five at the top of w1.
    const uint32_t w[] = {
        0x2B000000, (0xABCu << 16) | (0x12u << 8) | 0x34u,                                  // G_SETKEYR
        0x2C000000 | (0x101u << 13) | (0x0ABu << 4) | 0xEu, (0x0Du << 27) | (0x123u << 18) | (0x045u << 9) | 0x1F0u,
        0x2F000000 | 0x000BCDEFu, 0x12345678,                                                // G_RDPSETOTHERMODE
        0x3D000000 | (2u << 21) | (1u << 19) | 63u, 0x00123456,                              // G_SETTIMG IA8, 64 wide
        0x3E000000, 0x00280000,                                                              // G_SETZIMG
        0x3F000000 | (2u << 19) | 159u, 0x00300000,                                          // G_SETCIMG RGBA16, 160 wide
        0x24000000 | (72u << 12) | 40u, (1u << 24) | (8u << 12) | 4u, (32u << 16) | 64u, (1024u << 16) | 512u,
    };
    std::memcpy(rdram + 0x10000, w, sizeof w);
    interpreter().runRDP(0x10000, rdram + 0x10000, rdram + 0x10000 + sizeof w);
    EXPECT_FLOAT_EQ(rdp().keyCenter.x, 0x12 / 255.0f);
    EXPECT_FLOAT_EQ(rdp().keyScale.x, 0x34 / 255.0f);
    EXPECT_EQ(rdp().convertK, (std::array<int32_t, 6>{0x101, 0x0AB, 0x1CD, 0x123, 0x045, 0x1F0}));
    EXPECT_EQ(rdp().otherMode.high, 0x000BCDEFu);
    EXPECT_EQ(rdp().otherMode.low, 0x12345678u);
    EXPECT_EQ(rdp().textureImage.address, 0x00123456u);
    EXPECT_EQ(rdp().textureImage.fmt, 2);
    EXPECT_EQ(rdp().textureImage.siz, 1);
    EXPECT_EQ(rdp().textureImage.width, 64);
    EXPECT_EQ(rdp().depthAddress, 0x00280000u);
    EXPECT_EQ(rdp().colorImage.address, 0x00300000u);
    EXPECT_EQ(rdp().colorImage.width, 160);
    // The raw texture rectangle's operands are its own third and fourth words.
    EXPECT_EQ(state->drawCall.rect, Prism::FixedRect(8, 4, 72, 40));
    EXPECT_EQ(state->drawCall.textureTile, 1);
    EXPECT_EQ(state->drawCall.rectDsdx, 1024);
    EXPECT_EQ(state->drawCall.rectDtdy, 512);
}

TEST_F(RdpCommands, ARawTriangleWithPerspectiveDividesByW) {
    startColorImage();
    rdp().setOtherMode(1u << 19, 0);
    std::vector<uint32_t> w(40, 0);
    w[0] = (0x0Au << 24) | (10 << 2); // command 0x0A: texture block only
    w[1] = (uint32_t(20 << 2) << 16);
    w[2] = 30u << 16;
    w[4] = 5u << 16;
    w[8] = (64u << 16) | 32u; // s 64, t 32
    w[9] = 0x2000u << 16;     // w a quarter of 0x8000
    std::memcpy(rdram + 0x10000, w.data(), w.size() * 4);
    interpreter().runRDP(0x10000, rdram + 0x10000, rdram + 0x10000 + 128);
    const Prism::DrawData& d = drawData();
    ASSERT_EQ(d.triTexcoordFloats.size(), 6u);
    EXPECT_FLOAT_EQ(d.triTexcoordFloats[0], 64.0f / 0x2000 * 1024.0f);
    EXPECT_FLOAT_EQ(d.triTexcoordFloats[1], 32.0f / 0x2000 * 1024.0f);
    EXPECT_FLOAT_EQ(d.triPositionFloats[3], 65536000.0f / 0x2000);
}

// One raw shaded, textured, depth-tested triangle: 22 words of 64 bits.
TEST_F(RdpCommands, ARawTriangleBecomesOneScreenSpaceTriangle) {
    startColorImage();
    std::vector<uint32_t> w(44, 0);
    w[0] = (0x0Fu << 24) | (2u << 16) | (10 << 2);     // command 0x0F, tile 2, yl 10
    w[1] = (uint32_t(20 << 2) << 16) | (0 << 2);        // ym 20, yh 0
    w[2] = 30u << 16;                                    // xl 30
    w[4] = 5u << 16;                                     // xh 5
    w[5] = 1u << 16;                                     // dxh/dy 1
    w[8] = (255u << 16) | 128u;                          // shade: r 255, g 128
    w[8 + 16] = 64u << 16;                               // texture: s 64
    w[8 + 16 + 1] = 1u << 16;                            // w 1
    w[8 + 32] = 0x40000000;                              // depth 0.5
    std::memcpy(rdram + 0x10000, w.data(), w.size() * 4);
    interpreter().runRDP(0x10000, rdram + 0x10000, rdram + 0x10000 + 176);
    const Prism::DrawData& d = drawData();
    ASSERT_EQ(d.triPositionFloats.size(), 12u);
    EXPECT_FLOAT_EQ(d.triPositionFloats[0], 5.0f);  // vertex 0 at (xh, yh)
    EXPECT_FLOAT_EQ(d.triPositionFloats[4], 15.0f); // vertex 1: xh + 10 x 1
    EXPECT_FLOAT_EQ(d.triPositionFloats[5], 10.0f);
    EXPECT_FLOAT_EQ(d.triPositionFloats[8], 30.0f); // vertex 2 at (xl, ym)
    EXPECT_FLOAT_EQ(d.triPositionFloats[2], 0.5f);
    EXPECT_FLOAT_EQ(d.triColorFloats[0], 1.0f);
    EXPECT_FLOAT_EQ(d.triColorFloats[1], 128 / 255.0f);
    EXPECT_FLOAT_EQ(d.triTexcoordFloats[0], 2.0f); // S10.5: 64 is two texels
    EXPECT_EQ(state->drawCall.textureTile, 2);
}

// Each attribute is sampled at the three vertices along the major edge from
// the scanline at or above the top (y0 = floor(yh)), the middle vertex also
// across from the edge: A + d A_e, and A + d A_e + g A_x there. The top lies
// inside a scanline, and every base, edge and horizontal gradient differs,
// with integer and fraction halves in their own words.
TEST_F(RdpCommands, ARawTriangleSamplesEachAttributeAlongItsEdges) {
    startColorImage();
    rdp().setOtherMode(0, 0); // one cycle, no perspective
    std::vector<uint32_t> w(44, 0);
    w[0] = (0x0Fu << 24) | (5u << 19) | (6u << 16) | 122u; // levels 5, tile 6, yl 30.5
    w[1] = (83u << 16) | 9u;                               // ym 20.75, yh 2.25: y0 = 2
    w[2] = 0x00288000;                                     // xl 40.5
    w[4] = 0x000A4000;                                     // xh 10.25
    w[5] = 0x00008000;                                     // dxh/dy 0.5
    uint32_t* shade = &w[8];
    shade[0] = 100u << 16;        // r 100.5 (its fraction below)
    shade[1] = 3u;                // a 3, no gradients
    shade[2] = 2u << 16;          // dr/dx 2
    shade[4] = 0x8000u << 16;     // r's fraction
    shade[8] = 0xFFFEu << 16;     // dr/de -1.25: integer half ...
    shade[12] = 0xC000u << 16;    // ... and fraction half
    uint32_t* texture = &w[24];
    texture[0] = (64u << 16) | 32u; // s 64, t 32
    texture[2] = 4u << 16;          // ds/dx 4
    texture[8] = 1u;                // dt/de 1
    texture[12] = 0x8000u << 16;    // ds/de 0.5
    uint32_t* depth = &w[40];
    depth[0] = 0x20000000; // z 0.25
    depth[1] = 0x01000000; // dz/dx 2^-7
    depth[2] = 0x00800000; // dz/de 2^-8
    std::memcpy(rdram + 0x10000, w.data(), w.size() * 4);
    interpreter().runRDP(0x10000, rdram + 0x10000, rdram + 0x10000 + 176);

    // d = (0.25, 28.5, 18.75); g = 40.5 - (10.25 + 18.75 x 0.5) = 20.875.
    const Prism::DrawData& d = drawData();
    ASSERT_EQ(d.triPositionFloats.size(), 12u);
    const float positions[12] = {10.375f, 2.25f,  0.2509765625f, 1.0f, 24.5f, 30.5f,
                                 0.361328125f, 1.0f, 40.5f, 20.75f, 0.486328125f, 1.0f};
    const float s[3] = {64.125f, 78.25f, 156.875f}, t[3] = {32.25f, 60.5f, 50.75f};
    const float r[3] = {100.1875f, 64.875f, 118.8125f};
    constexpr float per255 = 1.0f / 255.0f; // colours are times 1/255
    for (int v = 0; v < 3; v++) {
        SCOPED_TRACE(v);
        for (int k = 0; k < 4; k++) EXPECT_EQ(d.triPositionFloats[4 * v + k], positions[4 * v + k]) << k;
        EXPECT_EQ(d.triTexcoordFloats[2 * v], s[v] / 32.0f);
        EXPECT_EQ(d.triTexcoordFloats[2 * v + 1], t[v] / 32.0f);
        EXPECT_EQ(d.triColorFloats[4 * v], r[v] * per255);
        EXPECT_EQ(d.triColorFloats[4 * v + 2], 0.0f);
        EXPECT_EQ(d.triColorFloats[4 * v + 3], 3.0f * per255); // 3 / 255 rounds otherwise
    }
    EXPECT_EQ(state->drawCall.textureTile, 6);
    EXPECT_EQ(state->drawCall.textureLevels, 5 + 1);
}

} // namespace rdp_commands_test
