/*
 * Turns the place where a stream hits into effects: droplets on two character types, debris on
 * other characters, debris and splats on a surface. Each kind of effect keeps a running amount
 * owed in the stream's tail. A call adds a random rate times the frame time, spawns one effect for
 * each whole unit above 1 and stores the rest, so the output follows time and not the number of
 * calls. Droplets also carry a small block of wobble values, which stream_droplet_update uses to
 * move them later.
 */
#include "game/behaviours/block2/spray_stream.h"

#include <algorithm>

#include "game/behaviours/common/lit_objects.h"
#include "game/behaviours/common/random.h"
#include "game/characters/attacks.h"
#include "game/frame.h"
#include "game/gfx/matrix.h"
#include "game/effects/template_effects.h"
#include "game/hud/floor_contact.h"
#include "game/debris_effects/landing.h"
#include "game/attach_effects/bursts.h"

namespace game {

namespace {

namespace st = stream_tail;
namespace sd = spray_stream_data;
namespace rh = ray_hit;
namespace lo = lit_object;
namespace dw = stream_droplet;

constexpr vaddr frame_time = 0x800BE9A4;
// The facing record of a hit: a cone for a character, a surface otherwise.
constexpr uint32_t facing_size = std::max(spray_cone::size, surface_source::size);

float f32(uint8_t* rdram, vaddr a) { return read_f32(rdram, a); }

// Works in whole words, so a size that is not a multiple of 4 would clear past its end: 6 bytes
// would clear 8.
void clear(uint8_t* rdram, vaddr at, uint32_t bytes) {
    for (uint32_t i = 0; i < bytes; i += 4) write_u32(rdram, at + i, 0);
}

// Fills in what all droplets of one call share. The fields at 0x0A, 0x1B, 0x28, 0x2C and 0x54, and
// two bits of the word at 0x58, are left for droplets() to set anew for each one.
void droplet_template(uint8_t* rdram, vaddr t, const Vec3& point) {
    clear(rdram, t, effect_template::size);
    write_u32(rdram, t + 0x00, 0x00200005);
    write_u16(rdram, t + 0x08, 0x5103);
    write_u32(rdram, t + 0x14, 0xDDD3CDFF);  // 221, 211, 205, 255
    write_u8(rdram, t + 0x18, 87);
    write_u8(rdram, t + 0x19, 85);
    write_u8(rdram, t + 0x1A, 90);
    write_u8(rdram, t + 0x1C, 255);
    write_u8(rdram, t + 0x1D, 108);
    write_u16(rdram, t + 0x1E, 46);
    write_u16(rdram, t + 0x20, 5);
    write_u16(rdram, t + 0x22, 46);
    write_f32(rdram, t + 0x24, f32(rdram, sd::droplet_scale));
    write_vec3(rdram, t + 0x30, point);
    write_vec3(rdram, t + 0x48, read_vec3(rdram, sd::droplet_velocity));
    write_u32(rdram, t + 0x58, 0x0090DE07);
    const uint8_t tail_bytes[] = {8, 6, 36, 0xFF, 0xFF, 0};
    for (uint32_t i = 0; i < sizeof tail_bytes; i++) write_u8(rdram, t + 0x60 + i, tail_bytes[i]);
}

// Wobbling droplets for the two soft character types.
void droplets(uint8_t* rdram, recomp_context* ctx, vaddr tail, vaddr hit, uint32_t tag, uint32_t group) {
    const float rate = f32(rdram, sd::droplet_rate) + draw_unit(rdram, ctx) * f32(rdram, sd::droplet_rate_range);
    // With 0.4 left over and 2.0 added, 2.4 is owed: two droplets are made and 0.4 is stored.
    // Exactly 1.0 still waits, since the loop needs more than 1.
    float owed = load(rdram, tail, st::droplets) + rate * f32(rdram, frame_time);
    StackFrame frame(rdram, ctx, effect_template::size + dw::tail_size);
    const vaddr t = frame.at(0), wobble = frame.at(effect_template::size);
    droplet_template(rdram, t, read_vec3(rdram, hit + rh::point));
    while (owed > 1.0f) {
        // The wobble block is two bytes of 0 to 255, two bytes of 4 to 8, two floats and the
        // damping, 16 bytes in all, so dw::tail_size may not be smaller. The draws come from one
        // generator, so changing their order changes which value each field gets.
        for (uint32_t i = 0; i < 2; i++) write_u8(rdram, wobble + i, static_cast<uint8_t>(draw_u32(rdram, ctx) & 0xFF));
        for (uint32_t i = 0; i < 2; i++) write_u8(rdram, wobble + 2 + i, static_cast<uint8_t>(4 + draw_u32(rdram, ctx) % 5));
        for (uint32_t i = 0; i < 2; i++) write_f32(rdram, wobble + 4 + 4 * i, 10.0f * draw_unit(rdram, ctx));
        write_f32(rdram, wobble + 12, f32(rdram, sd::droplet_damping));
        write_f32(rdram, t + 0x54, f32(rdram, sd::droplet_spin) + f32(rdram, sd::droplet_spin_range) * draw_unit(rdram, ctx));
        // The template is reused within the loop, so both bits are cleared first; otherwise a
        // droplet would inherit those of the one before. Two separate draws then give four equally
        // likely combinations.
        uint32_t word = read_u32(rdram, t + 0x58) & ~0xC0u;
        if (draw_u32(rdram, ctx) & 1) word |= 0x80;
        if (draw_u32(rdram, ctx) & 1) word |= 0x40;
        write_u32(rdram, t + 0x58, word);
        write_u8(rdram, t + 0x1B, static_cast<uint8_t>(value_in_range(draw_u32(rdram, ctx), 100, 100)));
        write_u16(rdram, t + 0x0A, static_cast<uint16_t>(value_in_range(draw_u32(rdram, ctx), 70, 10)));
        const float size = 131.0f + 116.0f * draw_unit(rdram, ctx);
        // Both fields take the same number, from 131 up to 247; a draw of 0.5 gives 189.
        write_f32(rdram, t + 0x28, size);
        write_f32(rdram, t + 0x2C, size);
        const vaddr droplet = U32(fn::effect_from_template(rdram, ctx, ptr(t), 1u, nullptr, dw::tail_size, tag, group));
        // A droplet that could not be made still counts against the amount owed, so a failure
        // neither stalls the loop nor piles up work for later calls.
        if (droplet != 0) {
            for (uint32_t i = 0; i < dw::tail_size; i += 4) {
                write_u32(rdram, droplet + dw::tail + i, read_u32(rdram, wobble + i));
            }
        }
        owed -= 1.0f;
    }
    store(rdram, tail, st::droplets, owed);
}

void chunk_descriptor(uint8_t* rdram, vaddr d, const Vec3& point) {
    // Clearing comes first because the bytes at 0x35 to 0x37 are not written below and must not
    // hold old stack contents.
    clear(rdram, d, debris_ranges::size);
    write_vec3(rdram, d, point);
    for (uint32_t i = 0; i < 6; i++) write_f32(rdram, d + 0x0C + 4 * i, f32(rdram, sd::chunk_floats + 4 * i));
    const int16_t counts[] = {1, 2, 3, 1, 20, 10, 200, 55};
    for (uint32_t i = 0; i < 8; i++) write_u16(rdram, d + 0x24 + 2 * i, static_cast<uint16_t>(counts[i]));
    write_u8(rdram, d + 0x34, 3);
    write_f32(rdram, d + 0x38, f32(rdram, sd::chunk_scale));
    write_u16(rdram, d + 0x3C, 16);
    write_u16(rdram, d + 0x3E, 15);
}

void debris(uint8_t* rdram, recomp_context* ctx, vaddr tail, vaddr hit, const Vec3& u, uint32_t tag, uint32_t group) {
    const float k = f32(rdram, sd::debris_rate);
    // The rate lies between k and 2k: if k were 10, a draw of 0.5 would give 15 per unit of frame
    // time.
    float owed = load(rdram, tail, st::debris) + (k + draw_unit(rdram, ctx) * k) * f32(rdram, frame_time);
    // The records are built only when at least one burst is due, and once for all bursts of this
    // call.
    if (owed > 1.0f) {
        StackFrame frame(rdram, ctx, floor_contact::size + debris_ranges::size + facing_size);
        const vaddr contact = frame.at(0), chunk = frame.at(floor_contact::size),
                    facing = frame.at(floor_contact::size + debris_ranges::size);
        clear(rdram, contact, floor_contact::size);
        fn::floor_contact_from_ray_hit(rdram, ctx, into(contact), ptr(hit));
        chunk_descriptor(rdram, chunk, read_vec3(rdram, hit + rh::point));
        clear(rdram, facing, facing_size);
        // u turned round, so the bursts are given the direction back along the stream.
        const Vec3 back{-u.x, -u.y, -u.z};
        const bool on_character = load(rdram, hit, rh::kind) >= 2;
        // The two arms lay out the same block differently, and the test in the loop below must
        // match this one, since each burst function receives only its own layout.
        if (on_character) {
            write_u8(rdram, facing, 1);
            write_vec3(rdram, facing + 0x04, back);
            write_vec3(rdram, facing + 0x10, read_vec3(rdram, sd::droplet_velocity));
            write_vec3(rdram, facing + 0x1C, read_vec3(rdram, sd::droplet_velocity));
            write_f32(rdram, facing + 0x28, 300.0f);
        } else {
            write_vec3(rdram, facing, back);
            // The 18 bytes end at 0x1E, so the two before the float at 0x20 keep the zeros from
            // clear().
            for (uint32_t i = 0; i < 18; i++) write_u8(rdram, facing + 0x0C + i, read_u8(rdram, hit + rh::triangle + i));
            write_f32(rdram, facing + 0x20, 300.0f);
        }
        while (owed > 1.0f) {
            if (on_character) {
                fn::debris_chunk_burst_b(rdram, ctx, into(facing), ptr(chunk), ptr(contact), tag, group);
            } else {
                fn::debris_cone_burst(rdram, ctx, ptr(facing), ptr(chunk), ptr(contact), tag, group);
            }
            owed -= 1.0f;
        }
    }
    store(rdram, tail, st::debris, owed);
}

void splats(uint8_t* rdram, recomp_context* ctx, vaddr tail, vaddr hit, uint32_t tag, uint32_t group) {
    const float rate = f32(rdram, sd::splat_rate) + draw_unit(rdram, ctx) * f32(rdram, sd::splat_rate_range);
    float owed = load(rdram, tail, st::splats) + rate * f32(rdram, frame_time);
    while (owed > 1.0f) {
        // Drawn in separate statements because C++ does not fix the order in which call arguments
        // are evaluated; inside the call, the values could swap places.
        const float r1 = draw_unit(rdram, ctx);
        const uint32_t r2 = draw_u32(rdram, ctx);
        const uint32_t r3 = draw_u32(rdram, ctx);
        fn::splat_on_surface(rdram, ctx, 3u, 15.0f + 30.0f * r1, static_cast<uint32_t>(value_in_range(r2, 100, 100)),
                             ptr(hit + rh::triangle), ptr(hit + rh::point), static_cast<uint32_t>(value_in_range(r3, 60, 80)), 1u,
                             1u, 1u, tag, group);
        owed -= 1.0f;
    }
    store(rdram, tail, st::splats, owed);
}

} // namespace

RECOMP_FUNC void stream_impact_effects(uint8_t* rdram, recomp_context* ctx) {
    const vaddr object = U32(ctx->r4), hit = U32(ctx->r5);
    const Vec3 u = read_vec3(rdram, U32(ctx->r6));
    const uint8_t hit_class = load(rdram, hit, rh::kind);
    if (hit_class == 0) return;
    const vaddr tail = load(rdram, object, lo::tail);
    const uint32_t tag = read_u8(rdram, object + 0x0C), group = read_u8(rdram, object + 0x01);
    // The character field is read only for a class of 2 or more. Types 51 and 58 leave through
    // droplets(), so their debris amount stays as it was.
    if (hit_class >= 2) {
        const uint8_t type = read_u8(rdram, load(rdram, hit, rh::character) + 0x04);
        if (type == 51 || type == 58) return droplets(rdram, ctx, tail, hit, tag, group);
    }
    debris(rdram, ctx, tail, hit, u, tag, group);
    if (hit_class == 1) splats(rdram, ctx, tail, hit, tag, group);
}

RECOMP_FUNC void stream_droplet_update(uint8_t* rdram, recomp_context* ctx) {
    const vaddr droplet = U32(ctx->r4);
    fn::wobble_2axis_update(rdram, ctx, into(droplet), ptr(droplet + dw::amplitudes), into(droplet + dw::phases),
                           ptr(droplet + dw::speeds));
    // This 0x58 is an offset in the live droplet, not in the template, where 0x58 holds a word of
    // bits.
    fn::vec3_damp_per_tick(rdram, ctx, into(droplet + 0x58), load(rdram, droplet, dw::damping));
    // Set last, because both calls above can overwrite r2.
    ctx->r2 = 1;
}

namespace {
const GameFunction functions[] = {
    GAME_FUNC(stream_droplet_update, 0x150DA628, 0),
    GAME_FUNC(stream_impact_effects, 0x150DA67C, 0),
};
} // namespace

extern const FunctionTable spray_stream_impact_functions = functions;

} // namespace game
