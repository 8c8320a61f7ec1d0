#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <functional>
#include <numbers>
#include <random>
#include <vector>

#include "game/frame.h"
#include "osemu/vi.h"
#include "scene_fixture.h"
#include "support/game_maths.h"

namespace scene_paths_test {

using game::vaddr;
using namespace game::scene_data;
namespace ts = game::scene_track_state;
namespace pc = game::scene_path_cache;
using test::SceneAsset;
using test::SceneChannelKey;
using test::ScenePathKey;
using test::SceneTrack;

class ScenePaths : public test::SceneFixture {
protected:
    static constexpr vaddr out = scratch;
    static constexpr uint16_t straight = 1;

    // The facing off the axes reads the arccosine tables.
    void SetUp() override {
        SceneFixture::SetUp();
        test::plant_game_maths(rdram);
    }

    void start_track(SceneTrack track) {
        SceneAsset scene;
        scene.tracks = {std::move(track)};
        start(scene);
    }
    void start_path(std::vector<ScenePathKey> keys) {
        SceneTrack t;
        t.path = std::move(keys);
        start_track(t);
    }
    std::array<float, 3> position_at(float percentage) {
        game::call(rdram, &ctx, game::scene_path_position_at, 0u, game::float_bits(percentage), out, out + 4, out + 8, 0u);
        return {game::read_f32(rdram, out), game::read_f32(rdram, out + 4), game::read_f32(rdram, out + 8)};
    }
    // Evaluates track 0 with the clock at `at`.
    void evaluate_at(int32_t at) {
        write_u32(scene_clock, static_cast<uint32_t>(at));
        game::call(rdram, &ctx, game::scene_tracks_evaluate, 0u);
    }
    vaddr cache() { return read_u32(path_caches); }
};

TEST_F(ScenePaths, PercentagesOnAStraightPath) {
    start_path({{0, 0, 0, straight}, {100, 0, 0, straight}, {100, 0, 100, straight}});
    EXPECT_FLOAT_EQ(game::read_f32(rdram, cache() + pc::total), 200.0f);
    struct Row {
        float percentage;
        std::array<float, 3> expected;
    };
    const Row rows[] = {
        {-20.0f, {0, 0, 0}}, {25.0f, {50, 0, 0}}, {75.0f, {100, 0, 50}}, {100.0f, {100, 0, 100}}, {150.0f, {100, 0, 100}},
    };
    for (const Row& row : rows) {
        const auto p = position_at(row.percentage);
        for (int k = 0; k < 3; ++k) EXPECT_NEAR(p[k], row.expected[k], 1e-3f) << row.percentage << " axis " << k;
    }
}

TEST_F(ScenePaths, ZeroLengthSegmentGivesItsStart) {
    start_path({{10, 20, 30, straight}, {10, 20, 30, straight}, {50, 20, 30, straight}});
    const auto p = position_at(0.0f);
    EXPECT_EQ(p, (std::array<float, 3>{10, 20, 30}));
}

TEST_F(ScenePaths, PathsOfFewerThanTwoKeysLeaveTheOutputs) {
    start_path({{7, 8, 9}});
    game::write_f32(rdram, out, 555.0f);
    position_at(50.0f);
    EXPECT_EQ(game::read_f32(rdram, out), 555.0f);
    // The track itself holds its one key.
    SceneTrack t;
    t.path = {{7, 8, 9}};
    t.channels = {{10, 0, 80.0f}};
    drop_scene();
    start_track(t);
    evaluate_at(5);
    EXPECT_EQ(state_value(0, ts::position[0]), 7.0f);
    EXPECT_EQ(state_value(0, ts::position[2]), 9.0f);
}

TEST_F(ScenePaths, CurvedEndsRepeatTheEndKeys) {
    const vaddr keys = scratch + 0x100, points = scratch + 0x200;
    const int16_t k[3][3] = {{0, 0, 0}, {10, 0, 0}, {20, 5, 0}};
    for (int n = 0; n < 3; ++n) {
        for (int a = 0; a < 3; ++a) game::write_u16(rdram, keys + 8 * n + 2 * a, static_cast<uint16_t>(k[n][a]));
    }
    struct Row {
        uint32_t segment;
        int keys_used[4];
    };
    const Row rows[] = {{0, {0, 0, 1, 2}}, {1, {0, 1, 2, 2}}};
    for (const Row& row : rows) {
        game::call(rdram, &ctx, game::scene_path_control_points, points, keys, row.segment, 3u);
        for (int p = 0; p < 4; ++p) {
            for (int a = 0; a < 3; ++a) {
                EXPECT_EQ(game::read_f32(rdram, points + 12 * p + 4 * a), k[row.keys_used[p]][a]) << row.segment << " P" << p;
            }
        }
    }
}

// A distance past every entry of the tables (the path's end reached through
// rounding, or a bad length) settles on the last interval.
TEST_F(ScenePaths, DistancesPastTheTablesTakeTheLastInterval) {
    start_path({{0, 0, 0}, {100, 0, 0}, {200, 0, 100}});
    const vaddr segment_out = scratch + 0x40;
    for (float d : {1e6f, std::nanf("")}) {
        game::call(rdram, &ctx, game::scene_path_locate, 0u, game::float_bits(d), out, 0u, segment_out);
        EXPECT_EQ(read_u32(segment_out), 1u) << d;
        EXPECT_EQ(static_cast<uint32_t>(ctx.r2), pc::arc_entries - 2) << d;
    }
    const auto end = position_at(100.0f);
    EXPECT_NEAR(end[0], 200.0f, 0.5f);
    EXPECT_NEAR(end[2], 100.0f, 0.5f);
}

TEST_F(ScenePaths, SegmentCacheIsRebuiltOnlyOnASegmentChange) {
    start_path({{0, 0, 0}, {100, 0, 0}, {200, 0, 100}});
    position_at(10.0f);
    ASSERT_EQ(read_u8(cache() + pc::segment), 0);
    const vaddr table = read_u32(cache() + pc::arc_table);
    game::write_f32(rdram, table + 4 * 100, 1e9f);
    position_at(20.0f);
    EXPECT_EQ(game::read_f32(rdram, table + 4 * 100), 1e9f) << "same segment: the cache stands";
    position_at(90.0f);
    EXPECT_EQ(read_u8(cache() + pc::segment), 1);
    EXPECT_NE(game::read_f32(rdram, table + 4 * 100), 1e9f);
    // The table of a curved segment ends at the path length up to its end key.
    EXPECT_NEAR(game::read_f32(rdram, table + 4 * 100), game::read_f32(rdram, cache() + pc::total), 1e-2f);
}

TEST_F(ScenePaths, ChannelValuesAtTheClock) {
    SceneTrack t;
    t.path = {{0, 0, 0}};
    // Channel 8 (pitch) linear 0 -> 10 from 10 to 20; channel 6 (roll) one key;
    // channel 1 curved 0 -> 10 from 0 to 40.
    t.channels = {{8, 10, 0.0f, 1}, {6, 30, 7.0f}, {1, 0, 0.0f}, {8, 20, 10.0f}, {1, 40, 10.0f}};
    start_track(t);
    struct Row {
        int32_t clock;
        float pitch, roll, look;
    };
    // At 10 ticks the curved channel is a quarter through: Catmull-Rom with
    // both missing neighbours repeated gives 2.03125 where a line gives 2.5.
    const Row rows[] = {
        {0, 0.0f, 7.0f, 0.0f}, {10, 0.0f, 7.0f, 2.03125f}, {15, 5.0f, 7.0f, 3.45703125f}, {20, 10.0f, 7.0f, 5.0f}, {90, 10.0f, 7.0f, 10.0f},
    };
    for (const Row& row : rows) {
        evaluate_at(row.clock);
        EXPECT_FLOAT_EQ(state_value(0, ts::pitch), row.pitch) << row.clock;
        EXPECT_FLOAT_EQ(state_value(0, ts::roll), row.roll) << row.clock;
        EXPECT_FLOAT_EQ(state_value(0, ts::look[0]), row.look) << row.clock;
    }
}

// A curved channel of four keys (0, 4, 10, 30 at 0, 10, 20, 30 ticks), with
// another channel's keys between them in the list: the curve runs through the
// channel's own keys next-2 .. next+1, repeating an end key only where the
// channel has none. Half-way through each interval: p0..p3 = (0, 0, 4, 10),
// (0, 4, 10, 30), (4, 10, 30, 30).
TEST_F(ScenePaths, CurvedChannelsTakeTheirOwnNeighbours) {
    SceneTrack t;
    t.path = {{0, 0, 0}};
    t.channels = {{1, 0, 0.0f}, {8, 5, 99.0f}, {1, 10, 4.0f}, {8, 12, 77.0f}, {1, 20, 10.0f}, {1, 30, 30.0f}};
    start_track(t);
    struct Row {
        int32_t clock;
        float look;
    };
    for (const Row& row : {Row{5, 1.625f}, Row{15, 6.0f}, Row{25, 20.375f}}) {
        evaluate_at(row.clock);
        EXPECT_FLOAT_EQ(state_value(0, ts::look[0]), row.look) << row.clock;
    }
}

TEST_F(ScenePaths, KindDefaultsFillWhatNoChannelDrives) {
    struct Row {
        uint16_t kind;
        float scale_a, alpha;
    };
    const Row rows[] = {{1, unset, unset}, {2, unset, 255.0f}, {3, unset, 255.0f}, {4, 255.0f, 0.0f}, {5, 32.0f, 1.0f}};
    for (const Row& row : rows) {
        SceneTrack t;
        t.kind = row.kind;
        t.path = {{1, 2, 3}};
        t.channels = {{11, 0, 4.0f}};
        start_track(t);
        evaluate_at(0);
        EXPECT_EQ(state_value(0, ts::scale_a), row.scale_a) << row.kind;
        EXPECT_EQ(state_value(0, ts::alpha), row.alpha) << row.kind;
        EXPECT_EQ(state_value(0, ts::height), 4.0f) << row.kind;
        drop_scene();
    }
}

TEST_F(ScenePaths, PathMarkerTurnsTheTrackAlongItsPath) {
    SceneTrack t;
    t.path = {{0, 0, 0, straight}, {100, 0, 0, straight}};
    t.channels = {{7, 0, 33.0f}, {10, 0, 50.0f}};
    start_track(t);
    evaluate_at(0);
    EXPECT_EQ(state_value(0, ts::facing), 33.0f);
    EXPECT_EQ(state_value(0, ts::position[0]), 50.0f);
    write_u8(read_u32(track_word(path_markers, 0, 0)), 0);
    evaluate_at(0);
    // Straight along +x: the angle of (x = dz, y = dx) is a quarter turn.
    EXPECT_NEAR(state_value(0, ts::facing), 90.0f, 1e-3f);
}

// Facing along a path that runs off the axes, (2, 0, 1) per step: a curved
// segment faces from its later sample back to the earlier one, a straight
// segment from its start key to its end key; atan2f_positive takes the x
// step first and the z step second.
TEST_F(ScenePaths, PathFacingOnCurvedAndStraightSegments) {
    struct Row {
        uint16_t form;
        float facing;
    };
    const float forwards = std::atan2(2.0f, 1.0f) * 180.0f / std::numbers::pi_v<float>;  // 63.43
    const Row rows[] = {{0, forwards + 180.0f}, {straight, forwards}};
    for (const Row& row : rows) {
        SceneTrack t;
        t.path = {{0, 0, 0, row.form}, {100, 0, 50, row.form}, {200, 0, 100, row.form}};
        t.channels = {{7, 0, 33.0f}, {10, 0, 25.0f}};
        start_track(t);
        write_u8(read_u32(track_word(path_markers, 0, 0)), 0);
        evaluate_at(0);
        EXPECT_NEAR(state_value(0, ts::facing), row.facing, 0.05f) << "form " << row.form;
        drop_scene();
    }
}

// Each step reads its own game constant: the length sampling its start and
// step, the arc table its step, the located samples the evaluation step, the
// position and the facing each their own percentage scale. A path of one
// curved segment, (0, 0, 0) to (100, 0, 0), then a straight one to
// (100, 0, 100); its curve is x = 50t + 150t^2 - 100t^3, z = 50t^3 - 50t^2.
TEST_F(ScenePaths, EachStepReadsItsOwnConstant) {
    const auto curve = [](float t) {
        return std::array<float, 3>{0.0f + (50.0f + (150.0f + -100.0f * t) * t) * t, 0.0f,
                                    0.0f + (0.0f + (-50.0f + 50.0f * t) * t) * t};
    };
    const auto chord = [](std::array<float, 3> a, std::array<float, 3> b) {
        return std::hypot(a[0] - b[0], a[1] - b[1], a[2] - b[2]);
    };
    // Chords from the segment's start through the curve at each t.
    const auto chords = [&](std::vector<float> ts) {
        float sum = 0.0f;
        std::array<float, 3> from{0.0f, 0.0f, 0.0f};
        for (float t : ts) {
            sum += chord(from, curve(t));
            from = curve(t);
        }
        return sum;
    };
    game::write_f32(rdram, measure_start, 0.5f);
    game::write_f32(rdram, measure_step, 0.25f);
    game::write_f32(rdram, table_step, 0.125f);
    game::write_f32(rdram, eval_step, 0.0625f);
    game::write_f32(rdram, position_scale, 0.01f);
    game::write_f32(rdram, facing_scale, 0.005f);
    start_path({{0, 0, 0}, {100, 0, 0, straight}, {100, 0, 100, straight}});

    const float curved = chords({0.5f, 0.75f, 1.0f});
    EXPECT_NEAR(game::read_f32(rdram, read_u32(cache() + pc::cumulative) + 4), curved, 1e-3f);
    const float total = curved + 100.0f;
    EXPECT_NEAR(game::read_f32(rdram, cache() + pc::total), total, 1e-3f);

    // One unit along: the first sample interval of the arc table.
    const vaddr segment_out = scratch + 0x40;
    game::call(rdram, &ctx, game::scene_path_locate, 0u, game::float_bits(1.0f), out, 0u, segment_out);
    EXPECT_EQ(static_cast<uint32_t>(ctx.r2), 0u);
    const vaddr table = read_u32(cache() + pc::arc_table);
    for (uint32_t m = 1; m <= 8; ++m) {
        std::vector<float> ts;
        for (uint32_t k = 1; k <= m; ++k) ts.push_back(0.125f * static_cast<float>(k));
        EXPECT_NEAR(game::read_f32(rdram, table + 4 * m), chords(ts), 1e-3f) << "arc table entry " << m;
    }
    const auto second = curve(0.0625f);
    for (int k = 0; k < 3; ++k) {
        EXPECT_NEAR(game::read_f32(rdram, out + 4 * k), 0.0f, 1e-4f) << "first sample, axis " << k;
        EXPECT_NEAR(game::read_f32(rdram, out + 12 + 4 * k), second[k], 1e-4f) << "second sample, axis " << k;
    }

    // 75% places the point on the straight segment; 75% of the facing's
    // scale lies on the curve, where the path heads along +x and bends to +z.
    const auto p = position_at(75.0f);
    const float along = total * 75.0f * 0.01f - curved;
    EXPECT_NEAR(p[0], 100.0f, 1e-3f);
    EXPECT_NEAR(p[2], along, 1e-2f);
    game::call(rdram, &ctx, game::scene_path_yaw_at, 0u, game::float_bits(75.0f), out, 0u);
    const float d = total * 75.0f * 0.005f;
    uint32_t m = 0;
    while (m + 1 < pc::arc_entries && game::read_f32(rdram, table + 4 * (m + 1)) < d) ++m;
    const auto earlier = curve(0.0625f * static_cast<float>(m)), later = curve(0.0625f * static_cast<float>(m + 1));
    float facing = std::atan2(earlier[0] - later[0], earlier[2] - later[2]) * 180.0f / std::numbers::pi_v<float>;
    if (facing < 0.0f) facing += 360.0f;
    EXPECT_NEAR(game::read_f32(rdram, out), facing, 0.05f) << "sample interval " << m;
}

// The channel keys' positions kept between frames against a fresh pass at
// every step: tracks whose keys come in any order, on unknown channels too,
// under a clock that mostly moves on and sometimes jumps back.
TEST_F(ScenePaths, KeptKeyPositionsMatchAFreshPassAtEveryClock) {
    std::mt19937 rng(41);
    SceneAsset scene;
    for (int j = 0; j < 3; ++j) {
        SceneTrack t;
        t.path = {{1, 2, 3}};
        for (int k = 0; k < 60; ++k) {
            const auto channel = static_cast<uint8_t>(rng() % 17);
            const auto time = static_cast<int16_t>(static_cast<int>(rng() % 240) - 20);
            t.channels.push_back({channel, time, static_cast<float>(rng() % 1000) / 8.0f, static_cast<uint8_t>(rng() % 2)});
        }
        scene.tracks.push_back(t);
    }
    start(scene);
    const uint32_t bytes = ts::size * 3;
    auto states = [&] {
        std::vector<uint8_t> out(bytes);
        for (uint32_t n = 0; n < bytes; ++n) out[n] = read_u8(state_of(0) + n);
        return out;
    };
    int32_t at = -30;
    for (int step = 0; step < 400; ++step) {
        at = rng() % 10 == 0 ? static_cast<int32_t>(rng() % 260) - 30 : at + static_cast<int32_t>(rng() % 6);
        evaluate_at(at);
        const auto kept = states();
        game::scene_key_cursors_clear();
        evaluate_at(at);
        ASSERT_EQ(kept, states()) << "step " << step << " clock " << at;
    }
}

// A kept position must never outlive the keys it was found in: a rewound
// clock, another scene loaded at the same address, and console memory
// replaced under a running scene (a save state) all read the keys afresh.
TEST_F(ScenePaths, KeptKeyPositionsNeverOutliveTheirKeys) {
    constexpr uint8_t linear = 1;
    auto pitch_scene = [](std::vector<std::pair<int16_t, float>> keys) {
        SceneTrack t;
        t.path = {{0, 0, 0}};
        for (auto [time, value] : keys) t.channels.push_back({8, time, value, linear});
        SceneAsset scene;
        scene.tracks = {t};
        return scene;
    };
    // At 16 ticks the second scene is 16; a search going on from the first
    // scene's position at 15 ticks would take its last two keys: 184.
    const SceneAsset first = pitch_scene({{0, 0.0f}, {10, 10.0f}, {20, 20.0f}});
    const SceneAsset second = pitch_scene({{0, 0.0f}, {100, 100.0f}, {200, 0.0f}});
    const uint32_t ram_bytes = 8u << 20;

    struct Row {
        const char* what;
        std::function<void()> arrange;
    };
    std::vector<uint8_t> saved(ram_bytes);
    vaddr first_keys = 0, second_keys = 0;
    const Row rows[] = {
        {"rewound clock", [&] {
             start(second);
             evaluate_at(150);
         }},
        {"another scene at the same address", [&] {
             start(first);
             first_keys = read_u32(channel_keys);
             evaluate_at(15);
             drop_scene();
             start(second);
             second_keys = read_u32(channel_keys);
         }},
        {"console memory replaced", [&] {
             start(second);
             second_keys = read_u32(channel_keys);
             std::memcpy(saved.data(), rdram, ram_bytes);
             drop_scene();
             start(first);
             first_keys = read_u32(channel_keys);
             evaluate_at(15);
             osemu::load_console_memory(rdram, saved.data(), ram_bytes);
         }},
    };
    for (const Row& row : rows) {
        first_keys = second_keys = 0;
        row.arrange();
        EXPECT_EQ(first_keys, second_keys) << row.what << ": both scenes' keys at one address";
        evaluate_at(16);
        EXPECT_FLOAT_EQ(state_value(0, ts::pitch), 16.0f) << row.what;
        drop_scene();
    }
}

} // namespace scene_paths_test
