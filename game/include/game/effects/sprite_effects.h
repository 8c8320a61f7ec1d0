#pragma once
// Sprite effects: listed objects that show one four-cornered quad in the
// world (a billboard, a glow, a band between two points, a mark on a
// surface), made from an 88-byte template (classes 28, 86 and 73). Handler
// kinds pick, from the game's routine tables, two motion handlers, an end
// handler and the vertex builder that places the quad per viewport.
#include "game/debris_effects/random_effects.h"
#include "game/record_view.h"

namespace game {

// The object (object offsets; the template copy starts at +0x18).
namespace sprite_effect {
inline constexpr uint32_t template_at = 0x18;
inline constexpr RecordField<uint32_t> active{0x10};  // bit 0: updated and drawn
inline constexpr RecordField<uint32_t> word_14{0x14};
inline constexpr RecordField<uint8_t> sprite{0x18};  // index of effect_sprites; 0xFF untextured
inline constexpr RecordField<uint8_t> behaviour_kind{0x19};
inline constexpr RecordField<uint8_t> combiner{0x1A};
inline constexpr RecordField<uint8_t> render_mode{0x1B};
inline constexpr RecordField<int16_t> life{0x1C};
inline constexpr RecordField<int32_t> frame_position{0x20};  // 16.16
inline constexpr RecordField<int32_t> frame_speed{0x24};     // 16.16 per tick
inline constexpr RecordField<uint8_t> colour{0x28};          // red, green, blue, alpha
inline constexpr RecordField<uint8_t> colour_alpha{0x2B};
inline constexpr RecordField<float> half_width{0x2C};
inline constexpr RecordField<float> half_height{0x30};
inline constexpr uint32_t position = 0x34;
inline constexpr uint32_t angles = 0x40;  // or a point, by vertex builder
inline constexpr uint32_t scales = 0x4C;  // or gains and fractions, by vertex builder
inline constexpr RecordField<uint32_t> flags{0x58};
inline constexpr RecordField<uint8_t> alpha_level{0x5C};
inline constexpr RecordField<uint8_t> grey_level{0x5D};
inline constexpr RecordField<uint8_t> prim_mode{0x5E};
inline constexpr RecordField<uint8_t> env_mode{0x5F};
inline constexpr RecordField<uint32_t> linked{0x60};  // a ListedObject whose view mask rules
inline constexpr RecordField<uint8_t> view_mask{0x64};
inline constexpr RecordField<uint32_t> light_word{0x68};
inline constexpr RecordField<int16_t> fade_start{0x6C};
inline constexpr RecordField<int16_t> fade_factor{0x6E};
inline constexpr RecordField<uint8_t> motion{0x70};
inline constexpr RecordField<uint8_t> motion2{0x71};
inline constexpr RecordField<uint8_t> end{0x72};
inline constexpr RecordField<uint8_t> builder{0x73};
inline constexpr RecordField<uint8_t> byte_74{0x74};
inline constexpr RecordField<float> float_78{0x78};
inline constexpr RecordField<uint32_t> word_90{0x90};
inline constexpr RecordField<uint8_t> byte_94{0x94}, byte_95{0x95};
inline constexpr RecordField<uint32_t> word_98{0x98};
inline constexpr uint32_t light_block = 0x9C;
inline constexpr uint32_t quad = 0xC0;       // four 16-byte vertices
inline constexpr uint32_t scratch = 0x100;   // FrameScratchSlots: a block per viewport
inline constexpr uint32_t tail = 0x110;
inline constexpr uint32_t size = tail;       // plus the tail
inline constexpr uint8_t untextured = 0xFF;
inline constexpr uint8_t class_plain = 28, class_86 = 86, class_73 = 73;
} // namespace sprite_effect

// Bits of sprite_effect::flags.
namespace sprite_flags {
inline constexpr uint32_t timed = 1u << 0;
inline constexpr uint32_t view_masked = 1u << 3;
inline constexpr uint32_t gravity = 1u << 5, moves = 1u << 6, spins = 1u << 7, grows = 1u << 8;
inline constexpr uint32_t ping_pong = 1u << 10;
inline constexpr uint32_t end_past_last_frame = 1u << 11;
inline constexpr uint32_t end_below_first_frame = 1u << 12;
inline constexpr uint32_t cull_front = 1u << 14, cull_back = 1u << 15;
inline constexpr uint32_t own_prim_mode = 1u << 18, own_env_mode = 1u << 19;
inline constexpr uint32_t lit = 1u << 20;
inline constexpr uint32_t texture_parameter_0 = 1u << 21;
inline constexpr uint32_t behaviour = 1u << 22;
inline constexpr uint32_t class_86 = 1u << 23;
inline constexpr uint32_t linked_view_mask = 1u << 24;
inline constexpr uint32_t class_73 = 1u << 25;
inline constexpr uint32_t pass_light_word = 1u << 26;
inline constexpr uint32_t fade_alpha_level = 1u << 27;
inline constexpr uint32_t fade_colour_alpha = 1u << 28;
inline constexpr uint32_t two_cycle = 1u << 29;
inline constexpr uint32_t load_mode_3e = 1u << 30;
inline constexpr uint32_t short_lived_block = 1u << 31;
} // namespace sprite_flags

// The 32-byte light block of sprites, decals and lit objects (block offsets).
namespace object_light_block {
inline constexpr RecordField<uint32_t> count{0x00};  // lights per array; 0 unlit
inline constexpr RecordField<uint8_t> state{0x04};
inline constexpr RecordField<uint32_t> arrays{0x08};  // one per viewport
inline constexpr RecordField<uint32_t> light_state{0x18};
inline constexpr RecordField<uint32_t> parameter{0x1C};
} // namespace object_light_block

// A console vertex (F3DEX2): s16 x, y, z, a flag word, s16 s, t, then
// red, green, blue, alpha.
namespace quad_vertex {
inline constexpr uint32_t size = 16, count = 4;
inline constexpr RecordField<int16_t> x{0}, y{2}, z{4};
inline constexpr RecordField<uint16_t> flag{6};
inline constexpr RecordField<int16_t> s{8}, t{10};
inline constexpr RecordField<uint8_t> rgba{12};
} // namespace quad_vertex

// Game data the sprite routines read.
namespace sprite_data {
inline constexpr vaddr motion_handlers = 0x80089CB8;
inline constexpr vaddr motion2_handlers = 0x80089D60;
inline constexpr vaddr end_handlers = 0x80089E10;
inline constexpr vaddr vertex_builders = 0x80089E1C;
inline constexpr vaddr behaviour_table_a = 0x80089EF8;  // destroy, per behaviour kind
inline constexpr vaddr behaviour_table_b = 0x80089F2C;  // free, per behaviour kind
inline constexpr vaddr behaviour_messages = 0x80089F64;
inline constexpr vaddr default_colors = 0x800A4AA0;      // QuadColors
inline constexpr vaddr created_float = 0x800A5184;       // the float stored at +0x78
inline constexpr vaddr view_yaw_sin = 0x800DD1D8;        // four floats
inline constexpr vaddr view_yaw_cos = 0x800DD1E8;
inline constexpr vaddr frame_time_inverse = 0x800BE9A8;
inline constexpr vaddr sway_limit = 0x800A51BC, sway_clamp = 0x800A51C0;
} // namespace sprite_data

GAME_ROUTINE(sprite_effect_create, 0x1513D2F0, PtrOrNull(Ptr source, Ptr colours, uint8_t motion, uint8_t motion2, uint8_t end, uint8_t builder, uint8_t flip, uint32_t lights, uint32_t light_parameter, uint32_t tail, uint8_t tag, uint32_t group));
GAME_ROUTINE(sprite_effect_create_std, 0x1513D524, PtrOrNull(Ptr source, uint8_t motion, uint8_t motion2, uint8_t end, uint8_t builder, uint8_t flip, uint32_t tail, uint8_t tag, uint32_t group));
GAME_ROUTINE(sprite_effect_create_c, 0x1513D4B8, PtrOrNull(Ptr source, Ptr colours, uint8_t motion, uint8_t motion2, uint8_t end, uint8_t builder, uint8_t flip, uint32_t tail, uint8_t tag, uint32_t group));
// Class routines.
GAME_ROUTINE(sprite_effect_update, 0x1513CFE4, void(Out object));
GAME_ROUTINE(sprite_effect_draw, 0x1513DB00, Ptr(Out dl, Out object, uint32_t view));
GAME_ROUTINE(func_1513DF9C, 0x1513DF9C, void(Out object, Ptr data, uint8_t message));
GAME_ROUTINE(sprite_effect_kind_destroy, 0x1513CB58, void(Out object));
GAME_ROUTINE(sprite_effect_kind_free, 0x1513CBA4, void(Out object));
// The releases, then object_retire or object_unlink_free.
GAME_ROUTINE(sprite_effect_destroy_retire, 0x1513CA6C, void(Out object));
GAME_ROUTINE(sprite_effect_destroy_free, 0x1513CAA0, void(Out object));
GAME_ROUTINE(sprite_scratch_release, 0x1513CA48, void(Ptr object));
GAME_ROUTINE(sprite_effect_release, 0x1513CAD4, void(Ptr object));
// Table routines.
GAME_ROUTINE(sprite_owner_message, 0x1513E084, void(Out object, Ptr data, uint8_t message));
GAME_ROUTINE(sprite_message_none, 0x1513E070, void());
GAME_ROUTINE(effect_noop, 0x1513E134, void());
GAME_ROUTINE(effect_noop_b, 0x1513E2A4, void());

// Vertex builders -> four vertices or 0.
GAME_ROUTINE(sprite_quad_rotated, 0x1513EE14, PtrOrNull(Out sprite, int16_t view));
GAME_ROUTINE(sprite_quad_rotated_b, 0x15140190, PtrOrNull(Out sprite, int16_t view));
GAME_ROUTINE(sprite_quad_rotated_scaled, 0x1513E83C, PtrOrNull(Out sprite, int16_t view));
GAME_ROUTINE(sprite_quad_upright, 0x1513EAD8, PtrOrNull(Out sprite, uint8_t turn, int16_t view));
GAME_ROUTINE(sprite_quad_upright_std, 0x1513EDB4, PtrOrNull(Out sprite, int16_t view));
GAME_ROUTINE(sprite_quad_upright_turned, 0x1513EDE4, PtrOrNull(Out sprite, int16_t view));
GAME_ROUTINE(sprite_quad_sway, 0x1513F114, PtrOrNull(Out sprite, int16_t view));
GAME_ROUTINE(sprite_quad_beam, 0x1513FAB4, PtrOrNull(Out sprite, uint8_t order, Ptr scales, int16_t view));
GAME_ROUTINE(sprite_quad_beam_std, 0x1513FA2C, PtrOrNull(Out sprite, int16_t view));
GAME_ROUTINE(sprite_quad_beam_turned, 0x1513FA70, PtrOrNull(Out sprite, int16_t view));
GAME_ROUTINE(quad_from_axes, 0x15140410, PtrOrNull(Out sprite, Ptr axis_a, Ptr axis_b, int16_t view));
GAME_ROUTINE(sprite_quad_axes_tail, 0x1513F4B0, PtrOrNull(Out sprite, int16_t view));
GAME_ROUTINE(quad_set_texcoords, 0x1513FFF4, void(Out quad, uint8_t sprite, uint8_t flip));
GAME_ROUTINE(quad_set_colors, 0x151400D0, void(Out quad, Ptr colours));
// Class pre-draw -> the list unchanged; viewport 0 sorts
// the list by sprite texture and frame.
GAME_ROUTINE(object_list_sort_by_texture, 0x151406AC, Ptr(Ptr dl, uint32_t cls, uint32_t group, int16_t view));

// Motion handlers -> 1.
GAME_ROUTINE(sprite_motion_by_flags, 0x1513E6E8, uint32_t(Out sprite));
GAME_ROUTINE(sprite_grow, 0x1513F6E8, uint32_t(Out sprite));
GAME_ROUTINE(sprite_motion_drag, 0x1513F728, uint32_t(Out sprite));
GAME_ROUTINE(sprite_set_handler_kinds, 0x1513F680, void(Out sprite, uint8_t motion, uint8_t motion2, uint8_t end, uint8_t builder));
GAME_ROUTINE(decal_set_handler_kinds, 0x1513F6C0, void(Out decal, uint8_t motion, uint8_t end));

// Sprites lying on a surface: the tail starts with two half-axis vectors
// (3 floats each) that vertex builder 12 spans the quad with; the
// creator's own tail follows them.
namespace surface_sprite {
inline constexpr vaddr first_axis = sprite_effect::tail, second_axis = sprite_effect::tail + 12;
inline constexpr uint32_t axes_size = 24;
inline constexpr uint32_t builder = 12;
} // namespace surface_sprite

// The object is destroyed again when the triangle gives no basis.
GAME_ROUTINE(sprite_spawn_at, 0x1513D594, PtrOrNull(Ptr source, PtrOrNull colours, uint8_t motion, uint8_t motion2, uint8_t end, uint8_t flip, uint16_t angle, float half_width, float half_height, PtrOrNull pointer, PtrOrNull packed, uint32_t lights, uint32_t light_parameter, uint8_t mode, uint32_t tail, uint8_t tag, uint32_t group));
// sprite_spawn_at without the light count and parameter (no lights).
GAME_ROUTINE(sprite_effect_create_b, 0x1513D668, PtrOrNull(Ptr source, PtrOrNull colours, uint8_t motion, uint8_t motion2, uint8_t end, uint8_t flip, uint16_t angle, float half_width, float half_height, PtrOrNull pointer, PtrOrNull packed, uint8_t mode, uint32_t tail, uint8_t tag, uint32_t group));
// -> 1 when written. Mode 0 spans the triangle's own plane; any other mode
// follows the plane's height gradients.
GAME_ROUTINE(sprite_surface_axes, 0x1513D6FC, uint32_t(Out axes, uint16_t angle, float half_width, float half_height, PtrOrNull pointer, PtrOrNull packed, uint8_t mode));

} // namespace game
