/*
 * Runs the game's frame loop: game_frame_sync primes the state and repeats game_frame_run, which
 * takes one queue message and builds a frame, books a finished graphics task or idles for a reset.
 * A frame is one display list whose write position lives in frame_dl_cursor; drawing routines take
 * that position and return the next one, so the order of calls is the order of drawing.
 * gfx_frame_lists_begin writes the fixed start of both lists and records where each continues, and
 * frame_services_begin loads that position for the current parity before drawing. A transition
 * stops new frames, and the loop ends once the last task in flight has reported back.
 */
#include "game/behaviours/block2/ambient_effects.h"
#include "game/behaviours/block3/room_scenery.h"
#include "game/behaviours/block4/room26_lamps.h"
#include "game/characters/anim_state.h"
#include "game/characters/player_life.h"
#include "game/characters/player_stats.h"
#include "game/characters/visibility.h"
#include "game/chardraw/draw_pass.h"
#include "game/chardraw/reflections.h"
#include "game/collision/point_queries.h"
#include "game/collision/world.h"
#include "game/debris_effects/image_passes.h"
#include "game/emitters/ambient_sets.h"
#include "game/emitters/effect_table.h"
#include "game/emitters/shadows.h"
#include "game/framework/asset_tree.h"
#include "game/framework/char_morphs.h"
#include "game/framework/depth_probes.h"
#include "game/framework/level_object_waves.h"
#include "game/framework/room_warps.h"
#include "game/framework/scene_hooks.h"
#include "game/framework/screen_passes.h"
#include "game/gfx/backdrops.h"
#include "game/gfx/frame_routine.h"
#include "list_cursor.h"

#include <atomic>

#include "game/camera/camera_record.h"
#include "game/frame.h"
#include "game/gfx/frame_neighbours.h"
#include "game/gfx/scenery.h"
#include "game/gfx/setpiece_links.h"
#include "game/gfx/sphere_visibility.h"
#include "game/gfx/texture_wobble.h"
#include "game/gfx/viewports.h"
#include "game/gfx/world_pass.h"
#include "game/gfx/world_walk.h"
#include "game/host_hooks.h"
#include "game/hud/angles.h"
#include "game/hud/hud_draw.h"
#include "game/hud/hud_meters.h"
#include "game/hud/sprites.h"
#include "game/hud/timed_zones.h"
#include "game/kit.h"
#include "game/audio/music_service.h"
#include "game/audio/music_tracks.h"
#include "game/audio/positioned_sounds.h"
#include "game/audio/sound_environment.h"
#include "game/audio/sound_rooms.h"
#include "game/camera/camera.h"
#include "game/characters/character_life.h"
#include "game/chardraw/attachments.h"
#include "game/chardraw/pose.h"
#include "game/dialogue/speech.h"
#include "game/effects/halos.h"
#include "game/emitters/afterimages.h"
#include "game/framework/anim_surfaces.h"
#include "game/framework/controllers.h"
#include "game/framework/save_records.h"
#include "game/framework/screen_overlays.h"
#include "game/gfx/asset_loader.h"
#include "game/gfx/dbobj.h"
#include "game/gfx/frame_passes.h"
#include "game/gfx/leaf_maths.h"
#include "game/gfx/view_setup.h"
#include "game/kernel/boot.h"
#include "game/kernel/cart_reads.h"
#include "game/kernel/heap.h"
#include "game/lights/lights.h"
#include "game/lights/quad_effects.h"
#include "game/menus/frontend.h"
#include "game/menus/iris.h"
#include "game/menus/letterbox.h"
#include "game/menus/screen_fades.h"
#include "game/modes/game_modes.h"
#include "game/modes/object_messages.h"
#include "game/modes/object_passes.h"
#include "game/modes/scene_player.h"
#include "game/player/context_actions.h"
#include "game/player/frame_pass.h"
#include "game/scripting/entity_volumes.h"
#include "game/scripting/races.h"
#include "game/scripting/script_lists.h"
#include "game/scripting/script_timers.h"
#include "game/sections/console_library.h"
#include "game/hud/text_queue.h"
#include "game/setpieces/tex_scroll.h"

extern "C" void pause_self(uint8_t* rdram);

