// The F3DEX2 command set and the game's own microcode built on it, command
// by command over synthetic lists.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>

#include "dl_fixture.h"

namespace f3dex2_commands_test {

namespace dl = game::dl;

using test::G_ENDDL;

// Feeds hand-assembled display lists to the interpreter and checks the RSP, RDP and draw data they
// leave behind. Each test selects a microcode with use_microcode before it runs anything, because
// that choice decides how an opcode is read, then hands word pairs to run_commands. That helper
// puts them at 0x10000 and runs them, so a second call overwrites the first list. RSP state and
// draw data outlive a run, and several tests depend on it by loading in one call and checking
// after another. Tests whose cases must not affect each other call rsp().reset() in the loop.
class F3dex2Commands : public test::DisplayListFixture {
protected:
    void SetUp() override {
        DisplayListFixture::SetUp();
        startColorImage();
        write_geometry();
    }
    // Runs the commands, then G_ENDDL.
    void run_commands(std::initializer_list<std::pair<uint32_t, uint32_t>> commands) {
        auto l = list(0x10000);
        for (const auto& [w0, w1] : commands) l.put(w0, w1);
        l.put(G_ENDDL, 0);
        run(0x10000);
    }
};

TEST_F(F3dex2Commands, VertexLoadsTakeTheirFirstSlotFromTheEndAndNeverGoNegative) {
    use_microcode(test::f3dex2_ucode);
    // The count is in bits 12-19 and twice the end slot in the low byte: 0x01002008 has count 2
    // and end 8 / 2 = 4, so the first slot is 4 - 2 = 2.
    run_commands({{0x01002008, 0x00021000}});
    EXPECT_EQ(drawData().worldIndices.size(), 2u);
    EXPECT_EQ(rsp().vertexIndices[2], 0u);
    EXPECT_EQ(rsp().vertexIndices[3], 1u);
    EXPECT_EQ(drawData().positionFloats[0], 0.0f); // the first vertex of the array went to slot 2
    EXPECT_EQ(drawData().positionFloats[3], 1.0f);

    // Five vertices ending at slot 2 would start at slot -3.
    run_commands({{0x01005004, 0x00021000}});
    // The size is still 2 from the first load, so the whole command is dropped rather than clipped
    // to the slots from 0 up.
    EXPECT_EQ(drawData().worldIndices.size(), 2u);
}

TEST_F(F3dex2Commands, MatrixPushFollowsTheXoredParameterByte) {
    use_microcode(test::f3dex2_ucode);
    struct Case {
        uint32_t params;
        int32_t stackSize;
    };
    // Bit 0 is inverted before use, so a clear bit pushes: 0x00 and 0x02 grow the stack to 2,
    // while 0x01 and 0x03 work on the single entry left by the reset. Bit 1 chooses load over
    // multiply and is not inverted.
    for (const Case c : {Case{0x00, 2}, Case{0x01, 1}, Case{0x02, 2}, Case{0x03, 1}}) {
        SCOPED_TRACE(c.params);
        rsp().reset();
        run_commands({{0xDA380000 | c.params, 0x00020000}});
        EXPECT_EQ(rsp().modelMatrixStackSize, c.stackSize);
        // Multiplying into the zero matrix of a reset stack keeps zeros; a
        // load brings the identity.
        const bool load = (c.params & 2) != 0;
        EXPECT_EQ(rsp().modelMatrixStack[size_t(c.stackSize - 1)](0, 0), load ? 1.0f : 0.0f);
    }
}

TEST_F(F3dex2Commands, OtherModeLengthsAndTheShiftClamp) {
    use_microcode(test::f3dex2_ucode);
    // l is the field length minus one and s the distance from the top bit, as the command encodes
    // them. The shift is 31 - s - l, so s = 3 and l = 1 give 27.
    struct Case {
        uint32_t l, s, data, before, expected;
    };
    const Case cases[] = {
        {31, 0, 0x12345678, 0xFFFFFFFF, 0x12345678}, // length 32, shift 0
        {3, 30, 0x00000005, 0xFFFFFFFF, 0xFFFFFFF5}, // shift 31 - 33 clamps to 0, length 4
        {1, 3, 0x10000000, 0x00000000, 0x10000000}, // length 2 at shift 27
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.l);
        // An all-ones start shows which bits the command clears, and an all-zero start which it
        // sets. In the second case only the low four bits change, from F to 5.
        rsp().setOtherMode(0, c.before);
        run_commands({{0xE2000000 | (c.s << 8) | c.l, c.data}});
        EXPECT_EQ(rdp().otherMode.low, c.expected);
    }
}

