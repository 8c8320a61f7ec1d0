// The walk through a task's display lists: calls, jumps and returns, the
// extended-mode command, microcode reloads, raw RDP lists with a command cut
// between two buffers, the processor's interrupts, and the limits that keep
// a broken list from reading outside memory or running for ever.
#include <gtest/gtest.h>

#include <cstring>

#include "dl_fixture.h"
#include "prism/dl/display_list_processor.h"

namespace display_list_flow_test {

using DisplayListFlow = test::DisplayListFixture;
namespace dl = game::dl;
using test::G_ENDDL;

constexpr uint32_t G_DL = 0xDE000000;
// First word of the recording command, with the opcode in the top byte. The second word is the
// value that turns up in recorded, so the numbers there show the order in which the walk passed
// the commands.
constexpr uint32_t record(uint32_t) { return uint32_t(test::record_opcode) << 24; }

TEST_F(DisplayListFlow, CallsReturnAfterTheCallAndJumpsReturnToTheirCallersCaller) {
    use_microcode(test::game_ucode);
    install_recorder();
    struct Case {
        uint32_t dlFlags;
        std::vector<uint32_t> expected;
    };
    // Bit 16 turns the call into a jump. With it clear, the end of the list at 0x11000 returns to
    // the command after the call and 3 is recorded. With it set, no return address is kept, so the
    // same end finishes the run after 2.
    const Case cases[] = {{0x00000000, {1, 2, 3}}, {0x00010000, {1, 2}}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.dlFlags);
        recorded.clear();
        auto main = list(0x10000);
        main.put(record(0), 1);
        main.put(G_DL | c.dlFlags, 0x00011000);
        main.put(record(0), 3);
        main.put(G_ENDDL, 0);
        auto sub = list(0x11000);
        sub.put(record(0), 2);
        sub.put(G_ENDDL, 0);
        run(0x10000);
        EXPECT_EQ(recorded, c.expected);
        EXPECT_TRUE(state->displayListStack.empty());
    }
}

TEST_F(DisplayListFlow, NestedCallsReturnInOrderAndALeadingEndRunsNothingElse) {
    use_microcode(test::game_ucode);
    install_recorder();
    // List i calls list i + 1 before it records i, so the values are written on the way back, from
    // 100 down to 0, with a hundred returns pending at the deepest point. A list holds at most
    // three commands of 8 bytes, which fit the spacing of 0x20.
    for (uint32_t i = 0; i <= 100; i++) {
        auto l = list(0x10000 + 0x20 * i);
        if (i < 100) l.put(G_DL, 0x10000 + 0x20 * (i + 1));
        l.put(record(0), i);
        l.put(G_ENDDL, 0);
    }
    run(0x10000);
    ASSERT_EQ(recorded.size(), 101u);
    for (uint32_t i = 0; i <= 100; i++) EXPECT_EQ(recorded[i], 100 - i);

    recorded.clear();
    auto l = list(0x30000);
    l.put(G_ENDDL, 0);
    l.put(record(0), 7);
    run(0x30000);
    EXPECT_TRUE(recorded.empty());
    EXPECT_TRUE(state->displayListStack.empty());
}

