// A character's bubbles: the holder's keep-alive hook over the stream and
// joint emitter makers (their class creators are recording fakes handing
// back planted objects), the stream's sound, rate and emission hooks, the
// joint emitter's sound and emission, and the bubbles' templates and tails.
#include <cmath>
#include <optional>
#include <vector>

#include "game/characters/character_record.h"
#include "game/frame.h"
#include "game/gfx/matrix.h"
#include "game/spray_effects/bubble_effects.h"
#include "support/game_fixture.h"
#include "support/random_draws.h"
#include "game/audio/positioned_sounds.h"
#include "game/audio/sound_channels.h"
#include "game/effects/emitters.h"
#include "game/effects/template_effects.h"
#include "game/kernel/segment_library.h"
#include "game/modes/object_lists.h"

namespace bubble_effects_test {

using game::vaddr;
using Bytes = std::vector<uint8_t>;
namespace cr = game::character_record;
namespace bh = game::bubble_holder;
namespace bs = game::bubble_stream;
namespace bj = game::bubble_joint;
constexpr vaddr cos_table = 0x8009A220, frame_ticks = 0x800BE9E4, camera_records = 0x800DBFF0;
constexpr vaddr holder = 0x80530000, stream = 0x80540000, joint = 0x80550000, bubble = 0x80560000, camera = 0x80570000;
// The fourth record of an array whose records are 812 bytes apart. SetUp clears that whole stride,
// so a field no test sets reads as zero.
constexpr vaddr character = 0x800CC2D0 + 812 * 3;

// Multi-byte values in the captured blocks are big-endian. The at() calls throw when an offset
// lies past the capture, so too small a block size fails the test instead of reading stray memory.
uint32_t be32(const Bytes& b, uint32_t at) {
    return uint32_t(b.at(at)) << 24 | uint32_t(b.at(at + 1)) << 16 | uint32_t(b.at(at + 2)) << 8 | b.at(at + 3);
}
// The cast back to 16 bits restores the sign: bytes FF FF give 65535 as an int, then -1.
int16_t be16(const Bytes& b, uint32_t at) { return static_cast<int16_t>(b.at(at) << 8 | b.at(at + 1)); }
float bef(const Bytes& b, uint32_t at) { return game::bits_float(be32(b, at)); }
// Floats that the routines take in integer argument slots go through call() as raw bits, hence
// f(0.5f) in the spawn calls.
uint32_t f(float v) { return game::float_bits(v); }

// The routines under test run for real on guest memory, while the makers, sound calls and object
// removal are fakes. Each maker hands back the same planted object every time, so the tests detect
// a new creation by the number of captured templates, not by its address.
class Bubbles : public test::GameFixture {
protected:
    void SetUp() override {
        GameFixture::SetUp();
        enter_game_routines();
        draws.emplace(neighbours);
        // Quarter-wave cosine table in steps of 1/256 turn: entry 0 is 1, entry 32 about 0.7071,
        // entry 64 the quarter turn. The last is written as an exact 0 because std::cos of a
        // rounded pi/2 leaves a tiny remainder.
        for (uint32_t i = 0; i <= 64; i++) {
            write_f32(cos_table + 4 * i, i == 64 ? 0.0f : static_cast<float>(std::cos(i * 3.14159265358979 / 128.0)));
        }
        write_u32(frame_ticks, 1);
        for (uint32_t i = 0; i < 812; i += 4) write_u32(character + i, 0);
        write_u32(character + cr::class_word.offset, 7);
        write_u8(character + cr::id.offset, 14);
        write_f32(character + game::bubble_data::water_height, 300.0f);
        // 0x600 bytes are enough to cover the camera flag at 0x5F0 and the bubble tail at 0xA8.
        // Cleared slots and sound handles mean that every test starts with no emitters and no
        // sound.
        for (vaddr o : {holder, stream, joint, bubble, camera})
            for (uint32_t i = 0; i < 0x600; i += 4) write_u32(o + i, 0);
        write_u32(holder + bh::character.offset, character);
        write_u32(camera_records, camera);
        // Game-data floats: each its own value so a swapped one shows.
        for (uint32_t i = 0; i < 0x70; i += 4) write_f32(0x800A8FA4 + i, 1.0f + static_cast<float>(i) / 4.0f);
        // The template is copied before the refusal is decided, so a refused creation still counts
        // in stream_templates. The result goes in r2, the MIPS return register, and 0 stands for
        // failure.
        neighbours.fake(game::fn::effect_class41_create, [this](uint8_t* rd, recomp_context* cx) {
            stream_templates.push_back(block(rd, neighbours.last(game::fn::effect_class41_create).address("source"), 60));
            cx->r2 = game::reg_of(refuse ? 0 : stream);
        });
        neighbours.fake(game::fn::joint_effect_create, [this](uint8_t* rd, recomp_context* cx) {
            joint_templates.push_back(block(rd, neighbours.last(game::fn::joint_effect_create).address("source"), 48));
            cx->r2 = game::reg_of(refuse ? 0 : joint);
        });
        neighbours.fake(game::fn::effect_from_template_g255, [this](uint8_t* rd, recomp_context* cx) {
            bubbles.push_back(block(rd, neighbours.last(game::fn::effect_from_template_g255).address("source"), 112));
            cx->r2 = game::reg_of(bubble);
        });
        // The fixed 0x55 is the handle the joint emitter has to store and later pass to the stop
        // call.
        neighbours.fake(game::fn::sound_play, 0x55);
        neighbours.fake_all(game::fn::sound_play_3d, game::fn::sound_stop, game::fn::object_retire,
                            game::fn::object_unlink_free);
    }
    // Copies guest bytes out at the time of the call, so later writes to that memory cannot change
    // what a test compares.
    static Bytes block(uint8_t* rd, vaddr at, uint32_t n) {
        Bytes b(n);
        for (uint32_t i = 0; i < n; i++) b[i] = game::read_u8(rd, at + i);
        return b;
    }
    float data(vaddr at) { return read_f32(at); }
    std::optional<test::RandomDraws> draws;
    std::vector<Bytes> stream_templates, joint_templates, bubbles;
    // While true, both emitter makers return 0; the bubble maker ignores it.
    bool refuse = false;
};

TEST_F(Bubbles, TheHolderHookKeepsExactlyOneOfEachAlive) {
    call(game::bubble_effects_keep, holder);
    ASSERT_EQ(read_u32(holder + bh::stream.offset), stream);
    ASSERT_EQ(read_u32(holder + bh::joint.offset), joint);
    // The alive check uses up the mark that the hook sets, so each round has to check first and
    // then call the hook again. No new templates may appear, since both slots stay filled.
    for (int frame = 0; frame < 3; frame++) {
        EXPECT_EQ(call(game::bubble_stream_alive, stream), 1);
        EXPECT_EQ(call(game::bubble_joint_alive, joint), 1);
        call(game::bubble_effects_keep, holder);
    }
    EXPECT_EQ(stream_templates.size(), 1u);
    EXPECT_EQ(joint_templates.size(), 1u);
    // One destroyed elsewhere gives up its slot and comes back at the next hook.
    call(game::bubble_stream_destroy, stream);
    call(game::bubble_joint_free, joint);
    EXPECT_EQ(read_u32(holder + bh::stream.offset), 0u);
    EXPECT_EQ(read_u32(holder + bh::joint.offset), 0u);
    // The two ways out differ in the call they make: the stream's destroy form retires the object,
    // while the free form used on the joint unlinks and frees it. Both clear the holder's slot.
    EXPECT_EQ(neighbours.calls_to(game::fn::object_retire).at(0).address("object"), stream);
    EXPECT_EQ(neighbours.calls_to(game::fn::object_unlink_free).at(0).address("object"), joint);
    call(game::bubble_effects_keep, holder);
    EXPECT_EQ(stream_templates.size(), 2u);
    EXPECT_EQ(joint_templates.size(), 2u);
    // The stream's free form gives up its slot too.
    neighbours.clear_calls();
    call(game::bubble_stream_free, stream);
    EXPECT_EQ(read_u32(holder + bh::stream.offset), 0u);
    // Only the slot of the freed emitter is cleared; the joint's entry must survive, so the next
    // hook makes just a stream.
    EXPECT_EQ(read_u32(holder + bh::joint.offset), joint);
    EXPECT_EQ(neighbours.calls_to(game::fn::object_unlink_free).at(0).address("object"), stream);
    call(game::bubble_effects_keep, holder);
    EXPECT_EQ(stream_templates.size(), 3u);
    // A frame without the hook ends both.
    EXPECT_EQ(call(game::bubble_stream_alive, stream), 1);
    EXPECT_EQ(call(game::bubble_joint_alive, joint), 1);
    // The first check after the hook still returned 1 and consumed the mark. With no hook in
    // between, the second returns 0.
    EXPECT_EQ(call(game::bubble_stream_alive, stream), 0);
    EXPECT_EQ(call(game::bubble_joint_alive, joint), 0);
}

TEST_F(Bubbles, AFailedCreationIsRetriedAndANullCharacterNeverRead) {
    refuse = true;
    call(game::bubble_effects_keep, holder);
    EXPECT_EQ(read_u32(holder + bh::stream.offset), 0u);
    refuse = false;
    call(game::bubble_effects_keep, holder);
    EXPECT_EQ(read_u32(holder + bh::stream.offset), stream);
    // One template from the refused attempt and one from the successful retry. The empty slot
    // alone is what makes the hook try again.
    EXPECT_EQ(stream_templates.size(), 2u);
    // Besides 0, an address just below 0x80000000 is turned away too. Both creators return 0, and
    // the stream's does so before it reaches its maker.
    EXPECT_EQ(call(game::bubble_stream_create, 0u, holder), 0);
    EXPECT_EQ(call(game::bubble_joint_create, 0x7FFFFFF0u, holder), 0);
    EXPECT_EQ(stream_templates.size(), 2u);
}

TEST_F(Bubbles, TheTwoEmittersTemplatesAndTails) {
    call(game::bubble_effects_keep, holder);
    // The checks go by byte offset into the captured template, so they pin the layout the maker
    // receives as well as the values.
    const Bytes& s = stream_templates.at(0);
    EXPECT_EQ(s[0], 14u);
    EXPECT_EQ(be32(s, 0x04), character);
    EXPECT_EQ(s[0x08], 15u);
    EXPECT_EQ((std::vector<float>{bef(s, 0x0C), bef(s, 0x10), bef(s, 0x14), bef(s, 0x18), bef(s, 0x1C), bef(s, 0x20)}),
              (std::vector<float>{-11, -2, 8, -11, -2, 20}));
    EXPECT_EQ(s[0x24], 0u) << "the lifetime does not count";
    EXPECT_EQ((std::vector<int16_t>{be16(s, 0x26), be16(s, 0x28), be16(s, 0x2A), be16(s, 0x2C)}),
              (std::vector<int16_t>{60, 60, 300, 0}));
    EXPECT_EQ((Bytes(s.begin() + 0x2E, s.begin() + 0x31)), (Bytes{1, 0, 1}));
    EXPECT_EQ(bef(s, 0x34), 0.5f);
    EXPECT_EQ((Bytes{s[0x38], s[0x39]}), (Bytes{1, 0}));
    // The payload is the extra space asked for behind the effect; the emitter's own fields,
    // checked next, are written after the maker returns.
    EXPECT_EQ(neighbours.calls_to(game::fn::effect_class41_create).at(0).u32("payload"), 24u);
    EXPECT_EQ(read_u32(stream + bs::holder.offset), holder);
    EXPECT_EQ(read_u8(stream + bs::keep.offset), 1u);
    // Phase is 8.16 fixed point with 256 steps to a turn, so a turn is 0x01000000. At 0x11111 a
    // tick, that takes about 240 ticks.
    EXPECT_EQ(read_u32(stream + bs::phase_step.offset), 0x00011111u);
    // SetUp plants 1 + i/4 at byte offset i of the data block, so the base must read 1 here and
    // the swing 2.
    EXPECT_EQ(read_f32(stream + bs::speed_base.offset), data(0x800A8FA4));
    EXPECT_EQ(read_f32(stream + bs::speed_swing.offset), data(0x800A8FA8));

    const Bytes& j = joint_templates.at(0);
    EXPECT_EQ(j[0x08], 14u);
    EXPECT_EQ(be32(j, 0x0C), character);
    EXPECT_EQ(j[0x10], 1u);
    EXPECT_EQ(bef(j, 0x20), 25.0f);
    EXPECT_EQ(bef(j, 0x24), data(0x800A8FF0));
    EXPECT_EQ(be16(j, 0x28), 300);
    EXPECT_EQ((Bytes(j.begin() + 0x2A, j.begin() + 0x2E)), (Bytes{10, 3, 0, 1}));
    const auto jc = neighbours.calls_to(game::fn::joint_effect_create).at(0);
    EXPECT_EQ((std::vector<uint32_t>{jc.u32("payload"), jc.u32("tag"), jc.u32("group")}), (std::vector<uint32_t>{12, 255, 0}));
    EXPECT_EQ(read_u32(joint + bj::holder.offset), holder);
    // Taken from the character's water height at creation and kept in the emitter, where the spawn
    // later reads it.
    EXPECT_EQ(read_f32(joint + bj::water.offset), 300.0f);
}

TEST_F(Bubbles, TheStreamBurstSoundAndRate) {
    write_u32(stream + bs::phase.offset, 0x00400000);
    // Fractions and a negative value show how the position becomes integer: 10.7 gives 10 and -5.9
    // gives -5 (0xFFFFFFFB), cut toward zero; rounding down would give -6.
    game::write_vec3(rdram, stream + bs::first_point.offset, {10.7f, -5.9f, 3.2f});
    draws->script_u32({1});
    // Pitch is this draw less 600, so 1199 gives 599 and the 0 used below gives -600, the two ends
    // of the range.
    neighbours.fake(game::fn::util_random, 1199);
    EXPECT_EQ(call(game::bubble_stream_sound, stream), 1);
    EXPECT_EQ(read_u32(stream + bs::phase.offset), 0u) << "each burst starts the phase over";
    const auto c = neighbours.calls_to(game::fn::sound_play_3d).at(0);
    EXPECT_EQ((std::vector<uint32_t>{c.u32("id"), c.u32("volume"), c.u32("pitch"), c.u32("fx"), c.u32("spare"), c.u32("x"), c.u32("y"),
                                     c.u32("z"), c.u32("near"), c.u32("far")}),
              (std::vector<uint32_t>{10, 22000, 599, 0, 0, 10, 0xFFFFFFFB, 3, 500, 2500}));
    draws->script_u32({2});
    neighbours.fake(game::fn::util_random, 0);
    call(game::bubble_stream_sound, stream);
    EXPECT_EQ(neighbours.calls_to(game::fn::sound_play_3d).at(1).u32("id"), 11u);
    EXPECT_EQ(neighbours.calls_to(game::fn::sound_play_3d).at(1).u32("pitch"), static_cast<uint32_t>(-600));

    write_f32(stream + bs::speed_base.offset, 2.0f);
    write_f32(stream + bs::speed_swing.offset, 0.5f);
    write_u32(stream + bs::phase_step.offset, 0x00011111);
    write_u32(frame_ticks, 2);
    // The swing goes through the byte-angle table routine (a cosine) at
    // the phase less a quarter turn: 0 at the burst's start, 1 a quarter on.
    call(game::bubble_stream_rate, stream);
    EXPECT_NEAR(ctx.f0.fl, 2.0f, 1e-6f) << "the base at the burst's start";
    // Two ticks add 2 × 0x11111 = 0x22222. The rate returned above is still exactly the base, so
    // it was worked out from the phase before this advance.
    EXPECT_EQ(read_u32(stream + bs::phase.offset), 0x00022222u);
    // Set again before each call, because every call moves the phase on.
    write_u32(stream + bs::phase.offset, 0x00400000);
    call(game::bubble_stream_rate, stream);
    EXPECT_FLOAT_EQ(ctx.f0.fl, 2.5f) << "base and the whole swing a quarter turn on";
    write_u32(stream + bs::phase.offset, 0x00200000);
    call(game::bubble_stream_rate, stream);
    EXPECT_FLOAT_EQ(ctx.f0.fl, 2.0f + 0.5f * static_cast<float>(std::cos(-32 * 3.14159265358979 / 128.0)))
        << "the table at 32 less a quarter turn";
}

TEST_F(Bubbles, AStreamBubbleAtTimeZeroStartsAtTheFirstPoint) {
    constexpr vaddr a = 0x80580000, b = 0x80580010;
    game::write_vec3(rdram, a, {1.0f, 2.0f, 3.0f});
    game::write_vec3(rdram, b, {3.0f, 6.0f, 3.0f});
    // The line from a to b is (2, 4, 0). Times the rate 0.5 that gives the velocity (1, 2, 0)
    // expected below.
    write_f32(stream + bs::rate.offset, 0.5f);
    draws->script_u32({1, 2, 50, 100, 4, 0, 3, 9});
    draws->script_unit({0.0f, 1.0f, 0.5f, 0.0f, 1.0f, 0.5f});
    call(game::bubble_stream_spawn, a, b, 0u, 0u, f(0.0f), stream);
    // U is an integer draw and R a unit draw. The scripts hand out values in order, so a draw
    // moved within its kind would feed a different field; the string also pins how the two kinds
    // interleave.
    EXPECT_EQ(draws->order(), "UUUURUURRUURRR");
    ASSERT_EQ(bubbles.size(), 1u);
    const Bytes& t = bubbles[0];
    EXPECT_EQ(be32(t, 0), 0x00200005u);
    EXPECT_EQ(be16(t, 0x08), 0x0C01);
    EXPECT_EQ(be16(t, 0x0A), 100);
    EXPECT_EQ(t[0x1B], 200u);
    EXPECT_EQ((Bytes{t[0x1C], t[0x1D]}), (Bytes{255, 47}));
    EXPECT_EQ((std::vector<int16_t>{be16(t, 0x1E), be16(t, 0x20)}), (std::vector<int16_t>{20, 12}));
    EXPECT_EQ(bef(t, 0x28), 31.0f);
    EXPECT_EQ((std::vector<float>{bef(t, 0x30), bef(t, 0x34), bef(t, 0x38)}), (std::vector<float>{1, 2, 3}));
    EXPECT_EQ((std::vector<float>{bef(t, 0x48), bef(t, 0x4C), bef(t, 0x50)}), (std::vector<float>{1, 2, 0}));
    EXPECT_FLOAT_EQ(bef(t, 0x54), 108.0f * data(0x800A8FC8));
    // 0x1207 has bit 13 (0x2000) clear, which is why the tail's last word stays 0. The joint's
    // bubbles use 0x3207, with the bit set, and carry a water height.
    EXPECT_EQ(be32(t, 0x58), 0x1207u | 0x40u);
    EXPECT_EQ((Bytes(t.begin() + 0x60, t.begin() + 0x64)), (Bytes{5, 5, 4, 0xFF}));
    EXPECT_EQ(neighbours.calls_to(game::fn::effect_from_template_g255).at(0).u32("kind"), 2u);
    EXPECT_EQ(neighbours.calls_to(game::fn::effect_from_template_g255).at(0).u32("payload"), 40u);
    // The tail is the 40-byte payload requested from the maker: ten words, from 0x00 to 0x24.
    const vaddr tail = bubble + 0xA8;
    EXPECT_EQ(read_f32(tail), 31.0f);
    EXPECT_EQ(read_u32(tail + 4), 0x00000804u) << "phases 0, rates 4 + 4 % 5 and 4 + 0";
    // With the planted value 4 this is (0.25 + 4) × 31 = 131.75. The tail's distances scale with
    // the bubble's size, here 31 because the size draw was 0.
    EXPECT_FLOAT_EQ(read_f32(tail + 0x08), (0.25f + data(0x800A8FB0)) * 31.0f);
    EXPECT_FLOAT_EQ(read_f32(tail + 0x0C), (0.125f + data(0x800A8FB4)) * 31.0f);
    EXPECT_EQ(read_f32(tail + 0x10), 3.5f);
    EXPECT_EQ(read_f32(tail + 0x14), data(0x800A8FAC));
    // Phases again 0, with rates 4 + 3 % 5 = 7 and 4 + 9 % 5 = 8.
    EXPECT_EQ(read_u32(tail + 0x18), 0x00000708u);
    EXPECT_FLOAT_EQ(read_f32(tail + 0x1C), data(0x800A8FBC) * 31.0f);
    EXPECT_FLOAT_EQ(read_f32(tail + 0x20), (data(0x800A8FC0) + data(0x800A8FC4)) * 31.0f);
    EXPECT_EQ(read_u32(tail + 0x24), 0u) << "no water height without flag bit 13";

    // Later in the frame the bubble starts further along the line.
    call(game::bubble_stream_spawn, a, b, 0u, 0u, f(0.5f), stream);
    // The start is a plus velocity times time: 1 + 1 × 0.5 = 1.5 and 2 + 2 × 0.5 = 3. Only the
    // position is checked, as the scripted draws were meant for the first bubble.
    EXPECT_EQ((std::vector<float>{bef(bubbles[1], 0x30), bef(bubbles[1], 0x34)}), (std::vector<float>{1.5f, 3.0f}));
}

TEST_F(Bubbles, AJointBubbleFollowsTheJointsHorizontalMotionUpToTheSurface) {
    // Differs from the character's 300, so the check on the tail's last word proves that the spawn
    // reads the emitter's own copy.
    write_f32(joint + bj::water.offset, 250.0f);
    // Draws away from 0 and 1, each its own, so the joint column's
    // constants and game-data floats show when swapped.
    draws->script_u32({0, 1, 37, 55, 6, 2, 8, 9});
    draws->script_unit({0.25f, 0.75f, 0.5f, 0.125f, 0.625f, 0.375f});
    game::call_with_float_pair(rdram, &ctx, game::bubble_joint_spawn, 4.0f, 5.0f, f(6.0f), f(2.0f), f(9.0f), f(-1.0f),
                               joint);
    ASSERT_EQ(bubbles.size(), 1u);
    const Bytes& t = bubbles[0];
    // The planted value here is 21. A motion of (2, 9, -1) becomes a velocity of (-42, 0, 21): x
    // and z are negated and scaled, and the vertical 9 is dropped.
    const float kv = data(0x800A8FF4);
    EXPECT_EQ((std::vector<float>{bef(t, 0x30), bef(t, 0x34), bef(t, 0x38)}), (std::vector<float>{4, 5, 6}));
    EXPECT_EQ((std::vector<float>{bef(t, 0x48), bef(t, 0x4C), bef(t, 0x50)}), (std::vector<float>{-2 * kv, 0, kv}));
    EXPECT_EQ(be16(t, 0x0A), 143) << "106 + 37 % 51";
    EXPECT_EQ(t[0x1B], 155u) << "100 + 55 % 101";
    EXPECT_EQ((std::vector<int16_t>{be16(t, 0x1E), be16(t, 0x20)}), (std::vector<int16_t>{30, 8}));
    EXPECT_EQ(be32(t, 0x58), 0x3207u | 0x80u);
    // The first unit draw sets the size: 0.25 × 62 + 41 = 56.5, the factor in the scaled tail
    // values below.
    const float size = 0.25f * 62.0f + 41.0f;
    EXPECT_EQ(bef(t, 0x28), size);
    EXPECT_EQ(bef(t, 0x2C), size);
    // Compared as bits, so the result must match exactly: (0.375 × 60 + 21) × 28 = 1218.
    EXPECT_EQ(game::float_bits(bef(t, 0x54)), f((0.375f * 60.0f + 21.0f) * data(0x800A9010)));
    const vaddr tail = bubble + 0xA8;
    EXPECT_EQ(read_f32(tail), size);
    EXPECT_EQ(read_u32(tail + 4), 0x00000506u) << "phases 0, rates 4 + 6 % 5 and 4 + 2 % 5";
    EXPECT_EQ(read_u32(tail + 0x08), f((0.75f * 0.25f + data(0x800A8FF8)) * size));
    EXPECT_EQ(read_u32(tail + 0x0C), f((0.5f * 0.25f + data(0x800A8FFC)) * size));
    EXPECT_EQ(read_f32(tail + 0x10), 4.0f);
    EXPECT_EQ(read_f32(tail + 0x14), 0.25f);
    EXPECT_EQ(read_u32(tail + 0x18), 0x00000708u) << "phases 0, rates 4 + 8 % 5 and 4 + 9 % 5";
    EXPECT_EQ(read_u32(tail + 0x1C), f((0.125f * data(0x800A9000) + data(0x800A9004)) * size));
    EXPECT_EQ(read_u32(tail + 0x20), f((0.625f * data(0x800A9008) + data(0x800A900C)) * size));
    EXPECT_EQ(read_f32(tail + 0x24), 250.0f);
}

TEST_F(Bubbles, TheJointSoundFollowsTheCameraFlag) {
    // The emitter is linked by hand instead of through the hook, so both directions are needed:
    // destroy goes from the emitter to its holder to clear the slot. The alive results are not
    // checked here, as the hook never marks this emitter.
    write_u32(holder + bh::joint.offset, joint);
    write_u32(joint + bj::holder.offset, holder);
    call(game::bubble_joint_alive, joint);
    EXPECT_EQ(neighbours.count(game::fn::sound_play), 0u) << "a flag that stays clear never starts it";
    write_u32(camera + 0x5F0, 1);
    call(game::bubble_joint_alive, joint);
    // The second check with the flag still set must not start another sound; the stored handle
    // shows that one is already playing.
    call(game::bubble_joint_alive, joint);
    ASSERT_EQ(neighbours.count(game::fn::sound_play), 1u);
    const auto p = neighbours.calls_to(game::fn::sound_play).at(0);
    EXPECT_EQ((std::vector<uint32_t>{p.u32("id"), p.u32("volume"), p.u32("pan"), p.u32("pitch"), p.u32("fx")}),
              (std::vector<uint32_t>{853, 32000, 64, 0, 0}));
    EXPECT_EQ(read_u16(joint + bj::sound.offset), 0x55u);
    write_u32(camera + 0x5F0, 0);
    call(game::bubble_joint_alive, joint);
    // The first recorded stop carries 0x55, so the earlier check with a clear flag and a zero
    // handle made no stop call.
    EXPECT_EQ(neighbours.calls_to(game::fn::sound_stop).at(0).u32("handle"), 0x55u);
    // Zero means no sound is playing, which lets the next set flag start it again.
    EXPECT_EQ(read_u16(joint + bj::sound.offset), 0u);
    // The sound has to be running again before the destroy, so that the second stop can only come
    // from the emitter's end.
    write_u32(camera + 0x5F0, 1);
    call(game::bubble_joint_alive, joint);
    call(game::bubble_joint_destroy, joint);
    EXPECT_EQ(neighbours.count(game::fn::sound_stop), 2u) << "the effect's end stops its sound";
    EXPECT_EQ(read_u32(holder + bh::joint.offset), 0u);
}

} // namespace bubble_effects_test
