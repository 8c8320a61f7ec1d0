// Strafing fire: a class-39 object standing for a gun at a fixed source that
// rakes the ground. Its aim point walks toward a fixed point, a character or
// a vector some other code keeps up to date, and at a random rate it fires
// traced shots at the floor near the aim point's path. Scripts hold the
// fires by handles 1..8, the slots of strafe_slots.

#include "game/behaviours/block3/gunfire.h"
#include "game/behaviours/common/vectors.h"
#include "game/characters/attacks.h"
#include "game/gfx/matrix.h"
#include "game/debris_effects/console_blocks.h"
#include "game/frame.h"
#include "game/modes/object_lists.h"
#include "game/tables.h"
#include "game/audio/music_handlers.h"
#include "game/audio/positioned_sounds.h"
#include "game/audio/sound_channels.h"
#include "game/behaviours/common/angles.h"
#include "game/gfx/leaf_maths.h"
#include "game/behaviours/block4/follow_streaks.h"
#include "game/hud/floor_contact.h"
#include "game/fire_effects/shot_trace.h"

namespace game {

namespace {

namespace sf = strafe;
namespace sd = strafe_data;

// Whole ticks drive the life, the run-out and the aim's step; the float time drives the shot and
// sprite rates.
constexpr vaddr frame_ticks = 0x800BE9E4, frame_time = 0x800BE9A4;

float draw_unit(uint8_t* rdram, recomp_context* ctx) {
    // The random value comes back in the float register f0, so it is read from the context after
    // the call.
    fn::rand_unit(rdram, ctx);
    return ctx->f0.fl;
}
uint32_t draw_u32(uint8_t* rdram, recomp_context* ctx) { return U32(fn::rand_u32(rdram, ctx)); }

void set_vec(uint8_t* rdram, vaddr at, const Vec3& v) {
    write_f32(rdram, at, v.x);
    write_f32(rdram, at + 4, v.y);
    write_f32(rdram, at + 8, v.z);
}
// A fire that found no free slot carries this slot byte: no handle names it.
constexpr uint8_t unlisted = 0xFF;

// Slots count from 0 and handles from 1, so slot 0 gives handle 1 and slot 7 gives 8. A result of
// 0 means either that there is no fire or that it runs without a slot.
uint32_t handle_of(uint8_t* rdram, vaddr fire) {
    if (fire == 0 || read_u8(rdram, fire + sf::slot) == unlisted) return 0;
    return uint32_t{read_u8(rdram, fire + sf::slot)} + 1;
}

// strafe_create with its arguments in a console frame of 14 words.
vaddr create(uint8_t* rdram, recomp_context* ctx, const uint32_t (&a)[14]) {
    // Speed and source travel in the word array as float bits. They are reinterpreted here, not
    // converted, so strafe_create gets the same bits back.
    const auto f = [&](uint32_t k) { return std::bit_cast<float>(a[k]); };
    return U32(fn::strafe_create(rdram, ctx, a[0], a[1], a[2], a[3], a[4], a[5], a[6], f(7), ptr(a[8]), f(9), f(10), f(11),
                                 ptr(a[12]), a[13]));
}

void finish(uint8_t* rdram, recomp_context* ctx, vaddr fire) {
    fn::strafe_finish(rdram, ctx, into(fire));
}

// One shot from the source at the floor near a random point of this tick's
// path; the result is the shot object the tracer made, or 0.
uint32_t fire_shot(uint8_t* rdram, recomp_context* ctx, vaddr fire, const Vec3& a0, const Vec3& m, uint32_t kind) {
    const float t = read_f32(rdram, frame_time);
    // The frame holds the hit record, then two vectors of 12 bytes, an 8-byte offset pair and the
    // length: 36 of the 40 extra bytes.
    StackFrame frame(rdram, ctx, ray_hit::size + 40);
    const vaddr record = frame.at(0), from = frame.at(ray_hit::size), unit = from + 12, off = unit + 12,
                len = off + 8;
    Vec3 l = read_vec3(rdram, fire + sf::source);
    // u picks the place along this tick's movement, a the direction and r the distance, up to 129,
    // of the scatter around it. The draws stay separate statements to keep their order.
    const float u = draw_unit(rdram, ctx);
    const uint32_t a = draw_u32(rdram, ctx);
    const float r = draw_unit(rdram, ctx);
    fn::polar_to_xz(rdram, ctx, a & 0xFF, 129.0f * r, into(off), into(off + 4));
    // The floor search starts 200 above the path and reaches down 1000, so it covers 800 below the
    // path. If it finds nothing, the shot is aimed at this raised point.
    const Vec3 p = {a0.x + u * m.x + read_f32(rdram, off), a0.y + u * m.y + 200.0f, a0.z + u * m.z + read_f32(rdram, off + 4)};
    Vec3 q = p;
    set_vec(rdram, from, p);
    // The floor contact belongs to the fire and lasts from shot to shot, which lets the cached
    // search begin from the previous result.
    const vaddr contact = fire + sf::floor;
    if (fn::floor_find_cached(rdram, ctx, ptr(from), 0u, p.y - 1000.0f, into(contact)) != 0) {
        q.y = read_f32(rdram, contact);
    }
    // With the floor point at the start the shot has no length: +0x04 stays 0.
    for (vaddr at = record; at < record + ray_hit::size; at += 4) write_u32(rdram, at, 0);
    const Vec3 d = sub3(q, l);
    set_vec(rdram, unit, d);
    // Gives the length a defined value before the normalize call, which rewrites the direction in
    // place.
    write_f32(rdram, len, 0.0f);
    if (fn::vec3_normalize(rdram, ctx, ptr(unit), into(unit), into(len), nullptr) != 0) {
        // Moves the start a random way along the line, up to 190 times the frame time, so that
        // shots of one tick do not all begin at the source. The stored length shrinks by the same
        // amount: length 500 and k = 3 leave 497.
        const float k = draw_unit(rdram, ctx) * t * 190.0f;
        const Vec3 dir = read_vec3(rdram, unit);
        l = {l.x + k * dir.x, l.y + k * dir.y, l.z + k * dir.z};
        write_f32(rdram, record + 0x04, read_f32(rdram, len) - k);
    }
    // Three points of the record receive the same end point.
    for (uint32_t at : {0x08u, 0x14u, 0x20u}) set_vec(rdram, record + at, q);
    set_vec(rdram, record + 0x2C, l);
    copy_words(rdram, record + 0x38, unit, 3);
    // Copies 18 bytes of the contact, from +4 to +0x15, into the record one by one, whatever their
    // types.
    for (uint32_t k = 0; k < 18; k++) write_u8(rdram, record + 0x44 + k, read_u8(rdram, contact + 4 + k));
    write_u8(rdram, record + 0x59, 1);
    const uint8_t source_kind = read_u8(rdram, contact + 0x1D);
    // The contact's word at 0x20 is passed on just for kinds 2 and 3; other kinds give zero, so a
    // leftover value is not taken over.
    write_u32(rdram, record + 0x5C, source_kind == 2 || source_kind == 3 ? read_u32(rdram, contact + 0x20) : 0);
    write_u32(rdram, record + 0x60, read_u32(rdram, contact + 0x18));
    // The vector that held the search start is reused for the moved start of the shot.
    set_vec(rdram, from, l);
    const float u2 = draw_unit(rdram, ctx), r2 = draw_unit(rdram, ctx);
    const uint32_t a2 = draw_u32(rdram, ctx);
    // The random arguments span 10 to 60, 160 to 351 and 80 to 255. Tag and group are taken from
    // the fire object, so the shot carries the same ones.
    return U32(fn::ray_hit_trace(rdram, ctx, ptr(from), nullptr, nullptr, nullptr, 0u, ptr(record), 190.0f, read_f32(rdram, sd::shot_reach),
                                 10.0f + 50.0f * u2, 160.0f + 191.0f * r2, 80.0f, 80 + a2 % 176, nullptr, 0u, 0u, 0u, 0u, 0u,
                                 1u, kind, read_u32(rdram, fire + sf::attack), 0.0f, 255u, 0xFFFFFFFFu, 0u,
                                 uint32_t{read_u8(rdram, fire + listed_object::tag.offset)},
                                 uint32_t{read_u8(rdram, fire + listed_object::group.offset)}));
}

} // namespace

// Takes 14 words: aim and target as integers, the attack, speed bits, a character, source float
// bits, a vector address and the life. Returns the object's address, or 0 if it could not be
// created; most starters turn that into a handle.
RECOMP_FUNC void strafe_create(uint8_t* rdram, recomp_context* ctx) {
    uint32_t a[14];
    // All the arguments are collected before object_create is called, because that call reuses the
    // argument registers.
    for (unsigned n = 0; n < 14; n++) a[n] = arg_word(rdram, ctx, n);
    const vaddr fire = U32(fn::object_create(rdram, ctx, sd::object_class, 0u, sd::object_size, 1u, 255u, 1u));
    ctx->r2 = 0;
    if (fire == 0) return;
    for (uint32_t k = 0; k < 3; k++) {
        // Aim and target arrive as integers and are converted, while the source already holds
        // float bits and is copied as it is.
        write_f32(rdram, fire + sf::aim + 4 * k, static_cast<float>(static_cast<int32_t>(a[k])));
        write_f32(rdram, fire + sf::target + 4 * k, static_cast<float>(static_cast<int32_t>(a[3 + k])));
        write_u32(rdram, fire + sf::source + 4 * k, a[9 + k]);
    }
    write_u32(rdram, fire + sf::speed, a[7]);
    write_f32(rdram, fire + sf::start_y, static_cast<float>(static_cast<int32_t>(a[1])));
    write_u32(rdram, fire + sf::target_char, a[8]);
    write_u32(rdram, fire + sf::attack, a[6]);
    write_u32(rdram, fire + sf::run_out, 0);
    write_u16(rdram, fire + sf::sound, 0);
    write_f32(rdram, fire + sf::shot_credit, 0.0f);
    write_f32(rdram, fire + sf::sprite_credit, 0.0f);
    // Prepares the contact before the first floor search. With the kind bytes and words at zero, a
    // shot made before any floor was found passes on no stale reference.
    write_u32(rdram, fire + sf::floor, read_u32(rdram, sd::floor_start));
    write_u32(rdram, fire + sf::floor + 0x18, 0);
    write_u8(rdram, fire + sf::floor + 0x1C, 0);
    write_u8(rdram, fire + sf::floor + 0x1D, 0);
    write_u32(rdram, fire + sf::floor + 0x20, 0);
    write_u32(rdram, fire + sf::vector_target, a[12]);
    // Just the low 16 bits are kept: the 0xFFFFFF9D passed by the line and homing starters becomes
    // 0xFF9D, which reads back as -99.
    write_u16(rdram, fire + sf::life, static_cast<uint16_t>(a[13]));
    // A ninth fire runs unlisted: with slot byte 0 it would answer to handle 1
    // and be ended with the fire of slot 0, so it takes a byte no handle names.
    write_u8(rdram, fire + sf::slot, unlisted);
    // Takes the first empty slot and stops, so a fire is listed once. If all are taken the loop
    // ends without a change and the fire still runs.
    for (uint32_t slot = 0; slot < sd::slot_count; slot++) {
        if (read_u32(rdram, sd::strafe_slots + 4 * slot) == 0) {
            write_u32(rdram, sd::strafe_slots + 4 * slot, fire);
            write_u8(rdram, fire + sf::slot, static_cast<uint8_t>(slot));
            break;
        }
    }
    ctx->r2 = reg_of(fire);
}

// Words 0 to 2 are the start, 3 to 5 the end, 6 the attack and 7 the duration in ticks. Speed is
// distance over duration: 600 units in 60 ticks give 10 per tick. The distance is approximate, so
// the duration is too.
RECOMP_FUNC void strafe_start_line(uint8_t* rdram, recomp_context* ctx) {
    uint32_t a[8];
    for (unsigned n = 0; n < 8; n++) a[n] = arg_word(rdram, ctx, n);
    // Subtracting in 64 bits and keeping the low 32 avoids signed overflow for coordinates far
    // apart.
    const auto diff = [&](unsigned k) { return U32(low32(int64_t{static_cast<int32_t>(a[k])} - static_cast<int32_t>(a[3 + k]))); };
    const auto distance = static_cast<int32_t>(fn::dist3d_approx(rdram, ctx, diff(0), diff(1), diff(2)));
    const float speed = static_cast<float>(distance) / static_cast<float>(static_cast<int32_t>(a[7]));
    const uint32_t z = float_bits(0.0f);
    // No character and no vector: the target stays the fixed end point, and reaching it ends the
    // fire. The source is set to the origin.
    ctx->r2 = handle_of(rdram, create(rdram, ctx, {a[0], a[1], a[2], a[3], a[4], a[5], a[6], float_bits(speed), 0u, z, z,
                                                   z, 0u, 0xFFFFFF9Du}));
}

// The three zero target words are placeholders; strafe_update copies the character's position over
// them before they are used, provided word 3 holds a character.
RECOMP_FUNC void strafe_start_homing(uint8_t* rdram, recomp_context* ctx) {
    uint32_t a[6];
    for (unsigned n = 0; n < 6; n++) a[n] = arg_word(rdram, ctx, n);
    const uint32_t z = float_bits(0.0f);
    ctx->r2 = handle_of(rdram, create(rdram, ctx, {a[0], a[1], a[2], 0u, 0u, 0u, a[4], a[5], a[3], z, z, z, 0u, 0xFFFFFF9Du}));
}

// Like strafe_start_homing, but with a source position in words 0 to 2 and a sound played there.
RECOMP_FUNC void strafe_start_homing_sound(uint8_t* rdram, recomp_context* ctx) {
    uint32_t a[9];
    for (unsigned n = 0; n < 9; n++) a[n] = arg_word(rdram, ctx, n);
    // strafe_create copies the source words unconverted, so the integers are turned into float
    // bits here.
    const auto as_float = [&](unsigned k) { return float_bits(static_cast<float>(static_cast<int32_t>(a[k]))); };
    const vaddr fire = create(rdram, ctx, {a[3], a[4], a[5], 0u, 0u, 0u, a[7], a[8], a[6], as_float(0), as_float(1),
                                           as_float(2), 0u, 0xFFFFFF9Du});
    // The sound is started after the object exists, so a failed creation leaves no sound that
    // nothing would stop. Its handle is kept in the fire, where strafe_finish finds it.
    if (fire != 0) {
        const uint32_t handle = U32(fn::sound_play_at_position(rdram, ctx, 720u, a[0] & 0xFFFF, a[1] & 0xFFFF,
                                                               a[2] & 0xFFFF, 24000u, 6000u, 1000u,
                                                               fn::strafe_sound_callback.address, 0u, 0u, 0u, 0u));
        write_u16(rdram, fire + sf::sound, static_cast<uint16_t>(handle));
    }
    ctx->r2 = handle_of(rdram, fire);
}

// The aim follows a vector in memory that is read again on each update, so the vector must stay
// valid as long as the fire lives. Start and target are equal at first. Unlike the other starters
// this returns the object's address, not a handle.
RECOMP_FUNC void strafe_start_vector(uint8_t* rdram, recomp_context* ctx) {
    const vaddr source = U32(ctx->r4), start = U32(ctx->r5);
    const uint32_t vector = U32(ctx->r6), life = U32(ctx->r7);
    uint32_t s[3], p[3];
    for (uint32_t k = 0; k < 3; k++) {
        s[k] = read_u32(rdram, source + 4 * k);
        p[k] = read_u32(rdram, start + 4 * k);
    }
    ctx->r2 = reg_of(create(rdram, ctx, {p[0], p[1], p[2], p[0], p[1], p[2], 26u, float_bits(10.0f), 0u, s[0], s[1], s[2],
                                         vector, life}));
}

// Answers 1 when the word at the third argument is zero. Otherwise it posts request 2 with that
// value and answers 0, written after the post because that call may change r2.
RECOMP_FUNC void strafe_sound_callback(uint8_t* rdram, recomp_context* ctx) {
    const vaddr word = U32(ctx->r6);
    const uint32_t value = read_u32(rdram, word);
    ctx->r2 = 1;
    if (value == 0) return;
    fn::sound_post_request(rdram, ctx, 2u, value);
    ctx->r2 = 0;
}

// Releases the slot and the sound, then destroys the object. Destruction comes last since the
// steps before it read the fire's fields, and callers must not touch the fire afterwards.
RECOMP_FUNC void strafe_finish(uint8_t* rdram, recomp_context* ctx) {
    const vaddr fire = U32(ctx->r4);
    // The unlisted byte 0xFF fails the range test. The slot is cleared just when it still holds
    // this fire, so another fire's entry survives.
    if (const uint32_t n = read_u8(rdram, fire + sf::slot); n < sd::slot_count) {
        const vaddr slot = sd::strafe_slots + 4 * n;
        if (read_u32(rdram, slot) == fire) write_u32(rdram, slot, 0);
    }
    // Zero means no sound was started. Otherwise it is stopped and a closing sound is played at
    // the source, so silent fires end silently.
    if (const uint32_t sound = read_u16(rdram, fire + sf::sound); sound != 0) {
        fn::sound_stop(rdram, ctx, sound);
        write_u16(rdram, fire + sf::sound, 0);
        const Vec3 at = read_vec3(rdram, fire + sf::source);
        fn::sound_play_3d(rdram, ctx, 727u, 24000u, 0u, 0u, 0u, U32(trunc_w_s(at.x)), U32(trunc_w_s(at.y)),
                          U32(trunc_w_s(at.z)), 1000u, 6000u);
    }
    fn::object_destroy(rdram, ctx, into(fire));
}

// Handle 0 ends all fires of the class, unlisted ones included, which is why this walks the object
// groups and not the slot table. Handle 3 matches slot byte 2.
RECOMP_FUNC void strafe_finish_by_handle(uint8_t* rdram, recomp_context* ctx) {
    const uint32_t handle = U32(ctx->r4);
    for (uint32_t group = 0; group < object_data::group_count; group++) {
        object_walk(rdram, ctx, group, sd::object_class, [&](vaddr fire) {
            if (handle == 0 || uint32_t{read_u8(rdram, fire + sf::slot)} == handle - 1) finish(rdram, ctx, fire);
        });
    }
}

RECOMP_FUNC void strafe_aim_by_handle(uint8_t* rdram, recomp_context* ctx) {
    const uint32_t handle = U32(ctx->r4);
    const vaddr out[3] = {U32(ctx->r5), U32(ctx->r6), U32(ctx->r7)};
    // The range is tested before the handle becomes an index. On a bad handle, an empty slot or an
    // object of another class the three outputs are left as they were.
    if (handle < 1 || handle > sd::slot_count) return;
    const vaddr fire = read_u32(rdram, sd::strafe_slots + 4 * (handle - 1));
    if (fire == 0 || read_u8(rdram, fire) != sd::object_class) return;
    // Coordinates are cut toward zero, so 12.9 becomes 12 and -12.9 becomes -12.
    for (uint32_t k = 0; k < 3; k++) write_u32(rdram, out[k], U32(trunc_w_s(read_f32(rdram, fire + sf::aim + 4 * k))));
}

// Runs one tick in order: life, target, arrival, aim movement, shots, sprites. Each path that ends
// the fire returns at once, because the object is gone by then.
RECOMP_FUNC void strafe_update(uint8_t* rdram, recomp_context* ctx) {
    const vaddr fire = U32(ctx->r4);
    const int32_t ticks = read_s32(rdram, frame_ticks);
    const float t = read_f32(rdram, frame_time);
    if (const int16_t life = read_s16(rdram, fire + sf::life); life != sd::unlimited_life) {
        // The fire ends below zero, not at zero: a life of 5 at 2 ticks per update goes 3, 1, -1
        // and ends on the third.
        const auto left = static_cast<int16_t>(life - ticks);
        write_u16(rdram, fire + sf::life, static_cast<uint16_t>(left));
        if (left < 0) return finish(rdram, ctx, fire);
    }
    // The aim before the move is kept, since the shots are spread between it and the new aim.
    const Vec3 a0 = read_vec3(rdram, fire + sf::aim);
    const vaddr character = read_u32(rdram, fire + sf::target_char), vector = read_u32(rdram, fire + sf::vector_target);
    // A character takes precedence over a vector. A zero first word in its record ends the fire;
    // otherwise the target follows its position at 0x14.
    if (character != 0) {
        if (read_u32(rdram, character) == 0) return finish(rdram, ctx, fire);
        copy_words(rdram, fire + sf::target, character + 0x14, 3);
    } else if (vector != 0) {
        copy_words(rdram, fire + sf::target, vector, 3);
    }
    Vec3 target = read_vec3(rdram, fire + sf::target);
    Vec3 d = sub3(target, a0);
    const float dist = vec3_length_of(rdram, ctx, d);
    const float step = read_f32(rdram, fire + sf::speed) * static_cast<float>(ticks);
    // Arrival does not end a vector fire, which goes on tracking until its life runs out.
    if (vector == 0) {
        if (const int32_t run_out = read_s32(rdram, fire + sf::run_out); run_out != 0) {
            write_u32(rdram, fire + sf::run_out, U32(run_out - ticks));
            if (run_out - ticks <= 0) return finish(rdram, ctx, fire);
        } else if (dist <= step) {
            // A fixed target is the end of the line, so the fire finishes there; a character
            // target leads into the run-out.
            if (character == 0) return finish(rdram, ctx, fire);
            // Reached: the aim runs on past the character for 30 ticks.
            write_u32(rdram, fire + sf::run_out, 30);
            // With the character cleared, later updates no longer overwrite the target set below.
            write_u32(rdram, fire + sf::target_char, 0);
            // Pushes the target far ahead along the remaining way, keeping the course: a remaining
            // offset of 2 in x moves it 1000 further. d and dist keep their old values for this
            // tick's move.
            target = {target.x + 500.0f * d.x, target.y + 500.0f * d.y, target.z + 500.0f * d.z};
            set_vec(rdram, fire + sf::target, target);
        }
    }
    Vec3 m = d;
    // At distance zero there is no direction, and the division below would fail; m is then the
    // zero vector.
    if (dist == 0.0f) {
        set_vec(rdram, fire + sf::aim, target);
    } else {
        // On the tick of arrival k may exceed 1: step 10 over distance 4 gives 2.5 and carries the
        // aim 6 past the old target.
        const float k = step / dist;
        m = {d.x * k, d.y * k, d.z * k};
        set_vec(rdram, fire + sf::aim, {a0.x + m.x, a0.y + m.y, a0.z + m.z});
    }

    const vaddr rate = sd::shot_rate;
    const float u = draw_unit(rdram, ctx);
    // The table holds a base, a random spread and a scale. Fractions of a shot are saved in the
    // fire, so the average rate holds even when a tick earns less than one shot.
    float credit = read_f32(rdram, fire + sf::shot_credit) +
                   (read_f32(rdram, rate) + u * read_f32(rdram, rate + 4)) * read_f32(rdram, rate + 8) * t;
    bool made_shot = false;
    // Each shot costs one unit: a credit of 2.4 fires twice and leaves 0.4, while exactly 1.0
    // waits for a later tick.
    while (credit > 1.0f) {
        // Kind 1 is used until one shot of this tick succeeds, then kind 2. A failed trace leaves
        // kind 1 for the next try; vector fires use kind 2 throughout.
        const uint32_t kind = !made_shot && vector == 0 ? 1 : 2;
        if (fire_shot(rdram, ctx, fire, a0, m, kind) != 0) made_shot = true;
        credit -= 1.0f;
    }
    write_f32(rdram, fire + sf::shot_credit, credit);
    // Vector fires make no companion sprites, so their sprite credit is left alone.
    if (vector != 0) return;

    const float v = draw_unit(rdram, ctx);
    // Works like the shot credit, with a random rate of 56 to 291 before scaling.
    float sprites = read_f32(rdram, fire + sf::sprite_credit) + (56.0f + 235.0f * v) * read_f32(rdram, sd::sprite_rate) * t;
    while (sprites > 1.0f) {
        const uint32_t a = draw_u32(rdram, ctx), b = draw_u32(rdram, ctx);
        const float c = draw_unit(rdram, ctx);
        // The draws give 6 to 9 and 100 to 255. The source is passed as an address inside the fire
        // object, not as a copy.
        fn::follow_sprite_companion(rdram, ctx, (a & 3) + 6, b % 156 + 100,
                                    read_f32(rdram, sd::sprite_scale) + c * read_f32(rdram, sd::sprite_scale + 4),
                                    ptr(fire + sf::source), 255u, read_u8(rdram, fire + listed_object::tag.offset),
                                    uint32_t{read_u8(rdram, fire + listed_object::group.offset)});
        sprites -= 1.0f;
    }
    write_f32(rdram, fire + sf::sprite_credit, sprites);
}

namespace {
const GameFunction functions[] = {
    GAME_FUNC(strafe_create, 0x150E3020, 0),
    GAME_FUNC(strafe_start_line, 0x150E3208, 0),
    GAME_FUNC(strafe_start_homing, 0x150E32D0, 0),
    GAME_FUNC(strafe_start_vector, 0x150E3340, 0),
    GAME_FUNC(strafe_sound_callback, 0x150E33CC, 0),
    GAME_FUNC(strafe_start_homing_sound, 0x150E3414, 0),
    GAME_FUNC(strafe_finish, 0x150E3514, 0),
    GAME_FUNC(strafe_finish_by_handle, 0x150E35DC, 0),
    GAME_FUNC(strafe_aim_by_handle, 0x150E36BC, 0),
    GAME_FUNC(strafe_update, 0x150E3738, 0),
};
} // namespace

extern const FunctionTable strafe_functions = functions;

} // namespace game
