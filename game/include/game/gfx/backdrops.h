#pragma once
// What is drawn behind a view's world: frame begin (tints reset, depth clear
// and split-screen dividers, optional black clear, the room's backdrop), the
// room's sky extent, the plain backdrops and the sky box of small textured
// tiles with its variant switch and the star field records.
#include "game/kernel/scheduler.h"

namespace game {

namespace backdrop_state {
inline constexpr vaddr level_prim_colours = 0x800D9B68;  // 3 bytes per view
inline constexpr vaddr level_env_colours = 0x800D9B78;
inline constexpr vaddr cutscene_mode = 0x800C35E8;
inline constexpr vaddr backdrop_off_flag = 0x800C3681;
inline constexpr vaddr backdrop_plain_flag = 0x800C3682;
inline constexpr vaddr backdrop_colour = 0x800DBEA8;     // 3 bytes
inline constexpr vaddr backdrop_routines = 0x800891D8;   // routine address per kind, game data
inline constexpr vaddr view_shake_offsets = 0x800DCDE0;  // 24 bytes per view
inline constexpr vaddr level_info_header = 0x800B0DF0;
inline constexpr uint32_t header_colour = 0x05;
inline constexpr uint32_t header_kind = 0x08;
inline constexpr uint32_t header_variant = 0x09;
inline constexpr uint32_t sky_box_kind = 4;
inline constexpr uint32_t star_field_kind = 1;
inline constexpr uint32_t mode_record_clear_byte = 0x78;
// Float constants of the sky extents (game data).
inline constexpr vaddr extent_k1 = 0x800A2F08;
inline constexpr vaddr extent_k2 = 0x800A2F1C;
inline constexpr vaddr extent_k3 = 0x800A2F0C;
inline constexpr vaddr extent_k4 = 0x800A2F10;
inline constexpr vaddr extent_k5 = 0x800A2F14;
inline constexpr vaddr extent_k6 = 0x800A2F18;
inline constexpr int32_t full_extent = 320;

// Sky box.
inline constexpr vaddr sky_face_table = 0x800A2DA0;      // 6 × 16 bytes, game data
inline constexpr vaddr sky_variant_tiles = 0x800891BC;   // word per variant: five first ids
inline constexpr vaddr sky_tile_formats = 0x800DBE80;    // pointer
inline constexpr vaddr sky_vertex_buffers = 0x800DBE88;  // two pointers per view
inline constexpr vaddr sky_matrix_buffer = 0x800DBEB0;
inline constexpr vaddr sky_load_hidden_rows = 0x800DBEAB;
inline constexpr vaddr sky_tile_swap = 0x800DBEAC;
inline constexpr vaddr fmt_load_add = 0x800891EC;        // byte per format
inline constexpr vaddr fmt_load_shift = 0x800891F0;
inline constexpr vaddr fmt_palette_offset = 0x800891F4;  // u16 per format
inline constexpr vaddr fmt_palette_last = 0x800891F8;
inline constexpr vaddr fmt_draw_tile = 0x800891FC;
inline constexpr vaddr sky_far_distance = 0x800A2F20;    // float, game data
inline constexpr vaddr star_elevation_scale = 0x800A2F24;
inline constexpr vaddr star_azimuth_scale = 0x800A2F28;
inline constexpr vaddr star_radians = 0x800A2F2C;
inline constexpr vaddr preload_flag = 0x80038080;
inline constexpr uint32_t star_count = 8000;
inline constexpr uint32_t star_record_size = 8;
inline constexpr uint32_t variant_tile_count = 360;
inline constexpr uint32_t swap_tile_first = 0x1673;
} // namespace backdrop_state

GAME_ROUTINE(frame_begin, 0x1510FEA0, Ptr(Out list, uint32_t not_read_a));
GAME_ROUTINE(gfx_clear_depth_and_dividers, 0x151106A8, Ptr(Out list));
GAME_ROUTINE(gfx_clear_rect, 0x15110544, Ptr(Out list, uint32_t left, uint32_t top, uint32_t right, uint32_t bottom, uint8_t red, uint8_t green, uint8_t blue));
// -> extent 0..320.
GAME_ROUTINE(func_151108C4, 0x151108C4, uint32_t(FloatReg eye_x, FloatReg eye_y, float eye_z, float pitch, float not_read_a));
// Backdrop routines: the list, the eye, pitch, heading, roll and extent;
// these two read only the list.
GAME_ROUTINE(backdrop_clear_viewport, 0x151103C8, Ptr(Out list, float not_read_a, float not_read_b, float not_read_c, float not_read_d, float not_read_e, float not_read_f, uint32_t not_read_g));
GAME_ROUTINE(backdrop_room_clear, 0x15110600, Ptr(Out list, float not_read_a, float not_read_b, float not_read_c, float not_read_d, float not_read_e, float not_read_f, uint32_t not_read_g));
GAME_ROUTINE(func_15111AF4, 0x15111AF4, Ptr(Out list, float not_read_a, float not_read_b, float not_read_c, float pitch, float heading, float roll, int32_t extent));
GAME_ROUTINE(sky_face_draw, 0x15110CFC, Ptr(Out list, OutTo<uint32_t> base, uint32_t first_id, uint32_t not_read_a, uint32_t not_read_b, uint32_t width, uint32_t height, uint32_t tile_width, uint32_t tile_height, float x1, float y1, float z1, uint8_t axis, Ptr rotation, int32_t extent, OutTo<uint32_t> n, OutTo<uint32_t> b, OutTo<uint32_t[8]> entries, Ptr last_format, Ptr load_add, Ptr load_shift, Ptr palette_offset, Ptr palette_last, Ptr draw_tile, uint32_t k));
// Value 1: the star field, else a sky variant.
GAME_ROUTINE(backdrop_select, 0x1511172C, void(uint32_t value));
GAME_ROUTINE(star_field_generate, 0x15111858, void());
GAME_ROUTINE(mtx_rotate_yxz, 0x151102CC, void(OutTo<float[16]> m, float rx, float ry, float rz));
GAME_ROUTINE(viewport_rotation_matrix, 0x15110360, void(uint32_t view, OutTo<float[16]> m, float rx, float ry, float rz));

// The 5-5-5-1 fill colour of an 8-bit colour, in both halves of the word.
uint32_t fill_colour_word(uint32_t r, uint32_t g, uint32_t b);

} // namespace game
