/*
 * Holds independent room handlers: a point that turns with object 4, the angle of a point about
 * the same centre, a switch that sets two objects swinging, ambient sounds placed at entities,
 * damping of a character's motion, and the collision byte of object 249. They do not call one
 * another; what links them is game memory, such as the wheel's float table and the object states.
 * Objects are looked up by id on each call, and a failed lookup skips the work that needed it.
 */
#include "game/behaviours/block2/room_scenery.h"
#include "game/characters/character_record.h"
#include "game/frame.h"
#include "game/gfx/dbobj.h"
#include "game/setpieces/handler_fields.h"
#include "game/tables.h"
#include "game/audio/positioned_sounds.h"
#include "game/characters/motion.h"
#include "game/framework/scene_hooks.h"
#include "game/gfx/leaf_maths.h"
#include "game/hud/angles.h"
#include "game/scripting/entity_volumes.h"
#include "game/setpieces/swings.h"
#include "game/debris_effects/ambient_effects.h"
#include "game/emitters/wobble_strips.h"

namespace game {

namespace {

namespace rd = room_scenery_data;
using setpieces::Object;

constexpr uint32_t wheel_id = 4, carried_entity = 2;
constexpr uint32_t switch_targets[] = {254, 253};
constexpr uint32_t ambient_entities[] = {21, 26, 27, 28, 29, 32};
constexpr uint32_t paused_id = 249;

float wheel_float(uint8_t* rdram, uint32_t i) { return read_f32(rdram, rd::wheel_floats + 4 * i); }

vaddr player_block(uint8_t* rdram) { return load(rdram, character_of_slot(0), character_record::player_state); }

} // namespace

RECOMP_FUNC void wheel_entity_follow(uint8_t* rdram, recomp_context* ctx) {
    const vaddr o = U32(fn::dbobj_find(rdram, ctx, wheel_id));
    if (o == 0) return;
    const float a = read_f32(rdram, o + dbobj::angles + 8) * wheel_float(rdram, 0);
    const float s = fn::fast_sinf(rdram, ctx, a);
    const float c = fn::fast_cosf(rdram, ctx, a);
    // The point (76, 241) turned about the wheel's centre (-1, 44).
    const int16_t x = static_cast<int16_t>(setpieces::trunc(77.0f * c - 197.0f * s - 1.0f));
    const int16_t y = static_cast<int16_t>(setpieces::trunc(77.0f * s + 197.0f * c + 44.0f));
    const int16_t z = static_cast<int16_t>(setpieces::trunc(wheel_float(rdram, 1)));
    fn::entity_find_by_position(rdram, ctx, carried_entity, U32(int32_t{x}), U32(int32_t{y}), U32(int32_t{z}));
    fn::shared_anim_counter_step(rdram, ctx, 5, 3);
}

RECOMP_FUNC void wheel_angle_of_point(uint8_t* rdram, recomp_context* ctx) {
    const int32_t p = S32(ctx->r4), q = S32(ctx->r5);
    // Adding 1 and subtracting 44 make the point relative to the wheel's centre (-1, 44), so these
    // numbers must change together with those in wheel_entity_follow.
    const float angle = fn::atan2f_positive(rdram, ctx, static_cast<float>(p + 1), static_cast<float>(q - 44));
    ctx->f0.fl = angle * wheel_float(rdram, 2);
}

RECOMP_FUNC void dbobj_switch_update(uint8_t* rdram, recomp_context* ctx) {
    const Object o{rdram, U32(ctx->r4)};
    // In state 2 the object only swings; the player test below is not reached until the state
    // changes.
    if (o.state() == 2) {
        fn::swing_bounce_update_z(rdram, ctx, into(o.at));
        return;
    }
    const vaddr block = player_block(rdram);
    if (!o.player_on() || block == 0 || read_u8(rdram, block + 0x57) == 0) return;
    for (uint32_t id : switch_targets) {
        const vaddr target = U32(fn::dbobj_find(rdram, ctx, id));
        if (target != 0) Object{rdram, target}.state(2);
    }
}

RECOMP_FUNC void room_ambient_sounds_update(uint8_t* rdram, recomp_context* ctx) {
    fn::wobble_strip_update(rdram, ctx);
    const uint8_t countdown = read_u8(rdram, rd::ambient_sound_countdown);
    if (countdown != 0) {
        const int32_t ticks = read_s32(rdram, rd::frame_ticks);
        // The byte stops at 0 instead of wrapping: 3 left and 4 ticks gone gives 0, not 255. The
        // call that reaches 0 still returns, so entities are tested from the next call on.
        write_u8(rdram, rd::ambient_sound_countdown, ticks >= countdown ? 0 : static_cast<uint8_t>(countdown - ticks));
        return;
    }
    // The first entity whose test gives 0 gets the sound, so the list order is a priority. If none
    // does, the countdown stays 0 and the next call tests them all again.
    for (uint32_t id : ambient_entities) {
        if (fn::entity_test_for_player(rdram, ctx, 0, id) != 0) continue;
        // The new wait is 128 to 255 ticks, the most a byte can hold.
        write_u8(rdram, rd::ambient_sound_countdown,
                 static_cast<uint8_t>((U32(fn::rand_u32(rdram, ctx)) & 0x7F) + 128));
        const uint32_t sound = 108 + U32(fn::rand_u32(rdram, ctx)) % 3;
        // Entity records are 52 bytes apart and begin with x, y and z as signed 16-bit values.
        const vaddr e = read_u32(rdram, rd::level_entities) + 52 * id;
        fn::sound_play_3d(rdram, ctx, sound, 24000, 0, 0, 0, U32(int32_t{read_s16(rdram, e)}),
                          U32(int32_t{read_s16(rdram, e + 2)}), U32(int32_t{read_s16(rdram, e + 4)}), 800, 1500);
        return;
    }
}

RECOMP_FUNC void player_overhead_handler_spawn(uint8_t* rdram, recomp_context* ctx) {
    const vaddr player = character_of_slot(0);
    fn::view_relative_handler_spawn(rdram, ctx, ptr(player), read_f32(rdram, player + 0x18) + 300.0f, -10000.0f);
}

RECOMP_FUNC void char_motion_damping_update(uint8_t* rdram, recomp_context* ctx) {
    const vaddr c = U32(ctx->r4);
    auto f = [&](uint32_t off) { return read_f32(rdram, c + off); };
    auto k = [&](uint32_t i) { return read_f32(rdram, rd::damping_floats + 4 * i); };
    // The order matters, as f() reads memory afresh each time: 0xB8 must take 0xBC before that is
    // scaled, and 0xC4 must take 0x148 likewise. With 0xBC at 10 and a factor of 0.5, 0xB8 gains
    // 10 now and 5 on the next call.
    write_f32(rdram, c + 0xB8, f(0xB8) + f(0xBC));
    write_f32(rdram, c + 0xBC, f(0xBC) * k(0));
    write_f32(rdram, c + 0xC4, f(0xC4) + f(0x148));
    write_f32(rdram, c + 0x3C, f(0x3C) * k(1));
    write_f32(rdram, c + 0x148, f(0x148) * k(2));
    fn::char_ground_align(rdram, ctx, into(c));
}

RECOMP_FUNC void dbobj249_pause_for_player(uint8_t* rdram, recomp_context* ctx) {
    const vaddr c = U32(ctx->r4);
    const vaddr o = U32(fn::dbobj_find(rdram, ctx, paused_id));
    // A character other than slot 0's writes 0, so the latest caller decides the byte.
    if (o != 0) write_u8(rdram, o + dbobj::no_collision, c == character_of_slot(0) ? 1 : 0);
}

RECOMP_FUNC void dbobj249_disable(uint8_t* rdram, recomp_context* ctx) {
    const vaddr o = U32(fn::dbobj_find(rdram, ctx, paused_id));
    if (o != 0) write_u8(rdram, o + dbobj::no_collision, 1);
}

namespace {
const GameFunction functions[] = {
    GAME_FUNC(wheel_entity_follow, 0x150CEF60, 0),
    GAME_FUNC(wheel_angle_of_point, 0x150CF040, 0),
    GAME_FUNC(dbobj_switch_update, 0x150CF0A0, 0),
    GAME_FUNC(player_overhead_handler_spawn, 0x150CF530, 0),
    GAME_FUNC(room_ambient_sounds_update, 0x150D0730, 0),
    GAME_FUNC(char_motion_damping_update, 0x150D13A0, 0),
    GAME_FUNC(dbobj249_pause_for_player, 0x150D1410, 0),
    GAME_FUNC(dbobj249_disable, 0x150D146C, 0),
};
} // namespace

extern const FunctionTable room_handler_functions = functions;

} // namespace game
