// A character's glow streaks: the carrier on the real lists, the streak and
// halo records with their tails, the rumble and the light; the carrier's
// update placing, hiding and shrinking the sprites, and ending with its
// character.
#include <gtest/gtest.h>

#include "block4_emitters_fixture.h"
#include "game/behaviours/block4/glow_streaks.h"
#include "game/behaviours/common/handler_objects.h"
#include "game/debris_effects/rumble.h"
#include "game/effects/halos.h"
#include "game/effects/sprite_effects.h"
#include "game/lights/light_controllers.h"
#include "support/joint_matrices.h"

namespace block4_glow_test {

using game::vaddr;
namespace fn = game::fn;
namespace gc = game::glow_carrier;
namespace gd = game::glow_data;

// The create fakes step by 0x1000 from these bases, so the two streaks take 0x80670000 and
// 0x80671000 and the two halos 0x80672000 and 0x80673000. A third streak would land on the first
// halo.
constexpr vaddr streak0 = 0x80670000, halo0 = 0x80672000, joints = 0x80674000;

// Replaces the two sprite creators with fakes that keep the templates they were given and hand
// back plain addresses, so a test can afterwards read what was written into the returned records.
// The planted source floats differ from one another, which makes a copy from the wrong source show
// up.
class GlowStreaks : public BlockFourEmitters {
protected:
    void SetUp() override {
        BlockFourEmitters::SetUp();
        fake_site_routines();
        neighbours.fake(fn::sprite_effect_create, [this](uint8_t* r, recomp_context* c) {
            record(r, c, templates, 88, 0, 0);
            // A refused streak returns 0 and does not advance the counter, because the increment
            // sits in the other branch.
            c->r2 = game::reg_of(streaks_refused ? 0 : streak0 + 0x1000 * U32(made_streaks++));
        });
        neighbours.fake(fn::halo_create, [this](uint8_t* r, recomp_context* c) {
            // A halo is described by two templates: the 120-byte one is read back through block,
            // u32 and f32, the 88-byte one through block2, u32b and f32b.
            record(r, c, halos, 120, 2, 88);
            c->r2 = game::reg_of(halo0 + 0x1000 * U32(made_halos++));
        });
        neighbours.fake(fn::light_at_character);
        write_u32(glowing, 1);
        write_u8(glowing + 0x3B, 8);
        write_f32(glowing + 0x14C, 30.0f);
        write_f32(glowing + 0x150, 50.0f);
        // The sources are listed in the order of the tail's floats, not in address order:
        // 0x800A1D6C comes second and 0x800A1D64 third. With ascending values the tail must read
        // 10 to 16 from its offset 8 on, so two swapped sources are caught.
        const vaddr streak_from[7] = {0x800A1D60, 0x800A1D6C, 0x800A1D64, 0x800A1D70, 0x800A1D68, 0x800A1D78, 0x800A1D74};
        for (uint32_t i = 0; i < 7; i++) write_f32(streak_from[i], 10.0f + i);
        write_f32(gd::streak_float, 17.0f);
        for (uint32_t i = 0; i < 5; i++) write_f32(gd::halo_floats + 4 * i, 20.0f + i);
        write_f32(gd::halo_size, 33.0f);
    }
    vaddr carrier() { return only_object(1); }

