// Path movers on a marker ring, the racer step and ranking, and the race
// cameras.
#include <bit>
#include <cmath>
#include <numbers>
#include <vector>

#include "entity_fixture.h"
#include "game/characters/turning.h"
#include "game/kernel/standard_library.h"
#include "game/scripting/races.h"

namespace races_test {

using game::vaddr;
using namespace test;
namespace pm = game::path_mover;
namespace rg = game::race_globals;

// The step from one route node to the next and from a node to its side
// marker.
struct Slant {
    int16_t x = 100, z = 0, side_x = 0, side_z = 40;
};

class Races : public EntityFixture {
protected:
    static constexpr vaddr player_states = 0x80744000;

    // A ring of n route nodes along x, 100 apart (node `start` has id 50),
    // each with a side marker 40 further in z whose tag is `side_tag`. From
    // node 0 the track runs towards -x (over the ring's long closing
    // segment); from a later start it runs along +x, straight. Another
    // slant lays the nodes and side markers that far apart instead.
    void ring(uint32_t n, uint8_t side_tag = 0, uint32_t start = 0, Slant slant = {}) {
        std::vector<MarkerSpec> markers;
        for (uint32_t i = 0; i < n; i++) {
            const uint8_t next = static_cast<uint8_t>((i + 1) % n), previous = static_cast<uint8_t>((i + n - 1) % n);
            MarkerSpec m{.x = static_cast<int16_t>(slant.x * i), .z = static_cast<int16_t>(slant.z * i),
                         .links = {start == 0 ? next : previous, start == 0 ? previous : next, static_cast<uint8_t>(n + i)}};
            if (i == start) m.id = 50;
            markers.push_back(m);
        }
        for (uint32_t i = 0; i < n; i++)
            markers.push_back({.x = static_cast<int16_t>(slant.x * i + slant.side_x),
                               .z = static_cast<int16_t>(slant.z * i + slant.side_z), .kind = 4, .tag = side_tag});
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
    uint32_t heading = 0;
    neighbours.fake(game::fn::yaw16_from_delta, [&](uint8_t* r, recomp_context* c) {
        game::yaw16_from_delta(r, c);
        heading = U32(c->r2);
    });
    call(game::path_mover_place_char, character(0));
    EXPECT_EQ(game::load(rdram, m, pm::t), 0.0f);
    EXPECT_EQ(game::load(rdram, m, pm::lateral), 0.5f);
    EXPECT_FLOAT_EQ(read_f32(character(0) + 0x1C), 20.0f);  // half-way to the side marker
    // It faces back along the track: the heading from z's way, then x's.
    const float back_x = game::load(rdram, m, pm::back_x), back_z = game::load(rdram, m, pm::back_z);
    ASSERT_NE(back_x, back_z);
    EXPECT_EQ(neighbours.calls_to(game::fn::yaw16_from_delta).at(0).words({"a", "b"}),
              (std::vector<uint32_t>{game::float_bits(back_z), game::float_bits(back_x)}));
    // The heading turned half a turn, in degrees within [0, 360).
    float degrees = static_cast<float>(static_cast<int32_t>(heading) + 0x8000) * (360.0f / 65536.0f);
    if (degrees >= 360.0f) degrees -= 360.0f;
    EXPECT_FLOAT_EQ(read_f32(character(0) + 0x40), degrees);
}

// An error one step of its last place past 50 is not beside yet: the
// projection moves on.
TEST_F(Races, ProjectionGoesOnJustPastFifty) {
    ring(8);
    write_u8(rg::human_players, 3);
    write_f32(rg::projection_error_start, 1e6f);
    const vaddr m = setup(3);
    for (uint32_t i = 0; i < 3; i++) {
        const float x = std::nextafter(50.0f, 100.0f);  // 50.0000038 along
        put(i, x, 0, 20);
        put_previous(i, x, 0, 20);
    }
    call(game::racer_update, 1u, 0u, game::float_bits(0.1f));
    EXPECT_NE(game::load(rdram, mover(m, 1), pm::t), 0.0f);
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

TEST_F(Races, ComputerRacersSteerAimAndTakeTheSpeedOfAZone) {
    ring(10, 0, 3);  // straight along +x from node 3: x = 100 * (window[1] + t)
    write_u8(rg::human_players, 1);
    write_f32(rg::projection_error_start, 1e6f);
    write_f32(rg::lateral_step_max, 0.1f);
    write_f32(rg::lateral_step_min, -0.05f);
    write_u64(rg::degrees_to_radians, std::bit_cast<uint64_t>(std::numbers::pi / 180));
    const vaddr m = setup(2, 1), racer = mover(m, 1), c = character(1);
    const vaddr placements = 0x80748000, placement = 0x80748100;
    write_u32(0x800D2104, placements);
    write_u8(c + 0x13F, 2);
    write_u32(placements + 8, placement);
    put(1, 390, 7, 20);
    put_previous(1, 390, 7, 20);
    const auto along = [&](vaddr r) { return 100.0f * (game::load(rdram, r, pm::window[1]) + game::load(rdram, r, pm::t)); };
    const auto goal = [&](uint32_t a) { return read_f32(rg::goal + 4 * a); };
    const auto placed = [&](uint32_t a) { return static_cast<int16_t>(read_u16(placement + 8 + 2 * a)); };
    const auto step = [&](uint32_t index, uint32_t started, float look_ahead) {
        call(game::racer_update, index, started, game::float_bits(look_ahead));
    };

    // Started: the goal is the track point twice the look-ahead on, given to
    // the character's placement; the started flag goes on the character.
    write_f32(c + 0x44, 9.0f);
    step(1, 1, 0.25f);
    ASSERT_EQ(game::load(rdram, racer, pm::window[1]), 3u);
    EXPECT_NEAR(goal(0), along(racer) + 50.0f, 0.01f);
    EXPECT_EQ(goal(1), 0.0f);
    EXPECT_NEAR(goal(2), 20.0f, 0.01f);
    EXPECT_EQ(placed(0), static_cast<int16_t>(goal(0)));
    EXPECT_EQ(placed(2), 20);
    EXPECT_EQ(read_f32(c + 0x44), 1.0f);
    EXPECT_EQ(read_u8(c + 0x21E), 0u);

    // Before the start it aims 300 along player one's facing instead.
    write_f32(character(0) + 0x40, 30.0f);
    write_f32(c + 0x40, 0.0f);
    step(1, 0, 0.25f);
    EXPECT_NEAR(goal(0), 390.0f + 150.0f, 0.01f);
    EXPECT_EQ(goal(1), 7.0f);
    EXPECT_NEAR(goal(2), 20.0f + 300.0f * std::cos(std::numbers::pi_v<float> / 6), 0.01f);
    EXPECT_EQ((std::vector<int16_t>{placed(0), placed(1), placed(2)}), (std::vector<int16_t>{540, 7, 279}));
    EXPECT_EQ(read_f32(c + 0x44), 0.0f);

    // A spare mover gets the track goal and nothing else.
    write_f32(character(0) + 0x44, 9.0f);
    write_u16(placement + 8, 0);
    step(2, 0, 0.25f);
    EXPECT_NEAR(goal(0), along(mover(m, 2)) + 50.0f, 0.01f);
    EXPECT_EQ(read_f32(character(0) + 0x44), 9.0f);
    EXPECT_EQ(placed(0), 0);

    // The look-ahead copy enters node 4 while the racer stays before it:
    // its zone sets the racer's speed (the zones of a reversed race apart).
    struct Zone {
        int8_t reverse;
        uint8_t tag;
        float speed;
    } zones[] = {{0, 5, 75.0f}, {0, 6, 55.0f}, {1, 9, 65.0f}, {1, 7, 75.0f}, {0, 7, 33.0f}};
    const vaddr node4_tag = read_u32(game::room_markers::table) + 16 * 4 + 0x0F;
    for (const Zone& z : zones) {
        SCOPED_TRACE(testing::Message() << int{z.reverse} << " " << int{z.tag});
        write_u8(rg::reverse, static_cast<uint8_t>(z.reverse));
        write_u8(node4_tag, z.tag);
        write_f32(c + 0x20, 33.0f);
        step(1, 1, 0.25f);
        EXPECT_EQ(game::load(rdram, racer, pm::window[1]), 3u);
        EXPECT_EQ(read_f32(c + 0x20), z.speed);
    }
    write_u8(rg::reverse, 0);

    // The lateral position moves an eighth of the way to its target, within
    // the largest steps either way.
    struct Lateral {
        float from, target, to;
    } laterals[] = {{0.0f, 1.0f, 0.1f}, {0.95f, 1.0f, 0.95625f}, {1.0f, 0.0f, 0.95f}, {0.5f, 0.3f, 0.475f}};
    for (const Lateral& l : laterals) {
        SCOPED_TRACE(l.from);
        game::store(rdram, racer, pm::lateral, l.from);
        game::store(rdram, racer, pm::lateral_target, l.target);
        step(1, 1, 0.25f);
        EXPECT_FLOAT_EQ(game::load(rdram, racer, pm::lateral), l.to);
    }
}

TEST_F(Races, TheProjectionHalvesItsGainWhenTheErrorGrows) {
    ring(10, 0, 3);  // straight along +x from node 3
    write_u8(rg::human_players, 1);
    const vaddr m = setup(1);
    put(0, 390, 0, 20);
    put_previous(0, 390, 0, 20);
    // 90 ahead of the start: three quarters of the error a pass (held to half
    // a segment), or, when the first error is already larger than the game's
    // start value, three eighths from there on.
    struct Row {
        float first_error, t;
    } rows[] = {{1e6f, 0.5f}, {100.0f, 0.5f}, {10.0f, 0.5484375f}};
    for (const Row& r : rows) {
        SCOPED_TRACE(r.first_error);
        write_f32(rg::projection_error_start, r.first_error);
        game::store(rdram, m, pm::t, 0.0f);
        call(game::racer_update, 0u, 0u, game::float_bits(0.1f));
        EXPECT_EQ(game::load(rdram, m, pm::window[1]), 3u);
        EXPECT_FLOAT_EQ(game::load(rdram, m, pm::t), r.t);
    }
}

// Two chain markers on one spot (their side markers too): the segment
// between them has no length, and the projection still steps half a
// segment a pass towards the character, as the limit of an unbounded step.
TEST_F(Races, ASegmentOfNoLengthIsSteppedByTheLimit) {
    std::vector<MarkerSpec> markers;
    const auto x_of = [](uint32_t i) { return static_cast<int16_t>(i == 4 ? 300 : 100 * i); };
    for (uint32_t i = 0; i < 10; i++) {
        markers.push_back({.x = x_of(i), .id = static_cast<uint8_t>(i == 3 ? 50 : 0),
                           .links = {static_cast<uint8_t>((i + 9) % 10), static_cast<uint8_t>((i + 1) % 10), static_cast<uint8_t>(10 + i)}});
    }
    for (uint32_t i = 0; i < 10; i++) markers.push_back({.x = x_of(i), .z = 40, .kind = 4});
    load_markers(markers);
    write_u8(rg::human_players, 1);
    write_f32(rg::projection_error_start, 1e6f);
    const vaddr m = setup(1);
    ASSERT_EQ(game::load(rdram, m, pm::window[2]), 4u);
    put(0, 390, 0, 20);
    put_previous(0, 390, 0, 20);
    // 90 ahead of the spot: each pass goes half a segment on or back as the
    // error changes sign, eleven passes in all.
    call(game::racer_update, 0u, 0u, game::float_bits(0.1f));
    EXPECT_EQ(game::load(rdram, m, pm::t), 0.5f);
    EXPECT_EQ(game::load(rdram, m, pm::window[1]), 3u);
}

// On a track across both axes every horizontal length is the square-root
// routine's: the segment (100 between nodes (60, 80) apart), the direction
// back along the track, and the width of the lane (40) the human racer's
// lateral position is measured across.
TEST_F(Races, ASlantedTrackIsMeasuredAcrossBothAxes) {
    ring(10, 0, 3, {.x = 60, .z = 80, .side_x = -32, .side_z = 24});
    write_u8(rg::human_players, 1);
    write_f32(rg::projection_error_start, 1e6f);
    const vaddr m = setup(1);
    put(0, 240.0f - 8.0f, 0.0f, 320.0f + 6.0f);  // beside node 4, a quarter of the way to its side marker
    put_previous(0, 240.0f - 8.0f, 0.0f, 320.0f + 6.0f);
    std::vector<float> roots;
    neighbours.fake(game::fn::sqrtf, [&](uint8_t* r, recomp_context* c) {
        roots.push_back(neighbours.last(game::fn::sqrtf).f32("value"));
        game::sqrtf(r, c);
    });
    call(game::racer_update, 0u, 0u, game::float_bits(0.1f));
    ASSERT_GE(roots.size(), 3u);
    EXPECT_NEAR(roots.front(), 10000.0f, 0.5f) << "the segment's length first";
    EXPECT_NEAR(roots.back(), 1600.0f, 0.5f) << "the lane's width last";
    EXPECT_NEAR(game::load(rdram, m, pm::back_x), -0.6f, 1e-5f);
    EXPECT_NEAR(game::load(rdram, m, pm::back_z), -0.8f, 1e-5f);
    EXPECT_NEAR(game::load(rdram, m, pm::lateral), 0.25f, 1e-4f);
}

TEST_F(Races, HumanClocksAndTheFinishMoveOfTheStep) {
    ring(10, 0, 3);
    write_u8(rg::human_players, 1);
    write_f32(rg::projection_error_start, 1e6f);
    const vaddr m = setup(2);
    for (uint32_t i = 0; i < 2; i++) {
        put(i, 300, 0, 20);
        put_previous(i, 300, 0, 20);
    }
    // The clock runs for a started human racer still in the match; started
    // is the byte the step keeps (a word of 0x100 keeps 0).
    write_u32(0x800BE9E4, 3);
    struct Clock {
        uint32_t started;
        uint16_t out;
        int32_t clock;
    } clocks[] = {{1, 0, 103}, {0, 0, 100}, {1, 1, 100}, {1, 2, 103}, {0x100, 0, 100}};
    for (const Clock& k : clocks) {
        SCOPED_TRACE(testing::Message() << k.started << " " << k.out);
        game::store(rdram, m, pm::clock, 100);
        write_u16(rg::players_out, k.out);
        call(game::racer_update, 0u, k.started, game::float_bits(0.1f));
        EXPECT_EQ(game::load(rdram, m, pm::clock), k.clock);
    }
    write_u16(rg::players_out, 0);

    // A finished or trackside racer whose finish move has not started gets
    // move 13.
    const vaddr c = character(1), started_byte = player_states + 0x200 + 0x84;
    struct Finish {
        int8_t state;
        uint8_t started;
        uint32_t mode;
    } finishes[] = {{pm::finished, 0, 12}, {pm::trackside, 0, 12}, {pm::finished, 1, 1}, {pm::computer, 0, 1}};
    for (const Finish& f : finishes) {
        SCOPED_TRACE(testing::Message() << int{f.state} << " " << int{f.started});
        game::store(rdram, mover(m, 1), pm::state, f.state);
        write_u8(started_byte, f.started);
        write_u32(c, 1);
        write_u8(c + 0x232, 0);
        call(game::racer_update, 1u, 1u, game::float_bits(0.1f));
        EXPECT_EQ(read_u32(c), f.mode);
        EXPECT_EQ(read_u8(c + 0x232), f.mode == 12 ? 13u : 0u);
    }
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
    game::store(rdram, m, pm::speed, -3.75f);
    game::store(rdram, m, pm::lap, int8_t{2});
    call(game::racer_set_char, 1u, 5u);
    EXPECT_EQ(S32(call(game::racer_get_speed, 0u)), -3);
    EXPECT_EQ(S32(call(game::racer_get_lap, 0u)), 2);
    EXPECT_EQ(game::load(rdram, mover(m, 1), pm::char_slot), 5);
    EXPECT_EQ(game::load(rdram, m, pm::char_slot), 0);

    // A racer whose finish is blocked, or who is out, does not start the
    // move but still takes the next place.
    call(game::racer_set_char, 1u, 1u);
    game::store(rdram, mover(m, 1), pm::state, pm::human);
    struct Refused {
        uint8_t blocked;
        uint16_t out;
    } refused[] = {{1, 0}, {0, 2}};
    for (const Refused& r : refused) {
        SCOPED_TRACE(testing::Message() << int{r.blocked} << " " << r.out);
        write_u8(player_states + 0x200 + 0x120, r.blocked);
        write_u16(rg::players_out, r.out);
        write_u32(character(1), 1);
        const int8_t next = static_cast<int8_t>(read_u8(rg::next_finish_place));
        EXPECT_EQ(S32(call(game::racer_finish, 1u, 9u)), 1);
        EXPECT_EQ(read_u32(character(1)), 1u);
        EXPECT_EQ(game::load(rdram, mover(m, 1), pm::state), pm::human);
        EXPECT_EQ(game::load(rdram, mover(m, 1), pm::finish_place), next);
        EXPECT_EQ(S32(call(game::racer_finish_char, mover(m, 1), character(1), 9u)), 1);
    }
    write_u16(rg::players_out, 0);

    // Without a table every command does nothing and every query answers
    // its nothing.
    const vaddr out = player_states + 0x1000;
    write_u32(out, 0xABCD);
    write_u32(rg::movers, 0);
    for (auto* command : {game::racer_set_route, game::racer_set_char, game::racer_set_lateral_target,
                          game::racer_clamp_char_yaw, game::path_mover_set_char_yaw}) {
        call(command, 0u, character(0));
    }
    EXPECT_EQ(S32(call(game::racer_get_progress, 0u)), 0);
    EXPECT_EQ(S32(call(game::racer_get_lateral, 0u)), 0);
    EXPECT_EQ(S32(call(game::racer_get_speed, 0u)), 0);
    EXPECT_EQ(S32(call(game::racer_get_lap, 0u)), 0);
    EXPECT_EQ(S32(call(game::racer_finish, 0u, 13u)), 0);
    EXPECT_EQ(S32(call(game::race_flyby_done)), 0);
    EXPECT_EQ(S32(call(game::racer_find_nearest_along, 0u, 1u, out, out)), 0);
    EXPECT_EQ(read_u32(out), 0xABCDu);
    EXPECT_EQ(S32(call(game::racer_gap_to_place, 0u, 1u)), 16);
    EXPECT_EQ(S32(call(game::path_mover_start, character(3))), -1);
}

TEST_F(Races, RoutesGapsAndTheNearestRival) {
    // Node 4 forks to node 20, a route node of tag 2 off the track.
    std::vector<MarkerSpec> markers;
    for (uint32_t i = 0; i < 10; i++) {
        markers.push_back({.x = static_cast<int16_t>(100 * i), .id = static_cast<uint8_t>(i == 3 ? 50 : 0),
                           .links = {static_cast<uint8_t>((i + 9) % 10), static_cast<uint8_t>((i + 1) % 10), static_cast<uint8_t>(10 + i)}});
    }
    markers[4].links.push_back(20);
    for (uint32_t i = 0; i < 10; i++) markers.push_back({.x = static_cast<int16_t>(100 * i), .z = 40, .kind = 4});
    markers.push_back({.x = 500, .z = -300, .links = {4}, .tag = 2});
    load_markers(markers);
    write_u8(rg::human_players, 1);
    const vaddr m = setup(4);
    const auto window = [&](vaddr r) {
        std::vector<uint32_t> w;
        for (uint32_t k = 0; k < 4; k++) w.push_back(game::load(rdram, r, pm::window[k]));
        return w;
    };
    ASSERT_EQ(window(m), (std::vector<uint32_t>{2, 3, 4, 5}));
    // A route re-chooses the window's far end; the same route again does
    // nothing; route 0 only clears the route, keeping the window.
    call(game::racer_set_route, 0u, 1u);
    EXPECT_EQ(window(m), (std::vector<uint32_t>{2, 3, 4, 20}));
    EXPECT_EQ(game::load(rdram, m, pm::route), 1);
    game::store(rdram, m, pm::window[3], uint8_t{5});
    call(game::racer_set_route, 0u, 1u);
    EXPECT_EQ(window(m), (std::vector<uint32_t>{2, 3, 4, 5}));
    call(game::racer_set_route, 0u, 0u);
    EXPECT_EQ(window(m), (std::vector<uint32_t>{2, 3, 4, 5}));
    EXPECT_EQ(game::load(rdram, m, pm::route), 0);

    // The gap to the racer a place away: progress apart, then its index.
    const struct {
        int8_t place;
        int16_t passed;
        float t;
    } standing[] = {{2, 5, 0.5f}, {4, 3, 0.25f}, {1, 7, 0.0f}, {3, 3, 0.25f}};
    for (uint32_t i = 0; i < 4; i++) {
        game::store(rdram, mover(m, i), pm::place, standing[i].place);
        game::store(rdram, mover(m, i), pm::markers_passed, standing[i].passed);
        game::store(rdram, mover(m, i), pm::t, standing[i].t);
    }
    EXPECT_EQ(S32(call(game::racer_gap_to_place, 0u, 1u)), (88 - 52) << 8 | 3);
    EXPECT_EQ(S32(call(game::racer_gap_to_place, 0u, -1)), (112 - 88) << 8 | 2);
    EXPECT_EQ(S32(call(game::racer_gap_to_place, 1u, 0u)), 16);

    // The nearest rival along mover 0's direction (+x here), within range.
    game::store(rdram, m, pm::back_x, -1.0f);
    game::store(rdram, m, pm::back_z, 0.0f);
    const float xs[] = {300, 500, 400, 100}, laterals[] = {0.5f, 0.25f, 0.75f, 0.125f};
    const int8_t routes[] = {0, 1, 3, 0};
    for (uint32_t i = 0; i < 4; i++) {
        put(i, xs[i], 0, 20.0f * static_cast<float>(i));
        game::store(rdram, mover(m, i), pm::lateral, laterals[i]);
        game::store(rdram, mover(m, i), pm::route, routes[i]);
    }
    game::store(rdram, m, pm::route, int8_t{0});
    struct Rival {
        int32_t direction;
        uint8_t owner;  // slot + 1 of a projectile's owner, skipped
        int8_t route;
        float range;
        int32_t found;  // -1 for none
    } rivals[] = {
        {1, 0, 0, 1000.0f, 2}, {0, 0, 0, 1000.0f, 2}, {1, 3, 0, 1000.0f, 1}, {1, 0, 1, 1000.0f, 1},
        {-1, 0, 0, 1000.0f, 3}, {1, 0, 0, 100.0f, -1}, {1, 0, 0, 100.5f, 2},
    };
    const vaddr lateral_out = player_states + 0x1000, route_out = lateral_out + 4;
    for (const Rival& r : rivals) {
        SCOPED_TRACE(testing::Message() << r.direction << " " << int{r.owner} << " " << int{r.route} << " " << r.range);
        write_u8(character(0) + 0x124, r.owner);
        game::store(rdram, m, pm::route, r.route);
        write_f32(rg::rival_range, r.range);
        write_u32(lateral_out, 0xABCD);
        write_u32(route_out, 0xABCD);
        const vaddr found = U32(call(game::racer_find_nearest_along, 0u, static_cast<uint32_t>(r.direction), lateral_out, route_out));
        if (r.found < 0) {
            EXPECT_EQ(found, 0u);
            EXPECT_EQ(read_u32(lateral_out), 0xABCDu);
            continue;
        }
        EXPECT_EQ(found, character(static_cast<uint32_t>(r.found)));
        EXPECT_EQ(read_f32(lateral_out), laterals[r.found]);
        EXPECT_EQ(S32(read_u32(route_out)), routes[r.found]);
    }
}

TEST_F(Races, TheCharactersYawFollowsTheTrack) {
    ring(10, 0, 3);
    write_u8(rg::human_players, 1);
    const vaddr m = setup(1), c = character(0);
    game::store(rdram, m, pm::back_x, -0.6f);
    game::store(rdram, m, pm::back_z, -0.8f);
    uint16_t a = 0;
    neighbours.fake(game::fn::yaw16_from_delta, [&](uint8_t* r, recomp_context* x) {
        game::yaw16_from_delta(r, x);
        a = static_cast<uint16_t>(x->r2);
    });
    const auto yaw = [&] { return read_u16(c + 0x76); };

    // The target stays within 0x2400 below and 0x2401 above the track's
    // direction.
    call(game::racer_clamp_char_yaw, 0u, c);
    EXPECT_EQ(neighbours.calls_to(game::fn::yaw16_from_delta).at(0).words({"a", "b"}),
              (std::vector<uint32_t>{game::float_bits(-0.8f), game::float_bits(-0.6f)}));
    const uint16_t y = static_cast<uint16_t>(a + 0x4000);
    struct Clamp {
        int32_t from, to;  // from the direction
    } clamps[] = {{0x2401, 0x2401}, {0x2402, 0x2400}, {-0x2400, -0x2400}, {-0x2401, -0x2400},
                  {0, 0},           {0x7FFF, 0x2400}, {-0x7FFF, -0x2400}, {0x8000, 0x2400}};
    for (const Clamp& k : clamps) {
        SCOPED_TRACE(k.from);
        write_u16(c + 0x76, static_cast<uint16_t>(y + k.from));
        call(game::racer_clamp_char_yaw, 0u, c);
        EXPECT_EQ(yaw(), static_cast<uint16_t>(y + k.to));
    }

    // The facing of a side: 0xA00 towards the middle of the track from it.
    struct Side {
        int8_t reverse;
        float lateral;
        uint16_t offset;
    } sides[] = {{0, 0.25f, 0x4A00}, {0, 0.5f, 0x3600}, {1, 0.5f, 0x4A00}, {1, 0.25f, 0x3600}};
    for (const Side& side : sides) {
        SCOPED_TRACE(testing::Message() << int{side.reverse} << " " << side.lateral);
        write_u8(rg::reverse, static_cast<uint8_t>(side.reverse));
        game::store(rdram, m, pm::lateral, side.lateral);
        call(game::path_mover_set_char_yaw, 0u, c);
        EXPECT_EQ(yaw(), static_cast<uint16_t>(a + side.offset));
    }
}

TEST_F(Races, LinkLookupsAndControlPointsOfAnOpenWindow) {
    // Marker 0 links to 1 (untagged), 2 (tag 5) and 3 (a side marker, tag 5).
    load_markers({{.x = 0, .y = 10, .links = {1, 2, 3}},
                  {.x = 100, .y = 20},
                  {.x = 0, .z = 100, .tag = 5},
                  {.x = 40, .y = 99, .z = 80, .kind = 4, .tag = 5}});
    const auto link = [&](uint32_t marker, uint32_t kind, uint32_t excluded, uint32_t tag) {
        return U32(call(game::marker_find_link, marker, kind, excluded, tag));
    };
    EXPECT_EQ(link(0, 255, 255, 9), 3u) << "no link with the tag: the last one";
    EXPECT_EQ(link(0, 255, 3, 9), 2u) << "the last one not excluded";
    EXPECT_EQ(link(0, 255, 255, 5), 2u) << "the first with the tag";
    EXPECT_EQ(link(0, 255, 255, 0), 1u);
    EXPECT_EQ(link(0, 4, 255, 9), 3u) << "only side markers";
    EXPECT_EQ(link(0, 0, 2, 5), 1u);
    EXPECT_EQ(link(4, 255, 255, 0), 255u) << "past the last marker";

    // An open window's missing markers stand at (64 i, 0, 0); a chain
    // marker lies towards its side marker by the lateral position, at its
    // own height.
    constexpr vaddr m = 0x80748000, xs = 0x80748100, ys = 0x80748110, zs = 0x80748120;
    const uint8_t window[4] = {255, 0, 1, 255};
    for (uint32_t k = 0; k < 4; k++) game::store(rdram, m, pm::window[k], window[k]);
    game::store(rdram, m, pm::lateral, 0.5f);
    call(game::path_mover_control_points, m, xs, ys, zs);
    const auto axis = [&](vaddr a) {
        std::vector<float> v;
        for (uint32_t k = 0; k < 4; k++) v.push_back(read_f32(a + 4 * k));
        return v;
    };
    EXPECT_EQ(axis(xs), (std::vector<float>{0.0f, 20.0f, 100.0f, 192.0f}));
    EXPECT_EQ(axis(ys), (std::vector<float>{0.0f, 10.0f, 20.0f, 0.0f}));
    EXPECT_EQ(axis(zs), (std::vector<float>{0.0f, 40.0f, 0.0f, 0.0f}));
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
    for (uint32_t i = 0; i < 3; i++) markers.push_back({.x = static_cast<int16_t>(100 * i), .y = 40, .z = 500, .kind = 4});
    load_markers(markers);
    write_u8(rg::human_players, 1);
    write_f32(rg::flyby_speed, 0.5f);
    const vaddr m = setup(2);
    make_player(0);
    write_u8(camera(0) + 0x23D, 3);
    put(0, 1000, 0, 1000);
    namespace cp = game::camera_placement;
    for (int f = 0; f < 6; f++) {
        write_u8(rg::movers_ticked, 1);
        call(game::race_cameras_update);
        if (f == 2) {
            // On the rail: its look-at markers stand 500 beyond it in z and
            // 60 below, as the view from the start does, whatever the
            // curve's blend.
            const auto apart = [&](uint32_t k) {
                return read_f32(m + pm::cam_block + cp::look + 4 * k) - read_f32(m + pm::cam_block + cp::eye + 4 * k);
            };
            EXPECT_NEAR(apart(0), 0.0f, 0.01f);
            EXPECT_NEAR(apart(1), -60.0f, 0.01f);
            EXPECT_NEAR(apart(2), 500.0f, 0.01f);
        }
    }
    EXPECT_EQ(game::load(rdram, m, pm::rail_window[2]), 0xFFu);
    EXPECT_EQ(game::load(rdram, m, pm::rail_t), 1.0f);
    EXPECT_EQ(U32(call(game::race_flyby_done)), 1u);
    const auto commands = neighbours.calls_to(game::fn::camera_queue_command);
    ASSERT_EQ(commands.size(), 7u);  // take-over, then a placement a frame
    EXPECT_EQ(commands[0].u32("kind"), 5u);
    EXPECT_EQ(commands[0].u32("argument"), 3u);
    // At the end the eye stands 500 behind the start and 180 up.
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
    markers.push_back({.x = 0, .z = -2000, .links = {4, 6}, .tag = 1});            // 7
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
    EXPECT_EQ(game::load(rdram, m, pm::cam_next), 6u);
    // Off every axis: the unit vector D / r first, then scaled by 1000 (the
    // reciprocal factor 1000 / r rounds each coordinate otherwise here).
    put(0, 2100.25f, 106.0f, 600.0f);
    call(game::race_cameras_update);
    EXPECT_EQ(game::load(rdram, m, pm::cam_anchor), 5u);
    {
        const float here[3] = {2100.25f, 106.0f, 600.0f}, d[3] = {2100.25f - 3000.0f, 106.0f, 600.0f - 2000.0f};
        const float r = std::sqrt(d[0] * d[0] + d[1] * d[1] + d[2] * d[2]);
        for (uint32_t a = 0; a < 3; a++) {
            EXPECT_EQ(read_f32(m + pm::cam_block + cp::eye + 4 * a), here[a] - d[a] / r * 1000.0f) << a;
            EXPECT_EQ(read_f32(m + pm::cam_block + cp::look + 4 * a), here[a]) << a;
        }
    }

    // Nearer the next marker than the anchor, the camera moves on one.
    put(0, 3000, 0, -1500);
    call(game::race_cameras_update);
    EXPECT_EQ(game::load(rdram, m, pm::cam_anchor), 6u);
    EXPECT_EQ(game::load(rdram, m, pm::cam_next), 7u);

    // Without a chain start the camera is left alone.
    load_markers({markers.begin(), markers.begin() + 4});
    game::store(rdram, m, pm::state, pm::finished);
    neighbours.clear_calls();
    call(game::race_cameras_update);
    EXPECT_EQ(neighbours.count(game::fn::camera_queue_command), 0u);
}

} // namespace races_test
