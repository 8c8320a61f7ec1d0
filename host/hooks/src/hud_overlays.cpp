// The saving icon, the air meter, their driver and the reduce-motion hooks.
#include "host/hooks/hud_overlays.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdio>
#include <system_error>
#include <vector>

#include "game/host_hooks.h"
#include "game/kit.h"
#include "host/hooks/cutscene_skip.h"
#include "host/hooks/field_of_view.h"
#include "host/hooks/game_ram.h"
#include "host/hooks/ready_flags.h"
#include "host/hooks/swimming.h"
#include "host/hooks/switches.h"
#include "host/hooks/wide_factor.h"
#include "host/hooks/widescreen.h"
#include "host/settings/prompt_pack.h"
#include "host/settings/settings.h"
#include "hostui/basic_elements.h"
#include "hostui/context.h"
#include "hostui/document.h"
#include "hostui/paths.h"
#include "hostui/ui_state.h"
#include "osemu/clock.h"
#include "recomp/app_folders.h"
#include "recomp/files.h"
#include "recomp/run_state.h"

namespace fennik {

namespace {

constexpr int64_t tick_ns = 250'000'000;
constexpr int64_t icon_shows_ns = 2'000'000'000;
constexpr uint16_t out_of_air = 1561;
// Lower than out_of_air on purpose: the gap keeps the meter from flickering between empty and
// nearly empty when the air count hovers around the limit.
constexpr uint16_t breathing_again = 1500;
constexpr int32_t meter_stale_frames = 19;
constexpr int32_t room_settling_frames = 189;
constexpr float fill_time_constant = 0.15f;
constexpr float fade_in_seconds = 0.3f;
constexpr float default_aspect = 16.0f / 9.0f;
constexpr float two_pi = 6.2831853f;
constexpr const char* icon_source = "?/fennik/save_icon";

const TextSwitch prompt_pictures_folder{"FENNIK_PROMPT_PICTURES"};

// UI thread only.
struct Driver {
    bool ticked = false;
    int64_t clock = 0;
    int32_t ticks = 0;
    bool pictures_written = false;
    bool save_seen = false;
    std::filesystem::file_time_type newest_save{};
    int64_t icon_until = 0;
};
Driver driver;

struct SavingIcon {
    hostui::ContextId context;
    hostui::Element* icon = nullptr;
};
SavingIcon saving;

struct AirMeter {
    hostui::ContextId context;
    hostui::Element* frame = nullptr;
    hostui::Element* fill_bar = nullptr;
    float fill = 1.0f;
    bool empty = false;
    float fade_in = 0.0f;
    // The last_ fields hold what was last sent to the UI. -1 lies outside their real ranges, so
    // the next comparison differs and everything is written.
    float last_fill = -1.0f;
    float last_opacity = -1.0f;
    float last_aspect = -1.0f;
    int64_t last_update = 0;
};
AirMeter meter;

int64_t now() { return osemu::time_since_start(); }

// The context is returned still open so that the caller can add elements; the caller must close
// it. It captures neither input nor mouse, so the overlay does not take them from the game.
hostui::ContextId make_overlay_context() {
    hostui::ContextId context = hostui::create_context();
    context.open();
    context.set_captures_input(false);
    context.set_captures_mouse(false);
    return context;
}

void show(hostui::ContextId context) {
    if (!hostui::is_context_shown(context)) hostui::show_context(context);
}
// Accepts a null context, because the frame functions call this before the overlay has ever been
// built.
void hide(hostui::ContextId context) {
    if (!context.is_null() && hostui::is_context_shown(context)) hostui::hide_context(context);
}

void save_icon_build() {
    using hostui::Unit;
    const std::filesystem::path path = hostui::get_asset_path("save_icon.png");
    const recomp::FileRead file = recomp::read_file(path, recomp::max_data_file_size);
    if (file.outcome == recomp::FileRead::Outcome::unreadable) {
        std::fprintf(stderr, "[hostui] Image \"%s\" not loaded: it cannot be read (%s)\n", path.c_str(),
                     file.reason().c_str());
    }
    const std::vector<uint8_t>& bytes = file.bytes;
    saving.context = make_overlay_context();
    // Without image bytes the context still exists but icon stays null. The non-null context keeps
    // saving_icon_frame from reading the file again on each frame.
    if (!bytes.empty()) {
        hostui::queue_image_from_bytes(icon_source, bytes);
        saving.icon = saving.context.create_element<hostui::Image>(saving.context.get_root_element(), icon_source);
        saving.icon->set_position(hostui::Position::Absolute);
        saving.icon->set_right(30.0f, Unit::Dp);
        saving.icon->set_bottom(30.0f, Unit::Dp);
        saving.icon->set_width(64.0f, Unit::Dp);
        saving.icon->set_height(64.0f, Unit::Dp);
    }
    saving.context.close();
}

void saving_icon_frame(int64_t t) {
    if (!(hud_overlays_ready() && saving_icon_enabled() && t < driver.icon_until)) {
        hide(saving.context);
        return;
    }
    if (saving.context.is_null()) save_icon_build();
    show(saving.context);
    if (saving.icon == nullptr) return;
    // e is the time in seconds times two pi, so the factors below are frequencies in hertz:
    // opacity swings between 0.7 and 1.0 at 1.5 Hz, rotation between -14 and 14 at 0.9 Hz.
    const float e = two_pi * static_cast<float>(static_cast<double>(t) / 1e9);
    saving.context.open();
    saving.icon->set_opacity(0.85f + 0.15f * std::sin(1.5f * e));
    saving.icon->set_rotation(14.0f * std::sin(0.9f * e));
    saving.context.close();
}

void air_meter_build() {
    using hostui::Unit;
    meter.context = make_overlay_context();
    meter.frame = meter.context.create_element<hostui::Element>(meter.context.get_root_element(), 0, "div", false);
    meter.frame->set_position(hostui::Position::Absolute);
    meter.frame->set_background_color({0, 0, 0, 140});
    meter.frame->set_border_width(2.0f, Unit::Dp);
    meter.frame->set_border_color({255, 255, 255, 230});
    meter.frame->set_border_radius(100.0f, Unit::Dp);
    meter.fill_bar = meter.context.create_element<hostui::Element>(meter.frame, 0, "div", false);
    meter.fill_bar->set_position(hostui::Position::Absolute);
    meter.fill_bar->set_left(0.0f, Unit::Dp);
    meter.fill_bar->set_top(0.0f, Unit::Dp);
    meter.fill_bar->set_height(100.0f, Unit::Percent);
    meter.fill_bar->set_width(100.0f, Unit::Percent);
    meter.fill_bar->set_border_radius(100.0f, Unit::Dp);
    meter.context.close();
}

// A bar placed in the 4:3 picture, which is centred in the window.
void air_meter_layout(float aspect) {
    using hostui::Unit;
    // x is the width of one game pixel in percent of the window, for a picture 240 pixels high. At
    // 16:9 the window is about 426.7 such pixels wide, x is about 0.234 and the bar starts at
    // about 68%. At 4:3 x is 0.3125 and it starts at 74.06%, pixel 237 of 320.
    const float x = 100.0f / (aspect * 240.0f);
    meter.frame->set_left(50.0f + 77.0f * x, Unit::Percent);
    meter.frame->set_top(50.416664f, Unit::Percent);
    meter.frame->set_width(78.0f * x, Unit::Percent);
    meter.frame->set_height(3.3333333f, Unit::Percent);
}

bool air_meter_visible(const AirMeterInputs& in) {
    // drawn_at is the room timer's value when the game last drew its meter, so a difference above
    // 19 means the game has stopped drawing it. The absolute value also covers a timer that
    // restarted below drawn_at.
    return hud_overlays_ready() && air_meter_enabled() && in.alpha != 0 && in.drawn_at >= 0 &&
           std::abs(in.room_timer - in.drawn_at) <= meter_stale_frames && in.room_timer > room_settling_frames && !in.paused &&
           !cutscene_hook_recent() && !in.hiding_animation && recomp::is_game_started();
}

void air_meter_frame(int64_t t) {
    const AirMeterInputs in = air_meter_inputs();
    if (!air_meter_visible(in)) {
        hide(meter.context);
        meter.fill = 1.0f;
        meter.fade_in = 0.0f;
        // The empty state outlives hiding: it clears only once the air count is down to 1500, so a
        // meter that reappears at 1530 after running out is still empty.
        if (in.air <= breathing_again) meter.empty = false;
        return;
    }
    if (meter.context.is_null()) air_meter_build();
    if (!hostui::is_context_shown(meter.context)) {
        hostui::show_context(meter.context);
        // Showing again forces a full redraw, and last_update = t makes the first step zero, so
        // the time spent hidden does not advance the fill or the fade.
        meter.last_fill = meter.last_opacity = meter.last_aspect = -1.0f;
        meter.last_update = t;
    }
    float target;
    if (in.air >= out_of_air) {
        meter.empty = true;
        target = 0.0f;
    } else {
        // Air counts up as it is used: 0 gives a full bar and 780 about half. Between 1500 and
        // 1561 the result depends on the past: 1530 shows a sliver on the way up, but nothing
        // after the limit was reached.
        const float left = std::clamp(1.0f - static_cast<float>(in.air) / out_of_air, 0.0f, 1.0f);
        if (in.air <= breathing_again) meter.empty = false;
        target = meter.empty ? 0.0f : left;
    }
    // Capped at a tenth of a second, so that a stalled frame does not make the bar jump.
    const float dt = std::min(static_cast<float>(static_cast<double>(t - meter.last_update) / 1e9), 0.1f);
    meter.last_update = t;
    // Exponential approach, independent of frame rate: 0.15 seconds close about 63% of the gap
    // however many frames they take. It never quite arrives, hence the snap to zero on the next
    // line.
    meter.fill += (1.0f - std::exp(-dt / fill_time_constant)) * (target - meter.fill);
    if (target == 0.0f && meter.fill < 0.01f) meter.fill = 0.0f;
    meter.fade_in = std::min(1.0f, meter.fade_in + dt / fade_in_seconds);
    // Rounded to steps of 0.02, so the exact comparison below holds through tiny changes. Alpha
    // 128 at full fade gives 25.1, rounded to 25, and so 0.5.
    const float opacity = std::round(in.alpha / 255.0f * meter.fade_in * 50.0f) / 50.0f;
    const float published = window_aspect();
    const float aspect = published > 0.0f ? published : default_aspect;

    // The fill is compared with the last one drawn, not with the previous frame's. Slow changes
    // therefore add up until they pass 0.002 and are drawn.
    if (std::fabs(meter.fill - meter.last_fill) <= 0.002f && aspect == meter.last_aspect && opacity == meter.last_opacity) return;
    meter.context.open();
    if (opacity != meter.last_opacity) {
        meter.frame->set_opacity(opacity);
        meter.last_opacity = opacity;
    }
    if (aspect != meter.last_aspect) {
        air_meter_layout(aspect);
        meter.last_aspect = aspect;
    }
    meter.fill_bar->set_width(std::max(meter.fill, 0.0f) * 100.0f, hostui::Unit::Percent);
    meter.fill_bar->set_background_color(air_meter_colour(meter.fill));
    meter.context.close();
    meter.last_fill = meter.fill;
}

// Once a second the key-prompt pictures follow the bindings; the first time,
// FENNIK_PROMPT_PICTURES may ask for them as files.
void refresh_prompts() {
    prompt_textures_refresh();
    if (driver.pictures_written) return;
    driver.pictures_written = true;
    if (prompt_pictures_folder.is_set()) write_prompt_pictures(prompt_pictures_folder.text());
}

void look_for_new_save(int64_t t) {
    std::filesystem::file_time_type newest;
    if (!newest_save_time(&newest)) return;
    // The first successful look only records the time, so saves already there at startup do not
    // raise the icon. The time is also recorded while no game runs, so a change made then does not
    // raise it later.
    if (driver.save_seen && newest != driver.newest_save && recomp::is_game_started()) driver.icon_until = t + icon_shows_ns;
    driver.newest_save = newest;
    driver.save_seen = true;
}

} // namespace

void prompt_pictures_frame() {
    const int64_t t = now();
    skip_prompt_frame();
    air_meter_frame(t);
    if (!driver.ticked || t - driver.clock >= tick_ns) {
        driver.ticked = true;
        // Set to t rather than advanced by tick_ns, so ticks missed during a stall are dropped and
        // not run in a burst.
        driver.clock = t;
        // The old value is tested, so ticks 0, 4, 8 and so on refresh the prompts, the very first
        // one included.
        if (driver.ticks++ % 4 == 0) refresh_prompts();
        look_for_new_save(t);
    }
    // Runs after the save check, so a new save shows its icon in the same frame.
    saving_icon_frame(t);
}

// A folder that cannot be read counts as holding no new save: this runs on
// the UI thread, where an exception would end the program.
bool newest_save_time(std::filesystem::file_time_type* time) {
    namespace fs = std::filesystem;
    std::error_code error;
    fs::directory_iterator entry(recomp::get_app_folder_path() / recomp::save_folder_name, error);
    bool found = false;
    for (; !error && entry != fs::directory_iterator(); entry.increment(error)) {
        std::error_code entry_error;
        if (!entry->is_regular_file(entry_error) || entry->path().extension() != ".bin") continue;
        const fs::file_time_type written = entry->last_write_time(entry_error);
        if (entry_error) continue;
        // *time is compared only after a first file has filled it, so the caller need not
        // initialise it. It may be written even when the result is false, and counts only when the
        // result is true.
        if (!found || written > *time) *time = written;
        found = true;
    }
    // An error partway through the folder discards what was found, since a newer file may not have
    // been reached.
    return found && !error;
}

// Three linear blends that meet at their ends: red (230, 60, 50) at 0, orange (240, 150, 45) at
// 0.33, yellow (230, 210, 60) at 0.66 and green (110, 210, 74) at 1. For 0.5, t is about 0.515 and
// the colour (235, 181, 53). f must stay within 0 to 1, or a channel could leave the byte range.
hostui::Color air_meter_colour(float f) {
    auto channel = [](float v) { return static_cast<uint8_t>(std::lround(v)); };
    if (f <= 0.33f) {
        const float t = f / 0.33f;
        return {channel(230 + 10 * t), channel(60 + 90 * t), channel(50 - 5 * t), 255};
    }
    if (f <= 0.66f) {
        const float t = (f - 0.33f) / 0.33f;
        return {channel(240 - 10 * t), channel(150 + 60 * t), channel(45 + 15 * t), 255};
    }
    const float t = (f - 0.66f) / 0.34f;
    return {channel(230 - 120 * t), 210, channel(60 + 14 * t), 255};
}

void air_meter_timer(uint8_t* rdram, recomp_context*) { publish_air_meter_drawn(game::read_s32(rdram, game_ram::room_timer)); }

void reduce_motion_no_sway(uint8_t*, recomp_context* ctx) {
    if (reduce_motion_enabled()) ctx->f2.fl = 0.0f;
}

void blur_pass_hook(uint8_t*, recomp_context* ctx) {
    // Clearing r3 comes first, so with reduced motion on, the pass is not marked either.
    if (reduce_motion_enabled()) ctx->r3 = 0;
    if (ctx->r3 != 0) motion_blur_pass_mark();
}

void install_hud_overlay_hooks() {
    game::hooks::air_meter_timer.install(air_meter_timer);
    game::hooks::reduce_motion_no_sway.install(reduce_motion_no_sway);
    game::hooks::blur_pass_hook.install(blur_pass_hook);
}

hostui::ContextId saving_icon_context() { return saving.context; }
hostui::ContextId air_meter_context() { return meter.context; }
float air_meter_fill() { return meter.fill; }

// Contexts are destroyed before their handles are cleared, and the element pointers go with them.
// The next frame that needs an overlay builds it anew, and the first save check again only
// records.
void reset_hud_overlays() {
    for (hostui::ContextId context : {saving.context, meter.context}) {
        if (!context.is_null()) hostui::destroy_context(context);
    }
    saving = {};
    meter = {};
    driver = {};
}

} // namespace fennik
