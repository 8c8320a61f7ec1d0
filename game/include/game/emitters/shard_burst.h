#pragma once
// A one-shot burst of twelve three-faced shards flying out from a point
// along three rings of four, slowing and fading as they go: one class-6
// object with a heap buffer of twelve pieces.
#include "game/kit.h"
#include "game/record_view.h"

namespace game {

// The class-6 object (offsets from the object).
namespace shard_burst {
inline constexpr uint32_t object_class = 6, group = 0, size = 176;
inline constexpr uint32_t matrices = 0x10;  // 2 fixed matrices, one per frame parity
inline constexpr RecordField<float> centre{0x90}, yz_scale{0x9C}, x_scale{0xA0};
inline constexpr RecordField<uint32_t> pieces{0xA4};
inline constexpr RecordField<int16_t> clock{0xA8}, duration{0xAA};  // clock < 0: finished
inline constexpr uint32_t piece_count = 12, buffer_size = 1920;
inline constexpr int16_t finished = -10;
} // namespace shard_burst

// One 160-byte piece of the buffer.
namespace shard_piece {
inline constexpr uint32_t size = 160;
inline constexpr uint32_t matrices = 0x00;  // 2 fixed matrices, one per frame parity
inline constexpr RecordField<float> angles{0x80}, speed{0x8C}, radius{0x90};
inline constexpr RecordField<int16_t> age{0x94}, lifetime{0x96};
inline constexpr RecordField<uint8_t> order{0x98};  // 0: mtx_from_angles, 1: func_15187D6C
} // namespace shard_piece

namespace shard_data {
inline constexpr vaddr piece_vertices = 0x8008D538;  // four 16-byte vertices, game data
inline constexpr vaddr degree_factor = 0x8008D578;   // float, game data
inline constexpr uint32_t dl_bytes_per_piece = 56;
} // namespace shard_data

GAME_ROUTINE(effect_class6_create, 0x151875E0, void(FloatReg x, FloatReg y, float z, int32_t speed, int16_t duration, uint32_t mask, float yz_scale, float x_scale));
GAME_ROUTINE(effect_class6_update, 0x15187978, void(Out object));
GAME_ROUTINE(effect_class6_draw, 0x15187A98, Ptr(Out dl, Out object, uint32_t not_read_a));
// Rotation about y by b, then x by a, then z by c.
// Angles in degrees: rotation about y by b, then x by a, then z by c.
GAME_ROUTINE(func_15187D6C, 0x15187D6C, void(OutTo<float[16]> m, float a, float b, float c));

} // namespace game
