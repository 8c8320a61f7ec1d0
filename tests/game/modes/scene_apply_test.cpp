/*
 * Starts small scenes made of hand-built tracks and checks what applying those tracks leaves in
 * console memory and which neighbouring routines it calls. The fixture writes the float constants
 * and fakes the lookups and the floor probe, so each expected number can be worked out from a
 * track's point, its channel values and those constants. A test builds tracks with subject_track,
 * hands them to start_tracks, then reads back character, scenery or camera fields and the calls
 * recorded by neighbours. Some tests go on to call the placement, apply or per-frame routine
 * directly, clearing the recorded calls first where they count them. A test that starts several
 * scenes in a loop drops each one before the next.
 */
#include <gtest/gtest.h>

#include <array>

#include "game/camera/camera.h"
#include "game/characters/character_record.h"
#include "game/characters/character_services.h"
#include "game/characters/texture_animation.h"
#include "game/characters/visibility.h"
#include "game/collision/probe.h"
#include "game/gfx/dbobj.h"
#include "game/modes/scene_player.h"
#include "game/player/frame_pass.h"
#include "scene_fixture.h"

namespace scene_apply_test {

using game::vaddr;
using namespace game::scene_data;
namespace ts = game::scene_track_state;
namespace cr = game::character_record;
using test::SceneAsset;
using test::SceneChannelKey;
using test::SceneEventList;
using test::SceneTrack;

constexpr vaddr no_water = 0x80096A04;
constexpr vaddr char_scale = 0x80096A08, yaw_factor = 0x80096A0C;

// Characters are looked up by id n at slot n; scenery objects by id at a
// fixed block of 160-byte records.
class SceneApply : public test::SceneFixture {
protected:
    static constexpr vaddr scenery = 0x80410000;

