/*
 * Keeps the window's size as one atomic value and derives from it how much wider than 4:3 the
 * picture is. wide_factor turns the size into a ratio that is never below 1, and the last two
 * functions scale it by the screen width read from the game's memory. Until a size is published
 * the aspect is 0 and the factor 1, so nothing widens.
 */
#include "host/hooks/wide_factor.h"

#include <algorithm>
#include <atomic>

#include "game/kit.h"
#include "host/hooks/game_ram.h"
#include "osemu/renderer_context.h"

namespace fennik {

namespace {
// Width in the high half, height in the low half: stored and read as one.
std::atomic<uint64_t> window_size{0};
} // namespace

void publish_window_size(int32_t width, int32_t height) {
    // The cast through uint32_t keeps a negative height's sign bits out of the width half.
    window_size.store(uint64_t{static_cast<uint32_t>(width)} << 32 | static_cast<uint32_t>(height),
                      std::memory_order_relaxed);
}

void published_window_size(int32_t& width, int32_t& height) {
    const uint64_t size = window_size.load(std::memory_order_relaxed);
    width = static_cast<int32_t>(size >> 32);
    height = static_cast<int32_t>(size);
}

float window_aspect() {
    int32_t width = 0, height = 0;
    published_window_size(width, height);
    if (width <= 0 || height <= 0) return 0.0f;
    return static_cast<float>(width) / static_cast<float>(height);
}

float wide_factor() {
    if (osemu::renderer::get_graphics_config().ar_option == 0) return 1.0f;
    const float aspect = window_aspect();
    if (aspect <= 0.0f) return 1.0f;
    return std::max(aspect / 1.3333334f, 1.0f);
}

float widescreen_half_extra_width(uint8_t* rdram) {
    const float factor = wide_factor();
    if (factor <= 1.0f) return 0.0f;
    // At 16:9 the factor is about 1.333, so a 320-pixel screen gains about 53.3 pixels on each
    // side.
    return static_cast<float>(game::read_s32(rdram, game_ram::screen_width)) * 0.5f * (factor - 1.0f);
}

float widescreen_edge_shift(uint8_t* rdram) {
    const float width = static_cast<float>(game::read_s32(rdram, game_ram::screen_width));
    // Keeps its 8-pixel margin even at factor 1; callers that want only the widening subtract it.
    return width * 0.5f * (wide_factor() - 1.0f) + 8.0f;
}

} // namespace fennik