TEST_F(F3dex2Commands, MoveMemIndexTenPicksLookAtOrLightByOffset) {
    use_microcode(test::f3dex2_ucode);
    test::write_console_light(rdram, 0x22000, 10, 20, 30, 0, 0, 100);
    // Bits 8-15 hold the offset in units of 8 bytes, and an entry takes 24 bytes. Here 3 x 8 = 24
    // is the second entry, look-at y; below, 6 x 8 = 48 is the third, light 0. The direction (0,
    // 0, 100) arrives normalised, and light 0 must still be empty after this load.
    run_commands({{0xDC00030A, 0x00022000}});
    EXPECT_EQ(rsp().lookAt.y, (Prism::float3{0, 0, 1}));
    EXPECT_EQ(rsp().lights[0][0], 0);
    run_commands({{0xDC00060A, 0x00022000}});
    EXPECT_EQ(rsp().lights[0][0], 10);
    EXPECT_TRUE(rsp().lightsChanged);
}

TEST_F(F3dex2Commands, StateCommandsDecodeTheirFields) {
    const float doubled[4][4] = {{2, 0, 0, 0}, {0, 2, 0, 0}, {0, 0, 2, 0}, {0, 0, 0, 1}};
    test::write_console_matrix(rdram, 0x20040, doubled);
    // Scale and translation are in quarter units, so a stored 640 is read back as 640 / 4 = 160.
    const int16_t viewport[8] = {640, 480, 511, 0, 640, 480, 511, 0};
    for (uint32_t k = 0; k < 8; k++) write_u16(0x80020100 + 2 * k, uint16_t(viewport[k]));
    using Check = std::function<bool(Prism::RSP&)>;
    struct Case {
        const char* name;
        uint32_t w0, w1;
        Check holds;
    };
    // Offsets become indices by the size of what they address: 128 / 64 pops two matrices, segment
    // offset 0x14 / 4 is 5, light offset 0x30 / 24 is 2, and clip offset 0x14 is (20 - 4) / 8 = 2.
    // The texture level field holds one less than the count, so 3 means 4 levels. One light colour
    // word fills both copies of the colour, which is why byte 6 is checked as well as byte 0. The
    // fog word is two signed halves, 0xFF00 being -256.
    const Case cases[] = {
        {"G_POPMTX two", 0xD8380002, 128, [](Prism::RSP& r) { return r.modelMatrixStackSize == 2; }},
        {"G_GEOMETRYMODE", 0xD9FFFFFB, 0x00010000, [](Prism::RSP& r) { return r.geometryMode() == 0x00810000; }},
        {"G_TEXTURE", 0xD7000000 | (3u << 11) | (5u << 8) | (1u << 1), 0x80004000,
         [](Prism::RSP& r) {
             const Prism::RSPTextureState& t = r.texture;
             return t.tile == 5 && t.levels == 4 && t.on == 1 && t.sc == 0x8000 && t.tc == 0x4000;
         }},
        {"G_MOVEWORD clip ratio 2", 0xDB040014, 3,
         [](Prism::RSP& r) { return r.clipRatios == std::array<int16_t, 4>{2, 2, 3, -2}; }},
        {"G_MOVEWORD segment 5", 0xDB060014, 0x00300000, [](Prism::RSP& r) { return r.segments[5] == 0x00300000u; }},
        {"G_MOVEWORD fog", 0xDB080000, 0xFF000010,
         [](Prism::RSP& r) { return r.fog.mul == -256.0f && r.fog.offset == 16.0f; }},
        {"G_MOVEWORD light colour 2", 0xDB0A0030, 0x11223300,
         [](Prism::RSP& r) { return r.lights[2][0] == 0x11 && r.lights[2][6] == 0x33 && r.lights[1][0] == 0; }},
        {"G_MOVEWORD forced matrix off", 0xDB0C0000, 1, [](Prism::RSP& r) { return !r.modelViewProjChanged; }},
        {"G_MOVEWORD forced matrix on", 0xDB0C0000, 0, [](Prism::RSP& r) { return r.modelViewProjChanged; }},
        {"G_MOVEMEM viewport", 0xDC000008, 0x20100, [](Prism::RSP& r) { return r.viewportStack[0].scale.x == 160.0f; }},
        {"G_MOVEMEM forced matrix", 0xDC00000E, 0x20040,
         [](Prism::RSP& r) { return r.modelViewProjInserted && r.modelViewProjMatrix(0, 0) == 2.0f; }},
        {"G_MOVEMEM index 12 nothing", 0xDC00000C, 0x20040,
         [](Prism::RSP& r) { return !r.modelViewProjInserted && r.viewportStack[0].scale.x != 160.0f; }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        rsp().reset();
        use_microcode(test::f3dex2_ucode); // the task start's clip ratios
        // Four entries leave room for the pop of two. The 0x4 set next is the bit that the keep
        // mask 0xFFFFFB must clear.
        rsp().modelMatrixStackSize = 4;
        rsp().setGeometryMode(0x4);
        // Starts the flag at the opposite of what the two forced-matrix words should leave: word 1
        // must turn true into false and word 0 false into true. Without this a command that did
        // nothing could pass.
        rsp().modelViewProjChanged = c.w1 != 0;
        run_commands({{c.w0, c.w1}});
        EXPECT_TRUE(c.holds(rsp()));
    }

    // Vertex edit: slot = bits 1-15, byte offset = bits 16-23.
    run_commands({{0x01010020, 0x00021000}, {0x02100006, 0xAABBCCDD}}); // 16 vertices into slots 0-15
    // A slot reaches its colour through vertexIndices, four bytes to a vertex. In 0x02100006 the
    // byte offset is 0x10, the colour, and the slot 6 / 2 = 3; slot 4 must keep its loaded colour.
    EXPECT_EQ(drawData().normalColorBytes[4 * rsp().vertexIndices[3]], 0xAA);
    EXPECT_EQ(drawData().normalColorBytes[4 * rsp().vertexIndices[4]], 0x11);
}

TEST_F(F3dex2Commands, BranchWFollowsTheHalfWordTargetWhenTheValueExceedsW) {
    use_microcode("F3DZEX2.NoN.fifo 2.06H", 0x30000, 0x31000);
    install_recorder();
    const float identity[4][4] = {{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}, {0, 0, 0, 1}};
    test::write_console_matrix(rdram, 0x20040, identity);
    auto target = list(0x12000);
    target.put(uint32_t(test::record_opcode) << 24, 0xCD);
    target.put(G_ENDDL, 0);
    struct Case {
        uint32_t value;
        std::vector<uint32_t> ran;
    };
    // The vertex has w = 1. Against 2 it is smaller and the list at 0x12000 runs, recording 0xCD;
    // against 1 it is equal, so the list goes on to 0xAB. The absence of 0xAB in the first case
    // also shows that the branch does not return.
    for (const Case& c : {Case{2, {0xCD}}, Case{1, {0xAB}}}) {
        SCOPED_TRACE(c.value);
        recorded.clear();
        std::fill(rsp().vertexIndices.begin(), rsp().vertexIndices.end(), 1000u); // no other slot names a vertex
        // Vertex 2 at w = 1 (identity matrices), then G_BRANCH_W on it.
        run_commands({{0xDA380003, 0x00020040},
                      {0xDA380007, 0x00020040},
                      {0x01001006, 0x00021000},
                      {0xE1000000, 0x00012000},
                      {0x04000004, c.value},
                      {uint32_t(test::record_opcode) << 24, 0xAB}});
        EXPECT_EQ(recorded, c.ran);
    }
}

TEST_F(F3dex2Commands, TheGameFamilysMoveMemKeepsTheNormalTableAndIgnoresOtherIndices) {
    use_microcode(test::game_ucode);
    // Index 14 inserts a combined matrix in the standard family, but here it only stores an
    // address, whose low bits are dropped: 0x123457 becomes 0x123450.
    run_commands({{0xDC00000E, 0x00123457}});
    EXPECT_EQ(rsp().normalTableAddress, 0x123450u);
    const Prism::RSPViewport viewport = rsp().viewportStack[0];
    run_commands({{0xDC00000C, 0x00020100}});
    EXPECT_EQ(rsp().normalTableAddress, 0x123450u);
    EXPECT_EQ(rsp().viewportStack[0].scale, viewport.scale);
}

TEST_F(F3dex2Commands, MoveWordLightCountsDifferBetweenTheStandardAndTheGameFamily) {
    use_microcode(test::f3dex2_ucode);
    // The same word counts different things: 96 / 24 = 4 lights in the standard family, 96 / 48 =
    // 2 light records in the game's. There is no reset in between, so the 4 must survive the
    // second run.
    run_commands({{dl::move_word(2, 0, 96).w0, 96}});
    EXPECT_EQ(rsp().lightCount, 4u);

    use_microcode(test::game_ucode, 0x30000, 0x31000);
    run_commands({{dl::move_word(2, 0, 96).w0, 96}});
    EXPECT_EQ(rsp().lightRecordCount, 2u);
    EXPECT_EQ(rsp().lightCount, 4u); // untouched
}

TEST_F(F3dex2Commands, PackedTrianglesDrawOnlyThoseWithThreeDifferentIndices) {
    use_microcode(test::game_ucode);
    // Triangle 1 (0, 1, 2), triangle 2 (4, 4, 7), 3 (8, 9, 10), 4 (11, 12, 13).
    const uint32_t w0 = 0x10000000 | (0u << 23) | (1u << 18) | (0u << 15) | (4u << 10) | (4u << 5) | 7u;
    // The third index of triangle 1 is split over both words: its upper three bits are at bits
    // 15-17 of w0 and its lower two at the top of w1, here 0 and 2, giving 2.
    const uint32_t w1 = (2u << 30) | (8u << 25) | (9u << 20) | (10u << 15) | (11u << 10) | (12u << 5) | 13u;
    run_commands({{dl::vertex(14, 0, 0x21000).w0, 0x00021000}, {w0, w1}});
    // Three triangles of three indices: (4, 4, 7) repeats an index and is skipped, so triangle 3
    // follows triangle 1 directly at position 3.
    ASSERT_EQ(drawData().faceIndices.size(), 9u);
    EXPECT_EQ(drawData().faceIndices[0], 0u);
    EXPECT_EQ(drawData().faceIndices[2], 2u);
    EXPECT_EQ(drawData().faceIndices[3], 8u);
    EXPECT_EQ(drawData().faceIndices[8], 13u);

    // The opcode's low nibble is the first index's upper bits.
    drawData().faceIndices.clear();
    // The unused triangles are left as (0, 0, 0) and drop out as repeats. The first index is bits
    // 23-27: the nibble 1 counts 2 and bit 23 adds 1, making 3. The vertices are those of the
    // previous run.
    run_commands({{0x11800000 | (1u << 18) | (0u << 15), 2u << 30}});
    ASSERT_EQ(drawData().faceIndices.size(), 3u);
    EXPECT_EQ(drawData().faceIndices[0], 3u); // (3, 1, 2)
}

TEST_F(F3dex2Commands, TheGameGeometryModeKeepsLightingApart) {
    use_microcode(test::game_ucode);
    struct Case {
        uint8_t lightingBefore;
        uint32_t keep, set;
        uint8_t lighting, texGen, linear;
        uint32_t mode;
    };
    // Bits 17, 18 and 19 go to the lighting, texGen and linear fields and never show in the mode,
    // so 0x000E0004 adds just the 4. The 0x00800000 comes from the reset and is kept or lost by
    // the mask like other bits, as the last row shows.
    const Case cases[] = {
        {1, 0xFFFFFF, 0x00000000, 1, 0, 0, 0x00800000}, // bit 17 stays in force
        {1, 0xFDFFFF, 0x00000000, 0, 0, 0, 0x00800000}, // cleared through the keep mask
        {0, 0xFFFFFF, 0x000E0004, 1, 1, 1, 0x00800004}, // 18 and 19 only while set
        {0, 0x000000, 0x00000001, 0, 0, 0, 0x00000001},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << std::hex << c.keep << " " << c.set);
        rsp().reset();
        // Lighting has a field of its own, so the earlier state is set there and not through the
        // geometry mode.
        rsp().lightingEnabled = c.lightingBefore;
        run_commands({{dl::geometry_mode(c.keep, c.set).w0, c.set}});
        EXPECT_EQ(rsp().lightingEnabled, c.lighting);
        EXPECT_EQ(rsp().texGenEnabled, c.texGen);
        EXPECT_EQ(rsp().texGenLinear, c.linear);
        EXPECT_EQ(rsp().geometryMode(), c.mode);
    }
}

