/*
 * Places area attacks at a point, finds where a player's aim line crosses a plane, counts shots
 * and starts a light flash. Each routine takes its arguments from registers r4 to r7 and then
 * through arg_word, whose index counts from the first argument, so arg_word 4 is the fifth. The
 * two attack routines share one facing calculation and one call. The plane routine works on the
 * eye and aim direction held in the player state and reports failure through null pointers rather
 * than a return value.
 */
#include "game/debris_effects/shot_helpers.h"

#include "game/behaviours/common/random.h"
#include "game/behaviours/common/vectors.h"
#include "game/characters/character_record.h"
#include "game/frame.h"
#include "game/gfx/matrix.h"
#include "game/lights/timed_flash.h"
#include "game/player/player_state.h"
#include "game/kit.h"
#include "game/characters/character_services.h"
#include "game/hud/angles.h"
#include "game/characters/attacks.h"

namespace game {

namespace {

namespace cr = character_record;
namespace ps = player_state;
namespace sd = shot_helper_data;

// The facing handed to attacks: a quarter turn back from the direction's
// 16-bit angle, odd; 0 without a direction.
uint32_t attack_facing(uint8_t* rdram, recomp_context* ctx, vaddr direction, vaddr factor) {
    if (direction == 0) return 0;
    const Vec3 d = read_vec3(rdram, direction);
    const float angle = fn::atan2f_positive(rdram, ctx, d.x, d.z) * read_f32(rdram, factor);
    // The subtraction may pass below zero and is cut back to 16 bits: a scaled angle of 0x5000
    // gives 0x1001, and 0x1000 gives 0xD001. The set low bit means a real direction can't produce
    // 0, which stays the mark of no direction.
    return ((truncation_to_unsigned(angle) - 0x4000) | 1) & 0xFFFF;
}

// The division gives an index only for an address inside the record table; callers must pass a
// character record.
uint32_t character_slot(vaddr character) {
    return (character - character_data::character_records) / character_record::size;
}

void attack_at(uint8_t* rdram, recomp_context* ctx, const Vec3& p, uint32_t kind, uint32_t slot, uint32_t facing,
               uint32_t byte, vaddr reference) {
    fn::area_attack_at(rdram, ctx, p.x, p.y, p.z, kind, slot, facing, byte, ptr(reference));
}

} // namespace

// Makes two attacks that differ only in kind. The reference point handed to both lies behind the
// point along the direction; without a direction it is the point raised by half the target's
// height, and with neither it is the point itself.
RECOMP_FUNC void area_attack_pair(uint8_t* rdram, recomp_context* ctx) {
    const vaddr point = U32(ctx->r4), direction = U32(ctx->r5), target = U32(ctx->r7);
    const uint32_t slot = character_slot(U32(ctx->r6));
    const uint32_t first = arg_word(rdram, ctx, 5), second = arg_word(rdram, ctx, 6);
    const uint32_t byte = arg_word(rdram, ctx, 7) & 0xFF;
    StackFrame frame(rdram, ctx, 16);
    const vaddr reference = frame.at(0), height = frame.at(12);
    const Vec3 p = read_vec3(rdram, point);
    const uint32_t facing = attack_facing(rdram, ctx, direction, sd::pair_facing_factor);
    Vec3 r = p;
    if (direction != 0) {
        const Vec3 d = read_vec3(rdram, direction);
        r = {p.x - sd::reference_back * d.x, p.y - sd::reference_back * d.y, p.z - sd::reference_back * d.z};
    } else if (target != 0) {
        // Aim at the target's middle.
        fn::func_1507C3E0(rdram, ctx, ptr(target), into(height), nullptr, nullptr);
        // Only y changes, so x and z stay those of the attack point. The shift rounds down: a
        // height of 181 adds 90.
        r.y += static_cast<float>(read_s16(rdram, height) >> 1);
    }
    write_vec3(rdram, reference, r);
    attack_at(rdram, ctx, p, first, slot, facing, byte, reference);
    attack_at(rdram, ctx, p, second, slot, facing, byte, reference);
}

RECOMP_FUNC void area_attack_facing(uint8_t* rdram, recomp_context* ctx) {
    const vaddr point = U32(ctx->r4), direction = U32(ctx->r5);
    const uint32_t slot = character_slot(U32(ctx->r6)), kind = arg_word(rdram, ctx, 4);
    const uint32_t facing = attack_facing(rdram, ctx, direction, sd::single_facing_factor);
    attack_at(rdram, ctx, read_vec3(rdram, point), kind, slot, facing, 0, 0);
}

// Arguments 5 and 6 are the buffers for the point and direction, 7 and 8 the places that receive
// their addresses. Zeros there tell the caller to fall back on its own values, as
// player_weapon_ray does.
RECOMP_FUNC void aim_line_plane_point(uint8_t* rdram, recomp_context* ctx) {
    uint32_t a[10];
    for (uint32_t i = 0; i < 10; i++) a[i] = arg_word(rdram, ctx, i);
    const vaddr character = a[0], state = load(rdram, character, cr::player_state);
    const vaddr out_point_at = a[7], out_direction_at = a[8];
    if (load(rdram, character, cr::joints) == 0 || !in_ram(state, ps::size) ||
        (load(rdram, state, ps::aim_look) != 2 && load(rdram, state, ps::scripted_control) == 0)) {
        write_u32(rdram, out_point_at, 0);
        write_u32(rdram, out_direction_at, 0);
        return;
    }
    StackFrame frame(rdram, ctx, 24);
    const vaddr m = frame.at(0), n = frame.at(12);
    // The normal is (a2 x a3) x a4, so the plane contains both a4 and the first cross product. Its
    // length doesn't matter, since it cancels in the division for t.
    fn::vec3_cross(rdram, ctx, ptr(a[2]), ptr(a[3]), into(m));
    fn::vec3_cross(rdram, ctx, ptr(m), ptr(a[4]), into(n));
    const Vec3 normal = read_vec3(rdram, n), origin = read_vec3(rdram, a[9] != 0 ? a[9] : a[1]);
    const Vec3 p = read_vec3(rdram, state + ps::aim_eye), d = read_vec3(rdram, state + ps::aim_direction);
    // A line parallel to the plane gives an infinite t, as in the game.
    const float t = dot3(normal, sub3(origin, p)) / dot3(normal, d);
    write_vec3(rdram, a[5], {p.x + t * d.x, p.y + t * d.y, p.z + t * d.z});
    write_vec3(rdram, a[6], d);
    write_u32(rdram, out_point_at, a[5]);
    write_u32(rdram, out_direction_at, a[6]);
}

RECOMP_FUNC void char_shot_count_tick(uint8_t* rdram, recomp_context* ctx) {
    const vaddr state = load(rdram, U32(ctx->r4), cr::player_state);
    if (!in_ram(state, ps::size)) return;  // callers are player guns: no state, no count
    // The rounds stop at 0 while the shot count goes on rising: with 1 round left, two calls leave
    // 0 rounds and add 2 shots.
    const int16_t rounds = load(rdram, state, ps::kind_timer);
    if (rounds > 0) store(rdram, state, ps::kind_timer, rounds - 1);
    store(rdram, state, ps::shots_fired, load(rdram, state, ps::shots_fired) + 1);
}

RECOMP_FUNC void light_flash_random_b(uint8_t* rdram, recomp_context* ctx) {
    const vaddr position = U32(ctx->r4);
    const uint32_t tag = U32(ctx->r5) & 0xFF, group = U32(ctx->r6);
    timed_light_flash(rdram, ctx, position, {4, 3, 20, 13, 255, 232, 171}, tag, group);
}

namespace {
const GameFunction functions[] = {
    GAME_FUNC(light_flash_random_b, 0x151D3F14, 224),
    GAME_FUNC(area_attack_pair, 0x151D40D4, 532),
    GAME_FUNC(area_attack_facing, 0x151D42E8, 288),
    GAME_FUNC(char_shot_count_tick, 0x151D5148, 44),
    GAME_FUNC(aim_line_plane_point, 0x151D5174, 448),
};
} // namespace

extern const FunctionTable shot_helper_functions = functions;

} // namespace game
