// Sprite effects: creation from a template, the per-frame update with its
// handlers, fades and animation, the per-viewport draw of one quad, the
// class messages, and the destroy, free and release routines.
#include "game/effects/sprite_effects.h"

#include "game/characters/character_frame.h"
#include "game/debris_effects/console_blocks.h"
#include "game/debris_effects/frame_scratch.h"
#include "game/effects/template_effects.h"
#include "game/frame.h"
#include "game/gfx/display_list.h"
#include "game/kernel/standard_library.h"
#include "game/kit.h"
#include "game/behaviours/common/lit_objects.h"
#include "game/modes/object_lists.h"
#include "effect_kit.h"

namespace game {

namespace {

namespace se = sprite_effect;
namespace sf = sprite_flags;
namespace sd = sprite_data;
namespace lb = object_light_block;

// The first test wins: a template with both flags set gets class 86.
uint8_t class_of(uint32_t flags) {
    if (flags & sf::class_86) return se::class_86;
    if (flags & sf::class_73) return se::class_73;
    return se::class_plain;
}

// A routine of a game table named by a kind byte; kinds index the tables
// without a range check, as the templates only use kinds the tables hold.
vaddr entry_of(uint8_t* rdram, vaddr table, uint32_t kind) { return read_u32(rdram, table + 4 * kind); }

// The handler's result is reduced to zero or not zero; what that means is up to the caller. Motion
// handlers end the effect with zero, end handlers keep it with nonzero.
bool call_kind(uint8_t* rdram, recomp_context* ctx, vaddr table, uint32_t kind, vaddr object) {
    return U32(call_address(rdram, ctx, entry_of(rdram, table, kind), object)) != 0;
}

// The level to fade is passed as a field, so the alpha level and the colour's alpha share one fade
// start and one factor.
void fade(uint8_t* rdram, vaddr object, RecordField<uint8_t> level, int32_t life) {
    effect_kit::fade_level(rdram, object + level.offset, life, load(rdram, object, se::fade_start),
                           load(rdram, object, se::fade_factor));
}

// Without the flag the kind byte is ignored and kind 0 is used, whatever the template holds there.
uint32_t behaviour_of(uint8_t* rdram, vaddr object) {
    return (load(rdram, object, se::flags) & sf::behaviour) ? load(rdram, object, se::behaviour_kind) : 0u;
}

// The scratch block drawn for a viewport goes to the heap's next sweep.
void release_slot(uint8_t* rdram, recomp_context* ctx, vaddr object, int16_t view) {
    // The mask limits the index to the four slots an object has, one word each.
    const vaddr slot = object + se::scratch + 4 * static_cast<uint32_t>(view & 3);
    const vaddr block = read_u32(rdram, slot);
    if (block == 0) return;
    heap::set_tag(rdram, ctx, block, heap::Owner::one_frame);
    // The slot is emptied so that a later release of this object does not hand over the same block
    // again.
    write_u32(rdram, slot, 0);
}

// The mask keeps the shift below 32, since a larger shift has no defined result; a view of 32
// would read bit 0.
bool in_view(uint32_t mask, int16_t view) { return (mask >> (static_cast<uint32_t>(view) & 31)) & 1; }

// Returns the position after the last command written, or the position it was given when nothing
// is drawn. Each step has to continue from the position the previous one returned.
vaddr draw(uint8_t* rdram, recomp_context* ctx, vaddr dl, vaddr object, int16_t view) {
    if (!(load(rdram, object, se::active) & 1)) return dl;
    const uint32_t flags = load(rdram, object, se::flags);
    const vaddr linked = load(rdram, object, se::linked);
    // Either mask can hide the sprite. The linked object's mask is a halfword at offset 2, and
    // with no linked object that test hides nothing.
    const bool hidden =
        ((flags & sf::view_masked) && !in_view(load(rdram, object, se::view_mask), view)) ||
        ((flags & sf::linked_view_mask) && linked != 0 && !in_view(read_u16(rdram, linked + 2), view));
    // A hidden sprite skips its vertex builder and then takes the same path as one whose builder
    // returned no vertices.
    const vaddr vertices =
        hidden ? 0
               : U32(call_address(rdram, ctx, entry_of(rdram, sd::vertex_builders, load(rdram, object, se::builder)),
                                  object, static_cast<uint32_t>(int32_t{view})));
    if (vertices == 0) {
        // Nothing will be drawn from this view's block now, so it is given up here and not kept
        // until the object ends.
        release_slot(rdram, ctx, object, view);
        return dl;
    }
    // The lights come before the quad's state and vertices in the list. The last argument is zero
    // unless the flag asks for the light word.
    dl = U32(fn::object_lights_emit(rdram, ctx, into(dl), into(object + se::light_block), 0u, nullptr, 0u,
                                    static_cast<uint32_t>(int32_t{view}), ptr(object + se::position), 2u,
                                    (flags & sf::pass_light_word) ? load(rdram, object, se::light_word) : 0u));
    // Flags choose between the object's own settings and fixed defaults, such as 4 and 5 for the
    // two colour modes. Geometry bit 0x1 is set for every sprite, while the two cull bits and
    // lighting are added independently.
    dl = effect_kit::emit_quad_look(
        rdram, ctx, dl,
        {.colour = object + se::colour.offset,
         .alpha_level = load(rdram, object, se::alpha_level),
         .grey_level = load(rdram, object, se::grey_level),
         .prim_mode = (flags & sf::own_prim_mode) ? load(rdram, object, se::prim_mode) : 4u,
         .env_mode = (flags & sf::own_env_mode) ? load(rdram, object, se::env_mode) : 5u,
         .prim_min_level = 0xF2,
         .geometry = 0x1u | ((flags & sf::cull_front) ? 0x200u : 0u) | ((flags & sf::cull_back) ? 0x400u : 0u) |
                     ((flags & sf::lit) ? 0x20000u : 0u),
         .sprite = load(rdram, object, se::sprite),
         .frame_position = load(rdram, object, se::frame_position),
         .texture_parameter = (flags & sf::texture_parameter_0) ? 0u : 2u,
         .load_mode = (flags & sf::load_mode_3e) ? 0x3Eu : 3u,
         .combiner = load(rdram, object, se::combiner),
         .render_mode = load(rdram, object, se::render_mode),
         .other_high = 0x2CA0 | 0x80000 | ((flags & sf::two_cycle) ? 0x00100000u : 0u)});
    DisplayListWriter out(rdram, dl);
    out.put(dl::vertex(4, 0, vertices));
    // The command holds vertex numbers doubled: 00 02 04 is triangle 0, 1, 2 and 00 04 06 is
    // triangle 0, 2, 3. The four vertices were loaded from slot 0, so the numbers need no offset.
    out.put(0x06000204, 0x00000406);  // triangles 0, 1, 2 and 0, 2, 3
    return out.position();
}

// Behaviour kinds 0..12 to their message routines.
constexpr uint8_t message_of_behaviour[13] = {0, 1, 0, 4, 8, 2, 3, 5, 6, 7, 0, 9, 10};

// Both calls find their blocks through fields of the object, so they have to run before the object
// itself is retired or freed.
void releases(uint8_t* rdram, recomp_context* ctx, vaddr object) {
    fn::sprite_scratch_release(rdram, ctx, ptr(object));
    fn::sprite_effect_release(rdram, ctx, ptr(object));
}

} // namespace

RECOMP_FUNC void sprite_effect_create(uint8_t* rdram, recomp_context* ctx) {
    uint32_t a[12];
    // The arguments are all copied out before the first call, because the calls below reuse the
    // argument registers.
    for (unsigned i = 0; i < 12; i++) a[i] = arg_word(rdram, ctx, i);
    const vaddr source = a[0], colours = a[1];
    const uint32_t lights = a[7], parameter = a[8], tail = a[9], tag = a[10], group = a[11];
    // The class depends on the flags, so they are read from the template before the object exists.
    // Field offsets count from the object's start, hence the subtraction of the template's place
    // in it.
    const uint32_t flags = read_u32(rdram, source + se::flags.offset - se::template_at);
    // Flag bit 31 would tag the block for the next heap sweep while the
    // object is still linked: every sprite gets the level tag instead.
    const vaddr object =
        U32(fn::object_create(rdram, ctx, uint32_t{class_of(flags)}, group, se::size + tail,
                              static_cast<uint32_t>(heap::Align::mode1), tag & 0xFF,
                              static_cast<uint32_t>(heap::Owner::level)));
    ctx->r2 = reg_of(object);
    // When creation fails the null result is already set and nothing has been allocated that needs
    // releasing.
    if (object == 0) return;
    // The template goes in first; the sprite number used below for the texture coordinates is read
    // back from this copy.
    fn::memcpy(rdram, ctx, into(object + se::template_at), ptr(source), sprite_template::size);
    store(rdram, object, se::motion, a[2]);
    store(rdram, object, se::motion2, a[3]);
    store(rdram, object, se::end, a[4]);
    store(rdram, object, se::byte_74, 0);
    store(rdram, object, se::builder, a[5]);
    // Sixteen bytes are the four per-view slots. They must start at zero, since a nonzero slot is
    // taken for a block to release.
    fn::bzero(rdram, ctx, into(object + se::scratch), 16);
    fn::quad_set_texcoords(rdram, ctx, into(object + se::quad), uint32_t{load(rdram, object, se::sprite)}, a[6]);
    fn::quad_set_colors(rdram, ctx, into(object + se::quad), ptr(colours));
    store(rdram, object, se::active, 1u);
    store(rdram, object, se::word_14, 0u);
    store(rdram, object, se::word_98, 0u);
    store(rdram, object, se::byte_95, 0);
    store(rdram, object, se::byte_94, 0);
    store(rdram, object, se::word_90, 0u);
    const vaddr block = object + se::light_block;
    store(rdram, block, lb::count, lights);
    store(rdram, object, se::float_78, read_f32(rdram, sd::created_float));
    store(rdram, block, lb::state, 0);
    store(rdram, block, lb::parameter, parameter);
    // The pointers are cleared before the allocation, so that none of them holds leftover memory
    // contents.
    zero_words(rdram, block + lb::arrays, 5);  // the four arrays and the state
    effect_kit::alloc_light_arrays(rdram, ctx, block + lb::arrays, block + lb::light_state, lights);
    // The calls since the creation may have changed the result register, so the object is set
    // again.
    ctx->r2 = reg_of(object);
}

// A shorter form with nine arguments: the default colours are filled in, and the light count and
// light parameter are zero.
RECOMP_FUNC void sprite_effect_create_std(uint8_t* rdram, recomp_context* ctx) {
    uint32_t w[9];
    for (unsigned i = 0; i < 9; i++) w[i] = arg_word(rdram, ctx, i);
    ctx->r2 = reg_of(fn::sprite_effect_create(rdram, ctx, ptr(w[0]), ptr(sd::default_colors), w[1], w[2], w[3], w[4],
                                              w[5], 0u, 0u, w[6], w[7], w[8]));
}

// Like the form above but with the caller's colours as second argument, so the later arguments sit
// one place further on.
RECOMP_FUNC void sprite_effect_create_c(uint8_t* rdram, recomp_context* ctx) {
    uint32_t w[10];
    for (unsigned i = 0; i < 10; i++) w[i] = arg_word(rdram, ctx, i);
    ctx->r2 = reg_of(fn::sprite_effect_create(rdram, ctx, ptr(w[0]), ptr(w[1]), w[2], w[3], w[4], w[5], w[6], 0u, 0u,
                                              w[7], w[8], w[9]));
}

RECOMP_FUNC void sprite_effect_update(uint8_t* rdram, recomp_context* ctx) {
    const vaddr object = U32(ctx->r4);
    if (!(load(rdram, object, se::active) & 1)) return;
    const int32_t ticks = read_s32(rdram, character_frame::frame_ticks);
    // The flags are read once, before the handlers run, so a flag that a handler changes counts
    // from the next update on.
    const uint32_t flags = load(rdram, object, se::flags);
    bool ending = false;
    if (flags & sf::timed) ending = effect_kit::count_life_down(rdram, object + se::life.offset, ticks);
    // Both handlers run even when the effect is already ending.
    if (const uint8_t k = load(rdram, object, se::motion); k != 0 && !call_kind(rdram, ctx, sd::motion_handlers, k, object)) {
        ending = true;
    }
    if (const uint8_t k = load(rdram, object, se::motion2); k != 0 && !call_kind(rdram, ctx, sd::motion2_handlers, k, object)) {
        ending = true;
    }
    // Life is read after the countdown and the handlers, so the fades work with the value those
    // left behind.
    const int32_t life = load(rdram, object, se::life);
    if (!ending && (flags & sf::fade_alpha_level)) fade(rdram, object, se::alpha_level, life);
    if (!ending && (flags & sf::fade_colour_alpha)) fade(rdram, object, se::colour_alpha, life);
    // A speed of zero holds the frame and skips the frame count lookup. The block runs only while
    // the effect is not ending, so assigning the result cannot cancel an end decided above.
    if (!ending && load(rdram, object, se::frame_speed) != 0) {
        const uint32_t frames = effect_kit::sprite_frame_count(rdram, load(rdram, object, se::sprite));
        ending = effect_kit::step_frame_cycle(rdram, object + se::frame_position, object + se::frame_speed, frames, ticks,
                                              {.ping_pong = (flags & sf::ping_pong) != 0,
                                               .end_past_last = (flags & sf::end_past_last_frame) != 0,
                                               .end_below_first = (flags & sf::end_below_first_frame) != 0});
    }
    if (ending) {
        const uint8_t k = load(rdram, object, se::end);
        // The end handler has the last word: a nonzero result keeps the object for this update.
        // Nothing is reset here, so if the cause remains, the handler is asked again at the next
        // update.
        if (k != 0 && call_kind(rdram, ctx, sd::end_handlers, k, object)) ending = false;
    }
    if (ending) fn::object_destroy(rdram, ctx, into(object));
}

RECOMP_FUNC void sprite_effect_draw(uint8_t* rdram, recomp_context* ctx) {
    // Only the low half of the third argument is the view, read as a signed number.
    ctx->r2 = reg_of(draw(rdram, ctx, U32(ctx->r4), U32(ctx->r5), static_cast<int16_t>(ctx->r6)));
}

RECOMP_FUNC void func_1513DF9C(uint8_t* rdram, recomp_context* ctx) {
    const uint32_t kind = behaviour_of(rdram, U32(ctx->r4));
    // Kinds of 13 and above fall back to routine 0, which keeps the read inside the array.
    const uint32_t k = kind < 13 ? message_of_behaviour[kind] : 0u;
    call_address(rdram, ctx, entry_of(rdram, sd::behaviour_messages, k), U32(ctx->r4), U32(ctx->r5), U32(ctx->r6));
}

// The kind's routine runs with the registers and stack as they came.
RECOMP_FUNC void sprite_effect_kind_destroy(uint8_t* rdram, recomp_context* ctx) {
    // The routine is called directly, without setting up arguments again, so it sees exactly what
    // this function was given.
    LOOKUP_FUNC(entry_of(rdram, sd::behaviour_table_a, behaviour_of(rdram, U32(ctx->r4))))(rdram, ctx);
}

// Works as sprite_effect_kind_destroy does, with the second behaviour table.
RECOMP_FUNC void sprite_effect_kind_free(uint8_t* rdram, recomp_context* ctx) {
    LOOKUP_FUNC(entry_of(rdram, sd::behaviour_table_b, behaviour_of(rdram, U32(ctx->r4))))(rdram, ctx);
}

RECOMP_FUNC void sprite_scratch_release(uint8_t* rdram, recomp_context* ctx) {
    // Passes the address of the slot array, not of the object, so the four slots are handled in
    // one call.
    fn::frame_scratch_release(rdram, ctx, ptr(U32(ctx->r4) + se::scratch));
}

RECOMP_FUNC void sprite_effect_release(uint8_t* rdram, recomp_context* ctx) {
    // The array pointers and the light state are passed separately, the same pair that creation
    // gave to the allocation.
    const vaddr block = U32(ctx->r4) + se::light_block;
    effect_kit::release_light_arrays(rdram, ctx, block + lb::arrays, block + lb::light_state);
}

// Differs from sprite_effect_destroy_free only in the last call; both give up the scratch blocks
// and the light arrays first.
RECOMP_FUNC void sprite_effect_destroy_retire(uint8_t* rdram, recomp_context* ctx) {
    const vaddr object = U32(ctx->r4);
    releases(rdram, ctx, object);
    fn::object_retire(rdram, ctx, into(object));
}

RECOMP_FUNC void sprite_effect_destroy_free(uint8_t* rdram, recomp_context* ctx) {
    const vaddr object = U32(ctx->r4);
    releases(rdram, ctx, object);
    fn::object_unlink_free(rdram, ctx, into(object));
}

RECOMP_FUNC void sprite_owner_message(uint8_t* rdram, recomp_context* ctx) {
    const vaddr object = U32(ctx->r4), data = U32(ctx->r5);
    // The owner and its id lie in the extra bytes behind the sprite, so this routine suits only
    // sprites created with a tail that holds both.
    const vaddr owner_at = object + se::tail, id_at = owner_at + 4;
    switch (U32(ctx->r6) & 0xFF) {
    case 26:  // a character is removed
        // The id is compared along with the address, so the message has to concern this sprite's
        // own character.
        if (effect_kit::owner_matches(rdram, owner_at, id_at, data)) {
            fn::object_destroy(rdram, ctx, into(object));
        }
        break;
    // When characters are exchanged the stored pair is updated, so that a later removal message is
    // matched against the right one.
    case 45: effect_kit::follow_exchanged_owner(rdram, owner_at, id_at, data); break;
    default: break;
    }
}

// The message dispatch calls its table entry without a null test, so a behaviour that ignores
// messages still needs a routine to call.
RECOMP_FUNC void sprite_message_none(uint8_t*, recomp_context*) {}
RECOMP_FUNC void effect_noop(uint8_t*, recomp_context*) {}
RECOMP_FUNC void effect_noop_b(uint8_t*, recomp_context*) {}

namespace {
// The addresses listed here are how the game's tables and calls by address reach these routines.
const GameFunction functions[] = {
    GAME_FUNC(sprite_scratch_release, 0x1513CA48, 0),
    GAME_FUNC(sprite_effect_destroy_retire, 0x1513CA6C, 0),
    GAME_FUNC(sprite_effect_destroy_free, 0x1513CAA0, 0),
    GAME_FUNC(sprite_effect_release, 0x1513CAD4, 0),
    GAME_FUNC(sprite_effect_kind_destroy, 0x1513CB58, 0),
    GAME_FUNC(sprite_effect_kind_free, 0x1513CBA4, 0),
    GAME_FUNC(sprite_effect_update, 0x1513CFE4, 0),
    GAME_FUNC(sprite_effect_create, 0x1513D2F0, 0),
    GAME_FUNC(sprite_effect_create_c, 0x1513D4B8, 0),
    GAME_FUNC(sprite_effect_create_std, 0x1513D524, 0),
    GAME_FUNC(sprite_effect_draw, 0x1513DB00, 0),
    GAME_FUNC(func_1513DF9C, 0x1513DF9C, 0),
    GAME_FUNC(sprite_message_none, 0x1513E070, 0),
    GAME_FUNC(sprite_owner_message, 0x1513E084, 0),
    GAME_FUNC(effect_noop, 0x1513E134, 0),
    GAME_FUNC(effect_noop_b, 0x1513E2A4, 0),
};
} // namespace

extern const FunctionTable sprite_effect_functions = functions;

} // namespace game
