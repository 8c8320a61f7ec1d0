#pragma once
// The level entity routines on a console with the real heap and maths: a
// table of entities built with their bounds and sets as the room's loader
// makes them, characters and cameras at known places, and the routines of
// other subsystems the entity kinds call as recording fakes.
#include <cmath>
#include <numbers>

#include "game/frame.h"
#include "game/framework/asset_tree.h"
#include "game/kernel/cart_reads.h"
#include "game/scripting/entity_volumes.h"
#include "game/scripting/room_markers.h"
#include "support/cartridge_fixture.h"
#include "support/game_maths.h"
#include "support/level_builder.h"
#include "support/level_entities.h"
#include "support/room_markers.h"
#include "game/camera/camera.h"
#include "game/gfx/leaf_maths.h"
#include "game/characters/talk.h"
#include "game/characters/character_life.h"
#include "game/audio/character_sounds.h"
#include "game/audio/music_tracks.h"
#include "game/audio/positioned_sounds.h"
#include "game/behaviours/block3/explosions.h"
#include "game/behaviours/block3/gunfire.h"
#include "game/characters/character_services.h"
#include "game/chardraw/reflections.h"
#include "game/debris_effects/falling_streams.h"
#include "game/emitters/ambient_sets.h"
#include "game/fire_effects/wall_beams.h"
#include "game/framework/room_warps.h"
#include "game/lights/entity_actions.h"
#include "game/modes/scene_player.h"
#include "game/player/character_death.h"
#include "game/spray_effects/hanging_ropes.h"

namespace test {

class EntityFixture : public CartridgeFixture {
protected:
    static constexpr game::vaddr table_at = 0x80720000;
    static constexpr game::vaddr cameras_at = 0x80730000;
    static constexpr game::vaddr characters = 0x800CC2D0;
    static constexpr float degree = std::numbers::pi_v<float> / 180.0f;

    void SetUp() override {
        CartridgeFixture::SetUp();
        enter_game_routines();
        fakes.reset();  // one set of cartridge fakes at a time, over the real DMA entered above
        fakes = std::make_unique<CartridgeFakes>(neighbours, rdram, cartridge);
        call(game::heap_find_largest);
        call(game::cart_io_setup);
        fakes->clear();
        cartridge.put_tree(AssetTreeBuilder().build());
        plant_game_maths(rdram);
        namespace eg = game::entity_globals;
        // The level's angle unit is the degree here; exact sines keep the
        // volumes' edges where the tests put them.
        for (game::vaddr f : {eg::tilt_to_radians, eg::yaw_to_radians, eg::segment_tilt_to_radians, eg::segment_yaw_to_radians}) {
            write_f32(f, degree);
        }
        write_f32(eg::cylinder_turn_threshold, 0.0f);
        namespace fn = game::fn;
        neighbours.fake(fn::fast_sinf, [](uint8_t*, recomp_context* c) { c->f0.fl = std::sin(c->f12.fl); });
        neighbours.fake(fn::fast_cosf, [](uint8_t*, recomp_context* c) { c->f0.fl = std::cos(c->f12.fl); });
        // The routines of other subsystems the entity kinds reach.
        neighbours.fake_all(fn::camera_queue_command, fn::player_trigger_bytes_clear, fn::func_150829D8,
                            fn::player_die_fall, fn::rope_grab_from_entity, fn::room_warp_character,
                            fn::player_trigger_set, fn::scene_start, fn::sound_stop_at_position,
                            fn::sound_play_at_position, fn::sound_play_character_effect, fn::music_crossfade,
                            fn::func_15183290, fn::scripted_quake_effect, fn::script_handler_object,
                            fn::entity_touch_broadcast, fn::entity_action_dispatch, fn::column_hit_test,
                            fn::char_reflection_add, fn::char_by_placement_index, fn::broadcast_message4_wrap);
        neighbours.fake(fn::music_set_volume, 1u);
        write_u32(0x800DBFF0, cameras_at);
        write_u32(0x80082FA0, 0);
        write_u32(0x800BE9E4, 1);
        namespace rm = game::room_markers;
        write_f32(rm::layer_max_start, -1e9f);
        write_f32(rm::layer_min_start, 1e9f);
        write_f32(rm::layer_top, 1e9f);
        write_f32(rm::nearest_bound, 1e8f);
        write_f32(rm::beside_link_limit, 400.0f);
        write_u8(rm::nearest_hint, rm::none);
        table(0);
    }

    LevelEntities table(uint32_t count) { return LevelEntities(rdram, table_at, count); }

    // Serves the markers as the room's asset and loads them.
    void load_markers(const std::vector<MarkerSpec>& markers, int16_t count = -1) {
        // A new tree: directory entries cached from the last one are stale.
        for (uint32_t w = 0; w < 256; w += 4) write_u32(game::asset_tree::asset_dir_cache + w, 0);
        AssetTreeBuilder tree;
        tree.set(room_markers_path(marker_room), AssetNode::plain(room_marker_asset(markers, 5, count)));
        cartridge.put_tree(tree.build());
        call(game::room_markers_load, marker_room);
    }
    static constexpr uint32_t marker_room = 7;
    void build(const LevelEntities& t, uint32_t count) { t.build_bounds(&ctx, count); }

    static game::vaddr character(uint32_t slot) { return characters + 812 * slot; }
    static game::vaddr camera(uint32_t c) { return cameras_at + 2464 * c; }

    // A character in use at a place (its previous place too unless given).
    void put(uint32_t slot, float x, float y, float z) {
        const game::vaddr c = character(slot);
        write_u32(c, 1);
        const float p[3] = {x, y, z};
        for (uint32_t a = 0; a < 3; a++) write_f32(c + 0x14 + 4 * a, p[a]);
    }
    void put_previous(uint32_t slot, float x, float y, float z) {
        const float p[3] = {x, y, z};
        for (uint32_t a = 0; a < 3; a++) write_f32(character(slot) + 0x2C + 4 * a, p[a]);
    }
    // A player with a view: an active slot with a player index and a camera.
    void make_player(uint32_t slot) {
        write_u16(game::entity_globals::active_players, static_cast<uint16_t>(read_u16(game::entity_globals::active_players) | (1u << slot)));
        write_u8(character(slot) + 0x127, static_cast<uint8_t>(slot));
        write_u32(character(slot) + 0x318, camera(slot));
        write_u8(character(slot) + 0x1CA, 3);
    }
    void eye(uint32_t c, float x, float y, float z, float px, float py, float pz) {
        const float e[3] = {x, y, z}, p[3] = {px, py, pz};
        for (uint32_t a = 0; a < 3; a++) {
            write_f32(camera(c) + 0x2F8 + 4 * a, e[a]);
            write_f32(camera(c) + 0x304 + 4 * a, p[a]);
        }
    }
    bool mask_has(uint32_t slot, uint32_t id) {
        return ((read_u64(game::entity_globals::player_masks + 24 * slot + 8 * (id / 64)) >> (id % 64)) & 1) != 0;
    }
    void trigger(uint32_t slot) { call(game::func_150A11C4, character(slot)); }
};

} // namespace test
