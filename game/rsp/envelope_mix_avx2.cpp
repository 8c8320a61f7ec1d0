// The envelope mixer's main loop for CPUs with AVX2: two blocks at a time,
// one in each half of the 256-bit registers.
#include <immintrin.h>

#include "sample_blocks.h"
#include "vector_paths.h"

FENNIK_BEGIN_AVX2

#include "envelope_blocks.h"
#include "vector_unit_avx2.h"

namespace game::ucode {

namespace {

// Two blocks from 32 bytes of aligned DMEM lines, and back.
inline __m256i two_blocks_at(uint32_t address) {
    // DMEM holds ascending host-order words, but lane 0 sits at the top of a register, so 0x1B
    // reverses the four words inside each 128-bit half. The block at address lands in the low
    // half, the one 16 bytes on in the high half. The address isn't wrapped.
    return _mm256_shuffle_epi32(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(&rsp_dmem[address])), 0x1B);
}

// Reversing the words twice restores them, so the same shuffle serves the store.
inline void put_two_blocks(uint32_t address, __m256i value) {
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(&rsp_dmem[address]), _mm256_shuffle_epi32(value, 0x1B));
}

struct Avx2Pairs {
    // 184 samples make 23 blocks, so pairs alone can't cover a frame that starts at block 0.
    template <bool Narrow>
    [[gnu::always_inline]] static bool mix_pair(const MixConstants& c, MixVolumes& v, uint32_t offset,
                                                LastBlock* last) {
        // Declarators initialise left to right, so second continues from the v that first leaves.
        const BlockVolumes first = next_volumes(c, v), second = next_volumes(c, v);
        const __m256i weight = _mm256_broadcastsi128_si256(c.weight);
        const __m256i dry = _mm256_broadcastsi128_si256(c.dry_gain), wet = _mm256_broadcastsi128_si256(c.wet_gain);
        const __m256i in = two_blocks_at(input_buffer + offset);
        // Without saturation -32768 * -32768 would give -32768 instead of 32767; Narrow requires
        // operands that exclude it.
        const __m256i left_in = mulf_results<Narrow>(in, pair_of(first.left, second.left));
        const __m256i right_in = mulf_results<Narrow>(in, pair_of(first.right, second.right));
        const __m256i left_volume = pair_of(first.left_high, second.left_high);
        const __m256i right_volume = pair_of(first.right_high, second.right_high);
        // Read before the stores below overwrite it, because last also wants the mix as it was.
        const __m256i held_effect_right = two_blocks_at(mix_buffers[3] + offset);
        // Both products are summed before one rounding: 1 * 16384 + 1 * 16384 gives 1, where
        // rounding each would give 2.
        const __m256i mixes[4] = {
            mulf_macf_results(two_blocks_at(mix_buffers[0] + offset), weight, left_in,
                                      mulf_results<Narrow>(left_volume, dry)),
            mulf_macf_results(two_blocks_at(mix_buffers[1] + offset), weight, left_in,
                                      mulf_results<Narrow>(left_volume, wet)),
            mulf_macf_results(two_blocks_at(mix_buffers[2] + offset), weight, right_in,
                                      mulf_results<Narrow>(right_volume, dry)),
            mulf_macf_results(held_effect_right, weight, right_in, mulf_results<Narrow>(right_volume, wet))};
        // The high halves belong to the later block.
        if (last != nullptr) {
            *last = {{high_half(mixes[0]), high_half(mixes[1]), high_half(mixes[2]), high_half(mixes[3])},
                     high_half(right_in),
                     high_half(held_effect_right),
                     second};
        }
        put_two_blocks(mix_buffers[0] + offset, mixes[0]);
        put_two_blocks(mix_buffers[1] + offset, mixes[1]);
        put_two_blocks(mix_buffers[2] + offset, mixes[2]);
        put_two_blocks(mix_buffers[3] + offset, mixes[3]);
        return true;
    }
};

} // namespace

// Indexed by narrow_operands, so the saturating form must stay first.
EnvelopeBlocks* const envelope_blocks_avx2[2] = {blocks_by_values<Avx2Pairs, false>, blocks_by_values<Avx2Pairs, true>};

} // namespace game::ucode

FENNIK_END_AVX2
