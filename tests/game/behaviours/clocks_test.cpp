// Clock scenery on planted records with the game's maths; the positional
// sounds are a recording fake.
#include <gtest/gtest.h>

#include <vector>

#include "game/behaviours/block4/clocks.h"
#include "game/kernel/scheduler.h"
#include "modes/object_fixture.h"
#include "support/game_maths.h"
#include "game/gfx/dbobj.h"

namespace clocks_test {

using game::vaddr;
namespace fn = game::fn;
namespace cs = game::clock_scenery;

constexpr vaddr hand = 0x80300000, pendulum = 0x80301000;

// Times count sixtieths of a second from twelve o'clock, so at(0, 1) is 3600 and at(3, 14, 59, 59)
// is 701999, one tick short of 3:15.
int32_t at(int32_t h, int32_t m, int32_t s = 0, int32_t t = 0) { return ((h * 60 + m) * 60 + s) * 60 + t; }

// Drives the clock routines on planted records and keeps the sounds they ask for. The two vectors
// grow together, one entry a call, but a test that clears only sounds leaves the earlier levels in
// sound_levels.
class Clocks : public test::ObjectFixture {
protected:
    void SetUp() override {
        ObjectFixture::SetUp();
        enter_game_routines();
        test::plant_game_maths(rdram);
        neighbours.fake(fn::object_sound_update, [this](uint8_t*, recomp_context* c) {
            const auto sound = neighbours.last(fn::object_sound_update);
            sounds.push_back(static_cast<int32_t>(sound.u32("id")));
            sound_levels.push_back(sound.words({"volume", "d1", "d2", "flags"}));
        });
        write_u32(game::frame_ticks, 1);
        write_u32(hand + cs::time_set, 1);  // the saved word is not asked
    }

    void set_time(int32_t t) { write_u32(hand + cs::time, static_cast<uint32_t>(t)); }
    int32_t time() { return static_cast<int32_t>(read_u32(hand + cs::time)); }
    // Only the first hand record is passed; the update reaches the second one itself, at
    // next_record.
    void tick() { call(game::clock_hands_update, hand); }

