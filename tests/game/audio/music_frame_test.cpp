// One game frame of the sound manager with the sound system running from a
// synthetic cartridge: the front end's music asked for, then the frame's
// sound, environment and music updates, and the audio frames that follow.
#include <gtest/gtest.h>

#include <cmath>

#include "game/audio/music_service.h"
#include "game/audio/music_tracks.h"
#include "game/audio/positioned_sounds.h"
#include "game/audio/records.h"
#include "game/audio/sequence_player.h"
#include "game/audio/sound_environment.h"
#include "game/audio/sound_rooms.h"
#include "running_audio.h"

namespace {

using namespace game::audio;
using game::vaddr;

constexpr uint32_t frontend_track = 82;

class MusicGameFrame : public audio_test::RunningAudio {
protected:
    void SetUp() override {
        RunningAudio::SetUp();
        // The track: program 0, then one long note.
        const test::Bytes song = test::compact_sequence(
            24, {{0, test::TrackBytes().delta(0).bytes({0xC0, 0}).delta(0).note(0x90, 60, 100, 240).delta(240).end()}});
        put_sound_bank(std::vector<uint32_t>(150, 64), {}, test::Bytes(0x200, 0x11), test::Bytes(0x400, 0x22),
                       {{frontend_track, song}});
        call(game::sound_init);
        call(game::sound_level_setup, 1u);
        const vaddr row = game::audio_at::music_track_table + track_row::size * frontend_track;
        write_u16(row + track_row::base_volume, 0x7FFF);
        write_u32(row + track_row::flags, 1);
        neighbours.fake(game::audio_ext::sinf, [](uint8_t*, recomp_context* c) { c->f0.fl = std::sin(c->f12.fl); });
        neighbours.fake(game::audio_ext::voice_stream_get_state);
        write_u32(game::audio_ext::last_view_index, static_cast<uint32_t>(-1));
        write_u32(game::audio_ext::frame_ticks, 2);
        call(game::music_setup);
    }
    void game_frame() {
        call(game::sound_frame_update);
        call(game::func_10012020);
        call(game::music_frame_update, 0, 0, 0);
    }
    vaddr player(uint32_t slot) { return read_u32(game::audio_at::music_players + 4 * slot); }
};

TEST_F(MusicGameFrame, TheFrontEndsTrackStartsOnSlotZero) {
    run_frames(2);
    EXPECT_EQ(call(game::music_frontend_select, 0), frontend_track);
    game_frame();
    const vaddr host = read_u32(music_host_word(0));
    ASSERT_NE(host, 0u);
    EXPECT_EQ(S32(read_u32(host + music_track::track)), static_cast<int32_t>(frontend_track));
    EXPECT_EQ(read_u16(game::audio_at::seq_slot_loaded), frontend_track);
    EXPECT_EQ(read_u32(host + music_track::applied_volume), 0x7FFFu);

    // The audio thread takes the start: the player plays the sequence.
    run_frames(1);
    EXPECT_EQ(read_u32(player(0) + sequence_player::state), 1u);
    EXPECT_EQ(read_u32(player(0) + sequence_player::sequence), game::audio_at::seq_slot_readers);
}

} // namespace
