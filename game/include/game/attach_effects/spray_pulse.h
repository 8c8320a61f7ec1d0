#pragma once
// The particles of the simple spray swell and fade with the sine of a phase
// that grows with the spent part of their life, while they spin.
#include "game/record_view.h"

namespace game {

// The particle fields the pulse works on, and the state in its tail.
namespace pulse_particle {
inline constexpr RecordField<float> size_x{0x18}, size_y{0x1C};
inline constexpr uint32_t rotation = 0x20, spin = 0x50;  // three floats each
inline constexpr RecordField<uint8_t> alpha{0x70}, motion_handler{0x71};
inline constexpr RecordField<float> remaining{0x170}, peak_size{0x174}, peak_alpha{0x178};
inline constexpr RecordField<float> phase{0x17C}, phase_rate{0x180};
inline constexpr uint32_t state_size = 20;
inline constexpr uint8_t handler_index = 18;
} // namespace pulse_particle

// The particle update reaches the pulse through particle_globals::motion_routines.
namespace pulse_particle_data {
inline constexpr vaddr phase_span = 0x800A601C;       // float: the phase reached as the life runs out
} // namespace pulse_particle_data

// -> 1 while it lives, 0 once its time has run out.
GAME_ROUTINE(spray_particle_pulse, 0x15154A88, int32_t(Out particle));

} // namespace game
