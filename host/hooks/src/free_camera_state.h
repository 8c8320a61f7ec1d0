#pragma once
// What the free camera's units share besides the slots: the wheel total the
// SDL watch fills and the environment switches.
#include <cmath>
#include <cstdint>
#include <numbers>

#include "game/gfx/matrix.h"
#include "host/hooks/free_camera.h"
#include "host/hooks/switches.h"

namespace fennik::free_camera {

// Takes the wheel movement since the last call (notches, toward the player
// positive).
int32_t take_wheel();
// Tests call it: the free camera's input state back to rest.
void reset_input();

inline constexpr float pi = std::numbers::pi_v<float>;

inline const FlagSwitch probe_switch{"FENNIK_PROBE"};
inline const FlagSwitch trace_switch{"FENNIK_CAM_TRACE"};

} // namespace fennik::free_camera

namespace fennik::free_camera {

// The camera record's fields the free camera reads and writes.
namespace cam {
inline constexpr uint32_t mode = 44;            // word: 256 while aiming
inline constexpr uint32_t player_slot = 573;    // byte
inline constexpr uint32_t feet = 680;           // float: feet height of the followed character
inline constexpr uint32_t look = 700;           // 3 floats
inline constexpr uint32_t game_eye = 748;       // 3 floats: the game's own eye
inline constexpr uint32_t eye = 760;            // 3 floats: the eye after collision, which the view uses
inline constexpr uint32_t eye_copy = 772;       // 3 floats
inline constexpr uint32_t height = 836;         // float: the game camera's height
inline constexpr uint32_t horizontal = 884;     // float: the game camera's horizontal distance
inline constexpr uint32_t pitch = 904;          // float: degrees
inline constexpr uint32_t pitch_scaled = 920;   // float
inline constexpr uint32_t pad = 0x36C;          // word: address of the pad's button halfword
inline constexpr uint32_t followed = 0x3D0;     // word: the followed character
inline constexpr uint32_t turn_record = 0x3D4;  // word: the followed character's turn record
inline constexpr uint32_t heading = 1908;       // float: degrees
} // namespace cam

// Console addresses.
inline constexpr uint32_t player_record = 0x800CC2D0;
inline constexpr uint32_t distance_presets = 0x800A34B0;  // four (horizontal, height) float pairs
inline constexpr uint32_t pitch_scale = 0x800A3520;       // float

// Slots of all players, game thread only.
// Tests call it: every player's slot back to rest.
void reset_slots();
// What the hooks at a routine's entry (a0 = camera) start with: a pending
// let-go of every slot is applied, then the camera's slot is found.
FreeCameraSlot* slot_of_a0(uint8_t* rdram, const recomp_context* ctx, int* player);

// Points and offsets in game units.
using game::Vec3;
inline Vec3 operator+(const Vec3& a, const Vec3& b) { return {a.x + b.x, a.y + b.y, a.z + b.z}; }
inline Vec3 operator-(const Vec3& a, const Vec3& b) { return {a.x - b.x, a.y - b.y, a.z - b.z}; }
inline Vec3 operator*(const Vec3& a, float k) { return {a.x * k, a.y * k, a.z * k}; }
inline Vec3 operator/(const Vec3& a, float d) { return {a.x / d, a.y / d, a.z / d}; }
inline float length(const Vec3& v) { return std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z); }

} // namespace fennik::free_camera
