// Area emitters on the real heap, handler objects and maths: creation, the
// budget and its spawns, culling, switching and ending; the presets (the
// switched decal emitter, the lit prop with its light) and the two spawn
// handlers; and the floor scatter. The region lookup and floor search run
// on a real collision world (the floor search watched on its way in), the
// lights, decals and puff sprites are the real ones on the heap. The
// visibility test and the handlers game data holds are recording fakes.
#include <array>
#include <cmath>
#include <optional>
#include <vector>

#include "game/behaviours/common/entities.h"
#include "game/behaviours/common/handler_objects.h"
#include "game/frame.h"
#include "game/gfx/matrix.h"
#include "game/attach_effects/puffs.h"
#include "game/collision/world.h"
#include "game/hud/floor_contact.h"
#include "game/lights/light_controllers.h"
#include "game/lights/lights.h"
#include "game/effects/decals.h"
#include "game/effects/sprite_effects.h"
#include "game/modes/object_lists.h"
#include "game/scripting/level_entity.h"
#include "game/spray_effects/area_emitters.h"
#include "support/collision_world.h"
#include "support/game_fixture.h"
#include "support/game_heap.h"
#include "support/game_maths.h"
#include "support/random_draws.h"

namespace area_emitters_test {

using game::vaddr;
using game::Vec3;
namespace ae = game::area_emitter;
namespace ad = game::area_emitter_data;
namespace as = game::area_sprite_params;
namespace fc = game::floor_contact;
namespace le = game::level_entity;
namespace so = game::simple_object;
namespace lc = game::light_controller;

// The emitter's budget is scaled by the float at this address. With 1.0 in it a frame adds rate ×
// area, with 0.25 a quarter of that.
constexpr vaddr frame_time = 0x800BE9A4;
// Addresses planted in the handler tables. A fake is registered at each one, so a call through a
// table entry can be counted and its arguments read.
constexpr vaddr spawn_hook = 0x15FF0200, condition_hook = 0x15FF0210, event_hook = 0x15FF0220, scatter_hook = 0x15FF0230;
// Scratch records in emulated memory, 0x100 apart. They are filled per test and passed by address,
// as the routines under test expect pointers.
constexpr vaddr block = 0x80680000, entity = 0x80680100, position = 0x80680200, sprite_params = 0x80680300;
constexpr vaddr message = 0x80680400, centre = 0x80680500, lent = 0x80680600;
// Passed in at creation and looked for at byte 0x0C of the objects made. It differs from 255,
// which some presets store instead, so the two cases can be told apart.
constexpr uint8_t tag = 0x3C;

// Float arguments reach the called routine as raw bit patterns, so they are converted here rather
// than cast, which would round 30.5 to 30.
uint32_t f(float v) { return game::float_bits(v); }
// Arrays bring element-wise equality, which lets EXPECT_EQ compare a whole vector exactly, without
// a tolerance.
std::array<float, 3> xyz(const Vec3& v) { return {v.x, v.y, v.z}; }

// Shared ground for the suites below: a heap, a two-slab floor, an entity record and the recording
// fakes. The tests steer the fakes through the members hidden and keep, which are read at the
// moment of the call, so they can change between two updates.
class AreaFixture : public test::GameFixture {
protected:
    void SetUp() override {
        GameFixture::SetUp();
        enter_game_routines();
        test::start_game_heap(rdram, &ctx, neighbours, 0x40000);
        test::plant_game_maths(rdram);
        draws.emplace(neighbours);
        write_u8(game::object_data::object_cursor_count, 0xFF);
        write_f32(frame_time, 1.0f);
        // Creation copies this height into the new emitter's own contact record, where the
        // creation test looks for it.
        write_f32(ad::contact_start_height, -9999.0f);
        // 3 in place of π keeps areas exact in floats: radius 2 gives 2² × 3 = 12. The factor is
        // applied when the emitter is made, so a test that wants another value must write it
        // before make().
        write_f32(ad::circle_area, 3.0f);
        // The same round factor for the entity's cylinder: radius 10 gives 10² × 3 = 300.
        write_f32(game::behaviour_entity_data::footprint_round, 3.0f);
        test::plant_collision_constants(rdram);
        build_world();
        neighbours.fake(game::fn::object_hidden_in_all_views, [this](uint8_t*, recomp_context* c) { c->r2 = hidden ? 1 : 0; });
        // The real floor search, its questions noted on the way in.
        neighbours.fake(game::fn::floor_find_cached, [this](uint8_t* rd, recomp_context* c) {
            // The point is read before the real search runs, so the note holds what the caller
            // asked for. The search then does its normal work and its result goes back to the
            // caller.
            searches.push_back(game::read_vec3(rd, neighbours.last(game::fn::floor_find_cached).address("point")));
            game::floor_find_cached(rd, c);
        });
        // A zero head is an empty list. The lights() walk stops at zero, so the head has to be set
        // before anything reads it.
        write_u32(game::light_globals::light_list, 0);
        neighbours.fake(spawn_hook, [this](uint8_t* rd, recomp_context* c) {
            // The handler's arguments are the point's address, the start height as float bits and
            // the no-floor flag. The flag is cut to its low byte.
            spawned.push_back({game::read_vec3(rd, U32(c->r5)), game::bits_float(c->r6), U32(c->r7) & 0xFF});
        });
        neighbours.fake(condition_hook, [this](uint8_t*, recomp_context* c) { c->r2 = keep ? 1 : 0; });
        // Table entries are four bytes wide, so +8 is entry 2, the spawn index circle_block()
        // stores. The condition hook goes into entry 0.
        write_u32(ad::spawn_handlers + 8, spawn_hook);
        write_u32(ad::condition_handlers, condition_hook);
        for (uint32_t i = 0; i < le::size; i += 4) write_u32(entity + i, 0);
        // The entity stands at (100, 20, -50). Its extents make a cylinder of radius 10 whose top
        // is at 20 + 30 = 50; the follower tests rely on both numbers.
        game::store(rdram, entity, le::pos[0], int16_t{100});
        game::store(rdram, entity, le::pos[1], int16_t{20});
        game::store(rdram, entity, le::pos[2], int16_t{-50});
        game::store(rdram, entity, le::extent[0], int16_t{10});
        game::store(rdram, entity, le::extent[1], int16_t{30});
        game::store(rdram, entity, le::extent[2], int16_t{5});
    }

