// The level's small effects on the real object lists, heap and maths, with
// scripted random draws and the effects they create recorded at their
// addresses: bounded effect queues (overflow, draining, restarts, release at
// once), region drops (the 50-tick camera test, the accumulator, the drop's
// records), floor particles and their hooks, the ring template, the streak
// arc, and the character marker with its trails and messages.
#include <gtest/gtest.h>

#include <array>
#include <bit>
#include <cmath>
#include <string>
#include <vector>
#include <optional>

#include "game/camera/camera_record.h"
#include "game/emitters/effect_queue.h"
#include "game/emitters/level_effects.h"
#include "game/frame.h"
#include "game/gfx/matrix.h"
#include "game/gfx/viewports.h"
#include "game/modes/object_lists.h"
#include "support/game_fixture.h"
#include "support/game_heap.h"
#include "support/heap_walk.h"
#include "support/game_maths.h"
#include "support/random_draws.h"
#include "game/behaviours/common/angles.h"
#include "game/behaviours/common/entities.h"
#include "game/behaviours/common/geometry.h"
#include "game/behaviours/common/lit_chunks.h"
#include "game/behaviours/common/sprite_colours.h"
#include "game/collision/point_queries.h"
#include "game/collision/world.h"
#include "game/debris_effects/image_passes.h"
#include "game/debris_effects/landing.h"
#include "game/effects/particles.h"
#include "game/effects/template_effects.h"
#include "game/hud/floor_contact.h"
#include "game/modes/sprite_objects.h"

namespace effect_queues_test {

using game::vaddr;
namespace eq = game::effect_queue;

// The record's last word: the creator copies a whole particle template.
uint32_t record_end(uint8_t* r, const test::DeclaredCall& made) {
    // Tests fill the stack with 0xA5A5A5A5 first and expect 0 here, so a template whose tail was
    // never cleared shows up as a nonzero word.
    return game::read_u32(r, made.address("source") + game::particle_template::size - 4);
}

// Shared setup for the effect tests: the game's routines run on a planted heap and planted maths
// tables, while routines they call are faked per test and record their arguments. Random draws
// come from a script, which lets a test work out each result by hand.
class EffectQueues : public test::GameFixture {
protected:
    static constexpr vaddr release_decal = 0x15F00010, release_mark = 0x15F00020;

    void SetUp() override {
        GameFixture::SetUp();
        enter_game_routines();
        test::start_game_heap(rdram, &ctx, neighbours, 0x20000);
        write_u8(game::object_data::object_cursor_count, 0xFF);
        write_u32(0x800BE9E4, 1);  // frame_ticks
        // The release table is indexed by an effect's kind, four bytes an entry, so kind 1 reaches
        // release_decal and kind 2 release_mark.
        write_u32(eq::release_table + 4, release_decal);
        write_u32(eq::release_table + 8, release_mark);
        neighbours.fake(release_decal);
        neighbours.fake(release_mark);
        test::plant_game_maths(rdram);
        draws.emplace(neighbours);
        write_f32(0x800BE9A4, 1.0f);  // frame_time
    }

    // Empty until SetUp fills it, after the heap and the maths tables are in place. script_unit
    // feeds the draws between 0 and 1, script_u32 the integer draws, and order() spells the
    // sequence made as R and U.
    std::optional<test::RandomDraws> draws;

    vaddr make(uint32_t limit, uint32_t hold, uint32_t flags) {
        return U32(call(game::class29_create, limit, hold, flags));
    }
    uint32_t push(vaddr q, vaddr effect, uint32_t kind = 1) { return U32(call(game::effect_queue_push, q, effect, kind)); }
    void update(vaddr q) { call(game::effect_queue_update, q); }