namespace game {

using namespace frame_state;

namespace {

// Never null: set_reset_idle stores pause_self in place of a null, so game_frame_run can call it
// unchecked.
std::atomic<ResetIdle*> reset_idle{pause_self};

// Index of the current one of two sets, used for the resume positions and the look-at pairs. Only
// the low bit counts, so a byte of 7 gives 1.
uint32_t parity(uint8_t* rdram) { return read_u8(rdram, frame_parity) & 1; }

// A FrameListWriter advances its own position only, so what it wrote joins the list once
// set_cursor has stored that position; without this the next routine would write over it.
vaddr cursor(uint8_t* rdram) { return read_u32(rdram, frame_data::frame_dl_cursor); }
void set_cursor(uint8_t* rdram, vaddr at) { write_u32(rdram, frame_data::frame_dl_cursor, at); }

// Runs a drawing routine on the frame's cursor: (cursor, args...) -> cursor.
template <typename Routine, typename... Args>
void draw(uint8_t* rdram, recomp_context* ctx, const Routine& routine, Args... args) {
    // The position is read before the call and replaced by the returned one afterwards, so a value
    // the routine itself leaves in the cursor word is overwritten.
    set_cursor(rdram, U32(routine(rdram, ctx, list_cursor(routine, cursor(rdram)), args...)));
}

// Holds the loop until eeprom_write_save returns 0, so neither the reset idle nor the return from
// game_frame_sync begins while it still reports work.
void drain_save_writes(uint8_t* rdram, recomp_context* ctx) {
    while (fn::eeprom_write_save(rdram, ctx, 1u) != 0) {
    }
}

bool paused(uint8_t* rdram) { return read_u8(rdram, game_paused) != 0; }
// The stored value is an index: 3 gives four views, and -1 gives none, so the loops over views do
// nothing.
uint32_t view_count(uint8_t* rdram) { return static_cast<uint32_t>(read_s32(rdram, last_view_index) + 1); }
uint32_t view_at(uint8_t* rdram, uint32_t i) { return read_u8(rdram, viewport_order + i); }
void set_current_view(uint8_t* rdram, uint32_t v) { write_u32(rdram, current_viewport, v); }

// The graphics microcode the actor passes draw with, switched inside the
// frame when the world pass has not started the task with it.
void switch_microcode(uint8_t* rdram) {
    FrameListWriter dl(rdram, cursor(rdram));
    // Each parity has 32 bytes, two entries of 16: parity 1 uses lookat_pairs + 32 and + 48. The
    // previous frame's task may still be reading the other pair.
    const vaddr lookat = lookat_pairs + 32 * parity(rdram);
    dl.put(0xE1000000, read_u32(rdram, ucode_b_data));
    dl.put(0xDD0007FF, ucode_b_text);
    dl.put(0xD9C2F9FA, 0);
    dl.put(0xD9FFFFFF, 0x00220005);
    dl.put(0xDA380003, frame_state::identity_fixed_matrix);
    dl.put(0xDC08000A, lookat);
    dl.put(0xDC08060A, lookat + 16);
    set_cursor(rdram, dl.position());
}

// The actor pass of one view, dropped whole when it takes the list past
// frame_dl_limit.
void actor_view(uint8_t* rdram, recomp_context* ctx, uint32_t v) {
    // Kept so that an overlong pass can be taken back, light setup included: with the cursor
    // restored, the next routine writes over the dropped commands. A later view still gets its
    // try, because it starts from this position again.
    const vaddr before = cursor(rdram);
    set_current_view(rdram, v);
    draw(rdram, ctx, fn::light_frame_setup, v);
    draw(rdram, ctx, fn::view_draw_actors, v);
    if (frame_list_beyond_limit(rdram, cursor(rdram))) set_cursor(rdram, before);
}

// Takes over pause_request at the end of a completed frame, after the passes have tested
// game_paused, so the change made here shows from the next frame on.
void pause_hand_over(uint8_t* rdram, recomp_context* ctx) {
    const uint8_t was = read_u8(rdram, game_paused);
    if (was != 0) {
        // The hold stays at 2 while paused and runs out afterwards. The frame that lifts the pause
        // still sees the old value and stores 2; the next two frames make it 1 and then 0.
        write_u8(rdram, pause_hold_frames, 2);
    } else if (const uint8_t hold = read_u8(rdram, pause_hold_frames); hold > 0) {
        write_u8(rdram, pause_hold_frames, hold - 1);
    }
    const uint8_t wanted = read_u8(rdram, pause_request);
    // Raw bytes are compared, so music and sound are told only on a change. A change between two
    // nonzero values also counts and repeats the pause calls with on at 1.
    if (wanted == was) return;
    write_u8(rdram, game_paused, wanted);
    const uint32_t on = wanted != 0 ? 1 : 0;
    fn::music_pause_all(rdram, ctx, on);
    fn::sound_set_paused(rdram, ctx, on);
    if (fn::voice_stream_get_state(rdram, ctx) != 0) {
        if (on != 0) fn::voice_stream_pause(rdram, ctx);
        else fn::voice_stream_resume(rdram, ctx);
    }
}

void run_frame(uint8_t* rdram, recomp_context* ctx) {
    // Under a transition no frame is built, so nothing new is submitted while task_finished counts
    // down the outstanding tasks. The test is repeated below because the flag may have changed
    // during frontend_draw.
    if (read_u8(rdram, game_transition) != 0) return;
    fn::frontend_draw(rdram, ctx);
    if (read_u8(rdram, game_transition) != 0) return;
    // Has to come before frame_services_begin, which loads the cursor from the resume positions
    // written here.
    if (read_u8(rdram, frame_lists_stale) != 0) {
        fn::gfx_frame_lists_begin(rdram, ctx);
        write_u8(rdram, frame_lists_stale, 0);
    }
    if (read_u8(rdram, frame_state::view_angle_requests_pending) != 0) fn::view_angles_replay(rdram, ctx);
    if (read_u8(rdram, frame_state::view_clip_requests_pending) != 0) fn::view_clip_replay(rdram, ctx);
    fn::frame_services_begin(rdram, ctx);
    // A paused game skips the update but is still drawn. When the update returns 0 the frame is
    // given up before its submit, and pause_hand_over is not reached either, so a pause request
    // waits for a frame that completes.
    if (!paused(rdram) && fn::game_update_pass(rdram, ctx) == 0) return;

    hooks::widescreen_frame_start(rdram, ctx);
    draw(rdram, ctx, fn::gfx_set_framebuffer);
    fn::light_frame_reset(rdram, ctx);
    fn::objects_view_pass(rdram, ctx);

    // Counted after the update pass and kept for the loops below, so world, actor and front-end
    // passes cover the same number of views.
    const uint32_t views = view_count(rdram);
    for (uint32_t i = 0; i < views; ++i) {
        const uint32_t v = view_at(rdram, i);
        set_current_view(rdram, v);
        fn::view_update_once(rdram, ctx, v);
        draw(rdram, ctx, fn::view_draw_world, v);
    }
    // The world of every view is drawn before the first actor, so one switch between the two loops
    // is enough for the whole frame.
    if (read_u8(rdram, ucode_b_from_start) == 0) switch_microcode(rdram);
    for (uint32_t i = 0; i < views; ++i) actor_view(rdram, ctx, view_at(rdram, i));

    // The late update and the whole-screen pass run with view 0 current, whichever view the actor
    // loop ended on.
    set_current_view(rdram, 0);
    fn::game_update_late(rdram, ctx);
    draw(rdram, ctx, fn::screen_draw_pass);
    // Overlays come before the front-end pass with split screens, after it
    // with one screen.
    const bool split = views > 1;
    for (uint32_t i = 0; i < views; ++i) {
        const uint32_t v = view_at(rdram, i);
        set_current_view(rdram, v);
        draw(rdram, ctx, fn::light_frame_setup, v);
        draw(rdram, ctx, fn::view_draw_frontend, v);
        if (!paused(rdram) && split) draw(rdram, ctx, fn::view_draw_overlays, v);
    }
    draw(rdram, ctx, fn::screen_draw_frontend);
    if (!paused(rdram) && !split) {
        const uint32_t v = view_at(rdram, 0);
        set_current_view(rdram, v);
        draw(rdram, ctx, fn::view_draw_overlays, v);
    }
    draw(rdram, ctx, fn::frontend_overlay_text);
    draw(rdram, ctx, fn::text_flush);
    fn::chars_secondary_pass(rdram, ctx);
    fn::char_matrices_to_fixed(rdram, ctx);
    fn::afterimage_spacing_clamp(rdram, ctx, 0u);
    fn::char_type_assets_collect(rdram, ctx);
    fn::camera_frame_timers_tick(rdram, ctx);
    {
        // Closes the list, so no drawing may follow on this cursor. The full sync comes after the
        // last drawing command because it signals that the rendering before it is complete.
        FrameListWriter dl(rdram, cursor(rdram));
        dl.put(dl::full_sync());
        dl.put(dl::end_display_list());
        set_cursor(rdram, dl.position());
    }
    // Cartridge reads still under way are waited for ahead of the submit, since the task may use
    // the data they bring in.
    fn::rom_dma_wait_all(rdram, ctx);
    fn::texture_slots_sweep(rdram, ctx);
    fn::dbobj_vertex_buffers_release(rdram, ctx);
    fn::anim_surface_inflate_pending(rdram, ctx);
    fn::gfx_frame_submit(rdram, ctx, 0u, 1u);
    // Cleared only when a frame gets this far; one given up earlier leaves the flag standing for
    // the next.
    write_u8(rdram, room_entry_frame, 0);
    pause_hand_over(rdram, ctx);
}

// A task-done notice: 0 once a pending transition finds no task in flight.
uint32_t task_finished(uint8_t* rdram, recomp_context* ctx) {
    fn::overlay_depth_sample(rdram, ctx);
    if (read_u32(rdram, effect_task_done_word) != 0) fn::halo_depth_sample(rdram, ctx);
    // With two tasks in flight during a transition, the first notice takes the count from 2 to 1
    // and returns 1; the second takes it to 0, frees the lists and returns 0, which ends the loop.
    const int16_t pending = static_cast<int16_t>(read_s16(rdram, gfx_tasks_pending) - 1);
    write_u16(rdram, gfx_tasks_pending, static_cast<uint16_t>(pending));
    if (read_u8(rdram, game_transition) == 0 || pending != 0) return 1;
    // Freed only at a count of zero, because a task in flight still reads its list.
    for (uint32_t p = 0; p < 2; ++p) {
        fn::heap_free(rdram, ctx, into(read_u32(rdram, frame_data::frame_display_lists + 4 * p)));
    }
    write_u32(rdram, frame_data::frame_display_lists, 0);
    return 0;
}

} // namespace

// Hands back the previous routine so that a caller can restore it later. The exchange is one
// atomic step, so a game_frame_run on another thread sees either the old routine or the new one.
ResetIdle* set_reset_idle(ResetIdle* idle) { return reset_idle.exchange(idle != nullptr ? idle : pause_self); }

RECOMP_FUNC void game_frame_sync(uint8_t* rdram, recomp_context* ctx) {
    fn::code_page_cache_flush(rdram, ctx);
    fn::gfx_frame_lists_begin(rdram, ctx);
    fn::frontend_message_reset(rdram, ctx);
    // Starts with half a unit in hand, so a first frame of one tick already counts:
    // frame_time_update forms 1 + 1 = 2 and halves it to 1.
    write_u8(rdram, half_tick_accum, 1);
    write_u16(rdram, death_hide_views, 0);
    write_u16(rdram, death_image_views, 0);
    write_u32(rdram, death_sequence_pos, 0);
    write_u8(rdram, script_movers_active, 0);
    // Only task_finished can produce the 0 that ends this loop; the other messages leave the
    // result at 1.
    while (fn::game_frame_run(rdram, ctx) != 0) {
    }
    // Flag and budget return to their values for the time outside the loop; game_frame_run sets
    // them to 0 and 800 after each receive.
    write_u8(rdram, boot_frame_flag, 1);
    write_u16(rdram, boot_frame_budget, 3500);
    write_u32(rdram, controller_state_ptr, U32(fn::controller_update(rdram, ctx)));
    drain_save_writes(rdram, ctx);
}

RECOMP_FUNC void game_frame_run(uint8_t* rdram, recomp_context* ctx) {
    hooks::frame_timing_hook(rdram, ctx);
    StackFrame frame(rdram, ctx, 0x20);
    const vaddr slot = frame.at(0x18);
    // The receive stores a message address here. Clearing the slot first means that a receive
    // which stores nothing leaves a null, not old stack contents.
    write_u32(rdram, slot, 0);
    fn::message_receive_recomp(rdram, ctx, into(frame_queue), into(slot), 1u);
    write_u8(rdram, boot_frame_flag, 0);
    write_u16(rdram, boot_frame_budget, 800);

    const vaddr message = read_u32(rdram, slot);
    uint32_t go_on = 1;
    // The first halfword of a message is its kind; a null message is given kind 0 instead of being
    // read through.
    switch (message != 0 ? read_s16(rdram, message) : 0) {
        case retrace_notice: run_frame(rdram, ctx); break;
        case task_done: go_on = task_finished(rdram, ctx); break;
        case reset_notice:
            // Saves are drained first, as the idle routine need not return. If it does, go_on is
            // still 1 and the loop continues.
            drain_save_writes(rdram, ctx);
            reset_idle.load()(rdram);
            break;
        default: break;
    }
    ctx->r2 = go_on;
}

RECOMP_FUNC void frame_services_begin(uint8_t* rdram, recomp_context* ctx) {
    // Starts just past the preamble of this parity's list, so the preamble written once serves
    // each reuse of the list.
    set_cursor(rdram, read_u32(rdram, frame_data::frame_dl_resume + 4 * parity(rdram)));
    write_u32(rdram, controller_state_ptr, U32(fn::controller_update(rdram, ctx)));
    fn::frame_time_update(rdram, ctx);
    // Objects are told while the game is still running, since pause_hand_over sets game_paused
    // only at the end of the frame. Once it is set, the message is not repeated.
    if (read_u8(rdram, pause_request) != 0 && !paused(rdram)) {
        fn::object_broadcast_all(rdram, ctx, nullptr, pause_message);
    }
    fn::rumble_update(rdram, ctx);
    fn::controller_timer_start(rdram, ctx);
    fn::char_draw_buffers_swap(rdram, ctx);
    const vaddr camera = read_u32(rdram, camera_records);
    fn::music_frame_update(rdram, ctx, read_f32(rdram, camera + camera0_listener),
                           read_f32(rdram, camera + camera0_listener + 4),
                           read_f32(rdram, camera + camera0_listener + 8));
    fn::sound_frame_update(rdram, ctx);
    // Reseeding with one value each frame makes the random sequence that follows start alike every
    // time on this screen.
    if (read_u8(rdram, frontend_screen) == 2) fn::rand_seed(rdram, ctx, frontend_reseed);
    fn::func_10012020(rdram, ctx);
}

RECOMP_FUNC void frame_time_update(uint8_t* rdram, recomp_context* ctx) {
    const int32_t t = read_s32(rdram, frame_ticks);
    // Keeps the undivided count, because frame_ticks is rewritten below when a divisor is in
    // force.
    write_u32(rdram, frame_ticks_raw, static_cast<uint32_t>(t));
    const uint32_t d = read_u8(rdram, time_divisor);
    uint32_t k = 0;
    float time = 0.0f;
    // A divisor of 0 means full speed, 1 stops time with both time and k at 0, and a larger one
    // slows time by that factor. frame_time counts in units of two ticks, hence the 0.5.
    if (d == 0) {
        time = static_cast<float>(t) * 0.5f;
        k = static_cast<uint32_t>(t);
    } else if (d == 1) {
        write_u32(rdram, frame_ticks, 0);
        write_u8(rdram, half_tick_accum, 0);
    } else {
        time = (static_cast<float>(t) / static_cast<float>(d)) * 0.5f;
        // The remainder is carried so that slow motion loses no ticks. With d = 4 and t = 3, the
        // first frame gives k = 0 and carries 3; the next has 6, giving k = 1 and carrying 2.
        const uint32_t a = read_u32(rdram, time_divisor_carry) + static_cast<uint32_t>(t);
        k = a >= d ? a / d : 0;
        write_u32(rdram, time_divisor_carry, a - k * d);
        write_u32(rdram, frame_ticks, k);
    }
    // Halves the ticks and carries the odd one in the low bit. Two frames of 3 ticks from a carry
    // of 0 give 3, so 1 half-tick, then 1 + 3 = 4, so 2.
    const uint8_t c = static_cast<uint8_t>((read_u8(rdram, half_tick_accum) & 1) + k);
    write_u8(rdram, half_tick_accum, c);
    write_u8(rdram, frame_half_ticks, c >> 1);
    write_f32(rdram, frame_time, time);
    write_f32(rdram, frame_time_inv, time == 0.0f ? 0.0f : 1.0f / time);

    // Added in 64 bits and cut to 32, so the total wraps without signed overflow. After a wrap to
    // negative, the remainder by 30 is negative or zero too.
    const int32_t total = low32(static_cast<int64_t>(read_s32(rdram, ticks_total)) + static_cast<int32_t>(k));
    write_u32(rdram, ticks_total, static_cast<uint32_t>(total));
    write_u32(rdram, ticks_mod30, static_cast<uint32_t>(total % 30));

    uint8_t pos = read_u8(rdram, frame_time_history_pos);
    if (pos > 9) pos = 0;  // a position the ring cannot hold restarts it
    write_f32(rdram, frame_time_history + 4 * pos, time);
    write_u8(rdram, frame_time_history_pos, pos == 9 ? 0 : pos + 1);
    // Until ten times are stored the average is just this frame's time, so unfilled entries of the
    // ring never enter the sum.
    const uint8_t fill = read_u8(rdram, frame_time_history_fill);
    if (fill < 10) {
        write_u8(rdram, frame_time_history_fill, fill + 1);
        write_f32(rdram, frame_time_average, time);
        write_f32(rdram, frame_time_average_inv, read_f32(rdram, frame_time_inv));
    } else {
        float sum = 0.0f;
        for (uint32_t i = 0; i < 10; ++i) sum += read_f32(rdram, frame_time_history + 4 * i);
        const float average = sum * read_f32(rdram, average_factor);
        write_f32(rdram, frame_time_average, average);
        write_f32(rdram, frame_time_average_inv, average == 0.0f ? 0.0f : 1.0f / average);
    }
    // Comes last, so the script timers see this frame's times and totals.
    fn::script_timers_update(rdram, ctx);
}

RECOMP_FUNC void gfx_frame_lists_begin(uint8_t* rdram, recomp_context* ctx) {
    // The preambles are written whichever parity is current, so the writer
    // cannot tell the lists apart by the parity: a list too small for its
    // preamble (or none) gets none.
    const vaddr first = read_u32(rdram, frame_data::frame_display_lists);
    const vaddr second = read_u32(rdram, frame_data::frame_display_lists + 4);
    // The distance between the two lists stands for the size of each, whichever lies lower: starts
    // 0x8000 apart give 0x8000 bytes. Equal addresses give 0, so neither gets a preamble.
    const uint32_t capacity = first < second ? second - first : first - second;
    for (uint32_t p = 0; p < 2; ++p) {
        const vaddr start = p == 0 ? first : second;
        if (start == 0 || capacity < preamble_bytes) continue;
        DisplayListWriter dl(rdram, start);
        dl.put(0xDB060000, 0);
        dl.put(0xDB060000, 0);
        dl.put(dl::call_display_list(frame_setup_dl));
        dl.put(0xFE000000, read_u32(rdram, zbuffer_address));
        // Each list points at its own 16-byte viewport entry, p = 1 at 16 bytes past p = 0.
        dl.put(0xDC080008, read_u32(rdram, viewports) + viewport_record::rsp_viewports + 16 * p);
        // frame_services_begin resumes here. A list skipped above keeps its earlier resume
        // position.
        write_u32(rdram, frame_data::frame_dl_resume + 4 * p, dl.position());
    }
}

namespace {
// Name and address of a row come from the same macro argument, so the two cannot drift apart.
const FrameNeighbour neighbour_list[] = {
#define GAME_FRAME_NEIGHBOUR_ROW(name) {#name, fn::name.address},
    GAME_FRAME_NEIGHBOURS(GAME_FRAME_NEIGHBOUR_ROW)
#undef GAME_FRAME_NEIGHBOUR_ROW
};

const GameFunction functions[] = {
    GAME_FUNC(game_frame_sync, 0x150186D0, 0),
    GAME_FUNC(game_frame_run, 0x1501878C, 0),
    GAME_FUNC(frame_services_begin, 0x1501905C, 0),
    GAME_FUNC(frame_time_update, 0x15019F20, 0),
    GAME_FUNC(gfx_frame_lists_begin, 0x1501A39C, 0),
};
} // namespace

std::span<const FrameNeighbour> frame_neighbours() { return neighbour_list; }

// The extern is needed: a const at namespace scope is otherwise local to its source file and could
// not be linked from elsewhere.
extern const FunctionTable frame_routine_functions = functions;

} // namespace game
