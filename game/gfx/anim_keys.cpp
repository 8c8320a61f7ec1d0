/*
 * Decodes one pose from bit-packed animation keys, mixing two keys by a weight w from 0 to 1024.
 * The steps run in a fixed order: optional 16-bit offsets, root position, angle and scale
 * channels, then a list of adjustments. Root and channel fields share one bit cursor, so skipping
 * or reordering a read would shift those after it. Each public function enters this sequence at a
 * different stage, loading a Decoder from the registers and storing it back at the end.
 */
#include "game/gfx/anim_keys.h"

#include <cmath>

#include "game/frame.h"

namespace game {

namespace {

namespace ab = anim_block;

// The stages follow the order of the work, except that stepped and root_motion are side branches
// that rejoin at fields and root_done.
enum class Stage { decode, stepped, fields, offsets_done, root_motion, root_done, channel_loop, adjust, adjust_loop };

// An unsigned field of `width` bits at bit `pos` of a stream, most
// significant bit first (width <= 15 spans at most three bytes).
uint32_t field(uint8_t* rdram, vaddr stream, uint32_t pos, uint32_t width) {
    if (width == 0) return 0;
    const vaddr at = stream + (pos >> 3);
    const uint32_t bytes = read_u8(rdram, at) << 16 | read_u8(rdram, at + 1) << 8 | read_u8(rdram, at + 2);
    // With pos 13 and width 6, reading starts at byte 1, the shift is 24 - 5 - 6 = 13 and the mask
    // is 63. The worst case, 7 + 15 = 22 bits, still fits in the 24 loaded.
    return bytes >> (24 - (pos & 7) - width) & ((1u << width) - 1);
}

// Goes byte by byte because the descriptor address need not be a multiple of eight.
uint64_t read_be64(uint8_t* rdram, vaddr at) {
    uint64_t v = 0;
    for (uint32_t i = 0; i < 8; i++) v = v << 8 | read_u8(rdram, at + i);
    return v;
}

// The registers of the header's map.
struct Decoder {
    uint8_t* rdram;
    recomp_context* ctx;
    // angle_start stays at the first output angle while angles moves on, since adjustments are
    // offsets from the start.
    vaddr state, block, angle_start, key_a, key_b, angles, scales, desc, offsets_start, offsets_end, pair;
    int32_t w, a_field, t_field;
    uint32_t left, bit;

    static Decoder load(uint8_t* rdram, recomp_context* ctx) {
        // Values are matched to members by position, so this list must keep the declaration order.
        // r19 fills both offsets_end and pair, which share that register at different stages.
        return {rdram, ctx, U32(ctx->r6), U32(ctx->r7), U32(ctx->r8), U32(ctx->r12), U32(ctx->r11), U32(ctx->r13),
                U32(ctx->r9), U32(ctx->r16), U32(ctx->r18), U32(ctx->r19), U32(ctx->r19), S32(ctx->r14),
                S32(ctx->r15), S32(ctx->r24), U32(ctx->r17), U32(ctx->r21)};
    }
    void store() const {
        ctx->r8 = reg_of(angle_start);
        ctx->r12 = reg_of(key_a);
        ctx->r11 = reg_of(key_b);
        ctx->r14 = reg_of(static_cast<uint32_t>(w));
        ctx->r13 = reg_of(angles);
        ctx->r9 = reg_of(scales);
        ctx->r16 = reg_of(desc);
        ctx->r17 = reg_of(left);
        ctx->r21 = reg_of(bit);
        ctx->r18 = reg_of(offsets_start);
        // pair takes over r19 once the adjustment list is reached; a null list leaves offsets_end
        // there.
        ctx->r19 = reg_of(pair != 0 ? pair : offsets_end);
        ctx->r15 = reg_of(static_cast<uint32_t>(a_field));
        ctx->r24 = reg_of(static_cast<uint32_t>(t_field));
    }

    uint8_t byte(uint32_t off) const { return read_u8(rdram, block + off); }
    uint8_t flags() const { return byte(ab::flags); }
    // n - 1, with a count of 0 read as no groups rather than 2^32 - 1.
    uint32_t groups() const { return byte(ab::channel_count) == 0 ? 0u : byte(ab::channel_count) - 1u; }
    // Read back from RAM because r8, which brings the slot to begin, is later used for
    // angle_start.
    uint32_t slot() const { return read_u32(rdram, skel::decode_slot); }
    uint32_t pose_arg(uint32_t off) const { return read_u32(rdram, U32(ctx->r29) + off); }

