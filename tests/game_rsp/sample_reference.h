#pragma once
// The sample commands as the microcode steps them, one vector operation at a
// time on the plain model: what the block- and output-wise forms in game/rsp
// must match in every DMEM byte, register, accumulator lane and flag.
#include <cstdint>
#include <vector>

#include "vector_model.h"

namespace reference {

// The model's registers and DMEM, console memory the commands read their
// state from, and the state they write back (left out of console memory).
struct Machine {
    model::VectorUnit& m;
    uint8_t* rdram;
    uint32_t written_at = 0; // physical address
    std::vector<uint8_t> written;
};

// w0 and w1 are the command's words.
void resample(Machine& machine, uint32_t w0, uint32_t w1);
void adpcm_decode(Machine& machine, uint32_t w0, uint32_t w1);
void envelope_mix(Machine& machine, uint32_t w0, uint32_t w1);

} // namespace reference