    std::vector<int32_t> sounds;
    std::vector<std::vector<uint32_t>> sound_levels;  // each sound's volume, distances and flags
};

TEST_F(Clocks, QuartersStrikeOnceAndHoursCountTheHour) {
    struct Row {
        const char* what;
        int32_t before;
        size_t strikes;
    };
    // Each time is one tick before the change of minute, so a single one-tick frame lands exactly
    // on it.
    const Row rows[] = {
        {"minute 14 to 15", at(3, 14, 59, 59), 1},
        {"minute 29 to 30", at(3, 29, 59, 59), 1},
        {"minute 16 to 17", at(3, 16, 59, 59), 0},
        {"5:59 to 6:00", at(5, 59, 59, 59), 6},
        {"midnight", at(11, 59, 59, 59), 12},
        {"one o'clock", at(0, 59, 59, 59), 1},
    };
    for (const Row& r : rows) {
        set_time(r.before);
        // Strikes still owed from the previous row would otherwise be counted in this one.
        write_u32(hand + cs::chimes, 0);
        sounds.clear();
        write_u32(game::frame_ticks, 1);
        tick();
        write_u32(game::frame_ticks, 6);  // big frames: still one strike a second
        int32_t last_second = time() / 60;
        // The second just entered starts with its one strike taken, so another in the frames that
        // share it fails the check below.
        size_t in_second = 1;
        // 200 frames of 6 ticks make 20 seconds, enough for twelve strikes at one a second and for
        // a surplus strike to show.
        for (int f = 0; f < 60 * 20 / 6; f++) {
            const size_t n = sounds.size();
            tick();
            if (time() / 60 == last_second) {
                in_second += sounds.size() - n;
                EXPECT_LE(in_second, 1u) << r.what;
            } else {
                last_second = time() / 60;
                // A new second restarts the count with whatever this very frame played.
                in_second = sounds.size() - n;
            }
        }
        EXPECT_EQ(sounds.size(), r.strikes) << r.what;
        for (int32_t s : sounds) EXPECT_EQ(s, cs::strike_sound);
        for (const auto& level : sound_levels) EXPECT_EQ(level, (std::vector<uint32_t>{0x7FFF, 200, 1000, 12}));
    }
}

TEST_F(Clocks, HandsShowTheTimeInFiveMinuteHourSteps) {
    struct Row {
        int32_t time;
        float hour, minute;
    };
    // The tick completes each time before the angles are read. At 5:07 the hour hand has 5 x 30
    // degrees plus 2.5 for the one full five-minute step, 152.5; the 59 seconds in the last row
    // move neither hand.
    for (Row r : {Row{at(5, 7) - 1, 152.5f, 7.0f}, Row{at(6, 0) - 1, 180.0f, 0.0f}, Row{at(0, 4, 59) - 1, 0.0f, 4.0f}}) {
        set_time(r.time);
        tick();
        // The hour hand is the second record and the minute hand the first; both angles are stored
        // negated.
        EXPECT_EQ(read_f32(hand + cs::next_record + cs::hand_angle), -r.hour) << r.time;
        EXPECT_EQ(read_f32(hand + cs::hand_angle), -r.minute * 6.0f) << r.time;
        EXPECT_EQ(read_f32(hand + cs::hand_width), 5.0f);
        EXPECT_EQ(read_f32(hand + cs::next_record + cs::hand_width), 5.0f);
    }
    set_time(cs::half_day - 1);
    tick();
    EXPECT_EQ(time(), 0) << "twelve hours wrap";
}

TEST_F(Clocks, TheSavedWordSetsTheTimeOnce) {
    // The product is taken in 32 bits and its remainder unsigned.
    const std::pair<uint32_t, int32_t> rows[] = {
        {240, 0}, {1, 180 * 60}, {241, 180 * 60},
        {0x00C00000, 34560 * 60},  // 2,264,924,160: past 2^31
        {30000000, 19904 * 60},    // 5.4e9 wraps to 1,105,032,704
    };
    // The expected time is the saved word x 180 seconds, modulo the 43,200 seconds of twelve
    // hours: 240 gives exactly 43,200 and so 0, and 241 gives 180 again. For 0x00C00000 the
    // remainder is 34,560 seconds, or 9:36; a signed remainder would be negative.
    for (auto [saved, expected] : rows) {
        write_u32(hand + cs::time_set, 0);
        write_u32(hand + cs::chimes, 0);
        write_u32(cs::saved_stat_word, saved);
        set_time(at(7, 40));  // another quarter than most saved times
        write_u32(game::frame_ticks, 1);
        sounds.clear();
        tick();
        // The same update that takes the saved time also advances it by the frame's tick, hence
        // the extra 1.
        EXPECT_EQ(time(), expected + 1) << saved;
        EXPECT_EQ(read_u32(hand + cs::time_set), 1u);
        EXPECT_TRUE(sounds.empty()) << saved << ": the old minute is the saved time's, so no quarter passed";
        EXPECT_EQ(read_u32(hand + cs::chimes), 0u) << saved;
        // Read again, 77 would put the clock at 13,860 seconds, which matches no row.
        write_u32(cs::saved_stat_word, 77);
        tick();
        EXPECT_EQ(time(), expected + 2) << "only once";
    }
    // With a saved word of zero the flag stays clear and the planted time simply advances.
    write_u32(hand + cs::time_set, 0);
    write_u32(cs::saved_stat_word, 0);
    set_time(at(7, 40));
    tick();
    EXPECT_EQ(time(), at(7, 40) + 1) << "no saved word: the level's time runs";
    EXPECT_EQ(read_u32(hand + cs::time_set), 0u);
}

TEST_F(Clocks, PendulumTicksThenTocksAndFallsBackOneCycle) {
    write_f32(cs::phase_rate, 3.0f);
    write_f32(cs::tick_mark, 1.5f);
    write_f32(cs::tock_mark, 3.0f);
    write_u32(game::frame_ticks, 20);  // phase +1.0 a frame
    write_f32(pendulum + cs::swing, 3.0f);  // the angle the last frame left
    call(game::clock_pendulum_update, pendulum);
    EXPECT_EQ(read_f32(pendulum + cs::phase), 1.0f);
    // The swing follows the phase after the step: 10 x cos(1.0) is about 5.403, so the stored step
    // is 3.0 - 5.403, about -2.403.
    EXPECT_NEAR(read_f32(pendulum + cs::swing), 10.0f * std::cos(1.0f), 1e-3);
    EXPECT_NEAR(read_f32(pendulum + cs::swing_step), 3.0f - 10.0f * std::cos(1.0f), 1e-3) << "old minus new";
    EXPECT_TRUE(sounds.empty());
    // Phase 2.0 is past the tick mark at 1.5 but short of the tock mark at 3.0.
    call(game::clock_pendulum_update, pendulum);
    EXPECT_EQ(sounds, (std::vector<int32_t>{cs::tick_sound}));
    // Phase 3.0 reaches the tock mark, and the phase then reads 0 again.
    call(game::clock_pendulum_update, pendulum);
    EXPECT_EQ(sounds, (std::vector<int32_t>{cs::tick_sound, cs::tock_sound}));
    for (const auto& level : sound_levels) EXPECT_EQ(level, (std::vector<uint32_t>{12000, 200, 1000, 4}));
    EXPECT_EQ(read_f32(pendulum + cs::phase), 0.0f);
    // The step is now 3.0 x 600 / 60 = 30, beyond both marks at once, yet the first frame may only
    // tick.
    write_u32(game::frame_ticks, 600);  // a huge step: tick and tock still on separate frames
    sounds.clear();
    call(game::clock_pendulum_update, pendulum);
    EXPECT_EQ(sounds, (std::vector<int32_t>{cs::tick_sound}));
    call(game::clock_pendulum_update, pendulum);
    EXPECT_EQ(sounds, (std::vector<int32_t>{cs::tick_sound, cs::tock_sound}));

    // The step is (rate x ticks) / 60, grouped as written: 0.7 x (7 / 60) and
    // (0.7 / 60) x 7 round otherwise.
    const vaddr other = pendulum + 0x100;
    write_f32(cs::phase_rate, 0.7f);
    write_u32(game::frame_ticks, 7);
    call(game::clock_pendulum_update, other);
    // Compared exactly, since a tolerance would hide the rounding difference between the
    // groupings.
    EXPECT_EQ(read_f32(other + cs::phase), 0.0816666707f);
}

} // namespace clocks_test
