// The character probe over the collision sets, the probe box's height, and
// the timed zones on the real heap.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "game/characters/attacks.h"
#include "game/characters/character_frame.h"
#include "game/characters/character_record.h"
#include "game/collision/character_passes.h"
#include "game/collision/world.h"
#include "game/frame.h"
#include "game/gfx/leaf_maths.h"
#include "game/hud/collision_probe.h"
#include "game/hud/timed_zones.h"
#include "game/kernel/heap.h"
#include "game/player/player_state.h"
#include "support/game_fixture.h"
#include "support/game_heap.h"
#include "support/game_maths.h"

namespace probe_and_zones_test {

using game::float_bits;
using game::vaddr;
namespace cr = game::character_record;
namespace tb = game::timed_block;
using namespace game::probe_data;

class CharacterProbe : public test::GameFixture {
protected:
    void SetUp() override {
        GameFixture::SetUp();
        enter_game_routines();
        neighbours.fake(game::fn::col_select_set, [this](uint8_t*, recomp_context* c) {
            selected = S32(c->r4);
            log += "select " + std::to_string(selected) + "; ";
        });
        neighbours.fake(game::fn::col_sweep_dynamic, [this](uint8_t* r, recomp_context* c) {
            const test::DeclaredCall sweep = neighbours.last(game::fn::col_sweep_dynamic);
            swept = {sweep.f32("x"), sweep.f32("y"), sweep.f32("z")};
            log += "sweep; ";
            handed.push_back({sweep.address("character"), sweep.u32("mark_objects")});
            game::write_u8(r, sweep_mode, 9);
            c->r2 = 2;
        });
        neighbours.fake(game::fn::ledge_search, [this](uint8_t*, recomp_context*) {
            const test::DeclaredCall ledge = neighbours.last(game::fn::ledge_search);
            log += "ledge; ";
            EXPECT_EQ((std::vector<float>{ledge.f32("x"), ledge.f32("y"), ledge.f32("z")}),
                      (std::vector<float>{10.0f, 20.0f, 30.0f}));
            handed.push_back({ledge.address("character"), ledge.u32("zero") + ledge_mark});
        });
        character = game::character_of_slot(5);
        write_u32(character + cr::class_word, 7);
        write_u8(character + cr::type, 10);
        write_u16(character + cr::bounds_height, 50);
        write_f32(character + cr::scale_y, 1.0f);
        write_f32(character + cr::scale_x, 1.0f);
        write_u8(game::character_data::player_count, 1);
    }

    // Probes at (10, 20, 30): three distinct coordinates; the sweep option 6
    // differs from every ledges word handed.
    static constexpr int32_t sweep_option = 6;
    int32_t probe(uint32_t ledges) {
        return game::fn::char_col_probe_sets(rdram, &ctx, 10.0f, 20.0f, 30.0f, game::into(character), sweep_option,
                                             ledges);
    }

    void set_probe(float probe_y) { call(game::char_probe_height_set, character, 0u, float_bits(probe_y), 0u); }

