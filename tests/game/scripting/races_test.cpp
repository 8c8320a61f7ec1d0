// Path movers on a marker ring, the racer step and ranking, and the race
// cameras.
#include <cmath>

#include "entity_fixture.h"
#include "game/characters/turning.h"
#include "game/scripting/races.h"

namespace races_test {

using game::vaddr;
using namespace test;
namespace pm = game::path_mover;
namespace rg = game::race_globals;

class Races : public EntityFixture {
protected:
    static constexpr vaddr player_states = 0x80744000;

    // A ring of n route nodes along x, 100 apart (node 0 has id 50), each
    // with a side marker 40 further in z whose tag is `side_tag`.
    void ring(uint32_t n, uint8_t side_tag = 0) {
        std::vector<MarkerSpec> markers;
        for (uint32_t i = 0; i < n; i++) {
            MarkerSpec m{.x = static_cast<int16_t>(100 * i), .links = {static_cast<uint8_t>((i + 1) % n), static_cast<uint8_t>((i + n - 1) % n),
                                                                     static_cast<uint8_t>(n + i)}};
            if (i == 0) m.id = 50;
            markers.push_back(m);
        }
        for (uint32_t i = 0; i < n; i++) markers.push_back({.x = static_cast<int16_t>(100 * i), .z = 40, .kind = 4, .tag = side_tag});
        load_markers(markers);
    }
    vaddr setup(uint32_t racers, uint32_t spares = 0) {
        call(game::race_track_setup, 50u, racers, spares);
        for (uint32_t i = 0; i < racers + spares; i++) write_u32(character(i) + 0x31C, player_states + 0x200 * i);
        return read_u32(rg::movers);
    }
    static vaddr mover(vaddr movers, uint32_t i) { return movers + pm::size * i; }
    int32_t advance(vaddr m, float delta) { return static_cast<int32_t>(call(game::path_mover_advance, m, game::float_bits(delta))); }
};

TEST_F(Races, LapsCountAndTimeOnATenMarkerRing) {
    ring(10);
    write_u8(rg::human_players, 1);
    write_u8(rg::lap_count, 3);
    const vaddr m = setup(2);
    ASSERT_NE(m, 0u);
    const auto set_clock = [&](int32_t c) {
        game::store(rdram, m, pm::clock, c);
        game::store(rdram, mover(m, 1), pm::clock, c);
    };
    const auto forward = [&](int n) {
        for (int k = 0; k < n; k++) {
            EXPECT_EQ(advance(m, 1.0f), 1);
            advance(mover(m, 1), 1.0f);
        }
    };
    set_clock(100);
    forward(10);
    EXPECT_EQ(game::load(rdram, m, pm::lap), 1);
    EXPECT_EQ(game::load(rdram, m, pm::last_lap), 100);
    EXPECT_EQ(static_cast<int16_t>(read_u16(rg::best_lap)), 100);
    EXPECT_EQ(game::load(rdram, m, pm::lap_start), 100);
    // A computer racer sets no times but its lap start follows the clock.
    EXPECT_EQ(game::load(rdram, mover(m, 1), pm::lap_start), 100);
    EXPECT_EQ(game::load(rdram, mover(m, 1), pm::last_lap), -1);

    set_clock(40100);
    forward(10);
    EXPECT_EQ(game::load(rdram, m, pm::last_lap), 32000);  // 40,000 capped
    EXPECT_EQ(static_cast<int16_t>(read_u16(rg::best_lap)), 100);

    // Backwards over the start line: the count turns negative, the lap is
    // 0 (the division truncates), the laps done stay.
    for (int k = 0; k < 25; k++) EXPECT_EQ(advance(m, -1.0f), -1);
    EXPECT_EQ(game::load(rdram, m, pm::markers_passed), -5);
    EXPECT_EQ(game::load(rdram, m, pm::lap), 0);
    EXPECT_EQ(game::load(rdram, m, pm::laps_done), 2);
    set_clock(400000);
    for (int k = 0; k < 34; k++) advance(m, 1.0f);
    EXPECT_EQ(game::load(rdram, m, pm::laps_done), 2);
    EXPECT_EQ(static_cast<int32_t>(read_u32(rg::total_time)), 0);
    advance(m, 1.0f);
    EXPECT_EQ(game::load(rdram, m, pm::laps_done), 3);
    EXPECT_EQ(static_cast<int32_t>(read_u32(rg::total_time)), 360000);  // 400,000 capped
    EXPECT_EQ(game::load(rdram, m, pm::lap_start), -400000);
}

TEST_F(Races, WindowsSpeedZonesAndAMoverWithoutLaps) {
    ring(6);
    write_u8(read_u32(game::room_markers::table) + 16 * 5 + 0x0F, 5);  // node 5 starts speed zone 1
    write_u8(rg::human_players, 1);
    const vaddr m = setup(1);
    EXPECT_EQ(game::load(rdram, m, pm::window[2]), 5u);  // the start's later, higher-tagged link
    EXPECT_EQ(advance(m, 0.95f), 0);
    EXPECT_EQ(advance(m, 0.1f), 1);
    EXPECT_NEAR(game::load(rdram, m, pm::t), 0.05f, 1e-6);
    EXPECT_EQ(game::load(rdram, m, pm::window[1]), 5u);
    EXPECT_EQ(game::load(rdram, m, pm::window[3]), 3u);
    EXPECT_EQ(read_u8(rg::speed_zone), 1u);
    EXPECT_EQ(advance(m, -0.1f), -1);
    EXPECT_NEAR(game::load(rdram, m, pm::t), 0.95f, 1e-6);
    EXPECT_EQ(game::load(rdram, m, pm::window[0]), 1u);
    // No lap length: no division, no laps.
    game::store(rdram, m, pm::markers_per_lap, int8_t{0});
    for (int k = 0; k < 8; k++) advance(m, 1.0f);
    EXPECT_EQ(game::load(rdram, m, pm::lap), 0);
    EXPECT_EQ(game::load(rdram, m, pm::markers_passed), 8);
}

TEST_F(Races, MoverSlotsAndPlacing) {
    ring(6, 3);  // every side marker forbids placing
    write_u8(rg::human_players, 1);
    const vaddr m = setup(2, 2);
    EXPECT_EQ(S32(call(game::path_mover_start, character(7))), 2);
    EXPECT_EQ(S32(call(game::path_mover_start, character(8))), 3);
    EXPECT_EQ(S32(call(game::path_mover_start, character(9))), -1);
    EXPECT_EQ(S32(call(game::path_mover_of_char, character(8))), 3);
    EXPECT_EQ(S32(call(game::path_mover_of_char, character(0))), 0);
    call(game::path_mover_stop, character(7));
    EXPECT_EQ(read_u32(rg::spare_mask), 2u);
    call(game::path_mover_stop, character(1));  // a racer keeps its slot
    EXPECT_EQ(read_u32(rg::spare_mask), 2u);
    EXPECT_EQ(game::load(rdram, mover(m, 1), pm::char_slot), 1);
    game::store(rdram, m, pm::lap, int8_t{2});
    call(game::path_mover_define, 0u, 3u);
    EXPECT_EQ(game::load(rdram, mover(m, 3), pm::lap), 2);
    EXPECT_EQ(game::load(rdram, mover(m, 3), pm::char_slot), 8);
    EXPECT_EQ(game::load(rdram, mover(m, 3), pm::state), pm::computer);

    // A chain where no marker may take a character: a bounded walk, then placed.
    neighbours.fake(game::fn::yaw16_from_delta, [](uint8_t* r, recomp_context* c) { game::yaw16_from_delta(r, c); });
    call(game::path_mover_place_char, character(0));
    EXPECT_EQ(game::load(rdram, m, pm::t), 0.0f);
    EXPECT_EQ(game::load(rdram, m, pm::lateral), 0.5f);
    EXPECT_FLOAT_EQ(read_f32(character(0) + 0x1C), 20.0f);  // half-way to the side marker
    // It faces back along the track: the heading from z's way, then x's.
    const float back_x = game::load(rdram, m, pm::back_x), back_z = game::load(rdram, m, pm::back_z);
    ASSERT_NE(back_x, back_z);
    EXPECT_EQ(neighbours.calls_to(game::fn::yaw16_from_delta).at(0).words({"a", "b"}),
              (std::vector<uint32_t>{game::float_bits(back_z), game::float_bits(back_x)}));
}

TEST_F(Races, ProjectionStopsAtFiftyAndRankingKeepsIndexOrder) {
    ring(8);
    write_u8(rg::human_players, 3);
    write_f32(rg::projection_error_start, 1e6f);
    write_f32(rg::finished_bonus, 100000.0f);
    const vaddr m = setup(3);
    for (uint32_t i = 0; i < 3; i++) {
        put(i, 50, 0, 20);  // exactly 50 behind node 1 along the track
        put_previous(i, 50, 0, 20);
    }
    call(game::racer_update, 1u, 0u, game::float_bits(0.1f));
    EXPECT_EQ(game::load(rdram, mover(m, 1), pm::t), 0.0f);
    EXPECT_EQ(game::load(rdram, mover(m, 1), pm::markers_passed), 0);
    EXPECT_FLOAT_EQ(game::load(rdram, mover(m, 1), pm::back_x), -1.0f);
    EXPECT_EQ(read_u8(rg::movers_ticked), 1u);

    // Far behind: at most eleven passes of at most half a segment each.
    put(1, -2000, 0, 20);
    call(game::racer_update, 1u, 0u, game::float_bits(0.1f));
    EXPECT_LT(game::load(rdram, mover(m, 1), pm::markers_passed), 0);
    EXPECT_GE(game::load(rdram, mover(m, 1), pm::markers_passed), -6);

    // Equal keys keep index order; a finish place ranks ahead by 1000 a place.
    game::store(rdram, mover(m, 1), pm::markers_passed, int16_t{0});
    game::store(rdram, mover(m, 1), pm::t, 0.0f);
    call(game::racer_update, 0u, 0u, game::float_bits(0.1f));
    for (uint32_t i = 0; i < 3; i++) EXPECT_EQ(game::load(rdram, mover(m, i), pm::place), static_cast<int8_t>(i + 1));
    game::store(rdram, mover(m, 2), pm::finish_place, int8_t{1});
    game::store(rdram, mover(m, 1), pm::finish_place, int8_t{2});
    call(game::racer_update, 0u, 0u, game::float_bits(0.1f));
    EXPECT_EQ(game::load(rdram, mover(m, 2), pm::place), 1);
    EXPECT_EQ(game::load(rdram, mover(m, 1), pm::place), 2);
    EXPECT_EQ(game::load(rdram, mover(m, 0), pm::place), 3);
    EXPECT_EQ(static_cast<int32_t>(call(game::racer_gap_to_place, 0u, 0u)), 16);
}

TEST_F(Races, FinishingAndQueries) {
    ring(6);
    write_u8(rg::human_players, 1);
    const vaddr m = setup(2);
    call(game::racer_finish, 1u, 13u);
    EXPECT_EQ(game::load(rdram, mover(m, 1), pm::state), pm::finished);
    EXPECT_EQ(game::load(rdram, mover(m, 1), pm::finish_place), 1);
    EXPECT_EQ(U32(call(game::racer_finish, 0u, 13u)), 0u);
    EXPECT_EQ(read_u32(character(0)), 12u);
    EXPECT_EQ(read_u8(player_states + 0x84), 1u);
    EXPECT_EQ(game::load(rdram, m, pm::finish_place), 2);
    EXPECT_EQ(read_u8(rg::next_finish_place), 3u);
    call(game::racer_set_lateral_target, 0u, 64u);
    EXPECT_EQ(game::load(rdram, m, pm::lateral_target), 0.25f);
    game::store(rdram, m, pm::markers_passed, int16_t{3});
    game::store(rdram, m, pm::t, 0.5f);
    EXPECT_EQ(S32(call(game::racer_get_progress, 0u)), 56);
    EXPECT_EQ(S32(call(game::racer_get_lateral, 0u)), 128);
    // Without a table every query answers its nothing.
    write_u32(rg::movers, 0);
    EXPECT_EQ(S32(call(game::racer_get_progress, 0u)), 0);
    EXPECT_EQ(S32(call(game::racer_gap_to_place, 0u, 1u)), 16);
    EXPECT_EQ(S32(call(game::path_mover_start, character(3))), -1);
}

TEST_F(Races, FlyByRailHoldsAtItsEnd) {
    // Route ring for the table, then a rail of three kind-6 markers (tag 1
    // on the first), each linked to a kind-4 look-at marker.
    std::vector<MarkerSpec> markers;
    for (uint32_t i = 0; i < 4; i++) markers.push_back({.x = static_cast<int16_t>(100 * i), .id = static_cast<uint8_t>(i == 0 ? 50 : 0),
                                                        .links = {static_cast<uint8_t>((i + 1) % 4), static_cast<uint8_t>((i + 3) % 4)}});
    markers.push_back({.x = 0, .y = 100, .links = {5, 7}, .kind = 6, .tag = 1});  // 4
    markers.push_back({.x = 100, .y = 100, .links = {4, 6, 8}, .kind = 6});      // 5
    markers.push_back({.x = 200, .y = 100, .links = {5, 9}, .kind = 6});         // 6
    for (uint32_t i = 0; i < 3; i++) markers.push_back({.x = static_cast<int16_t>(100 * i), .z = 500, .kind = 4});
    load_markers(markers);
    write_u8(rg::human_players, 1);
    write_f32(rg::flyby_speed, 0.5f);
    const vaddr m = setup(2);
    make_player(0);
    write_u8(camera(0) + 0x23D, 3);
    put(0, 1000, 0, 1000);
    for (int f = 0; f < 6; f++) {
        write_u8(rg::movers_ticked, 1);
        call(game::race_cameras_update);
    }
    EXPECT_EQ(game::load(rdram, m, pm::rail_window[2]), 0xFFu);
    EXPECT_EQ(game::load(rdram, m, pm::rail_t), 1.0f);
    EXPECT_EQ(U32(call(game::race_flyby_done)), 1u);
    const auto commands = neighbours.calls_to(game::fn::camera_queue_command);
    ASSERT_EQ(commands.size(), 7u);  // take-over, then a placement a frame
    EXPECT_EQ(commands[0].u32("kind"), 5u);
    EXPECT_EQ(commands[0].u32("argument"), 3u);
    // At the end the eye stands 500 behind the start and 180 up.
    namespace cp = game::camera_placement;
    EXPECT_NEAR(read_f32(m + pm::cam_block + cp::eye + 8), 500.0f, 0.01f);
    EXPECT_NEAR(read_f32(m + pm::cam_block + cp::eye + 4), 180.0f, 0.01f);
    EXPECT_NEAR(read_f32(m + pm::cam_block + cp::look + 4), 120.0f, 0.01f);

    // Once started, the next pass releases the camera with the release
    // value and length in its block, then gives the view back.
    write_f32(rg::flyby_release_value, 0.25f);
    game::store(rdram, m, pm::race_started, uint8_t{1});
    call(game::race_cameras_update);
    const auto after = neighbours.calls_to(game::fn::camera_queue_command);
    ASSERT_EQ(after.size(), 9u);
    EXPECT_EQ(after[7].u32("kind"), 10u);
    EXPECT_EQ(after[7].u32("argument"), m + pm::cam_block);
    EXPECT_EQ(read_u32(m + pm::cam_block + cp::release_length), 120u);
    EXPECT_EQ(read_f32(m + pm::cam_block + cp::release_value), 0.25f);
    EXPECT_EQ(after[8].u32("kind"), 6u);
    EXPECT_EQ(after[8].u32("argument"), 3u);
    EXPECT_EQ(game::load(rdram, m, pm::rail_running), 0u);
}

TEST_F(Races, TracksideCameraAndRacersWithoutCameras) {
    // A closed trackside chain 10 - 11 - 12 - 13 from the kind-5 tag-2 marker.
    std::vector<MarkerSpec> markers;
    for (uint32_t i = 0; i < 4; i++) markers.push_back({.x = static_cast<int16_t>(100 * i), .id = static_cast<uint8_t>(i == 0 ? 50 : 0),
                                                        .links = {static_cast<uint8_t>((i + 1) % 4), static_cast<uint8_t>((i + 3) % 4)}});
    markers.push_back({.x = 0, .z = 2000, .links = {5, 7}, .kind = 5, .tag = 2});  // 4
    markers.push_back({.x = 3000, .z = 2000, .links = {6, 4}, .tag = 3});          // 5
    markers.push_back({.x = 3000, .z = -2000, .links = {7, 5}});                   // 6
    markers.push_back({.x = 0, .z = -2000, .links = {4, 6}});                      // 7
    load_markers(markers);
    write_u8(rg::human_players, 1);
    write_f32(rg::trackside_search_start, 1e12f);
    const vaddr m = setup(2);
    game::store(rdram, mover(m, 1), pm::state, pm::finished);  // no camera: skipped
    call(game::race_cameras_update);
    EXPECT_EQ(neighbours.count(game::fn::camera_queue_command), 0u);
    EXPECT_EQ(game::load(rdram, mover(m, 1), pm::state), pm::finished);

    make_player(0);
    game::store(rdram, m, pm::state, pm::finished);
    put(0, 3000, 0, 500);  // nearest to marker 5; 1500 from it
    call(game::race_cameras_update);
    EXPECT_EQ(game::load(rdram, m, pm::state), pm::trackside);
    EXPECT_EQ(game::load(rdram, m, pm::cam_anchor), 5u);
    namespace cp = game::camera_placement;
    EXPECT_NEAR(read_f32(m + pm::cam_block + cp::eye + 8), 1500.0f, 0.01f);
    EXPECT_NEAR(read_f32(m + pm::cam_block + cp::eye), 3000.0f, 0.01f);
    EXPECT_EQ(read_f32(camera(0) + 0x19C), 30.0f);

    // Without a chain start the camera is left alone.
    load_markers({markers.begin(), markers.begin() + 4});
    game::store(rdram, m, pm::state, pm::finished);
    neighbours.clear_calls();
    call(game::race_cameras_update);
    EXPECT_EQ(neighbours.count(game::fn::camera_queue_command), 0u);
}

} // namespace races_test
