/*
 * Puts the front end into known starting states: options within limits, the intro sequence, the
 * return to the menu and the exit from a paused game. The routines mostly write shared state that
 * other code acts on later, such as the screen number, input_lock, place_request and startup_step.
 * Setting startup_step to 0 makes the menu's update run its load requests again, one per call.
 */
#include "game/host_hooks.h"
#include "game/menus/frontend.h"
#include "game/kit.h"
#include "game/audio/music_tracks.h"
#include "game/audio/sound_rooms.h"
#include "game/framework/save_records.h"
#include "game/menus/match.h"

namespace game {

namespace fe = frontend;
namespace fr = frontend_record;

namespace {

constexpr vaddr pause_request = 0x800BEAC1;
constexpr vaddr player_count = 0x8008FD8C;
constexpr vaddr human_count = 0x8008FD90;


} // namespace

RECOMP_FUNC void frontend_init(uint8_t* rdram, recomp_context* ctx) { frontend_copy_option_defaults(rdram); }

RECOMP_FUNC void frontend_setup_validate(uint8_t* rdram, recomp_context* ctx) {
    for (uint32_t i = 0; i < fe::checked_options; i++) {
        const int8_t v = read_s8(rdram, fe::options + i);
        // Both limits are inclusive and compared as signed bytes, so a stored 0xFF counts as -1.
        // With limits 0 and 3, a value of 3 stays and 4 is replaced by that option's default; the
        // other options are not touched.
        if (v < read_s8(rdram, fe::options_min + i) || v > read_s8(rdram, fe::options_max + i)) {
            write_u8(rdram, fe::options + i, read_u8(rdram, fe::options_default + i));
        }
    }
}

RECOMP_FUNC void intro_room_update(uint8_t* rdram, recomp_context* ctx) {
    fn::frontend_fade_in_step(rdram, ctx);
    const vaddr player = fe::first_character;
    write_u32(rdram, player + 0x25C, read_u32(rdram, player + 0x25C) | 0x200);
    write_f32(rdram, player + 0x18, 1000.0f);
    // A PAL console holds the sequence at its start.
    if (read_u32(rdram, fe::tv_type) == 0) write_u32(rdram, fe::room_timer, 0);
    int32_t t = read_s32(rdram, fe::room_timer);
    // A press jumps to the next section instead of ending the intro: t = 400 becomes 480 and t =
    // 650 becomes 720. Presses before 331, from 480 to 600 or from 720 on leave the time as it is.
    if (t >= 331 && (read_u16(rdram, fe::buttons) & 0x8000) != 0) {
        if (t < 480) {
            t = 480;
        } else if (t >= 601 && t <= 719) {
            t = 720;
        }
        write_u32(rdram, fe::room_timer, static_cast<uint32_t>(t));
    }
    if (t >= 841) {
        // Hides the buttons for the next two frontend_draw calls, so the press that skipped the
        // intro does not act on the next screen.
        write_u8(rdram, fe::input_lock, 2);
        write_u8(rdram, fe::screen, 1);
        frontend_request_room(rdram, ctx, fe::title_room);
        // Written after this call's fade step, so the next screen starts fully covered and fades
        // in from there.
        write_u8(rdram, fe::fade_level, 255);
    }
    hooks::skip_intro_goto(rdram, ctx);
}

RECOMP_FUNC void frontend_fade_clear(uint8_t* rdram, recomp_context* ctx) {
    write_u8(rdram, fe::fade_speed, 4);
    write_u8(rdram, fe::fade_level, 0);
    // Asks for the options only while they are not marked as loaded, so coming back here later
    // does not load them again.
    if (read_s8(rdram, fe::options_loaded) == 0) fn::frontend_options_load_request(rdram, ctx);
}

RECOMP_FUNC void frontend_return(uint8_t* rdram, recomp_context* ctx) {
    write_u32(rdram, fe::room_timer, 0);
    write_u8(rdram, fe::pulse, 0);
    write_u8(rdram, fe::pulse_falling, 0);
    write_u8(rdram, fe::flag, 0);
    write_u8(rdram, fe::input_lock, 2);
    // The timer, pulse and flag are reset here, while the room, screen and record changes are left
    // to the shared request routine.
    fn::frontend_request_return(rdram, ctx);
}

RECOMP_FUNC void frontend_request_return(uint8_t* rdram, recomp_context* ctx) {
    frontend_request_room(rdram, ctx, fe::menu_room);
    write_u8(rdram, fe::screen, 3);
    // Makes the next menu update start the scene and return before it handles any input.
    write_u8(rdram, fe::place_request, 1);
    write_u8(rdram, fe::input_lock, 2);
    write_u8(rdram, fe::startup_step, 0);
    const vaddr r = read_u32(rdram, fe::record);
    // Without a record the room change still goes ahead; only the station is left unset.
    if (r == 0) return;
    write_u8(rdram, r + fr::group, 0);
    // Station and view are set together, so the menu opens on the screen of station 5 with no
    // flight to it.
    write_u8(rdram, r + fr::station, 5);
    write_u8(rdram, r + fr::in_view, 5);
}

// Leaves a paused game for the menu room. Unlike frontend_request_return it sets no place_request
// and does not touch the record, so the station stays as it was. Both counts go back to one
// player.
RECOMP_FUNC void pause_quit_to_frontend(uint8_t* rdram, recomp_context* ctx) {
    frontend_request_room(rdram, ctx, fe::menu_room);
    write_u8(rdram, fe::screen, 3);
    write_u8(rdram, fe::startup_step, 0);
    write_u8(rdram, pause_request, 0);
    fn::controller_map_reset(rdram, ctx);
    fn::sound_positional_reset(rdram, ctx);
    fn::music_setup(rdram, ctx);
    write_u8(rdram, player_count, 1);
    write_u8(rdram, human_count, 1);
}

// Registered in the table like the others, so a call to its address does nothing.
RECOMP_FUNC void frontend_noop(uint8_t* rdram, recomp_context* ctx) {}

namespace {
const GameFunction functions[] = {
    GAME_FUNC(frontend_init, 0x151DD970, 0x74),
    GAME_FUNC(frontend_setup_validate, 0x151DD9E4, 0),
    GAME_FUNC(pause_quit_to_frontend, 0x151DDBA0, 0x80),
    GAME_FUNC(intro_room_update, 0x151DE6D4, 0x100),
    GAME_FUNC(frontend_return, 0x151DE7D4, 0x48),
    GAME_FUNC(frontend_fade_clear, 0x151DE81C, 0x40),
    GAME_FUNC(frontend_request_return, 0x151DE85C, 0x8C),
    GAME_FUNC(frontend_noop, 0x151DE8E8, 0x8),
};
} // namespace

extern const FunctionTable frontend_startup_functions = functions;

} // namespace game
