// The character effect spawners over recording sprite, joint-effect and
// spray creators with a scripted generator, and the charge scroll on a small
// display list: the scroll's carried t origin, the frame the charge ends, and
// lists the search must leave alone.
#include <optional>
#include <vector>

#include <gtest/gtest.h>

#include "game/behaviours/block3/char_effect_spawners.h"
#include "game/frame.h"
#include "support/game_fixture.h"
#include "support/game_maths.h"
#include "support/random_draws.h"
#include "game/behaviours/block4/follow_streaks.h"
#include "game/behaviours/common/angles.h"
#include "game/effects/emitters.h"
#include "game/type_effects/ranged_sprays.h"

namespace char_effect_spawners_test {

using game::float_bits;
using game::vaddr;
namespace fn = game::fn;
namespace cd = game::char_effect_data;
// Runs the character effect spawners and the charge scroll with planted maths, scripted draws and
// faked creators, then compares what the creators received. The scroll is followed over several
// frames, and their order matters because each call reads the tile size left by the one before.
// The spawner case takes joint sprites, the joint effect and the smoke puff in turn. The addresses
// here keep the character, joint matrices, attachment, draw block and display list apart.
constexpr vaddr c = 0x80600000, joints = 0x80601000, att = 0x80602000, draw = 0x80602100, list = 0x80602200;
constexpr vaddr frame_time = 0x800BE9A4, frame_time_recip = 0x800BE9A8;

class CharEffectSpawners : public test::GameFixture {
protected:
    void SetUp() override {
        GameFixture::SetUp();
        enter_game_routines();
        test::plant_game_maths(rdram);
        draws.emplace(neighbours);
        // Each joint gets an identity matrix, as i % 5 == 0 picks the diagonal of a 4 x 4, with
        // its x translation at +48. Joint j stands at x = 100 * j, so a position tells which joint
        // was used.
        for (uint32_t j = 0; j < 8; j++) {
            for (uint32_t i = 0; i < 16; i++) write_f32(joints + 64 * j + 4 * i, i % 5 == 0 ? 1.0f : 0.0f);
            write_f32(joints + 64 * j + 48, 100.0f * j);
        }
        write_u32(att + 0x24, draw);
        write_u32(draw, list);
        // A texture command, the tile size (uls 377, ult 9), then the end.
        const uint32_t words[] = {0xFD100000, 0, 0xF2000000u | (377u << 12) | 9u, 0x0007C07C, 0xDF000000, 0};
        for (uint32_t i = 0; i < 6; i++) write_u32(list + 4 * i, words[i]);
        write_f32(frame_time, 1.0f);
    }
    // First word of the tile size command, with uls in bits 12 to 23 and ult in bits 0 to 11. It
    // reads list directly, so it still works when the draw block points elsewhere.
    uint32_t tile() { return read_u32(list + 8); }
    std::optional<test::RandomDraws> draws;
};

TEST_F(CharEffectSpawners, ChargeScrollCarriesTheOldSOriginIntoT) {
    // Not charging: f = 0 gives uls 2; ult from the previous uls 377.
    EXPECT_EQ(U32(call(game::attachment_charge_scroll, att, c)), 0u);
    EXPECT_EQ(read_u8(att + 0x13), 0u);
    // In whole numbers 377 / 3 = 125, and 2 - 125 = -123, which comes out as 5 once 128 is added.
    // The old uls therefore has to be read before the new 2 is written over it.
    EXPECT_EQ(tile(), 0xF2000000u | (2u << 12) | 5u);
    EXPECT_EQ(read_u32(list + 12), 0x0007C07Cu);
    call(game::attachment_charge_scroll, att, c);
    EXPECT_EQ(tile(), 0xF2000000u | (2u << 12) | 2u);  // 2 - 2 / 3

    // Charging: time 5 of 10 left after this frame's 1, f = 0.5, uls 252.
    write_u32(c + 0x2EC, 1);
    // The frame's 1.0 comes off first, 6 - 1 = 5, and 5 x 0.1 gives the 0.5. ult follows the uls
    // of 2 left by the call before, so it stays 2 while uls jumps to 252.
    write_f32(c + 0x2D8, 6.0f);
    write_f32(c + 0x2DC, 0.1f);
    EXPECT_EQ(U32(call(game::attachment_charge_scroll, att, c)), 0u);
    EXPECT_EQ(read_u8(att + 0x13), 2u);
    EXPECT_FLOAT_EQ(read_f32(c + 0x2D8), 5.0f);
    EXPECT_EQ(tile() >> 12 & 0xFFF, 252u);
    EXPECT_EQ(tile() & 0xFFF, 2u);

    // The frame the time drops below 0: removal, the list untouched.
    write_f32(c + 0x2D8, 0.5f);
    const uint32_t before = tile();
    // 0.5 - 1 = -0.5 ends the charge: the result 1 asks for the removal and +0x2EC is cleared.
    EXPECT_EQ(U32(call(game::attachment_charge_scroll, att, c)), 1u);
    EXPECT_EQ(read_u32(c + 0x2EC), 0u);
    EXPECT_EQ(tile(), before);
}

TEST_F(CharEffectSpawners, ChargeScrollLeavesListsWithoutATileSize) {
    // In the first row a tile size still stands at list + 8, behind the end command, so the search
    // must stop at the end and not run past it. The other two rows hold addresses that must not be
    // followed at all.
    struct Case {
        const char* name;
        vaddr list_at;
        uint32_t op;
    } cases[] = {{"end first", list, 0xDF000000}, {"no list", 0, 0}, {"list outside memory", 0x00001000, 0}};
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        write_u32(draw, k.list_at);
        write_u32(list, k.op != 0 ? k.op : 0xFD100000);
        const uint32_t before = tile();
        EXPECT_EQ(U32(call(game::attachment_charge_scroll, att, c)), 0u);
        EXPECT_EQ(tile(), before);
    }
    write_u32(att + 0x24, 0);
    EXPECT_EQ(U32(call(game::attachment_charge_scroll, att, c)), 0u);
}

