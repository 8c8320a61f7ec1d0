// The joint burst, the spray emitter's template and piece spawning, and the
// joint effect's rearm. Other subsystems' routines are recording fakes at
// their console addresses, the lit-piece burst and the lit matrix effect
// maker among them.
#include <gtest/gtest.h>

#include <optional>
#include <vector>

#include "game/behaviours/common/vectors.h"
#include "game/emitters/char_sprays.h"
#include "game/frame.h"
#include "support/game_fixture.h"
#include "support/random_draws.h"
#include "game/attach_effects/char_bounds.h"
#include "game/attach_effects/lit_effects.h"
#include "game/attach_effects/piece_bursts.h"
#include "game/behaviours/common/joints.h"
#include "game/effects/emitters.h"
#include "game/behaviours/common/vectors.h"
#include "support/length_spy.h"

namespace char_sprays_test {

using game::vaddr;
namespace sd = game::spray_data;
// Addresses the tests lay out by hand in emulated RAM. Each block has room to itself, so a write
// to one fixture object cannot spill into another.
constexpr vaddr character = 0x800CC2D0, joints = 0x80640000, velocity = 0x80641000;
constexpr vaddr emitter = 0x80642000, point_a = 0x80643000, point_b = 0x80643100;

// One recorded call of a burst or piece maker. The pointed-to blocks are copied as bytes while the
// call runs, so the checks do not depend on what that memory holds afterwards. The plain arguments
// go into words, and a slot the recorder does not fill stays 0.
struct Made {
    std::vector<uint8_t> first, second;
    uint32_t words[7];
};
// The two recorders below are plain functions and cannot capture the fixture, so they reach its
// vector through this pointer. SetUp must set it before a recorder runs.
std::vector<Made>* made = nullptr;
// Keeps the descriptor that r4 points to, then r5 and r6 as words 0 and 1. Nothing goes into
// second, and r2 is left alone.
void record_burst(uint8_t* rdram, recomp_context* ctx) {
    Made m{};
    for (uint32_t i = 0; i < sd::descriptor_size; i++) m.first.push_back(game::read_u8(rdram, U32(ctx->r4) + i));
    m.words[0] = U32(ctx->r5);
    m.words[1] = U32(ctx->r6);
    made->push_back(m);
}
// Keeps the template from r4 and the motion block from r5. Arguments are counted from 0, so
// words[i] is argument i + 2: words[0] is the third argument and words[6] the ninth. It answers 1
// in r2.
void record_moving(uint8_t* rdram, recomp_context* ctx) {
    Made m{};
    for (uint32_t i = 0; i < sd::piece_template_size; i++) m.first.push_back(game::read_u8(rdram, U32(ctx->r4) + i));
    for (uint32_t i = 0; i < sd::motion_size; i++) m.second.push_back(game::read_u8(rdram, U32(ctx->r5) + i));
    for (uint32_t i = 0; i < 7; i++) m.words[i] = game::arg_word(rdram, ctx, 2 + i);
    made->push_back(m);
    ctx->r2 = 1;
}

// Reads a big-endian word from the copied bytes: 12 34 56 78 gives 0x12345678. Widening each byte
// before the shift keeps a first byte of 0x80 or more out of the sign bit of an int.
uint32_t word(const std::vector<uint8_t>& b, uint32_t at) {
    return uint32_t{b[at]} << 24 | uint32_t{b[at + 1]} << 16 | uint32_t{b[at + 2]} << 8 | b[at + 3];
}
float f(const std::vector<uint8_t>& b, uint32_t at) { return std::bit_cast<float>(word(b, at)); }
uint16_t half(const std::vector<uint8_t>& b, uint32_t at) { return static_cast<uint16_t>(b[at] << 8 | b[at + 1]); }

class CharacterSprays : public test::GameFixture {
protected:
    void SetUp() override {
        GameFixture::SetUp();
        enter_game_routines();
        draws.emplace(neighbours);
        made = &pieces;
        neighbours.fake(game::fn::func_15152520, record_burst);
        neighbours.fake(game::fn::lit_matrix_motion_create, record_moving);
        // Answers (joint, joint + 1, joint + 2), so the translation that ends up in a descriptor
        // also tells which joint was asked for.
        neighbours.fake(game::fn::joint_translation, [this](uint8_t* rd, recomp_context* cx) {
            const test::DeclaredCall received = neighbours.last(game::fn::joint_translation);
            for (uint32_t i = 0; i < 3; i++)
                game::write_f32(rd, received.address("out") + 4 * i, float(received.u32("joint")) + i);
        });
        // Appends the template's bytes to spray. A second creation would make the vector longer,
        // so its size also counts the calls.
        neighbours.fake(game::fn::effect_class41_create, [this](uint8_t* rd, recomp_context* cx) {
            for (uint32_t i = 0; i < sd::class41_template_size; i++)
                spray.push_back(game::read_u8(rd, neighbours.last(game::fn::effect_class41_create).address("source") + i));
        });
        // Reports an attachment and hands out the velocity block's address while the fixture's
        // flag is set. The flag is read at the call, so a test can flip it between spawns.
        neighbours.fake(game::fn::char_find_attachment_kind22, [this](uint8_t* rd, recomp_context* cx) {
            if (attached)
                game::write_u32(rd, neighbours.last(game::fn::char_find_attachment_kind22).address("out"), velocity);
            cx->r2 = attached ? 1 : 0;
        });
        write_u32(character, 1);
        write_u8(character + 0x3B, 5);
        write_u8(character + 0xAD, 0);
        write_u32(character + 0x1D4, joints);
        // The squares are 9 + 0 + 16 = 25, so the speed is exactly the threshold planted below. A
        // piece is expected at that speed, so the comparison includes equality.
        write_f32(velocity, 3.0f);
        write_f32(velocity + 4, 0.0f);
        write_f32(velocity + 8, 4.0f);  // speed 5
        // Gives each word of the constant table its own value, 1 at 0x800A81C0, 2 at the next, up
        // to 19 at 0x800A8208. A routine that reads the neighbouring constant then fails its
        // check.
        for (vaddr a = 0x800A81C0; a <= 0x800A8208; a += 4) write_f32(a, 1.0f + (a - 0x800A81C0) / 4);
        // Written after the loop, so the threshold holds even if its address falls inside the
        // filled range.
        write_f32(sd::speed_threshold, 5.0f);
        write_u32(emitter + sd::emitter_owner, character);
        write_f32(emitter + sd::emitter_spread, 0.5f);
        // These two bytes come back as the last two arguments of the piece maker, words 5 and 6 in
        // the draw order test.
        write_u8(emitter + 0x0C, 0x33);
        write_u8(emitter + 0x01, 2);
        for (uint32_t i = 0; i < 3; i++) {
            // A is (0, 10, 20) and B is (4, 14, 24). The difference is 4 on every axis while the
            // positions differ, so swapped axes show in the position checks.
            write_f32(point_a + 4 * i, 10.0f * i);
            write_f32(point_b + 4 * i, 10.0f * i + 4.0f);
        }
    }
    // Runs one spawn between the two points. The time is passed as the float's bit pattern because
    // it travels as an integer argument word.
    void spawn(float t) {
        call(game::spray_chunk_spawn, point_a, point_b, 0u, 0u, game::float_bits(t), emitter);
    }
    // Reads a planted constant back, so an expected value names the table entry it comes from and
    // not its number.
    float data(vaddr a) { return read_f32(a); }