TEST_F(F3dex2Commands, TheGameFamilyNeverReloadsAndRecomputesOnlyWhereFlagged) {
    use_microcode(test::game_ucode);
    const Prism::GBI* gbi = interpreter().gbi;
    // A marker unlike the 2 and -2 of the standard task start, so that a reload would be seen in
    // the ratios even if the gbi pointer came out the same.
    rsp().clipRatios = {1, 1, -1, -1};
    run_commands({{0xE1000000, 0x00200000}, {0xDD000000, 0x00300000}});
    EXPECT_EQ(interpreter().gbi, gbi);
    EXPECT_EQ(rsp().advancedLighting, 1);
    EXPECT_EQ(rsp().clipRatios, (std::array<int16_t, 4>{1, 1, -1, -1})); // no reload hook ran

    // G_SPECIAL_1 with sub-command 1 recomputes the combined matrix only for
    // the versions that ask for it.
    uint32_t text = 0x30000;
    for (const char* version : {"F3DEX2.fifo 2.04H", "F3DEX2.fifo 2.04"}) {
        SCOPED_TRACE(version);
        use_microcode(version, text, text + 0x1000);
        text += 0x2000;
        run_commands({{0xDA380003, 0x00020000}, {0xDA380007, 0x00020000}});
        // Zeroed after the loads, so the identity can only reappear if the special command itself
        // multiplies the two identity matrices again.
        rsp().modelViewProjMatrix = {};
        run_commands({{0xD5000001, 0}});
        const bool recomputed = rsp().modelViewProjMatrix == Prism::float4x4::identity();
        EXPECT_EQ(recomputed, std::string_view(version) == "F3DEX2.fifo 2.04H");
    }
}