    // Gives the first argument of each call to the routine in call order, so comparing the list
    // checks which effects were released and also their sequence.
    std::vector<uint32_t> released(vaddr routine) const {
        std::vector<uint32_t> out;
        for (const auto& c : neighbours.calls_to(routine)) out.push_back(c.args[0]);
        return out;
    }
    int32_t count(vaddr q) { return static_cast<int32_t>(read_u32(q + eq::count)); }
    // Read as signed, because a running timer goes one below zero, to -1, before draining starts.
    int16_t timer(vaddr q) { return static_cast<int16_t>(read_u16(q + eq::hold_timer)); }
};

TEST_F(EffectQueues, AQueueIsAClass29ObjectWithItsTimerAtTheHoldTime) {
    // The flags argument is 0x101 so that a stored value of 1 shows the upper bits were dropped.
    const vaddr q = make(12, 1000, 0x101);
    ASSERT_NE(q, 0u);
    EXPECT_EQ(read_u8(q + game::listed_object::class_no), 29);
    EXPECT_EQ(read_u8(q + game::listed_object::group), 0u);
    EXPECT_EQ(read_u32(game::object_list_head(0, eq::queue_class)), q) << "on group 0's list of its class";
    EXPECT_EQ(read_u32(q + eq::limit), 12u);
    EXPECT_EQ(read_u16(q + eq::hold_time), 1000);
    EXPECT_EQ(timer(q), 1000);
    EXPECT_EQ(read_u8(q + eq::flags), 1) << "the low byte of the flags";
    EXPECT_EQ(count(q), 0);
}

TEST_F(EffectQueues, TheFifthPushOfAQueueOfFourReleasesTheFirst) {
    const vaddr q = make(4, 300, 0);
    for (uint32_t i = 1; i <= 4; i++) EXPECT_EQ(push(q, 0x80500000 + i), 1u);
    EXPECT_TRUE(released(release_decal).empty());
    EXPECT_EQ(push(q, 0x80500005), 1u);
    EXPECT_EQ(released(release_decal), (std::vector<uint32_t>{0x80500001}));
    EXPECT_EQ(count(q), 4);
    const vaddr oldest = read_u32(q + eq::oldest);
    EXPECT_EQ(read_u32(oldest + eq::effect), 0x80500002u);
    // The entry that becomes the oldest must have its link to an older one cleared, or the list
    // would still lead to the entry just taken out.
    EXPECT_EQ(read_u32(oldest + eq::older), 0u);
    EXPECT_EQ(read_u32(read_u32(q + eq::newest) + eq::effect), 0x80500005u);
    // A kind of 0 is forgotten, not released.
    push(q, 0x80500006, 0);
    push(q, 0x80500007);
    push(q, 0x80500008);
    push(q, 0x80500009);
    EXPECT_EQ(released(release_decal), (std::vector<uint32_t>{0x80500001, 0x80500002, 0x80500003, 0x80500004, 0x80500005}));
}

TEST_F(EffectQueues, AStoppedTimerNeverDrains) {
    // With flags 0 the timer is not running: it stays at its hold time of 3 through twenty
    // updates, far more than the hold time, and the entry stays queued.
    const vaddr q = make(4, 3, 0);
    push(q, 0x80500001);
    for (int i = 0; i < 20; i++) update(q);
    EXPECT_EQ(count(q), 1);
    EXPECT_EQ(timer(q), 3);
    EXPECT_TRUE(released(release_decal).empty());
}

TEST_F(EffectQueues, ARunningTimerDrainsOnePerFrameFromTheFrameAfterItFalls) {
    // Hold time 2 with the running flag set. Three updates take the timer 2, 1, 0, -1 and release
    // nothing; the fourth finds it below zero and releases the oldest entry.
    const vaddr q = make(12, 2, 1);
    push(q, 0x80500001, 2);
    push(q, 0x80500002, 2);
    push(q, 0x80500003, 2);
    update(q);  // 2 -> 1
    update(q);  // 1 -> 0
    update(q);  // 0 -> -1: only counts down
    EXPECT_EQ(timer(q), -1);
    EXPECT_TRUE(released(release_mark).empty());
    update(q);
    EXPECT_EQ(released(release_mark), (std::vector<uint32_t>{0x80500001}));
    EXPECT_EQ(count(q), 2);
    // A push while draining restarts the timer and stops the draining.
    push(q, 0x80500004, 2);
    EXPECT_EQ(timer(q), 2);
    // Takes the restarted timer from 2 to 1, so all three entries are still there: two left from
    // before and the new one.
    update(q);
    EXPECT_EQ(count(q), 3);
    // These two updates bring the timer to -1 without draining. Of the five that follow, three
    // release the remaining entries and two run on an empty queue, which must leave both ends at
    // 0.
    for (int i = 0; i < 2; i++) update(q);
    for (int i = 0; i < 5; i++) update(q);
    EXPECT_EQ(released(release_mark), (std::vector<uint32_t>{0x80500001, 0x80500002, 0x80500003, 0x80500004}));
    EXPECT_EQ(count(q), 0);
    EXPECT_EQ(read_u32(q + eq::newest), 0u);
    EXPECT_EQ(read_u32(q + eq::oldest), 0u);
}

TEST_F(EffectQueues, WithoutAQueueTheEffectIsReleasedAtOnce) {
    // A queue address of 0 returns 0, where an accepted push returns 1, and the effect goes
    // straight to its kind's release routine. Kind 0 has none to call, so the second effect does
    // not appear in the list.
    EXPECT_EQ(push(0, 0x80500001), 0u);
    EXPECT_EQ(push(0, 0x80500002, 0), 0u);
    EXPECT_EQ(released(release_decal), (std::vector<uint32_t>{0x80500001}));
}

// Region drops: an emitter made from a parameter block, its leaf search and
// the chunks it makes faked; `chunks` answers each made chunk.
class RegionDrops {
public:
    static constexpr vaddr params = 0x80560000, cameras = 0x80570000, chunks = 0x80580000;
};

namespace rd = game::region_drop;

TEST_F(EffectQueues, RegionDropsTestTheCamerasOnceEveryFiftyTicks) {
    neighbours.fake(game::fn::col_select_set);
    neighbours.fake(game::fn::coltree_find_region, 0);
    neighbours.fake(game::fn::lit_model_chunk_create, 0);
    write_u32(game::camera_records, RegionDrops::cameras);
    write_u32(game::last_view_index, 0);
    // The limit is a squared distance: 1.0e6 stands for 1000. From the start at 400 on each axis,
    // an eye at 800 gives 3 x 400 x 400 = 480000, which is inside.
    write_f32(game::region_drop_data::camera_near_squared, 1.0e6f);
    // The region starts at (400, 400, 400): an eye at (800, 800, 800) is
    // within 1000 of it, one that added the start on any axis would not be.
    for (uint32_t k = 0; k < 3; k++) write_f32(RegionDrops::params + (rd::start - rd::params) + 4 * k, 400.0f);
    call(game::room_region_object_create, RegionDrops::params, 0u);
    const vaddr e = read_u32(game::object_list_head(1, rd::object_class));
    ASSERT_NE(e, 0u);
    for (uint32_t k = 1; k < 3; k++) write_f32(RegionDrops::cameras + 0x2F8 + 4 * k, 800.0f);
    // One update makes one rate draw unless its camera test fails. With the timer at 0 the test
    // runs on updates 1, 51 and 101, so a far eye costs three draws, 101 - 3 = 98, and a near one
    // costs none.
    for (const auto& [eye, expected] : {std::pair{10400.0f, 98u}, {800.0f, 101u}}) {
        SCOPED_TRACE(eye);
        write_f32(RegionDrops::cameras + 0x2F8, eye);
        write_u16(e + rd::check_timer, 0);
        draws->clear();
        for (int i = 0; i < 101; i++) call(game::region_drop_update, e);
        EXPECT_EQ(draws->unit_draws(), expected) << "a failed test skips only its own frame";
    }
}

TEST_F(EffectQueues, RegionDropsEmitWholeDropsAndKeepTheFraction) {
    neighbours.fake(game::fn::col_select_set);
    neighbours.fake(game::fn::coltree_find_region, 0x80561000);
    neighbours.fake(game::fn::object_hidden_in_all_views, 0);  // the leaf shows in a view
    // What one created drop was given, copied out of the descriptor and header while the creator's
    // fake runs.
    struct Made {
        game::Vec3 p;
        uint16_t life, flags;
        uint8_t points, alpha, mode, second;
        float size;
        game::Vec3 v;
        float fall;
    };
    std::vector<Made> made;
    uint32_t next = 0;
    neighbours.fake(game::fn::lit_model_chunk_create, [&](uint8_t* r, recomp_context* c) {
        const test::DeclaredCall received = neighbours.last(game::fn::lit_model_chunk_create);
        const vaddr d = received.address("descriptor"), m = received.address("header");
        made.push_back({game::read_vec3(r, d), game::read_u16(r, d + 0x0C), game::read_u16(r, d + 0x0E),
                        game::read_u8(r, d + 0x15), game::read_u8(r, m + 0x1B),
                        static_cast<uint8_t>(received.u32("first_routine")),
                        static_cast<uint8_t>(received.u32("second_routine")), game::read_f32(r, m),
                        game::read_vec3(r, m + 0x04), game::read_f32(r, m + 0x10)});
        // Each made chunk gets its own 0x200 bytes. The emitter follows the pointer at +0x98 to
        // the chunk's tail to store the floor there, so the pointer must be valid before the fake
        // returns.
        const vaddr chunk = RegionDrops::chunks + 0x200 * next++;
        game::write_u32(r, chunk + 0x98, chunk + 0x100);
        c->r2 = chunk;
    });
    write_u32(game::camera_records, RegionDrops::cameras);
    // A limit this large lets the camera test pass wherever the eye is, so it takes no part in the
    // counts below.
    write_f32(game::region_drop_data::camera_near_squared, 1.0e12f);
    const vaddr b = RegionDrops::params;
    // The parameters come mostly as a base followed by its range. The halfwords here are yaw 10
    // and 4, then pitch 20 and 8; the floats hold the start, the span, then speed, rate, size and
    // fall.
    write_u16(b + 0x00, 10);
    write_u16(b + 0x02, 4);
    write_u16(b + 0x04, 20);
    write_u16(b + 0x06, 8);
    const float floats[][2] = {{0x08, 100}, {0x0C, 50}, {0x10, 200}, {0x14, 10}, {0x18, -40}, {0x1C, 0},
                               {0x20, 3}, {0x24, 1}, {0x28, 1}, {0x2C, 2}, {0x30, 2}, {0x34, 0.5f},
                               {0x3C, 0.5f}, {0x40, 0.1f}};
    for (const auto& f : floats) write_f32(b + static_cast<uint32_t>(f[0]), f[1]);
    write_u16(b + 0x38, 100);
    write_u16(b + 0x3A, 10);
    write_u16(b + 0x44, 40);
    write_u16(b + 0x46, 5);
    write_u32(b + 0x48, 4);
    write_u32(b + 0x4C, 2);
    call(game::room_region_object_create, b, 0x100u);  // the low byte: no second hook
    // The region's leaf is the one under the middle of its ground plan:
    // start (100, 50, 200) and span (10, -40, 0).
    EXPECT_EQ(neighbours.last(game::fn::coltree_find_region).words({"x", "z"}), (std::vector<uint32_t>{105, 200}));
    // A second emitter with flag 1. The flag read back from the list head further down shows that
    // the head is this one and not the emitter made with 0x100.
    call(game::room_region_object_create, b, 1u);
    const vaddr e = read_u32(game::object_list_head(1, rd::object_class));
    ASSERT_NE(e, 0u);
    EXPECT_EQ(read_u32(e + rd::leaf), 0x80561000u);
    // The segment starts at y 50 and spans -40, so its ends are at 50 and 10, and the lower one
    // becomes the floor.
    EXPECT_EQ(read_f32(e + rd::floor), 10.0f) << "the lower end of the segment";
    EXPECT_EQ(read_u8(e + rd::flags), 1);
    // A frame time of 0.5: the rate (1 + 0.25 x 2) adds 0.75 to 1.5.
    write_f32(0x800BE9A4, 0.5f);  // frame_time
    // 1.5 + 0.75 = 2.25, which makes two drops and leaves 0.25 for a later frame.
    write_f32(e + rd::accumulator, 1.5f);
    // The rate draw, then each drop's: points, place, size, yaw, pitch,
    // speed, fall, alpha, life.
    draws->script_unit({0.25f, 0.5f, 0.5f, 0.5f, 0.5f, 0.25f, 0.0f, 0.0f, 0.0f});
    draws->script_u32({1, 0, 3, 2, 1, 0, 0, 0, 0, 0});
    draws->clear();
    call(game::region_drop_update, e);
    // The leading R is the rate. The first drop then reads U points, R place, R size, U yaw, U
    // pitch, R speed, R fall, U alpha, U life, and the last U starts the second drop. Reordering
    // draws in the emitter would hand scripted values to the wrong fields.
    EXPECT_EQ(draws->order().substr(0, 11), "RURRUURRUUU");
    ASSERT_EQ(made.size(), 2u);
    EXPECT_FLOAT_EQ(read_f32(e + rd::accumulator), 0.25f);
    // One place draw moves along the whole segment: 0.5 gives x = 100 + 0.5 x 10 = 105 and y = 50
    // - 0.5 x 40 = 30.
    EXPECT_FLOAT_EQ(made[0].p.x, 105.0f);
    EXPECT_FLOAT_EQ(made[0].p.y, 30.0f);
    // Integer draws are taken modulo the range and added to the base: points 4 + 1 = 5, life 40 +
    // 1 = 41, alpha 100 + 2 = 102.
    EXPECT_EQ(made[0].points, 5);
    EXPECT_EQ(made[0].life, 41);
    EXPECT_EQ(made[0].flags, 5);
    EXPECT_EQ(made[0].alpha, 102);
    EXPECT_EQ(made[0].mode, 1);
    EXPECT_EQ(made[0].second, 10);
    // Size is 2 + 0.5 x 0.5 = 2.25 and fall 0.5 + 0.5 x 0.1 = 0.55.
    EXPECT_FLOAT_EQ(made[0].size, 2.25f);
    EXPECT_FLOAT_EQ(made[0].fall, 0.55f);
    // Speed 3 + 0.5 x 1 along yaw 14 and pitch 23 of the byte-angle sine.
    const auto sine = [&](int32_t a) {
        call(game::cos_byte_angle, static_cast<uint32_t>(a) & 0xFF);
        return ctx.f0.fl;
    };
    // Guards the comparisons below: with an empty sine table both sides would be 0 and would agree
    // whatever the emitter did.
    ASSERT_GT(std::fabs(sine(14)), 0.1f);
    EXPECT_FLOAT_EQ(made[0].v.x, 3.5f * sine(23) * sine(14 - 64));
    EXPECT_FLOAT_EQ(made[0].v.y, -3.5f * sine(23 - 64));
    EXPECT_FLOAT_EQ(made[0].v.z, 3.5f * sine(23) * sine(14));
    EXPECT_EQ(read_f32(RegionDrops::chunks + 0x100 + 0x48), 10.0f) << "the floor in the chunk's tail";
    // Exactly 1.0 makes none.
    write_f32(e + rd::accumulator, 0.5f);
    draws->script_unit({0.0f});
    call(game::region_drop_update, e);
    EXPECT_EQ(made.size(), 2u);
    EXPECT_FLOAT_EQ(read_f32(e + rd::accumulator), 1.0f);
    // Ranges below zero in data draw without trapping.
    write_u16(e + rd::yaw_spread, 0xFFFF);
    write_u16(e + rd::pitch_range, 0xFFFB);
    write_u16(e + rd::life_range, 0xFFFF);
    write_u32(e + rd::points_range, 0xFFFFFFFE);
    // The word after the rate is its range. Clearing it fixes the rate at 1, so the update adds
    // 0.5 whatever is drawn.
    write_f32(e + rd::rate + 4, 0.0f);
    write_f32(e + rd::accumulator, 2.0f);
    call(game::region_drop_update, e);
    EXPECT_EQ(made.size(), 4u) << "2.0 + 0.5: two more";
}

TEST_F(EffectQueues, ADropBelowItsFloorMayLeaveMarksAndStopsTesting) {
    constexpr vaddr chunk = 0x80580000, motion = 0x80580100, points = 0x80580400;
    neighbours.fake(game::fn::room_effect_variant, uint8_t{7});
    neighbours.fake(game::fn::splat_scatter);
    write_u32(chunk + 0x98, motion);
    write_u32(chunk + 0x94, points);
    // Byte +0x2D selects the chunk's point. Points are 20 bytes each and y is at +4, so point 1
    // has its height at points + 24: 5.0, below the floor of 10.0.
    write_u8(chunk + 0x2D, 1);
    write_u8(chunk + 0x0C, 9);
    write_f32(points + 20 + 4, 5.0f);
    write_f32(motion + 0x48, 10.0f);
    write_f32(motion + 0x00, 2.0f);
    write_u8(motion + 0x1B, 77);
    // The chance is stored as a 64-bit double, so all eight bytes have to be written. A draw of
    // 0.25 is under 0.5 and leaves marks, 0.75 does not.
    write_u64(game::region_drop_data::splat_chance, std::bit_cast<uint64_t>(0.5));
    write_f32(game::region_drop_data::floor_off, -99999.0f);
    for (const auto& [r, marks] : {std::pair{0.25f, 1u}, {0.75f, 0u}}) {
        SCOPED_TRACE(r);
        neighbours.clear_calls();
        // The hook overwrites both the floor and the mode byte, so each round has to put them
        // back.
        write_f32(motion + 0x48, 10.0f);
        write_u8(motion + 0x20, 1);
        draws->script_unit({r});
        EXPECT_EQ(U32(call(game::region_drop_floor_hook, chunk)), 1u);
        const auto splats = neighbours.calls_to(game::fn::splat_scatter);
        ASSERT_EQ(splats.size(), marks);
        if (marks) {
            EXPECT_EQ(splats[0].u32("material"), 7u);
            // The splat takes six times the drop's size of 2.0. Its shade comes from the tail's
            // byte +0x1B and its tag from the chunk's byte +0x0C.
            EXPECT_EQ(splats[0].f32("size"), 12.0f);
            EXPECT_EQ(splats[0].u32("shade"), 77u);
            EXPECT_EQ(splats[0].u32("tag"), 9u);
        }
        EXPECT_EQ(read_u8(motion + 0x20), 4);
        // The floor drops to -99999 whether or not marks were left. Later calls then find the
        // point above it, which is why the call after the loop makes no random draw.
        EXPECT_EQ(read_f32(motion + 0x48), -99999.0f);
    }
    neighbours.clear_calls();
    draws->clear();
    EXPECT_EQ(U32(call(game::region_drop_floor_hook, chunk)), 1u);
    EXPECT_EQ(neighbours.count(game::fn::splat_scatter), 0u) << "above its (new) floor: nothing";
    EXPECT_EQ(draws->order(), "");
}

TEST_F(EffectQueues, FloorParticlesShareOneSearchPerGroupAndSkipHoles) {
    constexpr vaddr point = 0x80560000, particles = 0x80590000;
    game::write_vec3(rdram, point, {10.0f, 20.0f, 30.0f});
    std::vector<std::array<float, 3>> searched;
    std::vector<size_t> draws_at;
    neighbours.fake(game::fn::floor_find_cached, [&](uint8_t* r, recomp_context* c) {
        const test::DeclaredCall received = neighbours.last(game::fn::floor_find_cached);
        const vaddr at = received.address("point");
        searched.push_back({game::read_f32(r, at), game::read_f32(r, at + 4), game::read_f32(r, at + 8)});
        // Notes how many draws had been made when each search began. A group takes eight before
        // its search, so the second starts at 16 only if the first group, over the hole, drew
        // nothing more.
        draws_at.push_back(draws->order().size());
        game::write_f32(r, received.address("contact"), 12.5f);
        c->r2 = searched.size() == 1 ? 0 : 1;  // the first group is over a hole
    });
    std::vector<uint8_t> hooks;
    uint32_t made = 0;
    neighbours.fake(game::fn::particle_spawn_simple, [&](uint8_t* r, recomp_context* c) {
        const test::DeclaredCall received = neighbours.last(game::fn::particle_spawn_simple);
        // Byte +0x62 of the source record is the particle's hook number: 2 for a group's main
        // particle, 3 for its smaller ones.
        hooks.push_back(game::read_u8(r, received.address("source") + 0x62));
        EXPECT_EQ(game::read_u16(r, received.address("source") + 0x56), 30u);
        EXPECT_EQ(record_end(r, received), 0u) << "cleared, not the floor contact's height";
        EXPECT_EQ(received.u32("payload"), 4u) << "a 4-byte tail";
        EXPECT_EQ((std::vector<uint32_t>{received.u32("light_sets"), received.u32("light_word"), received.u32("tag"),
                                         received.u32("group")}),
                  (std::vector<uint32_t>{3, 255, 5, 0}))
            << "lit by three sets, the caller's tag, group 0";
        c->r2 = particles + 0x200 * made++;
    });
    // The spawn record is built on the stack. Filling the area below the stack top with a known
    // pattern makes a field that was never written visible.
    for (vaddr a = stack_top - 0x1000; a < stack_top; a += 4) write_u32(a, 0xA5A5A5A5);  // stale stack
    // A radius of 0 keeps the three groups exactly on the point, so each search position can be
    // compared without tolerance.
    call(game::type_spawn_floor_particles, point, game::float_bits(0.0f), game::float_bits(1.0f), 3u, 30u, 100u, 5u);
    ASSERT_EQ(searched.size(), 3u);
    for (const auto& at : searched) EXPECT_EQ(at, (std::array<float, 3>{10.0f, 20.0f, 30.0f}));
    EXPECT_EQ(draws_at[0], 8u);
    EXPECT_EQ(draws_at[1], 16u) << "no draws for the group over the hole after its search";
    // Two of the three groups have a floor, and each makes a main particle and at least one
    // smaller one.
    ASSERT_GE(made, 4u);
    EXPECT_EQ(hooks[0], 2) << "the main particle";
    EXPECT_EQ(hooks[1], 3);
    // The height found by the group's one search, 12.5, is copied into the 4-byte tail at +0x170
    // of each of its particles, where the hooks read it later.
    for (uint32_t i = 0; i < made; i++) EXPECT_EQ(read_f32(particles + 0x200 * i + 0x170), 12.5f);
    neighbours.clear_calls();
    // A null point and a group count of 0 both have to return before any floor search.
    call(game::type_spawn_floor_particles, 0u, 0u, 0u, 3u, 30u, 0u, 0u);
    call(game::type_spawn_floor_particles, point, 0u, 0u, 0u, 30u, 0u, 0u);
    EXPECT_EQ(neighbours.count(game::fn::floor_find_cached), 0u);
}

// A group lies at yaw a, d = u x radius from the point (x by the sine of a,
// z against the sine of a - 64) and between radius above and below it; its
// smaller particles scatter the same way by u x size x 16 around the point
// size x 16 above the main one.
TEST_F(EffectQueues, FloorParticlesScatterAroundThePointAndAboveTheMainParticle) {
    constexpr vaddr point = 0x80560000;
    game::write_vec3(rdram, point, {10.0f, 20.0f, 30.0f});
    neighbours.fake(game::fn::floor_find_cached, [&](uint8_t*, recomp_context* c) { c->r2 = 1; });
    std::vector<game::Vec3> made;
    neighbours.fake(game::fn::particle_spawn_simple, [&](uint8_t* r, recomp_context* c) {
        made.push_back(game::read_vec3(r, neighbours.last(game::fn::particle_spawn_simple).address("source") + 0x28));
        // Every creation reports failure here, yet three positions are still expected: the smaller
        // particles are made even if the main one was not.
        c->r2 = 0;
    });
    // The group's yaw, then the count of smaller ones (1 + 1), then their yaws.
    draws->script_u32({16, 1, 40, 200});
    // Group: d, three rotations, y, two spins; each smaller one: d, size,
    // three rotations, y, two spins.
    draws->script_unit({0.5f, 0.1f, 0.2f, 0.3f, 0.25f, 0.0f, 0.0f,  //
                        0.75f, 0.5f, 0.0f, 0.0f, 0.0f, 0.5f, 0.0f, 0.0f, 0.25f, 0.5f, 0.0f, 0.0f, 0.0f, 0.1f, 0.0f, 0.0f});
    call(game::type_spawn_floor_particles, point, game::float_bits(40.0f), game::float_bits(2.0f), 1u, 30u, 0u, 5u);
    const auto s = [&](int32_t a) { return game::cosine_of_byte_angle(rdram, &ctx, static_cast<uint32_t>(a) & 0xFF); };
    // With radius 40 and size 2, the yaw distance is 0.5 x 40 = 20 and the height 20 + 40 - 0.25 x
    // 80 = 40. The smaller particles then scatter around a point 2 x 16 = 32 higher, at 72.
    const game::Vec3 main{10.0f + 20.0f * s(16), 20.0f + 40.0f - 2.0f * 0.25f * 40.0f, 30.0f - 20.0f * s(16 - 64)};
    const game::Vec3 base{main.x, main.y + 2.0f * 16.0f, main.z};
    const game::Vec3 expected[] = {
        main,
        {base.x + 0.75f * 2.0f * 16.0f * s(40), base.y + 0.5f * 25.0f, base.z - 0.75f * 2.0f * 16.0f * s(40 - 64)},
        {base.x + 0.25f * 2.0f * 16.0f * s(200), base.y + 0.1f * 25.0f, base.z - 0.25f * 2.0f * 16.0f * s(200 - 64)},
    };
    ASSERT_EQ(made.size(), 3u);
    for (size_t i = 0; i < 3; i++) {
        SCOPED_TRACE(i);
        EXPECT_FLOAT_EQ(made[i].x, expected[i].x);
        EXPECT_FLOAT_EQ(made[i].y, expected[i].y);
        EXPECT_FLOAT_EQ(made[i].z, expected[i].z);
    }
    // No scripted value may be left over, which ties the test to the exact number of draws as well
    // as to the positions.
    EXPECT_EQ(draws->unused(), 0u);
}

TEST_F(EffectQueues, FloorParticleHooksEndFadeAndSplashAtTheFloor) {
    constexpr vaddr p = 0x80590000;
    write_f32(p + 0x170, 0.0f);
    struct Case {
        int16_t life;
        float y;
        uint32_t result;
        uint8_t alpha;
    };
    // The results fit the smaller of life x 4 and height / 2, limited to 255. Life 10 at height
    // 100 gives 40 against 50, at height 30 it gives 40 against 15. Below the floor or with
    // negative life the hook returns 0 and leaves the alpha at 99.
    const Case cases[] = {{10, 100.0f, 1, 40}, {10, 30.0f, 1, 15}, {100, 1000.0f, 1, 255}, {10, -1.0f, 0, 99}, {-5, 50.0f, 0, 99}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.y);
        write_u16(p + 0x64, static_cast<uint16_t>(c.life));
        write_f32(p + 0x3C, c.y);
        write_u8(p + 0x70, 99);
        EXPECT_EQ(U32(call(game::floor_particle_fade_hook, p)), c.result);
        EXPECT_EQ(read_u8(p + 0x70), c.alpha);
        // The end hook looks at the height alone: the particle with life -5 at height 50 still
        // goes on.
        EXPECT_EQ(U32(call(game::floor_particle_end_hook, p)), c.y < 0.0f ? 0u : 1u);
    }
    // The splash: 4..7 smaller particles and a ring coloured from set 1 for sprite 4.
    uint32_t pieces = 0;
    neighbours.fake(game::fn::particle_spawn_simple, [&](uint8_t* r, recomp_context* c) {
        const test::DeclaredCall received = neighbours.last(game::fn::particle_spawn_simple);
        EXPECT_EQ((std::vector<uint32_t>{received.u32("light_sets"), received.u32("tag"), received.u32("group")}),
                  (std::vector<uint32_t>{3, 7, 1}))
            << "the pieces take the particle's tag and group";
        EXPECT_EQ(record_end(r, received), 0u) << "cleared, not the ring's first word";
        pieces++;
        c->r2 = 0;
    });
    std::vector<uint32_t> sets;
    vaddr first_colour = 0;
    neighbours.fake(game::fn::random_palette_color, [&](uint8_t* r, recomp_context* c) {
        const test::DeclaredCall received = neighbours.last(game::fn::random_palette_color);
        sets.push_back(received.u32("set"));
        // Remembers where the first colour's red byte was written, so all six colour bytes can be
        // read from there once the hook has returned.
        if (sets.size() == 1) first_colour = received.address("r");
        game::write_u8(r, received.address("r"), 11);
        game::write_u8(r, received.address("g"), 22);
        game::write_u8(r, received.address("b"), 33);
    });
    neighbours.fake(game::fn::object_create_from_template56, 0);
    write_f32(p + 0x3C, -1.0f);
    write_f32(p + 0x10, 1.0f);
    write_u8(p + 0x0C, 7);
    write_u8(p + 0x01, 1);
    // The particle's sprite number picks the palette set for both ring colours: sprite 4 uses set
    // 1, and sprite 7 uses set 0.
    for (const auto& [sprite, set] : {std::pair{4, 1u}, {7, 0u}}) {
        write_u16(p + 0x66, static_cast<uint16_t>(sprite));
        pieces = 0;
        sets.clear();
        // The draw of 2 is added to the minimum of four pieces, giving six.
        draws->script_u32({2});
        for (vaddr a = stack_top - 0x1000; a < stack_top; a += 4) write_u32(a, 0xA5A5A5A5);  // stale stack
        EXPECT_EQ(U32(call(game::floor_particle_splash_hook, p)), 0u) << "the particle ends";
        EXPECT_EQ(pieces, 6u);
        EXPECT_EQ(sets, (std::vector<uint32_t>{set, set}));
        std::vector<uint32_t> colours;
        for (uint32_t i = 0; i < 6; i++) colours.push_back(read_u8(first_colour + i));
        EXPECT_EQ(colours, (std::vector<uint32_t>{11, 22, 33, 11, 22, 33})) << "both ring colours red, green, blue";
    }
    // One ring per splash, so two over the two rounds.
    EXPECT_EQ(neighbours.count(game::fn::object_create_from_template56), 2u);
}