    // A circle emitter on, spawning through handler 2, centre (0, 40, 0).
    void circle_block(float rate = 1.0f, float radius = 1.0f, uint8_t flags = ae::on) {
        // Clearing the whole block first means that a field not set below is zero, for example the
        // rate range, the entity and the switch id.
        for (uint32_t i = 0; i < ae::block_size; i += 4) write_u32(block + i, 0);
        // The field offsets count from the start of a whole emitter object, but this block is the
        // bare payload. Stepping back by block_at lets the same field definitions address both.
        const vaddr o = block - ae::block_at;
        game::store(rdram, o, ae::flags, flags);
        game::store(rdram, o, ae::rate_base, rate);
        game::write_vec3(rdram, o + ae::centre.offset, {0.0f, 40.0f, 0.0f});
        game::store(rdram, o, ae::bottom, -100.0f);
        game::store(rdram, o, ae::radius, radius);
        game::store(rdram, o, ae::message_mode, uint8_t{1});
        // -1 means no condition handler, so index 0 stays usable as a real entry.
        game::store(rdram, o, ae::condition, int8_t{-1});
        game::store(rdram, o, ae::spawn, int8_t{2});
    }
    // A life of -1 makes an untimed emitter; it is widened through int32_t so that the sign
    // survives in the 32-bit argument. The extra argument is the room behind the payload: tests
    // that write sprite parameters at ae::extra must pass as::size. The last argument is the
    // object group, 1, which listed() searches by default.
    vaddr make(int16_t life = -1, uint32_t extra = 1) {
        return U32(call(game::region_handler_object, block, uint32_t(int32_t{life}), extra, uint32_t{tag}, 1u));
    }

    // The floor at height 5: two slabs x in [-200, -50] and [50, 200], z in
    // [-200, 200], a hole between them; the tree one leaf, or split into
    // four quadrants (children in pre-order after the root).
    void build_world(bool quadrants = false) {
        // emplace() replaces any earlier world, so a test may call this again for another tree. It
        // has to do so before make(), because the region is looked up at creation.
        world.emplace(rdram, 0x80300000, 0x100000);
        std::vector<test::ColTriangle> floor = test::floor_square(-200, -200, -50, 200, 5);
        for (const auto& t : test::floor_square(50, -200, 200, 200, 5)) floor.push_back(t);
        if (quadrants) {
            test::TreeSpec tree;
            // z is the outer loop, so the children come as (-x, -z), (+x, -z), (-x, +z), (+x, +z).
            // With the root as node 0 they are nodes 1 to 4.
            for (int16_t cz : {int16_t{-16384}, int16_t{16384}}) {
                for (int16_t cx : {int16_t{-16384}, int16_t{16384}}) {
                    // Each quadrant lists all four floor triangles, two per slab, so the split
                    // changes which leaf is found but not which floor.
                    tree.children.push_back(test::TreeSpec{cx, cz, 16384, {}, {0, 1, 2, 3}});
                }
            }
            world->static_set(0, floor, tree);
        } else {
            world->static_set(0, floor);
        }
        world->finish();
    }
    // The lights in the light list, newest first, and the controllers of group 1.
    std::vector<vaddr> lights() {
        std::vector<vaddr> out;
        for (vaddr l = read_u32(game::light_globals::light_list); l != 0; l = read_u32(l)) out.push_back(l);
        return out;
    }
    // Objects are linked through the word at +8, unlike light records, which are linked through
    // their first word.
    std::vector<vaddr> listed(uint32_t cls, uint32_t group = 1) {
        std::vector<vaddr> out;
        for (vaddr o = read_u32(game::object_list_head(group, cls)); o != 0; o = read_u32(o + 8)) out.push_back(o);
        return out;
    }
    std::array<int16_t, 3> light_pos(vaddr l) {
        namespace lr = game::light_record;
        return {game::load(rdram, l, lr::pos[0]), game::load(rdram, l, lr::pos[1]), game::load(rdram, l, lr::pos[2])};
    }

