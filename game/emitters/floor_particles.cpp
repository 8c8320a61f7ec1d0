// Falling particles that know the floor below them: groups scattered in a
// sphere, one floor search per group, and three hooks that use the stored
// height (a splash with an expanding ring, a plain end, a fade near it).
#include <algorithm>

#include "game/attach_effects/burst_kit.h"
#include "game/behaviours/common/random.h"
#include "game/debris_effects/console_blocks.h"
#include "game/emitters/level_effects.h"
#include "game/frame.h"
#include "game/behaviours/common/angles.h"
#include "game/behaviours/common/sprite_colours.h"
#include "game/effects/particles.h"
#include "game/hud/floor_contact.h"

namespace game {

namespace {

namespace fp = floor_particle;
namespace fpd = floor_particle_data;
namespace ringd = ring_descriptor;

// Each particle is created with one extra word, where spawn() puts the floor height that the hooks
// compare against.
inline constexpr uint32_t tail_bytes = 4;

// Record offsets.
namespace pr {
// The three size fields are set to the same value by set_sizes(); rotations and scales are three
// words each, and spin is two floats.
inline constexpr uint32_t size = 0x00, value = 0x04, size_b = 0x08, size_c = 0x0C, rotations = 0x10, scales = 0x1C;
inline constexpr uint32_t position = 0x28, velocity = 0x34, spin = 0x40, drag = 0x4C, flags = 0x50;
inline constexpr uint32_t life = 0x54, sprite = 0x56, alpha = 0x60, first_hook = 0x61, second_hook = 0x62;
inline constexpr uint32_t byte_6a = 0x6A, half_72 = 0x72, half_74 = 0x74;
} // namespace pr

// Angles are bytes, 256 to a full turn. The mask lets callers pass negative angles: 10 - 64 = -54
// becomes 202. The result comes back in f0, so it has to be read before another call can overwrite
// it.
float s(uint8_t* rdram, recomp_context* ctx, int32_t a) {
    fn::cos_byte_angle(rdram, ctx, static_cast<uint32_t>(a) & 0xFF);
    return ctx->f0.fl;
}

void set_sizes(uint8_t* rdram, vaddr rec, float size) {
    for (uint32_t at : {pr::size, pr::size_b, pr::size_c}) write_f32(rdram, rec + at, size);
}

// Each rate is 25 minus up to 50, so a draw of 0.2 gives 15 and a draw of 0.9 gives -20: the
// particles turn either way.
void spins(uint8_t* rdram, recomp_context* ctx, vaddr rec) {
    write_f32(rdram, rec + pr::spin, 25.0f - draw_unit(rdram, ctx) * 50.0f);
    write_f32(rdram, rec + pr::spin + 4, 25.0f - draw_unit(rdram, ctx) * 50.0f);
}

// The constant fields of both kinds of record.
void record_constants(uint8_t* rdram, vaddr rec, vaddr value, vaddr drag, uint16_t life, uint16_t sprite) {
    // Clearing comes first, because fields not set below, second_hook among them, must be 0 until
    // a caller fills them.
    zero_words(rdram, rec, particle_template::size / 4);
    // This word and the drag are copied as raw bits, so the float constants pass through without
    // conversion.
    write_u32(rdram, rec + pr::value, read_u32(rdram, value));
    for (uint32_t k = 0; k < 3; k++) write_f32(rdram, rec + pr::scales + 4 * k, 1.0f);
    write_u32(rdram, rec + pr::drag, read_u32(rdram, drag));
    write_u32(rdram, rec + pr::flags, 0x9E8);
    write_u16(rdram, rec + pr::life, life);
    write_u16(rdram, rec + pr::sprite, sprite);
    write_u8(rdram, rec + pr::alpha, 255);
    write_u8(rdram, rec + pr::first_hook, 1);
    write_u8(rdram, rec + pr::byte_6a, 2);
    write_u16(rdram, rec + pr::half_72, 1);
    write_u16(rdram, rec + pr::half_74, 255);
}

// The floor height is not part of the record, so it is written into the new particle after
// creation. A failed creation returns 0 and is skipped. The height travels as raw float bits.
void spawn(uint8_t* rdram, recomp_context* ctx, vaddr rec, uint32_t tag, uint32_t group, uint32_t floor_bits) {
    const vaddr p = U32(fn::particle_spawn_simple(rdram, ctx, ptr(rec), 3u, 255u, tail_bytes, tag, group));
    if (p != 0) write_u32(rdram, p + fp::floor, floor_bits);
}

// The test is strict: a particle exactly at the stored height is not yet below it.
bool below_floor(uint8_t* rdram, vaddr p) { return read_f32(rdram, p + fp::live_y) < read_f32(rdram, p + fp::floor); }

} // namespace

// One record on the stack serves the whole call: constants are written once, and the loops
// overwrite just the fields that change. Each group is one main particle plus one to four small
// ones, all sharing the floor height found under the main one. A null point or a group count of
// zero or less spawns nothing.
RECOMP_FUNC void type_spawn_floor_particles(uint8_t* rdram, recomp_context* ctx) {
    const vaddr point = U32(ctx->r4);
    // Both floats arrive as bit patterns in integer registers, so they are reinterpreted, not
    // converted.
    const float radius = bits_float(ctx->r5), size = bits_float(ctx->r6);
    const int32_t groups = static_cast<int32_t>(U32(ctx->r7));
    const uint16_t sprite = static_cast<uint16_t>(arg_word(rdram, ctx, 4));
    const uint32_t tag = arg_word(rdram, ctx, 6) & 0xFF;
    if (point == 0 || groups <= 0) return;
    // The creator copies a whole template, so the contact lies past all of it.
    StackFrame frame(rdram, ctx, 0x20 + particle_template::size + floor_contact::size);
    const vaddr rec = frame.at(0x20), contact = rec + particle_template::size;
    record_constants(rdram, rec, fpd::main_float, fpd::main_drag, 300, sprite);
    zero_words(rdram, contact, floor_contact::size / 4);
    write_u32(rdram, contact, read_u32(rdram, fpd::no_floor));
    const Vec3 p = read_vec3(rdram, point);
    for (int32_t g = 0; g < groups; g++) {
        const int32_t yaw = static_cast<int32_t>(draw_u32(rdram, ctx) & 0xFF);
        // The distance is drawn evenly along the radius, which makes points denser near the centre
        // than an even spread over the disc would.
        const float d = draw_unit(rdram, ctx) * radius;
        set_sizes(rdram, rec, size);
        burst_kit::rotations(rdram, ctx, rec + pr::rotations);
        const float x = p.x + d * s(rdram, ctx, yaw);
        // Height is drawn independently of d, so the points fill an upright cylinder 2 * radius
        // tall. With p.y = 100, radius 50 and a draw of 0.25, y is 100 + 50 - 25 = 125.
        const float y = p.y + radius - 2.0f * draw_unit(rdram, ctx) * radius;
        const float z = p.z - d * s(rdram, ctx, yaw - 64);
        write_vec3(rdram, rec + pr::position, {x, y, z});
        spins(rdram, ctx, rec);
        // The search starts from the position in the record, so that must be written first. If no
        // floor is found, the group is dropped entirely, small particles included.
        if (fn::floor_find_cached(rdram, ctx, ptr(rec + pr::position), 0u, -10000.0f, into(contact)) == 0)
            continue;
        const uint32_t floor = read_u32(rdram, contact);
        // This must be set again for each group, because the small particles of the group before
        // left 3 here.
        write_u8(rdram, rec + pr::second_hook, 2);
        spawn(rdram, ctx, rec, tag, 0, floor);
        // The low two bits plus one give one to four small particles.
        const uint32_t smaller = (draw_u32(rdram, ctx) & 3) + 1;
        // The small ones start above the main one by 16 times its size: a size of 2 lifts them 32
        // units, and the same product bounds their sideways offset.
        const Vec3 base{x, y + size * 16.0f, z};
        for (uint32_t i = 0; i < smaller; i++) {
            const int32_t a = static_cast<int32_t>(draw_u32(rdram, ctx) & 0xFF);
            const float r = draw_unit(rdram, ctx) * size * 16.0f;
            set_sizes(rdram, rec, draw_unit(rdram, ctx) * read_f32(rdram, fpd::small_size_range) +
                                      read_f32(rdram, fpd::small_size_min));
            burst_kit::rotations(rdram, ctx, rec + pr::rotations);
            const float sx = base.x + r * s(rdram, ctx, a);
            const float sy = base.y + draw_unit(rdram, ctx) * 25.0f;
            const float sz = base.z - r * s(rdram, ctx, a - 64);
            write_vec3(rdram, rec + pr::position, {sx, sy, sz});
            spins(rdram, ctx, rec);
            write_u8(rdram, rec + pr::second_hook, 3);
            // The floor is the one found under the main particle, not under this one's own x and
            // z. That saves a search per particle, but beside a ledge or on a slope the height is
            // the group's.
            spawn(rdram, ctx, rec, tag, 0, floor);
        }
    }
}

// Forwards its four register arguments and fills in sprite 4. The tag is stack word 4 here but
// word 6 in the callee.
RECOMP_FUNC void type_spawn_floor_particles_wrap(uint8_t* rdram, recomp_context* ctx) {
    const uint32_t tag = arg_word(rdram, ctx, 4);
    fn::type_spawn_floor_particles(rdram, ctx, ptr(U32(ctx->r4)), bits_float(ctx->r5), bits_float(ctx->r6), U32(ctx->r7), 4u,
                                  255u, tag);
}

// Leaves 1 in r2 while the particle is at or above its floor. On the first call below it, throws
// off four to seven pieces, creates one ring, and leaves 0. Pieces and ring take their scale from
// the particle's current size.
RECOMP_FUNC void floor_particle_splash_hook(uint8_t* rdram, recomp_context* ctx) {
    const vaddr p = U32(ctx->r4);
    ctx->r2 = 1;
    if (!below_floor(rdram, p)) return;
    const float size = read_f32(rdram, p + fp::live_size);
    const uint32_t floor = read_u32(rdram, p + fp::floor);
    const uint16_t sprite = read_u16(rdram, p + fp::live_sprite);
    const uint32_t tag = read_u8(rdram, p + 0x0C), group = read_u8(rdram, p + 0x01);
    StackFrame frame(rdram, ctx, 0x20 + particle_template::size + ringd::size);
    const vaddr rec = frame.at(0x20), ring = rec + particle_template::size;
    record_constants(rdram, rec, fpd::splash_float, fpd::splash_drag, 50, sprite);
    write_u32(rdram, rec + pr::position, read_u32(rdram, p + 0x38));
    // The pieces start at the stored floor height, not at the lower point the particle had
    // reached, so below_floor() does not hold for them at birth.
    write_u32(rdram, rec + pr::position + 4, floor);
    write_u32(rdram, rec + pr::position + 8, read_u32(rdram, p + 0x40));
    const uint32_t n = (draw_u32(rdram, ctx) & 3) + 4;
    for (uint32_t i = 0; i < n; i++) {
        const float piece = draw_unit(rdram, ctx) * (size * 0.5f) + read_f32(rdram, fpd::splash_min_size);
        set_sizes(rdram, rec, piece);
        const int32_t yaw = static_cast<int32_t>(draw_u32(rdram, ctx) & 0xFF);
        // The pitch runs from -32 to -63, wrapped to a byte: a draw of 5 gives -37, which is 219.
        // The unsigned subtraction makes the wrap well defined.
        const int32_t pitch = static_cast<int32_t>((0u - 32u - (draw_u32(rdram, ctx) & 31)) & 0xFF);
        const float speed = draw_unit(rdram, ctx) * 10.0f + 5.0f;
        write_vec3(rdram, rec + pr::velocity, burst_kit::byte_angle_direction(rdram, ctx, yaw, pitch, speed));
        burst_kit::rotations(rdram, ctx, rec + pr::rotations);
        spins(rdram, ctx, rec);
        // Hook 2 goes to pieces larger than 0.25, hook 4 to the rest, so piece size decides what
        // happens to them later.
        write_u8(rdram, rec + pr::second_hook, piece > 0.25f ? 2 : 4);
        spawn(rdram, ctx, rec, tag, group, floor);
    }
    zero_words(rdram, ring, ringd::size / 4);
    write_u32(rdram, ring + ringd::position, read_u32(rdram, p + 0x38));
    write_u32(rdram, ring + ringd::position + 4, floor);
    write_u32(rdram, ring + ringd::position + 8, read_u32(rdram, p + 0x40));
    // Both ring sizes get the same truncated value, so the ring starts round: a size of 1.5 gives
    // 300.
    const int16_t extent = static_cast<int16_t>(trunc_w_s(size * 200.0f));
    write_u16(rdram, ring + ringd::size1, static_cast<uint16_t>(extent));
    write_u16(rdram, ring + ringd::size2, static_cast<uint16_t>(extent));
    // A single draw serves both growth fields, which keeps the ring round as it expands. With size
    // 1.5 and a draw of 0.5, (5 + 20) * 1.5 = 37.5 is cut to 37.
    const int16_t growth = static_cast<int16_t>(trunc_w_s((draw_unit(rdram, ctx) * 10.0f + 20.0f) * size));
    write_u16(rdram, ring + ringd::growth1, static_cast<uint16_t>(growth));
    write_u16(rdram, ring + ringd::growth2, static_cast<uint16_t>(growth));
    write_u16(rdram, ring + ringd::copy_20, static_cast<uint16_t>(draw_u32(rdram, ctx) % 201 + 300));
    write_u16(rdram, ring + ringd::end_counter, 600);
    // Sprite 4 takes its ring colours from palette set 1, other sprites from set 0.
    const uint32_t set = sprite == 4 ? 1 : 0;
    for (uint32_t c : {ringd::colour1, ringd::colour2})
        fn::random_palette_color(rdram, ctx, set, into(ring + c), into(ring + c + 1), into(ring + c + 2));
    write_u8(rdram, ring + ringd::intensity, 255);
    const int32_t level = trunc_w_s(size * read_f32(rdram, fpd::ring_intensity_factor));
    // The cap is applied before narrowing to a byte; without it a level of 300 would wrap to 44.
    write_u8(rdram, ring + ringd::copy_2f, static_cast<uint8_t>(std::min(level, 255)));
    write_u8(rdram, ring + ringd::copy_2a, 10);
    // The 1 tells the creator that the position is stored as floats.
    fn::object_create_tmpl56_wrap(rdram, ctx, ptr(ring), 1u);
    // Set last, since the calls above use r2 for their own results.
    ctx->r2 = 0;
}

RECOMP_FUNC void floor_particle_end_hook(uint8_t* rdram, recomp_context* ctx) {
    ctx->r2 = below_floor(rdram, U32(ctx->r4)) ? 0 : 1;
}

// Alpha is the smallest of four times the remaining life, half the height above the floor, and
// 255. With life 20 and height 100 it is min(80, 50) = 50. Full alpha needs a life of at least 64
// and a height of at least 510.
RECOMP_FUNC void floor_particle_fade_hook(uint8_t* rdram, recomp_context* ctx) {
    const vaddr p = U32(ctx->r4);
    // 0 stands for both early exits; 1 is set once a new alpha has been written.
    ctx->r2 = 0;
    const float h = read_f32(rdram, p + fp::live_y) - read_f32(rdram, p + fp::floor);
    if (h < 0.0f) return;
    const int32_t a = std::min(read_s16(rdram, p + fp::live_life) * 4, 255);
    const int32_t b = std::min(trunc_w_s(h) >> 1, 255);
    const int32_t alpha = std::min(a, b);
    // The height part cannot be negative here, so this catches a life below zero, which would
    // otherwise narrow to a bright alpha.
    if (alpha < 0) return;
    write_u8(rdram, p + fp::live_alpha, static_cast<uint8_t>(alpha));
    ctx->r2 = 1;
}

namespace {
const GameFunction functions[] = {
    GAME_FUNC(type_spawn_floor_particles, 0x1518B2A8, 1032),
    GAME_FUNC(type_spawn_floor_particles_wrap, 0x1518B264, 68),
    GAME_FUNC(floor_particle_splash_hook, 0x1518AD20, 1164),
    GAME_FUNC(floor_particle_end_hook, 0x1518B1AC, 44),
    GAME_FUNC(floor_particle_fade_hook, 0x1518B1D8, 140),
};
} // namespace

// A const at namespace scope has internal linkage by default; extern makes the table visible to
// other source files.
extern const FunctionTable floor_particle_functions = functions;

} // namespace game
