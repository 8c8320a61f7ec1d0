// Footprints over the real joints, floor contacts and ground tint, with the
// floor search, the sprite creator and the ring service recorded; the
// print's hooks; and the ninth step-ring hook of the effect holder.
#include <cmath>
#include <optional>
#include <vector>

#include "game/characters/character_record.h"
#include "game/frame.h"
#include "game/gfx/matrix.h"
#include "game/spray_effects/holder_hooks.h"
#include "game/spray_effects/step_prints.h"
#include "support/game_fixture.h"
#include "support/random_draws.h"
#include "game/attach_effects/spawn_patterns.h"
#include "game/audio/character_sounds.h"
#include "game/behaviours/block2/ground_tint.h"
#include "game/effects/sprite_effects.h"
#include "game/hud/floor_contact.h"

namespace step_prints_test {

using game::vaddr;
using Bytes = std::vector<uint8_t>;
namespace cr = game::character_record;
namespace pd = game::step_print_data;
constexpr vaddr current_room = 0x800BE9F0, frame_time = 0x800BE9A4;
// The character is entry 6 of a table of 812-byte records, not a free scratch address like the
// joints, the sprite and the output.
constexpr vaddr character = 0x800CC2D0 + 812 * 6, joints = 0x80580000, sprite = 0x80590000, out = 0x805A0000;

// Reads a big-endian word from a captured byte copy; at() throws when a test asks for an offset
// past the copy.
uint32_t be32(const Bytes& b, uint32_t at) {
    return uint32_t(b.at(at)) << 24 | uint32_t(b.at(at + 1)) << 16 | uint32_t(b.at(at + 2)) << 8 | b.at(at + 3);
}
int16_t be16(const Bytes& b, uint32_t at) { return static_cast<int16_t>(b.at(at) << 8 | b.at(at + 1)); }
float bef(const Bytes& b, uint32_t at) { return game::bits_float(be32(b, at)); }
uint32_t f(float v) { return game::float_bits(v); }

// SetUp gives one character two feet at known points and replaces the floor search, sprite creator
// and ring service with recorders. Tests call the spawn or a hook, then check the recorded
// arguments and the words left on the sprite.
class StepPrints : public test::GameFixture {
protected:
    void SetUp() override {
        GameFixture::SetUp();
        enter_game_routines();
        // The draws are built from neighbours, so they can only be made here, once the base
        // fixture is up; that is why the member is optional.
        draws.emplace(neighbours);
        write_f32(frame_time, 1.0f);
        write_u32(current_room, 3);
        for (uint32_t i = 0; i < 812; i += 4) write_u32(character + i, 0);
        write_u32(character + cr::class_word.offset, 7);
        write_u32(character + cr::joints.offset, joints);
        write_u16(character + cr::yaw.offset, 0x2000);
        // Joints 25 and 32 get identity matrices, whose ones sit at elements 0, 5, 10 and 15, with
        // the position in the last row at byte 48. The opposite signs of x tell the two feet
        // apart.
        for (uint32_t j : {25u, 32u}) {
            const vaddr m = joints + 64 * j;
            for (uint32_t i = 0; i < 16; i++) write_f32(m + 4 * i, (i % 5) == 0 ? 1.0f : 0.0f);
            game::write_vec3(rdram, m + 48, {j == 32 ? 10.0f : -10.0f, 300.0f, -400.0f});
        }
        // The two offsets differ so that a swapped side shows: side 1 lands at 10 + 1 = 11, side 2
        // at -10 + 2 = -8.
        game::write_vec3(rdram, pd::foot_offsets[0], {1.0f, 0.0f, 0.0f});
        game::write_vec3(rdram, pd::foot_offsets[1], {2.0f, 0.0f, 0.0f});
        write_f32(pd::size_scale, 2.0f);
        write_f32(pd::growth_scale, 0.5f);
        neighbours.fake(game::fn::floor_find_cached, [this](uint8_t* rd, recomp_context* cx) {
            const test::DeclaredCall received = neighbours.last(game::fn::floor_find_cached);
            probes.push_back(game::read_vec3(rd, received.address("point")));
            lowest.push_back(received.f32("limit"));
            // The contact height is written only on a hit, and at 250 it differs from the foot's
            // 300, so a test can tell which of the two heights was used.
            cx->r2 = floor ? 1 : 0;
            if (floor) game::write_f32(rd, received.address("contact"), 250.0f);
        });
        neighbours.fake(game::fn::sprite_effect_create_b, [this](uint8_t* rd, recomp_context* cx) {
            const test::DeclaredCall received = neighbours.last(game::fn::sprite_effect_create_b);
            // Both blocks are copied during the call, because the caller's memory behind these
            // addresses may be reused once the creator returns.
            Bytes t(88), a(40);
            for (uint32_t i = 0; i < 88; i++) t[i] = game::read_u8(rd, received.address("source") + i);
            for (uint32_t i = 0; i < 40; i++) a[i] = game::read_u8(rd, received.address("colours") + i);
            templates.push_back(t);
            tables.push_back(a);
            // Handing back a real address lets footprint_spawn write the print's tail words where
            // the test can read them.
            cx->r2 = game::reg_of(sprite);
        });
        neighbours.fake(game::fn::ring_spawn_callback);
    }
    std::optional<test::RandomDraws> draws;
    std::vector<game::Vec3> probes;
    std::vector<float> lowest;
    std::vector<Bytes> templates, tables;
    bool floor = true;
};

TEST_F(StepPrints, TheFootPointAndItsFloor) {
    for (uint32_t side : {0u, 3u}) {
        // 77 is a marker: a refused side must return 0 and leave the output point as it was.
        write_f32(out, 77.0f);
        EXPECT_EQ(call(game::func_151AF5C0, out, character, 0u, side), 0);
        EXPECT_EQ(read_f32(out), 77.0f) << "nothing written for side " << side;
    }
    // With a null contact pointer the point is still computed, but the floor search is skipped and
    // the result is 1.
    EXPECT_EQ(call(game::func_151AF5C0, out, character, 0u, 1u), 1) << "no contact: the point alone";
    EXPECT_EQ(read_f32(out), 11.0f) << "side 1: joint 32";
    EXPECT_TRUE(probes.empty());
    const vaddr contact = 0x805B0000;
    EXPECT_EQ(call(game::func_151AF5C0, out, character, contact, 2u), 1);
    EXPECT_EQ(read_f32(out), -8.0f) << "side 2: joint 25";
    ASSERT_EQ(probes.size(), 1u);
    EXPECT_EQ(probes[0].y, 400.0f) << "from 100 above the foot";
    // The search starts 100 above the foot, at 400, and stops 500 below it, at -200.
    EXPECT_EQ(lowest[0], 300.0f - 500.0f);
    floor = false;
    // Once a contact is asked for, a missing floor turns the result into 0.
    EXPECT_EQ(call(game::func_151AF5C0, out, character, contact, 2u), 0);
}

TEST_F(StepPrints, NoFloorWithin500NoPrintNoDust) {
    floor = false;
    call(game::footprint_spawn, character, 1u);
    // A record without joints and a null character must both return without a print or dust.
    write_u32(character + cr::joints.offset, 0);
    call(game::footprint_spawn, character, 1u);
    call(game::footprint_spawn, 0u, 1u);
    EXPECT_TRUE(templates.empty());
    EXPECT_EQ(neighbours.count(game::fn::ring_spawn_callback), 0u);
}

TEST_F(StepPrints, APrintAndItsDustRing) {
    // The three integer draws can be followed through the print: 30 lengthens its life to 88 + 30
    // = 118, 20 enters the growth rate, and 5 shortens the growing time. Reordering the draws
    // would move these numbers.
    draws->script_u32({30, 20, 5});
    draws->script_unit({0.5f, 0.5f});
    call(game::footprint_spawn, character, 1u);
    ASSERT_EQ(templates.size(), 1u);
    const Bytes& t = templates[0];
    // The size is 101.5 x size_scale 2 = 203, used for width and height alike.
    const float s = (91.0f + 10.5f) * 2.0f;
    EXPECT_EQ(t[0], 80u);
    EXPECT_EQ(be16(t, 0x02), 0x2502);
    EXPECT_EQ(be16(t, 0x04), 88 + 30);
    EXPECT_EQ(bef(t, 0x14), s);
    EXPECT_EQ(bef(t, 0x18), s);
    // The print lies at the floor contact's height, 250, while x and z come from the foot.
    EXPECT_EQ((std::vector<float>{bef(t, 0x1C), bef(t, 0x20), bef(t, 0x24)}), (std::vector<float>{11.0f, 250.0f, -400.0f}));
    EXPECT_EQ(be32(t, 0x40), 0x401C0001u);
    EXPECT_EQ((Bytes{t[0x44], t[0x45], t[0x46], t[0x47]}), (Bytes{100, 255, 0, 6}));
    for (uint32_t row = 0; row < 4; row++) {
        // A row is 10 bytes; its first halfword is 255 and its fourth, at byte 6, is 180.
        EXPECT_EQ((std::vector<int16_t>{be16(tables[0], 10 * row), be16(tables[0], 10 * row + 6)}),
                  (std::vector<int16_t>{255, 180})) << "white outside room 20";
    }
    const auto c = neighbours.calls_to(game::fn::sprite_effect_create_b).at(0);
    // The angle is the high byte of the yaw, 0x2000 giving 0x20, plus 10 for side 1.
    EXPECT_EQ((std::vector<uint32_t>{c.u32("motion"), c.u32("motion2"), c.u32("end"), c.u32("flip"), c.u32("angle"),
                                     game::float_bits(c.f32("half_width")), game::float_bits(c.f32("half_height"))}),
              (std::vector<uint32_t>{0, 22, 0, 0, 0x20 + 10, f(500.0f), f(500.0f)}));
    EXPECT_EQ((test::declared_words(c, 11, 15)), (std::vector<uint32_t>{1, 8, 255, 0}));
    // The tail starts with the life at which growth ends: 118 - 5 - 8 = 105. footprint_sprite_hook
    // compares the remaining life with it, so a fresh print grows until its life has counted down
    // from 118 to 105.
    EXPECT_EQ(static_cast<int16_t>(read_u16(sprite + pd::tail)), 118 - 5 - 8);
    // The growth rate follows from the print's own size: 71 x 203 x growth_scale 0.5 = 7206.5.
    EXPECT_EQ(read_f32(sprite + pd::tail + 4), (51.0f + 20.0f) * s * 0.5f);
    const auto r = neighbours.calls_to(game::fn::ring_spawn_callback).at(0);
    EXPECT_EQ(r.f32("x"), 11.0f);
    EXPECT_EQ(r.f32("y"), 300.0f) << "at the foot";
    // Radius and count are checked as ranges, since they vary with draws that the test does not
    // pin down.
    EXPECT_GE(r.f32("radius"), 29.0f);
    EXPECT_LE(r.f32("radius"), 46.0f);
    EXPECT_GE(r.u32("count"), 5u);
    EXPECT_LE(r.u32("count"), 15u);
    EXPECT_EQ((std::vector<uint32_t>{r.u32("angle_a"), r.u32("angle_b"), r.u32("kind"), r.u32("callback_byte")}),
              (std::vector<uint32_t>{0, 255, 16, 255}));

    // Side 2 turns the other way; no sprite still throws the dust.
    neighbours.fake(game::fn::sprite_effect_create_b, 0);
    call(game::footprint_spawn, character, 2u);
    EXPECT_EQ(neighbours.calls_to(game::fn::sprite_effect_create_b).back().u32("angle"), 0x20u - 10u);
    EXPECT_EQ(neighbours.count(game::fn::ring_spawn_callback), 2u);
}

TEST_F(StepPrints, InRoom20PrintsTakeTheGroundsDepthTint) {
    write_u32(current_room, 20);
    call(game::footprint_spawn, character, 1u);
    ASSERT_EQ(tables.size(), 1u);
    // The real tint at z -400, worked out by the owner.
    constexpr vaddr tint = 0x805C0000;
    // z is placed in f12, where the MIPS calling convention passes a leading float argument, as
    // well as in the first argument word.
    ctx.f12.fl = -400.0f;
    call(LOOKUP_FUNC(game::fn::ground_tint_at_z.address), f(-400.0f), tint, tint + 4, tint + 8);
    for (uint32_t i = 0; i < 3; i++) {
        // Each tint float is truncated, cut to a byte and then widened to a halfword, so the table
        // holds 0 to 255.
        EXPECT_EQ(be16(tables[0], 2 * i), static_cast<int16_t>(static_cast<uint8_t>(std::trunc(read_f32(tint + 4 * i)))));
    }
}

TEST_F(StepPrints, TheHooksFadeNeverUpAndGrowUntilTheirEnd) {
    // This also leaves the word at 0x58 zero, which the hook takes as an untimed sprite: the first
    // call must change neither alpha nor size.
    for (uint32_t i = 0; i < 0x130; i += 4) write_u32(sprite + i, 0);
    write_u16(sprite + 0x1C, 20);
    write_u8(sprite + 0x5C, 200);
    write_f32(sprite + 0x2C, 10.0f);
    write_f32(sprite + 0x30, 10.0f);
    write_u16(sprite + pd::tail, 10);
    write_f32(sprite + pd::tail + 4, 3.0f);
    EXPECT_EQ(call(game::footprint_sprite_hook, sprite), 1);
    EXPECT_EQ(read_u8(sprite + 0x5C), 200u) << "untimed: nothing";
    write_u32(sprite + 0x58, 1);
    write_f32(frame_time, 0.4f);  // the growth is a rate over the frame's time
    call(game::footprint_sprite_hook, sprite);
    // The alpha is capped at 8 x life, so 20 ticks left pull 200 down to 160.
    EXPECT_EQ(read_u8(sprite + 0x5C), 160u);
    EXPECT_EQ(read_f32(sprite + 0x2C), 10.0f + 3.0f * 0.4f);
    // Life now equals the tail's growth end of 10, so growth stops at equality. The cap is 80, and
    // an alpha of 50 below it is not raised.
    write_u16(sprite + 0x1C, 10);
    write_u8(sprite + 0x5C, 50);
    call(game::footprint_sprite_hook, sprite);
    EXPECT_EQ(read_u8(sprite + 0x5C), 50u) << "below 8 x life already";
    EXPECT_EQ(read_f32(sprite + 0x30), 10.0f + 3.0f * 0.4f) << "at the growth end it stops";

    // This hook caps the byte at 0x28 instead: 31 x 8 = 248. From 32 on the product no longer fits
    // a byte, and 255 must stay 255 instead of wrapping to 0.
    write_u16(sprite + 0x1C, 31);
    write_u8(sprite + 0x28, 255);
    EXPECT_EQ(call(game::effect_fade_hook_a, sprite), 1);
    EXPECT_EQ(read_u8(sprite + 0x28), 248u);
    write_u16(sprite + 0x1C, 32);
    write_u8(sprite + 0x28, 255);
    call(game::effect_fade_hook_a, sprite);
    EXPECT_EQ(read_u8(sprite + 0x28), 255u);
    EXPECT_EQ(call(game::handler_const_12, 5u, 6u), 12);
}

TEST_F(StepPrints, TheNinthStepRingUsesItsOwnThresholdAndLook5) {
    constexpr vaddr holder = 0x805D0000;
    for (uint32_t i = 0; i < 0x80; i += 4) write_u32(holder + i, 0);
    write_u32(holder + game::effect_holder::character.offset, character);
    write_f32(character + cr::water_y.offset, 40.0f);
    write_f32(character + cr::pos.offset + 4, 10.0f);
    write_f32(game::holder_hook_data::step_ring_v5_threshold, 30.0f);
    std::vector<float> starts;
    // The fake notes the height each search starts from and reports no floor, which ends the ring
    // before any sound.
    neighbours.fake(game::fn::floor_find_cached_dynamic, [&](uint8_t* rd, recomp_context* cx) {
        starts.push_back(game::read_f32(rd, neighbours.last(game::fn::floor_find_cached_dynamic).address("point") + 4));
        cx->r2 = 0;
    });
    neighbours.fake(game::fn::sound_play_for_object);
    call(game::step_ring_v5_loud, holder);
    write_f32(game::holder_hook_data::step_ring_v5_threshold, 50.0f);
    call(game::step_ring_v5_loud, holder);
    // Both searches start 100 up. Water at 40 is above the threshold of 30, giving 140; it is
    // below 50, so the second call uses the character's height of 10, giving 110.
    EXPECT_EQ(starts, (std::vector<float>{140.0f, 110.0f})) << "the water above the threshold, else the character";
    EXPECT_EQ(neighbours.count(game::fn::sound_play_for_object), 0u) << "no floor, no sound";
}

} // namespace step_prints_test
