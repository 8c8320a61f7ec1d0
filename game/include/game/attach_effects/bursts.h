#pragma once
// Bursts: a random number of pieces (templated effects, sprays, particles,
// debris chunks) spawned at once, every property drawn from the
// (minimum, range) pairs of a range descriptor the caller fills, their
// directions from yaw and pitch ranges or from a spray cone.
#include "game/debris_effects/debris.h"
#include "game/record_view.h"

namespace game {

// The records angle_record (AngleRange), debris_ranges (DebrisBurstRanges)
// and effect_ranges (EffectBurstRanges) are the debris effects' views, and
// particle_ranges (ParticleBurstRanges) the break-up pieces' view.

// A cone random velocities are drawn from: an axis 1000 long once
// prepared, two unit vectors across it and the largest sideways offset.
namespace spray_cone {
inline constexpr uint32_t size = 44;
using record = RecordBlock<size>;
inline constexpr RecordField<uint8_t> flags{0x00};
inline constexpr uint32_t axis = 0x04, u = 0x10, v = 0x1C;
inline constexpr RecordField<float> spread{0x28};
inline constexpr uint8_t axis_prepared = 0x01, basis_present = 0x02, basis_normalised = 0x04;
inline constexpr float axis_length = 1000.0f;
} // namespace spray_cone

// A surface the pieces leave: the side it faces, a triangle of nine s16.
namespace surface_source {
inline constexpr uint32_t size = 36;
inline constexpr uint32_t reference = 0x00, triangle = 0x0C;
inline constexpr RecordField<float> spread{0x20};
} // namespace surface_source

// Read by the spray bursts; values 1 to 13 go to the spray spawner.
namespace spray_burst_ranges {
inline constexpr uint32_t size = 84;
using record = RecordBlock<size>;
inline constexpr RecordField<uint32_t> count_min{0x00}, count_range{0x04};
inline constexpr uint32_t position = 0x08;
inline constexpr RecordField<float> speed_min{0x14}, speed_range{0x18};
inline constexpr RecordField<float> value1_min{0x1C}, value1_range{0x20}, value2_min{0x24}, value2_range{0x28};
inline constexpr RecordField<uint32_t> pieces_min{0x2C}, pieces_range{0x30};
inline constexpr RecordField<float> floats{0x34};    // values 3 to 6
inline constexpr RecordField<int16_t> halves{0x44};   // values 7 to 12
inline constexpr RecordField<int8_t> value13{0x50};
} // namespace spray_burst_ranges

// The callers' argument records of the spray bursts.
namespace direction_spray {
inline constexpr uint32_t size = 100, direction = 0x00, ranges = 0x10;
inline constexpr RecordField<float> spread{0x0C};
using record = RecordBlock<size>;
} // namespace direction_spray
namespace surface_spray {
inline constexpr uint32_t size = 120, source = 0x00, ranges = 0x24;
} // namespace surface_spray
namespace angle_spray_ranges {
inline constexpr uint32_t size = 92, angles = 0x00, ranges = 0x08;
} // namespace angle_spray_ranges

namespace burst_data {
inline constexpr vaddr cone_effect_landing = 0x800A5FF0;  // arguments 9 and 10 of the effects
inline constexpr vaddr directed_effect_landing = 0x800A5FF4;
inline constexpr vaddr cone_debris_landing = 0x800A5FFC;  // arguments 9 and 10 of the chunks
inline constexpr vaddr debris_landing = 0x800A6000;
} // namespace burst_data

GAME_ROUTINE(cone_from_surface, 0x1514F640, void(Ptr source, OutTo<spray_cone::record> cone));
// -> 1 usable, 0 degenerate.
GAME_ROUTINE(cone_prepare, 0x1514F6E8, uint32_t(OutTo<spray_cone::record> cone));
GAME_ROUTINE(cone_random_direction, 0x1514F808, void(Ptr cone, float scale, OutTo<float[3]> out));
// Templated effects.
GAME_ROUTINE(effect_burst_from_surface, 0x1514FEFC, void(Ptr source, Ptr ranges, PtrOrNull collision, uint8_t tag, uint32_t group));
GAME_ROUTINE(effect_burst_in_cone, 0x1514FF44, void(OutTo<spray_cone::record> cone, Ptr ranges, PtrOrNull collision, uint8_t tag, uint32_t group));
GAME_ROUTINE(effect_burst_directed, 0x15150178, void(Ptr angles, Ptr ranges, PtrOrNull collision, uint8_t tag, uint32_t group));
// Sprays.
GAME_ROUTINE(basis_spray_burst, 0x1514F8F8, void(Ptr ranges, OutTo<float[3]> axis, Ptr u, Ptr v, float spread, uint8_t tag, uint32_t group));
GAME_ROUTINE(effect_along_basis, 0x1514FB98, void(OutTo<direction_spray::record> record, uint8_t tag, uint32_t group));
GAME_ROUTINE(orient_from_triangle, 0x1514FBFC, void(Ptr record, uint8_t tag, uint32_t group));
GAME_ROUTINE(burst_spawn_ranged, 0x1514FCE8, void(Ptr record, uint8_t tag, uint32_t group));
// switch_100000: non-zero sets the particles' flag 0x100000.
GAME_ROUTINE(particle_burst_from_ranges, 0x15152190, void(Ptr ranges, Ptr ids, Ptr scales, uint32_t n, float start_offset, uint8_t switch_100000, uint8_t tag, uint32_t group));
// Debris chunks.
GAME_ROUTINE(debris_burst_from_ranges, 0x15153F18, void(Ptr angles, Ptr ranges, PtrOrNull collision, uint8_t tag, uint32_t group));
GAME_ROUTINE(debris_chunk_burst_b, 0x15153CCC, void(OutTo<spray_cone::record> cone, Ptr ranges, PtrOrNull collision, uint8_t tag, uint32_t group));
GAME_ROUTINE(debris_cone_burst, 0x15153C84, void(Ptr source, Ptr ranges, PtrOrNull collision, uint8_t tag, uint32_t group));

} // namespace game
