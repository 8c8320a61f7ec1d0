#pragma once
// A rippling surface: every vertex circles on one of four clocks, and an
// impact wave heaves the mesh with a decaying amplitude that lags toward the
// edge; fixed vertices stay still.
#include "game/kit.h"

namespace game {

namespace ripple_state {
inline constexpr uint32_t size = 40;
inline constexpr uint32_t phases = 0x00, heights = 0x04, responses = 0x08, weights = 0x0C;
inline constexpr uint32_t level = 0x10, amplitude = 0x14, threshold = 0x18;
inline constexpr uint32_t phase = 0x1C, phase_step = 0x1D, active = 0x1E;
inline constexpr uint32_t frames_cache = 0x20, frames_state = 0x24;
} // namespace ripple_state

namespace ripple_data {
inline constexpr vaddr radial_factor = 0x800A3180;  // float, game data
inline constexpr vaddr decay_factor = 0x800A3184;   // float, game data
inline constexpr uint32_t state_word = 0x80;        // DbObject: the RippleState
inline constexpr uint32_t clocks = 0x84;            // DbObject: four clock bytes, clock 0 lowest
inline constexpr uint16_t fixed_vertex = 0x4000;    // bit of a world vertex's +6
inline constexpr float start_amplitude = 260.0f, start_threshold = 100.0f, end_amplitude = 3.0f;
inline constexpr uint8_t start_step = 7;
} // namespace ripple_data

GAME_ROUTINE(ripple_impact_start, 0x1511A7C0, void(Ptr object));
GAME_ROUTINE(ripple_surface_update, 0x1511A838, void(Out object));

} // namespace game
