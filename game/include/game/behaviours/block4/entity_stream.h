#pragma once
// One stream of particles between two level entities' volumes, started
// once by a script and ended by message 78 or 79.
#include "game/kit.h"
#include "game/record_view.h"

namespace game {

// A SimpleObject of kind 70 (payload offsets).
namespace entity_stream {
inline constexpr uint8_t kind = 70;
inline constexpr int8_t update_index = 87;
inline constexpr uint32_t payload_size = 12;
inline constexpr RecordField<uint32_t> source{0x00}, target{0x04};
inline constexpr RecordField<float> accumulator{0x08};
inline constexpr uint32_t source_entity = 35, target_entity = 34;
inline constexpr uint32_t end_a = 78, end_b = 79;
} // namespace entity_stream

namespace entity_stream_data {
inline constexpr vaddr spawned_flag = 0x80088B60;  // byte: set once the stream exists
inline constexpr vaddr kind_count = 0x80088B2C;    // byte
inline constexpr vaddr kind_bytes = 0x80088B30;    // word: 2-byte rows, byte 1 the sprite id
inline constexpr vaddr kind_scales = 0x80088B34;   // word: a float per kind
inline constexpr vaddr rate = 0x800A1DB8, rate_range = 0x800A1DBC;
} // namespace entity_stream_data

GAME_ROUTINE(handler_object_script, 0x150FAA40, void(uint8_t tag, int32_t group));
GAME_ROUTINE(entity_stream_update, 0x150FAAEC, void(Out object));
GAME_ROUTINE(entity_stream_message, 0x150FACE4, void(Out object, uint32_t argument, uint8_t code));

} // namespace game