    vaddr character = 0;
    int32_t selected = -1;
    std::string log;
    std::vector<float> swept;  // the point of the last sweep
    // Each sweep's and ledge search's character and last word (a ledge
    // search's marked by ledge_mark), in order.
    static constexpr uint32_t ledge_mark = 0x1000;
    std::vector<std::pair<vaddr, uint32_t>> handed;
};

TEST_F(CharacterProbe, SetsInTheirOrder) {
    struct Row {
        const char* what;
        uint8_t enabled[4];
        uint8_t ready;
        uint32_t flags, ledges;
        int32_t contacts;
        const char* log;
    };
    const Row rows[] = {
        {"all sets disabled", {0, 2, 0, 255}, 1, 0, 1, 0, "select 0; "},
        {"every set, 3 first, then the ledges without set 3",
         {1, 1, 1, 1},
         1,
         0,
         1,
         8,
         "select 3; sweep; select 2; sweep; select 1; sweep; select 0; sweep; "
         "select 0; ledge; select 1; ledge; select 2; ledge; select 0; "},
        {"a character that ignores the others skips set 3", {1, 0, 0, 1}, 1, ignores_characters, 0, 2,
         "select 0; sweep; select 0; "},
        {"collision not loaded: selected but not swept", {1, 0, 1, 0}, 0, 0, 1, 0,
         "select 2; select 0; select 0; select 2; select 0; "},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.what);
        log.clear();
        swept.clear();
        handed.clear();
        for (uint32_t s = 0; s < 4; s++) write_u8(col_set_enabled + s, r.enabled[s]);
        write_u8(col_ready, r.ready);
        write_u32(character + cr::flags, r.flags);
        write_u8(character + probe_mark, 3);
        write_u8(sweep_mode, 1);
        write_f32(sweep_contacts, 5.0f);
        EXPECT_EQ(probe(r.ledges), r.contacts);
        EXPECT_EQ(read_f32(probe_height), 120.0f) << "the body's 100 and the probe's 20 above its feet";
        EXPECT_EQ(log, r.log);
        EXPECT_EQ(selected, 0);
        EXPECT_EQ(read_u8(sweep_mode), 1) << "the caller's sweep mode is given back";
        EXPECT_EQ(read_u8(character + probe_mark), 0);
        EXPECT_EQ(read_f32(sweep_contacts), no_contact);
        EXPECT_EQ(read_f32(sweep_contacts + 4), no_contact);
        if (!swept.empty()) { EXPECT_EQ(swept, (std::vector<float>{10.0f, 20.0f, 30.0f})) << "each sweep at the probe's point"; }
        // The sweeps are handed the caller's option, the ledge searches 0;
        // both the probed character.
        for (const auto& [who, word] : handed) {
            EXPECT_EQ(who, character);
            EXPECT_TRUE(word == U32(sweep_option) || word == ledge_mark) << std::hex << word;
        }
    }
}

TEST_F(CharacterProbe, ProbeHeightRules) {
    struct Row {
        const char* what;
        uint32_t slot, class_word;
        uint8_t type, sub_kind, water;
        float floor_dist, above;
        float height, centre;
    };
    const Row rows[] = {
        {"class 45 keeps its size however far above", 5, 45, 10, 0, 0, 0, 5000, 180, 90},
        {"other classes add the distance to the probe", 5, 7, 10, 0, 0, 0, 40, 140, 70},
        {"a probe below the feet adds its distance too", 5, 7, 10, 0, 0, 0, -40, 140, 70},
        {"the single-matrix kind has its centre at the feet", 5, 7, 10, 5, 0, 0, 0, 100, 0},
        {"type 0x28", 5, 7, 0x28, 0, 0, 0, 0, 80, 60},
        {"type 0x25 halves an odd height", 5, 7, 0x25, 0, 0, 0, 31, 51, 75.5f},
        {"a player on the ground gets the 0x25 rule", 0, 7, 0x25, 0, 0, 0, 31, 51, 75.5f},
        {"a player off the ground keeps the plain rule", 0, 7, 0x25, 0, 0, 12.0f, 31, 101, 50},
        {"in water the plain rule first", 5, 7, 0x28, 0, 1, 0, 0, 100, 50},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.what);
        character = game::character_of_slot(r.slot);
        for (uint32_t i = 0; i < cr::size; i += 4) write_u32(character + i, 0);
        write_u32(character + cr::class_word, r.class_word);
        write_u8(character + cr::type, r.type);
        write_u8(character + cr::sub_kind, r.sub_kind);
        write_u8(character + cr::water, r.water);
        write_f32(character + cr::floor_dist, r.floor_dist);
        write_u16(character + cr::bounds_height, 50);
        write_f32(character + cr::scale_x, 1.0f);
        write_f32(character + cr::scale_y, 1.0f);
        write_f32(character + cr::pos[1], 200.0f);
        set_probe(200.0f + r.above);
        EXPECT_EQ(read_f32(probe_height), r.height);
        EXPECT_EQ(read_f32(probe_centre_height), r.centre);
    }
}

