// The rolling cash counter of the HUD.
#include "host/hooks/cash_counter.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "game/host_hooks.h"
#include "game/kernel/segment_library.h"
#include "game/kit.h"
#include "game/menus/overlays.h"
#include "game/menus/panels.h"
#include "game/scripting/script_commands.h"
#include "game/scripting/script_lists.h"
#include "host/hooks/accessors.h"
#include "host/hooks/field_of_view.h"
#include "host/hooks/game_ram.h"
#include "host/hooks/scratch_call.h"
#include "host/settings/settings.h"

namespace fennik {

namespace {

// Game RAM.
constexpr uint32_t cash_word = 0x800D2148;
// A stored 32000 stands for one million. cash_value makes the swap for the cash word and for the
// race amount, which as an s16 could not hold the real figure.
constexpr int32_t stored_million = 32000;
constexpr int32_t million = 1'000'000;
constexpr uint32_t race_flag = 0x800C35EA;   // byte: 1 while a race shows its own amount
constexpr uint32_t race_amount = 0x800C3B9E; // s16
constexpr uint32_t counter_projection = 0x800E0C38;
constexpr uint32_t far_plane = 0x800ABADC;
constexpr uint32_t icon_scale = 0x800ABAE0;
constexpr uint32_t sprite_alpha = 0x800E0C30; // halfword
constexpr uint32_t sprite_handle = 0x80090058;
constexpr uint32_t panel_kind = 0x80090060;
constexpr uint32_t hud_setup_list = 0x80090028;

// The head drawn beside the amount: a menu model of the game's, its
// animation set and animation.
constexpr uint32_t head_model = 164, head_set = 23, head_animation = 0;

// The times from here to the fades count game frames, not drawn ones, so the animation keeps its
// pace when a drawn frame covers several game frames.
constexpr float hold_frames = 240.0f;
// A roll takes 1.5 frames per unit of change within these bounds: a change of 10 gives 15, raised
// to 24; 30 gives 45; 100 gives 150, cut to 60.
constexpr float shortest_roll = 24.0f, longest_roll = 60.0f, frames_per_unit = 1.5f;
constexpr float pop_after_roll = 12.0f;
constexpr float wobble_frames = 4.0f;
constexpr float fade_in_frames = 10.0f, fade_out_frames = 14.0f;
constexpr float pi = 3.14159265f;

enum Mode { off = 0, when_changed = 1, always = 2 };

// Game thread only.
struct Counter {
    bool started = false;
    int32_t target = 0;
    // The amount on screen when the current roll began; shown runs from here to target.
    int32_t from = 0;
    // The roll is over once elapsed has reached duration.
    float elapsed = 0.0f;
    float duration = 1.0f;
    float shown = 0.0f;
    // Frames left before the counter hides in the when_changed mode; it runs down only between
    // rolls.
    float hold = 0.0f;
    float pop = 0.0f;
    float wobble = 0.0f;
    float fade = 0.0f;
    bool growing = true;
    // The last whole amount drawn; -1 means none yet, which keeps the first one from wobbling.
    int32_t last_integer = -1;
    float clock = 0.0f;
    // Address of the head model in game RAM, 0 while there is none.
    uint32_t digits = 0;
};
Counter counter;

float ease_out_quad(float x) { return 1.0f - (1.0f - x) * (1.0f - x); }
uint32_t word(int32_t value) { return static_cast<uint32_t>(value); }

// Does nothing without a model. Zeroing the handle prevents a second free and makes the next
// visible frame create a new model.
void release_digits(uint8_t* rdram, recomp_context* ctx) {
    if (counter.digits == 0) return;
    call_game_on_scratch(rdram, ctx, [](uint8_t* ram, recomp_context* c) {
        game::fn::menu_model_free(ram, c, game::into(counter.digits));
        return 0u;
    });
    counter.digits = 0;
}

// Zero counts as one digit: 0 and 9 give 1, 10 gives 2, 1000000 gives 7.
int32_t decimal_digits(int32_t n) {
    int32_t count = 1;
    for (uint32_t v = static_cast<uint32_t>(std::abs(n)); v >= 10; v /= 10) count++;
    return count;
}

// The roll toward the amount `d`, one drawn frame of `step` game frames.
void roll(int32_t d, float step) {
    // The first amount appears without a roll: from equals target, and elapsed equals duration,
    // which marks the roll as finished.
    if (!counter.started) {
        counter.started = true;
        counter.from = counter.target = d;
        counter.duration = counter.elapsed = 1.0f;
        counter.hold = std::max(counter.hold - step, 0.0f);
        counter.shown = static_cast<float>(d);
    } else if (d != counter.target) {
        // Starting from the amount on screen, not the old target, keeps a change in mid-roll from
        // making the number jump.
        counter.from = static_cast<int32_t>(std::lround(counter.shown));
        counter.target = d;
        counter.growing = counter.from < d;
        counter.hold = hold_frames;
        counter.elapsed = 0.0f;
        counter.duration = std::clamp(std::fabs(static_cast<float>(counter.from - d)) * frames_per_unit, shortest_roll, longest_roll);
        // Pop covers the whole roll plus 12 frames, so the movement can die away after the number
        // has settled.
        counter.pop = counter.duration + pop_after_roll;
    }
    if (counter.duration > counter.elapsed) {
        counter.elapsed = std::min(counter.elapsed + step, counter.duration);
        // Fast at first, then slowing. From 100 to 140 lasts 60 frames; at frame 30 the eased
        // share is 0.75 and 130 is shown. The cap on elapsed makes the last step land on the
        // target.
        counter.shown = counter.from + ease_out_quad(counter.elapsed / counter.duration) * static_cast<float>(d - counter.from);
    } else {
        counter.hold = std::max(counter.hold - step, 0.0f);
        counter.shown = static_cast<float>(d);
    }
    counter.pop = std::max(counter.pop - step, 0.0f);
    counter.wobble = std::max(counter.wobble - step, 0.0f);
}

// The icon, drawn with the game's sprite routine under an orthographic
// projection of the current view; the two game words it reads are set for
// the call and put back.
uint32_t draw_icon(uint8_t* rdram, recomp_context* ctx, uint32_t p, uint8_t alpha, float x, float y, float scale) {
    // The projection spans the view's own width and height with the origin at its centre, so x and
    // y of the icon count from the middle.
    const uint32_t view = game::read_u32(rdram, game_ram::viewports);
    const float w = game::read_f32(rdram, view + 4), h = game::read_f32(rdram, view + 8);
    const float far = game::read_f32(rdram, far_plane);
    call_game_on_scratch(rdram, ctx, [&](uint8_t* ram, recomp_context* c) {
        game::fn::util_mtx_ortho_fixed(ram, c, game::into(counter_projection), -w / 2, w / 2, -h / 2, h / 2, 1.0f, far,
                                       1.0f);
        return 0u;
    });
    const uint16_t saved_alpha = game::read_u16(rdram, sprite_alpha);
    const uint32_t saved_handle = game::read_u32(rdram, sprite_handle);
    game::write_u16(rdram, sprite_alpha, alpha);
    game::write_u32(rdram, sprite_handle, counter.digits);
    p = call_game_on_scratch(rdram, ctx, [&](uint8_t* ram, recomp_context* c) {
        return game::fn::menu_model_draw(ram, c, game::into(p), game::into(counter.digits), x, y, scale);
    });
    game::write_u16(rdram, sprite_alpha, saved_alpha);
    game::write_u32(rdram, sprite_handle, saved_handle);
    return p;
}

} // namespace

// The amount to show: the cash word, cut down if the script tests call for it, then adjusted by
// the race amount while the race flag is 1.
int32_t cash_value(uint8_t* rdram, recomp_context* ctx) {
    const int32_t v = game::read_s32(rdram, cash_word);
    int32_t r = v == stored_million ? million : v;
    const auto script_test = [&](uint32_t command) {
        return call_game_on_scratch(rdram, ctx, [command](uint8_t* ram, recomp_context* c) {
            return game::fn::script_command_call_a(ram, c, 0u, command, 26u);
        });
    };
    if (script_test(0x5082) != 0 && script_test(0x5083) == 0) {
        const uint32_t p = call_game_on_scratch(
            rdram, ctx, [](uint8_t* ram, recomp_context* c) { return game::fn::script_data(ram, c, 131u); });
        if (p == 0) {
            r = 0;
        } else if (const int32_t d = game::read_s32(rdram, p + 100); d < 3) {
            r = r * d / 3;
        }
    }
    if (game::read_u8(rdram, race_flag) != 1) return r;
    const int32_t c = game::read_s16(rdram, race_amount);
    // Zero and the stored million are shown as amounts of their own, -1 leaves the cash as it is,
    // and other values are taken off it: 500 with 120 gives 380.
    if (c == 0) return 0;
    if (c == stored_million) return million;
    return c == -1 ? r : r - c;
}

void cash_counter_draw(uint8_t* rdram, recomp_context* ctx) {
    const int mode = cash_counter_mode();
    if (mode == off) {
        release_digits(rdram, ctx);
        // With started cleared, turning the counter on again takes up the current amount without a
        // roll.
        counter.started = false;
        counter.fade = 0.0f;
        return;
    }
    // At least 1, so the animation moves even when the game reports 0, and at most 6, so a long
    // frame can't leap through it.
    const float step = static_cast<float>(std::clamp(game::read_u32(rdram, game_ram::frame_step), 1u, 6u));
    counter.clock += step;
    roll(cash_value(rdram, ctx), step);
    // Read after roll has advanced, so the frame that reaches the target already counts as still.
    const bool rolling = counter.duration > counter.elapsed;

    const int32_t n = static_cast<int32_t>(std::lround(counter.shown));
    if (n != counter.last_integer) {
        if (counter.last_integer >= 0 && counter.pop > 0.0f) counter.wobble = wobble_frames;
        counter.last_integer = n;
    }
    // A zero amount stays hidden unless the number is still rolling down to it.
    const bool wanted = !cutscene_hook_recent() && (n > 0 || rolling) && (mode == always || rolling || counter.hold > 0.0f);
    counter.fade = std::clamp(counter.fade + (wanted ? step / fade_in_frames : -step / fade_out_frames), 0.0f, 1.0f);
    // roll has already run by now, so the amount is followed while hidden; only the model is given
    // up.
    if (counter.fade <= 0.0f) {
        release_digits(rdram, ctx);
        return;
    }

    const uint8_t alpha = static_cast<uint8_t>(std::lround(255.0f * ease_out_quad(counter.fade)));
    float bump = 0.0f, bounce = 0.0f, shake = 0.0f;
    if (counter.pop > 0.0f) {
        // Full strength until the last 12 frames of pop, then down to nothing: 6 frames left give
        // 0.5.
        const float k = std::min(counter.pop / pop_after_roll, 1.0f);
        if (counter.growing) {
            // The absolute sine peaks every 14 game frames. A growing amount swells and bounces, a
            // shrinking one shakes sideways.
            const float s = std::fabs(std::sin(counter.clock * pi / 14.0f));
            bump = 0.2f * s * k;
            bounce = 5.0f * s * k;
        } else {
            shake = 3.0f * std::sin(1.1f * counter.clock) * k;
        }
    }
    // Slides by 70 units as it fades: y is -198 at fade 0 and -128 at fade 1.
    const int32_t slide = static_cast<int32_t>(std::lround((1.0f - counter.fade) * 70.0f));
    // Each further digit moves the start 24 to the left: 7 gives 91, 1234 gives 19.
    const int32_t x = 115 - 24 * decimal_digits(n);
    const int32_t y = -slide - 128;

    if (counter.digits == 0) {
        counter.digits = call_game_on_scratch(rdram, ctx, [](uint8_t* ram, recomp_context* c) {
            return game::fn::menu_model_create(ram, c, head_model, head_set, head_animation, 1.0f);
        });
    }
    // r2 brings in the display list's write position. Every drawing step takes p and moves it on,
    // and the final position goes back in r2; a step that dropped it would have its commands
    // overwritten.
    uint32_t p = reg_word(ctx->r2);
    write_gbi_command(rdram, &p, 0xDE000000, hud_setup_list);
    write_gbi_command(rdram, &p, 0xD9FFFFFF, 0x00220404);
    write_gbi_command(rdram, &p, 0xFB000000, 0xFFFFFF00u | alpha);
    // If no model could be created the icon is left out, but panel and number are still drawn.
    if (counter.digits != 0) {
        p = draw_icon(rdram, ctx, p, alpha, static_cast<float>(x - 10) + shake, static_cast<float>(-83 - y) + bounce,
                      game::read_f32(rdram, icon_scale) * (1.0f + bump));
    }
    write_gbi_command(rdram, &p, 0xDE000000, hud_setup_list);
    write_gbi_command(rdram, &p, 0xEF002C3F, 0x00504244);
    write_gbi_command(rdram, &p, 0xE7000000, 0);
    write_gbi_command(rdram, &p, 0xFB000000, 0xFFFFFF00u | alpha);

    // The panel routine reads this game word through its address, so the kind is set for the call
    // and then put back.
    const uint32_t saved_panel = game::read_u32(rdram, panel_kind);
    game::write_u32(rdram, panel_kind, 2038);
    p = call_game_on_scratch(rdram, ctx, [&](uint8_t* ram, recomp_context* c) {
        return game::fn::frontend_panel_draw(ram, c, game::into(p), game::ptr(panel_kind), x + 165, y + 170,
                                             1u, 1u, 1.0f + bump, 0);
    });
    game::write_u32(rdram, panel_kind, saved_panel);
    // A fresh wobble of 4 lifts the number by 3 units, sinking back as it runs out.
    const int32_t wobble_lift = static_cast<int32_t>(std::lround(0.75f * counter.wobble));
    set_reg(ctx->r2, call_game_on_scratch(rdram, ctx, [&](uint8_t* ram, recomp_context* c) {
                return game::fn::big_number_draw(ram, c, game::into(p), word(x + 173), word(y - wobble_lift + 155),
                                                 word(n));
            }));
}

// Forgets the model without calling the game's free, unlike release_digits. The next draw starts
// from the current amount, faded out.
void cash_counter_reset(uint8_t*, recomp_context*) {
    counter.digits = 0;
    counter.started = false;
    counter.fade = 0.0f;
    counter.hold = 0.0f;
}

void install_cash_counter_hooks() {
    game::hooks::cash_counter_draw.install(cash_counter_draw);
    game::hooks::cash_counter_reset.install(cash_counter_reset);
}

void reset_cash_counter() { counter = {}; }

} // namespace fennik
