// The match, race and HUD command dispatchers that scripts reach through
// the dispatcher tables: commands for bots, pickups, races, the HUD clock
// and smooth values, and queries answering bot, race, character and match
// state. Most entries only pass argument words on to another routine.
#include "game/scripting/match_commands.h"

#include <cmath>
#include <optional>

#include "game/camera/camera_record.h"
#include "game/frame.h"
#include "dispatch_kit.h"
#include "game/scripting/external_routines.h"
#include "game/kit.h"

namespace game {

namespace {

using dispatch::Block;
using dispatch::Forward;
using dispatch::none;

namespace at = scripting_at;

constexpr Forward commands[match_commands::command_count] = {
    none, none, none, none,
    {0x15089BC0, 0, true, true},  // make the running script's data the bots' board
    {0x1508A1BC, 0, true, true},  // rank one slot's enemies
    {0x1508A6FC, 0, true, true},  // the bots' board pass
    {0x1508BF14, 0, true, true},  // team targets
    {0x1508C194, 1, false, false},
    none,                         // aim and fire: four words and two zero wobbles
    {0x1508DA1C, 0, true, true},  // pickups reset
    {0x1508DC24, 0, true, true},  // pickups pass
    {0x1508DAEC, 2, false, true}, // let go of a pickup
    {0x1508B9BC, 0, true, true},  // choose a target
    {0x1508D850, 1, false, true}, // fire timing
    {0x1508E89C, 2, false, true}, // slot takeover
    none,
    {0x150870D0, 3, false, false},  // race track set-up
    none,                           // racer step with its look-ahead
    {0x15087DCC, 2, false, false},
    {0x15087FEC, 2, false, false},
    {0x15087FC4, 2, false, false},
    {0x150880F8, 2, false, true},
    {0x1508B1D4, 1, false, false},
    none, none, none,
};
constexpr Forward queries[match_commands::query_count] = {
    none, none,
    {0x1508CA88, 0, true, true}, {0x1508C9CC, 0, true, true}, {0x1508C5B8, 2, false, true}, none,
    {0x15089F9C, 1, false, true}, {0x1508E6D0, 1, false, true}, none,
    {0x150881CC, 1, false, true}, {0x15088218, 1, false, true}, {0x15088270, 1, false, true},
    {0x150882B0, 1, false, true}, {0x150882E4, 2, false, true}, {0x150887F8, 0, true, true},
    none, none,
    {0x1508B194, 1, false, true},
    none, none, none, none,
};

float fixed_to_float(int32_t w) { return static_cast<float>(w) / 65536.0f; }
int32_t float_to_fixed(float v) { return trunc_w_s(v * 65536.0f); }

// Commands 25 and 26: smooth value n approaches the target with the game
// camera's time step; the new value goes back.
int32_t smooth(uint8_t* rdram, recomp_context* ctx, vaddr spring, const Block& b) {
    const int32_t n = b.w(1);
    if (n < 0 || U32(n) >= match_commands::smooth_count) return 0;
    const float dt = read_f32(rdram, camera_of_view(rdram, 0) + camera_record::time_step.offset);
    const vaddr value = match_commands::smooth_value + 4 * U32(n);
    call_address(rdram, ctx, spring, value, float_bits(fixed_to_float(b.w(2))), match_commands::smooth_velocity + 4 * U32(n),
                 float_bits(fixed_to_float(b.w(3))), float_bits(fixed_to_float(b.w(4))), float_bits(dt));
    return float_to_fixed(read_f32(rdram, value));
}

int32_t command(uint8_t* rdram, recomp_context* ctx, uint32_t code, uint32_t sub, const Block& b) {
    switch (sub) {
    case 0:
        call_address(rdram, ctx, at::viewport_fx_reset, 0u);
        return 0;
    case 1:
        call_address(rdram, ctx, at::text_colour, 255u, 255u, 255u, 255u);
        call_address(rdram, ctx, at::print_text, 150u, 86u, 1u, match_commands::countdown_format, U32((b.w(1) + 59) / 60));
        write_u16(rdram, match_commands::game_option_bits, read_u16(rdram, match_commands::game_option_bits) | 0x80);
        return 0;
    case 2:
        write_u32(rdram, match_commands::hud_clock_value, U32(b.w(1)));
        return 0;
    case 3:
        call_address(rdram, ctx, at::hud_element_enable, U32(b.w(1)));
        return 0;
    case 9:
        return S32(call_address(rdram, ctx, 0x1508CAD8, U32(b.w(1)), U32(b.w(2)), U32(b.w(3)), U32(b.w(4)), 0u, 0u));
    case 16: {
        const uint32_t i = U32(call_address(rdram, ctx, at::room_marker_index_of_id, U32(b.w(1)))) & 0xFF;
        if (i == 0xFF) return 0;
        StackFrame frame(ctx, 16);
        call_address(rdram, ctx, at::room_marker_position, i, frame.at(0), frame.at(4), frame.at(8));
        const float x = read_f32(rdram, frame.at(0)), y = read_f32(rdram, frame.at(4)), z = read_f32(rdram, frame.at(8));
        ctx->f12.fl = x;
        ctx->f14.fl = y;
        call_address(rdram, ctx, at::danger_sphere_add, float_bits(x), float_bits(y), float_bits(z),
                     float_bits(static_cast<float>(b.w(2))));
        return 0;
    }
    case 18:
        call_address(rdram, ctx, 0x15087350, U32(b.w(1)), U32(b.w(2)), float_bits(0.1f));
        return 0;
    case 24:
        if (const vaddr c = U32(call_address(rdram, ctx, at::char_lookup, U32(b.w(1)) & 0xFF))) {
            call_address(rdram, ctx, at::char_remove, c, 0u);
        }
        return 0;
    case 25: return smooth(rdram, ctx, at::spring_approach, b);
    case 26: return smooth(rdram, ctx, at::angle_spring_approach, b);
    default: return S32(dispatch::forward(rdram, ctx, commands[sub], code, sub, b));
    }
}

// The character a script names by id, when it has one.
std::optional<vaddr> named_character(uint8_t* rdram, recomp_context* ctx, int32_t w) {
    const vaddr c = U32(call_address(rdram, ctx, at::char_lookup, U32(w) & 0xFF));
    if (c == 0 || !in_ram(c, 0x20)) return std::nullopt;
    return c;
}

int32_t query(uint8_t* rdram, recomp_context* ctx, uint32_t code, uint32_t sub, const Block& b) {
    switch (sub) {
    case 0:
        call_address(rdram, ctx, at::wheel_angle_of_point, U32(b.w(1)), U32(b.w(2)));
        return trunc_w_s(ctx->f0.fl);
    case 1: {
        const int32_t dx = b.w(1) - b.w(3), dy = b.w(2) - b.w(4);
        const int32_t sum = low32(int64_t{low32(int64_t{dx} * dx)} + low32(int64_t{dy} * dy));
        return trunc_w_s(std::sqrt(static_cast<float>(sum)));
    }
    case 5: return read_s8(rdram, match_commands::bot_level);
    case 15: return read_u16(rdram, match_commands::game_option_bits) & 0x40;
    case 16: {
        const int32_t k = b.w(1);
        return k >= 0 && k < 8 ? read_s8(rdram, match_commands::setup_bytes + U32(k)) : 0;
    }
    case 18:
        if (const auto c = named_character(rdram, ctx, b.w(1))) {
            return S32((U32(trunc_w_s(read_f32(rdram, *c + 0x14))) << 16) | (U32(trunc_w_s(read_f32(rdram, *c + 0x1C))) & 0xFFFF));
        }
        return 0;
    case 19:
        if (const auto c = named_character(rdram, ctx, b.w(1))) return static_cast<int16_t>(trunc_w_s(read_f32(rdram, *c + 0x18)));
        return 0;
    case 20:
    case 21: {
        const int32_t n = b.w(1);
        if (n < 0 || U32(n) >= match_commands::smooth_count) return 0;
        return float_to_fixed(read_f32(rdram, match_commands::smooth_value + 4 * U32(n)));
    }
    default:
        return queries[sub].routine != 0 ? S32(dispatch::forward(rdram, ctx, queries[sub], code, sub, b)) : 0;
    }
}

} // namespace

RECOMP_FUNC void script_command_misc(uint8_t* rdram, recomp_context* ctx) {
    const uint32_t code = U32(ctx->r4), sub = U32(ctx->r5);
    const Block b{rdram, U32(ctx->r6)};
    ctx->r2 = sub < match_commands::command_count ? command(rdram, ctx, code, sub, b) : 0;
}

RECOMP_FUNC void func_1509E3DC(uint8_t* rdram, recomp_context* ctx) {
    const uint32_t code = U32(ctx->r4), sub = U32(ctx->r5);
    const Block b{rdram, U32(ctx->r6)};
    ctx->r2 = sub < match_commands::query_count ? query(rdram, ctx, code, sub, b) : 0;
}

namespace {
const GameFunction functions[] = {
    GAME_FUNC(script_command_misc, 0x1509DFC4, 0),
    GAME_FUNC(func_1509E3DC, 0x1509E3DC, 0),
};
} // namespace

extern const FunctionTable match_command_functions = functions;

} // namespace game
