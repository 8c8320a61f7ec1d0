// Feeds mutated speech clips to the decoder through its frame layer, as the
// voice stream player does, and checks that every clip ends within as many
// frames as its bytes allow, that the downloaded and start-up tables stay as
// they were, and that nothing past the decoder's record is written. Built as
// a libFuzzer target under clang, and otherwise as a plain driver with its
// own seeded mutations:
//   game_speech_fuzz [--runs N] [--seed S]
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <random>
#include <span>
#include <vector>

#include "game/dialogue/speech.h"
#include "game/sections.h"
#include "platform/memory.h"
#include "recomp/overlays.h"
#include "recomp/run_state.h"
#include "support/speech_codes.h"

namespace {

namespace sg = game::speech_globals;
namespace ds = game::speech_state;
namespace vs = game::voice_stream_record;
using game::vaddr;
using Bytes = std::vector<uint8_t>;

// The reservation spans 4 GiB, one byte for each 32-bit address, but the constructor makes only
// the first 8 MiB readable and writable.
constexpr uint64_t window_size = 1ULL << 32;
constexpr uint32_t ram_size = 8u << 20;
constexpr vaddr stack_top = 0x807FFF00;
constexpr vaddr dec = sg::speech_decoder_state;
constexpr uint32_t reader_at = 0x80700000;  // the key the reader is entered under
constexpr vaddr tables_at = 0x80400000;
constexpr vaddr tables_end = tables_at + 0x8000;  // past the three tables
constexpr vaddr pow43_at = 0x80500000;
constexpr vaddr block_word = 0x80600000;
constexpr vaddr after_record = dec + ds::size;
constexpr uint32_t canary_bytes = 0x400;

size_t blocks = 0;  // decoded, over all inputs

// Folds whole words, xor then multiply, so a changed word and a swapped pair both alter the sum.
// The range is half open and must be a multiple of four bytes, since the last step reads a full
// word.
uint64_t checksum(uint8_t* rdram, vaddr from, vaddr to) {
    uint64_t h = 1469598103934665603ull;
    for (vaddr a = from; a < to; a += 4) h = (h ^ game::read_u32(rdram, a)) * 1099511628211ull;
    return h;
}

// Holds one console memory for all inputs. The tables are planted once and their sums kept, while
// run puts back what an input changes: the registers, the decoder's record and the stream's state.
struct Console {
    uint8_t* rdram = nullptr;
    recomp_context ctx{};
    uint64_t tables_sum = 0, startup_sum = 0;

    Console() {
        rdram = static_cast<uint8_t*>(platform::reserve_memory(window_size));
        if (rdram == nullptr || !platform::protect_memory(rdram, ram_size, platform::Protection::read_write)) {
            std::fprintf(stderr, "cannot reserve console memory\n");
            std::abort();
        }
        recomp::overlays::clear_registry();
        recomp::link_console_os();
        for (const game::FunctionTable& table : game::game_function_tables()) {
            for (const game::GameFunction& f : table) recomp::overlays::add_loaded_function(f.vram, f.func);
        }
        // run hands reader_at to speech_decoder_open as the read routine's address, and this entry
        // makes that address lead to the served clip.
        recomp::overlays::add_loaded_function(reader_at, test::read_served_speech_clip);
        reset_registers();
        test::plant_speech_decoder_data(rdram);
        plant_tables();
        tables_sum = checksum(rdram, tables_at, tables_end);
        // The sums are taken only after all planting is done. The first range stops at dec because
        // the record behind it changes with each frame, and the x^(4/3) block lies elsewhere, so
        // its sum is folded in with xor.
        startup_sum = checksum(rdram, sg::speech_imdct_windows, dec) ^ checksum(rdram, pow43_at, pow43_at + sg::pow43_block_bytes);
    }
    void reset_registers() {
        // f_odd points into ctx itself, so clearing the context loses it along with the stack
        // pointer and the status, and all three must be set again before the next call.
        ctx = recomp_context{};
        ctx.r29 = game::reg_of(stack_top);
        ctx.f_odd = &ctx.f0.u32h;
        cop0_status_write(&ctx, RECOMP_STATUS_FR);
    }
    void plant_tables() {
        // Each entry is a code, its length and its values. Tables 24 and 33 are incomplete on
        // purpose: table 33 assigns only 0000 and 1111 of its sixteen patterns, so random bits
        // soon reach the gaps in the trees.
        const test::SpeechHuffmanAssets a = test::build_speech_huffman_assets({
            {1, {{0b1, 1, 0, 0}, {0b01, 2, 0, 1}, {0b001, 3, 1, 0}, {0b000, 3, 1, 1}}},
            {15, {{0b1, 1, 1, 1}, {0b01, 2, 2, 3}, {0b001, 3, 15, 15}, {0b0001, 4, 3, 0}, {0b0000, 4, 0, 0}}},
            {24, {{0b1, 1, 15, 0}, {0b01, 2, 0, 15}, {0b0000000001, 10, 7, 5}}},
            {32, {{0b1, 1, 0}, {0b00, 2, 1}, {0b011, 3, 8}, {0b0100, 4, 15}}},
            {33, {{0b0000, 4, 0}, {0b1111, 4, 15}}},
        });
        test::plant_speech_tables(rdram, &ctx, a, tables_at, pow43_at);
        // Rate 0 at 22,050 Hz and the bit rates of the low-sampling-frequency frames.
        const uint32_t kbits[15] = {0, 8, 16, 24, 32, 40, 48, 56, 64, 80, 96, 112, 128, 144, 160};
        for (uint32_t i = 0; i < 15; i++) game::write_u32(rdram, sg::speech_bitrate_table + 4 * i, 1000 * kbits[i]);
        const uint32_t rates[4] = {22050, 24000, 16000, 0};
        for (uint32_t i = 0; i < 4; i++) game::write_u32(rdram, sg::speech_rate_table + 4 * i, rates[i]);
    }

