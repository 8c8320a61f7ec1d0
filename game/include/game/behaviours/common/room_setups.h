#pragma once
// Per-room set-up routines (reached through the room set-up table when a
// room starts) and the small starters of handler objects, trails, glows and
// timed points they and the behaviour tables use: texture scrolls and the
// flicker list, decals, segment chains, columns, vertex animations, lit
// particles with lights, and followers of characters and entities.
#include "game/kit.h"

namespace game {

namespace room_setup_data {
inline constexpr vaddr level_lists = 0x800B0E00;  // display lists 0 and 1
inline constexpr vaddr flicker_list = 0x800BE4E0;
inline constexpr uint32_t flicker_entries = 10, flicker_entry_size = 10;
inline constexpr vaddr flicker_object = 0x80088870;
inline constexpr vaddr decal_words = 0x800D98D0;  // four decals
inline constexpr vaddr ambient_colour = 0x800DCD20;
inline constexpr vaddr env_floats = 0x800DCDA4;   // eight floats
} // namespace room_setup_data

// 37.105
RECOMP_FUNC void ambient_sine_start(uint8_t* rdram, recomp_context* ctx);
// (a, b, c, d, sp: e)
RECOMP_FUNC void timed_point_spawn(uint8_t* rdram, recomp_context* ctx);
RECOMP_FUNC void level_setup_points(uint8_t* rdram, recomp_context* ctx);
RECOMP_FUNC void level_setup_wave_rays(uint8_t* rdram, recomp_context* ctx);
RECOMP_FUNC void char_follow_object_69(uint8_t* rdram, recomp_context* ctx);
RECOMP_FUNC void entity_follow_object_70(uint8_t* rdram, recomp_context* ctx);
// 37.124
RECOMP_FUNC void level_setup_flicker(uint8_t* rdram, recomp_context* ctx);
RECOMP_FUNC void flicker_list_create(uint8_t* rdram, recomp_context* ctx);
RECOMP_FUNC void level_texcoord_anim_start(uint8_t* rdram, recomp_context* ctx);
RECOMP_FUNC void level_setup_scroll_a(uint8_t* rdram, recomp_context* ctx);
RECOMP_FUNC void level_setup_scroll_b(uint8_t* rdram, recomp_context* ctx);
RECOMP_FUNC void level_setup_scroll_c(uint8_t* rdram, recomp_context* ctx);
// 37.125: (x f12, y f14, z a2) -> decal or 0.
RECOMP_FUNC void decal_anim_at_point(uint8_t* rdram, recomp_context* ctx);
RECOMP_FUNC void level_setup_segments(uint8_t* rdram, recomp_context* ctx);
RECOMP_FUNC void level_setup_columns(uint8_t* rdram, recomp_context* ctx);
RECOMP_FUNC void level_setup_vertex_anims(uint8_t* rdram, recomp_context* ctx);
RECOMP_FUNC void level_setup_lit_particles(uint8_t* rdram, recomp_context* ctx);
// 37.126
RECOMP_FUNC void char_follow_object_85(uint8_t* rdram, recomp_context* ctx);
RECOMP_FUNC void char_trail_start(uint8_t* rdram, recomp_context* ctx);
RECOMP_FUNC void handler_object_71(uint8_t* rdram, recomp_context* ctx);
RECOMP_FUNC void handler_object_72(uint8_t* rdram, recomp_context* ctx);
// (light controller)
RECOMP_FUNC void controller_glow_particle_spawn(uint8_t* rdram, recomp_context* ctx);
// The delayed events of two room routines: (a, b, c, d[, sp: byte]).
RECOMP_FUNC void timed_point_spawn_flag1(uint8_t* rdram, recomp_context* ctx);
RECOMP_FUNC void timed_point_spawn_b(uint8_t* rdram, recomp_context* ctx);

// Shared with the set-piece routines: the handler object makers by name.
vaddr spawn_handler(uint8_t* rdram, recomp_context* ctx, int32_t timer, int32_t expire, int32_t update, int32_t draw,
                    uint32_t flags, uint32_t kind, uint32_t payload, uint32_t tag, uint32_t group);
vaddr spawn_handler_nq(uint8_t* rdram, recomp_context* ctx, int32_t timer, int32_t expire, int32_t update, uint32_t flags,
                       uint32_t kind, uint32_t payload, uint32_t tag, uint32_t group);
// tex_scroll_add_level on display lists 0 and 1 with one key.
void setpiece_pair(uint8_t* rdram, recomp_context* ctx, uint32_t key, uint32_t mode, int32_t s_step, int32_t t_step);
// A delayed event: 10..137 ticks, then expire routine 1 on four values and a byte.
void delayed_event(uint8_t* rdram, recomp_context* ctx, const int16_t (&v)[4], uint8_t byte);
// A vertex animation on a level object with six colour bytes 127.
void vertex_anim(uint8_t* rdram, recomp_context* ctx, uint32_t mode, uint32_t id, int32_t x, int32_t y, int32_t z,
                 float angle, uint32_t value, float rate, int32_t b, int32_t c);
// A column effect from a 24-byte box of game data.
void column_from_box(uint8_t* rdram, recomp_context* ctx, uint8_t kind, vaddr box);

} // namespace game
