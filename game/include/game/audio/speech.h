#pragma once
// Spoken lines: a clip of the asset tree played by the speech stream with
// a volume and a balance (centre 64), a character's line placed by the
// listener law, the last clip asked for (the music ducks against it), what
// a room change does to a playing line, the busy test, and the ring that
// carries the speech decoder's messages to the game.
#include "game/kit.h"

namespace game {

// (clip, volume, balance): remembers the clip and starts it when it exists.
RECOMP_FUNC void sound_play_speech(uint8_t* rdram, recomp_context* ctx);
// (clip, character, volume, near; far) -> v0 = 1.
RECOMP_FUNC void sound_play_speech_nearest(uint8_t* rdram, recomp_context* ctx);
// (room being entered): fades or stops a line, except from room 27 to 30.
RECOMP_FUNC void speech_room_change(uint8_t* rdram, recomp_context* ctx);
// () -> v0 = 1 while the stream plays, is paused or is starting.
RECOMP_FUNC void voice_stream_busy(uint8_t* rdram, recomp_context* ctx);
// (unused, text, length) -> v0 = 1 when the message was dropped for want
// of room.
RECOMP_FUNC void speech_message_hook(uint8_t* rdram, recomp_context* ctx);
// (buffer, capacity) -> v0 = the next message's length, 0 when none.
RECOMP_FUNC void speech_message_read(uint8_t* rdram, recomp_context* ctx);

namespace audio {
// The asset group of the clips, and the clip played without the filter.
inline constexpr uint32_t speech_group = 22, unfiltered_clip = 210;
} // namespace audio

} // namespace game
