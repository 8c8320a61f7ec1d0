#pragma once
// The sound manager's 16 sound channels: starting a sound effect on a
// channel behind a 16-bit handle (serial << 4 | channel), stopping it at
// once or a few frames later, the handle queries, parameter changes through
// a handle, and the two choosers of a sound id (random alternatives with a
// history that avoids repeats, and the id of a collision surface).
#include "game/kit.h"
#include "game/record_view.h"

namespace game {

// 1 while the handle's sound is active; a bare channel number stands for whatever that channel holds.
GAME_ROUTINE(sound_handle_valid, 0x1000F3D0, uint32_t(uint16_t handle));
// 1 when the handle's current sound loops for ever.
GAME_ROUTINE(sound_handle_loops, 0x1000F44C, uint32_t(uint16_t handle));
// 1 when some channel holds an active sound of that id.
GAME_ROUTINE(sound_id_playing, 0x1000F4D8, uint32_t(uint16_t id));
// One of count consecutive ids, avoiding repeats.
GAME_ROUTINE(sound_random_id, 0x1000F568, uint32_t(int32_t first, int32_t count));
// Posts a pan, volume, pitch or send change.
GAME_ROUTINE(sound_set_param, 0x1000F85C, void(uint16_t handle, int16_t selector, uint32_t value));
// The new handle, 0 when nothing was started.
GAME_ROUTINE(sound_start_channel, 0x10010BE8, uint32_t(uint16_t handle, uint32_t id, uint16_t volume, uint8_t pan, int16_t pitch, uint8_t fx, uint8_t bus));
// Handle, on the room's default bus.
GAME_ROUTINE(sound_play, 0x10010F30, uint32_t(uint32_t id, uint16_t volume, uint8_t pan, int16_t pitch, uint8_t fx));
// Stops the sound now when the handle is current.
GAME_ROUTINE(sound_stop, 0x100111C8, void(uint16_t handle));
// Stops the sound a frame later (at once when the list is full).
GAME_ROUTINE(sound_stop_deferred, 0x1001123C, void(uint16_t handle));
// 1 when queued, 0 when the list is full.
GAME_ROUTINE(sound_stop_queue_add, 0x100112BC, uint32_t(uint16_t handle, uint8_t frames));
// One frame of the pending-stop list.
GAME_ROUTINE(sound_pending_stops_update, 0x10011310, void());
// The sound id the handle still names, or -1.
GAME_ROUTINE(sound_handle_sound_id, 0x1001147C, int32_t(uint16_t handle));
// The sound id; the volume share is a u16.
GAME_ROUTINE(sound_surface_id, 0x10011EB8, uint16_t(uint32_t surface, OutToOrNull<uint16_t> volume, uint32_t action));
// Does nothing; the level set-up calls it.
GAME_ROUTINE(sound_empty_hook, 0x10011E88, void(uint32_t not_read_a));

namespace audio {

inline constexpr uint32_t channel_count = 16;
inline constexpr uint32_t last_sound_id = 1762;
inline constexpr uint16_t hold_bit = 0x8000;

// A sound channel: 12 bytes, 16 of them at `sound_channels`.
namespace sound_channel {
inline constexpr RecordField<uint16_t> handle{0x00}, next_handle{0x02}, id_word{0x04};
inline constexpr RecordField<uint32_t> state{0x08};
inline constexpr uint32_t size = 12;
} // namespace sound_channel

// A pending stop: 4 bytes, 16 of them at `sound_pending_stops`.
namespace pending_stop {
inline constexpr RecordField<uint16_t> handle{0x00};
inline constexpr RecordField<uint8_t> frames{0x02}, channel{0x03};
inline constexpr uint32_t size = 4, capacity = 16;
} // namespace pending_stop

// The parameter selectors of `sound_set_param`.
namespace sound_param {
inline constexpr int16_t pan = 4, volume = 8, pitch_cents = 16, pitch_ratio = 17, fx_send = 256;
}

vaddr channel_at(uint32_t c);

} // namespace audio
} // namespace game
