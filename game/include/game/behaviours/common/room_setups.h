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

GAME_ROUTINE(ambient_sine_start, 0x1500A990, void(uint32_t not_read_a));
GAME_ROUTINE(timed_point_spawn, 0x1500EB30, void(int16_t a, int16_t b, int16_t c, int16_t d, uint8_t flag));
GAME_ROUTINE(level_setup_points, 0x1500EBC4, void());
GAME_ROUTINE(level_setup_wave_rays, 0x1500ED80, void());
GAME_ROUTINE(char_follow_object_69, 0x1500EE18, void(Ptr character, uint32_t not_read_a, uint32_t not_read_b));
GAME_ROUTINE(entity_follow_object_70, 0x1500EE94, void(Ptr entity));
GAME_ROUTINE(level_setup_flicker, 0x1500FFCC, void());
GAME_ROUTINE(flicker_list_create, 0x1500FE30, void());
GAME_ROUTINE(level_texcoord_anim_start, 0x1500FF9C, void());
GAME_ROUTINE(level_setup_scroll_a, 0x150102D0, void());
GAME_ROUTINE(level_setup_scroll_b, 0x150110F0, void());
GAME_ROUTINE(level_setup_scroll_c, 0x15011CC0, void());
// -> the decal or 0.
GAME_ROUTINE(decal_anim_at_point, 0x1500F290, PtrOrNull(FloatReg x, FloatReg y, float z));
GAME_ROUTINE(level_setup_segments, 0x1500F40C, void());
GAME_ROUTINE(level_setup_columns, 0x1500FA64, void());
GAME_ROUTINE(level_setup_vertex_anims, 0x150103E0, void());
GAME_ROUTINE(level_setup_lit_particles, 0x15010A60, void());
GAME_ROUTINE(char_follow_object_85, 0x15011A78, void(Ptr character, uint8_t tag, uint32_t group));
GAME_ROUTINE(char_trail_start, 0x1501214C, void(Ptr character));
GAME_ROUTINE(handler_object_71, 0x15011F20, void(uint32_t not_read_a));
GAME_ROUTINE(handler_object_72, 0x15011FA0, void(uint32_t not_read_a));
GAME_ROUTINE(controller_glow_particle_spawn, 0x150121C0, void(Ptr controller));
// The delayed events of two room routines.
GAME_ROUTINE(delayed_event_spawn_b, 0x1500F378, void(int16_t a, int16_t b, int16_t c, int16_t d));
GAME_ROUTINE(delayed_event_spawn_with_byte, 0x1500F9D0, void(int16_t a, int16_t b, int16_t c, int16_t d, uint8_t byte));

// Shared with the set-piece routines: the handler object makers by name.
vaddr spawn_handler(uint8_t* rdram, recomp_context* ctx, int32_t timer, int32_t expire, int32_t update, int32_t draw,
                    uint32_t flags, uint32_t kind, uint32_t payload, uint32_t tag, uint32_t group);
vaddr spawn_handler_nq(uint8_t* rdram, recomp_context* ctx, int32_t timer, int32_t expire, int32_t update, uint32_t flags,
                       uint32_t kind, uint32_t payload, uint32_t tag, uint32_t group);
// tex_scroll_add_level on display lists 0 and 1 with one key.
void setpiece_pair(uint8_t* rdram, recomp_context* ctx, uint32_t key, uint32_t mode, int32_t s_step, int32_t t_step);
// A delayed event: 10..137 ticks, then expire routine 1 on the four signed
// 16-bit values of a0..a3 and a byte.
void delayed_event(uint8_t* rdram, recomp_context* ctx, uint8_t byte);
// A vertex animation on a level object with six colour bytes 127.
void vertex_anim(uint8_t* rdram, recomp_context* ctx, uint32_t mode, uint32_t id, int32_t x, int32_t y, int32_t z,
                 float angle, uint32_t value, float rate, int32_t b, int32_t c);
// A column effect from a 24-byte box of game data.
void column_from_box(uint8_t* rdram, recomp_context* ctx, uint8_t kind, vaddr box);

} // namespace game
