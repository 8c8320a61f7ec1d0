#pragma once
// A console to run game routines against: the memory window reserved with its
// first 8 MiB open, a zeroed register context with the stack near the top of
// RAM and FR set, big-endian readers and writers, and every routine of the
// game's function tables entered at its address (a test enters its fakes over
// them).
#include <gtest/gtest.h>

#include <cstdint>
#include <initializer_list>

#include "game/kit.h"
#include "recomp.h"

namespace test {

// Enters every routine of the game's function tables in the registry, so
// calls by address (and through declarations) reach the real routines.
void enter_game_routines();

class ConsoleFixture : public ::testing::Test {
protected:
    static constexpr uint64_t window_size = 1ULL << 32;
    static constexpr uint32_t ram_size = 8u << 20;
    static constexpr game::vaddr stack_top = 0x807FFF00;

    void SetUp() override;
    void TearDown() override;

    // Enters a routine for an address, as a loaded section or mod would.
    void enter(uint32_t vram, recomp_func_t* func);
    // Enters every routine of the game's function tables (SetUp does), so
    // calls by address reach the real routines; fakes entered later replace
    // them.
    void enter_game_routines();

    uint8_t read_u8(game::vaddr a) { return game::read_u8(rdram, a); }
    uint16_t read_u16(game::vaddr a) { return game::read_u16(rdram, a); }
    uint32_t read_u32(game::vaddr a) { return game::read_u32(rdram, a); }
    uint64_t read_u64(game::vaddr a) { return game::read_u64(rdram, a); }
    float read_f32(game::vaddr a) { return game::read_f32(rdram, a); }
    void write_u8(game::vaddr a, uint8_t v) { game::write_u8(rdram, a, v); }
    void write_u16(game::vaddr a, uint16_t v) { game::write_u16(rdram, a, v); }
    void write_u32(game::vaddr a, uint32_t v) { game::write_u32(rdram, a, v); }
    void write_u64(game::vaddr a, uint64_t v) { game::write_u64(rdram, a, v); }
    void write_f32(game::vaddr a, float v) { game::write_f32(rdram, a, v); }
    void write_bytes(game::vaddr a, std::initializer_list<uint8_t> bytes) {
        game::write_bytes(rdram, a, bytes.begin(), bytes.size());
    }

    // Runs a routine with these argument words; returns v0.
    template <typename... Args>
    gpr call(recomp_func_t* func, Args... args) {
        return game::call(rdram, &ctx, func, args...);
    }

    uint8_t* rdram = nullptr;
    recomp_context ctx{};
};

} // namespace test
