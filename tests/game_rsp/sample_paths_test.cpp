// The sample commands against the reference that steps the microcode one
// vector operation at a time, from seeded random starting states: data
// constants at 0x030-0x0A0 (the synthetic set, sets one lane away from it,
// sets keeping its selectors, free sets), DMEM, registers, accumulator,
// flags, console state and command fields. The production forms take
// shortcuts that hold only for some constants and addresses; every case
// compares the whole DMEM, every register, the accumulator, the flags and
// the state written back.
#include <gtest/gtest.h>

#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "body.h"
#include "game/rsp/dmem.h"
#include "sample_reference.h"
#include "sample_task.h"
#include "vector_model.h"

namespace sample_paths_test {

using Reference = void(reference::Machine&, uint32_t, uint32_t);

constexpr uint32_t state_area = 0x300000, state_area_bytes = 0x2000;

// The first difference between two machine states, or "" when they match.
std::string difference(const model::VectorUnit& want, const model::VectorUnit& got) {
    std::ostringstream out;
    out << std::hex;
    for (int k = 0; k < 8; k++) {
        for (int r = 0; r < 32; r++) {
            if (want.vpr[r][k] != got.vpr[r][k]) {
                out << "v" << std::dec << r << " lane " << k << std::hex << ": want " << (uint16_t)want.vpr[r][k]
                    << ", got " << (uint16_t)got.vpr[r][k];
                return out.str();
            }
        }
        if (want.acc[k] != got.acc[k]) {
            out << "accumulator lane " << k << ": want " << want.acc[k] << ", got " << got.acc[k];
            return out.str();
        }
        const bool flags_want[4] = {want.carry[k], want.not_equal[k], want.clip[k], want.compare[k]};
        const bool flags_got[4] = {got.carry[k], got.not_equal[k], got.clip[k], got.compare[k]};
        for (int f = 0; f < 4; f++) {
            if (flags_want[f] != flags_got[f]) {
                out << "flag " << f << " (carry, not equal, clip, compare) lane " << k;
                return out.str();
            }
        }
    }
    for (uint32_t a = 0; a < 4096; a++) {
        if (want.dmem[a] != got.dmem[a]) {
            out << "DMEM " << a << ": want " << (int)want.dmem[a] << ", got " << (int)got.dmem[a];
            return out.str();
        }
    }
    return "";
}

class SamplePaths : public test::ConsoleFixture {
protected:
    std::mt19937 rng{2024};

    uint32_t bits(int n) { return (uint32_t)rng() & ((1u << n) - 1); }
    bool one_in(uint32_t n) { return rng() % n == 0; }
    // A halfword, often one at an edge of the arithmetic.
    uint16_t value() {
        static constexpr uint16_t edges[] = {0, 1, 2, 4, 8, 0x40, 0x7FFF, 0x8000, 0x8001, 0xFFFF, 0xFFFC};
        return one_in(3) ? edges[rng() % std::size(edges)] : (uint16_t)rng();
    }
    uint32_t state_address() { return state_area + bits(12); }

    // The data constants for case `index`: the first cases are the synthetic
    // set with one selector lane (C50, C70, C80) set to 0, 1, 2 or -1; then
    // the synthetic set, one lane or a pair of lanes of any vector changed,
    // only the selectors kept, or all free.
    static constexpr int selector_cases = 3 * 8 * 4;
    void place_constants(model::VectorUnit& m, int index) {
        const test::Lanes* synthetic[8] = {&test::nibble_fields, &test::c40, &test::c50, &test::c60,
                                           &test::c70, &test::c80, &test::c90, &test::ca0};
        static constexpr int selectors[3] = {2, 4, 5};
        const auto put = [&](int vector, int lane, uint16_t v) {
            m.dmem[0x30 + 16 * vector + 2 * lane] = (uint8_t)(v >> 8);
            m.dmem[0x31 + 16 * vector + 2 * lane] = (uint8_t)v;
        };
        const uint32_t kind = index < selector_cases ? 1 : rng() % 4;
        for (int vector = 0; vector < 8; vector++) {
            const bool selector = vector == 2 || vector == 4 || vector == 5;
            for (int lane = 0; lane < 8; lane++) {
                const bool free = kind == 3 || (kind == 2 && !selector);
                put(vector, lane, free ? value() : (uint16_t)(*synthetic[vector])[lane]);
            }
        }
        if (index < selector_cases) {
            static constexpr uint16_t values[4] = {0, 1, 2, 0xFFFF};
            put(selectors[index / 32], index / 4 % 8, values[index % 4]);
        } else if (kind == 1) {
            const int vector = one_in(2) ? selectors[rng() % 3] : (int)(rng() % 8);
            const int lane = (int)(rng() % 8);
            const uint16_t was = (uint16_t)(*synthetic[vector])[lane];
            uint16_t now = value();
            now = now != was ? now : (uint16_t)(was + 1);
            put(vector, lane, now);
            if (one_in(2)) {
                // Both lanes of a pair: the selects formed from C70 and C80
                // by pairs then stay as they were.
                put(vector, lane ^ 1, now);
            }
        }
    }

