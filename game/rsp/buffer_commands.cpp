// The commands that move bytes and store parameters. Buffer operands are
// offsets from DMEM 0x500; every DMEM address wraps inside the 4 KiB.
#include <emmintrin.h>

#include <cstring>

#include "body.h"

namespace game::ucode {

namespace {

constexpr uint32_t dram_field(uint32_t word) { return word & 0xFFFFFF; }
constexpr uint32_t buffer(uint32_t offset) { return (dmem_buffers + offset) & dmem_mask; }

// Loops that work in 16-byte blocks: always one block, then more while the
// count is not used up, so the count is rounded up to a multiple of 16.
template <typename Block>
void for_each_block(uint32_t count, Block block) {
    int32_t done = 0;
    do {
        block((uint32_t)done);
        done += 16;
    } while ((int32_t)count - done > 0);
}

} // namespace

// w0 bits 15-0 buffer, w1 bits 15-0 byte count.
Flow clear_buffer(Core& core) {
    const uint32_t at = buffer(core.w0() & 0xFFFF);
    for_each_block(core.w1() & 0xFFFF, [&](uint32_t done) {
        if ((at & 15) == 0) {
            // An aligned block never crosses the end of DMEM.
            std::memset(&rsp_dmem[(at + done) & dmem_mask], 0, 16);
            return;
        }
        for (uint32_t i = 0; i < 16; i++) {
            dmem_byte(at + done + i) = 0;
        }
    });
    return label_dispatcher;
}

// w0 bits 23-12 byte count, 11-0 buffer; w1 the console source.
Flow load_buffer(Core& core) {
    const uint32_t bytes = (core.w0() >> 12) & 0xFFF;
    if (bytes == 0) {
        return label_dispatcher;
    }
    return dma_read(core, buffer(core.w0() & 0xFFF), dram_field(core.w1()), bytes - 1, label_dispatcher);
}

// As load_buffer, towards console memory; the write is done when it returns.
Flow save_buffer(Core& core) {
    const uint32_t bytes = (core.w0() >> 12) & 0xFFF;
    if (bytes != 0) {
        rsp_dma_dmem_to_rdram(core.rdram, buffer(core.w0() & 0xFFF), dram_field(core.w1()), bytes - 1);
    }
    return label_dispatcher;
}

// w0 bits 15-0 bytes of ADPCM rows and filter coefficients into DMEM 0x400.
Flow load_codebook(Core& core) {
    return dma_read(core, dmem_codebook, dram_field(core.w1()), (core.w0() & 0xFFFF) - 1, label_dispatcher);
}

// Three halfwords for the envelope mixer: always to 0xFE0-0xFE5; flag 4 also
// to 0xFE6-0xFEB; flags 4 and 2 together also to 0xFF0, 0xFEC, 0xFEE.
Flow set_volume(Core& core) {
    const uint32_t flags = (core.w0() >> 16) & 0xFF;
    const uint32_t values[3] = {core.w0() & 0xFFFF, core.w1() >> 16, core.w1() & 0xFFFF};
    const auto store = [&](uint32_t a, uint32_t b, uint32_t c) {
        dmem_store_u16(a, 0, values[0]);
        dmem_store_u16(b, 0, values[1]);
        dmem_store_u16(c, 0, values[2]);
    };
    if ((flags & 6) == 6) {
        store(0xFF0, 0xFEC, 0xFEE);
    }
    if ((flags & 4) != 0) {
        store(0xFE6, 0xFE8, 0xFEA);
    }
    store(0xFE0, 0xFE2, 0xFE4);
    return label_dispatcher;
}

// The 184 samples of the left (0x9E0) and right (0xB50) main mix as one
// stereo frame at 0x500: left 0, right 0, left 1, ...
// The three areas are aligned lines apart from each other: a line of each
// mix (host halfwords 1 0 3 2 ..., DMEM keeping whole words in host order)
// gives two output lines, each word being (left << 16 | right).
Flow interleave(Core&) {
    constexpr uint32_t left = 0x9E0, right = 0xB50, out = 0x500, samples = 184;
    static_assert(left % 16 == 0 && right % 16 == 0 && out % 16 == 0 && out + 4 * samples <= left);
    const auto line = [](uint32_t at) { return _mm_load_si128(reinterpret_cast<const __m128i*>(&rsp_dmem[at])); };
    const auto put = [](uint32_t at, __m128i words) {
        // Words for samples 1 0 3 2 into the order 0 1 2 3.
        _mm_store_si128(reinterpret_cast<__m128i*>(&rsp_dmem[at]), _mm_shuffle_epi32(words, 0xB1));
    };
    for (uint32_t i = 0; i < samples; i += 8) {
        const __m128i l = line(left + 2 * i), r = line(right + 2 * i);
        put(out + 4 * i, _mm_unpacklo_epi16(r, l));
        put(out + 4 * i + 16, _mm_unpackhi_epi16(r, l));
    }
    return label_dispatcher;
}

// w0 bits 15-0 source, w1 bits 31-16 destination, 15-0 byte count. Blocks go
// in ascending order, each read whole before it is written, so a move to an
// overlapping higher address repeats the first block's data.
Flow move_buffer(Core& core) {
    const uint32_t from = buffer(core.w0() & 0xFFFF);
    const uint32_t to = buffer(core.w1() >> 16);
    for_each_block(core.w1() & 0xFFFF, [&](uint32_t done) {
        uint8_t block[16];
        for (uint32_t i = 0; i < 16; i++) {
            block[i] = dmem_byte(from + done + i);
        }
        for (uint32_t i = 0; i < 16; i++) {
            dmem_byte(to + done + i) = block[i];
        }
    });
    return label_dispatcher;
}

// The loop state address for the ADPCM decoder.
Flow set_loop(Core& core) {
    dmem_store_u32(0xFFC, 0, dram_field(core.w1()));
    return label_dispatcher;
}

// The synthesis state address for load_overlay1.
Flow set_address(Core& core) {
    dmem_store_u32(0xFF4, 0, dram_field(core.w1()));
    return label_dispatcher;
}

// Restores the dispatch table and constants (DMEM 0x010-0x2BF) from the
// microcode data after the speech synthesis borrowed that area.
Flow reload_data(Core& core) {
    return dma_read(core, dmem_dispatch_table, dmem_load_u32(dmem_ucode_data, 0) + 0x10, 688 - 1, label_dispatcher);
}

// Loads overlay 1 into IMEM as its descriptor says; the code load hands the
// command over to the overlay 1 body.
Flow load_overlay1(Core& core) {
    return dma_read(core, dmem_load_u16(dmem_overlay1_imem, 0), dmem_load_u32(dmem_overlay1_text, 0),
                    dmem_load_u16(dmem_overlay1_length, 0), label_synthesis);
}

} // namespace game::ucode
