#include <gtest/gtest.h>

#include <cstdio>
#include <unistd.h>

#include "recomp.h"
#include "support/console_fixture.h"
#include "support/faults.h"

namespace traps_test {

using ::testing::ExitedWithCode;

// The trap entry points print to standard output; death tests read standard
// error, so the child sends one to the other first.
#define STDOUT_TO_STDERR() dup2(STDERR_FILENO, STDOUT_FILENO)

TEST(TrapsDeathTest, BreakPrintsItsAddressAndExits) {
    EXPECT_EXIT({ STDOUT_TO_STDERR(); do_break(0x80012340); }, ExitedWithCode(1),
                "^Encountered break at original vram 0x80012340\n$");
}

TEST(TrapsDeathTest, SwitchOutOfBounds) {
    EXPECT_EXIT({ STDOUT_TO_STDERR(); switch_error("func_15001234", 0x15001250, 0x8009A000); }, ExitedWithCode(1),
                "^Switch-case out of bounds in func_15001234 at 0x15001250 for jump table at 0x8009A000\n$");
}

TEST(TrapsDeathTest, StatusWriteMayOnlyChangeFr) {
    recomp_context ctx{};
    ctx.f_odd = &ctx.f0.u32h;
    EXPECT_EXIT({ STDOUT_TO_STDERR(); cop0_status_write(&ctx, RECOMP_STATUS_FR | 1); }, ExitedWithCode(1),
                "^Unhandled status register bits changed: 0x00000001\n$");
}

TEST(TrapsDeathTest, UnknownFunctionAddress) {
    EXPECT_EXIT(get_function(0x15000004), ExitedWithCode(1), "^Failed to find function at 0x15000004\n$");
}

TEST(Status, FrRepointsTheOddRegisters) {
    recomp_context ctx{};
    ctx.f_odd = &ctx.f0.u32h;
    cop0_status_write(&ctx, RECOMP_STATUS_FR);
    EXPECT_EQ(ctx.f_odd, &ctx.f1.u32l);
    EXPECT_TRUE(ctx.fr_mode);
    EXPECT_EQ(ctx.cop0_status, RECOMP_STATUS_FR);
    // Odd register 3 is the word at index 4 from f_odd: f3's own low half.
    ctx.f_odd[(3 - 1) * 2] = 0x3F800000;
    EXPECT_EQ(ctx.f3.fl, 1.0f);

    cop0_status_write(&ctx, RECOMP_STATUS_FR);  // the same value again changes nothing
    EXPECT_EQ(ctx.f_odd, &ctx.f1.u32l);

    cop0_status_write(&ctx, 0);
    EXPECT_EQ(ctx.f_odd, &ctx.f0.u32h);
    EXPECT_FALSE(ctx.fr_mode);
    // FR = 0: odd register 1 is the high half of f0.
    ctx.f0.u64 = 0x4000000000000000ULL;
    EXPECT_EQ(ctx.f_odd[0], 0x40000000u);
}

TEST(Status, ReadSignExtends) {
    recomp_context ctx{};
    ctx.cop0_status = 0x80000000u;
    EXPECT_EQ((int64_t)cop0_status_read(&ctx), (int64_t)INT32_MIN);
}

TEST(TrapsDeathTest, SyscallNamesTrapAndCallerThenExits) {
    recomp_context ctx{};
    ctx.r31 = 0xFFFFFFFF80012344ULL;  // ra is held sign-extended; the low word is reported
    EXPECT_EXIT(recomp_syscall_handler(nullptr, &ctx, 0x150AD770), ExitedWithCode(1),
                "\\[extras\\] The game stopped with an error \\(syscall at 0x150AD770, called from 0x80012344\\)\\.\n"
                "The game stopped with an error \\(syscall at 0x150AD770, called from 0x80012344\\)\\.\n"
                "Exiting with exit status '1'\\. Function recomp_syscall_handler");
}

// An installed handler sees the trap first; if it returns, the default stop
// still follows, so a raiser never runs on.
uint32_t seen_vram = 0;
void returning_handler(uint8_t*, recomp_context*, uint32_t vram) {
    seen_vram = vram;
    std::fprintf(stderr, "handler saw 0x%08X\n", vram);
}

TEST(TrapsDeathTest, SyscallHandlerThatReturnsStillStops) {
    recomp_context ctx{};
    EXPECT_EXIT(
        {
            recomp::set_syscall_handler(returning_handler);
            recomp_syscall_handler(nullptr, &ctx, 0x10007DA0);
        },
        ExitedWithCode(1), "^handler saw 0x10007DA0\n\\[extras\\] The game stopped");
}

TEST(Syscall, InstallingReturnsThePreviousHandler) {
    EXPECT_EQ(recomp::set_syscall_handler(returning_handler), nullptr);
    EXPECT_EQ(recomp::set_syscall_handler(nullptr), &returning_handler);
}

using ConsoleWindowDeathTest = test::ConsoleFixture;

TEST_F(ConsoleWindowDeathTest, UncachedAddressesAreNotAliasedOntoRam) {
    // 0xA0000000 maps to window offset 0x20000000, which is reserved but
    // never opened: the access faults rather than reading RAM.
    const gpr uncached = game::reg_of(0xA0000000);
    EXPECT_MEMORY_FAULT({ volatile int32_t v = MEM_W(0, uncached); (void)v; });
}

} // namespace traps_test

#undef STDOUT_TO_STDERR
