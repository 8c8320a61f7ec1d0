/*
 * Moves play into another room in two stages. room_change records the requested room and resets
 * the state of the last visit; func_15007B3C then releases the old level's memory, loads the new
 * room and rebuilds what hangs on it, taking the room from pending_room and current_room instead
 * of from arguments. The steps pass their results on through words in game memory, so the order of
 * calls is the contract between them. Beside these stand three small resets and a converter that
 * turns a stored record into a region object.
 */
#include "game/framework/room_change.h"

#include "game/characters/character_record.h"
#include "game/frame.h"
#include "game/framework/level_info.h"
#include "game/framework/main_loop.h"
#include "game/framework/room_data.h"
#include "game/framework/state_resets.h"
#include "game/gfx/viewports.h"
#include "game/host_hooks.h"
#include "game/kernel/scheduler.h"
#include "game/kit.h"
#include "game/behaviours/common/angles.h"
#include "game/characters/character_services.h"
#include "game/chardraw/task_select.h"
#include "game/emitters/level_effects.h"
#include "game/framework/level_resets.h"
#include "game/framework/room_entry_steps.h"
#include "game/framework/room_resets.h"
#include "game/framework/room_warps.h"
#include "game/framework/script_progress.h"
#include "game/menus/iris.h"
#include "game/menus/match.h"
#include "game/scripting/bot_board.h"
#include "game/audio/sound_environment.h"
#include "game/audio/sound_rooms.h"
#include "game/audio/speech.h"
#include "game/behaviours/common/anim_surface_setup.h"
#include "game/behaviours/common/entity_lights.h"
#include "game/behaviours/common/level_entity_pass.h"
#include "game/behaviours/common/room_start.h"
#include "game/behaviours/common/room_startup_steps.h"
#include "game/camera/camera.h"
#include "game/characters/player_life.h"
#include "game/characters/player_stats.h"
#include "game/characters/talk.h"
#include "game/debris_effects/rumble.h"
#include "game/emitters/effect_table.h"
#include "game/fire_effects/stat_counter_popup.h"
#include "game/framework/asset_tree.h"
#include "game/framework/camera_setup.h"
#include "game/framework/collision_build.h"
#include "game/framework/controllers.h"
#include "game/framework/font_glyphs.h"
#include "game/framework/level_geometry.h"
#include "game/framework/level_object_waves.h"
#include "game/framework/level_objects.h"
#include "game/framework/level_sky.h"
#include "game/framework/room_music.h"
#include "game/framework/scene_hooks.h"
#include "game/gfx/setpiece_links.h"
#include "game/gfx/view_setup.h"
#include "game/hud/collision_probe.h"
#include "game/kernel/boot.h"
#include "game/kernel/heap.h"
#include "game/menus/setup_screens.h"
#include "game/modes/game_modes.h"
#include "game/scripting/entity_volumes.h"
#include "game/scripting/room_markers.h"
#include "game/scripting/script_lists.h"

