#pragma once
// Lit model chunks: lit objects of kind 1 that move a ring of parts (a trail
// or a falling piece drawn as a chain of sprites) under gravity, test the
// floor under the first part, fade with their timer and shed parts.
#include "game/behaviours/common/lit_objects.h"
#include "game/record_view.h"

namespace game {

// The tail at object +0xA0.
namespace lit_chunk {
inline constexpr uint32_t header = 0x00, header_size = 32;
// The creator's parameter: the half width of a trail's strip.
inline constexpr RecordField<float> half_width{0x00};
// The drift of every part, a new trail point's vertical speed, and the
// gravity on the parts' vertical speeds (per unit of frame time).
inline constexpr RecordField<float> velocity_x{0x04}, velocity_y{0x08}, velocity_z{0x0C}, gravity{0x10};
inline constexpr RecordField<uint8_t> flags{0x18}, sprite{0x19}, fade_level{0x1A}, alpha{0x1B};
inline constexpr RecordField<int16_t> fade_start{0x1C}, fade_rate{0x1E};
inline constexpr uint32_t settings = 0x20, setting_count = 6;
inline constexpr RecordField<uint8_t> first{0x20}, second{0x21}, end{0x22}, floor_hit{0x23}, floor_hit_3{0x24};
inline constexpr uint32_t render = 0x28, render_size = 32;
inline constexpr uint32_t fixed_size = 0x48;  // the creator's own bytes follow

inline constexpr uint8_t saves_start = 0x07, tests_floor = 0x17, ramp_down = 0x20, fades = 0x40;
inline constexpr int32_t kind = 1;
} // namespace lit_chunk

namespace chunk_part {
inline constexpr uint32_t size = 20;
inline constexpr uint32_t position = 0x00;
inline constexpr RecordField<float> velocity_y{0x0C};
inline constexpr RecordField<uint16_t> weight{0x10};  // 4096 = 1.0; a trail's texture row
} // namespace chunk_part

// The render block at tail +0x28, as the draw reads it (tail offsets).
namespace lit_chunk_render {
inline constexpr RecordField<uint32_t> othermode_high{0x28}, geometry_set{0x2C}, geometry_clear{0x30};
inline constexpr RecordField<uint32_t> render_mode{0x34};  // entry of the other-mode pairs
inline constexpr RecordField<uint8_t> combiner{0x3B};
inline constexpr RecordField<uint32_t> othermode_high_b{0x3C}, othermode_high_c{0x40};
inline constexpr RecordField<uint8_t> prim_mode{0x44}, env_mode{0x45};
inline constexpr uint8_t keeps_texture = 0x80;  // header flag: retention 62 instead of 3
} // namespace lit_chunk_render

namespace lit_chunk_data {
inline constexpr vaddr first_routines = 0x8008A3E0;  // (object) -> 0 ends it
inline constexpr vaddr second_routines = 0x8008A3F8;
inline constexpr vaddr end_routines = 0x8008A42C;    // (object)
inline constexpr vaddr floor_routines = 0x8008A430;  // (object, x, y, z, sp: height, triangle) -> keep
inline constexpr vaddr floor_routines_3 = 0x8008A450;
inline constexpr uint8_t update_index = 1, draw_index = 1;  // entries of the lit-object tables
inline constexpr uint32_t contact_kind = 0x1D;               // floor-contact byte picking the table
inline constexpr vaddr trail_sprite = 0x800915A4;            // the trail's SpriteDesc (game data)
inline constexpr vaddr othermode_pairs = 0x800A4AC8;         // two words per render mode (game data)
inline constexpr vaddr sprite_tlut_mode = 0x800D2C9C;
inline constexpr uint32_t othermode_added = 0x00080000 | 0x2C00;  // perspective, filtered conversion, bilinear
} // namespace lit_chunk_data

// The plain render block of sprite-chained chunks: texture and shade
// through the default modes (combiner 16, environment colour mode 9).
void write_plain_chunk_render(uint8_t* rdram, vaddr render);

// -> the chunk or 0; the six setting bytes are the chunk routines of its tail.
GAME_ROUTINE(lit_model_chunk_create, 0x15147DA0,
             PtrOrNull(OutTo<lit_object_desc::record> descriptor, Ptr header, uint32_t extra, uint8_t first_routine, uint8_t second_routine,
                       uint8_t end_routine, uint8_t floor_routine, uint8_t water_routine, uint8_t setting_f,
                       uint32_t lights, uint32_t light_word, Ptr render, PtrOrNull contact, uint8_t tag,
                       uint32_t group));
// -> 1 keep, 0 end.
GAME_ROUTINE(lit_chunk_update, 0x15147EB8, uint32_t(Out object));
GAME_ROUTINE(lit_chunk_move_parts, 0x15148BA4, uint32_t(Out object));
GAME_ROUTINE(lit_chunk_shrink, 0x15148DE0, uint32_t(Out object));
// Trail callbacks -> 1: grow the trail by the chunk's position and
// drift it; drift the whole trail; hand callback A over to routine 4.
GAME_ROUTINE(lit_chunk_trail_grow, 0x151488C4, uint32_t(Out object));
GAME_ROUTINE(lit_chunk_trail_drift, 0x15148AF4, uint32_t(Ptr object));
GAME_ROUTINE(lit_chunk_switch_a4, 0x15148EF8, uint32_t(Ptr object));
// -> the list after the trail, drawn as a camera-facing strip textured by the
// points' rows.
GAME_ROUTINE(lit_chunk_draw, 0x1514803C, Ptr(Out object, Out list, int16_t view));
// One chunk of parts + 3 parts flying off along the byte-angle direction.
GAME_ROUTINE(type_spawn_chunk, 0x15148F1C,
             PtrOrNull(uint8_t sprite, float x, float y, float z, uint32_t parts, uint8_t yaw, uint8_t pitch,
                       float speed, int16_t timer, float parameter, float gravity, uint8_t tag));

} // namespace game
