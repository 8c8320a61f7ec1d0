/*
 * Runs the stages of a game frame: the update of game state, then per-view and whole-screen
 * drawing into a display list. The update routines work on state in rdram and call the subsystems
 * in a fixed order, while the drawing routines take a list position in a0, carry it through a Pass
 * and return the new one in v0. Drawing for a view goes from world to actors, overlays and front
 * end, and the whole-screen passes use a viewport record of their own. The pause flag steers
 * nearly everything: it stops most movement, suppresses the world and puts a stored picture behind
 * the screen.
 */
#include "game/gfx/frame_passes.h"

#include "game/camera/camera_record.h"
#include "game/frame.h"
#include "game/gfx/frame_neighbours.h"
#include "game/gfx/frame_routine.h"
#include "list_cursor.h"
#include "game/gfx/view_setup.h"
#include "game/gfx/viewports.h"
#include "game/host_hooks.h"
#include "game/kit.h"
#include "game/characters/anim_state.h"
#include "game/characters/character_frame.h"
#include "game/characters/player_life.h"
#include "game/characters/player_stats.h"
#include "game/characters/visibility.h"
#include "game/debris_effects/image_passes.h"
#include "game/framework/char_morphs.h"
#include "game/framework/room_warps.h"
#include "game/hud/hud_meters.h"
#include "game/menus/screen_fades.h"
#include "game/modes/game_modes.h"
#include "game/modes/object_passes.h"
#include "game/camera/camera.h"
#include "game/chardraw/draw_pass.h"
#include "game/chardraw/reflections.h"
#include "game/collision/point_queries.h"
#include "game/collision/world.h"
#include "game/emitters/afterimages.h"
#include "game/emitters/ambient_sets.h"
#include "game/emitters/shadows.h"
#include "game/framework/anim_surfaces.h"
#include "game/framework/level_object_waves.h"
#include "game/framework/scene_hooks.h"
#include "game/framework/screen_overlays.h"
#include "game/framework/screen_passes.h"
#include "game/gfx/asset_loader.h"
#include "game/gfx/backdrops.h"
#include "game/gfx/dbobj.h"
#include "game/gfx/scenery.h"
#include "game/gfx/setpiece_links.h"
#include "game/gfx/world_pass.h"
#include "game/hud/hud_draw.h"
#include "game/hud/sprites.h"
#include "game/hud/text_queue.h"
#include "game/hud/timed_zones.h"
#include "game/kernel/heap.h"
#include "game/lights/lights.h"
#include "game/menus/frontend.h"
#include "game/menus/iris.h"
#include "game/menus/letterbox.h"
#include "game/modes/scene_player.h"
#include "game/player/context_actions.h"
#include "game/player/frame_pass.h"
#include "game/scripting/entity_volumes.h"
#include "game/scripting/races.h"
#include "game/scripting/script_lists.h"

namespace game {

using namespace pass_state;

namespace {

// Read afresh at each use, so a change made by one step counts for the steps after it.
bool paused(uint8_t* rdram) { return read_u8(rdram, game_paused) != 0; }
// Selects one of two copies of per-frame data, such as viewport slots and matrices; 1 - parity
// names the other frame's copy.
uint32_t parity(uint8_t* rdram) { return read_u8(rdram, frame_parity) & 1; }
uint32_t last_view(uint8_t* rdram) { return static_cast<uint32_t>(read_s32(rdram, last_view_index)); }
vaddr record_of(uint8_t* rdram, uint32_t v) { return read_u32(rdram, viewports) + v * viewport_record::size; }

// Only the low half of a1 counts, sign-extended: 0x00010002 gives view 2.
uint32_t view_arg(const recomp_context* ctx) { return static_cast<uint32_t>(static_cast<int16_t>(U32(ctx->r5))); }

// A pass writing at one display-list position: its own commands and the
// drawing routines it runs on the position.
class Pass {
public:
    Pass(uint8_t* rdram, recomp_context* ctx, vaddr list) : rdram_(rdram), ctx_(ctx), list_(list) {}

