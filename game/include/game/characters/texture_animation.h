#pragma once
// Moving surfaces of character types: scrolling texture tiles in a type's
// shared display lists, scrolling and rotating texture coordinates in a
// character's vertex buffers, recoloured glows and flickering faces.
#include "game/gfx/display_list.h"
#include "game/record_view.h"

namespace game {

// char_texanim_state: the shared state of the type effects, just before the
// character records.
#define GAME_TEXANIM_STATE_FIELDS(X)                                      \
    X(angle_a, 0x00, float, 1)      /* degrees, falls by 4 per tick */    \
    X(angle_b, 0x04, float, 1)      /* degrees, falls by 0.5 per tick */  \
    X(jitter, 0x08, int8_t, 1)      /* -2..2 */                           \
    X(ping_pong, 0x09, int8_t, 1)   /* 0..41 */                           \
    X(direction, 0x0A, int8_t, 1)   /* +1 or -1 */                        \
    X(phases, 0x0B, uint8_t, 4)     /* byte angles */                     \
    X(face_counter, 0x0F, uint8_t, 1)                                     \
    X(glow, 0x10, uint8_t, 1)

namespace texanim_state {
inline constexpr vaddr address = 0x800CC298;
GAME_TEXANIM_STATE_FIELDS(GAME_RECORD_FIELD)
inline constexpr FieldInfo fields[] = {GAME_TEXANIM_STATE_FIELDS(GAME_RECORD_FIELD_INFO)};
} // namespace texanim_state

namespace texture_animation_data {
inline constexpr vaddr type_display_lists = 0x800C4488;  // word per type: display-list pointers
inline constexpr vaddr type_vertex_groups = 0x800C4020;  // word per type: first vertex per group
inline constexpr vaddr quad_points = 0x800C6360;         // word per type: 2-D point list
inline constexpr vaddr quad_sizes = 0x800C5338;          // word per type: 12-byte entries
inline constexpr vaddr phase_speeds = 0x800860F0;        // four bytes, game data
inline constexpr vaddr face_words = 0x8009942C;          // word per value, game data
inline constexpr vaddr glow_scale = 0x80099690;          // float, game data
} // namespace texture_animation_data

GAME_ROUTINE(char_texture_anim_update, 0x15061B4C, void());
GAME_ROUTINE(char_type_tile_scroll, 0x15062D10, void(uint8_t type, uint32_t index, uint32_t s, uint32_t t, uint32_t list, uint32_t absolute));
// group -1: from the buffer start.
GAME_ROUTINE(char_vertex_uv_scroll, 0x15062FC0, void(Ptr character, int32_t group, uint32_t not_read_a, uint32_t s_wrap, uint32_t t_wrap, uint32_t count, uint32_t s_step, uint32_t t_step));
GAME_ROUTINE(chars_texture_quads_rotate, 0x15062E24, void(uint8_t type, uint32_t first_vertex, uint32_t points, uint32_t first_point, int32_t rotation, uint32_t entry, uint32_t doubled));

} // namespace game
