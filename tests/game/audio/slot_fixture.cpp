/*
 * Builds in console memory what the music slot routines work on: a game heap, three sequence
 * players with no sequence loaded, a one-instrument bank and a sequence table that points into a
 * synthetic cartridge. put_sequence fills the cartridge and the table together, so it has to
 * follow SetUp, which reserves the table. run_player then drives a player's handler by hand, and
 * messages lists the MIDI events queued on it.
 */
#include "slot_fixture.h"

#include "game/audio/event_queue.h"
#include "game/audio/seq_access.h"
#include "support/game_heap.h"

namespace audio_test {

using namespace game::audio;
namespace sp = sequence_player;

void SlotFixture::SetUp() {
    SeqPlayerFixture::SetUp();
    test::start_game_heap(rdram, &ctx, neighbours, heap_bytes);
    fakes = std::make_unique<test::CartridgeFakes>(neighbours, rdram, cartridge);
    for (uint32_t slot = 0; slot < 3; slot++) {
        make_player();
        write_u32(game::audio_at::music_players + 4 * slot, player);
        write_u16(game::audio_at::seq_slot_loaded + 2 * slot, no_sequence);
    }
    bank({instrument()});
    table = reserve(4 + 8 * sequence_count);
    write_u16(table + 2, sequence_count);
    write_u32(game::audio_at::seq_table, table);
}

void SlotFixture::TearDown() {
    fakes.reset();
    SeqPlayerFixture::TearDown();
}

void SlotFixture::put_sequence(uint32_t number, const std::vector<uint8_t>& image, uint32_t length) {
    cartridge.put(next_rom, image);
    write_u32(table + 4 + 8 * number, next_rom);
    write_u32(table + 8 + 8 * number, static_cast<uint32_t>(image.size()));
    write_u16(game::audio_at::seq_lengths + 2 * number, static_cast<uint16_t>(length != 0 ? length : image.size()));
    // Keeps images on 16-byte boundaries: after a 20-byte image at 0x1000 the next one goes to
    // 0x1020.
    next_rom += (static_cast<uint32_t>(image.size()) + 15) & ~15u;
}

std::vector<uint8_t> SlotFixture::song(uint8_t key) {
    return test::compact_sequence(
        24, {{0, test::TrackBytes().delta(0).bytes({0xC0, 0}).delta(0).note(0x90, key, 100, 24).delta(48).end()}});
}

std::vector<std::array<uint8_t, 3>> SlotFixture::messages(vaddr p) {
    std::vector<std::array<uint8_t, 3>> out;
    for (vaddr i = read_u32(p + sp::queue + event_queue::pending); i != 0; i = read_u32(i)) {
        const vaddr e = i + event_item::event;
        if (read_u16(e) == seq_type::midi) out.push_back({read_u8(e + 8), read_u8(e + 9), read_u8(e + 10)});
    }
    return out;
}

void SlotFixture::run_player(vaddr p, uint32_t usec) {
    // The bound is inclusive, so an event due exactly at it is still handled. The loop ends
    // because the handler moves the player's time on.
    const uint32_t until = read_u32(p + sp::time) + usec;
    while (read_u32(p + sp::time) <= until) call(game::__n_CSPVoiceHandler, p);
}

} // namespace audio_test
