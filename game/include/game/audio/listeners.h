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
RECOMP_FUNC void sound_listener_relative(uint8_t* rdram, recomp_context* ctx);
// (path, ref x, y, z; facing, hear x, y, z, far, near, pan out, volume out,
// distance out on the stack) -> v0 = the distance, 0 for an empty path.
RECOMP_FUNC void sound_path_to_listener(uint8_t* rdram, recomp_context* ctx);
// (x f12, z f14, angle offset a2) -> v0 = the pan byte with its rear flag.
RECOMP_FUNC void sound_pan_from_direction(uint8_t* rdram, recomp_context* ctx);
// (ignored, x, y, z; pan out, near, far) -> v0 = the gain at the nearest
// listener.
RECOMP_FUNC void sound_levels_at(uint8_t* rdram, recomp_context* ctx);
// (x, y, z, volume; far, near, pan out, volume out, distance out)
// -> v0 = the distance to the nearest listener.
RECOMP_FUNC void sound_point_to_listener(uint8_t* rdram, recomp_context* ctx);
// (handle, id, volume, pitch; fx, ignored, x, y, z, near, far) -> v0 = the
// handle of a sound started at the point, 0 when too faint or refused.
RECOMP_FUNC void sound_play_3d_impl(uint8_t* rdram, recomp_context* ctx);
// (handle, volume, pitch, fx; ignored, x, y, z, near, far): the sound's
// volume, pan, send and pitch for the point.
RECOMP_FUNC void sound_update_position(uint8_t* rdram, recomp_context* ctx);
// (handle, x, y, z): the sound's pan and rear flag for the point.
RECOMP_FUNC void sound_update_pan(uint8_t* rdram, recomp_context* ctx);
// (mode): the first and second listener-mode overrides.
RECOMP_FUNC void sound_listener_set_override(uint8_t* rdram, recomp_context* ctx);
RECOMP_FUNC void sound_listener_set_override2(uint8_t* rdram, recomp_context* ctx);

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
