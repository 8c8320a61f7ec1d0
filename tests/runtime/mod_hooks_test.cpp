// The hook table and its dispatcher, with host functions as the mods' hooks.
#include <gtest/gtest.h>

#include <cstring>
#include <unistd.h>
#include <vector>

#include "recomp/mods/hook_stack.h"
#include "recomp/mods/hooks.h"
#include "recomp/overlays.h"
#include "support/console_fixture.h"

#include "mod_context_access.h"

namespace mod_hooks_test {

using namespace recomp::mods;

std::vector<int> calls;
recomp_context seen;

template <int Id>
void recording_hook(uint8_t*, recomp_context* ctx) {
    calls.push_back(Id);
    seen = *ctx;
}

// Changes registers, which must not leak, and memory, which must stay.
void scribbling_hook(uint8_t* rdram, recomp_context* ctx) {
    ctx->r2 = 0xBAD;
    ctx->r4 = 0xBAD;
    ctx->r29 -= 64;
    MEM_W(0, 0xFFFFFFFF80100000ull) = 0x1234;
}

class ModHooks : public test::ConsoleFixture {
protected:
    void SetUp() override {
        ConsoleFixture::SetUp();
        calls.clear();
        reset_hooks();
    }
    void TearDown() override {
        reset_hooks();
        ConsoleFixture::TearDown();
    }

    // Three mods, at load-order positions 2, 0 and 1.
    void open_three_mods() {
        for (const char* id : {"m0", "m1", "m2"}) {
            ModManifest manifest;
            manifest.mod_id = id;
            mods.add_opened_mod(std::move(manifest), create_mod_config(), {0}, {}, {});
        }
        access.set_load_order({1, 2, 0});
    }

    gpr export_result(const char* name, recomp_context saved) {
        register_hook_exports();
        recomp_func_t* get_return = recomp::overlays::get_base_export(name);
        EXPECT_NE(get_return, nullptr) << name;
        push_hook_return_context(saved);
        recomp_context hook_ctx{};
        hook_ctx.r2 = 0x5555;
        get_return(rdram, &hook_ctx);
        pop_hook_return_context();
        return hook_ctx.r2;
    }

