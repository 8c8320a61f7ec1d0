// The decoder's start-up tables: the long-block transform windows, the
// Huffman index turned from offsets into addresses, the x^(4/3) table and the
// two gain tables. All arithmetic is single precision in the game's order.
#include "game/dialogue/external_routines.h"
#include "game/dialogue/speech.h"
#include "game/frame.h"
#include "game/kit.h"
#include "game/hud/trig.h"

namespace game {

using namespace speech_globals;

namespace {

// One stretch of a window: samples [from, to) hold sin((i - origin + 0.5) x
// step), or the constant when no step is given.
struct WindowPiece {
    uint32_t from, to;
    int step;          // index of the angle step F0..F4, or -1 for the constant
    uint32_t origin;
    float constant;
};

constexpr WindowPiece normal_window[] = {{0, 36, 0, 0, 0.0f}};
constexpr WindowPiece start_window[] = {
    {0, 18, 1, 0, 0.0f}, {18, 24, -1, 0, 1.0f}, {24, 30, 2, 18, 0.0f}, {30, 36, -1, 0, 0.0f}};
constexpr WindowPiece stop_window[] = {
    {0, 6, -1, 0, 0.0f}, {6, 12, 3, 6, 0.0f}, {12, 18, -1, 0, 1.0f}, {18, 36, 4, 0, 0.0f}};

void build_window(uint8_t* rdram, recomp_context* ctx, uint32_t block_type, std::span<const WindowPiece> pieces) {
    const vaddr window = speech_imdct_windows + 4 * window_floats * block_type;
    for (const WindowPiece& p : pieces) {
        for (uint32_t i = p.from; i < p.to; i++) {
            float v = p.constant;
            if (p.step >= 0) {
                const float step = read_f32(rdram, window_steps + 4 * static_cast<uint32_t>(p.step));
                v = fn::sinf(rdram, ctx, (static_cast<float>(i - p.origin) + 0.5f) * step);
            }
            write_f32(rdram, window + 4 * i, v);
        }
    }
}

// Newton's iteration toward the cube root of i^4, each entry starting from the
// last. Bad tolerance data cannot hang the start: a few rounds always reach
// the answer from the previous entry, so 32 is a bound, not a limit in use.
void build_pow43(uint8_t* rdram, vaddr table) {
    constexpr int max_rounds = 32;
    const float tolerance = read_f32(rdram, cube_root_tolerance);
    write_f32(rdram, table, 0.0f);
    float y = 1.0f;
    for (uint32_t i = 1; i < pow43_entries; i++) {
        const float q = static_cast<float>(i) * static_cast<float>(i);
        const float e = q * tolerance;
        const float c = q * q;
        for (int round = 0; round < max_rounds; round++) {
            const float d = (y * y * y - c) / (2.0f * y * y);
            y = y - d;
            if (-e <= d && d <= e) break;
        }
        write_f32(rdram, table + 4 * i, y);
    }
}

void build_gains(uint8_t* rdram) {
    write_f32(rdram, speech_sf_gain_table, 1.0f);
    write_f32(rdram, speech_subblock_gain_table, 1.0f);
    float a = read_f32(rdram, sf_gain_first);
    const float r = read_f32(rdram, sf_gain_step);
    float b = 0.25f;
    for (uint32_t i = 1; i < gain_entries; i++) {
        write_f32(rdram, speech_sf_gain_table + 4 * i, a);
        write_f32(rdram, speech_subblock_gain_table + 4 * i, b);
        b = b * 0.25f;
        a = a * r;
    }
}

} // namespace

RECOMP_FUNC void speech_decoder_build_tables(uint8_t* rdram, recomp_context* ctx) {
    StackFrame frame(rdram, ctx, 24);
    build_window(rdram, ctx, 0, normal_window);
    build_window(rdram, ctx, 1, start_window);
    build_window(rdram, ctx, 3, stop_window);

    const vaddr index = read_u32(rdram, speech_huff_index);
    const vaddr trees = read_u32(rdram, speech_huff_trees);
    if (in_ram(index, 4 * huff_index_words)) {
        for (uint32_t w = 1; w < huff_index_words; w++) write_u32(rdram, index + 4 * w, read_u32(rdram, index + 4 * w) + trees);
    }

    const vaddr block = read_u32(rdram, speech_pow43_block);
    write_u32(rdram, speech_pow43_table, block);
    ctx->r2 = 0;
    if (block == 0) return;
    if (in_ram(block, 4 * pow43_entries)) build_pow43(rdram, block);
    build_gains(rdram);
    ctx->r2 = 1;
}

namespace {
const GameFunction functions[] = {
    GAME_FUNC(speech_decoder_build_tables, 0x151F3DE0, 0),
};
} // namespace

extern const FunctionTable speech_table_functions = functions;

} // namespace game
