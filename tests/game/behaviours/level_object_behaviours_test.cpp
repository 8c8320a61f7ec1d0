// Block 1's contact, lift and sinking-pair routines and the level-object
// motion, impact, sway, type-123, node and watch routines of blocks 3 and 4.
#include <gtest/gtest.h>

#include <cmath>
#include <deque>
#include <numbers>
#include <utility>

#include "game/hud/trig.h"
#include "game/gfx/matrix.h"
#include "game/kernel/segment_library.h"
#include "game/audio/listeners.h"
#include "game/audio/sound_channels.h"
#include "game/gfx/leaf_maths.h"
#include "game/behaviours/block1/level_objects.h"
#include "game/behaviours/block3/room_scenery.h"
#include "game/behaviours/block4/level_entity_handlers.h"
#include "game/behaviours/common/angles.h"
#include "game/behaviours/common/entities.h"
#include "game/behaviours/common/handler_objects.h"
#include "game/characters/attacks.h"
#include "game/characters/character_life.h"
#include "game/characters/character_services.h"
#include "game/characters/placements.h"
#include "game/debris_effects/ambient_effects.h"
#include "game/debris_effects/rumble.h"
#include "game/effects/sprite_effects.h"
#include "game/emitters/level_effects.h"
#include "game/fire_effects/wall_beams.h"
#include "game/framework/weather.h"
#include "game/gfx/asset_loader.h"
#include "game/gfx/dbobj.h"
#include "game/lights/lights.h"
#include "game/lights/view_shake.h"
#include "game/modes/object_lists.h"
#include "game/scripting/entity_volumes.h"
#include "game/scripting/level_object_commands.h"
#include "game/setpieces/boards.h"
#include "game/setpieces/hatches.h"
#include "game/setpieces/tex_scroll.h"
#include "level_object_fixture.h"
#include "game/hud/angles.h"
#include "game/effects/halos.h"
#include "support/library_copies.h"
#include "support/random_draws.h"

