/*
 * Drives the flyer spawners, updates and draw routines by address through call() and checks what
 * they leave in simulated memory: flyer records, display lists and the per-slot tables. Each test
 * fills records and tables, sets the answers of faked neighbours and often scripts the random
 * words, then calls a routine once or more and reads the fields back. Scripts and fakes have to be
 * in place before the call, because words are consumed in draw order and the fakes look at test
 * variables when they are called. The asset slots, their animation parameters and the in-use bytes
 * are shared by all flyers, so changing one entry affects each flyer that refers to it. Expected
 * values are mostly worked out by hand, with inputs chosen so that swapped axes, wrong table
 * entries or wrong rounding give another number.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <algorithm>
#include <array>
#include <cstdlib>
#include <vector>

#include "game/audio/listeners.h"
#include "game/audio/positioned_sounds.h"
#include "game/audio/sound_channels.h"
#include "game/behaviours/block4/small_queries.h"
#include "game/behaviours/common/render_state_cache.h"
#include "game/camera/camera_record.h"
#include "game/characters/character_record.h"
#include "game/collision/height_queries.h"
#include "game/collision/point_queries.h"
#include "game/collision/world.h"
#include "game/frame.h"
#include "game/framework/ambient_flyers.h"
#include "game/framework/scene_effect_routines.h"
#include "game/gfx/viewports.h"
#include "game/hud/angles.h"
#include "game/hud/trig.h"
#include "game/hud/vectors.h"
#include "game/modes/object_lists.h"
#include "game/screen_globals.h"
#include "scene_effect_fixture.h"

namespace ambient_flyers_test {

using game::vaddr;
namespace af = game::ambient_flyer;
namespace fp = game::flyer_params;
namespace eas = game::effect_asset_slot;
using namespace game::flyer_data;
using namespace game::ambient_data;

// The two poses lie 0x1000 bytes apart. Vertices take 16 bytes, so the 24 vertices the wing test
// fills (384 bytes) and the 12 of the sway test (192 bytes) stay clear of each other's pose.
constexpr vaddr camera = 0x80310000, pose_a = 0x80320000, pose_b = 0x80321000, list = 0x80330000;

// Flyers of eleven filled slots, no ground under anything unless a test
// plants it.
class AmbientFlyers : public test::SceneEffectFixture {
protected:
    void SetUp() override {
        SceneEffectFixture::SetUp();
        neighbours.fake(game::fn::object_free);
        // The two play routines answer with different handles, so a stored 0x0305 shows which of
        // them started the sound a flyer carries.
        neighbours.fake(game::fn::sound_play_3d_impl, 0x0305);
        neighbours.fake(game::fn::sound_play_3d, 0x0406);
        neighbours.fake(game::fn::sound_update_position);
        neighbours.fake(game::fn::sound_handle_valid, 1);
        neighbours.fake(game::fn::col_select_set);
        // The triangle result is written only when the caller passed somewhere to put it. Height
        // and entry are read from the fixture's members at call time, so a test can move the
        // ground between two updates without installing a new fake.
        neighbours.fake(game::fn::col_height_nearest, [this](uint8_t*, recomp_context* c) {
            const vaddr tri_out = neighbours.last(game::fn::col_height_nearest).address("tri_out");
            if (tri_out != 0) write_u32(tri_out, ground_entry);
            c->r2 = ground_height;
        });
        // Answers with the cursor it was given, adding no words to the list. The draw test can
        // therefore count its own five commands, and checks the mode words through the recorded
        // call instead.
        neighbours.fake(game::fn::rs_set_othermode, [this](uint8_t*, recomp_context* c) {
            c->r2 = game::reg_of(neighbours.last(game::fn::rs_set_othermode).address("cursor"));
        });
        write_u32(game::camera_records, camera);
        // All slots share the same two poses but have their own model address, 0x80350000 plus the
        // slot number. A drawn model address thus tells which slot was used: slot 3 must give
        // 0x80350003.
        for (uint32_t s = 0; s < 11; s++) {
            const vaddr slot = effect_asset_slots + eas::size * s;
            write_u32(slot + eas::block, 0x80340000);
            write_u32(slot + eas::pose_a, pose_a);
            write_u32(slot + eas::pose_b, pose_b);
            write_u32(slot + eas::model, 0x80350000 + s);
            // Any nonzero word counts as a filled slot here. Tests write 0 to this entry to empty
            // the slot, which makes the updates end its flyers.
            write_u32(ambient_asset_slot_dls + 4 * s, 1);
            // The two durations differ on purpose: after a turn, a mode timer of 30 means a wander
            // ran out and one of 20 means the tether pulled the flyer back. The speed, roll and
            // pitch limits also differ from one another, so a clamp against the wrong limit shows.
            const vaddr p = ambient_slot_anim_params + fp::size * s;
            write_u8(p + fp::max_speed, 20);
            write_u8(p + fp::min_speed, 2);
            write_u8(p + fp::wander_ticks, 30);
            write_u8(p + fp::tether_ticks, 20);
            write_f32(p + fp::roll_limit, 30.0f);
            write_f32(p + fp::pitch_limit, 20.0f);
            write_f32(p + fp::max_turn, 4.0f);
            write_f32(p + fp::swap_window, 5.0f);
        }
        // Four groups are marked in use. Without this the flyers that follow their group would
        // start ending on their first update.
        for (uint8_t g = 0; g < 4; g++) write_u8(ambient_set_in_use + g, 1);
        // The constants are numbered from 1, so K5 sits at index 4 and K12 at index 11. K5 is the
        // dead zone for turning and rolling, K12 turns degrees into radians.
        write_f32(orbit_constants + 4 * 4, 0.25f);             // K5
        write_f32(orbit_constants + 4 * 11, 3.14159265f / 180.0f);  // K12
        // Different scales for the two spawners: a drawn 72 becomes 18 with the first and would
        // become 9 with the second, so each spawner is shown to use its own.
        write_f32(spawn_turn_scale, 0.25f);
        write_f32(flock_turn_scale, 0.125f);
    }

    // The general spawner with the arguments tests vary, the rest plain.
    struct Spawn {
        // With a mask of 0 every flyer lands in first_slot, 3. No class range and no height spread
        // also mean that no random word is drawn for either, which shortens the scripts of tests
        // that use these defaults.
        int32_t count = 1, outer = 100, spread = 0, inner = 0;
        uint32_t flags = 0, first_class = 20, classes = 0, first_slot = 3, mask = 0;
        uint8_t mode = 2;
        uint32_t ground_flags = 0;
    };
    void spawn(const Spawn& s) {
        // The centre is fixed at (1000, 200, -500), with different values and signs per axis so
        // that mixed-up coordinates are noticed. Negative values travel as their two's complement
        // words. The two floats are the base size and the range a random fraction adds to it.
        call(game::flyer_spawn, static_cast<uint32_t>(s.count), 1u, 1000u, 200u, static_cast<uint32_t>(-500), s.outer, 0u,
             s.spread, s.inner, s.flags, s.first_class, s.classes, s.first_slot, s.mask, uint32_t{s.mode},
             game::float_bits(1.0f), game::float_bits(0.5f), s.ground_flags);
    }

    // A wandering flyer of slot 3 at (0, 100, 0), fully faded in.
    vaddr flyer(uint16_t flags = 0) {
        // Everything from the matrices to the record's end is cleared first, so fields a test
        // leaves alone, such as turn rate, pitch and sound handle, start at 0. The words before
        // that offset keep what make() put there.
        const vaddr f = make(20);
        for (uint32_t i = af::matrices; i < af::size; i += 4) write_u32(f + i, 0);
        write_u8(f + af::slot, 3);
        write_u8(f + af::mode, 2);
        write_u16(f + af::flags, flags);
        write_u32(f + af::pose, pose_b);
        write_f32(f + af::pos[1], 100.0f);
        write_u8(f + af::alpha, 255);
        // Long enough that no single update runs the wander out and draws a random heading. One
        // tick brings it to 99, which the tether test uses as the sign that the timer was left to
        // run.
        write_u16(f + af::mode_timer, 100);
        write_f32(f + af::scale, 1.0f);
        return f;
    }
    // Far below the usual flying height of 100, so ground lookups do not by chance put a flyer
    // under the ground. The zero entry stands for a query that hit no triangle.
    int32_t ground_height = -10000;
    uint32_t ground_entry = 0;
};

TEST_F(AmbientFlyers, SpawnOffsetsStayInTheSquareRing) {
    // An inner distance of 0 allows the centre itself, one of 30 leaves a hole. The random words
    // are not scripted here: 60 flyers are checked against the bounds, not against exact places.
    for (int32_t inner : {0, 30}) {
        created.clear();
        spawn({.count = 60, .outer = 100, .inner = inner});
        ASSERT_EQ(created.size(), 60u);
        for (vaddr f : created) {
            const int32_t dx = static_cast<int32_t>(read_f32(f + af::pos[0])) - 1000;
            const int32_t dz = static_cast<int32_t>(read_f32(f + af::pos[2])) + 500;
            // Both axes must respect the inner distance on their own. With inner 30 a flyer at
            // (50, 10) from the centre would fail, although it is more than 30 away, so the free
            // zone is a cross and not just a middle square.
            for (int32_t d : {dx, dz}) {
                EXPECT_GE(std::abs(d), inner);
                // The outer bound is exclusive. An offset is a remainder of the ring's width
                // pushed outwards by the inner distance, so with 100 and 30 the largest is 69 + 30
                // = 99.
                EXPECT_LT(std::abs(d), 100);
            }
            EXPECT_EQ(read_f32(f + af::pos[1]), 200.0f) << "no height spread";
            EXPECT_EQ(static_cast<int16_t>(read_u16(f + af::inner)), inner);
            EXPECT_EQ(static_cast<int16_t>(read_u16(f + af::outer)), 100);
            EXPECT_EQ(read_u8(f + af::alpha), 0);
            EXPECT_EQ(read_u16(f + af::sound), 0);
        }
    }
}

// The ring's width, outer less inner, is 0 here, and taking a remainder by it would divide by
// zero. The spawner has to treat that case apart and still place the flyer.
TEST_F(AmbientFlyers, ARingWithoutWidthAndASpreadOfZero) {
    // Inner and outer equal: every flyer stands exactly inner away on both axes.
    spawn({.count = 4, .outer = 40, .inner = 40});
    ASSERT_EQ(created.size(), 4u);
    for (vaddr f : created) EXPECT_EQ(std::abs(static_cast<int32_t>(read_f32(f + af::pos[0])) - 1000), 40);
    // Bobbing between random heights needs a spread: nothing spawns without one.
    created.clear();
    spawn({.count = 3, .spread = 0, .flags = af::bob});
    EXPECT_TRUE(created.empty());
    // A spread of 50 adds a remainder of 0 to 49 to the base height of 200, hence the half-open
    // range checked below.
    spawn({.count = 3, .spread = 50, .flags = af::bob});
    for (vaddr f : created) {
        EXPECT_GE(read_f32(f + af::pos[1]), 200.0f);
        EXPECT_LT(read_f32(f + af::pos[1]), 250.0f);
    }
}

TEST_F(AmbientFlyers, TheFirstFlockFlyerCarriesTheSoundAndEveryOneWanders) {
    neighbours.fake(game::fn::yaw_deg_of_vec, [](uint8_t*, recomp_context* c) { c->f0.fl = 5.0f; });
    // x and z offsets, speed, then the heading's spread of 0 - 15.
    random->script_u32({0, 0x7F, 0, 0});
    call(game::flyer_flock_spawn, 3u, 2u, 100u, 50u, 200u, 0u, game::float_bits(1.0f), game::float_bits(0.0f), 0u);
    ASSERT_EQ(created.size(), 3u);
    const vaddr first = created[0];
    EXPECT_EQ(read_f32(first + af::heading), 350.0f) << "5 - 15 wraps once";
    EXPECT_EQ(read_f32(first + af::pos[0]), 37.0f);
    EXPECT_EQ(read_f32(first + af::pos[2]), 264.0f);
    EXPECT_EQ(read_u16(first + af::sound), 0x0305);
    EXPECT_EQ(neighbours.count(game::fn::sound_play_3d_impl), 1u);
    EXPECT_EQ(neighbours.last(game::fn::sound_play_3d_impl).words({"volume", "x", "z", "near", "far"}),
              (std::vector<uint32_t>{0x7D00, 37, 264, 1000, 4000}))
        << "at the first flyer, heard from 1000 to 4000";
    for (vaddr f : created) {
        EXPECT_EQ(read_u8(f + af::class_no), 10);
        EXPECT_EQ(read_u16(f + af::flags), af::keep_pose | af::leave_view_ends);
        EXPECT_EQ(read_u8(f + af::mode), 2) << "the class update reads it";
        EXPECT_EQ(static_cast<int16_t>(read_u16(f + af::centre_x)), 100);
        EXPECT_EQ(static_cast<int16_t>(read_u16(f + af::centre_z)), 200);
        EXPECT_EQ(read_u16(f + af::mode_timer), 0);
        EXPECT_EQ(read_f32(f + af::pitch_rate), -1.0f);
        EXPECT_LT(read_u8(f + af::slot), 2);
        EXPECT_EQ(read_u32(f + af::pose), pose_b);
    }
    EXPECT_EQ(read_u16(created[1] + af::sound), 0);
    // A refused object ends the flock; nothing plays for an empty one.
    created.clear();
    // Earlier calls are forgotten so that the count of 0 below speaks for the empty flock alone.
    neighbours.clear_calls();
    call(game::flyer_flock_spawn, 0u, 2u, 100u, 50u, 200u, 0u, game::float_bits(1.0f), game::float_bits(0.0f), 0u);
    EXPECT_EQ(neighbours.count(game::fn::sound_play_3d_impl), 0u);
    // Object creation now gives out after the first flyer. Of the five asked for, one must exist
    // and the loop must stop there instead of writing fields through a null record.
    refuse_after = 1;
    call(game::flyer_flock_spawn, 5u, 2u, 100u, 50u, 200u, 0u, game::float_bits(1.0f), game::float_bits(0.0f), 0u);
    EXPECT_EQ(created.size(), 1u);
}

// Every random word of a spawn lands in its own field: the general spawner's
// class, ring offsets (signed remainders), start height, speed, heading,
// climb, turn, size and masked slot, then the flock's.
TEST_F(AmbientFlyers, SpawnersDrawEachFlyersFieldsInTurn) {
    // Some words worked through: 0xFFFFFFC4 is -60 as a signed word, 725 % 360 gives the heading
    // 5, and the low byte of 0x1C8 is 200, which less 128 gives the turn of 72 before scaling. For
    // the size only the low half 0x5000 counts: 0x5000 / 32768 = 0.625 of the range 0.75.
    random->script_u32({5, 0xFFFFFFC4, 47, 73, 31, 725, 0x23, 0x1C8, 0x12345000, 3});
    call(game::flyer_spawn, 1u, 2u, 1000u, 200u, static_cast<uint32_t>(-500), 100u, 0u, 50u, 10u, af::start_climbing, 20u,
         3u, 3u, 1u, 2u, game::float_bits(1.0f), game::float_bits(0.75f), 0u);
    ASSERT_EQ(created.size(), 1u);
    // The two checks work together: nothing left over shows that every scripted word was taken,
    // and the draw count of ten shows that no further word was drawn after the script ran out.
    // Adding, dropping or skipping a draw shifts all the fields after it.
    EXPECT_EQ(random->unused(), 0u);
    EXPECT_EQ(random->u32_draws(), 10u);
    const vaddr f = created[0];
    EXPECT_EQ(read_u8(f + af::class_no), 22) << "20 + 5 % 3";
    EXPECT_EQ((std::array{read_f32(f + af::pos[0]), read_f32(f + af::pos[1]), read_f32(f + af::pos[2])}),
              (std::array{1000.0f - 60 - 10, 200.0f + 23, -500.0f + 47 + 10}))
        << "-60 % 90 lies beyond -10, 47 beyond 10; 73 % 50 above y";
    EXPECT_EQ(static_cast<int16_t>(read_u16(f + af::speed)), 11);
    EXPECT_EQ(static_cast<int16_t>(read_u16(f + af::speed_change)), 0);
    EXPECT_EQ(read_f32(f + af::heading), 5.0f);
    EXPECT_EQ(read_f32(f + af::pitch), -12.0f);
    EXPECT_EQ(read_f32(f + af::pitch_rate), -1.0f);
    EXPECT_EQ(read_f32(f + af::turn_rate), 72.0f * 0.25f) << "the spawner's constant";
    EXPECT_EQ(read_f32(f + af::scale), 1.0f + 0.625f * 0.75f) << "0x5000 / 32768 of the range";
    EXPECT_EQ(read_u8(f + af::slot), 4) << "3 + (3 & 1)";
    EXPECT_EQ(read_u32(f + af::pose), pose_b);
    EXPECT_EQ(read_u8(f + af::mode), 2);
    EXPECT_EQ(read_u16(f + af::flags), 0) << "the spawner's own bits are not stored";
    // These are stored as signed 16-bit values in the record, so the update can later measure the
    // tether and draw new heights around the original centre, not around the flyer's own place.
    EXPECT_EQ((std::array{static_cast<int16_t>(read_u16(f + af::centre_x)), static_cast<int16_t>(read_u16(f + af::base_height)),
                          static_cast<int16_t>(read_u16(f + af::centre_z)), static_cast<int16_t>(read_u16(f + af::inner)),
                          static_cast<int16_t>(read_u16(f + af::outer)), static_cast<int16_t>(read_u16(f + af::height_spread))}),
              (std::array<int16_t, 6>{1000, 200, -500, 10, 100, 50}));
    EXPECT_EQ(neighbours.count(game::fn::sound_play_3d_impl), 0u) << "first class 20 plays nothing";

    // The flock: offsets, speed, heading, pitch, turn, size, slot.
    neighbours.fake(game::fn::yaw_deg_of_vec, [](uint8_t*, recomp_context* c) { c->f0.fl = 5.9f; });
    created.clear();
    // Empties the script and starts the draw count again, which the check for eight draws below
    // relies on.
    random->clear();
    // Offsets 0x7F and 0 give 100 + 127 - 63 = 164 and 200 + 0 - 63 = 137. The pitch is 31 - 15 =
    // 16 and the turn 0x40 - 128 = -64 before scaling. The size word 0x8000 stands for the whole
    // range, 32768 / 32768, so 1 + 0.5 = 1.5, and 3 masked with 1 selects slot 1.
    random->script_u32({0x7F, 0, 16, 20, 0x1F, 0x40, 0x8000, 3});
    call(game::flyer_flock_spawn, 1u, 2u, 100u, 50u, 200u, 0u, game::float_bits(1.0f), game::float_bits(0.5f), 0u);
    ASSERT_EQ(created.size(), 1u);
    EXPECT_EQ(random->unused(), 0u);
    EXPECT_EQ(random->u32_draws(), 8u);
    const vaddr g = created[0];
    EXPECT_EQ((std::array{read_f32(g + af::pos[0]), read_f32(g + af::pos[1]), read_f32(g + af::pos[2])}),
              (std::array{164.0f, 50.0f, 137.0f}));
    EXPECT_EQ(static_cast<int16_t>(read_u16(g + af::speed)), 11);
    EXPECT_EQ(static_cast<int16_t>(read_u16(g + af::speed_change)), 1);
    EXPECT_EQ(read_f32(g + af::heading), 10.0f) << "the yaw in whole degrees, 5 + 20 - 15";
    EXPECT_EQ(read_f32(g + af::pitch), 16.0f);
    EXPECT_EQ(read_f32(g + af::turn_rate), -64.0f * 0.125f) << "the flock's constant";
    EXPECT_EQ(read_f32(g + af::scale), 1.5f);
    EXPECT_EQ(read_u8(g + af::slot), 1);
    EXPECT_EQ(neighbours.last(game::fn::sound_play_3d_impl).words({"handle", "id", "volume", "pitch", "fx", "x", "y", "z"}),
              (std::vector<uint32_t>{0, 0xA2, 0x7D00, 0, 0, 164, 50, 137}));
}

TEST_F(AmbientFlyers, ScatteredFlyersNeedGroundUnderThem) {
    int hits = 0;
    // Plants two hit heights, 300 and 120, as fixed-point words with eight fraction bits, and
    // returns how many hits count. The capture is by reference, so raising hits later in the test
    // changes the answer of this same fake.
    neighbours.fake(game::fn::coltree_query_point, [&](uint8_t*, recomp_context* c) {
        write_u32(0x800D3300, 300 << 8);
        write_u32(0x800D3310, 120 << 8);
        c->r2 = hits;
    });
    call(game::flyer_scatter_spawn, 1u, 0u, 0u, 500u, 0u, 64u, 0u, 0u, game::float_bits(1.0f), game::float_bits(0.0f));
    // With no hit the flyer has already been created when the query fails, so it must be given
    // back and not left half filled.
    EXPECT_EQ(neighbours.count(game::fn::object_free), 1u);
    hits = 2;
    // The square is centred on the given point with a side of 64. 69 % 64 = 5, so x is 40 + 5 - 32
    // = 13, and z is -300 + 50 - 32 = -282.
    random->script_u32({69, 50});  // offsets 69 % 64 and 50 from the square's corner
    call(game::flyer_scatter_spawn, 1u, 0u, 40u, 500u, static_cast<uint32_t>(-300), 64u, 0u, 0u, game::float_bits(1.0f),
         game::float_bits(0.0f));
    const vaddr on_ground = created.back();
    EXPECT_EQ((std::array{read_f32(on_ground + af::pos[0]), read_f32(on_ground + af::pos[2])}),
              (std::array{40.0f + 5 - 32, -300.0f + 50 - 32}));
    EXPECT_EQ(read_f32(on_ground + af::ground), 120.0f) << "the lowest hit";
    // Ten above the hit at 120, so the flyer does not sit in the ground itself.
    EXPECT_EQ(read_f32(on_ground + af::pos[1]), 130.0f);
    const auto query = neighbours.last(game::fn::coltree_query_point);
    EXPECT_NE(read_f32(on_ground + af::pos[0]), read_f32(on_ground + af::pos[2])) << "a place that tells x from z";
    EXPECT_EQ(static_cast<int32_t>(query.u32("x")), static_cast<int32_t>(read_f32(on_ground + af::pos[0])));
    EXPECT_EQ(static_cast<int32_t>(query.u32("z")), static_cast<int32_t>(read_f32(on_ground + af::pos[2])));
    EXPECT_EQ(read_u8(on_ground + af::mode), 0);
    EXPECT_EQ(read_u16(on_ground + af::sound), 0) << "defined although the spawner names no sound";
    // One selection for each of the two ground spawns so far, including the one that found no
    // ground.
    EXPECT_EQ(neighbours.count(game::fn::col_select_set), 2u);
    call(game::flyer_scatter_spawn, 1u, 0u, 0u, 500u, 0u, 64u, 0u, 1u, game::float_bits(1.0f), game::float_bits(0.0f));
    const vaddr aloft = created.back();
    EXPECT_EQ(read_u8(aloft + af::mode), 2);
    EXPECT_EQ(read_u16(aloft + af::flags), af::tether);
    EXPECT_GE(read_f32(aloft + af::pos[1]), 420.0f);
    // The tether's outer radius is half the square's side of 64.
    EXPECT_EQ(read_u16(aloft + af::outer), 32);
    EXPECT_EQ(neighbours.count(game::fn::col_select_set), 2u) << "aloft flyers keep the collision set";
}

TEST_F(AmbientFlyers, TurningTakesTheShorterWay) {
    struct Case {
        float heading, target, turn_after;
        uint8_t mode_after;
    };
    // Each case starts with no turn, and one update moves the rate by 0.5 towards the shorter
    // side. From 10 to 350 the direct difference is 340, more than half a circle, so the turn goes
    // down by way of 0. From 200 to 10 it is 170 upwards against 190 downwards.
    const Case cases[] = {
        {10.0f, 350.0f, -0.5f, 3},  // through 0
        {10.0f, 100.0f, 0.5f, 3},
        {200.0f, 10.0f, 0.5f, 3},   // through 360
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.target);
        const vaddr f = flyer();
        write_u8(f + af::mode, 3);
        write_f32(f + af::heading, c.heading);
        write_f32(f + af::target_heading, c.target);
        call(game::flyer_update, f);
        EXPECT_EQ(read_f32(f + af::turn_rate), c.turn_after);
        EXPECT_EQ(read_u8(f + af::mode), c.mode_after);
    }
    // Swinging past the target turns the flyer back to wandering, which
    // eases the turn towards 0.
    const vaddr f = flyer();
    write_u8(f + af::mode, 3);
    write_f32(f + af::heading, 10.0f);
    write_f32(f + af::target_heading, 350.0f);
    // A positive rate while the shorter way from 10 to 350 is downwards: the sign disagrees with
    // the side of the target, which the update takes as having swung past it. One easing step then
    // takes the rate from 2.0 to 1.5.
    write_f32(f + af::turn_rate, 2.0f);
    call(game::flyer_update, f);
    EXPECT_EQ(read_u8(f + af::mode), 2);
    EXPECT_EQ(read_f32(f + af::turn_rate), 1.5f);
}

TEST_F(AmbientFlyers, LeavingTheViewEndsAFlyerAtOnce) {
    const vaddr f = flyer(af::leave_view_ends);
    // Entries are the answers of successive view tests, 1 meaning out of view. With a single view
    // in use one such answer is enough to end the flyer.
    outside = {1};
    call(game::flyer_update, f);
    EXPECT_TRUE(destroyed(f));
    // With the second view tested, both must lose it.
    write_u32(game::scene_fx_data::second_view_test, 1);
    const vaddr g = flyer(af::leave_view_ends);
    // Out of the first view but still inside the second, so the flyer has to survive this update.
    outside = {1, 0};
    call(game::flyer_update, g);
    EXPECT_FALSE(destroyed(g));
    outside = {1, 1};
    call(game::flyer_update, g);
    EXPECT_TRUE(destroyed(g));
    expect_last_view_test(1, read_f32(g + af::pos[0]), read_f32(g + af::pos[1]), read_f32(g + af::pos[2]));
    // Without the flag no view is tested.
    const vaddr h = flyer();
    neighbours.clear_calls();
    call(game::flyer_update, h);
    EXPECT_EQ(neighbours.count(game::fn::func_1510AEE0), 0u);
}

TEST_F(AmbientFlyers, FadingFollowsTheGroup) {
    const vaddr f = flyer(af::group_fade);
    write_u8(f + af::alpha, 250);
    call(game::flyer_update, f);
    // A fade moves alpha by 4 a tick: 250 + 4 = 254.
    EXPECT_EQ(read_u8(f + af::alpha), 254);
    write_u8(ambient_set_in_use + 0, 0);
    call(game::flyer_update, f);
    // The update that notices the unused group only marks the flyer as ending and leaves alpha at
    // 254. The fade out starts with the next update.
    EXPECT_EQ(read_u8(f + af::ending), 1);
    write_u8(ambient_set_in_use + 0, 1);
    // Thirty ticks at 4 each take 120 from 254, leaving 134. The group is back in use by now, but
    // the ending mark wins, so a flyer already leaving does not come back.
    write_u32(game::scene_fx_data::frame_ticks, 30);
    call(game::flyer_update, f);
    EXPECT_EQ(read_u8(f + af::alpha), 134) << "ending is not undone";
    write_u8(f + af::alpha, 0);
    // The flyer is destroyed once it is ending with alpha at 0. A fresh flyer also has alpha 0, so
    // the ending mark is what separates the two.
    call(game::flyer_update, f);
    EXPECT_TRUE(destroyed(f));
    // The wake update fades by the group alone and runs the shared step's
    // fade as well: 8 steps a tick.
    write_u32(game::scene_fx_data::frame_ticks, 1);
    const vaddr g = flyer();
    write_u8(g + af::alpha, 100);
    call(game::flyer_update_wake, g);
    // Four from the wake's own fade and four from the shared update it goes on to call: 100 + 8
    // for one tick.
    EXPECT_EQ(read_u8(g + af::alpha), 108);
}

// A resting flyer wakes for player 0 within 200 on the ground plan.
TEST_F(AmbientFlyers, TheWakeMeasuresPlayerZerosGroundDistance) {
    const vaddr player = game::character_of_slot(0);
    // The player stands away from the origin, so a distance measured from the origin would give
    // 300 for both flyers and wake neither.
    write_f32(player + game::character_record::pos[0], 250.0f);
    write_f32(player + game::character_record::pos[2], 0.0f);
    const vaddr near = flyer(), far = flyer();
    for (const vaddr f : {near, far}) {
        write_u8(f + af::mode, 0);
        write_u16(f + af::base_height, 80);
    }
    write_f32(near + af::pos[0], 300.0f);  // 50 away along x
    write_f32(far + af::pos[2], 300.0f);   // some 390 away
    call(game::flyer_update_wake, near);
    call(game::flyer_update_wake, far);
    EXPECT_EQ(read_u8(near + af::mode), 2);
    EXPECT_EQ(read_u8(far + af::mode), 0);
}

TEST_F(AmbientFlyers, BobbingWithoutASpreadStaysAtTheBaseHeight) {
    const vaddr f = flyer(af::bob);
    write_u16(f + af::base_height, 150);
    write_u16(f + af::height_spread, 0);
    // The timer reaches 0 in this update, which is when a new target height is chosen. With a
    // spread of 0 there is no remainder to take, so the base height serves alone, and the timer
    // then goes to -1, the idle value.
    write_u16(f + af::level_timer, 1);
    call(game::flyer_update, f);
    EXPECT_EQ(read_f32(f + af::target_height), 150.0f);
    EXPECT_EQ(static_cast<int16_t>(read_u16(f + af::level_timer)), -1);
    // Negative pitch points upwards, since height changes by minus the sine of the pitch. The
    // flyer is at 100 and the target at 150, so a rate of -1 starts the climb.
    EXPECT_EQ(read_f32(f + af::pitch_rate), -1.0f) << "below the target: climb";
    // The wake draws its target the same way.
    const vaddr g = flyer();
    write_u8(g + af::mode, 0);
    write_u16(g + af::base_height, 80);
    call(game::flyer_update_wake, g);
    EXPECT_EQ(read_u8(g + af::mode), 2) << "the player stands at the flyer";
    EXPECT_EQ(read_f32(g + af::target_height), 80.0f);
}

TEST_F(AmbientFlyers, AnEmptiedSlotEndsTheFlyerAndDrawsNothing) {
    const vaddr f = flyer();
    write_u32(ambient_asset_slot_dls + 4 * 3, 0);
    // A marker that would be overwritten if the draw put even one command into the list. The list
    // pointer must come back unchanged too, as the caller goes on writing from there.
    write_u32(list, 0xDEADBEEF);
    EXPECT_EQ(static_cast<vaddr>(call(game::flyer_draw, list, f, 0u)), list);
    EXPECT_EQ(read_u32(list), 0xDEADBEEFu);
    call(game::flyer_update, f);
    EXPECT_TRUE(destroyed(f));
    EXPECT_EQ(read_u8(ambient_asset_slot_state + 3), 0);
}

TEST_F(AmbientFlyers, ADrawnFlyerLoadsItsMatrixPoseShadeAndModel) {
    const vaddr f = flyer();
    write_u8(f + af::alpha, 0x80);
    write_u8(f + af::shade, 200);
    // The flyer has no surface, so its target shade is the first entry. A draw moves the shade by
    // 4 at most: 200 becomes 196, or 0xC4, and the colour word repeats it three times before the
    // alpha 0x80.
    write_u8(shade_levels, 100);
    const vaddr end = static_cast<vaddr>(call(game::flyer_draw, list, f, 0u));
    ASSERT_EQ(end, list + 8 * 5);
    // The order matters to the drawing: the matrix and the pose's address have to be in place
    // before the last command runs the model's own list, which takes its vertices from the pose.
    // The matrix at f + 0x10 is the first of two in the record; the other is used when the frame
    // parity is 1.
    const uint32_t words[5][2] = {{0xDA380003, f + 0x10}, {0xDB060004, pose_b}, {0xE7000000, 0},
                                  {0xFB000000, 0xC4C4C480}, {0xDE000000, 0x80350003}};
    for (uint32_t i = 0; i < 5; i++) {
        EXPECT_EQ(read_u32(list + 8 * i), words[i][0]);
        EXPECT_EQ(read_u32(list + 8 * i + 4), words[i][1]);
    }
    const auto modes = neighbours.calls_to(game::fn::rs_set_othermode);
    ASSERT_EQ(modes.size(), 1u);
    EXPECT_EQ(modes[0].u32("high"), 0x00082CA0u);
    EXPECT_EQ(modes[0].u32("low"), 0x00504A50u);
    EXPECT_EQ(read_u8(modes[0].address("flag")), 0);
    // Translation in the fixed matrix's integer halves: elements 12, 13, 14.
    EXPECT_EQ(static_cast<int16_t>(read_u16(f + 0x10 + 2 * 13)), 100);
    // From 200 the shade reaches a target of 100 in 25 frames.
    for (int i = 1; i < 25; i++) call(game::flyer_draw, list, f, 0u);
    EXPECT_EQ(read_u8(f + af::shade), 100);
    // A fall may pass the target; the next frame's rise settles on it.
    write_u8(f + af::shade, 102);
    call(game::flyer_draw, list, f, 0u);
    EXPECT_EQ(read_u8(f + af::shade), 98);
    call(game::flyer_draw, list, f, 0u);
    EXPECT_EQ(read_u8(f + af::shade), 100);

    // The pitch and roll turn first, the heading after.
    write_f32(f + af::heading, 90.0f);
    write_f32(f + af::pitch, 30.0f);
    write_f32(f + af::roll, 60.0f);
    // A size of 100 makes the turned rows large enough to compare by their integer halves alone;
    // at size 1 they would nearly all read 0 or -1.
    write_f32(f + af::scale, 100.0f);
    call(game::flyer_draw, list, f, 0u);
    // The fixed matrix's integer halves of its three turned rows.
    std::vector<int16_t> rows;
    for (uint32_t k = 0; k < 12; k++) {
        if (k % 4 != 3) rows.push_back(static_cast<int16_t>(read_u16(f + 0x10 + 2 * k)));
    }
    // Unrounded, the rows are (0, 86.6, -50), (50, 43.3, 75) and (86.6, -25, -43.3). The last
    // value reads -44 because the integer half is rounded down and the positive fraction half
    // makes up the rest. Turning by heading before pitch and roll would give other rows.
    EXPECT_EQ(rows, (std::vector<int16_t>{0, 86, -50, 50, 43, 75, 86, -25, -44}));
}

TEST_F(AmbientFlyers, WingsMoveOnlyTheirSixVertices) {
    const vaddr p = ambient_slot_anim_params + fp::size * 7;
    write_f32(p + fp::phase, 90.0f);
    // Deliberately more than a full circle: 90 + 700 = 790 is reduced by 360 a single time and
    // stays at 430. A step below 360 could not tell one subtraction from a complete wrap.
    write_f32(p + fp::phase_step, 700.0f);
    write_f32(p + fp::amplitude, 30.0f);
    write_f32(p + fp::inner_length, 50.0f);
    write_f32(p + fp::outer_length, 80.0f);
    // Each scale its own: degrees of phase, half degrees of wing, double
    // degrees of the lagging phase, one and a half of the outer wing.
    const float pi = 3.14159265f;
    write_f32(wing_inner_phase, pi / 180.0f);
    write_f32(wing_inner_angle, pi / 360.0f);
    write_f32(wing_outer_phase, pi / 90.0f);
    write_f32(wing_outer_angle, pi / 120.0f);
    // Gives each word its own value, so that a changed word is recognised and a word copied from
    // elsewhere is noticed as well.
    for (uint32_t i = 0; i < 24 * 4; i++) write_u32(pose_b + 4 * i, 0x11110000 + i);
    call(game::flyer_wing_animate, 7u);
    const std::vector<uint32_t> moved = {10, 11, 14, 17, 18, 19};
    for (uint32_t v = 0; v < 24; v++) {
        SCOPED_TRACE(v);
        const bool wing = std::find(moved.begin(), moved.end(), v) != moved.end();
        // The first word of a vertex holds x and y together, so for the six wing vertices it must
        // change and for the other eighteen it must not. The remaining three words stay as they
        // were for all of them.
        EXPECT_EQ(read_u32(pose_b + 16 * v) == 0x11110000 + 4 * v, !wing);
        for (uint32_t w = 1; w < 4; w++) EXPECT_EQ(read_u32(pose_b + 16 * v + 4 * w), 0x11110000 + 4 * v + w);
    }
    // Inner wing: sin(90) x 30 = 30, turned 15 degrees: 50 x (cos, sin) = (48.3,
    // 12.9). Outer wing: sin(2 x (90 - 30)) x 30 = 26.0, turned 39.0 degrees:
    // 80 x (cos, sin) = (62.2, 50.3).
    const auto xy = [&](uint32_t v) {
        return std::array{static_cast<int16_t>(read_u16(pose_b + 16 * v)), static_cast<int16_t>(read_u16(pose_b + 16 * v + 2))};
    };
    // The wings mirror each other in x and share y. Values are cut towards zero here, so 48.3 and
    // -48.3 become 48 and -48 and 12.9 becomes 12. Rounding down as in the matrix would give -49
    // on one side.
    for (uint32_t v : {10u, 11u}) EXPECT_EQ(xy(v), (std::array<int16_t, 2>{-48, 12})) << v;
    for (uint32_t v : {17u, 18u}) EXPECT_EQ(xy(v), (std::array<int16_t, 2>{48, 12})) << v;
    EXPECT_EQ(xy(14), (std::array<int16_t, 2>{-62, 50}));
    EXPECT_EQ(xy(19), (std::array<int16_t, 2>{62, 50}));
    // What is stored is the swing before its scale to the outer wing's turn, 26.0 and not 39.0.
    // The flight update compares this value with the swap window when it changes poses.
    EXPECT_NEAR(read_f32(p + fp::wing_angle), 25.98f, 0.01f) << "the outer beat's";
    EXPECT_EQ(read_f32(p + fp::phase), 430.0f) << "790 drops by 360 once";
}

// Player 0 at (1000.4, -500.7) on the ground plan, the flyer at
// (1299.9 or 1300.9, -300.6): truncated, 299 or 300 apart in x and 200 in z,
// the estimate's 399 and 400 (the larger plus the smaller less half of it).
TEST_F(AmbientFlyers, TheGroundFlyerTakesOffWithin400) {
    const vaddr player = game::character_of_slot(0);
    write_f32(player + game::character_record::pos[0], 1000.4f);
    write_f32(player + game::character_record::pos[2], -500.7f);
    // One step on either side of the limit: an estimate of 399 takes off, one of 400 stays on the
    // ground, so the comparison is strict.
    for (int32_t distance : {399, 400}) {
        SCOPED_TRACE(distance);
        const vaddr f = flyer();
        write_u8(f + af::mode, 0);
        write_f32(f + af::pos[0], static_cast<float>(1000 + distance - 100) + 0.9f);
        write_f32(f + af::pos[2], -300.6f);
        call(game::ground_flyer_update, f);
        EXPECT_EQ(read_u8(f + af::mode), distance < 400 ? 1 : 0);
        if (distance < 400) {
            // The take-off tilts the flyer up at once, negative pitch being a climb, and a random
            // rate from -1 to -4 steepens it in the following frames.
            EXPECT_EQ(read_f32(f + af::pitch), -8.0f);
            EXPECT_LE(read_f32(f + af::pitch_rate), -1.0f);
            EXPECT_GE(read_f32(f + af::pitch_rate), -4.0f);
        }
    }
    // Its kind switched off ends it before anything else.
    const vaddr f = flyer();
    // The flyer is not in the resting mode here, and the switch must end it all the same.
    write_u8(ambient_set_in_use, 0);
    call(game::ground_flyer_update, f);
    EXPECT_TRUE(destroyed(f));
}

TEST_F(AmbientFlyers, APeckStartsOnADrawBelow25AndTurnsOnOneBelow13) {
    struct Row {
        uint32_t draw, turn_draw;
        float step, turn;
    };
    // A word of 12 starts the peck and draws a second word for the turn: 10 gives 1 and 0 gives
    // -3. A word of 13 starts the peck but clears the turn without drawing. A word of 25 starts
    // nothing and leaves even the old turn rate of 9 alone.
    for (const Row& r : {Row{12, 10, 5.0f, 1.0f}, Row{12, 0, 5.0f, -3.0f}, Row{13, 0, 5.0f, 0.0f}, Row{25, 0, 0.0f, 9.0f}}) {
        SCOPED_TRACE(testing::Message() << r.draw << " " << r.turn_draw);
        const vaddr f = flyer();
        write_u8(f + af::mode, 0);
        // Keeps player 0, who stands at the origin, beyond the take-off distance of 400. Otherwise
        // the flyer would leave the ground instead of pecking.
        write_f32(f + af::pos[0], 1000.0f);
        write_f32(f + af::perch, 0.0f);
        write_f32(f + af::turn_rate, 9.0f);
        // Bit 8 is set in addition to the wanted value, so a routine that compared more than the
        // low byte would see at least 256 and start no peck.
        random->script_u32({0x100 | r.draw});
        // The second word is scripted only for rows expected to draw it. Together with the check
        // for unused words, this also proves that the turn is drawn when it should be.
        if (r.draw < 13) random->script_u32({r.turn_draw});
        call(game::ground_flyer_update, f);
        EXPECT_EQ(read_f32(f + af::perch), r.step);
        EXPECT_EQ(read_f32(f + af::turn_rate), r.turn);
        EXPECT_EQ(random->unused(), 0u);
    }
}

TEST_F(AmbientFlyers, AResolutePeckRisesTo45AndSettlesAt10) {
    const vaddr f = flyer();
    write_u8(f + af::mode, 0);
    write_f32(f + af::pos[0], 1000.0f);
    // A peck is already under way with a step of 5 degrees a call. The step changes sign on the
    // way back and becomes 0 at the end, which is how the loop below knows the peck is over.
    write_f32(f + af::perch, 5.0f);
    // Draws below 51 would bounce the head back up above 25: none here.
    std::vector<float> pitches;
    for (int i = 0; i < 20; i++) {
        random->script_u32({0xFF});
        call(game::ground_flyer_update, f);
        pitches.push_back(read_f32(f + af::pitch));
        if (read_f32(f + af::perch) == 0.0f) break;
    }
    // Ten calls up to 50 and eight down to 10, so 18 calls, within the loop's limit of 20. The
    // head reaches 45 on the way up and still takes one more step before it turns back.
    const std::vector<float> expected = {5, 10, 15, 20, 25, 30, 35, 40, 45, 50, 45, 40, 35, 30, 25, 20, 15, 10};
    EXPECT_EQ(pitches, expected);
}

// Ground under a point: hit entry 3 of the active set, whose attribute word
// names surface kind 2.
class GroundedFlyers : public AmbientFlyers {
protected:
    // Hit entries are 12 bytes long and attribute words 4, so entry 3 is at entries + 36 and its
    // attribute at attributes + 12.
    static constexpr vaddr entries = 0x80360000, attributes = 0x80361000;
    void SetUp() override {
        AmbientFlyers::SetUp();
        write_u32(col_entries, entries);
        write_u32(col_attributes, attributes);
        write_u32(attributes + 4 * 3, 0x40);
        write_u32(attributes + 4 * 1, 0x20);
        // All four shades differ, so a looked-up 77 can come only from index 2, the surface kind
        // of the attribute word 0x40.
        const uint8_t shades[4] = {11, 22, 77, 99};
        for (uint32_t k = 0; k < 4; k++) write_u8(shade_levels + k, shades[k]);
        // Set after the base SetUp but still seen by its height fake, which reads both members
        // when it is called.
        ground_height = 40;
        ground_entry = entries + 12 * 3;
    }
};

TEST_F(GroundedFlyers, SpawnersLookUpTheGroundWhenAskedAndTheFlightKeepsFollowingIt) {
    // The flock at its own corner of the square, the spawn height asked for.
    call(game::flyer_flock_spawn, 1u, 0u, 100u, 50u, 200u, 0u, game::float_bits(1.0f), game::float_bits(0.0f), 1u);
    ASSERT_EQ(created.size(), 1u);
    const vaddr flock = created[0];
    EXPECT_EQ(static_cast<int32_t>(neighbours.last(game::fn::col_height_nearest).u32("y")), 50);
    EXPECT_EQ(read_u16(flock + af::flags), af::keep_pose | af::leave_view_ends | af::follow_ground);
    EXPECT_EQ(read_f32(flock + af::ground), 40.0f);
    EXPECT_EQ(read_u32(flock + af::surface), 0x40u);
    EXPECT_EQ(read_u8(flock + af::shade), 77);
    EXPECT_EQ(read_f32(flock + af::pos[1]), 50.0f) << "the ground does not move the spawn";

    // The general spawner: asked for the surface, or standing on the ground in mode 0.
    struct Case {
        uint8_t mode;
        uint32_t ground_flags;
        float y;
        uint16_t flags;
        uint32_t surface;
        uint8_t shade;
    };
    // In mode 2 the flag fetches height, surface and shade but leaves the flyer at 200. In mode 0
    // the flyer is put on the ground at 40 even without the flag, and then neither surface nor
    // shade is filled in and the ground is not followed later.
    for (const Case c : {Case{2, 1, 200.0f, af::follow_ground, 0x40, 77}, Case{0, 0, 40.0f, 0, 0, 0}}) {
        SCOPED_TRACE(c.mode);
        created.clear();
        spawn({.mode = c.mode, .ground_flags = c.ground_flags});
        ASSERT_EQ(created.size(), 1u);
        const vaddr f = created[0];
        EXPECT_EQ(read_f32(f + af::ground), 40.0f);
        EXPECT_EQ(read_f32(f + af::pos[1]), c.y);
        EXPECT_EQ(read_u16(f + af::flags), c.flags);
        EXPECT_EQ(read_u32(f + af::surface), c.surface);
        EXPECT_EQ(read_u8(f + af::shade), c.shade);
    }

    // In flight the height and the surface follow the flyer; no hit, no surface.
    const vaddr f = flyer(af::follow_ground);
    // Both answers change, so the expected 55 and 0x20 cannot be left over from a spawn; entry 1
    // has its own attribute word.
    ground_height = 55;
    ground_entry = entries + 12 * 1;
    call(game::flyer_update, f);
    EXPECT_EQ(read_f32(f + af::ground), 55.0f);
    EXPECT_EQ(read_u32(f + af::surface), 0x20u);
    // A height without a hit entry must clear the surface. Keeping the old word would go on
    // shading the flyer for ground it has left.
    ground_entry = 0;
    call(game::flyer_update, f);
    EXPECT_EQ(read_u32(f + af::surface), 0u);
}

TEST_F(AmbientFlyers, AClimbingStartTiltsTheFlyerUp) {
    // Five words and not ten: with the defaults no class and no height word is drawn, so the fifth
    // word is the pitch. It is the same 0x23 that gives -12 in the full spawn.
    random->script_u32({0, 0, 0, 0, 0x23});  // offsets, speed, heading, then the pitch
    // This bit lies above the sixteen stored in a record's flags, so it can act only during the
    // spawn.
    spawn({.flags = 0x20000});
    ASSERT_EQ(created.size(), 1u);
    EXPECT_EQ(read_f32(created[0] + af::pitch), -12.0f);
    EXPECT_EQ(read_f32(created[0] + af::pitch_rate), -1.0f);
}

TEST_F(AmbientFlyers, TheTetherTurnsBackBeyondTheOuterRadiusAndAwayInsideTheInner) {
    float towards[2] = {};  // the vector's x and z, read while it is live
    neighbours.fake(game::fn::byte_angle_of_xz, [&](uint8_t*, recomp_context* c) {
        const vaddr v = neighbours.last(game::fn::byte_angle_of_xz).address("v");
        // The vector has to be copied inside the fake, since its memory may be reused once the
        // routine returns. The answer 0xA0 is a byte angle: 160 x 360 / 256 = 225 degrees.
        towards[0] = read_f32(v);
        towards[1] = read_f32(v + 8);
        c->r2 = 0xA0;
    });
    struct Case {
        uint16_t flags;
        float x, z;
        bool turns;
        float target;
    };
    // Distances are estimated as the larger part plus half the smaller: 530 + 10 = 540 lies beyond
    // 100 and turns back to 225. Inside the inner radius the flyer turns away instead, 225 + 180 -
    // 360 = 45. The last two rows land exactly on 50 and on 100, and neither turns, so both
    // comparisons are strict.
    const Case cases[] = {
        {af::tether, 530.0f, 20.0f, true, 225.0f},                   // beyond 100
        {af::tether | af::shun_centre, 10.0f, 0.0f, true, 45.0f},    // inside 50: turned round, wrapped
        {af::tether | af::shun_centre, 70.0f, 20.0f, false, 0.0f},  // between the two
        {af::tether, 10.0f, 0.0f, false, 0.0f},                     // inside, but not shunning it
        {af::tether | af::shun_centre, 44.0f, 12.0f, false, 0.0f},  // 44 + 12 - 6: on the inner radius, not inside
        {af::tether, 90.0f, 20.0f, false, 0.0f},                    // 90 + 20 - 10: on the outer radius, not beyond
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.x);
        neighbours.clear_calls();
        const vaddr f = flyer(c.flags);
        // A centre away from the origin, with the positions below shifted by the same amount. The
        // rows then give offsets from the centre, and an update that forgot to subtract it would
        // measure other distances.
        write_u16(f + af::centre_x, 20);
        write_u16(f + af::centre_z, static_cast<uint16_t>(-10));
        write_u16(f + af::outer, 100);
        write_u16(f + af::inner, 50);
        write_f32(f + af::pos[0], c.x + 20.0f);
        write_f32(f + af::pos[2], c.z - 10.0f);
        // An arbitrary heading that no case computes, so finding it unchanged shows that the
        // tether did not set a target.
        write_f32(f + af::target_heading, 300.0f);
        call(game::flyer_update, f);
        EXPECT_EQ(read_u8(f + af::mode), c.turns ? 3 : 2);
        EXPECT_EQ(read_f32(f + af::target_heading), c.turns ? c.target : 300.0f);
        EXPECT_EQ(read_u16(f + af::mode_timer), c.turns ? 20 : 99) << "the tether's turn time";
        // Without a turn no angle is asked for, and the captured vector would still be that of an
        // earlier case.
        if (!c.turns) continue;
        EXPECT_EQ(towards[0], -c.x) << "towards the centre";
        EXPECT_EQ(towards[1], -c.z);
    }
}

// Free flight of a flyer taking off (mode 1: no steering of its own) in slot
// 3: pitch within 20, roll within 30, speed within 2..20, dead zone K5 0.25.
TEST_F(AmbientFlyers, FreeFlightTurnsRollsAndKeepsItsLimits) {
    struct Row {
        const char* what;
        uint16_t flags;
        float pitch, pitch_rate, heading, turn, roll, roll_rate;
        int16_t speed, speed_change;
        float pitch_after, heading_after, roll_after, roll_rate_after;
        int16_t speed_after;
    };
    // Row one: pitch 5 + 2 = 7, heading 350 + 3.5, roll rate the negated turn, so roll 10 - 3.5 =
    // 6.5, speed 5 + 3 = 8. Rows two and three pass each limit and are held there, while the
    // heading wraps, 362 to 2 and -2 to 358. A turn of exactly K5 still counts as none: the
    // heading stays at 100 and the roll eases by 1. In the next row -0.8 + 1 = 0.2 is less than
    // 0.25 and becomes 0.
    const Row rows[] = {
        {"a turn rolls the other way", 0, 5, 2, 350, 3.5f, 10, 0, 5, 3, 7, 353.5f, 6.5f, -3.5f, 8},
        {"past 360 once, roll and pitch held, the fastest", 0, 19, 3, 358, 4, -28, 0, 19, 5, 20, 2, -30, -4, 20},
        {"below 0 once, the slowest", 0, -19, -3, 1, -3, 28, 0, 3, -2, -20, 358, 30, 3, 2},
        {"no roll while turning", af::no_roll, 0, 0, 100, 2, 5, 0.5f, 5, 0, 0, 102, 5, 0.5f, 5},
        {"a turn of K5 settles the roll", 0, 0, 0, 100, 0.25f, 5, 0, 5, 0, 0, 100, 4, -1, 5},
        {"a roll below K5 snaps to 0", 0, 0, 0, 100, 0.1f, -0.8f, 0, 5, 0, 0, 100, 0, 1, 5},
        {"a level roll keeps its rate", 0, 0, 0, 100, 0, 0, 0.5f, 5, 0, 0, 100, 0.5f, 0.5f, 5},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.what);
        const vaddr f = flyer(r.flags);
        // Mode 2 would ease the turn rate and mode 3 would steer it before it is used, and the
        // expected values assume the rate arrives as written.
        write_u8(f + af::mode, 1);
        write_f32(f + af::pitch, r.pitch);
        write_f32(f + af::pitch_rate, r.pitch_rate);
        write_f32(f + af::heading, r.heading);
        write_f32(f + af::turn_rate, r.turn);
        write_f32(f + af::roll, r.roll);
        write_f32(f + af::roll_rate, r.roll_rate);
        write_u16(f + af::speed, static_cast<uint16_t>(r.speed));
        write_u16(f + af::speed_change, static_cast<uint16_t>(r.speed_change));
        call(game::flyer_update, f);
        EXPECT_EQ(read_f32(f + af::pitch), r.pitch_after);
        EXPECT_EQ(read_f32(f + af::heading), r.heading_after);
        EXPECT_EQ(read_f32(f + af::roll), r.roll_after);
        EXPECT_EQ(read_f32(f + af::roll_rate), r.roll_rate_after);
        EXPECT_EQ(static_cast<int16_t>(read_u16(f + af::speed)), r.speed_after);
    }
}

// The pose follows the pitch, pose B while level or descending, only while
// the slot's wing angle lies strictly within its window of 5.
TEST_F(AmbientFlyers, ThePoseSwapsByPitchWithinTheWingWindow) {
    struct Row {
        uint16_t flags;
        float pitch, wing;
        vaddr pose, pose_after;
    };
    // A pitch of 0 chooses pose B just as a positive one does. Wing angles of 5 and -5 lie on the
    // edge of the window and leave the pose alone, as does the flag that keeps it. Two rows
    // already have the right pose, to show that the swap is a choice by pitch and not a toggle.
    const Row rows[] = {
        {0, 3, 2, pose_a, pose_b},          {0, -3, 2, pose_b, pose_a}, {0, 0, -2, pose_a, pose_b},
        {0, 3, 2, pose_b, pose_b},          {0, -3, 2, pose_a, pose_a}, {0, 3, 5, pose_a, pose_a},
        {0, -3, -5, pose_b, pose_b},        {af::keep_pose, 3, 2, pose_a, pose_a},
    };
    const vaddr p = ambient_slot_anim_params + fp::size * 3;
    for (const Row& r : rows) {
        SCOPED_TRACE(testing::Message() << r.pitch << " " << r.wing << " " << r.flags);
        const vaddr f = flyer(r.flags);
        write_u8(f + af::mode, 1);
        write_f32(f + af::pitch, r.pitch);
        write_u32(f + af::pose, r.pose);
        // The wing angle belongs to the slot and not to the flyer, so all flyers of a slot are in
        // the same part of the beat when they may change pose.
        write_f32(p + fp::wing_angle, r.wing);
        call(game::flyer_update, f);
        EXPECT_EQ(read_u32(f + af::pose), r.pose_after);
    }
}

// Free motion: speed x ticks along (cos p sin h, -sin p, cos p cos h), the
// angles in degrees by K12; the sines and cosines answer distinct values.
TEST_F(AmbientFlyers, FreeMotionFollowsPitchAndHeading) {
    // With a factor of 0.5 the pitch of 16 becomes 8 and the heading of 60 becomes 30, values the
    // fakes can compare exactly.
    write_f32(orbit_constants + 4 * 11, 0.5f);  // K12
    neighbours.fake(game::fn::fast_sinf, [this](uint8_t*, recomp_context* c) {
        c->f0.fl = neighbours.last(game::fn::fast_sinf).f32("angle") == 8.0f ? 0.5f : 0.25f;
    });
    neighbours.fake(game::fn::fast_cosf, [this](uint8_t*, recomp_context* c) {
        c->f0.fl = neighbours.last(game::fn::fast_cosf).f32("angle") == 8.0f ? 0.75f : -0.625f;
    });
    write_u32(game::scene_fx_data::frame_ticks, 2);
    const vaddr f = flyer();
    write_u8(f + af::mode, 1);
    write_f32(f + af::pos[0], 40.0f);
    write_f32(f + af::pos[2], -60.0f);
    write_f32(f + af::pitch, 16.0f);
    write_f32(f + af::heading, 60.0f);
    write_u16(f + af::speed, 10);
    call(game::flyer_update, f);
    // The path is 10 x 2 ticks = 20. With sin p 0.5, cos p 0.75, sin h 0.25 and cos h -0.625 the
    // flyer ends at (43.75, 90, -69.375). All these are exact in binary, so plain equality is
    // enough.
    EXPECT_EQ((std::array{read_f32(f + af::pos[0]), read_f32(f + af::pos[1]), read_f32(f + af::pos[2])}),
              (std::array{40.0f + 0.75f * 0.25f * 20, 100.0f - 0.5f * 20, -60.0f + 0.75f * -0.625f * 20}));
    const auto sines = neighbours.calls_to(game::fn::fast_sinf);
    ASSERT_EQ(sines.size(), 2u);
    EXPECT_EQ((std::array{sines[0].f32("angle"), sines[1].f32("angle")}), (std::array{8.0f, 30.0f})) << "pitch and heading by K12";
}

TEST_F(AmbientFlyers, AWanderThatRunsOutTurnsTowardsARandomHeading) {
    const vaddr f = flyer();
    write_u16(f + af::mode_timer, 1);
    // The timer reaches 0 in this update, and only then is a word drawn: 365 % 360 = 5.
    random->script_u32({365});
    call(game::flyer_update, f);
    EXPECT_EQ(read_u8(f + af::mode), 3);
    EXPECT_EQ(read_f32(f + af::target_heading), 5.0f);
    EXPECT_EQ(read_u16(f + af::mode_timer), 30) << "the wander time";
}

TEST_F(AmbientFlyers, LevellingOutCountsDownAndEveryReversalRestartsIt) {
    // The level-out timer running: the pitch eases towards level.
    for (const float pitch : {3.0f, -3.0f, 0.0f}) {
        SCOPED_TRACE(pitch);
        const vaddr f = flyer(af::bob);
        write_u16(f + af::level_timer, 5);
        write_f32(f + af::pitch, pitch);
        write_f32(f + af::pitch_rate, 0.5f);
        call(game::flyer_update, f);
        EXPECT_EQ(read_u16(f + af::level_timer), 4);
        EXPECT_EQ(read_f32(f + af::pitch_rate), pitch > 0 ? -1.0f : pitch < 0 ? 1.0f : 0.5f);
    }
    // Idle: passing the target height reverses the climb and sets 120.
    struct Case {
        float rate, target;
        bool reverses;
    };
    // The flyer is at 100. Sinking with the target above at 150, or climbing with it below at 50,
    // means the target has been passed: the rate changes sign and the timer restarts at 120. The
    // other two cases are still on their way and stay idle at -1.
    for (const Case c : {Case{1.0f, 150.0f, true}, Case{-1.0f, 50.0f, true}, Case{1.0f, 50.0f, false}, Case{-1.0f, 150.0f, false}}) {
        SCOPED_TRACE(c.target);
        const vaddr f = flyer(af::bob);
        write_u16(f + af::level_timer, static_cast<uint16_t>(-1));
        write_f32(f + af::pitch_rate, c.rate);
        write_f32(f + af::target_height, c.target);
        call(game::flyer_update, f);
        EXPECT_EQ(read_f32(f + af::pitch_rate), c.reverses ? -c.rate : c.rate);
        EXPECT_EQ(static_cast<int16_t>(read_u16(f + af::level_timer)), c.reverses ? 120 : -1);
    }
}

TEST_F(AmbientFlyers, SlotsEightAndNineGatherIntoTheScriptedOrbitAndEndWithIt) {
    // These replace the fixture's values for K5 and K12 as well. The first two are the point the
    // radius is measured from, so (130, 240) is 30 and 40 away and starts at radius 50.
    const float k[12] = {100, 200, 90, 0.5f, 0.25f, 2, 0.25f, 10, 1000, 2000, -500, 3.14159265f / 180.0f};
    for (uint32_t n = 0; n < 12; n++) write_f32(orbit_constants + 4 * n, k[n]);
    neighbours.fake(game::fn::atan2f_positive, [](uint8_t*, recomp_context* c) { c->f0.fl = 10.0f; });
    neighbours.fake(game::fn::fast_cosf, [](uint8_t*, recomp_context* c) { c->f0.fl = 0.5f; });
    neighbours.fake(game::fn::fast_sinf, [](uint8_t*, recomp_context* c) { c->f0.fl = -0.25f; });
    write_u32(game::current_room, 6);
    write_u8(game::scene_fx_data::cutscene_flag, 1);
    write_u8(room_sequence_step, 15);
    const auto gathering = [&](uint32_t slot) {
        const vaddr f = flyer(af::tether | af::group_fade | af::bob);
        write_u8(f + af::slot, static_cast<uint8_t>(slot));
        write_f32(f + af::pos[0], 130.0f);
        write_f32(f + af::pos[2], 240.0f);
        write_u16(f + af::level_timer, 50);
        write_u8(f + af::mode, 1);  // no wandering to ease the orbit's speed
        return f;
    };
    // Before the sequence's 60th tick the group fade is dropped, nothing else.
    write_u32(room_sequence_time, 59);
    // Slot 9 on the last tick before the gathering. Dropping the group fade early keeps a group
    // that goes out of use from ending the flyer before it can join the orbit.
    const vaddr early = gathering(9);
    call(game::flyer_update, early);
    EXPECT_EQ(read_u16(early + af::flags), af::tether | af::bob);
    // Slots other than 8 and 9 take no part.
    write_u32(room_sequence_time, 60);
    const vaddr other = gathering(3);
    call(game::flyer_update, other);
    EXPECT_EQ(read_u16(other + af::flags), af::tether | af::group_fade | af::bob);

    const vaddr f = gathering(8);
    call(game::flyer_update, f);
    // All earlier flags are replaced, so neither the tether nor the bobbing steers the flyer any
    // more.
    EXPECT_EQ(read_u16(f + af::flags), af::orbit);
    const auto angle = neighbours.last(game::fn::atan2f_positive);
    // Passing dx as y and dz as x measures the angle from the z axis, the same way headings are
    // measured in free flight.
    EXPECT_EQ(angle.f32("y"), 30.0f) << "dx first";
    EXPECT_EQ(angle.f32("x"), 40.0f);
    // Angle 90 - 10 and speed 0.5, then the first step: radius 50 held at 60.
    EXPECT_EQ(read_f32(f + af::pitch_rate), 80.5f);
    EXPECT_EQ(read_f32(f + af::turn_rate), 0.75f);
    EXPECT_EQ(read_f32(f + af::roll_rate), 60.0f);
    // Places on the orbit are taken around (1000, 2000), not around the gathering point: 1000 +
    // 0.5 x 60 = 1030 and 2000 - 0.25 x 60 = 1985.
    EXPECT_EQ(read_f32(f + af::pos[0]), 1030.0f);
    EXPECT_EQ(read_f32(f + af::pos[2]), 1985.0f);
    EXPECT_EQ(read_f32(f + af::pos[1]), 75.0f);
    EXPECT_FALSE(destroyed(f));

    // The orbit ends with the sequence or below its lowest height.
    struct End {
        uint8_t cutscene, step;
        float y;
        bool ends;
    };
    // The height of -476 is still above the limit of -500, but a step like the first, which took
    // 25, brings it to -501. Ending the cutscene or changing the sequence step ends the flyer at
    // any height.
    for (const End e : {End{1, 15, 0.0f, false}, End{1, 15, -476.0f, true}, End{0, 15, 0.0f, true}, End{1, 14, 0.0f, true}}) {
        SCOPED_TRACE(e.y + e.step + e.cutscene);
        // The sequence is put back for each case, because the new flyer must first enter the orbit
        // in a normal update. Only after that is the ending condition set.
        write_u8(game::scene_fx_data::cutscene_flag, 1);
        write_u8(room_sequence_step, 15);
        const vaddr g = gathering(8);
        call(game::flyer_update, g);
        write_u8(game::scene_fx_data::cutscene_flag, e.cutscene);
        write_u8(room_sequence_step, e.step);
        write_f32(g + af::pos[1], e.y);
        call(game::flyer_update, g);
        EXPECT_EQ(destroyed(g), e.ends);
    }
}

TEST_F(AmbientFlyers, AFlyersSoundFollowsItUntilItsHandleLapses) {
    const vaddr f = flyer();
    write_u16(f + af::sound, 0x0305);
    // Fractions on both sides of zero: the sound gets whole coordinates cut towards zero, 10 and
    // -20, and rounding down would give -21.
    write_f32(f + af::pos[0], 10.7f);
    write_f32(f + af::pos[2], -20.2f);
    write_u16(f + af::speed, 0);
    call(game::flyer_update, f);
    ASSERT_EQ(neighbours.count(game::fn::sound_update_position), 1u);
    EXPECT_EQ(neighbours.last(game::fn::sound_update_position).words({"handle", "volume", "x", "y", "z", "near", "far"}),
              (std::vector<uint32_t>{0x0305, 0x7D00, 10, 100, static_cast<uint32_t>(-20), 1000, 4000}));
    // Once the handle is reported invalid the flyer must drop it. If it kept the number, a later
    // sound given the same handle would be moved around by this flyer.
    neighbours.fake(game::fn::sound_handle_valid, 0u);
    call(game::flyer_update, f);
    EXPECT_EQ(read_u16(f + af::sound), 0);
    EXPECT_EQ(neighbours.count(game::fn::sound_update_position), 1u) << "a lapsed sound is not followed";
}

TEST_F(AmbientFlyers, AClass19FlyerCallsWhenItsGroupsTimerIsOut) {
    // Built by hand because flyer() makes class 20, which does not call.
    const vaddr f = make(19);
    for (uint32_t i = af::matrices; i < af::size; i += 4) write_u32(f + i, 0);
    write_u8(f + af::slot, 3);
    write_u8(f + af::mode, 2);
    write_u8(f + af::group, 2);
    write_u16(f + af::mode_timer, 100);
    write_f32(f + af::pos[0], -30.0f);
    write_f32(f + af::pos[2], 45.0f);
    // The flyer's own group 2 is out while group 0 still has 9 ticks. An update that looked at the
    // first timer would stay silent.
    write_u8(ambient_set_timers + 2, 0);
    write_u8(ambient_set_timers + 0, 9);
    // The first word gives the pitch through its low byte, 0x55 of 0x155; the second sets the
    // group's timer anew, here to 37.
    random->script_u32({0x155, 0x47});
    call(game::flyer_update, f);
    ASSERT_EQ(neighbours.count(game::fn::sound_play_3d), 1u);
    // From where the flyer has moved to this frame.
    EXPECT_EQ(neighbours.last(game::fn::sound_play_3d).words({"id", "volume", "pitch", "x", "z", "near", "far"}),
              (std::vector<uint32_t>{16, 0x7FFF, 0x55, static_cast<uint32_t>(static_cast<int32_t>(read_f32(f + af::pos[0]))),
                                     static_cast<uint32_t>(static_cast<int32_t>(read_f32(f + af::pos[2]))), 500, 4000}));
    // Guards the test itself: if x and z were equal, the check above could not tell them apart.
    EXPECT_NE(read_f32(f + af::pos[0]), read_f32(f + af::pos[2]));
    EXPECT_EQ(read_u8(ambient_set_timers + 2), 37);
    // A running timer keeps it quiet.
    call(game::flyer_update, f);
    EXPECT_EQ(neighbours.count(game::fn::sound_play_3d), 1u);
}

TEST_F(AmbientFlyers, TheWakeEndsAFlyerWithoutItsSlotOrFallenBelowTheGround) {
    const vaddr gone = flyer();
    write_u8(gone + af::mode, 2);
    write_u32(ambient_asset_slot_dls + 4 * 3, 0);
    call(game::flyer_update_wake, gone);
    EXPECT_TRUE(destroyed(gone));
    EXPECT_EQ(read_u8(ambient_asset_slot_state + 3), 0) << "before anything else";
    // Refilled so that the empty slot does not end the flyers of the next cases. The shared update
    // is then replaced by a fake, so an ending seen below can come only from the wake's own ground
    // check.
    write_u32(ambient_asset_slot_dls + 4 * 3, 1);
    neighbours.fake(game::fn::flyer_update);
    // The flyer is at 100. Ground at 101 lies above it and ends it without a further update,
    // ground at 99 lets the shared update run once.
    for (const float ground : {101.0f, 99.0f}) {
        const vaddr f = flyer();
        write_u8(f + af::mode, 4);
        write_f32(f + af::ground, ground);
        neighbours.clear_calls();
        call(game::flyer_update_wake, f);
        EXPECT_EQ(destroyed(f), ground > 100.0f) << ground;
        EXPECT_EQ(neighbours.count(game::fn::flyer_update), ground > 100.0f ? 0u : 1u);
    }
}

TEST_F(AmbientFlyers, AGroundFlyerClimbsTo300ThenCruisesAroundItsHeight) {
    // With the shared update faked, the changes seen here are those of the ground flyer's own
    // step, and the order of the two cannot hide them.
    neighbours.fake(game::fn::flyer_update);
    const vaddr f = flyer(af::keep_pose);
    write_u8(f + af::mode, 1);
    write_f32(f + af::ground, 20.0f);
    write_f32(f + af::pos[1], 319.0f);
    call(game::ground_flyer_update, f);
    EXPECT_EQ(read_u8(f + af::mode), 1) << "below ground + 300";
    // Exactly ground 20 + 300. Reaching the height is enough, it need not be exceeded.
    write_f32(f + af::pos[1], 320.0f);
    random->script_u32({0x1A5});
    call(game::ground_flyer_update, f);
    EXPECT_EQ(read_u8(f + af::mode), 2);
    EXPECT_EQ(read_u16(f + af::flags), af::tether);
    // The cruising height is the 320 reached plus 37 from the scripted word.
    EXPECT_EQ(read_f32(f + af::target_height), 357.0f);
    struct Case {
        float y, pitch, rate_after;
    };
    // Below the target with the nose down, the rate becomes -1.5 to climb; above it with the nose
    // up, it becomes 1.5 to sink. In the last case the flyer is above but already sinking, so the
    // rate of 0.25 is left as it was.
    for (const Case c : {Case{300.0f, 5.0f, -1.5f}, Case{400.0f, -5.0f, 1.5f}, Case{400.0f, 5.0f, 0.25f}}) {
        SCOPED_TRACE(c.y + c.pitch);
        const vaddr g = flyer();
        write_u8(g + af::mode, 2);
        write_f32(g + af::target_height, 357.0f);
        write_f32(g + af::pos[1], c.y);
        write_f32(g + af::pitch, c.pitch);
        write_f32(g + af::pitch_rate, 0.25f);
        call(game::ground_flyer_update, g);
        EXPECT_EQ(read_f32(g + af::pitch_rate), c.rate_after);
        EXPECT_EQ(neighbours.last(game::fn::flyer_update).address("flyer"), g);
    }
}

TEST_F(AmbientFlyers, ARestingGroundFlyerDrawsSlotTensPoseAAndModel) {
    const vaddr rest = effect_asset_slots + eas::size * perch_slot;
    write_u32(rest + eas::pose_a, 0x80370000);
    write_u32(rest + eas::model, 0x80371000);
    // An odd frame uses the second of the record's two matrices, 64 bytes after the first. Writing
    // to the other one leaves the matrix of the previous frame untouched while it may still be
    // drawn.
    write_u8(game::frame_parity, 1);
    const vaddr f = flyer();
    write_u8(f + af::mode, 0);
    write_f32(f + af::pos[0], 12.0f);
    write_f32(f + af::pos[2], -34.0f);
    // Out of view 2: the list as it was.
    outside = {1};
    write_u32(list, 0xDEADBEEF);
    EXPECT_EQ(static_cast<vaddr>(call(game::ground_flyer_draw, list, f, 2u)), list);
    EXPECT_EQ(read_u32(list), 0xDEADBEEFu);
    const auto test = neighbours.last(game::fn::func_1510AEE0);
    EXPECT_EQ(test.address("matrix"), game::view_matrices + 64 * 2);
    EXPECT_EQ(test.f32("far_distance"), 4000.0f);
    EXPECT_EQ((std::array{test.f32("x"), test.f32("y"), test.f32("z")}), (std::array{12.0f, 100.0f, -34.0f}));

    const vaddr end = static_cast<vaddr>(call(game::ground_flyer_draw, list, f, 2u));
    // Three commands against the five of a flying one: the resting flyer sets no sync and no
    // colour.
    ASSERT_EQ(end, list + 8 * 3);
    const vaddr matrix = f + 0x10 + 64;  // this frame's
    const uint32_t words[3][2] = {{0xDA380003, matrix}, {0xDB060004, 0x80370000}, {0xDE000000, 0x80371000}};
    for (uint32_t i = 0; i < 3; i++) {
        EXPECT_EQ(read_u32(list + 8 * i), words[i][0]);
        EXPECT_EQ(read_u32(list + 8 * i + 4), words[i][1]);
    }
    EXPECT_EQ(static_cast<int16_t>(read_u16(matrix + 2 * 12)), 12);
    EXPECT_EQ(static_cast<int16_t>(read_u16(matrix + 2 * 14)), -34);
    // Flying, it draws as any flyer.
    neighbours.fake(game::fn::flyer_draw, 0x80390000u);
    write_u8(f + af::mode, 2);
    EXPECT_EQ(static_cast<vaddr>(call(game::ground_flyer_draw, list, f, 2u)), 0x80390000u);
    EXPECT_EQ(neighbours.last(game::fn::flyer_draw).words({"list", "flyer", "not_read_a"}), (std::vector<uint32_t>{list, f, 2}));
}

// The sine is faked as x|x| / 1024, a curve: the phase factor taken outside
// the sine would give other swings.
TEST_F(AmbientFlyers, TheSwayLeansBothPosesOfItsSlot) {
    neighbours.fake(game::fn::sinf, [this](uint8_t*, recomp_context* c) {
        const float x = neighbours.last(game::fn::sinf).f32("x");
        c->f0.fl = x * std::fabs(x) / 1024.0f;
    });
    write_f32(sway_phase_scale, 2.0f);
    // With vertices 2 and 3 swinging and 6 and 8 leaning by an offset, these seven complete the
    // eleven that move. Vertex 11 is left as the one that must stay.
    const uint8_t leaning[7] = {0, 1, 4, 5, 7, 9, 10};
    for (uint32_t i = 0; i < 7; i++) write_u8(sway_vertices + i, leaning[i]);
    const vaddr p = ambient_slot_anim_params + fp::size * 8;
    write_f32(p + fp::amplitude, 100.0f);
    // Doubled by the scale, the phases are 30 and -31 for the faked sine. The swings use the phase
    // as it stands before its step is added; the stepped phase of 5 would give 9 instead of 87.
    write_f32(p + fp::sway_phase_b, 15.0f);
    write_f32(p + fp::sway_step_b, 350.0f);
    write_f32(p + fp::sway_phase_a, -15.5f);
    write_f32(p + fp::sway_step_a, 5.0f);
    // Twelve vertices per pose, each pose with its own pattern, so a write to the wrong pose would
    // be noticed.
    for (uint32_t i = 0; i < 12 * 4; i++) {
        write_u32(pose_a + 4 * i, 0x11110000 + i);
        write_u32(pose_b + 4 * i, 0x22220000 + i);
    }
    call(game::effect_vertex_sway, 8u);
    // Pose B swings 87 (900 / 1024 x 100), pose A -93 (-961 / 1024 x 100):
    // the lean is minus half, rounded down, so -43 and 47.
    struct Pose {
        vaddr vertices;
        int16_t swing, lean;
        uint32_t untouched;
    };
    // The swing is cut towards zero, 87.9 to 87 and -93.8 to -93. The half is rounded down first
    // and negated after: -93 gives -47 and so 47, while negating first would give 46.
    for (const Pose pose : {Pose{pose_b, 87, -43, 0x22220000}, Pose{pose_a, -93, 47, 0x11110000}}) {
        SCOPED_TRACE(pose.swing);
        const auto x = [&](uint32_t v) { return static_cast<int16_t>(read_u16(pose.vertices + 16 * v)); };
        EXPECT_EQ(x(2), pose.swing);
        EXPECT_EQ(x(3), pose.swing);
        for (const uint8_t v : leaning) EXPECT_EQ(x(v), pose.lean) << int{v};
        // These two keep a fixed distance of 18 on either side of the lean, so in pose B they are
        // at -25 and -61 and in pose A at 65 and 29.
        EXPECT_EQ(x(6), pose.lean + 18);
        EXPECT_EQ(x(8), pose.lean - 18);
        EXPECT_EQ(read_u32(pose.vertices + 16 * 11), pose.untouched + 4 * 11) << "no other vertex";
        EXPECT_EQ(read_u16(pose.vertices + 16 * 2 + 2), (pose.untouched + 4 * 2) & 0xFFFF) << "x alone";
    }
    EXPECT_EQ(read_f32(p + fp::sway_phase_b), 5.0f) << "365 drops by 360 once";
    // A negative phase is not lifted into the range from 0 to 360: -15.5 + 5 stays -10.5.
    EXPECT_EQ(read_f32(p + fp::sway_phase_a), -10.5f);
}

} // namespace ambient_flyers_test
