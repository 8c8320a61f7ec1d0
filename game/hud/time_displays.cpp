/*
 * Prints a tick count as separately placed minutes, seconds and hundredths, and fills the two
 * fixed addresses that hold the timer model and its matrices.
 */
#include "game/hud/time_displays.h"

#include <algorithm>

#include "game/hud/external_routines.h"
#include "game/hud/text_queue.h"
#include "game/kernel/heap.h"
#include "game/kit.h"
#include "game/emitters/effect_assets.h"

namespace game {

namespace td = time_display;

RECOMP_FUNC void hud_print_time(uint8_t* rdram, recomp_context* ctx) {
    const int32_t x = S32(ctx->r4), y = S32(ctx->r5);
    const uint32_t flags = U32(ctx->r7) & 0xFF;
    // Only the upper end is capped; a negative time passes through and selects the placeholders.
    const int32_t time = S32(ctx->r6) < td::longest ? S32(ctx->r6) : td::longest;
    if (time < 0) {
        const int32_t offsets[3] = {-16, -8, 8};
        for (uint32_t i = 0; i < 3; i++) fn::print_text(rdram, ctx, x + offsets[i], y, flags,
                                                        ptr(td::placeholder_formats[i]));
        return;
    }
    // A second has 60 ticks, so 3725 ticks are 62 seconds and 5 ticks: 1 minute, 2 seconds and 5 *
    // 100 / 60 = 8 hundredths.
    const int32_t hundredths = std::min((time % 60) * 100 / 60, 99);
    const int32_t seconds = time / 60, minutes = seconds / 60;
    // Two-digit minutes start 5 further left, so that seconds and hundredths keep their places.
    fn::print_text(rdram, ctx, x - 16 - (minutes >= 10 ? 5 : 0), y, flags, ptr(td::minutes_format), minutes);
    fn::print_text(rdram, ctx, x - 8, y, flags, ptr(td::seconds_format), seconds % 60);
    fn::print_text(rdram, ctx, x + 8, y, flags, ptr(td::hundredths_format), hundredths);
}

RECOMP_FUNC void hud_timer_model_load(uint8_t* rdram, recomp_context* ctx) {
    write_u32(rdram, td::timer_model, U32(fn::effect_asset_load(rdram, ctx, td::timer_asset)));
    // The matrices belong to the level, so this address must not be used beyond the level's
    // memory.
    write_u32(rdram, td::timer_matrices,
              heap::alloc(rdram, ctx, {.size = td::timer_matrices_bytes, .owner = heap::Owner::level,
                                       .align = heap::Align::mode1}));
}

namespace {
// Sizes run to the next routine the game's tables name.
const GameFunction functions[] = {
    GAME_FUNC(hud_print_time, 0x150916B4, 0),
    GAME_FUNC(hud_timer_model_load, 0x15093878, 0),
};
} // namespace

extern const FunctionTable time_display_functions = functions;

} // namespace game