    // Field of the given width from both keys, in step.
    void next_fields(uint32_t width, uint32_t& a, uint32_t& b) {
        a = field(rdram, key_a, bit, width);
        b = field(rdram, key_b, bit, width);
        bit += width;
    }
    // One base unit is 4096 and one field step is 32. With base 2, a 10, b 20 and w 512, mix is
    // 15360, and the result is 8192 + 480 = 8672. Width 0 consumes no bits and gives the base
    // alone.
    int32_t root_axis(int8_t base, uint32_t width) {
        if (width == 0) return low32(static_cast<int64_t>(base) * 4096);
        uint32_t a, b;
        next_fields(width, a, b);
        const int32_t mix = low32(static_cast<int64_t>(a) * 1024 + (static_cast<int64_t>(b) - a) * w);
        return low32(static_cast<int64_t>(base) * 4096 + (mix >> 5));
    }

    void begin() {
        const uint32_t slot_ = U32(ctx->r8);
        write_u32(rdram, skel::decode_slot, slot_);
        // Saved before scales advances, so that adjust_pair can find the first scale.
        write_u32(rdram, skel::scales_current, scales);
        angle_start = angles;
        if (key_a == 0) key_a = read_u32(rdram, skel::scratch_angles);
        key_b = key_a + U32(ctx->r20);
        w = key_weight(slot_, ctx->f4.fl);
    }
    // Turns time t into the weight. Keys lie s frames apart, but the last gap may be shorter. With
    // 11 frames and a spacing byte of 3, last is 10, s is 4 and keyed is 8: t = 6 gives 1.5 and t
    // = 9 gives 0.5, both weight 512. slot_ is added as a byte offset, not an index.
    int32_t key_weight(uint32_t slot_, float t) const {
        const float last = read_f32(rdram, state + anim_state::frame_count + slot_) - 1.0f;
        const float s = static_cast<float>(byte(ab::spacing) + 1);
        float u = t;
        if (!(last <= t)) {
            const float keyed = std::floor(last / s) * s;
            // Here t is below last, so when t has reached keyed the divisor last - keyed is above
            // zero.
            u = t < keyed ? t / s : (t - keyed) / (last - keyed);
        }
        return cvt_w_s((u - std::floor(u)) * 1024.0f);
    }
    void stepped() {
        // The true weight is saved first; then both keys become the same and w becomes 0, so later
        // mixes return key a unchanged.
        write_u32(rdram, skel::key_fraction, static_cast<uint32_t>(w));
        key_b = key_a;
        w = 0;
    }
    void fields() {
        const uint8_t f = flags();
        desc = block + ab::cycle_motion + ((f & ab::root_motion) ? 2 : 0) + ((f & ab::reports_yaw) ? 2 : 0);
        offsets_start = 0;
        if (!(f & ab::has_offsets)) return;
        const uint32_t groups = this->groups();
        const uint64_t mask = read_be64(rdram, desc);
        // Eight mask bytes are read, but the descriptors resume after one halfword per 16 groups:
        // 20 groups take 4 bytes. Bits past the group count belong to later data and are not
        // tested.
        desc += 2 * ((groups + 15) / 16);
        offsets_start = read_u32(rdram, skel::offsets_cursor);
        vaddr out = offsets_start;
        for (uint32_t g = 0; g < groups; g++, out += 6) {
            // The top mask bit is group 0. An absent group gets three zero offsets and takes
            // nothing from the keys, though its 6 output bytes are still used.
            const bool present = g < 64 && (mask >> (63 - g) & 1) != 0;
            for (uint32_t k = 0; k < 3; k++) {
                int32_t v = 0;
                if (present) {
                    const int32_t a = read_s16(rdram, key_a + 2 * k), b = read_s16(rdram, key_b + 2 * k);
                    v = a + ((b - a) * w >> 10);
                }
                write_u16(rdram, out + 2 * k, static_cast<uint16_t>(v));
            }
            // Afterwards both keys point just past their 16-bit offsets, where the bit fields
            // begin.
            if (present) key_a += 6, key_b += 6;
        }
        offsets_end = out;
    }
    // Returns whether the root Z field is root motion (then t7/t8 hold A, T).
    bool offsets_done() {
        write_u32(rdram, skel::offsets_last, offsets_start);
        // Slot 0 alone moves the shared cursor past its output. offsets_start is 0 when the block
        // has no offsets, and offsets_end is then not meaningful.
        if (offsets_start != 0 && slot() == 0) write_u32(rdram, skel::offsets_cursor, offsets_end);
        bit = 0;
        const uint8_t widths = byte(ab::root_widths), f = flags();
        const int32_t height = static_cast<int32_t>(pose_arg(skel::pose_extra_height_arg));
        // X, Y and Z must be read in this order, as each advances the bit cursor. X and Y widths
        // are the two halves of root_widths; Z's is the low four flag bits.
        ctx->f22.fl = static_cast<float>(root_axis(read_s8(rdram, block + ab::root_x), widths >> 4));
        ctx->f23.fl = static_cast<float>(
            low32(static_cast<int64_t>(root_axis(read_s8(rdram, block + ab::root_y), widths & 15)) + int64_t{height} * 4096));
        const uint32_t wz = f & 15;
        if (wz == 0 || !(f & ab::root_motion)) {
            ctx->f24.fl = static_cast<float>(root_axis(read_s8(rdram, block + ab::root_z), wz));
            return false;
        }
        ctx->f24.fl = 0.0f;
        uint32_t a, b;
        // The Z field is read before the slot test, so the cursor is right for the channels even
        // when another slot ignores the motion.
        next_fields(wz, a, b);
        if (slot() != 0) return false;
        const int16_t total = read_s16(rdram, block + ab::cycle_motion);
        write_u32(rdram, skel::root_motion_total, static_cast<uint32_t>(int32_t{total}));
        const float last = read_f32(rdram, state + anim_state::frame_count) - 1.0f;
        a_field = static_cast<int32_t>(a);
        t_field = static_cast<int32_t>(b);
        // Past the last frame the mix heads for the cycle's total rather than key b.
        if (last < ctx->f4.fl) {
            write_u32(rdram, skel::root_motion_wrap, static_cast<uint32_t>(int32_t{total}));
            t_field = total;
        }
        return true;
    }
    // Keeps 10 fraction bits: a 100, t 140 and w 256 give 112640, which is 110 * 1024.
    void root_motion() {
        const int64_t a = a_field;
        write_u32(rdram, skel::root_motion, static_cast<uint32_t>(low32(a * 1024 + (t_field - a) * w)));
    }
    // A descriptor holds the field width in its low four bits, a scale flag in 0x10 and the base
    // angle above. A field step is 32, so 2,048 steps fill 16 bits and wrap. From a 2040 to b 8
    // the step is 16, not -2032; at w 512 that gives 2048, which wraps to the base.
    void channel() {
        const uint16_t d = read_u16(rdram, desc);
        desc += 2;
        uint32_t a, b;
        next_fields(d & 15, a, b);
        const int32_t step = static_cast<int32_t>((b - a) << 21) >> 21;  // the short way round 2,048 steps
        write_u16(rdram, angles, static_cast<uint16_t>((d & 0xFFF0) + (static_cast<int32_t>(a) + (step * w >> 10)) * 32));
        angles += 2;
        uint16_t scale = 0;
        if (d & 0x10) {
            const uint16_t sd = read_u16(rdram, desc);
            desc += 2;
            next_fields(sd & 15, a, b);
            const int32_t delta = low32((static_cast<int64_t>(b) - a) * w);
            // Also 32 per field step: a 10, b 20 and w 512 give (1280 + 640) >> 2 = 480.
            scale = static_cast<uint16_t>((sd & 0xFFF0) + ((static_cast<int32_t>(a) * 128 + (delta >> 3)) >> 2));
        }
        // Written even without a scale, as 0, so scales stay in line with angles; adjust_pair
        // reads that 0 as 0x4000.
        write_u16(rdram, scales, scale);
        scales += 2;
        left -= 1;
    }
    // Applies one offset and value pair. Low offsets add to an angle with 16-bit wrap; the rest
    // multiply a scale in which 0x4000 is one, so 0x4000 times 0x2000 gives 0x2000.
    void adjust_pair() {
        const uint16_t off = read_u16(rdram, pair);
        const int16_t value = read_s16(rdram, pair + 2);
        if (off < pose_adjust_scale) {
            write_u16(rdram, angle_start + off, static_cast<uint16_t>(read_u16(rdram, angle_start + off) + value));
        } else {
            const vaddr at = read_u32(rdram, skel::scales_current) + (off & 0x7FF);
            const int32_t s = read_s16(rdram, at) == 0 ? 0x4000 : read_s16(rdram, at);
            write_u16(rdram, at, static_cast<uint16_t>(static_cast<uint32_t>(low32(int64_t{s} * value)) >> 14));
        }
        pair += 4;
    }