TEST_F(DisplayListFlow, OnlyTheExactTagSwitchesExtendedModeAndItsCallsReturn) {
    use_microcode(test::game_ucode);
    install_recorder();
    struct Case {
        uint32_t w0, w1;
        uint8_t opcode;
    };
    // The first row switches the mode on and takes its opcode from the low byte of the second
    // word. The other rows change one thing each: the low bits of the first word, the
    // sub-operation in the top four bits of the second (5 or 15), or the byte after the first
    // opcode (0x52 to 0xD2).
    const Case cases[] = {
        {0xE0525464, 0x10000064, 0x64}, {0xE0525465, 0x10000064, 0}, {0xE0525460, 0x10000064, 0},
        {0xE0525464, 0x50000064, 0},    {0xE0525464, 0xF0000064, 0}, {0xE0D25464, 0x10000064, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << std::hex << c.w0 << " " << c.w1);
        // Without this reset the 0x64 set by the first row would remain, and the rows that expect
        // 0 would fail.
        interpreter().extendedOpcode = 0;
        recorded.clear();
        auto l = list(0x10000);
        l.put(c.w0, c.w1);
        l.put(record(0), 1);
        l.put(G_ENDDL, 0);
        run(0x10000);
        EXPECT_EQ(interpreter().extendedOpcode, c.opcode);
        EXPECT_EQ(recorded, std::vector<uint32_t>{1}); // nothing moved the walk
    }

    // With the mode on, the opcode goes to the extended dispatcher even where
    // the family has a handler; sub-op 3 calls, sub-op 0 leaves a word.
    auto& table = Prism::GBIDatabase::extendedTable();
    // The table does not belong to the fixture, so the entry has to be put back after the run or
    // later tests would call this lambda. 51 is 0x33, the low bits of the 0x40000033 commands
    // below.
    const Prism::GBIHandler kept = table[51];
    // The top bit marks values that came through the extended table: 5 arrives as 0x80000005 and
    // cannot be confused with an ordinary record.
    table[51] = [](Prism::State&, const Prism::DisplayList*& cursor) { recorded.push_back(cursor->w1 | 0x80000000u); };
    interpreter().extendedOpcode = 0x40;
    recorded.clear();
    auto l = list(0x10000);
    // The handler takes 5, then sub-operation 3 calls the list at 0x11000, where 7 is taken and
    // the end returns here. Sub-operation 0 writes 1 to 0x12000, sub-operation 2 switches the mode
    // off, and 6 goes to the ordinary recorder.
    l.put(0x40000033, 5);
    l.put(0xE0525464, 0x30011000);
    l.put(0xE0525464, 0x00012000);
    l.put(0xE0525464, 0x20000000);
    l.put(record(0), 6);
    l.put(G_ENDDL, 0);
    auto sub = list(0x11000);
    sub.put(0x40000033, 7);
    sub.put(G_ENDDL, 0);
    run(0x10000);
    table[51] = kept;
    EXPECT_EQ(recorded, (std::vector<uint32_t>{0x80000005, 0x80000007, 6}));
    EXPECT_EQ(read_u32(0x80012000), 1u);
    EXPECT_EQ(interpreter().extendedOpcode, 0);
}

TEST_F(DisplayListFlow, LoadingTheCurrentMicrocodeAgainFlushesAndRunsOnlyTheReloadHook) {
    use_microcode(test::f3dex2_ucode);
    const Prism::GBI* gbi = interpreter().gbi;
    std::fill(rdram + test::ucode_text, rdram + test::ucode_text + 0x200, 0); // would no longer be detected
    startColorImage();
    float identity[4][4] = {{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}, {0, 0, 0, 1}};
    test::write_console_matrix(rdram, 0x20000, identity);
    for (uint32_t i = 0; i < 3; i++) test::write_console_vertex(rdram, 0x21000 + 16 * i, int16_t(i), 1, 0, 0, 0, 0);
    // These differ from the 2, 2, -2, -2 expected at the end, so the check can pass only if
    // something in the run sets the ratios again.
    rsp().clipRatios = {1, 1, -1, -1};
    auto l = list(0x10000);
    l.put(dl::matrix(dl::mtx_projection | dl::mtx_load, 0x20000));
    l.put(dl::vertex(3, 0, 0x21000));
    l.put(dl::triangle(0, 1, 2));
    // The data address travels in a command of its own ahead of the load, which carries the text
    // address. Both equal the addresses already in use, which makes this a reload.
    l.put(0xE1000000, test::ucode_data);
    l.put(0xDD000000, test::ucode_text);
    l.put(G_ENDDL, 0);
    run(0x10000);
    EXPECT_EQ(interpreter().gbi, gbi);
    EXPECT_EQ(rsp().clipRatios, (std::array<int16_t, 4>{2, 2, -2, -2}));
    // The triangle was still in the open draw call when the reload came. An empty open call
    // together with one finished call in the pair shows that it was flushed and not dropped.
    EXPECT_EQ(state->drawCall.triangleCount, 0u);
    EXPECT_EQ(pair().drawCallCount, 1u);
}

