#pragma once
// The sound player: one client of the synthesizer playing the game's sound
// effects from a pool of sound states. The sound manager starts, stops and
// changes a sound only by posting events; the handler carries them out on
// the audio thread: it fetches the sound's record through the audio data
// cache (retrying a frame later while it is on its way), takes a voice while
// fewer than the limit of sounds hold one, runs the envelope with times
// divided by the pitch, and frees the state when the sound ends.
#include "game/kit.h"

namespace game {

// The player the word 0x8002BA2C names (made from the config's heap when it names none), its states, queue
// and group volumes.
GAME_ROUTINE(sound_player_new, 0x100155A0, void(Ptr config));
// Microseconds to its next event.
GAME_ROUTINE(sound_player_voice_handler, 0x10015878, uint32_t(Out player));
// (event): one due event of the handler.
RECOMP_FUNC void _n_handleEvent(uint8_t* rdram, recomp_context* ctx);

// A state at the head of the active list, or 0.
GAME_ROUTINE(sound_state_alloc, 0x10017100, PtrOrNull(Ptr bank, uint32_t index));
// Ids count from 1; pitch is a ratio. The state or 0, also written to the owner word.
GAME_ROUTINE(sound_state_start, 0x10017438, PtrOrNull(Ptr bank, int16_t id, uint16_t volume, uint8_t pan, float pitch, uint8_t fx, uint8_t bus, OutOrNull owner));
// The play state of the state it holds, or 0.
GAME_ROUTINE(sound_state_active, 0x100173C4, uint8_t(Ptr owner));
// Posts its stop.
GAME_ROUTINE(sound_state_stop, 0x10017594, void(Out state));
// Stops every active state whose flags hold the mask's bits.
GAME_ROUTINE(sound_states_stop_flagged, 0x10017604, void(uint8_t mask));
GAME_ROUTINE(sound_states_stop_all, 0x100176C4, void());
RECOMP_FUNC void sound_player_stop_looping(uint8_t* rdram, recomp_context* ctx);
// Its voice stopped and freed, the state freed, its events gone.
GAME_ROUTINE(sound_state_release, 0x10016E90, void(Out state));
// Posts a pitch change 33,333 µs later by the key map's detune.
GAME_ROUTINE(sound_state_repitch, 0x10016F00, void(Ptr state));
// (state): back to the free list; the owner word cleared when it holds it.
RECOMP_FUNC void sound_state_free(uint8_t* rdram, recomp_context* ctx);
// (queue, state, type mask): its pending events of those types removed.
RECOMP_FUNC void sound_event_remove(uint8_t* rdram, recomp_context* ctx);
// (state, type, value): posts the change (nothing for state 0).
RECOMP_FUNC void sound_player_post(uint8_t* rdram, recomp_context* ctx);

namespace audio::sound_event {
inline constexpr uint16_t play = 0x0001, release = 0x0002, pan = 0x0004, volume = 0x0008, pitch = 0x0010,
                          tick = 0x0020, decay = 0x0040, end = 0x0080, fx_send = 0x0100, retrigger = 0x0200,
                          stop = 0x0400, release_ramp = 0x0800, hold_release = 0x1000, bus = 0x2000,
                          prepare = 0x4000, mix_class = 0x8000;
}
namespace audio::sound_flag {
inline constexpr uint8_t group_last = 0x01, no_release = 0x02, voiced = 0x04, may_take_voice = 0x10,
                         pitch_refresh = 0x20;
}
namespace audio::sound_play_state {
inline constexpr uint8_t free = 0, playing = 1, releasing = 2, waiting_voice = 4, waiting_data = 5;
}

} // namespace game