TEST_F(F3dex2Commands, TheGameFamilysLightPositionWordsFillIntegersFractionsOffsetsAndScales) {
    use_microcode(test::game_ucode);
    rsp().lightPositionParams = {};
    // The pairs the game writes: integers (x, y) and (z, w), fractions, then
    // offsets; an offset word with bit 3 set and the fourth kind are ignored.
    run_commands({{0xDB100000, 0x0003FFFE},
                  {0xDB100004, 0xFFFF0005},
                  {0xDB100008, 0x77777777},
                  {0xDB100010, 0x40008000},
                  {0xDB100014, 0xC0002000},
                  {0xDB100020, 0x0010FFF0},
                  {0xDB100024, 0x00200030},
                  {0xDB100030, 0x11111111}});
    const std::array<float, 20>& p = rsp().lightPositionParams;
    // Integers are signed halves, 0xFFFE being -2, while fractions are unsigned sixteenths-bit
    // parts, 0xC000 / 65536 being 0.75. Their sums go to 12-15 as the scales: 3.25, -1.5, -0.25
    // and 5.125.
    const float integers[4] = {3, -2, -1, 5}, fractions[4] = {0.25f, 0.5f, 0.75f, 0.125f};
    const float offsets[4] = {16, -16, 32, 48};
    for (int i = 0; i < 4; i++) {
        SCOPED_TRACE(i);
        EXPECT_EQ(p[size_t(i)], integers[i]);
        EXPECT_EQ(p[size_t(4 + i)], fractions[i]);
        EXPECT_EQ(p[size_t(8 + i)], offsets[i]);
        EXPECT_EQ(p[size_t(12 + i)], integers[i] + fractions[i]);
    }
    // The last four parameters are reached by none of these words, the ignored ones included.
    for (size_t k = 16; k < 20; k++) EXPECT_EQ(p[k], 0.0f) << k;
}

