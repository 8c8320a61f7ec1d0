// The renderer's extended command set as the host writes it: one to three
// commands per sub-operation, decoded field by field over synthetic lists.
#include <gtest/gtest.h>

#include <functional>

#include "dl_fixture.h"
#include "prism/extended_gbi.h"

namespace extended_commands_test {

namespace ext = Prism::extended_gbi;

using test::G_ENDDL;

// The opcode fills the top byte and the sub-operation number the low bits. Some sub-operations
// take flags above the number, as the pop does with 0x100.
uint32_t sub(uint32_t n) { return (ext::opcode << 24) | n; }

// Runs short command sequences and checks afterwards that the walk picked up at the right command.
// The marker behind the commands shows this: a sub-operation that took one operand too many would
// swallow it.
class ExtendedCommands : public test::DisplayListFixture {
protected:
    void SetUp() override {
        DisplayListFixture::SetUp();
        startColorImage();
        // The microcode comes before the recorder, which is stored in the map of the microcode
        // loaded at that moment.
        use_microcode(test::game_ucode);
        install_recorder();
    }
    // Switches the set on, runs the commands, a recorded marker and G_ENDDL.
    void run_commands(std::initializer_list<std::pair<uint32_t, uint32_t>> commands) {
        // Several runs share one test, so words from an earlier run must go or the marker
        // comparison would see two entries.
        recorded.clear();
        auto l = list(0x10000);
        // The set is switched on in each list, before the first extended command is read.
        l.put(ext::enable_w0, ext::enable_w1);
        for (const auto& [w0, w1] : commands) l.put(w0, w1);
        l.put(uint32_t(test::record_opcode) << 24, 0xAB);
        l.put(G_ENDDL, 0);
        run(0x10000);
    }
    // Compares the whole vector, so the marker must have run exactly once with nothing else
    // recorded.
    bool marker_ran() const { return recorded == std::vector<uint32_t>{0xAB}; }
};

TEST_F(ExtendedCommands, PerFrameSwitchesReachTheirState) {
    struct Case {
        const char* name;
        uint32_t w0, w1;
        std::function<bool(Prism::State&)> holds;
    };
    // Several operands are wider than their field, to show what is kept: scissor align mode 7
    // leaves 3 (two bits) and force branch 3 leaves 1. The scaled values work out as 0x800 / 1024
    // = 2.0 for the texture scale, and as quarters for the viewport origin, where the halves
    // 0xFFFC and 0x0008 are -4 and 8 and give -1.0 and 2.0.
    const Case cases[] = {
        {"refresh rate", sub(9), 0x0000003C, [](Prism::State& s) { return s.extendedRefreshRate == 60; }},
        {"sub-op 52 does nothing", sub(52), 0x0000003C, [](Prism::State& s) { return s.extendedRefreshRate == 0xFFFF; }},
        {"texture scale", sub(43), 0x00000800, [](Prism::State& s) { return s.extendedTextureScale == 2.0f; }},
        {"viewport origin", sub(50), 0xFFFC0008,
         [](Prism::State& s) { return s.extendedOrigin == Prism::float4{-1.0f, 2.0f, 0.0f, 0.0f}; }},
        {"render to RAM", sub(18), 1, [](Prism::State& s) { return s.extendedRenderToRamOverride == 1; }},
        {"extended addressing", sub(44), 1, [](Prism::State& s) { return s.extendedRdramAddressing; }},
        {"near clipping on", sub(47), 1, [](Prism::State& s) { return s.rsp->noNearClipping == 0; }},
        {"near clipping off", sub(47), 0, [](Prism::State& s) { return s.rsp->noNearClipping == 1; }},
        {"force branch", sub(17), 3, [](Prism::State& s) { return s.rsp->forceBranch == 1; }},
        {"scissor align mode", sub(51), 7, [](Prism::State& s) { return s.rdp->scissorAlignMode == 3; }},
        {"force upscale", sub(14), 3, [](Prism::State& s) { return s.rdp->extendedFlags == 1; }},
        {"filter override", sub(15), 5, [](Prism::State& s) { return s.rdp->extendedFlags == 2; }},
        {"force LOD scale", sub(16), 3, [](Prism::State& s) { return s.rdp->extendedFlags == 8; }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The three cases on extendedFlags compare the whole value, so a flag left by the case
        // before would fail the next one.
        state->reset();
        // A starting value that no case writes, so that the sub-op 52 case can tell an untouched
        // rate from one set to 60.
        state->extendedRefreshRate = 0xFFFF;
        // Starts from 0, so the "near clipping off" case has to change the field to reach 1.
        rsp().setNoNearClipping(0);
        run_commands({{c.w0, c.w1}});
        EXPECT_TRUE(c.holds(*state));
        EXPECT_TRUE(marker_ran());
    }
}

TEST_F(ExtendedCommands, AlignmentRecordsKeepTheirSignsAndTheWalkResumesAfterThem) {
    // Set rect align: origins 0x123 and 0x456, offsets -4, 4, 8, -8.
    run_commands({{sub(6), 0x00456123}, {0xFFFC0004, 0x0008FFF8}});
    // The first origin is in bits 0-11 of w1 and the second in bits 12-23, so 0x00456123 splits
    // into 0x123 and 0x456. The offsets are signed halves, x above y: 0xFFFC0004 gives -4 and 4,
    // 0x0008FFF8 gives 8 and -8.
    const Prism::ExtendedAlignment& r = rdp().rectAlign;
    EXPECT_EQ(r.ulxOrigin, 0x123);
    EXPECT_EQ(r.lrxOrigin, 0x456);
    EXPECT_EQ(r.ulxOffset, -4);
    EXPECT_EQ(r.ulyOffset, 4);
    EXPECT_EQ(r.lrxOffset, 8);
    EXPECT_EQ(r.lryOffset, -8);
    EXPECT_EQ(r.minX, INT32_MIN); // bounds stay neutral
    EXPECT_TRUE(marker_ran());

    // Set scissor align: bounds from the third command are unsigned.
    run_commands({{sub(8), 0x00800800}, {0x00000000, 0x00000000}, {0xFFFF0010, 0x7FFFFFFF}});
    // The third command holds the minimum in w0 and the maximum in w1, x in the high half. 0xFFFF
    // reads as 65535 here, while the same bits in an offset would be -1.
    const Prism::ExtendedAlignment& s = rdp().scissorAlign;
    EXPECT_EQ(s.minX, 65535);
    EXPECT_EQ(s.minY, 16);
    EXPECT_EQ(s.maxX, 32767);
    EXPECT_EQ(s.maxY, 65535);
    EXPECT_TRUE(marker_ran());

    // Viewport align: signed offsets.
    run_commands({{sub(7), 0x00000200}, {0xFFF60014, 0}});
    // The second command's w0 is 0xFFF60014: the high half 0xFFF6 is -10 and the low half 0x0014
    // is 20.
    EXPECT_EQ(rsp().viewportOrigin, 0x200);
    EXPECT_EQ(rsp().viewportOffsetX, -10);
    EXPECT_EQ(rsp().viewportOffsetY, 20);
}

// Operands are taken by position without a look at their opcode, so an end command inside a
// sub-operation does not end the list. The marker behind the two G_ENDDL words therefore still
// runs, and the high half of 0xDF000000 turns up as minX.
TEST_F(ExtendedCommands, AThreeCommandSubOperationConsumesEndCommandsAsOperands) {
    run_commands({{sub(8), 0x00800800}, {G_ENDDL, 0}, {G_ENDDL, 0}});
    EXPECT_TRUE(marker_ran());
    EXPECT_EQ(rdp().scissorAlign.minX, int32_t(0xDF00)); // the operands were the G_ENDDL words
}

TEST_F(ExtendedCommands, AlignedTextureRectangleFlipBitIsAlsoPartOfItsOrigin) {
    // Bit 7 of w1 lies in the origin field (bits 3-14): origin 16 and a flip.
    struct Case {
        uint32_t w1;
        uint16_t origin;
        bool flip;
    };
    // The second case sets bit 7 alone: 0x80 >> 3 = 16 for the origin, and the same bit asks for
    // the flip.
    for (const Case c : {Case{0x00000000, 0, false}, Case{0x00000080, 16, true}}) {
        SCOPED_TRACE(c.w1);
        // The size check below counts one rectangle, so coordinates of the previous case have to
        // go first.
        drawData().triTexcoordFloats.clear();
        run_commands({{sub(2), c.w1}, {0x00000000, 0x00800040}, {0x00000000, 0x04000400}});
        // Six corners, two triangles, with an s and a t each. It is an ASSERT because elements 2
        // and 3, the second corner, are read below.
        ASSERT_EQ(drawData().triTexcoordFloats.size(), 12u);
        EXPECT_EQ(state->drawCall.rectOrigins[0], c.origin);
        // The second corner is (s1, t0) unflipped and (s0, t1) flipped.
        EXPECT_EQ(drawData().triTexcoordFloats[2] == 0.0f, c.flip);
        EXPECT_EQ(drawData().triTexcoordFloats[3] > 0.0f, c.flip);
        EXPECT_TRUE(marker_ran());
    }
}

TEST_F(ExtendedCommands, MatrixGroupsRecordTheirModesAndPopNeverBelowOne) {
    // Push onto the world stack: POS 1, ROT 3, EDIT 1, LOOKAT 2.
    const uint32_t modes = 1u | (1u << 3) | (3u << 5) | (1u << 19) | (2u << 24);
    // The id comes from w1 of the first command, the modes from w0 of the second. Bit 0 of the
    // modes asks for the push, so the new group lands in records[1] above the entry the stack
    // began with.
    run_commands({{sub(12), 0xCAFE}, {modes, 0}});
    ASSERT_EQ(rsp().worldGroupStack.size, 2u);
    const Prism::MatrixGroup& top = rsp().worldGroupStack.records[1];
    EXPECT_EQ(top.id, 0xCAFEu);
    EXPECT_EQ(top.pos, 1);
    EXPECT_EQ(top.rot, 3);
    EXPECT_EQ(top.sca, 0);
    EXPECT_EQ(top.edit, 1);
    EXPECT_EQ(top.lookat, 2);
    // Without 0x100 in the first word the group goes to the world stack, and the projection stack
    // keeps its single entry.
    EXPECT_EQ(rsp().projGroupStack.size, 1u);
    EXPECT_TRUE(marker_ran());

    // A count of 0 pops nothing; it is not taken as 1.
    run_commands({{sub(13), 0}}); // count 0
    EXPECT_EQ(rsp().worldGroupStack.size, 2u);
    run_commands({{sub(13) | 0x100, 5}}); // the projection stack is at one already
    EXPECT_EQ(rsp().projGroupStack.size, 1u);
    // Five pops from a depth of 2 stop at 1, so a top entry remains for later commands to work on.
    run_commands({{sub(13), 5}});
    EXPECT_EQ(rsp().worldGroupStack.size, 1u);
}

TEST_F(ExtendedCommands, TwoCommandSubOperationsReadTheirSecondCommand) {
    // Scale first, then translate, in quarter units: 480 / 4 = 120 is the translate.y expected
    // below.
    const int16_t viewport[8] = {640, 480, 511, 0, 640, 480, 511, 0};
    for (uint32_t k = 0; k < 8; k++) write_u16(0x80020100 + 2 * k, uint16_t(viewport[k]));
    rsp().setViewportAlign(0x300, 40, 40); // the plain loads' offsets, not the aligned one's
    // The origin is the low 12 bits of w1: 0xFFFFF200 gives 0x200 and the set bits above are
    // dropped. The second command's w1 is the address of the viewport.
    run_commands({{sub(4), 0xFFFFF200}, {0, 0x00020100}});
    EXPECT_EQ(rsp().viewportOriginStack[0], 0x200);
    EXPECT_FLOAT_EQ(rsp().viewportStack[0].translate.y, 120.0f);
    EXPECT_TRUE(marker_ran());

    // Scissor: mode 2, origins 0x123 and 0x456 (bits 2-13, 14-25).
    run_commands({{sub(5), 2u | (0x123u << 2) | (0x456u << 14)}, {0x00100020, 0x00300040}});
    const Prism::ScissorLevel& scissor = rdp().scissorStack.top();
    EXPECT_EQ(scissor.mode, 2);
    EXPECT_EQ(scissor.ulxOrigin, 0x123);
    EXPECT_EQ(scissor.lrxOrigin, 0x456);
    // Each word of the second command holds x in its high half and y in its low half: 0x00100020
    // gives uly 0x20 and 0x00300040 gives lry 0x40.
    EXPECT_EQ(scissor.rect.uly, 0x20);
    EXPECT_EQ(scissor.rect.lry, 0x40);

    // Wide vertices: count 2 (bits 8-15) from slot 5 (bits 0-7).
    for (uint32_t i = 0; i < 2; i++) {
        // Wide vertices are 24 bytes apart: an ordinary 16-byte vertex, then an earlier position
        // starting at byte 16.
        test::write_console_vertex(rdram, 0x23000 + 24 * i, int16_t(3 + i), 0, 0, 0, 0, 0);
        write_u16(0x80023010 + 24 * i, 1);
    }
    run_commands({{sub(20), 0x0205}, {0, 0x00023000}});
    // Two vertices from slot 5 fill slots 5 and 6, so slot 6 holds the second one, with x = 4.
    EXPECT_EQ(rsp().vertices[6][1], 4);
    EXPECT_EQ(rsp().vertices[7][1], 0); // not loaded
    // The velocity is the position minus the earlier one: 3 - 1 = 2 and 4 - 1 = 3 in x.
    EXPECT_EQ(drawData().velocityFloats, (std::vector<float>{2, 0, 0, 3, 0, 0}));

    // Override table: enabled, slot 1 (bits 1-4), table and base addresses.
    run_commands({{sub(49), 0x3}, {0x00031000, 0x00030000}});
    // 0x3 has bit 0 set for enabled and 3 >> 1 = 1 for the slot, so slot 0 stays off. The table
    // address is in w0 of the second command and the base address in w1.
    EXPECT_EQ(rsp().vertexOverrideEnabled, (std::array<uint8_t, 2>{0, 1}));
    EXPECT_EQ(rsp().vertexOverrideTable[1], 0x31000u);
    EXPECT_EQ(rsp().vertexOverrideBase[1], 0x30000u);
}

// These matrices are plain 32-bit floats in row order, unlike the ones write_console_matrix lays
// out for the ordinary matrix command.
TEST_F(ExtendedCommands, FloatMatricesLoadAsTheyLie) {
    // Matrices of floats: a scale by 2 with a move, a turn of x into y.
    const float scaled[16] = {2, 0, 0, 0, 0, 2, 0, 0, 0, 0, 2, 0, 5, 6, 7, 1};
    const float turned[16] = {0, 1, 0, 0, -1, 0, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
    for (uint32_t i = 0; i < 16; i++) {
        write_f32(0x80020200 + 4 * i, scaled[i]);
        write_f32(0x80020300 + 4 * i, turned[i]);
    }
    auto matrix = [](const float (&m)[16]) {
        Prism::float4x4 r;
        // Row-major order: element 12 goes to (3, 0), so the move 5, 6, 7 fills the last row.
        for (int i = 0; i < 16; i++) r(i / 4, i % 4) = m[i];
        return r;
    };
    run_commands({{sub(46), 0x00020200}, {sub(45), 0x00020300}});
    EXPECT_EQ(rsp().extendedViewMatrix, matrix(scaled));
    EXPECT_EQ(rsp().extendedProjMatrix, matrix(turned));
    // Row 0 of the view, (2, 0, 0, 0), times the turn is twice the turn's first row: (0, 2, 0, 0).
    // Row 1 gives twice (-1, 0, 0, 0).
    EXPECT_EQ(rsp().extendedRotation[0], (Prism::float4{0, 2, 0, 0})); // rows of view x projection
    EXPECT_EQ(rsp().extendedRotation[1], (Prism::float4{-2, 0, 0, 0}));
    EXPECT_TRUE(marker_ran());

    // Model-view loads: the params' push bit is flipped by the family's.
    struct Case {
        uint32_t params;
        uint32_t depth;
    };
    // Params 0x02 push, so the depth grows by 1; with the family's push bit flipped in, the load
    // replaces the top and the depth stays.
    for (const Case c : {Case{0x02, 1}, Case{0x02 ^ rsp().pushFlag, 0}}) {
        SCOPED_TRACE(c.params);
        // Read anew in each case, because the first one leaves the stack one entry deeper.
        const uint32_t before = rsp().modelMatrixStackSize;
        run_commands({{sub(48), c.params}, {0, 0x00020200}});
        EXPECT_EQ(rsp().modelMatrixStackSize, before + c.depth);
        EXPECT_EQ(rsp().modelMatrixStack[size_t(rsp().modelMatrixStackSize - 1)], matrix(scaled));
        EXPECT_TRUE(marker_ran());
    }
}

TEST_F(ExtendedCommands, EditingAGroupByAddressChangesOnlyEditableRecords) {
    const float identity[4][4] = {{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}, {0, 0, 0, 1}};
    test::write_console_matrix(rdram, 0x20040, identity);
    test::write_console_vertex(rdram, 0x21000, 0, 0, 0, 0, 0, 0);
    struct Case {
        uint32_t edit;
        uint8_t pos;
    };
    for (const Case c : {Case{1, 3}, Case{0, 1}}) {
        SCOPED_TRACE(c.edit);
        // The push bit is clear, so the group replaces the top of the world stack and the size is
        // still 1 at the end.
        const uint32_t recording = (1u << 3) | (c.edit << 19); // POS 1
        run_commands({{sub(12), 0xBEEF}, {recording, 0}});
        // The matrix is loaded while the group is current, which ties the address 0x20040 to it;
        // the later edit finds the group by that address.
        rsp().matrix(0x20040, 0x2);
        // A vertex makes the matrix and its group part of the workload, so that back() below has a
        // record to name.
        rsp().setVertex(0x21000, 1, 0);
        const uint32_t record = drawData().worldMatrixGroups.back();
        run_commands({{sub(19), 0x00020040}, {(3u << 3) | 1u, 0}}); // POS 3; the push bit is ignored
        // With the edit bit set POS goes from 1 to 3; without it the record keeps 1. The id stays
        // in both cases.
        EXPECT_EQ(drawData().matrixGroups[record].pos, c.pos);
        EXPECT_EQ(drawData().matrixGroups[record].id, 0xBEEFu);
        EXPECT_EQ(rsp().worldGroupStack.size, 1u);
        EXPECT_TRUE(marker_ran());
    }
}

TEST_F(ExtendedCommands, VertexTestsRecordTheSlotsVertexAndDrawIt) {
    test::write_console_vertex(rdram, 0x21000, 0, 0, 0, 0, 0, 0);
    rsp().setVertex(0x21000, 1, 0);
    // The same vertex is loaded a second time, so workload vertex 0 belongs to slot 0 and workload
    // vertex 1 to slot 3.
    rsp().setVertex(0x21000, 1, 3); // slot 3 is workload vertex 1
    run_commands({{sub(10), 0x103}});
    EXPECT_EQ(rsp().vertexTestIndex, 1u);
    EXPECT_EQ(rsp().vertexTestMode, 0);
    // The test draws a triangle with the same vertex at its three corners.
    EXPECT_EQ(drawData().faceIndices, (std::vector<uint32_t>{1, 1, 1}));
    // Slot 3 now names workload vertex 0. If the second test went through the slot again, it would
    // draw 0, 0, 0.
    rsp().vertexIndices[3] = 0;
    run_commands({{sub(11), 0}}); // the recorded workload vertex, not the slot's
    EXPECT_EQ(drawData().faceIndices, (std::vector<uint32_t>{1, 1, 1, 1, 1, 1}));
    EXPECT_TRUE(marker_ran());
}

// Written without run_commands, because the list has no room for a marker or an end command: the
// two commands take 16 bytes, and 0x7FFFF0 + 16 = 0x800000 is the end of the 8 MB memory.
TEST_F(ExtendedCommands, OperandsPastConsoleMemoryEndTheList) {
    // The second command of a matrix group would lie past the end.
    auto l = list(0x7FFFF0);
    l.put(ext::enable_w0, ext::enable_w1);
    l.put(sub(12), 0xCAFE);
    run(0x7FFFF0);
    EXPECT_EQ(rsp().worldGroupStack.size, 1u);
    // The id was already in the first command, but nothing may be stored until the second one can
    // be read.
    EXPECT_NE(rsp().worldGroupStack.records[0].id, 0xCAFEu);
}

// Each row sets 5, pushes, sets 9 and pops. Without a working push and pop the 9 would remain.
TEST_F(ExtendedCommands, PushAndPopRestoreTheirValue) {
    struct Case {
        const char* name;
        uint32_t push, pop;
        // Both functions work on the top entry. A set has to replace the old value whole: were 9
        // merged into the 5 of the geometry mode, it would read 13.
        std::function<void(Prism::State&, uint32_t)> set;
        std::function<uint32_t(Prism::State&)> get;
    };
    const Case cases[] = {
        {"geometry mode", 41, 42, [](Prism::State& s, uint32_t v) { s.rsp->modifyGeometryMode(0, v); },
         [](Prism::State& s) { return s.rsp->geometryMode(); }},
        {"env colour", 31, 32, [](Prism::State& s, uint32_t v) { s.rdp->envColorStack.top().x = float(v); },
         [](Prism::State& s) { return uint32_t(s.rdp->envColorStack.top().x); }},
        {"other mode", 25, 26, [](Prism::State& s, uint32_t v) { s.rsp->setOtherMode(0, v); },
         [](Prism::State& s) { return s.rsp->otherMode().low; }},
        {"combine", 27, 28, [](Prism::State& s, uint32_t v) { s.rdp->combineStack.top() = v; },
         [](Prism::State& s) { return uint32_t(s.rdp->combineStack.top()); }},
        {"fog colour", 35, 36, [](Prism::State& s, uint32_t v) { s.rdp->fogColorStack.top().y = float(v); },
         [](Prism::State& s) { return uint32_t(s.rdp->fogColorStack.top().y); }},
        {"fill colour", 37, 38, [](Prism::State& s, uint32_t v) { s.rdp->fillColorStack.top() = v; },
         [](Prism::State& s) { return s.rdp->fillColorStack.top(); }},
        {"prim colour", 39, 40, [](Prism::State& s, uint32_t v) { s.rdp->primColorStack.top().color.z = float(v); },
         [](Prism::State& s) { return uint32_t(s.rdp->primColorStack.top().color.z); }},
        {"viewport", 21, 22,
         [](Prism::State& s, uint32_t v) { s.rsp->viewportStack[s.rsp->viewportStackSize - 1].scale.x = float(v); },
         [](Prism::State& s) { return uint32_t(s.rsp->viewportStack[s.rsp->viewportStackSize - 1].scale.x); }},
        {"projection", 29, 30,
         [](Prism::State& s, uint32_t v) {
             // The size counts entries, so the top is at size - 1; one element stands for the
             // whole matrix.
             s.rsp->projectionMatrixStack[s.rsp->projectionMatrixStackSize - 1](3, 0) = float(v);
         },
         [](Prism::State& s) {
             return uint32_t(s.rsp->projectionMatrixStack[s.rsp->projectionMatrixStackSize - 1](3, 0));
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        c.set(*state, 5);
        run_commands({{sub(c.push), 0}});
        c.set(*state, 9);
        EXPECT_EQ(c.get(*state), 9u);
        run_commands({{sub(c.pop), 0}});
        EXPECT_EQ(c.get(*state), 5u);
        // The stack is back at one entry here, and a pop that went below it would lose the 5.
        run_commands({{sub(c.pop), 0}}); // a pop at the last entry is ignored
        EXPECT_EQ(c.get(*state), 5u);
    }
}

} // namespace extended_commands_test
