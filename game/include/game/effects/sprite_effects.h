#pragma once
// Sprite effects: listed objects that show one four-cornered quad in the
// world (a billboard, a glow, a band between two points, a mark on a
// surface), made from an 88-byte template (classes 28, 86 and 73). Handler
// kinds pick, from the game's routine tables, two motion handlers, an end
// handler and the vertex builder that places the quad per viewport.
#include "game/record_view.h"

namespace game {

// The object (object offsets; the template copy starts at +0x18).
namespace sprite_effect {
inline constexpr uint32_t template_at = 0x18, template_size = 88;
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

// (template, QuadColors, motion, motion 2, end, builder kinds, flip bits,
// light count, light parameter, tail size, tag, group) -> object or 0.
RECOMP_FUNC void sprite_effect_create(uint8_t* rdram, recomp_context* ctx);
// (template, motion, motion 2, end, builder, flips, tail, tag, group).
RECOMP_FUNC void sprite_effect_create_std(uint8_t* rdram, recomp_context* ctx);
// (template, colours, motion, motion 2, end, builder, flips, tail, tag, group).
RECOMP_FUNC void sprite_effect_create_c(uint8_t* rdram, recomp_context* ctx);
// Class routines: (object); (list, object, viewport) -> list; (object,
// data, message).
RECOMP_FUNC void sprite_effect_update(uint8_t* rdram, recomp_context* ctx);
RECOMP_FUNC void sprite_effect_draw(uint8_t* rdram, recomp_context* ctx);
RECOMP_FUNC void func_1513DF9C(uint8_t* rdram, recomp_context* ctx);
RECOMP_FUNC void sprite_effect_kind_destroy(uint8_t* rdram, recomp_context* ctx);
RECOMP_FUNC void sprite_effect_kind_free(uint8_t* rdram, recomp_context* ctx);
// (object): the releases, then object_retire or object_unlink_free.
RECOMP_FUNC void sprite_effect_destroy_retire(uint8_t* rdram, recomp_context* ctx);
RECOMP_FUNC void sprite_effect_destroy_free(uint8_t* rdram, recomp_context* ctx);
RECOMP_FUNC void sprite_scratch_release(uint8_t* rdram, recomp_context* ctx);
RECOMP_FUNC void sprite_effect_release(uint8_t* rdram, recomp_context* ctx);
// Table routines: (object, data, message).
RECOMP_FUNC void sprite_owner_message(uint8_t* rdram, recomp_context* ctx);
RECOMP_FUNC void sprite_message_none(uint8_t* rdram, recomp_context* ctx);
RECOMP_FUNC void effect_noop(uint8_t* rdram, recomp_context* ctx);
RECOMP_FUNC void effect_noop_b(uint8_t* rdram, recomp_context* ctx);

// Vertex builders: (sprite, viewport) -> four vertices or 0.
RECOMP_FUNC void sprite_quad_rotated(uint8_t* rdram, recomp_context* ctx);
RECOMP_FUNC void sprite_quad_rotated_b(uint8_t* rdram, recomp_context* ctx);
RECOMP_FUNC void sprite_quad_rotated_scaled(uint8_t* rdram, recomp_context* ctx);
// (sprite, turn byte, viewport).
RECOMP_FUNC void sprite_quad_upright(uint8_t* rdram, recomp_context* ctx);
RECOMP_FUNC void sprite_quad_upright_std(uint8_t* rdram, recomp_context* ctx);
RECOMP_FUNC void sprite_quad_upright_turned(uint8_t* rdram, recomp_context* ctx);
RECOMP_FUNC void sprite_quad_sway(uint8_t* rdram, recomp_context* ctx);
// (sprite, order byte, scale pair, viewport).
RECOMP_FUNC void sprite_quad_beam(uint8_t* rdram, recomp_context* ctx);
RECOMP_FUNC void sprite_quad_beam_std(uint8_t* rdram, recomp_context* ctx);
RECOMP_FUNC void sprite_quad_beam_turned(uint8_t* rdram, recomp_context* ctx);
// (sprite, axis A, axis B, viewport).
RECOMP_FUNC void quad_from_axes(uint8_t* rdram, recomp_context* ctx);
RECOMP_FUNC void sprite_quad_axes_tail(uint8_t* rdram, recomp_context* ctx);
// (quad, sprite byte, flip bits); (quad, QuadColors).
RECOMP_FUNC void quad_set_texcoords(uint8_t* rdram, recomp_context* ctx);
RECOMP_FUNC void quad_set_colors(uint8_t* rdram, recomp_context* ctx);
// Class pre-draw: (list, class, group, viewport) -> list; viewport 0 sorts
// the list by sprite texture and frame.
RECOMP_FUNC void object_list_sort_by_texture(uint8_t* rdram, recomp_context* ctx);

// Motion handlers: (sprite) -> 1.
RECOMP_FUNC void sprite_motion_by_flags(uint8_t* rdram, recomp_context* ctx);
RECOMP_FUNC void sprite_grow(uint8_t* rdram, recomp_context* ctx);
RECOMP_FUNC void sprite_motion_drag(uint8_t* rdram, recomp_context* ctx);
// (sprite, motion, motion 2, end, builder kinds).
RECOMP_FUNC void sprite_set_handler_kinds(uint8_t* rdram, recomp_context* ctx);
// (decal, motion, end kinds).
RECOMP_FUNC void decal_set_handler_kinds(uint8_t* rdram, recomp_context* ctx);

// Sprites lying on a surface: the tail starts with two half-axis vectors
// (3 floats each) that vertex builder 12 spans the quad with; the
// creator's own tail follows them.
namespace surface_sprite {
inline constexpr vaddr first_axis = sprite_effect::tail, second_axis = sprite_effect::tail + 12;
inline constexpr uint32_t axes_size = 24;
inline constexpr uint32_t builder = 12;
} // namespace surface_sprite

// (template, QuadColors or 0, motion, motion 2, end, flip bits, angle,
// half width f32, half height f32, pointer triangle or 0, packed triangle
// or 0, light count, light parameter, mode, tail size, tag, group) ->
// object or 0; the object is destroyed again when the triangle gives no
// basis.
RECOMP_FUNC void sprite_spawn_at(uint8_t* rdram, recomp_context* ctx);
// sprite_spawn_at without the light count and parameter (no lights).
RECOMP_FUNC void sprite_effect_create_b(uint8_t* rdram, recomp_context* ctx);
// (axes out, angle, half width f32, half height f32, pointer triangle,
// packed triangle, mode) -> 1 when written. Mode 0 spans the triangle's
// own plane; any other mode follows the plane's height gradients.
RECOMP_FUNC void sprite_surface_axes(uint8_t* rdram, recomp_context* ctx);

} // namespace game