// A splash of a particle of size 1.5: pieces of u x 0.75 + the minimum, the
// larger ones able to splash again, thrown at their yaw and pitch; a ring
// sized, grown and shaded by the particle's size.
TEST_F(EffectQueues, ASplashSizesItsPiecesAndRingFromTheParticle) {
    namespace fpd = game::floor_particle_data;
    constexpr vaddr p = 0x80590000;
    // Both constants are read from the game's data, so the test plants its own: 0.1 is the minimum
    // piece size, and the ring's shade becomes 100 times the particle's size.
    write_f32(fpd::splash_min_size, 0.1f);
    write_f32(fpd::ring_intensity_factor, 100.0f);
    game::write_vec3(rdram, p + 0x38, {-40.75f, -1.0f, 70.5f});
    write_f32(p + 0x170, -0.5f);
    write_f32(p + 0x10, 1.5f);
    write_u16(p + 0x66, 9);
    struct Piece {
        float size;
        uint8_t hook;
        game::Vec3 velocity;
    };
    std::vector<Piece> pieces;
    neighbours.fake(game::fn::particle_spawn_simple, [&](uint8_t* r, recomp_context* c) {
        const vaddr rec = neighbours.last(game::fn::particle_spawn_simple).address("source");
        pieces.push_back({game::read_f32(r, rec), game::read_u8(r, rec + 0x62), game::read_vec3(r, rec + 0x34)});
        c->r2 = 0;
    });
    neighbours.fake(game::fn::random_palette_color, [](uint8_t*, recomp_context*) {});
    std::vector<uint32_t> ring;
    neighbours.fake(game::fn::object_create_from_template56, [&](uint8_t* r, recomp_context* c) {
        const vaddr t = neighbours.last(game::fn::object_create_from_template56).address("source");
        ring = {game::read_u32(r, t + 0x04), game::read_u16(r, t + 0x10), game::read_u16(r, t + 0x12),
                game::read_u16(r, t + 0x14), game::read_u16(r, t + 0x20), game::read_u16(r, t + 0x24),
                game::read_u16(r, t + 0x26), game::read_u16(r, t + 0x28), game::read_u8(r, t + 0x2A),
                game::read_u8(r, t + 0x2F)};
        c->r2 = 0;
    });
    // Four pieces: yaw and pitch each; then the ring's +0x22 draw.
    draws->script_u32({0, 16, 5, 100, 0, 30, 31, 250, 12, 150});
    // Each piece: size, speed, three rotations, two spins; then the ring's growth.
    draws->script_unit({0.5f, 0.5f, 0, 0, 0, 0, 0, 0.1f, 0.2f, 0, 0, 0, 0, 0, 0.9f, 0.7f, 0, 0, 0, 0, 0,
                        0.2f, 0.4f, 0, 0, 0, 0, 0, 0.3f});
    EXPECT_EQ(U32(call(game::floor_particle_splash_hook, p)), 0u);
    const auto s = [&](int32_t a) { return game::cosine_of_byte_angle(rdram, &ctx, static_cast<uint32_t>(a) & 0xFF); };
    // The range is half the particle's size, 1.5 / 2 = 0.75, so the first piece is 0.5 x 0.75 +
    // 0.1 = 0.475.
    const float sizes[] = {0.5f * 0.75f + 0.1f, 0.1f * 0.75f + 0.1f, 0.9f * 0.75f + 0.1f, 0.2f * 0.75f + 0.1f};
    ASSERT_EQ(pieces.size(), 4u);
    for (size_t i = 0; i < 4; i++) {
        SCOPED_TRACE(i);
        EXPECT_FLOAT_EQ(pieces[i].size, sizes[i]);
        // Pieces above 0.25 get hook 2 and the others hook 4. Here 0.475 and 0.775 are above and
        // 0.175 is below, while the last sum comes out right at the limit.
        EXPECT_EQ(pieces[i].hook, sizes[i] > 0.25f ? 2 : 4);
    }
    // Pitch counts downward from -32: a draw of 5 gives -37, which wraps to 219 in byte angles.
    const int32_t yaw = 16, pitch = (-32 - 5) & 0xFF;
    const float speed = 0.5f * 10.0f + 5.0f;
    EXPECT_FLOAT_EQ(pieces[0].velocity.x, speed * s(pitch) * s(yaw - 64));
    EXPECT_FLOAT_EQ(pieces[0].velocity.y, -speed * s(pitch - 64));
    EXPECT_FLOAT_EQ(pieces[0].velocity.z, speed * s(pitch) * s(yaw));
    // (3 + 20) x 1.5 = 34.5, cut to 34. The same growth goes into both halves of the packed word.
    const uint32_t growth = static_cast<uint32_t>((0.3f * 10.0f + 20.0f) * 1.5f);
    // Positions are cut toward zero: -40.75 becomes -40, the floor of -0.5 becomes 0, and 70.5
    // becomes 70. The drawn 150 becomes 450, the two 300s are 200 x 1.5, and the shade at the end
    // is 100 x 1.5 = 150.
    EXPECT_EQ(ring, (std::vector<uint32_t>{growth * 65536u + growth, 0xFFD8u /* -40 */, 0u /* the floor, -0.5 */, 70u,
                                           150u % 201 + 300, 300u, 300u, 600u, 10u, 150u}));
    // A larger particle's shade is limited to 255.
    write_f32(p + 0x10, 4.0f);
    draws->script_u32({0, 0, 0, 0, 0, 0, 0, 0, 0});
    call(game::floor_particle_splash_hook, p);
    ASSERT_EQ(ring.size(), 10u);
    // At size 4 the ring measures 200 x 4 = 800, while its shade of 400 has to be limited to fit a
    // byte.
    EXPECT_EQ(ring[5], 800u);
    EXPECT_EQ(ring[9], 255u);
}

