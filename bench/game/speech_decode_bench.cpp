// The speech decoder: one frame decoded from a full reservoir (long blocks,
// every big-value line coded, goal: far below the 8.36 ms of a 184-sample
// pass), and the start-up tables (goal: well under one frame of the game).
#include <benchmark/benchmark.h>

#include <random>

#include "game/dialogue/speech.h"
#include "game_console.h"
#include "support/speech_codes.h"

namespace speech_decode_bench {

namespace sg = game::speech_globals;
namespace ds = game::speech_state;
using game::vaddr;

constexpr vaddr dec = sg::speech_decoder_state;
constexpr uint32_t reader_at = 0x80700000;
constexpr vaddr tables_at = 0x80400000;
constexpr vaddr pow43_at = 0x80500000;

// Leaves the reservoir's bytes as they are and reports them delivered.
void reader(uint8_t*, recomp_context* ctx) { ctx->r2 = ctx->r6; }

// Plants the data, the code tables and one granule's side information. The state is filled in
// after the tables, and the benchmarks reuse it without building it again.
class Console : public bench::GameConsole {
public:
    Console() {
        register_game_routines();
        recomp::overlays::add_loaded_function(reader_at, reader);
        test::plant_speech_decoder_data(rdram);
        std::vector<test::SpeechCode> pairs;
        // All sixteen 4-bit patterns are codes, so whatever bits come next decode to a valid pair.
        // The low two bits give the first value and the high two the second: 13 (binary 1101)
        // gives 1 and 3.
        for (uint32_t v = 0; v < 16; v++) pairs.push_back({v, 4, static_cast<int>(v & 3), static_cast<int>(v >> 2)});
        const test::SpeechHuffmanAssets a = test::build_speech_huffman_assets({{1, pairs}, {13, pairs}, {32, pairs}});
        test::plant_speech_tables(rdram, &ctx, a, tables_at, pow43_at);

        // The generator's sequence for a given seed is fixed by the C++ standard, so each run
        // decodes the same bytes.
        std::mt19937 rng(1);
        for (uint32_t i = 0; i < ds::in_buf_bytes; i++) game::write_u8(rdram, dec + ds::in_buf + i, static_cast<uint8_t>(rng()));
        game::store(rdram, dec, ds::read_fn, reader_at);
        game::store(rdram, dec, ds::main_len, 400);
        game::store(rdram, dec, ds::main_data_begin, 0);
        // Big values are counted in pairs: 288 pairs are 576 lines, a whole granule. With 4 bits a
        // code and at most two sign bits they need no more than 1,728 of the 3,000 bits given
        // below.
        game::store(rdram, dec, ds::big_values[0], 288);
        game::store(rdram, dec, ds::global_gain[0], 200);
        game::store(rdram, dec, ds::scalefac_compress[0], 399);
        game::store(rdram, dec, ds::part2_3_length[0], 3000);
        game::store(rdram, dec, ds::region0_count[0], 7);
        game::store(rdram, dec, ds::region1_count[0], 5);
        // The numbers chosen here must be among the tables built above, where 1 and 13 share the
        // same codes.
        for (uint32_t r = 0; r < 3; r++) game::store(rdram, dec, ds::table_select[r], r == 1 ? 13 : 1);
        game::store(rdram, dec, ds::nch, 1);
    }
};

void BM_SpeechDecodeFrame(benchmark::State& state) {
    Console console;
    for (auto _ : state) {
        // The fill level is set again before each call, so one frame's reading does not leave less
        // for the next. The store is inside the timing but is tiny beside the decoding.
        game::store(console.rdram, dec, ds::in_fill, 2000);
        game::call(console.rdram, &console.ctx, game::speech_decode_frame, dec);
    }
    state.counters["nz_count"] = game::load(console.rdram, dec, ds::nz_count);
}
BENCHMARK(BM_SpeechDecodeFrame)->Unit(benchmark::kMicrosecond);

void BM_SpeechBuildTables(benchmark::State& state) {
    Console console;
    for (auto _ : state) game::call(console.rdram, &console.ctx, game::speech_decoder_build_tables);
}
BENCHMARK(BM_SpeechBuildTables)->Unit(benchmark::kMicrosecond);

} // namespace speech_decode_bench
