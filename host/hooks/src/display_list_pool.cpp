/*
 * Enlarges the game's display lists by reading the level's command count from game RAM, raising
 * it, and handing it back in registers as a byte size or a command limit. Sizes and limit come
 * from one formula and so stay in step. If the level header is out of reach, those registers keep
 * the game's values.
 */
#include "host/hooks/display_list_pool.h"

#include <algorithm>
#include <cstdio>

#include "game/kit.h"
#include "host/hooks/accessors.h"
#include "host/hooks/switches.h"

namespace fennik {

namespace {

constexpr uint32_t level_info_header = 0x800B0DF0; // word: address of the level's header
constexpr uint32_t list_count_field = 0x1C;       // u16 of the header
constexpr uint32_t limit_margin = 800;

FlagSwitch pool_probe{"FENNIK_PROBE"};
FlagSwitch no_frame_clear{"FENNIK_NO_FRAME_CLEAR"};

// The header's count as the game left it, if the header is in reach.
std::optional<uint32_t> game_list_commands(uint8_t* rdram) {
    const uint32_t header = game::read_u32(rdram, level_info_header);
    if (!game::in_ram(header + list_count_field, 2)) return std::nullopt;
    return game::read_u16(rdram, header + list_count_field);
}

// Adds half of what exceeds 400, but at least 1000 and at most 4000: 3000 becomes 4300. The
// comparison keeps the unsigned subtraction from wrapping.
uint32_t enlarged(uint32_t n) { return n + std::clamp(n > 400 ? (n - 400) / 2 : 0u, 1000u, 4000u); }

} // namespace

// 0 means the count couldn't be read; an enlarged count is at least 1000.
uint32_t display_list_commands(uint8_t* rdram) {
    const std::optional<uint32_t> n = game_list_commands(rdram);
    return n ? enlarged(*n) : 0;
}

void display_list_bytes_a(uint8_t* rdram, recomp_context* ctx) {
    // A command takes 8 bytes, so 4300 commands need 34400.
    if (const uint32_t commands = display_list_commands(rdram)) set_reg(ctx->r25, commands * 8);
}

void display_list_bytes_b(uint8_t* rdram, recomp_context* ctx) {
    if (const uint32_t commands = display_list_commands(rdram)) set_reg(ctx->r10, commands * 8);
}

void display_list_enlarge(uint8_t* rdram, recomp_context* ctx) {
    const std::optional<uint32_t> n = game_list_commands(rdram);
    if (!n) return;
    const uint32_t commands = enlarged(*n);
    // Can't wrap, as the smallest enlarged count leaves a limit of 200.
    set_reg(ctx->r15, commands - limit_margin);
    if (pool_probe.is_set()) {
        std::printf("[display lists] %u commands each (the game's %u), limit %u\n", commands, *n,
                    commands - limit_margin);
    }
}

void quadruple_buffer_sizes(uint8_t*, recomp_context* ctx) {
    set_reg(ctx->r17, reg_word(ctx->r17) * 4);
    set_reg(ctx->r3, reg_word(ctx->r3) * 4);
}

void frame_clear_force(uint8_t*, recomp_context* ctx) {
    if (!no_frame_clear.is_set()) set_reg(ctx->r24, 1);
}

} // namespace fennik
