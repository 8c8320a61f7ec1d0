/*
 * Exercises three kinds of hook slot: one that runs a routine on the console's memory and
 * registers, one whose answer can end the routine that called it, and one that passes a number
 * through. Installing a routine returns the one it replaces, and a HookRecorder relies on that
 * order of nesting: it takes a slot over for a scope, logs the calls, then puts the former routine
 * back. Two slots outlive a single test, so what is installed in them has to be taken out again.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "game/hook_slots.h"
#include "game/host_hooks.h"
#include "support/console_fixture.h"
#include "support/hook_recorder.h"

namespace {

using HostHooks = test::ConsoleFixture;

void set_v0(uint8_t*, recomp_context* ctx) { ctx->r2 = 7; }

TEST_F(HostHooks, EmptySlotDoesNothingAndInstallReturnsThePrevious) {
    game::HostHook hook("test_hook");
    ctx.r2 = 1;
    hook(rdram, &ctx);
    EXPECT_EQ(ctx.r2, 1u);
    EXPECT_EQ(hook.install(set_v0), nullptr);
    hook(rdram, &ctx);
    EXPECT_EQ(ctx.r2, 7u);
    EXPECT_EQ(hook.install(nullptr), set_v0);
    // r2 still holds 7 from the last call, so without this reset a slot that kept set_v0 would
    // look the same as an empty one.
    ctx.r2 = 1;
    hook(rdram, &ctx);
    EXPECT_EQ(ctx.r2, 1u);
}

TEST_F(HostHooks, RecordersStackAndPutBackWhatWasInstalled) {
    game::HostHook hook("test_hook");
    hook.install(set_v0);
    {
        test::HookRecorder outer(hook);
        {
            test::HookRecorder inner(hook, [](uint8_t*, recomp_context* c) { c->r2 = 9; });
            ctx.r4 = 3;
            hook(rdram, &ctx);
            EXPECT_EQ(ctx.r2, 9u);
            ASSERT_EQ(inner.count(), 1u);
            EXPECT_EQ(inner.calls()[0].r4, 3u);
        }
        // The count of 1 covers this call alone: the earlier one stopped at the inner recorder and
        // was not passed down.
        hook(rdram, &ctx);
        EXPECT_EQ(outer.count(), 1u);
    }
    hook(rdram, &ctx);
    EXPECT_EQ(ctx.r2, 7u);
}

game::HostEntryHook test_entry_hook("test_entry_hook");

// A routine with an entry hook, as the game's routines use one: the hook may
// end it before any of its own work.
void routine_with_entry_hook(uint8_t* rdram, recomp_context* ctx) {
    if (test_entry_hook(rdram, ctx) != 0) return;
    ctx->r2 = 0x55;
    game::write_u32(rdram, 0x80100000, 0xABCD);
}

TEST_F(HostHooks, AnEmptyEntryHookAnswersZeroAndTheRoutineRuns) {
    // Walks r0 to r31 as one array. The multiplier runs from 1 to 15, so the patterns go from
    // 0x1111... to 0xFFFF... without overflow and a change to a register shows.
    for (uint32_t i = 0; i < 32; i++) (&ctx.r0)[i] = 0x1111111111111111ull * (i % 15 + 1);
    const recomp_context before = ctx;
    EXPECT_EQ(test_entry_hook(rdram, &ctx), 0);
    EXPECT_EQ(std::memcmp(&before, &ctx, sizeof ctx), 0);

    routine_with_entry_hook(rdram, &ctx);
    EXPECT_EQ(ctx.r2, 0x55u);
    EXPECT_EQ(read_u32(0x80100000), 0xABCDu);
}

TEST_F(HostHooks, AnEntryHookAnsweringNonZeroEndsTheRoutineWithItsV0) {
    test::HookRecorder hook(test_entry_hook, [](uint8_t*, recomp_context* c) {
        c->r2 = c->r4;
        return 1;
    });
    ctx.r4 = 0x80123450;
    ctx.r5 = 7;
    routine_with_entry_hook(rdram, &ctx);
    EXPECT_EQ(ctx.r2, 0x80123450u);
    // Reading 0 needs memory that starts zeroed, since the routine writes 0xABCD here whenever it
    // runs on.
    EXPECT_EQ(read_u32(0x80100000), 0u);
    // The recorder saw the registers its caller set.
    ASSERT_EQ(hook.count(), 1u);
    EXPECT_EQ(hook.calls()[0].r4, 0x80123450u);
    EXPECT_EQ(hook.calls()[0].r5, 7u);
}

TEST_F(HostHooks, AValueHookAnswersItsInputUntilARoutineIsInstalled) {
    game::HostValueHook hook("test_value_hook");
    EXPECT_EQ(hook(rdram, 1234), 1234);
    EXPECT_EQ(hook(rdram, -32768), -32768);
    {
        test::HookRecorder halve(hook, [](uint8_t*, int32_t v) { return v / 2; });
        EXPECT_EQ(hook(rdram, 1234), 617);
        EXPECT_EQ(halve.values(), (std::vector<int32_t>{1234}));
        // A recorder given no routine answers the input itself; had it passed 99 on to halve, the
        // answer would be 49.
        test::HookRecorder watch(hook);
        EXPECT_EQ(hook(rdram, 99), 99);
    }
    EXPECT_EQ(hook(rdram, 5), 5);
}

// The program reports the slots it left empty from this list: it names every
// slot host_hooks.h declares, in their order, and tells the filled ones.
TEST(HookSlots, TheListNamesEverySlotTheHeaderDeclaresAndTellsTheFilledOnes) {
    std::ifstream header(HOST_HOOKS_HEADER);
    ASSERT_TRUE(header) << HOST_HOOKS_HEADER;
    std::vector<std::string> declared;
    for (std::string line; std::getline(header, line);) {
        std::istringstream words(line);
        std::string inline_word, kind, name;
        // Takes lines shaped as "inline HostHook name{...". The name is cut at the brace, so a
        // declaration split over lines would be missed.
        if (!(words >> inline_word >> kind >> name) || inline_word != "inline" || kind.rfind("Host", 0) != 0) continue;
        if (kind.size() < 4 || kind.compare(kind.size() - 4, 4, "Hook") != 0) continue;
        declared.push_back(name.substr(0, name.find('{')));
    }
    std::vector<std::string> listed;
    for (const game::HookSlotState& slot : game::hook_slot_states()) listed.push_back(slot.name);
    // Guards the comparison below: if the parse matched nothing, two empty lists would still be
    // equal.
    ASSERT_GT(declared.size(), 90u);
    EXPECT_EQ(listed, declared);

    const auto filled = [](const char* name) {
        for (const game::HookSlotState& slot : game::hook_slot_states()) {
            if (std::strcmp(slot.name, name) == 0) return slot.installed;
        }
        return false;
    };
    // This slot belongs to the program, so its routine is kept here and put back at the end.
    recomp_func_t* before = game::hooks::frame_timing_hook.install(set_v0);
    EXPECT_TRUE(filled("frame_timing_hook"));
    game::hooks::frame_timing_hook.install(nullptr);
    EXPECT_FALSE(filled("frame_timing_hook"));
    game::hooks::frame_timing_hook.install(before);
}

} // namespace
