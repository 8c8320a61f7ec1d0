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

} // namespace osemu