TEST_F(DisplayListFlow, ARawCommandSplitAcrossTwoBuffersIsDispatchedOnceBeforeTheRest) {
    Prism::GBI* raw = interpreter().gbiDatabase.rdpCommandTable();
    // The handler reads cursor[0] and cursor[1] as neighbours, so all 16 bytes must lie together
    // before it is called, even when two buffers delivered them.
    raw->map[0x24] = [](Prism::State&, const Prism::DisplayList*& cursor) {
        recorded.insert(recorded.end(), {cursor[0].w0, cursor[0].w1, cursor[1].w0, cursor[1].w1});
    };
    raw->map[0x37] = [](Prism::State&, const Prism::DisplayList*& cursor) { recorded.push_back(cursor->w1); };
    const uint32_t words[] = {0x24000001, 2, 3, 4, 0x37000000, 5};
    std::memcpy(rdram + 0x10000, words, sizeof words);
    const uint8_t* base = rdram + 0x10000;
    // This buffer ends 12 bytes into a 16-byte command. Nothing is dispatched; the 12 bytes are
    // held and 4 are counted as missing. The last buffer supplies those 4 first, and its remaining
    // 8 bytes are the 0x37 command.
    interpreter().runRDP(0x10000, base, base + 12);
    EXPECT_TRUE(recorded.empty());
    interpreter().runRDP(0x1000C, base + 12, base + 12); // an empty buffer changes nothing
    EXPECT_EQ(rdp().pendingCommandMissing, 4u);
    interpreter().runRDP(0x1000C, base + 12, base + 24);
    EXPECT_EQ(recorded, (std::vector<uint32_t>{0x24000001, 2, 3, 4, 5}));
    EXPECT_EQ(rdp().pendingCommandBytes, 0u);
    EXPECT_EQ(state->displayListCounter, 3u);

    // A second buffer that still leaves it short adds what it has and waits.
    recorded.clear();
    interpreter().runRDP(0x10000, base, base + 4);
    interpreter().runRDP(0x10004, base + 4, base + 8);
    EXPECT_TRUE(recorded.empty());
    EXPECT_EQ(rdp().pendingCommandBytes, 8u);
    EXPECT_EQ(rdp().pendingCommandMissing, 8u);
    interpreter().runRDP(0x10008, base + 8, base + 24);
    EXPECT_EQ(recorded, (std::vector<uint32_t>{0x24000001, 2, 3, 4, 5}));
}

TEST_F(DisplayListFlow, TheExtendedOpcodeTakesItsCommandsOutOfRawLists) {
    Prism::GBI* raw = interpreter().gbiDatabase.rdpCommandTable();
    raw->map[0x37] = [](Prism::State&, const Prism::DisplayList*& cursor) { recorded.push_back(cursor->w1); };
    interpreter().extendedOpcode = 0x3A;
    // A start value other than 60 makes the write visible. The top byte 0x3A equals the extended
    // opcode, so that command is taken out of the list, while the 0x37 command behind it still
    // reaches the raw table.
    state->extendedRefreshRate = 0xFFFF;
    const uint32_t words[] = {0x3A000009, 60, 0x37000000, 5}; // sub-operation 9, refresh rate 60
    std::memcpy(rdram + 0x10000, words, sizeof words);
    interpreter().runRDP(0x10000, rdram + 0x10000, rdram + 0x10000 + sizeof words);
    EXPECT_EQ(state->extendedRefreshRate, 60);
    EXPECT_EQ(recorded, std::vector<uint32_t>{5});
}

