// One level's shootable targets: a projectile's segment against four
// target and eight blocker entities, the explosion a hit target leaves,
// the scripted explosion at the level's fixed places, and the scenery
// object that swings on a damped spring until a player event drops it.
#include "game/behaviours/block3/explosions.h"
#include "game/behaviours/block3/owner_effects.h"

#include <cmath>

#include "game/behaviours/common/random.h"
#include "game/behaviours/common/vectors.h"
#include "game/frame.h"
#include "game/gfx/matrix.h"
#include "game/tables.h"
#include "game/behaviours/block3/surface_impacts.h"
#include "game/behaviours/common/angles.h"
#include "game/characters/character_services.h"
#include "game/debris_effects/preset_bursts.h"
#include "game/debris_effects/rumble.h"
#include "game/effects/particles.h"
#include "game/hud/angles.h"
#include "game/lights/view_shake.h"
#include "game/scripting/entity_volumes.h"
#include "game/scripting/level_entity.h"
#include "game/setpieces/swings.h"
#include "game/attach_effects/piece_bursts.h"

namespace game {

namespace {


namespace td {
inline constexpr vaddr targets = 0x80088AA0;      // 4 entity ids
inline constexpr vaddr blockers = 0x80088AB0;     // 8 entity ids
// Id words may carry other bits above the low 12; entity_of strips them before the lookup, so
// 0x1005 finds entity 5.
inline constexpr uint32_t id_bits = 0xFFF;
// The entity tested when character 9 is not found, that character's id, and the offset in its
// record that receives the number of the target last hit, 1 to 4.
inline constexpr uint32_t untargeted_entity = 76, target_holder = 9, last_target = 0x2E8;
// World points of the scripted explosion. particle_points holds four vectors of 12 bytes, which
// end exactly where particle_sprites begins.
inline constexpr vaddr centre = 0x800A1490, marker = 0x800A149C, particle_points = 0x800A14A8;
// One byte for each of the four particle points, in the same order.
inline constexpr vaddr particle_sprites = 0x800A14D8;
inline constexpr vaddr fall_acceleration = 0x800A14DC, degrees_per_unit = 0x800A14E0, rest_threshold = 0x800A14E4;
inline constexpr vaddr particle_word4 = 0x800A14E8, field4c_base = 0x800A14EC, field4c_spread = 0x800A14F0;
inline constexpr vaddr drift_base = 0x800A14F4, drift_spread = 0x800A14F8, ring_curve = 0x800A14FC;
inline constexpr vaddr unit_vector = 0x800A5480;
inline constexpr vaddr character_records = 0x800CC2D0, frame_ticks = 0x800BE9E4, shake_viewport = 0x800BE9E8;
} // namespace td

// Scenery object fields of the swing.
namespace sw {
inline constexpr uint32_t angle = 0x00, position = 0x10, target_word = 0x3C, flags = 0x4F, mode = 0x73;
// The spring reads these on each step. The drop replaces all three, so gain holds
// fall_acceleration from then on.
inline constexpr uint32_t damping = 0x7C, gain = 0x80, speed = 0x84;
// follows_player is a bit of the flags byte, while falling and at_rest are values of the low two
// bits of the mode byte. The other two values, 0 and 1, run the spring.
inline constexpr uint8_t follows_player = 4, falling = 2, at_rest = 3;
} // namespace sw

vaddr entity_of(uint8_t* rdram, uint32_t id) { return level_entity_at(rdram, id & td::id_bits); }

// Reduces the segment test to a yes or no. The out address is the caller's own and is handed on
// unchanged for the test to use.
bool touches(uint8_t* rdram, recomp_context* ctx, uint32_t id, vaddr start, vaddr end, vaddr out) {
    return U32(fn::entity_segment_test(rdram, ctx, ptr(entity_of(rdram, id)), ptr(start), ptr(end), into(out))) != 0;
}

void ring(uint8_t* rdram, recomp_context* ctx, vaddr p, uint32_t curve, uint32_t tag, uint32_t group) {
    // The two draws are separate statements because C++ does not fix the order in which arguments
    // are evaluated, and a swapped order would change the random sequence. The second draw gives a
    // value from 200 to 255.
    const float u = draw_unit(rdram, ctx);
    const uint32_t n = draw_u32(rdram, ctx);
    fn::particle_ring_spawn(rdram, ctx, ptr(p), 12.0f + 4.0f * u, std::bit_cast<float>(curve),
                            static_cast<float>(200 + n % 56), 0.0f, tag, group);
}

} // namespace

// Turns a position and a movement into a segment from start to end and returns entity_shot_test's
// answer. The argument registers are read first, since the nested call loads them with its own
// arguments.
RECOMP_FUNC void room_shot_entity_hook(uint8_t* rdram, recomp_context* ctx) {
    const vaddr position = U32(ctx->r4), movement = U32(ctx->r5), out = U32(ctx->r6);
    StackFrame frame(rdram, ctx, 16);
    const vaddr end = frame.at(0);
    const Vec3 p = read_vec3(rdram, position), m = read_vec3(rdram, movement);
    write_vec3(rdram, end, {p.x + m.x, p.y + m.y, p.z + m.z});
    ctx->r2 = reg_of(fn::entity_shot_test(rdram, ctx, ptr(position), ptr(end), into(out)));
}

// Returns 1 when the segment meets a target or a blocker while character 9 exists, otherwise 0.
// The lists are searched in table order and the first touch wins, whatever its distance along the
// segment; a segment that crosses both kinds counts as a target hit.
RECOMP_FUNC void entity_shot_test(uint8_t* rdram, recomp_context* ctx) {
    const vaddr start = U32(ctx->r4), end = U32(ctx->r5), out = U32(ctx->r6);
    const vaddr holder = U32(fn::char_lookup(rdram, ctx, td::target_holder));
    ctx->r2 = 0;
    // Without the holder there is no record to note a hit in, so a single stand-alone entity is
    // tested. Touching it sets its word at 0x18, but the shot still gets 0 as its answer.
    if (holder == 0) {
        if (touches(rdram, ctx, td::untargeted_entity, start, end, out)) {
            write_u32(rdram, entity_of(rdram, td::untargeted_entity) + 0x18, 1);
        }
        // The result is written again because the calls above leave their own return values in r2.
        ctx->r2 = 0;
        return;
    }
    for (uint32_t i = 0; i < 4; i++) {
        const uint32_t id = read_u32(rdram, td::targets + 4 * i);
        if (!touches(rdram, ctx, id, start, end, out)) continue;
        fn::entity_set_state(rdram, ctx, id, 1u);
        // Stored counting from 1, so a hit on the third table entry, i = 2, writes 3 and is
        // distinct from zero.
        write_u32(rdram, holder + td::last_target, i + 1);
        fn::entity_explosion(rdram, ctx, ptr(entity_of(rdram, id)), 255u, 1u);
        ctx->r2 = 1;
        return;
    }
    // Blockers end the shot with the same result as a target, but their state is not changed and
    // they do not explode.
    for (uint32_t i = 0; i < 8; i++) {
        if (touches(rdram, ctx, read_u32(rdram, td::blockers + 4 * i), start, end, out)) {
            ctx->r2 = 1;
            return;
        }
    }
    ctx->r2 = 0;
}

// Builds the explosion at two heights, the entity's base point and half its extent at +8 further
// up. An entity at y 100 with 60 at +8 gets its effects at 100 and again at 130. The rumble and
// the payload object are started once, at the base.
RECOMP_FUNC void entity_explosion(uint8_t* rdram, recomp_context* ctx) {
    const vaddr e = U32(ctx->r4);
    const uint32_t tag = U32(ctx->r5) & 0xFF, group = U32(ctx->r6);
    StackFrame frame(rdram, ctx, 24);
    const vaddr p = frame.at(0), d = frame.at(16);
    const Vec3 base{static_cast<float>(read_s16(rdram, e)), static_cast<float>(read_s16(rdram, e + 2)),
                    static_cast<float>(read_s16(rdram, e + 4))};
    const float h = static_cast<float>(read_s16(rdram, e + 8)) * 0.5f;
    write_vec3(rdram, p, base);
    fn::simple_object_with_payload(rdram, ctx, ptr(p), 300 + draw_u32(rdram, ctx) % 101, tag, group);
    // Both words are cleared before the single bytes are set; clearing later would wipe them.
    // Bytes 1, 4 and 7 stay zero, and the halfword at +2 gets 15 to 35.
    write_u32(rdram, d, 0);
    write_u32(rdram, d + 4, 0);
    write_u8(rdram, d, 1);
    write_u16(rdram, d + 2, static_cast<uint16_t>(15 + draw_u32(rdram, ctx) % 21));
    write_u8(rdram, d + 5, 1);
    write_u8(rdram, d + 6, 0xFF);
    fn::rumble_start(rdram, ctx, ptr(d), 0u, tag, group);
    fn::func_15164F0C(rdram, ctx, 0u, 0u, nullptr, tag, group);
    for (int pass = 0; pass < 2; pass++) {
        // Only y moves between the passes, so the second set of effects stands straight above the
        // first.
        if (pass == 1) write_f32(rdram, p + 4, base.y + h);
        fn::light_flash_random(rdram, ctx, ptr(p), tag, group);
        fn::burst_preset_spawn(rdram, ctx, ptr(p), tag, group);
        ring(rdram, ctx, p, read_u32(rdram, td::ring_curve), tag, group);
    }
}

// Sets off effects at fixed points and then spawns four particles from one template, which is
// filled once and partly rewritten for each particle. The random draws are taken in a set order,
// so moving a step changes the values the later ones get.
RECOMP_FUNC void scripted_explosion(uint8_t* rdram, recomp_context* ctx) {
    fn::func_15164F0C(rdram, ctx, 2u, read_u32(rdram, td::shake_viewport) & 0xFF, nullptr, 255u, 1u);
    fn::simple_object_with_payload(rdram, ctx, ptr(td::marker), 120 + draw_u32(rdram, ctx) % 62, 255u, 1u);
    fn::burst_preset_spawn(rdram, ctx, ptr(td::centre), 255u, 1u);
    fn::light_flash_random(rdram, ctx, ptr(td::centre), 255u, 1u);
    ring(rdram, ctx, td::centre, explosion_data::ring_curve_bits, 255, 1);

    constexpr uint32_t size = 124;
    StackFrame frame(rdram, ctx, size);
    const vaddr t = frame.at(0);
    // Stack memory holds old data, so the whole template is cleared first; fields that are not set
    // below reach particle_spawn as zero.
    for (uint32_t i = 0; i < size; i += 4) write_u32(rdram, t + i, 0);
    write_f32(rdram, t + 0x00, 9.0f);
    // Copied as a raw word, so its bits arrive unchanged whatever type the particle code reads.
    write_u32(rdram, t + 0x04, read_u32(rdram, td::particle_word4));
    write_f32(rdram, t + 0x08, 1.0f);
    write_f32(rdram, t + 0x0C, 1.0f);
    for (uint32_t k = 0; k < 3; k++) {
        write_u32(rdram, t + 0x10 + 4 * k, read_u32(rdram, td::unit_vector + 4 * k));
        write_f32(rdram, t + 0x1C + 4 * k, 1.0f);
    }
    write_u32(rdram, t + 0x50, 0x29E9);
    const uint8_t bytes[] = {255, 13, 0, 12};
    for (uint32_t k = 0; k < 4; k++) write_u8(rdram, t + 0x60 + k, bytes[k]);
    write_u8(rdram, t + 0x68, 2);
    write_u8(rdram, t + 0x6A, 2);
    write_u16(rdram, t + 0x72, 25);
    write_u16(rdram, t + 0x74, 10);
    const float drift_spread = read_f32(rdram, td::drift_spread), drift_base = read_f32(rdram, td::drift_base);
    // Position, direction, drift, the halfwords at 0x54 and 0x56 and the float at 0x4C are
    // rewritten in each round; the rest of the template carries over.
    for (uint32_t i = 0; i < 4; i++) {
        write_vec3(rdram, t + 0x28, read_vec3(rdram, td::particle_points + 12 * i));
        const uint32_t r1 = draw_u32(rdram, ctx);
        const uint32_t r2 = draw_u32(rdram, ctx);
        const float length = 15.0f + 30.0f * draw_unit(rdram, ctx);
        // The first angle is 45 to 70 and the second -25 to -10. The negative one travels as a
        // two's complement word, so -25 is passed as 0xFFFFFFE7.
        fn::dir_from_angles(rdram, ctx, 45 + r1 % 26, U32(static_cast<int32_t>(r2 % 16) - 25), length, into(t + 0x34));
        // The word between these two drift fields, at 0x44, keeps the zero from the clearing loop.
        write_f32(rdram, t + 0x40, draw_unit(rdram, ctx) * drift_spread + drift_base);
        write_f32(rdram, t + 0x48, draw_unit(rdram, ctx) * drift_spread + drift_base);
        write_f32(rdram, t + 0x4C, draw_unit(rdram, ctx) * read_f32(rdram, td::field4c_spread) +
                                       read_f32(rdram, td::field4c_base));
        write_u16(rdram, t + 0x54, static_cast<uint16_t>(50 + draw_u32(rdram, ctx) % 51));
        write_u16(rdram, t + 0x56, read_u8(rdram, td::particle_sprites + i));
        fn::particle_spawn(rdram, ctx, ptr(t), 3u, 255u, nullptr, 0u, 255u, 1u);
    }
}

// Moves the angle on a damped spring toward a target, or hands over to the bounce update once the
// object falls. The mode runs one way here: spring, falling, at rest.
RECOMP_FUNC void dbobj_angle_spring_update(uint8_t* rdram, recomp_context* ctx) {
    const vaddr o = U32(ctx->r4);
    const uint8_t mode_byte = read_u8(rdram, o + sw::mode);
    // Replaces the low two bits of the mode byte and keeps the upper six.
    const auto set_mode = [&](uint8_t m) { write_u8(rdram, o + sw::mode, static_cast<uint8_t>((read_u8(rdram, o + sw::mode) & ~3) | m)); };
    switch (mode_byte & 3) {
    case sw::at_rest:
        return;
    case sw::falling: {
        // The angle is compared as raw bits, so the fall ends when an update leaves it exactly as
        // it was. It is then set to 0 and later calls return at once.
        const uint32_t before = read_u32(rdram, o + sw::angle);
        fn::swing_bounce_update_x(rdram, ctx, into(o));
        if (read_u32(rdram, o + sw::angle) == before) {
            set_mode(sw::at_rest);
            write_f32(rdram, o + sw::angle, 0.0f);
        }
        return;
    }
    default: break;
    }
    // The fixed target for an object that does not follow the player, and the value at distance
    // zero for one that does.
    float target = -40.0f;
    if ((read_u8(rdram, o + sw::flags) & sw::follows_player) != 0) {
        const vaddr player = td::character_records;
        const vaddr state = read_u32(rdram, player + 0x31C);
        // The state pointer may be zero, so it is tested before the byte at 0x57 is read.
        if (state != 0 && read_u8(rdram, state + 0x57) != 0) {
            // There is no return here: this call still goes on to the spring code with the new
            // damping, gain and zero speed, and the falling branch is taken from the next call.
            set_mode(sw::falling);
            write_u32(rdram, o + sw::target_word, 0);
            write_f32(rdram, o + sw::damping, 0.5f);
            write_u32(rdram, o + sw::gain, read_u32(rdram, td::fall_acceleration));
            write_f32(rdram, o + sw::speed, 0.0f);
        }
        const Vec3 q = read_vec3(rdram, player + 0x14);
        const Vec3 to_player{q.x - static_cast<float>(read_s16(rdram, o + sw::position)),
                             q.y - static_cast<float>(read_s16(rdram, o + sw::position + 2)),
                             q.z - static_cast<float>(read_s16(rdram, o + sw::position + 4))};
        float d = vec3_length_of(rdram, ctx, to_player);
        // Limits the target: beyond 740 units, more distance swings the object no further.
        if (d > 740.0f) d = 740.0f;
        target = d * read_f32(rdram, td::degrees_per_unit) - 40.0f;
    }
    float angle = read_f32(rdram, o + sw::angle), speed = read_f32(rdram, o + sw::speed);
    // Exact comparison works because the settling step below stores the target itself and a speed
    // of exactly zero.
    if (angle == target && speed == 0.0f) return;
    // The angle moves first, with the old speed, and the pull is then measured from the new angle.
    // Damping acts on the old speed plus the pull: speed 2, delta 10, gain 0.1 and damping 0.5
    // give 1.5.
    float a = angle + speed * static_cast<float>(read_s32(rdram, td::frame_ticks));
    const float e = fn::angle_delta_deg(rdram, ctx, a, target);
    speed = (speed + e * read_f32(rdram, o + sw::gain)) * read_f32(rdram, o + sw::damping);
    const float rest = read_f32(rdram, td::rest_threshold);
    // Both must be small, or an object passing the target at speed would stop dead. A settled
    // angle skips the wrap below: -40 must stay -40, as 320 would fail the exact test above on the
    // next call.
    if (std::fabs(e) < rest && std::fabs(speed) < rest) {
        speed = 0.0f;
        a = target;
    } else if (a >= 360.0f) {
        // One turn is taken off or added per call, so 365 becomes 5 and -10 becomes 350.
        a -= 360.0f;
    } else if (a < 0.0f) {
        a += 360.0f;
    }
    write_f32(rdram, o + sw::speed, speed);
    write_f32(rdram, o + sw::angle, a);
}

namespace {
const GameFunction functions[] = {
    GAME_FUNC(room_shot_entity_hook, 0x150EB430, 0),
    GAME_FUNC(entity_shot_test, 0x150EB484, 0),
    GAME_FUNC(dbobj_angle_spring_update, 0x150EB614, 0),
    GAME_FUNC(scripted_explosion, 0x150EB8C4, 0),
    GAME_FUNC(entity_explosion, 0x150EBC80, 0),
};
} // namespace

// A const object at namespace scope is local to its source file by default; extern makes the table
// visible to other files.
extern const FunctionTable shot_target_functions = functions;

} // namespace game
