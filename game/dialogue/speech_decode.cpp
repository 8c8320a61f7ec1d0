// The frame driver: the frame's main data into the bit reservoir, then the
// front end, requantisation, reorder, alias reduction and the subband
// transforms of granule 0, and one output block of 16-bit subband samples.
#include "game/dialogue/speech.h"
#include "game/frame.h"
#include "game/kernel/standard_library.h"
#include "game/kit.h"

namespace game {

using namespace speech_globals;
namespace ds = speech_state;
namespace vs = voice_stream_record;

namespace {

constexpr uint32_t subbands = 32;
constexpr uint32_t band_lines = 18;
constexpr int32_t compact_at = 8188;
constexpr int32_t half = 4096;
constexpr int32_t sample_scale = 2048;

// The offset of the frame's main data in in_buf, or -1 when the frame cannot
// be read: a main length that is not positive, or that does not fit the
// reservoir even after its upper half has moved down.
int32_t read_main_data(uint8_t* rdram, recomp_context* ctx, vaddr decoder) {
    const auto get = [&](RecordField<int32_t> f) { return load(rdram, decoder, f); };
    const int32_t main_len = get(ds::main_len);
    int32_t fill = get(ds::in_fill);
    if (main_len <= 0 || fill < 0) return -1;
    if (int64_t{fill} + main_len >= compact_at && fill >= half) {
        const vaddr buf = decoder + ds::in_buf;
        fn::bcopy(rdram, ctx, ptr(buf + half), into(buf), uint32_t{half});
        fill -= half;
        store(rdram, decoder, ds::in_fill, fill);
        store(rdram, decoder, ds::main_bitpos, get(ds::main_bitpos) - 8 * half);
    }
    if (int64_t{fill} + main_len > static_cast<int64_t>(ds::in_buf_bytes)) return -1;
    const vaddr to = decoder + ds::in_buf + static_cast<uint32_t>(fill);
    const int32_t got = std::max(
        S32(call_address(rdram, ctx, load(rdram, decoder, ds::read_fn), load(rdram, decoder, ds::read_handle), to, static_cast<uint32_t>(main_len), -1)), 0);
    if (got < main_len) fn::bzero(rdram, ctx, into(to + static_cast<uint32_t>(got)), main_len - got);
    store(rdram, decoder, ds::stream_pos, get(ds::stream_pos) + main_len);
    store(rdram, decoder, ds::in_fill, fill + main_len);
    return fill;
}

// The driver's 32 x 18 float output area on its stack, subband by subband.
constexpr uint32_t area_bytes = 4 * subbands * band_lines;
vaddr subband_at(vaddr base, uint32_t s) { return base + 4 * band_lines * s; }

// The transforms of one channel into the output area: the subbands below the
// limit through the transform routines, the rest from their stored overlap.
void transform(uint8_t* rdram, recomp_context* ctx, vaddr decoder, vaddr area, uint32_t limit, uint32_t e) {
    const auto get = [&](RecordField<int32_t> f) { return load(rdram, decoder, f); };
    const bool switching = get(ds::window_switching_flag[e]) != 0;
    const int32_t block_type = get(ds::block_type[e]);
    const bool mixed = switching && block_type == 2 && get(ds::mixed_block_flag[e]) != 0;
    int32_t type = !switching || mixed ? 0 : block_type & 3;

    for (uint32_t s = 0; s < subbands; s++) {
        const vaddr in = subband_at(decoder + ds::hybrid_in, s), out = subband_at(area, s);
        const vaddr overlap = subband_at(decoder + ds::overlap, s);
        if (s == 2 && mixed) type = 2;
        if (s >= 2 && s >= limit) {
            // All-zero input: the stored overlap is copied out (odd samples of
            // odd subbands negated) and cleared, through the library's copy
            // and clear.
            fn::bcopy(rdram, ctx, ptr(overlap), into(out), 4 * band_lines);
            if ((s & 1) != 0) {
                for (uint32_t i = 1; i < band_lines; i += 2) write_f32(rdram, out + 4 * i, -read_f32(rdram, out + 4 * i));
            }
            fn::bzero(rdram, ctx, into(overlap), S32(4 * band_lines));
        } else if (type == 2) {
            fn::speech_imdct_short(rdram, ctx, into(in), s, into(out), into(overlap));
        } else {
            const vaddr window = speech_imdct_windows + 4 * window_floats * static_cast<uint32_t>(type);
            fn::speech_imdct_long(rdram, ctx, into(in), s, into(out), into(overlap), ptr(window));
        }
    }
}

// Values are scaled and truncated, not saturated: 16.0 comes out as -32,768.
void write_block(uint8_t* rdram, vaddr block, vaddr area) {
    write_u32(rdram, block + speech_block::scale_word, 0x00100000);
    write_u32(rdram, block + speech_block::neg_scale_word, 0xFFF00000);
    for (uint32_t t = 0; t < band_lines; t++) {
        for (uint32_t s = 0; s < subbands; s++) {
            const float v = read_f32(rdram, subband_at(area, s) + 4 * t);
            const int32_t sample = trunc_w_s(v * static_cast<float>(sample_scale));
            write_u16(rdram, block + speech_block::samples + 2 * (subbands * t + s), static_cast<uint16_t>(sample));
        }
    }
}

uint32_t decode_frame(uint8_t* rdram, recomp_context* ctx, vaddr decoder) {
    const auto get = [&](RecordField<int32_t> f) { return load(rdram, decoder, f); };
    const int32_t ring_index = get(ds::ring_index);
    const uint32_t slot = ring_index >= 0 ? static_cast<uint32_t>(ring_index) % ds::ring_slots : 0;
    const vaddr block = decoder + ds::out_ring + speech_block::size * slot;

    const auto start = static_cast<int32_t>(fn::speech_read_main_data(rdram, ctx, into(decoder)));
    if (start < 0) {
        store(rdram, speech_globals::voice_stream, vs::state, voice_state::stopping);
        return 0;
    }
    if (start == 0) return 0;
    const int32_t bitpos = 8 * (start - get(ds::main_data_begin));
    // The frame points back further than the reservoir holds: no block, and
    // no text read after it; its data stays for the following frames.
    if (bitpos < 0) return 0;
    store(rdram, decoder, ds::main_bitpos, bitpos);

    // The record holds one channel's lines: that channel is decoded.
    fn::speech_huffman_decode(rdram, ctx, into(decoder), 0u, 0u);
    fn::speech_requantise(rdram, ctx, into(decoder), 0u, 0u);
    fn::speech_reorder(rdram, ctx, into(decoder), 0u);

    const bool short_granule = get(ds::window_switching_flag[0]) != 0 && get(ds::block_type[0]) == 2;
    const uint32_t limit = short_granule ? subbands : static_cast<uint32_t>((get(ds::nz_count) - 1) / 18 + 1);
    fn::speech_alias_reduce(rdram, ctx, into(decoder), 0u, 0u);
    StackFrame frame(rdram, ctx, area_bytes);
    transform(rdram, ctx, decoder, frame.at(0), limit, 0);
    write_block(rdram, block, frame.at(0));
    return 1;
}

} // namespace

RECOMP_FUNC void speech_read_main_data(uint8_t* rdram, recomp_context* ctx) {
    ctx->r2 = reg_of(static_cast<uint32_t>(read_main_data(rdram, ctx, U32(ctx->r4))));
}

RECOMP_FUNC void speech_decode_frame(uint8_t* rdram, recomp_context* ctx) {
    StackFrame frame(rdram, ctx, 0x38);
    ctx->r2 = decode_frame(rdram, ctx, U32(ctx->r4));
}

namespace {
const GameFunction functions[] = {
    GAME_FUNC(speech_decode_frame, 0x151F78B4, 0),
    GAME_FUNC(speech_read_main_data, 0x151F7F60, 0),
};
} // namespace

extern const FunctionTable speech_decode_functions = functions;

} // namespace game
