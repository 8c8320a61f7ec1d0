#pragma once
// The passes of one frame: the update, and per view a world pass, an actor
// pass, a front-end pass and an overlay pass, plus two whole-screen passes.
// Their order is the contract: later passes draw over earlier ones and many
// subsystems rely on running after others within the update.
#include "game/kit.h"

namespace game {

namespace pass_state {
inline constexpr vaddr no_world_drawing = 0x80084480;      // s16, game data
inline constexpr vaddr screen_pass_buffer = 0x800BE570;    // word: the echo image, 0 until the pass makes it
inline constexpr vaddr screen_pass_alpha = 0x800BE574;     // byte: echo strength, 0 switches the pass off
inline constexpr vaddr screen_pass_mode = 0x800BE575;      // byte
inline constexpr vaddr pause_snapshot_state = 0x80082F90;  // s8
inline constexpr vaddr mp_room_flag = 0x800BE616;
inline constexpr vaddr full_character_update = 0x800C35EA; // byte: 1 runs every character
inline constexpr vaddr pending_weapon_pass = 0x800CC2B0;   // byte
inline constexpr vaddr camera_pitch_depth = 0x800D3674;    // s16: -1000 or 5000
inline constexpr vaddr light_frame_byte = 0x800DCD27;
inline constexpr vaddr update_counters = 0x80043B40;       // 508 pairs of words
inline constexpr uint32_t update_counter_count = 508;
inline constexpr vaddr run_phase = 0x8003C8E0;
inline constexpr uint32_t gfx_lockup_phase = 0x0A000000;
inline constexpr uint32_t frontend_room = 29;
} // namespace pass_state

// Object draw groups and the pass that draws them.
enum ObjectDrawGroup : uint32_t {
    layer_a_objects = 0,
    layer_b_objects = 1,
    actor_end_objects = 2,
    screen_objects = 3,
    overlay_objects = 4,
    frontend_objects = 5,
    actor_start_objects = 6,
};

// -> 1 (or what the photo-mode hook leaves in v0)
GAME_ROUTINE(game_update_pass, 0x15019130, int32_t());
GAME_ROUTINE(game_update_characters, 0x15018DFC, void());
GAME_ROUTINE(game_update_late, 0x15019414, void());
GAME_ROUTINE(view_update_once, 0x15018F80, void(int16_t view));
GAME_ROUTINE(view_draw_world, 0x15019464, Ptr(Out list, int16_t view));
GAME_ROUTINE(view_draw_actors, 0x150195A0, Ptr(Out list, int16_t view));
GAME_ROUTINE(view_draw_layer_a, 0x15018E88, Ptr(Out list, int16_t view));
GAME_ROUTINE(view_draw_layer_b, 0x15018F08, Ptr(Out list, int16_t view));
GAME_ROUTINE(view_draw_overlays, 0x15019BB8, Ptr(Out list, uint32_t view));
GAME_ROUTINE(view_draw_frontend, 0x15019CC8, Ptr(Out list, uint32_t view));
GAME_ROUTINE(screen_draw_pass, 0x150198FC, Ptr(Out list));
GAME_ROUTINE(screen_draw_frontend, 0x15019E60, Ptr(Out list));

} // namespace game
