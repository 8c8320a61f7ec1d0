// A character's strike on the ground, the small particle burst of hits and
// break-aparts, and a character breaking up: at its feet with a marker and
// a particle fountain, or at a point of its fifth joint with debris, a
// directed burst, a large glow and a flash burst.
#include "game/behaviours/block3/explosions.h"

#include "game/behaviours/common/random.h"
#include "game/characters/character_record.h"
#include "game/effects/break_pieces.h"
#include "game/effects/template_effects.h"
#include "game/frame.h"
#include "game/gfx/matrix.h"
#include "game/hud/floor_contact.h"
#include "game/tables.h"
#include "game/attach_effects/bursts.h"
#include "game/behaviours/block3/surface_impacts.h"
#include "game/behaviours/common/joints.h"
#include "game/debris_effects/preset_bursts.h"
#include "game/debris_effects/shot_helpers.h"
#include "game/effects/debris_class.h"
#include "game/fire_effects/impact_effects.h"
#include "game/attach_effects/piece_bursts.h"
#include "game/debris_effects/rumble.h"
#include "game/player/frame_pass.h"

namespace game {

namespace {

namespace xd = explosion_data;
namespace cr = character_record;
namespace pr = particle_ranges;
namespace et = effect_template;

// Clears byte by byte, so any size will do. The descriptors below are built in stack frames and
// set only some of their fields, so each is cleared first to keep stale bytes out of the rest.
void zero(uint8_t* rdram, vaddr a, uint32_t size) {
    for (uint32_t i = 0; i < size; i++) write_u8(rdram, a + i, 0);
}
float datum(uint8_t* rdram, vaddr a) { return read_f32(rdram, a); }

// The fields of a particle range burst that every burst of this file sets;
// the spin and the tables differ.
struct Ranges {
    // Callers fill this struct by position, so reordering the fields would silently swap values of
    // the same type.
    int32_t count, count_range;
    int16_t pitch_range;
    float speed, speed_range;
    // The vaddr fields here and below are addresses of floats in the game's data, not the values
    // themselves. fill_ranges reads them when the burst is made.
    vaddr gravity, gravity_range;
    int16_t life, life_range;
    vaddr size, size_range, spin;
};
// Turns the short list in R into the full descriptor at D, which must have room for pr::size
// bytes. Yaw, its range and the base pitch are the same for both bursts that use it; how far the
// pitch spreads is up to the caller.
void fill_ranges(uint8_t* rdram, vaddr d, const Vec3& origin, const Ranges& r) {
    zero(rdram, d, pr::size);
    store(rdram, d, pr::count, r.count);
    store(rdram, d, pr::count_range, r.count_range);
    write_vec3(rdram, d + pr::position, origin);
    store(rdram, d, pr::yaw, int16_t{0});
    store(rdram, d, pr::yaw_range, int16_t{255});
    store(rdram, d, pr::pitch, int16_t{-64});
    store(rdram, d, pr::pitch_range, r.pitch_range);
    store(rdram, d, pr::speed, r.speed);
    store(rdram, d, pr::speed_range, r.speed_range);
    store(rdram, d, pr::gravity, datum(rdram, r.gravity));
    store(rdram, d, pr::gravity_range, datum(rdram, r.gravity_range));
    store(rdram, d, pr::life, r.life);
    store(rdram, d, pr::life_range, r.life_range);
    store(rdram, d, pr::size_base, datum(rdram, r.size));
    store(rdram, d, pr::size_range, datum(rdram, r.size_range));
    store(rdram, d, pr::spin, datum(rdram, r.spin));
}

// Writes four halfwords, 8 bytes in all: yaw base and range, then pitch base and range. The cast
// keeps the bit pattern of negative angles, so -40 is stored as 0xFFD8.
void angles(uint8_t* rdram, vaddr a, int16_t pitch, int16_t pitch_range) {
    const int16_t v[] = {0, 255, pitch, pitch_range};
    for (uint32_t i = 0; i < 4; i++) write_u16(rdram, a + 2 * i, static_cast<uint16_t>(v[i]));
}

// Both descriptors of char_break_effects are built in the same debris_size room, so pieces_size
// must not grow past it. glow_tail is five floats, and glow_tail_at is where they go inside the
// created effect.
constexpr uint32_t debris_size = 0x44, pieces_size = 0x40, glow_tail = 20, glow_tail_at = 0xA8;

// The debris chunks of a break-up: 9..15 chunks thrown from P.
void fill_break_debris(uint8_t* rdram, vaddr d, const Vec3& p) {
    zero(rdram, d, debris_size);
    write_vec3(rdram, d, p);
    write_f32(rdram, d + 0x0C, 4.0f);
    write_f32(rdram, d + 0x10, datum(rdram, xd::break_chunk_float));
    write_f32(rdram, d + 0x14, datum(rdram, xd::break_size_min));
    write_f32(rdram, d + 0x18, datum(rdram, xd::break_size_range));
    write_f32(rdram, d + 0x1C, 12.0f);
    write_f32(rdram, d + 0x20, datum(rdram, xd::break_speed_range));
    // Eight halfwords from +0x24 to +0x33, ending just before the byte at +0x34. The leading 9 and
    // 6 are a base and a range, which gives the 9 to 15 chunks.
    const int16_t halves[] = {9, 6, 3, 1, 30, 50, 100, 100};
    for (uint32_t i = 0; i < 8; i++) write_u16(rdram, d + 0x24 + 2 * i, static_cast<uint16_t>(halves[i]));
    write_u8(rdram, d + 0x34, 1);
    write_f32(rdram, d + 0x38, 1.0f);
    write_u16(rdram, d + 0x3C, 16);
    write_u16(rdram, d + 0x3E, 15);
}

// The directed pieces: 7..13 templated pieces rising from P.
void fill_break_pieces(uint8_t* rdram, vaddr d, const Vec3& p) {
    // This clear matters because D has just held the debris descriptor. Without it, the debris
    // range of 6 at +0x26 would show through, as nothing below writes that halfword.
    zero(rdram, d, pieces_size);
    write_vec3(rdram, d, p);
    write_u16(rdram, d + 0x0C, 7);
    write_u16(rdram, d + 0x0E, 6);
    write_f32(rdram, d + 0x10, 8.0f);
    write_f32(rdram, d + 0x14, 10.0f);
    write_u16(rdram, d + 0x18, 35);
    write_u16(rdram, d + 0x1A, 11);
    write_f32(rdram, d + 0x1C, datum(rdram, xd::break_gravity));
    write_f32(rdram, d + 0x20, datum(rdram, xd::break_gravity_range));
    write_u8(rdram, d + 0x24, 100);
    write_u8(rdram, d + 0x25, 100);
    write_f32(rdram, d + 0x28, 123.0f);
    write_f32(rdram, d + 0x2C, 104.0f);
    write_u8(rdram, d + 0x30, 1);
    write_u8(rdram, d + 0x31, 1);
    write_f32(rdram, d + 0x34, 1.0f);
    write_u8(rdram, d + 0x38, 1);
    // A float read from game data, whatever the name suggests, unlike the byte-sized ones written
    // before it.
    write_f32(rdram, d + 0x3C, datum(rdram, xd::break_second_flag));
}

} // namespace

// Takes the owner, subject, point and mode in registers, then the strength, tag and group from the
// stack. Without an owner it returns before any effect or random draw. The floor search decides
// whether there is a splat and where the payload object goes; the other effects use the point as
// given.
RECOMP_FUNC void char_ground_flash(uint8_t* rdram, recomp_context* ctx) {
    const vaddr owner = U32(ctx->r4), subject = U32(ctx->r5), point = U32(ctx->r6);
    const uint32_t mode = U32(ctx->r7) & 0xFF, strength = arg_word(rdram, ctx, 4);
    const uint32_t tag = arg_word(rdram, ctx, 5) & 0xFF, group = arg_word(rdram, ctx, 6);
    if (owner == 0) return;
    fn::light_flash_random(rdram, ctx, ptr(point), tag, group);
    StackFrame frame(rdram, ctx, 0x18 + floor_contact::size);
    const vaddr probe = frame.at(0x00), ground = frame.at(0x0C), contact = frame.at(0x18);
    const Vec3 p = read_vec3(rdram, point);
    // The contact record is filled from the subject first, and the floor search then works on that
    // same record.
    fn::floor_contact_from_object(rdram, ctx, into(contact), ptr(subject));
    // The search starts 100 units above the point and is given a height 100 below it, so a point
    // slightly under the floor can still find it. A point at height 50 gives 150 and -50.
    write_vec3(rdram, probe, {p.x, p.y + 100.0f, p.z});
    const bool found = U32(fn::floor_find_cached(rdram, ctx, ptr(probe), 0u, p.y - 100.0f, into(contact))) != 0;
    // A hit counts only if the surface is marked solid. The flags are looked at only after a
    // successful search.
    const bool on_floor = found && (load(rdram, contact, floor_contact::flags) & floor_contact::solid) != 0;
    if (on_floor) {
        write_vec3(rdram, ground, {p.x, load(rdram, contact, floor_contact::height), p.z});
        // The draws go into named locals one at a time because C++ doesn't fix the order in which
        // call arguments are evaluated. Drawing inside the call could hand the same random numbers
        // to different values.
        const float r = draw_unit(rdram, ctx);
        const uint32_t a = draw_u32(rdram, ctx);
        const uint32_t b = draw_u32(rdram, ctx);
        // A draw of 0.4 gives 0.4 * 125 + 204 = 254. In the call below, the two remainders give
        // 155 to 255 and 500 to 801.
        const float size = r * 125.0f + 204.0f;
        fn::splat_random_on_surface(rdram, ctx, size, a % 101 + 155, ptr(contact + 4), ptr(ground), b % 302 + 500, 0u, 1u, 0u, 0u,
                                    0u, tag, 0u);
    }
    // Between 120 and 181. This draw happens with or without a floor, but a floor hit has used
    // three draws before it, so the two paths take different numbers from the sequence.
    const uint32_t life = draw_u32(rdram, ctx) % 62 + 120;
    // ground has been written only when on_floor is true, so the choice of address has to follow
    // the same flag.
    fn::simple_object_with_payload(rdram, ctx, ptr(on_floor ? ground : point), life, tag, group);
    // The falloff factor is kept as bits and cast, so the exact float pattern reaches the call
    // with no rounding from a decimal constant. The view shake below uses the same three distance
    // values.
    fn::rumble_at_position(rdram, ctx, ptr(point), 506.0f, 1013.0f, std::bit_cast<float>(xd::falloff_factor_bits), 15u, 20u,
                           tag, group);
    fn::view_shake_at_position(rdram, ctx, ptr(point), 506.0f, 1013.0f, std::bit_cast<float>(xd::falloff_factor_bits), 5u,
                               tag, group);
    fn::burst_preset_spawn(rdram, ctx, ptr(point), tag, group);
    // Mode 0 makes a harmless flash. Mode 2 selects the pair 0x42 and 0x41, and any other value
    // 0x2B and 0x2A. The mode was cut to 8 bits on entry, so 0x100 counts as 0.
    if (mode != 0) {
        const uint32_t a = mode == 2 ? 0x42 : 0x2B, b = mode == 2 ? 0x41 : 0x2A;
        fn::area_attack_pair(rdram, ctx, ptr(point), nullptr, ptr(owner), ptr(subject), 0u, a, b, strength);
    }
    fn::sound_random_at(rdram, ctx, 0u, p.x, p.y, p.z, 1u);
    const float r = draw_unit(rdram, ctx);
    const uint32_t n = draw_u32(rdram, ctx);
    // The ring gets r * 4 + 12 and a whole number from 200 to 255 as a float: a draw of 100 leaves
    // 44 after the remainder, which gives 244.
    fn::particle_ring_spawn(rdram, ctx, ptr(point), r * 4.0f + 12.0f, std::bit_cast<float>(xd::ring_curve_bits),
                            static_cast<float>(n % 56 + 200), 0.0f, tag, group);
}

// Takes a pointer to three floats in r4, the tag in r5 and the group in r6. The point is read into
// the descriptor at once, and the descriptor lives only as long as this call's frame.
RECOMP_FUNC void particle_burst_wrap(uint8_t* rdram, recomp_context* ctx) {
    const vaddr point = U32(ctx->r4);
    const uint32_t tag = U32(ctx->r5) & 0xFF, group = U32(ctx->r6);
    StackFrame frame(rdram, ctx, pr::size);
    const vaddr d = frame.at(0);
    fill_ranges(rdram, d, read_vec3(rdram, point),
                {8, 4, 93, 8.0f, 4.0f, xd::wrap_gravity, xd::wrap_gravity_range, 20, 10, xd::wrap_size_min,
                 xd::wrap_size_range, xd::wrap_spin});
    fn::particle_burst_from_ranges(rdram, ctx, ptr(d), ptr(xd::wrap_sprite), ptr(xd::wrap_size), 1u, 0.0f, 1u, tag,
                                   group);
}

// The character in r4 must be valid, since its position at +0x14 is used without a test. The
// payload object gets the address of that position, while the particles start from a raised copy
// of it.
RECOMP_FUNC void char_breakup_burst(uint8_t* rdram, recomp_context* ctx) {
    const vaddr c = U32(ctx->r4);
    const uint32_t tag = U32(ctx->r5) & 0xFF, group = U32(ctx->r6);
    // Between 500 and 700.
    const uint32_t life = draw_u32(rdram, ctx) % 201 + 500;
    fn::simple_object_with_payload(rdram, ctx, ptr(c + 0x14), life, tag, group);
    const Vec3 p = read_vec3(rdram, c + 0x14);
    StackFrame frame(rdram, ctx, pr::size);
    const vaddr d = frame.at(0);
    // The origin is lifted by 30, so feet at height 10 give a burst at 40. breakup_size_min is
    // passed twice on purpose of the layout: base size and size range both take that one value.
    fill_ranges(rdram, d, {p.x, p.y + 30.0f, p.z},
                {15, 8, 41, 8.0f, 10.0f, xd::breakup_gravity, xd::breakup_gravity_range, 39, 20, xd::breakup_size_min,
                 xd::breakup_size_min, xd::breakup_spin});
    fn::particle_burst_from_ranges(rdram, ctx, ptr(d), ptr(xd::breakup_sprite), ptr(xd::breakup_size), 1u, 40.0f, 0u,
                                   tag, group);
    fn::char_debris_effects(rdram, ctx, ptr(c), 1u, 1u, 1u, 0u, 0u, tag, group);
}

// Takes the character in r4, an index in r5, the tag in r6 and the group in r7. A character
// without joints gets nothing, and the return comes before any random draw. The index picks a
// 12-byte point in break_points, so index 2 reads at +24; it isn't checked here and has to name an
// existing entry.
RECOMP_FUNC void char_break_effects(uint8_t* rdram, recomp_context* ctx) {
    const vaddr c = U32(ctx->r4);
    const uint32_t index = U32(ctx->r5) & 0xFF, tag = U32(ctx->r6) & 0xFF, group = U32(ctx->r7);
    const vaddr joints = load(rdram, c, cr::joints);
    if (joints == 0) return;
    // Each offset is built from the one before it, so resizing a part moves those after it. The
    // point takes 12 of its 16 bytes.
    constexpr uint32_t p_at = 0, f_at = 0x10, a_at = f_at + floor_contact::size, d_at = a_at + 8,
                       tail_at = d_at + debris_size, t_at = tail_at + glow_tail, size = t_at + et::size;
    StackFrame frame(rdram, ctx, size);
    const vaddr point = frame.at(p_at), contact = frame.at(f_at), a = frame.at(a_at), d = frame.at(d_at);
    const vaddr tail = frame.at(tail_at), t = frame.at(t_at);
    // Joint matrices are 64 bytes apart, hence the stride.
    fn::joint_point_to_world(rdram, ctx, ptr(xd::break_points + 12 * index), into(point),
                             ptr(joints + 64 * xd::break_joint));
    const Vec3 p = read_vec3(rdram, point);
    fn::floor_contact_from_object(rdram, ctx, into(contact), ptr(c));

    // The angle and descriptor buffers serve two bursts in turn. Each pair of fills has to stay
    // directly before its own call, or that burst would get the other's values.
    angles(rdram, a, -40, 50);
    fill_break_debris(rdram, d, p);
    fn::debris_burst_from_ranges(rdram, ctx, ptr(a), ptr(d), ptr(contact), tag, group);
    angles(rdram, a, -63, 24);
    fill_break_pieces(rdram, d, p);
    fn::effect_burst_directed(rdram, ctx, ptr(a), ptr(d), ptr(contact), tag, group);

    // The glow: v and s set how fast and how far it grows.
    const float r1 = draw_unit(rdram, ctx);
    // Drawn in a statement of its own, so the first number goes to v and the second to s.
    const float r2 = draw_unit(rdram, ctx);
    // Draws of 0.5 and 0.25 give v = 11.5 and s = 125.
    const float v = 10.0f + 3.0f * r1, s = 100.0f + 100.0f * r2;
    zero(rdram, t, et::size);
    store(rdram, t, et::geometry_set, 0x00200005u);
    store(rdram, t, et::combiner, uint8_t{68});
    store(rdram, t, et::render_mode, uint8_t{3});
    store(rdram, t, et::timer, int16_t{300});
    for (uint32_t i = 0; i < 4; i++) write_u8(rdram, t + 0x14 + i, 255);
    write_u8(rdram, t + 0x18, 220);
    write_u8(rdram, t + 0x19, 220);
    write_u8(rdram, t + 0x1A, 255);
    // s starts at 100 and spans another 100, so it fits in a byte once the fraction is dropped:
    // 125.9 is stored as 125. A larger span could pass 255.
    store(rdram, t, et::colour_b_alpha, static_cast<uint8_t>(truncation_to_unsigned(s)));
    store(rdram, t, et::intensity, uint8_t{255});
    store(rdram, t, et::animation, uint8_t{121});
    store(rdram, t, et::fade_start, int16_t{1});
    store(rdram, t, et::fade_rate, int16_t{255});
    store(rdram, t, et::resize_start, int16_t{1});
    store(rdram, t, et::resize_factor, 1.0f);
    write_vec3(rdram, t + et::position, p);
    // The draw offset and the velocity both start from the same three words of game data, copied
    // as raw bits.
    for (uint32_t k = 0; k < 3; k++) {
        write_u32(rdram, t + et::draw_offset + 4 * k, read_u32(rdram, xd::unit_vector + 4 * k));
        write_u32(rdram, t + et::velocity + 4 * k, read_u32(rdram, xd::unit_vector + 4 * k));
    }
    // Two separate draws add 0x80 and 0x40, giving one of four values from 0x4C000 to 0x4C0C0.
    // Both are made whatever the first one yields.
    uint32_t flags = 0x0004C000;
    if ((draw_u32(rdram, ctx) & 1) != 0) flags |= 0x80;
    if ((draw_u32(rdram, ctx) & 1) != 0) flags |= 0x40;
    store(rdram, t, et::flags, flags);
    store(rdram, t, et::colour_mode_a, uint8_t{6});
    store(rdram, t, et::colour_mode_b, uint8_t{6});
    store(rdram, t, et::update_callback, int8_t{39});
    store(rdram, t, et::expire_callback, int8_t{-1});
    store(rdram, t, et::draw_callback, int8_t{-1});
    store(rdram, t, et::viewport_mask, uint8_t{255});
    // The last value is s over v squared, so multiplying it by v squared gives s back. For v =
    // 11.5 and s = 125 it is 125 / 132.25, about 0.945. v starts at 10, which keeps the divisor
    // well away from 0.
    const float tail_values[] = {0.0f, v, datum(rdram, xd::break_glow_float), s, s / (v * v)};
    for (uint32_t i = 0; i < 5; i++) write_f32(rdram, tail + 4 * i, tail_values[i]);
    const vaddr glow = U32(fn::effect_from_template(rdram, ctx, ptr(t), 1u, nullptr, glow_tail, tag, group));
    // The creation call gets only the size of the tail, so its values are copied in afterwards. On
    // failure there is nowhere to copy them, and the flash burst below still runs.
    if (glow != 0) {
        for (uint32_t i = 0; i < glow_tail; i += 4) write_u32(rdram, glow + glow_tail_at + i, read_u32(rdram, tail + i));
    }
    fn::flash_burst_spawn(rdram, ctx, ptr(point), tag, group);
}

namespace {
// Listed by rising address, which isn't the order of the definitions above: char_break_effects is
// defined last but comes first here.
const GameFunction functions[] = {
    GAME_FUNC(char_break_effects, 0x150FA520, 1312),
    GAME_FUNC(particle_burst_wrap, 0x151036B4, 296),
    GAME_FUNC(char_ground_flash, 0x15103E40, 816),
    GAME_FUNC(char_breakup_burst, 0x15108120, 432),
};
} // namespace

extern const FunctionTable ground_flash_functions = functions;

} // namespace game