    void run(std::span<const uint8_t> input) {
        test::serve_speech_clip(input);
        reset_registers();
        // One write clears the record and the canary_bytes after it. Each input then starts from
        // the same state, whatever ran before, and any nonzero word past the record comes from
        // this input.
        const Bytes zeros(ds::size + canary_bytes, 0);
        game::write_bytes(rdram, dec, zeros.data(), zeros.size());
        game::store(rdram, sg::voice_stream, vs::state, game::voice_state::playing);
        game::store(rdram, sg::voice_stream, vs::text_hook, 0u);
        // A result of 0 means the clip was refused, and the frame loop and the checks after it are
        // skipped.
        if (U32(game::call(rdram, &ctx, game::speech_decoder_open, 0u, reader_at, static_cast<uint32_t>(input.size()))) == 0) return;
        // Every frame takes at least its 4 header bytes.
        const size_t most_frames = input.size() / 4 + 2;
        // A zero result does not end the loop, because a call may give no block while the clip
        // goes on; only the stopping state does. A seed clip of 2 + 4 * 104 = 418 bytes gets 418 /
        // 4 + 2 = 106 calls, and needing more fails the check below.
        for (size_t n = 0; n < most_frames; n++) {
            if (game::call(rdram, &ctx, game::speech_decoder_next_frame, dec, block_word, block_word + 4) != 0) blocks++;
            if (game::load(rdram, sg::voice_stream, vs::state) == game::voice_state::stopping) break;
        }
        bool ok = game::load(rdram, sg::voice_stream, vs::state) == game::voice_state::stopping;
        ok = ok && checksum(rdram, tables_at, tables_end) == tables_sum;
        ok = ok && (checksum(rdram, sg::speech_imdct_windows, dec) ^ checksum(rdram, pow43_at, pow43_at + sg::pow43_block_bytes)) == startup_sum;
        for (vaddr a = after_record; a < after_record + canary_bytes; a += 4) ok = ok && game::read_u32(rdram, a) == 0;
        if (!ok) {
            std::fprintf(stderr, "clip of %zu bytes: did not end, or wrote outside the decoder's record\n", input.size());
            std::abort();
        }
    }
};

Console& console() {
    static Console c;
    return c;
}

} // namespace

// Failures abort inside run, so the return value carries no verdict and is 0 for each input that
// comes back.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    console().run(std::span<const uint8_t>(data, size));
    return 0;
}

