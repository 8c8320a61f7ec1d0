#pragma once
// Two scene effects drawn from double-buffered vertices and matrices: the
// growing and fading quad (class 4) and the three-blade effect (class 13);
// the pre-draw hooks that load their sprite textures and an identity
// matrix, and the vertex swing of the room effect sets.
#include "game/record_view.h"

namespace game {

// A console vertex: position, flag, texture coordinates and colour.
namespace console_vertex {
inline constexpr uint32_t size = 16;
inline constexpr RecordField<int16_t> x{0x00}, y{0x02}, z{0x04}, flag{0x06}, s{0x08}, t{0x0A};
} // namespace console_vertex

namespace growing_quad {
inline constexpr uint32_t object_class = 4;
inline constexpr uint32_t size = 168;
inline constexpr uint32_t vertex_sets[2] = {0x10, 0x50};  // by frame parity, four vertices each
inline constexpr RecordField<int8_t> normal_x{0x90}, normal_z{0x91};
inline constexpr RecordField<uint8_t> lifetime{0x92}, initial_lifetime{0x93}, spare{0x94}, mode{0x95};
inline constexpr RecordField<int16_t> growth{0x96}, x{0x98}, y{0x9A}, z{0x9C}, half_side{0x9E};
inline constexpr RecordField<uint8_t> tilt_a{0xA0}, tilt_b{0xA1};
inline constexpr uint8_t flat = 0, upright = 1, tilted = 2;
inline constexpr vaddr yaw_to_radians = 0x800A6C94;  // game-data float
} // namespace growing_quad

namespace blade_effect {
inline constexpr uint32_t object_class = 13;
inline constexpr uint32_t size = 224;
inline constexpr uint32_t matrices = 0x10, matrix_size = 64, blades = 3;
inline constexpr RecordField<uint8_t> counter{0xD0};
inline constexpr RecordField<int16_t> x{0xD2}, y{0xD4}, z{0xD6};
inline constexpr RecordField<float> scale{0xD8};
inline constexpr vaddr vertices = 0x8008B3E0;     // six shared game-data vertices
inline constexpr vaddr tip_sprite = 0x8008CA4C;   // word copied into the tip template
inline constexpr uint8_t lifetime = 10, tips_at = 5;
} // namespace blade_effect

namespace draw_pass_sprite_state {
inline constexpr vaddr sprite = 0x800DD228;
inline constexpr vaddr frame = 0x800DD220;
inline constexpr vaddr flag = 0x800DD224;
inline constexpr vaddr params = 0x800DD230;
inline constexpr vaddr scroll_offset = 0x800DCE40;  // s16
inline constexpr vaddr scroll_sprite = 0x800903F4, plain_sprite = 0x8009054C;  // game-data sprite headers
inline constexpr vaddr palette_mode = 0x800D2C9C;
inline constexpr vaddr render_mode = 0x800A4AE0;     // two game-data words, ORed
inline constexpr vaddr identity_matrix = 0x80089470;
inline constexpr vaddr swing_angle_unit = 0x800A6C70;  // game-data float
} // namespace draw_pass_sprite_state

GAME_ROUTINE(effect_class4_create, 0x15165F80, void(int32_t yaw, int32_t x, int32_t y, int32_t z, uint32_t rate, uint8_t lifetime, uint8_t spare, uint8_t tag, uint32_t group));
GAME_ROUTINE(class4_surface_effect, 0x15166118, void(uint8_t tilt_a, uint8_t tilt_b, int32_t x, int32_t y, int32_t z, uint32_t rate, uint8_t lifetime, uint8_t spare, uint8_t tag, uint32_t group));
GAME_ROUTINE(effect_class4_update, 0x15166204, void(Out object));
GAME_ROUTINE(effect_class4_draw, 0x15166268, Ptr(Out dl, Out object, uint32_t not_read_a));
GAME_ROUTINE(effect_class13_create, 0x151669A0, void(int32_t x, int32_t y, int32_t z, float scale, uint8_t tag, uint32_t group));
GAME_ROUTINE(effect_class13_update, 0x15166B50, void(Out object));
GAME_ROUTINE(effect_class13_draw, 0x15166D68, Ptr(Out dl, Ptr object, uint32_t not_read_a));
// Pre-draw hooks.
GAME_ROUTINE(sprite_texture_hook_scroll, 0x151668B8, Ptr(Out dl, uint32_t not_read_a, uint32_t not_read_b, uint32_t not_read_c));
GAME_ROUTINE(sprite_texture_hook, 0x15166F6C, Ptr(Out dl, uint32_t not_read_a, uint32_t not_read_b, uint32_t not_read_c));
GAME_ROUTINE(identity_matrix_hook, 0x15166FD8, Ptr(Out dl, uint32_t not_read_a, uint32_t not_read_b));
GAME_ROUTINE(vertex_pair_swing, 0x15165C80, void(Out angle, Out vertices, float radius, Out speed, float upper, float lower, Ptr indices, uint8_t count));
GAME_ROUTINE(scene_frame_stub, 0x15165F70, void());

} // namespace game
