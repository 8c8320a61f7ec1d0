// One frame's text: 100 queued lines of 40 glyphs each, drawn and freed by
// text_flush. The reference writes the same number of commands into
// console memory by hand: the bare cost of the words. Goal: the flush far
// below a 16.7 ms game frame.
#include <benchmark/benchmark.h>

#include <string>

#include "game/gfx/display_list.h"
#include "game/gfx/viewports.h"
#include "game/hud/glyphs.h"
#include "game/hud/sprites.h"
#include "game/hud/text_queue.h"
#include "game/kernel/heap.h"
#include "game/menus/screen_rects.h"
#include "game/sections.h"
#include "game/sections/console_library.h"
#include "game_console.h"
#include "support/game_heap.h"

namespace text_flush_bench {

using game::vaddr;

// Times the game's text flush as it turns a frame of queued lines into display-list commands,
// against plain writes of as many commands. TextWorld sets up the console state once: heap,
// viewport, scales, character set and glyph tables, then text_init. A flush uses up the queued
// lines, so the timed benchmark queues them again before each one with the clock stopped. The
// reference queues and flushes once, just to learn the command count.
constexpr vaddr list = 0x80400000;
constexpr vaddr views = 0x80300000;
constexpr vaddr metrics = 0x80310000;
constexpr vaddr images = 0x80320000;
constexpr vaddr format = 0x80330000;
constexpr vaddr words = 0x80331000;
constexpr uint32_t lines = 100;

class TextWorld : public bench::GameConsole {
public:
    TextWorld() {
        register_game_routines();
        stand_ins(game::fn::set_interrupt_mask_recomp);
        test::init_game_heap(rdram, &ctx, 1u << 20);

        namespace vr = game::viewport_record;
        game::write_u32(rdram, game::viewports, views);
        const std::pair<uint32_t, float> fields[] = {
            {vr::scale_x, 1.0f}, {vr::scale_y, 1.0f}, {vr::right, 320.0f}, {vr::bottom, 240.0f},
        };
        // The viewports word holds a pointer, so these offsets count from the record at views.
        // Together they describe a 320 by 240 view at scale 1.
        for (const auto& [offset, value] : fields) game::write_f32(rdram, views + offset, value);
        for (vaddr k : {game::draw2d_scale_x, game::draw2d_scale_y, game::layout_scale_x, game::layout_scale_y}) {
            game::write_f32(rdram, k, 1.0f);
        }
        // Codes run upwards from 0x21 without gaps, so a character's index is its code less 0x21:
        // 'A' (0x41) gives 32.
        for (uint32_t i = 0; i < game::font_data::charset_size; i++) {
            game::write_u8(rdram, game::font_data::charset + i, static_cast<uint8_t>(0x21 + i));
        }
        game::write_u32(rdram, game::font_data::metrics, metrics);
        game::write_u32(rdram, game::font_data::images, images);
        // The top byte cycles through 4, 5 and 6 while the rest stays the same, so neighbouring
        // entries differ: entry 4 gets 0x05070001.
        for (uint32_t g = 0; g < 0xA1; g++) game::write_u32(rdram, metrics + 4 * g, 0x04070001 | ((g % 3) << 24));
        // 40 glyphs a line, the text's width inside the screen.
        const std::string line = "SCORE 0123456789 TIME 01:23 LIVES 3 ABCD";
        game::write_bytes(rdram, format, line.c_str(), line.size() + 1);
        game::call(rdram, &ctx, game::text_init);
    }

    void queue() {
        for (uint32_t i = 0; i < lines; i++) {
            // Rows step by 2 from 0 to 198, inside the 240-high view; the modulo keeps them there
            // if lines grows beyond 100.
            game::write_u16(rdram, game::text_state::pen_y, static_cast<uint16_t>(2 * (i % 100)));
            game::call(rdram, &ctx, game::func_15042ECC, format, words);
        }
    }
};

void BM_TextFlush(benchmark::State& state) {
    TextWorld w;
    vaddr end = list;
    for (auto _ : state) {
        state.PauseTiming();
        w.queue();
        state.ResumeTiming();
        end = static_cast<vaddr>(game::call(w.rdram, &w.ctx, game::text_flush, list));
        benchmark::DoNotOptimize(end);
    }
    // Covers the last flush alone, since each one starts at list again; a command is two words, 8
    // bytes.
    state.counters["commands"] = static_cast<double>((end - list) / 8);
}
BENCHMARK(BM_TextFlush)->Unit(benchmark::kMicrosecond);

// Reference: the flush's number of commands written by hand.
void BM_TextFlushReference(benchmark::State& state) {
    TextWorld w;
    w.queue();
    const uint32_t commands = (static_cast<vaddr>(game::call(w.rdram, &w.ctx, game::text_flush, list)) - list) / 8;
    for (auto _ : state) {
        // A new writer goes back to list each time, so every iteration writes the same stretch of
        // memory.
        game::DisplayListWriter out(w.rdram, list);
        for (uint32_t i = 0; i < commands; i++) out.put(0xE7000000, i);
        benchmark::DoNotOptimize(out.position());
    }
    state.counters["commands"] = commands;
}
BENCHMARK(BM_TextFlushReference)->Unit(benchmark::kMicrosecond);

} // namespace text_flush_bench
