#include <gtest/gtest.h>

#include <cstring>
#include <stdexcept>
#include <vector>

#include "game/attach_effects/spawn_patterns.h"
#include "game/behaviours/block4/shot_marks.h"
#include "game/frame.h"
#include "game/framework/asset_tree.h"
#include "game/gfx/leaf_maths.h"
#include "game/gfx/viewports.h"
#include "game/hud/trig.h"
#include "game/spray_effects/spray_debris.h"
#include "support/console_fixture.h"
#include "support/game_fixture.h"
#include "support/library_copies.h"

namespace {

using CallHelper = test::ConsoleFixture;

// A routine of six arguments, written as the game writes them: the first four
// in a0-a3, the fifth and sixth read from its caller's frame at sp+0x10/0x14.
// It clobbers the argument and temporary registers, as routines may.
void six_args(uint8_t* rdram, recomp_context* ctx) {
    const int32_t e = MEM_W(0x10, ctx->r29);
    const int32_t f = MEM_W(0x14, ctx->r29);
    ctx->r2 = ADD32(ADD32(ADD32(ctx->r4, ctx->r5), ADD32(ctx->r6, ctx->r7)), ADD32(e, f * 1000));
    ctx->r4 = ctx->r8 = ctx->r12 = 0xDEAD;
}

TEST_F(CallHelper, PassesExtraArgumentsOnTheConsoleStack) {
    const gpr saved[8] = {1, 2, 3, 4, 5, 6, 7, 8};
    gpr* s_regs[8] = {&ctx.r16, &ctx.r17, &ctx.r18, &ctx.r19, &ctx.r20, &ctx.r21, &ctx.r22, &ctx.r23};
    for (int i = 0; i < 8; i++) *s_regs[i] = saved[i];
    const gpr sp = ctx.r29;

    EXPECT_EQ(call(six_args, 1, 2, 3, 4, 5, 6), 6015u);
    EXPECT_EQ(ctx.r29, sp);
    for (int i = 0; i < 8; i++) EXPECT_EQ(*s_regs[i], saved[i]) << "s" << i;
    // The frame sat below the caller's sp, so nothing above it was written.
    EXPECT_EQ(read_u32(test::ConsoleFixture::stack_top), 0u);
}

TEST_F(CallHelper, NegativeArgumentsAreSignExtended) {
    call(six_args, -1, 0, 0, 0, 0, 0);
    EXPECT_EQ(ctx.r2, 0xFFFFFFFFFFFFFFFFULL);
}

TEST_F(CallHelper, CallsByAddressGoThroughTheRegistry) {
    enter(0x15001000, six_args);
    EXPECT_EQ(game::call_address(rdram, &ctx, 0x15001000, 10, 20, 0, 0, 1, 0), 31u);
}

// Routines that take their leading floats in f12/f14, by console address:
// a call that hands them words the float registers do not hold stops the
// debug and sanitizer builds, while calls that set the registers (by hand or
// through call_with_float_pair) and routines of words only go through.
// Debug and sanitizer builds give every argument register and the stack
// words past a call's own words a value no caller passes, so a routine that
// reads a word it was not given reads that, not what an earlier call left.
TEST_F(CallHelper, WordsPastTheCallsOwnArePoisoned) {
#ifdef NDEBUG
    GTEST_SKIP() << "release builds pass only the call's words";
#else
    static std::vector<uint32_t> seen;
    const auto look = [](uint8_t* rdram, recomp_context* c) {
        seen = {U32(c->r4), U32(c->r5), U32(c->r6), U32(c->r7)};
        for (uint32_t k = 0; k < 6; k++) seen.push_back(U32(MEM_W(0x10 + 4 * k, c->r29)));
    };
    const uint32_t p = game::argument_poison(0);
    const auto poison = [&](uint32_t k) { return game::argument_poison(k); };
    ctx.r6 = ctx.r7 = 7;  // left by an earlier call
    call(+look, 1u, 2u);
    EXPECT_EQ(seen, (std::vector<uint32_t>{1, 2, poison(2), poison(3), poison(4), poison(5), poison(6), poison(7),
                                           seen[8], seen[9]}));
    call(+look, 1u, 2u, 3u, 4u, 5u);
    EXPECT_EQ(std::vector<uint32_t>(seen.begin(), seen.begin() + 9),
              (std::vector<uint32_t>{1, 2, 3, 4, 5, poison(5), poison(6), poison(7), poison(8)}));
    EXPECT_EQ(p, 0xDEAD0000u);
    EXPECT_NE(poison(1), poison(2)) << "each word its own value, so a shifted read shows";
#endif
}

// Calls by a run-time address are checked against the target's declaration:
// its leading floats travel in f12/f14, and no fewer words than it names.
TEST_F(CallHelper, RunTimeCallsAreCheckedAgainstTheTargetsDeclaration) {
    ASSERT_NE(game::declared_routine(game::fn::arc_spawn_callback.address), nullptr);
    EXPECT_EQ(game::declared_routine(game::fn::arc_spawn_callback.address)->float_regs, 3u);
    EXPECT_EQ(game::declared_routine(game::fn::surface_kind_decal.address)->float_regs, 1u);
    EXPECT_EQ(game::declared_routine(0x15001000), nullptr);
    const unsigned pair_words = game::declared_routine(game::fn::arc_spawn_callback.address)->words;
    enter(game::fn::arc_spawn_callback.address, six_args);
    enter(game::fn::surface_kind_decal.address, six_args);
    const uint32_t x = game::float_bits(3.0f), y = game::float_bits(-2.0f);
    std::vector<uint32_t> words(pair_words, 0u);
    words[0] = x;
    words[1] = y;
    ctx.f12.fl = 3.0f;
    ctx.f14.fl = -2.0f;
    game::check_run_time_call(&ctx, game::fn::arc_spawn_callback.address, words.data(), words.size(), 3);
    // The words as integers, the caller having set f12/f14 to them itself.
    game::check_run_time_call(&ctx, game::fn::arc_spawn_callback.address, words.data(), words.size(), 0);
    // Or left out: f12 is the caller's.
    ASSERT_EQ(game::declared_routine(game::fn::sinf.address)->words, 1u);
    game::check_run_time_call(&ctx, game::fn::sinf.address, words.data(), 0, 0);
#ifndef NDEBUG
    ctx.f14.fl = 0.0f;  // stale from an earlier call
    EXPECT_DEATH(game::check_run_time_call(&ctx, game::fn::arc_spawn_callback.address, words.data(), words.size(), 0), "f12/f14 do not hold");
    EXPECT_DEATH(game::check_run_time_call(&ctx, game::fn::arc_spawn_callback.address, words.data(), 2, 3), "passes 2 argument word");
    EXPECT_DEATH(game::call_address(rdram, &ctx, game::fn::surface_kind_decal.address, y, 255u), "surface_kind_decal");
#endif
}

// The debug builds stop a declared call that the declaration does not fit:
// floats where it takes integers, a result it gives left unset, more words
// than any call may carry.
TEST_F(CallHelper, DeclaredCallsThatBreakTheirDeclarationStopTheGame) {
#ifdef NDEBUG
    GTEST_SKIP() << "release builds do not check calls";
#else
    const uint32_t words[4] = {1, 2, 3, 4};
    EXPECT_DEATH(game::check_run_time_call(&ctx, game::fn::dist2d_approx.address, words, 4, 1),
                 "passes in f12/f14 words it takes in integer registers");
    enter(game::fn::dist2d_approx.address, [](uint8_t*, recomp_context*) {});
    EXPECT_DEATH(game::fn::dist2d_approx(rdram, &ctx, 1, 2, 3, 4), "dist2d_approx.*without setting the result");
    enter(game::fn::dist2d_approx.address, [](uint8_t*, recomp_context* c) { c->r2 = ADD32(ADD32(c->r4, c->r5), ADD32(c->r6, c->r7)); });
    EXPECT_EQ(game::fn::dist2d_approx(rdram, &ctx, 1, 2, 3, 4), 10);
    enter(game::fn::asset_find.address, six_args);
    const std::vector<uint32_t> path(game::max_declared_words - 1, 0u);
    EXPECT_EQ(game::fn::asset_find(rdram, &ctx, nullptr, 1u, std::span(path.data(), game::max_declared_words - 2)), 1);
    EXPECT_DEATH(game::fn::asset_find(rdram, &ctx, nullptr, 1u, std::span(path)), "more further words than any call may");
#endif
}

TEST_F(CallHelper, ByteStreamsKeepConsoleOrder) {
    const uint8_t bytes[6] = {0x12, 0x34, 0x56, 0x78, 0x9A, 0xBC};
    game::write_bytes(rdram, 0x80000101, bytes, sizeof bytes);
    EXPECT_EQ(read_u8(0x80000101), 0x12);
    EXPECT_EQ(read_u16(0x80000102), 0x3456);
    EXPECT_EQ(read_u32(0x80000104), 0x789ABC00u);
    uint8_t back[6];
    game::read_bytes(rdram, 0x80000101, back, sizeof back);
    EXPECT_EQ(0, std::memcmp(bytes, back, sizeof bytes));
    write_f32(0x80000200, 1.5f);
    EXPECT_EQ(read_u32(0x80000200), 0x3FC00000u);
}

using NeighbourFakes = test::GameFixture;

// Handlers a test plants by address, where no routine of the game lies.
constexpr game::vaddr planted_a = 0x15001000, planted_b = 0x15002000;

TEST_F(NeighbourFakes, RecordCallsInOrderWithStackArguments) {
    neighbours.fake(planted_a, 7);
    neighbours.fake(planted_b, [](uint8_t*, recomp_context* c) { c->r2 = c->r4 * 2; });
    EXPECT_EQ(game::call_address(rdram, &ctx, planted_a, 1, 2, 3, 4, 5, 6), 7u);
    EXPECT_EQ(game::call_address(rdram, &ctx, planted_b, 21), 42u);
    ASSERT_EQ(neighbours.calls().size(), 2u);
    const test::NeighbourCall& first = neighbours.calls()[0];
    EXPECT_EQ(first.vram, planted_a);
    EXPECT_EQ(first.args[3], 4u);
    EXPECT_EQ(first.stack[0], 5u);
    EXPECT_EQ(first.stack[1], 6u);
    EXPECT_EQ(neighbours.count(planted_b), 1u);
}

// A fake made from a declaration gives the declared kind of result and reads
// each word by its declared name and kind, wherever the convention put it.
TEST_F(NeighbourFakes, AFakeFromADeclarationReadsWordsByNameAndKind) {
    using game::fn::random_decal_b, game::fn::sinf, game::fn::view_project_point;
    neighbours.fake(random_decal_b, 0x80570000u);
    neighbours.fake(sinf, 0.25f);
    neighbours.fake(view_project_point);
    EXPECT_EQ(random_decal_b(rdram, &ctx, 1.5f, 3u, game::ptr(0x80550000), game::ptr(0x80560000), 5u, 6u, 7u, 8u, 9u),
              0x80570000u);
    EXPECT_EQ(sinf(rdram, &ctx, 2.0f), 0.25f);
    view_project_point(rdram, &ctx, 2u, 10.0f, 20.0f, 30.0f, game::into(0x80561000), game::into(0x80561004),
                       game::into(0x80561008));

    const test::DeclaredCall decal = neighbours.calls_to(random_decal_b).at(0);
    EXPECT_EQ(decal.f32("size"), 1.5f) << "word 0 travels in f12";
    EXPECT_EQ(decal.u32("shade"), 3u);
    EXPECT_EQ(decal.address("surface"), 0x80550000u);
    EXPECT_EQ(decal.address("position"), 0x80560000u);
    EXPECT_EQ(decal.u32("tag"), 8u);
    EXPECT_EQ(decal.u32("group"), 9u) << "the last word, on the stack";
    EXPECT_EQ(neighbours.calls_to(sinf).at(0).f32("x"), 2.0f);
    const test::DeclaredCall view = neighbours.calls_to(view_project_point).at(0);
    EXPECT_EQ(view.u32("viewport"), 2u);
    EXPECT_EQ(view.f32("y"), 20.0f) << "a float word passed as its bits";
    EXPECT_EQ(view.f32("z"), 30.0f);
    EXPECT_EQ(view.address("depth"), 0x80561008u);
    EXPECT_EQ(neighbours.count(view_project_point), 1u);

    // Another contract than the owner's cannot be read.
    EXPECT_THROW(decal.f32("shade"), std::logic_error);
    EXPECT_THROW(decal.u32("position"), std::logic_error);
    EXPECT_THROW(view.u32("x"), std::logic_error);
    EXPECT_THROW(view.address("w"), std::logic_error);
}

// The bytes behind an address word are kept as they stood at the call: a
// block the caller then reuses still reads as handed, and a word that is no
// address of console RAM reads as nothing, so a test of the caller fails.
TEST_F(NeighbourFakes, ACallKeepsTheBytesBehindItsAddressWords) {
    using game::fn::random_decal_b;
    neighbours.fake(random_decal_b);
    constexpr game::vaddr surface = 0x80550000, near_end = game::ram_end - 4;
    const int16_t triangle[] = {-1200, -5, 340, 880, -7, -410, 60, -3, 990};
    for (uint32_t i = 0; i < 9; i++) write_u16(surface + 2 * i, static_cast<uint16_t>(triangle[i]));
    write_f32(near_end, 2.5f);
    random_decal_b(rdram, &ctx, 1.5f, 3u, game::ptr(surface), game::ptr(near_end), 5u, 6u, 7u, 8u, 9u);
    for (uint32_t i = 0; i < 9; i++) write_u16(surface + 2 * i, 0);
    random_decal_b(rdram, &ctx, 1.5f, 3u, game::ptr(0xFB50FFFBu), game::ptr(0), 5u, 6u, 7u, 8u, 9u);

    const test::DeclaredCall first = neighbours.calls_to(random_decal_b).at(0);
    EXPECT_EQ(first.held<int16_t>("surface", 9), std::vector<int16_t>(std::begin(triangle), std::end(triangle)));
    EXPECT_EQ(first.held<uint8_t>("surface", 2), (std::vector<uint8_t>{0xFB, 0x50})) << "in console order";
    EXPECT_EQ(first.held<float>("position", 1), std::vector<float>{2.5f}) << "up to the end of RAM";
    EXPECT_THROW(first.held<float>("position", 2), std::logic_error) << "past the end of RAM";
    const test::DeclaredCall second = neighbours.calls_to(random_decal_b).at(1);
    EXPECT_THROW(second.held<int16_t>("surface", 9), std::logic_error) << "a corner's x and y, no address";
    EXPECT_THROW(second.held<uint8_t>("position", 1), std::logic_error) << "null";
    EXPECT_THROW(first.held<uint8_t>("shade", 1), std::logic_error) << "no address word";
}

// A fake's body reads the call it answers through the declaration, the
// latest call of that routine even after calls to others.
TEST_F(NeighbourFakes, ABodyReadsTheCallItAnswersByTheDeclaration) {
    using game::fn::sinf;
    std::vector<float> seen;
    neighbours.fake(sinf, [&](uint8_t*, recomp_context* c) {
        seen.push_back(neighbours.last(sinf).f32("x"));
        c->f0.fl = 0.5f;
    });
    EXPECT_THROW(neighbours.last(sinf), std::logic_error) << "not called yet";
    neighbours.fake(planted_a);
    sinf(rdram, &ctx, 2.0f);
    sinf(rdram, &ctx, 3.0f);
    game::call_address(rdram, &ctx, planted_a, 9);
    EXPECT_EQ(seen, (std::vector<float>{2.0f, 3.0f}));
    EXPECT_EQ(neighbours.last(sinf).f32("x"), 3.0f);
}

// The copies' lines name a block in the routine's frame "stack" and any
// other address by itself, a null one among them: a copy into nothing is
// not a copy into the frame.
TEST_F(NeighbourFakes, LibraryCopiesNameTheFrameAsStackAndNoAddressBesideIt) {
    neighbours.fake(game::fn::memcpy, 0x80371200u);
    neighbours.fake(game::fn::bzero);
    constexpr game::vaddr stack_top = 0x803F0000;
    game::fn::memcpy(rdram, &ctx, game::into(0), game::ptr(stack_top - 0x48), 24u);
    game::fn::memcpy(rdram, &ctx, game::into(stack_top - 0x10000), game::ptr(0x80371200), 40u);
    game::fn::bzero(rdram, &ctx, game::into(stack_top - 0x20), 12);
    const std::vector<std::string> copies = test::library_copies(neighbours, stack_top);
    EXPECT_EQ(copies, (std::vector<std::string>{"memcpy 0x00000000 <- stack, 24", "memcpy 0x803E0000 <- 0x80371200, 40",
                                                "bzero stack, 12"}));
    EXPECT_NE(copies.front(), test::library_copy(test::on_stack, test::on_stack, 24));
}

} // namespace
