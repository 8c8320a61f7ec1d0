#pragma once
// A frame-scratch block planted in an object's slot for a draw routine under
// test: the half of the other frame holds a pattern and canary bytes follow
// the block, so a test proves the routine wrote only inside its own half.
#include <gtest/gtest.h>

#include <cstdint>

#include "game/debris_effects/frame_scratch.h"
#include "game/kit.h"
#include "support/neighbours.h"

namespace test {

// Fakes frame_scratch_get as refused, as when the heap runs low: its result
// word 0.
inline void refuse_frame_scratch(Neighbours& neighbours) {
    neighbours.fake(game::fn::frame_scratch_get, [&neighbours](uint8_t* rdram, recomp_context*) {
        game::write_u32(rdram, neighbours.last(game::fn::frame_scratch_get).address("result"), 0);
    });
}

class GuardedScratch {
public:
    static constexpr uint32_t canary_bytes = 16;

    // The block lies at `at` (2 x half bytes, then the canaries); slot word
    // `slot` of the array at `slots` points at it, so frame_scratch_get hands
    // it out without allocating. `parity` is the frame_parity the test sets.
    GuardedScratch(uint8_t* rdram, game::vaddr slots, uint32_t slot, game::vaddr at, uint32_t half, uint8_t parity)
        : rdram_(rdram), block_(at), half_(half), parity_(parity) {
        game::write_u32(rdram, slots + 4 * slot, at);
        for (uint32_t i = 0; i < half; i++) game::write_u8(rdram, other() + i, pattern(i));
        for (uint32_t i = 0; i < canary_bytes; i++) game::write_u8(rdram, at + 2 * half + i, canary);
    }

    // The half the routine may write this frame, and the one it must not.
    game::vaddr current() const { return parity_ == 0 ? block_ + half_ : block_; }
    game::vaddr other() const { return parity_ == 0 ? block_ : block_ + half_; }

    ::testing::AssertionResult intact() const {
        for (uint32_t i = 0; i < half_; i++) {
            if (game::read_u8(rdram_, other() + i) != pattern(i)) {
                return ::testing::AssertionFailure() << "other frame's half written at byte " << i;
            }
        }
        for (uint32_t i = 0; i < canary_bytes; i++) {
            if (game::read_u8(rdram_, block_ + 2 * half_ + i) != canary) {
                return ::testing::AssertionFailure() << "written past the block at byte " << i;
            }
        }
        return ::testing::AssertionSuccess();
    }

private:
    static constexpr uint8_t canary = 0xCD;
    static uint8_t pattern(uint32_t i) { return static_cast<uint8_t>(0xA5 ^ (i * 7)); }

    uint8_t* rdram_;
    game::vaddr block_;
    uint32_t half_;
    uint8_t parity_;
};

} // namespace test