    void put(uint32_t w0, uint32_t w1) {
        FrameListWriter dl(rdram_, list_);
        dl.put(w0, w1);
        list_ = dl.position();
    }
    template <typename Routine, typename... Args>
    void draw(const Routine& routine, Args... args) {
        // The routine's return value replaces the position, so draw suits only routines that
        // return the new end of the list. Those that return nothing useful are called directly.
        list_ = U32(routine(rdram_, ctx_, list_cursor(routine, list_), args...));
    }
    // The move-memory command of a record's RSP viewport slot.
    void viewport_slot(uint32_t v, uint32_t slot) {
        // Slots are 16 bytes each, so slot 1 starts 16 bytes after slot 0.
        put(0xDC080008, record_of(rdram_, v) + viewport_record::rsp_viewports + 16 * slot);
    }
    void viewport(uint32_t v) { viewport_slot(v, parity(rdram_)); }
    void scissor(uint32_t v) { draw(fn::gfx_set_scissor, v, 0u, 0u, 0u, 0u); }
    // Each object group is drawn twice, with a last argument of 0 and then 1; everything in the
    // first round precedes the second in the list.
    void objects(uint32_t group, uint32_t v) {
        draw(fn::objects_draw_pass, group, v, 0u);
        draw(fn::objects_draw_pass, group, v, 1u);
    }
    // A routine that takes the address of the position.
    template <typename Routine>
    void draw_through(const Routine& routine, uint32_t arg) {
        // The position is kept in the game's own stack, where the routine can advance it through
        // its address. It must be read back before the frame is released at the end of the scope.
        StackFrame frame(rdram_, ctx_, 0x20);
        write_u32(rdram_, frame.at(0x18), list_);
        routine(rdram_, ctx_, into(frame.at(0x18)), arg);
        list_ = read_u32(rdram_, frame.at(0x18));
    }
    void finish() { ctx_->r2 = reg_of(list_); }
    vaddr position() const { return list_; }

private:
    uint8_t* rdram_;
    recomp_context* ctx_;
    vaddr list_;
};

template <typename Routine>
bool call_true(uint8_t* rdram, recomp_context* ctx, const Routine& routine, uint32_t arg) {
    return routine(rdram, ctx, arg) != 0;
}

// The death mask has one bit per view: 0x0005 hides views 0 and 2. A full fade hides the view
// without the mask being read.
bool view_hidden(uint8_t* rdram, recomp_context* ctx, uint32_t v) {
    return call_true(rdram, ctx, fn::fade_is_full, v) ||
           (read_u16(rdram, frame_state::death_hide_views) >> v & 1) != 0;
}

bool no_world(uint8_t* rdram) { return paused(rdram) || read_s16(rdram, no_world_drawing) != 0; }

// The whole-screen record and current_viewport, as both whole-screen passes
// set them.
void full_screen_viewport(uint8_t* rdram, Pass& pass) {
    // With several views the record after the last one covers the whole screen: a last index of 3
    // selects record 4 and writes 4 to current_viewport. With a single view, record 0 already does
    // so and current_viewport is left alone. Slot 0 is used whatever the parity.
    const uint32_t last = last_view(rdram);
    if (last > 0) {
        write_u32(rdram, current_viewport, last + 1);
        pass.viewport_slot(last + 1, 0);
    } else {
        pass.viewport_slot(0, 0);
    }
    pass.draw(fn::gfx_set_scissor, 0xFFu, 0u, 0u, 0u, 0u);
}

// While paused the last shown frame, copied into the depth image on the
// first paused frame, is the background.
void pause_background(uint8_t* rdram, recomp_context* ctx, Pass& pass) {
    if (!paused(rdram)) {
        // Resetting the state here makes the next pause take a new picture.
        write_u8(rdram, pause_snapshot_state, 0);
        return;
    }
    const vaddr zbuffer = read_u32(rdram, zbuffer_address);
    const int8_t state = read_s8(rdram, pause_snapshot_state);
    // The depth buffer is free to hold the picture because view_draw_world does not run
    // frame_begin while paused, and so its depth clear does not happen.
    if (state == 0) {
        const uint32_t w = read_u32(rdram, screen_width), h = read_u32(rdram, screen_height);
        pass.put(0xFF100000 | ((w - 1) & 0xFFF), zbuffer);
        // The scissor takes quarter pixels: 320 by 240 becomes 1280 and 960, packed as 0x005003C0.
        pass.put(0xED000000, ((w * 4) & 0xFFF) << 12 | ((h * 4) & 0xFFF));
        // The source is the other framebuffer, since the current one is being drawn. Afterwards
        // the colour image must return to the frame.
        pass.draw(fn::fb_pass_a, ptr(read_u32(rdram, framebuffer_table + 4 * (1 - parity(rdram)))), 0u, 1u);
        pass.draw(fn::gfx_set_framebuffer);
        write_u8(rdram, pause_snapshot_state, 1);
    } else if (state < 5) {
        write_u8(rdram, pause_snapshot_state, static_cast<uint8_t>(state + 1));
        fn::fb_pass_b(rdram, ctx, into(zbuffer));
    }
    // Drawn on each paused frame, the first included, because the frame image needs its background
    // anew.
    pass.draw(fn::fb_pass_a, ptr(zbuffer), 0u, 1u);
}

} // namespace

RECOMP_FUNC void game_update_pass(uint8_t* rdram, recomp_context* ctx) {
    // Photo mode holds the game this frame: the frame goes on as after a pass.
    if (hooks::photo_mode_frame(rdram, ctx) != 0) {
        ctx->r2 = 1;
        return;
    }
    // Passes the two context arguments on, so that the list below reads as the plain order of the
    // frame.
    const auto run = [&](const auto& routine, auto... args) { routine(rdram, ctx, args...); };
    run(fn::segment_override_clear);
    run(fn::scripts_run_pass, 0u);
    run(fn::scripts_frame_update, 2u);
    write_u8(rdram, light_frame_byte, 0);
    run(fn::heap_age_blocks);
    run(fn::scene_clock_update, 0u);
    run(fn::reflections_clear);
    // These matrices are built from the cameras as they stood before this update. They are built
    // again after the cameras have moved.
    run(fn::viewports_build_matrices);
    run(fn::col_select_set, 0u);
    run(fn::dbobj_update_flags);
    // The pause check guards single steps instead of the whole pass: cameras, matrices and
    // character preparation go on, so a paused frame still has current data.
    if (!paused(rdram)) run(fn::dbobj_update_all, 1u);
    if (!paused(rdram)) run(fn::dbobj_contacts_process);
    run(fn::timed_blocks_tick);
    fn::game_update_characters(rdram, ctx);
    // The scene's order matters: a walk with 1, evaluation of the tracks, a walk with 0, then the
    // tracks are applied and the end is checked. All of it comes before the cameras, which can
    // then use the result.
    run(fn::scene_events_walk, 1u, 0u);
    run(fn::scene_tracks_evaluate, 0u);
    run(fn::scene_events_walk, 0u, 0u);
    run(fn::scene_tracks_apply, 0u);
    run(fn::scene_end_check, 0u);
    // Race cameras go first, ahead of the general camera update.
    if (read_s8(rdram, frame_state::script_movers_active) != 0) run(fn::race_cameras_update);
    run(fn::cameras_update_all);
    run(fn::chars_brain_pass);
    run(fn::col_select_set, 0u);
    // The last index plus one is the number of views: an index of 3 gives 4. Each camera's region
    // is looked up only after the cameras have moved.
    const uint32_t views = last_view(rdram) + 1;
    for (uint32_t v = 0; v < views; ++v) run(fn::col_region_for_camera, v);
    // The second build picks up the new camera positions. The sprite matrices and the visibility
    // update come after it and would otherwise lag a frame behind.
    run(fn::viewports_build_matrices);
    for (uint32_t v = 0; v < (views & 0xFF); ++v) run(fn::sprite_view_matrix_update, v);
    run(fn::dbobj_visibility_update, 0u);
    run(fn::scene_frame_hooks, read_u32(rdram, current_room), 0u);
    run(fn::frame_update_stub_a);
    run(fn::update_pass_stub, uint32_t{read_u8(rdram, frame_parity)});
    run(fn::afterimage_list_update, 0u);
    if (!paused(rdram)) {
        run(fn::object_global_frame_hooks);
        run(fn::objects_update_late);
    }
    run(fn::chars_prepare_all);
    if (read_u8(rdram, mp_room_flag) == 0) run(fn::entity_proximity_update);
    run(fn::dbobj_matrices_build);
    run(fn::afterimage_list_update, 1u);
    run(fn::room_environment_update, read_u32(rdram, current_room));
    run(fn::chars_shadows_update);
    run(fn::dbobj_companions_update);
    if (read_u8(rdram, pending_weapon_pass) != 0) run(fn::func_150636F0);
    if (!paused(rdram)) {
        run(fn::ambient_slots_frame_update);
        run(fn::objects_update_all);
        run(fn::dbobj_waves_update);
    }
    if (!paused(rdram)) run(fn::iris_wipe_update);
    run(fn::screen_tint_tick);
    run(fn::screen_pulse_tick);
    run(fn::chars_reflections_update);
    run(fn::light_frame_stub);
    // Counters are pairs of words and only the second one rises: for i = 2 that is offset 20. They
    // advance while paused too, but not on a frame held by photo mode.
    for (uint32_t i = 0; i < update_counter_count; ++i) {
        const vaddr counter = update_counters + 8 * i + 4;
        write_u32(rdram, counter, read_u32(rdram, counter) + 1);
    }
    ctx->r2 = 1;
}

RECOMP_FUNC void game_update_characters(uint8_t* rdram, recomp_context* ctx) {
    fn::entity_sound_zones_update(rdram, ctx, read_s32(rdram, character_frame::frame_ticks));
    fn::chars_activity_update(rdram, ctx);
    fn::frame_update_stub_b(rdram, ctx);
    if (!paused(rdram)) {
        // Only the exact value 1 updates all characters; otherwise the player update runs alone.
        // Size and death updates below run even while paused.
        if (read_u8(rdram, full_character_update) == 1) fn::characters_update_all(rdram, ctx);
        else fn::player_frame_update(rdram, ctx);
        fn::player_stats_tick(rdram, ctx, read_u16(rdram, player_stats::players_active_mask));
    }
    fn::players_size_update(rdram, ctx);
    fn::players_death_update(rdram, ctx);
}

RECOMP_FUNC void game_update_late(uint8_t* rdram, recomp_context* ctx) {
    // Only the object hooks stop for a pause; the morph cache keeps ageing.
    if (!paused(rdram)) fn::object_classes_frame_hooks(rdram, ctx);
    fn::char_morph_cache_age(rdram, ctx);
    if (read_u8(rdram, mp_room_flag) == 0) fn::hud_meters_update(rdram, ctx);
}

RECOMP_FUNC void view_update_once(uint8_t* rdram, recomp_context* ctx) {
    // The view is in a0 here, not in a1 as in the drawing passes, because there is no list to
    // pass.
    const uint32_t v = static_cast<uint32_t>(static_cast<int16_t>(U32(ctx->r4)));
    // Marks the phase for the length of this routine. It is cleared on the last line, so a return
    // added in between would leave it set.
    write_u32(rdram, run_phase, gfx_lockup_phase);
    if (!call_true(rdram, ctx, fn::fade_is_done, v) && !paused(rdram)) {
        fn::fade_tick(rdram, ctx, v);
    }
    fn::view_light_dir_step(rdram, ctx, v);
    const float pitch = load(rdram, camera_of_view(rdram, v), camera_record::pitch);
    // One slot serves all views, so it holds the value of the view updated last. The negative
    // value is stored as 0xFC18.
    write_u16(rdram, camera_pitch_depth, static_cast<uint16_t>(pitch < 0.0f ? -1000 : 5000));
    fn::room_warp_update(rdram, ctx, v);
    write_u32(rdram, run_phase, 0);
}

RECOMP_FUNC void view_draw_world(uint8_t* rdram, recomp_context* ctx) {
    const uint32_t v = view_arg(ctx);
    Pass pass(rdram, ctx, U32(ctx->r4));
    fn::view_cone_update(rdram, ctx, v);
    pass.viewport(v);
    pass.scissor(v);
    // The hook finds the current position in v0. The pass continues from its own copy, and finish
    // writes v0 again.
    ctx->r2 = reg_of(pass.position());
    hooks::widescreen_enable_extended_gbi(rdram, ctx);
    if (!no_world(rdram)) {
        // Runs for a hidden view as well, because view 0 clears depth and draws the dividers for
        // the whole screen. Only the lights and the world depend on the view being visible.
        pass.draw(fn::frame_begin, read_u32(rdram, current_room));
        if (!view_hidden(rdram, ctx, v)) {
            pass.draw(fn::light_frame_setup, v);
            pass.draw(fn::func_1510B9D0, v);
        }
    }
    pass.finish();
}

RECOMP_FUNC void view_draw_actors(uint8_t* rdram, recomp_context* ctx) {
    const uint32_t v = view_arg(ctx);
    Pass pass(rdram, ctx, U32(ctx->r4));
    if (no_world(rdram) || view_hidden(rdram, ctx, v)) return pass.finish();
    // With several views, another view's commands may have come since this view's world was drawn,
    // so its viewport, lights, cone and scissor are set up again. A single view still has them.
    if (last_view(rdram) > 0) {
        pass.draw(fn::gfx_viewport_begin, v);
        pass.draw(fn::light_frame_setup, v);
        fn::view_cone_update(rdram, ctx, v);
        pass.viewport(v);
        pass.scissor(v);
    }
    pass.draw(fn::dbobj_draw_pass, 1u, v);
    // The same effect pass runs here in mode 2 and at the start of screen_draw_pass in mode 1, so
    // at most one of the two draws it for a given mode.
    if (read_u8(rdram, screen_pass_mode) == 2) pass.draw(fn::screen_effect_pass);
    pass.objects(actor_start_objects, v);
    pass.draw(fn::shadow_pass_draw, v);
    pass.scissor(v);
    pass.draw(fn::chars_draw_all, 1u, v);
    pass.draw(fn::reflections_draw_bodies, v);
    // Loads the identity as the model matrix, so the layers do not inherit the transform of the
    // last character drawn.
    pass.put(0xDA380003, frame_state::identity_fixed_matrix);
    // Bit 0 of the camera's condition flags swaps the layers around the middle object pass: set
    // gives A, objects, B; clear gives B, objects, A. What comes later in the list can cover or
    // blend over what came before.
    const bool a_first = (load(rdram, camera_of_view(rdram, v), camera_record::condition_flags) & 1) != 0;
    if (a_first) pass.draw(fn::view_draw_layer_a, v);
    else pass.draw(fn::view_draw_layer_b, v);
    pass.draw(fn::dbobj_draw_pass, 0u, v);
    if (a_first) pass.draw(fn::view_draw_layer_b, v);
    else pass.draw(fn::view_draw_layer_a, v);
    pass.draw(fn::afterimage_list_draw, 0u, v);
    pass.draw(fn::afterimage_list_draw, 1u, v);
    pass.draw(fn::chars_draw_all, 2u, v);
    pass.objects(actor_end_objects, v);
    pass.finish();
}

RECOMP_FUNC void view_draw_layer_a(uint8_t* rdram, recomp_context* ctx) {
    const uint32_t v = view_arg(ctx);
    Pass pass(rdram, ctx, U32(ctx->r4));
    // Multiplayer rooms skip the surfaces of this layer; layer B draws its own in every room.
    if (read_u8(rdram, mp_room_flag) == 0) pass.draw_through(fn::anim_surface_draw, 1);
    pass.objects(layer_a_objects, v);
    pass.draw(fn::scene_draw_hook, read_u32(rdram, current_room), v);
    pass.finish();
}

RECOMP_FUNC void view_draw_layer_b(uint8_t* rdram, recomp_context* ctx) {
    const uint32_t v = view_arg(ctx);
    Pass pass(rdram, ctx, U32(ctx->r4));
    pass.draw(fn::room_draw_hook_b, read_u32(rdram, current_room), v);
    pass.objects(layer_b_objects, v);
    pass.draw_through(fn::anim_surface_draw, 2);
    pass.finish();
}

RECOMP_FUNC void screen_draw_pass(uint8_t* rdram, recomp_context* ctx) {
    // The hook runs before any command of this pass is written.
    hooks::pause_snapshot_hook(rdram, ctx);
    Pass pass(rdram, ctx, U32(ctx->r4));
    if (read_u8(rdram, screen_pass_mode) == 1) pass.draw(fn::screen_effect_pass);
    // Must precede the background and overlays, which would otherwise be cut to the box of the
    // last view drawn.
    full_screen_viewport(rdram, pass);
    pause_background(rdram, ctx, pass);
    // A full fade on view 0 drops the overlays, the fill and the letterbox; the pulse and the
    // objects are still drawn.
    if (!call_true(rdram, ctx, fn::fade_is_full, 0)) {
        pass.draw(fn::screen_overlays_draw, read_u32(rdram, current_room));
        pass.draw(fn::screen_fill_pass);
        pass.draw(fn::letterbox_draw);
    }
    pass.draw(fn::screen_pulse_draw);
    // The HUD already goes when a pause is requested. If the frame drawn then is the one copied by
    // pause_background, the frozen picture has no HUD either.
    if (!paused(rdram) && read_u8(rdram, frame_state::pause_request) == 0) pass.draw(fn::hud_draw);
    pass.objects(screen_objects, 0);
    pass.draw(fn::sprite_begin);
    pass.finish();
}

RECOMP_FUNC void view_draw_overlays(uint8_t* rdram, recomp_context* ctx) {
    const uint32_t v = U32(ctx->r5);
    Pass pass(rdram, ctx, U32(ctx->r4));
    pass.viewport(v);
    pass.scissor(v);
    pass.draw(fn::screen_tint_draw, v);
    // The fade comes after the tint and the iris after the fade, so each covers what was drawn
    // earlier.
    pass.draw(fn::fade_draw, v);
    pass.draw(fn::iris_draw, v);
    // Either mask is enough: 0x0001 and 0x0004 join to 0x0005, which shows the overlay on views 0
    // and 2.
    const uint32_t death = read_u16(rdram, frame_state::death_hide_views) | read_u16(rdram, frame_state::death_image_views);
    if ((death >> v & 1) != 0) pass.draw(fn::eliminated_overlay_draw, v);
    pass.objects(overlay_objects, v);
    pass.finish();
}

RECOMP_FUNC void view_draw_frontend(uint8_t* rdram, recomp_context* ctx) {
    const uint32_t v = U32(ctx->r5);
    const uint32_t p = parity(rdram);
    // Each record holds two 64-byte projection matrices, one for each parity.
    const vaddr projection = record_of(rdram, v) + viewport_record::projection_fixed + 64 * p;
    Pass pass(rdram, ctx, U32(ctx->r4));
    pass.viewport(v);
    pass.scissor(v);
    pass.put(0xDA380003, frame_state::identity_fixed_matrix);
    // The projection is loaded without the camera's view matrix, so what follows is placed
    // relative to the screen's own axes and not the world.
    pass.put(0xDA380007, projection);
    if (read_u32(rdram, current_room) == frontend_room) pass.draw(fn::chars_draw_all, 6u, v);
    pass.objects(frontend_objects, 0);
    // Restores the usual state for later drawing: the projection is loaded again and the view
    // matrix multiplied onto it. For view 1 that matrix is 64 bytes into the array chosen by
    // parity.
    pass.put(0xDA380007, projection);
    pass.put(0xDA380005, read_u32(rdram, camera_view_matrices + 4 * p) + 64 * v);
    pass.finish();
}

RECOMP_FUNC void screen_draw_frontend(uint8_t* rdram, recomp_context* ctx) {
    Pass pass(rdram, ctx, U32(ctx->r4));
    full_screen_viewport(rdram, pass);
    pass.draw(fn::frontend_view_hook);
    // Queued text goes last, so it lies over whatever the front-end hook has drawn.
    pass.draw(fn::text_flush);
    pass.finish();
}

namespace {
// Pairs each pass with its address in the game, in ascending order; the names must match the
// functions above.
const GameFunction functions[] = {
    GAME_FUNC(game_update_characters, 0x15018DFC, 0),
    GAME_FUNC(view_draw_layer_a, 0x15018E88, 0),
    GAME_FUNC(view_draw_layer_b, 0x15018F08, 0),
    GAME_FUNC(view_update_once, 0x15018F80, 0),
    GAME_FUNC(game_update_pass, 0x15019130, 0),
    GAME_FUNC(game_update_late, 0x15019414, 0),
    GAME_FUNC(view_draw_world, 0x15019464, 0),
    GAME_FUNC(view_draw_actors, 0x150195A0, 0),
    GAME_FUNC(screen_draw_pass, 0x150198FC, 0),
    GAME_FUNC(view_draw_overlays, 0x15019BB8, 0),
    GAME_FUNC(view_draw_frontend, 0x15019CC8, 0),
    GAME_FUNC(screen_draw_frontend, 0x15019E60, 0),
};
} // namespace

extern const FunctionTable frame_draw_pass_functions = functions;

} // namespace game
