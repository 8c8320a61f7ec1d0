#pragma once
// The sound manager's 16 sound channels: starting a sound effect on a
// channel behind a 16-bit handle (serial << 4 | channel), stopping it at
// once or a few frames later, the handle queries, parameter changes through
// a handle, and the two choosers of a sound id (random alternatives with a
// history that avoids repeats, and the id of a collision surface).
#include "game/kit.h"
#include "game/record_view.h"

namespace game {

// (handle) -> v0 = 1 while the handle's sound is active; a bare channel
// number stands for whatever that channel holds.
RECOMP_FUNC void sound_handle_valid(uint8_t* rdram, recomp_context* ctx);
// (handle) -> v0 = 1 when the handle's current sound loops for ever.
RECOMP_FUNC void sound_handle_loops(uint8_t* rdram, recomp_context* ctx);
// (id) -> v0 = 1 when some channel holds an active sound of that id.
RECOMP_FUNC void sound_id_playing(uint8_t* rdram, recomp_context* ctx);
// (first, count) -> v0 = one of count consecutive ids, avoiding repeats.
RECOMP_FUNC void sound_random_id(uint8_t* rdram, recomp_context* ctx);
// (handle, selector, value): posts a pan, volume, pitch or send change.
RECOMP_FUNC void sound_set_param(uint8_t* rdram, recomp_context* ctx);
// (handle or 0, id word, volume, pan; pitch, fx, bus on the stack)
// -> v0 = the new handle, 0 when nothing was started.
RECOMP_FUNC void sound_start_channel(uint8_t* rdram, recomp_context* ctx);
// (id word, volume, pan, pitch; fx on the stack) -> v0 = handle, on the
// room's default bus.
RECOMP_FUNC void sound_play(uint8_t* rdram, recomp_context* ctx);
// (handle): stops the sound now when the handle is current.
RECOMP_FUNC void sound_stop(uint8_t* rdram, recomp_context* ctx);
// (handle): stops the sound a frame later (at once when the list is full).
RECOMP_FUNC void sound_stop_deferred(uint8_t* rdram, recomp_context* ctx);
// (handle, frames) -> v0 = 1 when queued, 0 when the list is full.
RECOMP_FUNC void sound_stop_queue_add(uint8_t* rdram, recomp_context* ctx);
// (): one frame of the pending-stop list.
RECOMP_FUNC void sound_pending_stops_update(uint8_t* rdram, recomp_context* ctx);
// (handle) -> v0 = the sound id the handle still names, or -1.
RECOMP_FUNC void sound_handle_sound_id(uint8_t* rdram, recomp_context* ctx);
// (surface, address of a u16 volume share or 0, action) -> v0 = sound id.
RECOMP_FUNC void sound_surface_id(uint8_t* rdram, recomp_context* ctx);
// (x): does nothing; the level set-up calls it.
RECOMP_FUNC void sound_empty_hook(uint8_t* rdram, recomp_context* ctx);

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
