/*
 * Checks which scene event records run as the clock moves, in what order, who is asked to handle
 * them, and how a search finds the records around a given time. The fixture starts a scene from
 * short record lists; walk then sets both clocks, runs the game's walk and returns the ids seen by
 * the first dispatcher. The second number of a record is the step to the next record's time, so
 * the first one sits at time 0.
 */
#include <gtest/gtest.h>

#include "game/characters/character_services.h"
#include "game/modes/scene_player.h"
#include "scene_fixture.h"

namespace scene_events_test {

using game::vaddr;
using namespace game::scene_data;
using test::SceneAsset;
using test::SceneEvent;
using test::SceneEventList;
using test::SceneTrack;

// Records carry an id in +2 so the order the dispatchers see them in shows.
class SceneEvents : public test::SceneFixture {
protected:
    SceneTrack track(std::vector<SceneEvent> records, uint16_t kind = 4, uint8_t subject = 0) {
        SceneTrack t;
        t.kind = kind;
        t.subject = subject;
        t.path = {{0, 0, 0}};
        // The scene end lies beyond the record times used in these tests, and the search reports
        // it as the next time when no later record matches.
        t.events = SceneEventList{.scene_end = 1000, .records = std::move(records)};
        return t;
    }
    void start_tracks(std::vector<SceneTrack> tracks) {
        SceneAsset scene;
        scene.tracks = std::move(tracks);
        start(scene);
        // Calls made while the scene starts are dropped, so that tests count only what their own
        // walks cause.
        neighbours.clear_calls();
    }
    // Runs a walk of the window (last, clock]; the ids the first dispatcher saw.
    std::vector<int16_t> walk(int32_t mode, int32_t last, int32_t now) {
        neighbours.clear_calls();
        // Both clocks are set by hand, so one started scene can be walked again over the same
        // window or backwards in time.
        write_u32(last_clock, static_cast<uint32_t>(last));
        write_u32(scene_clock, static_cast<uint32_t>(now));
        game::call(rdram, &ctx, game::scene_events_walk, static_cast<uint32_t>(mode), 0u);
        std::vector<int16_t> ids;
        // The first dispatcher's calls are read whether or not it takes the record, so the ids
        // show what was offered, not what was handled.
        for (const auto& c : neighbours.calls_to(game::fn::func_1502460C)) {
            ids.push_back(static_cast<int16_t>(read_u16(c.address("record") + 2)));
        }
        return ids;
    }
};

TEST_F(SceneEvents, WindowIsFromTheLastClockUpToTheClock) {
    // Times 0, 10, 20, 30; then a marker moves the running time back to 5 for id 6.
    start_tracks({track({{1, 10, 1}, {1, 10, 2}, {1, 10, 3}, {1, 5, 4}, {0, 0, 5}, {1, 0, 6}})});
    struct Row {
        int32_t last, now;
        std::vector<int16_t> ids;
    };
    // The fourth row follows time, not list order: id 6 at 5 comes before id 2 at 10. Id 5 is the
    // marker itself and appears in no row, as the walk uses it without handing it to a dispatcher.
    const Row rows[] = {
        {-1, 0, {1}},          // a record at the clock runs
        {0, 10, {2}},          // one at the last clock does not run again
        {10, 10, {}},          // a clock that did not move queues nothing
        {4, 30, {6, 2, 3, 4}}, // the marker's time 5 falls in the window again
        {30, 100, {}},
    };
    for (const Row& row : rows) EXPECT_EQ(walk(0, row.last, row.now), row.ids) << row.last << ".." << row.now;
    EXPECT_EQ(read_u8(first_walk_done), 1);
    EXPECT_EQ(read_u8(scene_cast_lock), 1);
}

TEST_F(SceneEvents, GroupsRunLastFirstAndHigherTracksFirst) {
    // A step of 0 keeps the next record at the same time, so ids 1 to 3 all fall at 0 and form one
    // group, run backwards. Id 4 is also at 0 but on track 1, which goes before track 0.
    start_tracks({track({{1, 0, 1}, {1, 0, 2}, {1, 5, 3}}), track({{1, 5, 4}})});
    EXPECT_EQ(walk(0, -1, 0), (std::vector<int16_t>{4, 3, 2, 1}));
}

TEST_F(SceneEvents, PathMarkerRecordsRunOnlyInModeOne) {
    start_tracks({track({{17, 0, 1}, {1, 0, 2}, {17, 1, 3}})});
    // The second dispatcher takes whatever the first declines, so these walks never go on to the
    // media actions.
    neighbours.fake(game::fn::func_150265CC, 1);
    // Set to 0 by hand so that the check after the walks in modes 1 and 2 reads what they left,
    // not what starting the scene left.
    write_u8(first_walk_done, 0);
    EXPECT_EQ(walk(1, -1, 0), (std::vector<int16_t>{3, 1}));
    EXPECT_TRUE(walk(2, -1, 0).empty());
    EXPECT_EQ(read_u8(first_walk_done), 0) << "only a full walk marks the scene's first walk";
    EXPECT_EQ(walk(0, -1, 0), (std::vector<int16_t>{2}));
    EXPECT_EQ(read_u8(first_walk_done), 1);
}

TEST_F(SceneEvents, MissingSubjectDropsItsTracksRecords) {
    const vaddr character = 0x800CC2D0 + 812 * 3;
    // The call is recorded before the fake runs, so the last one in the list is the lookup being
    // answered. Subject 7 is found; subject 9 gets 0.
    neighbours.fake(game::fn::char_lookup, [&](uint8_t*, recomp_context* c) {
        c->r2 = neighbours.calls_to(game::fn::char_lookup).back().u32("id") == 7 ? character : 0;
    });
    start_tracks({track({{1, 1, 1}}, 2, 7), track({{1, 1, 2}}, 2, 9), track({{1, 1, 3}})});
    // Only the track with the missing subject falls out. The third track runs before the first, so
    // first[0] below belongs to id 3 and first[1] to id 1.
    EXPECT_EQ(walk(0, -1, 0), (std::vector<int16_t>{3, 1}));
    const auto first = neighbours.calls_to(game::fn::func_1502460C);
    ASSERT_EQ(first.size(), 2u);
    EXPECT_EQ(first[1].address("character"), character) << "the subject's record";
    EXPECT_EQ(first[1].address("position"), character + 0x14) << "its position";
    EXPECT_EQ(first[0].address("position"), read_u32(track_states) + 2 * game::scene_track_state::size) << "a track without subject: its state";
}

TEST_F(SceneEvents, DispatchersAreAskedInTurnUntilOneTakesTheRecord) {
    start_tracks({track({{1, 1, 1}})});
    struct Row {
        const char* what;
        uint8_t skip;
        gpr first, second;
        size_t asked_second, asked_media;
        uint32_t media_skip_flag;
    };
    // In the last row the second dispatcher would take the record if asked, so its count of 0
    // comes from the skip state alone. The media actions are still asked, with the skip flag set.
    const Row rows[] = {
        {"the first takes it", 0, 1, 0, 0, 0, 0},
        {"the second takes it", 0, 0, 1, 1, 0, 0},
        {"none takes it", 0, 0, 0, 1, 1, 0},
        {"fast-forward skips speech and effects", 2, 0, 1, 0, 1, 1},
    };
    for (const Row& row : rows) {
        write_u8(skip_state, row.skip);
        neighbours.fake(game::fn::func_1502460C, row.first);
        neighbours.fake(game::fn::func_150265CC, row.second);
        walk(0, -1, 0);
        EXPECT_EQ(neighbours.calls_to(game::fn::func_150265CC).size(), row.asked_second) << row.what;
        const auto media = neighbours.calls_to(game::fn::scene_event_actions_media);
        ASSERT_EQ(media.size(), row.asked_media) << row.what;
        if (!media.empty()) {
            EXPECT_EQ(media[0].u32("skip"), row.media_skip_flag) << row.what;
            EXPECT_EQ(media[0].u32("scene"), 3u) << row.what << ": the scene number";
        }
    }
}

TEST_F(SceneEvents, SearchAroundFindsTheLastAndNextMatch) {
    start_tracks({track({{6, 10, 1}, {6, 10, 2}, {6, 10, 3}})});
    const vaddr out = scratch;
    struct Row {
        int32_t now;
        int16_t last_id, next_id;
        int32_t last_time, next_time;
    };
    // The records sit at 0, 10 and 20. At 10 the record exactly on the clock counts as the last
    // one, id 2, and the next is id 3 at 20. At -5 there is no last record, so its time is 0; at
    // 50 there is no next, so its time is the scene end.
    const Row rows[] = {{-5, 0, 1, 0, 0}, {10, 2, 3, 10, 20}, {50, 3, 0, 20, 1000}};
    for (const Row& row : rows) {
        game::call(rdram, &ctx, game::scene_event_find_around, out, out + 4, out + 8, out + 12, 0u, 6u, 0u, 0u, 0u, 0u,
                   static_cast<uint32_t>(row.now), 0u);
        // A null record pointer becomes id 0, which no record here carries, so a missing match
        // cannot be confused with a found one.
        auto id = [&](vaddr w) { return read_u32(w) == 0 ? int16_t{0} : static_cast<int16_t>(read_u16(read_u32(w) + 2)); };
        EXPECT_EQ(id(out), row.last_id) << row.now;
        EXPECT_EQ(id(out + 4), row.next_id) << row.now;
        EXPECT_EQ(static_cast<int32_t>(read_u32(out + 8)), row.last_time) << row.now;
        EXPECT_EQ(static_cast<int32_t>(read_u32(out + 12)), row.next_time) << row.now;
    }
}

} // namespace scene_events_test
