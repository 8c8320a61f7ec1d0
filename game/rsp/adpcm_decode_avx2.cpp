// ADPCM frames for CPUs with AVX2: the frame loop in three-operand form, a
// frame's data halfwords spread by byte shuffles.
#include <immintrin.h>

#include <array>
#include <utility>

#include "sample_blocks.h"
#include "vector_paths.h"

FENNIK_BEGIN_AVX2

#include "adpcm_frames.h"

namespace game::ucode {

namespace {

// Byte shuffles of the 16 bytes from the word of in + 1 into d0_d1 and
// d2_d3, by in + 1's byte in that word. Dm, the halfword at in + 1 + 2m,
// has its high byte at DMEM byte 2m from there and its low byte at 2m + 1;
// DMEM byte j of a word sits at host byte j ^ 3.
struct DataShuffles {
    alignas(16) std::array<int8_t, 16> d0_d1, d2_d3;
};

constexpr std::array<DataShuffles, 4> data_shuffles = [] {
    std::array<DataShuffles, 4> shuffles{};
    for (int r = 0; r < 4; r++) {
        const auto spread = [&](std::array<int8_t, 16>& bytes, int low_four, int high_four) {
            for (int lane = 0; lane < 8; lane++) {
                const int m = lane < 4 ? low_four : high_four;
                bytes[2 * lane] = (int8_t)((r + 2 * m + 1) ^ 3);
                bytes[2 * lane + 1] = (int8_t)((r + 2 * m) ^ 3);
            }
        };
        spread(shuffles[r].d0_d1, 1, 0);
        spread(shuffles[r].d2_d3, 3, 2);
    }
    return shuffles;
}();

// Where the 16 bytes lie inside DMEM, as four_halfwords reads them.
struct Avx2Data {
    static bool frame_data(uint32_t in, FrameData& data) {
        const uint32_t at = (in + 1) & dmem_mask;
        if (at > 0xFF0) {
            return false;
        }
        const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(&rsp_dmem[at & ~3u]));
        const DataShuffles& shuffle = data_shuffles[at & 3];
        data = {_mm_shuffle_epi8(bytes, _mm_load_si128(reinterpret_cast<const __m128i*>(shuffle.d0_d1.data()))),
                _mm_shuffle_epi8(bytes, _mm_load_si128(reinterpret_cast<const __m128i*>(shuffle.d2_d3.data())))};
        return true;
    }
};

} // namespace

AdpcmFrames* const adpcm_frames_avx2[2] = {decode_frames<Avx2Data, false>, decode_frames<Avx2Data, true>};

} // namespace game::ucode

FENNIK_END_AVX2
