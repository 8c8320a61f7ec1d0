// Move-script control operations.
#include "game/char_behaviours/move_control.h"

#include "game/char_behaviours/behaviour_frame.h"
#include "game/characters/character_record.h"
#include "game/frame.h"
#include "game/player/player_state.h"
#include "game/tables.h"

namespace game {

using namespace behaviour_frame;
namespace cr = character_record;

namespace {

constexpr vaddr rand_u32_at = 0x150ADA20;
constexpr vaddr char_remove_at = 0x15060F28;
constexpr uint32_t marker_search_reach = 100;
constexpr uint32_t step_bits = 0x143E;
constexpr uint8_t mp_slowed_type = 40;

vaddr current(uint8_t* rdram) { return read_u32(rdram, current_character); }
uint8_t op(uint8_t* rdram, uint32_t i) { return read_u8(rdram, move_operand + i); }

void skip(uint8_t* rdram, uint8_t n) {
    const vaddr c = current(rdram);
    vaddr pos = load(rdram, c, cr::move_script);
    if (n < first_marker) {
        store(rdram, c, cr::move_script, pos + instruction_size * n);
        return;
    }
    for (uint32_t i = 0; i < marker_search_reach; i++) {
        const uint8_t b = read_u8(rdram, pos);
        if (b < first_marker) {
            pos += instruction_size;
            continue;
        }
        pos += 1;
        if (b == n) {
            pos -= instruction_size;
            break;
        }
    }
    store(rdram, c, cr::move_script, pos);
}

void flags_apply(uint8_t* rdram) {
    const vaddr c = current(rdram);
    const uint8_t count = op(rdram, 0), anim = op(rdram, 3);
    if ((anim & 0x7F) != 0x7F) store(rdram, c, cr::move_anim, anim & 0x7F);
    uint32_t state = load(rdram, c, cr::state_flags) & ~step_bits;
    if (count == 250) state |= 0x22;
    if (count == 251) state |= 0x04;
    if ((anim & 0x80) != 0) state |= 0x10;
    store(rdram, c, cr::state_flags, state);
}

void step_begin(uint8_t* rdram) {
    const vaddr c = current(rdram);
    store(rdram, c, cr::move_mode, 0);
    store(rdram, c, cr::move_timer, static_cast<uint16_t>(100 * op(rdram, 0)));
    const uint8_t speed = op(rdram, 2);
    if (speed != 255) {
        float s = speed == 1 ? 0.5f : static_cast<float>(speed);
        const vaddr ps = load(rdram, c, cr::player_state);
        if (read_u8(rdram, multiplayer_flag) != 0 && load(rdram, c, cr::type) == mp_slowed_type && ps != 0 &&
            (read_u8(rdram, ps + 0x128) & 1) != 0) {
            s *= read_f32(rdram, mp_step_speed_factor);
        }
        store(rdram, c, cr::speed_target, s);
    }
    flags_apply(rdram);
}

// A step beginning followed by its kind and settings.
void kind_step(uint8_t* rdram, uint8_t kind) {
    step_begin(rdram);
    store(rdram, current(rdram), cr::move_mode, kind);
}

void switch_move(uint8_t* rdram, recomp_context* ctx, uint8_t key) {
    const vaddr move = U32(call(rdram, ctx, char_type_find_move, 0u, static_cast<uint32_t>(key)));
    store(rdram, current(rdram), cr::move_script, move - instruction_size);
}

void set_mode_bits(uint8_t* rdram, uint16_t set, uint16_t clear) {
    const vaddr c = current(rdram);
    store(rdram, c, cr::move_flags, static_cast<uint16_t>((load(rdram, c, cr::move_flags) | set) & ~clear));
}

void remove_self(uint8_t* rdram, recomp_context* ctx, uint16_t timer) {
    const vaddr c = current(rdram);
    store(rdram, c, cr::move_timer, timer);
    StackFrame frame(ctx, 0x18);
    call_address(rdram, ctx, char_remove_at, c, 1u);
}

} // namespace

RECOMP_FUNC void move_script_skip(uint8_t* rdram, recomp_context* ctx) { skip(rdram, static_cast<uint8_t>(U32(ctx->r4))); }
RECOMP_FUNC void move_step_flags_apply(uint8_t* rdram, recomp_context*) { flags_apply(rdram); }
RECOMP_FUNC void move_step_begin(uint8_t* rdram, recomp_context*) { step_begin(rdram); }
RECOMP_FUNC void move_op_step_k1(uint8_t* rdram, recomp_context*) { kind_step(rdram, 1); }
RECOMP_FUNC void move_op_step_k1b(uint8_t* rdram, recomp_context*) { kind_step(rdram, 1); }
RECOMP_FUNC void move_op_step_k14(uint8_t* rdram, recomp_context*) { kind_step(rdram, 14); }
RECOMP_FUNC void move_op_step_k2(uint8_t* rdram, recomp_context*) { kind_step(rdram, 2); }
RECOMP_FUNC void move_op_step_k3(uint8_t* rdram, recomp_context*) { kind_step(rdram, 3); }
RECOMP_FUNC void move_op_step_k9(uint8_t* rdram, recomp_context*) { kind_step(rdram, 9); }
RECOMP_FUNC void move_op_step_k10(uint8_t* rdram, recomp_context*) { kind_step(rdram, 10); }
RECOMP_FUNC void move_op_step_k15(uint8_t* rdram, recomp_context*) { kind_step(rdram, 15); }

RECOMP_FUNC void move_op_step_k12(uint8_t* rdram, recomp_context*) {
    kind_step(rdram, 12);
    store(rdram, current(rdram), cr::target_slot, 0);
}

RECOMP_FUNC void move_op_step_k16(uint8_t* rdram, recomp_context*) {
    kind_step(rdram, 16);
    write_u8(rdram, current(rdram) + 0x231, op(rdram, 1));
}

RECOMP_FUNC void move_op_step_mode2(uint8_t* rdram, recomp_context*) {
    step_begin(rdram);
    set_mode_bits(rdram, 0x0002, 0);
}

RECOMP_FUNC void move_op_step_k6(uint8_t* rdram, recomp_context*) {
    store(rdram, current(rdram), cr::move_mode, 6);
    set_mode_bits(rdram, 0, 0x0001);
}

RECOMP_FUNC void move_op_step_k6_mode1(uint8_t* rdram, recomp_context* ctx) {
    move_op_step_k6(rdram, ctx);
    set_mode_bits(rdram, 0x0001, 0);
}

RECOMP_FUNC void move_op_if_random(uint8_t* rdram, recomp_context* ctx) {
    const uint32_t r = U32(call_address(rdram, ctx, rand_u32_at));
    if (r % 100 < op(rdram, 2)) skip(rdram, op(rdram, 0));
}

RECOMP_FUNC void move_op_if_not_hit(uint8_t* rdram, recomp_context*) {
    const vaddr c = current(rdram);
    if (load(rdram, c, cr::catch_timer) == 0) skip(rdram, op(rdram, 0));
    if (op(rdram, 1) != 0) store(rdram, c, cr::catch_timer, 0);
}

RECOMP_FUNC void move_op_goto_move(uint8_t* rdram, recomp_context* ctx) {
    const vaddr c = current(rdram);
    if (op(rdram, 1) == 0) write_u8(rdram, move_operand + 1, load(rdram, c, cr::default_key));
    if (op(rdram, 3) != 0) store(rdram, c, cr::default_key, op(rdram, 3));
    switch_move(rdram, ctx, op(rdram, 1));
}

RECOMP_FUNC void move_op_target_picked(uint8_t* rdram, recomp_context*) {
    const vaddr c = current(rdram);
    store(rdram, c, cr::target_slot, load(rdram, c, cr::awareness) & 0x7F);
}

RECOMP_FUNC void move_op_wait_landed(uint8_t* rdram, recomp_context*) {
    const vaddr c = current(rdram);
    const uint8_t h = op(rdram, 0);
    const float above = load(rdram, c, cr::floor_dist);
    if ((h == 0 && above > 0.0f) || (h != 0 && above > 50.0f * h)) {
        store(rdram, c, cr::move_timer, 99);
        store(rdram, c, cr::move_script, load(rdram, c, cr::move_script) - instruction_size);
    }
}

RECOMP_FUNC void move_op_remove_self_long(uint8_t* rdram, recomp_context* ctx) { remove_self(rdram, ctx, 10000); }
RECOMP_FUNC void move_op_remove_self(uint8_t* rdram, recomp_context* ctx) { remove_self(rdram, ctx, 1000); }

namespace {
const GameFunction functions[] = {
    GAME_FUNC(move_script_skip, 0x15075400, 0),
    GAME_FUNC(move_step_flags_apply, 0x15075498, 0),
    GAME_FUNC(move_step_begin, 0x15075548, 0),
    GAME_FUNC(move_op_step_k10, 0x15075B60, 0),
    GAME_FUNC(move_op_step_mode2, 0x15075BB8, 0),
    GAME_FUNC(move_op_step_k1, 0x15075CA0, 0),
    GAME_FUNC(move_op_step_k16, 0x15075CCC, 0),
    GAME_FUNC(move_op_step_k15, 0x15075D0C, 0),
    GAME_FUNC(move_op_step_k14, 0x15075D38, 0),
    GAME_FUNC(move_op_step_k12, 0x15075D64, 0),
    GAME_FUNC(move_op_step_k9, 0x15075D9C, 0),
    GAME_FUNC(move_op_step_k1b, 0x15075DC8, 0),
    GAME_FUNC(move_op_goto_move, 0x15075DE8, 0),
    GAME_FUNC(move_op_step_k2, 0x15075E6C, 0),
    GAME_FUNC(move_op_if_random, 0x15075EB4, 0),
    GAME_FUNC(move_op_step_k3, 0x15075F40, 0),
    GAME_FUNC(move_op_step_k6, 0x150761F4, 0),
    GAME_FUNC(move_op_step_k6_mode1, 0x15076220, 0),
    GAME_FUNC(move_op_if_not_hit, 0x15076340, 0),
    GAME_FUNC(move_op_wait_landed, 0x150766D0, 0),
    GAME_FUNC(move_op_target_picked, 0x15076B5C, 0),
    GAME_FUNC(move_op_remove_self_long, 0x15076CCC, 0),
    GAME_FUNC(move_op_remove_self, 0x15076F40, 0),
};
} // namespace

const FunctionTable move_control_functions = functions;

} // namespace game
