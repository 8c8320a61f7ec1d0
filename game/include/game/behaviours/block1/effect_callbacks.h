#pragma once
// Small per-frame and message routines that effect objects name by index in
// game-data tables: owner tracking for handler objects, fades of lit chunks,
// sprites and decals tied to their remaining life, a puff that grows to its
// size, a sideways sway, a ballistic arc, a falling drip, damping and
// wobble of templated effects, and a capped fall.
#include "game/kit.h"

namespace game {

namespace effect_callback_data {
inline constexpr vaddr drip_fall = 0x8009FDD4;     // fall acceleration per unit of frame time
inline constexpr vaddr drip_scale = 0x8009FDD8;    // size factor of a fresh drip
inline constexpr vaddr drip_stretch = 0x8009FDDC;  // second-size growth per frame of an old drip
inline constexpr vaddr ballistic_gravity = 0x8009FE2C;
inline constexpr vaddr splat_frames = 0x80088700;  // three s16, the mark's frame byte
} // namespace effect_callback_data

// Handler objects whose payload starts {owner word, owner id byte}.
GAME_ROUTINE(owner_payload_message, 0x150B0CE0, void(Out object, PtrOrNull data, uint8_t message));
GAME_ROUTINE(owner_payload_message_inline, 0x150AEDF8, void(Out object, PtrOrNull data, uint8_t message));
// Lit chunks -> 1; the tail's alpha from the life.
GAME_ROUTINE(lit_chunk_fade_by_life_c, 0x150AED9C, uint32_t(Ptr chunk));    // life x 8, set
GAME_ROUTINE(lit_chunk_fade_by_life_x32, 0x150AF1C0, uint32_t(Ptr chunk));  // life x 32, set
GAME_ROUTINE(lit_chunk_fade_tick_slow, 0x151490C8, uint32_t(Ptr chunk));    // life x 8, set
GAME_ROUTINE(lit_chunk_fade_tick, 0x150B378C, uint32_t(Ptr chunk));         // life x 16, only lowered
// A chunk's floor routine -> 1.
// A mark on the floor, a narrower copy thrown up, callback A becomes 4.
GAME_ROUTINE(lit_chunk_floor_splat, 0x150B37C8,
             uint32_t(Ptr chunk, uint32_t not_read_a, uint32_t not_read_b, uint32_t not_read_c, float floor,
                      Ptr contact));
// Floor routines of lit chunks -> 1. A large or small mark fitted to the
// triangle met, and
// callback A becomes 4.
GAME_ROUTINE(chunk_contact_mark_large, 0x150DDFAC,
             uint32_t(Ptr chunk, uint32_t not_read_a, uint32_t not_read_b, uint32_t not_read_c, float height,
                      Ptr triangle));
GAME_ROUTINE(chunk_contact_mark_small, 0x150DE12C,
             uint32_t(Ptr chunk, uint32_t not_read_a, uint32_t not_read_b, uint32_t not_read_c, float height,
                      Ptr triangle));
// Class-5 puffs; templated effects -> 1.
GAME_ROUTINE(puff_grow_then_fade, 0x150AED4C, void(Out puff));
GAME_ROUTINE(sprite_sway_routine, 0x150AFBF4, uint32_t(Out effect));
// Sprite effects -> 0 ends it, else 1.
GAME_ROUTINE(sprite_drip_cb, 0x150B9560, uint32_t(Out sprite));
GAME_ROUTINE(sprite_fade_last32_cb, 0x150B95FC, uint32_t(Out sprite));
GAME_ROUTINE(sprite_ballistic_cb, 0x150BA37C, uint32_t(Out sprite));
GAME_ROUTINE(sprite_height_fade_cb, 0x150BA424, uint32_t(Out sprite));
GAME_ROUTINE(sprite_fade_out_hook, 0x150AEDD8, uint32_t(Out sprite));  // the first colour byte
// Templated-effect update hooks -> 1.
GAME_ROUTINE(effect_damp_xz_hook, 0x150BB260, uint32_t(Out effect, uint32_t not_read_a));
GAME_ROUTINE(effect_wobble_damp_hook, 0x150AF6E4, uint32_t(Out effect, uint32_t not_read_a));
// A handler-object update: a height falls with a capped speed.
GAME_ROUTINE(fall_accel_update, 0x150AECCC, void(Out object));
// Decals -> 1.
GAME_ROUTINE(decal_fade_last64_cb, 0x150B961C, uint32_t(Out decal));
GAME_ROUTINE(decal_fade_last64_cb_b, 0x150BA35C, uint32_t(Out decal));
GAME_ROUTINE(decal_fade_arm_cb, 0x150BB408, uint32_t(Out decal));
GAME_ROUTINE(decal_fade_tail_cb, 0x150BB450, uint32_t(Out decal));
GAME_ROUTINE(alpha_set_last_ticks, 0x150DE2A4, uint32_t(Out object));  // life x 8 over the last 32, set
// Class-5 objects: both sizes less 26, the third cleared below 10.
GAME_ROUTINE(size_pair_shrink_26, 0x150DE2C4, void(Out object));
// Nothing.
GAME_ROUTINE(empty_handler_one_arg, 0x150DE310, void(uint32_t not_read_a));

} // namespace game