TEST_F(CharacterProbe, TriangleToATurnedLocalFrame) {
    const vaddr v = 0x80200000, record = 0x80200100, out = 0x80200200;
    const int16_t corners[9] = {10, 5, 0, 0, 6, 10, -10, 7, 0};
    for (uint32_t i = 0; i < 9; i++) write_u16(v + 2 * i + 100, static_cast<uint16_t>(corners[i]));
    for (uint32_t k = 0; k < 3; k++) write_u32(record + 4 * k, v + 6 * k);
    // a = 0.5, b = 0.75 about (3, 1, -4), base 100: every term and both
    // origin coordinates count (dx = x - 3, dz = z + 4).
    game::call(rdram, &ctx, game::col_tri_to_local, record, out, float_bits(0.5f), float_bits(0.75f), float_bits(3.0f),
               float_bits(1.0f), float_bits(-4.0f), 100u);
    const float want[9] = {7.25f, 4, -0.5f, 4.75f, 5, 12, -7.75f, 6, 9.5f};
    for (uint32_t i = 0; i < 9; i++) EXPECT_EQ(read_f32(out + 4 * i), want[i]) << i;
}

class TimedZones : public test::GameFixture {
protected:
    static constexpr vaddr test_routine = 0x15700000;
    static constexpr vaddr effect_routine = 0x15700010;

    void SetUp() override {
        GameFixture::SetUp();
        enter_game_routines();
        test::plant_game_maths(rdram);
        test::start_game_heap(rdram, &ctx, neighbours, 0x10000);
        for (uint32_t k = 0; k < 3; k++) write_u32(game::timed_zone_data::timed_block_tests + 4 * k, test_routine);
        write_u32(game::timed_zone_data::timed_block_effects, effect_routine);
        neighbours.fake(test_routine, [this](uint8_t* r, recomp_context* c) {
            tested.push_back(game::read_s16(r, U32(c->r4) + tb::centre[0]));
            c->r2 = 1;
        });
        neighbours.fake(effect_routine);
        ticks(1);
    }

    void ticks(int32_t n) { write_u32(game::character_frame::frame_ticks, U32(n)); }
    vaddr alloc(int16_t timer, uint8_t delay, int16_t id) {
        return U32(call(game::timed_block_alloc, 32u, 0u, U32(timer), U32(delay), 0u, U32(id), 0u, 0u));
    }
    std::vector<vaddr> list() {
        std::vector<vaddr> out;
        for (vaddr e = read_u32(game::timed_zone_data::timed_blocks); e != 0; e = read_u32(e)) out.push_back(e);
        return out;
    }
    uint8_t owner_of(vaddr block) { return static_cast<uint8_t>(read_u32(block - 4) >> 24); }

    std::vector<int16_t> tested;
};

TEST_F(TimedZones, DelayTimerAndOrder) {
    const vaddr delayed = alloc(-1, 3, 1);
    const vaddr once = alloc(1, 0, 2);
    const vaddr zero = alloc(0, 0, 3);
    const vaddr forever = alloc(-1, 0, 4);
    const vaddr negative = alloc(-5, 0, 5);
    ASSERT_EQ(list(), (std::vector<vaddr>{delayed, once, zero, forever, negative}));
    for (int frame = 1; frame <= 5; frame++) {
        tested.clear();
        call(game::timed_blocks_tick);
        // Delay 3 at one tick a frame: first tested in frame d + 1.
        EXPECT_EQ(std::count(tested.begin(), tested.end(), 1), frame >= 4 ? 1 : 0) << frame;
        if (frame == 1) {
            // Expiring entries run their test in the frame they go, and do
            // not make the walk skip their successors.
            EXPECT_EQ(tested, (std::vector<int16_t>{2, 3, 4, 5}));
            EXPECT_EQ(list(), (std::vector<vaddr>{delayed, forever}));
            EXPECT_EQ(owner_of(once), static_cast<uint8_t>(game::heap::Owner::one_frame));
        }
    }
    EXPECT_EQ(static_cast<int16_t>(read_u16(forever + tb::timer)), -1);
    EXPECT_EQ(neighbours.count(effect_routine), 4u + 1u + 1u + 2u + 2u);
}