TEST_F(DisplayListFlow, TasksRaiseTheirInterruptsWhetherTheyRunOrNot) {
    bool paused = true;
    osemu::ViRegisters vi{};
    Prism::DisplayListProcessorSetup setup;
    setup.state = state.get();
    setup.interpreter = dl.get();
    // paused is captured by reference, so changing it later also changes what the processor built
    // here is told.
    setup.renderingPaused = [&] { return paused; };
    setup.viRegisters = &vi;
    Prism::DisplayListProcessor processor(setup);
    plant_microcode(rdram, test::game_ucode, test::ucode_text, test::ucode_data);
    auto l = list(0x10000);
    // Sets a colour image 320 pixels wide, as the field holds the width minus 1, to give the
    // rectangle a target.
    l.put(0xFF100000 | 319, 0x00100000);
    l.put(dl::fill_rect(0, 0, 40, 40));
    l.put(G_ENDDL, 0);
    OSTask task{};
    task.ucode = 0x80000000u | test::ucode_text;
    task.ucode_data = 0x80000000u | test::ucode_data;
    task.data_ptr = 0x80010000u;

    processor.sendDisplayList(task); // paused: nothing is drawn
    // 0x21 joins the SP bit 0x01 and the DP bit 0x20 of the console's interrupt register. A paused
    // task must still report both, or a game waiting for either would hang. The raw list below
    // reports the DP bit alone.
    EXPECT_EQ(interrupts.miRegister, 0x21u);
    EXPECT_EQ(workload().fbPairCount, 0u);
    interrupts.miRegister = 0;
    processor.processDisplayLists(rdram, 0x10000, 0x10010, false);
    EXPECT_EQ(interrupts.miRegister, 0x20u);
    EXPECT_TRUE(state->rdramCheckPending) << "lists that did not run check nothing";

    paused = false;
    interrupts.miRegister = 0;
    processor.sendDisplayList(task);
    // The DP bit is absent now: on the console a full-sync command raises that interrupt, and this
    // list contains none.
    EXPECT_EQ(interrupts.miRegister, 0x01u);
    EXPECT_FALSE(state->rdramCheckPending) << "every run starts with the check for CPU-changed framebuffers";
    EXPECT_EQ(state->drawCall.triangleCount, 2u); // the rectangle
    rsp().setSegment(3, 0x00200000);
    processor.sendDisplayList(task);
    EXPECT_EQ(rsp().segments[3], 0u) << "a segment of the last task carried over into this one";

    // A task whose microcode is unknown runs nothing but still completes.
    interrupts.miRegister = 0;
    task.ucode = 0x80200000u;
    testing::internal::CaptureStdout();
    processor.sendDisplayList(task);
    testing::internal::GetCapturedStdout();
    EXPECT_EQ(interrupts.miRegister, 0x01u);

    // A raw RDP list runs from start to end and raises nothing itself; no
    // end runs nothing.
    const uint32_t raw[] = {0x3E000000, 0x00280000, 0x3E000000, 0x00300000};
    std::memcpy(rdram + 0x11000, raw, sizeof raw);
    interrupts.miRegister = 0;
    // An end of 0 means there is no list, so the command at 0x11008 must not set the depth address
    // yet.
    processor.processDisplayLists(rdram, 0x11008, 0, false);
    EXPECT_NE(rdp().depthAddress, 0x00300000u);
    // The end address is exclusive: 0x11000 to 0x11008 is a single 8-byte command, so the depth
    // address becomes 0x00280000 and the second command waits for the next call.
    processor.processDisplayLists(rdram, 0x11000, 0x11008, false);
    EXPECT_EQ(rdp().depthAddress, 0x00280000u);
    processor.processDisplayLists(rdram, 0x11008, 0x11010, false);
    EXPECT_EQ(rdp().depthAddress, 0x00300000u);
    EXPECT_EQ(interrupts.miRegister, 0u);

    // A save request waits until the render side has applied the
    // configuration, then is served once.
    Prism::ConfigurationFile file(false, Prism::UserPaths{});
    bool applied = false;
    Prism::DisplayListProcessorSetup saving = setup;
    saving.configurationFile = &file;
    saving.configuration = &userConfig;
    saving.configurationApplied = [&] { return applied; };
    Prism::DisplayListProcessor savingProcessor(saving);
    state->configurationSaveRequested = true;
    // The end of 0 gives this call no commands to run, yet the save request is still looked at. It
    // has to survive while applied is false, or the save would be lost.
    savingProcessor.processDisplayLists(rdram, 0x10000, 0, true);
    EXPECT_TRUE(state->configurationSaveRequested);
    applied = true;
    savingProcessor.processDisplayLists(rdram, 0x10000, 0, true);
    EXPECT_FALSE(state->configurationSaveRequested);

    // Bits above the fields are set here too: width 0x1140 becomes 0x140, the origin loses its top
    // byte, and 0xFFFF in v_current is cut to the ten bits 0x3FF.
    vi.origin = 0xFF123456;
    vi.width = 0x1140;
    vi.v_sync = 0x20D;
    vi.v_current = 0xFFFF;
    processor.updateScreen();
    EXPECT_EQ(state->lastScreenUpdate.origin, 0x123456u);
    EXPECT_EQ(state->lastScreenUpdate.width, 0x140u);
    EXPECT_EQ(state->lastScreenUpdate.verticalSync, 0x20Du);
    EXPECT_EQ(state->lastScreenUpdate.currentLine, 0x3FFu);
}