    void SetUp() override {
        SceneFixture::SetUp();
        for (vaddr a : {apply_unset, place_unset}) write_f32(a, unset);
        // This value comes back twice below: as a water height that leaves a character dry, and as
        // one of the words handed to the floor probe.
        write_f32(no_water, -50000.0f);
        write_f32(char_scale, 0.5f);
        // Turns degrees into 16-bit angle units with 65536 to a full turn, so 90 degrees becomes
        // 0x4000.
        write_f32(yaw_factor, 65536.0f / 360.0f);
        // One factor for each scale, so a factor or a field of the wrong axis shows.
        write_f32(0x800969F4, 1.5f), write_f32(0x800969F8, 2.5f), write_f32(0x800969FC, 0.25f);
        neighbours.fake(game::fn::char_lookup, [this](uint8_t*, recomp_context* c) {
            // back() has to be the call being answered, so this relies on a call being recorded
            // before its fake runs.
            const uint32_t id = neighbours.calls_to(game::fn::char_lookup).back().u32("id");
            // r2 is the MIPS return register. Ids 1 to 24 find a character; 0 and anything from 25
            // up answer 0, which the missing-character test uses with id 30.
            c->r2 = id < 25 && id != 0 ? game::character_of_slot(id) : 0;
        });
        neighbours.fake(game::fn::dbobj_find, [this](uint8_t*, recomp_context* c) {
            const uint32_t id = neighbours.calls_to(game::fn::dbobj_find).back().u32("id");
            // Ids 1 to 8 answer with a record, and id 1 sits one record past the base: object 2 is
            // at scenery + 320.
            c->r2 = id == 0 || id > 8 ? 0 : scenery + 160 * id;
        });
        neighbours.fake(game::fn::col_probe_surfaces, [this](uint8_t* r, recomp_context*) {
            // The floor is put at -10 whatever point is asked about, and no other output is
            // written, so a water height stored by a test survives the probe.
            game::write_f32(r, neighbours.calls_to(game::fn::col_probe_surfaces).back().address("floor_out"), -10.0f);
        });
        // Bit 18 of this word marks a camera already under scene control. With it clear, a camera
        // shot is preceded by command 5, which the queue counts below depend on.
        write_u32(camera_at + 0x2C, 0);
    }
    // The default path is a single point, (10, 20, 30), and most positions expected below start
    // from it. In a channel key the first number picks the channel and the last is its value.
    SceneTrack subject_track(uint16_t kind, uint8_t id, std::vector<SceneChannelKey> channels, std::vector<test::ScenePathKey> path = {{10, 20, 30}}) {
        SceneTrack t;
        t.kind = kind;
        t.subject = id;
        t.path = std::move(path);
        t.channels = std::move(channels);
        return t;
    }
    void start_tracks(std::vector<SceneTrack> tracks) {
        // Characters 1 to 3 get a nonzero first word before the scene starts; the per-frame pass
        // test later expects three expression ticks.
        for (uint32_t n = 1; n < 4; ++n) write_u32(game::character_of_slot(n), 5);
        SceneAsset scene;
        scene.tracks = std::move(tracks);
        start(scene);
    }
};

TEST_F(SceneApply, OnlyTracksWithPathAndChannelKeysAreApplied) {
    // The first track has a channel but no path, the second a path but no channels. The third has
    // both, so its subject is the one that should reach the object lookup.
    start_tracks({subject_track(3, 1, {{9, 0, 100.0f}}, {}), subject_track(3, 2, {}), subject_track(3, 3, {{9, 0, 100.0f}})});
    const auto found = neighbours.calls_to(game::fn::dbobj_find);
    ASSERT_EQ(found.size(), 1u);
    EXPECT_EQ(found[0].u32("id"), 3u);
}

TEST_F(SceneApply, ScenerySubjectTakesPositionScaleAndClampedAlpha) {
    struct Row {
        float alpha;
        uint8_t byte;
    };
    // The alpha byte is clamped at both ends and drops its fraction: 128.7 is stored as 128, and
    // 256 becomes 255 instead of wrapping to 0.
    const Row rows[] = {{-3.0f, 0}, {128.7f, 128}, {256.0f, 255}};
    const vaddr o = scenery + 160 * 2;
    for (const Row& row : rows) {
        // Channels 5, 4 and 3 feed the three scales in that order: 2 * 1.5 = 3, 3 * 2.5 = 7.5 and
        // 12 * 0.25 = 3. Channel 11 raises the point, giving y = 20 + 5 = 25.
        start_tracks({subject_track(3, 2, {{9, 0, row.alpha}, {11, 0, 5.0f}, {5, 0, 2.0f}, {4, 0, 3.0f}, {3, 0, 12.0f}})});
        EXPECT_EQ(read_u8(o + 0x8A), row.byte) << row.alpha;
        EXPECT_EQ(static_cast<int16_t>(read_u16(o + 0x12)), 25) << "y plus the height channel";
        EXPECT_EQ((std::array{game::read_f32(rdram, o + 0x2C), game::read_f32(rdram, o + 0x30), game::read_f32(rdram, o + 0x34)}),
                  (std::array{3.0f, 7.5f, 3.0f}))
            << "each scale times its own factor";
        drop_scene();
    }
    // A scale whose channel is unset leaves the object's own.
    game::write_f32(rdram, o + 0x30, 9.0f);
    // Channel 4 has no key this time, so the 9 planted in its field has to survive, while channel
    // 5 still gives 2 * 1.5 = 3.
    start_tracks({subject_track(3, 2, {{9, 0, 100.0f}, {5, 0, 2.0f}})});
    EXPECT_EQ(game::read_f32(rdram, o + 0x2C), 3.0f);
    EXPECT_EQ(game::read_f32(rdram, o + 0x30), 9.0f);
}

TEST_F(SceneApply, HigherTrackOnOneCharacterWins) {
    // Both tracks move character 1, to x = 0 and x = 40. The later track's point has to be the one
    // left in the record.
    start_tracks({subject_track(2, 1, {{9, 0, 300.0f}}, {{0, 0, 0}}), subject_track(2, 1, {{9, 0, 300.0f}}, {{40, 0, 0}})});
    const vaddr ch = game::character_of_slot(1);
    EXPECT_EQ(game::load(rdram, ch, cr::pos[0]), 40.0f);
    EXPECT_EQ(game::load(rdram, ch, cr::floor_y), -10.0f);
    // Height above the floor is the character's y minus the probed floor: 0 - (-10) = 10.
    EXPECT_EQ(game::load(rdram, ch, cr::floor_dist), 10.0f);
    EXPECT_EQ(state_value(1, ts::alpha), 255.0f) << "a character's alpha is clamped to 255";
    const auto fades = neighbours.calls_to(game::fn::char_fade);
    ASSERT_FALSE(fades.empty());
    EXPECT_EQ(fades.back().u32("level"), 255u);
}

TEST_F(SceneApply, CharacterFacingScaleAndWater) {
    game::store(rdram, game::character_of_slot(1), cr::scale_y, 1.5f);  // the track leaves the height alone
    start_tracks({subject_track(2, 1, {{7, 0, -90.0f}, {5, 0, 4.0f}, {9, 0, 10.0f}})});
    const vaddr ch = game::character_of_slot(1);
    game::store(rdram, ch, cr::class_word, 1u);  // a player
    EXPECT_EQ(game::load(rdram, ch, cr::facing), 90.0f);
    // Channel 7 holds -90 and the facing is stored as 90. In angle units that is 90 * 65536 / 360
    // = 0x4000, which taken from 0x4000 leaves a yaw of 0.
    EXPECT_EQ(game::load(rdram, ch, cr::yaw), static_cast<uint16_t>(0x4000 - 0x4000));
    // Channel 5 is multiplied by the character scale constant: 4 * 0.5 = 2.
    EXPECT_EQ(game::load(rdram, ch, cr::scale_x), 2.0f);
    EXPECT_EQ(neighbours.calls_to(game::fn::char_set_scale).size(), 1u);
    const auto scale = neighbours.calls_to(game::fn::char_set_scale).back();
    // The scale call takes both axes, so the vertical one, which has no channel here, must be
    // passed on from the character's own 1.5 stored before the start.
    EXPECT_EQ((std::array{scale.f32("horizontal"), scale.f32("vertical")}), (std::array{2.0f, 1.5f}));
    struct Row {
        float water_y;
        uint8_t water;
        uint16_t carried;
    };
    // The player stands at y = 20; the probe leaves the water word alone.
    const Row rows[] = {{-50000.0f, 0, 0}, {100.0f, 1, 7}, {0.0f, 0, 0}};
    for (const Row& row : rows) {
        // Refilled for each row because a dry placement clears it. With water at 100 above y = 20
        // the 7 stays; with water at 0 it drops to 0.
        game::store(rdram, ch, cr::carried, 7);
        game::store(rdram, ch, cr::water_y, row.water_y);
        game::call(rdram, &ctx, game::scene_char_place, ch, 0u, 0xFFFFFFFFu);
        EXPECT_EQ(game::load(rdram, ch, cr::water), row.water) << row.water_y;
        EXPECT_EQ(game::load(rdram, ch, cr::carried), row.carried) << row.water_y;
    }
}

TEST_F(SceneApply, CameraTrackValuesAndShots) {
    // Channels 9 and 13 are deliberately out of range: 300 is cut to 40 and -25 to -20. The limit
    // on channel 9 depends on the kind of track, since a character's stops at 255.
    SceneTrack camera = subject_track(1, 0, {{9, 0, 300.0f}, {13, 0, -25.0f}, {12, 0, 33.0f}, {11, 0, 3.0f}, {6, 0, 8.0f},
                                             {8, 0, 14.0f}, {7, 0, 70.0f}});
    start_tracks({subject_track(4, 0, {{9, 0, 1.0f}}), camera});
    EXPECT_EQ(read_u8(scene_camera_track), 1) << "the first camera track without cut events";
    EXPECT_EQ(state_value(1, ts::alpha), 40.0f);
    EXPECT_EQ(state_value(1, ts::camera_b), -20.0f);
    namespace block = game::scene_command_block_fields;
    EXPECT_EQ(game::load(rdram, scene_command_block, block::p1), 40.0f);
    EXPECT_EQ(game::load(rdram, scene_command_block, block::form), 1u);
    // The track's y of 20 plus channel 11's 3.
    EXPECT_EQ(game::load(rdram, scene_command_block, block::eye[1]), 23.0f) << "a free shot lifts the camera";
    // The free shot's angles (minus the roll, the pitch, the facing), then P2 and P3.
    std::array<float, 5> shot{};
    for (uint32_t k = 0; k < 5; ++k) shot[k] = game::load(rdram, scene_command_block, block::shot[k]);
    EXPECT_EQ(shot, (std::array{-8.0f, 14.0f, 70.0f, -20.0f, 33.0f}));
    const auto queued = neighbours.calls_to(game::fn::camera_queue_command);
    ASSERT_EQ(queued.size(), 2u);
    EXPECT_EQ(queued[0].u32("kind"), 5u);
    // The order matters as well as the count: command 5 goes first, then command 7 carrying the
    // address of the filled block.
    EXPECT_EQ(queued[1].u32("kind"), 7u);
    EXPECT_EQ(queued[1].u32("argument"), scene_command_block);
}

TEST_F(SceneApply, CameraLookingAtAMissingCharacterSendsNoShot) {
    // On a camera track the subject number selects the form of shot: 0 is free, 1 looks at a
    // track, 2 at a character and 3 at a scenery object. The field second then says which one.
    SceneTrack camera = subject_track(1, 2, {{9, 0, 0.0f}});
    camera.second = 30;  // no such character
    start_tracks({camera});
    const auto queued = neighbours.calls_to(game::fn::camera_queue_command);
    ASSERT_EQ(queued.size(), 1u);
    EXPECT_EQ(queued[0].u32("kind"), 5u);
}

TEST_F(SceneApply, CameraTrackChoice) {
    struct Row {
        const char* what;
        std::vector<uint16_t> kinds;
        std::vector<std::vector<test::SceneEvent>> events;
        uint8_t expected;
    };
    // In the third row track 0 lists 10 ahead of 0, and track 1 with its 5 is still expected to be
    // chosen.
    const Row rows[] = {
        {"no camera track: track 0", {2, 4}, {{}, {}}, 0},
        {"the first camera track", {4, 1, 1}, {{}, {}, {}}, 1},
        {"the earliest cut", {1, 1}, {{{3, 10, 1}, {3, 0, 0}}, {{3, 5, 1}}}, 1},
        {"equal times: the lower track", {1, 1}, {{{3, 0, 0}}, {{3, 0, 1}}}, 0},
    };
    for (const Row& row : rows) {
        std::vector<SceneTrack> tracks;
        for (size_t j = 0; j < row.kinds.size(); ++j) {
            SceneTrack t = subject_track(row.kinds[j], 9, {{9, 0, 0.0f}});
            // A track whose row gives no records keeps its default event list, which is how the
            // rows without cuts are made.
            if (!row.events[j].empty()) t.events = SceneEventList{.scene_end = 900, .records = row.events[j]};
            tracks.push_back(t);
        }
        start_tracks(tracks);
        EXPECT_EQ(read_u8(scene_camera_track), row.expected) << row.what;
        // Chosen again later in the scene: the same track of this scene's slot.
        write_u8(scene_camera_track, 0xFF);
        write_u32(game::scene_data::scene_clock, 7);
        call(game::scene_tracks_apply, 0u);
        // The 0xFF written above cannot be mistaken for a track of these scenes, so a match proves
        // that this second pass made the choice again.
        EXPECT_EQ(read_u8(scene_camera_track), row.expected) << row.what << ", at tick 7";
        drop_scene();
    }
}

// A billboard track queues its sprite at the track's point (without the
// height channel) in camera 0's view, sized by +0x18 and +0x1C, only while
// its alpha is at least 1.
TEST_F(SceneApply, BillboardsShowWhileTheirAlphaIsAtLeastOne) {
    for (float alpha : {0.5f, 1.0f}) {
        SCOPED_TRACE(alpha);
        // The two sizes have fractions and channel 11 is far from zero, so rounding up or adding
        // the height would show in the queued words.
        start_tracks({subject_track(5, 0, {{9, 0, alpha}, {5, 0, 12.7f}, {4, 0, 8.2f}, {11, 0, 50.0f}})});
        const auto queued = neighbours.calls_to(game::fn::flipbook_quad_add_for_view);
        if (alpha < 1.0f) {
            EXPECT_TRUE(queued.empty());
        } else {
            ASSERT_EQ(queued.size(), 1u);
            const std::vector<uint32_t> words = test::declared_words(queued[0], 0, 6);
            // The point is the track's own, with y still 20 and not 70, and the sizes are
            // truncated: 12.7 to 12 and 8.2 to 8.
            EXPECT_EQ(words, (std::vector<uint32_t>{10, 20, 30, 0, 12, 8}));
        }
        drop_scene();
    }
}

// Placing a character: its speed is twice the ground it covered (none during
// a skip), its player state's first float twice that; the floor probe gets
// the character's own outputs and point and ignores the character itself.
TEST_F(SceneApply, APlacedCharacterTakesItsStepAndProbesItsFloor) {
    constexpr uint32_t slot = 1;
    constexpr vaddr player_state = 0x80420000;
    const vaddr ch = game::character_of_slot(slot);
    start_tracks({subject_track(2, slot, {{9, 0, 10.0f}, {11, 0, 4.0f}})});
    uint8_t skip_during_probe = 0;
    // Takes the place of the fixture's probe, with the same floor, to sample the byte at
    // 0x800D35DC while the probe runs. It is back to 0 once placement returns, so it can't be
    // checked afterwards.
    neighbours.fake(game::fn::col_probe_surfaces, [&](uint8_t* r, recomp_context*) {
        skip_during_probe = read_u8(0x800D35DC);
        game::write_f32(r, neighbours.calls_to(game::fn::col_probe_surfaces).back().address("floor_out"), -10.0f);
    });
    for (uint8_t skip : {0, 2}) {
        SCOPED_TRACE(int{skip});
        game::store(rdram, ch, cr::player_state, player_state);
        // The old position is put back for each round, so the distance is 10 both times and the
        // zero speed of the second round can only come from the skip. The 20 and 40 left by the
        // first round must be overwritten.
        for (auto [field, v] : {std::pair{cr::pos[0], 4.0f}, {cr::pos[1], 0.0f}, {cr::pos[2], 22.0f}}) game::store(rdram, ch, field, v);
        // This field and the two after it start nonzero so that their reset by the placement is
        // visible.
        game::store(rdram, ch, cr::aim_pitch, 3.0f);
        game::store(rdram, ch, cr::draw_offset, 9);
        game::store(rdram, ch, cr::attack_no, 2);
        write_u8(skip_state, skip);
        neighbours.clear_calls();
        game::call(rdram, &ctx, game::scene_char_place, ch, 0u, 0u);
        // From (4, 22) to (10, 30): 10 units over the ground.
        EXPECT_EQ(game::load(rdram, ch, cr::speed), skip != 0 ? 0.0f : 20.0f);
        EXPECT_EQ(game::read_f32(rdram, player_state), skip != 0 ? 0.0f : 40.0f);
        EXPECT_EQ(game::load(rdram, ch, cr::fall_start_y), 24.0f);
        EXPECT_EQ(game::load(rdram, ch, cr::aim_pitch), 0.0f);
        EXPECT_EQ(game::load(rdram, ch, cr::draw_offset), 0);
        EXPECT_EQ(game::load(rdram, ch, cr::attack_no), 0);
        // The new y is 20 + 4 = 24, and the floor is at -10.
        EXPECT_EQ(game::load(rdram, ch, cr::floor_dist), 34.0f);
        EXPECT_EQ(game::load(rdram, ch, cr::prev_pos[1]), 24.0f);
        const auto probes = neighbours.calls_to(game::fn::col_probe_surfaces);
        ASSERT_EQ(probes.size(), 1u);
        const std::vector<uint32_t> words = test::declared_words(probes[0], 0, 14);
        // The third word is taken from the call itself, so this comparison leaves it open. The
        // others are output addresses inside the character, its new point, the character and the
        // no-water constant.
        const std::vector<uint32_t> expected = {ch + 0x188, ch + 0x18C, words[2], ch + 0x118, ch + 0x184, ch + 0x1A2,
                                                game::float_bits(10.0f), game::float_bits(24.0f), game::float_bits(30.0f),
                                                game::float_bits(24.0f), 0, ch, game::float_bits(-50000.0f),
                                                game::float_bits(24.0f)};
        EXPECT_EQ(words, expected);
        EXPECT_EQ(skip_during_probe, slot + 1) << "the probe ignores the character";
        EXPECT_EQ(read_u8(0x800D35DC), 0);
    }
    write_u8(skip_state, 0);
}

// A camera looking at another track or at a scenery object aims at its point
// raised by the descriptor's lift and the camera's own height channel; the
// eye keeps the track's y.
TEST_F(SceneApply, CameraShotsLookAtATrackOrAScenery) {
    namespace block = game::scene_command_block_fields;
    const vaddr o = scenery + 160 * 3;
    // A scenery object's position is three signed 16-bit integers, hence the cast for -300.
    write_u16(o + 0x10, 100), write_u16(o + 0x12, 200), write_u16(o + 0x14, static_cast<uint16_t>(-300));
    struct Row {
        const char* what;
        uint8_t form, target;
        std::array<float, 3> aimed;
    };
    // The target track stands at (7, 8, 9), the character at (-41, 62, 17.5);
    // the lift is 5 and the camera's height 3.
    const vaddr target_character = game::character_of_slot(2);
    for (auto [field, v] : {std::pair{cr::pos[0], -41.0f}, {cr::pos[1], 62.0f}, {cr::pos[2], 17.5f}}) {
        game::store(rdram, target_character, field, v);
    }
    // Each aimed y is the target's own plus 5 + 3: 8 becomes 16, 62 becomes 70 and 200 becomes
    // 208. x and z are passed on unchanged.
    const Row rows[] = {{"at a track", 1, 0, {7.0f, 16.0f, 9.0f}},
                        {"at a character", 2, 2, {-41.0f, 70.0f, 17.5f}},
                        {"at a scenery object", 3, 3, {100.0f, 208.0f, -300.0f}}};
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        SceneTrack camera = subject_track(1, row.form, {{9, 0, 10.0f}, {13, 0, 20.0f}, {12, 0, 30.0f}, {6, 0, 6.0f}, {11, 0, 3.0f}});
        camera.second = row.target;
        camera.height = 5;
        // The target track comes first so that its index is 0, the number the first row looks at.
        start_tracks({subject_track(4, 0, {{9, 0, 1.0f}}, {{7, 8, 9}}), camera});
        EXPECT_EQ(game::load(rdram, scene_command_block, block::form), 0u);
        EXPECT_EQ(game::load(rdram, scene_command_block, block::eye[1]), 20.0f) << "the eye keeps the track's y";
        for (uint32_t k = 0; k < 3; ++k) EXPECT_EQ(game::load(rdram, scene_command_block, block::shot[k]), row.aimed[k]) << k;
        EXPECT_EQ(game::load(rdram, scene_command_block, block::shot[3]), -6.0f) << "the tilt";
        // An aimed shot uses three slots for the point and one for the tilt, so channels 13 and 12
        // land in slots 4 and 5, one later than in a free shot.
        EXPECT_EQ(game::load(rdram, scene_command_block, block::shot[4]), 20.0f);
        EXPECT_EQ(game::load(rdram, scene_command_block, block::shot[5]), 30.0f);
        EXPECT_EQ(game::load(rdram, scene_command_block, block::p1), 10.0f);
        drop_scene();
    }
    // A camera already under scene control (bit 18) is sent only the shot.
    write_u32(camera_at + 0x2C, 0x40000);
    neighbours.clear_calls();
    start_tracks({subject_track(1, 0, {{9, 0, 0.0f}})});
    const auto queued = neighbours.calls_to(game::fn::camera_queue_command);
    ASSERT_EQ(queued.size(), 1u);
    EXPECT_EQ(queued[0].u32("kind"), 7u);
    EXPECT_TRUE(neighbours.calls_to(game::fn::func_15128CB0).empty());
    drop_scene();
    // With the scene's camera off nothing is queued, and the processor still runs.
    write_u32(camera_at + 0x2C, 0);
    start_tracks({subject_track(1, 0, {{9, 0, 0.0f}})});
    write_u8(scene_camera_off, 1);
    // Starting the scene with the camera still on may have recorded calls, so they are dropped and
    // the counts below belong to the one direct pass.
    neighbours.clear_calls();
    game::call(rdram, &ctx, game::scene_tracks_apply, 0u);
    EXPECT_TRUE(neighbours.calls_to(game::fn::camera_queue_command).empty());
    EXPECT_EQ(neighbours.calls_to(game::fn::func_15128CB0).size(), 1u);
    write_u8(scene_camera_off, 0);
}

