#pragma once
// Frames at a fixed length: sets the game's frame_ticks and runs a frame's
// work n times, so timers that count ticks can be checked frame by frame.
#include <cstdint>

#include "game/kit.h"

namespace test {

class FrameStepper {
public:
    static constexpr game::vaddr frame_ticks = 0x800BE9E4;

    FrameStepper(uint8_t* rdram, int32_t ticks) : rdram_(rdram), ticks_(ticks) {}

    template <typename F>
    void run(uint32_t frames, F&& frame) {
        for (uint32_t i = 0; i < frames; i++) {
            game::write_u32(rdram_, frame_ticks, static_cast<uint32_t>(ticks_));
            frame();
        }
    }

private:
    uint8_t* rdram_;
    int32_t ticks_;
};

} // namespace test