// Every register lands in its own field: each holds a value of its own with
// bits above its field's mask, so a swapped pair or a lost mask shows.
TEST(ScreenUpdateRegisters, EachRegisterIsReadIntoItsFieldWithItsMask) {
    // The three line registers keep ten bits, so 0xFE01 becomes 0x201, 0xFD02 becomes 0x102 and
    // 0xFA0D becomes 0x20D. The origin loses its top byte and the width all bits from 12 up; the
    // other registers come through unchanged.
    osemu::ViRegisters r;
    r.status = 0xA1B2C3D4;
    r.origin = 0xFE123456;
    r.width = 0xFFFFF140;
    r.v_intr = 0x0000FE01;
    r.v_current = 0x0000FD02;
    r.burst = 0x03E52239;
    r.v_sync = 0x0000FA0D;
    r.h_sync = 0x00150C69;
    r.leap = 0x0C6F0C6E;
    r.h_start = 0x006C02EC;
    r.v_start = 0x002501FF;
    r.v_burst = 0x000E0204;
    r.x_scale = 0x01000200;
    r.y_scale = 0x02000400;
    Prism::VI expected;
    expected.status = 0xA1B2C3D4;
    expected.origin = 0x123456;
    expected.width = 0x140;
    expected.interruptLine = 0x201;
    expected.currentLine = 0x102;
    expected.burst = 0x03E52239;
    expected.verticalSync = 0x20D;
    expected.horizontalSync = 0x00150C69;
    expected.leap = 0x0C6F0C6E;
    expected.horizontalStart = 0x006C02EC;
    expected.verticalStart = 0x002501FF;
    expected.verticalBurst = 0x000E0204;
    expected.xScale = 0x01000200;
    expected.yScale = 0x02000400;
    EXPECT_EQ(Prism::DisplayListProcessor::readVI(r), expected);
}

TEST_F(DisplayListFlow, BrokenListsEndInsideMemoryAndInTime) {
    use_microcode(test::game_ucode);
    install_recorder();
    // Bounds the number of commands in a run; a jump to itself would otherwise never end.
    interpreter().commandBudget = 10000;
    struct Case {
        const char* name;
        std::vector<std::pair<uint32_t, uint32_t>> commands;
    };
    // The record in front takes 8 bytes, so the broken command sits at 0x10008 and the two
    // self-references name its own address. The jump leaves no return address and is stopped by
    // the budget, while the call would add one each time round, which is why the stack needs a
    // depth limit of its own.
    const Case cases[] = {
        {"call outside memory", {{G_DL, 0x00FFFFF8}}},
        {"jump to itself", {{G_DL | 0x10000, 0x00010008}}},
        {"call to itself", {{G_DL, 0x00010008}}},
        {"running off the end of memory", {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        recorded.clear();
        uint32_t start = 0x10000;
        if (c.commands.empty()) {
            // 16 bytes hold exactly the two records and no end command. The walk has to stop at
            // the end of memory instead of reading a third command beyond it.
            start = ram_size - 16;
            auto l = list(start);
            l.put(record(0), 1);
            l.put(record(0), 2);
        } else {
            auto l = list(start);
            l.put(record(0), 1);
            for (const auto& [w0, w1] : c.commands) l.put(w0, w1);
            l.put(record(0), 9);
            l.put(G_ENDDL, 0);
        }
        testing::internal::CaptureStderr();
        run(start);
        testing::internal::GetCapturedStderr();
        EXPECT_EQ(recorded.front(), 1u);
        // The 9 stands behind the broken command; recording it last would mean the walk had gone
        // on as if the call or jump had returned.
        EXPECT_NE(recorded.back(), 9u);
        EXPECT_LE(state->displayListStack.size(), Prism::DisplayListInterpreter::MaxReturnDepth);
    }
}

} // namespace display_list_flow_test
