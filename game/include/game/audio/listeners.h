#pragma once
// The listeners of the views and how a point in the world sounds to them:
// the law that turns a point relative to a listener into a distance, a gain
// and a pan with its rear flag; the choice of the nearest listener; path
// sources (the nearest point of a polyline of the room); the pan of a bare
// direction; and the one-shot start and parameter updates of a sound at a
// point.
#include "game/kit.h"
#include "game/record_view.h"

namespace game {

// The distance.
GAME_ROUTINE(sound_listener_relative, 0x1000A420,
             uint32_t(int32_t eye_dx, int32_t not_read_a, int32_t eye_dz, float heading, int32_t hear_dx, int32_t hear_dy, int32_t hear_dz, uint32_t far, int32_t near, OutToOrNull<uint32_t> pan, OutTo<uint32_t> gain, OutOrNull distance));
// The distance, 0 for an empty path.
GAME_ROUTINE(sound_path_to_listener, 0x1000A750,
             uint32_t(int16_t path, int32_t x, int32_t y, int32_t z, float facing, int32_t hear_x, int32_t hear_y, int32_t hear_z, uint32_t far, uint32_t near, OutOrNull pan, Out volume, OutOrNull distance));
// The pan byte with its rear flag.
GAME_ROUTINE(sound_pan_from_direction, 0x1000B060, uint32_t(FloatReg x, FloatReg z, int32_t offset));
// The gain at the nearest listener.
GAME_ROUTINE(sound_levels_at, 0x1000F6B8,
             uint32_t(uint32_t not_read_a, int16_t x, int16_t y, int16_t z, OutOrNull pan, int16_t near, int16_t far));
// The distance to the nearest listener.
GAME_ROUTINE(sound_point_to_listener, 0x100114D0,
             uint32_t(int32_t x, int32_t y, int32_t z, uint32_t volume, uint32_t far, uint32_t near, OutToOrNull<uint32_t> pan, OutTo<uint32_t> volume_out, OutToOrNull<uint32_t> distance));
// The handle of a sound started at the point, 0 when too faint or refused.
GAME_ROUTINE(sound_play_3d_impl, 0x10010E78, uint32_t(uint16_t handle, uint32_t id, uint16_t volume, int16_t pitch, uint8_t fx, uint32_t not_read_a, int16_t x, int16_t y, int16_t z, int16_t near, int16_t far));
// The sound's volume, pan, send and pitch for the point.
GAME_ROUTINE(sound_update_position, 0x1000F91C, void(uint16_t handle, uint16_t volume, int16_t pitch, uint8_t fx, uint32_t not_read_a, int16_t x, int16_t y, int16_t z, int16_t near, int16_t far));
// The sound's pan and rear flag for the point.
GAME_ROUTINE(sound_update_pan, 0x1000F9D4, void(uint16_t handle, int16_t x, int16_t y, int16_t z));
// The first and second listener-mode overrides.
GAME_ROUTINE(sound_listener_set_override, 0x10011FB0, void(uint32_t mode));
GAME_ROUTINE(sound_listener_set_override2, 0x10011FDC, void(uint32_t mode));

namespace audio {

// A listener: 28 bytes, one per view at `sound_listeners`.
namespace sound_listener {
inline constexpr RecordField<int32_t> hear{0x00}, eye{0x0C};  // x, y, z each
inline constexpr RecordField<float> heading{0x18};
inline constexpr uint32_t size = 28, capacity = 4;
} // namespace sound_listener

// The camera record fields the listeners are refreshed from.
namespace listener_camera {
inline constexpr RecordField<uint32_t> flags{0x2C};
inline constexpr RecordField<float> point{0x2A4}, eye{0x2F8};  // x, y, z each
inline constexpr RecordField<uint32_t> heading{0x380};
inline constexpr uint32_t eye_hears = 0x80000, size = 2464;
} // namespace listener_camera

// Fills listener 0 .. last view from the camera records; the first step of
// every unpaused sound frame.
void sound_listeners_refresh(uint8_t* rdram);

} // namespace audio
} // namespace game
