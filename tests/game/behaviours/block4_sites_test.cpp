// Room 43's three-site eruption and its hooks: missing sites skipped while
// the sounds, shakes and rumble still come, the ring and burst records of a
// site on scripted draws, site 0's falloff, and the timer hook that scrolls
// type-40 textures only during a cutscene.
#include <gtest/gtest.h>

#include "block4_emitters_fixture.h"
#include "game/attach_effects/piece_bursts.h"
#include "game/audio/positioned_sounds.h"
#include "game/behaviours/block3/tank.h"
#include "game/behaviours/block4/site_sounds.h"
#include "game/debris_effects/rumble.h"
#include "game/lights/view_shake.h"

namespace block4_sites_test {

using game::vaddr;
namespace sx = game::site_eruption_data;
namespace fn = game::fn;

// Presence of a site gates only its ring and bursts. The three sounds, the shake per view and the
// single rumble are expected in full for every mask, even when all three slots are null.
TEST_F(BlockFourEmitters, EruptionSkipsMissingSitesWhileSoundsShakesAndRumbleCome) {
    fake_site_routines();
    write_u32(0x80082FA0, 1);  // two views
    const vaddr sites[3] = {entity(0, {0, 0, 0}, {10, 10, 0}), entity(1, {0, 0, 0}, {10, 10, 0}),
                            entity(2, {0, 0, 0}, {10, 10, 0})};
    // Mask 0 empties the table, mask 5 (binary 101) leaves a null slot between two live ones, and
    // mask 7 fills it. Mask 5 shows that a gap is stepped over and does not end the walk.
    for (uint32_t mask : {0u, 5u, 7u}) {
        SCOPED_TRACE(mask);
        // The checks below are exact counts for one command, so calls and bursts recorded under
        // the previous mask have to go first.
        neighbours.clear_calls();
        bursts.clear();
        for (uint32_t i = 0; i < 3; i++) write_u32(sx::site_entities + 4 * i, (mask >> i & 1) ? sites[i] : 0);
        call(game::site_eruption_command);
        EXPECT_EQ(neighbours.count(fn::particle_ring_spawn), static_cast<size_t>(__builtin_popcount(mask)));
        // The draws are not scripted here, so the count is only bounded: three or four bursts per
        // present site, which is 6 to 8 for mask 5 and none for mask 0.
        EXPECT_GE(bursts.size(), 3u * __builtin_popcount(mask));
        EXPECT_LE(bursts.size(), 4u * __builtin_popcount(mask));
        const auto sounds = neighbours.calls_to(fn::sound_play_at_position);
        ASSERT_EQ(sounds.size(), 3u);
        const uint32_t expected[3][5] = {{696, U32(-2038), 1560, U32(-2631), 45},
                                         {695, U32(-319), U32(-273), U32(-3419), 0},
                                         {694, 1519, 947, U32(-2633), 90}};
        for (uint32_t i = 0; i < 3; i++) {
            EXPECT_EQ((std::vector<uint32_t>{sounds[i].u32("id"), sounds[i].u32("x"), sounds[i].u32("y"),
                                             sounds[i].u32("z"), sounds[i].u32("data1")}),
                      std::vector<uint32_t>(expected[i], expected[i] + 5));
            EXPECT_EQ((std::vector<uint32_t>{sounds[i].u32("volume"), sounds[i].u32("far"), sounds[i].u32("near"),
                                             sounds[i].u32("callback")}),
                      (std::vector<uint32_t>{28000, 9000, 7000, fn::sound_cb_delayed_one_shot.address}));
        }
        const auto shakes = neighbours.calls_to(fn::func_15164F0C);
        ASSERT_EQ(shakes.size(), 2u);
        for (uint32_t v = 0; v < 2; v++) {
            // The second word is the view index, so the two shakes must come in view order, one
            // for each view set up above.
            EXPECT_EQ(words_of(shakes[v], 5), (std::vector<uint32_t>{4, v, 0, 255, 1}));
        }
        ASSERT_EQ(neighbours.count(fn::rumble_start), 1u);
        EXPECT_EQ(rumble, (std::vector<uint8_t>{1, 0, 0, 100, 8, 15, 0xFF, 0}));
        const auto r = neighbours.calls_to(fn::rumble_start)[0];
        EXPECT_EQ((std::vector<uint32_t>{r.u32("block_size"), r.u32("tag"), r.u32("group")}),
                  (std::vector<uint32_t>{0, 255, 0}));
    }
}

TEST_F(BlockFourEmitters, SiteBurstsShareTheirAngleWhenTheSpanIsZero) {
    fake_site_routines();
    const vaddr e = entity(1, {100, 20, -50}, {30, 40, 0});
    // Slots are four bytes each, so +4 is site 1. The same stride selects its angle pair at +4 and
    // +6 below.
    write_u32(sx::site_entities + 4, e);
    write_u16(sx::angle_ranges + 4, 10);
    // With a span of 0 the angle draw has nothing to scale, so each burst keeps the base of 10
    // whatever was drawn.
    write_u16(sx::angle_ranges + 6, 0);
    write_f32(sx::ring_tilt, 0.125f);
    // The values 1 to 5 are all different so that a swap shows. They are expected back in the
    // burst record at 0x20, 0x2C, 0x30, 0x40 and 0x48.
    for (uint32_t i = 0; i < 5; i++) write_f32(sx::burst_floats + 4 * i, 1.0f + i);
    draws->script_unit({0.5f, 0.25f, 0.25f, 0.25f, 0.25f});
    draws->script_u32({60, 1, 7, 8, 9, 10});
    call(game::site_eruption_burst, 1u);
    // R marks a unit draw and U an integer draw: five and six, matching the two scripts. The order
    // matters because a draw added, dropped or moved would shift every later random value.
    EXPECT_EQ(draws->order(), "RUUURURURUR");
    EXPECT_EQ(draws->unused(), 0u);
    const auto ring = neighbours.calls_to(fn::particle_ring_spawn);
    ASSERT_EQ(ring.size(), 1u);
    // Height 20 plus half of the extent 40 gives 40, while x and z stay at the entity's own
    // position.
    EXPECT_EQ(vec3_at(ring[0].address("position")), (std::array<float, 3>{100, 40, -50})) << "the middle of the site";
    EXPECT_EQ((std::vector<float>{ring[0].f32("lifetime"), ring[0].f32("growth"), ring[0].f32("alpha"), ring[0].f32("height")}),
              (std::vector<float>{14.0f, std::bit_cast<float>(0x40D637C9), 204.0f, 0.125f}));
    EXPECT_EQ((std::vector<uint32_t>{ring[0].u32("tag"), ring[0].u32("group")}), (std::vector<uint32_t>{255, 1}));
    ASSERT_EQ(bursts.size(), 4u);
    for (const Recorded& b : bursts) {
        // The base angle 10 less 40 is -30, stored as the halfword 0xFFE2. It sits in the upper
        // half of word 0; the lower half is checked as 80 further down.
        EXPECT_EQ(b.u16(0x00), static_cast<uint16_t>(10 - 40));
        EXPECT_EQ(vec(b, 0x10), (std::array<float, 3>{130, 30, -40}));  // radius out along the fake's x
        EXPECT_EQ((std::vector<uint32_t>{b.args[1], b.args[2]}), (std::vector<uint32_t>{255, 1}));
    }
    const Recorded& b = bursts[0];
    EXPECT_EQ((std::vector<uint32_t>{b.u32(0x00) & 0xFFFF, b.u32(0x04), b.u32(0x08), b.u32(0x0C)}),
              (std::vector<uint32_t>{80, 0xFFE0002B, 1, 8}));
    const std::vector<float> floats = {249, 1, 506, 100, 2, 3};
    for (uint32_t i = 0; i < 6; i++) EXPECT_EQ(b.f32(0x1C + 4 * i), floats[i]) << i;
    EXPECT_EQ((std::vector<uint32_t>{b.u32(0x34), b.u32(0x38)}), (std::vector<uint32_t>{3, 2}));
    const std::vector<float> passed = {90, 4, -2, 5};
    for (uint32_t i = 0; i < 4; i++) EXPECT_EQ(b.f32(0x3C + 4 * i), passed[i]) << i;
    EXPECT_EQ((std::vector<uint32_t>{b.u32(0x4C), b.u32(0x50), b.u32(0x54), b.u32(0x58)}),
              (std::vector<uint32_t>{0x000C0032, 0x00640064, 0x000C000C, 0xFF000000}));
    // A site past the three names nothing.
    neighbours.clear_calls();
    call(game::site_eruption_burst, 3u);
    EXPECT_EQ(neighbours.count(fn::particle_ring_spawn), 0u);
}

// The room's camera preset writes its three follow values and nothing else
// of the camera record: every word around them keeps a value of its own.
TEST_F(BlockFourEmitters, CameraPresetStoresItsThreeFollowValuesOnly) {
    const vaddr camera = 0x80632000;
    // Each word carries its own offset, for example 0xC0DE0348 at 0x348, so a stray store or a
    // word copied from a neighbour is noticed anywhere from 0x340 to 0x37C.
    for (uint32_t off = 0x340; off < 0x380; off += 4) write_u32(camera + off, 0xC0DE0000u | off);
    call(game::room_camera_distance_set, camera);
    for (uint32_t off = 0x340; off < 0x380; off += 4) {
        SCOPED_TRACE(off);
        if (off == 0x348 || off == 0x34C) {
            EXPECT_EQ(read_f32(camera + off), 500.0f);
        } else if (off == 0x374) {
            EXPECT_EQ(read_f32(camera + off), 800.0f);
        } else {
            EXPECT_EQ(read_u32(camera + off), 0xC0DE0000u | off);
        }
    }
}

TEST_F(BlockFourEmitters, SiteFalloffAndTheCutsceneTextureHook) {
    fake_site_routines();
    const vaddr view_object = 0x80630000;
    // This call has to come before site 0 is written: the empty slot is what yields the neutral
    // 1.0 without asking for a distance.
    call(game::site_view_falloff, view_object);
    EXPECT_EQ(ctx.f0.fl, 1.0f) << "no site 0";
    EXPECT_EQ(neighbours.count(fn::distance_falloff), 0u);
    write_u32(sx::site_entities, entity(0, {7, -8, 9}));
    write_f32(sx::falloff_factor, 0.5f);
    call(game::site_view_falloff, view_object);
    EXPECT_EQ(ctx.f0.fl, 0.25f);
    const auto f = neighbours.calls_to(fn::distance_falloff)[0];
    EXPECT_EQ(f.address("shake"), view_object);
    EXPECT_EQ(vec3_at(f.address("point")), (std::array<float, 3>{7, -8, 9}));
    EXPECT_EQ((std::vector<float>{f.f32("near"), f.f32("span"), f.f32("factor")}),
              (std::vector<float>{2007.0f, 9005.0f, 0.5f}));

    // Every slot gets a type that does not match first, so the scrolls counted later can come only
    // from the slots set on purpose.
    for (uint32_t i = 0; i < 26; i++) write_u8(character(i) + 4, 255);
    for (uint32_t i : {0u, 2u, 25u}) write_u8(character(i) + 4, 40);
    // A near miss: type 41 in slot 3 must not scroll, which shows the type is compared for
    // equality.
    write_u8(character(3) + 4, 41);
    // Flag 2 is there to show that only the value 1 counts as a cutscene, not any nonzero value.
    for (uint8_t flag : {0, 2, 1}) {
        SCOPED_TRACE(int{flag});
        neighbours.clear_calls();
        write_u8(sx::cutscene_flag, flag);
        write_u16(game::site_timer_data::timers, 10);
        write_u32(0x800BE9E4, 3);
        call(game::site_timers_tick_hook_b, 0u);
        // The timer falls from 10 by 3 ticks to 7 under each flag, so the tick does not depend on
        // the cutscene check.
        EXPECT_EQ(read_u16(game::site_timer_data::timers), 7u);
        const auto scrolls = neighbours.calls_to(fn::tank_tread_scroll);
        if (flag != 1) {
            EXPECT_TRUE(scrolls.empty());
            continue;
        }
        ASSERT_EQ(scrolls.size(), 2u) << "slots 0 and 2; the scratch slot 25 is not visited";
        EXPECT_EQ(words_of(scrolls[0], 3), (std::vector<uint32_t>{character(0), 20, 20}));
        EXPECT_EQ(scrolls[1].address("character"), character(2));
    }
}

} // namespace block4_sites_test
