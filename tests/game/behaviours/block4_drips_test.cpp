// The joint drip trail: the trail template the creation handler hands the
// class-41 creator, and the drop each emission makes, with the owner's
// floor taken by chance and the second option by a coin toss.
#include <gtest/gtest.h>

#include "block4_emitters_fixture.h"
#include "game/behaviours/block4/joint_drips.h"
#include "game/debris_effects/drops.h"
#include "game/effects/emitters.h"
#include "game/effects/piece_landing.h"
#include "game/hud/floor_contact.h"

namespace block4_drips_test {

using game::vaddr;
namespace fn = game::fn;
namespace jd = game::joint_drip_data;

// The points block holds four positions of 12 bytes each, passed to the emission as four
// addresses.
constexpr vaddr trail = 0x80680000, points = 0x80681000;

// Only the 60-byte template handed to the creator is checked here. Its contents come from three
// places: the character, the handler's arguments and game data such as segment_y.
TEST_F(BlockFourEmitters, DripTrailFollowsJointThreeInBurstsForItsLifetime) {
    std::vector<Recorded> made;
    neighbours.fake(fn::effect_class41_create, [&](uint8_t* r, recomp_context* c) { record(r, c, made, 60, 0, 0); });
    write_f32(jd::segment_y, -12.5f);
    const vaddr c = character(7);
    write_u8(c + 0x3B, 21);
    // The -5 ends up as a halfword at +0x2A of the template, where it reads 0xFFFB.
    call(game::type_spawn_class41_a, c, U32(-5), 9u, 1u);
    ASSERT_EQ(made.size(), 1u);
    const Recorded& t = made[0];
    EXPECT_EQ(t.args[1], 0u);
    // The id byte from the character's +0x3B is stored beside its address, so the trail can tell
    // later whether the slot still holds the same character.
    EXPECT_EQ((std::vector<uint32_t>{t.block[0], t.u32(4), t.block[8]}), (std::vector<uint32_t>{21, c, 3}));
    EXPECT_EQ(vec(t, 0x0C), (std::array<float, 3>{0, 0, 0}));
    EXPECT_EQ(vec(t, 0x18), (std::array<float, 3>{0, -12.5f, 8.5f}));
    EXPECT_EQ((std::vector<uint32_t>{t.block[0x24], t.u16(0x26), t.u16(0x28), t.u16(0x2A), t.u16(0x2C)}),
              (std::vector<uint32_t>{2, 40, 16, 0xFFFB, 0}));
    EXPECT_EQ((std::vector<uint32_t>{t.block[0x2E], t.block[0x2F], t.block[0x30], t.block[0x38], t.block[0x39]}),
              (std::vector<uint32_t>{5, 8, 0xFF, 0, 0xFF}));
    EXPECT_EQ(t.f32(0x34), 1.0f);
}

// The emission asks swept_burst_settings for the drop's start values and passes them on to the
// drop creator. Chance decides whether the owner's floor is looked up or the no-floor height is
// used.
TEST_F(BlockFourEmitters, DripsTakeTheOwnersFloorByChance) {
    std::vector<Recorded> drops;
    std::vector<std::array<float, 3>> velocities;
    // The fake answers through the output pointers with a different number for each, so a mixed-up
    // pair shows in the drop's arguments.
    neighbours.fake(fn::swept_burst_settings, [this](uint8_t*, recomp_context*) {
        const test::DeclaredCall call = neighbours.last(fn::swept_burst_settings);
        for (uint32_t i = 0; i < 3; i++) {
            write_f32(call.address("out_a") + 4 * i, 1.0f + i);
            write_f32(call.address("out_velocity") + 4 * i, 4.0f + i);
        }
        write_f32(call.address("out_s1"), -7.0f);
        write_u16(call.address("out_s2"), 44);
        write_u8(call.address("out_s3"), 150);
        // This one does not pass through unchanged: with the first draw at 0.5 it reaches the drop
        // as 20.
        write_f32(call.address("out_s4"), 10.0f);
    });
    neighbours.fake(fn::floor_contact_from_object, [this](uint8_t*, recomp_context*) {
        write_f32(neighbours.last(fn::floor_contact_from_object).address("contact"), 77.0f);
    });
    neighbours.fake(fn::drop_effect_create, [&](uint8_t* r, recomp_context* c) {
        record(r, c, drops, 12, 11, 36);
        // The velocity is a second record behind a pointer, so it is copied during the call like
        // the first.
        velocities.push_back(vec3_at(neighbours.last(fn::drop_effect_create).address("velocity")));
    });
    // The trail keeps its owner's address at +0x1C, and the floor lookup must be made for that
    // character.
    write_u32(trail + 0x1C, character(3));
    write_u8(trail + 0x0C, 9);
    write_u8(trail + 0x01, 1);
    write_f32(jd::no_floor_height, -5000.0f);
    write_f32(jd::drop_float, 0.75f);
    struct Case {
        float chance, roll, coin;
        uint32_t taken, second;
    };
    // The floor is taken when the roll is below the chance. The first case has both at 0 and is
    // not taken, so the comparison is strict. A coin of 0.3 turns the second option on and 0.7
    // turns it off.
    for (const Case k : {Case{0.0f, 0.0f, 0.0f, 0, 0}, Case{1.0f, 0.99f, 0.3f, 1, 1}, Case{1.0f, 0.0f, 0.7f, 1, 0},
                         Case{0.5f, 0.6f, 0.0f, 0, 0}}) {
        SCOPED_TRACE(testing::Message() << k.chance << " " << k.roll);
        drops.clear();
        draws->clear();
        neighbours.clear_calls();
        write_f32(jd::floor_chance, k.chance);
        // The coin is tossed only when the floor is taken. Scripting it in the other cases would
        // leave a draw unused, and tossing it there would shift all later random numbers.
        if (k.taken) {
            draws->script_unit({0.5f, k.roll, k.coin});
        } else {
            draws->script_unit({0.5f, k.roll});
        }
        // The fifth argument is a float handed over by its bits, as the call takes plain words.
        call(game::joint_drip_emit, points, points + 12, points + 24, points + 36, std::bit_cast<uint32_t>(0.25f), trail);
        EXPECT_EQ(draws->order(), k.taken ? "RRR" : "RR");
        EXPECT_EQ(draws->unused(), 0u);
        const auto s = neighbours.calls_to(fn::swept_burst_settings);
        ASSERT_EQ(s.size(), 1u);
        EXPECT_EQ(
            (std::vector<uint32_t>{s[0].address("a"), s[0].address("velocity_b"), std::bit_cast<uint32_t>(s[0].f32("time")),
                                   s[0].address("object")}),
            (std::vector<uint32_t>{points, points + 36, std::bit_cast<uint32_t>(0.25f), trail}));
        ASSERT_EQ(drops.size(), 1u);
        const Recorded& d = drops[0];
        EXPECT_EQ(vec(d, 0), (std::array<float, 3>{1, 2, 3}));
        EXPECT_EQ(velocities.back(), (std::array<float, 3>{4, 5, 6}));
        EXPECT_EQ((std::vector<uint32_t>{d.args[2], d.args[3], d.args[4], d.args[5], d.args[6], d.args[7], d.args[8],
                                         d.args[9], d.args[10], d.args[12], d.args[13], d.args[14], d.args[15]}),
                  (std::vector<uint32_t>{1, std::bit_cast<uint32_t>(-7.0f), 44, 150, std::bit_cast<uint32_t>(20.0f),
                                         k.taken, std::bit_cast<uint32_t>(0.75f), std::bit_cast<uint32_t>(0.75f), 1, 1,
                                         k.second, 9, 1}));
        // The lookup is skipped altogether when the floor is not taken, not made and then ignored.
        EXPECT_EQ(neighbours.count(fn::floor_contact_from_object), k.taken);
        EXPECT_EQ(d.f32b(0), k.taken ? 77.0f : -5000.0f) << "the owner's floor, or none";
        if (k.taken) {
            EXPECT_EQ(neighbours.calls_to(fn::floor_contact_from_object)[0].address("c"), character(3));
        }
    }
}

} // namespace block4_drips_test
