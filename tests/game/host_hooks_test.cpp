#include <gtest/gtest.h>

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
        hook(rdram, &ctx);
        EXPECT_EQ(outer.count(), 1u);
    }
    hook(rdram, &ctx);
    EXPECT_EQ(ctx.r2, 7u);
}

} // namespace
