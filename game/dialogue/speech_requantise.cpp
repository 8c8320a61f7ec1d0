// Requantisation: one gain per scale-factor band (and window) from the
// global gain, the scale factors, pre-emphasis and subblock gains, then per
// line one x^(4/3) lookup and one multiplication.
#include "game/dialogue/external_routines.h"
#include "speech_stages.h"
#include "game/frame.h"
#include "game/kernel/standard_library.h"
#include "game/kit.h"
#include "game/hud/angles.h"

namespace game {

using namespace speech_globals;
namespace ds = speech_state;

namespace speech {

namespace {

constexpr uint32_t long_bands = 22;
constexpr uint32_t short_bands = 13;
// 23 long bounds and 14 short ones of 2 bytes each: 46 + 28 = 74.
constexpr uint32_t bounds_record = 74;
constexpr uint32_t short_bounds = 46;  // after 23 long bounds

// One band layout of speech_sfb_bounds. A band past the record's last bound
// ends at the granule's end, so a walk over bad bounds still finishes.
struct Bands {
    uint8_t* rdram;
    vaddr record;
    // Long bounds count lines, so the fallback is 576. Short bounds count lines of one window, so
    // theirs is 192, a third of that.
    int32_t long_bound(uint32_t b) const { return b <= long_bands ? read_s16(rdram, record + 2 * b) : 576; }
    int32_t short_bound(uint32_t b) const {
        return b <= short_bands ? read_s16(rdram, record + short_bounds + 2 * b) : 192;
    }
};

void requantise(uint8_t* rdram, recomp_context* ctx, vaddr decoder, uint32_t granule, uint32_t channel) {
    const uint32_t e = element(granule, channel);
    const auto get = [&](RecordField<int32_t> f) { return load(rdram, decoder, f); };
    // Each channel has 248 bytes of factors: 23 long words (92 bytes), then 13 words for each of
    // three windows (156 bytes).
    const vaddr factors = decoder + ds::scalefac + 248 * std::min(channel, 1u);
    // The scale bit doubles the weight of a factor. With a factor of 3 and a pre-emphasis of 2,
    // the gain index is 5 at step 1 and 10 at step 2.
    const uint32_t step = (static_cast<uint32_t>(get(ds::scalefac_scale[e])) & 1) + 1;
    const uint32_t preflag = get(ds::preflag[e]) != 0 ? 1 : 0;
    const auto sf_gain = [&](uint32_t halfsteps) { return read_f32(rdram, speech_sf_gain_table + 4 * std::min(halfsteps, 255u)); };

    // Four steps of global gain double the result: 210 gives 1, 214 gives 2 and 206 gives 0.5.
    const float g = fn::powf(rdram, ctx, 2.0f, (static_cast<float>(get(ds::global_gain[e])) - 210.0f) * 0.25f);
    float gain_long[long_bands];
    for (uint32_t b = 0; b < long_bands; b++) {
        const uint32_t pre = read_u32(rdram, speech_pretab + 4 * b) * preflag;
        gain_long[b] = sf_gain((pre + read_u32(rdram, factors + 4 * b)) * step) * g;
    }
    float gain_short[3][short_bands];
    for (uint32_t w = 0; w < 3; w++) {
        const uint32_t subblock = static_cast<uint32_t>(get(ds::subblock_gain[3 * e + w])) & 7;
        const float window_gain = g * read_f32(rdram, speech_subblock_gain_table + 4 * subblock);
        for (uint32_t b = 0; b < short_bands; b++) {
            // Skips the 23 long words, then 52 bytes per window: window 1, band 2 is at 92 + 52 +
            // 8 = 152. Pre-emphasis applies to long bands only.
            gain_short[w][b] = sf_gain(read_u32(rdram, factors + 4 * 23 + 52 * w + 4 * b) * step) * window_gain;
        }
    }

    const uint32_t row = 3 * (static_cast<uint32_t>(get(ds::id)) & 1) + std::min<uint32_t>(get(ds::sampling_frequency), 2);
    const Bands bands{rdram, speech_sfb_bounds + bounds_record * row};
    const vaddr pow43 = read_u32(rdram, speech_pow43_table);
    const bool pow43_ok = in_ram(pow43, 4 * pow43_entries);
    const bool switched = get(ds::window_switching_flag[e]) != 0 && get(ds::block_type[e]) == 2;
    const bool mixed = switched && get(ds::mixed_block_flag[e]) != 0;
    const bool pure_short = switched && !mixed;
    // The Huffman stage leaves this count and must run first; lines from here on are zero and need
    // no lookup.
    const int32_t nz = std::clamp(get(ds::nz_count), 0, static_cast<int32_t>(ds::lines));

    uint32_t cb = 0;
    int32_t next, width = 1, begin = 0, window = 0, window_end = 0;
    // A short band holds its three windows in turn, so its line numbers are three times the
    // bounds. Bounds of 4 and 8 give width 4, begin 12 and next 24.
    const auto short_step = [&] {
        cb++;
        width = bands.short_bound(cb + 1) - bands.short_bound(cb);
        begin = 3 * bands.short_bound(cb);
        next = 3 * bands.short_bound(cb + 1);
    };
    if (pure_short) {
        next = 3 * bands.short_bound(1);
        width = bands.short_bound(1);
    } else {
        next = bands.long_bound(1);
    }
    int32_t i = 0;
    // Each pass handles one band. A band with no lines left still advances cb, so the walk reaches
    // the fallback bound and ends.
    while (i < nz) {
        next = std::min(next, nz);
        const bool short_line = pure_short || (mixed && i >= 36);
        // A width of 0 in bad band data would divide by zero.
        if (short_line) {
            window = i >= begin ? (i - begin) / std::max(width, 1) : 0;
            window_end = begin + width;
        }
        for (; i < next; i++) {
            float gain;
            if (short_line) {
                if (i >= window_end) {
                    window_end += width;
                    window++;
                }
                gain = gain_short[std::clamp(window, 0, 2)][std::min(cb, short_bands - 1)];
            } else {
                gain = gain_long[std::min(cb, long_bands - 1)];
            }
            const uint32_t magnitude = std::min<uint32_t>(load(rdram, decoder, ds::q_mag[i]), pow43_entries - 1);
            // Without a usable power table the lines become zero, so the clip goes silent here
            // instead of reading outside RAM.
            const float v = pow43_ok ? read_f32(rdram, pow43 + 4 * magnitude) * gain : 0.0f;
            write_f32(rdram, decoder + ds::xr[i], load(rdram, decoder, ds::q_sign[i]) != 0 ? -v : v);
        }
        if (pure_short || (mixed && i > 36)) {
            short_step();
        } else if (mixed && i == 36) {
            cb = 2;
            short_step();
        } else {
            cb++;
            next = bands.long_bound(cb + 1);
        }
    }
    // The later stages read all 576 lines, so values left from an earlier frame must be cleared.
    if (U32(nz) < ds::lines) fn::bzero(rdram, ctx, into(decoder + ds::xr[U32(nz)]), S32(4 * (ds::lines - U32(nz))));
}

} // namespace

} // namespace speech

RECOMP_FUNC void speech_requantise(uint8_t* rdram, recomp_context* ctx) {
    speech::requantise(rdram, ctx, U32(ctx->r4), U32(ctx->r5), U32(ctx->r6));
    ctx->r2 = 1;
}

namespace {
const GameFunction functions[] = {
    GAME_FUNC(speech_requantise, 0x151F42E8, 0),
};
} // namespace

extern const FunctionTable speech_requantise_functions = functions;

} // namespace game
