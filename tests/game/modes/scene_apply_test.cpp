#include <gtest/gtest.h>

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
        write_f32(no_water, -50000.0f);
        write_f32(char_scale, 0.5f);
        write_f32(yaw_factor, 65536.0f / 360.0f);
        write_f32(0x800969F4, 1.0f), write_f32(0x800969F8, 1.0f), write_f32(0x800969FC, 1.0f);
        neighbours.fake(game::fn::char_lookup, [this](uint8_t*, recomp_context* c) {
            const uint32_t id = neighbours.calls_to(game::fn::char_lookup).back().u32("id");
            c->r2 = id < 25 && id != 0 ? game::character_of_slot(id) : 0;
        });
        neighbours.fake(game::fn::dbobj_find, [this](uint8_t*, recomp_context* c) {
            const uint32_t id = neighbours.calls_to(game::fn::dbobj_find).back().u32("id");
            c->r2 = id == 0 || id > 8 ? 0 : scenery + 160 * id;
        });
        neighbours.fake(game::fn::col_probe_surfaces, [this](uint8_t* r, recomp_context*) {
            game::write_f32(r, neighbours.calls_to(game::fn::col_probe_surfaces).back().address("floor_out"), -10.0f);
        });
        write_u32(camera_at + 0x2C, 0);
    }
    SceneTrack subject_track(uint16_t kind, uint8_t id, std::vector<SceneChannelKey> channels, std::vector<test::ScenePathKey> path = {{10, 20, 30}}) {
        SceneTrack t;
        t.kind = kind;
        t.subject = id;
        t.path = std::move(path);
        t.channels = std::move(channels);
        return t;
    }
    void start_tracks(std::vector<SceneTrack> tracks) {
        for (uint32_t n = 1; n < 4; ++n) write_u32(game::character_of_slot(n), 5);
        SceneAsset scene;
        scene.tracks = std::move(tracks);
        start(scene);
    }
};

TEST_F(SceneApply, OnlyTracksWithPathAndChannelKeysAreApplied) {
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
    const Row rows[] = {{-3.0f, 0}, {128.7f, 128}, {256.0f, 255}};
    for (const Row& row : rows) {
        start_tracks({subject_track(3, 2, {{9, 0, row.alpha}, {11, 0, 5.0f}, {5, 0, 2.0f}})});
        const vaddr o = scenery + 160 * 2;
        EXPECT_EQ(read_u8(o + 0x8A), row.byte) << row.alpha;
        EXPECT_EQ(static_cast<int16_t>(read_u16(o + 0x12)), 25) << "y plus the height channel";
        EXPECT_EQ(game::read_f32(rdram, o + 0x2C), 2.0f);
        drop_scene();
    }
}

TEST_F(SceneApply, HigherTrackOnOneCharacterWins) {
    start_tracks({subject_track(2, 1, {{9, 0, 300.0f}}, {{0, 0, 0}}), subject_track(2, 1, {{9, 0, 300.0f}}, {{40, 0, 0}})});
    const vaddr ch = game::character_of_slot(1);
    EXPECT_EQ(game::load(rdram, ch, cr::pos[0]), 40.0f);
    EXPECT_EQ(game::load(rdram, ch, cr::floor_y), -10.0f);
    EXPECT_EQ(game::load(rdram, ch, cr::floor_dist), 10.0f);
    EXPECT_EQ(state_value(1, ts::alpha), 255.0f) << "a character's alpha is clamped to 255";
    const auto fades = neighbours.calls_to(game::fn::char_fade);
    ASSERT_FALSE(fades.empty());
    EXPECT_EQ(fades.back().u32("level"), 255u);
}

