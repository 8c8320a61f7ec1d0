#pragma once
// The three music slots over sequence players, with the game heap, a
// sequence table and a synthetic cartridge holding the sequences.
#include <memory>

#include "game/audio/music_slots.h"
#include "seq_fixture.h"
#include "support/cartridge.h"

namespace audio_test {

class SlotFixture : public SeqPlayerFixture {
protected:
    static constexpr uint32_t heap_bytes = 0x8000;

    void SetUp() override;
    void TearDown() override;

    // Puts a sequence into the cartridge and the table under `number`.
    void put_sequence(uint32_t number, const std::vector<uint8_t>& image, uint32_t length = 0);
    // A playing sequence of a few notes.
    static std::vector<uint8_t> song(uint8_t key);

    vaddr player_of(uint32_t slot) { return read_u32(game::audio_at::music_players + 4 * slot); }
    vaddr buffer_of(uint32_t slot) { return read_u32(game::audio_at::seq_slot_buffers + 4 * slot); }
    uint16_t loaded(uint32_t slot) { return read_u16(game::audio_at::seq_slot_loaded + 2 * slot); }
    size_t cartridge_reads() { return fakes->transfers().size() + fakes->word_reads(); }
    // The heap owner byte of a block (0 once freed).
    uint32_t owner_of(vaddr data) { return read_u32(data - 12 + 8) >> 24; }
    // The MIDI messages pending on a player: (status, data 1, data 2).
    std::vector<std::array<uint8_t, 3>> messages(vaddr p);
    // Runs a player's handler until its next event lies past `usec` from now.
    void run_player(vaddr p, uint32_t usec);

    test::Cartridge cartridge{0x20000};
    std::unique_ptr<test::CartridgeFakes> fakes;
    vaddr table = 0;
    uint32_t next_rom = 0x1000;
};

} // namespace audio_test
