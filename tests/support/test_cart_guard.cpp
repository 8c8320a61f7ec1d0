// The arena's second character, the guard: a character of the second type
// placed by the room, driven by its type's move scripts through the game's
// move interpreter and move step. It walks a path of four points around
// its home; once the player comes within its sight it stands and turns to
// face the player, until the player goes out of reach again; a hit makes
// it flinch (an animation whose event sounds its hurt cry) and face its
// attacker. The scripts name the move handlers through opcodes of the
// game data's handler table, filled here for the opcodes they use.
#include <array>
#include <initializer_list>
#include <vector>

#include "game/char_behaviours/behaviour_frame.h"
#include "game/char_behaviours/move_branches.h"
#include "game/char_behaviours/move_control.h"
#include "game/char_behaviours/move_effects.h"
#include "game/char_behaviours/move_field_setters.h"
#include "game/characters/character_kinds.h"
#include "game/characters/motion.h"
#include "game/characters/turning.h"
#include "game/kit.h"
#include "game/player/frame_pass.h"
#include "support/level_builder.h"
#include "support/test_cartridge.h"

namespace test {

namespace {

namespace tc = test_cart;

// The move handlers the scripts use, their opcodes in the handler table in
// this order from 1 on.
enum Op : uint8_t {
    state_flags_set = 1,  // state flags |= the operand word
    state_flags_clear,    // state flags &= ~the operand word
    set_sight,            // op0: sight reach / 8
    set_spot_key,         // op0: the move key on spotting the player
    set_alert_key,        // op0: the move key on an alert (a hit from afar)
    set_arrival,          // op0: arrival distance / 8
    step,                 // op0 frames (255 holds), op2 speed, op3 animation: a path step
    face_step,            // the same, the target's step kind (3)
    if_not_hit,           // op0 skip when not hit, op1 clear the hit
    if_target_near,       // op0 skip, op1 0: closer than op3 x 8
    goto_move,            // op1: key
    flags25c_clear,       // events &= ~op0:op1
};
constexpr game::vaddr op_handlers[] = {
    game::fn::move_op_state_flags_set.address, game::fn::move_op_state_flags_clear.address, game::fn::move_op_set_range.address, game::fn::move_op_param_235.address, game::fn::move_op_param_233.address, game::fn::move_op_set_23e.address, game::fn::move_step_begin.address,
    game::fn::move_op_step_k3.address, game::fn::move_op_if_not_hit.address, game::fn::move_op_if_target_distance.address, game::fn::move_op_goto_move.address, game::fn::move_op_flags25c_clear.address,
};
constexpr uint32_t face_target = 0x00020000;  // state flag: the facing turns to the target
constexpr uint32_t alerted = 0x0001;          // event flag: alerted by a hit
constexpr uint32_t can_be_targeted = 0x40;    // the character's flag word (from its placement)

// The class of characters driven by their moves, and its per-frame routine.
constexpr uint32_t driven_class = 2;

struct Item {
    uint8_t op;
    std::array<uint8_t, 4> operands{};
};
Item word_op(uint8_t op, uint32_t word) {
    return {op, {static_cast<uint8_t>(word >> 24), static_cast<uint8_t>(word >> 16), static_cast<uint8_t>(word >> 8),
                 static_cast<uint8_t>(word)}};
}
Bytes script(std::initializer_list<Item> items) {
    Bytes out;
    for (const Item& i : items) {
        out.push_back(i.op);
        out.insert(out.end(), i.operands.begin(), i.operands.end());
    }
    return out;
}

} // namespace

std::vector<std::pair<uint8_t, Bytes>> guard_moves() {
    namespace g = tc::guard_moves;
    // Patrol: the reactions (sight, the spot and alert keys), then a step
    // along the path that holds until the next point is reached (arrival
    // ends the wait), and again.
    const Bytes patrol = script({
        word_op(state_flags_clear, face_target),
        {set_sight, {static_cast<uint8_t>(tc::guard_sight / 8)}},
        {set_spot_key, {g::face}},
        {set_alert_key, {g::flinch}},
        {set_arrival, {static_cast<uint8_t>(tc::guard_arrival / 8)}},
        {step, {255, 0, tc::guard_speed, tc::walk_animation}},
        {goto_move, {0, g::patrol}},
    });
    // Facing the player: standing, the facing turning to the target, in
    // short steps (the move starts again after each: skips go forward
    // only); a hit flinches, the player out of reach walks on.
    const Bytes face = script({
        word_op(state_flags_set, face_target),
        {face_step, {2, 0, 0, tc::stand_animation}},
        {if_not_hit, {1, 1}},
        {goto_move, {0, g::flinch}},
        {if_target_near, {1, 0, 0, static_cast<uint8_t>(tc::guard_reach / 8)}},
        {goto_move, {0, g::patrol}},
        {goto_move, {0, g::face}},
    });
    // The flinch: its animation facing the attacker for a while, then
    // facing the player again.
    const Bytes flinch = script({
        word_op(state_flags_set, face_target),
        {face_step, {tc::guard_flinch_frames, 0, 0, tc::flinch_animation}},
        {flags25c_clear, {0, alerted}},
        {goto_move, {0, g::face}},
    });
    return {{g::patrol, patrol}, {g::face, face}, {g::flinch, flinch}};
}

Bytes guard_actions() {
    // The hit reaction: one step of the flinch animation for the flinch's
    // frames (its event sounds the cry), then back to the moves.
    return Record(24)
        .u8(0x00, tc::shot_reaction)
        .u16(0x0A, tc::flinch_animation)
        .u8(0x0D, tc::guard_flinch_frames & 0xFE)
        .bytes();
}

void guard_level(LevelBuilder& level) {
    // The placement: a character of the guard's type and class at its first
    // path point, its patrol its default move, turning at a rate of its
    // own, with a few lives; shots and attacks may take it as their target.
    const Bytes guard = Record(48)
                            .u8(0x03, driven_class)
                            .u8(0x04, tc::guard_type)
                            .u16(0x06, static_cast<uint16_t>(tc::guard_path[0].first))
                            .u16(0x08, static_cast<uint16_t>(tc::floor_height))
                            .u16(0x0A, static_cast<uint16_t>(tc::guard_path[0].second))
                            .u8(0x0D, tc::guard_moves::patrol)
                            .u8(0x0E, tc::guard_lives)
                            .u8(0x0F, 8)
                            .f32(0x20, 1.0f)
                            .u32(0x18, can_be_targeted)
                            .f32(0x24, 1.0f)
                            .u8(0x28, tc::guard_id);
    level.records(level_path::placements(tc::arena_room), {guard});
    // Its zone record: the home circle around the path's centre, then the
    // path points; the room's list names it for the room's first placement.
    Record zone(8 * (1 + tc::guard_path.size()));
    zone.u16(0, static_cast<uint16_t>(tc::guard_home.first))
        .u16(2, static_cast<uint16_t>(tc::floor_height))
        .u16(4, static_cast<uint16_t>(tc::guard_home.second))
        .u16(6, tc::guard_home_radius / 8);
    for (uint32_t i = 0; i < tc::guard_path.size(); i++) {
        zone.u16(8 + 8 * i, static_cast<uint16_t>(tc::guard_path[i].first))
            .u16(8 + 8 * i + 2, static_cast<uint16_t>(tc::floor_height))
            .u16(8 + 8 * i + 4, static_cast<uint16_t>(tc::guard_path[i].second));
    }
    const Bytes list = Record(8).u32(0, 8).u32(4, 1 + tc::guard_path.size());
    level.set(level_path::placement_scripts(tc::arena_room), concat({list, zone}));
}

void plant_guard_data(uint8_t* rdram) {
    namespace md = game::motion_data;
    for (uint32_t i = 0; i < std::size(op_handlers); i++) {
        game::write_u32(rdram, game::behaviour_frame::move_op_handlers + 4 * (i + 1), op_handlers[i]);
    }
    game::write_u32(rdram, game::frame_pass_data::kind_routines + 4 * driven_class, game::fn::char_update_driven.address);
    // The move step's game data: the player is seen at any distance within
    // the sight reach; the move animation's rate is the speed's share of
    // the animation's base rate, one frame a unit of speed.
    game::write_f32(rdram, md::spot_limit, 1.0e9f);
    game::write_f32(rdram, md::move_rate_scale, 1.0f / 256);
}

} // namespace test