// A timer counts down by the frame's ticks; the entry leaves from the
// middle of the list when it runs out, its neighbours linked up.
TEST_F(TimedZones, ATimerCountsDownAndItsEntryLeavesTheMiddleOfTheList) {
    const vaddr first = alloc(-1, 0, 1), timed = alloc(5, 0, 2), quick = alloc(1, 0, 3), last = alloc(-1, 0, 4);
    ticks(2);
    std::vector<int16_t> timers;
    for (int frame = 0; frame < 2; frame++) {
        call(game::timed_blocks_tick);
        timers.push_back(static_cast<int16_t>(read_u16(timed + tb::timer)));
        EXPECT_EQ(list(), (std::vector<vaddr>{first, timed, last})) << "the quick one gone after the counting one";
    }
    EXPECT_EQ(owner_of(quick), static_cast<uint8_t>(game::heap::Owner::one_frame));
    EXPECT_EQ(timers, (std::vector<int16_t>{3, 1}));
    call(game::timed_blocks_tick);
    EXPECT_EQ(list(), (std::vector<vaddr>{first, last}));
    EXPECT_EQ(owner_of(timed), static_cast<uint8_t>(game::heap::Owner::one_frame));
}

TEST_F(TimedZones, DelayNeverGoesNegative) {
    const vaddr e = alloc(-1, 2, 1);
    ticks(5);
    call(game::timed_blocks_tick);
    EXPECT_EQ(read_u8(e + tb::delay), 0);
    EXPECT_TRUE(tested.empty());
    call(game::timed_blocks_tick);
    EXPECT_EQ(tested.size(), 1u);
}

TEST_F(TimedZones, CreateLinksToItsSource) {
    const vaddr position = 0x80400000, size = 0x80400010;
    const vaddr e = U32(call(game::timed_block_create, U32(-1), 0u, 2u, 20u, 21u, 22u, 64u, position, size));
    ASSERT_NE(e, 0u);
    EXPECT_EQ(read_u8(e + tb::test_kind), game::timed_zone_data::linked_test);
    EXPECT_EQ(read_u8(e + tb::effect_kind), 2);
    EXPECT_EQ(static_cast<int16_t>(read_u16(e + tb::timer)), -1);
    EXPECT_EQ(read_u8(e + tb::delay), 0);
    EXPECT_EQ(read_u16(e + tb::half_length), 20);
    EXPECT_EQ(read_u16(e + tb::half_width), 21);
    EXPECT_EQ(read_u16(e + tb::half_height), 22);
    EXPECT_EQ(read_u8(e + tb::yaw), 64);
    EXPECT_EQ(read_u32(e + tb::linked_position), position);
    EXPECT_EQ(read_u32(e + tb::linked_size), size);
    for (uint32_t i = 0; i < 3; i++) EXPECT_EQ(read_u16(e + tb::centre[i]), 0u) << i;
    EXPECT_EQ(list(), std::vector<vaddr>{e});
    // A delay and a timer of their own reach their fields.
    const vaddr later = U32(call(game::timed_block_create, 90u, 7u, 1u, 20u, 21u, 22u, 0u, position, size));
    EXPECT_EQ(read_u16(later + tb::timer), 90u);
    EXPECT_EQ(read_u8(later + tb::delay), 7);
}

TEST_F(TimedZones, AFullHeapStopsTheGameAndLeavesTheList) {
    const vaddr first = alloc(-1, 0, 1);
    const auto stop = stop_of([&] { call(game::timed_block_alloc, 0x20000u, 0u, 0u, 0u, 0u, 0u, 0u, 0u); });
    ASSERT_TRUE(stop);
    EXPECT_EQ(stop->trap, game::fn::fatal_error_trap.address);
    EXPECT_EQ(list(), std::vector<vaddr>{first});
}

