#pragma once
// The music's work once a game frame: ducking tracks against each other
// and against speech, reading what each slot's player reported (transition
// marks, layer envelopes, beat timing, an expression pulse), and serving
// each slot: a recorded marker jump, the end of a track, the start of a
// waiting successor, the track's callback, the three ramps and the volume.
#include "game/kit.h"

namespace game {

// The camera position, handed to the callbacks.
GAME_ROUTINE(music_frame_update, 0x1000D758, void(float x, float y, float z));
GAME_ROUTINE(music_slot_reports, 0x1000CEAC, void(uint8_t slot));
GAME_ROUTINE(music_slot_update, 0x1000D2F8, void(uint8_t slot, float x, float y, float z));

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
GAME_ROUTINE(music_cb_event_layer, 0x1000B638, uint32_t(uint32_t state, uint8_t slot, float x, float y, float z));
// Track 16 quietens while the first camera's flag is set.
GAME_ROUTINE(music_cb_camera_volume, 0x1000B830, uint32_t(uint32_t state, uint8_t slot, float x, float y, float z));
// Channels 13 and 14 of track 147 open away from the origin; then the
// layer handler.
GAME_ROUTINE(music_cb_origin_distance, 0x1000BAFC, uint32_t(uint32_t state, uint8_t slot, float x, float y, float z));
// Controller 92 on track 20, once.
GAME_ROUTINE(music_cb_controller92_once, 0x1000BBE8, uint32_t(uint32_t state, uint8_t slot, float x, float y, float z));
// Room 66 holds environment mode 4 and controller 92 on track 88.
GAME_ROUTINE(music_cb_room66, 0x1000CAE4, uint32_t(uint32_t state, uint8_t slot, float x, float y, float z));
// In room 19 channels 0 and 1 swell near a point and channel 2 as the
// camera goes down, while player 0 is in entity 0x041.
GAME_ROUTINE(music_cb_room19_distance, 0x1000BCBC, uint32_t(uint32_t state, uint8_t slot, float x, float y, float z));
// Room 49 hands track 62 over to 61; elsewhere track 62 quietens with the
// camera's distance from a point.
GAME_ROUTINE(music_cb_room49, 0x1000C7E8, uint32_t(uint32_t state, uint8_t slot, float x, float y, float z));

} // namespace game