    // A random machine: registers, accumulator, flags and DMEM with the data
    // constants; console memory around the state addresses.
    model::VectorUnit random_machine(int index) {
        model::VectorUnit m{};
        for (auto& r : m.vpr) {
            for (int16_t& lane : r) lane = (int16_t)value();
        }
        for (int k = 0; k < 8; k++) {
            m.acc[k] = (int64_t)((uint64_t)rng() << 32 | rng()) << 16 >> 16;
            m.carry[k] = one_in(2), m.not_equal[k] = one_in(2), m.clip[k] = one_in(2), m.compare[k] = one_in(2);
        }
        for (uint32_t a = 0; a < 4096; a += 2) {
            const uint16_t v = value();
            m.dmem[a] = (uint8_t)(v >> 8), m.dmem[a + 1] = (uint8_t)v;
        }
        place_constants(m, index);
        for (uint32_t a = 0; a < state_area_bytes; a += 2) write_u16(0x80000000u + state_area + a, value());
        return m;
    }

    // Runs the command and the reference from `start`; false when they differ.
    bool same(const char* name, game::ucode::Handler* handler, Reference* reference_form, const model::VectorUnit& start,
              uint32_t w0, uint32_t w1) {
        model::VectorUnit want = start;
        reference::Machine machine{want, rdram, 0, {}};
        reference_form(machine, w0, w1);

        game::rsp_ucode_state state{};
        model::install(start, state.vu, true);
        game::ucode::Core core(rdram, &state);
        core.r[26] = w0;
        core.r[25] = w1;
        handler(core);
        std::string diff = difference(want, model::capture(core.vu, true));
        for (size_t i = 0; diff.empty() && i < machine.written.size(); i++) {
            if (game::rdram_byte(rdram, machine.written_at + (uint32_t)i) != machine.written[i]) {
                diff = "state byte " + std::to_string(i) + " written back";
            }
        }
        if (diff.empty()) {
            return true;
        }
        std::ostringstream words;
        words << std::hex << name << " w0 " << w0 << " w1 " << w1 << " constants";
        for (uint32_t a = 0x30; a < 0xB0; a += 2) words << " " << (start.dmem[a] << 8 | start.dmem[a + 1]);
        ADD_FAILURE() << words.str() << ": " << diff;
        return false;
    }

    // `cases` random starting states and command words from `words`.
    template <typename Words>
    void sweep(const char* name, game::ucode::Handler* handler, Reference* reference_form, int cases, Words words) {
        for (int i = 0; i < cases; i++) {
            model::VectorUnit start = random_machine(i);
            const auto [w0, w1] = words(start);
            if (!same(name, handler, reference_form, start, w0, w1)) {
                return;
            }
        }
    }