namespace game {

using namespace room_state;

namespace {

// Slots 0 to 24 are visited by the loop near the end of func_15007B3C.
constexpr uint32_t trigger_pass_slots = 25;
constexpr int32_t front_end_room = 29;
// While this is the current room, a pending restart stays set and no popup is created for it.
constexpr int32_t restart_hold_room = 34;

// Per-room code-page flag bits: arenas have fixed counts, other rooms 235
// plus the level's own extra (room 19 drops it once its progress bit is set).
uint32_t flag_bit_count(uint8_t* rdram, int32_t room) {
    // The extra is a signed byte, so a level can lower the count as well as raise it: an extra of
    // -3 gives 232. The header has to be that of the room asked about, which is why func_15007B3C
    // downloads the level info before it calls this.
    const vaddr header = read_u32(rdram, state_data::level_info_header);
    const int32_t extra = read_s8(rdram, header + level_info_field::flag_bits_extra);
    switch (room) {
    case 19: {
        const vaddr progress = read_u32(rdram, task_progress_bits);
        return (read_u8(rdram, progress + 0x11) & 4) != 0 ? 235 : static_cast<uint32_t>(235 + extra);
    }
    // These rooms ignore the level's extra. is_arena in room_data.cpp lists the same eight rooms,
    // so the two lists have to change together.
    case 26: case 43: case 45: case 48: return 259;
    case 36: return 243;
    case 51: case 63: return 251;
    case 52: return 267;
    default: return static_cast<uint32_t>(235 + extra);
    }
}

// task_progress_bits holds a pointer to the bits, hence the read inside the read. With several
// bits in the mask, one set bit is enough for true.
bool progress_bit(uint8_t* rdram, uint32_t byte, uint8_t mask) {
    return (read_u8(rdram, read_u32(rdram, task_progress_bits) + byte) & mask) != 0;
}

// The room-entry opening of every active view, when the front end started
// play or a scripted entrance asked for it.
void screen_effects(uint8_t* rdram, recomp_context* ctx) {
    if (read_u8(rdram, start_mode) == 0 && read_u8(rdram, transition_mode) != 2) return;
    // A running cutscene or transition mode 1 suppresses the resets, but start_mode is still
    // cleared below. The request is therefore used up by this entry and does not carry over to the
    // next room.
    if (read_u8(rdram, cutscene_flag) != 1 && read_u8(rdram, transition_mode) != 1) {
        const int32_t views = S32(fn::mp_active_player_count(rdram, ctx));
        for (int32_t p = 0; p < views; p++) fn::viewport_fx_reset(rdram, ctx, static_cast<uint32_t>(p));
    }
    write_u8(rdram, start_mode, 0);
}

} // namespace

// Takes the mode in r4, the player mask in r5 and the room in r6. The room is cut to 16 bits and
// sign-extended, so 0x1FFFF arrives as -1. No room data is loaded here; that is left to
// func_15007B3C.
RECOMP_FUNC void room_change(uint8_t* rdram, recomp_context* ctx) {
    const uint32_t mode = U32(ctx->r4);
    const uint32_t mask = U32(ctx->r5);
    const uint32_t room = static_cast<uint32_t>(static_cast<int16_t>(U32(ctx->r6)));
    hooks::skip_intro_on_room_change(rdram, ctx);
    StackFrame frame(rdram, ctx, 32);
    // func_15007B3C raises this byte to 1 only when it finds 0, so a 2 written here is still 2
    // after the load has begun.
    write_u8(rdram, room_entry_frame, 2);
    fn::task_select_reset(rdram, ctx);
    // Both words are set together, so a call below that looks at either one finds the new room.
    write_u32(rdram, pending_room, room);
    write_u32(rdram, current_room, room);
    fn::warp_slots_reset(rdram, ctx, uint32_t{read_u8(rdram, pending_entrance)});
    fn::entry_request_clear(rdram, ctx);
    fn::room_flags_clear(rdram, ctx);
    fn::player_stats_init(rdram, ctx, mode, mask);
    // The view count is looked up through the game_mode word, not through the mode argument, and
    // after player_stats_init has been given that argument. The table holds signed bytes.
    const int32_t views = read_s8(rdram, mode_views + read_u32(rdram, game_mode));
    fn::func_15015F40(rdram, ctx, static_cast<uint32_t>(views), room);
    fn::hud_health_meter_init(rdram, ctx);
    fn::room_scripts_reset(rdram, ctx);
    fn::bot_board_clear(rdram, ctx);
    fn::level_music_release(rdram, ctx);
    write_u8(rdram, rumble_probe_request, 1);
    // func_15007B3C acts on this flag and the next one. A caller that wants the restart popup or
    // the 255 framebuffer fill has to set them after this call, since a value set earlier is lost
    // here.
    write_u8(rdram, restart_pending, 0);
    write_u8(rdram, framebuffer_clear_request, 0);
    hooks::skip_intro_settle(rdram, ctx);
}

// Builds the room named by pending_room. It frees the old level, carries the players over,
// switches current_room, resets and loads the room's systems, and last runs scripts, entities and
// a respawn if one is due. Loaders that allocate level memory must stay below the call that frees
// it, and steps that use room() must stay below the switch of current_room.
RECOMP_FUNC void func_15007B3C(uint8_t* rdram, recomp_context* ctx) {
    StackFrame frame(rdram, ctx, 40);
    // The byte lives in the stack frame because players_room_transfer takes its address, which a
    // host variable would not have.
    const vaddr entrance_byte = frame.at(0x18);
    // Reads the word again at each use, so a change made by one callee is seen by the steps after
    // it. Until the switch further down, current_room may still name the room being left, so the
    // earlier steps read pending_room.
    const auto room = [&] { return read_u32(rdram, current_room); };

    if (read_u8(rdram, room_entry_frame) == 0) write_u8(rdram, room_entry_frame, 1);
    // Freeing comes before loading so that two rooms need not fit in memory at once. Pointers into
    // the old level's blocks are stale from here until their own loader replaces them.
    fn::heap_free_level_blocks(rdram, ctx);
    // The old room's placements went with its memory; the start-point step
    // runs before the new ones are loaded and must not read them.
    write_u32(rdram, room_data::placement_table, 0);
    write_u8(rdram, room_data::placement_count, 0);
    write_u8(rdram, room_data::template_count, 0);
    // This has to precede flag_bit_count, which reads its extra from the level info header.
    fn::level_info_download(rdram, ctx, read_u32(rdram, pending_room));
    fn::code_page_cache_resize(rdram, ctx, flag_bit_count(rdram, read_s32(rdram, pending_room)));
    write_u8(rdram, motor_stop_request, 0);
    fn::func_1500E738(rdram, ctx);
    fn::particle_table_reset(rdram, ctx);
    write_u32(rdram, halo_count, 0);
    write_u32(rdram, trail_pair_delay, 0);
    fn::behaviour_words_clear(rdram, ctx);

    write_u32(rdram, audio_flush_request, 1);
    write_u8(rdram, entrance_byte, read_u8(rdram, pending_entrance));
    // The transfer is handed the entrance byte; it neither reads nor changes it.
    const uint32_t respawn = U32(fn::players_room_transfer(rdram, ctx, ptr(entrance_byte)));
    // On front-end screen 2 the front end's own entrance replaces the pending one. This happens
    // after the transfer, which has already been given the byte's address.
    if (read_u8(rdram, frontend_screen) == 2) write_u8(rdram, entrance_byte, read_u8(rdram, frontend_entrance));
    // Fixed from here on: the camera, the resume entrance and the respawn all get this one value,
    // even if pending_entrance changes during the load.
    const uint32_t entrance = read_u8(rdram, entrance_byte);

    // The old value must be saved before it is overwritten; in the other order previous_room would
    // simply repeat the new room.
    write_u32(rdram, previous_room, read_u32(rdram, current_room));
    write_u32(rdram, current_room, read_u32(rdram, pending_room));
    hooks::room_entered(rdram, ctx);
    fn::room_ambient_setup(rdram, ctx);
    fn::effect_table_reset(rdram, ctx);
    write_u8(rdram, frame_time_history_pos, 0);
    write_u8(rdram, frame_time_history_fill, 0);
    write_u8(rdram, time_divisor, 0);
    fn::room_lists_clear(rdram, ctx);
    // The request works once: it selects the 255 fill for this entry and is cleared, so the next
    // entry gets the 0 fill again unless somebody asks anew.
    if (read_u8(rdram, framebuffer_clear_request) != 0) {
        fn::video_framebuffers_setup(rdram, ctx, 255u, 255u, 255u);
        write_u8(rdram, framebuffer_clear_request, 0);
    } else {
        fn::video_framebuffers_setup(rdram, ctx, 0u, 0u, 0u);
    }
    // With mp_room_flag set, or once this progress bit is set, the health targets keep the values
    // they already have.
    if (read_u8(rdram, mp_room_flag) == 0 && !progress_bit(rdram, 0x18, 1)) {
        write_u8(rdram, hud_health_target, 3);
        write_u8(rdram, hud_health_target + 1, 3);
        fn::func_15085710(rdram, ctx, 0u, 5u, 3u);
    }
    fn::col_probe_reach_set(rdram, ctx, room());
    fn::rumble_stop_all(rdram, ctx);
    fn::dl_pools_setup(rdram, ctx);
    fn::characters_reset(rdram, ctx);
    // Allocates from level memory, so it would lose its tables if it ran before
    // heap_free_level_blocks.
    fn::level_entities_load(rdram, ctx, room());
    fn::talk_state_reset(rdram, ctx);
    fn::viewports_setup(rdram, ctx, read_u32(rdram, main_loop_data::requested_last_view), 1u);
    fn::asset_refcounts_clear(rdram, ctx);
    fn::viewport_fx_clear_all(rdram, ctx);
    fn::level_texcoord_anims_reset(rdram, ctx);
    fn::dbobj_waves_clear(rdram, ctx);
    fn::anim_surface_reset(rdram, ctx);
    fn::ledge_result_reset(rdram, ctx);
    fn::script_flags_clear(rdram, ctx);
    fn::char_attachments_reset(rdram, ctx);
    fn::char_matrix_buffers_alloc(rdram, ctx);
    fn::scripts_room_rebind(rdram, ctx);
    fn::fog_presets_init(rdram, ctx, room());
    fn::download_reset_stub(rdram, ctx);
    fn::download_room_stub(rdram, ctx, room());
    fn::level_geometry_load(rdram, ctx, room());
    fn::dbobj_table_build(rdram, ctx, room(), 1u);
    fn::dbobj_selected_cache(rdram, ctx);
    fn::setpiece_links_clear(rdram, ctx);
    fn::room_collision_setup(rdram, ctx, room());
    fn::col_trees_setup(rdram, ctx);
    fn::room_step_noop(rdram, ctx, room());
    // Shifts its references by first_list_count, so that count must already belong to this room.
    // Keep the call below dbobj_table_build.
    fn::dbobj_groups_load(rdram, ctx, room());
    fn::dbobj_place_all(rdram, ctx, room());
    fn::room_entry_state_reset(rdram, ctx, room());
    fn::func_150000B0(rdram, ctx);
    fn::sound_level_setup(rdram, ctx, room());
    fn::speech_room_change(rdram, ctx, room());
    fn::sound_env_reset(rdram, ctx);
    fn::controller_timer_start(rdram, ctx);
    fn::object_lists_clear(rdram, ctx, 1u);
    fn::transition_hook_run(rdram, ctx, 1u);
    // func_150169A0 reads the player_starts pointer and, in a room without start records, fills a
    // start from the first placement. The load therefore comes first, and camera_setup, which is
    // given the entrance, follows both.
    fn::player_starts_load(rdram, ctx, room());
    fn::func_150169A0(rdram, ctx, room());
    fn::camera_setup(rdram, ctx, room(), entrance);
    fn::player_body_size_set(rdram, ctx);
    fn::level_view_setup(rdram, ctx, room());
    fn::view_set_ortho(rdram, ctx, 0u);
    // This is the index of the last view, not a count, so the loop includes it: 0 raises one
    // camera's timer and 3 raises four.
    const int32_t last_view = read_s32(rdram, last_view_index);
    for (int32_t c = 0; c <= last_view; c++) {
        fn::camera_timer_raise(rdram, ctx, ptr(read_u32(rdram, camera_records) + camera_record_size * static_cast<uint32_t>(c)), 1);
    }
    fn::room43_setup(rdram, ctx, room());
    fn::room_record_list_load(rdram, ctx, room());
    fn::level_entity_lights_setup(rdram, ctx);
    fn::func_15000AD0(rdram, ctx, room());
    if (read_s32(rdram, current_room) == front_end_room) fn::frontend_figures_forget(rdram, ctx);
    fn::room_start_setup(rdram, ctx, room());
    fn::room_flare_setup(rdram, ctx, room());
    fn::room_markers_load(rdram, ctx, room());
    fn::morph_cache_slots_clear(rdram, ctx);
    fn::view_light_dir_step(rdram, ctx, 0u);
    fn::lip_sync_reset(rdram, ctx);

    // Set ahead of the two script updates below, in place of whatever tick count the previous
    // frame left.
    write_u32(rdram, frame_ticks, 2);
    fn::text_flag_clear(rdram, ctx);
    fn::player_flag_bits_reset(rdram, ctx);
    fn::player_stats_init_hook(rdram, ctx, uint32_t{read_u16(rdram, active_player_mask)});
    fn::effect_asset_slots_reset(rdram, ctx);
    fn::model_parts_reset(rdram, ctx);
    fn::player_records_setup(rdram, ctx);
    fn::room_entry_pending_place(rdram, ctx);
    if (read_u8(rdram, mp_room_flag) == 0) fn::func_15085710(rdram, ctx, 0u, 9u, read_u32(rdram, stats_op9_value));
    // Stored before progress_autosave_check runs further down. In a room that does not allow
    // autosaving, the earlier resume entrance stays.
    if (fn::room_allows_autosave(rdram, ctx) != 0) write_u8(rdram, resume_entrance, static_cast<uint8_t>(entrance));
    write_u8(rdram, level_exit_request, 1);
    // The pass with 4 comes before the pass with 1, and both come before entities are initialised
    // and players respawn, so those steps see what the scripts changed.
    fn::scripts_frame_update(rdram, ctx, 4u);
    fn::scripts_frame_update(rdram, ctx, 1u);
    fn::level_entities_init(rdram, ctx);
    // The transfer's result is one higher than the value handed on, which leaves 0 free to mean no
    // respawn: 1 passes 0 and 3 passes 2.
    if (respawn != 0) fn::player_respawn_at_entry(rdram, ctx, entrance, respawn - 1);
    fn::frontend_flag_clear(rdram, ctx);
    screen_effects(rdram, ctx);
    fn::hud_state_reset(rdram, ctx);
    fn::gfx_ucode_load(rdram, ctx);
    for (uint32_t slot = 0; slot < trigger_pass_slots; slot++) {
        const vaddr record = character_of_slot(slot);
        // A class word of 0 skips the slot before its player byte is looked at; after that, a
        // player byte of 0xFF skips it too.
        if (read_u32(rdram, record + character_record::class_word) == 0) continue;
        if (read_u8(rdram, record + character_record::player) == 0xFF) continue;
        fn::func_150A11C4(rdram, ctx, into(record));
    }
    // Clearing the flag before creating the popup makes one request give one popup.
    if (read_u8(rdram, restart_pending) != 0 && read_s32(rdram, current_room) != restart_hold_room) {
        write_u8(rdram, restart_pending, 0);
        fn::stat_counter_popup_create(rdram, ctx, 0xFFu, 1u);
    }
    fn::progress_autosave_check(rdram, ctx);
    // Leaves both words equal. A room number that one of the calls above wrote to pending_room is
    // dropped here.
    write_u32(rdram, pending_room, read_u32(rdram, current_room));
    fn::rumble_halt_all(rdram, ctx);
}

// The seven words lie apart from one another, so one clear over a range would hit other data.
// Nothing is freed here; func_15007B3C calls this after the level's blocks are gone.
RECOMP_FUNC void room_lists_clear(uint8_t* rdram, recomp_context* ctx) {
    for (const vaddr a : {0x800D3668u, 0x800CBE00u, 0x800DDD64u, 0x800DF7C8u, 0x800DF7CCu, 0x800D245Cu, 0x800D2548u}) {
        write_u32(rdram, a, 0);
    }
}

RECOMP_FUNC void entry_request_clear(uint8_t* rdram, recomp_context* ctx) {
    write_u8(rdram, state_data::pending_entry, 0);
    write_u8(rdram, 0x800C3C88, 0);
}

// Resets a block of five words: the lookup of character 1 at +0, three zero floats at +4, +8 and
// +0xC, and the same lookup, made a second time, at +0x10.
RECOMP_FUNC void player_ref_reset(uint8_t* rdram, recomp_context* ctx) {
    constexpr vaddr refs = 0x80088720;
    StackFrame frame(rdram, ctx, 24);
    write_u32(rdram, refs, U32(fn::char_lookup(rdram, ctx, 1u)));
    for (uint32_t i = 1; i <= 3; i++) write_f32(rdram, refs + 4 * i, 0.0f);
    write_u32(rdram, refs + 0x10, U32(fn::char_lookup(rdram, ctx, 1u)));
}

// Takes a record address in r4 and builds a 0x50-byte descriptor in its own stack frame from the
// record's position, two angles and length, then has the region object created from it.
RECOMP_FUNC void region_object_from_record(uint8_t* rdram, recomp_context* ctx) {
    constexpr vaddr angle_scale = 0x80095B40;
    constexpr vaddr constants = 0x80095B44;  // two factors, then three more values
    const vaddr record = U32(ctx->r4);
    StackFrame frame(rdram, ctx, 0x80);
    // Sets one bit and keeps the others. The bit is not tested here, so keeping to one object per
    // record is up to the caller.
    write_u8(rdram, record + 0x16, read_u8(rdram, record + 0x16) | 4);
    const float k = read_f32(rdram, angle_scale);
    // The shift by 64 falls at different points for the two angles. If both products are 10.5, a
    // becomes 10 and the polar angle -54, while b is shifted first and then truncated toward zero,
    // from -53.5 to -53.
    const auto a = static_cast<int16_t>(trunc_w_s(read_f32(rdram, record + 0x10) * k));
    const auto b = static_cast<int16_t>(trunc_w_s(read_f32(rdram, record + 0x0C) * k - 64.0f));
    const float length = static_cast<float>(read_s16(rdram, record + 6));
    const vaddr out_x = frame.at(0x10);
    const vaddr out_z = frame.at(0x14);
    fn::polar_to_xz(rdram, ctx, static_cast<uint32_t>(static_cast<int16_t>(a - 64)), length, into(out_x), into(out_z));
    const float dx = read_f32(rdram, out_x);
    const float dz = read_f32(rdram, out_z);
    const float x = static_cast<float>(read_s16(rdram, record + 0));
    const float y = static_cast<float>(read_s16(rdram, record + 2));
    const float z = static_cast<float>(read_s16(rdram, record + 4));

    const vaddr d = frame.at(0x20);
    write_u16(rdram, d + 0x00, static_cast<uint16_t>(a));
    write_u16(rdram, d + 0x02, 20);
    write_u16(rdram, d + 0x04, static_cast<uint16_t>(b));
    write_u16(rdram, d + 0x06, 8);
    // The first three values are a start and the next three an extent, centred on the record in x
    // and z. With x 100 and dx 30 the start is 70 and the extent 60, so it reaches 130. There is
    // no extent in y.
    const float floats[] = {x - dx, y, z - dz, 2 * dx, 0.0f, 2 * dz, read_f32(rdram, constants + 8), 7.5f,
                            length * read_f32(rdram, constants) * read_f32(rdram, constants + 4), 0.0f, 7.0f, 6.0f};
    // The order of the array is the layout: twelve floats fill +0x08 to +0x37, and the halfword at
    // +0x38 follows directly.
    for (uint32_t i = 0; i < 12; i++) write_f32(rdram, d + 0x08 + 4 * i, floats[i]);
    write_u16(rdram, d + 0x38, 100);
    write_u16(rdram, d + 0x3A, 100);
    write_f32(rdram, d + 0x3C, read_f32(rdram, constants + 0x0C));
    write_f32(rdram, d + 0x40, read_f32(rdram, constants + 0x10));
    write_u16(rdram, d + 0x44, 40);
    write_u16(rdram, d + 0x46, 20);
    write_u32(rdram, d + 0x48, 4);
    write_u32(rdram, d + 0x4C, 2);
    // The descriptor is gone once this function returns, so nothing may hold on to its address.
    fn::room_region_object_create(rdram, ctx, ptr(d), uint32_t{read_u8(rdram, record + 0x1B)});
    // Reports 1 whatever the create call returned.
    ctx->r2 = 1;
}

namespace {
const GameFunction functions[] = {
    GAME_FUNC(room_change, 0x15007A70, 0),
    GAME_FUNC(func_15007B3C, 0x15007B3C, 0),
    GAME_FUNC(room_lists_clear, 0x150081E4, 0),
    GAME_FUNC(entry_request_clear, 0x15008230, 0),
    GAME_FUNC(player_ref_reset, 0x15008A10, 0),
    GAME_FUNC(region_object_from_record, 0x15008BF0, 0),
};
} // namespace

// A constant at namespace scope is private to its source file by default; extern makes the table
// visible to others.
extern const FunctionTable room_change_functions = functions;

} // namespace game
