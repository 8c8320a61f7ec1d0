/*
 * Puts a mark on a surface triangle and, when asked to and the triangle faces down, starts an
 * object that drips from it. The work is a chain in which each step needs the one before: a look
 * is picked for the kind, a decal is made from a template built in the stack frame, the triangle's
 * normal is tested, and the emitter is created and given its payload. A failure ends the chain but
 * leaves what was already made.
 */
#include <optional>

#include "game/behaviours/common/random.h"
#include "game/debris_effects/console_blocks.h"
#include "game/debris_effects/landing.h"
#include "game/debris_effects/pickers.h"
#include "game/debris_effects/random_effects.h"
#include "game/frame.h"
#include "game/kit.h"
#include "game/behaviours/common/geometry.h"
#include "game/behaviours/common/handler_objects.h"
#include "game/behaviours/common/vectors.h"
#include "game/effects/decals.h"

namespace game {

namespace {

namespace dt = decal_template;
namespace dp = drip_payload;

constexpr uint32_t timed_flag = 1u << 0, fine_filter_flag = 1u << 17;
constexpr uint32_t base_flags = 0xF700;  // colour modes, lighting, viewport mask, light parameter, alpha fade
constexpr int16_t untimed = -1, untimed_ticks = 300;
constexpr float drip_size_factor = 4.5f, facing_down = -0.5f;

// The template is cleared first, so fields not stored here are 0. A lifetime of -1 stores 300
// ticks but leaves the timed flag clear, whereas a lifetime of 120 stores 120 and sets it.
void fill_template(uint8_t* rdram, vaddr t, uint8_t kind, uint8_t look, uint8_t alpha, int16_t lifetime, bool render,
                   bool lit) {
    zero_words(rdram, t, dt::size / 4);
    uint32_t flags = base_flags | (lifetime != untimed ? timed_flag : 0);
    if (read_u8(rdram, random_effect_data::bright_material + kind) != 0) flags |= fine_filter_flag;
    store(rdram, t, dt::flags, flags);
    store(rdram, t, dt::lifetime, lifetime == untimed ? untimed_ticks : lifetime);
    store(rdram, t, dt::sprite, look);
    store(rdram, t, dt::alpha, alpha);
    store(rdram, t, dt::second_alpha, 255);
    store(rdram, t, dt::colour[3], 255);
    store(rdram, t, dt::environment_mode, 7);
    store(rdram, t, dt::combiner, lit ? 59 : 34);
    store(rdram, t, dt::render_mode, render ? 2 : 3);
    store(rdram, t, dt::viewport_mask, 255);
    store(rdram, t, dt::fade_start, 32);
    store(rdram, t, dt::fade_rate, 7);
}

// Whether the triangle faces down (a ceiling or an overhang); vectors are
// worked out in the frame's scratch.
bool faces_down(uint8_t* rdram, recomp_context* ctx, vaddr triangle, vaddr scratch, vaddr normal) {
    // A triangle without a normal counts as not facing down, so it gets no drips. The first two
    // outputs share one buffer because only the normal is used afterwards.
    if (fn::triangle_normal(rdram, ctx, ptr(triangle), into(scratch), into(scratch), into(normal)) == 0) return false;
    fn::vec3_normalize(rdram, ctx, ptr(normal), into(normal), nullptr, nullptr);
    fn::vec3_dot(rdram, ctx, ptr(normal), ptr(surface_splat_data::downward));
    // The dot product comes back in f0 and must be read before another call. Between unit vectors,
    // a value under -0.5 means they are more than 120 degrees apart.
    return ctx->f0.fl < facing_down;
}

} // namespace

RECOMP_FUNC void splat_on_surface(uint8_t* rdram, recomp_context* ctx) {
    uint32_t a[11];
    for (uint32_t i = 0; i < 11; i++) a[i] = arg_word(rdram, ctx, i);
    const uint8_t kind = a[0] & 0xFF, alpha = a[2] & 0xFF, lit = a[7] & 0xFF;
    const vaddr triangle = a[3], position = a[4];
    const int16_t lifetime = static_cast<int16_t>(a[5]);
    const uint32_t tag = a[9] & 0xFF, group = a[10];
    ctx->r2 = 0;
    const std::optional<uint8_t> look = run_table_picker(rdram, ctx, PickerTable::mark_looks, kind);
    if (!look) return;

    // One frame holds the template, the payload and two 12-byte vectors, in that order; the
    // offsets below depend on it.
    StackFrame frame(rdram, ctx, dt::size + dp::size + 2 * 12);
    const vaddr t = frame.at(0), payload = frame.at(dt::size), scratch = frame.at(dt::size + dp::size);
    const vaddr normal = scratch + 12;
    fill_template(rdram, t, kind, *look, alpha, lifetime, (a[6] & 0xFF) != 0, lit != 0);
    // The three numbers are drawn ahead of the call to fix their order. The low bits of r2 and r3
    // form a value from 0 to 3: r2 odd and r3 even give 1, the reverse gives 2.
    const uint32_t r1 = draw_u32(rdram, ctx), r2 = draw_u32(rdram, ctx), r3 = draw_u32(rdram, ctx);
    const vaddr decal = U32(fn::decal_on_surface(rdram, ctx, ptr(t), 0u, 0u, ptr(triangle), read_f32(rdram, position),
                                                 read_f32(rdram, position + 4), read_f32(rdram, position + 8),
                                                 bits_float(a[1]), bits_float(a[1]), r1 & 0xFF, ((r3 & 1) << 1) + (r2 & 1),
                                                 lit ? 3u : 0u, lit ? 255u : 0u, 0u, tag, group));
    // Drips need both a decal that was really made and the caller's request in argument 8.
    if (decal == 0 || (a[8] & 0xFF) == 0) return;
    if (!faces_down(rdram, ctx, triangle, scratch, normal)) return;

    const bool timed = lifetime != untimed;
    // The emitter gets the same span as the decal's template: the given lifetime, or 300 ticks
    // when untimed.
    const vaddr emitter = U32(fn::spawn_simple_object(rdram, ctx,
                                                      static_cast<uint32_t>(timed ? lifetime : untimed_ticks),
                                                      0xFFFFFFFFu, uint32_t{surface_splat_data::drip_update_handler},
                                                      0xFFFFFFFFu, timed ? 1u : 0u, 0u, dp::size, tag, group));
    if (emitter == 0) return;
    zero_words(rdram, payload, dp::size / 4);
    // The decal's size scales the drops: a size of 10 gives 45.
    store(rdram, payload, dp::drop_size, bits_float(a[1]) * drip_size_factor);
    copy_words(rdram, payload + dp::position, position, 3);
    store(rdram, payload, dp::alpha, alpha);
    store(rdram, payload, dp::lit, lit);
    store(rdram, payload, dp::kind, kind);
    // The payload is built in the frame and copied only once the emitter exists, behind the
    // object's own header.
    copy_words(rdram, emitter + dp::object_offset, payload, dp::size / 4);
}

namespace {
const GameFunction functions[] = {
    GAME_FUNC(splat_on_surface, 0x151D9B8C, 804),
};
} // namespace

extern const FunctionTable surface_splat_functions = functions;

} // namespace game
