#pragma once
// The framework's side of music: the sequence players' queues at start-up,
// and at every room set-up the decision, against what is playing, which of
// the room's two tracks continue, start, cross-fade or stop.
#include "game/kit.h"

namespace game {

namespace room_music_data {
inline constexpr vaddr player_queues = 0x80041E58;   // 24 bytes each
inline constexpr vaddr queue_slots = 0x80041EA0;     // 32 bytes each
inline constexpr uint32_t players = 3;
inline constexpr vaddr music_paused = 0x80041F00;    // byte
inline constexpr vaddr music_words = 0x80041F04;     // three words
inline constexpr int32_t alternative_track = 70;
inline constexpr uint32_t alternative_mask = 16;
inline constexpr int32_t fade_out = 4;
inline constexpr int32_t cross_fade = 5;
inline constexpr int32_t keep_music_room = 34;
} // namespace room_music_data

GAME_ROUTINE(sound_startup, 0x15000000, void());
GAME_ROUTINE(func_150000B0, 0x150000B0, void());

} // namespace game
