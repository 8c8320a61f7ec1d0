#pragma once
// What the synthesizer's routines share: the synthesizer and its buses as
// the global pointer names them, and allocation from the audio heap.
#include "game/audio/audio_heap.h"
#include "game/audio/names.h"
#include "game/audio/records.h"

namespace game::audio {

inline vaddr synth_record(uint8_t* rdram) { return read_u32(rdram, audio_at::audio_synthesizer); }

inline vaddr bus_record(uint8_t* rdram, uint32_t bus) {
    return load(rdram, synth_record(rdram), synthesizer::fx_buses) + fx_bus::size * bus;
}

// count × size bytes of the heap (file and line 0); 0 when it is full.
inline vaddr heap_take(uint8_t* rdram, recomp_context* ctx, vaddr heap, uint32_t size, uint32_t count = 1) {
    return fn::audio_heap_alloc(rdram, ctx, 0u, 0u, into(heap), count, size);
}

} // namespace game::audio
