#pragma once
// The sound channels over the real sound player: a player of 64 states on
// the sequence fixture's synthesizer, a bank whose first instrument holds
// one sound, a seeded stand-in for the game's random words, the channels
// reset; helpers to start, end and inspect channel sounds.
#include <bit>
#include <cmath>
#include <numbers>
#include <random>
#include <utility>
#include <vector>

#include "game/audio/event_queue.h"
#include "game/audio/external_routines.h"
#include "game/audio/listeners.h"
#include "game/audio/sound_channels.h"
#include "game/audio/sound_player.h"
#include "game/audio/sound_rooms.h"
#include "game/gfx/leaf_maths.h"
#include "game/hud/trig.h"
#include "seq_fixture.h"

namespace audio_test {

class ChannelFixture : public SeqPlayerFixture {
protected:
    void SetUp() override {
        SeqPlayerFixture::SetUp();
        sp = start_sound_player();
        const vaddr bank = reserve(16);
        write_u32(bank + 12, instrument({.sounds = {NoteSound{}}}));
        write_u32(game::audio_at::sound_bank, bank);
        neighbours.fake(game::fn::rand_u32, [this](uint8_t*, recomp_context* c) { c->r2 = random(); });
        call(game::sound_positional_reset);
    }

    // The law and one camera at the origin looking down -z, whose listener
    // hears at the origin; one tick a frame.
    void plant_listener_at_origin() {
        plant_listener_law();
        write_u32(game::audio_ext::camera_records, reserve(game::audio::listener_camera::size));
        write_u32(game::audio_ext::frame_ticks, 1);
    }

    uint16_t play(uint32_t id = 1, uint32_t volume = 0x7FFF, uint32_t pan = 64, int32_t pitch = 0, uint32_t fx = 0) {
        return static_cast<uint16_t>(game::fn::sound_play(rdram, &ctx, id, volume, pan, pitch, fx));
    }
    uint16_t start_on(uint32_t handle, uint32_t id = 1, uint32_t volume = 0x7FFF) {
        return static_cast<uint16_t>(call(game::sound_start_channel, handle, id, volume, 64, 0, 0, 1));
    }
    vaddr channel(uint32_t c) { return game::audio::channel_at(c); }
    vaddr state_of(uint16_t handle) { return read_u32(channel(handle & 15) + game::audio::sound_channel::state); }
    // The sound player ends a sound the way its handler does.
    void finish(uint16_t handle) { call(game::sound_state_free, state_of(handle)); }
    bool valid(uint32_t handle) { return call(game::sound_handle_valid, handle) != 0; }
    int32_t sound_id(uint32_t handle) { return S32(call(game::sound_handle_sound_id, handle)); }

    // The events pending for a state: (type, value word).
    std::vector<std::pair<uint16_t, uint32_t>> events_for(vaddr state) {
        std::vector<std::pair<uint16_t, uint32_t>> out;
        const vaddr queue = sp + game::audio::sound_player::queue;
        for (vaddr i = read_u32(queue + game::audio::event_queue::pending); i != 0; i = read_u32(i)) {
            const vaddr e = i + game::audio::event_item::event;
            if (read_u32(e + 4) == state) out.emplace_back(read_u16(e), read_u32(e + 8));
        }
        return out;
    }
    bool stop_pending(vaddr state) {
        for (const auto& [type, value] : events_for(state)) {
            if (type == game::audio::sound_event::stop) return true;
        }
        return false;
    }

    vaddr sp = 0;
    std::mt19937 random{1234};
};

} // namespace audio_test