TEST_F(TimedZones, BoxTestAgainstThePlayer) {
    namespace ps = game::player_state;
    const vaddr player = game::character_of_slot(0);
    const vaddr state = 0x80400100;
    write_u32(player + cr::player_state, state);
    write_u16(state + ps::aim_height, 40);
    write_u16(state + ps::size_radius, 10);
    write_u16(state + ps::size_radius_b, 5);
    const vaddr position = 0x80400000, size = 0x80400010;
    write_u16(position, 100);
    write_u16(position + 2, 0);
    write_u16(position + 4, 0);
    const vaddr e = alloc(-1, 0, 0);
    write_u32(e + tb::linked_position, position);
    write_u32(e + tb::linked_size, size);
    struct Row {
        const char* what;
        int16_t linked_size;
        float x, y, z;
        uint32_t inside;
    };
    // Half extents from the linked size / 32; the player widens them by 5
    // along (z at yaw 0), 10 across (x) and half its height 20 up and down.
    const Row rows[] = {
        {"inside", 320, 100, 0, 0, 1},
        {"exactly on the side face is outside", 320, 120, 0, 0, 0},
        {"just inside the side", 320, 119.5f, 0, 0, 1},
        {"exactly on the far face is outside", 320, 100, 0, 15, 0},
        {"exactly on the top face is outside", 320, 100, 30, 0, 0},
        {"just below the top", 320, 100, 29.5f, 0, 1},
        {"a size of 31 makes a zero box", 31, 109, 0, 0, 1},
        {"a size of -33 gives -1", -33, 108.9f, 0, 0, 1},
        {"and the player must reach into it", -33, 109, 0, 0, 0},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.what);
        write_u16(size, static_cast<uint16_t>(r.linked_size));
        write_f32(player + cr::pos[0], r.x);
        write_f32(player + cr::pos[1], r.y - 20.0f);
        write_f32(player + cr::pos[2], r.z);
        EXPECT_EQ(call(game::timed_block_test_linked, e), r.inside);
    }
    EXPECT_EQ(static_cast<int16_t>(read_u16(e + tb::half_height)), -1);
    // The plain box test keeps the entry's own centre and extents: the
    // linked position and size are not read.
    write_u16(size, 320);
    write_f32(player + cr::pos[0], 100.0f);
    write_f32(player + cr::pos[1], -20.0f);
    write_f32(player + cr::pos[2], 0.0f);
    for (const auto& [centre_x, inside] : {std::pair{int16_t{500}, 0u}, {int16_t{105}, 1u}}) {
        write_u16(e + tb::centre[0], static_cast<uint16_t>(centre_x));
        for (auto f : {tb::half_length, tb::half_width, tb::half_height}) write_u16(e + f, 2);
        EXPECT_EQ(call(game::timed_block_test_box, e), inside) << centre_x;
        EXPECT_EQ(static_cast<int16_t>(read_u16(e + tb::centre[0])), centre_x);
        EXPECT_EQ(read_u16(e + tb::half_length), 2u);
    }
}

// A turned zone: along = dz c + dx s, across = dx c - dz s at yaw 21
// (s = 0.4929, c = 0.8701). Half length 20, width 2, height 10, widened by
// the player's along 5, across 10 and half height 20: |along| < 25 and
// |across| < 12. Each point lies inside the turned box and outside it for a
// wrong form: the yaw ignored, the sine's sign flipped, sine and cosine
// swapped.
TEST_F(TimedZones, ATurnedBoxTestsAlongAndAcrossItsFacing) {
    namespace ps = game::player_state;
    const vaddr player = game::character_of_slot(0);
    const vaddr state = 0x80400100;
    write_u32(player + cr::player_state, state);
    write_u16(state + ps::aim_height, 40);
    write_u16(state + ps::size_radius, 10);
    write_u16(state + ps::size_radius_b, 5);
    const vaddr e = alloc(-1, 0, 100);
    write_u16(e + tb::centre[2], static_cast<uint16_t>(-50));
    write_u16(e + tb::half_length, 20);
    write_u16(e + tb::half_width, 2);
    write_u16(e + tb::half_height, 10);
    write_u8(e + tb::yaw, 21);
    struct Row {
        const char* what;
        float dx, dz;
        uint32_t inside;
    };
    const Row rows[] = {
        // along 22.33, across -1.16; flipped: across 18.56; swapped: across -12.47.
        {"far along the facing", 10, 20, 1},
        // along 13.37, across 7.37; unturned: across 13; flipped: across 15.25.
        {"to the side of the facing", 13, 8, 1},
        // along 4.29, across 13.66: outside however near the centre.
        {"past the width", 14, -3, 0},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.what);
        write_f32(player + cr::pos[0], 100.0f + r.dx);
        write_f32(player + cr::pos[1], -20.0f);
        write_f32(player + cr::pos[2], -50.0f + r.dz);
        EXPECT_EQ(call(game::timed_block_test_box, e), r.inside);
    }
}

