#pragma once
// Host hooks: host functions that game routines call at fixed points inside
// themselves, with the routine's console memory and registers. A routine
// puts the values a hook may read or change into the registers and stack
// slots named for that point, runs the hook, and reads them back. Each hook
// is one slot holding a routine of the translated-function shape; the slot
// does nothing until the host (or a test) installs a routine in it.
#include <atomic>

#include "recomp.h"

namespace game {

class HostHook {
public:
    explicit constexpr HostHook(const char* name) : name_(name) {}
    HostHook(const HostHook&) = delete;
    HostHook& operator=(const HostHook&) = delete;

    // Installs fn (nullptr: nothing) and returns the routine it replaces.
    recomp_func_t* install(recomp_func_t* fn) { return fn_.exchange(fn); }

    void operator()(uint8_t* rdram, recomp_context* ctx) const {
        if (recomp_func_t* fn = fn_.load(std::memory_order_acquire)) fn(rdram, ctx);
    }

    const char* name() const { return name_; }
    bool installed() const { return fn_.load(std::memory_order_acquire) != nullptr; }

private:
    const char* name_;
    std::atomic<recomp_func_t*> fn_{nullptr};
};

// A hook run from several call points of related routines, told which one
// runs it (kind); it reads the routine's registers as called.
class HostKindHook {
public:
    using Fn = void(uint8_t* rdram, recomp_context* ctx, int kind);
    explicit constexpr HostKindHook(const char* name) : name_(name) {}
    HostKindHook(const HostKindHook&) = delete;
    HostKindHook& operator=(const HostKindHook&) = delete;

    Fn* install(Fn* fn) { return fn_.exchange(fn); }

    void operator()(uint8_t* rdram, recomp_context* ctx, int kind) const {
        if (Fn* fn = fn_.load(std::memory_order_acquire)) fn(rdram, ctx, kind);
    }

    const char* name() const { return name_; }
    bool installed() const { return fn_.load(std::memory_order_acquire) != nullptr; }

private:
    const char* name_;
    std::atomic<Fn*> fn_{nullptr};
};

namespace hooks {

// View set-up, at entry: a0-a3 and the word at sp+0x10 hold the call's
// arguments. Whatever the hook does, the call goes on with its arguments.
inline HostHook photo_capture_view_args{"photo_capture_view_args"};
// View set-up, once the current angles (+0x74, +0x78) are stored: v0 = the
// viewport record, s0 = the view index; the angles are read back from the
// record.
inline HostHook view_fov_override{"view_fov_override"};
// Projection build, at entry: a2 and a3 hold the vertical and horizontal
// angles as float bits and are read back; the word at sp+0x2C holds the
// record's byte offset in the viewport array.
inline HostHook keep_4_3_fov{"keep_4_3_fov"};
// Projection build, after the float projection (record +0xBC) is made and
// before its fixed-point copy: the word at sp+0x2C as above.
inline HostHook keep_4_3_view_planes{"keep_4_3_view_planes"};
// Cone factors, at exit: v0 = the viewport record.
inline HostHook cull_widen_scale_hook{"cull_widen_scale_hook"};
// Culling planes, at exit: s0 = the viewport record.
inline HostHook cull_widen_planes_hook{"cull_widen_planes_hook"};

// Sprite rectangles, once the placement's scale factors are loaded: f0 and
// f2 hold the horizontal and vertical factors and are read back.
inline HostHook avoid_small_scale{"avoid_small_scale"};
// Sprite rectangles, once the left edge is loaded: f12 holds it in pixels
// and is read back; the word at sp+0x88 holds the display-list position the
// routine was called with.
inline HostHook widescreen_texrect_clamp_begin{"widescreen_texrect_clamp_begin"};
// Sprite rectangles, at the end: v0 = the position after the commands.
inline HostHook widescreen_texrect_clamp_end{"widescreen_texrect_clamp_end"};

// Host extras: cartridge reads, controller start-up and sound-player pacing,
// which the host serves with what only it knows (the cartridge image, the
// ports, the host clock).
//
// The cartridge word read the game's table holds at 0x151EF040: a0 = PI
// device address, a1 = destination; v0 = 0, or -1 past the image.
inline HostHook pi_read_rom_word{"pi_read_rom_word"};
// Controller start-up, once the controllers are initialised.
inline HostHook ensure_si_message_queue{"ensure_si_message_queue"};
// Controller start-up, in place of a port's accessory probe: a2 = port; v0 =
// the probe's answer.
inline HostHook controller_pak_query{"controller_pak_query"};
// Sound-player start, at exit: the slot byte at sp+0x43.
inline HostHook sound_player_mark_started{"sound_player_mark_started"};
// Sound-player start, before each poll of its two waits: s0 = the count, s1
// = its limit; s0 is read back.
inline HostHook sound_step_limited{"sound_step_limited"};
// Sound-player status query, once the status is known: a1 = slot, v0 = the
// status, read back.
inline HostHook sound_player_report_busy{"sound_player_report_busy"};
// Music-player stop, at entry: a0 = slot.
inline HostHook sound_player_clear_mark{"sound_player_clear_mark"};

// Game-mode request (func_1501C730), at entry: a0-a3 and the word at sp+0x10
// hold the request as called; the routine reads them back after the hook.
inline HostHook goto_probe{"goto_probe"};
// Room change and level set-up.
//
// Room change, at entry, with the registers as they came: a2 = the room
// being entered, current_room still the room being left.
inline HostHook skip_intro_on_room_change{"skip_intro_on_room_change"};
// Room change, last: current_room holds the new room.
inline HostHook skip_intro_settle{"skip_intro_settle"};
// Transition set-up, once current_room holds the room being entered: every
// entry, also one without the room change (a warp's, which only sets up).
inline HostHook room_entered{"room_entered"};
// Display-list pools, before each allocation: t9 (first list) and t2
// (second list) = the byte size, read back.
inline HostHook display_list_bytes_a{"display_list_bytes_a"};
inline HostHook display_list_bytes_b{"display_list_bytes_b"};
// Display-list pools, before the fill limit is stored: t7 = the limit in
// commands, read back.
inline HostHook display_list_enlarge{"display_list_enlarge"};
// Image-sky set-up, before the first allocation: s1 = a view's buffer size,
// v1 = the offset of its second half, both read back.
inline HostHook quadruple_buffer_sizes{"quadruple_buffer_sizes"};
// HUD state reset, at entry.
inline HostHook cash_counter_reset{"cash_counter_reset"};

// Character animation start (char_set_animation), at entry: a0 = the
// character, a1 = the animation id, ra = the caller. Changes nothing.
inline HostHook anim_trace{"anim_trace"};
// Attach-set changes, at entry of char_attach (kind 1) and char_detach
// (kind 2): a0-a3 as called. Changes nothing.
inline HostKindHook attach_trace{"attach_trace"};

} // namespace hooks

} // namespace game

