// The bots' board over a planted match: the board made current from a match
// script's data block, preferences, danger spheres and the region around
// one, flight, sight links, slot takeover and character commands by slot.
// Collision, marker and character services are faked by address.
#include <optional>
#include <vector>

#include "game/characters/character_record.h"
#include "game/frame.h"
#include "game/scripting/bot_board.h"
#include "game/scripting/room_markers.h"
#include "game/scripting/script_commands.h"
#include "game/scripting/script_lists.h"
#include "support/game_fixture.h"
#include "support/random_draws.h"
#include "game/collision/segment_test.h"
#include "game/hud/script_actions.h"
#include "game/characters/character_services.h"
#include "game/characters/player_stats.h"
#include "game/characters/motion.h"
#include "game/camera/camera.h"
#include "game/char_behaviours/behaviour_frame.h"

namespace {

using game::vaddr;
namespace bb = game::bot_board;
namespace bd = game::board;

constexpr vaddr board = 0x80300000, markers = 0x80320000, search = 0x80330000, match = 0x80340000;
constexpr vaddr player_states = 0x80400000;  // 0x200 per slot
constexpr uint32_t board_bytes = bd::size;

vaddr rec(uint32_t slot) { return game::character_of_slot(slot); }
vaddr ps_of(uint32_t slot) { return player_states + 0x200 * slot; }

class BotBoard : public test::GameFixture {
protected:
    void SetUp() override {
        GameFixture::SetUp();
        enter_game_routines();
        random.emplace(neighbours);
        // Placement index n is the character of slot n.
        neighbours.fake(game::fn::char_by_placement_index, [](uint8_t*, recomp_context* c) {
            const uint32_t i = U32(c->r4);
            c->r2 = i < 26 ? game::character_of_slot(i) : 0;
        });
        neighbours.fake(game::fn::col_segment_test, [this](uint8_t* m, recomp_context* c) {
            if (wall_at > 0) game::write_f32(m, game::arg_word(m, c, 11), wall_at);
            c->r2 = wall_at > 0 ? 1 : 0;
        });
        neighbours.fake(game::fn::marker_barrier_crossing, [this](uint8_t*, recomp_context* c) { c->f0.fl = barrier_at; });
        for (uint32_t o = 0; o < board_bytes; o += 4) write_u32(board + o, 0);
        write_u32(bb::current, board);
        write_u32(game::room_markers::table, markers);
        for (uint32_t s = 0; s < 26; s++) {
            for (uint32_t o = 0; o < game::character_record::size; o += 4) write_u32(rec(s) + o, 0);
            write_u32(rec(s), 1);
            write_u8(rec(s) + 0x13F, static_cast<uint8_t>(s));
            write_u8(rec(s) + 0x128, static_cast<uint8_t>(s));  // every character its own group
            if (s < 16) {
                for (uint32_t o = 0; o < 0x200; o += 4) write_u32(ps_of(s) + o, 0);
                write_u32(rec(s) + 0x31C, ps_of(s));
            }
        }
        write_u32(bb::players_out, 0);
    }

    void match_of(int8_t participants, int8_t humans) {
        write_u8(bb::participant_count, static_cast<uint8_t>(participants));
        write_u8(bb::human_player_count, static_cast<uint8_t>(humans));
        for (int8_t s = humans; s < participants; s++) write_u8(ps_of(U32(int32_t{s})) + 0x84, 1);
    }
    void place(uint32_t slot, float x, float y, float z) {
        write_f32(rec(slot) + 0x14, x);
        write_f32(rec(slot) + 0x18, y);
        write_f32(rec(slot) + 0x1C, z);
    }
    void plant_marker(uint32_t i, int16_t x, int16_t z, uint8_t id, std::vector<uint8_t> links) {
        const vaddr m = markers + 16 * i;
        write_u16(m, static_cast<uint16_t>(x));
        write_u16(m + 2, 0);
        write_u16(m + 4, static_cast<uint16_t>(z));
        write_u8(m + 7, id);
        for (uint32_t k = 0; k < 5; k++) write_u8(m + 9 + k, k < links.size() ? links[k] : 0xFF);
    }
    uint32_t sight(uint32_t slot) { return read_u32(board + bd::sight_mask + 4 * slot); }
    int32_t slot_word(uint32_t field, uint32_t slot) { return static_cast<int32_t>(read_u32(board + field + 4 * slot)); }
    void add_sphere(float x, float y, float z, float radius) {
        game::call_with_float_pair(rdram, &ctx, game::danger_sphere_add, x, y, game::float_bits(z), game::float_bits(radius));
    }
    std::vector<uint8_t> bytes(vaddr from, uint32_t count) {
        std::vector<uint8_t> out(count);
        game::read_bytes(rdram, from, out.data(), count);
        return out;
    }