TEST_F(EffectQueues, RingTemplatesPackGrowthPositionAndColour) {
    constexpr vaddr d = 0x80560000;
    namespace rgd = game::ring_descriptor;
    write_u32(game::ring_data::sprite_table, 0x12345678);
    game::write_vec3(rdram, d, {10.5f, -2.25f, 3.0f});
    write_u16(d + rgd::growth1, 5);
    write_u16(d + rgd::growth2, static_cast<uint16_t>(-3));
    write_u16(d + rgd::size1, 100);
    write_u16(d + rgd::size2, 100);
    for (uint32_t k = 0; k < 3; k++) {
        write_u8(d + rgd::colour1 + k, 255);
        write_u8(d + rgd::colour2 + k, static_cast<uint8_t>(100 + k));
    }
    write_u8(d + rgd::intensity, 128);
    std::vector<uint8_t> t(56);
    // The template is copied out while the creator runs, because the caller's record need not
    // outlive the call.
    neighbours.fake(game::fn::object_create_from_template56, [&](uint8_t* r, recomp_context* c) {
        const test::DeclaredCall received = neighbours.last(game::fn::object_create_from_template56);
        game::read_bytes(r, received.address("source"), t.data(), t.size());
        EXPECT_EQ(received.words({"use_alt_class", "extra", "end_hook", "tag", "group"}),
                  (std::vector<uint32_t>{0, 0, 0xFFFFFFFF, 255, 1}));
        c->r2 = 0x80590000;
    });
    EXPECT_EQ(U32(call(game::object_create_tmpl56_wrap, d, 1u)), 0x80590000u);
    const auto word = [&](size_t at) { return uint32_t{t[at]} << 24 | uint32_t{t[at + 1]} << 16 | t[at + 2] << 8 | t[at + 3]; };
    const auto half = [&](size_t at) { return static_cast<int16_t>(t[at] << 8 | t[at + 1]); };
    EXPECT_EQ(word(0), 0x12345678u);
    // The two growths are added into one word, not packed separately: 5 x 65536 - 3 = 0x0004FFFD.
    // The negative lower half borrows from the upper one, which then reads 4 instead of 5.
    EXPECT_EQ(word(4), 0x0004FFFDu);
    EXPECT_EQ(half(0x10), 10);
    EXPECT_EQ(half(0x12), -2);
    EXPECT_EQ(half(0x14), 3);
    // The fraction is the low byte of the coordinate times 256, while the whole part is cut toward
    // zero. For y, -2.25 x 256 = -576 = 0xFDC0, so the fraction is 0xC0 beside a whole part of -2.
    EXPECT_EQ(t[0x1C], 0x80) << "x fraction";
    EXPECT_EQ(t[0x1D], 0x00) << "z fraction";
    EXPECT_EQ(t[0x1E], 0xC0) << "y fraction";
    EXPECT_EQ(t[0x1F], 9);
    // Colours are scaled by intensity / 256 and cut: 255 x 128 / 256 gives 127, and 100 x 128 /
    // 256 gives 50.
    EXPECT_EQ(t[0x2C], 127) << "intensity 128 halves";
    EXPECT_EQ(t[0x30], 50);
    EXPECT_EQ(half(0x34), 1);
    // The ring grows by its packed growths.
    constexpr vaddr ring = 0x80591000;
    write_u32(ring + 0x14, 0x0004FFFD);
    write_u16(ring + 0x34, 100);
    write_u16(ring + 0x36, 100);
    write_u16(ring + 0x38, 5);
    write_u8(ring + 0x3B, 0x32);
    constexpr vaddr ending = 0x80592000;
    std::vector<vaddr> ended;
    neighbours.fake(ending, [&](uint8_t*, recomp_context* c) { ended.push_back(U32(c->r4)); });
    write_u32(game::ring_data::end_table + 4 * 2, ending);
    call(game::ring_grow_hook, ring);
    // The halves are applied as signed numbers: 100 + 4 = 104 and 100 - 3 = 97. The first size
    // therefore grows by the borrowed 4.
    EXPECT_EQ(read_u16(ring + 0x34), 104);
    EXPECT_EQ(read_u16(ring + 0x36), 97);
    EXPECT_TRUE(ended.empty()) << "its counter still runs";
    // At a counter of 0 the end routine of the low four bits of +0x3B runs.
    write_u16(ring + 0x38, 0);
    call(game::ring_grow_hook, ring);
    EXPECT_EQ(ended, std::vector<vaddr>{ring});
    write_u8(ring + 0x3B, 0x30);
    // Entry 0 is given a working routine on purpose, so the unchanged count shows that kind 0 is
    // skipped before the table is read, not because its entry was empty.
    write_u32(game::ring_data::end_table, ending);
    call(game::ring_grow_hook, ring);
    EXPECT_EQ(ended.size(), 1u) << "end kind 0 ends nothing";
}