// Only classes 4 and 27 have a scene hook, from the game's table, when set.
TEST_F(SceneApply, OnlyClassesFourAndTwentySevenRunTheirSceneHook) {
    // Handlers planted in the game's table, where no routine lies.
    constexpr vaddr hook4 = 0x15F00100, hook5 = 0x15F00200;
    neighbours.fake(hook4);
    neighbours.fake(hook5);
    // The table holds one 4-byte address per class. Class 5 gets a valid handler too, so its
    // silence shows that the class is checked and not just the entry.
    write_u32(0x80086014 + 4 * 4, hook4);
    write_u32(0x80086014 + 4 * 5, hook5);
    // Class 27 may run a hook, but its entry is zero here, so the call for it must return without
    // jumping anywhere.
    write_u32(0x80086014 + 4 * 27, 0);
    const vaddr ch = game::character_of_slot(6);
    for (uint32_t cls : {4u, 5u, 27u}) {
        game::store(rdram, ch, cr::class_word, cls);
        game::call(rdram, &ctx, game::char_scene_kind_hook, ch);
    }
    const auto ran = neighbours.calls_to(hook4);
    ASSERT_EQ(ran.size(), 1u);
    EXPECT_EQ(ran[0].args[0], ch);
    EXPECT_TRUE(neighbours.calls_to(hook5).empty());
}