    // From a stage to the return at the list's end.
    void run(Stage from) {
        // Falling through makes an entry at one stage run the stages after it. The two side
        // branches cannot fall through, so they call run again at the stage where they rejoin.
        switch (from) {
        case Stage::decode:
            begin();
            if (flags() & ab::stepped) stepped();
            [[fallthrough]];
        case Stage::fields:
            fields();
            [[fallthrough]];
        case Stage::offsets_done:
            if (offsets_done()) root_motion();
            [[fallthrough]];
        case Stage::root_done:
            left = 3u * groups();
            [[fallthrough]];
        case Stage::channel_loop:
            while (left != 0) channel();
            [[fallthrough]];
        case Stage::adjust:
            pair = pose_arg(skel::pose_adjust_list_arg);
            [[fallthrough]];
        case Stage::adjust_loop:
            // The list is trusted to end; one running off RAM's end stops.
            while (in_ram(pair, 4) && read_u16(rdram, pair) != pose_adjust_end) adjust_pair();
            break;
        case Stage::stepped:
            stepped();
            run(Stage::fields);
            break;
        case Stage::root_motion:
            root_motion();
            run(Stage::root_done);
            break;
        }
    }
};

// Integer results reach the registers only at store, while f22 to f24 are written to ctx during
// the run.
void enter(uint8_t* rdram, recomp_context* ctx, Stage from) {
    Decoder d = Decoder::load(rdram, ctx);
    d.run(from);
    d.store();
}

} // namespace

// A later entry relies on registers that earlier stages would have set: the channel loop, for
// instance, takes its remaining count from r17 and its bit position from r21.
RECOMP_FUNC void anim_channels_decode(uint8_t* rdram, recomp_context* ctx) { enter(rdram, ctx, Stage::decode); }
RECOMP_FUNC void anim_channels_decode_stepped(uint8_t* rdram, recomp_context* ctx) { enter(rdram, ctx, Stage::stepped); }
RECOMP_FUNC void anim_channels_decode_fields(uint8_t* rdram, recomp_context* ctx) { enter(rdram, ctx, Stage::fields); }
RECOMP_FUNC void anim_channels_decode_offsets_done(uint8_t* rdram, recomp_context* ctx) {
    enter(rdram, ctx, Stage::offsets_done);
}
RECOMP_FUNC void anim_channels_decode_root_motion(uint8_t* rdram, recomp_context* ctx) {
    enter(rdram, ctx, Stage::root_motion);
}
RECOMP_FUNC void anim_channels_decode_root_done(uint8_t* rdram, recomp_context* ctx) { enter(rdram, ctx, Stage::root_done); }
RECOMP_FUNC void anim_channels_decode_channel_loop(uint8_t* rdram, recomp_context* ctx) {
    enter(rdram, ctx, Stage::channel_loop);
}
RECOMP_FUNC void anim_adjust_list_apply(uint8_t* rdram, recomp_context* ctx) { enter(rdram, ctx, Stage::adjust); }
RECOMP_FUNC void anim_adjust_list_loop(uint8_t* rdram, recomp_context* ctx) { enter(rdram, ctx, Stage::adjust_loop); }

namespace {
const GameFunction functions[] = {
    GAME_FUNC(anim_channels_decode_stepped, 0x150A8A00, 0),
    GAME_FUNC(anim_channels_decode, 0x150A8A18, 0),
    GAME_FUNC(anim_channels_decode_fields, 0x150A8B00, 0),
    GAME_FUNC(anim_channels_decode_offsets_done, 0x150A8BEC, 0),
    GAME_FUNC(anim_channels_decode_root_motion, 0x150A8DC4, 0),
    GAME_FUNC(anim_channels_decode_root_done, 0x150A8DE4, 0),
    GAME_FUNC(anim_channels_decode_channel_loop, 0x150A8DFC, 0),
    GAME_FUNC(anim_adjust_list_apply, 0x150A8EBC, 0),
    GAME_FUNC(anim_adjust_list_loop, 0x150A8EC0, 0),
};
} // namespace

extern const FunctionTable anim_key_functions = functions;

} // namespace game