// The ring's point as the console's convention hands three leading floats:
// x in f12, y in f14, z as its bits in a2; the tag in a3, the group on the
// stack. A caller of the game's own code (a mod, a hooked routine rebuilt
// from the cartridge) passes them so.
TEST_F(EffectQueues, APaletteRingTakesItsPointFromTheFloatRegistersAndA2) {
    namespace rgd = game::ring_descriptor;
    draws->script_u32({0});  // three particles, each at the point (no spread)
    draws->script_unit({0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f});
    std::vector<std::array<float, 3>> particles;
    std::vector<std::pair<uint32_t, uint32_t>> owners;
    neighbours.fake(game::fn::particle_spawn_simple, [&](uint8_t* r, recomp_context*) {
        const test::DeclaredCall made = neighbours.last(game::fn::particle_spawn_simple);
        const vaddr rec = made.address("source");
        particles.push_back({game::read_f32(r, rec + 0x28), game::read_f32(r, rec + 0x2C), game::read_f32(r, rec + 0x30)});
        owners.emplace_back(made.u32("tag"), made.u32("group"));
        EXPECT_EQ(record_end(r, made), 0u) << "cleared, not the ring's first word";
    });
    neighbours.fake(game::fn::random_palette_color, [this](uint8_t* r, recomp_context*) {
        const test::DeclaredCall received = neighbours.last(game::fn::random_palette_color);
        game::write_u8(r, received.address("r"), 11);
        game::write_u8(r, received.address("g"), 22);
        game::write_u8(r, received.address("b"), 33);
    });
    std::array<float, 3> ring{};
    std::vector<uint32_t> colours;
    neighbours.fake(game::fn::object_create_tmpl56_wrap, [&](uint8_t* r, recomp_context*) {
        const vaddr d = neighbours.last(game::fn::object_create_tmpl56_wrap).address("descriptor");
        ring = {game::read_f32(r, d + rgd::position), game::read_f32(r, d + rgd::position + 4),
                game::read_f32(r, d + rgd::position + 8)};
        for (uint32_t i = 0; i < 6; i++) colours.push_back(game::read_u8(r, d + rgd::colour1 + i));
    });
    for (vaddr a = stack_top - 0x1000; a < stack_top; a += 4) write_u32(a, 0xA5A5A5A5);  // stale stack
    // Goes through the declared routine, which places the arguments as a game caller would. A
    // routine reading z from a float register would get some other value than 300.25.
    game::fn::palette_particle_ring(rdram, &ctx, 12.5f, -40.0f, 300.25f, 0x17, 1u);
    const std::array<float, 3> point{12.5f, -40.0f, 300.25f};
    ASSERT_EQ(particles.size(), 3u);
    for (const auto& p : particles) EXPECT_EQ(p, point);
    EXPECT_EQ(ring, point);
    EXPECT_EQ(colours, (std::vector<uint32_t>{11, 22, 33, 11, 22, 33})) << "both colours red, green, blue";
    for (const auto& o : owners) EXPECT_EQ(o, (std::pair<uint32_t, uint32_t>{0x17, 1}));
}

