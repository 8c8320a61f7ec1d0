// The speech decoder's frame layer: opening on the player's data source, the
// header search with its filler and first-header checks, the side
// information, and the next-frame routine that runs the frame routine and
// hands on the texts a clip carries.
#include <algorithm>

#include "game/dialogue/external_routines.h"
#include "game/dialogue/speech.h"
#include "game/frame.h"
#include "game/kernel/standard_library.h"
#include "game/kit.h"

namespace game {

using namespace speech_globals;
namespace ds = speech_state;
namespace vs = voice_stream_record;

namespace {

constexpr uint32_t text_bytes = 256;

struct Decoder {
    uint8_t* rdram;
    recomp_context* ctx;
    vaddr at;

    template <typename T>
    T get(RecordField<T> f) const { return load(rdram, at, f); }
    template <typename T, typename V>
    void set(RecordField<T> f, V v) const { store(rdram, at, f, v); }

    // Bytes from the clip through the reader; the count delivered.
    int32_t read(vaddr destination, uint32_t count, int32_t position) const {
        return S32(call_address(rdram, ctx, get(ds::read_fn), get(ds::read_handle), destination, count, position));
    }
    uint32_t header_bits(uint32_t n) const {
        return U32(fn::bits_get(rdram, ctx, ptr(at + ds::hdr_area), into(at + ds::hdr_bitpos), n));
    }
};

enum class Sync { found, end };

// Skips filler bytes 0xF3 up to a 0xFF and takes the byte after it, which
// must be 0xFF or 0xF3; the header's other two bytes follow.
Sync synchronise(const Decoder& d, int32_t& position) {
    const vaddr area = d.at + ds::hdr_area;
    const auto byte = [&](vaddr to) {
        const bool got = d.read(to, 1, position) > 0;
        position = -1;
        if (got) d.set(ds::stream_pos, d.get(ds::stream_pos) + 1);
        return got;
    };
    for (;;) {
        if (!byte(area)) return Sync::end;
        const uint8_t b = read_u8(d.rdram, area);
        if (b == 0xFF) break;
        if (b != 0xF3) return Sync::end;
    }
    if (!byte(area + 1)) return Sync::end;
    const uint8_t second = read_u8(d.rdram, area + 1);
    if (second != 0xFF && second != 0xF3) return Sync::end;
    // A clip cut inside the header ends there, rather than parsing a stale byte.
    if (d.read(area + 2, 2, -1) != 2) return Sync::end;
    d.set(ds::stream_pos, d.get(ds::stream_pos) + 2);
    return Sync::found;
}

// The header fields in stream order after the sync word.
constexpr struct {
    RecordField<int32_t> field;
    uint32_t bits;
} header_fields[] = {
    {ds::id, 1},          {ds::layer, 2},          {ds::protection_bit, 1}, {ds::bitrate_index, 4},
    {ds::sampling_frequency, 2}, {ds::padding_bit, 1}, {ds::private_bit, 1}, {ds::mode, 2},
    {ds::mode_extension, 2}, {ds::text_follows, 1}, {ds::orig_copy, 1},   {ds::emphasis, 2},
};
// What the first header fixes for every later one, in first_hdr order;
// text_follows is recorded but not compared.
constexpr RecordField<int32_t> recorded_fields[] = {ds::id,   ds::layer,        ds::protection_bit, ds::sampling_frequency,
                                                    ds::mode, ds::text_follows, ds::orig_copy};

bool matches_first_header(const Decoder& d) {
    if (d.get(ds::first_seen) == 0) {
        d.set(ds::first_seen, 1);
        for (uint32_t i = 0; i < 7; i++) d.set(ds::first_hdr[i], d.get(recorded_fields[i]));
        return true;
    }
    for (uint32_t i = 0; i < 7; i++) {
        if (recorded_fields[i] != ds::text_follows && d.get(ds::first_hdr[i]) != d.get(recorded_fields[i])) return false;
    }
    return true;
}

uint32_t search(const Decoder& d, int32_t offset) {
    if (offset != -1) d.set(ds::stream_pos, offset);
    int32_t position = offset;
    // A header the checks refuse is abandoned and the search goes on after
    // it: a loop, so a long run of refused headers cannot exhaust the stack.
    for (;;) {
        if (synchronise(d, position) == Sync::end) return 0;
        d.set(ds::hdr_bitpos, 12);
        for (const auto& f : header_fields) d.set(f.field, d.header_bits(f.bits));
        if (d.get(ds::bitrate_index) == 15 || d.get(ds::sampling_frequency) == 3) continue;
        // A header of another layer is refused before it is recorded: one
        // stray 0xFF 0xFF must not fix the first header for every later clip.
        if (d.get(ds::layer) != 1) return 0;
        if (!matches_first_header(d)) continue;
        break;
    }
    d.set(ds::hdr_len, 4);
    d.set(ds::decode_frame_fn, fn::speech_decode_frame.address);
    d.set(ds::side_info_fn, fn::speech_side_info_read.address);
    return U32(call_address(d.rdram, d.ctx, d.get(ds::side_info_fn), d.at)) != 0 ? 1 : 0;
}

void read_channel_side_info(const Decoder& d, uint32_t c) {
    d.set(ds::part2_3_length[c], d.header_bits(12));
    d.set(ds::big_values[c], d.header_bits(9));
    d.set(ds::global_gain[c], d.header_bits(8));
    d.set(ds::scalefac_compress[c], d.header_bits(9));
    const uint32_t switching = d.header_bits(1);
    d.set(ds::window_switching_flag[c], switching);
    if (switching != 0) {
        d.set(ds::block_type[c], d.header_bits(2));
        d.set(ds::mixed_block_flag[c], d.header_bits(1));
        d.set(ds::table_select[3 * c], d.header_bits(5));
        d.set(ds::table_select[3 * c + 1], d.header_bits(5));
        for (uint32_t w = 0; w < 3; w++) d.set(ds::subblock_gain[3 * c + w], d.header_bits(3));
        d.set(ds::table_select[3 * c + 2], 0);
    } else {
        for (uint32_t r = 0; r < 3; r++) d.set(ds::table_select[3 * c + r], d.header_bits(5));
        d.set(ds::region0_count[c], d.header_bits(4));
        d.set(ds::region1_count[c], d.header_bits(3));
        d.set(ds::block_type[c], 0);
        d.set(ds::mixed_block_flag[c], 0);
    }
    d.set(ds::scalefac_scale[c], d.header_bits(1));
    d.set(ds::count1table_select[c], d.header_bits(1));
}

// The text after a frame, one byte at a time: at most 255 bytes, always
// terminated, also when the clip ends inside it.
void pass_on_text(const Decoder& d) {
    StackFrame frame(d.rdram, d.ctx, 0x18 + text_bytes);
    const vaddr text = frame.at(0x18);
    uint32_t i = 0;
    for (; i < text_bytes - 1; i++) {
        if (d.read(text + i, 1, -1) <= 0) break;
        if (read_u8(d.rdram, text + i) == 0) break;
    }
    write_u8(d.rdram, text + i, 0);
    const vaddr hook = load(d.rdram, voice_stream, vs::text_hook);
    if (hook == 0) return;
    const uint32_t length = U32(fn::strlen(d.rdram, d.ctx, ptr(text)));
    call_address(d.rdram, d.ctx, hook, 0u, text, length + 1);
}

} // namespace

uint32_t speech_bits(uint8_t* rdram, vaddr buffer, vaddr position_word, uint32_t n) {
    n = std::min(n, 25u);
    const uint32_t position = read_u32(rdram, position_word);
    const vaddr first = buffer + position / 8;
    uint32_t window = 0;
    for (uint32_t i = 0; i < 4; i++) window = window << 8 | read_u8(rdram, first + i);
    write_u32(rdram, position_word, position + n);
    return n == 0 ? 0 : (window << (position % 8)) >> (32 - n);
}

RECOMP_FUNC void bits_get(uint8_t* rdram, recomp_context* ctx) {
    ctx->r2 = speech_bits(rdram, U32(ctx->r4), U32(ctx->r5), U32(ctx->r6));
}

RECOMP_FUNC void speech_decoder_open(uint8_t* rdram, recomp_context* ctx) {
    const Decoder d{rdram, ctx, speech_decoder_state};
    const uint32_t handle = U32(ctx->r4), reader = U32(ctx->r5), length = U32(ctx->r6);
    StackFrame frame(rdram, ctx, 24);
    for (uint32_t i = 0; i < 3; i++) d.set(ds::unread_words[i], -1);
    d.set(ds::read_handle, handle);
    d.set(ds::read_fn, reader);
    d.set(ds::stream_length, length);
    for (const RecordField<int32_t> f : {ds::in_fill, ds::main_bitpos, ds::ring_index}) d.set(f, 0);
    if (fn::speech_header_search(rdram, ctx, into(d.at), 0) == 0) {
        ctx->r2 = 0;
        return;
    }
    d.set(ds::seek_arg, 0);
    fn::bzero(rdram, ctx, into(d.at + ds::overlap), 4 * ds::lines);
    ctx->r2 = reg_of(d.at);
}

RECOMP_FUNC void speech_decoder_next_frame(uint8_t* rdram, recomp_context* ctx) {
    const Decoder d{rdram, ctx, U32(ctx->r4)};
    const vaddr block_word = U32(ctx->r5), channels_word = U32(ctx->r6);
    StackFrame frame(rdram, ctx, 32);
    d.set(ds::ring_index, (d.get(ds::ring_index) + 1) % static_cast<int32_t>(ds::ring_slots));
    if (fn::speech_header_search(rdram, ctx, into(d.at), d.get(ds::seek_arg)) == 0) {
        store(rdram, voice_stream, vs::state, voice_state::stopping);
        ctx->r2 = 0;
        return;
    }
    d.set(ds::seek_arg, -1);
    const uint32_t r = U32(call_address(rdram, ctx, d.get(ds::decode_frame_fn), d.at));
    if (r != 0) {
        write_u32(rdram, block_word, d.at + ds::out_ring + speech_block::size * static_cast<uint32_t>(d.get(ds::ring_index)));
        write_u32(rdram, channels_word, static_cast<uint32_t>(d.get(ds::nch)));
        if (d.get(ds::text_follows) == 1) pass_on_text(d);
    }
    ctx->r2 = r;
}

RECOMP_FUNC void speech_header_search(uint8_t* rdram, recomp_context* ctx) {
    const Decoder d{rdram, ctx, U32(ctx->r4)};
    const int32_t offset = S32(ctx->r5);
    StackFrame frame(rdram, ctx, 32);
    ctx->r2 = search(d, offset);
}

// A rate of 0 in the game data would divide by zero: such a frame ends the
// clip like a short read.
RECOMP_FUNC void speech_side_info_read(uint8_t* rdram, recomp_context* ctx) {
    const Decoder d{rdram, ctx, U32(ctx->r4)};
    StackFrame frame(rdram, ctx, 24);
    const bool single = d.get(ds::mode) == 3;
    const int32_t side_len = single ? 9 : 17;
    d.set(ds::side_len, side_len);
    const int32_t hdr_len = d.get(ds::hdr_len);
    if (d.read(d.at + ds::hdr_area + static_cast<uint32_t>(hdr_len), static_cast<uint32_t>(side_len), -1) != side_len) {
        ctx->r2 = 0;
        return;
    }
    d.set(ds::stream_pos, d.get(ds::stream_pos) + side_len);
    const uint32_t channels = single ? 1 : 2;
    d.set(ds::nch, channels);
    d.set(ds::ngr, 1);
    d.set(ds::main_data_begin, d.header_bits(8));
    d.header_bits(single ? 1 : 2);
    for (uint32_t c = 0; c < channels; c++) read_channel_side_info(d, c);
    const uint32_t id = static_cast<uint32_t>(d.get(ds::id)) & 1;
    const int32_t bitrate = read_s32(rdram, speech_bitrate_table + 4 * (15 * id + (static_cast<uint32_t>(d.get(ds::bitrate_index)) & 15)));
    const int32_t rate = read_s32(rdram, speech_rate_table + 4 * (4 * id + (static_cast<uint32_t>(d.get(ds::sampling_frequency)) & 3)));
    d.set(ds::bitrate, bitrate);
    d.set(ds::sample_rate, rate);
    ctx->r2 = 0;
    if (rate == 0) return;
    const int32_t frame_len = low32(int64_t{72} * bitrate / rate);
    d.set(ds::frame_len, frame_len);
    d.set(ds::main_len, frame_len + d.get(ds::padding_bit) - hdr_len - side_len);
    ctx->r2 = 1;
}

namespace {
const GameFunction functions[] = {
    GAME_FUNC(speech_side_info_read, 0x151F6FD0, 0),
    GAME_FUNC(speech_header_search, 0x151F8088, 0),
    GAME_FUNC(speech_decoder_open, 0x151F85C4, 0),
    GAME_FUNC(speech_decoder_next_frame, 0x151F86B0, 0),
    GAME_FUNC(bits_get, 0x151F8960, 0),
};
} // namespace

extern const FunctionTable speech_frame_functions = functions;

} // namespace game
