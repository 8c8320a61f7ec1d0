/*
 * Checks how a room's music record, the tracks already playing and the way the room was entered
 * decide which sound calls are made. The sound manager is replaced by fakes: one reports the
 * tracks listed in playing, and the log records the calls. A test sets playing and any entry state
 * first, then run writes the record and calls the routine, and decisions reduces the log to the
 * calls that choose tracks. The helpers kept and started build the expected sequences, which are
 * compared in order. A last test covers the start-up of the players' message queues.
 */
#include <gtest/gtest.h>

#include "framework_fixture.h"
#include "game/audio/music_slots.h"
#include "game/audio/music_tracks.h"
#include "game/audio/output_modes.h"
#include "game/framework/room_change.h"
#include "game/framework/room_music.h"
#include "game/sections/console_library.h"
#include "support/level_builder.h"

namespace room_music_test {

using namespace framework_test;
using namespace game::room_music_data;
using game::room_state::previous_room;
using game::room_state::room_entry_frame;

constexpr uint32_t none = 0xFFFFFFFF;
const test::RoutineList sound_manager = test::routines(game::fn::music_release_stopped, game::fn::music_playing_tracks, game::fn::music_pause_all,
                                          game::fn::music_set_volume, game::fn::music_set_track_volume,
                                          game::fn::music_set_track_param,
                                          game::fn::music_stop,           game::fn::music_crossfade,        game::fn::fx_bus_set_mode);

// The defaults describe the plainest case: track A is 10 with channel mask 3, and B is 0, which
// means no second track. Tests change only the fields they are about.
struct Music {
    int16_t a = 10;
    uint16_t a_volume = 1000, a_mask = 0x0003;
    int16_t b = 0;
    uint16_t b_volume = 2000, b_mask = 0x0100;
    uint8_t mode = 0, option = 1;
};

class RoomMusic : public FrameworkFixture {
protected:
    void SetUp() override {
        FrameworkFixture::SetUp();
        neighbours.fake_all(sound_manager);
        // This must follow fake_all, which also covers this routine; the specific fake has to be
        // the one that stays. It writes one 32-bit id per slot into the caller's buffer and
        // returns the count in r2.
        neighbours.fake(game::fn::music_playing_tracks, [this](uint8_t* rdram, recomp_context* c) {
            const vaddr buffer = neighbours.last(game::fn::music_playing_tracks).address("buffer");
            for (size_t i = 0; i < playing.size(); i++) game::write_u32(rdram, buffer + 4 * static_cast<uint32_t>(i), playing[i]);
            c->r2 = playing.size();
        });
        // A value of 1 stands for a normal transition between rooms. Tests that need a game start
        // write 2 after this.
        write_u8(room_entry_frame, 1);
    }

    void run(const Music& m) {
        // The record starts at offset 0x2C of the header: three halfwords for A, the same three
        // for B, then the mode and option bytes. The log is cleared after writing it, so repeated
        // runs in one test don't mix their calls.
        const vaddr r = header_block + 0x2C;
        write_u16(r + 0, static_cast<uint16_t>(m.a));
        write_u16(r + 2, m.a_volume);
        write_u16(r + 4, m.a_mask);
        write_u16(r + 6, static_cast<uint16_t>(m.b));
        write_u16(r + 8, m.b_volume);
        write_u16(r + 0x0A, m.b_mask);
        write_u8(r + 0x0C, m.mode);
        write_u8(r + 0x0D, m.option);
        neighbours.clear_calls();
        call(game::func_150000B0);
    }

    // The calls after the pause release, which decide the tracks.
    std::vector<Logged> decisions() {
        std::vector<Logged> out;
        bool after_pause = false;
        for (const auto& c : neighbours.calls()) {
            if (c.vram == game::fn::music_pause_all.address) {
                after_pause = true;
                continue;
            }
            // Calls before the pause release are ignored, and so is the effects bus mode, which
            // some tests check separately.
            if (!after_pause || c.vram == game::fn::fx_bus_set_mode.address) continue;
            // Comparison needs the exact number of arguments for each routine: three for these,
            // two for the rest. A routine with another count that joins the decisions has to be
            // handled here.
            const bool three = c.vram == game::fn::music_set_volume.address || c.vram == game::fn::music_set_track_param.address || c.vram == game::fn::music_crossfade.address;
            const size_t n = three ? 3 : 2;
            out.push_back({c.vram, declared_words(c, n)});
        }
        return out;
    }

