// Room changes, the intro skip and the rooms kept at 4:3.
#include "host/hooks/rooms.h"

#include <atomic>
#include <cmath>
#include <cstdio>

#include "game/host_hooks.h"
#include "game/kit.h"
#include "game/modes/game_modes.h"
#include "host/hooks/field_of_view.h"
#include "host/hooks/frame_timing.h"
#include "host/hooks/game_ram.h"
#include "host/hooks/switches.h"
#include "host/hooks/wide_factor.h"
#include "host/hooks/widescreen_culling.h"
#include "host/settings/event_trace.h"
#include "host/settings/game_clock.h"
#include "host/settings/settings.h"
#include "osemu/events.h"
#include "prism/host_values.h"

namespace fennik {

namespace {

constexpr uint32_t opening_room = 0x25;
constexpr uint32_t front_end_room = 0x1D;
// The room the opening leads to when it runs to its end.
constexpr uint32_t rooms_kept_4_3[] = {0x21};

constexpr uint32_t front_end_mode = 6;

// Front-end bytes and the match record, written with the values the game's
// own jump to and return from the front end leave.
constexpr uint32_t front_end_entry = 0x8008FE28;
constexpr uint32_t front_end_screen = 0x800E0B94;
constexpr uint32_t front_end_choice = 0x800E0B96;
constexpr uint32_t front_end_fade = 0x800D2E40;
constexpr uint32_t front_end_ready = 0x8008FD80;
constexpr uint32_t front_end_cursor = 0x8008FDA4;
constexpr uint32_t match_record = 0x8008FDD4;

// These limits are compared with the room timer, which is read afresh each time, so they count
// from the room's own start and not from the moment the skip began.
constexpr uint32_t jump_after_frames = 10;
constexpr uint32_t settle_within_frames = 5;
constexpr uint32_t start_held_from = 20;
constexpr uint32_t drawing_resumes_at = 60;
constexpr uint32_t view_shift_frames = 260;

const FlagSwitch room_probe{"FENNIK_PROBE"};
// Separate readings for the two culling hooks, as each reads it on first use.
const FlagSwitch cull_43_scale{"FENNIK_TEST_43_CULLING"};
const FlagSwitch cull_43_planes{"FENNIK_TEST_43_CULLING"};

// The probe's line for tests; else one the player sees on the terminal while
// the screen stays black as a room loads.
void tell_room_change(uint32_t left, uint32_t entered) {
    if (room_probe.is_set()) {
        std::printf("[room] %02X -> %02X\n", left, entered);
    } else {
        std::printf("[game] room %02X: loading (the screen may stay black a few seconds)\n", entered);
    }
}

// Runs idle, armed, jump_issued, settling, done. A skip given up on the way goes straight to done,
// and only reset_rooms leads back to idle, so the opening is skipped at most once.
std::atomic<SkipIntroState> state{SkipIntroState::idle};
std::atomic<bool> drawing_suspended{false};

// The flag for the queries and the switch that skips graphics tasks are changed together here, so
// they tell the same story.
void suspend_drawing(bool suspend) {
    drawing_suspended = suspend;
    osemu::set_graphics_tasks_skipped(suspend);
}

// The one way out of a running skip. Drawing must come back on here, or the screen would stay
// black.
void finish() {
    state = SkipIntroState::done;
    suspend_drawing(false);
}

uint32_t room(uint8_t* rdram) { return game::read_u32(rdram, game_ram::current_room); }
uint32_t timer(uint8_t* rdram) { return game::read_u32(rdram, game_ram::room_timer); }

// Divides the tangent of the half angle by k, not the angle itself. With k = 4/3, 60 degrees
// becomes about 46.8: tan 30 is 0.577, divided by k 0.433, whose angle is 23.4.
float narrowed(float degrees, float k) {
    constexpr float radians_per_degree = 0.017453292f;
    return 2.0f * std::atan(std::tan(degrees * radians_per_degree / 2.0f) / k) / radians_per_degree;
}

// The register carries a float as its low 32 bits, so the bits are reinterpreted and not
// converted.
void narrow_register(gpr& reg, float k) {
    reg = game::reg_of(std::bit_cast<uint32_t>(narrowed(std::bit_cast<float>(static_cast<uint32_t>(reg)), k)));
}

} // namespace

SkipIntroState skip_intro_state() { return state.load(); }
bool skip_intro_drawing_suspended() { return drawing_suspended.load(); }

void skip_intro_on_room_change(uint8_t* rdram, recomp_context* ctx) {
    // The new room is the low half of r6, while the current room in RAM still names the one being
    // left.
    const uint32_t entered = static_cast<uint32_t>(ctx->r6) & 0xFFFF;
    const uint32_t left = room(rdram);
    event_trace_record("room_change", left, entered);
    // Noting the room here keeps note_room_entered from reporting the same change a second time.
    trace_room = entered;
    // A frame-rate report covers one room only: the change closes the window,
    // whose report comes before the room line.
    close_frame_timing_window();
    tell_room_change(left, entered);

    const SkipIntroState now = state.load();
    // Arms only from idle, on entering the opening room. Any later change to a room other than the
    // opening or the front end means the game went elsewhere, so the skip ends and drawing
    // resumes.
    if (now == SkipIntroState::idle) {
        if (entered == opening_room && skip_intro_requested()) {
            state = SkipIntroState::armed;
            suspend_drawing(true);
        }
    } else if (now != SkipIntroState::done && entered != front_end_room && entered != opening_room) {
        finish();
    }
}

void skip_intro_goto(uint8_t* rdram, recomp_context* ctx) {
    if (state.load() != SkipIntroState::armed || timer(rdram) < jump_after_frames) return;
    // The request's frame of five words lies below sp.
    const uint32_t frame = game::call_frame_bytes(5), sp = static_cast<uint32_t>(ctx->r29);
    // The first test keeps sp - frame from wrapping below zero. On failure the state stays armed,
    // so a later call tries again.
    if (sp < frame || !game::in_ram(sp - frame, frame)) return;
    // Leaving armed means later calls return at the first line, so the request is made once.
    state = SkipIntroState::jump_issued;
    game::write_u8(rdram, front_end_entry, 2);
    game::write_u8(rdram, front_end_screen, 1);
    game::write_u8(rdram, front_end_fade, 0);

    // The request runs below the opening routine's frame, on its registers,
    // which it gets back exactly as they were.
    const recomp_context saved = *ctx;
    game::fn::func_1501C730(rdram, ctx, front_end_mode, front_end_room, 0u, 0u, 1u);
    *ctx = saved;

    game::write_u8(rdram, front_end_choice, 0xFF);
}

void note_room_entered(uint8_t* rdram, recomp_context*) {
    // A warp enters a room without the room change, whose hook has then not
    // noted it: the room line and the end of the report window come here.
    const uint32_t entered = room(rdram);
    // Stores the new room and gets the previous one in a single step. If they are equal, the
    // change was already reported or there was none.
    const uint32_t left = trace_room.exchange(entered);
    if (left == entered) return;
    close_frame_timing_window();
    tell_room_change(left, entered);
}

void skip_intro_settle(uint8_t* rdram, recomp_context*) {
    // Acts only just after the jump has reached the front end, at timer values 0 to 5; later the
    // player's own progress through the menus must not be overwritten.
    if (state.load() != SkipIntroState::jump_issued || room(rdram) != front_end_room ||
        timer(rdram) > settle_within_frames) {
        return;
    }
    game::write_u8(rdram, front_end_fade, 0);
    game::write_u8(rdram, front_end_screen, 3);
    game::write_u8(rdram, front_end_ready, 1);
    game::write_u8(rdram, front_end_entry, 2);
    game::write_u8(rdram, front_end_cursor, 0);
    const uint32_t match = game::read_u32(rdram, match_record);
    // The record may not exist yet. The 0x40 bytes tested cover the furthest one written, 0x3E.
    if (match != 0 && game::in_ram(match, 0x40)) {
        game::write_u8(rdram, match + 0x3E, 0);
        game::write_u8(rdram, match + 0x2B, 5);
        game::write_u8(rdram, match + 0x2C, 5);
    }
}

void skip_intro_tick(uint8_t* rdram) {
    const SkipIntroState now = state.load();
    if ((now != SkipIntroState::jump_issued && now != SkipIntroState::settling) || room(rdram) != front_end_room) {
        return;
    }
    // One call moves at most one stage: even if the timer is already past 60, the first call goes
    // to settling and the next one finishes.
    if (now == SkipIntroState::jump_issued && timer(rdram) >= start_held_from) {
        state = SkipIntroState::settling;
    } else if (now == SkipIntroState::settling && timer(rdram) >= drawing_resumes_at) {
        finish();
    }
}

// True from about frame 20 of the front end until drawing resumes at 60, or until the skip is
// cancelled.
bool skip_intro_settling() { return state.load() == SkipIntroState::settling; }

// Idle is left alone, so cancelling before the opening does not use up the skip.
void skip_intro_cancel() {
    const SkipIntroState now = state.load();
    if (now != SkipIntroState::idle && now != SkipIntroState::done) finish();
}

bool room_keeps_4_3_view(uint8_t* rdram) {
    const uint32_t current = room(rdram);
    for (uint32_t r : rooms_kept_4_3) {
        if (r == current) return true;
    }
    return false;
}

void keep_4_3_fov(uint8_t* rdram, recomp_context* ctx) {
    const float k = wide_factor();
    // At a factor of 1 or below there is no extra width to take back.
    if (k <= 1.0f || !room_keeps_4_3_view(rdram)) return;
    narrow_register(ctx->r6, k);
    narrow_register(ctx->r7, k);
}

void keep_4_3_view_planes(uint8_t* rdram, recomp_context* ctx) {
    // Comes before the early returns, so it runs in every room and at every width.
    pause_probe(rdram, ctx, 4);
    const float k = wide_factor();
    if (k <= 1.0f || !room_keeps_4_3_view(rdram) || timer(rdram) >= view_shift_frames) return;
    const uint32_t sp = static_cast<uint32_t>(ctx->r29);
    if (!game::in_ram(sp + 0x2C, 4)) return;
    // The stack word is an offset from the viewports base, not an address, so the sum is checked
    // before the matrix is used.
    const uint32_t record = game::read_u32(rdram, game_ram::viewports) + game::read_u32(rdram, sp + 0x2C);
    const uint32_t matrix = record + 0xBC;
    if (!game::in_ram(matrix, 64)) return;
    // Takes (k - 1) times the fourth column from the second in each row. With k = 4/3, a second
    // value of 0.5 and a fourth of 0.9 give 0.2. Done twice on the same matrix, the shift would
    // add up.
    for (uint32_t row = 0; row < 4; row++) {
        const uint32_t at = matrix + 16 * row;
        game::write_f32(rdram, at + 4, game::read_f32(rdram, at + 4) - (k - 1.0f) * game::read_f32(rdram, at + 12));
    }
}

void cull_widen_scale_hook(uint8_t* rdram, recomp_context* ctx) {
    // Done before the room test, so it also applies in rooms kept at 4:3.
    aim_zoom_cull_fix(rdram, static_cast<uint32_t>(ctx->r2));
    if (!room_keeps_4_3_view(rdram) && !cull_43_scale.is_set()) widescreen_cull_frustum_x(rdram, ctx);
}

void cull_widen_planes_hook(uint8_t* rdram, recomp_context* ctx) {
    // Follows the factor alone, whatever the room or the test switch says. Relaxed order is enough
    // for a single number that no other data depends on.
    Prism::host_values::wider_than_4_3.store(wide_factor() > 1.0f ? 1 : 0, std::memory_order_relaxed);
    if (!room_keeps_4_3_view(rdram) && !cull_43_planes.is_set()) widescreen_cull_planes(rdram, ctx);
}

// skip_intro_tick and skip_intro_cancel are not hooks; they have to be called directly, and
// without the tick a jump that reaches the front end would not get its drawing back.
void install_room_hooks() {
    namespace hooks = game::hooks;
    hooks::skip_intro_on_room_change.install(skip_intro_on_room_change);
    hooks::skip_intro_settle.install(skip_intro_settle);
    hooks::room_entered.install(note_room_entered);
    hooks::skip_intro_goto.install(skip_intro_goto);
    hooks::keep_4_3_fov.install(keep_4_3_fov);
    hooks::keep_4_3_view_planes.install(keep_4_3_view_planes);
    hooks::cull_widen_scale_hook.install(cull_widen_scale_hook);
    hooks::cull_widen_planes_hook.install(cull_widen_planes_hook);
}

// Back to idle, so the next opening can be skipped again, and drawing is switched on in case a
// skip was still running.
void reset_rooms() {
    state = SkipIntroState::idle;
    suspend_drawing(false);
    trace_room = 0;
    Prism::host_values::wider_than_4_3 = 0;
}

} // namespace fennik
