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

// (eye dx, eye dy, eye dz, heading; hear dx, hear dy, hear dz, far, near,
// pan out, gain out, distance out on the stack) -> v0 = the distance.
GAME_ROUTINE(sound_listener_relative, 0x1000A420,
             uint32_t(int32_t eye_dx, int32_t eye_dy, int32_t eye_dz, float heading, int32_t hear_dx, int32_t hear_dy,
                      int32_t hear_dz, uint32_t far, int32_t near, OutOrNull pan_out, Out gain_out, OutOrNull distance_out));
// (path, ref x, y, z; facing, hear x, y, z, far, near, pan out, volume out,
// distance out on the stack) -> v0 = the distance, 0 for an empty path.
GAME_ROUTINE(sound_path_to_listener, 0x1000A750,
             uint32_t(int16_t path_index, int32_t x, int32_t y, int32_t z, float facing, int32_t hear_x, int32_t hear_y,
                      int32_t hear_z, uint32_t far, uint32_t near, OutOrNull pan_out, Out volume_out,
                      OutOrNull distance_out));
// (x f12, z f14, angle offset a2) -> v0 = the pan byte with its rear flag.
GAME_ROUTINE(sound_pan_from_direction, 0x1000B060, uint32_t(FloatReg a0, FloatReg a1, uint32_t offset));
// (ignored, x, y, z; pan out, near, far) -> v0 = the gain at the nearest
// listener.
GAME_ROUTINE(sound_levels_at, 0x1000F6B8,
             uint32_t(uint32_t ignored, int16_t x, int16_t y, int16_t z, OutOrNull pan_out, int16_t near, int16_t far));
// (x, y, z, volume; far, near, pan out, volume out, distance out)
// -> v0 = the distance to the nearest listener.
GAME_ROUTINE(sound_point_to_listener, 0x100114D0,
             uint32_t(int32_t x, int32_t y, int32_t z, uint32_t volume, uint32_t far, uint32_t near, OutOrNull pan_out,
                      Out volume_out, OutOrNull distance_out));
// (handle, id, volume, pitch; fx, ignored, x, y, z, near, far) -> v0 = the
// handle of a sound started at the point, 0 when too faint or refused.
GAME_ROUTINE(sound_play_3d_impl, 0x10010E78, uint32_t(uint32_t handle, uint32_t id, uint32_t volume, uint32_t a3, uint32_t fx, uint32_t w5, uint32_t w6, uint32_t w7, uint32_t w8, uint32_t w9, uint32_t w10));
// (handle, volume, pitch, fx; ignored, x, y, z, near, far): the sound's
// volume, pan, send and pitch for the point.
GAME_ROUTINE(sound_update_position, 0x1000F91C, void(uint32_t handle, uint32_t volume, uint32_t a2, uint32_t fx, uint32_t w4, uint32_t w5, uint32_t w6, uint32_t w7, uint32_t w8, uint32_t w9));
// (handle, x, y, z): the sound's pan and rear flag for the point.
GAME_ROUTINE(sound_update_pan, 0x1000F9D4, void(uint32_t handle, uint32_t a1, uint32_t a2, uint32_t a3));
// (mode): the first and second listener-mode overrides.
GAME_ROUTINE(sound_listener_set_override, 0x10011FB0, void(uint32_t a0));
GAME_ROUTINE(sound_listener_set_override2, 0x10011FDC, void(uint32_t a0));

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
