#pragma once
// The audio interface, answered from the host's audio callbacks.
#include <cstdint>

namespace osemu {

// Passes the rate to the host and keeps it.
void ai_set_frequency(uint32_t frequency);
// Queues size / 2 whole 16-bit samples from console address `buffer`.
void ai_set_next_buffer(uint8_t* rdram, int32_t buffer, uint32_t size);
// Bytes of audio still queued, less one retrace's worth.
uint32_t ai_get_length();

// The audio interface as save states keep it, beside the video's: the rate
// and the host's queue, which the game's audio thread paces itself by: its
// bytes and the game time since they last drained (a queue that plays in
// real time keeps nothing: 0 and 0).
struct AiState {
    uint32_t frequency = 0;
    uint64_t queued_bytes = 0;
    int64_t drained_ago = 0;
};
AiState save_ai_state();
void load_ai_state(const AiState& state);

} // namespace osemu
