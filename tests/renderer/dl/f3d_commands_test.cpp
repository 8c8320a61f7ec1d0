// The Fast3D families and F3DEX, command by command over synthetic lists.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>

#include "dl_fixture.h"

namespace f3d_commands_test {

using test::Ucode;

// These families end a list with opcode 0xB8, so the fixture's 0xDF000000 does not serve here.
constexpr uint32_t G_ENDDL_F3D = 0xB8000000;
// Text addresses are 0x2000 apart and the data goes 0x1000 above its text, so the planted
// 0x200-byte blocks of the three microcodes never overlap.
constexpr Ucode f3d_ucode{"2.0D, 04-01-96 (F3D SDK 2.0E)", 0x40000};
constexpr Ucode index5_ucode{"SW Version: 2.0D, 04-01-96 (Wave Race)", 0x42000};
constexpr Ucode f3dex_ucode{"F3DEX 1.23", 0x44000};

using Command = std::pair<uint32_t, uint32_t>;

// Leaves the choice of microcode to the test, which calls use() and then install_recorder(), as
// the recorder belongs to the map of the microcode just loaded.
class F3dCommands : public test::DisplayListFixture {
protected:
    void SetUp() override {
        DisplayListFixture::SetUp();
        startColorImage();
        write_geometry();
    }
    void run_commands(const std::vector<Command>& commands) {
        recorded.clear();
        auto l = list(0x10000);
        for (const auto& [w0, w1] : commands) l.put(w0, w1);
        l.put(uint32_t(test::record_opcode) << 24, 0xAB);
        l.put(G_ENDDL_F3D, 0);
        run(0x10000);
    }
    // The workload's vertex numbers of the slots.
    std::vector<uint32_t> workload_indices(const std::vector<uint32_t>& slots) {
        std::vector<uint32_t> out;
        // Tests name vertices by slot, but faces store workload numbers, and these no longer match
        // the slots once a test has loaded vertices more than once. Call this after the run, when
        // the slots hold the numbers the draw used.
        for (uint32_t slot : slots) out.push_back(rsp().vertexIndices[slot]);
        return out;
    }
    void use(const Ucode& u) { use_microcode(u.version, u.text, u.text + 0x1000); }
    std::vector<uint32_t> faces() { return {drawData().faceIndices.begin(), drawData().faceIndices.end()}; }
};

TEST_F(F3dCommands, TrianglesDecodeTheirFamilysIndexForm) {
    // F3D keeps the count minus 1 in bits 20-23: 0xF means 16 vertices. The other two forms store
    // the count itself, from bit 10 or bit 9.
    const Command f3dVertices{0x04F00000, 0x21000};                   // 16 vertices into slots 0-15
    const Command f3dexVertices{0x04000000 | (16u << 10), 0x21000};   // 16 from slot 0
    const Command index5Vertices{0x04000000 | (16u << 9), 0x21000};   // 16 from slot 0
    struct Case {
        const char* name;
        Ucode ucode;
        Command load, draw;
        std::vector<uint32_t> faces;
    };
    // Index bytes are slots times a family factor: 10 for F3D (0x0A, 0x14, 0x1E are 1, 2, 3), 2
    // for F3DEX and 5 for F3DIndex5. The division rounds down, so byte 9 gives slot 1 in the
    // F3DIndex5 case. G_LINE3D draws four corners as two triangles that share the first and third,
    // and an all-zero second triangle is still drawn as 0, 0, 0.
    const Case cases[] = {
        {"F3D G_TRI1", f3d_ucode, f3dVertices, {0xBF000000, 0x000A141E}, {1, 2, 3}},
        {"F3D G_LINE3D", f3d_ucode, f3dVertices, {0xB5000000, 0x0A141E28}, {1, 2, 3, 1, 3, 4}},
        {"F3DEX G_TRI1", f3dex_ucode, f3dexVertices, {0xBF000000, (5u << 17) | (6u << 9) | (7u << 1)}, {5, 6, 7}},
        {"F3DEX G_TRI2 with a zero second triangle", f3dex_ucode, f3dexVertices,
         {0xB1000000 | (1u << 17) | (2u << 9) | (3u << 1), 0}, {1, 2, 3, 0, 0, 0}},
        {"F3DEX G_LINE3D", f3dex_ucode, f3dexVertices, {0xB5000000, (1u << 25) | (2u << 17) | (3u << 9) | (4u << 1)},
         {1, 2, 3, 1, 3, 4}},
        {"F3DIndex5 G_TRI1", index5_ucode, index5Vertices, {0xBF000000, 0x0005090F}, {1, 1, 3}},
        {"F3DIndex5 two triangles", index5_ucode, index5Vertices, {0xB1050A0F, 0x00141923}, {1, 2, 3, 4, 5, 7}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        use(c.ucode);
        install_recorder();
        // The comparison below covers the whole face list, so faces of the previous case must be
        // gone.
        drawData().faceIndices.clear();
        rsp().usedVertexBits.reset();
        run_commands({c.load, c.draw});
        EXPECT_EQ(faces(), workload_indices(c.faces));
        EXPECT_EQ(recorded, std::vector<uint32_t>{0xAB});
    }
}

TEST_F(F3dCommands, FourTriangleCommandStopsAtTheLastNonZeroByte) {
    use(f3d_ucode);
    Prism::GBI tri4;
    // The handler comes from a separate table and is put into the current one, because f3d_ucode
    // itself has no such command at 0xB1.
    Prism::GBIDatabase::setupF3DTri4(tri4);
    interpreter().gbi->map[0xB1] = tri4.map[0xB1];
    struct Case {
        Command draw;
        std::vector<uint32_t> faces;
    };
    // A triangle takes two corners from a byte of w1, low nibble first, and the third from a
    // nibble of w0. In the first case byte 0x10 and nibble 4 give 0, 1, 4, then 0x32 and 5 give 2,
    // 3, 5. In the second, the top byte of w1 is not zero, so the two zero bytes before it are
    // drawn too. With w1 = 0 nothing is drawn, whatever w0 holds.
    const Case cases[] = {
        {{0xB1000054, 0x00003210}, {0, 1, 4, 2, 3, 5}},
        {{0xB1004321, 0x10000010}, {0, 1, 1, 0, 0, 2, 0, 0, 3, 0, 1, 4}},
        {{0xB1004321, 0x00000000}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.draw.second);
        drawData().faceIndices.clear();
        run_commands({{0x04F00000, 0x21000}, c.draw});
        EXPECT_EQ(faces(), workload_indices(c.faces));
    }
    // Empties the entry again, so the borrowed handler does not stay in the microcode's map.
    interpreter().gbi->map[0xB1] = nullptr;
}

TEST_F(F3dCommands, VertexMatrixAndMoveCommands) {
    use(f3d_ucode);
    install_recorder();
    run_commands({{0x04F00000, 0x21000}});
    EXPECT_EQ(drawData().worldIndices.size(), 16u);
    EXPECT_EQ(rsp().vertexIndices[15], 15u);

    // A projection pop (w1 = 1) changes nothing; a model-view pop pops one.
    rsp().modelMatrixStackSize = 3;
    run_commands({{0xBD000000, 1}});
    EXPECT_EQ(rsp().modelMatrixStackSize, 3);
    run_commands({{0xBD000000, 0}});
    EXPECT_EQ(rsp().modelMatrixStackSize, 2);

    // The forced matrix takes the three commands after it.
    run_commands({{0x039E0000, 0x20000}, {0x40000000, 1}, {0x40000000, 2}, {0x40000000, 3}});
    EXPECT_EQ(recorded, std::vector<uint32_t>{0xAB});

    // Light count: (w1 >> 5) - 1, kept to a byte.
    run_commands({{0xBC000002, 0x80000060}});
    // 0x80000060 >> 5 is 0x04000003; minus 1 and cut to a byte, that leaves 2.
    EXPECT_EQ(rsp().lightCount, 2u);
    // Segment 5 (bits 10-13 of w0).
    run_commands({{0xBC001406, 0x00300000}});
    // 0x1406 >> 10 = 5 picks the segment; the low byte 06 is the kind of move.
    EXPECT_EQ(rsp().segments[5], 0x00300000u);
}

TEST_F(F3dCommands, StateCommandsDecodeTheirFields) {
    use(f3d_ucode);
    install_recorder();
    const float doubled[4][4] = {{2, 0, 0, 0}, {0, 2, 0, 0}, {0, 0, 2, 0}, {0, 0, 0, 1}};
    test::write_console_matrix(rdram, 0x20040, doubled);
    // In quarter units: 640 / 4 = 160 is the scale.x expected below.
    const int16_t viewport[8] = {640, 480, 511, 0, 640, 480, 511, 0};
    for (uint32_t k = 0; k < 8; k++) write_u16(0x80020100 + 2 * k, uint16_t(viewport[k]));
    test::write_console_light(rdram, 0x24000, 1, 2, 3, 0, 0, 100);  // the look-at Y
    test::write_console_light(rdram, 0x24010, 4, 5, 6, 0, -100, 0); // the look-at X
    test::write_console_light(rdram, 0x24020, 7, 8, 9, 0, 0, 0);
    struct Case {
        const char* name;
        Command command;
        std::function<bool(Prism::RSP&)> holds;
    };
    // Two results need working out. The other modes start as all ones: shift 3 and length 2 clear
    // bits 3-4, and 8 sets bit 3 again, giving 0xFFFFFFEF; shift 20 and length 4 clear bits 20-23,
    // and 3 goes in, giving 0xFF3FFFFF. Light indices step by two from 0x86: (0x8A - 0x86) / 2 = 2
    // and (0x94 - 0x86) / 2 = 7, while the odd 0x8B and the 0x96 past light 7 load nothing.
    const Case cases[] = {
        {"G_MTX loads with params 2", {0x01020000, 0x20040},
         [](Prism::RSP& r) { return r.modelMatrixStackSize == 1 && r.modelMatrixStack[0](0, 0) == 2.0f; }},
        {"G_MOVEMEM 0x80 viewport", {0x03800000, 0x20100},
         [](Prism::RSP& r) { return r.viewportStack[0].scale.x == 160.0f; }},
        {"G_MOVEMEM 0x82 look-at Y", {0x03820000, 0x24000},
         [](Prism::RSP& r) { return r.lookAt.y == Prism::float3{0, 0, 1} && r.lookAt.x == Prism::float3{0, 1, 0}; }},
        {"G_MOVEMEM 0x84 look-at X", {0x03840000, 0x24010},
         [](Prism::RSP& r) { return r.lookAt.x == Prism::float3{0, -1, 0} && r.lookAt.y == Prism::float3{1, 0, 0}; }},
        {"G_MOVEMEM 0x8A light 2", {0x038A0000, 0x24020},
         [](Prism::RSP& r) { return r.lights[2][0] == 7 && r.lights[1][0] == 0; }},
        {"G_MOVEMEM 0x94 light 7", {0x03940000, 0x24020}, [](Prism::RSP& r) { return r.lights[7][2] == 9; }},
        {"G_MOVEMEM 0x8B nothing", {0x038B0000, 0x24020},
         [](Prism::RSP& r) { return std::all_of(r.lights.begin(), r.lights.end(), [](auto& l) { return l[0] == 0; }); }},
        {"G_MOVEMEM 0x96 nothing", {0x03960000, 0x24020},
         [](Prism::RSP& r) { return std::all_of(r.lights.begin(), r.lights.end(), [](auto& l) { return l[0] == 0; }); }},
        {"G_SETGEOMETRYMODE", {0xB7000000, 0x00030000},
         [](Prism::RSP& r) { return (r.geometryMode() & 0x00030000) == 0x00030000; }},
        {"G_CLEARGEOMETRYMODE", {0xB6000000, 0x00800000}, [](Prism::RSP& r) { return r.geometryMode() == 0; }},
        {"G_TEXTURE", {0xBB000000 | (3u << 11) | (5u << 8) | 1u, 0x80004000},
         [](Prism::RSP& r) {
             // The level field holds one less than the count, so 3 reads as 4 levels. The scales
             // are the halves of w1.
             const Prism::RSPTextureState& t = r.texture;
             return t.tile == 5 && t.levels == 4 && t.on == 1 && t.sc == 0x8000 && t.tc == 0x4000;
         }},
        {"G_SETOTHERMODE_L: shift 3, length 2", {0xB9000302, 0x00000008},
         [](Prism::RSP& r) { return r.otherMode().low == 0xFFFFFFEF; }},
        {"G_SETOTHERMODE_H: shift 20, length 4", {0xBA001404, 0x00300000},
         [](Prism::RSP& r) { return r.otherMode().high == 0xFF3FFFFF; }},
        {"G_MOVEWORD clip ratio 2", {0xBC001404, 0x00000002},
         [](Prism::RSP& r) { return r.clipRatios == std::array<int16_t, 4>{1, 1, 2, -1}; }},
        {"G_MOVEWORD fog", {0xBC000008, 0xFF000010},
         [](Prism::RSP& r) { return r.fog.mul == -256.0f && r.fog.offset == 16.0f; }},
        {"G_MOVEWORD light colour 2", {0xBC00400A, 0x11223300},
         [](Prism::RSP& r) { return r.lights[2][0] == 0x11 && r.lights[2][6] == 0x33 && r.lights[1][0] == 0; }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        rsp().reset();
        // All ones make cleared bits visible; from zero, the other mode cases would show only the
        // bits they set.
        rsp().setOtherMode(0xFFFFFFFF, 0xFFFFFFFF);
        use(f3d_ucode); // the task start's look-at and fog
        install_recorder();
        run_commands({c.command});
        EXPECT_TRUE(c.holds(rsp()));
        EXPECT_EQ(recorded, std::vector<uint32_t>{0xAB});
    }

    // Vertex point: vertex = offset / 40, byte offset = offset % 40.
    run_commands({{0x04F00000, 0x21000}, {0xBC00880C, 0xAABBCCDD}}); // 136 = 3 x 40 + 16
    EXPECT_EQ(drawData().normalColorBytes[4 * rsp().vertexIndices[3]], 0xAA);
    // The neighbour keeps the first byte of the 0x11223344 that write_geometry gave it.
    EXPECT_EQ(drawData().normalColorBytes[4 * rsp().vertexIndices[2]], 0x11);
}

TEST_F(F3dCommands, ColourTableFamilyLoadsColoursFromItsBase) {
    use(f3d_ucode);
    Prism::GBI table;
    Prism::GBIDatabase::setupF3DColorTable(table);
    // Opcode 0x07 sets the colour base and 0x04 loads vertices, so the two handlers are borrowed
    // together.
    for (uint8_t op : {0x04, 0x07}) interpreter().gbi->map[op] = table.map[op];
    write_bytes(0x80022010, {0x12, 0x34, 0x56, 0x78});
    write_bytes(0x80022020, {0x9A, 0xBC, 0xDE, 0xF0});
    for (uint32_t i = 0; i < 2; i++) {
        // These vertices are 12 bytes long, x first. Byte 7 is the offset of the colour from the
        // base: 0x10 and 0x20 lead to 0x22010 and 0x22020.
        write_u16(0x80023000 + 12 * i, uint16_t(5 + i));
        write_bytes(0x80023007 + 12 * i, {uint8_t(0x10 * (i + 1))});
    }
    // Count 2 (bits 20-23 plus 1) from slot 1 (bits 16-19).
    run_commands({{0x07000000, 0x22000}, {0x04110000, 0x23000}});
    EXPECT_EQ(rsp().vertices[1][1], 5);
    EXPECT_EQ(rsp().vertices[2][1], 6);
    EXPECT_EQ(drawData().normalColorBytes, (std::vector<uint8_t>{0x12, 0x34, 0x56, 0x78, 0x9A, 0xBC, 0xDE, 0xF0}));
    for (uint8_t op : {0x04, 0x07}) interpreter().gbi->map[op] = nullptr;
}

TEST_F(F3dCommands, F3dexModifiesAVertexBySlotAndOffset) {
    use(f3dex_ucode);
    // The low half of w0 is twice the slot, 6 / 2 = 3, and the byte above it, 0x10, is the offset
    // of the colour in the vertex.
    run_commands({{0x04000000 | (16u << 10), 0x21000}, {0xB2100006, 0xAABBCCDD}}); // slot 3, colour
    EXPECT_EQ(drawData().normalColorBytes[4 * rsp().vertexIndices[3]], 0xAA);
    EXPECT_EQ(drawData().normalColorBytes[4 * rsp().vertexIndices[4]], 0x11);
}

TEST_F(F3dCommands, Index5LeavesOpcodeB4Empty) {
    use(index5_ucode);
    install_recorder();
    // Cleared first, so that a handler wrongly present at 0xB4 would show as 0x1234. The run with
    // 0xB3 then proves that the word can be written at all.
    state->rdpHalf1 = 0;
    run_commands({{0xB4000000, 0x1234}});
    EXPECT_EQ(state->rdpHalf1, 0u);
    EXPECT_EQ(recorded, std::vector<uint32_t>{0xAB});
    run_commands({{0xB3000000, 0x1234}});
    EXPECT_EQ(state->rdpHalf1, 0x1234u);
}

} // namespace f3d_commands_test
