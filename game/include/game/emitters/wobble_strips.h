#pragma once
// Springy walkways: each strip is a chain of 40 points whose vertical
// displacements follow a damped spring, pushed by the first four characters
// and bending the mesh of the scenery object that carries it. The count,
// kinds and point buffers are set up by wobble_strip_reset / wobble_strip_add
// (float_block_registry_clear / float_block_register).
#include "game/kit.h"
#include "game/record_view.h"

namespace game {

// 24-byte parameters of a strip kind, game data at wobble_strip_params.
namespace wobble_strip_kind {
inline constexpr RecordField<float> bias{0x00}, damping{0x04}, z_scale{0x08};
inline constexpr RecordField<int16_t> z_bound{0x0C}, x_bound{0x0E}, yaw{0x10}, object{0x12}, far_end{0x14};
inline constexpr RecordField<int8_t> push{0x16};
inline constexpr RecordField<uint8_t> sound_countdown{0x17};
inline constexpr uint32_t size = 24;
} // namespace wobble_strip_kind

// One of the 40 12-byte points of a strip's buffer.
namespace wobble_point {
inline constexpr RecordField<float> force{0x00}, velocity{0x04}, displacement{0x08};  // displacement in 1/16 unit
inline constexpr uint32_t size = 12, count = 40;
} // namespace wobble_point

// -> the push on point k of the character in record slot `character`
// (0..3: only the first four records push), as the update hands it.
GAME_ROUTINE(wobble_strip_push, 0x15182FDC, int32_t(uint32_t character, uint32_t k, uint32_t strip));
// -> f0: the fractional point index 0..39.
GAME_ROUTINE(wobble_strip_point_at, 0x15182F58, float(int32_t z, uint32_t strip));
// Once a frame: pushes, three spring substeps and the give-way sound.
GAME_ROUTINE(wobble_strip_update, 0x151827D0, void());
// The vertex hook: rewrites the object's vertices from its strip.
GAME_ROUTINE(wobble_strip_deform, 0x15182C5C, void(Ptr mesh));

} // namespace game
