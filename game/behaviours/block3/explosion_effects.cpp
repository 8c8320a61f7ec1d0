// Explosions composed from the shared effect services: a character blowing
// up, a scripted explosion at a point with its aftermath a quarter second
// later, a cluster of scorch marks, and the explosive death of one type.
// Each is a fixed sequence of spawns; the order of the random draws is part
// of the result, so every draw is its own statement.
#include "game/behaviours/block3/explosions.h"

#include "game/behaviours/common/random.h"
#include "game/characters/character_record.h"
#include "game/effects/break_pieces.h"
#include "game/frame.h"
#include "game/kernel/standard_library.h"
#include "game/gfx/matrix.h"
#include "game/hud/floor_contact.h"
#include "game/tables.h"
#include "game/audio/character_sounds.h"
#include "game/audio/positioned_sounds.h"
#include "game/behaviours/block3/surface_impacts.h"
#include "game/behaviours/block4/ground_sprites.h"
#include "game/behaviours/common/handler_objects.h"
#include "game/debris_effects/preset_bursts.h"
#include "game/debris_effects/shot_helpers.h"
#include "game/effects/debris_class.h"
#include "game/effects/particles.h"
#include "game/lights/quad_effects.h"
#include "game/spray_effects/spray_debris.h"
#include "game/attach_effects/bursts.h"
#include "game/attach_effects/piece_bursts.h"
#include "game/behaviours/common/angles.h"
#include "game/spray_effects/area_emitters.h"
#include "game/debris_effects/rumble.h"

