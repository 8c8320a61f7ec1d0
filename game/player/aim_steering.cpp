// Aim steering: while a gun or a carried thing is held the stick turns the
// aim within ±9000 of the body and the body past that; a lock-on drives the
// aim towards its target instead.
#include <algorithm>

#include "game/characters/character_record.h"
#include "game/host_hooks.h"
#include "game/player/context_actions.h"
#include "game/player/frame_pass.h"
#include "game/player/player_control.h"
#include "game/player/player_state.h"
#include "game/kit.h"
#include "../characters/motion_calls.h"

namespace game {

namespace {

namespace cr = character_record;
namespace ps = player_state;
namespace pcd = player_control_data;

constexpr int32_t aim_limit = 9000, lock_on_limit = 16000;

int16_t aim_input(uint8_t* rdram) { return read_s16(rdram, pcd::aim_turn_input); }
// Keeps the low 16 bits, so a negative value comes back intact through aim_input's signed read.
void set_aim_input(uint8_t* rdram, int32_t v) { write_u16(rdram, pcd::aim_turn_input, static_cast<uint16_t>(v)); }

} // namespace

// Returns the yaw from this character to its target, sign-extended from 16 bits. The 0 for a bad
// slot is also an ordinary yaw, so callers can't tell the two apart.
void char_yaw_to_target(uint8_t* rdram, recomp_context* ctx) {
    const vaddr r = U32(ctx->r4);
    const uint8_t slot = load(rdram, r, cr::target_slot);
    // A slot outside the records has no position to aim at.
    if (slot >= character_data::slot_count) {
        ctx->r2 = 0;
        return;
    }
    const vaddr t = character_of_slot(slot);
    const uint16_t yaw = motion::yaw_from_delta(rdram, ctx, load(rdram, t, cr::pos[0]) - load(rdram, r, cr::pos[0]),
                                                load(rdram, r, cr::pos[2]) - load(rdram, t, cr::pos[2]));
    ctx->r2 = static_cast<gpr>(static_cast<int16_t>(yaw));
}

void player_aim_turn_to_target(uint8_t* rdram, recomp_context* ctx) {
    const vaddr r = U32(ctx->r4);
    const vaddr p = load(rdram, r, cr::player_state);
    const int32_t to_target = static_cast<int32_t>(fn::char_yaw_to_target(rdram, ctx, ptr(r)));
    // The 16-bit cast wraps the difference to the short way round: yaw 32000, aim 0 and target
    // -32000 differ by 64000, which becomes -1536.
    const int16_t turn = static_cast<int16_t>(load(rdram, r, cr::yaw) - load(rdram, p, ps::aim_turn) - to_target);
    const int32_t clamped = std::clamp<int32_t>(turn, -lock_on_limit, lock_on_limit);
    set_aim_input(rdram, clamped);
    ctx->r2 = static_cast<gpr>(clamped);
}

// Returns 1 when it steered and 0 when none of the masked buttons is held or there is no player
// state.
void player_aim_steer(uint8_t* rdram, recomp_context* ctx) {
    const vaddr r = U32(ctx->r4);
    const vaddr p = load(rdram, r, cr::player_state);
    ctx->r2 = 0;
    if ((U32(ctx->r5) & U32(ctx->r6)) == 0 || !in_ram(p, ps::size)) return;
    // The signed stick byte is scaled up: 50 gives 10000. A lock-on replaces this value below.
    set_aim_input(rdram, read_s8(rdram, read_u32(rdram, frame_pass_data::current_pad) + 2) * 200);
    // The host may clear the lock-on flag read into t1 (the lock-on option).
    ctx->r9 = load(rdram, p, ps::scripted_control);
    hooks::aim_lock_on_gate(rdram, ctx);
    if (U32(ctx->r9) != 0) set_aim_input(rdram, fn::player_aim_turn_to_target(rdram, ctx, ptr(r)));
    write_f32(rdram, pcd::aim_turn_rate, 12.0f);
    // Input 10000 with a frame step of 2 adds 10 to the aim.
    int32_t input = static_cast<int16_t>(load(rdram, p, ps::aim_turn) + aim_input(rdram) * motion::frame_step(rdram) / 2000);
    if (input < -aim_limit || input > aim_limit) {
        const int32_t limit = input < 0 ? -aim_limit : aim_limit;
        // The body takes up what the aim can't. With yaw 20000 and input 9300 the aim stops at
        // 9000 and the yaw becomes 19700, so yaw minus aim stays 10700 and the pointing direction
        // doesn't jump.
        const uint16_t yaw = static_cast<uint16_t>(load(rdram, r, cr::yaw) - input + limit);
        store(rdram, r, cr::yaw, yaw);
        store(rdram, r, cr::heading, yaw);
        input = limit;
    }
    // The shared input word, until now the turn input, ends up holding the resulting aim angle.
    set_aim_input(rdram, input);
    store(rdram, p, ps::aim_turn, input);
    ctx->r2 = 1;
}

namespace {
const GameFunction functions[] = {
    GAME_FUNC(char_yaw_to_target, 0x15063390, 0),
    GAME_FUNC(player_aim_turn_to_target, 0x150639BC, 0),
    GAME_FUNC(player_aim_steer, 0x15063A38, 0),
};
} // namespace
extern const FunctionTable aim_steering_functions{functions};

} // namespace game