// Each burst particle starts d = u x 20 from the point (x by the sine of
// yaw - 64, z by the sine of yaw) and flies at its yaw and pitch; the ring
// takes two growth draws in order.
TEST_F(EffectQueues, APaletteBurstSpreadsAndThrowsEachParticleAtItsAngles) {
    namespace fpd = game::floor_particle_data;
    namespace rgd = game::ring_descriptor;
    write_f32(fpd::burst_size_range, 6.0f);
    write_f32(fpd::burst_size_min, 0.5f);
    struct Made {
        float size;
        game::Vec3 position, velocity;
        uint16_t life;
    };
    std::vector<Made> made;
    neighbours.fake(game::fn::particle_spawn_simple, [&](uint8_t* r, recomp_context* c) {
        const vaddr rec = neighbours.last(game::fn::particle_spawn_simple).address("source");
        made.push_back({game::read_f32(r, rec), game::read_vec3(r, rec + 0x28), game::read_vec3(r, rec + 0x34),
                        game::read_u16(r, rec + 0x54)});
        c->r2 = 0;
    });
    neighbours.fake(game::fn::random_palette_color, [](uint8_t*, recomp_context*) {});
    std::vector<uint32_t> ring;
    neighbours.fake(game::fn::object_create_tmpl56_wrap, [&](uint8_t* r, recomp_context*) {
        const vaddr d = neighbours.last(game::fn::object_create_tmpl56_wrap).address("descriptor");
        ring = {game::read_u16(r, d + rgd::growth1), game::read_u16(r, d + rgd::growth2), game::read_u16(r, d + rgd::copy_20)};
    });
    // Three particles: yaw, pitch and life each; the two growths and +0x22.
    draws->script_u32({0, 20, 7, 9, 0, 0, 0, 0, 0, 0, 3, 12, 40});
    // Each particle: size, speed, spread, three rotations, two spins.
    draws->script_unit({0.25f, 0.5f, 0.75f, 0, 0, 0, 0, 0});
    game::fn::palette_particle_ring(rdram, &ctx, 12.5f, -40.0f, 300.25f, 0x17, 1u);
    const auto s = [&](int32_t a) { return game::cosine_of_byte_angle(rdram, &ctx, static_cast<uint32_t>(a) & 0xFF); };
    ASSERT_EQ(made.size(), 3u);
    // The pitch starts from -16 here: a draw of 7 gives -23, which wraps to 233.
    const int32_t yaw = 20, pitch = (-16 - 7) & 0xFF;
    // Speed is 0.5 x 10 + 5 = 10, and the starting distance 0.75 x 20 = 15.
    const float speed = 0.5f * 10.0f + 5.0f, d = 0.75f * 20.0f;
    EXPECT_FLOAT_EQ(made[0].size, 0.25f * 6.0f + 0.5f);
    EXPECT_FLOAT_EQ(made[0].position.x, 12.5f + d * s(yaw - 64));
    EXPECT_FLOAT_EQ(made[0].position.y, -40.0f);
    EXPECT_FLOAT_EQ(made[0].position.z, 300.25f + d * s(yaw));
    EXPECT_FLOAT_EQ(made[0].velocity.x, speed * s(pitch) * s(yaw - 64));
    EXPECT_FLOAT_EQ(made[0].velocity.y, -speed * s(pitch - 64));
    EXPECT_FLOAT_EQ(made[0].velocity.z, speed * s(pitch) * s(yaw));
    EXPECT_EQ(made[0].life, 9u + 20u);
    // Each growth is its draw plus 50, giving 53 and 62, and the last field is 40 + 300 = 340.
    EXPECT_EQ(ring, (std::vector<uint32_t>{3 + 50, 12 + 50, 40 + 300}));
}

TEST_F(EffectQueues, StreaksLeaveTheArcOutwardFromItsCentre) {
    // A draw u places a streak at angle A + u x A. With A a quarter turn, u = 0 gives the quarter
    // turn and u = 1 the half turn.
    write_f32(game::scenery_streak_data::arc_angle, 1.5707964f);
    write_f32(game::scenery_streak_data::speed_scale, 0.5f);
    neighbours.fake(game::fn::point_rotate_by_angles_b, [this](uint8_t* r, recomp_context* c) {
        const test::DeclaredCall received =
            neighbours.last(game::fn::point_rotate_by_angles_b);  // the object's turn: none
        // Copies three words for each point from inputs to outputs, an identity turn, so the
        // streaks stay in the arc's own coordinates and can be compared with its centre.
        for (uint32_t i = 0; i < 3 * received.u32("count"); i++)
            game::write_u32(r, received.address("outputs") + 4 * i,
                            game::read_u32(r, received.address("inputs") + 4 * i));
    });
    std::vector<std::pair<game::Vec3, game::Vec3>> streaks;
    std::vector<std::array<float, 2>> lengths;
    std::vector<std::array<uint32_t, 4>> tails;  // the template's words +0x5C, +0x64, +0x68, +0x6C
    neighbours.fake(game::fn::effect_from_template, [&](uint8_t* r, recomp_context* c) {
        const test::DeclaredCall received = neighbours.last(game::fn::effect_from_template);
        const vaddr t = received.address("source");
        tails.push_back({game::read_u32(r, t + 0x5C), game::read_u32(r, t + 0x64), game::read_u32(r, t + 0x68),
                         game::read_u32(r, t + 0x6C)});
        streaks.emplace_back(game::read_vec3(r, received.address("source") + 0x30),
                             game::read_vec3(r, received.address("source") + 0x48));
        lengths.push_back({game::read_f32(r, received.address("source") + 0x28),
                           game::read_f32(r, received.address("source") + 0x54)});
        EXPECT_EQ(received.u32("kind"), 1u);
        c->r2 = 0;
    });
    draws->script_u32({0});
    // The arc: angles A and 2A, then A; the first streak's speed, length and
    // +0x54 draws.
    draws->script_unit({0.0f, 1.0f, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0});
    draws->script_unit({0.5f, 0.25f, 0.75f});
    // Stale words where the template will sit: the ones it never sets come out 0.
    for (vaddr a = U32(ctx.r29) - 0x400; a < U32(ctx.r29); a += 4) write_u32(a, 0xA5A5A5A5u);
    call(game::scenery_streak_burst, 0x80560000u, 5u, 1u);
    ASSERT_EQ(streaks.size(), 25u);
    EXPECT_EQ(tails[0], (std::array<uint32_t, 4>{0, 0xFF000000u, 0, 0}));
    // The arc has its centre at (111, -90, 0) and radius 114. At a quarter turn the sine is 1, so
    // the first streak starts at x = 225 and z = 0.
    EXPECT_NEAR(streaks[0].first.x, 111.0f + 114.0f, 0.01f);
    EXPECT_EQ(streaks[0].first.y, -90.0f);
    EXPECT_NEAR(streaks[0].first.z, 0.0f, 0.01f);
    EXPECT_NEAR(streaks[1].first.x, 111.0f + 114.0f * std::sin(3.1415927f), 0.01f);
    EXPECT_NEAR(streaks[1].first.z, 114.0f * std::cos(3.1415927f), 0.01f);
    for (const auto& [start, v] : streaks) {
        // The dot product of the offset from the centre with the velocity. It is positive when the
        // streak moves away from the centre.
        const float outward = (start.x - 111.0f) * v.x + (start.y + 90.0f) * v.y + start.z * v.z;
        EXPECT_GT(outward, 0.0f);
    }
    // Speeds and the +0x54 length both carry the factor K (0.5 here).
    const float speed = (0.5f * 202.0f + 250.0f) * 0.5f;
    EXPECT_FLOAT_EQ(streaks[0].second.x, (streaks[0].first.x - 111.0f) * speed);
    EXPECT_FLOAT_EQ(streaks[0].second.y, 0.0f);
    EXPECT_FLOAT_EQ(lengths[0][0], 0.25f * 105.0f + 150.0f);
    EXPECT_FLOAT_EQ(lengths[0][1], (0.75f * 880.0f + 13.0f) * 0.5f);
    // One integer draw, then all 25 arc angles, and only after those the first streak's own draws.
    // The angles are not interleaved with the streaks.
    EXPECT_EQ(draws->order().substr(0, 26), "U" + std::string(25, 'R'));
    EXPECT_EQ(draws->order().substr(26, 7), "UURURRU");
}

