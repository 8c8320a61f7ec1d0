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

private:
    const char* name_;
    std::atomic<recomp_func_t*> fn_{nullptr};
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

// Ledge search, in its front end once the character's found flag is
// cleared: a3 = the character, t0 = the surface flags a top must carry
// (0x0E000000), read back and stored at sp+0x28 for the search.
inline HostHook ledge_grab_search{"ledge_grab_search"};
// Ledge search, in its triangle test once the flatness threshold is loaded:
// f2 = the threshold a top's normal must exceed in its y share, read back.
inline HostHook ledge_grab_min_factor{"ledge_grab_min_factor"};

} // namespace hooks

} // namespace game
