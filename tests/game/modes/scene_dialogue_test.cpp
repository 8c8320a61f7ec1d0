/*
 * Tests two parts of scene playback: the table of three dialogue records and the update of a
 * positioned sound. Each test writes its records straight into game memory, runs the game routine
 * through game::call, then checks the memory left behind and the calls that reached the faked
 * neighbours. Box values such as 0xB0 are plain labels, not objects, so the tests depend on the
 * fakes that SetUp installs.
 */
#include <gtest/gtest.h>

#include <array>

#include "game/dialogue/dialogue_box.h"
#include "game/frame.h"
#include "game/kernel/heap.h"
#include "scene_fixture.h"
#include "support/library_copies.h"

namespace scene_dialogue_test {

using game::vaddr;
using namespace game::scene_data;
namespace rec = game::scene_dialogue_record;
namespace snd = game::scene_sound_record;
namespace ts = game::scene_track_state;

constexpr vaddr frame_ticks = 0x800BE9E4;

class SceneDialogue : public test::SceneFixture {
protected:
    void SetUp() override {
        // The base set-up comes first, then the fakes. Without them the real routines would be
        // handed boxes that do not exist and, in the sound test, a block in scratch memory that
        // the heap never gave out.
        SceneFixture::SetUp();
        neighbours.fake_all(game::fn::dialogue_box_destroy, game::fn::dialogue_box_close, game::fn::heap_free);
    }
    static vaddr record(uint32_t n) { return dialogue_records + rec::size * n; }
    // The owner is the track number plus one, so 0 marks a free record and track 2 is stored as 3.
    // The box is written whatever the live byte says, which lets a row pair a dead flag with a
    // leftover box.
    void set_record(uint32_t n, int16_t owner, uint8_t live, uint32_t box) {
        write_u16(record(n), static_cast<uint16_t>(owner));
        write_u8(record(n) + 0x0C, live);
        write_u32(record(n) + 0x34, box);
    }
    std::vector<uint32_t> destroyed() {
        std::vector<uint32_t> boxes;
        // Recorded calls pile up until clear_calls, so the list covers everything destroyed since
        // then, not just the latest game call.
        for (const auto& c : neighbours.calls_to(game::fn::dialogue_box_destroy)) boxes.push_back(c.address("box"));
        return boxes;
    }
};

TEST_F(SceneDialogue, RecordOfATrack) {
    struct Row {
        const char* what;
        std::array<int16_t, 3> owners;
        std::array<uint8_t, 3> live;
        uint32_t track, open;
        uint32_t expected;
        std::vector<uint32_t> destroyed;
    };
    // In the first row track 2 already owns record 2 (owner 3), yet with open set it gets the free
    // record 1. In the last row no owner is 0 or 1, so record 0 goes from owner 4 to 1 and its box
    // is destroyed although its live byte is 0.
    const Row rows[] = {
        {"a free record before the track's own is taken", {1, 0, 3}, {0, 0, 0}, 2, 1, 1, {}},
        {"the track's own live record is emptied to open a box", {1, 0, 0}, {1, 0, 0}, 0, 1, 0, {0xB0}},
        {"the track's own record when no box opens", {1, 0, 0}, {1, 0, 0}, 0, 0, 0, {}},
        {"a free record still holding a live box", {2, 0, 0}, {0, 1, 0}, 0, 1, 1, {0xB1}},
        {"all taken: record 0 is forced over", {4, 5, 6}, {0, 0, 0}, 0, 0, 0, {0xB0}},
    };
    for (const Row& row : rows) {
        neighbours.clear_calls();
        for (uint32_t n = 0; n < 3; ++n) set_record(n, row.owners[n], row.live[n], 0xB0 + n);
        const vaddr got = U32(game::call(rdram, &ctx, game::scene_dialogue_record_get, row.track, row.open));
        EXPECT_EQ(got, record(row.expected)) << row.what;
        EXPECT_EQ(static_cast<int16_t>(read_u16(got)), static_cast<int16_t>(row.track + 1)) << row.what;
        EXPECT_EQ(destroyed(), row.destroyed) << row.what;
        // Records passed over keep their owners. In the first row record 2 still holds 3, so track
        // 2 then owns two records at once.
        for (uint32_t n = 0; n < 3; ++n) {
            if (n != row.expected) {
                EXPECT_EQ(static_cast<int16_t>(read_u16(record(n))), row.owners[n]) << row.what;
            }
        }
    }
}

TEST_F(SceneDialogue, ReleaseCloseAllAndClear) {
    // Both records are owned but only record 0 is live, so the two releases take different paths.
    set_record(0, 1, 1, 0xB0);
    set_record(1, 2, 0, 0xB1);
    game::call(rdram, &ctx, game::scene_dialogue_record_release, record(0), 0u);
    game::call(rdram, &ctx, game::scene_dialogue_record_release, record(1), 0u);
    const auto closed = neighbours.calls_to(game::fn::dialogue_box_close);
    ASSERT_EQ(closed.size(), 1u);
    EXPECT_EQ(closed[0].address("box"), 0xB0u);
    EXPECT_EQ(read_u32(record(0) + 0x34), 0xB0u) << "a live box closes by itself and stays recorded";
    EXPECT_EQ(read_u32(record(1) + 0x34), 0u) << "a box no longer live is left to itself";
    EXPECT_TRUE(destroyed().empty());
    EXPECT_EQ(read_u16(record(0)) | read_u16(record(1)), 0u);
    EXPECT_EQ(read_u8(record(0) + 0x0C), 1) << "the live byte is not the release's";

    // Record 1 was left free with a zero box by the release above, so it is the entry to be
    // skipped. Record 2 is not live and its box is destroyed all the same: here the owner decides,
    // not the live byte.
    set_record(0, 1, 1, 0xB0);
    set_record(2, 3, 0, 0xB2);
    game::call(rdram, &ctx, game::scene_dialogue_boxes_close_all);
    EXPECT_EQ(destroyed(), (std::vector<uint32_t>{0xB0, 0xB2})) << "only owned records";
    EXPECT_EQ(read_u32(record(1) + 0x34), 0u);
    EXPECT_EQ(read_u16(record(0)) | read_u16(record(2)), 0u);

    set_record(2, 3, 1, 0xB2);
    // The table has to go in one library clear spanning all three records, so a clear per record
    // would fail the comparison below even with the same bytes zeroed.
    test::watch_library_copies(neighbours);
    game::call(rdram, &ctx, game::scene_dialogue_records_clear);
    for (uint32_t a = 0; a < 3 * rec::size; a += 4) ASSERT_EQ(read_u32(dialogue_records + a), 0u) << a;
    EXPECT_EQ(test::library_copies(neighbours, stack_top),
              std::vector<std::string>{test::library_clear(dialogue_records, 3 * rec::size)});
}

TEST_F(SceneDialogue, PositionedSoundLevelAndEnd) {
    test::SceneTrack t;
    t.path = {{0, 0, 0}};
    t.channels = {{9, 0, 1.0f}};
    test::SceneAsset scene;
    scene.tracks = {t, t};
    start(scene, 3);
    ASSERT_EQ(running(), 1);
    // The fractions show how a place is cut to whole numbers: 10.7 becomes 10 and -30.2 becomes
    // -30, toward zero rather than down to -31. The height of 5 is added to y, giving 25.
    const float state[3] = {10.7f, 20.0f, -30.2f};
    for (uint32_t k = 0; k < 3; ++k) game::write_f32(rdram, state_of(1) + 4 * k, state[k]);
    game::write_f32(rdram, state_of(1) + ts::height.offset, 5.0f);

    // The level is compared only when the result is 0, as an ended sound must report 0. The ticks
    // left are compared only for rows neither held nor stopped.
    struct Row {
        const char* what;
        uint32_t ticks;
        uint16_t left, length, in, out;
        uint8_t skip_fade;  // 0: no skip
        bool held_past_end, stopped;
        uint32_t result, level;
        uint16_t left_after;
    };
    // Ramps scale the volume of 200 using the ticks left after this update. Ramp-out: 12 - 2 = 10
    // of 20, so 100. Ramp-in uses length minus ticks left: 100 - 90 = 10 of 20, again 100. An
    // unbounded 0xFFFF is not counted down, so its elapsed time stays 0. A sound that runs out
    // keeps its old count of 3, while the end of a skip fade still stores 50 - 15 = 35.
    const Row rows[] = {
        {"plain", 2, 50, 100, 0, 0, 0, false, false, 0, 200, 48},
        {"10 ticks left with a 20-tick ramp-out", 2, 12, 100, 0, 20, 0, false, false, 0, 100, 10},
        {"half-way into a 20-tick ramp-in", 10, 100, 100, 20, 0, 0, false, false, 0, 100, 90},
        {"ends when its ticks run out", 3, 3, 100, 0, 0, 0, false, false, 1, 0, 3},
        {"a held sound ends with the scene", 1, 50, 100, 0, 0, 0, true, false, 1, 0, 50},
        {"the sound system's stop flag", 1, 50, 100, 0, 0, 0, false, true, 1, 0, 50},
        {"skip fade with 15 ticks left", 2, 50, 100, 0, 0, 15, false, false, 0, 100, 48},
        {"the skip fade's last frame", 15, 50, 100, 0, 0, 15, false, false, 1, 0, 35},
        {"an unbounded sound ignores the skip fade", 15, 0xFFFF, 0xFFFF, 0, 0, 15, false, false, 0, 200, 0xFFFF},
        {"an unbounded sound with a ramp-in stays silent", 1, 0xFFFF, 0xFFFF, 30, 0, 0, false, false, 0, 0, 0xFFFF},
    };
    const vaddr s = scratch, d = scratch + 0x40, level = scratch + 0x80, second = scratch + 0x84;
    for (const Row& row : rows) {
        neighbours.clear_calls();
        write_u32(frame_ticks, row.ticks);
        write_u8(skip_state, row.skip_fade != 0 ? 1 : 0);
        write_u8(skip_fade, row.skip_fade);
        // Clock and end time are equal in the held row, so a held sound must end on reaching the
        // end, not one tick later.
        write_u32(scene_clock, row.held_past_end ? 500 : 0);
        write_u32(end_time, 500);
        write_u32(s + 0x10, row.stopped ? 0x80 : 0);
        write_u32(s + 0x18, d);
        // Zeroed for each row so that the 10 found afterwards was written by this call and not by
        // an earlier row.
        write_u16(s + 2, 0);
        // Nonzero fillers, so that the zeros expected from an ended sound show that the update
        // wrote both outputs.
        write_u32(level, 0xDEAD);
        write_u16(second, 0xBEEF);
        for (auto [f, v] : {std::pair{snd::ticks_left, row.left}, {snd::length, row.length}, {snd::ramp_in, row.in},
                            {snd::ramp_out, row.out}, {snd::volume, uint16_t{200}}}) {
            game::store(rdram, d, f, v);
        }
        game::store(rdram, d, snd::slot, 0);
        game::store(rdram, d, snd::track, 1);
        game::store(rdram, d, snd::held, row.held_past_end ? 1 : 0);
        game::store(rdram, d, snd::scene, 3);
        const uint32_t result = U32(game::call(rdram, &ctx, game::scene_sound_update, s, 0u, level, 0u, 0u, 0u, second));
        EXPECT_EQ(result, row.result) << row.what;
        // An ended sound frees its block exactly once and a running one keeps it, so the result
        // doubles as the expected number of frees.
        EXPECT_EQ(neighbours.calls_to(game::fn::heap_free).size(), row.result) << row.what;
        if (row.result == 1) {
            EXPECT_EQ(read_u32(level), 0u) << row.what;
            EXPECT_EQ(read_u16(second), 0u) << row.what;
            EXPECT_EQ(neighbours.calls_to(game::fn::heap_free)[0].address("data"), d) << row.what;
        } else {
            EXPECT_EQ(read_u32(level), row.level) << row.what;
            EXPECT_EQ(read_u16(s + 2), 10u) << row.what << ": the sound follows its track";
        }
        if (!row.held_past_end && !row.stopped) {
            EXPECT_EQ(game::load(rdram, d, snd::ticks_left), row.left_after) << row.what;
        }
    }
    EXPECT_EQ(static_cast<int16_t>(read_u16(s + 4)), 25) << "y plus the track's height";
    EXPECT_EQ(static_cast<int16_t>(read_u16(s + 6)), -30);

    // A sound whose scene was replaced keeps its last place.
    write_u16(s + 2, 77);
    // The scene was started as number 3, so 4 no longer matches and the track's place must not be
    // copied; 77 cannot be mistaken for the 10 a copy would give.
    game::store(rdram, d, snd::scene, 4);
    game::call(rdram, &ctx, game::scene_sound_update, s, 0u, level, 0u, 0u, 0u, second);
    EXPECT_EQ(read_u16(s + 2), 77u);
}

} // namespace scene_dialogue_test
