#pragma once
// A console for the audio routines: the game fixture with the planted audio
// data, the interrupt-mask call faked (and recorded), and a scratch area
// from 0x80200000 where a test places records and files.
#include "game/sections/console_library.h"
#include <cstdint>
#include <vector>

#include "support/audio_data.h"
#include "support/game_fixture.h"

namespace test {

class AudioFixture : public GameFixture {
protected:
    void SetUp() override {
        GameFixture::SetUp();
        neighbours.fake(game::fn::set_interrupt_mask_recomp);
        plant_audio_data(rdram);
    }

    // Writes the bytes at the next free 16-byte aligned scratch address.
    game::vaddr place(const std::vector<uint8_t>& bytes) {
        const game::vaddr at = scratch_;
        game::write_bytes(rdram, at, bytes.data(), bytes.size());
        scratch_ = (at + static_cast<game::vaddr>(bytes.size()) + 15) & ~15u;
        return at;
    }
    // Reserves zeroed scratch bytes.
    game::vaddr reserve(uint32_t bytes) { return place(std::vector<uint8_t>(bytes, 0)); }

    std::vector<uint8_t> bytes_at(game::vaddr at, uint32_t count) {
        std::vector<uint8_t> out(count);
        game::read_bytes(rdram, at, out.data(), count);
        return out;
    }

private:
    game::vaddr scratch_ = 0x80200000;
};

} // namespace test