    // The position in this list is the slot number: {22, 10} means 22 in slot 0 and 10 in slot 1.
    // An empty list means silence.
    std::vector<uint32_t> playing;
};

// A track that carries on: its channel volumes, track volume and level.
std::vector<Logged> kept(uint32_t id, uint32_t volume, uint32_t mask) {
    // Channels in the mask get 0 and all others get 100, which takes two calls with complementary
    // masks. For mask 0x0003 the second mask is 0xFFFC.
    return {{game::fn::music_set_volume.address, {id, 0, mask}},
            {game::fn::music_set_volume.address, {id, 100, mask ^ 0xFFFF}},
            {game::fn::music_set_track_volume.address, {id, volume}},
            {game::fn::music_set_track_param.address, {id, 0x7FFF, 0}}};
}

std::vector<Logged> started(uint32_t id, uint32_t from, uint32_t fade, uint32_t volume, uint32_t mask) {
    // A started track gets only the call for its masked channels, without the complementary one
    // that a kept track gets. From silence, both from and fade are 0; a cross-fade from track 7
    // passes 7 and 5.
    return {{game::fn::music_crossfade.address, {id, from, fade}}, {game::fn::music_set_volume.address, {id, 0, mask}}, {game::fn::music_set_track_volume.address, {id, volume}}};
}

// The left list is taken by value, so appending to it leaves the caller's list unchanged.
std::vector<Logged> operator+(std::vector<Logged> a, const std::vector<Logged>& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

TEST_F(RoomMusic, DecisionsAgainstWhatIsPlaying) {
    struct Case {
        const char* name;
        Music music;
        std::vector<uint32_t> playing;
        std::vector<Logged> calls;
    };
    Music restart;
    // Mode 2 turns a track that would carry on into a fresh start, which shows up as a cross-fade
    // from 10 to 10.
    restart.mode = 2;
    Music second;
    second.b = 22;
    Music both_playing_mode_4;
    both_playing_mode_4.mode = 4;
    both_playing_mode_4.b = 22;
    const std::vector<Case> cases = {
        {"A carries on", Music{}, {10}, kept(10, 1000, 3)},
        {"A carries on, the unwanted track is stopped by B = 0", Music{}, {10, 7}, kept(10, 1000, 3) + std::vector<Logged>{{game::fn::music_stop.address, {7, 4}}}},
        {"A cross-fades from the one track playing", Music{}, {7}, started(10, 7, 5, 1000, 3)},
        {"A starts from silence", Music{}, {}, started(10, 0, 0, 1000, 3)},
        {"a restart starts A again over itself", restart, {10}, started(10, 10, 5, 1000, 3)},
        {"two wanted, one playing: the other joins", second, {10}, kept(10, 1000, 3) + started(22, 0, 0, 2000, 0x100)},
        {"two playing, two wanted in other slots", second, {22, 10}, kept(22, 2000, 0x100) + kept(10, 1000, 3)},
        {"mode 4: B playing becomes the first track", both_playing_mode_4, {22}, kept(22, 2000, 0x100)},
        // With A playing as well the first track becomes 0 and the second 0:
        // each listed track is faded out, the higher slot first.
        {"mode 4: A and B playing", both_playing_mode_4, {10, 22},
         {{game::fn::music_stop.address, {22, 4}}, {game::fn::music_stop.address, {10, 4}}}},
    };
    for (const Case& c : cases) {
        // The fake reads this list while the routine runs, so it has to be set before run.
        playing = c.playing;
        run(c.music);
        EXPECT_TRUE(same_log(decisions(), c.calls)) << c.name;
        // Modes 0, 2 and 4 stop the sound records whatever is playing.
        EXPECT_EQ(neighbours.count(game::fn::music_release_stopped), 1u) << c.name;
    }
}

// In mode 1 an ordinary transition wants none of the room's tracks, so those playing are stopped.
// Coming from room 34 the record is honoured instead: track 10 carries on and only 7 is stopped.
// Entry frame 2 adds the release of stopped sounds.
TEST_F(RoomMusic, ModeOneKeepsTheMusicOfATransitionButNotOfAGameStart) {
    playing = {10, 7};
    Music m;
    m.mode = 1;
    write_u32(previous_room, 12);
    run(m);
    // No track is wanted: both fade out, the highest slot first.
    EXPECT_TRUE(same_log(decisions(), {{game::fn::music_stop.address, {7, 4}}, {game::fn::music_stop.address, {10, 4}}}));
    EXPECT_EQ(neighbours.count(game::fn::music_release_stopped), 0u);

    write_u32(previous_room, 34);  // leaving room 34 the room's tracks play
    run(m);
    EXPECT_TRUE(same_log(decisions(), kept(10, 1000, 3) + std::vector<Logged>{{game::fn::music_stop.address, {7, 4}}}));

    write_u32(previous_room, 12);
    write_u8(room_entry_frame, 2);
    run(m);
    EXPECT_EQ(neighbours.count(game::fn::music_release_stopped), 1u);
}

// Mode 3 restarts like mode 2, but only where mode 1 would keep the music;
// a mode past 4 changes nothing.
TEST_F(RoomMusic, ModeThreeRestartsOnlyWhereTheMusicIsKept) {
    playing = {10};
    Music m;
    m.mode = 3;
    write_u32(previous_room, 12);
    run(m);
    EXPECT_TRUE(same_log(decisions(), {{game::fn::music_stop.address, {10, 4}}})) << "a transition: no track wanted";
    EXPECT_EQ(neighbours.count(game::fn::music_release_stopped), 0u);
    write_u32(previous_room, 34);
    run(m);
    EXPECT_TRUE(same_log(decisions(), started(10, 10, 5, 1000, 3))) << "kept music starts again";
    EXPECT_EQ(neighbours.count(game::fn::music_release_stopped), 0u);
    write_u32(previous_room, 12);
    write_u8(room_entry_frame, 2);
    run(m);
    EXPECT_TRUE(same_log(decisions(), started(10, 10, 5, 1000, 3))) << "a game start";
    EXPECT_EQ(neighbours.count(game::fn::music_release_stopped), 1u);
    // The entry frame is still 2 here, yet mode 5 gives neither a restart nor a release, and track
    // 10 carries on as it would in mode 0.
    m.mode = 5;
    run(m);
    EXPECT_TRUE(same_log(decisions(), kept(10, 1000, 3)));
    EXPECT_EQ(neighbours.count(game::fn::music_release_stopped), 0u);
}

TEST_F(RoomMusic, AlternativeFirstTrackOnceTheStoryAllows) {
    Music m;
    m.a = 1;
    playing = {};
    // With this bit set, a record asking for track 1 starts track 70 instead. The channel mask
    // changes as well, from 3 to 16, while the volume stays at the record's 1000.
    write_u8(progress_block + 4, 0x80);
    run(m);
    EXPECT_TRUE(same_log(decisions(), started(70, 0, 0, 1000, 16)));
    EXPECT_EQ(neighbours.calls_to(game::fn::fx_bus_set_mode).at(0).u32("mode"), 1u);
}

TEST_F(RoomMusic, WithoutALevelTheMusicStopsAndTheBusTakesItsDefault) {
    // A null header means there is no music record to read, so this test calls the routine
    // directly instead of through run. The track playing is stopped with the usual fade value 4.
    write_u32(game::state_data::level_info_header, 0);
    write_u32(previous_room, 12);
    playing = {7};
    neighbours.clear_calls();
    call(game::func_150000B0);
    EXPECT_TRUE(same_log(decisions(), {{game::fn::music_stop.address, {7, 4}}}));
    const auto bus = neighbours.calls_to(game::fn::fx_bus_set_mode).at(0);
    EXPECT_EQ(bus.u32("bus"), 1u);
    // The default bus mode is 2, distinct from the option value 1 in the Music defaults, so the
    // two sources can't be confused.
    EXPECT_EQ(bus.u32("mode"), 2u);
}

TEST_F(RoomMusic, StartUpGivesEachPlayerItsQueue) {
    neighbours.fake_all(game::fn::message_queue_create_recomp, game::fn::music_player_set_marker_queue, game::fn::music_player_nop, game::fn::music_setup);
    call(game::sound_startup);
    std::vector<Logged> expected;
    // Each of the three players gets a queue 24 bytes after the last and storage 32 bytes after
    // the last, room for 8 four-byte messages. Player 2 thus uses player_queues + 48 and
    // queue_slots + 64. A queue must be created before it is handed to its player.
    for (uint32_t i = 0; i < 3; i++) {
        expected.push_back(
            {game::fn::message_queue_create_recomp.address, {player_queues + 24 * i, queue_slots + 32 * i, 8}});
        expected.push_back({game::fn::music_player_set_marker_queue.address, {i, player_queues + 24 * i}});
    }
    expected.push_back({game::fn::music_player_nop.address, {0, 6, 1}});
    // Setup comes last, once all three queues are attached.
    expected.push_back({game::fn::music_setup.address, {}});
    EXPECT_TRUE(same_log(log_of(expected), expected));
}

} // namespace room_music_test
