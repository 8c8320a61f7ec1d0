/*
 * Makes drops fall from a joint of a character. A table lookup by character type feeds the
 * creator, which packs the settings into the payload of a simple object. That object's update
 * gathers fractions of drops over time, finds the joint's world position and the floor below it,
 * and spawns the whole drops as effects. A drop's routine then wobbles its size and tests it
 * against the floor height stored at its birth, leaving a mark and a debris chunk on contact.
 * Arguments and results pass through the context's registers and emulated memory, so r2 must be
 * set after the last call.
 */
#include "game/emitters/drip_emitters.h"

#include "game/characters/character_record.h"
#include "game/debris_effects/pickers.h"
#include "game/emitters/external_routines.h"
#include "game/frame.h"
#include "game/behaviours/common/angles.h"
#include "game/behaviours/common/entities.h"
#include "game/behaviours/common/handler_objects.h"
#include "game/behaviours/common/joints.h"
#include "game/behaviours/common/random.h"
#include "game/debris_effects/debris.h"
#include "game/debris_effects/landing.h"
#include "game/effects/template_effects.h"
#include "game/gfx/leaf_maths.h"
#include "game/hud/floor_contact.h"
#include "game/modes/object_messages.h"

namespace game {

namespace {

namespace at = emitters_at;
namespace df = drip_follower;
namespace fd = drip_follower_data;
namespace dp = drip_drop;


// Offsets into the character record. The type byte picks the variant, the id byte lets the update
// notice a change of owner, and the word at 0x1D4 points to the joint matrices.
constexpr uint32_t char_type = 0x04, char_id = 0x3B, char_joints = 0x1D4;
constexpr uint32_t untimed_life = 300;
constexpr uint32_t payload = 0x28;  // the simple object's payload start

// Cosine of a byte angle, 256 steps to the turn, read from f0 where the call leaves it. Callers
// pass the phase minus 64, which turns the cosine into a sine: phase 0 becomes 192 after the mask
// and gives 0, phase 64 becomes 0 and gives 1.
float wave(uint8_t* rdram, recomp_context* ctx, uint32_t a) {
    fn::cos_byte_angle(rdram, ctx, a & 0xFF);
    return ctx->f0.fl;
}

// The follower's variant by character type; -1 for types that have none.
int variant_of(uint8_t type) {
    // The result indexes the parallel settings tables, so a new variant needs an entry in each of
    // them.
    if (type <= 4) return 0;
    if (type == 16) return 1;
    if (type == 88) return 2;
    if (type == 121) return 3;
    return -1;
}

} // namespace

// Starts a follower with the settings of the character's variant. The character, lifetime, tag and
// group come in r4 to r7. The answer is the new object, or 0 for a null or unreadable character or
// a type without a variant.
RECOMP_FUNC void func_151925C4(uint8_t* rdram, recomp_context* ctx) {
    const vaddr c = U32(ctx->r4);
    const uint32_t life = U32(ctx->r5), tag = U32(ctx->r6) & 0xFF, group = U32(ctx->r7);
    ctx->r2 = 0;
    if (c == 0 || !in_ram(c, character_record::size)) return;
    const int v = variant_of(read_u8(rdram, c + char_type));
    if (v < 0) return;
    const uint32_t u = static_cast<uint32_t>(v);
    StackFrame frame(rdram, ctx, 0x50);
    // Tables are stepped by the size of their entries. Variant 2 reads its offset vector at +24,
    // its floats at +8, its halfwords at +4 and its bytes at +2. The literal 100 and 155 are the
    // alpha base and range shared by the variants; their sum of 255 still fits the alpha byte.
    ctx->r2 = reg_of(fn::char_drip_follower_create(rdram, ctx, ptr(c), ptr(fd::offsets + 12 * u),
                                                   read_u8(rdram, fd::joints + u),
                                                   read_f32(rdram, fd::rate_base + 4 * u),
                                                   read_f32(rdram, fd::rate_range + 4 * u), life,
                                                   read_f32(rdram, fd::speed_base + 4 * u),
                                                   read_f32(rdram, fd::speed_range + 4 * u),
                                                   read_s16(rdram, fd::life_base + 2 * u),
                                                   read_s16(rdram, fd::life_range + 2 * u), 100u, 155u,
                                                   read_f32(rdram, fd::size_base + 4 * u),
                                                   read_f32(rdram, fd::size_range + 4 * u),
                                                   read_f32(rdram, fd::floor_test + 4 * u),
                                                   read_u8(rdram, fd::drop_kind + u), tag, group));
}

// Builds the payload on the stack first and copies it over once the object exists, so a failed
// spawn leaves nothing half written. Returns the object, or 0.
RECOMP_FUNC void char_drip_follower_create(uint8_t* rdram, recomp_context* ctx) {
    uint32_t a[18];
    // Arguments are collected before the frame is opened, since those past the fourth lie on the
    // caller's stack.
    for (unsigned i = 0; i < 18; i++) a[i] = arg_word(rdram, ctx, i);
    const vaddr c = a[0];
    ctx->r2 = 0;
    if (c == 0 || !in_ram(c, character_record::size)) return;
    StackFrame frame(rdram, ctx, 0x30 + df::payload_size);
    // The base is set 0x28 below the buffer, so the field at object offset 0x28 lands on the
    // buffer's first byte. Writing through it below that offset would hit other parts of the
    // frame.
    const vaddr p = frame.at(0x30) - payload;  // fields by their object offsets
    // Payload bytes that are not set below reach the object as zero instead of stack leftovers.
    for (uint32_t i = 0; i < df::payload_size; i += 4) write_u32(rdram, p + payload + i, 0);
    store(rdram, p, df::owner, c);
    store(rdram, p, df::owner_id, read_u8(rdram, c + char_id));
    // An unreadable offset vector becomes zero, which leaves the point at the joint's own origin.
    for (uint32_t i = 0; i < 3; i++) write_u32(rdram, p + df::offset + 4 * i, in_ram(a[1], 12) ? read_u32(rdram, a[1] + 4 * i) : 0);
    // Stored as a byte distance, 64 per joint matrix: joint 3 becomes 192, which the update adds
    // straight to the matrix pointer.
    store(rdram, p, df::joint_offset, (a[2] & 0xFF) * 64);
    store(rdram, p, df::accumulator, 0.0f);
    store(rdram, p, df::rate_base, bits_float(a[3]));
    store(rdram, p, df::rate_range, bits_float(a[4]));
    store(rdram, p, df::speed_base, bits_float(a[6]));
    store(rdram, p, df::speed_range, bits_float(a[7]));
    store(rdram, p, df::life_base, static_cast<int16_t>(a[8]));
    store(rdram, p, df::life_range, static_cast<int16_t>(a[9]));
    store(rdram, p, df::alpha_base, static_cast<uint8_t>(a[10]));
    store(rdram, p, df::alpha_range, static_cast<uint8_t>(a[11]));
    store(rdram, p, df::size_base, bits_float(a[12]));
    store(rdram, p, df::size_range, bits_float(a[13]));
    store(rdram, p, df::floor_test, bits_float(a[14]));
    store(rdram, p, df::drop_kind, static_cast<uint8_t>(a[15]));
    // Done before the copy, because the update hands this same contact record to its cached floor
    // search.
    fn::floor_contact_from_object(rdram, ctx, into(p + df::contact), ptr(c));
    // Only the low halfword counts, so 0xFFFF reads as -1 and means no time limit. The spawner
    // then gets 300 with a timed argument of 0.
    const int16_t life = static_cast<int16_t>(a[5]);
    const bool timed = life != -1;
    const vaddr o = U32(fn::spawn_simple_object(rdram, ctx, timed ? static_cast<uint32_t>(life) : untimed_life,
                                                0xFFFFFFFFu, uint32_t{df::update_routine}, 0xFFFFFFFFu, timed ? 1u : 0u,
                                                uint32_t{df::kind}, df::payload_size, a[16] & 0xFF, a[17]));
    if (o != 0) {
        // Copies whole words, so the payload size has to be a multiple of 4. The object's first
        // 0x28 bytes stay as the spawner left them.
        for (uint32_t i = 0; i < df::payload_size; i += 4) write_u32(rdram, o + payload + i, read_u32(rdram, p + payload + i));
    }
    ctx->r2 = reg_of(o);
}

// Turns elapsed time into whole drops and carries the fraction over. With 0.7 stored, a drawn rate
// of 60 and a frame time of 0.03, the sum is 2.5: two drops fall and 0.5 is kept.
RECOMP_FUNC void char_drip_follower_update(uint8_t* rdram, recomp_context* ctx) {
    const vaddr o = U32(ctx->r4);
    const vaddr c = load(rdram, o, df::owner);
    // The owner counts as gone if its pointer is unreadable, its first word is 0 or its id has
    // changed, as when the record now holds another character. This must come before the joints
    // are used.
    if (!in_ram(c, character_record::size) || read_u32(rdram, c) == 0 || read_u8(rdram, c + char_id) != load(rdram, o, df::owner_id)) {
        write_u16(rdram, o + 0x0E, 0xFFFF);
        return;
    }
    StackFrame frame(rdram, ctx, 0x60);
    const vaddr point = frame.at(0x40), direction = frame.at(0x50);
    // The rate is drawn afresh on each update, even when no drop falls, so the spacing of the
    // drops stays uneven.
    float acc = load(rdram, o, df::accumulator) +
                (load(rdram, o, df::rate_base) + draw_unit(rdram, ctx) * load(rdram, o, df::rate_range)) *
                    read_f32(rdram, at::frame_time);
    const vaddr joints = read_u32(rdram, c + char_joints);
    const vaddr matrix = joints + load(rdram, o, df::joint_offset);
    // A joint matrix outside console RAM counts as no pose.
    if (acc > 1.0f && (joints == 0 || !in_ram(matrix, 64))) {
        // No pose: the whole drops are lost.
        while (acc > 1.0f) acc -= 1.0f;
    } else if (acc > 1.0f) {
        // One point and one floor height serve all drops of this update, so both are found once,
        // ahead of the loop.
        fn::joint_point_to_world(rdram, ctx, ptr(o + df::offset), into(point), ptr(matrix));
        float floor = read_f32(rdram, fd::untested_floor);
        if (load(rdram, o, df::floor_test) > 0.0f) {
            if (fn::pos_in_world_bounds(rdram, ctx, ptr(point)) == 0) {
                floor = read_f32(rdram, fd::out_of_world_floor);
            } else {
                const float none = read_f32(rdram, fd::no_floor);
                // The first float of the contact record is the floor height, read only when the
                // search reports a hit.
                floor = fn::floor_find_cached_ext(rdram, ctx, ptr(point), 0u, none, into(o + df::contact)) != 0
                            ? read_f32(rdram, o + df::contact)
                            : none;
            }
        }
        for (uint32_t i = 0; i < 12; i += 4) write_u32(rdram, direction + i, 0);
        const uint32_t tag = read_u8(rdram, o + 0x0C), group = read_u8(rdram, o + 0x01);
        do {
            // A draw compared with the floor test; the drop never reads the result.
            const uint32_t flag = draw_unit(rdram, ctx) < load(rdram, o, df::floor_test) ? 1u : 0u;
            // The draws are separate statements because C++ does not fix the order in which call
            // arguments are evaluated. This keeps the random sequence the same.
            const float u1 = draw_unit(rdram, ctx);
            const int32_t life = draw_range(rdram, ctx, load(rdram, o, df::life_base), load(rdram, o, df::life_range));
            const int32_t alpha = draw_range(rdram, ctx, load(rdram, o, df::alpha_base), load(rdram, o, df::alpha_range));
            const float u2 = draw_unit(rdram, ctx);
            fn::drip_drop_spawn(rdram, ctx, ptr(point), ptr(direction),
                                load(rdram, o, df::speed_base) + u1 * load(rdram, o, df::speed_range),
                                U32(life) & 0xFFFF, U32(alpha) & 0xFF, 255u,
                                load(rdram, o, df::size_base) + u2 * load(rdram, o, df::size_range), flag, floor,
                                ptr(o + df::contact + 4), uint32_t{load(rdram, o, df::drop_kind)}, tag, group);
            // The test is strict, so a sum of exactly 1.0 waits for the next update.
            acc -= 1.0f;
        } while (acc > 1.0f);
    }
    // Saved with or without a pose. A sum of 3.6 without a pose is cut to 0.6, so no burst follows
    // when the pose returns.
    store(rdram, o, df::accumulator, acc);
}

// Fills an effect template with a drop tail behind it and makes an effect from the two. Returns
// the effect, or 0 when the kind has no look or the effect is not made.
RECOMP_FUNC void drip_drop_spawn(uint8_t* rdram, recomp_context* ctx) {
    uint32_t a[13];
    // Order of the arguments used here: 0 point, 1 direction, 2 speed, 3 life, 4 alpha, 6 size, 8
    // floor height, 9 floor triangle, 10 kind, 11 tag, 12 group.
    for (unsigned i = 0; i < 13; i++) a[i] = arg_word(rdram, ctx, i);
    const float size = bits_float(a[6]);
    const uint32_t kind = a[10] & 0xFF;
    StackFrame frame(rdram, ctx, 0x30 + effect_template::size + dp::tail_size);
    const vaddr t = frame.at(0x30), tail = t + effect_template::size;
    for (uint32_t i = 0; i < effect_template::size + dp::tail_size; i += 4) write_u32(rdram, t + i, 0);
    write_u32(rdram, t + 0x00, 0x00200005);
    write_u16(rdram, t + 0x08, 0x4401);
    // The stored value is the life plus 18: a life of 40 goes in as 58.
    write_u16(rdram, t + 0x0A, static_cast<uint16_t>(a[3] + 18));
    write_u8(rdram, t + 0x17, 255);
    write_u8(rdram, t + 0x1B, static_cast<uint8_t>(a[4]));
    write_u8(rdram, t + 0x1C, static_cast<uint8_t>(a[5]));
    write_u16(rdram, t + 0x1E, 18);
    write_u16(rdram, t + 0x20, 14);
    write_u16(rdram, t + 0x22, 1);
    write_f32(rdram, t + 0x24, 1.0f);
    write_f32(rdram, t + 0x28, size);
    write_f32(rdram, t + 0x2C, size);
    for (uint32_t i = 0; i < 12; i += 4) {
        write_u32(rdram, t + 0x30 + i, in_ram(a[0], 12) ? read_u32(rdram, a[0] + i) : 0);
        write_u32(rdram, t + 0x48 + i, in_ram(a[1], 12) ? read_u32(rdram, a[1] + i) : 0);
    }
    write_u32(rdram, t + 0x54, a[2]);
    uint32_t flags = 0x0001C207;
    // Two separate coin flips give four possible flag words: 0x1C207, 0x1C247, 0x1C287 and
    // 0x1C2C7.
    if (draw_u32(rdram, ctx) & 1) flags |= 0x40;
    if (draw_u32(rdram, ctx) & 1) flags |= 0x80;
    write_u32(rdram, t + 0x58, flags);
    const uint8_t bytes[6] = {6, 8, 15, 0xFF, 0xFF, 3};
    for (uint32_t i = 0; i < 6; i++) write_u8(rdram, t + 0x60 + i, bytes[i]);
    // The wobble overwrites width and height, so the tail keeps the size at rest.
    write_f32(rdram, tail, size);
    // Random starting phases for the two axes keep the drops of one batch from pulsing in step.
    write_u8(rdram, tail + 0x04, static_cast<uint8_t>(draw_u32(rdram, ctx)));
    write_u8(rdram, tail + 0x05, static_cast<uint8_t>(draw_u32(rdram, ctx)));
    // A kind without a look routine makes no drop.
    const std::optional<uint8_t> look = run_table_picker(rdram, ctx, PickerTable::sprite_looks, kind);
    if (!look) {
        ctx->r2 = 0;
        return;
    }
    write_u8(rdram, t + 0x1D, *look);
    // Phase speeds run from 5 to 10 steps per tick: a draw of 17 gives 10. At 8, a full wobble
    // takes 32 ticks.
    write_u8(rdram, tail + 0x06, static_cast<uint8_t>(5 + draw_u32(rdram, ctx) % 6));
    write_u8(rdram, tail + 0x07, static_cast<uint8_t>(5 + draw_u32(rdram, ctx) % 6));
    // Amplitudes are scaled by the size, so large and small drops wobble in the same proportion.
    write_f32(rdram, tail + 0x08, (draw_unit(rdram, ctx) * 0.25f + read_f32(rdram, fd::amp_a)) * size);
    write_f32(rdram, tail + 0x0C, (draw_unit(rdram, ctx) * 0.25f + read_f32(rdram, fd::amp_b)) * size);
    write_f32(rdram, tail + 0x10, bits_float(a[8]));
    // Copied by bytes because 18 is not a multiple of 4.
    for (uint32_t i = 0; i < 18; i++) write_u8(rdram, tail + 0x14 + i, in_ram(a[9], 18) ? read_u8(rdram, a[9] + i) : 0);
    write_u8(rdram, tail + 0x26, static_cast<uint8_t>(kind));
    const vaddr e = U32(fn::effect_from_template_std(rdram, ctx, ptr(t), 1u, dp::tail_size, a[11] & 0xFF, a[12]));
    if (e != 0) {
        for (uint32_t i = 0; i < dp::tail_size; i += 4) write_u32(rdram, e + dp::tail + i, read_u32(rdram, tail + i));
    }
    ctx->r2 = reg_of(e);
}

// Derives width and height from the size at rest, not from their last values, so no error builds
// up.
RECOMP_FUNC void drip_drop_wobble(uint8_t* rdram, recomp_context* ctx) {
    const vaddr e = U32(ctx->r4);
    StackFrame frame(rdram, ctx, 0x20);
    const int32_t ticks = read_s32(rdram, at::frame_ticks);
    const float size = load(rdram, e, dp::size);
    // The cast wraps the phase at a full turn: 250 plus 2 ticks at speed 8 is 266, stored as 10.
    const uint8_t a = static_cast<uint8_t>(read_u8(rdram, e + dp::phases) + read_s8(rdram, e + dp::speeds) * ticks);
    const uint8_t b = static_cast<uint8_t>(read_u8(rdram, e + dp::phases + 1) + read_s8(rdram, e + dp::speeds + 1) * ticks);
    write_u8(rdram, e + dp::phases, a);
    write_u8(rdram, e + dp::phases + 1, b);
    // With size 10 and amplitude 3, phase 64 gives 13 and phase 192 gives 7.
    store(rdram, e, dp::width, size + load(rdram, e, dp::amp_a) * wave(rdram, ctx, a - 64u));
    store(rdram, e, dp::height, size + load(rdram, e, dp::amp_b) * wave(rdram, ctx, b - 64u));
    ctx->r2 = 1;
}

// Answers 1 until the drop is below its floor, then leaves a mark and one chunk and answers 0.
RECOMP_FUNC void drip_drop_floor_hit(uint8_t* rdram, recomp_context* ctx) {
    const vaddr e = U32(ctx->r4);
    ctx->r2 = 1;
    const float floor = load(rdram, e, dp::floor_height);
    // Written as a negated less-than, so a NaN on either side counts as no hit.
    if (!(load(rdram, e, dp::y) < floor)) return;
    StackFrame frame(rdram, ctx, 0x70);
    const vaddr p = frame.at(0x50), d = frame.at(0x60);
    write_f32(rdram, p, load(rdram, e, dp::x));
    // Uses the floor height plus 2 because the drop itself may already be well below the floor
    // after a long frame.
    write_f32(rdram, p + 4, floor + 2.0f);
    write_f32(rdram, p + 8, load(rdram, e, dp::z));
    const uint32_t kind = load(rdram, e, dp::kind), alpha = load(rdram, e, dp::alpha);
    const uint32_t tag = read_u8(rdram, e + 0x0C), group = read_u8(rdram, e + 0x01);
    const float size = load(rdram, e, dp::size);
    fn::splat_on_surface(rdram, ctx, kind, size * read_f32(rdram, fd::mark_size), alpha, ptr(e + dp::floor_triangle), ptr(p),
                         100u, 0u, 1u, 0u, tag, group);
    const float u1 = draw_unit(rdram, ctx), u2 = draw_unit(rdram, ctx), u3 = draw_unit(rdram, ctx);
    const float k0 = read_f32(rdram, fd::k0);
    fn::dir_from_angles_rad(rdram, ctx, u1 * read_f32(rdram, fd::k1), (u2 * 1000.0f + read_f32(rdram, fd::k2)) * k0,
                            (u3 * read_f32(rdram, fd::k3) + read_f32(rdram, fd::k4)) * k0, into(d));
    const float u4 = draw_unit(rdram, ctx);
    const uint32_t r1 = draw_u32(rdram, ctx), r2 = draw_u32(rdram, ctx);
    // The chunk's speed runs from one to two times the table value. The remainders give 35 to 55
    // and 5 to 11.
    fn::debris_chunk_spawn(rdram, ctx, ptr(p), ptr(d), (u4 + 1.0f) * read_f32(rdram, fd::chunk_speed), 35 + r1 % 21, alpha,
                           size * read_f32(rdram, fd::chunk_size), 5 + r2 % 7, 0u, 1.0f, 1.0f, 1u, kind, nullptr, 16u, 15u,
                           0u, tag, group);
    // Set last, because the calls above use r2 for their own results.
    ctx->r2 = 0;
}

// The wobble's answer is overwritten, so the floor test alone decides what the caller sees.
RECOMP_FUNC void drip_drop_routine(uint8_t* rdram, recomp_context* ctx) {
    const vaddr e = U32(ctx->r4);
    StackFrame frame(rdram, ctx, 0x20);
    fn::drip_drop_wobble(rdram, ctx, into(e));
    ctx->r2 = reg_of(fn::drip_drop_floor_hit(rdram, ctx, ptr(e)));
}

RECOMP_FUNC void func_1519277C(uint8_t* rdram, recomp_context* ctx) {
    const vaddr o = U32(ctx->r4);
    StackFrame frame(rdram, ctx, 0x20);
    // The owner pointer and id go by address, so the helper can work on the follower's fields in
    // place.
    fn::object_message_owner_helper(rdram, ctx, ptr(U32(ctx->r5)), U32(ctx->r6) & 0xFF, into(o + df::owner.offset),
                                    into(o + df::owner_id.offset), into(o));
}

namespace {
// Pairs each function with its address and length in bytes: 0x15191BE0 plus 372 is 0x15191D54,
// where the next entry starts.
const GameFunction functions[] = {
    GAME_FUNC(char_drip_follower_create, 0x15191BE0, 372),
    GAME_FUNC(char_drip_follower_update, 0x15191D54, 744),
    GAME_FUNC(drip_drop_spawn, 0x1519203C, 716),
    GAME_FUNC(drip_drop_wobble, 0x15192308, 80),
    GAME_FUNC(drip_drop_floor_hit, 0x15192358, 548),
    GAME_FUNC(drip_drop_routine, 0x1519257C, 72),
    GAME_FUNC(func_151925C4, 0x151925C4, 440),
    GAME_FUNC(func_1519277C, 0x1519277C, 68),
};
} // namespace

extern const FunctionTable drip_follower_functions = functions;

} // namespace game
