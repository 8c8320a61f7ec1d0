// A character's short glow: a carrier handler object (kind 51, 70 ticks)
// that keeps two streak sprites and two halo sprites on points of joint 1,
// hides them while the character has no model and shrinks them in its last
// 10 ticks, with a rumble and a following light. The sprites outlive the
// carrier: their own handlers end them, each tail keeping the carrier's
// address (which a later object may take once the carrier has gone).
#include "game/behaviours/block4/glow_streaks.h"

#include "sprite_look.h"
#include "game/behaviours/common/handler_objects.h"
#include "game/behaviours/common/random.h"
#include "game/characters/character_record.h"
#include "game/debris_effects/rumble.h"
#include "game/frame.h"
#include "game/tables.h"
#include "game/behaviours/common/joints.h"
#include "game/effects/halos.h"
#include "game/effects/sprite_effects.h"
#include "game/lights/light_controllers.h"

namespace game {

namespace {

namespace gc = glow_carrier;
namespace gd = glow_data;
namespace so = simple_object;
namespace se = sprite_effect;
namespace cr = character_record;
using block4_sprites::fill_sprite_template;

// Game memory address passed as the second pointer argument to sprite_effect_create for both
// streaks. The halos go through halo_create, which isn't given it.
constexpr vaddr default_corner_colours = 0x800A4AA0;

// Copies word by word upwards, so bytes has to be a multiple of 4: a count of 10 would copy 12.
// The ranges must not overlap with `to` above `from`, or words already written would be read again
// as source.
void copy_words(uint8_t* rdram, vaddr to, vaddr from, uint32_t bytes) {
    for (uint32_t i = 0; i < bytes; i += 4) write_u32(rdram, to + i, read_u32(rdram, from + i));
}

// Builds a streak's private data in scratch memory at T; the caller copies it into the sprite once
// that exists. The whole tail is cleared first, so offsets not written below hold 0 rather than
// whatever the frame held before.
void streak_tail(uint8_t* rdram, vaddr t, vaddr c, vaddr carrier, uint32_t n) {
    for (uint32_t i = 0; i < gc::streak_tail_size; i += 4) write_u32(rdram, t + i, 0);
    write_u32(rdram, t, c);
    // The id goes in beside the character's address because an address alone can't show that the
    // record has since been given to another character. The carrier makes the same pairing in its
    // payload.
    write_u8(rdram, t + 4, load(rdram, c, cr::id));
    write_u8(rdram, t + 5, static_cast<uint8_t>(n));
    // The source addresses aren't in rising order (0x800A1D70 comes before 0x800A1D68, and
    // 0x800A1D78 before 0x800A1D74), so a block copy would shuffle the values. They land in list
    // order at +0x08 to +0x20.
    const vaddr from[7] = {0x800A1D60, 0x800A1D6C, 0x800A1D64, 0x800A1D70, 0x800A1D68, 0x800A1D78, 0x800A1D74};
    for (uint32_t i = 0; i < 7; i++) write_u32(rdram, t + 0x08 + 4 * i, read_u32(rdram, from[i]));
    write_f32(rdram, t + 0x2C, 160.0f);
    write_f32(rdram, t + 0x30, 95.0f);
    write_u32(rdram, t + 0x34, read_u32(rdram, gd::streak_float));
    // Fills +0x40 to +0x4C with 1. The last two, +0x48 and +0x4C, are the pair that
    // glow_carrier_update rewrites on its ticks, so 1 is just their starting value.
    for (uint32_t i = 0; i < 4; i++) write_f32(rdram, t + 0x40 + 4 * i, 1.0f);
    write_u32(rdram, t + 0x50, carrier);
    // Midpoint of two of the character's floats, taken once at creation: 10 and 30 give 20. Later
    // changes to the character don't reach this copy.
    write_f32(rdram, t + 0x54, (read_f32(rdram, c + 0x14C) + read_f32(rdram, c + 0x150)) * 0.5f);
}

// Despite the name, this also fills in the starting values. The loop over three floats writes each
// one twice, side by side, so the pairs sit at +0x00, +0x08 and +0x10; the next two floats of the
// same table go to +0x1C and +0x20.
void clear_halo_tail(uint8_t* rdram, vaddr t) {
    for (uint32_t i = 0; i < gc::halo_tail_size; i += 4) write_u32(rdram, t + i, 0);
    for (uint32_t i = 0; i < 3; i++) {
        const uint32_t v = read_u32(rdram, gd::halo_floats + 4 * i);
        write_u32(rdram, t + 8 * i, v);
        write_u32(rdram, t + 8 * i + 4, v);
    }
    write_f32(rdram, t + 0x18, 1.0f);
    write_u32(rdram, t + 0x1C, read_u32(rdram, gd::halo_floats + 12));
    write_u32(rdram, t + 0x20, read_u32(rdram, gd::halo_floats + 16));
    // Eight words from +0x24 up to +0x43, all bits set; the clear above would leave them 0.
    for (uint32_t i = 0; i < 8; i++) write_u32(rdram, t + 0x24 + 4 * i, 0xFFFFFFFF);
    write_f32(rdram, t + 0x48, 1.0f);
    write_u8(rdram, t + 0x58, 15);
    write_u8(rdram, t + 0x59, 0xFF);
}

// Shows or hides one sprite and, when it is shown, moves it. The two kinds keep visibility in
// different places: a streak in bit 0 of a byte in its own tail, a halo in its general flags word.
void show(uint8_t* rdram, vaddr sprite, bool streak, bool valid, vaddr pos, vaddr end) {
    if (streak) {
        const vaddr bits = sprite + se::tail + gc::streak_bits;
        write_u8(rdram, bits, static_cast<uint8_t>(valid ? read_u8(rdram, bits) | 1 : read_u8(rdram, bits) & ~1));
    } else {
        const uint32_t f = load(rdram, sprite, se::flags);
        // Showing a halo sets bit 1 and clears bit 2, while hiding clears bit 1 alone and leaves
        // bit 2 as it was. Flags of 5 become 3 when shown, and 3 becomes 1 when hidden.
        store(rdram, sprite, se::flags, valid ? (f | 2u) & ~4u : f & ~2u);
    }
    // A hidden sprite keeps its last place. This return also lets the caller pass pos and end
    // addresses that were never filled in, which happens when the character has no joints.
    if (!valid) return;
    copy_words(rdram, sprite + se::position, pos, 12);
    // The angles field carries the second end point here, not a rotation.
    copy_words(rdram, sprite + se::angles, end, 12);
}

} // namespace

// Takes the character in r4, the tag in r5 and the group in r6. If the carrier can't be made the
// sprites are skipped, since nothing would place them, but the rumble and the light still start.
RECOMP_FUNC void char_sprite_rumble_light(uint8_t* rdram, recomp_context* ctx) {
    const vaddr c = U32(ctx->r4);
    const uint32_t tag = U32(ctx->r5) & 0xFF, group = U32(ctx->r6);
    const vaddr carrier = U32(fn::spawn_simple_object(rdram, ctx, 70u, U32(-1), U32(gc::update_index), U32(-1),
                                                      uint32_t{so::counts_down}, uint32_t{gc::kind}, gc::payload_size,
                                                      tag, group));
    if (carrier != 0) {
        const vaddr p = carrier + so::payload;
        // Cleared before anything is stored, so the four sprite slots read as 0 until their
        // sprites are made.
        for (uint32_t i = 0; i < gc::payload_size; i += 4) write_u32(rdram, p + i, 0);
        store(rdram, p, gc::character, c);
        store(rdram, p, gc::id, load(rdram, c, cr::id));
        // One scratch block in three parts: the sprite template, the tail and the 24-byte halo
        // block. Streak tails are built in the room sized for the halo tail, so a larger streak
        // tail needs this size raised.
        StackFrame frame(rdram, ctx, sprite_template::size + gc::halo_tail_size + 24);
        const vaddr templ = frame.at(0), tail = templ + sprite_template::size, block = tail + gc::halo_tail_size;
        const Vec3 one{1.0f, 1.0f, 1.0f};
        for (uint32_t i = 0; i < 2; i++) {
            fill_sprite_template(rdram, templ, {95, 8, 34, 3, 0xFFFFFFFF, 0.0f, 0.0f, {}, one, 0x40EC0000, 0, 7, 0, 0, 0},
                                 block4_sprites::zero_angles);
            // Gives 1 or 3 from the low bit of a draw. The draw comes before the creation call, so
            // the random sequence moves on even when that call fails.
            const uint32_t flip = 1 + ((draw_u32(rdram, ctx) & 1) != 0 ? 2 : 0);
            const vaddr s = U32(fn::sprite_effect_create(rdram, ctx, ptr(templ), ptr(default_corner_colours), 0u,
                                                         uint32_t{gc::streak_update}, 0u, uint32_t{gc::streak_vertex},
                                                         flip, 0u, 0u, gc::streak_tail_size, tag, group));
            // Stored before the test, so a failed creation leaves 0 in its slot.
            // glow_carrier_update skips zero slots, and one failure doesn't stop the other sprite.
            write_u32(rdram, p + gc::streaks + 4 * i, s);
            if (s == 0) continue;
            streak_tail(rdram, tail, c, carrier, i);
            copy_words(rdram, s + se::tail, tail, gc::streak_tail_size);
        }
        for (uint32_t i = 0; i < 2; i++) {
            fill_sprite_template(rdram, templ,
                                 {96, 3, 34, 3, 0xFFFFFFFF, 100.0f, 100.0f, {}, one, 0x00CD2002, 255, 7, 255, 0, 0},
                                 block4_sprites::zero_angles);
            clear_halo_tail(rdram, tail);
            const vaddr h = U32(fn::halo_create(rdram, ctx, ptr(tail), gc::halo_tail_size, into(templ), 0u,
                                                uint32_t{gc::halo_update}, 0u, 0u, U32(-1), tag, group));
            write_u32(rdram, p + gc::halos + 4 * i, h);
            if (h == 0) continue;
            // The block ties the halo to its carrier, its index and its character. It is copied
            // into the sprite after creation, at halo_block within the tail, whereas the rest of
            // the tail is handed to halo_create.
            for (uint32_t k = 0; k < 24; k += 4) write_u32(rdram, block + k, 0);
            write_f32(rdram, block + 4, 1.0f);
            write_u32(rdram, block + 8, carrier);
            write_u8(rdram, block + 12, static_cast<uint8_t>(i));
            write_u32(rdram, block + 16, c);
            write_u8(rdram, block + 20, load(rdram, c, cr::id));
            copy_words(rdram, h + se::tail + gc::halo_block, block, 24);
        }
    }
    namespace rd = rumble_descriptor;
    StackFrame frame(rdram, ctx, rd::size);
    const vaddr d = frame.at(0);
    write_u32(rdram, d, 0);
    write_u32(rdram, d + 4, 0);
    store(rdram, d, rd::flags, uint8_t{1});
    // The same 70 is given to the carrier's timer and to the light call below; change them
    // together to keep the parts in step.
    store(rdram, d, rd::duration, int16_t{70});
    store(rdram, d, rd::strength, uint8_t{8});
    store(rdram, d, rd::mask, uint8_t{1});
    store(rdram, d, rd::handler, int8_t{-1});
    fn::rumble_start(rdram, ctx, ptr(d), 0u, tag, group);
    fn::light_at_character(rdram, ctx, ptr(c), 1u, ptr(gd::light_offset), 3u, 70u, 40u, 255u, 255u, 255u, 255u, 0u, U32(-1), 0u,
                           0u, tag, group);
}

RECOMP_FUNC void glow_carrier_update(uint8_t* rdram, recomp_context* ctx) {
    const vaddr o = U32(ctx->r4), p = o + so::payload;
    const vaddr c = load(rdram, p, gc::character);
    // The character counts as gone when its first word is 0 or its id differs from the saved one:
    // saved 5, now 6, means the record was reused. The return comes before any sprite is touched,
    // so this function leaves them as they stand.
    if (read_u32(rdram, c) == 0 || load(rdram, c, cr::id) != load(rdram, p, gc::id)) {
        store(rdram, o, so::timer, int16_t{-1});
        return;
    }
    vaddr streaks[2], halos[2];
    for (uint32_t i = 0; i < 2; i++) {
        streaks[i] = read_u32(rdram, p + gc::streaks + 4 * i);
        halos[i] = read_u32(rdram, p + gc::halos + 4 * i);
    }
    const vaddr joints = read_u32(rdram, c + 0x1D4);
    // Four input pointers, four output pointers and four 12-byte points: 16 + 16 + 48 bytes.
    StackFrame frame(rdram, ctx, 16 + 16 + 48);
    const vaddr inputs = frame.at(0), outputs = frame.at(16), w = frame.at(32);
    if (joints != 0) {
        for (uint32_t i = 0; i < 4; i++) {
            write_u32(rdram, inputs + 4 * i, gd::joint_points + 12 * i);
            write_u32(rdram, outputs + 4 * i, w + 12 * i);
        }
        fn::joint_points_to_world(rdram, ctx, ptr(inputs), ptr(outputs), ptr(joints + 64 * gc::joint), 4u);
    }
    for (uint32_t i = 0; i < 2; i++) {
        // Points pair up as 0 with 2 and 1 with 3, and streak i and halo i share a pair. Without
        // joints the points hold nothing useful, but show returns before reading them.
        if (streaks[i] != 0) show(rdram, streaks[i], true, joints != 0, w + 12 * i, w + 12 * (i + 2));
        if (halos[i] != 0) show(rdram, halos[i], false, joints != 0, w + 12 * i, w + 12 * (i + 2));
    }
    // The test is strict, so a timer equal to shrink_ticks still gets the full size.
    const bool shrinking = load(rdram, o, so::timer) < gc::shrink_ticks;
    for (uint32_t i = 0; i < 2; i++) {
        if (streaks[i] != 0) {
            // The values switch straight from 6 and 15 to 0; nothing here ramps them.
            write_f32(rdram, streaks[i] + se::tail + 0x48, shrinking ? 0.0f : 6.0f);
            write_f32(rdram, streaks[i] + se::tail + 0x4C, shrinking ? 0.0f : 15.0f);
        }
        if (halos[i] != 0) {
            write_u32(rdram, halos[i] + se::tail + 0x64, shrinking ? 0u : read_u32(rdram, gd::halo_size));
        }
    }
}

namespace {
// Each entry gives a function, its address and its length in bytes: 0x150F9BB0 + 1544 is
// 0x150FA1B8, where the second one starts.
const GameFunction functions[] = {
    GAME_FUNC(char_sprite_rumble_light, 0x150F9BB0, 1544),
    GAME_FUNC(glow_carrier_update, 0x150FA1B8, 688),
};
} // namespace

extern const FunctionTable glow_streak_functions = functions;

} // namespace game