    std::vector<Recorded> templates, halos;
    vaddr glowing = character(2);
    int made_streaks = 0, made_halos = 0;
    bool streaks_refused = false;
};

TEST_F(GlowStreaks, TheCreatorMakesCarrierStreaksHalosRumbleAndLight) {
    // One draw goes to each streak: 1 is odd and makes argument 6 a 3, while 2 is even and leaves
    // it at 1.
    draws->script_u32({1, 2});
    call(game::char_sprite_rumble_light, glowing, 9u, 1u);
    const vaddr o = carrier();
    ASSERT_NE(o, 0u);
    EXPECT_EQ(timer(o), 70);
    EXPECT_EQ(read_u8(o + 0x11), 77u);
    EXPECT_EQ(read_u8(o + 0x13), 51u);
    EXPECT_EQ(read_u8(o + 0x0D), 1u);
    // The payload starts at 0x28: the character and its id byte, by which the update later
    // recognises it, then two streak pointers and two halo pointers.
    EXPECT_EQ((std::vector<uint32_t>{payload_u32(o, 0), read_u8(o + 0x28 + 4), payload_u32(o, 8), payload_u32(o, 12),
                                     payload_u32(o, 16), payload_u32(o, 20)}),
              (std::vector<uint32_t>{glowing, 8, streak0, streak0 + 0x1000, halo0, halo0 + 0x1000}));

    ASSERT_EQ(templates.size(), 2u);
    const Recorded& s = templates[0];
    EXPECT_EQ((std::vector<uint32_t>{s.block[0], s.block[1], s.block[2], s.block[3], s.u32(0x40), s.block[0x44],
                                     s.block[0x47], s.block[0x4C]}),
              (std::vector<uint32_t>{95, 8, 34, 3, 0x40EC0000, 0, 7, 0}));
    EXPECT_EQ(s.u32(0x10), 0xFFFFFFFFu);
    EXPECT_EQ((std::vector<uint32_t>(s.args.begin() + 1, s.args.begin() + 10)),
              (std::vector<uint32_t>{0x800A4AA0, 0, 37, 0, 29, 3, 0, 0, 92}));
    EXPECT_EQ(templates[1].args[6], 1u) << "mirror t only on an odd draw";
    // The tail begins 0x110 into the sprite record. Byte 5 numbers the streak 0 or 1, and the word
    // at 0x50 points back to the carrier.
    const vaddr t = streak0 + 0x110;
    EXPECT_EQ((std::vector<uint32_t>{read_u32(t), read_u8(t + 4), read_u8(t + 5)}), (std::vector<uint32_t>{glowing, 8, 0}));
    EXPECT_EQ(read_u8(streak0 + 0x1000 + 0x110 + 5), 1u);
    for (uint32_t i = 0; i < 7; i++) EXPECT_EQ(read_f32(t + 8 + 4 * i), 10.0f + i) << i;
    EXPECT_EQ((std::vector<float>{read_f32(t + 0x2C), read_f32(t + 0x30), read_f32(t + 0x34), read_f32(t + 0x40),
                                  read_f32(t + 0x4C), read_f32(t + 0x54)}),
              (std::vector<float>{160, 95, 17, 1, 1, 40}));
    EXPECT_EQ(read_u32(t + 0x50), o);

    ASSERT_EQ(halos.size(), 2u);
    const Recorded& h = halos[0];
    EXPECT_EQ((std::vector<uint32_t>{h.args[1], h.args[3], h.args[4], h.args[5], h.args[6], h.args[7], h.args[8],
                                     h.args[9]}),
              (std::vector<uint32_t>{120, 0, 42, 0, 0, U32(-1), 9, 1}));
    EXPECT_EQ((std::vector<uint32_t>{h.block2[0], h.block2[1], h.u32b(0x40), h.block2[0x44], h.block2[0x4C]}),
              (std::vector<uint32_t>{96, 3, 0x00CD2002, 255, 255}));
    EXPECT_EQ(h.f32b(0x14), 100.0f);
    // The first planted halo float, 20, fills two fields; the other four, 21 to 24, are used once
    // each.
    EXPECT_EQ((std::vector<float>{h.f32(0), h.f32(4), h.f32(8), h.f32(0x10), h.f32(0x18), h.f32(0x1C), h.f32(0x20)}),
              (std::vector<float>{20, 20, 21, 22, 1, 23, 24}));
    EXPECT_EQ((std::vector<uint32_t>{h.u32(0x24), h.u32(0x40), h.u32(0x44), h.block[0x58], h.block[0x59]}),
              (std::vector<uint32_t>{0xFFFFFFFF, 0xFFFFFFFF, 0, 15, 0xFF}));
    // The second halo's tail, chosen so that its number at offset 12 is 1 rather than 0. The 1.0
    // at offset 4 is the field that the carrier's update later sets to the halo size.
    const vaddr b = halo0 + 0x1000 + 0x110 + 0x60;
    EXPECT_EQ((std::vector<uint32_t>{read_u16(b), read_u32(b + 4), read_u32(b + 8), read_u8(b + 12), read_u32(b + 16),
                                     read_u8(b + 20)}),
              (std::vector<uint32_t>{0, std::bit_cast<uint32_t>(1.0f), o, 1, glowing, 8}));

    EXPECT_EQ(rumble, (std::vector<uint8_t>{1, 0, 0, 70, 8, 1, 0xFF, 0}));
    EXPECT_EQ(neighbours.calls_to(fn::rumble_start).at(0).words({"block_size", "tag", "group"}), (std::vector<uint32_t>{0, 9, 1}));
    const auto light = neighbours.calls_to(fn::light_at_character);
    ASSERT_EQ(light.size(), 1u);
    // The light is given 70, the same number as the carrier's timer and the rumble's fourth byte,
    // and ends with the caller's 9 and 1.
    EXPECT_EQ(words_of(light[0], 16), (std::vector<uint32_t>{glowing, 1, gd::light_offset, 3, 70, 40, 255, 255, 255,
                                                             255, 0, U32(-1), 0, 0, 9, 1}));
}

// The streak and halo tails hold a pointer to the carrier, so without one no sprite may be made;
// the rumble and the light do not depend on it.
TEST_F(GlowStreaks, WithoutACarrierOnlyTheRumbleAndTheLightCome) {
    // The heap too full for the carrier.
    neighbours.fake(fn::spawn_simple_object, 0);
    call(game::char_sprite_rumble_light, glowing, 9u, 1u);
    EXPECT_TRUE(templates.empty());
    EXPECT_TRUE(halos.empty());
    EXPECT_EQ(neighbours.count(fn::rumble_start), 1u);
    EXPECT_EQ(neighbours.count(fn::light_at_character), 1u);
}

TEST_F(GlowStreaks, TheCarrierPlacesHidesAndShrinksItsSprites) {
    streaks_refused = true;  // one streak pointer stays 0 and is skipped
    call(game::char_sprite_rumble_light, glowing, 9u, 1u);
    const vaddr o = carrier();
    // Both streak fields were left at 0 by the refusal. Filling only the first by hand puts a real
    // streak and a null one before the same update.
    write_u32(o + 0x28 + 8, streak0);
    // Sprite n runs from point n to point n + 2. Through the translation of 100, streak 0 spans x
    // 101 to 103 and halo 1 spans 102 to 104.
    for (uint32_t i = 0; i < 4; i++) write_vec(gd::joint_points + 12 * i, {1.0f + i, 0.0f, 0.0f});
    test::write_float_matrix(rdram, joints + 64, test::translation_matrix(100.0f, 200.0f, 300.0f));
    write_u32(glowing + 0x1D4, joints);
    write_u32(halo0 + 0x58, 0x4);  // flags bit 2 set: cleared when shown

    struct Case {
        int16_t timer;
        float streak_a, streak_b;
        float halo;
    };
    // The rows straddle the threshold: at 11 and 10 the sizes are full, with the halo at its
    // planted 33, and at 9 all three are 0.
    for (const Case c : {Case{11, 6, 15, 33}, Case{10, 6, 15, 33}, Case{9, 0, 0, 0}}) {
        SCOPED_TRACE(c.timer);
        game::store(rdram, o, game::simple_object::timer, c.timer);
        call(game::glow_carrier_update, o);
        EXPECT_EQ((std::vector<float>{read_f32(streak0 + 0x110 + 0x48), read_f32(streak0 + 0x110 + 0x4C),
                                      read_f32(halo0 + 0x110 + 0x64)}),
                  (std::vector<float>{c.streak_a, c.streak_b, c.halo}));
    }
    EXPECT_EQ(read_u8(streak0 + 0x110 + 0x58) & 1, 1u);
    EXPECT_EQ(vec3_at(streak0 + 0x34), (std::array<float, 3>{101, 200, 300}));
    EXPECT_EQ(vec3_at(streak0 + 0x40), (std::array<float, 3>{103, 200, 300})) << "the second end point";
    EXPECT_EQ(vec3_at(halo0 + 0x1000 + 0x34), (std::array<float, 3>{102, 200, 300}));
    EXPECT_EQ(vec3_at(halo0 + 0x1000 + 0x40), (std::array<float, 3>{104, 200, 300}));
    EXPECT_EQ(read_u32(halo0 + 0x58) & 6, 2u);

    // No model: marked invalid and hidden, left where they were.
    write_u32(glowing + 0x1D4, 0);
    // A position that no joint could have produced here, so an update that still moved the streak
    // would be noticed.
    write_vec(streak0 + 0x34, {-1, -1, -1});
    call(game::glow_carrier_update, o);
    EXPECT_EQ(read_u8(streak0 + 0x110 + 0x58) & 1, 0u);
    EXPECT_EQ(read_u32(halo0 + 0x58) & 2, 0u);
    EXPECT_EQ(vec3_at(streak0 + 0x34), (std::array<float, 3>{-1, -1, -1}));
    // The update does not count the timer down itself: the 9 stored for the last row is still
    // there.
    EXPECT_EQ(timer(o), 9);

    // Its character gone (the slot emptied, its id kept), the carrier ends at
    // once; so too when another character takes the slot.
    write_u32(glowing, 0);
    call(game::glow_carrier_update, o);
    EXPECT_EQ(timer(o), -1);
    // The slot is marked used again and the timer restored, so only the changed id, 4 instead of
    // 8, can end the carrier this time.
    write_u32(glowing, 1);
    game::store(rdram, o, game::simple_object::timer, int16_t{9});
    write_u8(glowing + 0x3B, 4);
    call(game::glow_carrier_update, o);
    EXPECT_EQ(timer(o), -1);
}

} // namespace block4_glow_test