    std::optional<test::RandomDraws> random;
    float wall_at = 0.0f;       // distance of the wall along the tested line, 0 none
    float barrier_at = -1.0f;   // distance to a marker barrier, -1 none
};

TEST_F(BotBoard, OnlyAMatchScriptsDataBlockBecomesTheBoard) {
    neighbours.fake(game::fn::script_data, [](uint8_t*, recomp_context* c) { c->r2 = U32(c->r4) == 0x77 ? 0 : board; });
    write_u8(bb::bot_level, 1);
    write_f32(bb::distance_scales + 4, 1.5f);
    write_f32(bb::aim_rates + 4, 0.25f);
    write_u8(bb::level_bytes + 1, 0xFE);
    match_of(2, 1);
    struct Case {
        int32_t id;
        vaddr before, after;
    } cases[] = {{0xB7, 0, board}, {0xBE, 0, board}, {0xBC, board, 0}, {0xB6, board, 0}, {0x77, 0x80310000, 0x80310000}};
    for (const Case& c : cases) {
        write_u32(bb::current, c.before);
        write_u32(game::script_lists::script_current_id, static_cast<uint32_t>(c.id));
        EXPECT_EQ(call(game::func_15089BC0), 0) << c.id;
        EXPECT_EQ(read_u32(bb::current), c.after) << c.id;
    }
    write_u32(board + bd::sight_mask + 4 * 15, 0xFFFF);
    write_u8(board + bd::sphere_count, 3);
    write_u8(board + bd::pair_j, 9);
    write_u32(game::script_lists::script_current_id, 0xB9);
    call(game::func_15089BC0);
    EXPECT_EQ(read_u16(board + bd::script_id), 0xB9);
    EXPECT_EQ(read_f32(board + bd::distance_scale), 1.5f);
    EXPECT_EQ(read_f32(board + bd::aim_rate + 4 * 15), 0.25f);
    EXPECT_EQ(read_u32(board + bd::level_byte), 0xFFFFFFFEu);
    EXPECT_EQ(sight(15), 0u);
    EXPECT_EQ(read_u8(board + bd::sphere_count), 0);
    EXPECT_EQ(read_u8(board + bd::pair_j), 0);
}

TEST_F(BotBoard, PreferencesRiseFromARandomColumnAndFallBack) {
    struct Case {
        int8_t participants;
        float first_draw;
        std::vector<uint8_t> row;  // row 0, columns 0..n-1
    } cases[] = {
        {8, 0.7f, {211, 253, 255, 253, 211, 85, 127, 169}},  // from column 5
        {3, 0.0f, {85, 170, 255}},
        {2, 0.5f, {170, 85}},
    };
    for (const Case& c : cases) {
        for (uint32_t o = 0; o < 256; o += 4) write_u32(board + bd::preference + o, 0xEEEEEEEE);
        write_u8(bb::participant_count, static_cast<uint8_t>(c.participants));
        random->script_unit({c.first_draw, 0.9f});
        for (int8_t r = 1; r < c.participants; r++) random->script_unit({0.0f, 0.0f});
        call(game::bot_preferences_init);
        EXPECT_EQ(random->unused(), 0u);
        const uint32_t n = static_cast<uint32_t>(c.participants);
        EXPECT_EQ(bytes(board + bd::preference, n), c.row) << int{c.participants};
        EXPECT_EQ(read_u8(board + bd::preference + n), 0xEE);        // columns past n
        EXPECT_EQ(read_u8(board + bd::preference + 16 * n), 0xEE);   // rows past n
    }
}

TEST_F(BotBoard, DangerSpheresHoldEightUntilTheFlightPass) {
    add_sphere(10.7f, -3.2f, 5.5f, 4.0f);
    EXPECT_EQ(read_f32(board + bd::spheres), 16.0f);
    EXPECT_EQ(bytes(board + bd::spheres + 4, 6), (std::vector<uint8_t>{0, 10, 0xFF, 0xFD, 0, 5}));
    for (int i = 1; i < 9; i++) add_sphere(static_cast<float>(i), 0, 0, 1.0f);
    EXPECT_EQ(read_u8(board + bd::sphere_count), 8);
    EXPECT_EQ(read_u16(board + bd::spheres + 12 * 7 + 4), 7);
    EXPECT_EQ(read_u32(board + bd::spheres + 12 * 8), 0u);  // the ninth is ignored
    match_of(0, 0);
    call(game::danger_flee_pass);
    EXPECT_EQ(read_u8(board + bd::sphere_count), 0);
}

TEST_F(BotBoard, RegionWalkCollectsTheMarkersJustOutside) {
    // 0 at the centre links 1 (outside), 2 (inside) and 4; 2 links 3 (outside)
    // and back to 0; 4 is inside and links 12 (outside).
    plant_marker(0, 0, 0, 50, {1, 2, 4});
    plant_marker(1, 20, 0, 51, {0});
    plant_marker(2, 0, 5, 52, {3, 0});
    plant_marker(3, 0, 30, 53, {});
    plant_marker(4, -5, 0, 54, {12});
    plant_marker(12, -40, 0, 62, {});
    const auto run = [&](uint32_t start) {
        for (uint32_t o = 0; o < game::region_search::size; o += 4) write_u32(search + o, 0);
        write_f32(search + game::region_search::radius_squared, 100.0f);
        call(game::marker_region_collect, start, search);
        return bytes(search + game::region_search::markers, read_u16(search + game::region_search::count));
    };
    EXPECT_EQ(run(0), (std::vector<uint8_t>{1, 3, 12}));
    EXPECT_EQ(read_f32(search + game::region_search::distances + 4), 900.0f);
    EXPECT_EQ(read_u8(search + game::region_search::visited), 0x1F);      // 0..4
    EXPECT_EQ(read_u8(search + game::region_search::visited + 1), 0x10);  // 12
    EXPECT_EQ(run(3), (std::vector<uint8_t>{3}));  // a start outside is itself the edge

    // A ring of eleven outside markers around 0: the first eight are kept.
    std::vector<uint8_t> ring;
    for (uint8_t i = 1; i < 12; i++) {
        plant_marker(i, static_cast<int16_t>(20 + i), 0, i, {});
        ring.push_back(i);
    }
    plant_marker(0, 0, 0, 50, {1, 2, 3, 4, 5});
    plant_marker(5, 0, 0, 55, {6, 7, 8, 9, 10});  // inside: the walk goes on through its links
    plant_marker(6, 0, 0, 56, {11, 1});            // depth first: 11 before 7
    EXPECT_EQ(run(0), (std::vector<uint8_t>{1, 2, 3, 4, 11, 7, 8, 9}));  // 10 is dropped
}

TEST_F(BotBoard, MatchCountersBelongToHumans) {
    write_u32(bb::match_record, match);
    write_u16(match + 0x70 + 12, 0x1234);
    write_u16(match + 0x70 + 24, 0x4321);
    match_of(4, 2);
    EXPECT_EQ(call(game::match_counter_get, 1u), 0x1234);
    EXPECT_EQ(call(game::match_counter_get, 2u), 0);
    EXPECT_EQ(call(game::match_counter_get, 0xFFFFFFFFu), 0);
    call(game::match_counter_clear, 2u);
    EXPECT_EQ(read_u16(match + 0x70 + 24), 0x4321);
    call(game::match_counter_clear, 1u);
    EXPECT_EQ(read_u16(match + 0x70 + 12), 0);
}

TEST_F(BotBoard, SightBitsFollowWallsAndBarriers) {
    match_of(2, 1);
    // The eyes 25 apart along a line off every axis (12, 9, 20): a wall at 24
    // hides the bot, one at 26 lies past it.
    place(0, 0, 0, 0);
    place(1, 12, 9, 20);
    struct Case {
        float wall, barrier;
        uint32_t bits;  // on both sides
    } cases[] = {{0, -1.0f, 0x10001}, {24.0f, -1.0f, 0}, {26.0f, -1.0f, 0x10001}, {0, 5.0f, 0x10000}};
    for (const Case& c : cases) {
        write_u32(board + bd::sight_mask, 0);
        write_u32(board + bd::sight_mask + 4, 0);
        wall_at = c.wall;
        barrier_at = c.barrier;
        call(game::bot_sight_test_pair, 0u, 1u);
        EXPECT_EQ(sight(0), c.bits << 1) << c.wall << " " << c.barrier;
        EXPECT_EQ(sight(1), c.bits) << c.wall << " " << c.barrier;
    }
}

TEST_F(BotBoard, EyePointsDependOnWhoLooks) {
    match_of(2, 1);
    place(0, 1, 10, 2);
    place(1, 5, 20, 6);
    write_u16(ps_of(1) + 0x114, 100);
    write_u16(rec(0) + 0x1A4, 7);
    write_u16(rec(0) + 0x1A6, 8);
    write_u16(rec(0) + 0x1A8, 9);
    write_u8(bb::bot_level, 0);
    struct Case {
        int16_t head_aim;
        uint32_t class_word;
        uint8_t kind;
        float human_eye[3], dy;
    } cases[] = {
        {-1, 1, 0, {1, 50, 2}, 95 - 50},   // human at +40, bot at 0.75 x height
        {-1, 31, 0, {1, 90, 2}, 95 - 90},  // a class that looks from 80 above
        {0, 1, 9, {7, 8, 9}, 45 - 8},      // head point when bots aim at heads; kind 9 bot 50 lower
    };
    for (const Case& c : cases) {
        write_u16(bb::head_aim_times, static_cast<uint16_t>(c.head_aim));
        write_u32(rec(0), c.class_word);
        write_u8(ps_of(1) + 0x75, c.kind);
        neighbours.clear_calls();
        call(game::bot_sight_test_pair, 0u, 1u);
        const auto tests = neighbours.calls_to(game::fn::col_segment_test);
        ASSERT_EQ(tests.size(), 1u);
        EXPECT_EQ(tests[0].f32("x"), c.human_eye[0]);
        EXPECT_EQ(tests[0].f32("y"), c.human_eye[1]);
        EXPECT_EQ(tests[0].f32("z"), c.human_eye[2]);
        EXPECT_EQ(tests[0].f32("dy"), c.dy);
        // The hit point and its distance are read back; no corners are asked for.
        EXPECT_EQ(tests[0].address("out_vertices"), 0u);
        EXPECT_NE(tests[0].address("out_x"), 0u);
        EXPECT_EQ(tests[0].address("out_distance"), tests[0].address("out_x") + 12);
        // A clear line then asks whether it crosses a marker barrier, from the same eye along the same way.
        const auto barrier = neighbours.calls_to(game::fn::marker_barrier_crossing);
        ASSERT_EQ(barrier.size(), 1u);
        EXPECT_EQ(barrier[0].words({"x", "y", "z", "dx", "dz"}), tests[0].words({"x", "y", "z", "dx", "dz"}));
        EXPECT_NE(tests[0].f32("z"), tests[0].f32("dx"));
    }
}

TEST_F(BotBoard, SightUpdateLinksNearestBotsThenRoundRobin) {
    // Humans 0 and 1, bots 2..6; bot 5 is on human 0's team. Every bot
    // stands off the axes, so the ranking needs both x and z.
    match_of(7, 2);
    for (uint32_t s = 0; s < 7; s++) write_u32(board + bd::team + 4 * s, s);
    write_u32(board + bd::team + 4 * 5, 0);
    place(0, 0, 0, 0);
    place(1, 1000, 0, 500);
    place(2, 60, 0, 80);    // 100 from human 0, but last aimed at it: ranked at 50
    place(3, 0, 0, 60);     // 60
    place(4, -48, 0, 64);   // 80
    place(5, 6, 0, 8);      // 10, a team mate of human 0
    place(6, -54, 0, -72);  // 90: the fourth of human 0's candidates, dropped
    write_u32(board + bd::last_target + 4 * 2, 0);
    for (uint32_t s : {3u, 4u, 6u}) write_u32(board + bd::last_target + 4 * s, 0xFFFFFFFF);
    write_u32(board + bd::sight_mask + 4 * 1, (1u << 4) | (1u << 3));  // human 1 already sees 3 and 4
    write_f32(bb::sight_search_start, 1.0e9f);
    write_u16(bb::head_aim_times, 0xFFFF);  // eyes above the positions
    // Each tested pair is known by the x of its line (second eye less first).
    neighbours.fake(game::fn::col_segment_test, 0u);
    EXPECT_EQ(call(game::bot_sight_update, 0u, 1u) & 0xFFFF, (1u << 1) | (1u << 2) | (1u << 3) | (1u << 4));
    std::vector<float> lines;
    for (const auto& test : neighbours.calls_to(game::fn::col_segment_test)) lines.push_back(test.f32("dx"));
    // Human 0: bots 2 (50), 3 (60), 4 (80), nearest first, never its team
    // mate 5 and not 6 (90); human 1: bots 2, 5 and 6, as it sees 3 and 4;
    // then the round-robin pair (0, 1).
    EXPECT_EQ(lines, (std::vector<float>{60, 0, -48, -940, -994, -1054, 1000}));
    EXPECT_EQ(sight(5) & 1, 0u);
    EXPECT_EQ(sight(6) & 1, 0u);
    EXPECT_EQ(read_u8(board + bd::pair_i), 0);
    EXPECT_EQ(read_u8(board + bd::pair_j), 1);

    neighbours.clear_calls();
    call(game::bot_sight_update, 0u, 0u);
    EXPECT_EQ(neighbours.count(game::fn::col_segment_test), 0u);
}

TEST_F(BotBoard, RoundRobinVisitsEveryPairAndSkipsGroupsAndOuts) {
    match_of(4, 0);
    std::vector<std::pair<int, int>> visited;
    for (int k = 0; k < 7; k++) {
        call(game::bot_sight_update, 0u, 1u);
        visited.push_back({read_u8(board + bd::pair_i), read_u8(board + bd::pair_j)});
    }
    EXPECT_EQ(visited, (std::vector<std::pair<int, int>>{{0, 1}, {0, 2}, {0, 3}, {1, 2}, {1, 3}, {2, 3}, {0, 1}}));

    // Slots 1 and 2 in one group, slot 3 out: from (0, 2) the pairs (0, 3),
    // (1, 2), (1, 3) and (2, 3) are skipped and (0, 1) is tested.
    write_u8(rec(2) + 0x128, 1);
    write_u8(rec(1) + 0x128, 1);
    write_u16(bb::players_out, 1u << 3);
    write_u8(board + bd::pair_i, 0);
    write_u8(board + bd::pair_j, 2);
    for (uint32_t s = 0; s < 4; s++) write_u32(board + bd::sight_mask + 4 * s, 0xFFFFFFFF);
    neighbours.clear_calls();
    call(game::bot_sight_update, 0u, 1u);
    EXPECT_EQ(neighbours.count(game::fn::col_segment_test), 1u);
    EXPECT_EQ(read_u8(board + bd::pair_i), 0);
    EXPECT_EQ(read_u8(board + bd::pair_j), 1);
    EXPECT_EQ(sight(1) & ((1u << 2) | (1u << 18)), 0u);  // the skipped pairs stay unlinked
    EXPECT_EQ(sight(3) & 0x70007, 0u);
}

TEST_F(BotBoard, SlotCursorsWalkBotsAndHumans) {
    match_of(5, 2);
    write_u16(bb::players_out, 1u << 3);
    std::vector<int32_t> bots, people;
    for (int k = 0; k < 4; k++) bots.push_back(static_cast<int32_t>(call(game::bot_next_slot)));
    for (int k = 0; k < 4; k++) people.push_back(static_cast<int32_t>(call(game::human_next_slot)));
    EXPECT_EQ(bots, (std::vector<int32_t>{2, 4, 2, 4}));
    EXPECT_EQ(people, (std::vector<int32_t>{1, 0, 1, 0}));
    write_u16(bb::players_out, 0x1F);
    EXPECT_EQ(static_cast<int32_t>(call(game::bot_next_slot)), -1);
}

TEST_F(BotBoard, BotsInsideASphereFleeToAMarkerOnTheirSide) {
    match_of(6, 1);
    neighbours.fake(game::fn::marker_layer_of_height, 0);
    neighbours.fake(game::fn::marker_find_nearest, 0);
    write_f32(bb::flee_search_start, 1.0e9f);
    // The sphere at (20, 5, -40); its markers 30 away along z on either side.
    plant_marker(0, 20, -40, 40, {1, 2});
    plant_marker(1, 20, -10, 41, {});
    plant_marker(2, 20, -70, 42, {});
    // Bots: 1 above by 150 (in), 2 below by 100 (out), 3 at 14 along z (in),
    // 4 at 14.2 (out), 5 nearer marker 2 (in); the human 0 stands at the centre.
    place(0, 20, 5, -40);
    place(1, 23, 155, -36);
    place(2, 23, -95, -36);
    place(3, 20, 5, -26);
    place(4, 20, 5, -25.8f);
    place(5, 20, 5, -45);
    const int32_t before[6] = {-1, 41, -1, -1, 7, -1};
    for (uint32_t s = 0; s < 6; s++) write_u32(board + bd::flee_marker + 4 * s, static_cast<uint32_t>(before[s]));
    add_sphere(20, 5, -40, 10.0f);
    call(game::danger_flee_pass);
    const int32_t flee[6] = {-1, 41, -1, 41, -1, 42};
    const int32_t replan[6] = {0, 0, 0, 1, 0, 1};
    for (uint32_t s = 0; s < 6; s++) {
        EXPECT_EQ(slot_word(bd::flee_marker, s), flee[s]) << s;
        EXPECT_EQ(slot_word(bd::replan, s), replan[s]) << s;
    }
    EXPECT_EQ(neighbours.count(game::fn::marker_find_nearest), 1u);  // once per sphere
    EXPECT_EQ(read_u8(board + bd::sphere_count), 0);

    // No marker near the sphere: nobody flees.
    neighbours.fake(game::fn::marker_find_nearest, 255);
    add_sphere(22, 6, -38, 10.0f);  // bots 3 and 5 inside
    call(game::danger_flee_pass);
    for (uint32_t s = 0; s < 6; s++) EXPECT_EQ(slot_word(bd::flee_marker, s), -1) << s;
    EXPECT_EQ(neighbours.calls_to(game::fn::marker_find_nearest).back().words({"x", "y", "z"}),
              (std::vector<uint32_t>{game::float_bits(22.0f), game::float_bits(6.0f), game::float_bits(-38.0f)}))
        << "the nearest marker to the sphere's centre";
}

TEST_F(BotBoard, OutHumanTakesOverABotOnceItsDeathImageIsShown) {
    neighbours.fake(game::fn::func_150859AC, [](uint8_t*, recomp_context* c) { c->r2 = U32(c->r4) == 4 ? 17 : 0; });
    neighbours.fake(game::fn::func_15085710);
    neighbours.fake(game::fn::camera_snap_to_object);
    write_u32(rec(1) + 0x318, 0x80450000);
    write_u16(ps_of(1) + 0x1AA, 0x55);
    write_u8(ps_of(1) + 0x84, 1);
    write_u32(board + bd::inactive_seen_mask, 0x6);
    write_u32(board + bd::carried_pickup + 4 * 4, 3);
    write_u32(board + bd::layer + 4 * 4, 2);
    write_u32(board + bd::sight_mask + 4 * 4, 0x50005);
    write_u32(board + bd::vital + 4 * 4, 6);
    write_u32(board + bd::vital + 4 * 1, 2);
    write_u32(board + bd::last_attacker + 4 * 4, 0x83);
    write_u32(board + bd::last_attacker + 4 * 1, 0x11);
    write_u16(bb::players_out, 1u << 1);
    // The swap trades the records' contents, PlayerState pointers with them;
    // each slot keeps its own camera but the bot's is lost.
    write_u16(ps_of(4) + 0x1AA, 0x66);
    write_u8(ps_of(4) + 0x84, 1);
    neighbours.fake(game::fn::char_swap_identity, [](uint8_t* m, recomp_context* c) {
        const vaddr x = U32(c->r4), y = U32(c->r5);
        const uint32_t px = game::read_u32(m, x + 0x31C), py = game::read_u32(m, y + 0x31C);
        game::write_u32(m, x + 0x31C, py);
        game::write_u32(m, y + 0x31C, px);
        game::write_u32(m, x + 0x318, 0);
    });

    write_u8(bb::death_image_level + 1, 50);
    const auto before = bytes(board, board_bytes);
    EXPECT_EQ(call(game::bot_slot_takeover, 1u, 4u), 0);
    EXPECT_TRUE(neighbours.calls().empty());
    EXPECT_EQ(bytes(board, board_bytes), before);

    write_u8(bb::death_image_level + 1, 52);
    call(game::bot_slot_takeover, 1u, 4u);  // slot 4: apart from the stats field, 3
    EXPECT_EQ(read_u16(bb::players_out), 1u << 4);
    EXPECT_EQ(read_u16(bb::death_image_fading), 1u << 1);
    EXPECT_EQ(read_u32(board + bd::inactive_seen_mask), 0x14u);
    EXPECT_EQ(slot_word(bd::carried_pickup, 1), 3);
    EXPECT_EQ(slot_word(bd::pickup_carrier, 3), 1);
    EXPECT_EQ(slot_word(bd::layer, 1), 2);
    EXPECT_EQ(slot_word(bd::vital, 1), 6);
    EXPECT_EQ(slot_word(bd::last_attacker, 1), 0x83);
    EXPECT_EQ(sight(1), 0x50005u);
    const auto changes = neighbours.calls_to(game::fn::func_15085710);
    ASSERT_EQ(changes.size(), 2u);
    EXPECT_EQ(test::declared_words(changes[0].raw(), 3), (std::vector<uint32_t>{1, 2, 17}));
    EXPECT_EQ(test::declared_words(changes[1].raw(), 3), (std::vector<uint32_t>{4, 2, 0}));
    const auto swaps = neighbours.calls_to(game::fn::char_swap_identity);
    ASSERT_EQ(swaps.size(), 1u);
    EXPECT_EQ(swaps[0].address("a"), rec(4));
    EXPECT_EQ(swaps[0].address("b"), rec(1));
    // The human's slot now holds the bot's former PlayerState, with the
    // human's +0x1AA read before the swap.
    EXPECT_EQ(read_u32(rec(1) + 0x31C), ps_of(4));
    EXPECT_EQ(read_u8(ps_of(4) + 0x84), 0);
    EXPECT_EQ(read_u16(ps_of(4) + 0x1AA), 0x55);
    EXPECT_EQ(read_u8(ps_of(4) + 0x1AF), 64);
    EXPECT_EQ(read_u8(ps_of(1) + 0x84), 1) << "the human's former state is the bot's now";
    EXPECT_EQ(read_u8(rec(1) + 0x125), 90);
    EXPECT_EQ(neighbours.calls_to(game::fn::camera_snap_to_object).at(0).address("camera"), 0x80450000u);
    EXPECT_EQ(read_u8(bb::takeover_count), 1);

    // The image now fades: a second takeover waits.
    neighbours.clear_calls();
    call(game::bot_slot_takeover, 1u, 5u);
    EXPECT_TRUE(neighbours.calls().empty());
}

// In room 63 the running script keeps, per linked character, the slot that
// holds it: a takeover tells it where the link of the taken character went.
TEST_F(BotBoard, ATakeoverInRoom63TellsTheScriptWhereTheLinkedCharacterIs) {
    neighbours.fake_all(game::fn::func_150859AC, game::fn::func_15085710, game::fn::char_swap_identity,
                        game::fn::camera_snap_to_object);
    constexpr vaddr data = 0x80460000;
    neighbours.fake(game::fn::script_data, data);
    write_u32(game::script_lists::script_current_id, 0x77);
    write_u8(rec(1) + 0x13C, 100 + 6);
    struct Row {
        int32_t room;
        uint8_t linked_id;  // id byte of the linked character, slot 6
        int32_t entry;      // -1: nothing written
    } rows[] = {{63, 22, 2}, {63, 28, 8}, {63, 29, -1}, {63, 19, -1}, {62, 22, -1}};
    for (const Row& r : rows) {
        SCOPED_TRACE(testing::Message() << r.room << " " << int{r.linked_id});
        for (vaddr a = data + 0x24B8; a < data + 0x2500; a += 4) write_u32(a, 0xEEEE);
        write_u32(game::script_lists::current_room, static_cast<uint32_t>(r.room));
        write_u8(rec(6) + 0x3B, r.linked_id);
        write_u16(bb::death_image_fading, 0);
        write_u8(bb::death_image_level + 1, 52);
        neighbours.clear_calls();
        call(game::bot_slot_takeover, 1u, 4u);
        for (int32_t j = 0; j < 9; j++) {
            EXPECT_EQ(read_u32(data + 0x24B8 + 4 * U32(j)), j == r.entry ? 0x2001u : 0xEEEEu) << j;
            EXPECT_EQ(read_u32(data + 0x24DC + 4 * U32(j)), j == r.entry ? 1u : 0xEEEEu) << j;
        }
        if (r.room == 63) {
            ASSERT_EQ(neighbours.count(game::fn::script_data), 1u);
            EXPECT_EQ(neighbours.calls_to(game::fn::script_data)[0].u32("id"), 0x77u);
        }
    }
}

TEST_F(BotBoard, CharacterCommandsReachTheSlotsCharacterByItsPlacement) {
    write_u32(game::script_commands::table_b + 4, game::fn::func_15097A8C.address);  // dispatcher 2: the character commands
    write_u8(rec(3) + 0x13F, 0x11);
    neighbours.fake(game::fn::char_by_placement_index, [](uint8_t*, recomp_context* c) {
        c->r2 = U32(c->r4) == 0x11 ? game::character_of_slot(3) : 0;
    });
    write_u16(ps_of(3) + 0x8A, 0x0101);
    EXPECT_EQ(call(game::char_command_press, 3u, 0x8000u), 1);
    EXPECT_EQ(neighbours.calls_to(game::fn::char_by_placement_index).at(0).u32("index"), 0x11u);
    EXPECT_EQ(read_u16(ps_of(3) + 0x8C), 0x8000);
    EXPECT_EQ(read_u16(ps_of(3) + 0x8A), 0x0101);

    EXPECT_EQ(call(game::char_command_send, 3u, 97u, 0x2000u), 1);
    EXPECT_EQ(read_u16(ps_of(3) + 0x8C), 0x2000);
    EXPECT_EQ(read_u16(ps_of(3) + 0x8A), 0x2000);
    EXPECT_EQ(read_u8(ps_of(3) + 0x8E), 2);

    // The move command sets the move key and restarts the move the key finds.
    constexpr vaddr move = 0x80470000;
    neighbours.fake(game::fn::char_type_find_move, move);
    write_u8(rec(3) + 0x232, 2);
    write_u32(rec(3) + 0x218, 0x80471111);
    write_u16(rec(3) + 0x21C, 45);
    EXPECT_EQ(call(game::char_command_move, 3u, 6u), 1);
    EXPECT_EQ(read_u8(rec(3) + 0x232), 6);
    EXPECT_EQ(read_u32(rec(3) + 0x218), move);
    EXPECT_EQ(read_u16(rec(3) + 0x21C), 0);
    ASSERT_EQ(neighbours.count(game::fn::char_type_find_move), 1u);
    EXPECT_EQ(neighbours.calls_to(game::fn::char_type_find_move)[0].u32("key"), 6u);
    EXPECT_EQ(read_u16(ps_of(3) + 0x8C), 0x2000) << "no button press";

    write_u8(rec(4) + 0x13F, 0x12);  // no character at that placement
    EXPECT_EQ(call(game::char_command_move, 4u, 5u), 0);
    EXPECT_EQ(call(game::char_command_send, 26u, 97u, 1u), 0);  // past the records
}

TEST_F(BotBoard, WithoutABoardNothingIsTouched) {
    match_of(4, 2);
    place(1, 5, 0, 0);
    write_u8(bb::death_image_level + 1, 60);
    write_u32(bb::current, 0);
    for (uint32_t o = 0; o < board_bytes; o += 4) write_u32(board + o, 0x5A5A5A5A);
    const auto before = bytes(board, board_bytes);
    const auto characters = bytes(rec(0), 16 * game::character_record::size);
    const auto globals = bytes(bb::players_out, 0x18);
    add_sphere(1, 2, 3, 4);
    call(game::bot_preferences_init);
    call(game::bot_sight_test_pair, 0u, 1u);
    EXPECT_EQ(call(game::bot_sight_update, 0u, 1u), 0);
    EXPECT_EQ(static_cast<int32_t>(call(game::bot_next_slot)), -1);
    EXPECT_EQ(call(game::human_next_slot), 0);
    call(game::danger_flee_pass);
    call(game::bot_slot_takeover, 1u, 3u);
    EXPECT_EQ(bytes(board, board_bytes), before);
    EXPECT_EQ(bytes(rec(0), 16 * game::character_record::size), characters);
    EXPECT_EQ(bytes(bb::players_out, 0x18), globals);
    EXPECT_TRUE(neighbours.calls().empty());

    // Slots past the board's arrays are refused with a board too.
    write_u32(bb::current, board);
    EXPECT_EQ(call(game::bot_sight_update, 16u, 1u), 0);
    call(game::bot_slot_takeover, 16u, 3u);
    call(game::bot_slot_takeover, 1u, 16u);
    EXPECT_EQ(read_u16(bb::players_out), 0);
}

} // namespace
