// The speech synthesis command, run by overlay 1 once load_overlay1 has
// loaded it: 18 synthesis steps over a frame buffer of 576 subband samples,
// in three chunks of six time slots. It borrows nearly all of DMEM, parks the
// command chunk in the synthesis state area meanwhile, and leaves by loading
// overlay 0 back with the data reload as its return.
#include <utility>

#include "body.h"
#include "game/rsp/mp3_synthesis.h"

namespace game::ucode {

namespace {

constexpr uint32_t rings_bytes = 2 * 544;
constexpr uint32_t tables_bytes = 2192;
constexpr uint32_t tables_in_ucode_data = 0x2C0;
constexpr uint32_t chunk_steps = 6;
constexpr uint32_t slot_bytes = 64;
constexpr uint32_t output_chunk_bytes = chunk_steps * slot_bytes;
constexpr uint32_t frame_output_bytes = 3 * output_chunk_bytes;
constexpr uint32_t header_bytes = 8;

void read(uint8_t* rdram, uint32_t mem, uint32_t dram, uint32_t bytes) {
    rsp_dma_rdram_to_dmem(rdram, mem, dram, bytes - 1);
}

void write(uint8_t* rdram, uint32_t mem, uint32_t dram, uint32_t bytes) {
    rsp_dma_dmem_to_rdram(rdram, mem, dram, bytes - 1);
}

} // namespace

// w0 bits 4-1: the ring column of the first step; w1: the frame buffer. The
// synthesis state's address was stored by set_address.
Flow mp3_synthesis(Core& core) {
    uint8_t* rdram = core.rdram;
    const uint32_t state_at = dmem_load_u32(0xFF4, 0);
    const uint32_t ucode_data = dmem_load_u32(dmem_ucode_data, 0);
    const uint32_t loop_state = dmem_load_u32(0xFFC, 0);

    read(rdram, synthesis_ring0, state_at, rings_bytes);
    write(rdram, dmem_chunk, state_at, chunk_bytes);
    read(rdram, synthesis_tables, ucode_data + tables_in_ucode_data, tables_bytes);

    uint32_t output_at = core.w1() & 0xFFFFFF;
    uint32_t position = core.w0() & 0x1E;
    uint32_t current = synthesis_ring0, other = synthesis_ring1;
    read(rdram, synthesis_header, output_at, header_bytes + output_chunk_bytes);
    uint32_t input_at = output_at + header_bytes;
    // A carry an earlier command left in lane 0 enters the first addition;
    // the first vector addition clears the flags.
    bool carry = vu_lane(core.vu.vco_carry, 0) != 0;
    core.vu.vco_carry.v = _mm_setzero_si128();
    core.vu.vco_not_equal.v = _mm_setzero_si128();

    for (int32_t left = (int32_t)frame_output_bytes; left > 0;) {
        left -= (int32_t)output_chunk_bytes;
        for (uint32_t step = 0; step < chunk_steps; step++) {
            synthesis_step(position, current, other, synthesis_input + slot_bytes * step,
                           synthesis_output + slot_bytes * step, carry);
            carry = false;
            std::swap(current, other);
            position = (position - 2) & 0x1E;
        }
        write(rdram, synthesis_output, output_at, output_chunk_bytes);
        output_at += output_chunk_bytes;
        input_at += output_chunk_bytes;
        if (left > 0) {
            read(rdram, synthesis_input, input_at, output_chunk_bytes);
        }
    }

    read(rdram, dmem_chunk, state_at, chunk_bytes);
    write(rdram, synthesis_ring0, state_at, rings_bytes);
    dmem_store_u32(0xFF4, 0, state_at);
    dmem_store_u32(dmem_ucode_data, 0, ucode_data);
    dmem_store_u32(0xFFC, 0, loop_state);
    dmem_store_u32(0xFF0, 0, dmem_load_u32(synthesis_header, 0));

    // Overlay 0 back into the slot: the rest of the text from the slot on,
    // as descriptor 0 gives it.
    const uint32_t slot = dmem_load_u16(dmem_overlay1_imem, 0);
    const uint32_t overlay0_imem = dmem_load_u16(dmem_overlay0_imem, 0);
    const uint32_t overlay0_length = dmem_load_u16(dmem_overlay0_length, 0);
    return dma_read(core, slot, dmem_load_u32(dmem_overlay0_text, 0) + (slot - overlay0_imem),
                    overlay0_imem + overlay0_length - slot, label_reload_data);
}

} // namespace game::ucode