namespace game {

// A hook at the entry of a routine that may end it: a non-zero answer makes
// the routine return at once with v0 as the hook left it, running none of its
// own code; 0 lets it run. An empty slot answers 0 and changes nothing.
class HostEntryHook {
public:
    using Fn = int(uint8_t* rdram, recomp_context* ctx);

    explicit constexpr HostEntryHook(const char* name) : name_(name) {}
    HostEntryHook(const HostEntryHook&) = delete;
    HostEntryHook& operator=(const HostEntryHook&) = delete;

    Fn* install(Fn* fn) { return fn_.exchange(fn); }

    int operator()(uint8_t* rdram, recomp_context* ctx) const {
        Fn* fn = fn_.load(std::memory_order_acquire);
        return fn != nullptr ? fn(rdram, ctx) : 0;
    }

    const char* name() const { return name_; }
    bool installed() const { return fn_.load(std::memory_order_acquire) != nullptr; }

private:
    const char* name_;
    std::atomic<Fn*> fn_{nullptr};
};

// A hook handed one value the routine has just computed; the routine goes on
// with the value it answers. An empty slot answers its input.
class HostValueHook {
public:
    using Fn = int32_t(uint8_t* rdram, int32_t value);

    explicit constexpr HostValueHook(const char* name) : name_(name) {}
    HostValueHook(const HostValueHook&) = delete;
    HostValueHook& operator=(const HostValueHook&) = delete;

    Fn* install(Fn* fn) { return fn_.exchange(fn); }

    int32_t operator()(uint8_t* rdram, int32_t value) const {
        Fn* fn = fn_.load(std::memory_order_acquire);
        return fn != nullptr ? fn(rdram, value) : value;
    }

