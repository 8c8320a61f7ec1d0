// Rocking and scrolling objects, the room decal slots, the wheel room's
// scenery and music zone, the hazard room, the room handlers, room 19's
// flows, room 60 and the light group messages.
#include <gtest/gtest.h>

#include <cmath>
#include <deque>

#include "game/audio/character_sounds.h"
#include "game/audio/music_tracks.h"
#include "game/audio/positioned_sounds.h"
#include "game/behaviours/block2/ambient_effects.h"
#include "game/behaviours/block2/room_scenery.h"
#include "game/behaviours/block3/room_scenery.h"
#include "game/behaviours/common/entities.h"
#include "game/characters/character_life.h"
#include "game/characters/character_services.h"
#include "game/characters/motion.h"
#include "game/characters/player_life.h"
#include "game/debris_effects/random_effects.h"
#include "game/effects/asset_effects.h"
#include "game/effects/debris_class.h"
#include "game/effects/emitters.h"
#include "game/effects/halos.h"
#include "game/emitters/wobble_strips.h"
#include "game/framework/scene_hooks.h"
#include "game/framework/tumbling_pieces.h"
#include "game/framework/weather.h"
#include "game/gfx/asset_loader.h"
#include "game/gfx/leaf_maths.h"
#include "game/hud/angles.h"
#include "game/lights/light_controllers.h"
#include "game/lights/lights.h"
#include "game/modes/object_lists.h"
#include "game/scripting/entity_volumes.h"
#include "game/setpieces/boards.h"
#include "game/setpieces/spinners.h"
#include "game/setpieces/swings.h"
#include "game/setpieces/tex_scroll.h"
#include "game/setpieces/texture_frames.h"
#include "game/setpieces/vertex_handlers.h"
#include "game/type_effects/type_handlers.h"
#include "level_object_fixture.h"
#include "support/game_heap.h"