    // One call of the fake spawn handler. no_floor is 1 when the search found nothing or was
    // skipped, and the point's height is then the emitter's bottom.
    struct Spawn {
        Vec3 point;
        float start;
        uint32_t no_floor;
    };
    // Both need the emulated memory or the fakes, which are ready only inside SetUp, hence the
    // optionals filled there.
    std::optional<test::CollisionWorldBuilder> world;
    std::optional<test::RandomDraws> draws;
    std::vector<Spawn> spawned;
    // Points the floor search was asked about, in call order, including those that found no floor.
    std::vector<Vec3> searches;
    bool hidden = false, keep = true;
};

// ---- the emitter object ----

class AreaEmitter : public AreaFixture {};

TEST_F(AreaEmitter, CreationFillsThePayloadTimerAndArea) {
    circle_block(1.0f, 2.0f, ae::on | ae::culled);
    const vaddr e = make();
    ASSERT_NE(e, 0u);
    EXPECT_EQ(read_u8(e + so::kind.offset), ae::kind);
    EXPECT_EQ(game::read_s8(rdram, e + so::update.offset), ae::update_handler);
    // An untimed emitter still gets 300 in its timer. The clear counts_down flag is what marks it
    // as untimed, so the timer alone does not tell.
    EXPECT_EQ(game::read_s16(rdram, e + so::timer.offset), 300);
    EXPECT_EQ(read_u8(e + so::flags.offset) & so::counts_down, 0);
    EXPECT_EQ(read_u8(e + 0x0C), tag);
    EXPECT_EQ(read_f32(e + ae::accumulator.offset), 0.0f);
    EXPECT_EQ(read_f32(e + ae::contact.offset), -9999.0f);
    EXPECT_EQ(read_u8(e + ae::contact.offset + fc::flags.offset), 0);
    EXPECT_EQ(read_u32(e + ae::contact.offset + fc::object.offset), 0u);
    EXPECT_EQ(read_u32(e + ae::region.offset), world->nodes(0).at(0)) << "the tree's only leaf";
    EXPECT_EQ(read_f32(e + ae::area.offset), 12.0f);  // 2² × 3
    EXPECT_EQ(read_f32(e + ae::bottom.offset), -100.0f);

    // A given life goes into the timer as it is and sets counts_down.
    const vaddr timed = make(45);
    EXPECT_EQ(game::read_s16(rdram, timed + so::timer.offset), 45);
    EXPECT_EQ(read_u8(timed + so::flags.offset) & so::counts_down, so::counts_down);
}

// The region is the leaf under the entity for a follower, under the centre
// otherwise, looked up in set 0 whatever set was active.
TEST_F(AreaEmitter, AnEntityFollowerTakesItsRegionAndArea) {
    // The default tree has a single leaf, which would give the same region for any point. Four
    // quadrants make the entity's leaf and the centre's leaf different.
    build_world(true);
    const vaddr plus_x_minus_z = world->nodes(0).at(2), minus_x_plus_z = world->nodes(0).at(3);
    circle_block(1.0f, 2.0f, ae::on | ae::follows_entity | ae::culled);
    game::store(rdram, block - ae::block_at, ae::entity, entity);  // at (100, -50)
    // The centre lies in the opposite quadrant from the entity, so taking the wrong position would
    // give node 3 instead of node 2.
    game::write_vec3(rdram, block - ae::block_at + ae::centre.offset, {-5000.0f, 40.0f, 5000.0f});
    // An active set other than 0 shows that the lookup chooses set 0 itself.
    write_u32(game::col_active_set, 2);
    const vaddr e = make();
    EXPECT_EQ(read_u32(e + ae::region.offset), plus_x_minus_z);
    EXPECT_EQ(read_f32(e + ae::area.offset), 300.0f);  // cylinder: 10² × 3
    // Only the follow bit is dropped. The same block now has to take its region from the centre at
    // (-5000, 5000).
    game::store(rdram, block - ae::block_at, ae::flags, uint8_t{ae::on | ae::culled});
    EXPECT_EQ(read_u32(make() + ae::region.offset), minus_x_plus_z);
    // Without the cull bit there is no region.
    circle_block();
    EXPECT_EQ(read_u32(make() + ae::region.offset), 0u);
}

TEST_F(AreaEmitter, TheBudgetSpawnsOnlyPastOneAndKeepsTheFraction) {
    circle_block(0.5f, 1.0f);
    // Written after circle_block() but before make(), which computes the area once: 1² × 2 = 2.
    write_f32(ad::circle_area, 2.0f);  // area 2: rate × area = 1.0 a frame
    const vaddr e = make();
    call(game::area_emitter_update, e);
    EXPECT_EQ(read_f32(e + ae::accumulator.offset), 1.0f);
    EXPECT_TRUE(spawned.empty());  // exactly 1.0 makes nothing
    // The quarter frame adds 0.5 × 2 × 0.25 = 0.25 to the stored 1.0. The total of 1.25 is past
    // one, so one spawn is paid for and 0.25 stays.
    write_f32(frame_time, 0.25f);
    call(game::area_emitter_update, e);
    EXPECT_EQ(spawned.size(), 1u);
    EXPECT_FLOAT_EQ(read_f32(e + ae::accumulator.offset), 0.25f);
}

TEST_F(AreaEmitter, ARateRangeAddsOneDrawPerFrame) {
    circle_block(1.0f, 1.0f);
    game::store(rdram, block - ae::block_at, ae::rate_range, 2.0f);
    write_f32(ad::circle_area, 1.0f);
    const vaddr e = make();
    draws->script_unit({0.5f});
    // Forgets the draws noted so far, so that the order below starts with the update. The scripted
    // 0.5 is still used, as the accumulator shows.
    draws->clear();
    call(game::area_emitter_update, e);
    // Only the first draw is checked, because the spawn of this frame goes on to draw its own
    // angle and radius.
    EXPECT_EQ(draws->order().substr(0, 1), "R");
    EXPECT_FLOAT_EQ(read_f32(e + ae::accumulator.offset), 1.0f);  // (1 + 0.5 × 2) × 1 × 1 - 1
}

TEST_F(AreaEmitter, ARadiusOfZeroNeverSpawns) {
    // Radius 0 makes the area 0, so even a rate of 50 adds nothing and the accumulator stays at
    // exactly 0.
    circle_block(50.0f, 0.0f);
    const vaddr e = make();
    for (int i = 0; i < 10; i++) call(game::area_emitter_update, e);
    EXPECT_TRUE(spawned.empty());
    EXPECT_EQ(read_f32(e + ae::accumulator.offset), 0.0f);
}

TEST_F(AreaEmitter, AHiddenRegionOrASwitchedOffEmitterKeepsItsAccumulator) {
    circle_block(0.4f, 1.0f, ae::on | ae::culled);
    write_f32(ad::circle_area, 1.0f);
    const vaddr e = make();
    call(game::area_emitter_update, e);
    EXPECT_FLOAT_EQ(read_f32(e + ae::accumulator.offset), 0.4f);
    // A hidden region stops the update before the budget: the accumulator stays at 0.4 where
    // another frame would have made it 0.8.
    hidden = true;
    call(game::area_emitter_update, e);
    EXPECT_FLOAT_EQ(read_f32(e + ae::accumulator.offset), 0.4f);
    hidden = false;
    // The flag is changed in the emitter itself, which has its own payload; writing to the block
    // would not reach it. With the region visible again, only the missing on bit can stop the
    // update.
    game::store(rdram, e, ae::flags, ae::culled);
    call(game::area_emitter_update, e);
    EXPECT_FLOAT_EQ(read_f32(e + ae::accumulator.offset), 0.4f);
    EXPECT_TRUE(spawned.empty());
}

TEST_F(AreaEmitter, SpawnsLandOnTheFloorOrTheBottomWithTheirFlag) {
    // Radius 100 with a factor of 1/10000 gives an area of 1, so the budget is 3.5. It falls to
    // 2.5, 1.5 and 0.5, which makes three spawns.
    circle_block(3.5f, 100.0f);
    write_f32(ad::circle_area, 1.0f / 10000.0f);
    const vaddr e = make();
    // The rate's draw, then per spawn the angle and the radius: 90 along
    // +x (the right slab), the centre (the hole), 90 along -x (the left).
    draws->script_unit({0.0f, 0.9f, 0.0f, 0.9f});
    // Angles run 256 to a turn and x follows the sine: 64 points along +x and 192 along -x. The
    // second spawn has radius 0, so its angle does not matter.
    draws->script_u32({64, 0, 192});
    call(game::area_emitter_update, e);
    ASSERT_EQ(spawned.size(), 3u);
    const float landed[3] = {5.0f, -100.0f, 5.0f};
    const float x[3] = {90.0f, 0.0f, -90.0f};
    for (uint32_t i = 0; i < 3; i++) {
        EXPECT_NEAR(spawned[i].point.x, x[i], 1e-3f) << i;
        EXPECT_EQ(spawned[i].point.y, landed[i]) << i;
        // The flag tells the handler whether the height is real floor: 0 on the slabs at 5, 1 at
        // the bottom of -100 over the hole.
        EXPECT_EQ(spawned[i].no_floor, landed[i] == 5.0f ? 0u : 1u) << i;
        EXPECT_EQ(spawned[i].start, 40.0f) << i;
    }
    // Searches start at the centre's height, through the emitter's cache.
    EXPECT_EQ(searches.at(0).y, 40.0f);
    const auto search = neighbours.calls_to(game::fn::floor_find_cached).at(0);
    // The search goes no lower than the emitter's bottom, the same height that a spawn falls back
    // to.
    EXPECT_EQ(game::float_bits(search.f32("limit")), f(-100.0f));
    EXPECT_EQ(search.address("contact"), e + ae::contact.offset);
}

TEST_F(AreaEmitter, FlagBitThreeSkipsTheFloorSearch) {
    // The budget of 2.5 × 1² × 1 pays for two spawns and leaves 0.5.
    circle_block(2.5f, 1.0f, ae::on | ae::at_bottom);
    write_f32(ad::circle_area, 1.0f);
    call(game::area_emitter_update, make());
    ASSERT_EQ(spawned.size(), 2u);
    EXPECT_EQ(neighbours.count(game::fn::floor_find_cached), 0u);
    for (const Spawn& s : spawned) {
        // The points go straight to the bottom height and carry the no-floor flag, just as after a
        // search that found nothing.
        EXPECT_EQ(s.point.y, -100.0f);
        EXPECT_EQ(s.no_floor, 1u);
    }
}

TEST_F(AreaEmitter, CirclePointsSpreadEvenlyInRadius) {
    // 8² / 64 is an area of 1, so the rate of 1.5 pays for exactly one spawn.
    circle_block(1.5f, 8.0f);
    write_f32(ad::circle_area, 1.0f / 64.0f);
    const vaddr e = make();
    // rate unit first, then the pick: angle 64 (a quarter turn), r = 0.5 × 8.
    draws->script_u32({64});
    draws->script_unit({0.0f, 0.5f});
    call(game::area_emitter_update, e);
    ASSERT_EQ(spawned.size(), 1u);
    // A draw of 0.5 lands at half the radius, 4. A spread even over the disc's area would take the
    // square root and land near 5.66.
    EXPECT_NEAR(spawned[0].point.x, 4.0f, 1e-4f);
    EXPECT_NEAR(spawned[0].point.z, 0.0f, 1e-4f);
}

TEST_F(AreaEmitter, EntityFollowersPickFromTheEntitysShape) {
    circle_block(2.5f, 1.0f, ae::on | ae::follows_entity | ae::at_bottom);
    game::store(rdram, block - ae::block_at, ae::entity, entity);
    // A centre far from the entity exposes any use of it: the points below must lie around (100,
    // -50).
    game::write_vec3(rdram, block - ae::block_at + ae::centre.offset, {-5000.0f, 0.0f, 0.0f});
    const vaddr e = make();
    // The area computed at creation is 300 and would give hundreds of spawns at this rate.
    // Overwriting it with 1 brings the budget to 2.5, so two.
    write_f32(e + ae::area.offset, 1.0f);
    call(game::area_emitter_update, e);
    ASSERT_EQ(spawned.size(), 2u);
    for (const Spawn& s : spawned) {
        // Distance from the entity's axis, with a little room for rounding beyond the radius of
        // 10.
        EXPECT_LE(std::hypot(s.point.x - 100.0f, s.point.z + 50.0f), 10.01f);
        EXPECT_EQ(s.start, 50.0f);  // the cylinder's top
    }
}

TEST_F(AreaEmitter, AConditionReturningZeroEndsTheEmitter) {
    circle_block(5.0f);
    game::store(rdram, block - ae::block_at, ae::condition, int8_t{0});
    const vaddr e = make(20);
    // The budget here would be 5 × 3 = 15, so the empty spawn list shows that the condition is
    // asked before anything spawns. Ending the emitter sets its timer to -1, whatever life was
    // left.
    keep = false;
    call(game::area_emitter_update, e);
    EXPECT_EQ(game::read_s16(rdram, e + so::timer.offset), -1);
    EXPECT_TRUE(spawned.empty());
}

TEST_F(AreaEmitter, SwitchMessagesNeedModeOneAndTheirId) {
    circle_block(1.0f, 1.0f, 0);
    const vaddr e = make();
    write_u8(e + ae::switch_id.offset, 9);
    // The cases run in order on one emitter, so each starts from the state the last one left. Code
    // 23 switches on and 24 off; the first three fail on the id, the code and the mode in turn,
    // the fifth on the id again.
    const struct {
        uint8_t mode, id;
        uint32_t code;
        uint8_t flags_after;
    } cases[] = {{1, 8, 23, 0}, {1, 9, 22, 0}, {2, 9, 23, 0}, {1, 9, 23, ae::on}, {1, 8, 24, ae::on}, {1, 9, 24, 0}};
    for (const auto& c : cases) {
        game::store(rdram, e, ae::message_mode, c.mode);
        // The id is the first byte of the message.
        write_u8(message, c.id);
        call(game::area_emitter_message, e, message, c.code);
        EXPECT_EQ(read_u8(e + ae::flags.offset) & ae::on, c.flags_after) << int(c.mode) << " " << int(c.id) << " " << c.code;
    }
}

// ---- presets ----

class LitProp : public AreaFixture {
protected:
    void SetUp() override {
        AreaFixture::SetUp();
        // Each kind row holds values derived from its index, so a result names the row it came
        // from. Kind 3, for example, has rate 4 and colour 13, 23, 33; its last byte selects
        // flicker preset 3.
        for (uint32_t k = 0; k < 9; k++) {
            const vaddr r = ad::lit_prop_kinds + ad::lit_prop_kind_size * k;
            write_f32(r, 1.0f + k);
            write_f32(r + 4, 0.5f);
            write_bytes(r + 8, {uint8_t(10 + k), uint8_t(20 + k), uint8_t(30 + k), uint8_t(40 + k), uint8_t(k)});
            write_u32(r + 0x10, sprite_params);
        }
        // The middle level of preset n is 100 + n, so the value found in a controller shows which
        // preset was used.
        for (uint32_t n = 0; n < 24; n++) write_f32(game::light_presets::flicker_middle + 4 * n, 100.0f + n);
        // Each word gets its own pattern, which shows whether the parameters were copied from
        // their start. The flags are then cleared, so bits found later were added by the preset.
        for (uint32_t i = 0; i < as::size; i += 4) write_u32(sprite_params + i, 0x01010101 * (i / 4 + 1));
        write_u8(sprite_params + as::flags.offset, 0);
        // The fractions and the negative height show how a position becomes a light's whole
        // numbers.
        game::write_vec3(rdram, position, {12.7f, -3.9f, 400.2f});
    }
    // The fixed floats are the bottom, -20, and the radius, 30. Mode bit 0x04 asks for the light;
    // a call without it makes the emitter alone.
    void lit(uint8_t mode, uint8_t kind, vaddr e, vaddr p, int16_t life = -1) {
        call(game::lit_prop_with_light, uint32_t{mode}, uint32_t{kind}, e, p, f(-20.0f), f(30.0f), uint32_t(int32_t{life}),
             uint32_t{tag}, 1u);
    }
    // The head of the object list is the object added last, or 0 for an empty list, which the
    // tests use to show that no emitter was made.
    vaddr newest(uint32_t group = 1) { return read_u32(game::object_list_head(group, so::object_class)); }
};

TEST_F(LitProp, KindNineMakesNeitherEmitterNorLightKindEightWorks) {
    // The table has rows 0 to 8, so kind 9 is the first one past its end and kind 8 the last that
    // works.
    lit(0x04, 9, 0, position);
    EXPECT_EQ(newest(), 0u);
    EXPECT_TRUE(lights().empty());
    EXPECT_TRUE(listed(lc::object_class).empty());
    lit(0x04, 8, 0, position);
    const vaddr e = newest();
    ASSERT_NE(e, 0u);
    EXPECT_EQ(read_f32(e + ae::rate_base.offset), 9.0f);
    ASSERT_EQ(lights().size(), 1u);
    const auto controllers = listed(lc::object_class);
    ASSERT_EQ(controllers.size(), 1u);
    // The flicker curve is the kind's byte 0x0C: preset 8's middle level.
    EXPECT_EQ(read_f32(controllers[0] + lc::block), 108.0f);
}

TEST_F(LitProp, TheBlockCarriesModeBitsRatesCentreAndHandlers) {
    // Mode bits map to flags one by one: 0x01 culls, 0x02 follows the entity and skips the floor
    // search, 0x08 sets own_sprite and 0x10 sets class28.
    const struct {
        uint8_t mode;
        vaddr entity;
        uint8_t flags, sprite_flags;
    } cases[] = {{0x00, 0, ae::on, 0},
                 {0x01, 0, ae::on | ae::culled, 0},
                 {0x02, entity, ae::on | ae::follows_entity | ae::at_bottom, 0},
                 {0x08, 0, ae::on, as::own_sprite},
                 {0x18, 0, ae::on, as::own_sprite | as::class28}};
    for (const auto& c : cases) {
        lit(c.mode, 2, c.entity, position, 90);
        const vaddr e = newest();
        ASSERT_NE(e, 0u);
        EXPECT_EQ(read_u8(e + ae::flags.offset), c.flags) << int(c.mode);
        EXPECT_EQ(read_u32(e + ae::entity.offset), c.entity);
        EXPECT_EQ(xyz(game::read_vec3(rdram, e + ae::centre.offset)), xyz(Vec3{12.7f, -3.9f, 400.2f}));
        EXPECT_EQ(read_f32(e + ae::bottom.offset), -20.0f);
        EXPECT_EQ(read_f32(e + ae::radius.offset), 30.0f);
        // Mode 2 means that the emitter does not react to the switch messages, which need mode 1.
        EXPECT_EQ(read_u8(e + ae::message_mode.offset), 2);
        EXPECT_EQ(game::read_s8(rdram, e + ae::spawn.offset), 1);
        EXPECT_EQ(game::read_s8(rdram, e + ae::condition.offset), -1);
        EXPECT_EQ(game::read_s16(rdram, e + so::timer.offset), 90);
        EXPECT_EQ(read_u32(e + ae::extra), 0x01010101u);
        EXPECT_EQ(read_u8(e + ae::extra + as::flags.offset), c.sprite_flags);
    }
}

// The light is the real one: a light record in the light list, driven by a
// listed light controller that owns it.
TEST_F(LitProp, TheLightIsMadeEvenWithoutAnEmitter) {
    namespace lr = game::light_record;
    // A creator that returns 0 stands for a failed emitter. The light must not depend on its
    // result.
    neighbours.fake(game::fn::spawn_simple_object, gpr{0});
    lit(0x04, 3, 0, position, 77);
    EXPECT_EQ(newest(), 0u);
    const auto made = lights();
    ASSERT_EQ(made.size(), 1u);
    // Coordinates are cut toward zero: 12.7 becomes 12 and -3.9 becomes -3, where rounding down
    // would give -4.
    EXPECT_EQ(light_pos(made[0]), (std::array<int16_t, 3>{12, -3, 400}));
    EXPECT_EQ((std::array<uint8_t, 5>{game::load(rdram, made[0], lr::colour[0]), game::load(rdram, made[0], lr::colour[1]),
                                      game::load(rdram, made[0], lr::colour[2]), game::load(rdram, made[0], lr::group_mask),
                                      game::load(rdram, made[0], lr::off)}),
              (std::array<uint8_t, 5>{13, 23, 33, 255, 0}));
    const auto controllers = listed(lc::object_class);
    ASSERT_EQ(controllers.size(), 1u);
    const vaddr c = controllers[0];
    EXPECT_EQ(game::load(rdram, c, lc::light), made[0]);
    // The life of 77 makes the controller timed; its lifetime matches the one asked for the
    // emitter.
    EXPECT_EQ(game::load(rdram, c, lc::flags), lc::timed | lc::owns_light);
    EXPECT_EQ(game::load(rdram, c, lc::kind), 2);
    EXPECT_EQ(game::load(rdram, c, lc::lifetime), 77);
    EXPECT_EQ(game::load(rdram, c, lc::type), 43);
    // The controller gets 255 and not the tag handed to the preset.
    EXPECT_EQ(game::load(rdram, c, lc::tag), 255);
    EXPECT_EQ(read_f32(c + lc::block), 103.0f) << "preset 3";
}

TEST_F(LitProp, ALightWithoutAPositionUsesTheEntityAndWithNeitherIsNotMade) {
    // With a null position the light falls back to the entity's own whole-number coordinates.
    lit(0x04, 0, entity, 0);
    ASSERT_EQ(lights().size(), 1u);
    EXPECT_EQ(light_pos(lights()[0]), (std::array<int16_t, 3>{100, 20, -50}));
    const vaddr c = listed(lc::object_class).at(0);
    EXPECT_EQ(game::load(rdram, c, lc::flags), lc::owns_light) << "untimed";
    EXPECT_EQ(game::load(rdram, c, lc::lifetime), 300);
    lit(0x04, 0, 0, 0);
    EXPECT_EQ(lights().size(), 1u) << "no second light";
    EXPECT_EQ(listed(lc::object_class).size(), 1u);
    EXPECT_NE(newest(), 0u);  // the emitter still comes
}

TEST_F(LitProp, AnEvenIndexUsesTheSecondRatesAndTheIdKeepsItsLowByte) {
    write_f32(ad::odd_rate_base, 1.0f);
    write_f32(ad::even_rate_base, 2.0f);
    write_f32(ad::odd_rate_range, 3.0f);
    write_f32(ad::even_rate_range, 4.0f);
    // The first value is even and the second odd. Only the low byte is kept as the switch id: 0x34
    // and 0x07.
    for (uint32_t n : {0x1234u, 0x0107u}) {
        call(game::entity_emitter_switchable, entity, n);
        // These emitters go into group 0, not the group 1 used elsewhere, so the other list has to
        // be read.
        const vaddr e = newest(0);
        ASSERT_NE(e, 0u);
        const bool odd = n & 1;
        EXPECT_EQ(read_f32(e + ae::rate_base.offset), odd ? 1.0f : 2.0f);
        EXPECT_EQ(read_f32(e + ae::rate_range.offset), odd ? 3.0f : 4.0f);
        EXPECT_EQ(read_u8(e + ae::switch_id.offset), n & 0xFF);
        // The on bit is missing: the emitter starts switched off, and with message mode 1 it waits
        // for the message carrying its id.
        EXPECT_EQ(read_u8(e + ae::flags.offset), ae::follows_entity);
        EXPECT_EQ(read_u8(e + ae::message_mode.offset), 1);
        EXPECT_EQ(game::read_s8(rdram, e + ae::spawn.offset), 0);
        EXPECT_EQ(read_u8(e + 0x0C), 255);
        EXPECT_EQ(read_u8(e + 0x01), 0);
    }
}

TEST_F(LitProp, TheEventRoutineSetsTheFlagAndRunsTheIndexedEntry) {
    neighbours.fake(event_hook);
    write_u32(ad::event_routines + 4 * 5, event_hook);
    // Only index 5 has the hook. The other two must still return 1 and set the flag, but leave the
    // hook uncalled.
    for (uint32_t index : {5u, 3u, 9u}) {
        // Reset on each pass, so the added bit 0x04 is proved anew. The 0x10 already there has to
        // survive, giving 0x14.
        write_u8(entity + le::flags.offset, 0x10);
        game::store(rdram, entity, le::param_a, index);
        EXPECT_EQ(U32(call(game::entity_emitter_event, entity)), 1u);
        EXPECT_EQ(read_u8(entity + le::flags.offset), 0x14);
    }
    ASSERT_EQ(neighbours.count(event_hook), 1u);
    // The index itself is handed on as the routine's second argument.
    EXPECT_EQ(neighbours.calls_to(event_hook)[0].args[1], 5u);
}

class AreaSpawn : public AreaFixture {};

// The puffs are the real creator's sprites, read back from the sprite.
TEST_F(AreaSpawn, SpritesDrawSizesTailLifeAlphaThenTheImage) {
    namespace se = game::sprite_effect;
    namespace pt = game::puff_tail;
    // Scale factors of 1 let the drawn sizes reach the puff unchanged.
    write_f32(game::puff_data::size_x_base, 1.0f);
    write_f32(game::puff_data::size_y_base, 1.0f);
    circle_block();
    // The parameters live behind the payload, so the emitter needs as::size extra bytes before the
    // stores below.
    const vaddr e = make(-1, as::size);
    const vaddr s = e + ae::extra;
    game::store(rdram, s, as::size_base[0], 10.0f);
    game::store(rdram, s, as::size_base[1], 20.0f);
    game::store(rdram, s, as::size_range[0], 4.0f);
    game::store(rdram, s, as::size_range[1], 8.0f);
    game::store(rdram, s, as::float_base, 1.0f);
    game::store(rdram, s, as::float_range, 2.0f);
    game::store(rdram, s, as::value_base, int16_t{100});
    game::store(rdram, s, as::value_range, int16_t{9});
    game::store(rdram, s, as::life_base, int16_t{30});
    game::store(rdram, s, as::life_range, int16_t{4});
    // Base plus range passes 255 on purpose: the draw of 9 gives 250 + 9 % 11 = 259, which is
    // stored as 3.
    game::store(rdram, s, as::alpha_base, int16_t{250});
    game::store(rdram, s, as::alpha_range, int16_t{10});
    game::store(rdram, s, as::fade_window, int16_t{12});
    game::store(rdram, s, as::fade_step, int16_t{-3});
    game::store(rdram, s, as::flags, as::class28);
    game::write_vec3(rdram, position, {1.0f, 2.0f, 3.0f});
    // In draw order: 10 + 0.5 × 4 = 12, 20 + 0.25 × 8 = 22 and 1 + 0.5 × 2 = 2 for the extra
    // float.
    draws->script_unit({0.5f, 0.25f, 0.5f});
    // The whole-number draws serve the extra value, the life, the alpha and the image. Ranges
    // include their upper end, so the remainder is taken by range + 1.
    draws->script_u32({13, 7, 9, 3});
    draws->clear();
    call(game::area_spawn_sprite, e, position, f(0.0f), 0u);
    EXPECT_EQ(draws->order(), "RRRUUUUU") << "the creator's own mirror draw last";
    const auto made = listed(se::class_plain);
    ASSERT_EQ(made.size(), 1u);
    const vaddr p = made[0];
    EXPECT_EQ(xyz(game::read_vec3(rdram, p + se::position)), xyz(Vec3{1.0f, 2.0f, 3.0f}));
    EXPECT_EQ(game::load(rdram, p + pt::object_offset, pt::size_x_base), 12.0f);
    EXPECT_EQ(game::load(rdram, p + pt::object_offset, pt::size_y_base), 22.0f);
    EXPECT_EQ(game::load(rdram, p, se::life), 32);  // 30 + 7 % 5
    EXPECT_EQ(game::load(rdram, p, se::alpha_level), 3) << "the alpha's low byte";
    EXPECT_EQ(game::load(rdram, p, se::sprite), 19);
    EXPECT_EQ(game::load(rdram, p, se::fade_start), 12);
    EXPECT_EQ(game::load(rdram, p, se::fade_factor), -3);
    EXPECT_EQ((std::array<uint8_t, 4>{game::load(rdram, p, se::motion), game::load(rdram, p, se::motion2),
                                      game::load(rdram, p, se::end), game::load(rdram, p, se::builder)}),
              (std::array<uint8_t, 4>{33, 35, 2, game::puff_data::vertex_kind}));
    EXPECT_EQ(read_u8(p + 0x0C), tag);
    // The eight extra bytes behind the puff's tail.
    EXPECT_EQ(read_f32(p + 0x160), 2.0f);
    EXPECT_EQ(game::read_s16(rdram, p + 0x164), 103);  // 100 + 13 % 10
    EXPECT_EQ(read_u16(p + 0x166), 0);
}

TEST_F(AreaSpawn, SpriteOneThirteenTakesNoImageDrawAndClassSeventyThreeIsSelectorTwo) {
    namespace se = game::sprite_effect;
    circle_block();
    const vaddr e = make(-1, as::size);
    game::store(rdram, e + ae::extra, as::flags, as::own_sprite);
    draws->clear();
    call(game::area_spawn_sprite, e, position, f(0.0f), 0u);
    // One U fewer than with a drawn image; the draws before it and the creator's mirror draw
    // remain.
    EXPECT_EQ(draws->order(), "RRRUUUU");
    EXPECT_TRUE(listed(se::class_plain).empty());
    // Without the class28 bit the puff lands in the list of class 73, and the plain list stays
    // empty.
    const auto made = listed(se::class_73);
    ASSERT_EQ(made.size(), 1u);
    EXPECT_EQ(game::load(rdram, made[0], se::sprite), 113);
}

// A decal handler run from the emitter's own frame: the floor search leaves
// the slab's triangle in the emitter's contact and the real decal creator
// fits the decal onto it.
TEST_F(AreaSpawn, DecalsFitTheEmittersLastFloorTriangle) {
    namespace dc = game::decal;
    // Replaces the recording fake in entry 2, so the emitter calls the real decal handler through
    // the same index.
    write_u32(ad::spawn_handlers + 8, game::fn::area_spawn_decal.address);
    // Area 1 and rate 1.5 give one spawn, so one decal.
    circle_block(1.5f, 100.0f);
    write_f32(ad::circle_area, 1.0f / 10000.0f);
    const vaddr e = make();
    write_u16(ad::decal_ids, 70);
    write_u16(ad::decal_ids + 2, 71);
    write_u16(ad::decal_ids + 4, 0x1FF);
    // The rate, the pick (90 along +x, over the right slab), then the
    // decal's size, image and turn draws.
    draws->script_unit({0.0f, 0.9f, 0.5f});
    // 64 is the pick's angle, 5 takes the third decal id and 0x1AB is the turn, of which the low
    // byte 0xAB counts.
    draws->script_u32({64, 5, 0x1AB, 1, 1});
    call(game::area_emitter_update, e);
    const auto made = listed(27);
    ASSERT_EQ(made.size(), 1u);
    const vaddr d = made[0];
    EXPECT_EQ(game::load(rdram, d, dc::flags), 0x1701u);
    EXPECT_EQ(game::load(rdram, d, dc::life), 60);
    EXPECT_EQ(game::load(rdram, d, dc::sprite), 0xFF) << "id 0x1FF, low byte";
    EXPECT_EQ((std::array<uint8_t, 6>{game::load(rdram, d, dc::alpha_level), game::load(rdram, d, dc::grey_level),
                                      game::load(rdram, d, dc::colour[0]), game::load(rdram, d, dc::colour[1]),
                                      game::load(rdram, d, dc::colour[2]), game::load(rdram, d, dc::colour_alpha)}),
              (std::array<uint8_t, 6>{160, 255, 0, 0, 0, 255}));
    EXPECT_EQ(game::load(rdram, d, dc::env_mode), 7);
    EXPECT_EQ(game::load(rdram, d, dc::render_word), 0x003B0002u);
    EXPECT_EQ(read_u8(d + 0x0C), tag);
    // Laid on the floor at height 5 around the spawn point (size 75), turned
    // by the drawn angle 0xAB.
    std::vector<std::array<int16_t, 2>> corners;
    // Vertices are 16 bytes apart with x, y and z as 16-bit values from the start. A y of 5 at all
    // four corners means the decal lies flat on the slab.
    for (uint32_t i = 0; i < 4; i++) {
        const vaddr v = d + dc::quad + 16 * i;
        EXPECT_EQ(game::read_s16(rdram, v + 2), 5) << i;
        corners.push_back({game::read_s16(rdram, v), game::read_s16(rdram, v + 4)});
    }
    // The corners centre on about (90, 0), the picked point. Each is about 106 = 75 × √2 away, so
    // the size of 75 is half the side of the square.
    EXPECT_EQ(corners, (std::vector<std::array<int16_t, 2>>{{-12, -28}, {61, 102}, {192, 28}, {118, -102}}));
}

// ---- the floor scatter ----

class ScatterOnFloor : public AreaFixture {
protected:
    void SetUp() override {
        AreaFixture::SetUp();
        // Entry 3 is reached through the id 0x103 passed by scatter(), of which only the low byte
        // selects the handler.
        write_u32(ad::scatter_handlers + 4 * 3, scatter_hook);
        neighbours.fake(scatter_hook, [this](uint8_t* rd, recomp_context* c) {
            placed.push_back(game::read_vec3(rd, U32(c->r4)));
            contacts.push_back(U32(c->r5));
        });
        // An unlikely height, easy to recognise in the contact that the scatter sets up for
        // itself.
        write_f32(ad::scatter_start_height, 777.0f);
        // With π here a unit draw of 0.25 becomes a quarter turn and 0.75 three quarters.
        write_f32(ad::scatter_angle_scale, 3.14159265f);
        // On the right slab's edge: points to +x land on it, to -x in the hole.
        game::write_vec3(rdram, centre, {50.0f, 60.0f, -10.0f});
    }
    // -40 is the lowest height searched and 20 the radius. The count is signed and the contact may
    // be null.
    void scatter(int32_t count, vaddr contact = 0) {
        call(game::scatter_on_floor, centre, f(-40.0f), f(20.0f), contact, uint32_t(count), 0x103u, 0xC0FFEEu,
             uint32_t{tag}, 1u);
    }
    std::vector<Vec3> placed;
    std::vector<vaddr> contacts;
};

TEST_F(ScatterOnFloor, PointsOverAHoleCallNoHandlerButStillCount) {
    // Angle a quarter turn (+x) at half the radius, three quarters (-x) at
    // half, a quarter at 0.9: 60 and 68 on the slab, 40 over the hole.
    draws->script_unit({0.25f, 0.5f, 0.75f, 0.5f, 0.25f, 0.9f});
    scatter(3);
    // All three points are searched but only two reach the handler: a miss uses up its turn and is
    // not drawn again.
    EXPECT_EQ(neighbours.count(game::fn::floor_find_cached), 3u);
    ASSERT_EQ(placed.size(), 2u);
    EXPECT_NEAR(searches.at(1).x, 40.0f, 1e-3f);
    EXPECT_NEAR(placed[0].x, 60.0f, 1e-3f);
    EXPECT_NEAR(placed[1].x, 68.0f, 1e-3f);
    for (const Vec3& p : placed) EXPECT_EQ(p.y, 5.0f);
    // The caller's word, tag and group pass through to the handler unchanged, the group on the
    // stack.
    const auto h = neighbours.calls_to(scatter_hook).at(0);
    EXPECT_EQ(h.args[2], 0xC0FFEEu);
    EXPECT_EQ(h.args[3], tag);
    EXPECT_EQ(h.stack[0], 1u);
}

TEST_F(ScatterOnFloor, DistancesSpreadEvenlyFromTheCentreOnTheDisc) {
    // a = 0.25 (a quarter of 2π: sin 1, cos 0), b = 0.5: 10 units along x.
    draws->script_unit({0.25f, 0.5f});
    scatter(1);
    ASSERT_EQ(searches.size(), 1u);
    EXPECT_NEAR(searches[0].x, 60.0f, 1e-3f);
    EXPECT_NEAR(searches[0].z, -10.0f, 1e-3f);
    EXPECT_EQ(searches[0].y, 60.0f);
    EXPECT_EQ(game::float_bits(neighbours.calls_to(game::fn::floor_find_cached)[0].f32("limit")), f(-40.0f));
    EXPECT_NEAR(placed.at(0).x, 60.0f, 1e-3f);
    // Below the search's lower limit the floor is not found: no handler.
    placed.clear();
    // The first scatter used up its draws. The same pair is scripted again, so only the limit
    // differs: 10 lies above the floor at 5.
    draws->script_unit({0.25f, 0.5f});
    call(game::scatter_on_floor, centre, f(10.0f), f(20.0f), 0u, 1u, 0x103u, 0u, uint32_t{tag}, 1u);
    EXPECT_TRUE(placed.empty());
}

TEST_F(ScatterOnFloor, WithoutALentContactALocalOneStartsTheSearch) {
    std::vector<float> heights;
    std::vector<uint32_t> flags;
    // Takes the place of the fixture's watcher and reads the contact as it stands on entry.
    // Returning 0 reports no floor, so the scatter handler stays out of this test.
    neighbours.fake(game::fn::floor_find_cached, [&](uint8_t* rd, recomp_context* c) {
        const test::DeclaredCall received = neighbours.last(game::fn::floor_find_cached);
        heights.push_back(game::read_f32(rd, received.address("contact")));
        flags.push_back(game::read_u8(rd, received.address("contact") + fc::flags.offset));
        c->r2 = 0;
    });
    scatter(1);
    EXPECT_EQ(heights, (std::vector<float>{777.0f}));
    // The local contact starts with the planted height and flags of 7.
    EXPECT_EQ(flags, (std::vector<uint32_t>{7}));
    // A lent contact is passed on by address with its contents kept: its 1.5 is not replaced by
    // the 777 start height.
    write_f32(lent, 1.5f);
    scatter(1, lent);
    EXPECT_EQ(heights.back(), 1.5f);
    EXPECT_EQ(neighbours.calls_to(game::fn::floor_find_cached).back().address("contact"), lent);
}

TEST_F(ScatterOnFloor, NoPointsMakeNoDraws) {
    draws->clear();
    scatter(0);
    // As an unsigned number -4 would be a count of over four billion, so this shows that the count
    // is compared as signed.
    scatter(-4);
    EXPECT_EQ(draws->order(), "");
    EXPECT_EQ(neighbours.count(game::fn::floor_find_cached), 0u);
}

} // namespace area_emitters_test
