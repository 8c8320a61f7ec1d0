// Script camera commands: set camera fields, push and pop modes, queue
// commands for the camera's processor, shake, follow and aim at characters,
// point the camera from a preset and start scripted shots. Also the script
// routines that bring a placed character in or take it out.
#include "camera_kit.h"
#include "dispatch_kit.h"
#include "game/kit.h"
#include "game/camera/camera.h"
#include "game/characters/character_life.h"
#include "game/characters/character_services.h"
#include "game/characters/placements.h"
#include "game/player/character_death.h"
#include "game/scripting/camera_commands.h"

namespace game {

using namespace camera_commands;
namespace cs = camera_shot;

namespace {

using dispatch::Block;

// Copies three consecutive operands into three consecutive floats: first = 4 takes operands 4, 5
// and 6.
void set_floats(uint8_t* rdram, vaddr at, const Block& b, uint32_t first) {
    for (uint32_t k = 0; k < 3; k++) write_f32(rdram, at + 4 * k, b.f(first + k));
}

// The eye moved: its height becomes the base height, the follow step re-run.
void eye_moved(uint8_t* rdram, recomp_context* ctx, vaddr cam) {
    // Offset 4 within the eye is its second float, the height. It is stored before the follow step
    // so that step finds the new base.
    write_f32(rdram, cam + camera_record::base_height_prev.offset, read_f32(rdram, cam + camera_record::eye.offset + 4));
    fn::camera_follow_update(rdram, ctx, into(cam));
}

// The hold always goes on the character of slot 0, whichever camera the command names.
void player_held(uint8_t* rdram, bool on) {
    camera_kit::change_flags(rdram, character_of_slot(0), 0x25C, held_by_shot, on);
}

// Only the low 12 bits name the placement, so a tagged value such as 0x2005, the form
// ensure_present answers with, is read as 5.
uint32_t placed_slot(uint8_t* rdram, recomp_context* ctx, const Block& b) {
    return U32(fn::char_slot_by_placement(rdram, ctx, b.u(1) & 0xFFF));
}

// Command 11 is the counterpart: it clears the active word and the player's hold that are set
// here.
void camera_point(uint8_t* rdram, recomp_context* ctx, vaddr cam, int32_t n, const Block& b) {
    write_u32(rdram, camera_shot_active, 1);
    write_u8(rdram, camera_commands::camera_timers + U32(n), 3);
    write_u8(rdram, camera_shot_block + 0x5C, 0);
    camera_kit::send_to_point(rdram, ctx, cam, b.u(1) & 0xFFF);
    player_held(rdram, true);
}

void scripted_shot(uint8_t* rdram, recomp_context* ctx, vaddr cam, int32_t n, const Block& b, int32_t count) {
    const uint32_t i = b.u(1);
    if (i >= shot_count) return;
    const vaddr s = camera_shots + i * cs::size;
    // The yaw is taken now, before the shot turns the camera; the shot's end writes it back as the
    // camera's restore yaw.
    store(rdram, s, cs::restore_yaw, load(rdram, cam, camera_record::yaw));
    store(rdram, s, cs::camera, static_cast<uint8_t>(n));
    store(rdram, s, cs::point, static_cast<uint8_t>(b.w(2)));
    store(rdram, s, cs::time, static_cast<int16_t>(b.w(3)));
    // State 1 means waiting to start. The shot's first step changes it to 2, and its end to 0.
    store(rdram, s, cs::state, uint8_t{1});
    // Flags and speed are optional. A shorter command must still write both, or the record would
    // keep those of the shot that used it before.
    store(rdram, s, cs::flags, count >= 6 ? b.u(4) : 0u);
    store(rdram, s, cs::speed, count >= 7 ? b.fixed(5) : 1.0f);
    // The busy call looks only at shots below i. If one of them is running, this shot stays in
    // state 1 until camera_shots_update reaches it.
    if (fn::camera_shots_busy(rdram, ctx, i) == 0) fn::camera_shot_step(rdram, ctx, i);
}

int32_t operation(uint8_t* rdram, recomp_context* ctx, int32_t n, int32_t op, const Block& b) {
    const vaddr cam = camera_kit::camera_in_use(rdram, n);
    if (cam == 0) return 0;
    // The count is two more than the number of the last operand: 5 means operands 1 to 3 are
    // present. The optional operands below are tested this way.
    const int32_t count = dispatch::arg_count(rdram);
    switch (op) {
    case 2:
        set_floats(rdram, cam + camera_record::eye.offset, b, 1);
        eye_moved(rdram, ctx, cam);
        return 0;
    case 3: set_floats(rdram, cam + camera_record::target_point.offset, b, 1); return 0;
    case 4: fn::camera_push_mode(rdram, ctx, into(cam), b.u(1), b.u(2), b.u(3), 17u); return 1;
    case 5: fn::camera_pop_mode(rdram, ctx, into(cam), 17u); return 1;
    // Operand 2 holds the bits and operand 1 says whether to set or clear them; the other flags
    // keep their values.
    case 6: camera_kit::change_flags(rdram, cam, camera_record::behaviour_flags.offset, b.u(2), b.w(1) != 0); return 1;
    case 7:
        store(rdram, cam, camera_record::allowed_presets, static_cast<int16_t>(b.w(1)));
        store(rdram, cam, camera_record::distance_preset, static_cast<int16_t>(b.w(2)));
        return 1;
    case 8: {
        // An owner outside RAM reads as one without the lock byte.
        const vaddr owner = load(rdram, cam, camera_record::followed_state);
        // A locked camera changes nothing but still answers 1, so the script can't tell it from a
        // change that was made.
        if (in_ram(owner, 0x121) && read_u8(rdram, owner + 0x120) != 0) return 1;
        store(rdram, cam, camera_record::follow_distance, b.f(1));
        store(rdram, cam, camera_record::default_height_setting, b.f(2));
        store(rdram, cam, camera_record::height_setting, b.f(2));
        return 1;
    }
    case 9: store(rdram, cam, camera_record::view_profile, b.w(1)); return 1;
    case 10: camera_point(rdram, ctx, cam, n, b); return 0;
    case 11:
        fn::camera_queue_command(rdram, ctx, ptr(cam), 6u, 0u);
        write_u32(rdram, camera_shot_active, 0);
        player_held(rdram, false);
        return 0;
    case 12: scripted_shot(rdram, ctx, cam, n, b, count); return 0;
    case 14:
        // Operands 1 to 3 go to both the target point and the look-at point, and 4 to 6 to the
        // eye. All three must be in place before eye_moved runs the follow step.
        set_floats(rdram, cam + camera_record::target_point.offset, b, 1);
        set_floats(rdram, cam + camera_record::lookat.offset, b, 1);
        set_floats(rdram, cam + camera_record::eye.offset, b, 4);
        eye_moved(rdram, ctx, cam);
        return 0;
    case 15:
    case 16: {
        const vaddr target = op == 15 ? camera_record::side_offset_target.offset : camera_record::height_offset_target.offset;
        write_f32(rdram, cam + target, b.f(1));
        // Without operand 2 only the target is set. With it, the float just before the target is
        // written as well.
        if (count == 4) write_f32(rdram, cam + target - 4, b.f(2));
        return 0;
    }
    case 17: {
        const vaddr shake = shake_records + U32(n) * shake_size;
        // A running shake is replaced only when operand 3 is present and nonzero; otherwise the
        // command answers 0 and the shake goes on.
        if ((count == 5 && b.w(3) != 0) || read_s32(rdram, shake + 0x50) == shake_stopped) {
            fn::camera_shake_start(rdram, ctx, ptr(cam), b.u(1), b.u(2));
            return 1;
        }
        return 0;
    }
    case 18: fn::camera_follow_character(rdram, ctx, into(cam), placed_slot(rdram, ctx, b)); return 0;
    case 19: fn::camera_set_target_character(rdram, ctx, into(cam), placed_slot(rdram, ctx, b)); return 0;
    case 20:
        store(rdram, cam, camera_record::view_angle_a_target, b.fixed(1));
        store(rdram, cam, camera_record::view_angle_b_target, b.fixed(2));
        // The targets are set in every case; the angles themselves jump to them only on a nonzero
        // operand 3.
        if (count == 5 && b.w(3) != 0) {
            store(rdram, cam, camera_record::view_angle_a, b.fixed(1));
            store(rdram, cam, camera_record::view_angle_b, b.fixed(2));
        }
        return 0;
    case 21:
        if (const vaddr point = camera_kit::camera_point(rdram, b.u(1) & 0xFFF)) {
            // This edits the room's preset itself, so later shots from it use the new position.
            // Coordinates are cut to 16 bits: -5 is read back as -5, but 70000 would become 4464.
            for (uint32_t k = 0; k < 3; k++) write_u16(rdram, point + 2 * k, static_cast<uint16_t>(b.w(2 + k)));
        }
        return 0;
    case 22: store(rdram, cam, camera_record::reset_count, uint8_t{1}); return 0;
    case 23: store(rdram, cam, camera_record::forced_preset_value, b.fixed(1)); return 0;
    case 24:
        // Any count other than 5 turns the byte off and leaves the three floats as they were.
        write_u8(rdram, cam + 0x78C, count == 5);
        if (count == 5) {
            write_f32(rdram, cam + 0x794, b.f(1));
            // The first two operands are stored crosswise: operand 1 at 0x794 and operand 2 at
            // 0x790.
            write_f32(rdram, cam + 0x790, b.f(2));
            write_f32(rdram, cam + 0x798, b.f(3));
        }
        return 0;
    case 25:
        store(rdram, cam, camera_record::restore_yaw, b.fixed(1));
        // The camera's restore yaw is also kept outside its record, and this command sets both to
        // the same value.
        write_f32(rdram, restore_yaw_copy, b.fixed(1));
        return 0;
    case 26: fn::camera_reset_modes(rdram, ctx, into(cam)); return 0;
    // One less than the operand is stored: 1 gives 0, and 0 gives 0xFFFFFFFF.
    case 27: write_u32(rdram, command_hold, U32(b.w(1) - 1)); return 0;
    default: return 0;
    }
}

// Answers -1 when the id has no placement or the character can't be made. An existing character is
// not made again.
int32_t ensure_present(uint8_t* rdram, recomp_context* ctx, uint32_t id) {
    int32_t p = S32(fn::room_placement_index(rdram, ctx, id));
    if (p == -1) return -1;
    const vaddr c = U32(fn::char_lookup(rdram, ctx, id));
    if (c != 0 && in_ram(c, character_record::size)) {
        // A character already present answers with the placement index it carries itself, which
        // replaces the one found by id.
        p = read_u8(rdram, c + 0x13F);
    } else {
        const vaddr record = read_u32(rdram, placements) + U32(p) * room_placement::size;
        if (p < 0 || !in_ram(record, room_placement::size)) return -1;
        // Byte 2 is the mark script_char_remove sets to 1; it is cleared before the character is
        // made from the record.
        write_u8(rdram, record + 2, 0);
        // (record, its placement index, origin 0, load word 0, sp: 0 = any free slot): the
        // index keeps the character's placement, and never names a player's slot for another.
        if (fn::char_init_from_placement(rdram, ctx, ptr(record), U32(p), 0u, 0u, 0u) == 0) return -1;
        p = S32(fn::room_placement_index(rdram, ctx, id));
    }
    // Index 5 is answered as 0x2005, but index 0 as plain 0. A failed second lookup stays -1,
    // since its bits are all set already.
    return p != 0 ? S32(U32(p) | 0x2000) : 0;
}

} // namespace

RECOMP_FUNC void func_15096D78(uint8_t* rdram, recomp_context* ctx) {
    ctx->r2 = operation(rdram, ctx, S32(ctx->r4), S32(ctx->r5), Block{rdram, U32(ctx->r6)});
}

// contract: 2 words -> v0
RECOMP_FUNC void char_ensure_present(uint8_t* rdram, recomp_context* ctx) {
    ctx->r2 = ensure_present(rdram, ctx, U32(ctx->r4) & 0xFF);
}

RECOMP_FUNC void script_char_remove(uint8_t* rdram, recomp_context* ctx) {
    const uint32_t index = U32(ctx->r4);
    const Block b{rdram, U32(ctx->r5)};
    const vaddr c = U32(fn::char_by_placement_index(rdram, ctx, index));
    ctx->r2 = 0;
    // With no character for this placement the answer is 0 and the placement's record is not
    // marked.
    if (c == 0) return;
    // The index is checked against the room's count first, so a character with an index past the
    // table is still removed, just without a mark.
    if (index < read_u8(rdram, placement_count)) {
        const vaddr record = read_u32(rdram, placements) + index * room_placement::size;
        if (in_ram(record, room_placement::size)) write_u8(rdram, record + 2, 1);
    }
    // Operands start at word 0 here, not at 1 as in the camera commands. Only a count of 2 with a
    // nonzero word 0 takes the death path; everything else removes the character directly.
    if (dispatch::arg_count(rdram) == 2 && b.w(0) != 0) {
        fn::char_die(rdram, ctx, into(c));
    } else {
        fn::char_remove(rdram, ctx, into(c), 0u);
    }
    ctx->r2 = removed_answer;
}

namespace {
const GameFunction functions[] = {
    GAME_FUNC(func_15096D78, 0x15096D78, 0),
    GAME_FUNC(char_ensure_present, 0x15097910, 0),
    GAME_FUNC(script_char_remove, 0x150979CC, 0),
};
} // namespace

extern const FunctionTable camera_command_functions = functions;

} // namespace game
