// Scene clock, skip and scene end: the per-frame advance of a running
// scene, the player's skip (a fade out, then a fast-forward through every
// remaining event) and the end that hands the camera and the cast back.
#include "game/characters/character_record.h"
#include "game/frame.h"
#include "game/host_hooks.h"
#include "game/modes/scene_player.h"
#include "game/kit.h"
#include "game/audio/music_tracks.h"
#include "game/audio/speech.h"
#include "game/camera/camera.h"
#include "game/char_behaviours/owned_characters.h"
#include "game/characters/character_life.h"
#include "game/characters/character_services.h"
#include "game/characters/expressions.h"
#include "game/characters/talk.h"
#include "game/dialogue/speech.h"
#include "game/gfx/view_setup.h"
#include "game/menus/screen_fades.h"
#include "game/modes/object_messages.h"

namespace game {

using namespace scene_data;

namespace {

constexpr uint32_t skip_fade_ticks = 30;
constexpr int32_t least_ticks_to_skip = 91;
constexpr int32_t skip_margin = 30;
constexpr uint32_t voice_mute_ramp = 0x2B02;
constexpr int32_t front_end_room = 0x1D, warm_reset_room = 0x21;
constexpr uint32_t front_end_skippable_scene = 5;
constexpr int32_t warm_reset_clock = 300;
constexpr uint8_t scene_end_message = 0x10, scene_skipped_message = 0x0F;
constexpr uint32_t camera_release_shot = 7, camera_override_a_cmd = 8, camera_override_b_cmd = 10, camera_back_to_game = 6;
constexpr uint8_t expression_latched = 10;

namespace cr = character_record;
namespace block = scene_command_block_fields;

int32_t clock_of(uint8_t* rdram, uint32_t i) { return read_s32(rdram, slot_word(scene_clock, i)); }
int32_t end_of(uint8_t* rdram, uint32_t i) { return read_s32(rdram, slot_word(end_time, i)); }
bool running(uint8_t* rdram, uint32_t i) { return read_u8(rdram, slot_byte(scene_running, i)) == 1; }

void fade(uint8_t* rdram, recomp_context* ctx, uint32_t duration, uint32_t kind) {
    fn::fade_start(rdram, ctx, 0u, 0u, 0u, duration, kind, 0u);
}

// The scene's frame after the clock: path-marker events, tracks, the other
// events, the application of the tracks (slot 0, as the world update runs it).
void scene_frame_steps(uint8_t* rdram, recomp_context* ctx) {
    fn::scene_events_walk(rdram, ctx, 1u, 0u);
    fn::scene_tracks_evaluate(rdram, ctx, 0u);
    fn::scene_events_walk(rdram, ctx, 0u, 0u);
    fn::scene_tracks_apply(rdram, ctx, 0u);
}

template <typename F>
void for_each_character(uint8_t* rdram, F&& f) {
    for (uint32_t slot = 0; slot < character_data::searched_slots; ++slot) {
        const vaddr c = character_of_slot(slot);
        if (load(rdram, c, cr::class_word) != 0) f(slot, c);
    }
}

bool in_scene(uint8_t* rdram, recomp_context* ctx, vaddr c) {
    return U32(fn::scene_has_character(rdram, ctx, ptr(c))) != 0;
}

int32_t game_skip_answer(uint8_t* rdram, recomp_context* ctx, uint32_t i) {
    const int32_t room = read_s32(rdram, current_room);
    const uint16_t pressed = read_u16(rdram, pad_new_buttons);
    if (room == front_end_room) {
        if (read_s8(rdram, frontend_skip_request) != 0) {
            write_u8(rdram, frontend_skip_request, 0);
            return 1;
        }
        if (read_u8(rdram, slot_byte(scene_number, 0)) != front_end_skippable_scene) return 0;
    } else if (room == warm_reset_room) {
        return (pressed & button_start) != 0 && read_u32(rdram, reset_type) == 1 && clock_of(rdram, 0) > warm_reset_clock ? 1 : 0;
    }
    if ((pressed & button_l) == 0 || read_u8(rdram, never_skippable) != 0) return 0;
    if (read_u8(rdram, frontend_skip_all) != 0) return 1;
    // Always-skippable scenes may be skipped the first time too.
    if (read_u8(rdram, always_skippable) != 0) return 1;
    const uint32_t scene = read_u8(rdram, slot_byte(scene_number, i));
    if (U32(fn::scene_was_seen(rdram, ctx, static_cast<uint32_t>(room), scene)) == 0) return 0;
    return clock_of(rdram, i) + skip_margin < end_of(rdram, i) ? 1 : 0;
}

} // namespace

RECOMP_FUNC void scene_clock_update(uint8_t* rdram, recomp_context* ctx) {
    const uint32_t i = U32(ctx->r4);
    StackFrame frame(rdram, ctx, 24);
    if (const uint8_t left = read_u8(rdram, post_scene_countdown); left != 0) write_u8(rdram, post_scene_countdown, left - 1);
    write_s32(rdram, slot_word(last_clock, i), clock_of(rdram, i));
    if (!running(rdram, i)) return;
    fn::scene_skip_update(rdram, ctx, i);
    if (!(i == 0 && read_u8(rdram, game_paused) != 0)) {
        write_s32(rdram, slot_word(scene_clock, i), clock_of(rdram, i) + read_s32(rdram, frame_ticks_unscaled));
    }
    // The first full walk also takes the records before a later start time.
    const int32_t start = read_s16(rdram, start_time);
    if (read_u8(rdram, slot_byte(first_walk_done, i)) == 0 && read_s32(rdram, slot_word(last_clock, i)) == start &&
        clock_of(rdram, i) != start) {
        write_s32(rdram, slot_word(last_clock, i), -1);
    }
    if (S32(fn::voice_stream_get_state(rdram, ctx)) == 1) {
        fn::music_sync_char_events(rdram, ctx);
    }
    if (clock_of(rdram, i) >= end_of(rdram, i)) write_s32(rdram, slot_word(scene_clock, i), end_of(rdram, i));
}

RECOMP_FUNC void scene_end_check(uint8_t* rdram, recomp_context* ctx) {
    uint32_t i = U32(ctx->r4);
    StackFrame frame(rdram, ctx, 24);
    while (running(rdram, i) && clock_of(rdram, i) >= end_of(rdram, i)) {
        if (read_u8(rdram, walking_stop) != 0) {
            write_u8(rdram, walking_stop, 2);
            return;
        }
        fn::scene_end(rdram, ctx, 0u, i);
        if (!running(rdram, i)) return;
        // A chained scene started at once: its first frame runs now.
        i = 0;
        fn::scene_clock_update(rdram, ctx, 0u);
        scene_frame_steps(rdram, ctx);
    }
}

RECOMP_FUNC void scene_skip_allowed(uint8_t* rdram, recomp_context* ctx) {
    const uint32_t i = U32(ctx->r4);
    StackFrame frame(rdram, ctx, 24);
    const int32_t answer = game_skip_answer(rdram, ctx, i);
    ctx->r2 = answer;
    hooks::skip_cutscene_hook(rdram, ctx);
}

RECOMP_FUNC void scene_skip_update(uint8_t* rdram, recomp_context* ctx) {
    const uint32_t i = U32(ctx->r4);
    StackFrame frame(rdram, ctx, 32);
    switch (read_u8(rdram, skip_state)) {
    case 0: {
        if (!running(rdram, i) || S32(fn::scene_skip_allowed(rdram, ctx, i)) != 1) return;
        write_u8(rdram, frontend_skip_request, 0);
        if (end_of(rdram, i) - clock_of(rdram, i) < least_ticks_to_skip) return;
        write_u8(rdram, skip_state, 1);
        write_u8(rdram, skip_fade, skip_fade_ticks);
        fade(rdram, ctx, skip_fade_ticks, 1);
        fn::music_stop_kinds_1_and_3(rdram, ctx);
        const int32_t voice = S32(fn::voice_stream_get_state(rdram, ctx));
        if (voice == 1 || voice == 2) fn::voice_stream_set_volume(rdram, ctx, 0u, voice_mute_ramp);
        return;
    }
    case 1: {
        const int32_t ticks = read_s32(rdram, frame_ticks_unscaled);
        const uint8_t left = read_u8(rdram, skip_fade);
        if (ticks < left) {
            write_u8(rdram, skip_fade, static_cast<uint8_t>(left - ticks));
            return;
        }
        write_u8(rdram, skip_fade, 0);
        write_u8(rdram, skip_state, 2);
        fn::scene_skip_perform(rdram, ctx, i);
        write_u8(rdram, skip_state, 0);
        return;
    }
    default:
        return;
    }
}

RECOMP_FUNC void scene_skip_perform(uint8_t* rdram, recomp_context* ctx) {
    const uint32_t i = U32(ctx->r4);
    StackFrame frame(rdram, ctx, 32);
    if (U32(fn::voice_stream_busy(rdram, ctx)) != 0) fn::voice_stream_stop(rdram, ctx);
    if (const vaddr owned = U32(fn::char_nth_child(rdram, ctx, ptr(character_of_slot(0)), 0u)); owned != 0) {
        fn::char_remove(rdram, ctx, into(owned), 0u);
    }
    // Always-skippable scenes take their chained scenes in the same room along.
    bool carry_on;
    do {
        carry_on = read_u8(rdram, always_skippable) != 0;
        fn::scene_fast_forward(rdram, ctx, i);
    } while (carry_on && read_u8(rdram, pending_scene) == 0 && running(rdram, i));
    if (read_u8(rdram, no_fade_in_after_skip) == 0 && read_s8(rdram, skip_fade_rule) != 1 && read_u8(rdram, fade_hold) == 0) {
        fade(rdram, ctx, skip_fade_ticks, 0);
    }
    for_each_character(rdram, [&](uint32_t, vaddr c) { store(rdram, c, cr::tint_mode, 0); });
    write_u8(rdram, scene_anchor_set, 0);
    fn::music_stop_kinds_1_and_3(rdram, ctx);
    write_u8(rdram, camera0_timer, 4);
    write_u8(rdram, skip_performed, 1);
}

RECOMP_FUNC void scene_fast_forward(uint8_t* rdram, recomp_context* ctx) {
    const uint32_t i = U32(ctx->r4);
    StackFrame frame(rdram, ctx, 32);
    write_s32(rdram, slot_word(scene_clock, i), end_of(rdram, i) + read_s32(rdram, frame_ticks_unscaled));
    scene_frame_steps(rdram, ctx);
    for_each_character(rdram, [&](uint32_t slot, vaddr c) {
        write_u8(rdram, current_slot, static_cast<uint8_t>(slot));
        if (in_scene(rdram, ctx, c)) fn::scene_char_place(rdram, ctx, into(c), i, 0xFFFFFFFFu);
    });
    fn::scene_end(rdram, ctx, 1u, i);
}

RECOMP_FUNC void scene_end(uint8_t* rdram, recomp_context* ctx) {
    const bool skipped = U32(ctx->r4) != 0;
    const uint32_t i = U32(ctx->r5);
    StackFrame frame(rdram, ctx, 32);
    if (read_u8(rdram, slot_byte(scene_running, i)) == 0) return;
    const uint8_t scene = read_u8(rdram, slot_byte(scene_number, i));
    const vaddr notice = frame.at(0x18);
    write_u8(rdram, notice, scene);
    fn::object_broadcast_all(rdram, ctx, ptr(notice), uint32_t{skipped ? scene_skipped_message : scene_end_message});
    write_s32(rdram, slot_word(last_clock, i), -100);
    write_s32(rdram, slot_word(scene_clock, i), read_s16(rdram, start_time));
    fn::scene_mark_seen(rdram, ctx, static_cast<uint32_t>(read_s32(rdram, current_room)), uint32_t{scene});
    write_u8(rdram, slot_byte(scene_running, i), 0);
    write_u8(rdram, scene_cast_lock, 0);

    fn::scene_chars_expression_reset(rdram, ctx, i);
    fn::scene_dialogue_boxes_close_all(rdram, ctx);
    write_u8(rdram, byte_3662, 0);
    write_u8(rdram, byte_3683, 0);
    fn::scene_player_settle(rdram, ctx, i);
    fn::scene_camera_release(rdram, ctx, i);
    fn::scene_data_free(rdram, ctx, i);

    for (uint32_t k = 0; k < 3; ++k) write_f32(rdram, shake_offsets + 4 * k, 0.0f);
    const vaddr camera = read_u32(rdram, camera_records);
    fn::view_set_angles_saved(rdram, ctx, 0u, read_f32(rdram, camera + 0x19C), read_f32(rdram, camera + 0x1A0),
                              1.0f);

    if (const uint8_t chained = read_u8(rdram, chained_scene); chained != 0) {
        write_u8(rdram, slot_byte(scene_running, i), 2);
        const int32_t room = read_u8(rdram, chained_room);
        const int32_t room_before = read_s32(rdram, current_room);
        if (room == shared_room) write_s32(rdram, current_room, shared_room);
        write_u8(rdram, scene_camera_off, 0);
        fn::scene_start(rdram, ctx, static_cast<uint32_t>(room), uint32_t{chained} - 1u, i,
                        uint32_t{read_u8(rdram, start_hook_index)}, read_u32(rdram, start_hook_arg));
        if (room == shared_room) write_s32(rdram, current_room, room_before);
        return;
    }
    if (read_u8(rdram, fade_in_at_end) != 0) fade(rdram, ctx, skip_fade_ticks, 0);
    write_u8(rdram, frontend_skip_request, 0);
    write_u8(rdram, no_record, 0);
    write_u8(rdram, scene_camera_off, 0);
}

RECOMP_FUNC void scene_camera_release(uint8_t* rdram, recomp_context* ctx) {
    const uint32_t i = U32(ctx->r4);
    StackFrame frame(rdram, ctx, 32);
    const vaddr camera = read_u32(rdram, camera_records);
    const vaddr b = scene_command_block;
    store(rdram, b, block::form, 1u);
    store(rdram, b, block::slot, i);
    for (uint32_t k = 0; k < 3; ++k) store(rdram, b, block::eye[k], read_f32(rdram, camera + 0x2F8 + 4 * k));
    store(rdram, b, block::shot[0], 0.0f);
    store(rdram, b, block::shot[1], read_f32(rdram, camera + 0x388));
    store(rdram, b, block::shot[2], read_f32(rdram, camera + 0x37C));

    const bool camera_off = read_u8(rdram, scene_camera_off) != 0;
    auto queue = [&](uint32_t command, uint32_t argument) {
        fn::camera_queue_command(rdram, ctx, ptr(camera), command, argument);
    };
    if (!camera_off) {
        queue(camera_release_shot, b);
        if (const float a = read_f32(rdram, camera_override_a); a != read_f32(rdram, no_override_a)) {
            store(rdram, b, block::override_value, a);
            queue(camera_override_a_cmd, b);
        }
        if (const float o = read_f32(rdram, camera_override_b); o != read_f32(rdram, no_override_b)) {
            store(rdram, b, block::override_value, o);
            store(rdram, b, block::override_word, read_u32(rdram, camera_override_word));
            queue(camera_override_b_cmd, b);
        }
    }
    const bool chained = read_u8(rdram, chained_scene) != 0;
    if (!chained && !camera_off) {
        if (read_u8(rdram, keep_camera_once) != 0) write_u8(rdram, keep_camera_once, 0);
        else queue(camera_back_to_game, i);
    }
    if (read_u8(rdram, slot_byte(command_flags[1], i)) == 0) fn::scene_chars_remove_all(rdram, ctx, i);
    fn::scene_dbobjs_release_all(rdram, ctx, i);
    for_each_character(rdram, [&](uint32_t, vaddr c) {
        if (!in_scene(rdram, ctx, c)) return;
        store(rdram, c, cr::tint_mode, 0);
        store(rdram, c, cr::pitch, 0.0f);
        store(rdram, c, cr::lean_angle, 0.0f);
    });
    if (!chained) {
        write_u8(rdram, post_scene_countdown, 2);
        write_u8(rdram, scene_anchor_set, 0);
        for (uint32_t k = 0; k < 3; ++k) write_u16(rdram, scene_anchor + 2 * k, read_u16(rdram, scene_next_anchor + 2 * k));
        write_u32(rdram, scene_anchor + 8, read_u32(rdram, scene_next_anchor + 8));
    }
}

RECOMP_FUNC void scene_chars_expression_reset(uint8_t* rdram, recomp_context* ctx) {
    const uint32_t i = U32(ctx->r4);
    StackFrame frame(rdram, ctx, 32);
    const vaddr descs = read_u32(rdram, slot_word(descriptors, i));
    for (uint32_t j = 0; j < read_u8(rdram, slot_byte(scene_track_count, i)); ++j) {
        const vaddr d = descs + scene_descriptor::size * j;
        if (load(rdram, d, scene_descriptor::kind) != 2) continue;
        const vaddr c = U32(fn::char_lookup(rdram, ctx, uint32_t{load(rdram, d, scene_descriptor::subject)}));
        if (c == 0) continue;
        if (load(rdram, c, cr::eye_a) >= expression_latched) {
            store(rdram, c, cr::eye_a, 0);
            store(rdram, c, cr::eyelid_a, 0);
        }
        if (load(rdram, c, cr::eye_b) >= expression_latched) {
            store(rdram, c, cr::eye_b, 0);
            store(rdram, c, cr::eyelid_b, 0);
        }
        fn::char_reset_expression(rdram, ctx, into(c));
    }
}

namespace {
const GameFunction functions[] = {
    GAME_FUNC(scene_fast_forward, 0x1501DE18, 0),
    GAME_FUNC(scene_skip_perform, 0x1501DF04, 0),
    GAME_FUNC(scene_skip_allowed, 0x1501E05C, 0),
    GAME_FUNC(scene_skip_update, 0x1501E1B4, 0),
    GAME_FUNC(scene_end_check, 0x1501E2F8, 0),
    GAME_FUNC(scene_clock_update, 0x1501E400, 0),
    GAME_FUNC(scene_chars_expression_reset, 0x1501E73C, 0),
    GAME_FUNC(scene_end, 0x1501E81C, 0),
    GAME_FUNC(scene_camera_release, 0x1501EA18, 0),
};
} // namespace

extern const FunctionTable scene_clock_functions = functions;

} // namespace game
