// ADPCM decoding: 9-byte frames (a header of scale and predictor, then 16
// 4-bit samples) into 16-bit samples, predicted from the two samples before
// with the codebook rows in DMEM 0x400. The decoder's last 16 outputs are
// its state between commands.
#include "adpcm_frames.h"
#include "vector_paths.h"

namespace game::ucode {

// w0 bits 23-0 state address; w1 bits 31-28 flags (1 init, 2 loop), 27-16
// output bytes, 15-12 input offset, 11-0 output offset (the state area; the
// samples follow it).
Flow adpcm_decode(Core& core) {
    rsp_vector_state& vu = core.vu;
    const uint32_t flags = core.w1() >> 28;
    int32_t remaining = (int32_t)((core.w1() >> 16) & 0xFFF);
    uint32_t in = sample_buffer((core.w1() >> 12) & 0xF);
    const uint32_t out = sample_buffer(core.w1() & 0xFFF);

    if ((flags & 1) != 0) {
        for (uint32_t i = 0; i < state_bytes; i++) {
            dmem_byte(out + i) = 0;
        }
    } else {
        const uint32_t from = (flags & 2) != 0 ? dmem_load_u32(dmem_loop_state, 0) : core.w0();
        read_state(core, out, from, state_bytes);
    }

    ldv<0>(vu, masks, dmem_nibble_masks, 0);
    ldv<8>(vu, masks, dmem_nibble_masks, 0);
    ldv<0>(vu, multipliers, dmem_nibble_multipliers, 0);
    ldv<8>(vu, multipliers, dmem_nibble_multipliers, 0);
    load_block(vu, weights, dmem_weights);
    load_block(vu, previous, out + 16);

    const uint32_t frames = remaining > 0 ? ((uint32_t)remaining + 31) / 32 : 0;
    const uint32_t k = vu_lane(vu.vpr[weights], 1);
    const bool power_of_two = k != 0 && k < 0x8000 && (k & (k - 1)) == 0;
    static constexpr AdpcmFrames* baseline[2] = {decode_frames<BaselineForm, false>, decode_frames<BaselineForm, true>};
    const auto& forms = vector_path() == VectorPath::avx2 ? adpcm_frames_avx2 : baseline;
    forms[power_of_two](vu, in, out + 32, frames);
    const uint32_t at = out + 32 + 32 * frames;

    write_state(core, at - state_bytes, core.w0(), state_bytes);
    return label_dispatcher;
}

} // namespace game::ucode
