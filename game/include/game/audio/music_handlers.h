#pragma once
// Music requests and the per-track handlers that read them. Game code posts
// requests (a layer to bring in, a running sum to average, a one-off flag);
// the slot service calls the playing track's handler once a frame as
// handler(state, slot, p1, p2, p3) -> new state, the state kept in the
// track's record and laid out by each handler.
#include "game/kit.h"

namespace game {

// The lowest of the bits 1, 2, 4, 8, 16 counts.
GAME_ROUTINE(sound_post_request, 0x1000E7A0, void(uint32_t kind, uint32_t value));
// The request flags.
GAME_ROUTINE(music_requests_get, 0x1000E770, uint32_t(OutOrNull value, OutOrNull arg));
// Half of it for another handler's level word.
GAME_ROUTINE(music_set_handler_param, 0x1000E75C, void(int32_t value));

// Layers 1-3 on channels 10-12 held for 30 ticks, and a fading pair on
// channels 6 and 7.
GAME_ROUTINE(music_handler_layers, 0x1000C530, uint32_t(uint32_t state, uint8_t slot, float p1, float p2, float p3));
// Track 19 in room 4: channel 12 follows the average of posted values.
GAME_ROUTINE(music_handler_average, 0x1000B8B8, uint32_t(uint32_t state, uint8_t slot, float p1, float p2, float p3));
// Track 77: channels 13 and 14 follow the nearness of a point.
GAME_ROUTINE(music_handler_point_level, 0x1000BA18, uint32_t(uint32_t state, uint8_t slot, float p1, float p2, float p3));
// The room's ambient light follows channels 0 and 6.
GAME_ROUTINE(music_handler_ambient, 0x1000BC28, uint32_t(uint32_t state, uint8_t slot, float p1, float p2, float p3));
// Track 34 in room 29: three placed groups of channels.
GAME_ROUTINE(music_handler_three_points, 0x1000BF60, uint32_t(uint32_t state, uint8_t slot, float p1, float p2, float p3));
// Track 35 in room 29: channel groups switched by requests.
GAME_ROUTINE(music_handler_layer_switch, 0x1000C350, uint32_t(uint32_t state, uint8_t slot, float p1, float p2, float p3));
// Track 84's volume by the camera's flag and a point in room 55.
GAME_ROUTINE(music_handler_fade_near, 0x1000C934, uint32_t(uint32_t state, uint8_t slot, float p1, float p2, float p3));
GAME_ROUTINE(music_handler_swell_near, 0x1000CA18, uint32_t(uint32_t state, uint8_t slot, float p1, float p2, float p3));

namespace audio {
namespace request_flag {
inline constexpr uint32_t event = 1, layer = 4, pair_fade = 0x10;
}
// Bit 0 of the current camera's flag word, when a camera record exists.
bool camera_flag(uint8_t* rdram);
int32_t current_room(uint8_t* rdram);
} // namespace audio

} // namespace game
