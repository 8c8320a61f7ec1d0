#pragma once
// A console for the scene player: the real game heap, the scene player's
// neighbours faked by name, the maths it relies on entered for real, the game
// constants it reads planted, and an asset loader fake that hands out the
// scene asset a test wrote with the scene-asset builder.
#include <cmath>
#include <string_view>
#include <vector>

#include "game/audio/music_tracks.h"
#include "game/audio/speech.h"
#include "game/camera/camera.h"
#include "game/char_behaviours/owned_characters.h"
#include "game/characters/character_life.h"
#include "game/characters/character_services.h"
#include "game/characters/expressions.h"
#include "game/characters/idle_actions.h"
#include "game/characters/talk.h"
#include "game/characters/texture_animation.h"
#include "game/characters/visibility.h"
#include "game/collision/probe.h"
#include "game/dialogue/speech.h"
#include "game/framework/anim_surfaces.h"
#include "game/framework/asset_tree.h"
#include "game/gfx/dbobj.h"
#include "game/gfx/view_setup.h"
#include "game/kernel/heap.h"
#include "game/menus/screen_fades.h"
#include "game/modes/game_modes.h"
#include "game/modes/object_messages.h"
#include "game/modes/scene_player.h"
#include "game/player/frame_pass.h"
#include "support/game_fixture.h"
#include "support/game_heap.h"
#include "support/game_neighbours.h"
#include "support/scene_assets.h"
#include "scene_neighbours.h"

namespace test {

class SceneFixture : public GameFixture {
protected:
    static constexpr game::vaddr camera_at = 0x80300000;
    static constexpr game::vaddr scratch = 0x80400000;  // outputs of the routines under test
    static constexpr float unset = scene_planted::unset;
    static constexpr float no_override = scene_planted::no_override;
    static constexpr int32_t room = 5;

    void SetUp() override {
        GameFixture::SetUp();
        start_game_heap(rdram, &ctx, neighbours, 0x180000);
        test::fake_scene_player_neighbours(neighbours);
        neighbours.fake_all(game::fn::scene_char_list_clear, game::fn::scene_dbobj_list_clear,
                            game::fn::scene_dialogue_records_clear, game::fn::scene_dialogue_boxes_close_all,
                            game::fn::scene_has_character);
        neighbours.fake(game::fn::asset_download, [this](uint8_t*, recomp_context* c) {
            asset_table = write_asset();
            c->r2 = asset_table;
        });
        // The maths is the game's own: a fake would only restate the expectation.
        ASSERT_TRUE(enter_game_routine("catmull_rom_f"));
        ASSERT_TRUE(enter_game_routine("atan2f_positive"));
        plant_scene_constants(rdram);
        using namespace game::scene_data;
        write_u32(camera_records, camera_at);
        write_u32(current_room, room);
    }

    // The asset the loader fake hands out from now on: every load writes a
    // fresh copy into a level block of the game heap, as the loader would.
    void load_asset(const SceneAsset& scene) { asset = scene; }
    game::vaddr write_asset() {
        uint32_t bytes = 0x400 + 16 * static_cast<uint32_t>(asset.blocks.size() + asset.channel_lists.value_or(0));
        for (const SceneTrack& t : asset.tracks) {
            bytes += 96 + 8 * static_cast<uint32_t>(t.path.size() + t.channels.size());
            if (t.events) bytes += 48 + 8 * static_cast<uint32_t>(t.events->records.size());
        }
        for (const auto& b : asset.blocks) bytes += static_cast<uint32_t>(b.size());
        const game::vaddr block = game::heap::alloc(rdram, &ctx, {bytes, game::heap::Owner::level});
        return write_scene_asset(rdram, block, asset);
    }

    void start(const SceneAsset& scene, uint32_t scene_number = 3, int32_t in_room = room, uint32_t hook = 0, uint32_t arg = 0) {
        load_asset(scene);
        game::call(rdram, &ctx, game::scene_start, static_cast<uint32_t>(in_room), scene_number, 0u, hook, arg);
    }

    // Frees the running scene's tables and idles the slot, for the next row.
    void drop_scene() {
        game::call(rdram, &ctx, game::scene_data_free, 0u);
        game::call(rdram, &ctx, game::scene_slot_reset, 0u);
    }

    std::vector<NeighbourCall> calls_to(std::string_view name) { return neighbours.calls_to(neighbour_address(name)); }

    int32_t clock() { return static_cast<int32_t>(read_u32(game::scene_data::scene_clock)); }
    uint8_t running() { return read_u8(game::scene_data::scene_running); }
    game::vaddr state_of(uint32_t track) { return read_u32(game::scene_data::track_states) + game::scene_track_state::size * track; }
    float state_value(uint32_t track, uint32_t offset) { return game::read_f32(rdram, state_of(track) + offset); }
    uint16_t count(game::vaddr counts_word, uint32_t track) { return read_u16(read_u32(counts_word) + 2 * track); }

    SceneAsset asset;
    game::vaddr asset_table = 0;
};

} // namespace test
