#pragma once
// Lit pieces with trails: lit objects that draw no model but a ribbon. Each
// frame a piece may lay down a trail point at its position; the points fly
// off with the piece's velocity and fall with its acceleration, and the draw
// strings a camera-facing ribbon through them, transparent at the newest
// point and opaque at the oldest. An entity emitter keeps bursts of them
// coming around a level entity.
#include "game/record_view.h"

namespace game {

// The piece's parameters, at the start of the lit object's tail.
namespace lit_piece_state {
inline constexpr uint32_t size = 60;
inline constexpr RecordField<float> half_width{0x00}, vx{0x04}, rise{0x08}, vz{0x0C}, fall{0x10};
inline constexpr RecordField<uint8_t> flags{0x14}, prim_mode{0x15}, env_mode{0x16};
inline constexpr uint32_t colour_a = 0x17, colour_b = 0x1B;
inline constexpr RecordField<uint8_t> alpha{0x1A};  // colour A's: the trail alpha the fade lowers
inline constexpr RecordField<uint8_t> mix_level{0x1F}, render_mode{0x20}, combine{0x21};
inline constexpr RecordField<uint32_t> geometry_clear{0x24}, geometry_set{0x28};
inline constexpr RecordField<int16_t> fade_start{0x2C}, fade_rate{0x2E}, growth_start{0x30};
inline constexpr RecordField<uint8_t> growth_stop{0x32};
inline constexpr RecordField<float> growth{0x34};
inline constexpr RecordField<int8_t> first_trail{0x38}, second_trail{0x39};  // -1 none
inline constexpr uint8_t two_cycle = 0x01, fades = 0x04, grows = 0x08;
} // namespace lit_piece_state

// A trail point: x, y, z and its own vertical speed.
namespace lit_trail_point {
inline constexpr uint32_t size = 16;
inline constexpr RecordField<float> rise{0x0C};
// Indices are signed bytes: a longer ring could not be walked.
inline constexpr uint8_t most_points = 127;
} // namespace lit_trail_point

namespace trailed_piece_data {
inline constexpr vaddr first_trail_callbacks = 0x8008B080;   // (piece, params) -> 0 ends it
inline constexpr vaddr second_trail_callbacks = 0x8008B084;
inline constexpr vaddr ribbon_texture = 0x80090E78;  // record 66 of sprite_textures
inline constexpr uint32_t ribbon_texture_number = 66;
inline constexpr vaddr entity_piece_emitter_records = 0x800A64A0;  // two of 64 bytes
inline constexpr uint32_t emitter_record_size = 64, emitter_variants = 2;
} // namespace trailed_piece_data

// The handler object of an entity emitter (payload of a simple object).
namespace entity_piece_emitter {
inline constexpr uint32_t payload_size = 12;
inline constexpr RecordField<uint32_t> entity{0x28};
inline constexpr RecordField<float> accumulator{0x2C};
inline constexpr RecordField<uint8_t> variant{0x30};
inline constexpr uint32_t update_handler = 17, kind = 13;
} // namespace entity_piece_emitter

// -> 1 keep, 0 end.
GAME_ROUTINE(lit_piece_update, 0x1515C388, uint32_t(Out piece));
GAME_ROUTINE(lit_piece_late_update, 0x1515C534, uint32_t(Out piece));
GAME_ROUTINE(lit_piece_trail_draw, 0x1515C6F4, Ptr(Out piece, Out dl, int16_t view));
// -> 1, or 0 to end the piece.
GAME_ROUTINE(lit_trail_add_point, 0x1515CF9C, uint32_t(Out piece, Out params));
GAME_ROUTINE(lit_trail_shrink, 0x1515D030, uint32_t(Out piece, Ptr params));
GAME_ROUTINE(entity_piece_emitter_create, 0x1515D088, PtrOrNull(Ptr entity));
GAME_ROUTINE(entity_piece_emitter_update, 0x1515D130, void(Out emitter));

} // namespace game
