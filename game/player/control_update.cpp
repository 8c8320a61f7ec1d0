// The player's kind routine: input, the gates that blank it, the stages in
// order, and the closing steps that put the real controller record back.
#include <cmath>

#include "control_stages.h"
#include "game/kit.h"
#include "game/camera/camera.h"
#include "game/characters/idle_actions.h"
#include "game/characters/motion.h"
#include "game/characters/player_life.h"
#include "game/characters/turning.h"
#include "game/chardraw/tint_faces_riders.h"
#include "game/player/player_control.h"
#include "game/player/player_moves.h"

namespace game {

namespace cf = character_frame;
using namespace control;
using namespace player_control_data;

namespace control {

void blank_input(uint8_t* rdram, const ControlFrame& f) {
    write_u16(rdram, f.pad, 0);
    write_u8(rdram, f.pad + 2, 0);
    write_u8(rdram, f.pad + 3, 0);
    write_u32(rdram, control_data::pad_pressed, 0);
}

bool camera_free(uint8_t* rdram, vaddr r) {
    const vaddr camera = load(rdram, r, cr::camera);
    return camera != 0 && read_u32(rdram, camera + 0x2C) != 0x100;
}

// The low seven bits are a number counted from 1 and the top bit is ignored: 0x83 gives 3, the
// entry at index 2. Callers must be ready for 0, returned when the entry would not lie in RAM.
vaddr ladder_entity(uint8_t* rdram, uint8_t ladder) {
    const vaddr e = read_u32(rdram, level_entities) + ((ladder & 0x7F) - 1u) * level_entity::size;
    return in_ram(e, level_entity::size) ? e : 0;
}

// The result comes back in f0. The live record is measured, not pad_copy, so scripted or blanked
// stick values count.
float stick_magnitude(uint8_t* rdram, recomp_context* ctx, const ControlFrame& f) {
    fn::pad_stick_magnitude(rdram, ctx, ptr(f.pad));
    return ctx->f0.fl;
}

void die(uint8_t* rdram, recomp_context* ctx, vaddr r, uint32_t kind) {
    fn::func_1507CD64(rdram, ctx, into(r), kind);
}

} // namespace control

namespace {

inline constexpr uint8_t floor_deadly_a = 14, floor_deadly_b = 19;
inline constexpr uint32_t death_plain = 0, death_on_floor = 13;
inline constexpr uint8_t rooms_with_action[] = {0x2D, 0x30, 0x34, 0x1A, 0x3F};

void copy_pad(uint8_t* rdram, ControlFrame& f) { read_bytes(rdram, f.pad, f.pad_copy, sizeof f.pad_copy); }

void read_input(uint8_t* rdram, recomp_context* ctx, ControlFrame& f) {
    const vaddr r = f.r, p = f.p;
    const uint8_t slot = read_u8(rdram, character_data::current_slot);
    write_u32(rdram, pad_pressed_port, read_u16(rdram, pad_pressed_by_port + 2 * slot));
    write_u32(rdram, pad_held_entry, pad_buttons(rdram, f));
    write_u8(rdram, aim_turn_hold, 0);
    write_u16(rdram, aim_turn_input, 0);
    write_f32(rdram, aim_turn_rate, 4.0f);
    f.entry_heading = load(rdram, r, cr::heading);
    copy_pad(rdram, f);
    // The block flags start at 1 here; the gates then pass their own bits to block: 0x2 below, 0x4
    // and 0x8 in gates.
    write_u32(rdram, frame_pass_data::input_block_flags, 1);
    store(rdram, p, ps::strafed, 0);

    if (load(rdram, p, ps::scripted_control) != 0) {
        if (load(rdram, r, cr::action_hold) == 0) fn::char_run_move(rdram, ctx, into(r));
        // Copied again because char_run_move may have run since the first copy. It has to happen
        // before the scripted values go in, as close_frame restores the record from it.
        copy_pad(rdram, f);
        write_u8(rdram, f.pad + 2, load(rdram, p, ps::scripted_stick[0]));
        write_u8(rdram, f.pad + 3, load(rdram, p, ps::scripted_stick[1]));
        write_u16(rdram, f.pad, load(rdram, p, ps::buttons));
        write_u32(rdram, control_data::pad_pressed, load(rdram, p, ps::pressed_buttons));
        f.buttons = load(rdram, p, ps::buttons);
        if (load(rdram, r, cr::camera) == 0) {
            fn::char_aim_view_step(rdram, ctx, into(r), into(f.pad));
            fn::aim_scope_view_from_char(rdram, ctx, ptr(r), ptr(f.pad));
        }
        fn::player_timer_store(rdram, ctx, ptr(r));
    } else {
        store(rdram, p, ps::buttons, pad_buttons(rdram, f));
        write_u32(rdram, control_data::pad_pressed, read_u16(rdram, pad_pressed_by_port + 2 * slot));
        f.buttons = load(rdram, p, ps::buttons);
    }

    // An iris more than three quarters closed blanks the input: 0.8 does, exactly 0.75 does not,
    // and front end screen 2 is exempt. f.buttons was taken above and still holds the buttons from
    // before the blanking.
    if (static_cast<int32_t>(slot) <= read_s32(rdram, last_view_index) && read_u8(rdram, iris_active + slot) != 0 &&
        read_f32(rdram, iris_closure + 4 * slot) > 0.75f && read_u8(rdram, front_end_screen) != 2) {
        blank_input(rdram, f);
        f.restore_pad = true;
        block(rdram, 0x2);
    }
}

// Lets a living player end a hold early. Bit 0 of break_out_bits allows a fresh A press, bit 1 a
// stick pushed past 15; the stick is not measured when A has already done it. The hold is moved to
// step 3 with its timer at 0 and stepped at once, so the change takes effect this frame.
void break_out(uint8_t* rdram, recomp_context* ctx, ControlFrame& f) {
    const vaddr r = f.r;
    if (load(rdram, r, cr::action_hold) == 0 || load(rdram, r, cr::life) == 0) return;
    const uint8_t bits = load(rdram, f.p, ps::break_out_bits);
    bool out = (bits & 1) && (pressed(rdram) & button_a);
    if (!out && (bits & 2)) out = stick_magnitude(rdram, ctx, f) > 15.0f;
    if (!out) return;
    store(rdram, r, cr::action_timer, 0);
    store(rdram, r, cr::action_step, 3);
    fn::char_hold_step(rdram, ctx, into(r));
}

void multiplayer_steps(uint8_t* rdram, recomp_context* ctx, ControlFrame& f) {
    const vaddr r = f.r, p = f.p;
    const uint8_t ticks8 = read_u8(rdram, cf::frame_ticks8);
    // The timer must exceed the elapsed ticks to keep running: 10 with 4 ticks leaves 6, while 4
    // with 4 ticks ends the tint. Testing before subtracting keeps the unsigned value from
    // wrapping below zero.
    if (const uint8_t tint = load(rdram, p, ps::tint_timer); tint > ticks8) {
        store(rdram, p, ps::tint_timer, tint - ticks8);
        if (load(rdram, r, cr::tint_mode) != 4)
            fn::char_tint_set_mode4(rdram, ctx, into(r), 255u, 255u, 255u, 191u, 4u);
    } else if (load(rdram, r, cr::tint_mode) == 4) {
        store(rdram, p, ps::tint_timer, 0);
        fn::char_tint_set_mode5(rdram, ctx, into(r));
    }

    const uint32_t room = read_u32(rdram, control_data::current_room);
    bool action_room = false;
    for (const uint8_t a : rooms_with_action) action_room |= room == a;
    const uint32_t presses = pressed(rdram);
    // The press counts only without A or B in the same frame, and only for a player coming down
    // within one unit of the floor (the distance truncates to 0) who has an item and no other
    // action, link or carry under way.
    if (action_room && (presses & 0x4) && !(presses & (button_a | button_b)) &&
        trunc_w_s(load(rdram, r, cr::floor_dist)) == 0 && load(rdram, r, cr::speed_y) < 0.0f &&
        load(rdram, r, cr::landing_marker) == 0 && load(rdram, r, cr::link) == 0 && load(rdram, p, ps::carry_state) == 0 &&
        load(rdram, p, ps::action_kind) == 0 && (load(rdram, p, ps::trigger[1]) & 0x7F) != 3 &&
        load(rdram, p, ps::item_count) != 0) {
        const bool big = load(rdram, r, cr::type) == 0x3B || room == 0x1A || room == 0x3F;
        store(rdram, p, ps::carry_state, big ? 5 : 1);
    }
}

void gates(uint8_t* rdram, recomp_context* ctx, ControlFrame& f) {
    const vaddr r = f.r, p = f.p;
    break_out(rdram, ctx, f);
    if (read_u8(rdram, cf::multiplayer_active) != 0) multiplayer_steps(rdram, ctx, f);
    // Saved ahead of the scene lock, so frame_buttons keeps what was held even when the next step
    // blanks the pad.
    store(rdram, p, ps::frame_buttons, pad_buttons(rdram, f));
    if (read_u8(rdram, cf::scene_cast_lock) != 0) {
        blank_input(rdram, f);
        block(rdram, 0x4);
    }
    fn::player_state_tick(rdram, ctx, into(r));
    fn::char_pending_flags_apply(rdram, ctx, into(r));
    fn::char_sink_target_update(rdram, ctx, into(r));
    if (load(rdram, r, cr::landing_recovery) != 0 || (load(rdram, r, cr::idle_flags) & 0x10)) {
        blank_input(rdram, f);
        f.restore_pad = true;
        block(rdram, 0x8);
    }
    // The marker is set again on each frame without life, but die is called only while no hold and
    // no death phase is active. Low floor bits of 14 or 19 give death kind 13, others kind 0.
    if (load(rdram, r, cr::life) == 0) {
        store(rdram, r, cr::landing_marker, 20);
        if (load(rdram, r, cr::action_hold) == 0 && load(rdram, p, ps::death_phase) == 0) {
            const uint8_t floor = load(rdram, r, cr::floor_word) & 0x1F;
            die(rdram, ctx, r, floor == floor_deadly_a || floor == floor_deadly_b ? death_on_floor : death_plain);
        }
    }
}

// Runs last, since it overwrites the record the stages read. Distance is horizontal only and
// doubled: a move of 3 in x and 4 in z stores 10. prev_pos was set by the frame pass before this
// routine was called.
void close_frame(uint8_t* rdram, const ControlFrame& f) {
    const vaddr r = f.r, p = f.p;
    const float dx = load(rdram, r, cr::pos[0]) - load(rdram, r, cr::prev_pos[0]);
    const float dz = load(rdram, r, cr::pos[2]) - load(rdram, r, cr::prev_pos[2]);
    store(rdram, p, ps::move_distance, 2.0f * std::sqrt(dx * dx + dz * dz));
    store(rdram, p, ps::locomotion_flags, 0);
    if (load(rdram, p, ps::scripted_control) != 0 || f.restore_pad) write_bytes(rdram, f.pad, f.pad_copy, sizeof f.pad_copy);
    store(rdram, p, ps::last_buttons, f.buttons);
}

} // namespace

// The frame pass calls this with the record in r4, after choosing current_pad; the record must
// already have a player state. The order matters: input is copied and possibly replaced, the gates
// may blank it, and the stages and the locomotion update then work from what is left. The pad goes
// back only in close_frame.
void player_control_update(uint8_t* rdram, recomp_context* ctx) {
    ControlFrame f;
    f.r = U32(ctx->r4);
    f.p = load(rdram, f.r, cr::player_state);
    f.pad = read_u32(rdram, frame_pass_data::current_pad);
    read_input(rdram, ctx, f);
    gates(rdram, ctx, f);
    steering_stage(rdram, ctx, f);
    movement_stage(rdram, ctx, f);
    floor_stage(rdram, ctx, f);
    ledge_stage(rdram, ctx, f);
    fn::player_locomotion_update(rdram, ctx, into(f.r), f.request, f.speed);
    close_frame(rdram, f);
}

namespace {
const GameFunction functions[] = {
    GAME_FUNC(player_wobble_step, 0x1504BE2C, 0),
    GAME_FUNC(player_locomotion_update, 0x1504C0E8, 0),
    GAME_FUNC(player_control_update, 0x1504CB98, 0),
};
} // namespace
extern const FunctionTable player_control_functions{functions};

} // namespace game
