// Foot dust: the emitter's creation (a recording creator hands back a
// planted object), its budget and puffs (the templated-effect creator
// records them), the owner messages through the real message helper, the
// ring puff and chunk callbacks and the damping hook.
#include <cmath>
#include <optional>
#include <vector>

#include "game/characters/character_record.h"
#include "game/frame.h"
#include "game/gfx/matrix.h"
#include "game/spray_effects/foot_dust_puffs.h"
#include "support/game_fixture.h"
#include "support/random_draws.h"
#include "game/behaviours/common/handler_objects.h"
#include "game/debris_effects/debris.h"
#include "game/effects/template_effects.h"
#include "game/modes/object_lists.h"
#include "game/modes/object_messages.h"

namespace foot_dust_test {

using game::vaddr;
using Bytes = std::vector<uint8_t>;
namespace cr = game::character_record;
namespace fe = game::foot_dust_emitter;
namespace fd = game::foot_dust_puff_data;

constexpr vaddr cos_table = 0x8009A220, frame_ticks = 0x800BE9E4, frame_time = 0x800BE9A4;
// The record sits five 812-byte steps above 0x800CC2D0, which leaves that lower address free to
// stand for a different character in the message tests.
constexpr vaddr character = 0x800CC2D0 + 812 * 5, joints = 0x80580000, effect = 0x80590000;

// The captured bytes are in big-endian order, so words are put together by hand whatever the
// host's own order; at() throws on an offset past the captured bytes instead of reading beyond
// them.
uint32_t be32(const Bytes& b, uint32_t at) {
    return uint32_t(b.at(at)) << 24 | uint32_t(b.at(at + 1)) << 16 | uint32_t(b.at(at + 2)) << 8 | b.at(at + 3);
}
// The cast restores the sign, so bytes FF FF read as -1.
int16_t be16(const Bytes& b, uint32_t at) { return static_cast<int16_t>(b.at(at) << 8 | b.at(at + 1)); }
float bef(const Bytes& b, uint32_t at) { return game::bits_float(be32(b, at)); }
uint32_t f(float v) { return game::float_bits(v); }

// Gives each test a character with two foot joints, tuning values that can be told apart and
// recording fakes for the two spawners, so a test drives one routine and reads what it handed on.
class FootDust : public test::GameFixture {
protected:
    void SetUp() override {
        GameFixture::SetUp();
        enter_game_routines();
        draws.emplace(neighbours);
        // Only the first quarter of the cosine is stored: 65 entries, pi/128 apart, with 256 angle
        // units to the turn. Entry 64 is the quarter turn and is written as an exact 0, since
        // std::cos of a rounded pi leaves a tiny remainder.
        for (uint32_t i = 0; i <= 64; i++) {
            write_f32(cos_table + 4 * i, i == 64 ? 0.0f : static_cast<float>(std::cos(i * 3.14159265358979 / 128.0)));
        }
        // One tick and a frame time of 1 leave rates unscaled; the tests that check scaling write
        // their own values.
        write_u32(frame_ticks, 1);
        write_f32(frame_time, 1.0f);
        neighbours.fake(game::fn::effect_from_template_std, [this](uint8_t* rd, recomp_context* cx) {
            // The template is copied while the call runs, so each entry in puffs keeps its own
            // values even if the caller builds the next one in the same storage.
            Bytes t(112);
            for (uint32_t i = 0; i < 112; i++)
                t[i] = game::read_u8(rd, neighbours.last(game::fn::effect_from_template_std).address("source") + i);
            puffs.push_back(t);
            // Each creation returns the same address, so after several puffs the tail there holds
            // whatever was written last.
            cx->r2 = game::reg_of(effect);
        });
        neighbours.fake(game::fn::debris_chunk_spawn);
        for (uint32_t i = 0; i < 812; i += 4) write_u32(character + i, 0);
        write_u32(character + cr::class_word.offset, 7);
        write_u32(character + cr::joints.offset, joints);
        write_u8(character + cr::id.offset, 11);
        write_u16(character + cr::yaw.offset, 0x4000);
        // Each joint is a 64-byte identity matrix with its translation at byte 48. The identity
        // goes in first because its loop also writes zeros there. With feet at x = -100 and x =
        // 100, a puff 36 away can belong to only one of them.
        for (uint32_t j : {25u, 32u}) {
            const vaddr m = joints + 64 * j;
            for (uint32_t i = 0; i < 16; i++) write_f32(m + 4 * i, (i % 5) == 0 ? 1.0f : 0.0f);
            game::write_vec3(rdram, m + 48, {j == 32 ? 100.0f : -100.0f, 5.0f, 0.0f});
        }
        // Zero offsets centre the puffs on the joint translations themselves, and the zero rate
        // below keeps an update from adding to the owed budget.
        game::write_vec3(rdram, fd::foot_a, {0.0f, 0.0f, 0.0f});
        game::write_vec3(rdram, fd::foot_b, {0.0f, 0.0f, 0.0f});
        write_f32(fd::rate, 0.0f);
        write_f32(fd::rate + 4, 0.0f);
        // Stepped values show which entry was used: the dust values run from 1 to 5 and the ring
        // values from 0.5 to 3.5, so a tail of 2.0 is the second dust entry and one of 3.5 the
        // last ring entry.
        for (uint32_t i = 0; i < 5; i++) write_f32(fd::dust + 4 * i, 1.0f + static_cast<float>(i));
        for (uint32_t i = 0; i < 4; i++) write_f32(fd::ring + 4 * i, 0.5f + static_cast<float>(i));
    }
    std::optional<test::RandomDraws> draws;
    std::vector<Bytes> puffs;
};

TEST_F(FootDust, TheEmitterPuffsNearEitherFootWithinItsFan) {
    EXPECT_EQ(call(game::foot_dust_spawn, 0u), 0);
    // The simple-object creator hands back a planted emitter.
    neighbours.fake(game::fn::spawn_simple_object_nq, [this](uint8_t* rd, recomp_context* cx) {
        const test::DeclaredCall received = neighbours.last(game::fn::spawn_simple_object_nq);
        EXPECT_EQ((std::vector<uint32_t>{received.u32("timer"), received.u32("expire"), received.u32("update"),
                                         received.u32("flags")}),
                  (std::vector<uint32_t>{60, 0xFFFFFFFF, 21, 1}));
        // In the MIPS calling convention the fifth and sixth arguments lie on the stack at 0x10
        // and 0x14, above the home slots of the four register arguments, so they are read through
        // r29.
        EXPECT_EQ(game::read_u32(rd, U32(cx->r29) + 0x10), 17u);
        EXPECT_EQ(game::read_u32(rd, U32(cx->r29) + 0x14), 12u);
        cx->r2 = game::reg_of(0x805A0000);
    });
    // The planted object starts as all ones, so the zero owed budget found after the spawn must
    // have been written by it.
    for (uint32_t i = 0; i < 0x40; i += 4) write_u32(0x805A0000 + i, 0xFFFFFFFF);
    // This 9 is expected back as the tag of the recorded creation call.
    write_u8(0x805A0000 + 0x0C, 9);
    write_u8(0x805A0000 + 0x01, 1);
    call(game::foot_dust_spawn, character);
    const vaddr e = 0x805A0000;
    EXPECT_EQ(read_u32(e + fe::character.offset), character);
    EXPECT_EQ(read_u8(e + fe::character_id.offset), 11u);
    EXPECT_EQ(read_f32(e + fe::owed.offset), 0.0f);

    // Each puff costs 1 while more than 1 is owed: 3.5 falls to 2.5, 1.5 and 0.5, giving three
    // puffs and carrying 0.5 over to the next update.
    write_f32(e + fe::owed.offset, 3.5f);
    call(game::foot_dust_update, e);
    ASSERT_EQ(puffs.size(), 3u);
    EXPECT_FLOAT_EQ(read_f32(e + fe::owed.offset), 0.5f);
    for (const Bytes& t : puffs) {
        EXPECT_EQ(be32(t, 0), 0x00200005u);
        EXPECT_GE(be16(t, 0x0A), 30);
        EXPECT_LE(be16(t, 0x0A), 70);
        EXPECT_EQ(be16(t, 0x1E), 30);
        EXPECT_EQ(t[0x62], 10u);
        // Bits 0x40 and 0x80 may differ from puff to puff, so they are masked out here; the ring
        // test pins them with scripted draws.
        EXPECT_EQ(be32(t, 0x58) & ~0xC0u, 0xE05u);
        // 36 from one foot, at (yaw >> 8) + 64 = 128, -49..+50 round it.
        const float x = bef(t, 0x30), z = bef(t, 0x38);
        // The foot is inferred from the puff: within 37 of x = 100 means that foot, the extra 1
        // leaving room for rounding, and otherwise it is the one at -100.
        const float fx = std::fabs(x - 100.0f) < 37.0f ? 100.0f : -100.0f;
        EXPECT_NEAR(std::hypot(x - fx, z), 36.0f, 1e-3f);
        // With x passed first, atan2 measures from +z towards +x; the factor turns radians into
        // the 256-unit angles that yaw >> 8 uses.
        const double angle = std::atan2(x - fx, z) * 128.0 / 3.14159265358979;
        EXPECT_LE(std::fabs(angle - 128.0 + (angle < 0 ? -256.0 : 0.0)), 50.5) << angle;
        EXPECT_EQ(bef(t, 0x4C), 0.0f) << "no rise";
        // It moves off along the same angle.
        const float vx = bef(t, 0x48), vz = bef(t, 0x50);
        // A cross product near zero only shows that the two directions lie on one line, so the
        // positive dot product after it is needed to rule out motion back towards the foot. The
        // tolerance grows with the speed.
        EXPECT_NEAR(vx * z - vz * (x - fx), 0.0f, 1e-2f * std::hypot(vx, vz)) << "(" << vx << ", " << vz << ")";
        EXPECT_GT(vx * (x - fx) + vz * z, 0.0f);
    }
    EXPECT_EQ(read_f32(effect + fd::tail), 2.0f) << "the damping factor";
    const auto made = neighbours.calls_to(game::fn::effect_from_template_std).at(0);
    EXPECT_EQ((std::vector<uint32_t>{made.u32("kind"), made.u32("payload"), made.u32("tag"), made.u32("group")}),
              (std::vector<uint32_t>{1, 4, 9, 1}));
}

// The budget grows by (base + 342 x unit) x scale x frame time, in that
// order, each factor apart from 1 and the base apart from 0.
TEST_F(FootDust, TheBudgetGrowsByTheRateTimesItsScaleAndTheFrame) {
    neighbours.fake(game::fn::spawn_simple_object_nq, game::reg_of(0x805A0000));
    for (uint32_t i = 0; i < 0x40; i += 4) write_u32(0x805A0000 + i, 0);
    call(game::foot_dust_spawn, character);
    write_f32(fd::rate, 17.0f);
    write_f32(fd::rate + 4, 0.0023f);
    write_f32(frame_time, 0.9f);
    // Drawing 0.25 gives 17 + 85.5 = 102.5; times 0.0023 and 0.9 that is about 0.212, so 0.4
    // becomes about 0.612 and stays short of a puff. The exact comparison depends on multiplying
    // in the same order.
    write_f32(0x805A0000 + fe::owed.offset, 0.4f);
    draws->script_unit({0.25f});
    call(game::foot_dust_update, 0x805A0000u);
    EXPECT_EQ(read_f32(0x805A0000 + fe::owed.offset), 0.4f + (17.0f + 342.0f * 0.25f) * 0.0023f * 0.9f);
    EXPECT_TRUE(puffs.empty()) << "a budget of 1 or less makes nothing";
}

TEST_F(FootDust, WithoutJointsTheBudgetIsSpentAndNothingMade) {
    neighbours.fake(game::fn::spawn_simple_object_nq, game::reg_of(0x805A0000));
    for (uint32_t i = 0; i < 0x40; i += 4) write_u32(0x805A0000 + i, 0);
    // With no joint matrices there is no foot position to use, yet the budget is still paid down
    // from 4.25 to 0.25, so no backlog builds up to burst out later.
    write_u32(character + cr::joints.offset, 0);
    call(game::foot_dust_spawn, character);
    write_f32(0x805A0000 + fe::owed.offset, 4.25f);
    call(game::foot_dust_update, 0x805A0000u);
    EXPECT_TRUE(puffs.empty());
    EXPECT_FLOAT_EQ(read_f32(0x805A0000 + fe::owed.offset), 0.25f);
}

// Message 0 ends the emitter through the shared owner-message helper.
TEST_F(FootDust, MessagesMoveTheEmitter) {
    constexpr vaddr e = 0x805A0000, data = 0x805B0000;
    for (uint32_t i = 0; i < 0x40; i += 4) write_u32(e + i, 0);
    write_u32(e + fe::character.offset, character);
    write_u8(e + fe::character_id.offset, 11);
    // The notice for message 45 holds two character addresses, then their new ids in bytes 8 and
    // 9. An emitter on the second address moves to the first and takes byte 8; one on the first
    // moves to the second and takes byte 9.
    write_u32(data, 0x800CC2D0);
    write_u32(data + 4, character);
    write_u8(data + 8, 3);
    write_u8(data + 9, 4);
    call(game::foot_dust_message, e, data, 45u);
    EXPECT_EQ(read_u32(e + fe::character.offset), 0x800CC2D0u);
    EXPECT_EQ(read_u8(e + fe::character_id.offset), 3u);
    call(game::foot_dust_message, e, data, 45u);
    EXPECT_EQ(read_u32(e + fe::character.offset), character) << "and back";
    EXPECT_EQ(read_u8(e + fe::character_id.offset), 4u);
    write_u32(data, 0x800CC2D0);
    // The emitter is on the second address again, so this same data would move it if message 7
    // were treated as a swap.
    call(game::foot_dust_message, e, data, 7u);
    EXPECT_EQ(read_u32(e + fe::character.offset), character) << "other messages are ignored";
}

// The emitter reads an owner notice itself: with the shared owner-message
// routine replaced by one that does nothing, a removal naming its character
// or its id still destroys it, and a swap still moves it.
TEST_F(FootDust, OwnerNoticesAreReadByTheEmitterItself) {
    constexpr vaddr e = 0x805A0000, data = 0x805B0000;
    neighbours.fake(game::fn::object_message_owner_helper);
    neighbours.fake(game::fn::object_destroy);
    const struct {
        const char* what;
        vaddr named;
        uint8_t id;
        bool destroyed;
    } cases[] = {
        {"its character", character, 29, true},
        {"its id", 0x800CC2D0, 11, true},
        {"another character", 0x800CC2D0, 29, false},
    };
    for (const auto& k : cases) {
        SCOPED_TRACE(k.what);
        // The object is rebuilt for each case, so an earlier case can't affect the match. The
        // cases name the character alone, the id alone and neither, which shows that either match
        // is enough.
        for (uint32_t i = 0; i < 0x40; i += 4) write_u32(e + i, 0);
        write_u32(e + fe::character.offset, character);
        write_u8(e + fe::character_id.offset, 11);
        write_u32(data, k.named);
        write_u8(data + 4, k.id);
        const size_t before = neighbours.count(game::fn::object_destroy);
        call(game::foot_dust_message, e, data, 0u);
        // Calls pile up across the cases, so the count is compared with the one taken just before.
        // A failed assert ends the test before last() is asked for a call that was not made.
        ASSERT_EQ(neighbours.count(game::fn::object_destroy), before + (k.destroyed ? 1 : 0));
        if (k.destroyed) {
            EXPECT_EQ(neighbours.last(game::fn::object_destroy).address("object"), e);
        }
    }
    // The last case left the emitter on its character, now the first address in the notice, so it
    // must move to the second and take the id from byte 9.
    write_u32(data, character);
    write_u32(data + 4, 0x800CC2D0);
    write_u8(data + 8, 3);
    write_u8(data + 9, 4);
    call(game::foot_dust_message, e, data, 45u);
    EXPECT_EQ(read_u32(e + fe::character.offset), 0x800CC2D0u);
    EXPECT_EQ(read_u8(e + fe::character_id.offset), 4u);
    EXPECT_EQ(neighbours.count(game::fn::object_message_owner_helper), 0u);
}

TEST_F(FootDust, RingPuffsAndChunksAndTheirDamping) {
    // In the order UURURUU, with U a 32-bit draw and R a unit draw, these are used as 0x13, 55,
    // 0.5, 20, 0.5, 1, 0.
    draws->script_u32({0x13, 55, 20, 1, 0});
    draws->script_unit({0.5f, 0.5f});
    call(game::dust_puff_ring_callback, 5u, 0u, f(1.0f), f(2.0f), f(3.0f), 0u, 0u, 0u, 64u, 0u, f(30.0f), 0u, 0u, 0u, 6u);
    EXPECT_EQ(draws->order(), "UURURUU");
    ASSERT_EQ(puffs.size(), 1u);
    const Bytes& t = puffs[0];
    EXPECT_EQ(be16(t, 0x0A), 25 + 3);
    EXPECT_EQ(t[0x1B], 155u);
    EXPECT_EQ((std::vector<uint32_t>{t[0x14], t[0x1A], t[0x1C], t[0x1D]}), (std::vector<uint32_t>{64, 42, 255, 41}))
        << "the fixed colour bytes about the drawn one";
    EXPECT_EQ(bef(t, 0x28), 101.0f + 101.0f);
    EXPECT_EQ((std::vector<float>{bef(t, 0x30), bef(t, 0x34), bef(t, 0x38)}), (std::vector<float>{1.0f, 2.0f, 3.0f}));
    EXPECT_EQ(be32(t, 0x58), 0xE05u | 0x40u);
    EXPECT_EQ(t[0x62], 6u);
    EXPECT_EQ(bef(t, 0x24), 2.5f);
    // This comes to 500.25 * 1.5 = 750.375. Only the length of the velocity is compared, so the
    // heading does not matter.
    const float speed = (0.5f * 0.5f + 500.0f) * 1.5f;
    EXPECT_NEAR(std::hypot(bef(t, 0x48), std::hypot(bef(t, 0x4C), bef(t, 0x50))), speed, 1e-2f) << "pitch 0 at 20 % 21 - 20";
    EXPECT_EQ(neighbours.calls_to(game::fn::effect_from_template_std).at(0).u32("tag"), 6u);
    EXPECT_EQ(read_f32(effect + fd::tail), 3.5f);

    write_f32(effect + 0x58, 8.0f);
    write_f32(effect + 0x5C, 8.0f);
    write_f32(effect + 0x60, -4.0f);
    write_f32(effect + fd::tail, 0.5f);
    write_u32(frame_ticks, 0);
    EXPECT_EQ(call(game::dust_puff_damp_hook, effect), 1);
    EXPECT_EQ(read_f32(effect + 0x58), 8.0f) << "no ticks, no damping";
    // The tail factor applies once per tick: two ticks at 0.5 take x from 8 to 2 and z from -4 to
    // -1, while the vertical part at 0x5C stays 8.
    write_u32(frame_ticks, 2);
    call(game::dust_puff_damp_hook, effect);
    EXPECT_EQ((std::vector<float>{read_f32(effect + 0x58), read_f32(effect + 0x5C), read_f32(effect + 0x60)}),
              (std::vector<float>{2.0f, 8.0f, -1.0f}));

    // Clearing the draws makes the order string below cover the chunk callback alone.
    draws->clear();
    for (uint32_t i = 0; i < 5; i++) write_f32(0x800AA28C + 4 * i, 10.0f + static_cast<float>(i));
    draws->script_unit({0.5f, 0.5f});
    draws->script_u32({25, 100, 3});
    EXPECT_EQ(call(game::ring_chunk_callback, 5u, 0u, f(1.0f), f(2.0f), f(3.0f), 0u, 0u, 0u, 0u, 0u, f(30.0f), 0u, 0u, 0u, 6u), 1);
    EXPECT_EQ(draws->order(), "RUURU");
    const auto c = neighbours.calls_to(game::fn::debris_chunk_spawn).at(0);
    EXPECT_EQ(c.f32("scalar_b"), 12.0f);
    // The 25 drawn gives 31 + 5 = 36. In the words below, 100 % 101 keeps the whole 100 for 255,
    // and the size-like sum 0.5 * 13 + 14 is 20.5, from the last two of the five values written
    // above.
    EXPECT_EQ(c.u32("lifetime"), 31u + 25 % 20);
    EXPECT_EQ((test::declared_words(c, 4, 18)), (std::vector<uint32_t>{155 + 100 % 101, f(0.5f * 13.0f + 14.0f), 4, 1,
                                                                       f(1.0f), f(1.0f), 0, 0, 0, 16, 15, 0, 6, 1}));
}

} // namespace foot_dust_test
