/*
 * Exercises the game's col_probe routine, which looks for the floor, ceiling and upper height at a
 * point, against small worlds built through the collision fixture. A test lays out static
 * triangles, objects or character meshes, picks the sets that take part, then passes a ProbeIn to
 * probe(), which prefills the output block, makes the call and returns a ProbeOut. Results that
 * land on a character are read back from its record. The gather of dynamic objects is replaced by
 * a fake fed from two id lists, so a test decides which objects the probe sees. The world has to
 * be finished before the probe runs.
 */
#include <gtest/gtest.h>

#include <array>
#include <string>

#include "collision/collision_fixture.h"
#include "game/characters/character_record.h"
#include "game/collision/char_meshes.h"
#include "game/collision/probe.h"
#include "game/framework/level_resets.h"
#include "game/gfx/dbobj.h"
#include "game/gfx/dynamic_gather.h"

namespace {

using game::float_bits;
using game::vaddr;
using test::ColTriangle;
namespace cr = game::character_record;
namespace d = game::dbobj;
namespace k = test::col_constants;

// A flat triangle under (0, 0) at height y, facing up or down.
ColTriangle up(int16_t y, uint32_t surface = 0) { return {{-100, y, -100}, {-100, y, 100}, {100, y, 0}, surface}; }
// The last two vertices are swapped relative to up(), which reverses the winding. With edges
// (0,0,200) and (200,0,100), up() has the normal (0, 40000, 0), and here the sign of y flips.
ColTriangle down(int16_t y, uint32_t surface = 0) { return {{-100, y, -100}, {100, y, 0}, {-100, y, 100}, surface}; }

// Inputs of one probe, with defaults that let a test name just the fields it cares about. A zero
// ch means no character, and the default gather bounds are wide enough for the heights used here.
struct ProbeIn {
    float x = 0.0f, y = 0.0f, z = 0.0f, y_ref = 0.0f;
    uint32_t skip_object = 0;
    vaddr ch = 0;
    float gather_lo = -10000.0f, gather_hi = 10000.0f;
    uint32_t no_fallback = 0;
    // When false, a null corner pointer is passed; when true, the corners are written out and the
    // triangle address reads 0.
    bool corners = false;
};

// Copy of the output block after a call. A field the probe did not write holds the 0xA5 fill
// pattern, so "left alone" can be told apart from "written as 0".
struct ProbeOut {
    float floor, upper;
    uint32_t surface, tri;
    int16_t set;
    std::array<int16_t, 9> corners;
};

// Fixture that owns the output block and the fake gather. Heights in the tests build on the reach
// of 50 written in SetUp, so a point at y 100 accepts floors up to 150.
class Probe : public test::CollisionFixture {
protected:
    static constexpr vaddr out = 0x80300000;  // tri, corners (18 bytes), floor, upper, surface, set
    static constexpr vaddr tri_out = out, corners_out = out + 4, floor_out = out + 0x18, upper_out = out + 0x1C;
    static constexpr vaddr surface_out = out + 0x20, set_out = out + 0x24;
    // One repeated byte, so a halfword read from the block gives 0xA5A5 wherever it falls in the
    // word.
    static constexpr uint32_t untouched = 0xA5A5A5A5;

    void SetUp() override {
        CollisionFixture::SetUp();
        write_f32(game::level_reset_data::col_probe_reach, 50.0f);
        // The fake follows the calling convention of the real gather: list a's length is returned
        // in r2, list b's goes through the pointer in r6, and the ids go to two global halfword
        // arrays. It captures this, so lists changed between probes take effect at the next call.
        neighbours.fake(game::fn::col_gather_dynamic_impl, [this](uint8_t* rdram, recomp_context* ctx) {
            for (uint32_t i = 0; i < gathered_a.size(); i++) game::write_u16(rdram, game::dynamic_ids_a + 2 * i, gathered_a[i]);
            for (uint32_t i = 0; i < gathered_b.size(); i++) game::write_u16(rdram, game::dynamic_ids_b + 2 * i, gathered_b[i]);
            game::write_u32(rdram, U32(ctx->r6), static_cast<uint32_t>(gathered_b.size()));
            ctx->r2 = gathered_a.size();
        });
    }

