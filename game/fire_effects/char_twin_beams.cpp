// The twin beams of attachment kind 61: a handler object that owns and
// places two stretched streak sprites and two glow sprites between point
// pairs of one joint. The streaks flicker in width, length and brightness
// on random timers, the glows through four looks; a player holding A makes
// them grow. A sprite that ends on its own first clears its slot in the
// handler, and the handler ends its sprites before it goes, so neither ever
// holds a pointer to an ended object.
#include <array>

#include "../effects/effect_kit.h"
#include "game/behaviours/common/handler_objects.h"
#include "game/behaviours/common/random.h"
#include "game/characters/character_record.h"
#include "game/effects/sprite_effects.h"
#include "game/fire_effects/char_effect_sets.h"
#include "game/frame.h"
#include "game/gfx/matrix.h"
#include "game/tables.h"
#include "game/behaviours/common/joints.h"
#include "game/effects/halos.h"
#include "game/modes/object_lists.h"
#include "game/modes/object_messages.h"

namespace game {

namespace {
namespace tb = twin_beams;
namespace bs = beam_streak;
namespace bg = beam_glow;
namespace bd = twin_beam_data;
namespace so = simple_object;
namespace se = sprite_effect;
namespace cr = character_record;

// The float time drives the streaks' timers in run_out, while the integer tick count drives the
// glows' look timer in beam_glow_update.
constexpr vaddr frame_ticks = 0x800BE9E4, frame_time = 0x800BE9A4;
// The two points are offsets inside a sprite, where char_beams_update writes the beam's ends.
// joint_one is the step from the start of the joint matrices to the second one, as a matrix takes
// 0x40 bytes.
constexpr uint32_t first_point = 0x34, second_point = 0x40, joint_one = 0x40;
constexpr uint32_t player_slots = 4;

// Works in whole words, so a byte count that is not a multiple of 4 is rounded up: 6 would clear 8
// bytes.
void clear_words(uint8_t* rdram, vaddr to, uint32_t bytes) {
    for (uint32_t i = 0; i < bytes; i += 4) write_u32(rdram, to + i, 0);
}
void copy_words(uint8_t* rdram, vaddr to, vaddr from, uint32_t bytes) {
    for (uint32_t i = 0; i < bytes; i += 4) write_u32(rdram, to + i, read_u32(rdram, from + i));
}

// The stored id guards against a record that has been given to another character since the pointer
// was kept. The range test must come first, because the other two tests read through the pointer.
bool owner_holds(uint8_t* rdram, vaddr owner, uint8_t id) {
    return in_ram(owner, cr::size) && read_u32(rdram, owner) != 0 && load(rdram, owner, cr::id) == id;
}

// Neither slot helper checks the index. Callers keep it below 2, since a larger one would address
// words beyond the pair.
vaddr streak_slot(vaddr handler, uint32_t i) { return handler + tb::streaks + 4 * i; }
vaddr glow_slot(vaddr handler, uint32_t i) { return handler + tb::glows + 4 * i; }

// The parts of a sprite template both beams share: look 0x2203, lifetime
// 300 (not counted), white, the span at both points and unit scales.
void write_sprite_template(uint8_t* rdram, vaddr t, uint8_t sprite, uint8_t behaviour, float size, uint32_t flags,
                     uint8_t fade) {
    // The template lies in a stack frame and is used twice, for the streaks and then for the
    // glows. Clearing it first keeps old values out of the fields that are not written below.
    clear_words(rdram, t, sprite_template::size);
    write_u8(rdram, t + 0x00, sprite);
    write_u8(rdram, t + 0x01, behaviour);
    write_u16(rdram, t + 0x02, 0x2203);
    write_u16(rdram, t + 0x04, 300);
    write_u32(rdram, t + 0x10, 0xFFFFFFFF);
    // One size serves both dimensions, so the glows start as 100 by 100. The streaks start at 0
    // and grow as beam_streak_flicker eases them towards their targets.
    write_f32(rdram, t + 0x14, size);
    write_f32(rdram, t + 0x18, size);
    copy_words(rdram, t + 0x1C, bd::span, 12);
    copy_words(rdram, t + 0x28, bd::span, 12);
    for (uint32_t i = 0; i < 3; i++) write_f32(rdram, t + 0x34 + 4 * i, 1.0f);
    write_u32(rdram, t + 0x40, flags);
    write_u8(rdram, t + 0x44, fade);
    write_u8(rdram, t + 0x45, 255);
    write_u8(rdram, t + 0x47, 7);
}

// The streak tail as its sprite holds it (offsets from the sprite).
void streak_tail(uint8_t* rdram, vaddr tail, vaddr ch, vaddr handler) {
    // The fields of bs are offsets from the start of a sprite, but here the tail stands alone in a
    // stack frame. Stepping back by se::tail makes those offsets land in the block. This base is
    // not an object, so just the fields inside the tail may be reached through it.
    const vaddr s = tail - se::tail;
    const auto put = [&](RecordField<float> f, float v) { store(rdram, s, f, v); };
    const auto copy = [&](RecordField<float> f, vaddr from) { store(rdram, s, f, read_f32(rdram, from)); };
    clear_words(rdram, tail, bs::tail_size);
    store(rdram, s, bs::owner, ch);
    // The id is kept beside the pointer so that owner_holds can later tell whether the record
    // still belongs to the same character.
    store(rdram, s, bs::owner_id, load(rdram, ch, cr::id));
    copy(bs::width_min, bd::width_min);
    copy(bs::length_min, bd::length_min);
    copy(bs::width_range, bd::width_range);
    copy(bs::length_range_a, bd::length_range_a);
    copy(bs::width_target, bd::width_start);
    copy(bs::length_target, bd::length_start);
    copy(bs::length_range_b, bd::length_range_b);
    put(bs::fade_min, 160.0f);
    put(bs::fade_range, 95.0f);
    copy(bs::fade_target, bd::fade_start);
    // Current scales and their targets start equal, so the scales stay at 1 until a target
    // changes. char_beams_update changes the targets for player owners alone.
    for (auto f : {bs::width_scale, bs::length_scale, bs::width_scale_target, bs::length_scale_target}) put(f, 1.0f);
    store(rdram, s, bs::handler, handler);
    // The mean of the two scales is taken once, here, and beam_streak_draw_hook multiplies by it.
    // Scales of 1.0 and 1.5 give 1.25.
    put(bs::owner_size, (load(rdram, ch, cr::scale_x) + load(rdram, ch, cr::scale_y)) * 0.5f);
}

// Fills the block that halo_create takes: settings up to +0x60, then the payload that the glow
// routines read back from the finished sprite.
void glow_follow_block(uint8_t* rdram, vaddr b, vaddr ch, vaddr handler) {
    clear_words(rdram, b, bg::follow_size);
    const vaddr firsts[] = {bd::glow_a, bd::glow_a, bd::glow_b, bd::glow_b, bd::glow_c, bd::glow_c};
    // Three table values fill six words, each value going into two neighbouring words. They are
    // copied as raw bits without a float conversion.
    for (uint32_t i = 0; i < 6; i++) write_u32(rdram, b + 4 * i, read_u32(rdram, firsts[i]));
    write_f32(rdram, b + 0x18, 1.0f);
    write_u32(rdram, b + 0x1C, read_u32(rdram, bd::glow_d));
    write_u32(rdram, b + 0x20, read_u32(rdram, bd::glow_e));
    for (uint32_t i = 0; i < 8; i++) write_u32(rdram, b + 0x24 + 4 * i, 0xFFFFFFFF);
    write_f32(rdram, b + 0x48, 1.0f);
    write_u8(rdram, b + 0x58, 15);
    write_u8(rdram, b + 0x59, 0xFF);
    for (uint32_t i = 0; i < 4; i++) write_u8(rdram, b + 0x5C + i, std::array<uint8_t, 4>{95, 8, 0x22, 0x03}[i]);
    // The payload (the sprite's +0x170 on).
    const vaddr p = b + 0x60, s = p - 0x170;
    // As in streak_tail, s is a stand-off base: the payload sits at +0x170 of a real glow, so
    // subtracting that lets the bg fields address the copy in this block.
    store(rdram, s, bg::scale_target, 1.0f);
    store(rdram, s, bg::handler, handler);
    store(rdram, s, bg::owner, ch);
    store(rdram, s, bg::owner_id, load(rdram, ch, cr::id));
}

// Moves the value by a fixed share of the distance left, so it slows as it nears the target. The
// last argument is the address of that share, not the share itself. With a share of 0.25, going
// from 10 to 20 gives 12.5 and then 14.375. The step is per call and is not scaled by frame time.
void ease(uint8_t* rdram, vaddr s, RecordField<float> value, float target, vaddr factor) {
    store(rdram, s, value, load(rdram, s, value) + (target - load(rdram, s, value)) * read_f32(rdram, factor));
}

// A random timer ran out: true once it is set again.
bool run_out(uint8_t* rdram, recomp_context* ctx, vaddr s, RecordField<float> timer, float span) {
    // The timer must fall below zero to fire; exactly 0 waits one more call. A new span replaces
    // the old value, so any overshoot is dropped and not carried over.
    store(rdram, s, timer, load(rdram, s, timer) - read_f32(rdram, frame_time));
    if (!(load(rdram, s, timer) < 0.0f)) return false;
    // This draw comes before those the caller makes for its new target. Changing the order would
    // hand different random numbers to both.
    store(rdram, s, timer, draw_unit(rdram, ctx) * span);
    return true;
}

// A player's A button, held this frame.
bool a_held(uint8_t* rdram, vaddr owner) {
    // The subtraction below is unsigned, so an address under the record array would wrap to a huge
    // value. It is turned away first.
    if (owner < character_data::character_records) return false;
    // Division by the record size gives the character's index, and indices 0 to 3 are the players.
    // A pointer into the middle of a record gives that record's index as well.
    const uint32_t slot = (owner - character_data::character_records) / cr::size;
    if (slot >= player_slots) return false;
    // The controllers are reached through two pointers: a table of four addresses, then one record
    // per player whose first halfword holds the buttons. If either lies outside memory, the button
    // counts as not held.
    const vaddr table = read_u32(rdram, bd::controllers);
    if (!in_ram(table, 4 * player_slots)) return false;
    const vaddr record = read_u32(rdram, table + 4 * slot);
    return in_ram(record, 6) && (read_u16(rdram, record) & bd::a_button) != 0;
}

// A child's slot in its handler is cleared only while it still names the
// child: a slot taken by another object stays.
void unhook(uint8_t* rdram, vaddr child, vaddr handler, vaddr slot) {
    // The handler is tested by itself because the slot address was computed from it: a null
    // handler yields a small non-zero slot address, which a null test on the slot would miss.
    if (handler == 0 || !in_ram(slot, 4)) return;
    if (read_u32(rdram, slot) == child) write_u32(rdram, slot, 0);
}

} // namespace

// Asks the beams of one character to end. The message holds the character's address and then its
// id byte, and char_beams_message compares both with its own owner before it destroys itself.
RECOMP_FUNC void broadcast_event_code59(uint8_t* rdram, recomp_context* ctx) {
    const vaddr ch = U32(ctx->r4);
    StackFrame frame(rdram, ctx, 0x20);
    const vaddr data = frame.at(0x18);
    write_u32(rdram, data, ch);
    // The whole word is cleared before its first byte takes the id, which leaves the other three
    // bytes 0. In the other order the id would be lost. A character outside memory is sent with id
    // 0.
    write_u32(rdram, data + 4, 0);
    write_u8(rdram, data + 4, in_ram(ch, cr::size) ? load(rdram, ch, cr::id) : 0);
    fn::broadcast_event(rdram, ctx, ptr(data), uint32_t{tb::end_code});
}

// Creates the handler first and then its four sprites, because the sprites carry the handler's
// address. A sprite that could not be made leaves a 0 in its slot, and the remaining ones are
// still tried.
RECOMP_FUNC void char_sprite_handler(uint8_t* rdram, recomp_context* ctx) {
    const vaddr ch = U32(ctx->r4);
    const uint32_t tag = U32(ctx->r5) & 0xFF, group = U32(ctx->r6);
    if (!in_ram(ch, cr::size)) return;
    const vaddr handler = U32(fn::spawn_simple_object(rdram, ctx, 300u, 0xFFFFFFFFu, uint32_t{tb::update}, 0xFFFFFFFFu,
                                                      0u, uint32_t{tb::kind}, tb::payload_size, tag, group));
    if (handler == 0) return;
    // The slots must read 0 before any child exists, since 0 is what the other routines take as
    // "no sprite here".
    clear_words(rdram, handler + so::payload, tb::payload_size);
    store(rdram, handler, tb::owner, ch);
    store(rdram, handler, tb::owner_id, load(rdram, ch, cr::id));

    // One frame holds the template, the follow block and the streak tail back to back. The
    // addresses on the next line depend on the same order as this sum.
    StackFrame frame(rdram, ctx, 0x30 + sprite_template::size + bg::follow_size + bs::tail_size);
    const vaddr t = frame.at(0x30), block = t + sprite_template::size, tail = block + bg::follow_size;
    write_sprite_template(rdram, t, 95, bs::behaviour, 0.0f, 0x40EC0000, 0);
    streak_tail(rdram, tail, ch, handler);
    for (uint32_t i = 0; i < 2; i++) {
        // One random bit chooses between the two flip values, separately for each streak, so the
        // pair need not look alike.
        const uint32_t flips = (draw_u32(rdram, ctx) & 1) ? 3u : 1u;
        const vaddr s = U32(fn::sprite_effect_create(rdram, ctx, ptr(t), ptr(bd::vertex_colours), 0u, uint32_t{bs::second_update},
                                                     0u, uint32_t{bs::draw_hook}, flips, 0u, 0u, bs::tail_size, tag,
                                                     group));
        // Stored before the null test, so a failed creation is recorded as an empty slot.
        write_u32(rdram, streak_slot(handler, i), s);
        if (s == 0) continue;
        // This byte is the one difference between the two tails, 0 for the first streak and 1 for
        // the second. It has to be set before the tail is copied into the sprite.
        write_u8(rdram, tail + 5, static_cast<uint8_t>(i));
        copy_words(rdram, s + se::tail, tail, bs::tail_size);
    }

    // From here the template is reused for the glows. The streaks no longer need it, as both have
    // been created.
    glow_follow_block(rdram, block, ch, handler);
    write_sprite_template(rdram, t, 96, 3, 100.0f, 0x00CD2002, 255);
    // This has to follow write_sprite_template, which clears the whole template.
    write_u8(rdram, t + 0x4C, 255);
    for (uint32_t i = 0; i < 2; i++) {
        // The creator marks the template again each time; the second glow
        // is made from the marked one, as the first already was.
        const vaddr g = U32(fn::halo_create(rdram, ctx, ptr(block), bg::follow_size, into(t), 0u, uint32_t{bg::second_update}, 0u,
                                            0u, 0xFFFFFFFFu, tag, group));
        write_u32(rdram, glow_slot(handler, i), g);
        if (g == 0) continue;
        write_u8(rdram, block + 0x60 + 0x0C, static_cast<uint8_t>(i));
        // The payload is copied again after creation because the block passed to halo_create did
        // not yet hold the new index. Without this copy the second glow would carry index 0 and
        // look for itself in the first glow's slot.
        copy_words(rdram, g + 0x170, block + 0x60, 24);
    }
}

// Places the four sprites on the owner's joint and sets the scale targets. It does not ease
// anything itself: the sprites' own updates move towards the targets.
RECOMP_FUNC void char_beams_update(uint8_t* rdram, recomp_context* ctx) {
    const vaddr handler = U32(ctx->r4);
    const vaddr owner = load(rdram, handler, tb::owner);
    if (!owner_holds(rdram, owner, load(rdram, handler, tb::owner_id))) {
        // With the owner gone, the handler's timer is made negative and nothing else is touched,
        // since the joints and scales can no longer be read from that record.
        store(rdram, handler, so::timer, -1);
        return;
    }
    const vaddr joints = load(rdram, owner, cr::joints);
    // The sprites are hidden without joints, or when all four low idle bits are set. 0x1F hides
    // them, while 0x07 does not.
    if (joints == 0 || (load(rdram, owner, cr::idle_bits) & 0x0F) == 0x0F) {
        for (uint32_t i = 0; i < 2; i++) {
            // A child that ended has zeroed its slot, so each use of a slot reads it afresh and
            // skips 0.
            if (const vaddr s = read_u32(rdram, streak_slot(handler, i)); s != 0) {
                // Streaks and glows are hidden in different ways. A streak has its own placed bit,
                // which beam_streak_draw_hook tests, while a glow uses the visible bit of its
                // sprite flags.
                store(rdram, s, bs::placed, static_cast<uint8_t>(load(rdram, s, bs::placed) & ~1u));
            }
            if (const vaddr g = read_u32(rdram, glow_slot(handler, i)); g != 0) {
                store(rdram, g, se::flags, load(rdram, g, se::flags) & ~bg::visible);
            }
        }
    } else {
        // The frame holds two lists of four addresses, 32 bytes, and then four result points of 12
        // bytes, 48 in all.
        StackFrame frame(rdram, ctx, 0x18 + 32 + 48);
        const vaddr offsets = frame.at(0x18), outs = offsets + 16, points = outs + 16;
        for (uint32_t i = 0; i < 4; i++) {
            write_u32(rdram, offsets + 4 * i, bd::points + 12 * i);
            write_u32(rdram, outs + 4 * i, points + 12 * i);
        }
        // All four points go through the same matrix in one call, so both beams move rigidly with
        // that one joint.
        fn::joint_points_to_world(rdram, ctx, ptr(offsets), ptr(outs), ptr(joints + joint_one), 4u);
        for (uint32_t i = 0; i < 2; i++) {
            // The points are ordered by end, not by beam: 0 and 1 are the first ends, 2 and 3 the
            // second. Beam 0 therefore runs from point 0 to point 2, and beam 1 from 1 to 3.
            const Vec3 a = read_vec3(rdram, points + 12 * i), b = read_vec3(rdram, points + 12 * (i + 2));
            if (const vaddr s = read_u32(rdram, streak_slot(handler, i)); s != 0) {
                store(rdram, s, bs::placed, static_cast<uint8_t>(load(rdram, s, bs::placed) | 1u));
                write_vec3(rdram, s + first_point, a);
                write_vec3(rdram, s + second_point, b);
            }
            if (const vaddr g = read_u32(rdram, glow_slot(handler, i)); g != 0) {
                store(rdram, g, se::flags, (load(rdram, g, se::flags) | bg::visible) & ~bg::hidden_bit);
                write_vec3(rdram, g + first_point, a);
                write_vec3(rdram, g + second_point, b);
            }
        }
    }
    // The player test is repeated here because a_held answers false both for a player without the
    // button and for a non-player. Without it, other owners would get the targets 3 and 8 in place
    // of their initial 1.
    if (owner >= character_data::character_records &&
        (owner - character_data::character_records) / cr::size < player_slots) {
        const bool held = a_held(rdram, owner);
        for (uint32_t i = 0; i < 2; i++) {
            if (const vaddr s = read_u32(rdram, streak_slot(handler, i)); s != 0) {
                // Just the targets jump. beam_streak_flicker eases the scales after them, so
                // pressing or releasing the button changes the beams gradually.
                store(rdram, s, bs::width_scale_target, held ? 6.0f : 3.0f);
                store(rdram, s, bs::length_scale_target, held ? 21.0f : 8.0f);
            }
            if (const vaddr g = read_u32(rdram, glow_slot(handler, i)); g != 0) {
                store(rdram, g, bg::scale_target, held ? 1.5f : 1.0f);
            }
        }
    }
}

RECOMP_FUNC void char_beams_message(uint8_t* rdram, recomp_context* ctx) {
    const vaddr handler = U32(ctx->r4), data = U32(ctx->r5);
    const uint32_t code = U32(ctx->r6) & 0xFF;
    if (!in_ram(data, 10)) return;
    const vaddr owner_at = handler + tb::owner.offset, id_at = handler + tb::owner_id.offset;
    if (code == tb::end_code) {
        // The end message concerns one character, so a handler with another owner ignores it. It
        // is not passed on to the shared helper in either case, and the handler is not used again
        // after the destroy call.
        if (effect_kit::owner_matches(rdram, owner_at, id_at, data)) fn::object_destroy(rdram, ctx, into(handler));
        return;
    }
    // The helper gets the addresses of the owner fields, not their values, together with the
    // handler itself.
    fn::object_message_owner_helper(rdram, ctx, ptr(data), code, into(owner_at), into(id_at), into(handler));
}

RECOMP_FUNC void char_beams_destroy_children(uint8_t* rdram, recomp_context* ctx) {
    const vaddr handler = U32(ctx->r4);
    // Each slot is read when its turn comes: a child's end clears its own.
    for (uint32_t i = 0; i < 2; i++) {
        if (const vaddr o = read_u32(rdram, streak_slot(handler, i)); o != 0) fn::object_destroy(rdram, ctx, into(o));
    }
    for (uint32_t i = 0; i < 2; i++) {
        if (const vaddr o = read_u32(rdram, glow_slot(handler, i)); o != 0) fn::object_destroy(rdram, ctx, into(o));
    }
}

RECOMP_FUNC void char_beams_destroy_retire(uint8_t* rdram, recomp_context* ctx) {
    const vaddr handler = U32(ctx->r4);
    // The children go first: their detach routines write into the handler's slots, which must
    // still belong to the handler at that point.
    fn::char_beams_destroy_children(rdram, ctx, ptr(handler));
    fn::simple_object_destroy_retire(rdram, ctx, into(handler));
}

RECOMP_FUNC void char_beams_destroy_free(uint8_t* rdram, recomp_context* ctx) {
    const vaddr handler = U32(ctx->r4);
    fn::char_beams_destroy_children(rdram, ctx, ptr(handler));
    fn::simple_object_destroy_free(rdram, ctx, ptr(handler));
}

// Width, length and brightness each have their own timer. When one runs out a new random target is
// picked, and on every call the value is eased towards its current target, so the flicker has no
// jumps.
RECOMP_FUNC void beam_streak_flicker(uint8_t* rdram, recomp_context* ctx) {
    const vaddr s = U32(ctx->r4);
    if (run_out(rdram, ctx, s, bs::width_timer, 4.0f)) {
        store(rdram, s, bs::width_target, draw_unit(rdram, ctx) * load(rdram, s, bs::width_range) + load(rdram, s, bs::width_min));
    }
    ease(rdram, s, se::half_width, load(rdram, s, bs::width_target), bd::width_ease);
    if (run_out(rdram, ctx, s, bs::length_timer, 9.0f)) {
        // A first draw picks one of two length ranges and a second draw picks the point within it.
        // Both start from the same minimum.
        const auto range = (draw_u32(rdram, ctx) & 1) ? bs::length_range_a : bs::length_range_b;
        store(rdram, s, bs::length_target, draw_unit(rdram, ctx) * load(rdram, s, range) + load(rdram, s, bs::length_min));
    }
    ease(rdram, s, se::half_height, load(rdram, s, bs::length_target), bd::length_ease);
    if (run_out(rdram, ctx, s, bs::fade_timer, 10.0f)) {
        // A draw of 0.5 gives 0.5 * 95 + 160 = 207.5. Draws from 0 to 1 keep the target between
        // 160 and 255, within what the alpha byte can hold.
        store(rdram, s, bs::fade_target, draw_unit(rdram, ctx) * 95.0f + 160.0f);
    }
    ease(rdram, s, bs::fade, load(rdram, s, bs::fade_target), bd::fade_ease);
    // The eased brightness stays a float in its own field, and just the sprite's byte is
    // truncated. Easing the byte itself would lose the small steps.
    store(rdram, s, se::alpha_level, static_cast<uint8_t>(truncation_to_unsigned(load(rdram, s, bs::fade))));
    // These scales are separate from the half width and half height above, so the button's growth
    // and the random flicker multiply in the draw and do not disturb each other.
    ease(rdram, s, bs::width_scale, load(rdram, s, bs::width_scale_target), bd::scale_ease);
    ease(rdram, s, bs::length_scale, load(rdram, s, bs::length_scale_target), bd::scale_ease);
    ctx->r2 = 1;
}

RECOMP_FUNC void beam_streak_draw_hook(uint8_t* rdram, recomp_context* ctx) {
    const vaddr s = U32(ctx->r4);
    // The view arrives as a signed 16-bit value and is sign-extended: 0xFFFF becomes 0xFFFFFFFF.
    const uint32_t view = static_cast<uint32_t>(int32_t{static_cast<int16_t>(ctx->r5)});
    ctx->r2 = 0;
    if (!owner_holds(rdram, load(rdram, s, bs::owner), load(rdram, s, bs::owner_id))) {
        // The owner is checked in the draw as well, and a streak without one ends here. Its fields
        // must not be read after this call.
        fn::object_destroy(rdram, ctx, into(s));
        // Set again because the destroy call may have left its own value in the result register.
        ctx->r2 = 0;
        return;
    }
    if (!(load(rdram, s, bs::placed) & 1)) return;
    StackFrame frame(rdram, ctx, 0x20);
    const vaddr scales = frame.at(0x18);
    const float size = load(rdram, s, bs::owner_size);
    // With a width scale of 3 and an owner size of 1.25, the factor passed on is 3.75.
    write_f32(rdram, scales, load(rdram, s, bs::width_scale) * size);
    write_f32(rdram, scales + 4, load(rdram, s, bs::length_scale) * size);
    ctx->r2 = reg_of(fn::sprite_quad_beam(rdram, ctx, into(s), 0u, ptr(scales), view));
}

RECOMP_FUNC void beam_streak_message(uint8_t* rdram, recomp_context* ctx) {
    const vaddr s = U32(ctx->r4);
    fn::object_message_owner_helper(rdram, ctx, ptr(U32(ctx->r5)), U32(ctx->r6) & 0xFF, into(s + bs::owner.offset),
                                    into(s + bs::owner_id.offset), into(s));
}

RECOMP_FUNC void beam_streak_detach(uint8_t* rdram, recomp_context* ctx) {
    const vaddr s = U32(ctx->r4);
    const vaddr handler = load(rdram, s, bs::handler);
    const uint8_t i = load(rdram, s, bs::index);
    // An index above 1 would give an address outside the two streak slots, so it is ignored.
    if (i < 2) unhook(rdram, s, handler, streak_slot(handler, i));
}

RECOMP_FUNC void beam_streak_destroy_retire(uint8_t* rdram, recomp_context* ctx) {
    const vaddr s = U32(ctx->r4);
    // Detaching reads the handler and the index out of the sprite, so it has to happen before the
    // sprite is given up.
    fn::beam_streak_detach(rdram, ctx, ptr(s));
    fn::sprite_effect_destroy_retire(rdram, ctx, into(s));
}

RECOMP_FUNC void beam_streak_destroy_free(uint8_t* rdram, recomp_context* ctx) {
    const vaddr s = U32(ctx->r4);
    fn::beam_streak_detach(rdram, ctx, ptr(s));
    fn::sprite_effect_destroy_free(rdram, ctx, into(s));
}

RECOMP_FUNC void beam_glow_update(uint8_t* rdram, recomp_context* ctx) {
    const vaddr g = U32(ctx->r4);
    const int32_t timer = load(rdram, g, bg::look_timer) - read_s32(rdram, frame_ticks);
    store(rdram, g, bg::look_timer, static_cast<int16_t>(timer));
    // The test uses the value cut to 16 bits, the same one that was just stored, so the test and
    // the next call's reading agree.
    if (static_cast<int16_t>(timer) < 0) {
        const uint32_t pick = draw_u32(rdram, ctx) & 3;
        // Each look takes four bytes and its last byte is the sprite number: pick 2 reads byte 11.
        // The same look may come up twice running.
        store(rdram, g, se::sprite, read_u8(rdram, bd::looks + 4 * pick + 3));
        // The next look lasts 3 to 10 ticks, from 3 plus the low three bits of a fresh draw.
        store(rdram, g, bg::look_timer, static_cast<int16_t>(3 + (draw_u32(rdram, ctx) & 7)));
    }
    ease(rdram, g, bg::follow_scale, load(rdram, g, bg::scale_target), bd::glow_ease);
    ctx->r2 = 1;
}

RECOMP_FUNC void beam_glow_message(uint8_t* rdram, recomp_context* ctx) {
    const vaddr g = U32(ctx->r4);
    fn::object_message_owner_helper(rdram, ctx, ptr(U32(ctx->r5)), U32(ctx->r6) & 0xFF, into(g + bg::owner.offset),
                                    into(g + bg::owner_id.offset), into(g));
}

RECOMP_FUNC void beam_glow_detach(uint8_t* rdram, recomp_context* ctx) {
    const vaddr g = U32(ctx->r4);
    const vaddr handler = load(rdram, g, bg::handler);
    const uint8_t i = load(rdram, g, bg::index);
    if (i < 2) unhook(rdram, g, handler, glow_slot(handler, i));
}

RECOMP_FUNC void beam_glow_destroy_retire(uint8_t* rdram, recomp_context* ctx) {
    const vaddr g = U32(ctx->r4);
    // As with the streaks, the slot is cleared while the glow's handler and index can still be
    // read.
    fn::beam_glow_detach(rdram, ctx, ptr(g));
    fn::sprite_destroy_retire_wrap(rdram, ctx, into(g));
}

RECOMP_FUNC void beam_glow_destroy_free(uint8_t* rdram, recomp_context* ctx) {
    const vaddr g = U32(ctx->r4);
    fn::beam_glow_detach(rdram, ctx, ptr(g));
    fn::sprite_destroy_free_wrap(rdram, ctx, into(g));
}

namespace {
// Each entry gives a routine, its address and its length in bytes. For the first, 0x151BD7F4 + 52
// is 0x151BD828, where the second begins.
const GameFunction functions[] = {
    GAME_FUNC(broadcast_event_code59, 0x151BD7F4, 52),
    GAME_FUNC(char_sprite_handler, 0x151BD828, 1380),
    GAME_FUNC(char_beams_update, 0x151BDD8C, 800),
    GAME_FUNC(char_beams_message, 0x151BE0AC, 140),
    GAME_FUNC(char_beams_destroy_children, 0x151BE138, 128),
    GAME_FUNC(char_beams_destroy_retire, 0x151BE1B8, 44),
    GAME_FUNC(char_beams_destroy_free, 0x151BE1E4, 44),
    GAME_FUNC(beam_streak_flicker, 0x151BE210, 680),
    GAME_FUNC(beam_streak_draw_hook, 0x151BE4B8, 160),
    GAME_FUNC(beam_streak_message, 0x151BE604, 64),
    GAME_FUNC(beam_streak_detach, 0x151BE644, 48),
    GAME_FUNC(beam_streak_destroy_retire, 0x151BE674, 44),
    GAME_FUNC(beam_streak_destroy_free, 0x151BE6A0, 44),
    GAME_FUNC(beam_glow_update, 0x151BE6CC, 188),
    GAME_FUNC(beam_glow_message, 0x151BE788, 64),
    GAME_FUNC(beam_glow_detach, 0x151BE7C8, 48),
    GAME_FUNC(beam_glow_destroy_retire, 0x151BE7F8, 44),
    GAME_FUNC(beam_glow_destroy_free, 0x151BE824, 44),
};
} // namespace

// A const at namespace scope is private to its source file by default in C++, so extern is needed
// for other files to link to this table.
extern const FunctionTable char_twin_beam_functions = functions;

} // namespace game