#ifndef FENNIK_LIBFUZZER
namespace {

// A frame: header (22.05 kHz, one channel, 32 kbit/s: 104 bytes), side
// information with the block kind given, and main data of coded pairs.
Bytes frame(uint32_t block_type, bool mixed, uint32_t main_data_begin, uint32_t sfc) {
    test::BitWriter w;
    w.bytes({0xFF, 0xF3}).put(4, 4).put(0, 2).put(0, 1).put(0, 1).put(3, 2).put(0, 2).put(0, 1).put(0, 1).put(0, 2);
    w.put(main_data_begin, 8).put(0, 1);
    w.put(400, 12).put(40, 9).put(180, 8).put(sfc, 9).put(block_type != 0 ? 1 : 0, 1);
    if (block_type != 0) {
        w.put(block_type, 2).put(mixed ? 1 : 0, 1).put(15, 5).put(24, 5).put(1, 3).put(0, 3).put(2, 3);
    } else {
        w.put(1, 5).put(15, 5).put(24, 5).put(3, 4).put(2, 3);
    }
    w.put(0, 1).put(0, 1);
    std::mt19937 rng(block_type * 7 + main_data_begin);
    // The header takes 32 bits and the side information 72, so filling starts at byte 13 and adds
    // 91 bytes. The generator is seeded from the arguments, which keeps the seed clips the same in
    // each run.
    for (size_t i = w.data().size(); i < 104; i++) w.put(rng() & 0xFF, 8);
    return w.data();
}

std::vector<Bytes> seeds() {
    std::vector<Bytes> out;
    // The scalefactor selections fall on both sides of the limits at 400 and 500: 399, 300 and 0
    // lie below, 450 between and 511 above.
    const struct {
        uint32_t block_type;
        bool mixed;
        uint32_t sfc;
    } kinds[] = {{0, false, 399}, {2, false, 300}, {2, true, 511}, {1, false, 450}, {3, false, 0}};
    for (const auto& k : kinds) {
        Bytes clip{0xF3, 0xF3};
        for (uint32_t f = 0; f < 4; f++) {
            // Later frames start their main data 30, 60 and 90 bytes back, which the 91 bytes each
            // earlier frame carries can cover. The first has nothing before it and must use 0.
            const Bytes one = frame(k.block_type, k.mixed, f == 0 ? 0 : 30 * f, k.sfc);
            clip.insert(clip.end(), one.begin(), one.end());
        }
        out.push_back(clip);
    }
    return out;
}

Bytes mutate(Bytes s, std::mt19937& rng) {
    const int edits = 1 + static_cast<int>(rng() % 8);
    // Stopping at one byte keeps the remainder below from dividing by zero and the clip from
    // becoming empty: a cut keeps at least one byte, and an erase needs two to start with.
    for (int e = 0; e < edits && s.size() > 1; e++) {
        const size_t at = rng() % s.size();
        switch (rng() % 5) {
            case 0: s[at] ^= static_cast<uint8_t>(1u << (rng() % 8)); break;
            case 1: s[at] = static_cast<uint8_t>(rng()); break;
            case 2: s.resize(at + 1); break;
            case 3: s.insert(s.begin() + static_cast<long>(at), static_cast<uint8_t>(rng())); break;
            default: s.erase(s.begin() + static_cast<long>(at)); break;
        }
    }
    return s;
}

} // namespace

int main(int argc, char** argv) {
    unsigned long runs = 2000, seed = 1;
    // Arguments are taken in pairs. An unknown name is skipped with its value, and a last name
    // without a value is ignored.
    for (int i = 1; i + 1 < argc; i += 2) {
        if (std::strcmp(argv[i], "--runs") == 0) runs = std::strtoul(argv[i + 1], nullptr, 10);
        else if (std::strcmp(argv[i], "--seed") == 0) seed = std::strtoul(argv[i + 1], nullptr, 10);
    }
    const std::vector<Bytes> base = seeds();
    for (const Bytes& s : base) LLVMFuzzerTestOneInput(s.data(), s.size());
    std::mt19937 rng(static_cast<uint32_t>(seed));
    for (unsigned long r = 0; r < runs; r++) {
        const Bytes input = mutate(base[r % base.size()], rng);
        LLVMFuzzerTestOneInput(input.data(), input.size());
    }
    // The block count includes the unmutated seeds run first, and shows whether the inputs got as
    // far as decoding.
    std::printf("%lu mutated clips, %zu blocks decoded\n", runs, blocks);
    return 0;
}
#endif
