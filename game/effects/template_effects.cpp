// Template effects: creation from a template, the per-frame update, the
// variant forwarding and messages, the randomised glow and the plain
// destroy routines.
#include "game/effects/template_effects.h"

#include <cassert>

#include "game/behaviours/common/random.h"
#include "game/characters/character_frame.h"
#include "game/debris_effects/console_blocks.h"
#include "game/frame.h"
#include "game/hud/floor_contact.h"
#include "game/kernel/heap.h"
#include "game/kernel/standard_library.h"
#include "game/kit.h"
#include "game/modes/object_lists.h"
#include "game/modes/object_messages.h"
#include "effect_kit.h"

namespace game {

namespace {

namespace et = effect_template;
namespace ef = effect_flags;
namespace te = template_effect;
namespace gf = grow_fade_payload;

// Only the low byte of the kind matters, so 0x101 counts as kind 1, and any value other than 1 or
// 2 gets the default class.
uint8_t class_of_kind(uint32_t kind) {
    switch (kind & 0xFF) {
    case 1: return te::class_kind1;
    case 2: return te::class_kind2;
    default: return te::class_default;
    }
}

// Allocates the object with room for the payload behind it, but copies nothing into that payload;
// filling it is left to the caller once the object exists. Returns 0 when no object could be
// created.
vaddr create(uint8_t* rdram, recomp_context* ctx, vaddr source, uint32_t kind, vaddr contact, uint32_t payload,
             uint32_t tag, uint32_t group) {
    const vaddr object = U32(fn::object_create(rdram, ctx, uint32_t{class_of_kind(kind)}, group, te::size + payload,
                                               static_cast<uint32_t>(heap::Align::mode1), tag & 0xFF,
                                               static_cast<uint32_t>(heap::Owner::level)));
    if (object == 0) return 0;
    // The effect works on its own copy, which its update changes freely, so one template can serve
    // many effects and may live on the caller's stack.
    fn::memcpy(rdram, ctx, into(object + te::body), ptr(source), et::size);
    // Without a contact only the flag byte is cleared; the rest of the contact record is not
    // initialised here.
    if (contact != 0) fn::memcpy(rdram, ctx, into(object + te::contact), ptr(contact), floor_contact::size);
    else write_u8(rdram, object + te::contact_flags, 0);
    return object;
}

// An entry of a routine table the effect's index byte names; templates
// carry only indices their tables hold.
vaddr table_entry(uint8_t* rdram, vaddr table, int32_t index) {
    // The assert disappears in builds with NDEBUG, so callers must filter out the -1 that marks an
    // absent callback before they get here.
    assert(index >= 0);
    return read_u32(rdram, table + 4 * static_cast<uint32_t>(index));
}

// Steps the sprite animation; true when it asks the effect to end.
bool step_frames(uint8_t* rdram, vaddr t, int32_t ticks, uint32_t flags) {
    // Speed 0 marks a still sprite: its frame stays put and it can never end the effect from here.
    if (load(rdram, t, et::frame_speed) == 0) return false;
    const uint8_t sprite = load(rdram, t, et::animation);
    const uint32_t frames = read_u8(rdram, effect_data::effect_sprites + sprite * effect_data::sprite_size +
                                               effect_data::sprite_frames);
    // Position and speed go in as addresses, so the cycle's state stays in the effect between
    // frames.
    return effect_kit::step_frame_cycle(rdram, t + et::frame_position.offset, t + et::frame_speed.offset, frames,
                                        ticks,
                                        {.ping_pong = (flags & ef::ping_pong) != 0,
                                         .end_past_last = (flags & ef::end_past_last_frame) != 0,
                                         .end_below_first = (flags & ef::end_below_first_frame) != 0});
}

// The multiplying form applies the rate once per tick and the adding form scales it by the tick
// count: over 3 ticks a width of 10 becomes 1.25 with rate 0.5, or 16 with an added rate of 2. If
// both single-axis flags are set, multiplying changes the width alone and adding changes nothing.
void resize(uint8_t* rdram, vaddr t, int32_t ticks, uint32_t flags) {
    const float rate = load(rdram, t, et::resize_factor);
    float width = load(rdram, t, et::width), height = load(rdram, t, et::height);
    if (flags & ef::resize_multiplies) {
        for (int32_t i = 0; i < ticks; i++) {
            if (flags & ef::resize_width_only) width *= rate;
            else if (flags & ef::resize_height_only) height *= rate;
            else width *= rate, height *= rate;
        }
    } else {
        if (!(flags & ef::resize_width_only)) height += rate * static_cast<float>(ticks);
        if (!(flags & ef::resize_height_only)) width += rate * static_cast<float>(ticks);
    }
    store(rdram, t, et::width, width);
    store(rdram, t, et::height, height);
}

} // namespace

RECOMP_FUNC void effect_from_template(uint8_t* rdram, recomp_context* ctx) {
    // The registers carry template, kind, contact and payload size; tag and group follow on the
    // stack.
    ctx->r2 = reg_of(create(rdram, ctx, U32(ctx->r4), U32(ctx->r5), U32(ctx->r6), U32(ctx->r7),
                            arg_word(rdram, ctx, 4), arg_word(rdram, ctx, 5)));
}

RECOMP_FUNC void effect_from_template_std(uint8_t* rdram, recomp_context* ctx) {
    // The group is read from the stack before the nested call, which takes six arguments and
    // passes null for the contact.
    const uint32_t group = arg_word(rdram, ctx, 4);
    ctx->r2 = reg_of(fn::effect_from_template(rdram, ctx, ptr(U32(ctx->r4)), U32(ctx->r5), nullptr, U32(ctx->r6),
                                              U32(ctx->r7), group));
}

RECOMP_FUNC void effect_from_template_g255(uint8_t* rdram, recomp_context* ctx) {
    ctx->r2 = reg_of(fn::effect_from_template_std(rdram, ctx, ptr(U32(ctx->r4)), U32(ctx->r5), U32(ctx->r6), 0xFFu, 0u));
}

// Runs one frame in a fixed order: timer, gravity, movement, fade, resize, animation, then the
// update callback, so the callback sees the finished state and has the last word on size and
// alpha. Once any step asks for the end, the remaining ways to end are skipped and the object is
// destroyed.
RECOMP_FUNC void template_effect_update(uint8_t* rdram, recomp_context* ctx) {
    const vaddr object = U32(ctx->r4), t = object + te::body;
    const int32_t ticks = read_s32(rdram, character_frame::frame_ticks);
    const float dt = read_f32(rdram, character_frame::frame_time);
    const uint32_t flags = load(rdram, t, et::flags);
    bool ending = false;

    // The timer is loaded even for untimed effects, because the fade and resize starts are
    // compared with it; without the timed flag it just stays constant.
    int16_t life = load(rdram, t, et::timer);
    if (flags & ef::timed) {
        life = static_cast<int16_t>(life - ticks);
        store(rdram, t, et::timer, life);
        // An effect survives the update in which its timer reaches exactly 0: from 3, steps of 2
        // ticks give 1 and then -1, which ends it.
        ending = life < 0;
    }
    // Velocity changes before position, so the new speed already counts in this move: from rest,
    // an acceleration of -10 and a dt of 0.5 give speed -5 and a drop of 2.5.
    if (flags & ef::gravity) {
        const vaddr vy = t + et::velocity + 4;
        write_f32(rdram, vy, read_f32(rdram, vy) + load(rdram, t, et::vertical_acceleration) * dt);
    }
    StackFrame frame(rdram, ctx, 12);
    const vaddr previous = frame.at(0);
    // The old position has to be saved before the move, since landing_verdict compares the two
    // heights to tell a fall.
    copy_words(rdram, previous, t + et::position, 3);
    if (flags & ef::moves) {
        for (uint32_t axis = 0; axis < 12; axis += 4) {
            const vaddr p = t + et::position + axis;
            write_f32(rdram, p, read_f32(rdram, p) + read_f32(rdram, t + et::velocity + axis) * dt);
        }
    }
    if ((flags & ef::fades) && life < load(rdram, t, et::fade_start)) {
        const int16_t value = static_cast<int16_t>(life * load(rdram, t, et::fade_rate));
        // The fade may only lower alpha. With rate 12, life 19 gives 228 and leaves an alpha of
        // 200 alone, while life 10 gives 120 and replaces it.
        if (value < load(rdram, t, et::colour_b_alpha)) store(rdram, t, et::colour_b_alpha, value);
    }
    if ((flags & ef::resizes) && life < load(rdram, t, et::resize_start)) resize(rdram, t, ticks, flags);
    if (!ending) ending = step_frames(rdram, t, ticks, flags);

    const int8_t update = load(rdram, t, et::update_callback);
    // An effect that is already ending does not get its update callback, so the callback cannot
    // keep it alive.
    if (!ending && update != -1) {
        const vaddr routine = table_entry(rdram, effect_data::effect_update_callbacks, update);
        ending = call_address(rdram, ctx, routine, object, previous) == 0;
    }
    if (!ending) return;
    const int8_t end = load(rdram, t, et::expire_callback);
    // The end callback runs before the destruction because it receives the object and may still
    // read it.
    if (end != -1) call_address(rdram, ctx, table_entry(rdram, effect_data::effect_end_callbacks, end), object);
    fn::object_destroy(rdram, ctx, into(object));
}

namespace {

// Runs the variant's entry of a table with the caller's registers and stack
// untouched, so every argument reaches it as it came; its v0 is the result.
void forward_to_variant(uint8_t* rdram, recomp_context* ctx, vaddr table) {
    const vaddr t = U32(ctx->r4) + te::body;
    // The sub-kind counts only with the variant flag set; every other effect uses entry 0, which
    // therefore acts as the default.
    const uint32_t index = (load(rdram, t, et::flags) & ef::variant) ? load(rdram, t, et::sub_kind) : 0;
    LOOKUP_FUNC(table_entry(rdram, table, static_cast<int32_t>(index)))(rdram, ctx);
}

} // namespace

// contract: 1 word ... -> v0
RECOMP_FUNC void effect_variant_dispatch_a(uint8_t* rdram, recomp_context* ctx) {
    forward_to_variant(rdram, ctx, effect_data::effect_variant_table_a);
}

// contract: 1 word ... -> v0
RECOMP_FUNC void effect_variant_dispatch_b(uint8_t* rdram, recomp_context* ctx) {
    forward_to_variant(rdram, ctx, effect_data::effect_variant_table_b);
}

RECOMP_FUNC void template_effect_message(uint8_t* rdram, recomp_context* ctx) {
    const vaddr t = U32(ctx->r4) + te::body;
    // Unlike the two dispatchers, messages have no default entry: an effect without the variant
    // flag ignores them, and so does a variant whose table entry is 0.
    if (!(load(rdram, t, et::flags) & ef::variant)) return;
    const vaddr routine = table_entry(rdram, effect_data::effect_variant_messages, load(rdram, t, et::sub_kind));
    if (routine != 0) call_address(rdram, ctx, routine, U32(ctx->r4), U32(ctx->r5), U32(ctx->r6));
}

RECOMP_FUNC void effect_broadcast_classes(uint8_t* rdram, recomp_context* ctx) {
    // The caller's two arguments move to third and fourth place, behind the class list and its
    // length of 3.
    fn::object_broadcast_classes(rdram, ctx, ptr(effect_data::broadcast_classes), 3u, ptr(U32(ctx->r4)), U32(ctx->r5));
}

RECOMP_FUNC void type_spawn_templated(uint8_t* rdram, recomp_context* ctx) {
    const vaddr point = U32(ctx->r4);
    const uint32_t tag = U32(ctx->r6), group = U32(ctx->r7);
    const float growth = bits_float(ctx->r5) * read_f32(rdram, effect_data::glow_growth);
    // The draws come from one random sequence, so reordering them would change which value gets
    // which number. If both draws are 0.5, end is 6, alpha 247.5 and decay 6.875, which brings
    // alpha to exactly 0 at time 6.
    const float end = 2.0f * draw_unit(rdram, ctx) + 5.0f;
    const float alpha = 15.0f * draw_unit(rdram, ctx) + 240.0f;
    const float decay = alpha / (end * end);

    StackFrame frame(rdram, ctx, et::size + gf::size);
    const vaddr t = frame.at(0), payload = frame.at(et::size);
    // Clearing the whole template first matters because several fields, such as the linked record
    // and the size, are not set below and would otherwise hold old stack contents.
    zero_words(rdram, t, et::size / 4);
    store(rdram, t, et::geometry_set, 0x00200004u);
    store(rdram, t, et::geometry_clear, 0x1u);
    store(rdram, t, et::combiner, 0x44);
    store(rdram, t, et::render_mode, 0x17);
    // The flags stored below include none of timed, fades or resizes, so this timer does not count
    // down and the fade and resize values stay idle. The payload carries the glow's own clock and
    // end time.
    store(rdram, t, et::timer, 300);
    write_u32(rdram, t + et::colour_a, 0xFFFFFFFF);
    write_u8(rdram, t + et::colour_b, 255);
    write_u8(rdram, t + et::colour_b + 1, 255);
    write_u8(rdram, t + et::colour_b + 2, 255);
    store(rdram, t, et::colour_b_alpha, truncation_to_unsigned(alpha));
    store(rdram, t, et::intensity, 255);
    store(rdram, t, et::animation, 105);
    store(rdram, t, et::fade_start, 1);
    store(rdram, t, et::fade_rate, 255);
    store(rdram, t, et::resize_start, 1);
    store(rdram, t, et::resize_factor, 1.0f);
    copy_words(rdram, t + et::position, point, 3);
    copy_words(rdram, t + et::draw_offset, effect_data::glow_offset, 3);
    // Draw offset and velocity share one source vector, but with neither offset_drawn nor moves
    // set they have no effect on the glow.
    copy_words(rdram, t + et::velocity, effect_data::glow_offset, 3);
    uint32_t flags = ef::view_masked | ef::pre_draw | ef::variant;
    // Two separate draws make the mirrorings independent, so all four orientations can occur.
    if (draw_u32(rdram, ctx) & 1) flags |= ef::mirror_x;
    if (draw_u32(rdram, ctx) & 1) flags |= ef::mirror_y;
    store(rdram, t, et::flags, flags);
    // Mode 6 gives a zero primitive colour in one table and the second colour with its alpha in
    // the other, so the white set above and the fading alpha reach the screen through the
    // environment colour.
    store(rdram, t, et::colour_mode_a, 6);
    store(rdram, t, et::colour_mode_b, 6);
    store(rdram, t, et::update_callback, effect_data::glow_callback);
    store(rdram, t, et::expire_callback, -1);
    store(rdram, t, et::draw_callback, -1);
    store(rdram, t, et::viewport_mask, 255);

    store(rdram, payload, gf::time, 0.0f);
    store(rdram, payload, gf::end_time, end);
    store(rdram, payload, gf::growth, growth);
    store(rdram, payload, gf::alpha_start, alpha);
    store(rdram, payload, gf::alpha_decay, decay);
    const vaddr effect = fn::effect_from_template(rdram, ctx, ptr(t), 1u, nullptr, gf::size, tag, group);
    // The payload can only be copied now, since creation reserves its space but copies just the
    // template. On failure the copy is skipped and 0 goes back to the caller.
    if (effect != 0) copy_words(rdram, effect + te::payload, payload, gf::size / 4);
    ctx->r2 = reg_of(effect);
}

RECOMP_FUNC void destroy_retire_wrap_b(uint8_t* rdram, recomp_context* ctx) {
    fn::object_retire(rdram, ctx, into(U32(ctx->r4)));
}

RECOMP_FUNC void destroy_free_wrap(uint8_t* rdram, recomp_context* ctx) {
    fn::object_unlink_free(rdram, ctx, into(U32(ctx->r4)));
}

namespace {
const GameFunction functions[] = {
    GAME_FUNC(effect_from_template, 0x15130280, 0xF4),
    GAME_FUNC(effect_from_template_std, 0x15130374, 0x48),
    GAME_FUNC(effect_from_template_g255, 0x151303BC, 0x30),
    GAME_FUNC(template_effect_update, 0x151303EC, 0x6B0),
    GAME_FUNC(destroy_retire_wrap_b, 0x1513173C, 0x20),
    GAME_FUNC(destroy_free_wrap, 0x1513175C, 0x20),
    GAME_FUNC(effect_variant_dispatch_a, 0x1513177C, 0x4C),
    GAME_FUNC(effect_variant_dispatch_b, 0x151317C8, 0x4C),
    GAME_FUNC(template_effect_message, 0x15131C2C, 0x58),
    GAME_FUNC(effect_broadcast_classes, 0x15131D4C, 0x50),
    GAME_FUNC(type_spawn_templated, 0x15131EE4, 0x2EC),
};
} // namespace

extern const FunctionTable template_effect_functions = functions;

} // namespace game
