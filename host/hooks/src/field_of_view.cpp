// The field-of-view override of the first view, its culling correction, and
// the aim, prompt and cutscene stamps the crosshair reads.
#include "host/hooks/field_of_view.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdio>
#include <limits>

#include "game/kit.h"
#include "host/hooks/free_camera.h"
#include "host/hooks/game_ram.h"
#include "host/hooks/ready_flags.h"
#include "host/hooks/switches.h"
#include "host/settings/settings.h"
#include "hostinput/players.h"
#include "osemu/clock.h"
#include "recomp/run_state.h"

namespace fennik {

namespace {

constexpr float radians_per_degree = 0.017453292f;
constexpr float widest_angle = 150.0f;
// Each run closes a quarter of the remaining gap: from 1 toward 2 the ratio goes 1.25, then
// 1.4375.
constexpr float ease_share = 0.25f;
constexpr float settled_within = 0.001f;

// View record fields.
constexpr uint32_t cull_base_h = 0x64;
constexpr uint32_t cull_base_v = 0x68;
constexpr uint32_t base_angle_h = 0x6C;
constexpr uint32_t base_angle_v = 0x70;
constexpr uint32_t view_angle_h = 0x74;
constexpr uint32_t view_angle_v = 0x78;

// Half the minimum, so that subtracting it from the present time can't overflow and still gives a
// very long age.
constexpr int64_t never_stamped = std::numeric_limits<int64_t>::min() / 2;
constexpr int64_t aim_shows_for = 100'000'000;
constexpr int64_t cutscene_hides_for = 250'000'000;
// Compared with a strict greater-than, so a prompt hides the crosshair for the same 250 ms as a
// cutscene, whose test is a less-than.
constexpr int64_t prompt_hides_for = 249'999'999;
constexpr int64_t log_every = 500'000'000;

const FlagSwitch track{"FENNIK_TEST_TRACK"};

// Game thread only.
struct ViewZoom {
    // Ratio of half-angle tangents; 1 leaves the game's view alone, more widens it.
    float ratio = 1.0f;
    // The ratio each axis really got, which the widest angle can hold below the one asked for.
    float cull_ratio[2] = {1.0f, 1.0f};
    float before[2] = {0.0f, 0.0f}; // the angles the game gave (h, v)
};
ViewZoom zoom;
int64_t last_log = never_stamped;

std::atomic<float> photo_lens{0.0f};
std::atomic<int64_t> crosshair_aim_time{never_stamped};
std::atomic<int64_t> prompt_time{never_stamped};
std::atomic<int64_t> cutscene_time{never_stamped};

int64_t clock_now() { return osemu::time_since_start(); }

float half_tan(float degrees) { return std::tan(degrees * 0.5f * radians_per_degree); }
// Only between 0 and 180 degrees is the half-angle tangent positive and finite, fit to divide by.
bool opens(float degrees) { return degrees > 0.0f && degrees < 180.0f; }

// The photo lens goes before the free camera's angle. A base of 60 degrees with a lens of 90 gives
// 1 / 0.577, about 1.73.
float wanted_ratio(float base) {
    if (!opens(base)) return 1.0f;
    if (const float lens = photo_mode_lens(); lens > 0.0f) return half_tan(lens) / half_tan(base);
    if (free_camera_player1_active()) {
        if (const float f = camera_fov_degrees(); f > 0.0f) return half_tan(f) / half_tan(base);
    }
    return 1.0f;
}

void aim_log(const char* text) {
    if (!track.is_set()) return;
    const int64_t t = clock_now();
    // One time is shared by all texts, so a line may be dropped because a different one was just
    // printed.
    if (t - last_log <= log_every) return;
    last_log = t;
    std::printf("[crosshair] %s\n", text);
}

} // namespace

void view_fov_override(uint8_t* rdram, recomp_context* ctx) {
    if (ctx->r16 != 0) return;
    const uint32_t v = static_cast<uint32_t>(ctx->r2);
    if (!game::in_ram(v, game_ram::viewport_record_size)) return;
    // Measured against the base angle, so a zoom of the game's own is scaled along with the rest,
    // not cancelled.
    const float wanted = wanted_ratio(game::read_f32(rdram, v + base_angle_v));
    zoom.ratio += (wanted - zoom.ratio) * ease_share;
    // Easing alone would only come near the goal. The snap lets the ratio return to exactly 1,
    // which the test below relies on.
    if (std::fabs(wanted - zoom.ratio) <= settled_within) zoom.ratio = wanted;

    const float g = game::read_f32(rdram, v + view_angle_h), h = game::read_f32(rdram, v + view_angle_v);
    zoom.before[0] = g;
    zoom.before[1] = h;
    // Set back before the early return, so an unchanged view gets no culling correction from an
    // earlier frame.
    zoom.cull_ratio[0] = zoom.cull_ratio[1] = 1.0f;
    if (zoom.ratio == 1.0f || !opens(g) || !opens(h)) return;
    const auto changed = [](float angle) {
        // Scaling the tangent, not the angle, magnifies both axes alike: 60 degrees at 1.73
        // becomes about 90.
        return std::min(widest_angle, 2.0f * std::atan(half_tan(angle) * zoom.ratio) / radians_per_degree);
    };
    const float g2 = changed(g), h2 = changed(h);
    game::write_f32(rdram, v + view_angle_h, g2);
    game::write_f32(rdram, v + view_angle_v, h2);
    zoom.cull_ratio[0] = half_tan(g2) / half_tan(g);
    zoom.cull_ratio[1] = half_tan(h2) / half_tan(h);
}

// Relies on the values view_fov_override stored for the first view, so other views are turned
// away.
void aim_zoom_cull_fix(uint8_t* rdram, uint32_t view) {
    if (view != game::read_u32(rdram, game_ram::viewports) || !game::in_ram(view, game_ram::viewport_record_size)) {
        return;
    }
    if (zoom.cull_ratio[0] == 1.0f && zoom.cull_ratio[1] == 1.0f) return;
    const struct {
        uint32_t base_angle, cull_base, value;
    } pairs[] = {{base_angle_h, cull_base_h, game_ram::cull_value_x}, {base_angle_v, cull_base_v, game_ram::cull_value_y}};
    for (int i = 0; i < 2; i++) {
        const float base = game::read_f32(rdram, view + pairs[i].base_angle);
        if (base <= 0.0f) continue;
        // Works out the cull value from the angle the game gave, then divides by the widening.
        // With cull base 1, base angle 60 and a given angle of 45 it is 1.25; a ratio of 2 makes
        // that 0.625.
        const float game_value = game::read_f32(rdram, view + pairs[i].cull_base) - (zoom.before[i] / base - 1.0f);
        game::write_f32(rdram, pairs[i].value, game_value / zoom.cull_ratio[i]);
    }
}

float field_of_view_zoom_ratio() { return zoom.ratio; }

void aim_log_state(bool zoomed) {
    aim_log(zoomed ? "aiming, zoomed" : "aiming");
    // A zoomed aim is logged but not stamped, so it doesn't bring up the crosshair.
    if (!zoomed) stamp_crosshair_aim();
}

void aim_log_look_mode(uint8_t kind) {
    char text[40];
    std::snprintf(text, sizeof text, "look mode runs, kind %02X", kind);
    aim_log(text);
    // Of the look modes, only this kind counts as aiming.
    if (kind == 0x3B) stamp_crosshair_aim();
}

void stamp_crosshair_aim() { crosshair_aim_time.exchange(clock_now()); }

void prompt_glyph_mark(uint8_t*, recomp_context*) { prompt_time.exchange(clock_now()); }

// Zero or less turns the lens off, as wanted_ratio takes only positive angles.
void set_photo_mode_lens(float degrees) { photo_lens.store(degrees); }
float photo_mode_lens() { return photo_lens.load(); }
void cutscene_hook_mark() { cutscene_time.exchange(clock_now()); }
bool cutscene_hook_recent() { return clock_now() - cutscene_time.load() < cutscene_hides_for; }
double seconds_since_cutscene_hook() { return static_cast<double>(clock_now() - cutscene_time.load()) * 1e-9; }

bool crosshair_wanted() {
    const int64_t t = clock_now();
    // The aim stamp must be renewed within 100 ms or the crosshair goes; there is no separate
    // signal for the end of aiming.
    return aiming_ready() && aiming_crosshair_enabled() && recomp::is_game_started() &&
           hostinput::is_single_player_mode() && t - crosshair_aim_time.load() < aim_shows_for && !cutscene_hook_recent() &&
           t - prompt_time.load() > prompt_hides_for;
}

void reset_field_of_view() {
    zoom = {};
    last_log = never_stamped;
    photo_lens = 0.0f;
    crosshair_aim_time = never_stamped;
    prompt_time = never_stamped;
    cutscene_time = never_stamped;
}

} // namespace fennik