TEST_F(EffectQueues, WhileTheHeapRunsLowAStreakBurstIsLeftOut) {
    neighbours.fake_all(game::fn::point_rotate_by_angles_b, game::fn::effect_from_template);
    // Leaves the heap too short for the burst, so the request is made and refused.
    test::use_up_game_heap(rdram, &ctx, {2048});
    const auto before = test::heap_blocks(rdram);
    draws->script_u32({0});
    call(game::scenery_streak_burst, 0x80560000u, 5u, 1u);
    // The burst asks for 26 points of three 4-byte floats, 312 bytes. On refusal it makes no
    // streak, and the unchanged block list shows that nothing stays allocated.
    EXPECT_EQ(test::last_heap_request(rdram), (std::array<uint32_t, 5>{26 * 12, 1, 1, 0, 1}));
    EXPECT_EQ(neighbours.count(game::fn::effect_from_template), 0u);
    EXPECT_EQ(test::heap_blocks(rdram), before);
}

// The marker of slot 0's character; chunks recorded at their creation.
class MarkerParts {
public:
    // Character records are 812 bytes apart, so other is the record of the next slot.
    static constexpr vaddr owner = 0x800CC2D0, other = owner + 812, joints = 0x80560000;
    static constexpr vaddr chunk = 0x80580000, motion = 0x80580100, points = 0x80580400;
};

TEST_F(EffectQueues, AMarkerPerCharacterByType) {
    const vaddr c = MarkerParts::owner;
    // A nonzero first word marks the record as present, and byte +0x3B holds the character's id.
    write_u32(c, 1);
    write_u8(c + 0x3B, 17);
    // Types 0, 4 and 7 get a marker, while 5, 6 and 8 get 0 back.
    for (const auto& [type, made] : {std::pair{0, true}, {4, true}, {5, false}, {6, false}, {7, true}, {8, false}}) {
        SCOPED_TRACE(type);
        write_u8(c + 0x04, static_cast<uint8_t>(type));
        const vaddr m = U32(call(game::func_1518BA90, c, 0xFFu, 0u));
        EXPECT_EQ(m != 0, made);
        if (m == 0) continue;
        EXPECT_EQ(U32(call(game::func_1518BA90, c, 0xFFu, 0u)), m) << "a second call gives the same marker";
        EXPECT_EQ(read_u8(m + game::listed_object::class_no), 31);
        EXPECT_EQ(read_u32(m + 0x24), c);
        EXPECT_EQ(read_u8(m + 0x28), 17);
        EXPECT_EQ(read_u16(m + 0x22), type == 7 ? 55 : 0);
        EXPECT_EQ(read_u16(m + 0x20), type == 7 ? 4 : 5);
        EXPECT_EQ(read_u8(m + 0x2A), 19);
        // Needed between rounds: the marker is looked up first, so one left over from the previous
        // type would be handed back with that type's values.
        call(game::char_marker_remove, c);
        EXPECT_EQ(read_u32(game::object_list_head(0, 31)), 0u);
    }
    EXPECT_EQ(U32(call(game::func_1518BA90, 0u, 0xFFu, 0u)), 0u);
}

TEST_F(EffectQueues, AMarkerTakesItsAnchorsOnlyFromAPresentOwnerAndRemovalSparesOthers) {
    const vaddr c = MarkerParts::owner, other = MarkerParts::other, reused = other + 812;
    for (const auto& [record, id] : {std::pair{c, 17}, {other, 23}}) {
        write_u32(record, 1);
        write_u8(record + 0x04, 0);
        write_u8(record + 0x3B, static_cast<uint8_t>(id));
    }
    const vaddr m = U32(call(game::func_1518BA90, c, 0xFFu, 0u));
    const vaddr n = U32(call(game::func_1518BA90, other, 0xFFu, 0u));
    ASSERT_NE(m, 0u);
    ASSERT_NE(n, 0u);
    ASSERT_NE(m, n);
    // Another record that now holds id 17 finds the marker by the id alone.
    write_u32(reused, 1);
    write_u8(reused + 0x3B, 17);
    EXPECT_EQ(U32(call(game::func_1518BA90, reused, 0xFFu, 0u)), m);

    // Anchor 0 at (100, -, 20), anchor 1 at (-40, -, 70).
    write_u16(c + 0x1AC, 100);
    write_u16(c + 0x1B0, 20);
    write_u16(c + 0x1B2, static_cast<uint16_t>(-40));
    write_u16(c + 0x1B6, 70);
    // Timers far from zero keep both anchors from releasing a trail. Two updates of 3 ticks take
    // the first from 100 to 97 and then 94.
    write_u32(m + 0x2C, 100);
    write_u32(m + 0x30, 200);
    write_u32(0x800BE9E4, 3);  // frame_ticks
    // No joint matrices: the timers run down, no anchor is taken.
    call(game::char_marker_update, m);
    EXPECT_EQ(read_u32(m + 0x2C), 97u);
    EXPECT_EQ(read_u32(m + 0x30), 197u);
    for (uint32_t at = 0x34; at < 0x44; at += 4) EXPECT_EQ(read_f32(m + at), 0.0f) << at;
    // With them, each anchor's x and z are kept for its trails' release.
    write_u32(c + 0x1D4, MarkerParts::joints);
    call(game::char_marker_update, m);
    EXPECT_EQ(read_u32(m + 0x2C), 94u) << "neither timer due: no trail";
    // The marker stores both x values first and then both z values: x0, x1, z0, z1 from +0x34.
    EXPECT_EQ(read_f32(m + 0x34), 100.0f);
    EXPECT_EQ(read_f32(m + 0x38), -40.0f);
    EXPECT_EQ(read_f32(m + 0x3C), 20.0f);
    EXPECT_EQ(read_f32(m + 0x40), 70.0f);

    // Removing one character's marker leaves the other character's.
    call(game::char_marker_remove, c);
    // The other marker is both the head and the end of the list, so exactly one marker remains.
    EXPECT_EQ(read_u32(game::object_list_head(0, 31)), n);
    EXPECT_EQ(read_u32(n + 0x08), 0u);
    EXPECT_EQ(read_u32(n + 0x24), other);
}

TEST_F(EffectQueues, MarkerTrailsLeaveAtTheirYawAndFollowMessages) {
    const vaddr c = MarkerParts::owner;
    write_u32(c, 1);
    write_u8(c + 0x04, 7);
    write_u8(c + 0x3B, 17);
    write_u32(c + 0x1D4, MarkerParts::joints);
    // 255 - 64 x 2 = 127, the shade the trail's header must carry further down.
    write_u32(c + 0x184, 64);  // byte +0x1A: 255 - 64 x 2
    write_f32(game::char_marker_data::type7_speed, 10.0f);
    write_f32(game::char_marker_data::type7_speed_range, 0.0f);
    write_f32(game::char_marker_data::type7_size, 3.0f);
    // The start values of the two anchor timers: 0 makes anchor 0 due at the first update, and 40
    // & 31 = 8 leaves anchor 1 at 7 after one tick.
    draws->script_u32({0, 40});
    const vaddr m = U32(call(game::func_1518BA90, c, 0xFFu, 0u));
    ASSERT_NE(m, 0u);
    float vx = 0, vz = 0;
    uint32_t tail = 0;
    std::vector<uint32_t> routines;
    uint8_t shade = 0;
    neighbours.fake(game::fn::lit_model_chunk_create, [&](uint8_t* r, recomp_context* x) {
        const test::DeclaredCall received = neighbours.last(game::fn::lit_model_chunk_create);
        vx = game::read_f32(r, received.address("header") + 4);
        vz = game::read_f32(r, received.address("header") + 12);
        shade = game::read_u8(r, received.address("header") + 0x1A);
        tail = received.u32("extra");
        routines = received.words({"first_routine", "second_routine", "end_routine", "floor_routine", "water_routine"});
        // The marker writes its own address into the new trail's tail, so the fake has to supply a
        // tail pointer before returning.
        game::write_u32(r, MarkerParts::chunk + 0x98, MarkerParts::motion);
        x->r2 = MarkerParts::chunk;
    });
    // Anchor 0 is due: yaw 111 % 56 = 55, speed, timer, points 3 + 2, life, size.
    draws->script_u32({111, 0, 2, 0});
    draws->script_unit({0.0f, 0.0f});
    call(game::char_marker_update, m);
    EXPECT_EQ(routines, (std::vector<uint32_t>{5, 1, 0, 2, 1})) << "the trail's mode, then the fixed routines";
    // Three points plus the drawn two make five, and the extra bytes asked for are 12 for each
    // point plus 8: 68.
    EXPECT_EQ(tail, 12u * 5 + 8);
    EXPECT_EQ(shade, 127);
    const auto sine = [&](uint32_t a) {
        game::call_address(rdram, &ctx, game::fn::cos_byte_angle.address, a & 0xFF);
        return ctx.f0.fl;
    };
    EXPECT_FLOAT_EQ(vx, 10.0f * sine(55 - 64));
    EXPECT_FLOAT_EQ(vz, 10.0f * sine(55));
    EXPECT_EQ(read_u32(MarkerParts::motion + 0x48), m);
    EXPECT_EQ(read_u32(m + 0x30), U32((40 & 31) - 1)) << "anchor 1 not due";
    // Message 45 moves the marker to the other record; 0 destroys it.
    constexpr vaddr msg = 0x80561000;
    // The message names two records, with their ids in bytes +8 and +9. A marker whose owner is
    // either one moves to the other and takes that record's id, so repeating the message swaps it
    // back.
    write_u32(msg, c);
    write_u32(msg + 4, MarkerParts::other);
    write_u8(msg + 8, 17);
    write_u8(msg + 9, 23);
    call(game::char_marker_message, m, msg, 45u);
    EXPECT_EQ(read_u32(m + 0x24), MarkerParts::other);
    EXPECT_EQ(read_u8(m + 0x28), 23);
    // Another message number leaves the owner as it was, even though the message still names it.
    call(game::char_marker_message, m, msg, 12u);
    EXPECT_EQ(read_u32(m + 0x24), MarkerParts::other);
    write_u32(msg, c);
    write_u32(msg + 4, MarkerParts::other);
    write_u8(msg + 8, 19);
    call(game::char_marker_message, m, msg, 45u);
    EXPECT_EQ(read_u32(m + 0x24), c) << "named second: back to the first";
    EXPECT_EQ(read_u8(m + 0x28), 19);
    call(game::char_marker_message, m, msg, 45u);
    EXPECT_EQ(read_u32(m + 0x24), MarkerParts::other) << "named first again: to the second";
    EXPECT_EQ(read_u8(m + 0x28), 23);
    // Message 0 has a different layout: the record, then its id in the byte at +4, which is why
    // that byte is rewritten before the call.
    write_u32(msg, MarkerParts::other);
    write_u8(msg + 4, 23);
    call(game::char_marker_message, m, msg, 0u);
    EXPECT_EQ(read_u32(game::object_list_head(0, 31)), 0u);
    // The trail's tail still holds the address of the destroyed marker. The hook has to find that
    // out and return 0 to end the chunk.
    EXPECT_EQ(U32(call(game::marker_trail_hook, MarkerParts::chunk)), 0u) << "its marker is gone: the trail ends";
}

