#pragma once
// Music requests and the per-track handlers that read them. Game code posts
// requests (a layer to bring in, a running sum to average, a one-off flag);
// the slot service calls the playing track's handler once a frame as
// handler(state, slot, p1, p2, p3) -> new state, the state kept in the
// track's record and laid out by each handler.
#include "game/kit.h"

namespace game {

// (kind bits, value): the lowest of the bits 1, 2, 4, 8, 16 counts.
RECOMP_FUNC void sound_post_request(uint8_t* rdram, recomp_context* ctx);
// (value out or 0, arg out or 0) -> v0 = the request flags.
RECOMP_FUNC void music_requests_get(uint8_t* rdram, recomp_context* ctx);
// (value): half of it for another handler's level word.
RECOMP_FUNC void music_set_handler_param(uint8_t* rdram, recomp_context* ctx);

// Layers 1-3 on channels 10-12 held for 30 ticks, and a fading pair on
// channels 6 and 7.
RECOMP_FUNC void music_handler_layers(uint8_t* rdram, recomp_context* ctx);
// Track 19 in room 4: channel 12 follows the average of posted values.
RECOMP_FUNC void music_handler_average(uint8_t* rdram, recomp_context* ctx);
// Track 77: channels 13 and 14 follow the nearness of a point.
RECOMP_FUNC void music_handler_point_level(uint8_t* rdram, recomp_context* ctx);
// The room's ambient light follows channels 0 and 6.
RECOMP_FUNC void music_handler_ambient(uint8_t* rdram, recomp_context* ctx);
// Track 34 in room 29: three placed groups of channels.
RECOMP_FUNC void music_handler_three_points(uint8_t* rdram, recomp_context* ctx);
// Track 35 in room 29: channel groups switched by requests.
RECOMP_FUNC void music_handler_layer_switch(uint8_t* rdram, recomp_context* ctx);
// Track 84's volume by the camera's flag and a point in room 55.
RECOMP_FUNC void music_handler_fade_near(uint8_t* rdram, recomp_context* ctx);
RECOMP_FUNC void music_handler_swell_near(uint8_t* rdram, recomp_context* ctx);

namespace audio {
namespace request_flag {
inline constexpr uint32_t event = 1, layer = 4, pair_fade = 0x10;
}
// Bit 0 of the current camera's flag word, when a camera record exists.
bool camera_flag(uint8_t* rdram);
int32_t current_room(uint8_t* rdram);
} // namespace audio

} // namespace game