TEST_F(SceneApply, CharacterPassFollowsFreePlay) {
    start_tracks({subject_track(2, 2, {{9, 0, 10.0f}})});
    // Makes character 2 the single one the scene claims, matching the track's subject. The look
    // reset below is expected for it alone.
    neighbours.fake(game::fn::scene_has_character, [this](uint8_t*, recomp_context* c) {
        const vaddr asked = neighbours.calls_to(game::fn::scene_has_character).back().address("character");
        c->r2 = asked == game::character_of_slot(2) ? 1 : 0;
    });
    neighbours.clear_calls();
    // A height the track can't produce, so any other value afterwards shows that this pass placed
    // the character again.
    game::store(rdram, game::character_of_slot(2), cr::pos[1], -999.0f);
    game::call(rdram, &ctx, game::characters_update_all);
    EXPECT_NE(game::load(rdram, game::character_of_slot(2), cr::pos[1]), -999.0f) << "placed on its track";
    EXPECT_EQ(neighbours.calls_to(game::fn::char_expression_tick).size(), 3u);
    const auto looked = neighbours.calls_to(game::fn::char_look_reset);
    ASSERT_EQ(looked.size(), 1u);
    EXPECT_EQ(looked[0].address("character"), game::character_of_slot(2));
    EXPECT_EQ(game::load(rdram, game::character_of_slot(2), cr::anim_blend), 1);
    EXPECT_EQ(neighbours.calls_to(game::fn::char_texture_anim_update).size(), 1u);
    neighbours.clear_calls();
    // Free play switches the same entry point to the player's frame update. The calls were cleared
    // just above, so the absence of expression ticks refers to this pass.
    write_u8(scene_free_play, 1);
    game::call(rdram, &ctx, game::characters_update_all);
    EXPECT_EQ(neighbours.calls_to(game::fn::player_frame_update).size(), 1u);
    EXPECT_TRUE(neighbours.calls_to(game::fn::char_expression_tick).empty());
}

} // namespace scene_apply_test
