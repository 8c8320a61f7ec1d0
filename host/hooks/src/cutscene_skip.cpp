// The hold-L cutscene skip.
#include "host/hooks/cutscene_skip.h"

#include <algorithm>
#include <atomic>

#include "game/host_hooks.h"
#include "game/kit.h"
#include "host/hooks/accessors.h"
#include "host/hooks/field_of_view.h"
#include "host/hooks/game_ram.h"
#include "host/hooks/input_filters.h"
#include "host/settings/settings.h"
#include "hostinput/profiles.h"
#include "osemu/clock.h"

namespace fennik {

namespace {

// 1.2 seconds.
constexpr int64_t hold_to_skip_ns = 1'200'000'000;
// The one scene whose dialogue must advance by itself: room 0x18 with its
// state byte at 15.
constexpr uint32_t pulse_room = 0x18;
constexpr uint32_t room_state = 0x800C35E8;
constexpr uint8_t pulse_room_state = 15;
// The game's button word of this frame; its own skip triggers are L and START.
constexpr uint32_t frame_buttons = 0x800BE710;
constexpr uint16_t game_skip_triggers = pad::l | pad::start;

std::atomic<int64_t> hold_start{0}; // 0: no hold
// Set when a hold completes and cleared when L is let go, so one long press can't complete twice.
std::atomic<bool> hold_consumed{false};
std::atomic<float> progress{0.0f};

} // namespace

// Runs on the game's skip test, whose result is in r2, and lets a full hold of L decide instead of
// a tap.
void skip_cutscene_hook(uint8_t* rdram, recomp_context* ctx) {
    // Marked before the setting is looked at, so cutscene_hook_recent works with the skip turned
    // off too.
    cutscene_hook_mark();
    if (!skip_any_cutscene_enabled()) return;
    const int64_t now = osemu::time_since_start();
    const bool is_blocked = game::read_u32(rdram, game_ram::current_room) == pulse_room &&
                            game::read_u8(rdram, room_state) == pulse_room_state;
    set_cutscene_skip_flags(is_blocked && cutscene_pulse_wanted(), is_blocked);
    // The game's own yes counts only on frames where neither trigger is down; otherwise tapping L
    // or START would skip at once.
    const bool allowed = reg_word(ctx->r2) != 0 && (game::read_u16(rdram, frame_buttons) & game_skip_triggers) == 0;

    if (last_buttons() & pad::l) {
        if (!hold_consumed.load() && hold_start.load() == 0) hold_start.store(now);
    } else {
        hold_start.store(0);
        hold_consumed.store(false);
    }
    const int64_t start = hold_start.load();
    // A hold of 0.6 seconds gives 0.5.
    const float share = start != 0 ? std::min(static_cast<float>(now - start) / hold_to_skip_ns, 1.0f) : 0.0f;
    progress.store(share);
    if (share < 1.0f) {
        // In the blocked scene r2 stays untouched, and only the flags act.
        if (!is_blocked) set_reg(ctx->r2, allowed ? 1 : 0);
        return;
    }
    // Clearing the start while L is still down would begin a new hold next time, but for the
    // consumed flag.
    hold_start.store(0);
    hold_consumed.store(true);
    progress.store(0.0f);
    if (is_blocked) {
        set_cutscene_skip_flags(true, true);
    } else {
        set_reg(ctx->r2, 1);
    }
}

float cutscene_skip_progress() { return progress.load(); }
bool cutscene_skip_hold_consumed() { return hold_consumed.load(); }

// The first bound slot of L in the keyboard profile; empty without a profile or a binding.
std::string skip_key_name() {
    const int profile = hostinput::get_sp_keyboard_profile_index();
    if (profile < 0) return {};
    for (int slot = 0; slot < hostinput::kBindingSlots; slot++) {
        const hostinput::InputField field = hostinput::get_binding(profile, hostinput::L, slot);
        if (field.input_type != hostinput::InputType::None) return field.to_string();
    }
    return {};
}

void install_cutscene_skip_hook() { game::hooks::skip_cutscene_hook.install(skip_cutscene_hook); }

void reset_cutscene_skip() {
    hold_start = 0;
    hold_consumed = false;
    progress = 0.0f;
    set_cutscene_skip_flags(false, false);
}

} // namespace fennik
