// From requantised lines to subband samples: the short-block reorder, the
// alias-reduction butterflies of long blocks, and the inverse transforms with
// windowing, overlap-add and the frequency inversion of odd subbands. The
// transforms are direct cosine sums over constants made here once.
#include <cmath>
#include <numbers>

#include "speech_stages.h"
#include "game/frame.h"
#include "game/kit.h"

namespace game {

using namespace speech_globals;
namespace ds = speech_state;

namespace speech {

namespace {

constexpr uint32_t subbands = 32;
constexpr uint32_t band_lines = 18;

// Block type 2 counts only while window switching is on. A mixed block answers true as well, so a
// caller that treats its long part differently has to read the mixed flag itself, as reorder does.
bool short_blocks(uint8_t* rdram, vaddr decoder, uint32_t e) {
    return load(rdram, decoder, ds::window_switching_flag[e]) != 0 && load(rdram, decoder, ds::block_type[e]) == 2;
}

// cos(pi/72 (2i + 19)(2k + 1)) for the 36-point transform; cos(pi/24 (2i +
// 7)(2k + 1)) times the short window sin(pi/24 (2i + 1)) for the 12-point one.
struct TransformConstants {
    // The first index is the output sample, the second the input line. The short table has its
    // window already multiplied in, while the long one stays bare because imdct_long takes its
    // window from the caller.
    float long_cos[36][18];
    float short_cos[12][6];
    TransformConstants() {
        constexpr double pi = std::numbers::pi;
        for (int i = 0; i < 36; i++) {
            for (int k = 0; k < 18; k++) long_cos[i][k] = static_cast<float>(std::cos(pi / 72 * (2 * i + 19) * (2 * k + 1)));
        }
        for (int i = 0; i < 12; i++) {
            const double window = std::sin(pi / 24 * (2 * i + 1));
            for (int k = 0; k < 6; k++) short_cos[i][k] = static_cast<float>(std::cos(pi / 24 * (2 * i + 7) * (2 * k + 1)) * window);
        }
    }
};

const TransformConstants& constants() {
    // Built on the first call and only read afterwards; the language guarantees that a static
    // local is initialised once even when threads race for it.
    static const TransformConstants c;
    return c;
}

// Odd time samples of odd subbands change sign.
void invert_odd(uint32_t subband, float* out) {
    if ((subband & 1) == 0) return;
    // Both transforms call this after they have saved the new overlap, so the sign change touches
    // only the finished output and is not carried into the next block.
    for (uint32_t i = 1; i < band_lines; i += 2) out[i] = -out[i];
}

void reorder(uint8_t* rdram, vaddr decoder, uint32_t granule) {
    const uint32_t e = element(granule, 0);
    const vaddr xr = decoder + ds::xr, out = decoder + ds::hybrid_in;
    uint32_t first_reordered = ds::lines;
    // A long block copies all 576 lines in place, a pure short block none. A mixed block keeps its
    // first 36 lines, two subbands of 18, and sends only the rest through the list.
    if (short_blocks(rdram, decoder, e)) first_reordered = load(rdram, decoder, ds::mixed_block_flag[e]) != 0 ? 36 : 0;
    for (uint32_t i = 0; i < first_reordered; i++) write_u32(rdram, out + 4 * i, read_u32(rdram, xr + 4 * i));
    // Six lists, three for each value of the id bit. Id 1 with sampling frequency 0 gives list 3,
    // which starts 3 * 1152 = 3456 bytes into the table; the cap at 2 keeps the index within its
    // group of three.
    const uint32_t list = 3 * (static_cast<uint32_t>(load(rdram, decoder, ds::id)) & 1) +
                          std::min<uint32_t>(load(rdram, decoder, ds::sampling_frequency), 2);
    const vaddr entries = speech_reorder_table + 2 * ds::lines * list;
    // An entry outside the 576 lines of the data's list is skipped.
    for (uint32_t i = first_reordered; i < ds::lines; i++) {
        // The list is indexed by source line and holds the destination: the value at line i of xr
        // moves to line `to` of hybrid_in. Values move as raw words, so no float conversion can
        // alter them.
        const int32_t to = read_s16(rdram, entries + 2 * i);
        if (to >= 0 && to < static_cast<int32_t>(ds::lines)) write_u32(rdram, out + 4 * static_cast<uint32_t>(to), read_u32(rdram, xr + 4 * i));
    }
}

// Works in place on hybrid_in, which reorder fills from xr, so it has to run after reorder and
// before the inverse transforms read those lines.
void alias_reduce(uint8_t* rdram, vaddr decoder, uint32_t granule, uint32_t channel) {
    if (short_blocks(rdram, decoder, element(granule, channel))) return;
    float cs[8], ca[8];
    for (uint32_t k = 0; k < 8; k++) {
        cs[k] = read_f32(rdram, speech_alias_cs + 4 * k);
        ca[k] = read_f32(rdram, speech_alias_ca + 4 * k);
    }
    const vaddr lines = decoder + ds::hybrid_in;
    // Starts at 1 because each pass treats the border between subband s and the one below it,
    // which makes 31 borders for 32 subbands.
    for (uint32_t s = 1; s < subbands; s++) {
        for (uint32_t k = 0; k < 8; k++) {
            const vaddr up = lines + 4 * (band_lines * s - 1 - k), down = lines + 4 * (band_lines * s + k);
            // Both values are read before either is written, since each result needs the two old
            // ones.
            const float bu = read_f32(rdram, up), bd = read_f32(rdram, down);
            write_f32(rdram, up, bu * cs[k] - bd * ca[k]);
            write_f32(rdram, down, bd * cs[k] + bu * ca[k]);
        }
    }
}

// The transforms on host floats: in and out 18 values, overlap 18 values
// read and replaced, window 36 values.
void imdct_long(const float* in, uint32_t subband, float* out, float* overlap, const float* window) {
    const TransformConstants& c = constants();
    float x[36];
    // 18 lines give 36 samples, twice what one block puts out; the second half waits in the
    // overlap for the next call.
    for (int i = 0; i < 36; i++) {
        float sum = 0.0f;
        for (int k = 0; k < 18; k++) sum += in[k] * c.long_cos[i][k];
        x[i] = sum;
    }
    for (uint32_t i = 0; i < band_lines; i++) {
        // The old overlap must be used here before the next line replaces it. The overlap is kept
        // already windowed, so the next block only has to add it.
        out[i] = x[i] * window[i] + overlap[i];
        overlap[i] = x[i + 18] * window[i + 18];
    }
    invert_odd(subband, out);
}

// Expects the three short windows one after another, window w in in[6w] to in[6w + 5]. The overlap
// has the same form as in imdct_long, so long and short blocks can follow each other in a subband.
void imdct_short(const float* in, uint32_t subband, float* out, float* overlap) {
    const TransformConstants& c = constants();
    float z[36] = {};
    for (int w = 0; w < 3; w++) {
        for (int i = 0; i < 12; i++) {
            float sum = 0.0f;
            for (int k = 0; k < 6; k++) sum += in[6 * w + k] * c.short_cos[i][k];
            // Each window covers 12 samples and starts 6 after the one before: 6 to 17, 12 to 23
            // and 18 to 29. Neighbours share 6 samples, hence the addition, while samples 0 to 5
            // and 30 to 35 stay zero.
            z[6 * w + 6 + i] += sum;
        }
    }
    for (uint32_t i = 0; i < band_lines; i++) {
        out[i] = z[i] + overlap[i];
        overlap[i] = z[i + 18];
    }
    invert_odd(subband, out);
}

} // namespace

} // namespace speech

RECOMP_FUNC void speech_reorder(uint8_t* rdram, recomp_context* ctx) {
    speech::reorder(rdram, U32(ctx->r4), U32(ctx->r5));
    ctx->r2 = 1;
}

RECOMP_FUNC void speech_alias_reduce(uint8_t* rdram, recomp_context* ctx) {
    speech::alias_reduce(rdram, U32(ctx->r4), U32(ctx->r5), U32(ctx->r6));
    ctx->r2 = 1;
}

namespace {

// The console-memory form of a transform: the floats in and out of RAM
// around the host transform.
template <size_t N>
struct Floats {
    float v[N];
    // Reading goes through read_f32 for each element, so the transforms work on plain host floats
    // and need no knowledge of how console memory is laid out.
    Floats(uint8_t* rdram, vaddr at) {
        for (size_t i = 0; i < N; i++) v[i] = read_f32(rdram, at + 4 * static_cast<uint32_t>(i));
    }
    void put(uint8_t* rdram, vaddr at) const {
        for (size_t i = 0; i < N; i++) write_f32(rdram, at + 4 * static_cast<uint32_t>(i), v[i]);
    }
};

} // namespace

RECOMP_FUNC void speech_imdct_long(uint8_t* rdram, recomp_context* ctx) {
    const vaddr in = U32(ctx->r4), out = U32(ctx->r6), overlap = U32(ctx->r7);
    // The window is the fifth argument, after the four in registers r4 to r7, and so comes from
    // the stack.
    const vaddr window = arg_word(rdram, ctx, 4);
    const Floats<18> input(rdram, in);
    // The overlap has to be loaded because the transform adds it. The output's old values do not
    // matter, since all 18 are overwritten.
    Floats<18> output(rdram, out), carried(rdram, overlap);
    const Floats<36> w(rdram, window);
    speech::imdct_long(input.v, U32(ctx->r5), output.v, carried.v, w.v);
    // RAM is written only after the whole transform has run on copies, so `out` may be the same
    // memory as `in`.
    output.put(rdram, out);
    carried.put(rdram, overlap);
}

RECOMP_FUNC void speech_imdct_short(uint8_t* rdram, recomp_context* ctx) {
    const vaddr in = U32(ctx->r4), out = U32(ctx->r6), overlap = U32(ctx->r7);
    const Floats<18> input(rdram, in);
    Floats<18> output(rdram, out), carried(rdram, overlap);
    speech::imdct_short(input.v, U32(ctx->r5), output.v, carried.v);
    output.put(rdram, out);
    carried.put(rdram, overlap);
}

namespace {
const GameFunction functions[] = {
    GAME_FUNC(speech_reorder, 0x151F6970, 0),
    GAME_FUNC(speech_alias_reduce, 0x151F6B28, 0),
    GAME_FUNC(speech_imdct_long, 0x151F8CF0, 0),
    GAME_FUNC(speech_imdct_short, 0x151F9BF0, 0),
};
} // namespace

// A const object at namespace scope is local to its file by default; the extern makes the table
// visible to others.
extern const FunctionTable speech_hybrid_functions = functions;

} // namespace game