TEST_F(SceneApply, CharacterFacingScaleAndWater) {
    start_tracks({subject_track(2, 1, {{7, 0, -90.0f}, {5, 0, 4.0f}, {9, 0, 10.0f}})});
    const vaddr ch = game::character_of_slot(1);
    game::store(rdram, ch, cr::class_word, 1u);  // a player
    EXPECT_EQ(game::load(rdram, ch, cr::facing), 90.0f);
    EXPECT_EQ(game::load(rdram, ch, cr::yaw), static_cast<uint16_t>(0x4000 - 0x4000));
    EXPECT_EQ(game::load(rdram, ch, cr::scale_x), 2.0f);
    EXPECT_EQ(neighbours.calls_to(game::fn::char_set_scale).size(), 1u);
    struct Row {
        float water_y;
        uint8_t water;
        uint16_t carried;
    };
    // The player stands at y = 20; the probe leaves the water word alone.
    const Row rows[] = {{-50000.0f, 0, 0}, {100.0f, 1, 7}, {0.0f, 0, 0}};
    for (const Row& row : rows) {
        game::store(rdram, ch, cr::carried, 7);
        game::store(rdram, ch, cr::water_y, row.water_y);
        game::call(rdram, &ctx, game::scene_char_place, ch, 0u, 0xFFFFFFFFu);
        EXPECT_EQ(game::load(rdram, ch, cr::water), row.water) << row.water_y;
        EXPECT_EQ(game::load(rdram, ch, cr::carried), row.carried) << row.water_y;
    }
}

TEST_F(SceneApply, CameraTrackValuesAndShots) {
    SceneTrack camera = subject_track(1, 0, {{9, 0, 300.0f}, {13, 0, -25.0f}, {11, 0, 3.0f}, {6, 0, 8.0f}});
    start_tracks({subject_track(4, 0, {{9, 0, 1.0f}}), camera});
    EXPECT_EQ(read_u8(scene_camera_track), 1) << "the first camera track without cut events";
    EXPECT_EQ(state_value(1, ts::alpha), 40.0f);
    EXPECT_EQ(state_value(1, ts::camera_b), -20.0f);
    namespace block = game::scene_command_block_fields;
    EXPECT_EQ(game::load(rdram, scene_command_block, block::p1), 40.0f);
    EXPECT_EQ(game::load(rdram, scene_command_block, block::form), 1u);
    EXPECT_EQ(game::load(rdram, scene_command_block, block::eye[1]), 23.0f) << "a free shot lifts the camera";
    EXPECT_EQ(game::load(rdram, scene_command_block, block::shot[0]), -8.0f);
    const auto queued = neighbours.calls_to(game::fn::camera_queue_command);
    ASSERT_EQ(queued.size(), 2u);
    EXPECT_EQ(queued[0].u32("kind"), 5u);
    EXPECT_EQ(queued[1].u32("kind"), 7u);
    EXPECT_EQ(queued[1].u32("argument"), scene_command_block);
}

TEST_F(SceneApply, CameraLookingAtAMissingCharacterSendsNoShot) {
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
            if (!row.events[j].empty()) t.events = SceneEventList{.scene_end = 900, .records = row.events[j]};
            tracks.push_back(t);
        }
        start_tracks(tracks);
        EXPECT_EQ(read_u8(scene_camera_track), row.expected) << row.what;
        drop_scene();
    }
}

TEST_F(SceneApply, CharacterPassFollowsFreePlay) {
    start_tracks({subject_track(2, 2, {{9, 0, 10.0f}})});
    neighbours.fake(game::fn::scene_has_character, [this](uint8_t*, recomp_context* c) {
        const vaddr asked = neighbours.calls_to(game::fn::scene_has_character).back().address("character");
        c->r2 = asked == game::character_of_slot(2) ? 1 : 0;
    });
    neighbours.clear_calls();
    game::call(rdram, &ctx, game::characters_update_all);
    EXPECT_EQ(neighbours.calls_to(game::fn::char_expression_tick).size(), 3u);
    const auto looked = neighbours.calls_to(game::fn::char_look_reset);
    ASSERT_EQ(looked.size(), 1u);
    EXPECT_EQ(looked[0].address("character"), game::character_of_slot(2));
    EXPECT_EQ(game::load(rdram, game::character_of_slot(2), cr::anim_blend), 1);
    EXPECT_EQ(neighbours.calls_to(game::fn::char_texture_anim_update).size(), 1u);
    neighbours.clear_calls();
    write_u8(scene_free_play, 1);
    game::call(rdram, &ctx, game::characters_update_all);
    EXPECT_EQ(neighbours.calls_to(game::fn::player_frame_update).size(), 1u);
    EXPECT_TRUE(neighbours.calls_to(game::fn::char_expression_tick).empty());
}

} // namespace scene_apply_test
