#pragma once
// The music's work once a game frame: ducking tracks against each other
// and against speech, reading what each slot's player reported (transition
// marks, layer envelopes, beat timing, an expression pulse), and serving
// each slot: a recorded marker jump, the end of a track, the start of a
// waiting successor, the track's callback, the three ramps and the volume.
#include "game/kit.h"

namespace game {

// (x, y, z as float words): the camera position, handed to the callbacks.
RECOMP_FUNC void music_frame_update(uint8_t* rdram, recomp_context* ctx);
// (slot).
RECOMP_FUNC void music_slot_reports(uint8_t* rdram, recomp_context* ctx);
// (slot, x, y, z).
RECOMP_FUNC void music_slot_update(uint8_t* rdram, recomp_context* ctx);

namespace audio {
// The rate the layer envelopes decay at, per tick: every beat report sets
// it to this, and it starts there.
inline constexpr uint32_t beat_layer_rate = 1300;
} // namespace audio

} // namespace game

namespace game {

// Track callbacks: (state, slot, x, y, z) -> the new state.
// Channel 15 and a room's channel set follow the music event flag; room 39
// holds environment mode 4 and controller 92 on track 1.
RECOMP_FUNC void music_cb_event_layer(uint8_t* rdram, recomp_context* ctx);
// Track 16 quietens while the first camera's flag is set.
RECOMP_FUNC void music_cb_camera_volume(uint8_t* rdram, recomp_context* ctx);
// Channels 13 and 14 of track 147 open away from the origin; then the
// layer handler.
RECOMP_FUNC void music_cb_origin_distance(uint8_t* rdram, recomp_context* ctx);
// Controller 92 on track 20, once.
RECOMP_FUNC void music_cb_controller92_once(uint8_t* rdram, recomp_context* ctx);
// Room 66 holds environment mode 4 and controller 92 on track 88.
RECOMP_FUNC void music_cb_room66(uint8_t* rdram, recomp_context* ctx);

} // namespace game
