/*
 * Adjusts the game's culling and its screen-edge positions to a window wider than 4:3. The
 * functions run as hooks in the middle of game code, so they take their inputs from the guest's
 * registers, stack and memory and leave results there. The culling functions return without a
 * change when wide_factor is 1. The edge functions move or stretch what the game places at the
 * sides, using the extra width from wide_factor.cpp.
 */
#include "host/hooks/widescreen_culling.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "game/kit.h"
#include "host/hooks/accessors.h"
#include "host/hooks/game_ram.h"
#include "host/hooks/switches.h"
#include "host/hooks/wide_factor.h"

namespace fennik {

namespace {

constexpr float degrees = 0.017453292f; // radians per degree
constexpr uint32_t view_matrices = 0x800D9C10; // 64 bytes per view, rows of four floats
constexpr uint32_t angle_h = 0x74, angle_v = 0x78;
constexpr uint32_t side_planes = 136;

// The lower limit of 1 means the variable can widen the culling further but not narrow it.
NumberSwitch cull_extra{"FENNIK_CULL_EXTRA", 1.0, 1.0, std::numeric_limits<double>::max()};
FlagSwitch no_cull_widen{"FENNIK_NO_CULL_WIDEN"};

// The tangent of the view record's horizontal half-angle.
float half_tangent(uint8_t* rdram, uint32_t record) {
    return std::tan(read_guest_float(rdram, record, angle_h) * 0.5f * degrees);
}

} // namespace

double cull_extra_factor() { return cull_extra.value(); }
bool cull_widen_disabled() { return no_cull_widen.is_set(); }

void widescreen_widen_cull_angle(uint8_t* rdram, recomp_context* ctx) {
    const float factor = wide_factor();
    if (factor <= 1.0f) return;
    const uint32_t view = game::read_u32(rdram, game_ram::drawn_view_index);
    const std::optional<uint32_t> record = view_record(rdram, view);
    const uint32_t matrix = view_matrices + 64 * view;
    // Without a valid view record and matrix, the game's own angle in f0 stands.
    if (!record || !game::in_ram(matrix, 64)) return;
    const float m = game::read_f32(rdram, matrix + 24); // row 1, column 2
    // The clamp matters because a matrix entry rounded slightly past 1 would make asin return NaN.
    const float pitch = std::fabs(std::asin(std::clamp(-m, -1.0f, 1.0f)));
    // Pitch plus half the vertical angle is how far the steepest edge of the view tilts from
    // level.
    const float angle = pitch + read_guest_float(rdram, *record, angle_v) * 0.5f * degrees;
    float half_angle = 180.0f; // a steep view opens the culling fully
    // About 89 degrees. Beyond it the cosine below nears zero and then turns negative, so the
    // division could not be used.
    if (angle < 1.553343f) {
        const float w = half_tangent(rdram, *record) * factor;
        // With w = 0.667, a level view gives 33.7 + 55 = 88.7 degrees; at an angle of 60 degrees
        // the cosine halves, w doubles to 1.333 and the result is 53.1 + 55 = 108.1.
        half_angle = std::atan(w / std::cos(angle)) / degrees + 45.0f + 10.0f;
    }
    // Taking the larger value means the game's angle is never narrowed.
    ctx->f0.fl = std::max(ctx->f0.fl, std::min(half_angle, 180.0f));
}

void widescreen_cull_frustum_x(uint8_t* rdram, recomp_context*) {
    const float factor = wide_factor();
    if (factor <= 1.0f || cull_widen_disabled()) return;
    const float value = game::read_f32(rdram, game_ram::cull_value_x);
    // A value of 100 at factor 1.333 and extra factor 1 becomes 75.
    game::write_f32(rdram, game_ram::cull_value_x, value / (static_cast<float>(cull_extra_factor()) * factor));
}

void widescreen_cull_planes(uint8_t* rdram, recomp_context* ctx) {
    const float factor = wide_factor();
    const uint32_t record = reg_word(ctx->r16);
    if (factor <= 1.0f || cull_widen_disabled() || !game::in_ram(record, game_ram::viewport_record_size)) return;
    const float t = half_tangent(rdram, record);
    // The extra factor times the tangent first, then the wide factor.
    const float a = std::min(std::atan(static_cast<float>(cull_extra_factor()) * t * factor), 1.5f);
    // Two unit vectors mirrored in x, three floats each, stored from offset 136 of the record. The
    // 1.5 radian limit above keeps the angle short of 90 degrees.
    const float planes[6] = {std::cos(a), 0.0f, -std::sin(a), -std::cos(a), 0.0f, -std::sin(a)};
    for (int32_t k = 0; k < 6; k++) write_guest_float(rdram, record, side_planes + 4 * k, planes[k]);
}

// Taking 8 off removes the fixed margin of widescreen_edge_shift, so the bound does not move at
// factor 1.
void widen_view_left_bound(uint8_t* rdram, recomp_context* ctx) { ctx->f10.fl -= widescreen_edge_shift(rdram) - 8.0f; }
void widen_view_right_bound(uint8_t* rdram, recomp_context* ctx) { ctx->f4.fl += widescreen_edge_shift(rdram) - 8.0f; }
void skip_age_limit_hook(uint8_t*, recomp_context* ctx) { ctx->r11 = 0; }

void widescreen_shift_element_left(uint8_t* rdram, recomp_context* ctx) { ctx->f6.fl -= widescreen_edge_shift(rdram); }
void widescreen_shift_element_right(uint8_t* rdram, recomp_context* ctx) { ctx->f10.fl += widescreen_edge_shift(rdram); }

void widescreen_shift_item_left(uint8_t* rdram, recomp_context* ctx) {
    const uint32_t sp = reg_word(ctx->r29);
    // The left position is in a stack slot here, while the right-hand hook finds its own in f18.
    write_guest_float(rdram, sp, 84, read_guest_float(rdram, sp, 84) - widescreen_half_extra_width(rdram));
}
void widescreen_shift_item_right(uint8_t* rdram, recomp_context* ctx) {
    ctx->f18.fl += widescreen_half_extra_width(rdram);
}

void widescreen_stretch_span(uint8_t* rdram, recomp_context* ctx) {
    const float extra = widescreen_half_extra_width(rdram);
    if (extra <= 0.0f) return;
    const auto width = static_cast<float>(game::read_s32(rdram, game_ram::screen_width));
    float left = ctx->f14.fl - ctx->f18.fl, right = ctx->f14.fl + ctx->f18.fl;
    // Spans under a fifth of the screen, 64 of 320 pixels, keep their size even at an edge.
    if (right - left < width * 0.2f) return;
    const bool touches_right = right >= width - 4.0f;
    // An end within 4 pixels of the screen's edge counts as touching it.
    if (left <= 4.0f) {
        left -= extra;
        if (touches_right) right += extra;
    } else if (touches_right) {
        right += extra;
    } else {
        return;
    }
    ctx->f18.fl = (right - left) * 0.5f;
    ctx->f14.fl = (right + left) * 0.5f;
}

} // namespace fennik
