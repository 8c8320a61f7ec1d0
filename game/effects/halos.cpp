// Halos: creation and the destroy and free chain that keep the live count,
// the messages and broadcasts, the depth sampling between frames, and the
// animation handlers of the kinds.
#include "game/effects/halos.h"

#include <cmath>

#include "game/behaviours/common/angles.h"
#include "game/behaviours/common/random.h"
#include "game/characters/character_frame.h"
#include "game/debris_effects/console_blocks.h"
#include "game/effects/sprite_effects.h"
#include "game/frame.h"
#include "game/gfx/leaf_maths.h"
#include "game/gfx/matrix.h"
#include "game/gfx/viewports.h"
#include "game/hud/trig.h"
#include "game/kernel/standard_library.h"
#include "game/modes/object_lists.h"
#include "game/screen_globals.h"
#include "game/kit.h"
#include "game/framework/lens_flares.h"
#include "game/modes/object_messages.h"

namespace game {

namespace {

namespace se = sprite_effect;
namespace ht = halo_tail;
namespace hf = halo_flags;
namespace hd = halo_data;

vaddr tail_of(vaddr sprite) { return sprite + se::tail; }

// The sum is formed in 64 bits and cut to 32, so the count wraps instead of running into signed
// overflow.
void add_to_count(uint8_t* rdram, int32_t n) {
    write_u32(rdram, hd::halo_count, U32(low32(int64_t{read_s32(rdram, hd::halo_count)} + n)));
}

// Destroy and free alike: the overlay goes, the count drops, then the
// kind's own routine of `table` runs.
void end_halo(uint8_t* rdram, recomp_context* ctx, vaddr table) {
    const vaddr sprite = U32(ctx->r4), tail = tail_of(sprite);
    // An overlay of 0 means there is none. The kind's routine comes last because it may give up
    // the sprite, whose tail is still needed for the overlay and the kind.
    if (const vaddr overlay = load(rdram, tail, ht::overlay)) fn::flare_destroy(rdram, ctx, ptr(overlay));
    add_to_count(rdram, -1);
    call_address(rdram, ctx, read_u32(rdram, table + 4 * uint32_t{load(rdram, tail, ht::kind)}), sprite);
}

// The kind blocks (offsets from the tail's block).
namespace flicker {
// top, bottom and flare are sizes: usual targets lie between bottom and top, rare ones between top
// and flare. approach is the share of the remaining gap closed per call.
inline constexpr uint32_t top = 0x00, bottom = 0x04, flare = 0x08, target = 0x0C, time_left = 0x10, longest = 0x14,
                          approach = 0x18;
}
namespace pulse {
inline constexpr uint32_t base = 0x00, amplitude = 0x04, phase = 0x08, rate = 0x0C;
}
namespace flash {
// All but peak, base, swing and ramp are times on the clock. ramp is multiplied by elapsed time,
// so it has to be 1 / duration for the slope to cover the whole swing.
inline constexpr uint32_t peak = 0x00, base = 0x04, swing = 0x08, clock = 0x0C, rise_start = 0x10, rise_end = 0x14,
                          fall_start = 0x18, period = 0x1C, ramp = 0x20;
}
namespace arm {
// angles holds the address of floats kept elsewhere, while pivot is the first of three words
// stored in the block itself.
inline constexpr uint32_t length = 0x00, facing = 0x04, angles = 0x08, pivot = 0x0C;
}

float frame_time(uint8_t* rdram) { return read_f32(rdram, character_frame::frame_time); }

} // namespace

// Takes ten argument words: the tail's source and its size, the template, values handed on to the
// sprite creation, and the gate in word 7. Returns the sprite in r2, or 0 with the count
// untouched.
RECOMP_FUNC void halo_create(uint8_t* rdram, recomp_context* ctx) {
    uint32_t a[10];
    // All arguments are copied out first, since the calls below go through the same ctx and may
    // overwrite the argument registers.
    for (unsigned i = 0; i < 10; i++) a[i] = arg_word(rdram, ctx, i);
    const vaddr source = a[0], templ = a[2];
    const uint32_t size = a[1];
    // The caller's template is itself changed, here and in the flag word at 0x40, so it must be
    // writable.
    write_u8(rdram, templ + 1, ht::behaviour_kind);
    write_u32(rdram, templ + 0x40, read_u32(rdram, templ + 0x40) | hf::at_creation);
    const vaddr sprite = U32(fn::sprite_effect_create_std(rdram, ctx, ptr(templ), a[3], a[4], a[5], 1u, a[6], size, a[8],
                                                          a[9]));
    ctx->r2 = reg_of(sprite);
    if (sprite == 0) return;
    const vaddr tail = tail_of(sprite);
    // The copy has to come before the two stores that follow, because the source block may cover
    // the overlay and gate fields. A stale overlay address left there would later reach
    // flare_destroy.
    fn::memcpy(rdram, ctx, into(tail), ptr(source), size);
    store(rdram, tail, ht::overlay, 0u);
    store(rdram, tail, ht::gate, static_cast<int8_t>(a[7]));
    add_to_count(rdram, 1);
    // Set again because the calls since the creation share ctx and may have changed r2.
    ctx->r2 = reg_of(sprite);
}

// Destroy and free differ only in the table that supplies the kind's last step.
RECOMP_FUNC void halo_destroy(uint8_t* rdram, recomp_context* ctx) { end_halo(rdram, ctx, hd::halo_kind_destroy); }
RECOMP_FUNC void halo_free(uint8_t* rdram, recomp_context* ctx) { end_halo(rdram, ctx, hd::halo_kind_free); }

// Has the shape end_halo calls, with the sprite as the single argument, so it can serve as a
// kind's routine. The next wrapper does the same for freeing.
RECOMP_FUNC void sprite_destroy_retire_wrap(uint8_t* rdram, recomp_context* ctx) {
    fn::sprite_effect_destroy_retire(rdram, ctx, into(U32(ctx->r4)));
}

RECOMP_FUNC void sprite_destroy_free_wrap(uint8_t* rdram, recomp_context* ctx) {
    fn::sprite_effect_destroy_free(rdram, ctx, into(U32(ctx->r4)));
}

// The kind's own handler, if the table has one, sees each message first. After that 0x22 destroys
// the halo, 0x24 removes its gate so that place no longer asks one, and 0x25 sets gate 2, leaving
// the choice to entry 2 of halo_gates.
RECOMP_FUNC void halo_message(uint8_t* rdram, recomp_context* ctx) {
    const vaddr sprite = U32(ctx->r4), data = U32(ctx->r5), tail = tail_of(sprite);
    const uint32_t message = U32(ctx->r6) & 0xFF;
    const uint8_t kind = load(rdram, tail, ht::kind);
    if (const vaddr routine = read_u32(rdram, hd::halo_kind_messages + 4 * uint32_t{kind})) {
        call_address(rdram, ctx, routine, sprite, data, message);
    }
    // Only these three carry a kind byte: others may come with no data at
    // all (the script's 0x53 and 0x54), so the byte is read after the test.
    if (message != 0x22 && message != 0x24 && message != 0x25) return;
    // The data byte names one kind, so a broadcast reaches many halos but changes only those of
    // that kind.
    if (read_u8(rdram, data) != kind) return;
    switch (message) {
    case 0x22: fn::object_destroy(rdram, ctx, into(sprite)); break;
    case 0x24: store(rdram, tail, ht::gate, int8_t{-1}); break;
    default: store(rdram, tail, ht::gate, int8_t{2}); break;
    }
}

RECOMP_FUNC void broadcast_halo_classes(uint8_t* rdram, recomp_context* ctx) {
    fn::object_broadcast_classes(rdram, ctx, ptr(hd::halo_classes), 4u, ptr(U32(ctx->r4)), U32(ctx->r5));
}

// Same arguments as broadcast_halo_classes, the data address in r4 and the message in r5, but for
// the three classes of another list.
RECOMP_FUNC void broadcast_message3(uint8_t* rdram, recomp_context* ctx) {
    fn::object_broadcast_classes(rdram, ctx, ptr(hd::halo_classes_b), 3u, ptr(U32(ctx->r4)), U32(ctx->r5));
}

// Sends a single byte to two classes. Receivers get an address, so the byte and the class list are
// placed in a stack frame; that address is good only until the broadcast returns, and a receiver
// must not keep it.
RECOMP_FUNC void halo_broadcast_byte(uint8_t* rdram, recomp_context* ctx) {
    const uint32_t value = U32(ctx->r4), message = U32(ctx->r5);
    StackFrame frame(rdram, ctx, 16);
    const vaddr classes = frame.at(0), data = frame.at(8);
    write_u32(rdram, classes, read_u32(rdram, hd::halo_classes_c));
    write_u32(rdram, classes + 4, read_u32(rdram, hd::halo_classes_c + 4));
    write_u8(rdram, data, static_cast<uint8_t>(value));
    fn::object_broadcast_classes(rdram, ctx, ptr(classes), 2u, ptr(data), message);
}

// As a gate routine its 0 makes place return before anything is drawn.
RECOMP_FUNC void halo_gate_hide(uint8_t*, recomp_context* ctx) { ctx->r2 = 0; }

// Reads the depth image at the pixels place stored and leaves one raw sample per view for the next
// call of place to decode. It covers the four halo classes in both object groups.
RECOMP_FUNC void halo_depth_sample(uint8_t* rdram, recomp_context*) {
    const int32_t width = read_s32(rdram, screen_width), height = read_s32(rdram, screen_height);
    const int32_t last_view = read_s32(rdram, last_view_index);
    const vaddr image = read_u32(rdram, hd::depth_buffer);
    for (uint32_t group = 0; group < 2; group++) {
        for (uint32_t c = 0; c < 4; c++) {
            const uint32_t cls = read_u32(rdram, hd::halo_classes + 4 * c);
            if (!object_list_valid(group, cls, "halo depth sample")) continue;
            for (vaddr o = read_u32(rdram, object_list_head(group, cls)); o != 0; o = load(rdram, o, listed_object::next)) {
                const uint32_t flags = load(rdram, o, se::flags);
                if (!(flags & hf::sampled)) continue;
                const vaddr tail = tail_of(o);
                // All four views are cleared, so views beyond the last active one, and halos that
                // are not depth-tested, do not keep an old sample.
                for (uint32_t v = 0; v < 4; v++) store(rdram, tail, ht::depth_sample[v], 0);
                if (!(flags & hf::depth_tested)) continue;
                // last_view is an index and is included; the second limit protects the four-entry
                // arrays should it be larger than 3.
                for (int32_t v = 0; v <= last_view && v < 4; v++) {
                    const int32_t x = load(rdram, tail, ht::screen_x[U32(v)]), y = load(rdram, tail, ht::screen_y[U32(v)]);
                    const bool inside = x >= 0 && x < width && y >= 0 && y < height;
                    // Pixels are 16 bits wide and stored row by row: with a width of 320, x = 10
                    // and y = 2 is pixel 650, at byte 1300. A position outside the image,
                    // including the -1 that place leaves, gets 0x7FFF without touching the image.
                    store(rdram, tail, ht::depth_sample[U32(v)],
                          inside ? read_u16(rdram, image + 2 * U32(y * width + x)) : uint16_t{0x7FFF});
                }
            }
        }
    }
}

// The three position words go to the very start of the overlay's record. The sprite is returned in
// r2 whether or not there is an overlay.
RECOMP_FUNC void halo_overlay_follow(uint8_t* rdram, recomp_context* ctx) {
    const vaddr sprite = U32(ctx->r4);
    if (const vaddr overlay = load(rdram, tail_of(sprite), ht::overlay)) copy_words(rdram, overlay, sprite + se::position, 3);
    ctx->r2 = reg_of(sprite);
}

// When its timer runs below zero the halo picks a new random wait and a new target size, and on
// every call the size drifts towards the target.
RECOMP_FUNC void halo_flicker(uint8_t* rdram, recomp_context* ctx) {
    const vaddr sprite = U32(ctx->r4), tail = tail_of(sprite), b = tail + ht::block;
    float left = read_f32(rdram, b + flicker::time_left) - frame_time(rdram);
    write_f32(rdram, b + flicker::time_left, left);
    if (left < 0.0f) {
        left = draw_unit(rdram, ctx) * read_f32(rdram, b + flicker::longest);
        write_f32(rdram, b + flicker::time_left, left);
        // Three draws in four use the range from bottom to top, the fourth the range from top to
        // flare. With 10, 20 and 40 and a unit draw of 0.5, the targets are 15 and 30. The order
        // wait, choice, target fixes which random number serves which purpose.
        const uint32_t r = U32(fn::rand_u32(rdram, ctx));
        const float top = read_f32(rdram, b + flicker::top);
        const float target = (r & 3) != 0 ? read_f32(rdram, b + flicker::bottom) +
                                                draw_unit(rdram, ctx) * (top - read_f32(rdram, b + flicker::bottom))
                                          : top + draw_unit(rdram, ctx) * (read_f32(rdram, b + flicker::flare) - top);
        write_f32(rdram, b + flicker::target, target);
    }
    const float size = load(rdram, tail, ht::size);
    // The step is a share per call and is not scaled by frame time: from 10 towards 20 with
    // approach 0.25 the size goes to 12.5, then to 14.375.
    store(rdram, tail, ht::size,
          size + (read_f32(rdram, b + flicker::target) - size) * read_f32(rdram, b + flicker::approach));
    ctx->r2 = 1;
}

// The size is base plus amplitude times the sine of the phase as it stood before this call. The
// phase then advances by rate times frame time and is wrapped, so it does not grow without end.
RECOMP_FUNC void halo_pulse(uint8_t* rdram, recomp_context* ctx) {
    const vaddr tail = tail_of(U32(ctx->r4)), b = tail + ht::block;
    const float phase = read_f32(rdram, b + pulse::phase);
    store(rdram, tail, ht::size,
          read_f32(rdram, b + pulse::base) + read_f32(rdram, b + pulse::amplitude) * fn::sinf(rdram, ctx, phase));
    write_f32(rdram, b + pulse::phase,
              fn::wrap_angle_360(rdram, ctx, phase + read_f32(rdram, b + pulse::rate) * frame_time(rdram)));
    ctx->r2 = 1;
}

// The clock runs through base, rise, peak and fall, and the size is taken before the clock
// advances. With base 10, swing 20, rise_start 1 and ramp 0.5, a clock of 2 gives 10 + 20 x 0.5 =
// 20. The fall has no lower stop, so the period has to end at fall_start + 1 / ramp for the size
// to finish at base.
RECOMP_FUNC void halo_flash(uint8_t* rdram, recomp_context* ctx) {
    const vaddr tail = tail_of(U32(ctx->r4)), b = tail + ht::block;
    auto f = [&](uint32_t at) { return read_f32(rdram, b + at); };
    const float c = f(flash::clock), base = f(flash::base), swing = f(flash::swing);
    float size;
    if (c < f(flash::rise_start)) size = base;
    else if (c < f(flash::rise_end)) size = base + swing * ((c - f(flash::rise_start)) * f(flash::ramp));
    else if (c < f(flash::fall_start)) size = f(flash::peak);
    else size = base + swing * (1.0f - (c - f(flash::fall_start)) * f(flash::ramp));
    store(rdram, tail, ht::size, size);
    float next = c + frame_time(rdram);
    // A period of 0 or less has no cycle: the clock runs on instead of
    // subtracting for ever; so does a period too small to move the clock.
    const float period = f(flash::period);
    if (period > 0.0f) {
        // Subtracting keeps the overshoot, so a long frame does not shift the rhythm: with period
        // 4, 9 becomes 5 and then 1. A clock exactly equal to the period stays as it is.
        while (next > period) {
            const float less = next - period;
            if (!(less < next)) break;
            next = less;
        }
    }
    write_f32(rdram, b + flash::clock, next);
    ctx->r2 = 1;
}

// Puts the sprite at the tip of an arm that starts at the pivot and runs along the rotated y axis,
// and aims it along that arm. Length and facing arrive as float bits in r6 and r7, the x and z
// angles as arguments 4 and 5.
RECOMP_FUNC void halo_place_on_arm(uint8_t* rdram, recomp_context* ctx) {
    const vaddr sprite = U32(ctx->r4), pivot = U32(ctx->r5);
    const float length = bits_float(ctx->r6), facing = bits_float(ctx->r7);
    const float angle_x = arg_float(rdram, ctx, 4), angle_z = arg_float(rdram, ctx, 5);
    StackFrame frame(rdram, ctx, 64);
    const vaddr m = frame.at(0);
    fn::mtx_from_angles(rdram, ctx, into(m), angle_x, 0.0f, angle_z);
    // Byte 48 is the translation row of the 4 x 4 float matrix. Setting it after the rotation is
    // built makes the transformed point come out relative to the pivot.
    copy_words(rdram, m + 48, pivot, 3);
    const vaddr position = sprite + se::position;
    fn::mtx_xform_point(rdram, ctx, ptr(m), 0.0f, length, 0.0f, into(position), into(position + 4), into(position + 8));
    for (uint32_t i = 0; i < 12; i += 4) {
        const float p = read_f32(rdram, position + i);
        // The look point lies length x facing x 500 beyond the tip, so facing = 1 / length gives
        // the 500 units that place uses: 20 x 0.05 x 500 = 500. A negative facing aims back
        // towards the pivot.
        write_f32(rdram, sprite + se::angles + i, p + (p - read_f32(rdram, pivot + i)) * facing * 500.0f);
    }
}

RECOMP_FUNC void halo_arm_update(uint8_t* rdram, recomp_context* ctx) {
    const vaddr sprite = U32(ctx->r4), b = tail_of(sprite) + ht::block;
    // The angles are read afresh through this address on each update, which is how the halo
    // follows a moving arm. The address must therefore stay valid for as long as the halo lives.
    const vaddr angles = read_u32(rdram, b + arm::angles);
    fn::halo_place_on_arm(rdram, ctx, into(sprite), ptr(b + arm::pivot), read_f32(rdram, b + arm::length),
                          read_f32(rdram, b + arm::facing), read_f32(rdram, angles), read_f32(rdram, angles + 8));
    ctx->r2 = 1;
}

namespace {
const GameFunction functions[] = {
    GAME_FUNC(broadcast_halo_classes, 0x151403A8, 0),
    GAME_FUNC(broadcast_message3, 0x151403DC, 0),
    GAME_FUNC(halo_create, 0x151407D0, 0),
    GAME_FUNC(sprite_destroy_retire_wrap, 0x151411A4, 0),
    GAME_FUNC(sprite_destroy_free_wrap, 0x151411C4, 0),
    GAME_FUNC(halo_destroy, 0x151411E4, 0),
    GAME_FUNC(halo_free, 0x15141250, 0),
    GAME_FUNC(halo_depth_sample, 0x151412BC, 0),
    GAME_FUNC(halo_overlay_follow, 0x1514143C, 0),
    GAME_FUNC(halo_flicker, 0x15141478, 0),
    GAME_FUNC(halo_pulse, 0x15141564, 0),
    GAME_FUNC(halo_flash, 0x151415D4, 0),
    GAME_FUNC(halo_message, 0x151416E8, 0),
    GAME_FUNC(halo_broadcast_byte, 0x151417C4, 0),
    GAME_FUNC(halo_gate_hide, 0x15141818, 0),
    GAME_FUNC(halo_place_on_arm, 0x1514182C, 0),
    GAME_FUNC(halo_arm_update, 0x15141928, 0),
};
} // namespace

extern const FunctionTable halo_functions = functions;

} // namespace game
