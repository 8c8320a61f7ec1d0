// The scale factors of a low-sampling-frequency granule: scalefac_compress
// picks four field lengths and a row of the partition table, which says how
// many scale factors each of four partitions holds; a second channel under
// intensity stereo has a selection of its own and records each value's limit.
#include "speech_stages.h"
#include "game/frame.h"
#include "game/kit.h"

namespace game {

using namespace speech_globals;
namespace ds = speech_state;

namespace speech {

namespace {

constexpr uint32_t long_factors = 23;
constexpr uint32_t short_bands = 13;
constexpr uint32_t channel_bytes = 248;
constexpr uint32_t short_part = 4 * long_factors;  // s[window][band] after l[]
constexpr uint32_t window_stride = 4 * short_bands;
constexpr uint32_t short_limits = 0x3F14;          // short band 0's limit is long factor 6's

struct Selection {
    uint32_t slen[4];
    uint32_t row;  // 0..2, plus 3 for the intensity variant
    int32_t preflag;
};

// The field lengths of scalefac_compress; false for the intensity value 255,
// for which no lengths are defined (nothing is read then).
bool select(uint32_t sfc, bool intensity, Selection& s) {
    if (intensity) {
        const uint32_t i = sfc >> 1;
        if (i < 180) {
            s = {{i / 36, i % 36 / 6, i % 36 % 6, 0}, 3, 0};
        } else if (i < 244) {
            const uint32_t j = i - 180;
            s = {{j % 64 >> 4, j % 16 >> 2, j % 4, 0}, 4, 0};
        } else if (i < 255) {
            const uint32_t j = i - 244;
            s = {{j / 3, j % 3, 0, 0}, 5, 0};
        } else {
            return false;
        }
        return true;
    }
    if (sfc < 400) {
        s = {{(sfc >> 4) / 5, (sfc >> 4) % 5, sfc % 16 >> 2, sfc % 4}, 0, 0};
    } else if (sfc < 500) {
        const uint32_t j = sfc - 400;
        s = {{(j >> 2) / 5, (j >> 2) % 5, j % 4, 0}, 1, 0};
    } else {
        const uint32_t j = sfc - 500;
        s = {{j / 3, j % 3, 0, 0}, 2, 1};
    }
    return true;
}

// The scale-factor fields through bits_get. As in the Huffman stage, the bits
// past the bytes the frames delivered (in_fill) read as 0, so no clip reads
// what in_buf still holds from earlier frames: a field that runs past in_fill
// keeps its delivered high bits, and one that starts there (or before the
// buffer) is not read at all, the position moving on all the same.
struct Fields {
    uint8_t* rdram;
    recomp_context* ctx;
    vaddr decoder;
    int64_t fill_bits;

    uint32_t take(uint32_t n) const {
        const int64_t at = load(rdram, decoder, ds::main_bitpos);
        if (at < 0 || at >= fill_bits) {
            store(rdram, decoder, ds::main_bitpos, static_cast<int32_t>(at + n));
            return 0;
        }
        const uint32_t v = U32(fn::bits_get(rdram, ctx, ptr(decoder + ds::in_buf), into(decoder + ds::main_bitpos), n));
        const int64_t past = at + n - fill_bits;
        return past > 0 ? v & ~((1u << past) - 1) : v;
    }
};

// Writes the values and, for a second channel, their limits. Indexes past the
// record's arrays (a partition table that counts more factors than a granule
// has) end the reading.
struct Writer {
    uint8_t* rdram;
    vaddr decoder;
    vaddr factors;
    bool limits;
    const Fields& bits;

    uint32_t read(uint32_t slen) const { return slen == 0 ? 0 : bits.take(slen); }
    uint32_t limit(uint32_t slen) const { return (1u << slen) - 1; }
    void long_factor(uint32_t k, uint32_t slen) const {
        write_u32(rdram, factors + 4 * k, read(slen));
        if (limits) write_u32(rdram, decoder + ds::lsf_is_limits + 4 * k, limit(slen));
    }
    void short_band(uint32_t k, uint32_t slen) const {
        for (uint32_t w = 0; w < 3; w++) write_u32(rdram, factors + short_part + window_stride * w + 4 * k, read(slen));
        if (limits) write_u32(rdram, decoder + short_limits + 4 * k, limit(slen));
    }
};

void scalefactors(uint8_t* rdram, recomp_context* ctx, vaddr decoder, uint32_t granule, uint32_t channel) {
    const uint32_t e = element(granule, channel);
    const auto get = [&](RecordField<int32_t> f) { return load(rdram, decoder, f); };
    const uint32_t sfc = static_cast<uint32_t>(get(ds::scalefac_compress[e])) & 511;
    const int32_t extension = get(ds::mode_extension);
    const bool intensity = (extension == 1 || extension == 3) && channel == 1;
    if (intensity) store(rdram, decoder, ds::lsf_is_scale, static_cast<int32_t>(sfc & 1));
    Selection s{};
    if (!select(sfc, intensity, s)) return;
    store(rdram, decoder, ds::preflag[e], s.preflag);

    const bool short_blocks = get(ds::window_switching_flag[e]) != 0 && get(ds::block_type[e]) == 2;
    const uint32_t kind = short_blocks ? 1 + (static_cast<uint32_t>(get(ds::mixed_block_flag[e])) & 1) : 0;
    int64_t nr[4];
    for (uint32_t p = 0; p < 4; p++) nr[p] = read_s32(rdram, speech_lsf_sfb_partitions + 4 * (12 * s.row + 4 * kind + p));

    const int64_t fill = std::clamp<int64_t>(get(ds::in_fill), 0, ds::in_buf_bytes);
    const Fields bits{rdram, ctx, decoder, 8 * fill};
    const Writer w{rdram, decoder, decoder + ds::scalefac + channel_bytes * std::min(channel, 1u), channel != 0, bits};
    uint32_t k = 0;
    if (kind == 0) {
        for (uint32_t p = 0; p < 4; p++) {
            for (int64_t n = 0; n < nr[p] && k < long_factors; n++) w.long_factor(k++, s.slen[p]);
        }
        return;
    }
    if (kind == 2) {
        for (uint32_t i = 0; i < 6; i++) w.long_factor(i, s.slen[0]);
        nr[0] -= 6;
        k = 3;
    }
    for (uint32_t p = 0; p < 4; p++) {
        for (int64_t j = 0; j < nr[p] && k < short_bands; j += 3) w.short_band(k++, s.slen[p]);
    }
}

} // namespace

} // namespace speech

RECOMP_FUNC void speech_scalefactors_lsf(uint8_t* rdram, recomp_context* ctx) {
    const vaddr decoder = U32(ctx->r4);
    speech::scalefactors(rdram, ctx, decoder, U32(ctx->r5), U32(ctx->r6));
    ctx->r2 = 1;
}

namespace {
const GameFunction functions[] = {
    GAME_FUNC(speech_scalefactors_lsf, 0x151F578C, 0),
};
} // namespace

extern const FunctionTable speech_scalefactor_functions = functions;

} // namespace game