    ModContext mods{std::chrono::milliseconds{50}};
    ModContextTestAccess access{mods};
};

TEST_F(ModHooks, EntrySlotsRunInLoadOrderAndReturnSlotsInReverse) {
    open_three_mods();
    set_hook_count(2);
    for (size_t slot : {0, 1}) {
        add_hook(slot, 0, recording_hook<0>);
        add_hook(slot, 1, recording_hook<1>);
        add_hook(slot, 2, recording_hook<2>);
    }
    set_hook_type(1, true);
    sort_hooks(mods);

    run_hook(rdram, &ctx, 0);
    EXPECT_EQ(calls, (std::vector<int>{1, 2, 0})) << "positions 0, 1, 2";
    calls.clear();
    run_hook(rdram, &ctx, 1);
    EXPECT_EQ(calls, (std::vector<int>{0, 2, 1})) << "positions 2, 1, 0";
}

TEST_F(ModHooks, EachHookStartsFromTheRoutinesRegistersAndOnlyMemoryChangesStay) {
    set_hook_count(1);
    add_hook(0, 0, scribbling_hook);
    add_hook(0, 1, recording_hook<1>);
    ctx.r2 = 0x22;
    ctx.r4 = 0x44;
    const recomp_context before = ctx;

    run_hook(rdram, &ctx, 0);
    EXPECT_EQ(seen.r2, 0x22u);
    EXPECT_EQ(seen.r4, 0x44u);
    EXPECT_EQ(seen.r29, before.r29);
    EXPECT_EQ(std::memcmp(&ctx, &before, sizeof ctx), 0) << "the routine goes on with its registers";
    EXPECT_EQ(read_u32(0x80100000), 0x1234u);
}

TEST_F(ModHooks, AnEmptySlotLeavesTheContextAsItWas) {
    set_hook_count(3);
    ctx.r5 = 0x55;
    ctx.f12.u64 = 0x3FF0000000000000ull;
    const recomp_context before = ctx;
    run_hook(rdram, &ctx, 2);
    EXPECT_EQ(std::memcmp(&ctx, &before, sizeof ctx), 0);
    EXPECT_EQ(hook_return_context().r5, 0u) << "the saved context was popped";
}

TEST_F(ModHooks, ReturnExportsReadTheHookedRoutinesResults) {
    recomp_context saved{};
    saved.r2 = 0xFFFFFF80;
    saved.r3 = 0x00000000FFFFFFFEull;
    struct Case {
        const char* name;
        gpr v0;
    };
    const Case cases[] = {
        {"recomphook_get_return_u8", 0x80},
        {"recomphook_get_return_s8", static_cast<gpr>(-128)},
        {"recomphook_get_return_u16", 0xFF80},
        {"recomphook_get_return_s16", static_cast<gpr>(-128)},
        {"recomphook_get_return_u32", static_cast<gpr>(-128)},
        {"recomphook_get_return_s32", static_cast<gpr>(-128)},
        {"recomphook_get_return_ptr", static_cast<gpr>(-128)},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(export_result(c.name, saved), c.v0) << c.name;
    }

    // A 64-bit result comes back in v0 and v1, each a sign-extended word.
    register_hook_exports();
    for (const char* name : {"recomphook_get_return_s64", "recomphook_get_return_u64"}) {
        push_hook_return_context(saved);
        recomp_context hook_ctx{};
        recomp::overlays::get_base_export(name)(rdram, &hook_ctx);
        pop_hook_return_context();
        EXPECT_EQ(hook_ctx.r2, static_cast<gpr>(-128)) << name;
        EXPECT_EQ(hook_ctx.r3, static_cast<gpr>(-2)) << name;
    }

    // Float results are copied bit for bit, a NaN's payload included; the
    // upper words of the hook's registers stay.
    saved.f0.u64 = 0x11111111FFC00001ull;
    saved.f1.u64 = 0x2222222233333333ull;
    recomp_context hook_ctx{};
    hook_ctx.f0.u64 = 0xAAAAAAAA00000000ull;
    hook_ctx.f1.u64 = 0xBBBBBBBB00000000ull;
    push_hook_return_context(saved);
    recomp::overlays::get_base_export("recomphook_get_return_float")(rdram, &hook_ctx);
    EXPECT_EQ(hook_ctx.f0.u64, 0xAAAAAAAAFFC00001ull);
    EXPECT_EQ(hook_ctx.f1.u64, 0xBBBBBBBB00000000ull);
    recomp::overlays::get_base_export("recomphook_get_return_double")(rdram, &hook_ctx);
    pop_hook_return_context();
    EXPECT_EQ(hook_ctx.f0.u64, 0xAAAAAAAAFFC00001ull);
    EXPECT_EQ(hook_ctx.f1.u64, 0xBBBBBBBB33333333ull);
}

// A hook that runs another slot, as when it calls a hooked routine: the
// exports read the innermost routine's results, then the outer ones again.
gpr inner_v0 = 0, outer_v0 = 0;
void outer_hook(uint8_t* rdram, recomp_context* ctx) {
    recomp_context inner = *ctx;
    inner.r2 = 7;
    run_hook(rdram, &inner, 1);
    recomp::overlays::get_base_export("recomphook_get_return_s32")(rdram, ctx);
    outer_v0 = ctx->r2;
}
void inner_hook(uint8_t* rdram, recomp_context* ctx) {
    recomp::overlays::get_base_export("recomphook_get_return_s32")(rdram, ctx);
    inner_v0 = ctx->r2;
}

TEST_F(ModHooks, NestedSlotsReadTheInnermostResults) {
    register_hook_exports();
    set_hook_count(2);
    add_hook(0, 0, outer_hook);
    add_hook(1, 0, inner_hook);
    ctx.r2 = 3;
    run_hook(rdram, &ctx, 0);
    EXPECT_EQ(inner_v0, 7u);
    EXPECT_EQ(outer_v0, 3u);
    EXPECT_EQ(ctx.r2, 3u);
}

TEST_F(ModHooks, ASlotEqualToTheCountEndsTheProgram) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    set_hook_count(2);
    EXPECT_EXIT(
        {
            dup2(STDERR_FILENO, STDOUT_FILENO);
            run_hook(rdram, &ctx, 2);
        },
        ::testing::ExitedWithCode(1),
        "\\[mods\\] Hook slot 2 triggered, but only 2 hook slots have been registered!\n"
        ".*Encountered an error with loaded mods: hook slot out of bounds");
}

} // namespace mod_hooks_test
