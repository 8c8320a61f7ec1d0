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
inline constexpr vaddr decal_on_surface_at = 0x1513C73C;
} // namespace effect_callback_data

// Handler objects whose payload starts {owner word, owner id byte}:
// (object, data, message).
RECOMP_FUNC void owner_payload_message(uint8_t* rdram, recomp_context* ctx);
RECOMP_FUNC void owner_payload_message_inline(uint8_t* rdram, recomp_context* ctx);
// Lit chunks: (chunk) -> 1; the tail's alpha from the life.
RECOMP_FUNC void lit_chunk_fade_by_life_c(uint8_t* rdram, recomp_context* ctx);    // life x 8, set
RECOMP_FUNC void lit_chunk_fade_by_life_x32(uint8_t* rdram, recomp_context* ctx);  // life x 32, set
RECOMP_FUNC void lit_chunk_fade_tick_slow(uint8_t* rdram, recomp_context* ctx);    // life x 8, set
RECOMP_FUNC void lit_chunk_fade_tick(uint8_t* rdram, recomp_context* ctx);         // life x 16, only lowered
// A chunk's floor routine: (chunk, x, y, z, sp: floor height, contact) -> 1.
// A mark on the floor, a narrower copy thrown up, callback A becomes 4.
RECOMP_FUNC void lit_chunk_floor_splat(uint8_t* rdram, recomp_context* ctx);
// Floor routines of lit chunks: (chunk, x, y, z, sp: contact height,
// triangle) -> 1. A large or small mark fitted to the triangle met, and
// callback A becomes 4.
RECOMP_FUNC void chunk_contact_mark_large(uint8_t* rdram, recomp_context* ctx);
RECOMP_FUNC void chunk_contact_mark_small(uint8_t* rdram, recomp_context* ctx);
// Class-5 puffs: (puff); templated effects: (effect) -> 1.
RECOMP_FUNC void puff_grow_then_fade(uint8_t* rdram, recomp_context* ctx);
RECOMP_FUNC void sprite_sway_routine(uint8_t* rdram, recomp_context* ctx);
// Sprite effects: (sprite) -> 0 ends it, else 1.
RECOMP_FUNC void sprite_drip_cb(uint8_t* rdram, recomp_context* ctx);
RECOMP_FUNC void sprite_fade_last32_cb(uint8_t* rdram, recomp_context* ctx);
RECOMP_FUNC void sprite_ballistic_cb(uint8_t* rdram, recomp_context* ctx);
RECOMP_FUNC void sprite_height_fade_cb(uint8_t* rdram, recomp_context* ctx);
RECOMP_FUNC void sprite_fade_out_hook(uint8_t* rdram, recomp_context* ctx);  // the first colour byte
// Templated-effect update hooks: (effect, scratch) -> 1.
RECOMP_FUNC void effect_damp_xz_hook(uint8_t* rdram, recomp_context* ctx);
RECOMP_FUNC void effect_wobble_damp_hook(uint8_t* rdram, recomp_context* ctx);
// A handler-object update: (object); a height falls with a capped speed.
RECOMP_FUNC void fall_accel_update(uint8_t* rdram, recomp_context* ctx);
// Decals: (decal) -> 1.
RECOMP_FUNC void decal_fade_last64_cb(uint8_t* rdram, recomp_context* ctx);
RECOMP_FUNC void decal_fade_last64_cb_b(uint8_t* rdram, recomp_context* ctx);
RECOMP_FUNC void decal_fade_arm_cb(uint8_t* rdram, recomp_context* ctx);
RECOMP_FUNC void decal_fade_tail_cb(uint8_t* rdram, recomp_context* ctx);
RECOMP_FUNC void alpha_set_last_ticks(uint8_t* rdram, recomp_context* ctx);  // life x 8 over the last 32, set
// Class-5 objects: (object); both sizes less 26, the third cleared below 10.
RECOMP_FUNC void size_pair_shrink_26(uint8_t* rdram, recomp_context* ctx);
// (word): nothing.
RECOMP_FUNC void empty_handler_one_arg(uint8_t* rdram, recomp_context* ctx);

} // namespace game
