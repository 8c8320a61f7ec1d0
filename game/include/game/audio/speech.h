#pragma once
// Spoken lines: a clip of the asset tree played by the speech stream with
// a volume and a balance (centre 64), a character's line placed by the
// listener law, the last clip asked for (the music ducks against it), what
// a room change does to a playing line, the busy test, and the ring that
// carries the speech decoder's messages to the game.
#include "game/kit.h"

namespace game {

// Remembers the clip and starts it when it exists.
GAME_ROUTINE(sound_play_speech, 0x1001263C, void(uint32_t clip, uint32_t volume, uint32_t balance));
// 1.
GAME_ROUTINE(sound_play_speech_nearest, 0x10012718, uint32_t(uint32_t clip, Ptr character, uint32_t volume, uint32_t near, uint32_t far));
// Fades or stops a line, except from room 27 to 30.
GAME_ROUTINE(speech_room_change, 0x100125CC, void(int32_t room));
// 1 while the stream plays, is paused or is starting.
GAME_ROUTINE(voice_stream_busy, 0x100127D0, uint32_t());
// 1 when the message was dropped for want of room.
GAME_ROUTINE(speech_message_hook, 0x10012560, uint32_t(uint32_t not_read_a, Ptr text, uint32_t length));
// The next message's length, 0 when none.
GAME_ROUTINE(speech_message_read, 0x100126E8, uint32_t(OutTo<uint8_t[]> buffer, uint32_t capacity));

namespace audio {
// The asset group of the clips, and the clip played without the filter.
inline constexpr uint32_t speech_group = 22, unfiltered_clip = 210;
} // namespace audio

} // namespace game
