#pragma once
// What the sequence player's routines share: its channels and note voices,
// the events it posts to itself, and float-to-integer conversions as the
// console's truncation does them.
#include "game/audio/names.h"
#include "game/audio/records.h"
#include "game/frame.h"

namespace game::audio {

namespace seq_type {
inline constexpr uint16_t next_event = 0, midi = 2, note_end = 5, decay = 6, tempo = 7, tick = 9, volume = 10,
                          priority = 12, sequence = 13, bank = 14, play = 15, pause = 16, stop_done = 17, stop = 18,
                          note_off = 22, tremolo = 23, vibrato = 24, fx_send = 25, fx_param = 26;
}
namespace seq_state {
inline constexpr uint32_t stopped = 0, playing = 1, stopping = 2, paused = 3;
}
// Flags of a post: 0 leaves the queue's reserve item, 1 may take it, 2 (the
// game's requests) masks interrupts and leaves the reserve.
inline constexpr uint32_t post_own = 0, post_tick = 1, post_request = 2;
inline constexpr int32_t at_the_end = 0x7FFFFFFF;
inline constexpr int32_t data_retry_usec = 33333;

inline vaddr channel_of(uint8_t* rdram, vaddr player, uint32_t channel) {
    return load(rdram, player, sequence_player::channels) + channel_state::size * channel;
}
inline vaddr voice_of(vaddr vs) { return vs + voice_state::voice; }
inline vaddr state_of(vaddr voice) { return voice - voice_state::voice; }
inline vaddr queue_of(vaddr player) { return player + sequence_player::queue; }

// The console's trunc.w.s (the runtime's conversion).
inline int32_t truncate(float f) { return trunc_w_s(f); }

// A 16-byte event in a console stack frame, cleared, with its type.
class EventOnStack {
public:
    EventOnStack(uint8_t* rdram, recomp_context* ctx, uint16_t type) : frame_(rdram, ctx, 0x28) {
        for (uint32_t word = 0; word < audio_event::size; word += 4) write_u32(rdram, at() + word, 0);
        store(rdram, at(), audio_event::type, type);
    }
    vaddr at() const { return frame_.at(0x18); }

private:
    StackFrame frame_;
};

} // namespace game::audio