    const char* name() const { return name_; }
    bool installed() const { return fn_.load(std::memory_order_acquire) != nullptr; }

private:
    const char* name_;
    std::atomic<Fn*> fn_{nullptr};
};

// The points of the game settings and the port's enhancements. Each comment
// names the routine, the point and the registers or stack words the hook
// reads; "read back" marks what the routine takes from the hook.
namespace hooks {

// Frame routine and frame set-up.
//
// func_1501878C (frame routine), at its first instruction, before its stack
// frame is made: once per game frame.
inline HostHook frame_timing_hook{"frame_timing_hook"};
// func_1501878C, once it has decided to draw a new frame, just before it
// starts the frame's display list with func_1501A680.
inline HostHook widescreen_frame_start{"widescreen_frame_start"};
// func_15019130 (per-frame update), first: a non-zero answer ends the update
// with v0 as the hook left it.
inline HostEntryHook photo_mode_frame{"photo_mode_frame"};
// func_150198FC (frame loop), at entry.
inline HostHook pause_snapshot_hook{"pause_snapshot_hook"};
// func_15019464 (viewport frame set-up), after func_1501A490 returns: v0 =
// the display-list position.
inline HostHook widescreen_enable_extended_gbi{"widescreen_enable_extended_gbi"};
// func_1510FEA0 (frame begin), once t8 holds the frame-clear byte
// 0x800BE635 and before it is tested: t8 read back.
inline HostHook frame_clear_force{"frame_clear_force"};

// Wide screen: 2D elements, effects, culling and edge placement.
//
// func_15130A9C (2D element drawer), once the viewport's left bound is in
// f6 (read back), and once its right bound is in f10 (read back).
inline HostHook widescreen_shift_element_left{"widescreen_shift_element_left"};
inline HostHook widescreen_shift_element_right{"widescreen_shift_element_right"};
// func_15130A9C, right after the routine wrote a pipe synchronisation at v0;
// its display-list position is the stack word sp+0x100.
inline HostHook widescreen_emit_enable{"widescreen_emit_enable"};
// func_15130A9C, after a call that returns the display-list position in v0:
// rectangle corners as floats at sp+176..+188, texture words at
// sp+140..+152; the position word sp+0x100 is read back.
inline HostHook widescreen_emit_rect{"widescreen_emit_rect"};
// func_15154D80 (effect drawer), once a span's centre is in f14 and its
// half-width in f18 (both read back).
inline HostHook widescreen_stretch_span{"widescreen_stretch_span"};
// func_15154D80, after it wrote a texture rectangle (first command at
// t4 - 8): unclipped corners as floats at sp+84..+96, texture origin in t5
// (s) and ra (t), dsdx in t3, dtdy in t2.
inline HostHook widescreen_offscreen_rect{"widescreen_offscreen_rect"};
// func_15111AF4 (world drawing with culling), once the culling half-angle
// is in f0: f0 read back.
inline HostHook widescreen_widen_cull_angle{"widescreen_widen_cull_angle"};
// func_151408A4 (on-screen test), once the viewport's left bound is in f10
// (read back), once its right bound is in f4 (read back), and once t3 holds
// the frames since the item's last update, before it is compared with 31
// (read back).
inline HostHook widen_view_left_bound{"widen_view_left_bound"};
inline HostHook widen_view_right_bound{"widen_view_right_bound"};
inline HostHook skip_age_limit_hook{"skip_age_limit_hook"};
// func_150E76D0 (item placement), after a left-anchored item's x was stored
// in the stack float sp+84 (read back), and once a right-anchored item's x
// is in f18, before it is stored there (read back).
inline HostHook widescreen_shift_item_left{"widescreen_shift_item_left"};
inline HostHook widescreen_shift_item_right{"widescreen_shift_item_right"};

// HUD, screen passes and matrix groups.
//
// letterbox_draw (func_15181EE0), at entry (a0 = display-list position)
// and at its end (v0 = the position it returns).
inline HostHook hud_dl_mark_start{"hud_dl_mark_start"};
inline HostHook hud_dl_rewrite{"hud_dl_rewrite"};
// iris_draw (func_15180580), at entry (a0 = position, a1 = viewport index)
// and at its end (v0 = the position).
inline HostHook hud_panel_mark_start{"hud_panel_mark_start"};
inline HostHook hud_panel_rewrite{"hud_panel_rewrite"};
// func_151D5E90 and func_151D6418 (frame-buffer passes), at entry: a0 =
// position, a1 = the buffer the pass uses.
inline HostHook screen_pass_mark_start{"screen_pass_mark_start"};
// func_151A5170 (screen pass), at entry: a0 = position.
inline HostHook screen_pass_mark_flagged{"screen_pass_mark_flagged"};
// func_151A5170, func_151D5E90 and func_151D6418, at their end: v0 = the
// position they return.
inline HostHook screen_pass_rewrite{"screen_pass_rewrite"};
// func_151D61B0 (pause-background pass), at entry: a0 = the frame buffer.
inline HostHook pause_background_edges{"pause_background_edges"};
// func_151D6778 (motion-blur pass), once v1 holds the enable byte
// 0x800BE574 and before it is tested: v1 read back.
inline HostHook blur_pass_hook{"blur_pass_hook"};
// hud_draw (func_1508FD38), first: a0 = display-list position; a non-zero
// answer ends the routine with v0 as the hook left it.
inline HostEntryHook photo_hide_hud{"photo_hide_hud"};
// hud_draw, right after its sprite set-up: v0 = the display-list position,
// read back.
inline HostHook cash_counter_draw{"cash_counter_draw"};
// func_150911F4 (air-meter drawing), after its test of the alpha byte.
inline HostHook air_meter_timer{"air_meter_timer"};
// func_1502C974 (one character drawn in a view), first: a0 = position, a1 =
// the character's slot; a non-zero answer ends it with v0 as left.
inline HostEntryHook photo_hide_object{"photo_hide_object"};
// char_draw_model (func_1502CCFC), before 0x1502CD00, once its stack frame
// is made: a0 = the cursor (read back), its seventh argument at sp+0x168.
inline HostHook tag_object_matrix_push{"tag_object_matrix_push"};
// char_draw_model, before its return jump at 0x1502D544, saved registers
// restored: v0 = the cursor, read back.
inline HostHook tag_object_matrix_pop{"tag_object_matrix_pop"};
// shadow_pass_draw (func_15186794), before 0x15186798, once its stack frame
// is made: a0 = the cursor (read back), a1 = the view index.
inline HostHook tag_effect_matrix_push{"tag_effect_matrix_push"};
// shadow_pass_draw, before its return jump at 0x151872A8: v0 = the cursor,
// read back (it may rewind the list).
inline HostHook tag_effect_matrix_pop{"tag_effect_matrix_pop"};
// func_1502C6E8 (object detail selection), once v1 holds the chosen level
// and before it is compared with the object's byte +0x1C8: v1 read back; the
// word at sp+0x50 and a3 (the object) are read.
inline HostHook detail_always_highest_hook{"detail_always_highest_hook"};

// Button prompts.
//
// asset_load_inflate (func_1510D0EC), at its return: v0 = the loaded
// asset's address, s0 = its number. The result stays the routine's.
inline HostHook prompt_asset_fix{"prompt_asset_fix"};
// func_150417AC (text and glyph drawer), before a picture glyph's texture
// load: a0 = cursor, the glyph code in the stack byte sp+439, pen position
// in f20 and f22, width and height in the halfwords sp+418 and sp+420, the
// picture's scale in the float sp+264, alpha in the byte sp+422.
inline HostHook prompt_glyph_debug{"prompt_glyph_debug"};
// func_150417AC, right after that load: v0 = the new cursor.
inline HostHook prompt_glyph_fix{"prompt_glyph_fix"};
// func_150417AC, at its entry, once per call.
inline HostHook prompt_glyph_mark{"prompt_glyph_mark"};

// Intro, cutscenes and probes.
//
// func_151DE6D4 (front-end opening), at its exit.
inline HostHook skip_intro_goto{"skip_intro_goto"};
// func_1501E05C (may the cutscene be skipped now), at its exit: v0 = the
// answer, read back.
inline HostHook skip_cutscene_hook{"skip_cutscene_hook"};
// func_151E30C4, before 0x151E3144, right after func_1509CA30 returned: v0
// = its result, the word at sp+0x28 = its argument.
inline HostHook continue_probe{"continue_probe"};

// Sound.
//
// func_1001B200, at entry: a0 = a structure whose voice lies 4 bytes on,
// a1 = the value the notes probe counts.
inline HostHook sound_notes_probe{"sound_notes_probe"};
// func_1001C910 (a voice's volume), at entry: a0 = voice, a1 = volume
// (signed 16-bit), read back.
inline HostHook sound_note_volume{"sound_note_volume"};
// func_1001E170 (voice start), at entry: a0 = voice, a1 = wave table, a3 =
// volume (signed 16-bit), read back.
inline HostHook voice_probe{"voice_probe"};
// func_151F2E88 (speech stream service), where it recomputes its output
// volume: the stream volume in, the volume to use out.
inline HostValueHook stream_volume_scale{"stream_volume_scale"};

// Aiming and looking. camera_update is func_15120158; t0 holds its
// view-angle record there, s0 the camera record.
//
// func_15063A38 (aim lock-on), before 0x15063A80: t1 = the lock-on byte,
// read back.
inline HostHook aim_lock_on_gate{"aim_lock_on_gate"};
// camera_update, before 0x15120908 and before 0x15120978 (the two turn-rate
// branches).
inline HostHook aim_turn_rate_normal{"aim_turn_rate_normal"};
inline HostHook aim_turn_rate_fast{"aim_turn_rate_fast"};
// camera_update, before 0x15120A14 (f6, f8, f18; f6 read back), 0x15120A44
// (f18, f10, f4; f18 read back) and 0x15120A98 (f10, f6, f8; f10 read back).
inline HostHook aim_look_y_hook{"aim_look_y_hook"};
inline HostHook aim_look_z_hook{"aim_look_z_hook"};
inline HostHook aim_look_x_hook{"aim_look_x_hook"};
// camera_update, before 0x15120B44 (look step) and before 0x15120E8C (after
// the easing): the records in s0 and t0 are read and written.
inline HostHook aim_look_update{"aim_look_update"};
inline HostHook aim_camera_update{"aim_camera_update"};
// func_15126378 (first-person aim view), before 0x15126EA0: s0 = camera,
// t0 = aim view record, f14 = yaw step and f12 = pitch step, read back.
inline HostHook aim_view_update{"aim_view_update"};
// camera_compute_view (func_1512C490), before 0x1512C640: s0 = camera.
inline HostHook aim_place_camera_behind{"aim_place_camera_behind"};
// func_1512D390 (C-button turning), before 0x1512D3F0 (s0 = camera), before
// 0x1512D4C4 (f18 = turn step, read back) and before 0x1512D53C (f4 = the
// easing-out step, read back).
inline HostHook aim_invert_turning{"aim_invert_turning"};
inline HostHook aim_scale_turn_a{"aim_scale_turn_a"};
inline HostHook aim_scale_turn_b{"aim_scale_turn_b"};
// func_15065A5C (weapon state machine), before 0x15069028, after its call
// of func_15063E84 for animation 550: s0 = the weapon record.
inline HostHook aim_flag_hook{"aim_flag_hook"};
// func_15064B94, before 0x150651FC: v1 = the animation about to play, read
// back.
inline HostHook aim_anim_swap{"aim_anim_swap"};

// Camera.
//
// camera_update (func_15120158), at entry.
inline HostHook free_camera_request_reset_all{"free_camera_request_reset_all"};
// func_1512BB10 (camera mode update), at entry: a0 = camera.
inline HostHook free_camera_update{"free_camera_update"};
// func_151284C4 (camera update step), at entry: a0 = camera.
inline HostHook camera_follow_smoothing{"camera_follow_smoothing"};
// func_1512D390 (follow camera), at its end: s0 = camera.
inline HostHook free_camera_note_follow{"free_camera_note_follow"};
// func_1512523C (pitch toward the target), at its end, after the stores of
// +904 and +920: a0 = camera.
inline HostHook free_camera_raise_pitch{"free_camera_raise_pitch"};
// camera_compute_view (func_1512C490), before 0x1512C844: s0 = camera, a0 =
// sp+0xEC; the look-at point (sp+0xE0) and the eye (sp+0xEC), three floats
// each, are read back.
inline HostHook free_camera_place{"free_camera_place"};
// func_1512D070 (camera routine), at entry: a0 = camera.
inline HostHook camera_flags_test{"camera_flags_test"};
// func_1512D070, once f2 holds its sway target and t0 the byte camera
// +0x23C (s0 = camera): f2 read back.
inline HostHook reduce_motion_no_sway{"reduce_motion_no_sway"};

// The player's movement.
//
// func_1504B0FC (air update), once t5 holds the frame step and t4 the air
// counter, before they are added: s0 = character; t5 read back.
inline HostHook longer_breath_scale{"longer_breath_scale"};
// func_1504CB98 (player movement), at 0x15050ACC, before the edge word
// 0x800CBDF4 is read: s0 = character.
inline HostHook ledge_grab_check{"ledge_grab_check"};
// Ledge search, in its front end once the character's found flag is
// cleared: a3 = the character, t0 = the surface flags a top must carry
// (0x0E000000), read back and stored at sp+0x28 for the search.
inline HostHook ledge_grab_search{"ledge_grab_search"};
// Ledge search, in its triangle test once the flatness threshold is loaded:
// f2 = the threshold a top's normal must exceed in its y share, read back.
inline HostHook ledge_grab_min_factor{"ledge_grab_min_factor"};

// The main loop (func_15007830), at the start of every pass, on the game's
// main thread: sp = the loop's frame, whose 16-byte argument area a runner may
// use. Mods' UI callbacks run here.
inline HostHook mod_ui_callbacks{"mod_ui_callbacks"};

} // namespace hooks

} // namespace game
