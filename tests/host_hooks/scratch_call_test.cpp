#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "game/kit.h"
#include "host/hooks/accessors.h"
#include "host/hooks/scratch_call.h"
#include "support/console_fixture.h"

namespace {

using ScratchCall = test::ConsoleFixture;

// A routine of the test's own at an address no game routine has, and its
// declaration.
constexpr uint32_t probe = 0x150A0000;
using ProbeCall = uint32_t(uint32_t a0, game::Out record, uint32_t a2, uint32_t a3, uint32_t w4);
constexpr game::Routine<probe, ProbeCall> probe_call{
    "probe", "uint32_t(uint32_t a0, Out record, uint32_t a2, uint32_t a3, uint32_t w4)", __FILE__, __LINE__};
constexpr uint32_t kept_word = 0x800DBE64;
constexpr uint32_t other_word = 0x800DBE68;

struct Seen {
    uint32_t a0, a1, sp, stack16;
};
Seen seen;

// A routine that leaves nothing as it found it: every register, the two
// words it "changes as a side effect", a record it was handed and its frame.
void clobbering_probe(uint8_t* rdram, recomp_context* ctx) {
    seen = {fennik::reg_word(ctx->r4), fennik::reg_word(ctx->r5), fennik::reg_word(ctx->r29),
            game::read_u32(rdram, fennik::reg_word(ctx->r29) + 16)};
    const uint32_t sp = fennik::reg_word(ctx->r29);
    for (uint32_t i = 0; i < 32; i++) game::write_u32(rdram, sp - 64 + 4 * i, 0xDEAD0000 + i);  // its frame
    game::write_u32(rdram, seen.a1 + 4, 77);                                                     // the record
    game::write_u32(rdram, kept_word, 0xBAD);
    game::write_u32(rdram, other_word, 0xBAD);
    gpr* gprs = &ctx->r0;
    for (int i = 1; i < 32; i++) gprs[i] = 0xC0FFEE00ull + i;
    fpr* fprs = &ctx->f0;
    for (int i = 0; i < 32; i++) fprs[i].u64 = 0x7FF0000000000001ull + i;
    ctx->hi = 1;
    ctx->lo = 2;
    ctx->f0.fl = 12.5f;
    ctx->r2 = 3;
}

TEST_F(ScratchCall, EveryRegisterAndKeptWordComesBackAndTheCallersFrameIsUntouched) {
    enter(probe, clobbering_probe);
    gpr* gprs = &ctx.r0;
    for (int i = 1; i < 32; i++) gprs[i] = 0x0101010101010101ull * i;
    ctx.r29 = game::reg_of(0x807F0000);
    fpr* fprs = &ctx.f0;
    for (int i = 0; i < 32; i++) fprs[i].u64 = 0x4000000000000000ull + i;
    ctx.hi = 0x1234;
    ctx.lo = 0x5678;
    write_u32(kept_word, 85);
    write_u32(other_word, 40);
    // The interrupted routine's frame and what lies above it.
    for (uint32_t a = 0x807F0000; a < 0x807F0400; a += 4) write_u32(a, a ^ 0x5A5A5A5A);
    const recomp_context before = ctx;

    const uint32_t kept[] = {kept_word};
    uint32_t answer = 0, record_field = 0, record_sp = 0;
    float f0 = 0;
    fennik::call_game_on_scratch_frame(rdram, &ctx, {
        .scratch_bytes = 1024,
        .kept_words = kept,
        .call = [&](uint8_t* rdram, recomp_context* c, uint32_t sp) {
            const uint32_t record = sp + 0x40;
            fennik::clear_guest_bytes(rdram, record, 16);
            answer = probe_call(rdram, c, 0xFFFFFFFFu, game::into(record), 0u, 0u, 0xABu);
            f0 = c->f0.fl;
            record_field = game::read_u32(rdram, record + 4);
            record_sp = sp;
        },
    });

    // The call opens its frame of five words below the scratch frame.
    EXPECT_EQ(record_sp, 0x807F0000u - 1024);
    EXPECT_EQ(seen.sp, record_sp - game::call_frame_bytes(5));
    EXPECT_EQ(seen.a0, 0xFFFFFFFFu);
    EXPECT_EQ(seen.a1, record_sp + 0x40);
    EXPECT_EQ(seen.stack16, 0xABu);
    EXPECT_EQ(answer, 3u);
    EXPECT_EQ(f0, 12.5f);
    EXPECT_EQ(record_field, 77u);

    EXPECT_EQ(std::memcmp(&before, &ctx, sizeof ctx), 0);
    EXPECT_EQ(read_u32(kept_word), 85u);
    EXPECT_EQ(read_u32(other_word), 0xBADu) << "only the listed words are restored";
    for (uint32_t a = 0x807F0000; a < 0x807F0400; a += 4) ASSERT_EQ(read_u32(a), a ^ 0x5A5A5A5A) << std::hex << a;
}

} // namespace
