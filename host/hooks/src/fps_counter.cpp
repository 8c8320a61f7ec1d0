// The frame-rate box and the highest-detail hook.
#include "host/hooks/fps_counter.h"

#include <atomic>
#include <chrono>
#include <cstdio>

#include "game/host_hooks.h"
#include "game/kit.h"
#include "host/hooks/accessors.h"
#include "host/hooks/ready_flags.h"
#include "host/hooks/switches.h"
#include "host/settings/settings.h"
#include "hostui/basic_elements.h"
#include "hostui/context.h"
#include "hostui/document.h"
#include "hostui/theme.h"
#include "hostui/ui_state.h"
#include "osemu/clock.h"
#include "osemu/events.h"
#include "osemu/renderer_context.h"
#include "recomp/run_state.h"

namespace fennik {

namespace {

constexpr int64_t sample_every_ns = 500'000'000;
constexpr uint32_t detail_lock = 0x800BE616; // byte: non-zero keeps the game's choice

const FlagSwitch fps_log{"FENNIK_FPS_LOG"};

std::atomic<uint64_t> game_frames{0};
// Null until set_presented_frame_source is called; the presented count then reads as 0.
std::atomic<uint64_t (*)()> presented_source{nullptr};

// UI thread only.
struct Box {
    hostui::ContextId context;
    hostui::Label* label = nullptr;
    std::string text;
    // False makes the next frame take a new starting sample instead of computing a rate.
    bool sampled = false;
    int64_t sample_time = 0;
    uint64_t sample_presented = 0;
    uint64_t sample_game = 0;
};
Box box;

uint64_t presented_frames() {
    // Loaded once, so a reset on another thread can't turn the pointer null between test and call.
    uint64_t (*source)() = presented_source.load();
    return source ? source() : 0;
}

// Elements are created between open and close. The box takes neither input nor mouse, so it can
// stay up during play.
void fps_overlay_build() {
    using hostui::Unit;
    box.context = hostui::create_context();
    box.context.open();
    box.context.set_captures_input(false);
    box.context.set_captures_mouse(false);
    hostui::Element* frame = box.context.create_element<hostui::Element>(box.context.get_root_element(), 0, "div", false);
    frame->set_position(hostui::Position::Absolute);
    frame->set_top(8.0f, Unit::Dp);
    frame->set_right(8.0f, Unit::Dp);
    frame->set_padding_left(8.0f, Unit::Dp);
    frame->set_padding_right(8.0f, Unit::Dp);
    frame->set_padding_top(2.0f, Unit::Dp);
    frame->set_padding_bottom(2.0f, Unit::Dp);
    frame->set_border_radius(6.0f, Unit::Dp);
    frame->set_background_color(hostui::get_theme_color_with_alpha(hostui::ThemeColor::BGOverlay, -1));
    box.label = box.context.create_element<hostui::Label>(frame, "", hostui::LabelStyle::Normal);
    box.context.close();
}

void show_text(std::string text) {
    // Kept besides the label's text so that fps_overlay_text can return it.
    box.text = std::move(text);
    box.context.open();
    box.label->set_text(box.text);
    box.context.close();
}

} // namespace

void fps_counter_frame() {
    if (!fps_overlay_ready() || !show_fps_enabled() || !recomp::is_game_started()) {
        // The null test comes first, as the box isn't built until it is first wanted.
        if (!box.context.is_null() && hostui::is_context_shown(box.context)) hostui::hide_context(box.context);
        return;
    }
    if (box.context.is_null()) fps_overlay_build();
    if (!hostui::is_context_shown(box.context)) {
        hostui::show_context(box.context);
        // A sample from before the box was hidden would spread the rate over the hidden time as
        // well.
        box.sampled = false;
    }
    const int64_t now = osemu::time_since_start();
    const uint64_t presented = presented_frames(), game = game_frames.load();
    if (!box.sampled) {
        box.sampled = true;
        box.sample_time = now;
        box.sample_presented = presented;
        box.sample_game = game;
        // The first sample is only a baseline; new numbers follow at least half a second later.
        return;
    }
    if (now - box.sample_time < sample_every_ns) return;
    // Divides by the time really passed, not the nominal half second: 36 frames in 0.6 seconds
    // give 60.
    const double seconds = static_cast<double>(now - box.sample_time) / 1e9;
    char text[64];
    std::snprintf(text, sizeof text, "%.0f FPS  |  Game %.0f", static_cast<double>(presented - box.sample_presented) / seconds,
                  static_cast<double>(game - box.sample_game) / seconds);
    // All three move on together, so the next rate covers only the frames since this one.
    box.sample_time = now;
    box.sample_presented = presented;
    box.sample_game = game;
    if (fps_log.is_set()) {
        std::printf("[fps] %s | target %u (setting %d, display %u)\n", text,
                    static_cast<uint32_t>(osemu::get_target_framerate(30)), osemu::renderer::get_graphics_config().rr_option,
                    static_cast<uint32_t>(osemu::get_display_refresh_rate()));
    }
    show_text(text);
}

void fps_frame_count() { game_frames.fetch_add(1); }
void set_presented_frame_source(uint64_t (*source)()) { presented_source.store(source); }

hostui::ContextId fps_overlay_context() { return box.context; }
const std::string& fps_overlay_text() { return box.text; }

// Clears r3 unless the game's own choice has to stand: with the setting off, with the lock byte
// set, or through the per-object flag tested below.
void detail_always_highest_hook(uint8_t* rdram, recomp_context* ctx) {
    if (!fennik_detail_always_highest() || game::read_u8(rdram, detail_lock) != 0) return;
    // With this stack word at zero the flag isn't looked at. Otherwise an address outside game RAM
    // or a non-zero flag leaves r3 alone.
    if (game::read_u32(rdram, reg_word(ctx->r29) + 0x50) != 0) {
        const uint32_t flag_address = game::read_u32(rdram, reg_word(ctx->r7) + 0x2C4);
        if (!game::in_ram(flag_address, 1) || game::read_u8(rdram, flag_address) != 0) return;
    }
    ctx->r3 = 0;
}

void install_fps_hooks() { game::hooks::detail_always_highest_hook.install(detail_always_highest_hook); }

void reset_fps_counter() {
    // Destroyed before the box is cleared, which would lose the only handle to the context.
    if (!box.context.is_null()) hostui::destroy_context(box.context);
    box = {};
    game_frames = 0;
    // The source has to be set again after a reset, or the presented rate stays at 0.
    presented_source = nullptr;
}

} // namespace fennik
