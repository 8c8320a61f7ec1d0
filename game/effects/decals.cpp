// Decals: creation from a template with the five creators that place the
// quad flat or on a surface, the per-frame update with its handlers, fades
// and animation, the per-viewport draw of the stored quad, the class
// messages, and the destroy, free and release routines.
#include "game/effects/decals.h"

#include <array>

#include "game/characters/character_frame.h"
#include "game/debris_effects/console_blocks.h"
#include "game/effects/sprite_effects.h"
#include "game/effects/template_effects.h"
#include "game/frame.h"
#include "game/gfx/display_list.h"
#include "game/kernel/heap.h"
#include "game/kernel/standard_library.h"
#include "game/kit.h"
#include "game/behaviours/common/lit_objects.h"
#include "game/modes/object_lists.h"
#include "effect_kit.h"

namespace game {

namespace {

namespace dc = decal;
namespace df = decal_flags;
namespace dd = decal_data;
namespace lb = object_light_block;

// Floats stay as raw bits here; bits_float turns them back where a call wants a float.
template <unsigned N>
std::array<uint32_t, N> args_of(uint8_t* rdram, const recomp_context* ctx) {
    std::array<uint32_t, N> a;
    for (unsigned i = 0; i < N; i++) a[i] = arg_word(rdram, ctx, i);
    return a;
}

// What a creator asks for, in one shape for all five.
struct Request {
    vaddr source, colours;
    // Indices into the motion and end handler tables, where 0 means no handler. decal_create keeps
    // only the low byte of each.
    uint32_t motion, end;
    vaddr packed;            // surface creators: the triangle to fit to, or 0
    uint32_t x, y, z, w, h;  // float bits
    uint32_t angle, flip;
    uint32_t lights = 0, parameter = 0;
    bool light_at_point = false;
    // tail is the number of extra bytes allocated behind the decal record.
    uint32_t tail, tag, group;
};

// decal_create for a creator's request; the point (x, y, z) is the light
// position where the request asks for one.
vaddr create(uint8_t* rdram, recomp_context* ctx, const Request& r) {
    // The point is written for every request but handed over only when light_at_point is set. It
    // may live in this frame because decal_create copies its three words before returning.
    StackFrame frame(rdram, ctx, 12);
    const vaddr point = frame.at(0);
    write_u32(rdram, point, r.x);
    write_u32(rdram, point + 4, r.y);
    write_u32(rdram, point + 8, r.z);
    return fn::decal_create(rdram, ctx, ptr(r.source), ptr(r.colours), r.motion, r.end, r.flip, r.lights, r.parameter,
                            ptr(r.light_at_point ? point : 0u), r.tail, r.tag, r.group);
}

// decal_create sets the quad's texture coordinates and colours, and decal_orient then places its
// corners. A failed creation is passed on as 0.
vaddr create_flat(uint8_t* rdram, recomp_context* ctx, const Request& r) {
    const vaddr object = create(rdram, ctx, r);
    if (object != 0) {
        fn::decal_orient(rdram, ctx, into(object), bits_float(r.x), bits_float(r.y), bits_float(r.z), bits_float(r.w),
                         bits_float(r.h), r.angle);
    }
    return object;
}

vaddr create_on_surface(uint8_t* rdram, recomp_context* ctx, const Request& r) {
    const vaddr object = create(rdram, ctx, r);
    if (object == 0) return 0;
    if (fn::decal_fit_to_surface(rdram, ctx, into(object), nullptr, ptr(r.packed), bits_float(r.x), bits_float(r.y),
                                 bits_float(r.z), bits_float(r.w), bits_float(r.h), r.angle) != 0) {
        return object;
    }
    // A decal that could not be fitted is destroyed, not left unplaced, so the caller sees the
    // same 0 as for a failed allocation.
    fn::object_destroy(rdram, ctx, into(object));
    return 0;
}

// The surface creators' arguments from the triangle on (a[0] the template).
Request on_surface(const uint32_t* a, uint32_t lights, uint32_t parameter, bool light_at_point, const uint32_t* last) {
    // The surface creators take no colours, so the default ones are always used. The closing three
    // words come through their own pointer because their position varies: they start at a[13] when
    // lights are passed and at a[11] when they are not.
    return {.source = a[0], .colours = sprite_data::default_colors, .motion = a[1], .end = a[2], .packed = a[3],
            .x = a[4], .y = a[5], .z = a[6], .w = a[7], .h = a[8], .angle = a[9], .flip = a[10], .lights = lights,
            .parameter = parameter, .light_at_point = light_at_point, .tail = last[0], .tag = last[1],
            .group = last[2]};
}

// Entries are four bytes wide, so kind 3 is read at table + 12. The kind is not checked against
// the table's length.
vaddr entry_of(uint8_t* rdram, vaddr table, uint32_t kind) { return read_u32(rdram, table + 4 * kind); }

// The meaning of the answer is the caller's: false from a motion handler ends the decal, while
// true from an end handler lets it be destroyed.
bool call_kind(uint8_t* rdram, recomp_context* ctx, vaddr table, uint32_t kind, vaddr object) {
    return U32(call_address(rdram, ctx, entry_of(rdram, table, kind), object)) != 0;
}

// Without the flag the stored kind is ignored and entry 0 of the behaviour tables is used, so that
// entry must be a callable routine.
uint32_t behaviour_of(uint8_t* rdram, vaddr object) {
    return (load(rdram, object, dc::flags) & df::behaviour) ? load(rdram, object, dc::behaviour_kind) : 0u;
}

// The alpha level and the colour alpha share one start and one factor, so a decal with both flags
// fades them on the same schedule.
void fade(uint8_t* rdram, vaddr object, RecordField<uint8_t> level, int32_t life) {
    effect_kit::fade_level(rdram, object + level.offset, life, load(rdram, object, dc::fade_start),
                           load(rdram, object, dc::fade_factor));
}

// Returns the display list position after the decal's commands. A decal that is skipped returns dl
// unchanged, so the caller can go on writing from the result either way.
vaddr draw(uint8_t* rdram, recomp_context* ctx, vaddr dl, vaddr object, int16_t view) {
    if (!(load(rdram, object, dc::active) & 1)) return dl;
    const uint32_t flags = load(rdram, object, dc::flags);
    // Each viewport has one bit in the mask: view 2 is drawn only if bit 2 (value 4) is set.
    // Masking the view with 31 keeps the shift within the word.
    if ((flags & df::view_masked) && !((load(rdram, object, dc::view_mask) >> (static_cast<uint32_t>(view) & 31)) & 1)) {
        return dl;
    }
    // The lights and the look are written before the vertices, since the commands take effect in
    // list order and the quad must be loaded under its own state.
    dl = U32(fn::object_lights_emit(rdram, ctx, into(dl), into(object + dc::light_block), 0u, nullptr, 0u,
                                    static_cast<uint32_t>(int32_t{view}), ptr(object + dc::light_position), 2u,
                                    (flags & df::pass_light_word) ? load(rdram, object, dc::light_word) : 0u));
    // The flags choose between the decal's own modes and the defaults 3 and 4. Geometry bits add
    // up: a decal with both cull flags and no lighting gets 0x601.
    dl = effect_kit::emit_quad_look(
        rdram, ctx, dl,
        {.colour = object + dc::colour.offset,
         .alpha_level = load(rdram, object, dc::alpha_level),
         .grey_level = load(rdram, object, dc::grey_level),
         .prim_mode = (flags & df::own_prim_mode) ? load(rdram, object, dc::prim_mode) : 3u,
         .env_mode = (flags & df::own_env_mode) ? load(rdram, object, dc::env_mode) : 4u,
         .prim_min_level = 0,
         .geometry = 0x1u | ((flags & df::cull_front) ? 0x200u : 0u) | ((flags & df::cull_back) ? 0x400u : 0u) |
                     ((flags & df::lit) ? 0x20000u : 0u),
         .sprite = load(rdram, object, dc::sprite),
         .frame_position = load(rdram, object, dc::frame_position),
         .texture_parameter = 2,
         .load_mode = (flags & df::load_mode_3e) ? 0x3Eu : 3u,
         .combiner = load(rdram, object, dc::combiner),
         .render_mode = load(rdram, object, dc::render_mode),
         .other_high = 0x2CA0 | 0x80000});
    DisplayListWriter out(rdram, dl);
    // The command holds the address of the quad inside the object, not a copy of it, so the
    // object's memory must stay intact until the list has been run.
    out.put(dl::vertex(4, 0, object + dc::quad));
    // Corner numbers are doubled in the command, so bytes 00 02 04 name corners 0, 1 and 2. The
    // two triangles share the diagonal from 0 to 2.
    out.put(0x05000204, 0);  // triangle 0, 1, 2
    out.put(0x05000406, 0);  // triangle 0, 2, 3
    return out.position();
}

} // namespace

// Builds a decal from a template and returns it in r2, or 0 if the allocation fails. The corners
// are not placed here; the flat and surface creators do that with the returned object.
RECOMP_FUNC void decal_create(uint8_t* rdram, recomp_context* ctx) {
    const auto a = args_of<11>(rdram, ctx);
    const vaddr source = a[0], colours = a[1] != 0 ? a[1] : sprite_data::default_colors;
    const uint32_t motion = a[2], end = a[3], flip = a[4], lights = a[5], parameter = a[6];
    const vaddr light_position = a[7];
    const uint32_t tail = a[8], tag = a[9], group = a[10];
    // The class depends on the template's flags, so they are read before there is an object. Field
    // offsets count from the start of the object, hence the subtraction of template_at to reach
    // the same field in the template.
    const uint32_t flags = read_u32(rdram, source + dc::flags.offset - dc::template_at);
    const uint32_t cls = (flags & df::class_74) ? dc::class_74 : dc::class_plain;
    const vaddr object =
        U32(fn::object_create(rdram, ctx, cls, group, dc::size + tail, static_cast<uint32_t>(heap::Align::mode1),
                              tag & 0xFF, static_cast<uint32_t>(heap::Owner::level)));
    // Makes 0 the result for the early return. The calls further down may overwrite r2, which is
    // why it is set again at the end.
    ctx->r2 = reg_of(object);
    if (object == 0) return;
    // The template has to be in place before the texture coordinates are set, because the sprite
    // is then read from the object.
    fn::memcpy(rdram, ctx, into(object + dc::template_at), ptr(source), dc::template_size);
    fn::quad_set_texcoords(rdram, ctx, into(object + dc::quad), uint32_t{load(rdram, object, dc::sprite)}, flip);
    fn::quad_set_colors(rdram, ctx, into(object + dc::quad), ptr(colours));
    store(rdram, object, dc::motion, static_cast<uint8_t>(motion));
    // Update and draw both test bit 0 of this field and skip the decal when it is clear.
    store(rdram, object, dc::active, 1u);
    store(rdram, object, dc::word_14, 0u);
    const vaddr block = object + dc::light_block;
    store(rdram, block, lb::count, lights);
    store(rdram, object, dc::end, static_cast<uint8_t>(end));
    store(rdram, block, lb::parameter, parameter);
    // Cleared before the allocation, so that no leftover word can pass for an array when
    // decal_release later works on the same fields.
    zero_words(rdram, block + lb::arrays.offset, 5);  // the four arrays and the state
    effect_kit::alloc_light_arrays(rdram, ctx, block + lb::arrays.offset, block + lb::light_state.offset, lights);
    // Without a position the object's light position is left as it stands.
    if (light_position != 0) copy_words(rdram, object + dc::light_position, light_position, 3);
    ctx->r2 = reg_of(object);
}

// Lights and parameter keep their defaults of 0, and no light position is passed on.
RECOMP_FUNC void decal_create_flat(uint8_t* rdram, recomp_context* ctx) {
    const auto a = args_of<14>(rdram, ctx);
    ctx->r2 = reg_of(create_flat(rdram, ctx,
                                 {.source = a[0], .colours = a[1], .motion = a[2], .end = a[3], .packed = 0,
                                  .x = a[4], .y = a[5], .z = a[6], .w = a[7], .h = a[8], .angle = a[9],
                                  .flip = a[10], .tail = a[11], .tag = a[12], .group = a[13]}));
}

// Creates a decal and frees nothing. It differs from decal_create_flat in taking a light count and
// parameter as words 11 and 12, which moves the closing three words to 13, and in using the
// decal's own point as the light position.
RECOMP_FUNC void decal_free_lit(uint8_t* rdram, recomp_context* ctx) {
    const auto a = args_of<16>(rdram, ctx);
    ctx->r2 = reg_of(create_flat(rdram, ctx,
                                 {.source = a[0], .colours = a[1], .motion = a[2], .end = a[3], .packed = 0,
                                  .x = a[4], .y = a[5], .z = a[6], .w = a[7], .h = a[8], .angle = a[9],
                                  .flip = a[10], .lights = a[11], .parameter = a[12], .light_at_point = true,
                                  .tail = a[13], .tag = a[14], .group = a[15]}));
}

// The lit surface creator: words 11 and 12 are the light count and parameter, and the decal's
// point is also the light position.
RECOMP_FUNC void decal_on_surface(uint8_t* rdram, recomp_context* ctx) {
    const auto a = args_of<16>(rdram, ctx);
    ctx->r2 = reg_of(create_on_surface(rdram, ctx, on_surface(a.data(), a[11], a[12], true, &a[13])));
}

// The same without lights, so the closing three words follow directly after flip.
RECOMP_FUNC void decal_on_surface_at(uint8_t* rdram, recomp_context* ctx) {
    const auto a = args_of<14>(rdram, ctx);
    ctx->r2 = reg_of(create_on_surface(rdram, ctx, on_surface(a.data(), 0, 0, false, &a[11])));
}

// Forwards to decal_on_surface_at with every word after the second moved down by one, so a[2]
// becomes the motion and a[4] the triangle.
RECOMP_FUNC void decal_on_surface_b(uint8_t* rdram, recomp_context* ctx) {
    const auto a = args_of<15>(rdram, ctx);
    // The word after the template is not read.
    ctx->r2 = reg_of(fn::decal_on_surface_at(rdram, ctx, ptr(a[0]), a[2], a[3], ptr(a[4]), bits_float(a[5]),
                                             bits_float(a[6]), bits_float(a[7]), bits_float(a[8]), bits_float(a[9]),
                                             a[10], a[11], a[12], a[13], a[14]));
}

// One frame's step: life, motion handler, fades, animation, then the end handler. The first three
// kinds of step that can end the decal only set ending, so the decision to destroy is taken in one
// place at the bottom.
RECOMP_FUNC void decal_update(uint8_t* rdram, recomp_context* ctx) {
    const vaddr object = U32(ctx->r4);
    if (!(load(rdram, object, dc::active) & 1)) return;
    const int32_t ticks = read_s32(rdram, character_frame::frame_ticks);
    // Read once, before the motion handler, so a flag the handler changes takes effect in this
    // routine only from the next update.
    const uint32_t flags = load(rdram, object, dc::flags);
    bool ending = false;
    // Only a timed decal loses life; any other lasts until its motion handler or its animation
    // ends it.
    if (flags & df::timed) ending = effect_kit::count_life_down(rdram, object + dc::life.offset, ticks);
    // The motion handler runs even when the decal is already ending.
    if (const uint8_t k = load(rdram, object, dc::motion); k != 0 && !call_kind(rdram, ctx, dd::motion_handlers, k, object)) {
        ending = true;
    }
    // Read after the motion handler, so the fades see a life value the handler may have changed.
    const int32_t life = load(rdram, object, dc::life);
    if (!ending && (flags & df::fade_alpha_level)) fade(rdram, object, dc::alpha_level, life);
    if (!ending && (flags & df::fade_colour_alpha)) fade(rdram, object, dc::colour_alpha, life);
    // A speed of 0 holds the current frame, and such a decal cannot end through its animation.
    if (!ending && load(rdram, object, dc::frame_speed) != 0) {
        const uint32_t frames = effect_kit::sprite_frame_count(rdram, load(rdram, object, dc::sprite));
        ending = effect_kit::step_frame_cycle(rdram, object + dc::frame_position.offset,
                                              object + dc::frame_speed.offset, frames, ticks,
                                              {.ping_pong = (flags & df::ping_pong) != 0,
                                               .end_past_last = (flags & df::end_past_last_frame) != 0,
                                               .end_below_first = (flags & df::end_below_first_frame) != 0,
                                               .stop_on_last = (flags & df::stop_on_last_frame) != 0,
                                               .stop_on_first = (flags & df::stop_on_first_frame) != 0});
    }
    if (!ending) return;
    // Unlike a sprite's, a decal's end handler answers non-zero to let it go.
    const uint8_t k = load(rdram, object, dc::end);
    // With no end handler the decal is destroyed at once. If a handler answers 0 the object stays,
    // and the next update runs all the steps on it again.
    if (k == 0 || call_kind(rdram, ctx, dd::end_handlers, k, object)) {
        fn::object_destroy(rdram, ctx, into(object));
    }
}

// The view is cut to a signed 16-bit value, so 0xFFFF arrives in draw as -1.
RECOMP_FUNC void decal_draw(uint8_t* rdram, recomp_context* ctx) {
    ctx->r2 = reg_of(draw(rdram, ctx, U32(ctx->r4), U32(ctx->r5), static_cast<int16_t>(ctx->r6)));
}

// The routines below run the table's routine with the registers and stack
// as they came.
RECOMP_FUNC void decal_message(uint8_t* rdram, recomp_context* ctx) {
    LOOKUP_FUNC(read_u32(rdram, dd::message_routine))(rdram, ctx);
}

// The kind is read from the object, so its flags and behaviour fields must still be intact when
// this is called.
RECOMP_FUNC void decal_kind_destroy(uint8_t* rdram, recomp_context* ctx) {
    LOOKUP_FUNC(entry_of(rdram, dd::behaviour_table_a, behaviour_of(rdram, U32(ctx->r4))))(rdram, ctx);
}

RECOMP_FUNC void decal_kind_free(uint8_t* rdram, recomp_context* ctx) {
    LOOKUP_FUNC(entry_of(rdram, dd::behaviour_table_b, behaviour_of(rdram, U32(ctx->r4))))(rdram, ctx);
}

// Counterpart of the allocation in decal_create: it hands over the same two addresses in the light
// block.
RECOMP_FUNC void decal_release(uint8_t* rdram, recomp_context* ctx) {
    const vaddr block = U32(ctx->r4) + dc::light_block;
    effect_kit::release_light_arrays(rdram, ctx, block + lb::arrays.offset, block + lb::light_state.offset);
}

// The light arrays go first, because their addresses are stored in the object itself. The object
// is kept in a local since the call may change r4.
RECOMP_FUNC void decal_destroy_retire(uint8_t* rdram, recomp_context* ctx) {
    const vaddr object = U32(ctx->r4);
    fn::decal_release(rdram, ctx, ptr(object));
    fn::object_retire(rdram, ctx, into(object));
}

// Same order for the same reason: once the object is freed its light block can no longer be read.
RECOMP_FUNC void decal_destroy_free(uint8_t* rdram, recomp_context* ctx) {
    const vaddr object = U32(ctx->r4);
    fn::decal_release(rdram, ctx, ptr(object));
    fn::object_unlink_free(rdram, ctx, into(object));
}

// Leaves memory and registers, r2 included, as they were.
RECOMP_FUNC void decal_message_none(uint8_t*, recomp_context*) {}

namespace {
const GameFunction functions[] = {
    GAME_FUNC(decal_update, 0x1513C060, 0),
    GAME_FUNC(decal_create, 0x1513C350, 0),
    GAME_FUNC(decal_free_lit, 0x1513C4EC, 0),
    GAME_FUNC(decal_create_flat, 0x1513C5B0, 0),
    GAME_FUNC(decal_on_surface, 0x1513C650, 0),
    GAME_FUNC(decal_on_surface_at, 0x1513C73C, 0),
    GAME_FUNC(decal_on_surface_b, 0x1513C804, 0),
    GAME_FUNC(decal_destroy_retire, 0x1513C8D4, 0),
    GAME_FUNC(decal_destroy_free, 0x1513C900, 0),
    GAME_FUNC(decal_release, 0x1513C92C, 0),
    GAME_FUNC(decal_kind_destroy, 0x1513C9B0, 0),
    GAME_FUNC(decal_kind_free, 0x1513C9FC, 0),
    GAME_FUNC(decal_draw, 0x1513CBF0, 0),
    GAME_FUNC(decal_message, 0x1513CF9C, 0),
    GAME_FUNC(decal_message_none, 0x1513CFD0, 0),
};
} // namespace

// A const at namespace scope is local to its source file by default; extern gives the table
// external linkage.
extern const FunctionTable decal_functions = functions;

} // namespace game