TEST_F(EffectQueues, AMarkerTrailGrowsOnePointAPerCallThenFliesOff) {
    const vaddr c = MarkerParts::owner;
    write_u32(c, 1);
    write_u8(c + 0x04, 0);
    write_u8(c + 0x3B, 17);
    write_u32(c + 0x1D4, MarkerParts::joints);
    write_u16(c + 0x1AC, 100);
    write_u16(c + 0x1AE, 50);
    write_u16(c + 0x1B0, 20);
    write_u8(c + 0x1B8, 64);  // facing +x
    const vaddr m = U32(call(game::func_1518BA90, c, 0xFFu, 0u));
    ASSERT_NE(m, 0u);
    // The anchor is now at x 100, so a last position of 90 means a move of 10, which the trail
    // takes along when it is released.
    write_f32(m + 0x34, 90.0f);  // last anchor x: it moved 10 this frame
    write_f32(m + 0x3C, 20.0f);
    const vaddr k = MarkerParts::chunk, mo = MarkerParts::motion, pts = MarkerParts::points;
    write_u32(k + 0x98, mo);
    write_u32(k + 0x94, pts);
    // The trail has five points. Each of the first four calls adds one, and the fifth releases it
    // without raising the count.
    write_u8(k + 0x25, 5);
    write_u32(mo + 0x48, m);
    write_u8(mo + 0x4C, 0);
    write_f32(mo + 0x04, 2.0f);
    write_f32(mo + 0x0C, 0.0f);
    // 19 | 0x08 is 0x1B, which shares bits with 0x17, so the release picks mode 3.
    write_u8(mo + 0x18, 19 | 0x08);
    write_f32(0x800BE9A4, 2.0f);
    for (int call_no = 0; call_no < 4; call_no++) EXPECT_EQ(U32(call(game::marker_trail_hook, k)), 1u);
    EXPECT_EQ(read_u8(k + 0x2C), 4);
    // Texture positions run from 0 to 4095 over the four points, in steps of 4095 / 3 = 1365.
    const uint16_t ramps[] = {0, 1365, 2730, 4095};
    for (uint32_t i = 0; i < 4; i++) EXPECT_EQ(read_u16(pts + 20 * i + 0x10), ramps[i]) << i;
    EXPECT_EQ(read_f32(pts + 4), 50.0f);
    // The first point moved with the local velocity, turned by the facing.
    EXPECT_FLOAT_EQ(read_f32(pts + 8), 20.0f - 3 * 2.0f * 2.0f);
    EXPECT_EQ(read_u8(mo + 0x20), 0) << "still anchored";
    EXPECT_EQ(U32(call(game::marker_trail_hook, k)), 1u);
    EXPECT_EQ(read_u8(k + 0x2C), 4) << "released on the fifth call";
    EXPECT_EQ(read_u8(mo + 0x20), 3) << "the flag byte has bits of 0x17";
    // The local velocity turns wholly into z, -2, which leaves 0 along x. The anchor's move of 10
    // over a frame time of 2 then adds 5.
    EXPECT_EQ(read_f32(mo + 0x04), 0.0f + 10.0f * (1.0f / 2.0f)) << "the anchor's move times the frame rate, exactly";
    EXPECT_FLOAT_EQ(read_f32(mo + 0x0C), -2.0f);
    // Frame time 0: the anchor adds no speed, and nothing is infinite.
    write_f32(0x800BE9A4, 0.0f);
    write_f32(mo + 0x04, 2.0f);
    call(game::marker_trail_hook, k);
    EXPECT_TRUE(std::isfinite(read_f32(mo + 0x04)));
}

TEST_F(EffectQueues, ChunkHooksFadeFromLifeAndMarkTheFloor) {
    constexpr vaddr k = MarkerParts::chunk, mo = MarkerParts::motion, pts = MarkerParts::points;
    write_u32(k + 0x98, mo);
    write_u32(k + 0x94, pts);
    // Alpha is life x 8 limited to 255: 10 gives 80, while 40 would give 320 and becomes 255.
    for (const auto& [life, alpha] : {std::pair{10, 80}, {40, 255}, {0, 0}}) {
        write_u16(k + 0x1C, static_cast<uint16_t>(life));
        EXPECT_EQ(U32(call(game::chunk_fade_hook, k)), 1u);
        EXPECT_EQ(read_u8(mo + 0x1B), alpha);
    }
    write_f32(pts, 12.7f);
    write_f32(pts + 8, -3.9f);
    std::vector<uint8_t> block(168);
    neighbours.fake(game::fn::sprite_quad_init);
    neighbours.fake(game::fn::sprite_object_create, [&](uint8_t* r, recomp_context* c) {
        game::read_bytes(r, neighbours.last(game::fn::sprite_object_create).address("block"), block.data(),
                         block.size());
    });
    neighbours.fake(game::fn::room_effect_variant, 3);
    neighbours.fake(game::fn::splat_scatter);
    draws->script_u32({5});
    draws->script_unit({0.5f});
    // The sixth word is the floor triangle the chunk met, handed on to the splat.
    constexpr vaddr floor_triangle = 0x80577000;
    // The fifth argument is the floor height passed as float bits. The sprite takes its y from it
    // and its x and z from the chunk's first point.
    EXPECT_EQ(U32(call(game::chunk_floor_splat_hook, k, 0u, 0u, 0u, game::float_bits(-7.5f), floor_triangle)), 1u);
    const auto half = [&](size_t at) { return static_cast<int16_t>(block[at] << 8 | block[at + 1]); };
    // The sprite's position is cut toward zero, not rounded down: 12.7, -7.5 and -3.9 become 12,
    // -7 and -3.
    EXPECT_EQ(half(0x8C), 12);
    EXPECT_EQ(half(0x8E), -7);
    EXPECT_EQ(half(0x90), -3);
    // 5 % 21 + 35 = 40, the same formula as for the plain hook below.
    EXPECT_EQ(half(0x92), 40);
    EXPECT_EQ(block[0xA0], 18);
    EXPECT_EQ(read_u8(mo + 0x20), 4);
    const auto splat = neighbours.calls_to(game::fn::splat_scatter).at(0);
    EXPECT_EQ(splat.u32("material"), 3u);
    EXPECT_EQ(splat.f32("size"), 120.0f);
    EXPECT_EQ(splat.address("triangle"), floor_triangle);
    EXPECT_EQ(draws->order(), "UR") << "the size, then the spread";

    // The plain floor hook: the same sprite at the floor, no splat.
    write_u8(mo + 0x20, 0);
    neighbours.clear_calls();
    draws->script_u32({9});
    EXPECT_EQ(U32(call(game::chunk_floor_sprite_hook, k, 0u, 0u, 0u, game::float_bits(22.5f), floor_triangle)), 1u);
    ASSERT_EQ(neighbours.count(game::fn::sprite_object_create), 1u);
    EXPECT_EQ(neighbours.count(game::fn::splat_scatter), 0u);
    EXPECT_EQ(half(0x8E), 22);
    EXPECT_EQ(half(0x92), 44) << "9 % 21 + 35";
    EXPECT_EQ(read_u8(mo + 0x20), 4);
}

} // namespace effect_queues_test
