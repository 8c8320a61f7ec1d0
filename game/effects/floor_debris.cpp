// Debris and marks thrown onto the ground: bursts between two body points,
// marks scattered around a character, and single pieces thrown along an
// emitter's path.
#include "game/effects/floor_debris.h"

#include "game/behaviours/common/random.h"
#include "game/characters/character_record.h"
#include "game/frame.h"
#include "game/hud/floor_contact.h"
#include "game/kit.h"
#include "game/behaviours/common/angles.h"
#include "game/debris_effects/debris.h"
#include "game/debris_effects/drops.h"
#include "game/debris_effects/landing.h"
#include "game/debris_effects/random_effects.h"
#include "effect_kit.h"

namespace game {

namespace {

namespace fd = floor_debris_data;
namespace fc = floor_contact;
using effect_kit::V3;

constexpr uint32_t object_tag = 0x0C, object_group = 0x01;  // ListedObject bytes
constexpr uint8_t movable_scenery = fc::objects_b;

float k(uint8_t* rdram, vaddr at) { return read_f32(rdram, at); }
uint32_t u(uint8_t* rdram, recomp_context* ctx) { return draw_u32(rdram, ctx); }
float r(uint8_t* rdram, recomp_context* ctx) { return draw_unit(rdram, ctx); }

// A random direction of the given length: yaw 0..255, pitch -63..64.
V3 random_direction(uint8_t* rdram, recomp_context* ctx, float length, vaddr out) {
    const uint32_t yaw = u(rdram, ctx) & 0xFF;
    const uint32_t pitch = U32(static_cast<int32_t>(u(rdram, ctx) & 0x7F) - 63);
    fn::dir_from_angles(rdram, ctx, yaw, pitch, length, into(out));
    return effect_kit::read_v3(rdram, out);
}

// Pieces that only fade, over movable scenery.
void fading_pieces(uint8_t* rdram, recomp_context* ctx, vaddr a, V3 d, vaddr velocity, uint32_t tag, uint32_t group) {
    // 10 to 20 pieces. Each random value is drawn in its own statement because C++ leaves the
    // order of call arguments open, and another order would change what the generator hands to
    // each value.
    const uint32_t count = 10 + u(rdram, ctx) % 11;
    for (uint32_t i = 0; i < count; i++) {
        // No random direction here: pieces fly along d, whose length counts, at 86 to 153 times
        // the table speed.
        effect_kit::write_v3(rdram, velocity, d * ((67.0f * r(rdram, ctx) + 86.0f) * k(rdram, fd::fading_speed)));
        const uint32_t life = 99 + u(rdram, ctx) % 52;
        const float size = 50.0f * r(rdram, ctx) + 30.0f;
        // The zero product adds nothing to the rate, but the draw still advances the generator;
        // without it the later values would shift.
        const float scale_rate = k(rdram, fd::fading_scale_rate) + 0.0f * r(rdram, ctx);
        const float gravity = r(rdram, ctx) * k(rdram, fd::fading_gravity);
        const uint32_t alpha = 100 + u(rdram, ctx) % 156;
        // 255 / life is a whole number: 2 for lives of 99 to 127 and 1 for 128 to 150, so never 0.
        fn::effect_burst_random(rdram, ctx, 0u, ptr(a), ptr(velocity), size, scale_rate, 1.0f,
                                gravity, life, alpha, life, 255 / life, 1u, tag, group);
    }
}

// Throws 3 to 7 chunks, then 10 to 20 pieces, each along d with a random direction of length speed
// added, so the burst spreads around the line from a to b.
void chunks_and_pieces(uint8_t* rdram, recomp_context* ctx, vaddr a, V3 d, float speed, vaddr velocity, uint32_t tag,
                       uint32_t group) {
    const uint32_t chunks = 3 + u(rdram, ctx) % 5;
    for (uint32_t i = 0; i < chunks; i++) {
        const float f = (r(rdram, ctx) * k(rdram, fd::chunk_speed_range) + 201.0f) * k(rdram, fd::chunk_speed);
        // velocity serves twice: random_direction leaves its vector there, then the sum overwrites
        // it for the spawn call.
        effect_kit::write_v3(rdram, velocity, random_direction(rdram, ctx, speed, velocity) + d * f);
        const float gravity = r(rdram, ctx) * k(rdram, fd::chunk_gravity);
        const uint32_t timer = 20 + u(rdram, ctx) % 21, alpha = 100 + u(rdram, ctx) % 101;
        const float parameter = r(rdram, ctx) * k(rdram, fd::chunk_parameter_range) + k(rdram, fd::chunk_parameter_base);
        const uint32_t parts = 3 + u(rdram, ctx) % 3;
        fn::debris_chunk_spawn(rdram, ctx, ptr(a), ptr(velocity), gravity, timer, alpha, parameter, parts,
                               0u, 1.0f, 1.0f, 0u, 0u, nullptr, 16u, 15u, 0u, tag, group);
    }
    const uint32_t pieces = 10 + u(rdram, ctx) % 11;
    for (uint32_t i = 0; i < pieces; i++) {
        // The factor can be 0, so a piece may move by the random part alone, while a chunk's
        // factor adds 201 before scaling.
        const float f = 200.0f * r(rdram, ctx) * k(rdram, fd::piece_speed);
        effect_kit::write_v3(rdram, velocity, random_direction(rdram, ctx, speed, velocity) + d * f);
        const float gravity = r(rdram, ctx) * k(rdram, fd::piece_gravity_range) + k(rdram, fd::piece_gravity_base);
        const uint32_t life = 31 + u(rdram, ctx) % 52, alpha = 155 + u(rdram, ctx) % 101;
        const float size = 50.0f * r(rdram, ctx) + 50.0f;
        fn::drop_effect_create(rdram, ctx, ptr(a), ptr(velocity), 0u, gravity, life, alpha, size, 0u,
                               1.0f, 1.0f, 0u, nullptr, 1u, 0u, tag, group);
    }
}

} // namespace

// Probes for a floor at point a, then picks one of two bursts. Four arguments arrive in registers,
// the float speed among them as raw bits, and group is the fifth, on the stack.
RECOMP_FUNC void debris_burst_on_floor(uint8_t* rdram, recomp_context* ctx) {
    const vaddr a = U32(ctx->r4), b = U32(ctx->r5);
    const float speed = bits_float(ctx->r6);
    const uint32_t tag = U32(ctx->r7) & 0xFF, group = arg_word(rdram, ctx, 4);
    StackFrame frame(rdram, ctx, fc::size + 24);
    const vaddr contact = frame.at(0), point = frame.at(fc::size), velocity = point + 12;
    const V3 start = effect_kit::read_v3(rdram, a), d = effect_kit::read_v3(rdram, b) - start;
    // The contact is filled with a no-floor state first, so that fields a failed search leaves
    // alone hold known values.
    store(rdram, contact, fc::height, k(rdram, fd::no_floor_height));
    store(rdram, contact, fc::surface, 0u);
    store(rdram, contact, fc::flags, 0);
    store(rdram, contact, fc::source, 0);
    store(rdram, contact, fc::object, 0u);
    // The point keeps a's x and z but takes its height from search_top; a's own height goes in as
    // a separate argument.
    effect_kit::write_v3(rdram, point, {start.x, k(rdram, fd::search_top), start.z});
    const bool found =
        fn::floor_search_dynamic(rdram, ctx, ptr(point), 0u, start.y, into(contact)) != 0;
    // The source counts only after a successful search. No floor at all therefore takes the chunk
    // branch too.
    if (found && load(rdram, contact, fc::source) == movable_scenery) {
        fading_pieces(rdram, ctx, a, d, velocity, tag, group);
    } else {
        chunks_and_pieces(rdram, ctx, a, d, speed, velocity, tag, group);
    }
}

RECOMP_FUNC void type_spawn_floor_splats(uint8_t* rdram, recomp_context* ctx) {
    const vaddr character = U32(ctx->r4);
    const float radius = bits_float(ctx->r5);
    const uint32_t tag = U32(ctx->r6) & 0xFF, group = U32(ctx->r7);
    if (character == 0) return;
    const V3 p = effect_kit::read_v3(rdram, character + character_record::pos);
    // The count grows with the square of the radius, so twice the radius gives four times the
    // marks over the larger area.
    const float area = k(rdram, fd::splat_area) * radius * radius;
    float n = (r(rdram, ctx) * k(rdram, fd::splat_count_range) + 108.0f) * k(rdram, fd::splat_count_scale) * area;
    StackFrame frame(rdram, ctx, fc::size + 20);
    const vaddr contact = frame.at(0), point = frame.at(fc::size), dx_at = point + 12, dz_at = point + 16;
    fn::floor_contact_from_object(rdram, ctx, into(contact), ptr(character));
    // n = 3.5 gives three tries and n = 1 none. A try skipped by continue still uses up its share,
    // so fewer marks may appear.
    for (; n > 1.0f; n -= 1.0f) {
        const uint32_t angle = u(rdram, ctx) & 0xFF;
        // The distance, not the area, is drawn evenly, so marks lie closer together near the
        // character.
        fn::polar_to_xz(rdram, ctx, angle, r(rdram, ctx) * radius, into(dx_at), into(dz_at));
        const float x = p.x + read_f32(rdram, dx_at), z = p.z + read_f32(rdram, dz_at);
        effect_kit::write_v3(rdram, point, {x, p.y + 500.0f, z});
        const bool found = fn::floor_find_cached(rdram, ctx, ptr(point), 0u, p.y - k(rdram, fd::splat_search_depth),
                                                 into(contact)) != 0;
        // This comes before the size, alpha and life draws, so a skipped try takes nothing more
        // from the generator.
        if (!found || load(rdram, contact, fc::source) == movable_scenery) continue;
        effect_kit::write_v3(rdram, point, {x, load(rdram, contact, fc::height), z});
        const float size = 20.0f * r(rdram, ctx) + 10.0f;
        const uint32_t alpha = 100 + u(rdram, ctx) % 101, life = 400 + u(rdram, ctx) % 201;
        fn::splat_on_surface(rdram, ctx, 0u, size, alpha, ptr(contact + fc::triangle.offset), ptr(point), life, 1u,
                             1u, 0u, tag, group);
    }
}

RECOMP_FUNC void path_piece_emit(uint8_t* rdram, recomp_context* ctx) {
    // Matches the argument order emit_along_path passes: x and y in float registers, z and the
    // first back component as bits in integer registers, the rest on the stack.
    const V3 at{ctx->f12.fl, ctx->f14.fl, bits_float(ctx->r6)};
    const V3 back{bits_float(ctx->r7), arg_float(rdram, ctx, 4), arg_float(rdram, ctx, 5)};
    const vaddr emitter = arg_word(rdram, ctx, 6);
    const float speed = (112.0f * r(rdram, ctx) + 247.0f) * k(rdram, fd::path_speed);
    const float p = r(rdram, ctx);
    const uint32_t word_a = u(rdram, ctx), word_b = u(rdram, ctx);
    const float q = r(rdram, ctx);
    StackFrame frame(rdram, ctx, 24);
    const vaddr position = frame.at(0), velocity = frame.at(12);
    effect_kit::write_v3(rdram, position, at);
    // back points against the travel, so the negative factor throws the piece onward in the
    // direction the emitter's point moved.
    effect_kit::write_v3(rdram, velocity, back * -speed);
    // Life is 25 to 40, alpha 155 to 255 and size 129 to 248. The tag and group come from the
    // emitter's bytes, so it must be a valid record.
    ctx->r2 = reg_of(fn::drop_effect_create(rdram, ctx, ptr(position), ptr(velocity), 0u,
                                            p * k(rdram, fd::path_gravity_range) + k(rdram, fd::path_gravity_base),
                                            25 + (word_a & 15), 155 + word_b % 101, 119.0f * q + 129.0f, 0u,
                                            1.0f, 1.0f, 1u, nullptr, 1u, 0u,
                                            uint32_t{read_u8(rdram, emitter + object_tag)},
                                            uint32_t{read_u8(rdram, emitter + object_group)}));
}

namespace {
const GameFunction functions[] = {
    GAME_FUNC(debris_burst_on_floor, 0x15135DD0, 0),
    GAME_FUNC(type_spawn_floor_splats, 0x15136404, 0),
    GAME_FUNC(path_piece_emit, 0x15136AE4, 0),
};
} // namespace

extern const FunctionTable floor_debris_functions = functions;

} // namespace game
