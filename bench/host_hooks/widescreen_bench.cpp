// The display-list rewrites that run every frame in a wide window: one HUD
// overlay, one iris frame and the 640 x 480 pause background (µs each),
// against a plain copy of as many commands as the pause rewrite writes, the
// least any rewrite of that size can cost.
#include <benchmark/benchmark.h>

#include <tuple>
#include <vector>

#include "game/kit.h"
#include "host/hooks/game_ram.h"
#include "host/hooks/host_display_lists.h"
#include "host/hooks/pause_background.h"
#include "host/hooks/wide_factor.h"
#include "host/hooks/widescreen.h"
#include "osemu/renderer_context.h"
#include "platform/memory.h"

namespace {

using fennik::GbiCommand;
namespace ram = fennik::game_ram;

// Console addresses 1 MiB apart, at 3, 4 and 5 MiB into the 8 MiB that Console makes writable.
constexpr uint32_t views = 0x80300000;
constexpr uint32_t list = 0x80400000;
constexpr uint32_t frame_buffer = 0x80500000;

// Corners are in quarter pixels, 12 bits each and not masked, so 4096 or more would spill into the
// neighbouring field; 1280 means pixel 320. The two commands that follow carry the texture start
// and steps, where 0x0400 is one texel per pixel.
std::vector<GbiCommand> texture_rect(uint32_t ulx, uint32_t uly, uint32_t lrx, uint32_t lry) {
    return {{0xE4000000 | lrx << 12 | lry, ulx << 12 | uly}, {0xE1000000, 0}, {0xF1000000, 0x04000400}};
}

class Console {
public:
    Console() {
        // Reserves 4 GiB of addresses, so a console address less 0x80000000 is an offset into the
        // window; the memory and the host's list area are then opened for writing.
        rdram = static_cast<uint8_t*>(platform::reserve_memory(window_size));
        platform::protect_memory(rdram, 8u << 20, platform::Protection::read_write);
        platform::protect_memory(rdram + (ram::host_display_lists - 0x80000000), 0x20000,
                                 platform::Protection::read_write);
        osemu::renderer::GraphicsConfig config = osemu::renderer::get_graphics_config();
        config.ar_option = 1;
        osemu::renderer::set_graphics_config(config);
        // 16:9 against the 4:3 of the 320 x 240 screen set below, a third wider.
        fennik::publish_window_size(1920, 1080);
        fennik::reset_widescreen();
        game::write_u32(rdram, ram::screen_width, 320);
        game::write_u32(rdram, ram::screen_height, 240);
        game::write_u32(rdram, ram::viewports, views);
        // The vertical limits come first, then the horizontal ones, as floats at offsets 0x24 to
        // 0x30.
        const float bounds[4] = {0, 240, 0, 320};
        for (uint32_t k = 0; k < 4; k++) game::write_f32(rdram, views + 0x24 + 4 * k, bounds[k]);
    }
    ~Console() { platform::release_memory(rdram, window_size); }

    // Writes the drawer's output, runs its mark and rewrite hooks.
    void run(void (*mark)(uint8_t*, recomp_context*), void (*rewrite)(uint8_t*, recomp_context*),
             const std::vector<GbiCommand>& drawn) {
        // Written afresh on each call, within the timed part, so every pass starts from the same
        // commands whatever the last rewrite left there.
        uint32_t cursor = list;
        fennik::write_gbi(rdram, &cursor, drawn);
        ctx.r4 = game::reg_of(list);
        ctx.r5 = 0;
        mark(rdram, &ctx);
        // write_gbi has moved the cursor past the last command. The rewrite hook gets this end in
        // r2, the MIPS return register, while the mark hook got the start in r4, the first
        // argument.
        ctx.r2 = game::reg_of(cursor);
        rewrite(rdram, &ctx);
    }

