// The camera command processor: drains the camera's command ring once a
// frame. Its main work is the cutscene bracket: kind 5 backs the whole
// record up and pushes the cutscene mode, kinds 7 to 10 describe shots and
// how to come back, kind 6 restores the record (or blends back) and gives
// the player the aim they had.
#include "camera_kit.h"
#include "game/kit.h"
#include "game/camera/camera.h"
#include "game/characters/character_frame.h"
#include "game/fire_effects/camera_overlay_broadcasts.h"
#include "game/fire_effects/camera_overlays.h"
#include "game/gfx/view_setup.h"
#include "game/gfx/viewports.h"
#include "game/scripting/entity_volumes.h"
#include "game/collision/probe.h"
#include "game/scripting/script_commands.h"

namespace game {

using namespace camera_kit;

namespace {

// Compared with the whole mode word in cutscene_end, not tested as a bit.
constexpr uint32_t cutscene_mode = 0x40000;
// Slots of the camera's mode stack. A mode has to be popped from the slot it was pushed on, so
// start and end share cutscene_slot.
constexpr uint32_t aim_slot = 1, cutscene_slot = 10, script_slot = 12;

// The camera entity block a kind-1 command copies from a LevelEntity:
// {camera offset, entity offset, width}.
struct EntityCopy {
    uint16_t to, from, width;
};
// The order of the fields differs between the two records: 0x720 takes 0x28 while 0x724 takes
// 0x24. One block copy could not replace the table.
constexpr EntityCopy entity_block[] = {
    {0x6FC, 0x17, 1}, {0x718, 0x18, 4}, {0x71C, 0x1C, 4}, {0x704, 0x20, 4}, {0x70C, 0x00, 2}, {0x70E, 0x02, 2},
    {0x710, 0x04, 2}, {0x712, 0x06, 2}, {0x714, 0x08, 2}, {0x716, 0x0A, 2}, {0x720, 0x28, 4}, {0x724, 0x24, 4},
    {0x728, 0x30, 4}, {0x72C, 0x2C, 4},
};

void copy_entity(uint8_t* rdram, vaddr c, vaddr entity) {
    for (const EntityCopy& e : entity_block) {
        const vaddr from = entity + e.from, to = c + e.to;
        // The single byte is widened to a full word in the camera, which clears the three bytes
        // beside it.
        if (e.width == 1) write_u32(rdram, to, read_u8(rdram, from));
        else if (e.width == 2) write_u16(rdram, to, read_u16(rdram, from));
        else write_u32(rdram, to, read_u32(rdram, from));
    }
    // The processor clears this mark at the start of each run, so it stays set only when a kind-1
    // command ran in that run.
    put(rdram, c, cam::shot_pending, 1);
}

// A backup record, when n names one of the last_view_index + 1 the room
// set-up allocates; 0 otherwise.
vaddr backup_of(uint8_t* rdram, uint32_t n) {
    // Read as signed so that a negative value is refused before the unsigned comparison. With a
    // last index of 3, n = 3 gives the fourth record and n = 4 gives 0.
    const int32_t last = read_s32(rdram, last_view_index);
    if (last < 0 || n > static_cast<uint32_t>(last)) return 0;
    return read_u32(rdram, camera_backups) + cam::size * n;
}

// Replaces the whole record, including pad, mode and reset fields. Values that must survive a
// restore have to be read before the copy or written again after it.
void copy_record(uint8_t* rdram, vaddr to, vaddr from) {
    for (uint32_t i = 0; i < cam::size; i += 4) write_u32(rdram, to + i, read_u32(rdram, from + i));
}

// Needed after a cutscene because the pad and pressed buttons in the record may date from before
// it. The pad table holds 4-byte addresses and the pressed array 2-byte masks.
void take_pad(uint8_t* rdram, vaddr c) {
    const uint32_t index = get(rdram, c, cam::camera_index);
    put(rdram, c, cam::pad, read_u32(rdram, read_u32(rdram, pad_table) + 4 * index));
    put(rdram, c, cam::pressed_buttons, read_u16(rdram, pressed_per_view + 2 * index));
}

// Makes R look pressed in the camera and also in the pad's first halfword when there is a pad, so
// the aim resumes as if the player had pressed it.
void press_r(uint8_t* rdram, vaddr c) {
    put(rdram, c, cam::pressed_buttons, pressed(rdram, c) | button_r);
    if (const vaddr pad = get(rdram, c, cam::pad)) write_u16(rdram, pad, read_u16(rdram, pad) | button_r);
}

// This camera's word of a per-camera array.
vaddr word_of_camera(uint8_t* rdram, vaddr array, vaddr c) { return array + 4 * get(rdram, c, cam::camera_index); }

// Settles the aim first, then backs up, then pushes the cutscene mode. The backup therefore holds
// neither the cutscene mode nor running aim effects, and copying it back cannot revive them.
void cutscene_start(uint8_t* rdram, recomp_context* ctx, vaddr c, vaddr backup) {
    const vaddr s = state_of(rdram, c);
    const uint32_t kind = load(rdram, s, ps::action_kind);
    put(rdram, c, cam::aim_kind, kind);
    const vaddr saved197 = word_of_camera(rdram, saved_aim_view, c), saved198 = word_of_camera(rdram, saved_aim_look, c);
    // With no action going on, the aim is taken down fully and zeros are saved, which
    // aim_comes_back reads as nothing to restore.
    if (kind == 0) {
        fn::camera_pop_mode(rdram, ctx, into(c), aim_slot);
        store(rdram, s, ps::aim_look, 0);
        store(rdram, s, ps::aim_requested, 0);
        put(rdram, c, cam::occlusion_idle, 1);
        put(rdram, c, cam::depth_row_countdown, 2);
        put(rdram, c, cam::aim_look_state, 0);
        fn::camera_aim_view_exit(rdram, ctx, into(c));
        write_u32(rdram, saved197, 0);
        write_u32(rdram, saved198, 0);
    } else {
        // Kept in per-camera words outside the record, so the later copy of the backup does not
        // touch them.
        write_u32(rdram, saved197, load(rdram, s, ps::aim_requested));
        write_u32(rdram, saved198, load(rdram, s, ps::aim_look));
    }
    fn::camera_shake_stop(rdram, ctx, ptr(c));
    if (get(rdram, c, cam::aim_effects_on)) {
        fn::broadcast_event33_all(rdram, ctx, c);
        put(rdram, c, cam::aim_effects_on, 0);
    }
    // The writes after this line reach only the live record. The yaw reset below is thus not in
    // the backup, and cutscene_end reads restore_yaw before it copies.
    copy_record(rdram, backup, c);
    fn::camera_push_mode(rdram, ctx, into(c), cutscene_mode, 0, 0, cutscene_slot);
    put(rdram, c, cam::condition_flags, conditions(rdram, c) | 0x4);
    put(rdram, c, cam::restore_yaw, -1.0f);
}

// The aim the player had before the cutscene; returns the yaw to take.
float aim_comes_back(uint8_t* rdram, recomp_context* ctx, vaddr c, float yaw) {
    const vaddr s = state_of(rdram, c);
    const vaddr saved197 = word_of_camera(rdram, saved_aim_view, c), saved198 = word_of_camera(rdram, saved_aim_look, c);
    const uint32_t kind = get(rdram, c, cam::aim_kind);
    auto drop_aim = [&] {
        store(rdram, s, ps::aim_look, 0);
        put(rdram, c, cam::aim_look_state, 0);
        fn::camera_aim_view_exit(rdram, ctx, into(c));
    };
    // A saved aim look comes back unconditionally, while a saved aim view needs a forced kind or R
    // still held.
    if (read_u32(rdram, saved198) != 0) {
        press_r(rdram, c);
        return get(rdram, c, cam::aim_yaw_target);
    }
    if (const uint32_t view = read_u32(rdram, saved197)) {
        // Kind 12 is forced unless the followed character plays animation 0x76; kind 27 is forced
        // in any case.
        const bool forced = (kind == 12 && load(rdram, followed(rdram, c), chr::anim_id) != 0x76) || kind == 27;
        if (forced || (held_buttons(rdram, c) & button_r)) {
            press_r(rdram, c);
            store(rdram, s, ps::aim_requested, view);
            fn::camera_mode_overlays_start(rdram, ctx, ptr(c), kind);
            return get(rdram, c, cam::aim_yaw_target);
        }
        // The saved view was not taken up, so both words are cleared and a later restore cannot
        // bring back an old aim.
        write_u32(rdram, saved197, 0);
        write_u32(rdram, saved198, 0);
    }
    drop_aim();
    return yaw;
}

// Ends the cutscene either at once, by copying the backup over the live record, or through a
// blend, which leaves the live record in place and returns early.
void cutscene_end(uint8_t* rdram, recomp_context* ctx, vaddr c, vaddr backup) {
    const vaddr s = state_of(rdram, c), ch = followed(rdram, c);
    put(rdram, c, cam::aim_kind, load(rdram, s, ps::action_kind));
    // Each deferral swallows one end command: with a count of 2, the first two kind-6 commands
    // only count down and the third ends the cutscene.
    if (const uint32_t defer = read_u32(rdram, cutscene_deferral)) {
        write_u32(rdram, cutscene_deferral, defer - 1);
        return;
    }
    // An end command without a running cutscene stops here, so a repeated one cannot copy an old
    // backup over the live camera.
    if (flags(rdram, c) != cutscene_mode) return;
    const float marker = rodata(rdram, cutscene_yaw_marker);
    float yaw = get(rdram, c, cam::restore_yaw);
    // The one-shot yaw beats the one set by kind 8. Writing the marker back makes it good for a
    // single use.
    if (read_f32(rdram, one_shot_yaw) != marker) {
        yaw = read_f32(rdram, one_shot_yaw);
        write_f32(rdram, one_shot_yaw, marker);
    }
    fn::camera_pop_mode(rdram, ctx, into(c), cutscene_slot);
    if (read_u8(rdram, blend_cancel) != 0) {
        put(rdram, c, cam::blend_end_yaw, marker);
        // A zero length sends control past the blend branch below and on to the immediate restore.
        put(rdram, c, cam::blend_length, 0);
        put(rdram, c, cam::blend_state, 0);
    }
    if (get(rdram, c, cam::blend_length) != 0) {
        take_pad(rdram, c);
        fn::camera_blend_begin(rdram, ctx, into(c), read_u32(rdram, blend_argument_a), read_u32(rdram, blend_argument_b));
        put(rdram, c, cam::reset_count, 0);
        return;
    }
    copy_record(rdram, c, backup);
    take_pad(rdram, c);
    put(rdram, c, cam::reset_count, 1);
    // Written a second time because the copy has just replaced it with the kind from the start of
    // the cutscene. aim_comes_back tests this value.
    put(rdram, c, cam::aim_kind, load(rdram, s, ps::action_kind));
    fn::camera_shot_update(rdram, ctx, into(c));
    yaw = aim_comes_back(rdram, ctx, c, yaw);

    fn::camera_target_step(rdram, ctx, into(c));
    // Comes after the aim has chosen its yaw and overrides it: a character facing 270 gives a
    // camera yaw of 90.
    if (conditions(rdram, c) & 0x2) yaw = load(rdram, ch, chr::facing) - 180.0f;
    put(rdram, c, cam::yaw, yaw);
    put(rdram, c, cam::yaw_radians, yaw * rodata(rdram, cutscene_radians_factor));
    // Makes last frame's points equal to the current ones. Code that moves from them, as the eye
    // probe does from eye_prev, would otherwise start from an older position.
    set_vec(rdram, c, cam::saved_lookat, vec(rdram, c, cam::lookat));
    set_vec(rdram, c, cam::lookat_prev, vec(rdram, c, cam::lookat));
    set_vec(rdram, c, cam::saved_eye, vec(rdram, c, cam::eye));
    set_vec(rdram, c, cam::eye_prev, vec(rdram, c, cam::eye));

    fn::entity_sound_zones_update(rdram, ctx, read_s32(rdram, character_frame::frame_ticks));
    fn::func_150A11C4(rdram, ctx, into(character_of_slot(get(rdram, c, cam::camera_index))));
    // The shot is updated again, now that the yaw and the previous points above are in the record.
    fn::camera_shot_update(rdram, ctx, into(c));
    fn::camera_auto_offsets_update(rdram, ctx, into(c), nullptr, nullptr);
    fn::camera_run_mode_step(rdram, ctx, into(c));
    fn::camera_target_step(rdram, ctx, into(c));
    put(rdram, c, cam::condition_flags, conditions(rdram, c) | 0x4);
    // Set after the steps above so that they cannot advance it; the follow fraction starts from
    // rest at 0 with 1 as its goal.
    put(rdram, c, cam::follow_fraction, 0.0f);
    put(rdram, c, cam::follow_fraction_velocity, 0.0f);
    put(rdram, c, cam::follow_fraction_target, 1.0f);
    put(rdram, c, cam::target_still, 1);
    put(rdram, c, cam::reset_count, 1);
}

// Takes off one turn at most and leaves negative angles alone: 270 becomes -90, while 180 and -170
// stay.
float fold_180(float a) { return a > 180.0f ? a - 360.0f : a; }

// Kinds 0 and 2 give the point to look at directly. Other kinds give roll, pitch and yaw, from
// which the point is worked out, and their two view angles lie 4 bytes earlier in the command.
void shot(uint8_t* rdram, recomp_context* ctx, vaddr c, vaddr p) {
    const Vec3 eye = read_vec3(rdram, p + 0x14);
    set_vec(rdram, c, cam::eye, eye);
    const uint32_t kind = read_u32(rdram, p);
    const float radians = rodata(rdram, cutscene_radians_factor);
    if (kind == 0 || kind == 2) {
        set_vec(rdram, c, cam::target_point, read_vec3(rdram, p + 0x20));
        put(rdram, c, cam::view_angle_a, read_f32(rdram, p + 0x30));
        put(rdram, c, cam::view_angle_a_target, read_f32(rdram, p + 0x30));
        put(rdram, c, cam::view_angle_b, read_f32(rdram, p + 0x34));
        put(rdram, c, cam::view_angle_b_target, read_f32(rdram, p + 0x34));
        put(rdram, c, cam::roll, read_f32(rdram, p + 0x2C));
    } else {
        // Folds the angles inside the command's own data. Running the same data again is harmless,
        // since a folded angle passes through unchanged.
        for (uint32_t at : {0x20u, 0x24u, 0x28u}) write_f32(rdram, p + at, fold_180(read_f32(rdram, p + at)));
        put(rdram, c, cam::roll, read_f32(rdram, p + 0x20));
        const float reach = read_f32(rdram, shot_look_distance);
        const float pitch = read_f32(rdram, p + 0x24) * radians;
        // Splits the look distance into a level and a vertical part. A pitch of 30 degrees and a
        // reach of 100 give 86.6 level and -50 vertical, so positive pitch looks down.
        const float level = cos_of(rdram, ctx, pitch) * reach;
        const float rise = -sin_of(rdram, ctx, pitch) * reach;
        const float shot_yaw = read_f32(rdram, p + 0x28);
        if (read_u8(rdram, camera_timers) != 0) {
            put(rdram, c, cam::yaw, shot_yaw);
            put(rdram, c, cam::view_yaw, shot_yaw);
            put(rdram, c, cam::yaw_radians, shot_yaw * radians);
            put(rdram, c, cam::view_yaw_radians, shot_yaw * radians);
        }
        const float yaw = get(rdram, c, cam::yaw);
        // Points the same way as the shot's yaw but is counted from the current one: from 350 to
        // 10 it gives 370 and not a jump back.
        const float b = (yaw + delta_deg(rdram, ctx, yaw, shot_yaw)) * radians;
        put(rdram, c, cam::view_angle_a, read_f32(rdram, p + 0x2C));
        put(rdram, c, cam::view_angle_a_target, read_f32(rdram, p + 0x2C));
        put(rdram, c, cam::view_angle_b, read_f32(rdram, p + 0x30));
        put(rdram, c, cam::view_angle_b_target, read_f32(rdram, p + 0x30));
        set_vec(rdram, c, cam::target_point,
                {eye.x + sin_of(rdram, ctx, b) * level, eye.y + rise, eye.z + cos_of(rdram, ctx, b) * level});
    }
    // The look-at point goes straight to the target, and the offsets below are zeroed so that none
    // left from earlier shifts the shot.
    set_vec(rdram, c, cam::lookat, vec(rdram, c, cam::target_point));
    put(rdram, c, cam::auto_pitch_offset, 0.0f);
    put(rdram, c, cam::auto_yaw_offset, 0.0f);
    put(rdram, c, cam::pitch_offset, 0.0f);
    // The projection is set only when the flag picked by the command's second word is 1. It reads
    // back the view angles stored above, so those writes must come first.
    if (read_u8(rdram, cutscene_flag + read_u32(rdram, p + 4)) == 1) {
        write_f32(rdram, shot_projection_value, read_f32(rdram, p + 8));
        fn::view_set_perspective(rdram, ctx, get(rdram, c, cam::camera_index), get(rdram, c, cam::view_angle_a),
                                 get(rdram, c, cam::view_angle_b), 1.0f, 0.0f);
    }
    if (read_u8(rdram, camera_timers) != 0) fn::view_light_dir_update(rdram, ctx, 0);
    if (read_u8(rdram, freeze_flag) == 0) {
        StackFrame frame(rdram, ctx, 0x10);
        const vaddr h = frame.at(0);
        fn::col_probe_surfaces(rdram, ctx, into(c + cam::floor_probe_cells[1]), into(c + cam::floor_probe_cells[2]),
                               into(h), into(c + cam::surface_height), into(c + cam::floor_probe_cells[0]), nullptr, eye.x,
                               eye.y, eye.z, eye.y, 0, nullptr, rodata(rdram, shot_probe_extent), eye.y);
        fn::camera_surface_flags_update(rdram, ctx, into(c));
    }
}

// The argument is an address for kinds 1 and 7 to 10, but a backup number for 5 and 6. Kinds 8 and
// 10 must run before their kind 6, which uses the yaw and blend length they leave.
void run_command(uint8_t* rdram, recomp_context* ctx, vaddr c, uint32_t kind, uint32_t arg) {
    switch (kind) {
    case 1: copy_entity(rdram, c, arg); break;
    case 5:
    case 6:
        // The backup is a whole record: a slot the room did not allocate is
        // refused rather than copied over other memory.
        if (const vaddr backup = backup_of(rdram, arg)) {
            kind == 5 ? cutscene_start(rdram, ctx, c, backup) : cutscene_end(rdram, ctx, c, backup);
        }
        break;
    case 7: shot(rdram, ctx, c, arg); break;
    case 8: put(rdram, c, cam::restore_yaw, read_f32(rdram, arg + 0xC)); break;
    case 9: put(rdram, c, cam::surface_override, read_f32(rdram, arg)); break;
    case 10: {
        put(rdram, c, cam::blend_length, read_u16(rdram, arg + 0x12));
        const float yaw = read_f32(rdram, arg + 0xC);
        // The marker stands for no given yaw. The direction behind the character is then fixed
        // when this command runs, not when the blend starts.
        put(rdram, c, cam::blend_end_yaw, yaw == rodata(rdram, cutscene_yaw_marker)
                                              ? load(rdram, followed(rdram, c), chr::facing) - 180.0f
                                              : yaw);
        break;
    }
    default: break;  // 2, 3, 4 and unknown kinds do nothing
    }
}

} // namespace

// Puts the pending entity into the ring if it still applies, then runs the ring's commands in
// order until it is empty.
RECOMP_FUNC void func_15128CB0(uint8_t* rdram, recomp_context* ctx) {
    const vaddr c = U32(ctx->r4);
    put(rdram, c, cam::shot_pending, 0);
    auto ring_empty = [&] { return fn::camera_queue_empty(rdram, ctx, ptr(c)) != 0; };
    const uint32_t pending = get(rdram, c, cam::pending_entity_word);
    // The pending entity waits while other commands are queued, so it is added only to an empty
    // ring.
    if (pending != 0 && ring_empty()) {
        const gpr applies = fn::script_command_call_a(rdram, ctx, 1, pending, 6, 0x9000);
        if (applies != 0 && get(rdram, c, cam::pending_entity_repeat) != 0) {
            // The low 12 bits are the entity's number, and table records are 52 bytes apart: a
            // pending word of 0x1005 gives entity 5 at offset 260.
            const uint32_t id = pending & 0xFFF;
            fn::camera_queue_command(rdram, ctx, ptr(c), 1, read_u32(rdram, level_entity_table) + 52 * id);
            put(rdram, c, cam::queued_entity, id);
        } else {
            // Reached when the condition fails or no repeat is wanted. Clearing the word stops the
            // question from being asked again on the next run.
            put(rdram, c, cam::pending_entity_word, 0);
            put(rdram, c, cam::pending_entity_repeat, 0);
        }
    }
    // Asked again because the pending entity may just have been queued. Only a ring that is still
    // empty ends the script's mode.
    if (ring_empty()) {
        if (flags(rdram, c) & 1) fn::camera_pop_mode(rdram, ctx, into(c), script_slot);
        return;
    }
    while (!ring_empty()) {
        // Fetching must also take the entry off the ring, since the loop ends only when the ring
        // reports empty.
        const vaddr entry = U32(fn::camera_next_command(rdram, ctx, ptr(c)));
        const uint32_t kind = read_u32(rdram, entry), arg = read_u32(rdram, entry + 4);
        // Other kinds have already been taken from the ring by now, so they are dropped without
        // holding up the commands behind them.
        if (kind >= 1 && kind <= 10) run_command(rdram, ctx, c, kind, arg);
    }
}

namespace {
// The processor is the only entry; the helpers above are reached through it and need no address of
// their own.
const GameFunction functions[] = {
    GAME_FUNC(func_15128CB0, 0x15128CB0, 0),
};
} // namespace

extern const FunctionTable camera_processor_functions = functions;

} // namespace game
