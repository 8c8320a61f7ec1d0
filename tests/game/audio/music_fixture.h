#pragma once
// The music slots with the track records set up: helpers to place records
// on slots as the slot service leaves them, to write rows of the track
// table and to read what the records and players hold.
#include <optional>
#include <vector>

#include "game/audio/event_queue.h"
#include "game/audio/external_routines.h"
#include "game/audio/music_tracks.h"
#include "game/audio/seq_access.h"
#include "slot_fixture.h"

namespace audio_test {

namespace music {
namespace at = game::audio_at;
namespace mt = game::audio::music_track;
namespace sp = game::audio::sequence_player;
} // namespace music

class MusicFixture : public SlotFixture {
protected:
    void SetUp() override {
        SlotFixture::SetUp();
        call(game::music_setup);
        write_u32(game::audio_ext::frame_ticks, 1);
    }
    // A row of the track table: the volume in the low half of the first
    // word, its high half planted apart.
    void row(uint32_t id, uint16_t volume, uint32_t flags = 1) {
        const vaddr r = music::at::music_track_table + game::audio::track_row::size * id;
        write_u32(r, 0x5A5A0000u | volume);
        write_u32(r + game::audio::track_row::flags, flags);
    }
    vaddr alloc(uint32_t id) { return U32(call(game::music_track_alloc, id)); }
    // A record playing on a slot, as the slot service leaves it.
    vaddr host(uint32_t slot, uint32_t id) {
        const vaddr r = alloc(id);
        write_u32(r + music::mt::slot, slot);
        write_u32(game::audio::music_host_word(slot), r);
        return r;
    }
    // A record waiting behind a slot's host (loose records are found by no
    // look-up).
    vaddr waiting(uint32_t slot, uint32_t id) {
        const vaddr r = alloc(id);
        call(game::music_track_queue, r, host_at(slot));
        return r;
    }
    vaddr host_at(uint32_t slot) { return read_u32(game::audio::music_host_word(slot)); }
    int32_t track(vaddr r) { return S32(read_u32(r + music::mt::track)); }
    vaddr successor(vaddr r) { return read_u32(r + music::mt::successor); }
    uint16_t ramp(vaddr r, game::RecordField<uint16_t> which, uint32_t i) { return read_u16(r + which[i]); }
    size_t free_records() {
        size_t n = 0;
        for (uint32_t k = 0; k < music::mt::count; k++) n += track(game::audio::music_record_at(k)) == music::mt::free_id;
        return n;
    }
    std::vector<uint8_t> records() { return bytes_at(music::at::music_tracks, music::mt::size * music::mt::count); }
    // The last volume posted to a slot's player.
    std::optional<uint16_t> posted_volume(uint32_t slot) {
        std::optional<uint16_t> v;
        const vaddr queue = player_of(slot) + music::sp::queue;
        for (vaddr i = read_u32(queue + game::audio::event_queue::pending); i != 0; i = read_u32(i)) {
            const vaddr e = i + game::audio::event_item::event;
            if (read_u16(e) == game::audio::seq_type::volume) v = read_u16(e + 4);
        }
        return v;
    }
    uint16_t channel_mask(uint32_t slot) { return read_u16(player_of(slot) + music::sp::channel_mask); }
};

} // namespace audio_test