TEST_F(CharEffectSpawners, JointSpritesJointEffectAndSmokePuff) {
    // No pose: nothing at all.
    call(game::type_spawn_joint_sprites_b, c, 1u, 9u, 1u);
    // The missing pose is noticed before the first draw, so the random sequence is not moved on.
    EXPECT_EQ(draws->order(), "");
    EXPECT_EQ(neighbours.count(fn::sprite_follow_spawn), 0u);

    write_u32(c + 0x1D4, joints);
    write_u8(cd::sprite_joint, 2);
    // Entries are 12 bytes apart, so this is the x of the second one, which the call has to pick.
    // Joint 2 stands at x = 200, which puts the sprite at 200 + 7 = 207.
    write_f32(cd::sprite_offsets + 12, 7.0f);
    std::vector<float> sizes, at;
    neighbours.fake(fn::sprite_follow_spawn, [&](uint8_t*, recomp_context* x) {
        // Both arguments are addresses, so the floats are copied during the call, before the
        // caller can reuse that memory.
        const test::DeclaredCall received = neighbours.last(fn::sprite_follow_spawn);
        const vaddr s = received.address("sizes"), p = received.address("position");
        sizes = {read_f32(s), read_f32(s + 4)};
        at = {read_f32(p), read_f32(p + 4), read_f32(p + 8)};
    });
    draws->script_unit({0.5f, 1.0f});
    draws->script_u32({5, 155});
    draws->script_unit({0.5f});
    call(game::type_spawn_joint_sprites_b, c, 1u, 9u, 1u);
    EXPECT_EQ(draws->order(), "RRUUR");
    const auto f = neighbours.calls_to(fn::sprite_follow_spawn).at(0);
    EXPECT_EQ(f.u32("joint"), 2u);
    EXPECT_EQ(f.address("offset_a"), cd::sprite_offsets + 12);
    EXPECT_EQ(f.address("offset_b"), cd::sprite_directions + 12);
    EXPECT_EQ(sizes, (std::vector<float>{42.0f, 2.5f}));
    EXPECT_EQ(at, (std::vector<float>{207.0f, 0.0f, 0.0f}));
    EXPECT_EQ(f.u32("lifetime"), 6u);
    EXPECT_EQ(f.u32("alpha"), 255u);
    EXPECT_EQ(f.f32("companion_size"), 550.0f);
    EXPECT_EQ(f.u32("kind"), 0xFFFFFFFFu);
    EXPECT_EQ(f.u32("tag"), 9u);

    std::vector<uint8_t> t;
    neighbours.fake(fn::joint_effect_create, [&](uint8_t*, recomp_context* x) {
        for (uint32_t k = 0; k < 48; k++)
            t.push_back(read_u8(neighbours.last(fn::joint_effect_create).address("source") + k));
    });
    write_u8(c + 0x3B, 17);
    write_f32(cd::joint_effect_sizes, 3.0f);
    call(game::char_joint_effect_event, c, 0x1FFu, 6u);  // the tag is the low byte
    ASSERT_EQ(t.size(), 48u);
    EXPECT_EQ(neighbours.calls_to(fn::joint_effect_create).at(0).words({"payload", "tag", "group"}),
              (std::vector<uint32_t>{0u, 0xFFu, 6u}));
    EXPECT_EQ(t[0x08], 17);
    EXPECT_EQ(read_u32(neighbours.calls_to(fn::joint_effect_create).at(0).address("source") + 0x0C), c);
    EXPECT_EQ(t[0x20], 0x40);  // 3.0f's top byte
    EXPECT_EQ(t[0x28] << 8 | t[0x29], 300);
    EXPECT_EQ(t[0x2A], 27);
    EXPECT_EQ(t[0x2B], 11);
    EXPECT_EQ(t[0x2C], 255);
    EXPECT_EQ(t[0x2D], 0);
    EXPECT_EQ(t[0x10], 0);

    // The puff drifts against the emitter's motion.
    const vaddr owner = 0x80603000;
    // These two owner bytes come back as the last two words of the spray call, and their different
    // values show the order.
    write_u8(owner + 0xC, 4);
    write_u8(owner + 1, 3);
    write_f32(frame_time_recip, 2.0f);
    const float k[] = {10.0f, 1.0f, 0.5f, 2.0f, 1.0f};
    for (uint32_t i = 0; i < 5; i++) write_f32(cd::smoke_floats + 4 * i, k[i]);
    neighbours.fake(fn::dir_from_angles, [&](uint8_t*, recomp_context* x) {
        for (uint32_t i = 0; i < 3; i++) write_f32(neighbours.last(fn::dir_from_angles).address("out") + 4 * i, 1.0f);
    });
    std::vector<float> v;
    neighbours.fake(fn::effect_spray_random, [&](uint8_t*, recomp_context* x) {
        const test::DeclaredCall received = neighbours.last(fn::effect_spray_random);
        v = {read_f32(received.address("velocity")), read_f32(received.address("velocity") + 4), read_f32(received.address("velocity") + 8)};
    });
    draws->clear();
    draws->script_u32({300, 70});
    draws->script_unit({1.0f, 0.25f, 1.0f, 0.5f});
    draws->script_u32({25, 200});
    // The console's calling convention passes leading float arguments in f12 and f14, so x and y
    // are set there as well as handed to call.
    ctx.f12.fl = 1.0f;
    ctx.f14.fl = 2.0f;
    call(game::smoke_puff_trail, float_bits(1.0f), float_bits(2.0f), float_bits(3.0f), float_bits(1.0f),
         float_bits(0.0f), float_bits(-1.0f), owner);
    EXPECT_EQ(draws->order(), "UURRRRUU");
    const auto d = neighbours.calls_to(fn::dir_from_angles).at(0);
    EXPECT_EQ(d.u32("yaw"), 300u & 255);
    // 70 % 65 - 32 = 5 - 32 = -27, which is passed on as the byte 229.
    EXPECT_EQ(d.u32("pitch"), static_cast<uint8_t>(70 % 65 - 32));
    EXPECT_EQ(d.f32("length"), 10.0f);
    EXPECT_EQ(v, (std::vector<float>{-0.5f, 1.0f, 2.5f}));  // (1, 1, 1) - d x reciprocal 2 x k 0.75
    const auto s = neighbours.calls_to(fn::effect_spray_random).at(0);
    EXPECT_EQ(read_f32(s.address("origin") + 8), 3.0f);
    EXPECT_EQ(game::float_bits(s.f32("damping")), 0x3F7CA4E3u);
    const uint32_t want[13] = {float_bits(3.0f), float_bits(250.0f), 65, 255, 30, 20, 0, 0xFFFFFFFFu, 52, 53, 52, 4, 3};
    EXPECT_EQ(test::declared_words(s, 4, 4 + 13), std::vector<uint32_t>(want, want + 13));
}

} // namespace char_effect_spawners_test