    // Only the listed sets take part.
    void enable(std::initializer_list<uint32_t> sets) {
        // Clears all four flags first, so sets enabled by an earlier call do not linger.
        for (uint32_t n = 0; n < 4; n++) write_u8(game::collision_set_enabled + n, 0);
        for (uint32_t n : sets) write_u8(game::collision_set_enabled + n, 1);
    }

    ProbeOut probe(const ProbeIn& in) {
        // Refills all 0x28 bytes before every call; otherwise results of a previous probe could
        // pass for fresh ones.
        for (uint32_t a = out; a < out + 0x28; a += 4) write_u32(a, untouched);
        // The order is the argument order of col_probe: six output pointers, the point and
        // reference height, then the object to skip, the character, the gather bounds and the
        // fallback flag.
        const uint32_t words[15] = {tri_out, in.corners ? corners_out : 0, floor_out, upper_out, surface_out, set_out,
                                    float_bits(in.x), float_bits(in.y), float_bits(in.z), float_bits(in.y_ref),
                                    in.skip_object, in.ch, float_bits(in.gather_lo), float_bits(in.gather_hi),
                                    in.no_fallback};
        game::call_function(rdram, &ctx, game::col_probe, words, 15);
        return read_out();
    }
    ProbeOut read_out() {
        ProbeOut o{read_f32(floor_out), read_f32(upper_out), read_u32(surface_out), read_u32(tri_out),
                   static_cast<int16_t>(read_u16(set_out)), {}};
        for (uint32_t i = 0; i < 9; i++) o.corners[i] = static_cast<int16_t>(read_u16(corners_out + 2 * i));
        return o;
    }
    bool set_untouched() { return read_u16(set_out) == 0xA5A5; }