    // Held in an optional because it is built from neighbours during SetUp and not when the
    // fixture is constructed.
    std::optional<test::RandomDraws> draws;
    std::vector<Made> pieces;
    std::vector<uint8_t> spray;
    bool attached = true;
};

// The descriptor is checked field by field at its byte offsets. The two plain arguments, 255 and
// 1, must pass through to the burst unchanged.
TEST_F(CharacterSprays, JointBurstFromJointTen) {
    call(game::char_joint_effect, character, 255u, 1u);
    ASSERT_EQ(pieces.size(), 1u);
    const auto& d = pieces[0].first;
    EXPECT_EQ(pieces[0].words[0], 255u);
    EXPECT_EQ(pieces[0].words[1], 1u);
    EXPECT_EQ(word(d, 0), 8u);
    EXPECT_EQ(word(d, 4), 7u);
    EXPECT_EQ(f(d, 8), 10.0f);  // joint 10's translation
    EXPECT_EQ(f(d, 0x10), 12.0f);
    EXPECT_EQ(half(d, 0x16), 255u);
    // The field is signed: -33 is stored as 0xFFDF, which half alone would return as 65503.
    EXPECT_EQ(static_cast<int16_t>(half(d, 0x18)), -33);
    EXPECT_EQ(half(d, 0x1A), 24u);
    EXPECT_EQ(f(d, 0x1C), data(0x800A81C8));
    EXPECT_EQ(f(d, 0x48), data(0x800A81E0));
    EXPECT_EQ(f(d, 0x54), 0.0f);
    EXPECT_EQ(f(d, 0x58), data(0x800A81C0));
    EXPECT_EQ(f(d, 0x64), data(0x800A81C4));
    EXPECT_EQ(half(d, 0x30), 40u);
    EXPECT_EQ(half(d, 0x32), 35u);
    EXPECT_EQ(word(d, 0x34), 160u);
    EXPECT_EQ(word(d, 0x38), 19u);
    EXPECT_EQ(word(d, 0x6C), 0xFFFFFFFFu);
    EXPECT_EQ(d[0x70], 33u);
    EXPECT_EQ(d[0x71], 15u);
    EXPECT_EQ(half(d, 0x74), 10u);
    // Nothing without joint matrices, a record or a character.
    pieces.clear();
    // One condition is broken at a time. The joint pointer is put back before the record word is
    // cleared, so the second call can be stopped by the record word alone.
    write_u32(character + 0x1D4, 0);
    call(game::char_joint_effect, character, 255u, 1u);
    write_u32(character + 0x1D4, joints);
    write_u32(character, 0);
    call(game::char_joint_effect, character, 255u, 1u);
    call(game::char_joint_effect, 0u, 255u, 1u);
    EXPECT_TRUE(pieces.empty());
}

// The wrapper is given 0x44 and 9 as its tag and group, yet its payload argument must be 0 and the
// template must hold its fixed values. The final call, with the character's first word cleared,
// must create nothing.
TEST_F(CharacterSprays, SprayEmitterTemplateIgnoresTagAndGroup) {
    call(game::effect_class41_wrap, character, 0x44u, 9u);
    ASSERT_EQ(spray.size(), 60u);
    ASSERT_EQ(neighbours.count(game::fn::effect_class41_create), 1u);
    EXPECT_EQ(neighbours.calls_to(game::fn::effect_class41_create)[0].u32("payload"), 0u);
    // The byte planted at character + 0x3B.
    EXPECT_EQ(spray[0], 5u);
    EXPECT_EQ(word(spray, 4), character);
    EXPECT_EQ(spray[8], 0u);
    EXPECT_EQ(f(spray, 0x0C), -28.0f);
    EXPECT_EQ(f(spray, 0x20), -31.0f);
    EXPECT_EQ(half(spray, 0x26), 30u);
    EXPECT_EQ(half(spray, 0x28), 25u);
    EXPECT_EQ(half(spray, 0x2A), 750u);
    EXPECT_EQ(spray[0x2E], 3u);
    EXPECT_EQ(spray[0x2F], 3u);
    EXPECT_EQ(spray[0x30], 0xFFu);
    EXPECT_EQ(f(spray, 0x34), data(0x800A81E4));
    EXPECT_EQ(spray[0x38], 4u);
    EXPECT_EQ(spray[0x39], 0xFFu);
    spray.clear();
    write_u32(character, 0);
    call(game::effect_class41_wrap, character, 0u, 0u);
    EXPECT_TRUE(spray.empty());
}

// Each row after the first changes one condition. The slow row has (2.9, 0, 4), whose length is
// about 4.94, just under the threshold of 5.
TEST_F(CharacterSprays, PiecesOnlyWhileMovingFastOutOfWater) {
    struct Case {
        const char* what;
        bool attached;
        uint8_t water;
        float speed_x;
        size_t pieces;
    };
    const Case cases[] = {
        {"fast and dry", true, 0, 3.0f, 1},          {"no attachment", false, 0, 3.0f, 0},
        {"in water", true, 1, 3.0f, 0},              {"slower than the threshold", true, 0, 2.9f, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        pieces.clear();
        attached = c.attached;
        write_u8(character + 0xAD, c.water);
        write_f32(velocity, c.speed_x);
        spawn(0.5f);
        EXPECT_EQ(pieces.size(), c.pieces);
    }
    // Fast only in three dimensions: (3, 2, 3.5) is just over 5, measured by
    // vec3_length, as a speed held against the threshold (its x and z alone
    // are under 5).
    pieces.clear();
    attached = true;
    write_u8(character + 0xAD, 0);
    game::write_vec3(rdram, velocity, {3.0f, 2.0f, 3.5f});
    // The number of pieces cannot tell which length routine measured the speed, so both are
    // watched: one must see the whole vector and the other must not be called.
    test::LengthSpy lengths(neighbours, game::fn::vec3_length, game::vec3_length);
    test::LengthSpy fast(neighbours, game::fn::fast_vec3_length, game::fast_vec3_length);
    spawn(0.5f);
    EXPECT_EQ(pieces.size(), 1u);
    EXPECT_TRUE(lengths.saw({3.0f, 2.0f, 3.5f}));
    EXPECT_TRUE(fast.seen().empty());
}

// Scripts every random draw, so each field can be traced to its draw. The check for unused draws
// at the end fails if the spawn takes fewer than the nine scripted.
TEST_F(CharacterSprays, PieceTemplateMotionAndDrawOrder) {
    // 45 is larger than the divisor 41, so the remainder matters: 90 + 4 = 94.
    draws->script_u32({45});
    draws->script_unit({0.5f, 0.25f, 0.0f, 0.9f, 1.0f, 0.0f, 1.0f, 0.5f});
    spawn(0.5f);
    ASSERT_EQ(pieces.size(), 1u);
    const auto& t = pieces[0].first;
    const auto& m = pieces[0].second;
    EXPECT_EQ(word(t, 0) >> 8, 0x270001u);
    EXPECT_EQ(t[3], 0xFFu);
    EXPECT_EQ(t[4], 0xFFu);
    EXPECT_EQ(half(t, 6), 90u + 45u % 41u);
    EXPECT_EQ(word(t, 0x14), 0x00220405u);
    EXPECT_EQ(word(t, 0x28), 32u);
    EXPECT_EQ(t[0x2D], 8u);
    EXPECT_EQ(word(t, 0x3C), character);
    EXPECT_EQ(t[0x40], 5u);
    EXPECT_EQ(t[0x41], 1u);
    // Velocity (B - A) x 0.5 = 2 per axis; position A + velocity x t.
    EXPECT_EQ(f(m, 0x10), 2.0f);
    // At time 0.5 the piece has moved 2 x 0.5 = 1 from A, which gives (1, 11, 21).
    EXPECT_EQ(f(t, 0x44), 1.0f);
    EXPECT_EQ(f(t, 0x48), 11.0f);
    EXPECT_EQ(f(t, 0x4C), 21.0f);
    EXPECT_EQ(half(t, 0x54), 25u);
    // The first three unit draws are turned into degrees: 0.5 x 360 = 180, 0.25 x 360 = 90, and 0
    // stays 0.
    EXPECT_EQ(f(m, 0), 180.0f);
    EXPECT_EQ(f(m, 4), 90.0f);
    EXPECT_EQ(f(m, 8), 0.0f);
    EXPECT_EQ(f(m, 0x0C), 340.0f * data(0x800A81F0));
    EXPECT_EQ(f(m, 0x1C), 500.0f * data(0x800A81F4));  // the fourth draw (0.9) is not used
    EXPECT_EQ(f(m, 0x24), -500.0f * data(0x800A81F8));
    EXPECT_EQ(f(m, 0x28), -14.0f * data(0x800A81FC));
    EXPECT_EQ(f(m, 0x2C), data(0x800A8200));
    EXPECT_EQ(m[0x30], 15u);
    EXPECT_EQ(pieces[0].words[0], 0u);
    // The float arrives as an argument word, so its bits are turned back before the comparison.
    EXPECT_EQ(game::bits_float(pieces[0].words[1]), 0.5f * data(0x800A8204) * data(0x800A8208));
    EXPECT_EQ(pieces[0].words[5], 0x33u);
    EXPECT_EQ(pieces[0].words[6], 2u);
    EXPECT_EQ(draws->unused(), 0u);
}

// The rate routine must replace the fixture's spread of 0.5 with the table's value. The rearm
// returns the word it is about to overwrite, and the new word holds 100 in each half.
TEST_F(CharacterSprays, RateRoutineAndRearm) {
    EXPECT_EQ(call(game::spray_rate_routine, emitter), 1u);
    EXPECT_EQ(read_f32(emitter + sd::emitter_spread), data(sd::spray_spread));
    constexpr vaddr joint_effect = 0x80650000;
    write_u32(joint_effect + 0x14, 0x123456C9);
    EXPECT_EQ(U32(call(game::joint_effect_rearm, joint_effect)), 0x123456C9u);
    EXPECT_EQ(read_u32(joint_effect + 0x14), 0x00640064u);
    EXPECT_EQ(read_u16(joint_effect + 0x38), 300u);
    EXPECT_EQ(read_u8(joint_effect + 0x3A), 10u);
    EXPECT_EQ(read_u8(joint_effect + 0x3B), 0u);
}

// The effect forwarder of the character behaviours into the real joint
// burst and the real range-descriptor burst, down to the lit matrix effect
// maker (recorded).
class CharacterSpraysRun : public test::GameFixture {
protected:
    // Just the joint lookup and the final effect maker are faked here, so the count, the
    // descriptor and the call between the two burst routines come from the real code.
    void SetUp() override {
        GameFixture::SetUp();
        enter_game_routines();
        draws.emplace(neighbours);
        neighbours.fake(game::fn::joint_translation, [this](uint8_t* rd, recomp_context* cx) {
            for (uint32_t i = 0; i < 3; i++)
                game::write_f32(rd, neighbours.last(game::fn::joint_translation).address("out") + 4 * i, 40.0f + i);
        });
        // Keeps three things per piece: the template's first byte, the x position at 0x44 and the
        // tag. It answers 0, and the burst must still go on to make the rest.
        neighbours.fake(game::fn::lit_matrix_motion_create, [this](uint8_t* rd, recomp_context* cx) {
            const test::DeclaredCall received = neighbours.last(game::fn::lit_matrix_motion_create);
            templates.push_back(game::read_u8(rd, received.address("source")));
            origins.push_back(game::read_f32(rd, received.address("source") + 0x44));
            tags.push_back(received.u32("tag"));
            cx->r2 = 0;
        });
        write_u32(character, 1);
        write_u32(character + 0x1D4, joints);
        // The cue is called without arguments, so this pointer is how it finds its character.
        write_u32(0x800D154C, character);  // the current character
    }
    std::optional<test::RandomDraws> draws;
    std::vector<uint32_t> templates, tags;
    std::vector<float> origins;
};

TEST_F(CharacterSpraysRun, TheJointEffectCueThrowsEightToFifteenLitPieces) {
    // The remainder runs from 0 to 7, which gives the eight to fifteen of the test's name. A draw
    // of 3 gives 11 pieces.
    draws->script_u32({3});  // the count: 8 + 3 % 8
    LOOKUP_FUNC(0x150700E4)(rdram, &ctx);
    ASSERT_EQ(templates.size(), 11u);
    for (size_t i = 0; i < templates.size(); i++) {
        // 33 has bit 1 clear, so the expected byte is 35.
        EXPECT_EQ(templates[i], 33u | 2u) << "the descriptor's template byte with bit 1";
        EXPECT_FLOAT_EQ(origins[i], 40.0f) << "joint 10's translation";
        EXPECT_EQ(tags[i], 255u);
    }
}

} // namespace char_sprays_test