namespace level_object_test {

namespace fn = game::fn;

namespace {

// Base of the test classes here. It silences the neighbour routines that many of the updates call,
// so a test can run an update without that code and still count the calls. A test that needs a
// certain answer fakes the routine again in its own body, and the later fake takes over.
class LevelObjectBehaviours : public LevelObjectFixture {
protected:
    void SetUp() override {
        LevelObjectFixture::SetUp();
        neighbours.fake_all(fn::char_hit_from_object, fn::func_15179008, fn::object_sound_update,
                            fn::dbobj_sounds_retune, fn::scenery_streak_burst, fn::palette_particle_ring,
                            fn::dbobj_group_clear, fn::func_15164F0C, fn::rumble_start);
    }
};

// ---- contact hits -------------------------------------------------------

TEST_F(LevelObjectBehaviours, ContactHitsThePlayerOnceFromTheFirstObject) {
    // The pair is found by id, not by index: 0xDF sits at object 2 and 0xDE at object 3. Their
    // contact words are the mask words at +8 and +12, four bytes per object.
    object_with_id(2, 0xDF);
    object_with_id(3, 0xDE);
    struct Row {
        const char* what;
        bool busy;
        // One bit per character: 1 is the player's contact, 2 another character's. The two
        // expected yaws, 0x6E00 and 0xEE00, lie 0x8000 apart, which is half a turn, so the
        // direction tells which object of the pair dealt the hit.
        uint32_t first_bits, second_bits;
        std::vector<uint32_t> directions;
    } rows[] = {
        {"both touched: one hit from the first", false, 1, 1, {0x6E00}},
        {"the second alone", false, 0, 1, {0xEE00}},
        {"another character's contact", false, 2, 2, {}},
        {"a busy player is never hit", true, 1, 1, {}},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.what);
        neighbours.clear_calls();
        // The value 0xFE in this byte of the player stands for the busy state. It is written in
        // every row, since the player record is shared by all of them.
        write_u8(player + 0x104, r.busy ? 0xFE : 0);
        write_u32(test::DbObjects::masks + 8, r.first_bits);
        write_u32(test::DbObjects::masks + 12, r.second_bits);
        write_u32(current_room, 5);
        call(game::room_dbobj_contact_routine, 0);
        // Collecting the yaws checks three things at once: how many hits were dealt, which object
        // dealt them and in which order. An empty list means no hit at all.
        std::vector<uint32_t> directions;
        for (const auto& a : args_of(fn::char_hit_from_object)) {
            EXPECT_EQ(a[0], player);
            EXPECT_EQ(a[1], 0x3Fu);
            EXPECT_EQ(a[3], 0xFFFFFFFFu);
            directions.push_back(a[2]);
        }
        EXPECT_EQ(directions, r.directions);
    }
}

TEST_F(LevelObjectBehaviours, RoomSixStepsTheWeatherBeforeItsOwnPair) {
    object_with_id(2, 0xE2);
    objects->touch(2, 0);
    write_u32(current_room, 6);
    call(game::room_dbobj_contact_routine, 0);
    // The total is checked first, so the two indexed looks that follow are in range and no third
    // call can slip in unnoticed.
    ASSERT_EQ(neighbours.calls().size(), 2u);
    EXPECT_EQ(neighbours.calls()[0].vram, fn::func_15179008.address);
    EXPECT_EQ(neighbours.calls_to(fn::func_15179008)[0].u32("slot"), 0u);
    EXPECT_EQ(neighbours.calls()[1].vram, fn::char_hit_from_object.address);
    // The first of the pair hits the player from 0x6E00, by no one.
    EXPECT_EQ(neighbours.calls_to(fn::char_hit_from_object)[0].words({"target", "flags", "yaw", "owner"}),
              (std::vector<uint32_t>{player, 0x3F, 0x6E00, 0xFFFFFFFF}));
    neighbours.clear_calls();
    // The object is still touched; only the room number differs. Both the weather step and the hit
    // have to disappear with it.
    write_u32(current_room, 7);
    call(game::room_dbobj_contact_routine, 0);
    EXPECT_EQ(neighbours.count(fn::func_15179008), 0u);
    EXPECT_EQ(neighbours.count(fn::char_hit_from_object), 0u) << "0xE2 belongs to room 6's pair only";
}

TEST_F(LevelObjectBehaviours, FollowBlockOfAMissingObjectOnlyClearsItsPointer) {
    const vaddr block = 0x80560000;
    // A pattern in all six words shows which of them a call writes. For a missing object the
    // pointer word at +8 becomes 0 and its neighbours keep the pattern, so a caller has to test
    // the pointer or the result before using the rest of the block.
    for (uint32_t i = 0; i < 24; i += 4) write_u32(block + i, 0xAAAAAAAA);
    EXPECT_EQ(call(game::dbobj_follow_block_fill, 77, block), 0u);
    EXPECT_EQ(read_u32(block + 8), 0u);
    EXPECT_EQ(read_u32(block), 0xAAAAAAAAu);
    EXPECT_EQ(read_u32(block + 0x14), 0xAAAAAAAAu);
    object_with_id(4, 77).position(-5, 20, 300);
    // With the object present the same block is filled completely: two fixed floats at +0 and +4,
    // the object's address at +8, and its integer position converted to floats from +0x0C on.
    EXPECT_EQ(call(game::dbobj_follow_block_fill, 77, block), 1u);
    EXPECT_EQ(read_u32(block + 8), object(4).at);
    EXPECT_EQ(read_f32(block), -150.0f);
    EXPECT_EQ(read_f32(block + 4), 4.5f);
    EXPECT_EQ(read_f32(block + 0x0C), -5.0f);
    EXPECT_EQ(read_f32(block + 0x10), 20.0f);
    EXPECT_EQ(read_f32(block + 0x14), 300.0f);
}

TEST_F(LevelObjectBehaviours, SpanSpawnSearchesFromTheTopOfTheEntity) {
    neighbours.fake(fn::view_relative_handler_spawn);
    const vaddr e = level_entities + 52 * 3;
    // The halfword at +2 is the entity's base and the one at +8 its height. The base is signed:
    // -40 + 100 gives the top, 60, which is passed ahead of the base. Read as unsigned, -40 would
    // turn into 65496.
    write_u16(e + 2, static_cast<uint16_t>(-40));
    write_u16(e + 8, 100);
    call(game::view_relative_handler_spawn_span, player, e);
    ASSERT_EQ(neighbours.count(fn::view_relative_handler_spawn), 1u);
    EXPECT_EQ(args_of(fn::view_relative_handler_spawn, 3)[0],
              (std::vector<uint32_t>{player, bits(60.0f), bits(-40.0f)}));
}

// ---- the lift -----------------------------------------------------------

class Lift : public LevelObjectBehaviours {
protected:
    // The floats are the lift's tuning data and must be in memory before the first frame. The
    // resting test works with 0.1 as the phase step, 1000 as the divisor of the height, and 0.2 as
    // the share of each angle that a moving lift sheds per frame.
    void SetUp() override {
        LevelObjectBehaviours::SetUp();
        const float data[] = {0.1f, 1000.0f, 0.2f, 0.1f, 0.5f};
        for (uint32_t i = 0; i < 5; i++) write_f32(game::level_object_data::lift_floats + 4 * i, data[i]);
        // Two vertices of object 0. They differ in every axis, so a mixed-up axis or vertex index
        // shows in the rebuilt buffer.
        vertices_of(0, {{0, 10, 0}, {5, -3, 7}});
    }
    test::DbObject lift() { return object(0); }
    void frame() { call(game::dbobj_lift_update, lift().at); }
    // The second argument of each sound update, read as signed, so that the stop value 0xFFFFFFFF
    // appears as -1 in the expectations.
    std::vector<int32_t> sound_ids() {
        std::vector<int32_t> out;
        for (const auto& a : args_of(fn::object_sound_update)) out.push_back(static_cast<int32_t>(a[1]));
        return out;
    }
};

TEST_F(Lift, RisingGainsHalfAFrameUpToSixAndRebuildsItsVertices) {
    // The word at +0x3C is the height the lift heads for, +0x7C its present height and +0x84 its
    // speed. A target of 1000 is far enough away that the lift is still moving after all the
    // frames of this test.
    lift().u32(0x3C, 1000);
    float h = 0.0f;
    for (int f = 0; f < 16; f++) {
        frame();
        // The speeds run 0.5, 1.0, 1.5 and so on, reaching 6 on the twelfth frame. After 16 frames
        // the height is 39 + 4 x 6 = 63. Halves are exact in a float, so the comparisons need no
        // tolerance.
        const float v = std::min(0.5f * static_cast<float>(f + 1), 6.0f);
        h += v;
        ASSERT_EQ(lift().f32(0x84), v) << f;
        ASSERT_EQ(lift().f32(0x7C), h) << f;
        EXPECT_EQ(lift().state(), 2u);
        EXPECT_EQ(object(1).u32(0x3C), 32000u) << "the following record's target while moving";
    }
    // The rebuilt y is the vertex's own 10 plus the height 63, so 73. The x and z of the second
    // vertex come through unchanged, because the lift moves along y alone.
    EXPECT_EQ(buffer_coordinate(0, 0, 0, 1), static_cast<int16_t>(std::trunc(10.0f + h)));
    EXPECT_EQ(buffer_coordinate(0, 0, 1, 0), 5);
    EXPECT_EQ(buffer_coordinate(0, 0, 1, 2), 7);
    // The vertices are double-buffered by frame parity. With parity 1 the next frame writes the
    // second buffer, one more step of 6 higher, at 79.
    write_u8(frame_parity, 1);
    frame();
    EXPECT_EQ(buffer_coordinate(0, 1, 0, 1), static_cast<int16_t>(std::trunc(10.0f + h + 6.0f))) << "the other buffer";
    EXPECT_EQ(args_of(fn::dbobj_sounds_retune, 3).back(), (std::vector<uint32_t>{lift().at, 16000, 3000}));
}

// The lift raises the piece in its own frame before the piece's scale and
// place: with scale (1, 2, 3) the height is doubled with the vertex.
TEST_F(Lift, TheHeightIsAddedBeforeThePiecesScaleAndPlace) {
    namespace db = game::dbobj;
    // The speed starts at 0, so one frame adds 0.5 to the height of 40 and the sums below work
    // with 40.5.
    lift().u32(0x3C, 1000).f32(0x7C, 40.0f).position(100, 200, 300);
    lift().f32(db::scale, 1.0f).f32(db::scale + 4, 2.0f).f32(db::scale + 8, 3.0f);
    frame();
    ASSERT_EQ(lift().f32(0x7C), 40.5f);
    // Reads a vertex as a whole, so that a wrong order of scale and translation shows in every
    // axis. Adding the height after the scale would put vertex 0 at 10 x 2 + 40.5 + 200, about
    // 260, instead of 301.
    const auto vertex = [&](uint32_t n) {
        return std::vector<int16_t>{buffer_coordinate(0, 0, n, 0), buffer_coordinate(0, 0, n, 1), buffer_coordinate(0, 0, n, 2)};
    };
    EXPECT_EQ(vertex(0), (std::vector<int16_t>{100, 301, 300})) << "y (10 + 40.5) x 2 + 200";
    EXPECT_EQ(vertex(1), (std::vector<int16_t>{105, 275, 321})) << "y (-3 + 40.5) x 2 + 200, z 7 x 3 + 300";
}

TEST_F(Lift, FallingTiltsFixedOnceFasterThanTwentyFiveAndArrives) {
    // Below the present height, so the lift falls. The target is stored as a word and has to be
    // taken as signed.
    lift().u32(0x3C, static_cast<uint32_t>(-300));
    for (int f = 1; f <= 6; f++) {
        frame();
        // Falling gains 5 a frame, ten times the rise. The following record's tilt is a tenth of
        // the speed: at frame 5 the speed is -25 and the tilt -2.5, and at frame 6 the speed of
        // -30 is past the limit and the tilt becomes the fixed -10.
        const float v = -5.0f * static_cast<float>(f);
        EXPECT_EQ(lift().f32(0x84), v);
        EXPECT_FLOAT_EQ(object(1).f32(0x84), v < -25.0f ? -10.0f : v * 0.1f) << f;
    }
    // The bound keeps the loop finite if the lift never arrives; the state check after it would
    // then fail. On arrival the height equals the target exactly, however large the last step was.
    for (int f = 0; f < 20 && lift().state() != 3; f++) frame();
    EXPECT_EQ(lift().state(), 3u);
    EXPECT_EQ(lift().f32(0x7C), -300.0f);
    EXPECT_EQ(object(1).u32(0x3C), 128u) << "arrived downwards";
    EXPECT_EQ(object(1).f32(0x84), 0.0f);
}

// At rest the lift bobs: its phase grows by the first datum and each angle
// moves a tenth of the way to a goal sized by its height; once it moves
// again the angles settle towards 0 by the faster blend.
TEST_F(Lift, RestingLiftBobsAndAMovingOneSettles) {
    // Target and height are equal, so the lift counts as resting, and the leftover speed of 4 has
    // to be dropped in that same frame.
    lift().u32(0x3C, 500).f32(0x7C, 500.0f).f32(0x84, 4.0f);
    frame();
    EXPECT_EQ(lift().f32(0x84), 0.0f);
    EXPECT_FLOAT_EQ(lift().f32(0x80), 0.1f);
    // The amplitude grows with the height: 500 / 1000 + 1 = 1.5. The phase has already advanced to
    // 0.1 when the angles are computed, and they start from 0, so a tenth of the goal is the whole
    // angle: the first is 3 x 1.5 x sin(0.1) x 0.1, about 0.045.
    const float a = (500.0f / 1000.0f + 1.0f) * 1.0f;
    EXPECT_NEAR(lift().f32(0x00), 3.0f * a * std::sin(0.1f) * 0.1f, 1e-5f);
    EXPECT_NEAR(lift().f32(0x04), 4.0f * a * std::sin(0.1f * 0.5f) * 0.1f, 1e-5f);
    EXPECT_NEAR(lift().f32(0x08), 3.0f * a * std::cos(0.1f) * 0.1f, 1e-5f);
    // Taking six arguments checks the whole call. Its second word, -1, is the stop, and there is
    // exactly one call for the frame.
    ASSERT_EQ(args_of(fn::object_sound_update, 6).size(), 1u);
    EXPECT_EQ(args_of(fn::object_sound_update, 6)[0],
              (std::vector<uint32_t>{lift().at, 0xFFFFFFFF, 32000, 500, 2000, 0})) << "the resting stop";
    // Saved because the next frame changes the angles in place. A new target of 900 makes the lift
    // move, and each angle then keeps 0.8 of its value: the third goes from about 0.448 to about
    // 0.358.
    const float before[3] = {lift().f32(0x00), lift().f32(0x04), lift().f32(0x08)};
    lift().u32(0x3C, 900);
    frame();
    EXPECT_EQ(lift().f32(0x80), 0.0f) << "moving resets the phase";
    for (uint32_t k = 0; k < 3; k++) EXPECT_NEAR(lift().f32(4 * k), before[k] * 0.8f, 1e-6f) << k;
}

TEST_F(Lift, FirstFrameInARoomStandsAtTheTargetSilently) {
    lift().u32(0x3C, 250);
    write_f32(frame_time, 0.0f);  // no rocking: the vertices stay exact
    // With this flag set the lift takes the target of 250 as its height in a single frame, at
    // speed 0, instead of starting to climb towards it. The first vertex then stands at 10 + 250 =
    // 260.
    write_u8(game::level_object_data::room_first_frame, 1);
    frame();
    EXPECT_EQ(lift().f32(0x7C), 250.0f);
    EXPECT_EQ(lift().f32(0x84), 0.0f);
    EXPECT_EQ(sound_ids(), std::vector<int32_t>{-1}) << "only the resting stop";
    EXPECT_EQ(buffer_coordinate(0, 0, 0, 1), 260);
}

TEST_F(Lift, CutscenesOtherThanTheFirstRebuildAtHeightZero) {
    lift().u32(0x3C, 250).f32(0x7C, 120.0f).f32(0x84, 3.0f);
    // During cutscene 2 the vertices are rebuilt as if the height were 0, so y is back at 10,
    // while the speed of 3 is left as it was and no sound is updated. Cutscene 1 is the exception,
    // and there the speed goes on to 3.5.
    write_u8(game::level_object_data::cutscene_flag, 1);
    write_u8(game::level_object_data::cutscene_number, 2);
    frame();
    EXPECT_EQ(buffer_coordinate(0, 0, 0, 1), 10);
    EXPECT_EQ(lift().f32(0x84), 3.0f);
    EXPECT_TRUE(sound_ids().empty());
    write_u8(game::level_object_data::cutscene_number, 1);
    frame();
    EXPECT_EQ(lift().f32(0x84), 3.5f) << "cutscene 1 lets it run";
}

TEST_F(Lift, TurningPieceHeldAt270UntilItsGoFlag) {
    neighbours.fake(fn::setpiece_sound_loop);
    neighbours.fake(fn::sound_stop);
    test::DbObject p = object(2);
    // The piece is held by its angle at +0x84: 260 is left alone however many frames run, and 300
    // is brought back to 270. The sound handle 0x44 is set so that the later stop can be
    // recognised.
    p.f32(0x64, 50.0f).f32(0x84, 260.0f).u16(db::sound, 0x44);
    for (int f = 0; f < 3; f++) call(game::dbobj_turn_once_update, p.at);
    EXPECT_EQ(p.f32(0x84), 260.0f);
    p.f32(0x84, 300.0f);
    call(game::dbobj_turn_once_update, p.at);
    EXPECT_EQ(p.f32(0x84), 270.0f);
    EXPECT_EQ(neighbours.count(fn::setpiece_sound_loop), 4u) << "the loop keeps running";
    // Bit 0x04 lets the piece finish. The two calls that follow end in state 3 with the speed
    // cleared and the sound stopped once, its handle set to 0. From then on a call does nothing,
    // so no stop is repeated with an old handle.
    p.u8(db::collision_flags, 0x04);
    call(game::dbobj_turn_once_update, p.at);
    call(game::dbobj_turn_once_update, p.at);
    EXPECT_EQ(p.state(), 3u);
    EXPECT_EQ(p.f32(0x64), 0.0f);
    EXPECT_EQ(args_of(fn::sound_stop, 1), (std::vector<std::vector<uint32_t>>{{0x44}}));
    EXPECT_EQ(p.s16(db::sound), 0);
    neighbours.clear_calls();
    call(game::dbobj_turn_once_update, p.at);
    EXPECT_TRUE(neighbours.calls().empty()) << "done for good";
}

TEST_F(Lift, SwingSpawnsCharacter20AndRemovesItWhenItsAnimationRunsOut) {
    neighbours.fake_all(fn::level_group_setpiece, fn::room_placement_try_spawn, fn::char_remove);
    neighbours.fake(fn::tex_scroll_add_dbobj, 0x77);
    neighbours.fake(fn::room_placement_index, 1);
    // The record the faked lookup returns, the animation state it points to, and a placement array
    // of 48-byte records. The faked index is 1, so the byte at 48 + 2 belongs to the placement in
    // use.
    const vaddr twenty = test::DbObjects::characters + 812 * 6, anim = 0x80560000, placements = 0x80561000;
    write_u32(twenty + 0x2D0, anim);
    // The animation's length. Time 20 counts as half way through it, and at time 40 it already
    // counts as run out, a little before the full 42.
    write_f32(anim + 0x18, 42.0f);
    write_u32(0x800D20FC, placements);
    // A non-zero byte in the placement, which the routine has to clear when it asks for the spawn.
    write_u8(placements + 48 + 2, 9);
    bool spawned = false;
    // The lookup answers 0 until the spawn fake has run. The first call can therefore give the
    // character its move only by looking it up again after spawning. This fake of the spawn
    // replaces the silent one set above.
    neighbours.fake(fn::char_lookup, [&spawned, twenty](uint8_t*, recomp_context* c) { c->r2 = spawned ? twenty : 0; });
    neighbours.fake(fn::room_placement_try_spawn, [&spawned](uint8_t*, recomp_context*) { spawned = true; });
    write_u32(game::level_object_data::swing_event_word, 0x5EED);
    // Four different values, so a phase that used another phase's datum would fail. The
    // expectations use 2 and 1.5 for phase 2, 4 for phase 1 and 3 for phase 0.
    const float f[4] = {2.0f, 1.5f, 3.0f, 4.0f};
    for (uint32_t i = 0; i < 4; i++) write_f32(game::level_object_data::swing_floats + 4 * i, f[i]);
    test::DbObject piece = object(4);
    piece.state(2);
    write_f32(anim + 8, 20.0f);  // t = 0.5
    call(game::dbobj_swing_char_sync, piece.at);
    EXPECT_EQ(read_u8(placements + 48 + 2), 0u);
    ASSERT_EQ(neighbours.count(game::fn::room_placement_try_spawn), 1u);
    EXPECT_EQ(neighbours.calls_to(game::fn::room_placement_try_spawn)[0].u32("index"), 1u);
    EXPECT_EQ(read_u8(twenty + 0x232), 2u) << "the spawned character gets move 2";
    EXPECT_EQ(object(5).f32(0x08), 0.0f) << "no character yet: progress 0";
    EXPECT_EQ(object(5).u32(0x84), 0x77u) << "the forwarded handle";
    EXPECT_EQ(args_of(fn::tex_scroll_add_dbobj, 7)[0],
              (std::vector<uint32_t>{piece.at, 0x5EED, 1, 0xFFFFFFFF, 0, 0, 0xFFFFFFF8}));
    // The character exists now and the swing follows its animation: half way, phase 2 gives -10 x
    // sin(0.5 x 2 x 1.5), about -9.97. The handle 0x77 is kept in the next object's +0x84, so the
    // scroll is not requested a second time.
    call(game::dbobj_swing_char_sync, piece.at);
    EXPECT_FLOAT_EQ(object(5).f32(0x08), -10.0f * std::sin(0.5f * 2.0f * 1.5f));
    EXPECT_EQ(neighbours.count(fn::tex_scroll_add_dbobj), 1u) << "asked until it gives a handle";
    // Phase 1 switches the character to move 3 and clears its word at +0x218. The swing is 10 x
    // sin(0.5 x 4 - 4), about -9.09, and reaches 0 as the progress reaches 1.
    piece.state(1);
    write_u32(twenty + 0x218, 0x1234);
    call(game::dbobj_swing_char_sync, piece.at);
    EXPECT_EQ(read_u8(twenty + 0x232), 3u);
    EXPECT_EQ(read_u32(twenty + 0x218), 0u);
    EXPECT_FLOAT_EQ(object(5).f32(0x08), 10.0f * std::sin(0.5f * 4.0f - 4.0f));
    // In phase 3 the character stays until its animation has run out. At time 20 it is kept, at
    // time 40 it is removed and the swing goes back to 0.
    piece.state(3);
    call(game::dbobj_swing_char_sync, piece.at);
    EXPECT_EQ(neighbours.count(fn::char_remove), 0u) << "its animation still runs";
    write_f32(anim + 8, 40.0f);
    call(game::dbobj_swing_char_sync, piece.at);
    EXPECT_EQ(args_of(fn::char_remove, 2), (std::vector<std::vector<uint32_t>>{{twenty, 0}}));
    EXPECT_EQ(object(5).f32(0x08), 0.0f);
    // Phase 0 swings back by its own datum and removes the character too.
    neighbours.clear_calls();
    piece.state(0);
    write_f32(anim + 8, 20.0f);
    call(game::dbobj_swing_char_sync, piece.at);
    EXPECT_FLOAT_EQ(object(5).f32(0x08), 10.0f * std::sin(0.5f * 3.0f - 3.0f));
    EXPECT_EQ(neighbours.count(fn::char_remove), 0u);
    write_f32(anim + 8, 40.0f);
    call(game::dbobj_swing_char_sync, piece.at);
    EXPECT_EQ(args_of(fn::char_remove, 2), (std::vector<std::vector<uint32_t>>{{twenty, 0}}));
    neighbours.clear_calls();
    // In cutscene 4 the update must not call any neighbour. The calls were cleared just before, so
    // the list really is that of this one call.
    write_u8(game::level_object_data::cutscene_flag, 1);
    write_u8(game::level_object_data::cutscene_number, 4);
    call(game::dbobj_swing_char_sync, piece.at);
    EXPECT_TRUE(neighbours.calls().empty());
}

// ---- the sinking pair ---------------------------------------------------

class SinkingPair : public LevelObjectBehaviours {
protected:
    // Objects 4 and 5: an index apart from the group kind 2 they clear.
    test::DbObject sinker() { return object(4); }
    // The partner is the record right after the sinker. It carries variant 1 in the word at +0x3C
    // in the tests that set it.
    test::DbObject partner() { return object(5); }
    // One game frame for the pair, the sinker first. The sinker leaves the partner's offset in the
    // partner's record, so the partner follows in the same frame; the other order would lag by
    // one.
    void frame() {
        call(game::dbobj_sinking_pair_update, sinker().at);
        call(game::dbobj_sinking_pair_update, partner().at);
    }
    // The word at +0x7C holds the rest height in its low half and a marker in bit 31, so the
    // height has to be cut out and read as signed.
    int16_t rest_of(const test::DbObject& o) { return static_cast<int16_t>(o.u32(0x7C) & 0xFFFF); }
};

TEST_F(SinkingPair, FirstCallRecordsTheRestHeightWithBit31) {
    // A rest height of 0 is the hard case: without bit 31 a recorded 0 could not be told from a
    // field that was never set.
    sinker().position(0, 0, 0);
    call(game::dbobj_sinking_pair_update, sinker().at);
    EXPECT_EQ(sinker().u32(0x7C), 0x80000000u);
    // The height -20 is 0xFFEC as a halfword. Only the low half takes it, so the word is
    // 0x8000FFEC and the sign does not run into the upper bits.
    partner().position(0, -20, 0).u16(0x3C, 1);
    call(game::dbobj_sinking_pair_update, partner().at);
    EXPECT_EQ(partner().u32(0x7C), 0x8000FFECu);
}

TEST_F(SinkingPair, VariantZeroEndsEachCycle130LowerAndThePartnerMovesAlike) {
    // With the rest height at 500 the low point is 80 below, at 420, and the bottom 130 below
    // that, at 290. The next rest height is 290 + 80 = 370. The partner keeps its distance and
    // goes from 600 to 470.
    sinker().position(0, 500, 0).u16(0x3C, 0);
    partner().position(0, 600, 0).u16(0x3C, 1);
    frame();  // both at rest record their heights
    // State 2 is the descent. It is entered with the timer at 40, past the ticks in which the
    // object shakes while moving.
    sinker().state(2).u32(0x80, 40);
    for (int frames = 0; frames < 100 && sinker().state() == 2; frames++) {
        // Taken before the frame, because the partner starts to move only once the sinker was
        // already below 420 when the frame began.
        const int16_t before = sinker().y();
        frame();
        // Below its low point the partner goes down by the same steps.
        if (before < 420 && sinker().state() == 2) { EXPECT_EQ(partner().y() - 600, sinker().y() - 420) << frames; }
    }
    EXPECT_EQ(sinker().state(), 3u);
    EXPECT_EQ(sinker().y(), 290) << "exactly the bottom";
    EXPECT_EQ(rest_of(sinker()), 370);
    EXPECT_EQ(rest_of(partner()), 470);
    EXPECT_EQ(neighbours.count(fn::scenery_streak_burst), 1u) << "once per descent, when it passes low";
    // State 3 is the stay at the bottom. With no player on it and no flag holding it, one frame
    // turns it into state 1, the way up, without moving it yet.
    frame();
    EXPECT_EQ(sinker().state(), 1u) << "nothing holds it down";
    EXPECT_EQ(sinker().y(), 290);
    // The climb ends at the new rest height of 370, not at the old 500. Each full cycle therefore
    // leaves the pair 130 lower than before.
    for (int f = 0; f < 100 && sinker().state() == 1; f++) frame();
    EXPECT_EQ(sinker().state(), 0u);
    EXPECT_EQ(sinker().y(), 370);
    EXPECT_EQ(partner().y(), 470);
}

TEST_F(SinkingPair, VariantZeroSlowsNearTheBottomAndLandsOnIt) {
    sinker().u16(0x3C, 0).u32(0x7C, 0x80000000u | 500).u32(0x84, 1).state(2);
    partner().u32(0x7C, 0x80000000u | 600).u16(0x3C, 1);
    const struct {
        int16_t y, after;
        uint32_t state;
    } rows[] = {{419, 402, 2}, {300, 297, 2}, {292, 290, 3}, {291, 290, 3}};
    // Each row is one step from a chosen height, with rest height, state and timer set again
    // because the previous call changed them. The bottom is 290: from 419 the step is 17, from 300
    // it is 3, and from 292 or 291 the object lands on 290 without passing it.
    for (const auto& r : rows) {
        sinker().position(0, r.y, 0).state(2).u32(0x80, 40).u32(0x7C, 0x80000000u | 500);
        call(game::dbobj_sinking_pair_update, sinker().at);
        EXPECT_EQ(sinker().y(), r.after) << r.y;
        EXPECT_EQ(sinker().state(), r.state) << r.y;
    }
    sinker().position(0, 419, 0).state(2).u32(0x80, 40).u32(0x7C, 0x80000000u | 500);
    call(game::dbobj_sinking_pair_update, sinker().at);
    // The sinker hands its partner the distance below the low point: 402 - 420 = -18, a negative
    // offset that has to be stored as signed.
    EXPECT_EQ(partner().s32(0x80), 402 - 420);
}

// While its timer is still negative a sinking object only shakes, by an
// eighth a step; for its first 40 ticks it shakes by a twelfth as it moves.
TEST_F(SinkingPair, ASinkingObjectShakesBeforeAndAsItMoves) {
    // The expected angles fit each draw taken modulo 5, less 2: 9 gives 2 and 5 gives -2, which
    // over 8 are 0.25 and -0.25; 13 gives 1 and 1 gives -1, each over 12. A call uses two draws,
    // one for each of the angles 0 and 2.
    std::vector<int32_t> draws = {9, 5, 13, 1};
    neighbours.fake(fn::util_random, [&](uint8_t*, recomp_context* c) {
        c->r2 = draws.front();
        draws.erase(draws.begin());
    });
    sinker().u16(0x3C, 0).u32(0x7C, 0x80000000u | 500).position(0, 500, 0).state(2).u32(0x80, static_cast<uint32_t>(-10));
    call(game::dbobj_sinking_pair_update, sinker().at);
    EXPECT_EQ((std::vector<float>{sinker().angle(0), sinker().angle(2)}), (std::vector<float>{0.25f, -0.25f}));
    EXPECT_EQ(sinker().y(), 500) << "no motion yet";
    EXPECT_EQ(sinker().state(), 2u);
    // With the timer at 5 the object is within its first 40 ticks, so it shakes and sinks in the
    // same call: 500 to 484. The draws have to be used up exactly by the end.
    sinker().u32(0x80, 5);
    call(game::dbobj_sinking_pair_update, sinker().at);
    EXPECT_EQ((std::vector<float>{sinker().angle(0), sinker().angle(2)}), (std::vector<float>{1.0f / 12.0f, -1.0f / 12.0f}));
    EXPECT_EQ(sinker().y(), 484);
    EXPECT_TRUE(draws.empty());
}

TEST_F(SinkingPair, HoldAndTheLandingCue) {
    // At the bottom, 80 below the rest height, with the player standing on it: this keeps the
    // object in state 3 instead of sending it back up.
    sinker().u32(0x7C, 0x80000000u | 100).position(0, 20, 0).state(3).player_on(true);
    write_u8(player_state + 0x57, 1);
    write_u8(0x800BE9EB, 2);
    // Three different values, so the ring's position can be matched to the player's x, y and z.
    write_f32(player + 0x14, 11.0f);
    write_f32(player + 0x18, 22.0f);
    write_f32(player + 0x1C, 33.0f);
    call(game::dbobj_sinking_pair_update, sinker().at);
    EXPECT_EQ(sinker().state(), 3u) << "stood on";
    ASSERT_EQ(neighbours.count(fn::palette_particle_ring), 1u);
    const auto ring = neighbours.last(fn::palette_particle_ring);
    EXPECT_EQ((std::vector<float>{ring.f32("x"), ring.f32("y"), ring.f32("z")}), (std::vector<float>{11.0f, 22.0f, 33.0f}))
        << "at the player's feet";
    EXPECT_EQ(ring.words({"tag", "group"}), (std::vector<uint32_t>{0xFF, 0}));
    EXPECT_EQ(neighbours.count(fn::func_15164F0C), 0u) << "shake and rumble only from rest";
    // The player has stepped off, and the object's own flag alone now holds it in state 3.
    sinker().player_on(false).state(3, true);
    call(game::dbobj_sinking_pair_update, sinker().at);
    EXPECT_EQ(sinker().state(), 3u) << "held by its own flag";
    // A landing on the object at rest. Here the shake and the rumble start as well, and y returns
    // from 20 to the recorded rest height of 100.
    sinker().state(0).player_on(true);
    call(game::dbobj_sinking_pair_update, sinker().at);
    EXPECT_EQ(args_of(fn::func_15164F0C, 5), (std::vector<std::vector<uint32_t>>{{3, 2, 0, 0xFF, 0}}));
    ASSERT_EQ(neighbours.count(fn::rumble_start), 1u);
    EXPECT_EQ(sinker().y(), 100);
}

TEST_F(SinkingPair, VariantTwoClearsBothGroupsAtTheBottom) {
    // Variant 2 sinks much deeper: the low point is 100 - 80 = 20 and the bottom 1570 below it, at
    // -1550. The object starts 10 above the bottom and lands within one call, where variant 0
    // would still have slowed down at that distance.
    sinker().u16(0x3C, 2).u32(0x7C, 0x80000000u | 100).position(0, 20 - 1570 + 10, 0).state(2).u32(0x80, 50);
    call(game::dbobj_sinking_pair_update, sinker().at);
    EXPECT_EQ(sinker().state(), 3u);
    EXPECT_EQ(sinker().u8(0x6E), 1u);
    EXPECT_EQ(partner().u8(0x6E), 1u);
    // The kind comes first and the object index second. Both halves of the pair are cleared,
    // although only the sinker was updated.
    EXPECT_EQ(args_of(fn::dbobj_group_clear, 2), (std::vector<std::vector<uint32_t>>{{2, 4}, {2, 5}}));
}

// ---- fly-off, bob, swing, fade ------------------------------------------

TEST_F(LevelObjectBehaviours, FlyingPieceSpinsFallsAndFades) {
    test::DbObject p = object(1);
    // Each axis tests another case: 359.5 + 1 wraps to 0.5, 10 + 2.5 needs no wrap, and -400 gets
    // a single turn added and ends at -40, still out of range until the next frame.
    p.state(3).angle(0, 359.5f).f32(0x60, 1.0f).angle(1, 10.0f).f32(0x64, 2.5f).angle(2, -400.0f).f32(0x68, 0.0f);
    // The three halfwords are the velocity and the word at +0x3C is the fall per tick. The fall is
    // applied first: 10 - 2 = 8, and y moves by that new speed, from 50 to 58.
    p.u32(0x3C, 2).u16(0x5A, 3).u16(0x5C, 10).u16(0x5E, static_cast<uint16_t>(-4)).position(100, 50, 20);
    p.u8(db::opacity, 200);
    call(game::dbobj_fly_off_update, p.at);
    EXPECT_FLOAT_EQ(p.angle(0), 0.5f);
    EXPECT_FLOAT_EQ(p.angle(1), 12.5f) << "every axis spins by its own speed";
    EXPECT_FLOAT_EQ(p.angle(2), -40.0f) << "one correction a frame";
    EXPECT_EQ(p.s16(0x5C), 8);
    EXPECT_EQ(p.x(), 103);
    EXPECT_EQ(p.y(), 58);
    EXPECT_EQ(p.z(), 16);
    EXPECT_EQ(p.u8(db::opacity), 199u);
    // With two ticks both steps double: the speed drops by 2 x 2 to 4, and y gains 4 x 2 to reach
    // 66. The z axis moves by -4 x 2, from 16 to 8.
    ticks(2);
    call(game::dbobj_fly_off_update, p.at);
    EXPECT_EQ(p.s16(0x5C), 4) << "the fall scales with the ticks";
    EXPECT_EQ(p.y(), 66);
    EXPECT_EQ(p.z(), 8);
    // The fade of 4 ticks would take the opacity of 3 below 0. The piece is taken out through its
    // no-collision byte instead, and the opacity keeps its last value rather than wrapping to 255.
    p.u8(db::opacity, 3);
    ticks(4);
    call(game::dbobj_fly_off_update, p.at);
    EXPECT_EQ(p.u8(db::no_collision), 1u) << "gone";
    EXPECT_EQ(p.u8(db::opacity), 3u);
}

TEST_F(LevelObjectBehaviours, GroupTwelvePiecesOverrideTwoSegmentPairsEveryFrame) {
    neighbours.fake(fn::segment_override_add);
    // The faked loader derives the address from the asset id, so each override can be traced to
    // its load: id 7 gives 0x80607000. It reports a size of 0x1000 through the pointer it was
    // given. Id 99 returns 0x80000000, the address of a failed load.
    neighbours.fake(fn::asset_load_inflate, [this](uint8_t* mem, recomp_context* c) {
        const test::DeclaredCall received = neighbours.last(fn::asset_load_inflate);
        const uint32_t id = received.u32("n");
        game::write_u32(mem, received.address("size"), 0x1000);
        c->r2 = id == 99 ? 0x80000000 : 0x80600000 + (id << 12);
    });
    test::DbObject p = object(1);
    // The model id is 12 with the top bit set, so the group has to be compared without that bit.
    // The word at +0x7C picks row 1 of the asset table, whose rows are two words long; hence the
    // offsets 8 and 12.
    p.u16(db::model_id, 0x800C).u32(0x7C, 1);
    write_u32(0x80090204 + 8, 7);
    write_u32(0x80090204 + 12, 8);
    call(game::dbobj_fly_off_update, p.at);
    const auto loads = neighbours.calls_to(fn::asset_load_inflate);
    ASSERT_EQ(loads.size(), 2u);
    for (const auto& load : loads) {
        EXPECT_EQ(load.words({"retain", "add_ref"}), (std::vector<uint32_t>{3, 0})) << "kept at level 3, not counted";
    }
    // Each loaded block feeds a pair of segments, 4 and 5 or 6 and 7. The first points to its
    // start and the second 0xE00 further on, which is 0x200 before the end of a block of 0x1000.
    EXPECT_EQ(args_of(fn::segment_override_add, 5),
              (std::vector<std::vector<uint32_t>>{{p.at, 0x80607000, 0x80607E00, 4, 5},
                                                  {p.at, 0x80608000, 0x80608E00, 6, 7}}));
    neighbours.clear_calls();
    write_u32(0x80090204 + 12, 99);
    call(game::dbobj_fly_off_update, p.at);
    EXPECT_EQ(neighbours.count(fn::segment_override_add), 1u) << "a failed load registers nothing";
    neighbours.clear_calls();
    // A model outside the group must not load anything, so the asset table is not consulted for
    // it.
    p.u16(db::model_id, 11);
    call(game::dbobj_fly_off_update, p.at);
    EXPECT_EQ(neighbours.count(fn::asset_load_inflate), 0u);
}

TEST_F(LevelObjectBehaviours, SwingTurnsAroundByItsTargetSpeed) {
    // As the rows use them: 2 is the forward target speed, 1.5 the backward one, 0.25 the step
    // towards the forward target and 0.5 the step towards the backward one.
    const float data[] = {2.0f, 1.5f, 0.25f, 0.5f};
    for (uint32_t i = 0; i < 4; i++) write_f32(0x800A0FA0 + 4 * i, data[i]);
    test::DbObject p = object(1);
    const struct {
        float rotation, speed, target, after_speed, after_target;
    } rows[] = {
        {20.0f, 1.0f, 1.0f, 1.0f, 1.0f},   // already at its target
        {5.0f, 1.0f, -1.5f, 1.25f, 2.0f},  // below 11: target forward
        {60.0f, 0.0f, 2.0f, -0.5f, -1.5f},  // above 55: target back
        {30.0f, 1.9f, 2.0f, 2.0f, 2.0f},   // stops at the target
    };
    for (const auto& r : rows) {
        p.angle(1, r.rotation).f32(0x64, r.speed).f32(0x7C, r.target);
        // The rotation moves by the speed it had before the call. The target is chosen next and
        // the speed steps towards the new target at once: at 60 degrees the target turns from 2 to
        // -1.5, and the speed goes from 0 to -0.5.
        call(game::dbobj_swing_update, p.at);
        EXPECT_FLOAT_EQ(p.angle(1), r.rotation + r.speed);
        EXPECT_FLOAT_EQ(p.f32(0x64), r.after_speed) << r.rotation;
        EXPECT_FLOAT_EQ(p.f32(0x7C), r.after_target) << r.rotation;
    }
}

// A floating piece bobs and rocks by three phases in eighths of a byte
// angle, each read before it advances by 12, 16 and 24 a tick.
TEST_F(LevelObjectBehaviours, AFloatingPieceBobsAndRocksByItsThreePhases) {
    const float data[] = {10.0f, 3.5f, 2.0f, -4.0f};  // the bob, the rest height, the two rocks
    for (uint32_t i = 0; i < 4; i++) write_f32(0x800A0D48 + 4 * i, data[i]);
    std::vector<uint32_t> angles;
    // The faked sine answers 0.25, 0.5 and 0.75 in call order, so every result below names the
    // phase it was computed from. The angles passed in are recorded as well.
    neighbours.fake(fn::byte_angle_sinf, [&](uint8_t*, recomp_context* c) {
        angles.push_back(neighbours.last(fn::byte_angle_sinf).u32("angle"));
        c->f0.fl = 0.25f * static_cast<float>(angles.size());
    });
    test::DbObject p = object(1);
    // The phases are chosen for their edges: a remainder of 5 that has to drop out of 517 / 8 =
    // 64, an angle of 300 beyond one byte, which becomes 44, and a phase just below the 32-bit
    // wrap.
    p.u32(0x7C, 8 * 64 + 5).u32(0x80, 8 * 300).u32(0x84, 0xFFFFFFF8u);
    ticks(2);
    call(game::dbobj_bob_update, p.at);
    EXPECT_EQ(angles, (std::vector<uint32_t>{64, 300 & 0xFF, 0xFF})) << "the phases' byte angles, in order";
    EXPECT_EQ(p.y(), 6) << "0.25 x 10 + 3.5, toward zero";
    EXPECT_FLOAT_EQ(p.angle(0), 0.5f * 2.0f);
    EXPECT_FLOAT_EQ(p.angle(2), 0.75f * -4.0f);
    // Two ticks advance the phases by 24, 32 and 48. The remainder of 5 is kept in the first, and
    // the last one wraps around past 0.
    EXPECT_EQ((std::vector<uint32_t>{p.u32(0x7C), p.u32(0x80), p.u32(0x84)}),
              (std::vector<uint32_t>{8 * 64 + 5 + 24, 8 * 300 + 32, 0xFFFFFFF8u + 48}));
}

TEST_F(LevelObjectBehaviours, DistanceFadeBetweenNearAndFar) {
    // The near and far limits. Between them the opacity falls in a straight line: at 203 it is 255
    // x (300 - 203) / 200 = 123.7, stored as 123. Nearer than 100 gives 255, and beyond 300 gives
    // 0.
    write_f32(0x800A0FD0, 100.0f);
    write_f32(0x800A0FD4, 300.0f);
    test::DbObject p = object(1);
    p.position(30, -40, 12);
    // The eye off the piece along (2, 3, 6) / 7, so every axis and the
    // piece's own position count: distances 49, 203, 301 and 700.
    for (auto [d, opacity] : {std::pair{49.0f, 255u}, {203.0f, 123u}, {301.0f, 0u}, {700.0f, 0u}}) {
        // The direction (2, 3, 6) has length 7, so d / 7 times it is exactly d away from the
        // piece. Leaving out an axis would give a shorter distance and a higher opacity.
        const float k = d / 7.0f;
        game::write_vec3(rdram, cameras + 0x2F8, {30.0f + 2.0f * k, -40.0f + 3.0f * k, 12.0f + 6.0f * k});
        call(game::dbobj_distance_fade, p.at);
        EXPECT_EQ(p.u8(db::opacity), opacity) << d;
    }
}

// ---- impact triggers and flying sprites ---------------------------------

TEST_F(LevelObjectBehaviours, ImpactsFireEveryRowWhoseVolumeHoldsThePoint) {
    neighbours.fake(fn::entity_set_state);
    // The entity's index is recovered from its address, with 52 bytes to an entity. The fake says
    // yes for entities 3, 5 and 9, and only if the point arrives unchanged, with the negative x
    // intact.
    neighbours.fake(fn::entity_contains_object, [this](uint8_t*, recomp_context* c) {
        const test::DeclaredCall call = neighbours.last(fn::entity_contains_object);
        const uint32_t id = (call.address("entity") - level_entities) / 52;
        const bool at_point = call.words({"x", "y", "z"}) == std::vector<uint32_t>{static_cast<uint32_t>(-12), 4, 7};
        c->r2 = (id == 3 || id == 5 || id == 9) && at_point ? 1 : 0;
    });
    // Two parallel byte tables form the rows: an entity and the id of the object it triggers. Id 0
    // means that the entity's own state is set, as for entity 5. Id 41 is given to no object here.
    const uint8_t entities[8] = {3, 5, 9, 4, 0, 0, 0, 0}, ids[8] = {40, 0, 41, 42, 0, 0, 0, 0};
    for (uint32_t i = 0; i < 8; i++) {
        write_u8(0x80088950 + i, entities[i]);
        write_u8(0x80088958 + i, ids[i]);
    }
    object_with_id(5, 40);
    object_with_id(6, 42);
    call(game::room_impact_entity_hook, static_cast<uint32_t>(-12), 4u, 7u);
    // A row whose object exists puts that object into state 3 and does not set the entity's state;
    // entity 3 is absent from the calls checked below.
    EXPECT_EQ(object(5).state(), 3u);
    EXPECT_EQ(object(6).state(), 0u) << "its volume does not hold the point";
    EXPECT_EQ(args_of(fn::entity_set_state, 2), (std::vector<std::vector<uint32_t>>{{5, 1}}))
        << "id 41 is missing: skipped";
    // All eight rows are tested against the point. Neither a hit, a missing object nor a row of
    // zeros ends the search early.
    EXPECT_EQ(neighbours.count(fn::entity_contains_object), 8u);
}

// Sets up a launcher record for the flying-sprite tests. It points to entities 72 and 73, the two
// ends of the flight path. Its byte at +0x0C returns as the created sprite's tag, the byte at
// +0x01 as its group, and the halfword at +0x28 is the countdown to the next launch.
class Launcher : public LevelObjectBehaviours {
protected:
    static constexpr vaddr launcher = 0x80570000, sprite = 0x80580000;
    void SetUp() override {
        LevelObjectBehaviours::SetUp();
        write_u32(launcher + 0x2C, level_entities + 52 * 72);
        write_u32(launcher + 0x30, level_entities + 52 * 73);
        write_u8(launcher + 0x0C, 9);
        write_u8(launcher + 0x01, 1);
        // Both possible picks name sprite 0xBE, so the random choice does not matter unless a test
        // writes other words here.
        write_u32(0x800A0D00, 0xBE);
        write_u32(0x800A0D04, 0xBE);
        neighbours.fake(fn::sprite_effect_create, sprite);
        // A climbing path: d = (30, 120, 40), |d| = 130, its horizontal
        // direction (0.6, 0, 0.8) differs from d / |d|.
        points(std::array<float, 3>{5.0f, 10.0f, -20.0f}, std::array<float, 3>{35.0f, 130.0f, 20.0f});
    }
    // Sets the two ends of the path by faking the routine that turns an entity into a point:
    // entity 72 gives the start and any other entity the end. A later call replaces the path of
    // the set-up.
    void points(std::array<float, 3> a, std::array<float, 3> b) {
        neighbours.fake(fn::func_1514470C, [a, b, this](uint8_t* mem, recomp_context* c) {
            const test::DeclaredCall received = neighbours.last(fn::func_1514470C);
            const auto& p = received.address("entity") == level_entities + 52 * 72 ? a : b;
            for (uint32_t k = 0; k < 3; k++) game::write_f32(mem, received.address("point") + 4 * k, p[k]);
        });
    }
};

TEST_F(Launcher, LaunchesAlongThePathAndWaits200To400Ticks) {
    // Lets the test see the library copies. The flight data read back from the sprite afterwards
    // shows that the bytes do arrive.
    test::watch_library_copies(neighbours);
    write_f32(game::block3_scenery_data::launcher_floats + 4, 12.5f);
    for (uint32_t k = 0; k < 3; k++) write_u32(game::block3_scenery_data::launcher_words + 4 * k, 0x11 * (k + 1));
    for (int launch = 0; launch < 12; launch++) {
        // A countdown of 0 makes the next call launch. Twelve launches give the random speed and
        // wait several chances to leave their ranges.
        write_u16(launcher + 0x28, 0);
        const size_t copies_before = neighbours.count(fn::memcpy);
        call(game::sprite_launcher_update, launcher);
        ASSERT_EQ(neighbours.count(fn::memcpy), copies_before + 1);
        EXPECT_EQ(neighbours.calls_to(fn::memcpy).back().words({"destination", "length"}),
                  (std::vector<uint32_t>{sprite + 0x110, 40})) << "the flight block goes in with memcpy";
        const int16_t next = static_cast<int16_t>(read_u16(launcher + 0x28));
        EXPECT_GE(next, 200);
        EXPECT_LE(next, 400);
    }
    ASSERT_EQ(neighbours.count(fn::sprite_effect_create), 12u);
    const auto c = neighbours.calls_to(fn::sprite_effect_create).back();
    EXPECT_EQ(c.address("colours"), 0x800A4AA0u);
    EXPECT_EQ(c.u32("motion"), 40u);
    EXPECT_EQ(c.u32("builder"), 38u);
    EXPECT_EQ(c.u32("tag"), 9u);
    EXPECT_EQ(c.u32("group"), 1u);
    // The template: sprite 0xBE, white, the size both ways, at the start
    // point along the game's three words, unscaled.
    const auto b = game::float_bits;
    // The template's 22 words as they were at the time of the call. Only values that do not depend
    // on a draw are in it; the random speed goes into the flight block instead.
    EXPECT_EQ(c.held<uint32_t>("source", 22),
              (std::vector<uint32_t>{0xBE003B03, 0x012C0000, 0, 0, 0xFFFFFFFF, b(12.5f), b(12.5f), b(5.0f), b(10.0f),
                                     b(-20.0f), 0x11, 0x22, 0x33, b(1.0f), b(1.0f), b(1.0f), 0x065C0000, 0xFFFF0007, 0,
                                     0xFF000000, 0, 0x000100FF}));
    const float vx = read_f32(sprite + 0x110), vy = read_f32(sprite + 0x114), vz = read_f32(sprite + 0x118);
    const float speed = std::sqrt(vx * vx + vy * vy + vz * vz);
    // The drawn speed is between 25 and 55. The lower bound leaves a little room for the rounding
    // of the square root.
    EXPECT_GE(speed, 24.99f);
    EXPECT_LE(speed, 55.0f);
    EXPECT_NEAR(vx / speed, 30.0f / 130.0f, 1e-5);
    EXPECT_NEAR(vy / speed, 120.0f / 130.0f, 1e-5) << "along the whole path";
    // The flight time is the path's length over the speed, so the sprite covers the 130 units to
    // the end point whatever speed was drawn.
    EXPECT_NEAR(read_f32(sprite + 0x11C), 130.0f / speed, 1e-4);
    // The axes lie flat: from the horizontal direction, not the climbing one.
    const std::vector<float> axes = {read_f32(sprite + 0x120), read_f32(sprite + 0x124), read_f32(sprite + 0x128),
                                     read_f32(sprite + 0x12C), read_f32(sprite + 0x130), read_f32(sprite + 0x134)};
    // The horizontal direction is (30, 40) / 50 = (0.6, 0.8). The first axis is that direction
    // turned by a right angle within the plane, the second the direction itself; both have a y of
    // 0 although the path climbs.
    const std::vector<float> flat = {-0.8f, 0.0f, 0.6f, 0.6f, 0.0f, 0.8f};
    for (size_t k = 0; k < flat.size(); k++) EXPECT_FLOAT_EQ(axes[k], flat[k]) << k;
    ticks(100);
    // A countdown that has not run out just loses the frame's ticks, 150 - 100 = 50, and nothing
    // is launched.
    write_u16(launcher + 0x28, 150);
    call(game::sprite_launcher_update, launcher);
    EXPECT_EQ(read_u16(launcher + 0x28), 50u) << "still counting";
}

// The pick by the low bit of the first draw names the sprite byte (the low
// byte of its word), sprite 0xBF alone flies at the factor's share of the
// drawn speed, the template is written field by field, and the wait is
// 200 plus the unsigned draw modulo 201.
TEST_F(Launcher, TheTemplateCarriesThePickedSpriteAndOnlySpriteBFIsSlowed) {
    constexpr vaddr copy = 0x80590000;
    // The upper bytes are filled so that a template built from the whole word, or from the wrong
    // byte of it, does not match.
    write_u32(0x800A0D00, 0x111111BE);
    write_u32(0x800A0D04, 0x222222BF);
    write_f32(0x800A0D58, 0.25f);
    write_f32(0x800A0D5C, 2.5f);
    const uint32_t words[3] = {0x01020304, 0x05060708, 0x090A0B0C};
    for (uint32_t k = 0; k < 3; k++) write_u32(0x800A5480 + 4 * k, words[k]);
    // Copies the 88 bytes of the template while the call is running, so the fields can be checked
    // afterwards byte by byte and halfword by halfword.
    neighbours.fake(fn::sprite_effect_create, [this](uint8_t* mem, recomp_context* c) {
        const vaddr from = neighbours.last(fn::sprite_effect_create).address("source");
        for (uint32_t i = 0; i < 88; i++) game::write_u8(mem, copy + i, game::read_u8(mem, from + i));
        c->r2 = sprite;
    });
    const struct {
        uint32_t pick;
        uint8_t sprite_byte;
        float speed;
    } rows[] = {{0x7FFFFFFE, 0xBE, 40.0f}, {0x80000001, 0xBF, 40.0f * 0.25f}};
    // Scripted draws replace the random ones. The order checked below, U for a word and R for a
    // unit float, is pick, speed, wait; a routine drawing in another order would give the values
    // to the wrong uses.
    test::RandomDraws draws(neighbours);
    // The even pick takes the first word, sprite 0xBE, at 0.5 x 30 + 25 = 40. The odd one takes
    // 0xBF at 40 x 0.25 = 10, so its flight over 130 units takes 13 instead of 3.25.
    for (const auto& r : rows) {
        SCOPED_TRACE(r.sprite_byte);
        draws.clear();
        draws.script_u32({r.pick, 0xFFFFFFF0});
        draws.script_unit({0.5f});  // speed 0.5 x 30 + 25
        write_u16(launcher + 0x28, 0);
        neighbours.clear_calls();
        call(game::sprite_launcher_update, launcher);
        EXPECT_EQ(draws.order(), "URU");
        // 0xFFFFFFF0 modulo 201 is 84, so the wait is 284. Taken as signed the draw would be -16
        // and the wait 184, below the minimum.
        EXPECT_EQ(read_u16(launcher + 0x28), 200u + 0xFFFFFFF0u % 201u) << "the draw taken unsigned";
        ASSERT_EQ(neighbours.count(fn::sprite_effect_create), 1u);
        EXPECT_EQ(neighbours.last(fn::sprite_effect_create)
                      .words({"colours", "motion", "motion2", "end", "builder", "flip", "lights", "light_parameter",
                              "tail", "tag", "group"}),
                  (std::vector<uint32_t>{0x800A4AA0, 40, 0, 0, 38, 0, 3, 255, 40, 9, 1}));
        EXPECT_FLOAT_EQ(read_f32(sprite + 0x110), 30.0f / 130.0f * r.speed);
        EXPECT_FLOAT_EQ(read_f32(sprite + 0x11C), 130.0f / r.speed);

        EXPECT_EQ(read_u8(copy + 0x00), r.sprite_byte);
        EXPECT_EQ(read_u8(copy + 0x01), 0u);
        EXPECT_EQ(read_u16(copy + 0x02), 0x3B03u);
        EXPECT_EQ(read_u16(copy + 0x04), 300u);
        // The words are joined with OR, so the sum is 0 only if each of them is.
        EXPECT_EQ(read_u32(copy + 0x08) | read_u32(copy + 0x0C) | read_u32(copy + 0x48) | read_u32(copy + 0x50), 0u);
        EXPECT_EQ(read_u32(copy + 0x10), 0xFFFFFFFFu);
        EXPECT_EQ(read_f32(copy + 0x14), 2.5f);
        EXPECT_EQ(read_f32(copy + 0x18), 2.5f);
        const std::vector<float> start = {read_f32(copy + 0x1C), read_f32(copy + 0x20), read_f32(copy + 0x24)};
        EXPECT_EQ(start, (std::vector<float>{5.0f, 10.0f, -20.0f})) << "the start point";
        for (uint32_t k = 0; k < 3; k++) {
            EXPECT_EQ(read_u32(copy + 0x28 + 4 * k), words[k]) << k;
            EXPECT_EQ(read_f32(copy + 0x34 + 4 * k), 1.0f) << k;
        }
        EXPECT_EQ(read_u32(copy + 0x40), 0x065C0000u);
        EXPECT_EQ(read_u32(copy + 0x44), 0xFFFF0007u);
        EXPECT_EQ(read_u8(copy + 0x4C), 255u);
        EXPECT_EQ(read_u16(copy + 0x54), 1u);
        EXPECT_EQ(read_u16(copy + 0x56), 255u);
    }
}

TEST_F(Launcher, CoincidentPointsSkipTheLaunch) {
    // A path of length 0 has no direction to normalise. The launch is left out, but the countdown
    // still has to be set, or the launcher would try again every frame.
    points(std::array<float, 3>{5.0f, 5.0f, 5.0f}, std::array<float, 3>{5.0f, 5.0f, 5.0f});
    call(game::sprite_launcher_update, launcher);
    EXPECT_EQ(neighbours.count(fn::sprite_effect_create), 0u);
    EXPECT_GE(static_cast<int16_t>(read_u16(launcher + 0x28)), 200);
}

TEST_F(Launcher, SpriteFliesForItsFlightTime) {
    // One coordinate at 1 with a velocity of 2 and a flight time of 2.5. Each step of 1 moves it
    // by 2 and takes 1 off the time: 1.5 and 0.5 remain after two steps, and the third goes below
    // 0 and returns 0 to end the sprite.
    write_f32(sprite + 0x34, 1.0f);
    write_f32(sprite + 0x110, 2.0f);
    write_f32(sprite + 0x11C, 2.5f);
    write_f32(frame_time, 1.0f);
    EXPECT_EQ(call(game::flying_sprite_step, sprite), 1u);
    EXPECT_EQ(read_f32(sprite + 0x34), 3.0f);
    EXPECT_EQ(call(game::flying_sprite_step, sprite), 1u) << "0.5 left";
    EXPECT_EQ(call(game::flying_sprite_step, sprite), 0u);
}

// The quad is built from the sprite's two axes only while the highest
// view's camera float +0x388 is at least 5; otherwise nothing is drawn.
TEST_F(Launcher, TheQuadNeedsTheLastViewsCameraValue) {
    const vaddr quad = 0x80571000;
    neighbours.fake(fn::quad_from_axes, game::reg_of(quad));
    // The index of the highest view, 2, selects the camera record, with 2464 bytes to a record. A
    // routine that looked at the first view's camera would miss the value written here.
    write_u32(0x80082FA0, 2);
    const vaddr camera = cameras + 2464 * 2;
    const struct {
        float value;
        vaddr result;
    } rows[] = {{4.99f, 0}, {5.0f, quad}};
    for (const auto& r : rows) {
        write_f32(camera + 0x388, r.value);
        neighbours.clear_calls();
        EXPECT_EQ(U32(call(game::flying_sprite_quad, sprite, 0xFFFFu)), r.result) << r.value;
        ASSERT_EQ(neighbours.count(fn::quad_from_axes), r.result != 0 ? 1u : 0u);
        if (r.result != 0) {
            // The axes are those the launch stored at +0x120 and +0x12C. The view goes in as
            // 0xFFFF and comes out as 0xFFFFFFFF, so it is passed on as a signed halfword.
            EXPECT_EQ(neighbours.last(fn::quad_from_axes).words({"sprite", "axis_a", "axis_b", "view"}),
                      (std::vector<uint32_t>{sprite, sprite + 0x120, sprite + 0x12C, 0xFFFFFFFFu}));
        }
    }
}

// ---- sways and the hanging light ----------------------------------------

TEST_F(LevelObjectBehaviours, StillLightHangs495BelowThePivot) {
    const vaddr controller = 0x80590000, light = 0x805A0000, followed = 0x805B0000;
    // The controller links the two: the light it moves at +0x14 and the swaying object it hangs
    // from at +0x18, whose position at +0x38 is the pivot.
    write_u32(controller + 0x14, light);
    write_u32(controller + 0x18, followed);
    write_f32(followed + 0x38, 100.0f);
    write_f32(followed + 0x3C, 1000.0f);
    write_f32(followed + 0x40, -20.0f);
    // Zero amplitudes leave the tilts at zero whatever the phases.
    const vaddr block = followed + 0x170;
    // Speeds of 400 and -30 over a frame time of 2 move the phases by 800 and -60. One goes past
    // two full turns in a single frame and the other below 0, and both have to end up within 0 to
    // 360.
    write_f32(block + 0x00, 90.0f);
    write_f32(block + 0x08, 400.0f);
    write_f32(block + 0x0C, -30.0f);
    write_f32(frame_time, 2.0f);
    write_f32(game::behaviour_angle_data::wrap_span, 360.0f);
    for (int f = 0; f < 3; f++) {
        EXPECT_EQ(call(game::sprite_sway_update, followed), 1u);
        EXPECT_EQ(read_f32(followed + 0x20), 0.0f);
        EXPECT_EQ(read_f32(followed + 0x28), 0.0f);
        for (uint32_t k : {0u, 4u}) {
            EXPECT_GE(read_f32(block + k), 0.0f);
            EXPECT_LT(read_f32(block + k), 360.0f);
        }
    }
    // Without a tilt the light is straight below the pivot: 1000 - 495 = 505, stored as an integer
    // halfword, with x and z equal to the pivot's.
    EXPECT_EQ(call(game::hanging_light_update, controller), 1u);
    EXPECT_EQ(static_cast<int16_t>(read_u16(light + 0x0E)), 100);
    EXPECT_EQ(static_cast<int16_t>(read_u16(light + 0x10)), 505);
    EXPECT_EQ(static_cast<int16_t>(read_u16(light + 0x12)), -20);
    // A tilt of 20 about z swings the light 60 out of the vertical, across x.
    write_f32(followed + 0x28, 20.0f);
    EXPECT_EQ(call(game::hanging_light_update, controller), 1u);
    // The light swings by three times the tilt, so 60 degrees: 495 x sin 60 is about 428.7
    // sideways, stored as 428. The side is left open by taking the absolute value.
    EXPECT_EQ(std::abs(static_cast<int16_t>(read_u16(light + 0x0E)) - 100), 428);
    EXPECT_EQ(static_cast<int16_t>(read_u16(light + 0x10)), 752) << "1000 - 495 cos 60";
    EXPECT_EQ(static_cast<int16_t>(read_u16(light + 0x12)), -20);
}

// The tilts come from the phases before this frame's advance (taken as
// radians), the prop's land in its sway block, and the light swings three
// times as far as its object tilts.
TEST_F(LevelObjectBehaviours, SwaysTiltByTheirOldPhasesAndTheLightSwingsThreeTimesAsFar) {
    write_f32(frame_time, 2.0f);
    write_f32(game::behaviour_angle_data::wrap_span, 360.0f);
    const float block_values[6] = {1.0f, 2.0f, 0.25f, 300.0f, 10.0f, 4.0f};  // phases, speeds, amplitudes
    const vaddr sprite = 0x805D0000, prop = 0x805E0000;
    // The prop's sway block is found through the offset stored at +0x50: prop + 0x40 + 0xF8. The
    // sprite has its block at the fixed offset 0x170.
    write_u32(prop + 0x50, 0x40);
    const vaddr blocks[2] = {sprite + 0x170, prop + 0x40 + 0xF8};
    for (vaddr b : blocks)
        for (uint32_t i = 0; i < 6; i++) write_f32(b + 4 * i, block_values[i]);
    EXPECT_EQ(call(game::sprite_sway_update, sprite), 1u);
    EXPECT_EQ(call(game::prop_sway_update, prop), 1u);
    // The same block layout but different outputs: the sprite's tilts go into its own fields at
    // +0x20 and +0x28, the prop's into its block at +0x24 and +0x28.
    const std::pair<vaddr, vaddr> tilts[2] = {{sprite + 0x20, sprite + 0x28}, {blocks[1] + 0x24, blocks[1] + 0x28}};
    for (size_t k = 0; k < 2; k++) {
        SCOPED_TRACE(k);
        EXPECT_NEAR(read_f32(tilts[k].first), 10.0f * std::sin(1.0f), 1e-4f);
        EXPECT_NEAR(read_f32(tilts[k].second), 4.0f * std::sin(2.0f), 1e-4f);
        // The first phase moves by 0.25 x 2 to 1.5, the second by 300 x 2 to 602 and back by one
        // turn to 242. The tilts above still belong to the old phases, 1 and 2.
        EXPECT_FLOAT_EQ(read_f32(blocks[k] + 0x00), 1.5f);
        EXPECT_FLOAT_EQ(read_f32(blocks[k] + 0x04), 2.0f + 300.0f * 2.0f - 360.0f) << "wrapped by a turn";
    }
    EXPECT_EQ(read_f32(prop + 0x20), 0.0f) << "the prop's own floats are left alone";

    const vaddr controller = 0x80590000, light = 0x805A0000, followed = 0x805B0000;
    write_u32(controller + 0x14, light);
    write_u32(controller + 0x18, followed);
    write_f32(followed + 0x38, 100.0f);
    write_f32(followed + 0x3C, 1000.0f);
    write_f32(followed + 0x40, -20.0f);
    write_f32(followed + 0x20, 10.0f);  // tilted 10 degrees about x: the light hangs 30 degrees out
    write_f32(followed + 0x28, 0.0f);
    call(game::hanging_light_update, controller);
    const float dx = static_cast<int16_t>(read_u16(light + 0x0E)) - 100.0f;
    const float dy = static_cast<int16_t>(read_u16(light + 0x10)) - 1000.0f;
    const float dz = static_cast<int16_t>(read_u16(light + 0x12)) + 20.0f;
    // The positions are stored as whole numbers, so the tolerances allow for the lost fractions.
    // At 30 degrees the light is 495 x 0.5 = 247.5 out along z and about 428.7 below the pivot; a
    // tilt about x leaves dx at 0.
    EXPECT_NEAR(dx, 0.0f, 1.0f);
    EXPECT_NEAR(std::fabs(dz), 495.0f * 0.5f, 1.5f);
    EXPECT_NEAR(dy, -495.0f * std::cos(std::numbers::pi_v<float> / 6), 1.5f);
    // Both tilts, each times three and with its sign, about x and about z.
    neighbours.fake(fn::mtx_from_angles, [](uint8_t* r, recomp_context* c) { game::mtx_from_angles(r, c); });
    neighbours.fake(fn::mtx_xform_point, [](uint8_t* r, recomp_context* c) { game::mtx_xform_point(r, c); });
    write_f32(followed + 0x20, 10.0f);
    write_f32(followed + 0x28, -7.0f);
    call(game::hanging_light_update, controller);
    const auto turn = neighbours.last(fn::mtx_from_angles);
    EXPECT_EQ((std::vector<float>{turn.f32("rx"), turn.f32("ry"), turn.f32("rz")}),
              (std::vector<float>{30.0f, 0.0f, -21.0f}));
    const auto drop = neighbours.last(fn::mtx_xform_point);
    // The point has to be transformed by the matrix that was just built, so both calls must name
    // the same address.
    EXPECT_EQ(drop.address("matrix"), turn.address("dst"));
    EXPECT_EQ((std::vector<float>{drop.f32("x"), drop.f32("y"), drop.f32("z")}),
              (std::vector<float>{0.0f, -495.0f, 0.0f}));
}

TEST_F(LevelObjectBehaviours, PropMatrixFollowsTheFrameParity) {
    const vaddr prop = 0x805C0000;
    // The block again lies at the stored offset plus 0xF8. Its translation is at +0x18 and its two
    // tilts at +0x24 and +0x28.
    write_u32(prop + 0x50, 0x20);
    const vaddr block = prop + 0x20 + 0xF8;
    write_f32(block + 0x18, 64.0f);
    write_f32(block + 0x1C, 32.0f);
    write_f32(block + 0x20, -16.0f);
    // The two tilts turn about x and z, apart: (tilt 1, 0, tilt 2).
    write_f32(block + 0x24, 12.5f);
    write_f32(block + 0x28, -30.0f);
    neighbours.fake(game::fn::mtx_from_angles, [](uint8_t* r, recomp_context* c) { game::mtx_from_angles(r, c); });
    // Both matrices are built before either one is checked. The second loop would notice if the
    // frame with parity 1 had written over the matrix of parity 0.
    for (uint32_t parity : {0u, 1u}) {
        write_u8(frame_parity, static_cast<uint8_t>(parity));
        call(game::prop_sway_matrix, prop);
        const auto turn = neighbours.last(game::fn::mtx_from_angles);
        EXPECT_EQ((std::vector<float>{turn.f32("rx"), turn.f32("ry"), turn.f32("rz")}),
                  (std::vector<float>{12.5f, 0.0f, -30.0f}));
    }
    for (uint32_t parity : {0u, 1u}) {
        // A fixed-point matrix keeps the translation's integer parts at +0x18.
        const vaddr m = prop + 0x78 + 64 * parity;
        EXPECT_EQ(read_u16(m + 0x18), 64u) << parity;
        EXPECT_EQ(read_u16(m + 0x1A), 32u) << parity;
        EXPECT_EQ(static_cast<int16_t>(read_u16(m + 0x1C)), -16) << parity;
    }
}

// ---- type 123 -----------------------------------------------------------

TEST_F(LevelObjectBehaviours, FoldAngleRestsAtItsThresholdValues) {
    // The thresholds for the two directions. Each rest value lies a little beyond its threshold:
    // -6553 is past -6000 and 5461 is past 5000.
    write_f32(0x800A18F4, -6000.0f);
    write_f32(0x800A18F8, 5000.0f);
    ticks(4);
    const vaddr list = 0x805D0000;
    const vaddr c = test::DbObjects::characters + 812 * 3;
    for (auto [id, rest] : {std::pair{33u, -6553}, {12u, 5461}}) {
        write_u16(c + 0x84, static_cast<uint16_t>(id));
        // The angle lives in one global halfword and carries over from call to call, so it has to
        // be reset before the second animation, which folds the other way.
        write_u16(0x800CC2AA, 0);
        // Six calls of four ticks are enough to reach the rest value. Each call writes six pairs
        // of halfwords, 24 bytes, and returns the address after them, where the caller can go on
        // writing.
        for (int f = 0; f < 6; f++) EXPECT_EQ(U32(call(game::pose_fold_angle_pairs, list, 3)), list + 24);
        EXPECT_EQ(static_cast<int16_t>(read_u16(0x800CC2AA)), rest) << id;
        for (uint32_t i = 0; i < 6; i++) {
            // The first half of a pair runs 178, 184, 190 and so on; the second half is the same
            // angle in all six.
            EXPECT_EQ(read_u16(list + 4 * i), 178 + 6 * i);
            EXPECT_EQ(static_cast<int16_t>(read_u16(list + 4 * i + 2)), rest);
        }
    }
}

TEST_F(LevelObjectBehaviours, Type123StateFieldsPickSpeedAndFrame) {
    const vaddr c = 0x805E0000, joints = 0x805F0000;
    // Three phase speeds. The state word 0xF set below selects the third, 1, which moves the phase
    // from 32767 to 32768; as a signed halfword that is -32768.
    write_u16(0x80088B00, 100);
    write_u16(0x80088B02, 200);
    write_u16(0x80088B04, 1);
    // k = (cos(phase x f) + 1) x 0.5 x span + base: the cosine of the new
    // phase times f answers 0.25, span 3 and base 0.5 give 2.375.
    write_f32(0x800A18E8, 0.001f);
    write_f32(0x800A18EC, 3.0f);
    write_f32(0x800A18F0, 0.5f);
    neighbours.fake(game::fn::cosf, 0.25f);
    write_u32(c + 0x1D4, joints);
    // Joint 62 in an array of 64-byte matrices. Only the three-by-three part is to be scaled, so
    // samples are placed inside it, in the fourth column and in the translation row.
    write_f32(joints + 64 * 62, 1.5f);
    write_f32(joints + 64 * 62 + 0x28, 2.0f);
    write_f32(joints + 64 * 62 + 0x30, 7.0f);
    write_f32(joints + 64 * 62 + 0x18, -4.0f);  // row 1, column 2
    write_f32(joints + 64 * 62 + 0x0C, 3.0f);   // the fourth column stays
    write_f32(joints + 64 * 62 + 0x2C, 5.0f);
    write_u32(c + 0x2E4, 0xF);
    write_u16(c + 0x84, 20);
    write_u16(0x800CC2AC, 32767);
    call(game::char_joint_pulse_scale, c);
    EXPECT_EQ(static_cast<int16_t>(read_u16(0x800CC2AC)), -32768) << "wraps with the third speed";
    EXPECT_EQ(neighbours.last(game::fn::cosf).f32("x"), -32768.0f * 0.001f);
    EXPECT_EQ(read_f32(joints + 64 * 62), 1.5f * 2.375f);
    EXPECT_EQ(read_f32(joints + 64 * 62 + 0x28), 2.0f * 2.375f);
    EXPECT_EQ(read_f32(joints + 64 * 62 + 0x30), 7.0f) << "the translation stays";
    EXPECT_EQ(read_f32(joints + 64 * 62 + 0x18), -4.0f * 2.375f);
    EXPECT_EQ(read_f32(joints + 64 * 62 + 0x0C), 3.0f) << "only three floats of a row";
    EXPECT_EQ(read_f32(joints + 64 * 62 + 0x2C), 5.0f);
    // The same character record now goes through the texture routine, which writes two frame
    // bytes. State word and animation are then changed together, and both bytes have to follow.
    call(game::char_type123_texture_frames, c);
    EXPECT_EQ(read_u8(c + 0x68), 27u);
    EXPECT_EQ(read_u8(c + 0x69), 23u);
    write_u32(c + 0x2E4, 3);
    write_u16(c + 0x84, 21);
    call(game::char_type123_texture_frames, c);
    EXPECT_EQ(read_u8(c + 0x68), 12u);
    EXPECT_EQ(read_u8(c + 0x69), 20u);
}

// ---- node callbacks -----------------------------------------------------

TEST_F(LevelObjectBehaviours, NodeFrameFollowsAnimation174sTime) {
    // The frame table gets values that name their own index, so a frame read from the node tells
    // which entry was used.
    for (uint32_t k = 0; k < 9; k++) write_u32(0x80090274 + 4 * k, 0x100 + k);
    // K1..K5 apart, so that a row reading another row's factor fails.
    const float factors[5] = {0.0625f, 0.125f, 0.5f, 0.25f, 0.03125f};
    for (uint32_t i = 0; i < 5; i++) write_f32(0x800A1B3C + 4 * i, factors[i]);
    const vaddr node = 0x80560000, c = 0x80561000, anim = 0x80562000;
    write_u32(c + 0x2D0, anim);
    write_u16(c + 0x84, 174);
    // Pairs of animation time and table index. Times before and after the animated stretch, 20 and
    // 200, give the default entry 6. Rows with equal indices at different times show that the
    // sequence returns to earlier frames.
    const std::pair<float, uint32_t> rows[] = {{36.0f, 6}, {51.0f, 0}, {53.0f, 0},  {57.0f, 1},  {62.0f, 7},
                                               {64.0f, 8}, {66.5f, 7}, {68.0f, 5},  {72.0f, 5},  {82.0f, 7},
                                               {130.0f, 8}, {150.0f, 7}, {200.0f, 6}, {20.0f, 6}};
    for (auto [t, k] : rows) {
        write_f32(anim + 8, t);
        EXPECT_EQ(call(game::node_texture_frame_by_anim, node, c), 0u);
        EXPECT_EQ(read_u16(node + 0x18), 0x100 + k) << t;
    }
    write_u16(c + 0x84, 5);
    write_f32(anim + 8, 51.0f);
    call(game::node_texture_frame_by_anim, node, c);
    EXPECT_EQ(read_u16(node + 0x18), 0x106u) << "another animation";
    write_u32(c + 0x2D0, 0);
    // A known value replaces the last frame, so the check can tell an untouched field from one
    // written with the default.
    write_u16(node + 0x18, 0x55);
    call(game::node_texture_frame_by_anim, node, c);
    EXPECT_EQ(read_u16(node + 0x18), 0x55u) << "no AnimState: nothing written";
}

TEST_F(LevelObjectBehaviours, NodeScrollLatchesAnimation5sEnd) {
    const vaddr node = 0x80560000, c = 0x80561000, anim = 0x80562000, holder = 0x80563000, list = 0x80564000;
    write_u32(c + 0x2D0, anim);
    // The node reaches its display list through two pointers. The command to patch is the second
    // of three, each 8 bytes long, and it is recognised by its opcode byte 0xF2.
    write_u32(node + 0x24, holder);
    write_u32(holder, list);
    write_u32(list, 0xE7000000);
    write_u32(list + 8, 0xF2000000);
    write_u32(list + 16, 0xDF000000);
    // The low 12 bits of the command's first word hold the coordinate that scrolls.
    auto tile = [&] { return read_u32(list + 8) & 0xFFF; };
    const struct {
        uint32_t anim_id;
        float t;
        // The rows build on each other, because the state at +0x38 survives from call to call.
        // Animation 5 raises it to 1, and its late time to 2. After that another animation shows
        // the end value 44 rather than the start value 2, and playing animation 5 again does not
        // lower the state.
        uint32_t value, state;
    } rows[] = {{3, 0.0f, 2, 0}, {5, 10.0f, 102, 1}, {5, 76.5f, 73, 1}, {7, 0.0f, 102, 1},
                {5, 90.0f, 44, 2}, {3, 0.0f, 44, 2}, {5, 10.0f, 102, 2}};
    for (const auto& r : rows) {
        write_u16(c + 0x84, static_cast<uint16_t>(r.anim_id));
        write_f32(anim + 8, r.t);
        call(game::node_texture_scroll_by_anim, node, c);
        EXPECT_EQ(tile(), r.value) << r.anim_id << " " << r.t;
        // The upper 20 bits hold the opcode and the other coordinate. That one is set to 2 and
        // does not scroll.
        EXPECT_EQ(read_u32(list + 8) >> 12, 0xF2002u);
        EXPECT_EQ(read_u32(node + 0x38), r.state);
    }
    // The end command now comes before the tile command, which must therefore stay as it is. A
    // scan that only looked for 0xF2 would run past the end of the list.
    write_u32(list + 8, 0xDF000000);
    write_u32(list + 16, 0xF2000000);
    call(game::node_texture_scroll_by_anim, node, c);
    EXPECT_EQ(read_u32(list + 16), 0xF2000000u) << "the scan stops at G_ENDDL";
}

// ---- level-entity messages and the watch object -------------------------

TEST_F(LevelObjectBehaviours, LightGroupMessageTellsSeventeenEntitiesInListOrder) {
    neighbours.fake(fn::broadcast_message4_wrap);
    neighbours.fake(fn::light_set_by_owner);
    std::vector<uint32_t> expected;
    for (uint32_t i = 0; i < 17; i++) {
        // The indices run downwards and 2 appears twice, at positions 5 and 15. Sorting the list
        // or dropping the duplicate would change the recorded calls.
        const uint32_t index = i == 5 ? 2 : 17 - i;  // index 2 twice
        write_u32(0x800A1AB0 + 4 * i, index);
        expected.push_back(level_entities + 52 * index);
    }
    call(game::light_group_message, 0);
    const auto& calls = neighbours.calls();
    // Seventeen messages and one light call. The light call has to be the last, after all the
    // entities have been told.
    ASSERT_EQ(calls.size(), 18u);
    const auto tells = neighbours.calls_to(fn::broadcast_message4_wrap);
    ASSERT_EQ(tells.size(), 17u);
    for (uint32_t i = 0; i < 17; i++) {
        EXPECT_EQ(calls[i].vram, fn::broadcast_message4_wrap.address);
        EXPECT_EQ(tells[i].u32("command"), 1u);
        EXPECT_EQ(tells[i].u32("entity"), expected[i]) << i;
    }
    EXPECT_EQ(calls[17].vram, fn::light_set_by_owner.address);
    EXPECT_EQ(neighbours.calls_to(fn::light_set_by_owner)[0].u32("owner"), 9u);
    EXPECT_EQ(neighbours.calls_to(fn::light_set_by_owner)[0].u32("off"), 1u);
}

// The small entity handlers: the weather tick runs the weather system's
// step for slot 0; the plain sprite's destroy forms release nothing before
// the sprite's own retire or free.
TEST_F(LevelObjectBehaviours, TheWeatherTickAndThePlainSpriteDestroys) {
    neighbours.fake_all(fn::func_15179008, fn::sprite_destroy_retire_wrap, fn::sprite_destroy_free_wrap);
    // The argument is 7 but the weather step still has to get slot 0, so the handler does not pass
    // on what it receives.
    call(game::weather_system_tick, 7u);
    ASSERT_EQ(neighbours.count(fn::func_15179008), 1u);
    EXPECT_EQ(neighbours.last(fn::func_15179008).u32("slot"), 0u);
    const vaddr sprite = 0x80570000;
    const struct {
        recomp_func_t* form;
        vaddr wrap;
    } forms[] = {{game::plain_sprite_destroy_retire, fn::sprite_destroy_retire_wrap.address},
                 {game::plain_sprite_destroy_free, fn::sprite_destroy_free_wrap.address}};
    for (const auto& f : forms) {
        neighbours.clear_calls();
        call(f.form, sprite);
        // Exactly one neighbour call per form: there is nothing else to release, and the sprite is
        // passed straight on.
        ASSERT_EQ(neighbours.calls().size(), 1u);
        EXPECT_EQ(neighbours.calls()[0].vram, f.wrap);
        EXPECT_EQ(neighbours.calls()[0].args[0], sprite);
    }
}

TEST_F(LevelObjectBehaviours, LightSwitchCommandsAndTheSpriteFlag) {
    neighbours.fake(fn::light_set_by_owner);
    neighbours.fake(fn::broadcast_event);
    call(game::light_groups_toggle_event);
    call(game::light_groups_toggle_event_b);
    const vaddr e25 = level_entities + 52 * 25;
    std::vector<std::vector<uint32_t>> got;
    // Both routines are recorded in one list, which keeps the order between light calls and
    // events. Each entry is the routine called and its first two declared words.
    for (const auto& c : neighbours.calls()) {
        const std::vector<uint32_t> words = test::declared_words(c, 2);
        got.push_back({c.vram, words[0], words[1]});
    }
    const vaddr light = fn::light_set_by_owner.address, event = fn::broadcast_event.address;
    EXPECT_EQ(got, (std::vector<std::vector<uint32_t>>{{light, 8, 0},
                                                       {light, 11, 1},
                                                       {event, e25, 48},
                                                       {event, 0, 77},
                                                       {light, 8, 1},
                                                       {light, 7, 0},
                                                       {event, e25, 49},
                                                       {event, 0, 76}}));
    const vaddr sprite = 0x80560000;
    // Code 83 sets bit 2, which changes nothing if the bit is already there, and 84 clears it.
    // Code 0x153 has 83 in its low byte and acts the same, so only that byte counts. Code 85
    // leaves the flags alone.
    for (auto [code, before, after] : {std::tuple{83u, 0x10u, 0x12u}, {83u, 0x13u, 0x13u}, {84u, 0xFFu, 0xFDu},
                                       {0x153u, 0x10u, 0x12u}, {85u, 0x10u, 0x10u}}) {
        write_u32(sprite + 0x58, before);
        call(game::sprite_flag_message, sprite, 0, code);
        EXPECT_EQ(read_u32(sprite + 0x58), after) << code;
    }
}

// The watch is made with its handler numbers and its character in the
// payload; the attachment's removal announces event 72 with the pointer
// and the id byte.
TEST_F(LevelObjectBehaviours, WatchIsMadeForItsCharacterAndEvent72NamesIt) {
    const vaddr watch = 0x80560000, c = test::DbObjects::characters + 812 * 4;
    vaddr made = watch;
    // The answer is read from a variable captured by reference, so setting it to 0 later makes the
    // same fake refuse the spawn.
    neighbours.fake(fn::spawn_simple_object, [&](uint8_t*, recomp_context* x) { x->r2 = game::reg_of(made); });
    std::vector<uint32_t> announced;
    // The event's data is read while the call is running, since the sender need not keep the block
    // it points to any longer than that.
    neighbours.fake(fn::broadcast_event, [&](uint8_t*, recomp_context*) {
        const auto e = neighbours.last(fn::broadcast_event);
        announced = {read_u32(e.address("data")), read_u8(e.address("data") + 4), e.u32("message")};
    });
    write_u8(c + 0x3B, 17);
    // Filled with ones, so that the id byte and the zero countdown can be seen as written by the
    // routine and not left over.
    write_u32(watch + 0x2C, 0xFFFFFFFF);
    call(game::char_draw_handler_object_b, c);
    const auto s = neighbours.calls_to(fn::spawn_simple_object).at(0);
    // Handler numbers count as signed bytes, with -1 for none. Cutting to the low byte first
    // ignores whatever the upper bits of the argument hold.
    const auto i8 = [&](const char* word) { return int{static_cast<int8_t>(s.u32(word))}; };
    EXPECT_EQ((std::vector<int>{static_cast<int16_t>(s.u32("timer")), i8("expire"), i8("update"), i8("draw"),
                                int(s.u32("flags") & 0xFF), int(s.u32("kind") & 0xFF), int(s.u32("payload_size")),
                                int(s.u32("tag") & 0xFF), int(s.u32("group"))}),
              (std::vector<int>{300, -1, 78, -1, 0, 59, 8, 255, 1}));
    EXPECT_EQ(read_u32(watch + 0x28), c);
    EXPECT_EQ(read_u8(watch + 0x2C), 17);
    EXPECT_EQ(read_u16(watch + 0x2E), 0u) << "the countdown starts at 0";
    made = 0;
    // The spawn now answers 0. The routine has to notice that and leave the payload alone instead
    // of writing through a null address.
    call(game::char_draw_handler_object_b, c);  // refused: nothing to fill
    EXPECT_EQ(neighbours.count(fn::spawn_simple_object), 2u);

    call(game::broadcast_event_code72, c);
    EXPECT_EQ(announced, (std::vector<uint32_t>{c, 17, 72}));
}

TEST_F(LevelObjectBehaviours, WatchEndsOnEvent72NamingItsCharacter) {
    neighbours.fake(fn::object_destroy);
    neighbours.fake(fn::effect_message_default);
    const vaddr watch = 0x80560000, data = 0x80561000;
    const vaddr c = test::DbObjects::characters + 812 * 4;
    // The watch remembers its character twice, by address and by id byte. Either match on event 72
    // is enough to end it, as the rows show; the first row matches neither.
    write_u32(watch + 0x28, c);
    write_u8(watch + 0x2C, 17);
    const struct {
        const char* what;
        vaddr pointer;
        uint8_t id, code;
        size_t destroyed, passed_on;
    } rows[] = {
        {"another character", c + 812, 18, 72, 0, 0},
        {"by the pointer", c, 18, 72, 1, 0},
        {"by the id byte alone", c + 812, 17, 72, 1, 0},
        {"other messages go to the default handling", c, 17, 45, 0, 1},
    };
    for (const auto& r : rows) {
        neighbours.clear_calls();
        write_u32(data, r.pointer);
        write_u8(data + 4, r.id);
        call(game::char_watch_message, watch, data, r.code);
        EXPECT_EQ(neighbours.count(fn::object_destroy), r.destroyed) << r.what;
        EXPECT_EQ(neighbours.count(fn::effect_message_default), r.passed_on) << r.what;
    }
    // The default handling receives the event's data and code, then the addresses of the watch's
    // two payload fields and the watch itself. It is the call of the last row, as the calls were
    // cleared before it.
    EXPECT_EQ(args_of(fn::effect_message_default, 5)[0],
              (std::vector<uint32_t>{data, 45, watch + 0x28, watch + 0x2C, watch}));
}

TEST_F(LevelObjectBehaviours, WatchUpdateCountsDownOnlyForAPlayerAndEndsWhenTheSlotChanges) {
    const vaddr watch = 0x80560000;
    const vaddr c = test::DbObjects::characters + 812 * 4;
    write_u32(c, 1);
    write_u8(c + 0x3B, 17);
    write_u32(watch + 0x28, c);
    write_u8(watch + 0x2C, 17);
    write_u16(watch + 0x0E, 300);
    ticks(3);
    call(game::char_watch_update, watch);
    EXPECT_EQ(read_u16(watch + 0x2E), 0u) << "no camera record";
    // The camera record marks a character that is a player. Without it the countdown stood still;
    // with it two frames of three ticks take it from 0 to -6, while the watch's own timer keeps
    // its 300.
    write_u32(c + 0x318, cameras);
    for (int f = 0; f < 2; f++) call(game::char_watch_update, watch);
    EXPECT_EQ(static_cast<int16_t>(read_u16(watch + 0x2E)), -6) << "no lower bound";
    EXPECT_EQ(read_u16(watch + 0x0E), 300u);
    // One change per pass, with the other two fields put back: the character's first word cleared,
    // its byte at +4 set to 255, or its id byte no longer the remembered 17. Each of them sets the
    // timer to -1.
    for (auto change : {0, 1, 2}) {
        write_u32(c, change == 0 ? 0 : 1);
        write_u8(c + 4, change == 1 ? 255 : 3);
        write_u8(c + 0x3B, change == 2 ? 18 : 17);
        write_u16(watch + 0x0E, 300);
        call(game::char_watch_update, watch);
        EXPECT_EQ(static_cast<int16_t>(read_u16(watch + 0x0E)), -1) << change;
    }
}

TEST_F(LevelObjectBehaviours, DistantSoundCooldownKeepsSoundsAtLeast128TicksApart) {
    neighbours.fake(fn::sound_point_to_listener, [this](uint8_t* mem, recomp_context* c) {
        game::write_u32(mem, neighbours.last(fn::sound_point_to_listener).address("pan"), 0x40);
    });
    neighbours.fake(fn::sound_play);
    // The threshold is compared with a sum of fourth powers: 120 to the fourth is about 2.07e8, so
    // a character 120 away from the origin counts as distant, while 100 would give just 1e8.
    write_f32(0x800A191C, 1.0e8f);
    const vaddr c = test::DbObjects::characters + 812 * 2;
    write_f32(c + 0x14, 120.0f);
    write_f32(c + 0x18, 33.7f);
    // Records the frames in which a sound was played. The gaps between neighbours show the
    // cooldown, whatever random length was drawn for it.
    std::vector<int> played;
    for (int f = 0; f < 1000; f++) {
        const size_t before = neighbours.count(fn::sound_play);
        call(game::distant_char_ambient_sound, 2);
        if (neighbours.count(fn::sound_play) != before) played.push_back(f);
    }
    ASSERT_GE(played.size(), 3u);
    for (size_t i = 1; i < played.size(); i++) EXPECT_GE(played[i] - played[i - 1], 129) << i;
    // The point (0, y, 0) at full volume, far 20000 and near 19000; the
    // sound at 24000, panned by the first result, unpitched and dry.
    const auto a = neighbours.calls_to(fn::sound_point_to_listener)[0];
    // The height 33.7 arrives as 33. The sound's x and z are 0, even though the character stands
    // at an x of 120.
    EXPECT_EQ(a.words({"x", "y", "z", "volume", "far", "near"}), (std::vector<uint32_t>{0, 33, 0, 0x7FFF, 20000, 19000}));
    const auto s = neighbours.calls_to(fn::sound_play).back();
    EXPECT_GE(s.u32("id"), 108u);
    EXPECT_LE(s.u32("id"), 110u);
    EXPECT_EQ(s.words({"volume", "pan", "pitch", "fx"}), (std::vector<uint32_t>{24000, 0xC0, 0, 0}));
    // Far along z alone plays too; on the origin column nothing does.
    for (const float x : {0.0f, 120.0f}) {
        write_f32(c + 0x14, 0.0f);
        write_f32(c + 0x1C, x);
        // Clearing the cooldown byte lets the call reach the distance test; otherwise silence
        // could simply mean that the wait was still running.
        write_u8(0x800D98F0, 0);
        neighbours.clear_calls();
        call(game::distant_char_ambient_sound, 2);
        EXPECT_EQ(neighbours.count(fn::sound_play), x == 0.0f ? 0u : 1u) << "z " << x;
    }
}

// The countdown stops at 0 however many ticks a frame takes; the cooldown
// takes the first draw and the sound the second (unsigned); the height is
// truncated toward zero; the fourth powers are summed.
TEST_F(LevelObjectBehaviours, DistantSoundCountsDownToZeroAndDrawsCooldownThenSound) {
    constexpr vaddr cooldown = 0x800D98F0;
    neighbours.fake(fn::sound_point_to_listener, [this](uint8_t* mem, recomp_context* c) {
        game::write_u32(mem, neighbours.last(fn::sound_point_to_listener).address("pan"), 0x40);
    });
    neighbours.fake(fn::sound_play);
    write_f32(0x800A191C, 1.0e8f);
    const vaddr c = test::DbObjects::characters + 812 * 2;
    // 90 to the fourth is about 6.56e7, below the threshold of 1e8, and twice that is about
    // 1.31e8, above it. The negative z contributes just as much, since an even power drops the
    // sign.
    write_f32(c + 0x14, 90.0f);  // 90^4 alone is below the threshold, the two summed above
    write_f32(c + 0x18, -33.7f);
    write_f32(c + 0x1C, -90.0f);
    const struct {
        uint8_t before;
        int32_t ticks;
        uint8_t after;
    } rows[] = {{5, 3, 2}, {3, 3, 0}, {2, 3, 0}, {1, 6, 0}};
    for (const auto& r : rows) {
        write_u8(cooldown, r.before);
        ticks(r.ticks);
        call(game::distant_char_ambient_sound, 2);
        EXPECT_EQ(read_u8(cooldown), r.after) << int{r.before} << " " << r.ticks;
    }
    // A call that brings the cooldown down to 0 does not play yet. The sound has to wait for the
    // next call, which finds the 0.
    EXPECT_EQ(neighbours.count(fn::sound_point_to_listener), 0u) << "no test while the cooldown runs";
    EXPECT_EQ(neighbours.count(fn::sound_play), 0u);
    // Exactly two draws are provided. The first, 0x86, is 128 + 6 and leaves 6 to add to the least
    // cooldown of 128.
    std::deque<uint32_t> draws{0x86, 0x80000001};
    neighbours.fake(fn::rand_u32, [&draws](uint8_t*, recomp_context* ctx) {
        ctx->r2 = game::reg_of(draws.front());
        draws.pop_front();
    });
    call(game::distant_char_ambient_sound, 2);
    EXPECT_EQ(neighbours.last(fn::sound_point_to_listener).words({"x", "y", "z"}),
              (std::vector<uint32_t>{0, static_cast<uint32_t>(-33), 0}));
    EXPECT_EQ(read_u8(cooldown), 128u + 6u);
    // As an unsigned number the draw divides by 3 without remainder, so the id is 108. Taken as
    // signed, the remainder would be -1 and the id 107, outside the three sounds.
    EXPECT_EQ(neighbours.last(fn::sound_play).u32("id"), 108u) << "0x80000001 mod 3, unsigned";
    write_f32(c + 0x1C, 0.0f);
    write_u8(cooldown, 0);
    neighbours.clear_calls();
    call(game::distant_char_ambient_sound, 2);
    EXPECT_EQ(neighbours.count(fn::sound_play), 0u) << "x alone is not far enough";
}

} // namespace

} // namespace level_object_test