TEST_F(F3dex2Commands, AMatrixWordReplacesTwoIntegersOrTwoFractionsOfOneMatrix) {
    use_microcode(test::f3dex2_ucode);
    run_commands({{0xDA380003, 0x00020000}, {0xDA380007, 0x00020000}}); // identity model view and projection
    struct Case {
        // Within a 64-byte image the first 32 bytes are integer halves and the rest fractions, two
        // bytes an element. Byte 8 is element 4, row 1 column 0; byte 36 is fraction byte 4,
        // element 2, row 0 column 2; byte 20 is element 10, row 2 column 2.
        uint16_t offset; // the move-word offset: -128 the model view, -64 the projection, 0 the combined matrix
        int row, column;
        float first, second; // elements (row, column) and (row, column + 1) afterwards
        bool projectionChanged, inserted;
    };
    // 0x0003FFFE writes integers 3 and -2, or fractions 3/65536 and 0xFFFE/65536.
    const Case cases[] = {
        {0xFF80 + 8, 1, 0, 3.0f, -2.0f, false, false},
        {0xFFC0 + 36, 0, 2, 3.0f / 65536, 0xFFFE / 65536.0f, true, false},
        {0x0000 + 20, 2, 2, 3.0f, -2.0f, false, true},
    };
    const Prism::float4x4* targets[] = {&rsp().modelMatrixStack[0], &rsp().projectionMatrixStack[0],
                                        &rsp().modelViewProjMatrix};
    for (size_t k = 0; k < std::size(cases); k++) {
        const Case& c = cases[k];
        SCOPED_TRACE(k);
        rsp().modelViewProjMatrix = Prism::float4x4::identity();
        rsp().projectionMatrixChanged = false;
        rsp().modelViewProjInserted = false;
        // A copy, since targets points at the live matrices that the run changes.
        const Prism::float4x4 before = *targets[k];
        run_commands({{0xDB000000u | c.offset, 0x0003FFFE}});
        const Prism::float4x4& m = *targets[k];
        EXPECT_FLOAT_EQ(m(c.row, c.column), c.first);
        EXPECT_FLOAT_EQ(m(c.row, c.column + 1), c.second);
        // The other 14 elements must stay exactly as they were, so one word may touch only its own
        // pair.
        for (int e = 0; e < 16; e++) {
            if (e / 4 == c.row && (e % 4 == c.column || e % 4 == c.column + 1)) continue;
            EXPECT_EQ(m(e / 4, e % 4), before(e / 4, e % 4)) << e;
        }
        EXPECT_EQ(rsp().projectionMatrixChanged, c.projectionChanged);
        EXPECT_EQ(rsp().modelViewProjInserted, c.inserted);
    }
    // Past the three images nothing changes.
    const Prism::float4x4 combined = rsp().modelViewProjMatrix;
    // Offset 0x40 is 64, the first byte after the combined matrix, which covers 0 to 63.
    run_commands({{0xDB000040, 0x0003FFFE}});
    EXPECT_EQ(rsp().modelViewProjMatrix, combined);
}

} // namespace f3dex2_commands_test
