/*
 * Fills an entity's shape with particles or sprites, in a number that grows with the shape's
 * volume. Each entry point passes the entity and a rate to fill, which measures the volume and
 * calls an emit lambda once per element. The lambda draws random values through Draws, finds a
 * spot with place, completes a template in the stack frame and hands it to a creator. All draws
 * advance the same generator, so their order decides what every later element looks like.
 */
#include "game/behaviours/common/volume_emitters.h"

#include <cmath>

#include "game/behaviours/common/entities.h"
#include "game/behaviours/common/random.h"
#include "game/effects/particles.h"
#include "game/effects/sprite_effects.h"
#include "game/effects/template_effects.h"
#include "game/frame.h"
#include "game/kernel/standard_library.h"
#include "game/collision/point_queries.h"
#include "game/collision/world.h"
#include "game/framework/emitter_positions.h"
#include "game/sections/console_library.h"

namespace game {

using namespace volume_emitter_data;
namespace pt = particle_template;
namespace et = effect_template;

namespace {

constexpr uint32_t no_tag = 0xFF;

// Works in whole words, so a count that is no multiple of 4 would be rounded up and clear bytes
// past the end.
void zero(uint8_t* rdram, vaddr to, uint32_t bytes) {
    for (uint32_t i = 0; i < bytes; i += 4) write_u32(rdram, to + i, 0);
}

float k(uint8_t* rdram, vaddr at, uint32_t i) { return read_f32(rdram, at + 4 * i); }

// The emitters' random values: the generator's word times the console
// clock (the clock read first), whole, or its low half scaled.
class Draws {
public:
    // The scale is read once, from an entry of the emitter's own constant table, and f() then runs
    // from 0 to 65,535 times that scale.
    Draws(uint8_t* rdram, recomp_context* ctx, vaddr scale) : rdram_(rdram), ctx_(ctx), scale_(read_f32(rdram, scale)) {}
    uint32_t m() {
        const uint32_t clock = U32(fn::clock_get_count_recomp(rdram_, ctx_));
        // The product wraps at 32 bits. Every call advances the generator by one word, so adding,
        // dropping or moving a draw changes all values after it.
        return clock * draw_u32(rdram_, ctx_);
    }
    float f() { return static_cast<float>(m() & 0xFFFF) * scale_; }
    // One plain bit of the generator.
    bool bit() { return (draw_u32(rdram_, ctx_) & 1) != 0; }

private:
    uint8_t* rdram_;
    recomp_context* ctx_;
    float scale_;
};

// Where an element goes: a point of the footprint at a height in the middle
// half of the band there, and the distance d to the band's nearer edge.
struct Place {
    float x, y, z, d;
};

Place place(uint8_t* rdram, recomp_context* ctx, vaddr entity, Draws& draws) {
    StackFrame frame(rdram, ctx, 0x28);
    const vaddr x = frame.at(0x18), z = frame.at(0x1C), top_at = frame.at(0x20), bottom_at = frame.at(0x24);
    fn::emitter_pick_position(rdram, ctx, ptr(entity), into(x), into(z), into(top_at), into(bottom_at));
    const float top = read_f32(rdram, top_at), bottom = read_f32(rdram, bottom_at);
    const float h = top - bottom;
    // The height takes one draw. For a band from 0 to 100, f() = 0 gives y = 25 and d = 25, while
    // f() = 0.5 gives y = 50 and d = 50.
    const float y = bottom + h * 0.25f + draws.f() * h * 0.5f;
    return {read_f32(rdram, x), y, read_f32(rdram, z), std::fmin(std::fabs(y - top), std::fabs(y - bottom))};
}

// The collision region holding the element: its visibility follows it.
vaddr region_of(uint8_t* rdram, recomp_context* ctx, const Place& p) {
    fn::col_select_set(rdram, ctx, 0u);
    // The coordinates are truncated toward zero, so -0.5 and 0.5 both look up 0.
    return U32(fn::coltree_find_region(rdram, ctx, U32(trunc_w_s(p.x)), U32(trunc_w_s(p.z))));
}

// The elements of one call: volume × rate × the emitter's count factor,
// one per whole unit above 1.0; the fraction is dropped.
template <typename Emit>
void fill(uint8_t* rdram, recomp_context* ctx, vaddr entity, float rate, vaddr count_factor, Emit&& emit) {
    // The volume routine leaves its result in f0, so it has to be picked up before another call
    // can overwrite that register.
    const float volume = [&] {
        fn::entity_shape_volume(rdram, ctx, ptr(entity));
        return ctx->f0.fl;
    }();
    // The test is strictly above 1.0: a count of 3.5 emits at 3.5, 2.5 and 1.5, three elements,
    // but exactly 3.0 emits only two. A count of 1.0 or less, zero and negative ones included,
    // emits none.
    for (float n = volume * rate * read_f32(rdram, count_factor); n > 1.0f; n -= 1.0f) emit();
}

// Particles: lit, without payload, moved by motion routine 14.
enum class Sizes { small_ids_half, whole, sprite_57_scaled };

struct ParticleEmitter {
    vaddr constants;   // count, random, velocity x, velocity z (two), spin x, spin z[, sprite-57 scale]
    uint32_t flags;
    vaddr sprite_ids;  // 0: the one sprite below
    uint32_t sprite_count;
    uint16_t sprite;
    Sizes sizes;
};

// With an id table the sprite is drawn anew for each element and the fixed sprite field is only a
// starting value; without one, as in `single`, every element is sprite 83. Only the
// sprite_57_scaled setting reads the eighth constant, so only that table needs it.
constexpr ParticleEmitter mixed{mixed_particles, 0x5D40, mixed_sprite_ids, 9, 0, Sizes::small_ids_half};
constexpr ParticleEmitter single{single_particles, 0x4D40, 0, 0, 83, Sizes::whole};
constexpr ParticleEmitter lit_fill{fill_particles, 0x4D40, fill_sprite_ids, 14, 0, Sizes::sprite_57_scaled};

bool small_sprite(uint16_t id) {
    for (const uint16_t s : {72, 75, 78, 79, 80, 81}) {
        if (id == s) return true;
    }
    return false;
}

void emit_particles(uint8_t* rdram, recomp_context* ctx, vaddr entity, float rate, const ParticleEmitter& p) {
    StackFrame frame(rdram, ctx, 0x20 + pt::size + 4);
    const vaddr t = frame.at(0x20);
    // The template is cleared and given its shared fields once per call. The lambda rewrites only
    // what varies, so a field set there must be set for every element, or it would carry over from
    // the one before. The middle spin component is never written and stays zero.
    zero(rdram, t, pt::size + 4);
    store(rdram, t, pt::radius, 1.0f);
    store(rdram, t, pt::rebound, 1.0f);
    for (uint32_t i = 0; i < 3; i++) write_f32(rdram, t + pt::scale + 4 * i, 1.0f);
    store(rdram, t, pt::flags, p.flags);
    store(rdram, t, pt::life, int16_t{element_life});
    store(rdram, t, pt::sprite, p.sprite);
    store(rdram, t, pt::alpha, uint8_t{255});
    store(rdram, t, pt::motion, uint8_t{14});
    store(rdram, t, pt::matrix, uint8_t{2});
    store(rdram, t, pt::fade_start, int16_t{1});
    store(rdram, t, pt::fade_factor, int16_t{255});
    Draws draws(rdram, ctx, p.constants + 4);
    // Skips the count factor and the random scale, so c(0) is the third float of the table, the x
    // velocity.
    const auto c = [&](uint32_t i) { return k(rdram, p.constants, 2 + i); };
    fill(rdram, ctx, entity, rate, p.constants, [&] {
        const Place at = place(rdram, ctx, entity, draws);
        write_f32(rdram, t + pt::position, at.x);
        write_f32(rdram, t + pt::position + 4, at.y);
        write_f32(rdram, t + pt::position + 8, at.z);
        // Scaled by the distance to the nearer edge of the band, so elements close to the edge get
        // small values: with d = 40, f() = 0 gives 10 and f() = 1 gives 40. The y slot of the
        // velocity receives the start height itself, as motion routine 14 is handed it.
        store(rdram, t, pt::gravity, (0.75f * draws.f() + 0.25f) * at.d);
        write_f32(rdram, t + pt::velocity, 2.0f * draws.f() * c(0));
        write_f32(rdram, t + pt::velocity + 4, at.y);
        write_f32(rdram, t + pt::velocity + 8, draws.f() * c(1) + c(2));
        for (uint32_t i = 0; i < 3; i++) write_f32(rdram, t + pt::angles + 4 * i, draws.f() * 360.0f);
        write_f32(rdram, t + pt::spin, draws.f() * c(3));
        write_f32(rdram, t + pt::spin + 8, draws.f() * c(4));
        uint16_t sprite = p.sprite;
        if (p.sprite_ids != 0) {
            // This draw happens only with an id table, so the single-sprite emitter uses one draw
            // fewer per element. The remainder keeps the index within the table.
            sprite = read_u16(rdram, p.sprite_ids + 2 * (draws.m() % p.sprite_count));
            store(rdram, t, pt::sprite, sprite);
        }
        // One quarter of f() is added to a base that depends on the sprite: 0.5 for the small ids
        // and 1.0 for others in the mixed set. In the last set the base is 0.5, and sprite 57 has
        // the whole sum multiplied.
        float size = draws.f() * 0.25f;
        switch (p.sizes) {
        case Sizes::small_ids_half: size += small_sprite(sprite) ? 0.5f : 1.0f; break;
        case Sizes::whole: size += 1.0f; break;
        case Sizes::sprite_57_scaled:
            size += 0.5f;
            if (sprite == 57) size *= c(5);
            break;
        }
        store(rdram, t, pt::width, size);
        store(rdram, t, pt::height, size);
        store(rdram, t, pt::view_owner, region_of(rdram, ctx, at));
        fn::particle_spawn_simple(rdram, ctx, ptr(t), 3u, 255u, 0u, no_tag, 1u);
    });
}

// Template-effect sprites, moved by update callback 23 with a 28-byte
// payload {size, 0, 0, two bytes, two floats, 1.0, 1.0}.
constexpr uint32_t sprite_payload = 28;

enum class Look { lit, red };

void emit_effect_sprites(uint8_t* rdram, recomp_context* ctx, vaddr entity, float rate, Look look) {
    const vaddr c = look == Look::lit ? lit_sprites : red_sprites;
    StackFrame frame(rdram, ctx, 0x20 + et::size + sprite_payload + 4);
    const vaddr t = frame.at(0x20), payload = t + et::size;
    // The two tables differ in layout: the random scale is the third float for the lit look and
    // the fourth for the red one. Floats four to six hold the motion factors in both.
    Draws draws(rdram, ctx, c + (look == Look::lit ? 8 : 12));
    const float motion[3] = {k(rdram, c, 4), k(rdram, c, 5), k(rdram, c, 6)};
    fill(rdram, ctx, entity, rate, c, [&] {
        // Template and payload lie back to back, so one clear covers both, and bytes that the
        // chosen look leaves out reach the creator as zero.
        zero(rdram, t, et::size + sprite_payload + 4);
        store(rdram, t, et::geometry_set, 0x00200005u);
        store(rdram, t, et::render_mode, uint8_t{3});
        store(rdram, t, et::timer, int16_t{element_life});
        store(rdram, t, et::intensity, uint8_t{255});
        store(rdram, t, et::fade_start, int16_t{1});
        store(rdram, t, et::fade_rate, int16_t{255});
        store(rdram, t, et::resize_start, int16_t{1});
        store(rdram, t, et::resize_factor, 1.0f);
        store(rdram, t, et::update_callback, int8_t{23});
        store(rdram, t, et::expire_callback, int8_t{-1});
        store(rdram, t, et::draw_callback, int8_t{-1});
        float size = 0.0f;
        uint32_t flags = 0;
        if (look == Look::lit) {
            // With f() = 0.5 the lit size is 225 and the red one below 500. The size must be final
            // before the payload floats are made, because they are fractions of it.
            size = 50.0f + draws.f() * 350.0f;
            const bool wide = draws.bit();
            // One random bit decides between two shapes: animation 88 at full size, or animation
            // 64 with the size multiplied by the fourth constant.
            if (!wide) size *= k(rdram, c, 3);
            store(rdram, t, et::animation, uint8_t{wide ? uint8_t{88} : uint8_t{64}});
            store(rdram, t, et::colour_b_alpha, static_cast<uint8_t>(value_in_range(draws.m(), 50, 100)));
            // The lit look stores two bytes from 2 to 5, the red one two from 0 to 2.
            for (uint32_t i = 0; i < 2; i++) write_u8(rdram, payload + 6 + i, static_cast<uint8_t>(2 + (draws.m() & 3)));
            for (uint32_t i = 0; i < 2; i++) write_f32(rdram, payload + 8 + 4 * i, (draws.f() * 0.25f + k(rdram, c, 1)) * size);
            flags = 0x3C000;
        } else {
            size = 200.0f + draws.f() * 600.0f;
            store(rdram, t, et::colour_b_alpha, static_cast<uint8_t>(value_in_range(draws.m(), 50, 70)));
            for (uint32_t i = 0; i < 2; i++) write_u8(rdram, payload + 6 + i, static_cast<uint8_t>(draws.m() % 3));
            for (uint32_t i = 0; i < 2; i++) {
                write_f32(rdram, payload + 8 + 4 * i, (draws.f() * k(rdram, c, 2) + k(rdram, c, 1)) * size);
            }
            flags = 0x82C000;
        }
        if (draws.bit()) flags |= effect_flags::mirror_x;
        if (draws.bit()) flags |= effect_flags::mirror_y;
        if (look == Look::red) {
            // Only the first byte of each colour is set here, for the red look alone; the lit look
            // leaves both at the zero from the clear.
            write_u8(rdram, t + et::colour_b, static_cast<uint8_t>(value_in_range(draws.m(), 80, 55)));
            write_u8(rdram, t + et::colour_a, static_cast<uint8_t>(value_in_range(draws.m(), 180, 45)));
        }
        store(rdram, t, et::colour_a_alpha, uint8_t{255});
        store(rdram, t, et::width, size);
        store(rdram, t, et::height, size);
        store(rdram, t, et::flags, flags);
        const Place at = place(rdram, ctx, entity, draws);
        write_f32(rdram, t + et::position, at.x);
        write_f32(rdram, t + et::position + 4, at.y);
        write_f32(rdram, t + et::position + 8, at.z);
        store(rdram, t, et::vertical_acceleration, (0.75f * draws.f() + 0.25f) * at.d);
        write_f32(rdram, t + et::velocity, 2.0f * draws.f() * motion[0]);
        write_f32(rdram, t + et::velocity + 4, at.y);
        write_f32(rdram, t + et::velocity + 8, draws.f() * motion[1] + motion[2]);
        store(rdram, t, et::combiner, uint8_t{look == Look::lit ? uint8_t{0x44} : uint8_t{0x51}});
        if (look == Look::red) store(rdram, t, et::animation, uint8_t{108});
        store(rdram, t, et::colour_mode_a, uint8_t{look == Look::lit ? uint8_t{6} : uint8_t{8}});
        store(rdram, t, et::colour_mode_b, uint8_t{look == Look::lit ? uint8_t{8} : uint8_t{6}});
        store(rdram, t, et::linked_record, region_of(rdram, ctx, at));
        write_f32(rdram, payload, size);
        write_f32(rdram, payload + 0x10, 1.0f);
        write_f32(rdram, payload + 0x14, 1.0f);
        const vaddr effect = U32(fn::effect_from_template(rdram, ctx, ptr(t), 2u, nullptr, sprite_payload, no_tag, 1u));
        // The creator is told the payload's size but the bytes are copied in afterwards, behind
        // the effect's own record. It returns 0 when it makes no effect, and then there is nowhere
        // to copy to.
        if (effect != 0) fn::memcpy(rdram, ctx, into(effect + template_effect::payload), ptr(payload), sprite_payload);
    });
}

} // namespace

// Each is handed (entity, rate).
RECOMP_FUNC void volume_particles_mixed(uint8_t* rdram, recomp_context* ctx) {
    // The rate arrives as raw bits in r5, because the MIPS calling convention passes a float that
    // follows an integer argument in an integer register.
    emit_particles(rdram, ctx, U32(ctx->r4), bits_float(ctx->r5), mixed);
}

RECOMP_FUNC void volume_particles_single(uint8_t* rdram, recomp_context* ctx) {
    emit_particles(rdram, ctx, U32(ctx->r4), bits_float(ctx->r5), single);
}

RECOMP_FUNC void entity_fill_lit_particles(uint8_t* rdram, recomp_context* ctx) {
    emit_particles(rdram, ctx, U32(ctx->r4), bits_float(ctx->r5), lit_fill);
}

RECOMP_FUNC void volume_sprites_lit(uint8_t* rdram, recomp_context* ctx) {
    emit_effect_sprites(rdram, ctx, U32(ctx->r4), bits_float(ctx->r5), Look::lit);
}

RECOMP_FUNC void volume_sprites_red(uint8_t* rdram, recomp_context* ctx) {
    emit_effect_sprites(rdram, ctx, U32(ctx->r4), bits_float(ctx->r5), Look::red);
}

// Lit sprite effects (class 73) with a 28-byte payload of random floats
// that their motion routines read.
RECOMP_FUNC void entity_fill_lit_sprites(uint8_t* rdram, recomp_context* ctx) {
    namespace se = sprite_effect;
    const vaddr entity = U32(ctx->r4);
    const float rate = bits_float(ctx->r5);
    constexpr uint32_t payload_size = 28;
    StackFrame frame(rdram, ctx, 0x20 + sprite_template::size + payload_size + 4);
    const vaddr t = frame.at(0x20), payload = t + sprite_template::size;
    // The random scale is the second float of this table; the three motion factors follow it from
    // the third on.
    Draws draws(rdram, ctx, fill_sprites + 4);
    fill(rdram, ctx, entity, rate, fill_sprites, [&] {
        zero(rdram, t, sprite_template::size + payload_size + 4);
        const float size = draws.f() * 12.0f + 10.0f;
        const Place at = place(rdram, ctx, entity, draws);
        // The payload carries the motion that the particle emitters keep in template fields: start
        // height, edge-scaled amount, then x and z speeds. The word at +0x14 is skipped and stays
        // zero.
        write_f32(rdram, payload, at.y);
        write_f32(rdram, payload + 0x04, (draws.f() * 0.75f + 0.25f) * at.d);
        write_f32(rdram, payload + 0x08, 2.0f * draws.f() * k(rdram, fill_sprites, 2));
        write_f32(rdram, payload + 0x0C, draws.f() * k(rdram, fill_sprites, 3) + k(rdram, fill_sprites, 4));
        write_f32(rdram, payload + 0x10, draws.f());
        write_f32(rdram, payload + 0x18, draws.f());
        float turns[3];
        for (float& turn : turns) turn = draws.f() * 360.0f;
        const uint32_t level = U32(value_in_range(draws.m(), 100, 155));
        // Looked up as for the other volume elements; the sprite's linked
        // record is left clear.
        region_of(rdram, ctx, at);
        // Written by offset, in the layout of SpriteTemplate, but with the three random angles at
        // +0x28 where that type has its end point, and with +0x34 to +0x3C left at zero.
        write_u8(rdram, t + 0x00, 87);
        write_u16(rdram, t + 0x02, 0x3B03);
        write_u16(rdram, t + 0x04, element_life);
        write_u32(rdram, t + 0x10, 0xFFFFFFFF);
        const float words[] = {size, size, at.x, at.y, at.z, turns[0], turns[1], turns[2]};
        for (uint32_t i = 0; i < 8; i++) write_f32(rdram, t + 0x14 + 4 * i, words[i]);
        write_u32(rdram, t + 0x40, 0x037C0000);
        write_u8(rdram, t + 0x44, static_cast<uint8_t>(level));
        write_u8(rdram, t + 0x45, 255);
        write_u8(rdram, t + 0x47, 6);
        const vaddr sprite = U32(fn::sprite_effect_create(rdram, ctx, ptr(t), ptr(fill_sprite_colours), 35u, 0u, 0u, 30u, 0u, 3u,
                                                          255u, payload_size, no_tag, 1u));
        // As with the template effects, the payload goes in only after creation succeeded, here at
        // the sprite's tail.
        if (sprite != 0) fn::memcpy(rdram, ctx, into(sprite + se::tail), ptr(payload), payload_size);
    });
}

namespace {
const GameFunction functions[] = {
    GAME_FUNC(volume_particles_mixed, 0x1500C2F0, 0),
    GAME_FUNC(volume_sprites_lit, 0x1500C8D0, 0),
    GAME_FUNC(entity_fill_lit_sprites, 0x1500CE4C, 1376),
    GAME_FUNC(volume_particles_single, 0x1500D3AC, 0),
    GAME_FUNC(entity_fill_lit_particles, 0x1500D8C8, 1472),
    GAME_FUNC(volume_sprites_red, 0x1500DE88, 0),
};
} // namespace

// A const object at namespace scope is private to its source file by default; extern lets other
// files link to the table.
extern const FunctionTable volume_emitter_functions = functions;

} // namespace game
