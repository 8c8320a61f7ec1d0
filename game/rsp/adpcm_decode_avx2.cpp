// ADPCM frames for CPUs with AVX2: a frame's data halfwords spread by byte
// shuffles, the samples' terms for all eight outputs in one register.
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

// The predictor's column pairs as one 256-bit register each: lanes 7-4 in
// the low half, 3-0 in the high half, as Predictor's low and high pairs.
struct WidePredictor {
    __m128i lo0, hi0; // (B, A) for the outputs before, as Predictor's
    __m256i pairs1, pairs2, pairs3, column6;
};

struct Avx2Form {
    // Where the 16 bytes lie inside DMEM, as four_halfwords reads them.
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

    static WidePredictor predictor(__m128i a, __m128i b) {
        // Row B with its lanes 3-0 moved down in the high half: in-half
        // shifts then give each column's lanes 7-4 low and 3-0 high.
        const __m256i rows = _mm256_inserti128_si256(_mm256_castsi128_si256(b), _mm_srli_si128(b, 8), 1);
        const __m256i c0 = _mm256_srli_si256(rows, 2), c1 = _mm256_srli_si256(rows, 4);
        const __m256i c2 = _mm256_srli_si256(rows, 6), c3 = _mm256_srli_si256(rows, 8);
        const __m256i c4 = _mm256_srli_si256(rows, 10), c5 = _mm256_srli_si256(rows, 12);
        return {_mm_unpacklo_epi16(b, a), _mm_unpackhi_epi16(b, a), _mm256_unpacklo_epi16(c1, c0),
                _mm256_unpacklo_epi16(c3, c2), _mm256_unpacklo_epi16(c5, c4), _mm256_srli_si256(rows, 14)};
    }

    // sample_terms for both halves at once.
    static Sums sample_terms(const WidePredictor& p, __m128i samples, __m128i input_weight) {
        const __m256i wide = _mm256_castsi128_si256(samples);
        const __m256i both = _mm256_permute4x64_epi64(wide, 0x44);
        // Lanes 7-4 in the low half, 3-0 at the bottom of the high half.
        const __m256i own = _mm256_permute4x64_epi64(wide, 0x54);
        const __m256i weighted =
            _mm256_broadcastsi128_si256(_mm_unpacklo_epi16(input_weight, vu_detail::element<14>(samples)));
        const __m256i terms = _mm256_add_epi32(
            _mm256_add_epi32(_mm256_madd_epi16(_mm256_unpacklo_epi16(own, p.column6), weighted),
                             _mm256_madd_epi16(p.pairs1, _mm256_shuffle_epi32(both, 0xFF))),
            _mm256_add_epi32(_mm256_madd_epi16(p.pairs2, _mm256_shuffle_epi32(both, 0xAA)),
                             _mm256_madd_epi16(p.pairs3, _mm256_shuffle_epi32(both, 0x55))));
        return {_mm256_castsi256_si128(terms), _mm256_extracti128_si256(terms, 1)};
    }
};

} // namespace

AdpcmFrames* const adpcm_frames_avx2[2] = {decode_frames<Avx2Form, false>, decode_frames<Avx2Form, true>};

} // namespace game::ucode

FENNIK_END_AVX2