    // The same sweep on every vector path.
    template <typename Words>
    void sweep_every_path(const char* name, game::ucode::Handler* handler, Reference* reference_form, int cases,
                          Words words) {
        test::on_every_vector_path([&] {
            rng.seed(2024);
            sweep(name, handler, reference_form, cases, words);
        });
    }
};

TEST_F(SamplePaths, ResampleStepsAsTheMicrocodeForAnyConstants) {
    sweep_every_path("resample", game::ucode::resample, reference::resample, 300, [&](model::VectorUnit&) {
        // The input offset, sometimes putting the history in the last 64
        // bytes of DMEM, where rows start to wrap.
        const uint32_t offset = one_in(4) ? (0xFC0 - 0x4F8 + bits(6)) & 0xFFF : bits(12);
        const uint32_t pitch = one_in(2) ? value() : bits(16);
        return std::pair{state_address(), bits(2) << 30 | pitch << 14 | offset << 2 | bits(2)};
    });
}

// C50 away from ones moves the positions through the vector multiplies;
// with C60 free too the sums behind the addresses reach past 32 bits.
TEST_F(SamplePaths, ResampleStepsAsTheMicrocodeForAnyC50AndWeights) {
    sweep_every_path("resample", game::ucode::resample, reference::resample, 600, [&](model::VectorUnit& m) {
        for (uint32_t a = 0x50; a < 0x70; a += 2) {
            const uint16_t v = a < 0x60 && one_in(2) ? (uint16_t)(rng() % 5 - 2) : value();
            m.dmem[a] = (uint8_t)(v >> 8), m.dmem[a + 1] = (uint8_t)v;
        }
        return std::pair{state_address(), bits(2) << 30 | bits(16) << 14 | bits(12) << 2 | bits(2)};
    });
}

// C50 of one value in every lane other than 1 moves each block's position
// by a multiple of the last: the positions run past 32 bits into
// saturation, where a block repeats the position before it and, with its
// rows clear of the output, the blocks after it repeat its line. Small
// pitches and states keep the chain short of saturation too.
TEST_F(SamplePaths, ResampleRunsItsPositionsIntoSaturationAsTheMicrocode) {
    sweep_every_path("resample", game::ucode::resample, reference::resample, 300, [&](model::VectorUnit& m) {
        static constexpr uint16_t lanes[] = {2, 3, 4, 0xFFFF, 0xFFFE, 0x7FFF, 0x8000};
        const uint16_t c = lanes[rng() % std::size(lanes)];
        for (uint32_t a = 0x50; a < 0x60; a += 2) {
            m.dmem[a] = (uint8_t)(c >> 8), m.dmem[a + 1] = (uint8_t)c;
        }
        if (one_in(3)) {
            // w0 of C60 moves the low halves on as well.
            const uint16_t w0 = value();
            m.dmem[0x60] = (uint8_t)(w0 >> 8), m.dmem[0x61] = (uint8_t)w0;
        }
        const uint32_t pitch = one_in(4) ? bits(8) : bits(16);
        const uint32_t offset = one_in(2) ? 0x1A0 : bits(12);
        return std::pair{state_address(), (one_in(8) ? 1u : 0u) << 30 | pitch << 14 | offset << 2 | bits(2)};
    });
}

TEST_F(SamplePaths, AdpcmDecodeStepsAsTheMicrocodeForAnyConstants) {
    const auto words = [&](model::VectorUnit& m) {
        // The loop state's address, for the loop flag.
        const uint32_t loop = state_address();
        for (int i = 0; i < 4; i++) m.dmem[0xFFC + i] = (uint8_t)(loop >> (24 - 8 * i));
        const uint32_t bytes = one_in(4) ? bits(12) : bits(9);
        return std::pair{state_address(), bits(4) << 28 | bytes << 16 | bits(4) << 12 | bits(12)};
    };
    sweep_every_path("adpcm_decode", game::ucode::adpcm_decode, reference::adpcm_decode, 300, words);
}

TEST_F(SamplePaths, EnvelopeMixStepsAsTheMicrocodeForAnyConstants) {
    sweep_every_path("envelope_mix", game::ucode::envelope_mix, reference::envelope_mix, 300, [&](model::VectorUnit&) {
        return std::pair{bits(1) << 16 | value(), state_address()};
    });
}

// Clearing rounds the count up to whole 16-byte blocks from any address,
// wrapping at the end of DMEM.
void clear_reference(reference::Machine& machine, uint32_t w0, uint32_t w1) {
    const uint32_t at = 0x500 + (w0 & 0xFFFF), count = w1 & 0xFFFF;
    int32_t done = 0;
    do {
        for (uint32_t i = 0; i < 16; i++) machine.m.dmem[(at + (uint32_t)done + i) & 0xFFF] = 0;
        done += 16;
    } while ((int32_t)count - done > 0);
}

TEST_F(SamplePaths, ClearBufferZeroesWholeBlocks) {
    sweep("clear_buffer", game::ucode::clear_buffer, clear_reference, 300, [&](model::VectorUnit&) {
        return std::pair{one_in(2) ? bits(12) & ~15u : bits(16), one_in(4) ? bits(16) : bits(11)};
    });
}

// Transfers in both directions, at any DMEM address and length, move byte i
// between console (dram & 0xFFFFF8) + i and DMEM (mem + i) & 0xFFF.
TEST_F(SamplePaths, DmaMovesBytesAtAnyAlignmentAndWraps) {
    for (int i = 0; i < 300; i++) {
        const model::VectorUnit start = random_machine(i);
        const bool to_dmem = one_in(2);
        const uint32_t mem = one_in(3) ? 0xFF0 + bits(4) - (bits(1) << 5) : bits(12);
        const uint32_t dram = state_area + bits(11), length_minus_1 = one_in(10) ? 0xFFFFFFFF : bits(one_in(4) ? 12 : 9);
        std::vector<uint8_t> console(state_area_bytes);
        for (uint32_t a = 0; a < state_area_bytes; a++) console[a] = game::rdram_byte(rdram, state_area + a);
        model::VectorUnit want = start;
        for (uint32_t b = 0; b < length_minus_1 + 1; b++) {
            uint8_t& d = want.dmem[(mem + b) & 0xFFF];
            uint8_t& c = console[(dram & 0xFFFFF8) - state_area + b];
            (to_dmem ? d : c) = to_dmem ? c : d;
        }

        game::rsp_vector_state vu{};
        model::install(start, vu, true);
        (to_dmem ? game::rsp_dma_rdram_to_dmem : game::rsp_dma_dmem_to_rdram)(rdram, mem, dram, length_minus_1);
        const std::string diff = difference(want, model::capture(vu, true));
        bool console_same = true;
        for (uint32_t a = 0; a < state_area_bytes; a++) {
            console_same = console_same && game::rdram_byte(rdram, state_area + a) == console[a];
        }
        ASSERT_TRUE(diff.empty() && console_same) << (to_dmem ? "to DMEM" : "to console") << std::hex << " mem " << mem
                                                  << " dram " << dram << " length - 1 " << length_minus_1 << ": "
                                                  << (diff.empty() ? "console memory differs" : diff);
    }
}

} // namespace sample_paths_test
