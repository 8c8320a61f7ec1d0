// Four players' control routines with a stick pushed, and 20 driven
// characters' updates, on a flat floor that a fake floor probe reports;
// routines of subsystems outside the characters' own, and the driven
// characters' move scripts, do nothing. The reference runs only the driven
// updates. Goal: under 200 us a frame.
#include <benchmark/benchmark.h>

#include "game/audio/character_sounds.h"
#include "game/audio/sound_channels.h"
#include "game/behaviours/block2/death_explosion.h"
#include "game/behaviours/block2/special_items.h"
#include "game/camera/camera.h"
#include "game/char_behaviours/anim_cues.h"
#include "game/char_behaviours/player_handlers.h"
#include "game/char_behaviours/sound_cues.h"
#include "game/characters/anim_state.h"
#include "game/characters/character_frame.h"
#include "game/characters/character_kinds.h"
#include "game/characters/character_record.h"
#include "game/characters/motion.h"
#include "game/characters/turning.h"
#include "game/collision/probe.h"
#include "game/gfx/shadows.h"
#include "game/hud/collision_probe.h"
#include "game/modes/scene_player.h"
#include "game/player/context_actions.h"
#include "game/player/frame_pass.h"
#include "game/player/player_control.h"
#include "game/player/player_moves.h"
#include "game/player/player_state.h"
#include "game/sections.h"
#include "game/tables.h"
#include "game_console.h"
#include "recomp/overlays.h"
#include "support/game_maths.h"
#include "walking_world.h"

namespace player_control_bench {

using game::vaddr;
namespace cr = game::character_record;

// Measures player control by running one scene with and without its four player slots, so the
// difference between the two results is the players' share. The constructor silences other
// subsystems, plants constants and places 24 characters: slots 0 to 3 are players with a state
// block and a pad, the rest are driven. Each frame then points the game's "current" globals at one
// slot after another and calls that slot's update. Characters are not put back between frames, so
// they keep moving from where the last frame left them.
void nothing(uint8_t*, recomp_context* ctx) { ctx->r2 = 0; }
void flat_floor(uint8_t* rdram, recomp_context* ctx) { game::write_f32(rdram, U32(ctx->r6), 0.0f); }
// Writes zero to both output cells, which arrive in r6 and r7, and answers 1. Zero gradients
// describe level ground, in agreement with the height of 0 from flat_floor.
void flat_gradients(uint8_t* rdram, recomp_context* ctx) {
    game::write_f32(rdram, U32(ctx->r6), 0.0f);
    game::write_f32(rdram, U32(ctx->r7), 0.0f);
    ctx->r2 = 1;
}

constexpr uint32_t players = 4, driven = 20;
// Pads are 8 bytes a slot. Player states are spaced by player_state::size and must end below the
// pads.
constexpr vaddr states = 0x80700000, pads = 0x80710000;

class ControlledCharacters : public bench::GameConsole {
public:
    ControlledCharacters() {
        register_game_routines();
        // Cameras, sounds, scenes and effects are not measured here.
        for (const vaddr a : {game::fn::scene_char_place.address, game::fn::scene_has_character.address, game::fn::char_aim_view_step.address, game::fn::aim_scope_view_from_char.address,
                              game::fn::player_special_action_effect.address,
                              game::fn::player_lose_life_checked.address, game::fn::char_death_explosion.address,
                              game::fn::char_effect_cue_700_4000.address, game::fn::player_rider_anim.address,
                              game::fn::player_move_anim_select.address, game::fn::sound_character_voice_active.address,
                              game::fn::sound_character_effect_active.address, game::fn::sound_random_id.address,
                              game::fn::current_char_anim_reset.address, game::fn::func_15065A5C.address,
                              game::fn::func_150642AC.address, game::fn::char_set_animation.address,
                              game::fn::char_col_probe_sets.address, game::fn::char_collide_chars.address, game::fn::char_run_move.address})
            recomp::overlays::add_loaded_function(a, nothing);
        recomp::overlays::add_loaded_function(game::fn::col_find_floor.address, flat_floor);
        recomp::overlays::add_loaded_function(game::fn::tri_plane_gradients.address, flat_gradients);
        test::plant_game_maths(rdram);
        bench::plant_turning_constants(rdram);
        game::write_f32(rdram, game::turning_data::stick_scale, 1.0f);
        game::write_u8(rdram, game::character_frame::frame_ticks8, 1);
        game::write_u32(rdram, game::character_frame::frame_ticks, 2);
        // The table starts 0x100 bytes in, past the per-slot pads: 24 slots of 8 bytes take up
        // 0xC0.
        game::write_u32(rdram, game::frame_pass_data::pad_table, pads + 0x100);
        for (uint32_t slot = 0; slot < players + driven; slot++) {
            const bool player = slot < players;
            const vaddr r = bench::place_walker(rdram, slot, player ? 1 : 4, player ? 1 : 12);
            // Puts the water far below the floor at 0, so the characters are on dry ground.
            game::store(rdram, r, cr::water_y, -32768.0f);
            if (player) {
                game::store(rdram, r, cr::player, slot);
                game::store(rdram, r, cr::player_state, states + slot * game::player_state::size);
                game::write_u16(rdram, pads + 8 * slot, 0);
                // Each player leans the stick differently: this byte is 20, 30, 40 and 50 for
                // slots 0 to 3, next to a fixed 60. The half-word before them stays 0, so no
                // button is held.
                game::write_u8(rdram, pads + 8 * slot + 2, static_cast<uint8_t>(20 + 10 * slot));
                game::write_u8(rdram, pads + 8 * slot + 3, 60);
            }
        }
    }

    // Slot, character and pad must be set before the call, since they are globals that describe
    // whose turn it is; a stale one would run a character with its neighbour's data.
    void frame(bool with_players) {
        // Without players the loop starts at slot 4, so the players' records exist in both
        // benchmarks but are not updated in the reference.
        for (uint32_t slot = with_players ? 0 : players; slot < players + driven; slot++) {
            const vaddr r = game::character_of_slot(slot);
            game::write_u8(rdram, game::character_data::current_slot, slot);
            game::write_u32(rdram, game::character_data::current_character, r);
            game::write_u32(rdram, game::frame_pass_data::current_pad, pads + 8 * slot);
            // Saves the position before the update moves it, so prev_pos is where this frame
            // began. The copy goes by raw words, which keeps the float bits unchanged.
            for (uint32_t i = 0; i < 3; i++) game::write_u32(rdram, r + cr::prev_pos[i], game::read_u32(rdram, r + cr::pos[i]));
            game::call(rdram, &ctx, slot < players ? game::player_control_update : game::char_update_driven, r);
        }
    }
};

void BM_PlayerControl(benchmark::State& state) {
    ControlledCharacters w;
    for (auto _ : state) w.frame(true);
}
BENCHMARK(BM_PlayerControl)->Unit(benchmark::kMicrosecond);

// Builds the same 24 characters as the full benchmark, so memory contents match and only the work
// per frame differs.
void BM_PlayerControlReference(benchmark::State& state) {
    ControlledCharacters w;
    for (auto _ : state) w.frame(false);
}
BENCHMARK(BM_PlayerControlReference)->Unit(benchmark::kMicrosecond);

} // namespace player_control_bench