    static constexpr uint64_t window_size = 1ULL << 32;
    uint8_t* rdram;
    recomp_context ctx{};
};

void BM_HudOverlayRewrite(benchmark::State& state) {
    Console c;
    std::vector<GbiCommand> drawn;
    // The fill is given in whole pixels, texture_rect in quarters: for k = 1 the fill covers y 60
    // to 70 and the texture 240 / 4 = 60 to 304 / 4 = 76.
    for (uint32_t k = 0; k < 4; k++) {
        drawn.push_back({0xF6000000 | 320u << 14 | (60 * k + 10) << 2, (60 * k) << 2});
        for (const GbiCommand& rect : texture_rect(0, 240 * k, 1280, 240 * k + 64)) drawn.push_back(rect);
        drawn.push_back({0xFA000000, 0xFFFFFFFF});
    }
    for (auto _ : state) c.run(fennik::hud_dl_mark_start, fennik::hud_dl_rewrite, drawn);
}
BENCHMARK(BM_HudOverlayRewrite)->Unit(benchmark::kMicrosecond);

void BM_IrisRewrite(benchmark::State& state) {
    Console c;
    std::vector<GbiCommand> drawn = {{0xDE000000, 0}};
    for (int k = 0; k < 7; k++) drawn.push_back({0xE7000000, 0});
    drawn.push_back({0xF6000000 | 320u << 14 | 10u << 2, 0});
    drawn.push_back({0xFA000000, 0xFFFFFFFF});
    // The pieces meet at x = 160, and the right-hand ones end at 1440 / 4 = 360, past the screen's
    // 320. The first must be spelled as a tuple, since it gives the braced list its element type.
    for (auto [ulx, uly, lrx] : {std::tuple{640u, 480u, 1440u}, {0u, 480u, 640u}, {640u, 0u, 1440u}, {0u, 0u, 640u}}) {
        for (const GbiCommand& rect : texture_rect(ulx, uly, lrx, uly + 800)) drawn.push_back(rect);
    }
    drawn.push_back({0xD9000000, 0});
    for (auto _ : state) c.run(fennik::hud_panel_mark_start, fennik::hud_panel_rewrite, drawn);
}
BENCHMARK(BM_IrisRewrite)->Unit(benchmark::kMicrosecond);

std::vector<GbiCommand> pause_pass() {
    // 0x27F is the image width less one, so 640 pixels; the mask turns 0x80500000 into 0x500000.
    std::vector<GbiCommand> pass = {{0xEF001000, 0}, {0xFD10027F, frame_buffer & 0x00FFFFFF}};
    for (const GbiCommand& rect : texture_rect(0, 0, 2560, 1920)) pass.push_back(rect);
    return pass;
}

void BM_PauseBackgroundRewrite(benchmark::State& state) {
    Console c;
    // Replaces Console's 320 x 240, to match the pass's rectangle of 2560 / 4 by 1920 / 4 pixels.
    game::write_u32(c.rdram, ram::screen_width, 640);
    game::write_u32(c.rdram, ram::screen_height, 480);
    game::write_u32(c.rdram, 0x800BE9C4, frame_buffer);
    const std::vector<GbiCommand> drawn = pause_pass();
    for (auto _ : state) {
        uint32_t cursor = list;
        fennik::write_gbi(c.rdram, &cursor, drawn);
        benchmark::DoNotOptimize(fennik::pause_background_rewrite(c.rdram, list, cursor));
    }
}
BENCHMARK(BM_PauseBackgroundRewrite)->Unit(benchmark::kMicrosecond);

// The reference: the pause rewrite's 1,985 commands copied as they are.
void BM_CommandCopyReference(benchmark::State& state) {
    Console c;
    const std::vector<GbiCommand> commands(2 + 3 + 18 * 11 * 10 + 2, GbiCommand{0xE7000000, 0});
    for (auto _ : state) {
        // Back to the pool's start each time, so the copies overwrite one another instead of
        // running on through memory.
        uint32_t cursor = ram::pause_background_pool;
        fennik::write_gbi(c.rdram, &cursor, commands);
        benchmark::DoNotOptimize(cursor);
    }
}
BENCHMARK(BM_CommandCopyReference)->Unit(benchmark::kMicrosecond);

} // namespace
