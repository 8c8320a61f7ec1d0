#pragma once
// Footsteps: what a character's foot leaves when it touches the ground. A
// step class from the character's type picks (through game data) a reaction
// for the surface stepped on; a reaction with a duration becomes a residue
// marker (the kind-50 handler object) on the character, and every later step
// runs that reaction again with the time left, so prints shrink and stop
// kicking up debris as the residue wears off. The prints, splashes and
// bursts hand stack-built templates to the effect services.
#include "game/hud/floor_contact.h"
#include "game/kit.h"

namespace game::footstep_at {

inline constexpr vaddr mp_room_flag = 0x800BE616;  // byte
inline constexpr vaddr current_room = 0x800BE9F0;  // word
inline constexpr vaddr character_records = 0x800CC2D0;

} // namespace game::footstep_at

namespace game {

// Game data: the pickers, the reactions and the constants of the prints.
namespace footstep_data {
inline constexpr vaddr step_reaction_pickers = 0x8008A084;  // 12 routines: (surface class, character) -> r or -1
inline constexpr vaddr step_reactions = 0x8008A0B4;         // 20 {routine, duration s32}
inline constexpr uint32_t class_count = 12, reaction_count = 20, reaction_size = 8;
inline constexpr int16_t residue_node_kind = 26;
inline constexpr vaddr splash_entity_ids = 0x800A56D0;      // five level-entity ids
inline constexpr uint32_t splash_entity_count = 5;
// Footprint scales {size per tick of strength, facing to byte angle}.
inline constexpr vaddr print_scales = 0x800A5720;           // step_footprint
inline constexpr vaddr print_set10_scales = 0x800A5728;
inline constexpr vaddr print_hook_a_scales = 0x800A573C;
inline constexpr vaddr print_hook_b_scales = 0x800A5744;
inline constexpr vaddr print_hooked_scales = 0x800A574C;
// Routines (no arguments) giving a print's palette set.
inline constexpr vaddr hook_a_set = 0x8008FD04, hook_b_set = 0x8008FD1C, hooked_set = 0x8008FD30;
inline constexpr vaddr splash_speed_scale = 0x800A5730, splash_gravity = 0x800A5734, splash_tail = 0x800A5738;
inline constexpr vaddr lit_burst_floats = 0x800A5708;       // +0x14, +0x18 of the descriptor, then four more
inline constexpr vaddr debris_chunk_floats = 0x800A5470;    // minimum and range of the second chunk value
inline constexpr int32_t debris_strength = 115, splash_debris_strength = 71;
inline constexpr uint32_t splash_ring_callback = 22;
} // namespace footstep_data

// -> the step class 0..11 by the character's type.
GAME_ROUTINE(func_15141C0C, 0x15141C0C, uint32_t(Ptr character));
// Foot 1 or 2: the step's reaction, then every residue's.
GAME_ROUTINE(char_step_reactions, 0x15141A7C, void(Out character, uint32_t foot));
// -> the surface class 0..9 (some rooms force one).
GAME_ROUTINE(func_15141CC0, 0x15141CC0, uint32_t(uint32_t surface_kind));
// A checked char_step_residue_set.
GAME_ROUTINE(char_step_residue_start, 0x15141DA4, void(Out character, uint32_t step_class, uint32_t reaction));
// Refreshes the reaction's markers, or makes and attaches one.
GAME_ROUTINE(char_step_residue_set, 0x15141E38, void(Out character, uint32_t reaction));
// A picker -> the reaction or -1.
GAME_ROUTINE(func_15146970, 0x15146970, int32_t(uint32_t surface_class, Ptr character));
// -> 1 when a floor lies within +10/-50 of the foot joint (1 with no contact;
// 0 for feet other than 1/2).
GAME_ROUTINE(char_foot_floor, 0x15146890, uint32_t(OutTo<float[3]> out, Ptr character, OutToOrNull<floor_contact::record> contact, uint8_t foot));
// What the foot-floor routines share once the foot's point is at `out`:
// without a contact to fill, 1; else the character's contact is refreshed
// and the floor searched from `above` over the point to `below` under it
// (1 found, 0 none).
uint32_t foot_floor_search(uint8_t* rdram, recomp_context* ctx, vaddr out, vaddr character, vaddr contact, float above,
                           float below);
// Reactions; the time is the residue time left, 0 when run directly.
GAME_ROUTINE(step_footprint, 0x15146BF8, void(Ptr character, uint32_t foot, int32_t time, uint8_t flag));  // + a3 flag
GAME_ROUTINE(footstep_print_plain, 0x15146BB8, void(Ptr character, uint32_t foot, int32_t time));
GAME_ROUTINE(step_footprint_alt, 0x15146BD8, void(Ptr character, uint32_t foot, int32_t time));
GAME_ROUTINE(step_footprint_hooked, 0x151475D8, void(Ptr character, uint32_t foot, int32_t time));
GAME_ROUTINE(footstep_print_set10, 0x15146D60, void(Ptr character, uint32_t foot, int32_t time));
GAME_ROUTINE(footstep_print_hook_a, 0x15147318, void(Ptr character, uint32_t foot, int32_t time));
GAME_ROUTINE(footstep_print_hook_b, 0x15147478, void(Ptr character, uint32_t foot, int32_t time));
GAME_ROUTINE(footstep_room_splash, 0x15146E84, void(Ptr character, uint32_t foot, int32_t strength));
GAME_ROUTINE(footstep_lit_burst, 0x15146A98, void(Ptr character, uint32_t foot));
GAME_ROUTINE(step_splash_ring, 0x15147040, void(Ptr character, uint32_t foot, int32_t not_read_a));
// The ring-spawn callback of step_splash_ring's pieces -> 1.
GAME_ROUTINE(ring_cb_step_splash, 0x151470FC,
             uint32_t(uint32_t mode, uint32_t piece, float x, float y, float z, float centre_x, float centre_y,
                      float centre_z, uint8_t angle, int16_t first_angle, float radius, uint32_t word_a, float value,
                      uint32_t word_b, uint8_t tag));
// A palette decal fitted to the contact's triangle, mirrored for foot 2.
GAME_ROUTINE(splat_random_palette, 0x15141F78,
             void(uint8_t sprite, Ptr contact, float size, uint8_t angle, Ptr position, uint8_t foot));
GAME_ROUTINE(debris_burst_wrap, 0x15142180,
             void(uint8_t kind, Ptr position, uint32_t surface, float size_scale, float speed_scale));

} // namespace game