    // Object ids handed out by the fake. Floors come from list a, while list b supplies the
    // surfaces used for the upper height.
    std::vector<uint16_t> gathered_a, gathered_b;
};

// The window rule: from y_ref up to a step above the point the lowest floor
// wins, below y_ref the highest, and a point below y_ref takes the highest
// floor under y_ref + step; the last upward hit is the fallback.
TEST_F(Probe, TheFloorIsChosenByTheWindowAroundThePointAndTheReferenceHeight) {
    struct Row {
        const char* what;
        float y, y_ref;
        std::vector<ColTriangle> surfaces;
        uint32_t no_fallback;
        float floor;
    } rows[] = {
        {"20 and 60: the lowest at or above y_ref", 100, 0, {up(20), up(60)}, 0, 20},
        {"60 and 20", 100, 0, {up(60), up(20)}, 0, 20},
        {"-30 and -10: the highest below y_ref", 100, 0, {up(-30), up(-10)}, 0, -10},
        {"-10 and -30", 100, 0, {up(-10), up(-30)}, 0, -10},
        {"160 lies above the window", 100, 0, {up(20), up(160)}, 0, 20},
        {"160 first", 100, 0, {up(160), up(20)}, 0, 20},
        {"point below y_ref: the highest under y_ref + step", -40, 0, {up(10), up(30)}, 0, 30},
        {"point below y_ref, reversed", -40, 0, {up(30), up(10)}, 0, 30},
        {"point below y_ref: 60 is beyond, 10 taken", -40, 0, {up(10), up(60)}, 0, 10},
        {"only 160: the fallback", 100, 0, {up(160)}, 0, 160},
        {"only 160, no fallback", 100, 0, {up(160)}, 1, k::no_floor},
        {"the last upward hit is the fallback", 100, 0, {up(170), up(160), down(180)}, 0, 160},
        {"a surface facing down is never a floor", 100, 0, {down(40)}, 0, k::no_floor},
        {"down 40 skipped, up 20 taken", 100, 0, {down(40), up(20)}, 0, 20},
    };
    enable({0});
    for (const Row& r : rows) {
        const vaddr table = world->static_set(0, r.surfaces);
        world->finish();
        enable({0});
        const ProbeOut o = probe({.y = r.y, .y_ref = r.y_ref, .no_fallback = r.no_fallback});
        EXPECT_EQ(o.floor, r.floor) << r.what;
        const bool chosen = r.floor != k::no_floor;
        // The expected pattern is cast because the set number is read back as a signed halfword.
        EXPECT_EQ(o.set, chosen ? 0 : int16_t(0xA5A5)) << r.what;
        EXPECT_EQ(o.surface, chosen ? 0u : untouched) << r.what << ": hits but no floor leave the word";
        if (chosen) {
            // A triangle record takes 12 bytes, so the offset from the table gives its index. The
            // arithmetic is unsigned: an address below the table wraps to a huge index and is
            // stopped by the assertion before it is used as a subscript.
            const uint32_t i = (o.tri - table) / 12;
            ASSERT_LT(i, r.surfaces.size()) << r.what;
            EXPECT_EQ(r.surfaces[i].a[1], r.floor) << r.what;
        }
    }
}

TEST_F(Probe, WithoutACharacterTheStepIsFiftyElseTheRoomsStepHeight) {
    world->static_set(0, {up(40), up(170)});
    world->character(3, 20, {0, 100, 0});
    world->finish();
    enable({0});
    write_f32(game::level_reset_data::col_probe_reach, 85.0f);
    // The reach of 85 is ignored without a character: the limit is 100 + 50 = 150, so 170 is out
    // and 40, the highest below y_ref, wins.
    EXPECT_EQ(probe({.y = 100, .y_ref = 100}).floor, 40.0f);
    // With a character the limit is 100 + 85 = 185. Now 170 lies inside the window and at or above
    // y_ref, so it beats 40.
    EXPECT_EQ(probe({.y = 100, .y_ref = 100, .ch = game::character_of_slot(3)}).floor, 170.0f);
}

// Ceilings: the lowest downward surface above the floor and the point, only
// from sets with at least two hits; they carry over between sets.
TEST_F(Probe, TheCeilingIsTheLowestDownwardSurfaceAboveFromSetsWithTwoHitsOrMore) {
    const vaddr ch = world->character(3, 20, {0, 100, 0});
    world->static_set(0, {down(150)});
    // Four hits in one set: 400 and 300 face down and the lower one wins, while 250 faces up and
    // so is no ceiling although it is nearer to the point.
    world->static_set(1, {down(400), up(20), down(300), up(250)});
    world->finish();
    enable({0, 1});
    const ProbeOut o = probe({.y = 100, .y_ref = 0, .ch = ch});
    EXPECT_EQ(o.floor, 20.0f);
    EXPECT_EQ(o.set, 1);
    EXPECT_EQ(game::load(rdram, ch, cr::ceiling_y), 300.0f) << "set 0's single hit is no ceiling";
    EXPECT_EQ(game::load(rdram, ch, cr::floor_tri_index), 1) << "the floor's place in its set's table";
    // Without any ceiling the character keeps the search's start.
    enable({0});
    // The record still holds 300 from the probe before, so reading no_ceiling shows that the field
    // is rewritten even when no ceiling is found.
    probe({.y = 100, .y_ref = 0, .ch = ch});
    EXPECT_EQ(game::load(rdram, ch, cr::ceiling_y), k::no_ceiling);
}

TEST_F(Probe, WithEverySetDisabledNothingIsFound) {
    const vaddr ch = world->character(3, 20, {0, 100, 0});
    world->static_set(0, {up(20)});
    world->finish();
    enable({});
    // A seed value that is neither a real height nor the sentinel, so the later check proves the
    // probe wrote the field.
    game::store(rdram, ch, cr::ceiling_y, 5.0f);
    const ProbeOut o = probe({.y = 100, .ch = ch});
    EXPECT_EQ(o.floor, k::no_floor);
    EXPECT_EQ(o.upper, k::no_floor);
    EXPECT_EQ(o.surface, 0u);
    EXPECT_EQ(o.tri, 0u);
    EXPECT_TRUE(set_untouched());
    EXPECT_EQ(game::load(rdram, ch, cr::ceiling_y), k::no_ceiling);
    // The gather is not called when the dynamic set is disabled.
    EXPECT_EQ(neighbours.count(game::fn::col_gather_dynamic_impl), 0u);
}

TEST_F(Probe, StaticFloorsReportTheirTriangleCornersAndSurfaceWord) {
    const vaddr table = world->static_set(0, {up(60, 0x0E000003), up(20, 0x00000105)});
    world->static_set(1, {up(30, 0x77)});
    world->finish();
    // Set 1's floor at 30 is left out here; both floors of set 0 lie in the window, and the lower
    // one at index 1 is reported, hence the offset of 12.
    enable({0});
    ProbeOut o = probe({.y = 100, .y_ref = 0});
    EXPECT_EQ(o.floor, 20.0f);
    EXPECT_EQ(o.surface, 0x105u);
    EXPECT_EQ(o.tri, table + 12);
    o = probe({.y = 100, .y_ref = 0, .corners = true});
    EXPECT_EQ(o.tri, 0u) << "a corner copy replaces the record";
    EXPECT_EQ(o.corners, (std::array<int16_t, 9>{-100, 20, -100, -100, 20, 100, 100, 20, 0}));
    // Set 1 has no words; a level without set-0 words reads 0.
    enable({1});
    EXPECT_EQ(probe({.y = 100, .y_ref = 0}).surface, 0u);
    enable({0});
    // Zeroes the pointer to the word table, not the words themselves; the floor is still found but
    // its word reads 0.
    write_u32(game::static_surface_words, 0);
    EXPECT_EQ(probe({.y = 100, .y_ref = 0}).surface, 0u);
    // Nothing under the point at all: word 0.
    EXPECT_EQ(probe({.x = 5000, .y = 100}).surface, 0u);
    // Off the diagonal the triangle covers x -30, z 60 but not x 60, z -30.
    EXPECT_EQ(probe({.x = -30, .y = 100, .z = 60}).floor, 20.0f);
    // At x the triangle reaches z = ±(100 - x) / 2. That is 65 at x -30, so z 60 is inside, but 20
    // at x 60, so z -30 is outside.
    EXPECT_EQ(probe({.x = 60, .y = 100, .z = -30}).floor, k::no_floor);
}

TEST_F(Probe, KindEightSurfacesSetTheUpperHeight) {
    world->static_set(0, {up(20, 8), down(200, 0x0E000008), down(300)});
    world->finish();
    enable({0});
    // The ceiling's word is 0x0E000008, so the high byte does not keep a surface from counting as
    // kind 8.
    EXPECT_EQ(probe({.y = 100, .y_ref = 0}).upper, k::kind8_upper) << "a kind-8 ceiling";
    world->static_set(0, {up(20, 8), down(200)});
    world->finish();
    enable({0});
    EXPECT_EQ(probe({.y = 100, .y_ref = 0}).upper, 20.0f) << "no upper surface over a kind-8 floor";
    world->static_set(0, {up(20, 7), down(200, 8)});
    world->finish();
    // Puts the kind-8 height exactly at the ceiling's 200. The floor is kind 7 here, so its own
    // height cannot step in as the upper height, and nothing is reported.
    write_f32(game::col_kind8_upper, 200.0f);
    enable({0});
    EXPECT_EQ(probe({.y = 100, .y_ref = 0}).upper, k::no_floor) << "a ceiling at the kind-8 height itself";
}

// Adds two objects and a character in slot 5, with just the dynamic set enabled. Ids follow the
// order of adding: 0 is the platform with faces at 95 and 88, 1 is the roof with faces at 400 and
// 250.
class ProbeObjects : public Probe {
protected:
    void SetUp() override {
        // Has to come first, since it prepares the world that the objects are added to.
        Probe::SetUp();
        test::DbObjectSpec platform;
        platform.pos = {0, 0, 0};
        platform.vertices = {{-100, 95, -100}, {-100, 95, 100}, {100, 95, 0}, {-100, 88, -100}, {-100, 88, 100},
                             {100, 88, 0}};
        platform.triangles = {{0, 1, 2}, {3, 4, 5}};
        platform.surface = 0x21;
        world->add_object(platform);
        test::DbObjectSpec roof;  // gathered without a vertical test
        roof.vertices = {{-100, 400, -100}, {-100, 400, 100}, {100, 400, 0}, {-100, 250, -100}, {-100, 250, 100},
                         {100, 250, 0}};
        roof.triangles = {{0, 1, 2}, {3, 4, 5}};
        roof.surfaces = {0x31, 0x32};
        roof.gather_flags = 0x40;
        world->add_object(roof);
        world->dynamic_set();
        ch = world->character(5, 20, {0, 100, 0});
        world->finish();
        enable({2});
    }
    vaddr ch = 0;
};

// A floor on a dynamic object 5 units under the point marks the object as
// stood on; 12 units under it is recorded but not marked.
TEST_F(ProbeObjects, AnObjectStoodOnIsMarkedOnlyWithinTenUnits) {
    struct Row {
        float y;
        float floor;
        bool marked;
    } rows[] = {{100, 95, true}, {107, 95, false}, {97.9f, 88, true}, {100.1f, 88, false}};
    // The gaps between point and floor are 5, 12, 9.9 and 12.1, so the first and third rows fall
    // within ten units.
    for (const Row& r : rows) {
        // The mark and the contact bit live in the object's data and would carry over from one row
        // to the next, so both are cleared.
        write_u8(world->object(0) + d::collision_flags, 0);
        write_u32(read_u32(game::dbobj_contact_masks), 0);
        gathered_a = {0};
        // y_ref above the point picks the highest floor under y_ref + step;
        // a reference below both picks the lowest.
        const float y_ref = r.floor == 95 ? 200.0f : 0.0f;
        // For 95 the point is under y_ref 200, so the highest floor below 250 wins; for 88, y_ref
        // 0 makes the lowest floor at or above it win.
        const ProbeOut o = probe({.y = r.y, .y_ref = y_ref, .ch = ch});
        EXPECT_EQ(o.floor, r.floor) << r.y;
        EXPECT_EQ(o.set, 2);
        EXPECT_EQ(o.surface, 0x21u);
        EXPECT_EQ(o.tri, 0u) << "mesh floors leave the record";
        // The record holds the object id plus one, so object 0 reads as 1 and 0 can mean no
        // object. It is filled in even for rows that leave no mark.
        EXPECT_EQ(game::load(rdram, ch, cr::stood_object), 1u) << r.y;
        EXPECT_EQ(read_u8(world->object(0) + d::collision_flags), r.marked ? 0x84 : 0) << r.y;
        // The bit number is the character's slot, 5.
        EXPECT_EQ(read_u32(read_u32(game::dbobj_contact_masks)), r.marked ? 1u << 5 : 0u) << r.y;
    }
}

TEST_F(ProbeObjects, TheUpperHeightIsTheHighestSurfaceOfTheUnboundedObjectsBelowTheCeiling) {
    gathered_a = {0};
    gathered_b = {1};
    const ProbeOut o = probe({.y = 100, .y_ref = 200, .skip_object = 3, .ch = ch, .gather_lo = -20.9f, .gather_hi = 150.9f});
    EXPECT_EQ(o.floor, 95.0f);
    EXPECT_EQ(o.upper, 400.0f);
    const auto calls = neighbours.calls_to(game::fn::col_gather_dynamic_impl);
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_EQ(calls[0].u32("excluded"), 3u);
    // The bounds are truncated toward zero, so -20.9 becomes -20 rather than -21, and 150.9
    // becomes 150.
    EXPECT_EQ(static_cast<int32_t>(calls[0].u32("min_y")), -20);
    EXPECT_EQ(calls[0].u32("max_y"), 150u);
    // With the roof gone from list b there is no upper height, though the floor still comes from
    // list a.
    gathered_b = {};
    EXPECT_EQ(probe({.y = 100, .y_ref = 200, .ch = ch}).upper, k::no_floor);
    EXPECT_EQ(game::load(rdram, ch, cr::stood_object), 1u);
    // Nothing gathered: no hits at all, no object stood on.
    gathered_a = {};
    const ProbeOut none = probe({.y = 100, .y_ref = 200, .ch = ch});
    EXPECT_EQ(none.floor, k::no_floor);
    EXPECT_EQ(none.surface, 0u);
    EXPECT_EQ(game::load(rdram, ch, cr::stood_object), 0u);
    // Off the diagonal both objects cover x -30, z 60 but not x 60, z -30.
    gathered_a = {0};
    gathered_b = {1};
    const ProbeOut covered = probe({.x = -30, .y = 100, .z = 60, .y_ref = 200, .ch = ch});
    EXPECT_EQ((std::vector<float>{covered.floor, covered.upper}), (std::vector<float>{95.0f, 400.0f}));
    const ProbeOut beside = probe({.x = 60, .y = 100, .z = -30, .y_ref = 200, .ch = ch});
    EXPECT_EQ((std::vector<float>{beside.floor, beside.upper}), (std::vector<float>{k::no_floor, k::no_floor}));
}

TEST_F(Probe, CharacterMeshFloorsRecordTheCarrierAndTheirIndexInItsTypesMesh) {
    // Two faces in the type's own space, at heights 0 and 2. The joint at y 96 lifts them to 96
    // and 98 in the world.
    world->char_mesh_type(60, {{{{{-50, 0, -50}, {-50, 0, 50}, {50, 0, 0}, {-50, 2, -50}, {-50, 2, 50}, {50, 2, 0}}, 0}},
                               {{0, 1, 2}, {3, 4, 5}}});
    const vaddr carrier = world->character(8, 60, {0, 0, 0});
    game::store(rdram, carrier, cr::flags, game::char_carries_mesh);
    game::store(rdram, carrier, cr::mesh_radius, 500.0f);
    world->joints(carrier, {{0, 96, 0}});
    const vaddr ch = world->character(2, 20, {0, 100, 0});
    world->finish();
    // Runs the real mesh update once the carrier's flags, radius and joints are in place; the
    // probe then meets the mesh at its lifted height.
    call(game::col_update_char_mesh, carrier);
    enable({3});
    ProbeOut o = probe({.y = 100, .y_ref = 200, .ch = ch});
    EXPECT_EQ(o.floor, 98.0f);
    EXPECT_EQ(o.set, 3);
    // Stored as slot plus one: slot 8 gives 9, which leaves 0 for no carrier.
    EXPECT_EQ(game::load(rdram, ch, cr::stood_char), 9);
    EXPECT_EQ(game::load(rdram, ch, cr::floor_tri_index), 1);
    // The floor is still at 98, but the gap is now 12, and unlike stood_object the carrier is not
    // recorded at that distance.
    o = probe({.y = 110, .y_ref = 200, .ch = ch});
    EXPECT_EQ(game::load(rdram, ch, cr::stood_char), 0) << "12 units above";
    // Off the diagonal the mesh covers x -20, z 30 but not x 30, z -20.
    EXPECT_EQ(probe({.x = -20, .y = 100, .z = 30, .y_ref = 200, .ch = ch}).floor, 98.0f);
    // This mesh is half the size of the triangles above: z reaches ±35 at x -20 and ±10 at x 30.
    EXPECT_EQ(probe({.x = 30, .y = 100, .z = -20, .y_ref = 200, .ch = ch}).floor, k::no_floor);
    game::store(rdram, ch, cr::flags, game::char_ignores_meshes);
    EXPECT_EQ(probe({.y = 100, .y_ref = 200, .ch = ch}).floor, k::no_floor);
}

TEST_F(Probe, TheWrappersFillTheGatherWindowAndTheFallbackFlag) {
    // Only the fallback can return this floor, because 160 is above the limit of 150 for a point
    // at 100. The height therefore shows whether a wrapper allows the fallback.
    world->static_set(0, {up(160)});
    world->add_object({});
    world->dynamic_set();
    world->finish();
    // Set 2 is needed as well, since the checks below rely on the gather being called.
    enable({0, 2});
    // One argument list serves all the wrappers; each row's count cuts it to the length that
    // wrapper takes. The last word, a fallback flag of 1, therefore reaches col_find_floor but not
    // the other two.
    std::vector<uint32_t> words = {tri_out, 0, floor_out, upper_out, surface_out, set_out, float_bits(0), float_bits(100),
                                   float_bits(0), float_bits(0), 0, 0, float_bits(-7.5f), float_bits(7.5f), 1};
    struct Row {
        const char* name;
        recomp_func_t* wrapper;
        uint32_t count;
        float lo, hi;
        float floor;
    } rows[] = {
        {"col_probe_surfaces", game::col_probe_surfaces, 14, -7.5f, 7.5f, 160},
        {"col_probe_floor_b", game::col_probe_floor_b, 12, k::probe_floor_b_window[0], k::probe_floor_b_window[1], 160},
        {"col_find_floor", game::col_find_floor, 15, k::find_floor_window[0], k::find_floor_window[1], k::no_floor},
    };
    for (const Row& r : rows) {
        // Drops the calls logged for the previous row, so that exactly one is expected per
        // wrapper.
        neighbours.clear_calls();
        game::call_function(rdram, &ctx, r.wrapper, words.data(), r.count);
        EXPECT_EQ(read_f32(floor_out), r.floor) << r.name;
        const auto calls = neighbours.calls_to(game::fn::col_gather_dynamic_impl);
        ASSERT_EQ(calls.size(), 1u) << r.name;
        EXPECT_EQ(static_cast<int32_t>(calls[0].u32("min_y")), trunc_w_s(r.lo)) << r.name;
        EXPECT_EQ(static_cast<int32_t>(calls[0].u32("max_y")), trunc_w_s(r.hi)) << r.name;
    }
}

} // namespace