TEST_F(TimedZones, TheAreaAttackStrikesAtTheCentreWithTheHalfLengthAsRadius) {
    neighbours.fake(game::fn::area_attack_at, 1u);
    const vaddr e = alloc(-1, 0, 11);
    write_u16(e + tb::centre[1], static_cast<uint16_t>(-22));
    write_u16(e + tb::centre[2], 33);
    write_u16(e + tb::half_length, 77);
    write_u16(e + tb::half_width, 5);
    write_u16(e + tb::half_height, 6);
    EXPECT_EQ(call(game::timed_block_area_attack, e), 0u);
    const auto attacks = neighbours.calls_to(game::fn::area_attack_at);
    ASSERT_EQ(attacks.size(), 1u);
    EXPECT_EQ(attacks[0].f32("x"), 11.0f);
    EXPECT_EQ(attacks[0].f32("y"), -22.0f);
    EXPECT_EQ(attacks[0].f32("z"), 33.0f);
    EXPECT_EQ(attacks[0].u32("number"), 77u);
    EXPECT_EQ(attacks[0].u32("launcher"), 255u);
    EXPECT_EQ(attacks[0].u32("heading"), 0u);
    EXPECT_EQ(attacks[0].u32("link"), 0u);
    EXPECT_EQ(attacks[0].address("source"), 0u);
}

TEST_F(TimedZones, PlayerHitsHonourTheirGuards) {
    neighbours.fake(game::fn::char_hit_from_object);
    const vaddr player = game::character_of_slot(0);
    write_u16(player + cr::yaw, 0x1234);
    struct Row {
        const char* what;
        recomp_func_t* fn;
        uint8_t busy, reacting, cutscene;
        uint32_t flags;
    };
    const Row rows[] = {
        {"kind 4", game::timed_block_hit_player, 0, 0, 0, 4},
        {"kind 4 waits for a cutscene", game::timed_block_hit_player, 0, 0, 1, 0},
        {"kind 5 does not", game::timed_block_hit_player_f5, 0, 0, 1, 5},
        {"kind 0x40", game::timed_block_hit_player_f40, 0, 0, 0, 0x40},
        {"kind 1", game::timed_block_hit_player_f1, 0, 0, 0, 1},
        {"kind 1 in a hit reaction: nothing", game::timed_block_hit_player_f1, 0, 1, 0, 0},
        {"a busy player: nothing", game::timed_block_hit_player_f1, 1, 0, 0, 0},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.what);
        neighbours.clear_calls();
        write_u8(player + cr::action_hold, r.busy);
        write_u8(player + cr::hit_immunity, r.reacting);
        write_u8(game::character_frame::scene_running, r.cutscene);
        call(r.fn, 0u);
        const auto hits = neighbours.calls_to(game::fn::char_hit_from_object);
        ASSERT_EQ(hits.size(), r.flags != 0 ? 1u : 0u);
        if (r.flags != 0) {
            EXPECT_EQ(hits[0].address("target"), player);
            EXPECT_EQ(hits[0].u32("flags"), r.flags);
            EXPECT_EQ(hits[0].u32("yaw"), 0x1234u);
            EXPECT_EQ(hits[0].u32("owner"), 0xFFFFFFFFu);
        }
    }
}

} // namespace probe_and_zones_test
