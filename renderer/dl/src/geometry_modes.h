#pragma once
// The geometry mode bits that the vertex and lighting stages test.
#include <cstdint>

namespace Prism {

inline constexpr uint32_t GeometryFog = 0x00010000;
inline constexpr uint32_t GeometryLighting = 0x00020000;
inline constexpr uint32_t GeometryTexGen = 0x00040000;
inline constexpr uint32_t GeometryTexGenLinear = 0x00080000;
inline constexpr uint32_t GeometryPointLighting = 0x00400000;

} // namespace Prism