namespace game {

namespace {

namespace xd = explosion_data;
namespace cr = character_record;
namespace pr = particle_ranges;

// Offset of the payload within a simple object. point_explosion_effect copies a position there and
// explosion_aftermath_expire reads it back, so both must use the same value.
constexpr uint32_t payload = 0x28;

// Clears byte by byte, so the size need not be a multiple of four. Callers run it before filling a
// stack block, because the fields they do not set are meant to be zero.
void zero(uint8_t* rdram, vaddr a, uint32_t size) {
    for (uint32_t i = 0; i < size; i++) write_u8(rdram, a + i, 0);
}
float datum(uint8_t* rdram, vaddr a) { return read_f32(rdram, a); }

// The ring every explosion of this block ends its flash with.
void explosion_ring(uint8_t* rdram, recomp_context* ctx, vaddr centre, uint32_t tag, uint32_t group) {
    const float r = draw_unit(rdram, ctx);
    // The remainder gives a whole number from 200 to 255, passed on as a float. For the draw
    // above, 0.5 gives 14.
    const uint32_t n = draw_u32(rdram, ctx);
    fn::particle_ring_spawn(rdram, ctx, ptr(centre), r * 4.0f + 12.0f, std::bit_cast<float>(xd::ring_curve_bits),
                            static_cast<float>(n % 56 + 200), 0.0f, tag, group);
}

// Rumble and view shake falling off between near and far.
void rumble_and_shake(uint8_t* rdram, recomp_context* ctx, vaddr centre, float far, float factor, uint32_t tag,
                      uint32_t group) {
    fn::rumble_at_position(rdram, ctx, ptr(centre), 506.0f, far, factor, 15u, 20u, tag, group);
    fn::view_shake_at_position(rdram, ctx, ptr(centre), 506.0f, far, factor, 5u, tag, group);
}

// The scorch splat below a point: size, opacity, lifetime drawn in that
// order; always group 0.
void scorch_splat(uint8_t* rdram, recomp_context* ctx, vaddr contact, vaddr point, uint32_t tag) {
    // Size starts at 204 and grows by up to 125, so a draw of 0.5 gives 266.5. Opacity runs from
    // 155 to 255, which still fits a byte, and lifetime from 500 to 801.
    const float r = draw_unit(rdram, ctx);
    const uint32_t a = draw_u32(rdram, ctx);
    const uint32_t b = draw_u32(rdram, ctx);
    const float size = r * 125.0f + 204.0f;
    fn::splat_random_on_surface(rdram, ctx, size, a % 101 + 155, ptr(contact + 4), ptr(point), b % 302 + 500, 0u, 1u, 0u, 0u, 0u,
                                tag, 0u);
}

} // namespace

RECOMP_FUNC void explosion_effect(uint8_t* rdram, recomp_context* ctx) {
    const vaddr c = U32(ctx->r4);
    const uint32_t tag = U32(ctx->r5) & 0xFF, group = U32(ctx->r6);
    // A null character returns before any draw or spawn, so the random sequence is left as it was.
    if (c == 0) return;
    // The flag holds back just these two sounds; with it at 1 the rest of the explosion still
    // takes place.
    if (read_u8(rdram, xd::cutscene_flag) != 1) {
        fn::sound_play_character_once(rdram, ctx, 699u, ptr(c), 0x7FFFu, 1000u, 2000u);
        fn::sound_play_character_once(rdram, ctx, 698u, ptr(c), 0x7FFFu, 1000u, 2000u);
    }
    StackFrame frame(rdram, ctx, 0x30 + floor_contact::size);
    const vaddr centre = frame.at(0x00), probe = frame.at(0x0C), ground = frame.at(0x18), contact = frame.at(0x30);
    const Vec3 p = read_vec3(rdram, c + 0x14);
    write_vec3(rdram, centre, {p.x, p.y + 20.0f, p.z});
    write_vec3(rdram, probe, {p.x, p.y + 120.0f, p.z});
    // The contact is prepared from the character before the search works on it. The search runs
    // from 120 above the position down to 180 below, so at y = 100 it covers 220 down to -80.
    fn::floor_contact_from_object(rdram, ctx, into(contact), ptr(c));
    const bool found = U32(fn::floor_find_cached(rdram, ctx, ptr(probe), 0u, p.y - 180.0f, into(contact))) != 0;
    // Finding a floor is not enough: its solid flag must be set too. Otherwise there is no scorch
    // mark and the three draws of scorch_splat are not made, which shifts the random numbers that
    // the later effects receive.
    const bool on_floor = found && (load(rdram, contact, floor_contact::flags) & floor_contact::solid) != 0;
    if (on_floor) {
        write_vec3(rdram, ground, {p.x, load(rdram, contact, floor_contact::height), p.z});
        scorch_splat(rdram, ctx, contact, ground, tag);
    }
    rumble_and_shake(rdram, ctx, centre, 1013.0f, std::bit_cast<float>(xd::falloff_factor_bits), tag, group);
    fn::burst_preset_spawn(rdram, ctx, ptr(centre), tag, group);
    fn::light_flash_random(rdram, ctx, ptr(centre), tag, group);
    const uint32_t life = draw_u32(rdram, ctx) % 62 + 120;
    // The ground vector is written only when on_floor is true, so the choice here must test the
    // same condition; in the air the object goes to the centre instead. Its life is 120 to 181.
    fn::simple_object_with_payload(rdram, ctx, ptr(on_floor ? ground : centre), life, tag, group);
    explosion_ring(rdram, ctx, centre, tag, group);
    fn::char_debris_effects(rdram, ctx, ptr(c), 1u, 1u, 1u, 1u, 0u, tag, group);
    fn::area_attack_pair(rdram, ctx, ptr(centre), nullptr, ptr(c), ptr(c), 0u, 22u, 21u, 0u);
}

RECOMP_FUNC void point_explosion_effect(uint8_t* rdram, recomp_context* ctx) {
    const vaddr position = U32(ctx->r4);
    const uint32_t tag = U32(ctx->r5) & 0xFF, group = U32(ctx->r6);
    const Vec3 p = read_vec3(rdram, position);
    const vaddr camera = read_u32(rdram, xd::camera_records) +
                         read_u32(rdram, xd::current_view_index) * camera_record::size;
    // Taken from the current view's camera record, found as base plus index times record size. The
    // result is in byte angles, 256 to a turn, cut toward zero, and is used for the spray further
    // down.
    const int32_t yaw = trunc_w_s(read_f32(rdram, camera + xd::camera_yaw) * datum(rdram, xd::yaw_to_byte));

    StackFrame frame(rdram, ctx, particle_template::size + spray_params::laid_size + 4);
    const vaddr t = frame.at(0), s = frame.at(particle_template::size);
    // One template serves all the debris. The fields set here are common to the pieces, and the
    // loop rewrites those that differ, so anything moved out of the loop would be the same for
    // every piece.
    zero(rdram, t, particle_template::size);
    write_f32(rdram, t + 0x00, 15.0f);
    write_f32(rdram, t + 0x04, datum(rdram, xd::particle_word4));
    write_f32(rdram, t + 0x08, 1.0f);
    write_f32(rdram, t + 0x0C, 1.0f);
    // Copied as raw words, so the float bits arrive unchanged.
    for (uint32_t k = 0; k < 3; k++) write_u32(rdram, t + 0x10 + 4 * k, read_u32(rdram, xd::unit_vector + 4 * k));
    for (uint32_t k = 0; k < 3; k++) write_f32(rdram, t + 0x1C + 4 * k, 1.0f);
    write_u32(rdram, t + 0x50, 0x29E9);
    const uint8_t bytes[] = {255, 13, 0, 10};
    for (uint32_t k = 0; k < 4; k++) write_u8(rdram, t + 0x60 + k, bytes[k]);
    write_u8(rdram, t + 0x68, 2);
    write_u8(rdram, t + 0x6A, 2);
    write_u16(rdram, t + 0x72, 35);
    write_u16(rdram, t + 0x74, 7);

    const float scale = datum(rdram, xd::horizontal_scale);
    for (uint32_t i = 0; i < xd::debris_count; i++) {
        // The class table holds floats, so an entry of 2.0 becomes index 2, which selects the pair
        // of rise values for this piece. The offsets are whole vectors, hence the stride of 12.
        const uint32_t k = truncation_to_unsigned(datum(rdram, xd::debris_class + 4 * i)) & 0xFF;
        const Vec3 o = read_vec3(rdram, xd::debris_offsets + 12 * i);
        write_vec3(rdram, t + 0x28, {p.x + o.x, p.y + o.y, p.z + o.z});
        // One draw scales the extra part on top of a fixed base: with an extra of 4 and a base of
        // 6, a draw of 0.5 gives 8.
        const float rise = datum(rdram, xd::rise_extra + 4 * k) * draw_unit(rdram, ctx) + datum(rdram, xd::rise_base + 4 * k);
        write_f32(rdram, t + 0x38, rise);
        const float speed = datum(rdram, xd::debris_speed + 4 * i);
        // Horizontal direction and speed come from the tables without a draw. Chance enters
        // through the rise, the field at 0x4C, the value at 0x54, which is 130 to 240, and the
        // choice between 196 and 197.
        write_f32(rdram, t + 0x40, datum(rdram, xd::debris_dir_x + 4 * i) * speed * scale);
        write_f32(rdram, t + 0x48, datum(rdram, xd::debris_dir_z + 4 * i) * speed * scale);
        write_f32(rdram, t + 0x4C, draw_unit(rdram, ctx) * datum(rdram, xd::field4c_span) + datum(rdram, xd::field4c_base));
        write_u16(rdram, t + 0x54, static_cast<uint16_t>(draw_u32(rdram, ctx) % 111 + 130));
        write_u16(rdram, t + 0x56, (draw_u32(rdram, ctx) & 1) != 0 ? 196 : 197);
        fn::particle_spawn(rdram, ctx, ptr(t), 3u, 255u, nullptr, 0u, tag, group);
    }
    fn::effect_class4_create(rdram, ctx, 0xFFFFFFFFu, U32(trunc_w_s(p.x)), U32(trunc_w_s(p.y)), U32(trunc_w_s(p.z)),
                             30u, 50u, 0u, tag, group);
    rumble_and_shake(rdram, ctx, position, read_f32(rdram, xd::point_far), read_f32(rdram, xd::point_far_factor), tag,
                     group);
    fn::burst_preset_spawn(rdram, ctx, ptr(position), tag, group);
    fn::light_flash_random(rdram, ctx, ptr(position), tag, group);
    explosion_ring(rdram, ctx, position, tag, group);

    // A half circle of spray centred on the camera's yaw.
    zero(rdram, s, spray_params::laid_size);
    // The mask leaves 0 to 3, so this field is 3 to 6.
    write_u16(rdram, s + 0x00, static_cast<uint16_t>((draw_u32(rdram, ctx) & 3) + 3));
    write_vec3(rdram, s + 0x04, p);
    write_u16(rdram, s + 0x10, 190);
    write_f32(rdram, s + 0x14, 250.0f);
    // Starts a quarter turn before the yaw and spans 128, half of 256. At yaw 10 the start is -54,
    // stored in 16 bits as 0xFFCA.
    write_u16(rdram, s + 0x18, static_cast<uint16_t>(yaw - 64));
    write_u16(rdram, s + 0x1A, 128);
    write_u16(rdram, s + 0x1C, static_cast<uint16_t>(-63));
    write_u16(rdram, s + 0x1E, 90);
    const float floats[] = {5.0f, 10.0f, 15.0f, 15.0f, 0.0f, 0.0f, 0.0f, 0.25f, 0.5f};
    // Nine floats fill 0x20 to 0x43 and end right where the field at 0x44 begins.
    for (uint32_t k = 0; k < 9; k++) write_f32(rdram, s + 0x20 + 4 * k, floats[k]);
    write_f32(rdram, s + 0x44, datum(rdram, xd::spray_field44));
    write_f32(rdram, s + 0x48, datum(rdram, xd::spray_field48));
    write_f32(rdram, s + 0x4C, -5.0f);
    write_f32(rdram, s + 0x50, 10.0f);
    write_u8(rdram, s + 0x54, 1);
    write_u8(rdram, s + 0x55, 1);
    write_u16(rdram, s + 0x56, 100);
    write_u16(rdram, s + 0x58, 50);
    fn::spray_burst_spawn(rdram, ctx, ptr(s), 0u, tag, group);

    const vaddr o =
        U32(fn::spawn_simple_object(rdram, ctx, 15u, 8u, 0xFFFFFFFFu, 0xFFFFFFFFu, 1u, 0u, 12u, tag, group));
    // Zero means no object was made; the aftermath is then dropped, while everything spawned above
    // stays. The 12 bytes are the three position floats, copied so that the aftermath does not
    // depend on the caller's vector still being there.
    if (o != 0) fn::memcpy(rdram, ctx, into(o + payload), ptr(position), 12);
}

RECOMP_FUNC void explosion_aftermath_expire(uint8_t* rdram, recomp_context* ctx) {
    const vaddr obj = U32(ctx->r4);
    // The object is the one argument read here, so tag and group are recovered from its own bytes
    // and passed on to the new effects.
    const uint32_t tag = read_u8(rdram, obj + 0x0C), group = read_u8(rdram, obj + 0x01);
    const Vec3 p = read_vec3(rdram, obj + payload);
    StackFrame frame(rdram, ctx, 0x18 + floor_contact::size);
    const vaddr probe = frame.at(0x00), point = frame.at(0x0C), contact = frame.at(0x18);
    zero(rdram, contact, floor_contact::size);
    write_vec3(rdram, probe, {p.x, p.y + 500.0f, p.z});
    // Searches from 500 above to 500 below, so y = 100 covers 600 down to -400. Any floor found is
    // accepted; the solid flag that explosion_effect tests is not looked at.
    const bool found =
        U32(fn::floor_find(rdram, ctx, ptr(probe), 0u, p.y + 500.0f - 1000.0f, into(contact))) != 0;
    // The height is used only after a successful search. Otherwise the stored position is kept, so
    // the effects below are still requested at the explosion's own height.
    const Vec3 q = found ? Vec3{p.x, load(rdram, contact, floor_contact::height), p.z} : p;
    write_vec3(rdram, point, q);
    const uint32_t life = draw_u32(rdram, ctx) % 62 + 120;
    fn::simple_object_with_payload(rdram, ctx, ptr(point), life, tag, group);
    // The probe is rebuilt from the point just chosen, which centres the scatter's window on the
    // floor instead of the explosion: a floor at 40 gives 540 down to -460. The count that follows
    // is 3 to 5.
    write_vec3(rdram, probe, {q.x, q.y + 500.0f, q.z});
    const uint32_t n = draw_u32(rdram, ctx) % 3 + 3;
    fn::scatter_on_floor(rdram, ctx, ptr(probe), q.y + 500.0f - 1000.0f, 250.0f, into(contact), n, 1u, 0u, tag, group);
}

RECOMP_FUNC void scorch_marks_at(uint8_t* rdram, recomp_context* ctx) {
    const vaddr position = U32(ctx->r4);
    // These are the fourth and fifth arguments, counted from zero. The fifth lies beyond the four
    // argument registers, on the caller's stack, and is read before this function sets up its own
    // frame.
    const uint32_t tag = arg_word(rdram, ctx, 3) & 0xFF, group = arg_word(rdram, ctx, 4);
    // Offsets given to k begin at 0x28, so k(0x28) reads the first float of the table and k(0x50)
    // the eleventh.
    const auto k = [&](uint32_t low) { return datum(rdram, xd::scorch_constants - 0x28 + low); };
    const Vec3 p = read_vec3(rdram, position);
    StackFrame frame(rdram, ctx, ground_sprite_desc::size + 8);
    const vaddr d = frame.at(0), xz = frame.at(ground_sprite_desc::size);
    zero(rdram, d, ground_sprite_desc::size);
    write_vec3(rdram, d, p);
    // s scales the fields at 0x0C and 0x14, t those at 0x10, 0x18 and 0x1C, so each group keeps
    // its proportions. A draw of 0.5 gives a scale of 1.25. Both are drawn before the values at
    // 0x24 and 0x2C.
    const float s = draw_unit(rdram, ctx) * 0.5f + 1.0f;
    const float t = draw_unit(rdram, ctx) * 0.5f + 1.0f;
    write_f32(rdram, d + 0x0C, k(0x28) * s);
    write_f32(rdram, d + 0x14, k(0x2C) * s);
    write_f32(rdram, d + 0x10, k(0x30) * t);
    write_f32(rdram, d + 0x18, k(0x34) * t);
    write_f32(rdram, d + 0x1C, k(0x38) * t);
    write_u16(rdram, d + 0x20, 0x6231);
    write_u16(rdram, d + 0x22, 0x1A4D);
    write_u16(rdram, d + 0x24, static_cast<uint16_t>(draw_u32(rdram, ctx) % 151 + 150));
    write_u8(rdram, d + 0x29, 255);
    write_u16(rdram, d + 0x2A, 1);
    // Runs from 100 to 255, the most the byte can hold.
    write_u8(rdram, d + 0x2C, static_cast<uint8_t>(draw_u32(rdram, ctx) % 156 + 100));
    write_u8(rdram, d + 0x2D, 255);
    write_u8(rdram, d + 0x2F, 1);
    write_u8(rdram, d + 0x34, 15);
    write_f32(rdram, d + 0x3C, k(0x3C));
    write_f32(rdram, d + 0x40, k(0x40));
    write_f32(rdram, d + 0x44, k(0x44));
    fn::ground_sprite_effect(rdram, ctx, ptr(d), 10u, 0u, 0u, tag, group);
    // One to three smaller marks follow. They reuse the descriptor, so what the loop does not
    // rewrite, such as the height at 0x04 and the fields from 0x34 on, carries over from the large
    // mark.
    const uint32_t small = draw_u32(rdram, ctx) % 3 + 1;
    for (uint32_t i = 0; i < small; i++) {
        const uint32_t angle = draw_u32(rdram, ctx) & 0xFF;
        fn::polar_to_xz(rdram, ctx, angle, 30.0f, into(xz), into(xz + 4));
        // The offset is added to p and not to the previous mark, so the small marks lie around the
        // original centre at a radius of 30 instead of wandering away from it.
        write_f32(rdram, d + 0x00, p.x + read_f32(rdram, xz));
        write_f32(rdram, d + 0x08, p.z + read_f32(rdram, xz + 4));
        // Small marks use a lower base, so a draw of 0.5 gives 1.0 where the large mark would get
        // 1.25. The second group also takes its own constants, 0x48 to 0x50.
        const float s2 = draw_unit(rdram, ctx) * 0.5f + 0.75f;
        write_f32(rdram, d + 0x0C, k(0x28) * s2);
        write_f32(rdram, d + 0x14, k(0x2C) * s2);
        const float t2 = draw_unit(rdram, ctx) * 0.5f + 0.75f;
        write_f32(rdram, d + 0x10, k(0x48) * t2);
        write_f32(rdram, d + 0x18, k(0x4C) * t2);
        write_f32(rdram, d + 0x1C, k(0x50) * t2);
        write_u16(rdram, d + 0x24, static_cast<uint16_t>(draw_u32(rdram, ctx) % 151 + 150));
        write_u8(rdram, d + 0x2C, static_cast<uint8_t>(draw_u32(rdram, ctx) % 156 + 100));
        write_u8(rdram, d + 0x2F, 0);
        fn::ground_sprite_effect(rdram, ctx, ptr(d), 10u, 0u, 0u, tag, group);
    }
}

RECOMP_FUNC void type_death_explosion(uint8_t* rdram, recomp_context* ctx) {
    const vaddr c = U32(ctx->r4);
    const uint32_t tag = U32(ctx->r5) & 0xFF, group = U32(ctx->r6);
    if (c == 0) return;
    const Vec3 p = read_vec3(rdram, c + 0x14);
    const Vec3 e{p.x, p.y + 20.0f, p.z};
    // The mean of the two scales becomes the base size of the first burst, so a character scaled 2
    // by 1 gives 1.5.
    const float s = (load(rdram, c, cr::scale_x) + load(rdram, c, cr::scale_y)) * 0.5f;
    StackFrame frame(rdram, ctx, 12 + pr::grouped_size);
    const vaddr centre = frame.at(0), d = frame.at(12);
    write_vec3(rdram, centre, e);
    rumble_and_shake(rdram, ctx, centre, 1013.0f, std::bit_cast<float>(xd::falloff_factor_bits), tag, group);
    fn::burst_preset_spawn(rdram, ctx, ptr(centre), tag, group);
    const uint32_t r = draw_u32(rdram, ctx);
    // Masking with 8 leaves 0 or 8, so the sound is 694 or 702: a draw of 13 has that bit set and
    // gives 702.
    fn::sound_play_3d(rdram, ctx, 694u + (r & 8), 0x7FFFu, 0u, 0u, 0u, U32(trunc_w_s(e.x)), U32(trunc_w_s(e.y)),
                      U32(trunc_w_s(e.z)), 4000u, 6000u);
    fn::light_flash_random(rdram, ctx, ptr(centre), tag, group);
    explosion_ring(rdram, ctx, centre, tag, group);

    // Clears the shared block and fills the fields both bursts need. The vaddr parameters are
    // addresses of game-data floats, read through datum, while the float parameters are the values
    // themselves; mixing up the two kinds would store an address as a number.
    const auto ranges = [&](int32_t count, int32_t count_range, int16_t pitch_range, float speed, float speed_range,
                            vaddr f4c_min, vaddr f4c_range, int16_t life, float size, float size_range, vaddr spin) {
        zero(rdram, d, pr::grouped_size);
        store(rdram, d, pr::count, count);
        store(rdram, d, pr::count_range, count_range);
        write_vec3(rdram, d + pr::position, e);
        store(rdram, d, pr::yaw, int16_t{0});
        store(rdram, d, pr::yaw_range, int16_t{255});
        store(rdram, d, pr::pitch, int16_t{-64});
        store(rdram, d, pr::pitch_range, pitch_range);
        store(rdram, d, pr::speed, speed);
        store(rdram, d, pr::speed_range, speed_range);
        store(rdram, d, pr::gravity, datum(rdram, f4c_min));
        store(rdram, d, pr::gravity_range, datum(rdram, f4c_range));
        store(rdram, d, pr::life, life);
        store(rdram, d, pr::life_range, int16_t{20});
        store(rdram, d, pr::size_base, size);
        store(rdram, d, pr::size_range, size_range);
        store(rdram, d, pr::spin, datum(rdram, spin));
    };
    ranges(3, 0, 44, 30.0f, 20.0f, xd::group_field4c_min, xd::group_field4c_range, 60, s, 0.0f, xd::group_spin);
    // These two must come after the call to ranges, which would otherwise clear them.
    store(rdram, d, pr::floor_chance, 0.0f);
    store(rdram, d, pr::landing, uint8_t{12});
    fn::particle_burst_sprite_list(rdram, ctx, ptr(d), ptr(xd::group_sprites), ptr(xd::group_sizes), 3u, ptr(0u), 0u, 0u, 1u,
                                   0xFFFFFFFFu, ptr(0u), 0.0f, 0u, 0u, tag, group);
    // Refills the same block, so the landing value of 12 set for the first burst is wiped and does
    // not reach the second. The first burst has to be spawned before this point.
    ranges(5, 3, 30, 25.0f, 15.0f, xd::spray_field4c_min, xd::spray_field4c_range, 70,
           datum(rdram, xd::spray_size_min), datum(rdram, xd::spray_size_range), xd::spray_spin);
    fn::particle_burst_from_ranges(rdram, ctx, ptr(d), ptr(xd::spray_sprites), ptr(xd::spray_sizes), 2u, 0.0f, 0u, tag,
                                   group);
}

namespace {
const GameFunction functions[] = {
    GAME_FUNC(point_explosion_effect, 0x150DECC0, 0),
    GAME_FUNC(explosion_aftermath_expire, 0x150DF334, 0),
    GAME_FUNC(scorch_marks_at, 0x150DF4B8, 0),
    GAME_FUNC(explosion_effect, 0x150E0870, 0),
    GAME_FUNC(type_death_explosion, 0x150F1D10, 0),
};
} // namespace

extern const FunctionTable explosion_effect_functions = functions;

} // namespace game