namespace room_scenery_test {

namespace fn = game::fn;

using namespace level_object_test;

namespace {
// These addresses tag rows in tests that compare calls to different functions in one ordered list.
// The per-function records lose the order between two functions, so the recorded call's own
// address has to be kept beside its arguments.
constexpr vaddr crossfade = fn::music_crossfade.address, music_stop = fn::music_stop.address;
constexpr vaddr scratch_list = 0x80570000;

// Shared fixture: it replaces the routines that the room code calls with recording fakes, so a
// test checks which calls went out and with which words, and the behaviour of those routines stays
// out of the result. The helpers write game memory at the raw offsets the code under test reads.
class RoomScenery : public LevelObjectFixture {
protected:
    void SetUp() override {
        LevelObjectFixture::SetUp();
        // The base SetUp has to run first, because the fakes are registered on the neighbours it
        // prepares. Tests that need a returned value, or a look at memory during the call,
        // register a fake of their own later.
        neighbours.fake_all(fn::sound_play_3d, fn::object_destroy, fn::spin_angle_update, fn::event_start_update,
                            fn::music_crossfade, fn::music_stop, fn::tumble_piece_create, fn::char_cut_in_half,
                            fn::sound_play_character_voice, fn::char_debris_effects, fn::char_mark_finished,
                            fn::func_1507CD64, fn::entity_set_state, fn::entity_find_by_position,
                            fn::shared_anim_counter_step, fn::segment_override_add);
    }
    // rand_u32 answers these words in turn.
    void script_random(std::deque<uint32_t> words) {
        // The lambda owns its copy of the queue and is mutable so that draws persist between
        // calls. Once the words run out, rand_u32 answers 0, which for a chance test is a low draw
        // and not a neutral one. Calling the helper again installs a new script from its first
        // word.
        neighbours.fake(fn::rand_u32, [words](uint8_t*, recomp_context* c) mutable {
            c->r2 = words.empty() ? 0 : words.front();
            if (!words.empty()) words.pop_front();
        });
    }
    // A character that char_lookup finds by id (the others are missing).
    void character(uint32_t id, vaddr record) {
        // The id comes from the call just recorded, so the recording must happen before the fake's
        // body runs. One id is known at a time: a second use of this helper replaces the first,
        // which tests use to make a character disappear.
        neighbours.fake(fn::char_lookup, [id, record, this](uint8_t*, recomp_context* c) {
            c->r2 = neighbours.last(fn::char_lookup).u32("id") == id ? record : 0;
        });
    }
    void eye(uint32_t view, float x, float y, float z) {
        // Camera records are 2464 bytes apart and hold the eye as three consecutive floats at
        // +0x2F8.
        const vaddr e = cameras + 2464 * view + 0x2F8;
        write_f32(e, x);
        write_f32(e + 4, y);
        write_f32(e + 8, z);
    }
    // Writes display list commands as pairs of 32-bit words, 8 bytes a command, so command n lies
    // at byte 8 * n. The tests below use that to find a command again: the third one is at +16.
    void commands(vaddr at, std::initializer_list<std::pair<uint32_t, uint32_t>> list) {
        for (auto [w0, w1] : list) {
            write_u32(at, w0);
            write_u32(at + 4, w1);
            at += 8;
        }
    }
};

// ---- rocking and scrolling ----------------------------------------------

TEST_F(RoomScenery, RockingPlaysItsSoundEvery256TicksAndPullsBackSigned) {
    // Three game-data floats drive the rocking: the pull back towards angle 0, the push, and the
    // damping factor. With the push at 0 and the damping at 1, this first part sees the pull
    // alone.
    write_f32(0x800A03F0, 0.5f);
    write_f32(0x800A03F4, 0.0f);
    write_f32(0x800A03F8, 1.0f);
    test::DbObject o = object(1);
    // The counter starts at 250 so that 6 ticks bring it to exactly 256, where it wraps to 0 and
    // the sound plays. The angle 359 counts as -1, so the speed becomes 1 * 0.5 and the angle
    // 359.5.
    o.position(10, 20, 30).u32(0x7C, 250).angle(0, 359.0f);
    ticks(6);
    call(game::dbobj_rocking_update, o.at);
    EXPECT_EQ(o.u32(0x7C), 0u);
    EXPECT_EQ(args_of(fn::sound_play_3d, 10),
              (std::vector<std::vector<uint32_t>>{{15, 22000, 0, 0, 0, 10, 20, 30, 500, 1000}}));
    EXPECT_FLOAT_EQ(o.f32(0x60), 0.5f) << "359 pulls back as -1";
    EXPECT_FLOAT_EQ(o.angle(0), 359.5f);
    // Now the angle counts as -0.5, which adds 0.25 to the speed of 0.5. The new speed 0.75 takes
    // 359.5 to 360.25, stored as 0.25. The counter is only at 1, so no second sound is due.
    ticks(1);
    call(game::dbobj_rocking_update, o.at);
    EXPECT_FLOAT_EQ(o.angle(0), 0.25f) << "wrapped into [0, 360)";
    EXPECT_EQ(neighbours.count(fn::sound_play_3d), 1u);

    // The push: sin of the counter's byte angle (64: a quarter turn) times
    // the second float, once more with bit 2 of +0x4F, then the damping.
    write_f32(0x800A03F4, 2.0f);
    write_f32(0x800A03F8, 0.5f);
    // 0xFB sets all bits except bit 2, which shows that no other flag doubles the push. For flags
    // 0 the counter goes 60 + 4 = 64, the push is 1 * 2.0 and the damping halves it to 1.0; with
    // bit 2 the push is 4.0 and leaves 2.0. The angle moves by the damped speed.
    for (const auto& [flags, v] : {std::pair<uint32_t, float>{0x00, 1.0f}, {0x04, 2.0f}, {0xFB, 1.0f}}) {
        SCOPED_TRACE(flags);
        o.u32(0x7C, 60).f32(0x60, 0.0f).angle(0, 0.0f).u8(0x4F, flags);
        ticks(4);
        call(game::dbobj_rocking_update, o.at);
        EXPECT_NEAR(o.f32(0x60), v, 1e-5f);
        EXPECT_NEAR(o.angle(0), v, 1e-5f);
    }
}

// Adds what the scrolling update needs on top of the common fakes: a heap for the block it hangs
// on +0x7C, an asset loader, a texture image search, and an object with two vertices whose t
// coordinates can be followed.
class ScrollingObject : public RoomScenery {
protected:
    test::DbObject o() { return object(1); }
    void SetUp() override {
        RoomScenery::SetUp();
        // The update allocates its state block on first use, so the game heap has to exist before
        // any test calls it.
        test::start_game_heap(rdram, &ctx, neighbours, 0x20000);
        // The address returned encodes the asset number, so a test can tell from a pointer which
        // asset was loaded: 0x80600000 + (0x2C1 << 12) is 0x808C1000. The size goes back through
        // the caller's pointer.
        neighbours.fake(fn::asset_load_inflate, [this](uint8_t* mem, recomp_context* c) {
            const test::DeclaredCall received = neighbours.last(fn::asset_load_inflate);
            game::write_u32(mem, received.address("size"), 0x800);
            c->r2 = 0x80600000 + (received.u32("n") << 12);
        });
        // The second image index is returned through a pointer and read from palette_index at call
        // time, so a test may change the member after SetUp. An index of 0 stands for a list with
        // no second image.
        neighbours.fake(fn::dl_find_texture_images, [this](uint8_t* mem, recomp_context* c) {
            game::write_u32(mem, neighbours.last(fn::dl_find_texture_images).address("second"), palette_index);
            c->r2 = 3;
        });
        vertices_of(1, {{0, 0, 0}, {1, 1, 1}});
        // Vertices are 16 bytes with t at +0x0A. The source copy holds the home phase of 300,
        // while the drawn buffer starts at 300 and 1324; the second vertex shows that the whole
        // buffer moves together.
        write_u16(o().u32(db::source_vertices) + 0x0A, 300);  // the home phase
        for (uint32_t v = 0; v < 2; v++) write_u16(o().u32(db::vertex_buffers) + 16 * v + 0x0A, 300 + 1024 * v);
    }
    uint32_t palette_index = 6;
    // Coordinate 5 counts 16-bit words within a vertex, which is the same t at byte +0x0A. The
    // value is signed, which matters for scrolls below zero.
    int16_t t_of(uint32_t v) { return buffer_coordinate(1, 0, v, 5); }
};

TEST_F(ScrollingObject, RunsUpTo300StopsAtHomeAndOverridesTheSegments) {
    o().state(2);
    // Four ticks add 25 each, so the first call reaches speed 100 and takes 100 off both t values:
    // 300 becomes 200 and 1324 becomes 1224.
    ticks(4);
    call(game::dbobj_scroll_texture_update, o().at);
    const vaddr block = o().u32(0x7C);
    ASSERT_NE(block, 0u);
    EXPECT_EQ(read_u32(block), 6u);
    EXPECT_EQ(read_u16(block + 4), 300u);
    EXPECT_EQ(read_f32(block + 8), 100.0f);
    EXPECT_EQ(t_of(0), 200);
    EXPECT_EQ(t_of(1), 1224);
    // The running object's segments point at the loaded asset and at a place 0x600 into it for the
    // palette.
    EXPECT_EQ(args_of(fn::segment_override_add, 5).back(),
              (std::vector<uint32_t>{o().at, 0x808C1000, 0x808C1600, 4, 5}));
    // Four more calls at 100 apiece would reach 500; the speed is held at 300.
    for (int f = 0; f < 4; f++) call(game::dbobj_scroll_texture_update, o().at);
    EXPECT_EQ(read_f32(block + 8), 300.0f);
    // Stopping: the speed falls to 100, then the texture halts at its home phase.
    o().state(1);
    // 2048 is a whole texture period here, so 300 + 2048 has the same phase as home even though
    // the number differs. The speed is put at 100 by hand because the halt is allowed from there.
    write_u16(o().u32(db::vertex_buffers) + 0x0A, 300 + 2048);
    write_f32(block + 8, 100.0f);
    call(game::dbobj_scroll_texture_update, o().at);
    EXPECT_EQ(o().state(), 3u);
    EXPECT_EQ(read_f32(block + 8), 0.0f);
    EXPECT_EQ(t_of(0), 2348) << "already at home: not moved";
    // The last load after the halt asks for asset 0x1C0, a different one from the asset used while
    // running.
    EXPECT_EQ(args_of(fn::asset_load_inflate, 1).back(), (std::vector<uint32_t>{0x1C0}));
}

TEST_F(ScrollingObject, OneTextureImageGivesNoPaletteAndFarScrollsComeBack) {
    // With no second image the override gets 0 for its palette instead of an address inside the
    // asset.
    palette_index = 0;
    o().state(2);
    // One call moves t by 25, from -10230 to -10255, which is past -10240. The code then adds
    // 10240 to all vertices. That is five periods of 2048, so the picture does not jump, and t
    // stays within 16 bits.
    write_u16(o().u32(db::vertex_buffers) + 0x0A, static_cast<uint16_t>(-10230));
    call(game::dbobj_scroll_texture_update, o().at);
    EXPECT_EQ(args_of(fn::segment_override_add, 5).back()[2], 0u);
    EXPECT_EQ(t_of(0), -10255 + 10240);
    // This vertex was nowhere near the limit itself. It must shift with the first one, or the
    // texture would stretch between them.
    EXPECT_EQ(t_of(1), 1324 - 25 + 10240) << "the whole buffer comes back";
}

// Two of the four slots are filled, with empty ones between them, so the clear has to skip zeros
// and go on. Slots are zeroed after their object is destroyed; without that the second call would
// destroy the same two objects again.
TEST_F(RoomScenery, RoomDecalsClearIsSafeTwice) {
    write_u32(0x800D98D0, 0x80560000);
    write_u32(0x800D98D4, 0);
    write_u32(0x800D98D8, 0x80561000);
    write_u32(0x800D98DC, 0);
    call(game::room_decals_clear);
    call(game::room_decals_clear);
    EXPECT_EQ(args_of(fn::object_destroy, 1), (std::vector<std::vector<uint32_t>>{{0x80560000}, {0x80561000}}));
    for (uint32_t i = 0; i < 4; i++) EXPECT_EQ(read_u32(0x800D98D0 + 4 * i), 0u);
}

TEST_F(RoomScenery, CutsceneKindsElevenToThirteenHideAttachments) {
    const vaddr routine = 0x15999000, object = 0x80560000;
    // The routine is reached through a pointer in game memory. Its answer of 7 separates a call
    // that went through from the 0 returned when the cutscene suppresses it.
    neighbours.fake(routine, 7);
    write_u32(0x8008ADA8, routine);
    // The rows show that two conditions have to hold: the flag must be exactly 1, since 2 does not
    // count, and the kind must lie in the range that ends at 13, since 14 is already outside.
    for (auto [flag, kind, in_cutscene] : {std::tuple{1, 11, true}, {1, 13, true}, {1, 14, false}, {0, 12, false},
                                           {2, 12, false}}) {
        write_u8(0x800C35EA, static_cast<uint8_t>(flag));
        write_u8(0x800C35E8, static_cast<uint8_t>(kind));
        EXPECT_EQ(call(game::cutscene_kind_test), in_cutscene ? 1u : 0u);
        EXPECT_EQ(call(game::attach_call_unless_cutscene, object), in_cutscene ? 0u : 7u);
        // Rewritten for each row, because the hide sets bit 0x20000 in place. The other bits, here
        // 0x10001, have to survive, and the return value is 1 whether or not the object was
        // hidden.
        write_u32(object + 0x60, 0x10001);
        EXPECT_EQ(call(game::attach_hide_in_cutscene, object), 1u);
        EXPECT_EQ(read_u32(object + 0x60), in_cutscene ? 0x30001u : 0x10001u);
    }
}

// ---- the wheel room -----------------------------------------------------

TEST_F(RoomScenery, WheelSpeedIsMirroredCopiedAndPassedOn) {
    // The speed is the high half of object 3's parameter word. The low half 0x1234 is there to
    // show that it is dropped: the counter piece gets -0x0200 as 0xFE000000 and the co piece gets
    // 0x02000000.
    object(3).params(0x02001234);
    test::DbObject counter = object(4), co = object(5), event = object(6);
    counter.state(0);
    event.state(0);
    call(game::dbobj_counter_spin, counter.at);
    EXPECT_EQ(counter.u32(db::routine_params), 0xFE000000u);
    call(game::dbobj_co_spin, co.at);
    EXPECT_EQ(co.u32(db::routine_params), 0x02000000u);
    EXPECT_EQ(neighbours.count(fn::spin_angle_update), 2u);
    const vaddr made = 0x80560000;
    event.u32(0x7C, made);
    call(game::dbobj_event_speed_byte, event.at);
    // The event takes the speed in sixteenths, as one byte: 0x0200 / 16 = 0x20.
    EXPECT_EQ(read_u8(made + 0x13), 0x20u);
    // Both targets are set to 0 first, so any write by a held piece would show. Only the copying
    // stops: event_start_update still runs for the held event, which makes two calls in all.
    counter.params(0).state(0, true);
    event.state(0, true);
    write_u8(made + 0x13, 0);
    call(game::dbobj_counter_spin, counter.at);
    call(game::dbobj_event_speed_byte, event.at);
    EXPECT_EQ(counter.u32(db::routine_params), 0u) << "held pieces keep their word";
    EXPECT_EQ(read_u8(made + 0x13), 0u);
    EXPECT_EQ(neighbours.count(fn::event_start_update), 2u);
}

TEST_F(RoomScenery, TextureScrollFromAnotherObjectsHeight) {
    object_with_id(5, 9).position(0, 2000, 0);
    test::DbObject o = object(1);
    const vaddr list = 0x80560000;
    // The third command is the tile size command (0xF2) to be patched. Its low 12 bits are the
    // field that scrolls, while the 0xABC above them must come through unchanged.
    commands(list, {{0xE7000000, 0}, {0xFD100000, 0}, {0xF2ABC000, 0x00FFF0FF}, {0xDF000000, 0}});
    o.u32(db::display_list, list).params(0x09);
    call(game::dbobj_texture_scroll_from_height, o.at);
    // The command's index, 2, is what the object keeps at +0x7C. The error cases below check that
    // this word is still 0.
    EXPECT_EQ(o.u32(0x7C), 2u);
    // The height 2000 gives -2669, and wrapping by 1024 gives -2669 + 3 * 1024 = 403, or 0x193.
    EXPECT_EQ(read_u32(list + 16), 0xF2ABC193u) << "-2669 wraps to 403";
    // Bit 15 of the parameters reverses the direction: 836 - 403 = 433. The low bits still name
    // object 9.
    o.params(0x8009);
    call(game::dbobj_texture_scroll_from_height, o.at);
    EXPECT_EQ(read_u32(list + 16) & 0xFFF, 433u) << "836 - v";
    // Bad input leaves the object and its list alone.
    test::DbObject lost = object(2);
    // Id 0x0A belongs to no object, so there is no height to read and nothing may be written.
    lost.u32(db::display_list, list).params(0x0A);
    call(game::dbobj_texture_scroll_from_height, lost.at);
    EXPECT_EQ(lost.u32(0x7C), 0u);
    const vaddr no_tile = 0x80561000;
    // The tile command sits behind the end command. Patching it would mean the scan had run off
    // the list into whatever memory follows.
    commands(no_tile, {{0xE7000000, 0}, {0xDF000000, 0}, {0xF2000000, 0}});
    lost.u32(db::display_list, no_tile).params(0x09);
    call(game::dbobj_texture_scroll_from_height, lost.at);
    EXPECT_EQ(lost.u32(0x7C), 0u);
    EXPECT_EQ(read_u32(no_tile + 16), 0xF2000000u) << "the scan stops at G_ENDDL";
}

TEST_F(RoomScenery, FollowerOfCharacter12) {
    // Character records are 812 bytes, with the position as floats at +0x14, +0x18 and +0x1C. The
    // fractions are chosen to show where the conversion to integers happens.
    const vaddr c = test::DbObjects::characters + 812 * 5;
    write_f32(c + 0x14, 100.7f);
    write_f32(c + 0x18, -20.5f);
    write_f32(c + 0x1C, 3.2f);
    test::DbObject o = object(1);
    o.position(1, 2, 3);
    // The same record is first offered under id 11, so the lookup of 12 fails and the object must
    // stay where it is.
    character(11, c);
    call(game::dbobj_follow_character12, o.at);
    EXPECT_EQ(o.x(), 1) << "no character 12: unchanged";
    character(12, c);
    call(game::dbobj_follow_character12, o.at);
    EXPECT_EQ(o.x(), 70);
    // The offset is added before the fraction is cut: -20.5 + 50 = 29.5 gives 29. Cutting first
    // would give -20 + 50 = 30.
    EXPECT_EQ(o.y(), 29);
    EXPECT_EQ(o.z(), 33);
}

TEST_F(RoomScenery, MusicZoneIsACylinderAboveY2301) {
    script_random({0xFFFF});
    // The axis is at x -2418, z 1775. The last two rows bracket the radius: 1200 units away is
    // outside, 1199 is inside. The first two do the same for the floor, with 2300 outside and 2301
    // inside. The height of 5000 shows no ceiling in the way.
    const struct {
        float x, y, z;
        uint32_t inside;
    } rows[] = {{-2418.0f, 2301.0f, 1775.0f, 1}, {-2418.0f, 2300.0f, 1775.0f, 0}, {-2418.0f, 5000.0f, 1775.0f, 1},
                {-1218.0f, 5000.0f, 1775.0f, 0}, {-1219.0f, 5000.0f, 1775.0f, 1}};
    std::vector<std::vector<uint32_t>> expected;
    // Mirrors the flag at 0x800887F4. Music calls are expected when the flag changes, not while it
    // holds, and the order within an entry or an exit is part of the check.
    uint32_t was = 0;
    for (const auto& r : rows) {
        eye(2, r.x, r.y, r.z);
        call(game::camera_zone_music_and_spawns, 2);
        EXPECT_EQ(read_u32(0x800887F4), r.inside) << r.x << " " << r.y;
        if (r.inside && !was) expected.insert(expected.end(), {{crossfade, 0x5F, 0xF, 6}, {music_stop, 0x10, 4, 0}});
        if (!r.inside && was) expected.insert(expected.end(), {{crossfade, 0xF, 0x5F, 4}, {crossfade, 0x10, 0, 3}});
        was = r.inside;
    }
    std::vector<std::vector<uint32_t>> got;
    // Walks all recorded calls to keep crossfades and stops in their real order. music_stop has
    // two arguments, so its row is padded with 0 to match the shape of the expected rows.
    for (const auto& c : neighbours.calls()) {
        if (c.vram == crossfade) {
            const std::vector<uint32_t> words = test::declared_words(c, 3);
            got.push_back({c.vram, words[0], words[1], words[2]});
        }
        if (c.vram == music_stop) {
            const std::vector<uint32_t> words = test::declared_words(c, 2);
            got.push_back({c.vram, words[0], words[1], 0});
        }
    }
    EXPECT_EQ(got, expected);
}

TEST_F(RoomScenery, DriftersScatterBelowTheZoneOneTimeInEight) {
    // Fixed cosine and sine values make the scatter computable by hand and give the two axes
    // different signs.
    neighbours.fake(fn::byte_angle_cosf, [](uint8_t*, recomp_context* c) { c->f0.fl = 0.5f; });
    neighbours.fake(fn::byte_angle_sinf, [](uint8_t*, recomp_context* c) { c->f0.fl = -0.25f; });
    // These two floats are the centre of the scatter, so the pieces appear around x 10, z 20 and
    // not around the zone's axis.
    write_f32(0x800A04D0, 10.0f);
    write_f32(0x800A04D4, 20.0f);
    eye(0, -2418.0f, 1582.0f, 1775.0f);
    // The low 16 bits of the first draw decide: below 0x2000 out of 0x10000 is one in eight, and
    // 0x1FFF is the last value that passes. The second draw gives the distance, 6750 % 900 = 450,
    // and the third the byte angle, 0x140 cut to 0x40. So x is 10 + 450 * 0.5 = 235 and z is 20 -
    // 112.5, cut to -92.
    script_random({0x12340000 | 0x1FFF, 450 + 900 * 7, 0x140, 0xC000});
    call(game::camera_zone_music_and_spawns, 0);
    ASSERT_EQ(neighbours.count(fn::tumble_piece_create), 1u);
    EXPECT_EQ(args_of(fn::tumble_piece_create, 11)[0],
              (std::vector<uint32_t>{1, 235, 1583, static_cast<uint32_t>(-92), 7, 1200, 37, 10, 30, 3, 8}));
    EXPECT_EQ(args_of(fn::byte_angle_cosf, 1)[0][0], 0x40u);
    // 0x2000 is the first draw that fails. The next case has a draw of 0, which would pass, so
    // there the height alone stops the spawn.
    script_random({0x2000});
    call(game::camera_zone_music_and_spawns, 0);
    eye(0, -2418.0f, 1583.0f, 1775.0f);
    script_random({0});
    call(game::camera_zone_music_and_spawns, 0);
    EXPECT_EQ(neighbours.count(fn::tumble_piece_create), 1u) << "no chance, then too high";
}

TEST_F(RoomScenery, SoundLoopQuietOnceProgressBit83IsSet) {
    neighbours.fake(fn::setpiece_sound_loop);
    const vaddr progress = 0x80560000;
    write_u32(0x800D2E4C, progress);
    // Object 1 plays the loop, but object 0's state picks it: sound 0x353 at 1000 while state 0 is
    // not held, and 0x43 at 400 once it is.
    object(0).state(0);
    call(game::dbobj_sound_loop_behaviour, object(1).at);
    object(0).state(0, true);
    call(game::dbobj_sound_loop_behaviour, object(1).at);
    // Progress bits are packed eight to a byte: bit 83 is bit 3 of byte 10, hence 0x08. The third
    // call then adds no row.
    write_u8(progress + 10, 0x08);
    call(game::dbobj_sound_loop_behaviour, object(1).at);
    EXPECT_EQ(args_of(fn::setpiece_sound_loop),
              (std::vector<std::vector<uint32_t>>{{object(1).at, 1, 0x353, bits(1000.0f)},
                                                  {object(1).at, 1, 0x43, bits(400.0f)}}));
}

// ---- the hazard room ----------------------------------------------------

TEST_F(RoomScenery, HazardRoomScrollsAndRunsEveryTriggeredSplit) {
    object_with_id(2, 250);
    object_with_id(3, 249);
    object_with_id(4, 248);
    object_with_id(5, 251);
    // Objects 2 and 4 are touched with 0 and object 3 with 1. Two cuts are expected, so object 3
    // must not count, and the first split must not end the scan before the other one is handled.
    objects->touch(2, 0);
    objects->touch(4, 0);
    objects->touch(3, 1);
    ticks(2);
    for (uint32_t i = 0; i < 4; i++) write_u32(game::texture_animation_data::texture_scroll_offsets + 4 * i, 1000);
    call(game::hazard_room_update, 0);
    EXPECT_EQ(args_of(fn::char_cut_in_half, 1), (std::vector<std::vector<uint32_t>>{{player}, {player}}));
    EXPECT_EQ(args_of(fn::sound_play_character_voice, 5),
              (std::vector<std::vector<uint32_t>>(2, {1575, player, 0x7FFF, 200, 700})));
    EXPECT_EQ(neighbours.count(fn::char_debris_effects), 0u);
    // Two ticks at rates of 40, -66, -8 and 92 per tick, starting from 1000. Signed values are
    // compared because some of the offsets run downwards.
    const int32_t scrolled[] = {1080, 868, 984, 1184};
    for (uint32_t i = 0; i < 4; i++) EXPECT_EQ(static_cast<int32_t>(read_u32(game::texture_animation_data::texture_scroll_offsets + 4 * i)), scrolled[i]);
    neighbours.clear_calls();
    objects->touch(5, 0);
    // A nonzero byte here marks the player as dying. Object 5 is touched already, so the silence
    // comes from this byte and not from a lack of triggers.
    write_u8(player_state + 0x120, 1);
    call(game::hazard_room_update, 0);
    EXPECT_TRUE(neighbours.calls().empty()) << "a dying player suspends the triggers";
    EXPECT_EQ(static_cast<int32_t>(read_u32(game::texture_animation_data::texture_scroll_offsets)), 1160) << "the textures still scroll";
    write_u8(player_state + 0x120, 0);
    // Trigger masks are one 32-bit word per object, so +8 and +16 belong to objects 2 and 4.
    // Clearing them leaves id 251, whose effect is debris and not a split.
    write_u32(test::DbObjects::masks + 8, 0);
    write_u32(test::DbObjects::masks + 16, 0);
    call(game::hazard_room_update, 0);
    EXPECT_EQ(args_of(fn::char_debris_effects, 8),
              (std::vector<std::vector<uint32_t>>{{player, 1, 1, 1, 1, 0, 255, 1}}));
    EXPECT_EQ(args_of(fn::func_1507CD64, 2), (std::vector<std::vector<uint32_t>>{{player, 6}}));
    EXPECT_EQ(neighbours.count(fn::char_mark_finished), 1u);
}

TEST_F(RoomScenery, SplitHalvesPulseOnOppositeSides) {
    std::vector<float> sides;
    // The template is checked inside the fake, while the caller is still running, because its
    // memory may be reused once split_half_pulse returns. Only the sideways offset is collected
    // for comparison afterwards.
    neighbours.fake(fn::effect_class41_create, [&sides, this](uint8_t* mem, recomp_context* c) {
        const test::DeclaredCall received = neighbours.last(fn::effect_class41_create);
        const vaddr t = received.address("source");
        sides.push_back(game::read_f32(mem, t + 0x1C));
        EXPECT_EQ(game::read_u32(mem, t + 4), player + 812);
        EXPECT_EQ(game::read_u8(mem, t), 0x21u);
        EXPECT_EQ((std::vector<uint32_t>{game::read_u8(mem, t + 0x24), game::read_u16(mem, t + 0x26),
                                         game::read_u16(mem, t + 0x28), game::read_u16(mem, t + 0x2A),
                                         game::read_u16(mem, t + 0x2C), game::read_u8(mem, t + 0x2E),
                                         game::read_u8(mem, t + 0x2F), game::read_u8(mem, t + 0x30),
                                         game::read_u8(mem, t + 0x38), game::read_u8(mem, t + 0x39)}),
                  (std::vector<uint32_t>{2, 50, 22, 2000, 0, 6, 7, 255, 0, 255}));
        EXPECT_EQ(game::read_f32(mem, t + 0x34), 0.75f);
        EXPECT_EQ(received.u32("payload"), 0u);
        for (uint32_t i : {0x01u, 0x02u, 0x03u, 0x09u, 0x0Bu, 0x25u, 0x31u, 0x33u, 0x3Au, 0x3Bu})
            EXPECT_EQ(game::read_u8(mem, t + i), 0u) << "an unset byte, +" << i;
    });
    write_f32(0x800A0890, 0.75f);
    // This character byte is expected as the first byte of the template, and the float above it at
    // +0x34.
    write_u8(player + 812 + 0x3B, 0x21);
    // Fills 0x400 bytes below the stack pointer with a pattern before the calls. A template byte
    // that the code forgot to clear would then read 0xA5, where fresh memory might hide it by
    // being 0.
    for (vaddr a = U32(ctx.r29) - 0x400; a < U32(ctx.r29); a += 4) write_u32(a, 0xA5A5A5A5);
    // 0x100 acts like 0 and 7 acts like 1, so the side argument is not compared as a full word.
    for (uint32_t side : {0u, 1u, 0x100u, 7u}) call(game::split_half_pulse, player + 812, side);
    EXPECT_EQ(sides, (std::vector<float>{30.0f, -30.0f, 30.0f, -30.0f}));
}

TEST_F(RoomScenery, StillBeamThrowsSparksFromEndATowardsEndB) {
    const vaddr effect = 0x80560000, ends = 0x80561000;
    // The beam runs from A to B by (10, 0, -10). Its middle component is 0, so a mixed-up axis
    // would show in the velocity.
    const float a[3] = {1, 2, 3}, b[3] = {11, 2, -7};
    for (uint32_t k = 0; k < 3; k++) {
        write_f32(ends + 4 * k, a[k]);
        write_f32(ends + 12 + 4 * k, b[k]);
        write_f32(ends + 24 + 4 * k, 0.0f);
    }
    write_f32(0x800A0894, 0.01f);
    neighbours.fake(fn::rand_unit, [](uint8_t*, recomp_context* c) { c->f0.fl = 0.5f; });
    EXPECT_EQ(call(game::beam_spark_scale_init, effect), 1u);
    EXPECT_FLOAT_EQ(read_f32(effect + 0x74), 4.25f);
    std::vector<std::vector<float>> seen;
    // Position and velocity are passed by address, so their floats are copied out during the call.
    neighbours.fake(fn::effect_burst_random, [&seen, this](uint8_t* mem, recomp_context* c) {
        const test::DeclaredCall received = neighbours.last(fn::effect_burst_random);
        std::vector<float> row;
        for (uint32_t k = 0; k < 3; k++) row.push_back(game::read_f32(mem, received.address("position") + 4 * k));
        for (uint32_t k = 0; k < 3; k++) row.push_back(game::read_f32(mem, received.address("velocity") + 4 * k));
        seen.push_back(row);
    });
    // Replaces the scale that the init just stored with a round number: the spark's velocity
    // becomes 2 * (10, 0, -10) = (20, 0, -20).
    write_f32(effect + 0x74, 2.0f);
    write_u8(effect + 0x0C, 3);
    // With both end velocities at zero, the time must not matter, so t = 0 and t = 5 have to give
    // the same spark.
    for (float t : {0.0f, 5.0f}) {
        write_u32(0x80562000, game::float_bits(t));
        const vaddr still = ends + 24;
        call(game::beam_spark_emit, ends, ends + 12, still, still, game::float_bits(t), effect);
    }
    const std::vector<float> expected{1, 2, 3, 20, 0, -20};
    EXPECT_EQ(seen, (std::vector<std::vector<float>>{expected, expected}));
    const auto c = neighbours.calls_to(fn::effect_burst_random)[0];
    EXPECT_EQ(c.u32("tag"), 3u) << "the effect's tag";

    // Moving ends: each end moves by its own velocity times t; the other
    // words come from the draws and the game-data floats.
    const vaddr va = ends + 0x40, vb = ends + 0x50;
    // A moves by 1 along x and B by 2 along z. At t = 2 they stand at (3, 2, 3) and (11, 2, -3),
    // so the difference is (8, 0, -6) and, doubled by the scale, the velocity is (16, 0, -12).
    for (uint32_t k = 0; k < 3; k++) {
        write_f32(va + 4 * k, k == 0 ? 1.0f : 0.0f);
        write_f32(vb + 4 * k, k == 2 ? 2.0f : 0.0f);
    }
    // Values of 10, 20, 30 and 40 make it visible which game-data float ends up in which argument.
    for (uint32_t i = 1; i < 5; i++) write_f32(0x800A0894 + 4 * i, static_cast<float>(i * 10));
    write_u8(effect + 0x01, 5);
    script_random({0x23, 157});
    call(game::beam_spark_emit, ends, ends + 12, va, vb, game::float_bits(2.0f), effect);
    EXPECT_EQ(seen.back(), (std::vector<float>{3, 2, 3, 16, 0, -12})) << "from A + 2 va towards B + 2 vb";
    const auto moving = neighbours.calls_to(fn::effect_burst_random).back();
    // With rand_unit at 0.5 the size is 0.5 * 61 + 60 = 90.5. The two scripted words give a
    // lifetime of 3 + 35 = 38 from 0x23 and an alpha of 157 % 156 + 100 = 101. The group is the
    // effect's byte at +1.
    EXPECT_EQ(moving.words({"colour_set", "size", "scalar_d", "drag", "scalar_e", "lifetime", "alpha", "value_f", "value_g",
                            "wobble", "group"}),
              (std::vector<uint32_t>{0, game::float_bits(0.5f * 61 + 60), game::float_bits(10), game::float_bits(20),
                                     game::float_bits(0.5f * 30 + 40), 0x3 + 35, 157 % 156 + 100, 30, 8, 0, 5}));
}

// ---- room handlers ------------------------------------------------------

TEST_F(RoomScenery, WheelCarriesEntityTwoAndAnswersTheAngleOfAPoint) {
    // The first and third floats convert degrees to radians and back. The middle one is the fixed
    // z at which the entity is placed.
    write_f32(0x800A0830, 0.017453292f);
    write_f32(0x800A0834, 123.0f);
    write_f32(0x800A0838, 57.29578f);
    object_with_id(2, 4).angle(2, 0.0f);
    call(game::wheel_entity_follow, 0);
    // The wheel's pivot is at (-1, 44) and the entity rides at (77, 197) from it, which at angle 0
    // gives (76, 241).
    EXPECT_EQ(args_of(fn::entity_find_by_position), (std::vector<std::vector<uint32_t>>{{2, 76, 241, 123}}));
    EXPECT_EQ(args_of(fn::shared_anim_counter_step, 2), (std::vector<std::vector<uint32_t>>{{5, 3}}));
    // At 30 degrees both the sine and the cosine turn the point.
    object(2).angle(2, 30.0f);
    neighbours.clear_calls();
    call(game::wheel_entity_follow, 0);
    const float a = 30.0f * 0.017453292f;
    // Uses the game's own sine and cosine, so the expected position carries the same rounding as
    // the code and can be compared exactly after truncation.
    const float s = fn::fast_sinf(rdram, &ctx, a), c = fn::fast_cosf(rdram, &ctx, a);
    const auto word = [](float v) { return static_cast<uint32_t>(static_cast<int32_t>(v)); };
    EXPECT_EQ(args_of(fn::entity_find_by_position),
              (std::vector<std::vector<uint32_t>>{{2, word(77.0f * c - 197.0f * s - 1.0f), word(77.0f * s + 197.0f * c + 44.0f), 123}}));
    // A check worked out by hand, in case the formula above were wrong in the same way as the
    // code: 66.7 - 98.5 - 1 is about -32.8, cut to -32.
    EXPECT_EQ(word(77.0f * c - 197.0f * s - 1.0f), static_cast<uint32_t>(-32));
    // The angle is measured from straight up towards positive x, about the same pivot: a point 10
    // to the right answers 90 and a point 100 above answers 0. The result comes back in f0.
    call(game::wheel_angle_of_point, 9, 44);
    EXPECT_NEAR(ctx.f0.fl, 90.0f, 0.01f);
    call(game::wheel_angle_of_point, -1, 144);
    EXPECT_NEAR(ctx.f0.fl, 0.0f, 0.01f);
}

// The handler spawn over the player: from 300 above the player down to
// -10000, whatever the word handed in.
TEST_F(RoomScenery, OverheadHandlerSpawnsAbovePlayerZero) {
    neighbours.fake(fn::view_relative_handler_spawn);
    write_f32(player + 0x18, 12.5f);
    // A decoy: if the handler used the character handed in, the start height would be 399 and not
    // 312.5.
    write_f32(player + 812 + 0x18, 99.0f);
    call(game::player_overhead_handler_spawn, player + 812);
    const auto spawn = neighbours.calls_to(fn::view_relative_handler_spawn).at(0);
    EXPECT_EQ(spawn.address("character"), player);
    EXPECT_EQ(spawn.f32("start_height"), 312.5f);
    EXPECT_EQ(spawn.f32("lowest"), -10000.0f);
}

TEST_F(RoomScenery, AmbientCountdownRunsOutSilently) {
    neighbours.fake(fn::wobble_strip_update);
    std::vector<uint32_t> inside;
    // The fake answers 0 for a player inside the volume and 1 for outside, the reverse of what a
    // plain yes or no would suggest.
    neighbours.fake(fn::entity_test_for_player, [&inside, this](uint8_t*, recomp_context* c) {
        c->r2 = std::find(inside.begin(), inside.end(), neighbours.last(fn::entity_test_for_player).u32("id")) !=
                        inside.end()
                    ? 0
                    : 1;
    });
    // Five ticks are taken from a countdown of 3. It has to stop at 0, since in a byte -2 would
    // become 254 and start another long wait.
    write_u8(0x800D98F0, 3);
    ticks(5);
    call(game::room_ambient_sounds_update, 0x44);
    EXPECT_EQ(read_u8(0x800D98F0), 0u);
    EXPECT_EQ(neighbours.count(fn::sound_play_3d), 0u);
    EXPECT_EQ(neighbours.count(game::fn::wobble_strip_update), 1u);
    call(game::room_ambient_sounds_update, 0);
    // Six tests after two calls: the frame in which the countdown runs out does not look at the
    // volumes, the next one does.
    EXPECT_EQ(neighbours.count(fn::entity_test_for_player), 6u) << "the six volumes, every frame while outside";
    EXPECT_EQ(read_u8(0x800D98F0), 0u);
    // The player is in two volumes at once, and one sound is expected, at the first match.
    inside = {28, 32};
    script_random({0x123456F3, 7});  // countdown 0x73 + 128, sound 108 + 7 % 3
    // Entity records are 52 bytes and begin with the position as three signed 16-bit numbers. The
    // -5 checks that the sign is extended on the way to the sound call.
    const vaddr e = level_entities + 52 * 28;
    write_u16(e, 100);
    write_u16(e + 2, static_cast<uint16_t>(-5));
    write_u16(e + 4, 7);
    call(game::room_ambient_sounds_update, 0);
    ASSERT_EQ(neighbours.count(fn::sound_play_3d), 1u);
    EXPECT_EQ(args_of(fn::sound_play_3d, 10)[0],
              (std::vector<uint32_t>{109, 24000, 0, 0, 0, 100, static_cast<uint32_t>(-5), 7, 800, 1500}))
        << "entity 28, the first of the list the player is in";
    // The draw's low seven bits plus 128 give 0x73 + 128 = 243, so a new countdown lies between
    // 128 and 255 and fits its byte.
    EXPECT_EQ(read_u8(0x800D98F0), 0x73u + 128u);
}

TEST_F(RoomScenery, SwitchStartsBothTurnersAndPausesAndDamping) {
    test::DbObject sw = object(1);
    object_with_id(2, 254).state(1);
    object_with_id(3, 253);
    // This byte says that the player is pressing. The three calls try pressing alone, standing on
    // the switch alone, and both together; the turners move to state 2 only in the last case.
    write_u8(player_state + 0x57, 1);
    call(game::dbobj_switch_update, sw.at);
    EXPECT_EQ(object(2).state(), 1u) << "pressing, but not on the switch";
    write_u8(player_state + 0x57, 0);
    sw.player_on(true);
    call(game::dbobj_switch_update, sw.at);
    EXPECT_EQ(object(2).state(), 1u) << "the player is not pressing";
    write_u8(player_state + 0x57, 1);
    call(game::dbobj_switch_update, sw.at);
    EXPECT_EQ(object(2).state(), 2u);
    EXPECT_EQ(object(3).state(), 2u);
    // In state 2 the switch hands its motion to the swing bounce, which the test fakes and counts.
    neighbours.fake(fn::swing_bounce_update_z);
    sw.state(2);
    call(game::dbobj_switch_update, sw.at);
    EXPECT_EQ(neighbours.count(fn::swing_bounce_update_z), 1u);

    object_with_id(4, 249);
    // Object 249 loses its collision for the first player and regains it when the call comes for
    // another character, so the last caller decides. The disable sets the flag whatever its
    // argument.
    call(game::dbobj249_pause_for_player, player);
    EXPECT_EQ(object(4).u8(db::no_collision), 1u);
    call(game::dbobj249_pause_for_player, player + 812);
    EXPECT_EQ(object(4).u8(db::no_collision), 0u);
    call(game::dbobj249_disable, 0);
    EXPECT_EQ(object(4).u8(db::no_collision), 1u);

    neighbours.fake(fn::char_ground_align);
    const vaddr c = player + 812 * 2;
    // Three different factors, so that a field damped by the wrong one gives a wrong number.
    write_f32(0x800A08B0, 0.5f);
    write_f32(0x800A08B4, 0.25f);
    write_f32(0x800A08B8, 0.75f);
    write_f32(c + 0xB8, 1.0f);
    write_f32(c + 0xBC, 2.0f);
    write_f32(c + 0xC4, 3.0f);
    write_f32(c + 0x148, 4.0f);
    write_f32(c + 0x3C, 8.0f);
    call(game::char_motion_damping_update, c);
    // The sums use the rates from before the damping: 1 + 2 = 3 here, and 3 + 4 = 7 for +0xC4.
    // Damping first would give 2 and 6. The rates then shrink to 2 * 0.5 = 1 and 4 * 0.75 = 3.
    EXPECT_EQ(read_f32(c + 0xB8), 3.0f);
    EXPECT_EQ(read_f32(c + 0xBC), 1.0f);
    EXPECT_EQ(read_f32(c + 0xC4), 7.0f);
    EXPECT_EQ(read_f32(c + 0x148), 3.0f);
    EXPECT_EQ(read_f32(c + 0x3C), 2.0f);
    EXPECT_EQ(args_of(fn::char_ground_align, 1)[0][0], c);
}

// ---- room 19 ------------------------------------------------------------

class Room19 : public RoomScenery {
protected:
    // Room 19's display list, reached by the game through the pointer at 0x800B0E00. A flow's tile
    // size command follows its own image command; two such pairs come before the end command and
    // the third lies after it, where it must not be touched.
    static constexpr vaddr list = 0x80560000;
    void SetUp() override {
        RoomScenery::SetUp();
        write_u32(0x800B0E00, list);
        commands(list, {{0xFD100000, 0x02000000}, {0xE7000000, 0}, {0xF2005064, 0x0007C07C},
                        {0xFD100000, 0x03000000}, {0xF2123456, 0}, {0xDF000000, 0},
                        {0xFD100000, 0x04000000}, {0xF2000000, 0}});
        // The table maps flows 0 to 2 to entities 10 to 12, whose byte at +0x14 says whether the
        // flow runs. Flow 1 is left idle.
        const uint8_t ids[3] = {10, 11, 12};
        for (uint32_t n = 0; n < 3; n++) write_u8(0x80088984 + n, ids[n]);
        active(0, true);
        active(2, true);
        // 46 ramps past 48, so the scroll shows which speed it used; 94
        // ramps past the limit.
        const uint8_t speeds[3] = {46, 50, 94};
        for (uint32_t n = 0; n < 3; n++) write_u8(0x800D9950 + n, speeds[n]);
    }
    void active(uint32_t n, bool on) { write_u8(level_entities + 52 * (10 + n) + 0x14, on ? 1 : 0); }
};

TEST_F(Room19, ActiveFlowsScrollAndIdleOnesResetToTwoTwo) {
    // The record's place in memory is arbitrary; the lookup is what makes it character 6.
    const vaddr six = player + 812 * 3;
    write_f32(six + 0x14, 10.5f);
    write_f32(six + 0x18, -300.0f);
    write_f32(six + 0x1C, 7.9f);
    character(6, six);
    ticks(3);
    call(game::room19_flow_update, 0);
    // 46 + 3 ticks = 49 for the running flow, while the idle one falls from 50 straight to 0. The
    // third would reach 97 and is held at 96.
    EXPECT_EQ(read_u8(0x800D9950), 49u);
    EXPECT_EQ(read_u8(0x800D9951), 0u);
    EXPECT_EQ(read_u8(0x800D9952), 96u) << "no image command of its own, still ramped, to the limit";
    // The old offset 0x064 is 100. Speed 49 gives 49 >> 4 = 3 units a tick, so 109 after three
    // ticks; the speed before the ramp, 46, would give 2 a tick and 106.
    EXPECT_EQ(read_u32(list + 16), 0xF2005000u | (100 + (49 >> 4) * 3)) << "by the ramped speed";
    EXPECT_EQ(read_u32(list + 36 - 4), 0xF2002002u);
    EXPECT_EQ(read_u32(list + 56), 0xF2000000u) << "past G_ENDDL";
    EXPECT_EQ(args_of(fn::entity_set_state, 2), (std::vector<std::vector<uint32_t>>{{3, 0}, {4, 1}}));
    // Entity 3 is placed 200 above character 6, from -300 to -100, with the fractions of x and z
    // cut off.
    EXPECT_EQ(args_of(fn::entity_find_by_position),
              (std::vector<std::vector<uint32_t>>{{3, 10, static_cast<uint32_t>(-100), 7}}));
    EXPECT_EQ(args_of(fn::shared_anim_counter_step, 2), (std::vector<std::vector<uint32_t>>{{5, 4}}));
    // Switching a flow off takes effect on the next update, with no ramp down: speed and tile
    // offset are both reset at once.
    active(0, false);
    call(game::room19_flow_update, 0);
    EXPECT_EQ(read_u8(0x800D9950), 0u);
    EXPECT_EQ(read_u32(list + 16), 0xF2002002u);
    neighbours.clear_calls();
    call(game::room19_flow_update, 1);
    EXPECT_TRUE(neighbours.calls().empty()) << "only phase 0";
}

TEST_F(Room19, AssetsPointTheSegmentsAtStillOrAnimatedTextures) {
    // Consecutive asset numbers, so that the loaded address shows which table entry was picked.
    for (uint32_t i = 0; i < 5; i++) write_u32(0x80090344 + 4 * i, 500 + i);
    write_u8(0x800DD405, 2);
    neighbours.fake(fn::asset_load_inflate, [this](uint8_t*, recomp_context* c) {
        c->r2 = 0x80600000 + neighbours.last(fn::asset_load_inflate).u32("n");
    });
    const vaddr gfx = 0x80580000;
    EXPECT_EQ(U32(call(game::block3_assets_load, gfx)), gfx + 24);
    // Three segment moves of 8 bytes each, which is why the returned pointer is 24 further on. The
    // offsets 8, 0xC and 0x10 are segments 2, 3 and 4. The active flows 0 and 2 get entry 3 and
    // the idle flow 1 gets entry 0.
    const uint32_t expected[6] = {0xDB060008, 0x80600000 + 503, 0xDB06000C, 0x80600000 + 500, 0xDB060010, 0x80600000 + 503};
    for (uint32_t i = 0; i < 6; i++) EXPECT_EQ(read_u32(gfx + 4 * i), expected[i]) << i;
    EXPECT_EQ(call(game::room19_flow_active, 1), 0u);
    EXPECT_EQ(call(game::room19_flow_active, 2), 1u);
}

// The body of a type-96 character is drawn at a fixed height: joint 1's
// translation takes its x and z and the game's pin height.
TEST_F(Room19, ThePinnedBodyStandsAtAFixedHeight) {
    const vaddr c = player + 812 * 3, joints = 0x80570000;
    write_f32(0x800A0FB0, 123.5f);
    write_f32(c + 0x14, 10.5f);
    write_f32(c + 0x18, -300.0f);
    write_f32(c + 0x1C, 7.25f);
    // Two 4x4 matrices filled with 1, so a write to any other element would show. Joint 1 starts
    // at float 16 and its translation is at elements 12 to 14; the character's own y of -300 must
    // not appear.
    for (uint32_t i = 0; i < 32; i++) write_f32(joints + 4 * i, 1.0f);
    write_u32(c + 0x1D4, joints);
    call(game::char96_draw_pin, c);
    std::vector<float> m;
    for (uint32_t i = 0; i < 32; i++) m.push_back(read_f32(joints + 4 * i));
    std::vector<float> expected(32, 1.0f);
    expected[16 + 12] = 10.5f, expected[16 + 13] = 123.5f, expected[16 + 14] = 7.25f;
    EXPECT_EQ(m, expected) << "joint 1's translation only";
}

// ---- room 60 ------------------------------------------------------------

TEST_F(RoomScenery, Room60KillsOnceAFrameAndDrivesTheScrollRates) {
    neighbours.fake_all(fn::tex_scroll_set_speed, fn::char_remove, fn::sound_play_character_once);
    object_with_id(2, 250);
    object_with_id(3, 249);
    // Both triggers are touched in the same frame, yet one death is expected, in contrast to the
    // hazard room, where two triggers give two splits.
    objects->touch(2, 0);
    objects->touch(3, 0);
    write_u8(player + 0x13C, 103);
    write_u8(player + 0x1CA, 6);
    const vaddr pieces = 0x80560000, fourteen = player + 812 * 5;
    write_u32(0x800BE4F0, pieces);
    // Slot 2 is left empty to show that the update passes its zero on and still reaches slot 3.
    for (uint32_t i = 0; i < 4; i++) write_u32(pieces + 4 * i, i == 2 ? 0 : 0x80561000 + 0x100 * i);
    // Only the low byte of this word becomes the scroll rate: 0x1234 gives 0x34. The four pieces
    // use it along different axes and signs.
    write_u32(fourteen + 0x2E4, 0x1234);
    character(14, fourteen);
    call(game::room60_frame_update, 0);
    EXPECT_EQ(neighbours.count(fn::char_debris_effects), 1u);
    EXPECT_EQ(args_of(fn::char_debris_effects, 8)[0], (std::vector<uint32_t>{player, 0, 0, 1, 1, 0, 255, 1}));
    EXPECT_EQ(args_of(fn::char_remove, 2), (std::vector<std::vector<uint32_t>>{{player + 812 * 3, 0}}));
    EXPECT_EQ(args_of(fn::sound_play_character_once, 5)[0], (std::vector<uint32_t>{1575, player, 28000, 500, 1000}));
    EXPECT_EQ(read_u8(player + 0x1CA), 0u);
    EXPECT_EQ(args_of(fn::func_1507CD64, 2), (std::vector<std::vector<uint32_t>>{{player, 6}}));
    EXPECT_EQ(args_of(fn::tex_scroll_set_speed, 3),
              (std::vector<std::vector<uint32_t>>{{0x80561000, 0x34, 0},
                                                  {0x80561100, 0, static_cast<uint32_t>(-0x34)},
                                                  {0, 0x34, 0},
                                                  {0x80561300, static_cast<uint32_t>(-0x34), 0}}))
        << "the empty third slot is handed on too";
    neighbours.clear_calls();
    // The lookup of 14 now fails, and the rates must drop to 0 so that the textures do not keep an
    // old speed. The triggers are cleared below to keep deaths out of this case.
    character(99, fourteen);
    write_u8(player_state + 0x120, 0);
    write_u32(test::DbObjects::masks + 8, 0);
    write_u32(test::DbObjects::masks + 12, 0);
    call(game::room60_frame_update, 0);
    EXPECT_EQ(args_of(fn::tex_scroll_set_speed, 3)[0], (std::vector<uint32_t>{0x80561000, 0, 0})) << "no character 14";
    neighbours.clear_calls();
    // Here the scroll rates are not sent either, so a dying player ends the whole update, unlike
    // in the hazard room.
    write_u8(player_state + 0x120, 2);
    objects->touch(2, 0);
    call(game::room60_frame_update, 0);
    EXPECT_EQ(neighbours.count(fn::char_debris_effects), 0u) << "already dying";
    EXPECT_EQ(neighbours.count(fn::tex_scroll_set_speed), 0u);
}

TEST_F(RoomScenery, Room60ViewBitAndTheDepthSwitch) {
    const vaddr region = 0x80560000;
    write_u32(0x800D9A40, region);
    write_f32(0x800A1970, 100.0f);
    // Bit 0x10 does not belong to view 1, whose bit is 0x02, and has to survive all rows.
    write_u16(region, 0x10);
    // At or beyond the depth limit the bit keeps its value, set or clear,
    // whatever the height would make it.
    const struct {
        float y, z;
        uint16_t bits;
    } rows[] = {{841.0f, 50.0f, 0x12}, {700.0f, 100.0f, 0x12}, {840.0f, 50.0f, 0x10},
                {900.0f, 100.0f, 0x10}, {900.0f, -5.0f, 0x12}};
    for (const auto& r : rows) {
        eye(1, 0.0f, r.y, r.z);
        call(game::room60_region_view_bit, 1);
        EXPECT_EQ(read_u16(region), r.bits) << r.y << " " << r.z;
    }
    test::DbObject o = object(1);
    o.u8(db::collision_flags, 0x85);
    // Camera 1 stays within range throughout, so the change can come only from camera 0.
    eye(1, 0.0f, 0.0f, 0.0f);
    eye(0, 0.0f, 0.0f, -2000.5f);
    call(game::dbobj_active_by_camera_z, o.at);
    EXPECT_EQ(o.u8(db::collision_flags), 0x84u) << "camera 0 beyond -2000 clears the bit";
    // Exactly -2000 is still in range, and the bit comes back without disturbing the rest of the
    // flags.
    eye(0, 0.0f, 0.0f, -2000.0f);
    call(game::dbobj_active_by_camera_z, o.at);
    EXPECT_EQ(o.u8(db::collision_flags), 0x85u);
}

// ---- light groups and the weather hold ----------------------------------

TEST_F(RoomScenery, LightGroupsSwitchAndTheToggleRunsOncePerVisit) {
    const vaddr controllers = fn::light_controllers_message.address, classes = fn::halo_broadcast_byte.address;
    neighbours.fake_all(fn::light_controllers_message, fn::halo_broadcast_byte, fn::light_set_by_owner,
                        fn::projected_mesh_create, fn::func_15179008);
    for (uint32_t n = 0; n < 4; n++) {
        // The 0x100 is there to be dropped: the message goes to owner 20 + n, the low byte of the
        // table word. The second table supplies the halo class.
        write_u32(0x800A0D08 + 4 * n, 0x100 + 20 + n);
        write_u32(0x800A0D28 + 4 * n, 40 + n);
    }
    call(game::light_groups_message34_all, 0);
    std::vector<std::vector<uint32_t>> got;
    // Built from all recorded calls, because the order matters here: for each group the
    // controllers get message 34 first and the halos follow.
    for (const auto& c : neighbours.calls()) {
        const std::vector<uint32_t> words = test::declared_words(c, c.vram == controllers ? 3 : 2);
        std::vector<uint32_t> row{c.vram};
        row.insert(row.end(), words.begin(), words.end());
        got.push_back(row);
    }
    ASSERT_EQ(got.size(), 8u);
    for (uint32_t n = 0; n < 4; n++) {
        EXPECT_EQ(got[2 * n], (std::vector<uint32_t>{controllers, 20 + n, 34, 0})) << "argument word 0";
        EXPECT_EQ(got[2 * n + 1], (std::vector<uint32_t>{classes, 40 + n, 34}));
    }
    // The second call must find that the toggle has run already. Without that memory it would
    // switch the light again and create a second mesh.
    call(game::light_group_toggle_b);
    call(game::light_group_toggle_b);
    EXPECT_EQ(args_of(fn::light_set_by_owner, 2), (std::vector<std::vector<uint32_t>>{{6, 0}}));
    EXPECT_EQ(neighbours.count(fn::projected_mesh_create), 1u);
    // A leftover nonzero value shows that the hold really clears the word, and does not just find
    // it at 0.
    write_u16(0x800DD444, 77);
    call(game::weather_step_hold, 0);
    EXPECT_EQ(read_u16(0x800DD444), 0u);
    EXPECT_EQ(args_of(fn::func_15179008, 1), (std::vector<std::vector<uint32_t>>{{0}}));
}

} // namespace

} // namespace room_scenery_test
