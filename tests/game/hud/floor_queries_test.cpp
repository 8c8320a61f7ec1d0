// Floor and ceiling queries over a scripted collision world.
#include <gtest/gtest.h>

#include "floor_fixture.h"
#include "game/characters/character_record.h"
#include "game/hud/floor_contact.h"
#include "support/record_dump.h"

namespace {

using game::vaddr;
namespace fc = game::floor_contact;

// Plants floors and ceilings in emulated memory, runs the search routines on a point and a limit,
// and reads back the contact record they fill in. Most tests go through surface(), contact() and
// query(), in that order, then check height, flags, source, surface word, object and triangle. The
// contact carries state from one query to the next: the cached searches answer from the triangle
// an earlier search left in it, so the order of queries within a test matters. Other tests swap
// neighbouring routines for recorders to see which searches ran and with what words. The last two
// build a contact without a search, from a character's floor state and from a ray hit.
class FloorQueries : public test::FloorFixture {};

// Covers the static world search and, at the end of each row, the combined search on a second
// contact. A return of 1 needs a floor at or below the point and at or above the limit, both
// bounds included.
TEST_F(FloorQueries, WorldSearchLimitsIncludeTheirBounds) {
    struct Row {
        const char* what;
        float y, limit, floor;
        int32_t found;
        float height;
        bool walked;
    };
    // With y 200, limit 150 and a floor at 100, the floor is under the point but below the limit,
    // so the height becomes 100 while the result stays 0. With y 99 and limit 100 the point itself
    // is out of bounds and the walk never starts.
    const Row rows[] = {
        {"a point exactly at the lower limit is searched", 100, 100, 100, 1, 100, true},
        {"a floor exactly at the limit counts", 200, 100, 100, 1, 100, true},
        {"a floor below the limit is kept, not found", 200, 150, 100, 0, 100, true},
        {"a floor above the point is not seen", 50, -500, 100, 0, floor_start, true},
        {"a point below the limit is not searched", 99, 100, 0, 0, floor_start, false},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.what);
        // The framework has already run SetUp before the body and will run TearDown after it, so
        // this order keeps the calls paired. Without the reset, the floors of earlier rows would
        // stay in the world and answer for later ones.
        TearDown();
        SetUp();
        surface(Where::world, r.floor, 7);
        const vaddr c = contact();
        // Gives the height a known value before the search, because the row that is not searched
        // must be seen to leave it at floor_start.
        write_f32(c + fc::height, floor_start);
        EXPECT_EQ(query(game::floor_search_static, point(10, r.y, 10), r.limit, c), r.found);
        EXPECT_EQ(height_of(c), r.height);
        // The last two rows both return 0 with floor_start as height; only the walker count tells
        // a search that saw nothing from one that never ran.
        EXPECT_EQ(walker_calls() != 0, r.walked);
        // Holds for the rows where a floor was chosen, including the one below its limit.
        if (r.walked && r.height != floor_start) {
            // The static search leaves in_range set even for the floor at 100 under a limit of
            // 150, where it returns 0. Callers of this routine must therefore go by the result,
            // not by the bit; the combined search below clears it in that case.
            EXPECT_EQ(flags_of(c), fc::solid | fc::in_range | fc::has_triangle);
            EXPECT_EQ(read_u32(c + fc::surface), 7u);
            EXPECT_EQ(source_of(c), fc::world);
            EXPECT_EQ(selected_set, 0);
            // The query point and limit are remembered for the collision layer.
            EXPECT_EQ(read_f32(game::floor_data::last_floor_query + 12), r.limit);
        }
        // The combined search reports the miss below the limit as a miss.
        const vaddr c2 = contact(scratch + 0x200);
        EXPECT_EQ(query(game::floor_find, point(10, r.y, 10), 0, r.limit, c2), r.found);
        EXPECT_EQ((flags_of(c2) & fc::in_range) != 0, r.found == 1);
    }
}

// A later surface has to be strictly higher to replace the one already chosen, so word 1 survives
// the second floor at 50. The floor at 20 shows that a lower one listed last does not win either.
TEST_F(FloorQueries, EqualWorldHitsKeepTheFirstListed) {
    surface(Where::world, 50, 1);
    surface(Where::world, 50, 2);
    surface(Where::world, 20, 3);
    const vaddr c = contact();
    EXPECT_EQ(query(game::floor_find, point(0, 100, 0), 0, 0, c), 1);
    EXPECT_EQ(read_u32(c + fc::surface), 1u);
}

// Each row plants two surfaces, either at the same height to show which kind wins a tie, or at
// different heights to show that the nearer one wins whatever its kind.
TEST_F(FloorQueries, CombinationsBreakTiesByTheirRule) {
    struct Row {
        const char* what;
        recomp_func_t* fn;
        bool ceiling;
        Where first;
        float first_y;
        Where second;
        float second_y;
        uint8_t source;
        float height;
    };
    const Row rows[] = {
        {"world against a moving object: the world", game::floor_find, false, Where::world, 100, Where::object_a, 100,
         fc::world, 100},
        {"the higher floor wins", game::floor_find, false, Where::world, 100, Where::object_a, 120, fc::objects_a, 120},
        {"class A against class B: class B", game::floor_search_dynamic, false, Where::object_a, 100, Where::object_b,
         100, fc::objects_b, 100},
        {"with character meshes: the mesh", game::floor_find_ext, false, Where::world, 100, Where::character, 100,
         fc::character_mesh, 100},
        {"ceiling of the world against an object: the world", game::ceiling_find, true, Where::world, 300,
         Where::object_a, 300, fc::world, 300},
        {"the lower ceiling wins", game::ceiling_find, true, Where::world, 300, Where::object_a, 250, fc::objects_a, 250},
        {"ceilings of class A and B: class B", game::ceiling_search_dynamic, true, Where::object_a, 300, Where::object_b,
         300, fc::objects_b, 300},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.what);
        TearDown();
        SetUp();
        surface(r.first, r.first_y, 0, 0);
        surface(r.second, r.second_y, 0, 1);
        const vaddr c = contact();
        // The limits lie far beyond every planted surface, so a row's outcome depends on the
        // choice between the two and not on the range. The point at y 200 has the floors of 100
        // and 120 below it and the ceilings of 250 and 300 above it.
        const float limit = r.ceiling ? 1000.0f : -1000.0f;
        EXPECT_EQ(query(r.fn, point(0, 200, 0), 0, limit, c), 1);
        EXPECT_EQ(source_of(c), r.source);
        EXPECT_EQ(height_of(c), r.height);
        // The triangle read at the hit's vertex base: its first corner.
        EXPECT_EQ(triangle_x0(c), -500);
        // The height is a float while triangle corners are 16-bit integers, hence the cast.
        // Comparing the two shows that the triangle belongs to the winner and not to the loser,
        // which matters in the rows with different heights.
        EXPECT_EQ(triangle_y(c), static_cast<int16_t>(r.height));
        const vaddr object = read_u32(c + fc::object);
        // Only moving objects leave an address in the object word; for the world and for character
        // meshes it must be 0.
        if (r.source == fc::objects_a || r.source == fc::objects_b) {
            EXPECT_NE(object, 0u);
        } else {
            EXPECT_EQ(object, 0u);
        }
    }
}

// The surface word is the chosen triangle's own: the world's from the
// table entry of its record's number, an object's from its own table
// counted from its first triangle (else its one word); the triangle is
// read through the hit's vertex base.
TEST_F(FloorQueries, SurfaceWordAndTriangleAreTheChosenTrianglesOwn) {
    // Three corners of x, y and z each, as surface() plants them at its default position with
    // height 130. The object and the character mesh below use the same shape, so one list serves
    // both.
    const std::vector<int16_t> corners_at_130 = {-500, 130, -500, 1500, 130, -500, -500, 130, 1500};
    surface(Where::world, 40, 11);
    surface(Where::world, 90, 22);  // triangle 1, the higher
    const vaddr c = contact();
    EXPECT_EQ(query(game::floor_search_static, point(10, 200, 10), 0, c), 1);
    EXPECT_EQ(height_of(c), 90.0f);
    EXPECT_EQ(read_u32(c + fc::surface), 22u);

    // Triangle numbers run on from the two world triangles, so this object's own start at 2. Its
    // surface table is indexed from there: the hit on triangle 3 reads entry 3 - 2 = 1, which lies
    // 4 bytes in and holds 0x32.
    surface(Where::object_a, 60, 0x99, 2);   // triangle 2
    surface(Where::object_a, 130, 0x99, 2);  // triangle 3, the higher
    const vaddr o = objects + game::dbobj::size * 2;
    write_u32(o + game::floor_data::object_surface_table, object_surfaces);
    write_u16(o + game::floor_data::object_first_triangle, 2);
    write_u32(object_surfaces, 0x31);
    write_u32(object_surfaces + 4, 0x32);
    EXPECT_EQ(query(game::floor_search_dynamic, point(10, 200, 10), 0, 0, c), 1);
    EXPECT_EQ(height_of(c), 130.0f);
    EXPECT_EQ(read_u32(c + fc::surface), 0x32u) << "entry 3 - 2 of the object's table";
    EXPECT_EQ(triangle_of(c), corners_at_130);
    // A null table address makes the search fall back to the word stored with the object, 0x99.
    // The geometry is unchanged, so only the source of the word differs between the two queries.
    write_u32(o + game::floor_data::object_surface_table, 0);
    EXPECT_EQ(query(game::floor_search_dynamic, point(10, 200, 10), 0, 0, c), 1);
    EXPECT_EQ(read_u32(c + fc::surface), 0x99u) << "without a table: the object's word";

    surface(Where::character, 130);
    EXPECT_EQ(query(game::floor_search_chars, point(10, 200, 10), 0, c), 1);
    EXPECT_EQ(source_of(c), fc::character_mesh);
    EXPECT_EQ(triangle_of(c), corners_at_130);
    // The contact still held 0x99 from the query before, so a 0 here shows that the mesh search
    // clears the word instead of leaving it.
    EXPECT_EQ(read_u32(c + fc::surface), 0u);
}

// The exclude word counts objects from one, and 0 excludes none. Passing 1 drops object 0 with its
// floor at 150, so the floor at 120 of object 1 is found; passing 0 brings 150 back.
TEST_F(FloorQueries, ExcludeRemovesOnlyThatObject) {
    // Off the diagonal, so the gathering's x and z are told apart.
    surface(Where::object_a, 150, 0, 0, 700, -300, 200);
    surface(Where::object_a, 120, 0, 1, 700, -300, 200);
    // Only object 1 is made solid, so the solid bit has to follow the chosen object: set for the
    // floor at 120, and cleared again in the same contact when the floor at 150 wins.
    solid_object(1);
    const vaddr c = contact();
    EXPECT_EQ(query(game::floor_find, point(700, 200, -300), 1, 0, c), 1);
    EXPECT_EQ(height_of(c), 120.0f);
    EXPECT_EQ(read_u32(c + fc::object), objects + game::dbobj::size);
    EXPECT_EQ(flags_of(c) & fc::solid, fc::solid);
    EXPECT_EQ(query(game::floor_find, point(700, 200, -300), 0, 0, c), 1);
    EXPECT_EQ(height_of(c), 150.0f);
    EXPECT_EQ(flags_of(c) & fc::solid, 0);
}

// The moving-object searches gather through the gathering routine, and the
// tests then read the counts it wrote: a replacement of it decides which
// objects every search sees.
TEST_F(FloorQueries, MovingObjectSearchesGatherThroughTheirRoutine) {
    namespace fn = game::fn;
    neighbours.fake(fn::floor_gather_dynamic);
    // The tests are faked too, so nothing is really hit. What is checked is the wiring: who was
    // called, how often and with which addresses.
    neighbours.fake_all(fn::floor_test_dynamic_a, fn::floor_test_dynamic_b, fn::ceiling_test_dynamic_a,
                        fn::ceiling_search_list_b);
    const vaddr p = point(700, 200, -300), c = contact();
    struct Row {
        const char* what;
        recomp_func_t* search;
        float limit;
        std::vector<const game::RoutineShape*> tests;
    };
    // With the point at y 200, limits of -1000 and 1000 keep each search from ending early, which
    // would skip the gathering altogether.
    const Row rows[] = {
        {"floor_search_dynamic", game::floor_search_dynamic, -1000,
         {&fn::floor_test_dynamic_a.shape, &fn::floor_test_dynamic_b.shape}},
        {"floor_search_dynamic_b", game::floor_search_dynamic_b, -1000, {&fn::floor_test_dynamic_b.shape}},
        {"ceiling_search_dynamic", game::ceiling_search_dynamic, 1000,
         {&fn::ceiling_test_dynamic_a.shape, &fn::ceiling_search_list_b.shape}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        neighbours.clear_calls();
        query(row.search, p, 3, row.limit, c);
        // An assertion that stops the test, because the next line takes the first recorded call
        // and needs one to exist.
        ASSERT_EQ(neighbours.count(fn::floor_gather_dynamic), 1u);
        const test::DeclaredCall gathered = neighbours.calls_to(fn::floor_gather_dynamic)[0];
        EXPECT_EQ(gathered.words({"point", "exclude"}), (std::vector<uint32_t>{p, 3}));
        EXPECT_EQ(neighbours.count(fn::col_gather_dynamic_all), 0u) << "nothing gathered but by the routine";
        // The addresses the search handed to the gathering for its two counts. Each test must be
        // given one of these same addresses, which shows that it reads what the gathering wrote.
        const vaddr counts[] = {gathered.address("count_a"), gathered.address("count_b")};
        // In a row with two tests, index 0 expects count_a and index 1 expects count_b. In the row
        // with one test, last is 0, so that single test expects count_b, as it handles class B.
        const size_t last = row.tests.size() - 1;
        for (size_t i = 0; i < row.tests.size(); i++) {
            const auto asked = neighbours.calls_to(row.tests[i]->address);
            ASSERT_EQ(asked.size(), 1u) << row.tests[i]->name;
            // The last test reads class B's count, a first one class A's.
            EXPECT_EQ(test::declared_words(asked[0], 3)[2], counts[i == last ? 1 : 0]) << row.tests[i]->name;
        }
    }
}

// The remembered triangle at the origin has height 100; a second floor at 40 lies apart, around x
// and z 2000, and can only be found by a full search.
TEST_F(FloorQueries, RememberedTriangleAnswersWithoutAWalk) {
    surface(Where::world, 100);
    surface(Where::world, 40, 0, 0, 2000, 2000);
    const vaddr c = contact();
    // A search that sees only a floor below its limit still remembers it.
    EXPECT_EQ(query(game::floor_find, point(0, 200, 0), 0, 150, c), 0);
    EXPECT_EQ(flags_of(c) & fc::has_triangle, fc::has_triangle);
    neighbours.clear_calls();

    struct Row {
        const char* what;
        float x, y, limit;
        int32_t found;
        bool walks;
    };
    // The row order matters, as all rows share one contact. The third one runs a full search that
    // finds the other floor, so it has to come after the two that rely on the triangle at 100.
    const Row rows[] = {
        {"over it, below the limit: 0, the lower floor is not looked for", 10, 200, 150, 0, false},
        {"over it, in range", 10, 200, 50, 1, false},
        {"elsewhere: the full search", 2010, 200, 0, 1, true},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.what);
        // Taken before the query so that a cached miss can be shown to change no field of the
        // contact. The comparison is made only for the row that returns 0.
        const test::RecordSnapshot before(rdram, c, fc::fields);
        neighbours.clear_calls();
        EXPECT_EQ(query(game::floor_find_cached, point(r.x, r.y, r.x), 0, r.limit, c), r.found);
        EXPECT_EQ(walker_calls() != 0, r.walks);
        if (r.found == 0) {
            EXPECT_TRUE(test::RecordSnapshot(rdram, c, fc::fields).changed_since(before).empty());
        }
    }
}

// The cached entry points of the moving objects and of the extended search
// answer from the remembered triangle, and otherwise run their own search
// with the same words.
TEST_F(FloorQueries, TheDynamicAndExtendedCachedSearchesFallBackToTheirOwn) {
    namespace fn = game::fn;
    surface(Where::world, 100);
    surface(Where::world, 40, 0, 0, 2000, 2000);
    const vaddr c = contact();
    const struct {
        const char* what;
        recomp_func_t* cached;
        const game::RoutineShape* full;
    } entries[] = {
        {"floor_find_cached_dynamic", game::floor_find_cached_dynamic, &fn::floor_search_dynamic_b.shape},
        {"floor_find_cached_ext", game::floor_find_cached_ext, &fn::floor_find_ext.shape},
    };
    for (const auto& e : entries) {
        SCOPED_TRACE(e.what);
        // Repeated for each entry, so that both start from the same remembered triangle. The
        // result is 0 because 100 is below the limit of 150, yet the triangle is kept.
        EXPECT_EQ(query(game::floor_find, point(0, 200, 0), 0, 150, c), 0);  // remembers the floor at 100
        // The fake also returns 1, so the result alone cannot tell a cached answer from a full
        // search; the call counts below do that.
        neighbours.fake(e.full->address, 1);
        neighbours.clear_calls();
        EXPECT_EQ(query(e.cached, point(10, 200, 10), 5, 50, c), 1) << "over the remembered triangle";
        EXPECT_EQ(neighbours.count(e.full->address), 0u);
        const vaddr p = point(2010, 200, 2010);
        EXPECT_EQ(query(e.cached, p, 5, 50, c), 1);
        const auto full = neighbours.calls_to(e.full->address);
        ASSERT_EQ(full.size(), 1u);
        // The fallback must pass on the point, exclude, limit and contact unchanged, with the
        // limit as the bits of a float.
        EXPECT_EQ(test::declared_words(full[0], 4), (std::vector<uint32_t>{p, 5, game::float_bits(50.0f), c}));
    }
}

// A point beyond the limit ends the moving-object searches at once; the
// floor search also forgets where its last surface came from.
TEST_F(FloorQueries, APointBeyondTheLimitEndsTheMovingObjectSearches) {
    const vaddr c = contact();
    // Wraps the real routine instead of replacing its work, so that calls to it are counted while
    // it would still gather if it were reached.
    neighbours.fake(game::fn::floor_gather_dynamic, [](uint8_t* r, recomp_context* cx) { game::floor_gather_dynamic(r, cx); });
    const struct {
        const char* what;
        recomp_func_t* search;
        float y, limit;
        uint8_t source;
        uint32_t object;
    } rows[] = {
        {"floor_search_dynamic", game::floor_search_dynamic, 0, 100, game::floor_contact::none, 0},
        {"floor_search_dynamic_b", game::floor_search_dynamic_b, 0, 100, game::floor_contact::objects_b, 0x80123450},
        {"ceiling_search_dynamic", game::ceiling_search_dynamic, 100, 0, game::floor_contact::objects_b, 0x80123450},
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(r.what);
        write_u8(c + game::floor_contact::source, game::floor_contact::objects_b);
        game::store(rdram, c, game::floor_contact::object, 0x80123450u);
        // Starting with every bit set shows that the early end clears in_range and touches no
        // other flag.
        write_u8(c + game::floor_contact::flags, 0xFF);
        neighbours.clear_calls();
        EXPECT_EQ(query(r.search, point(0, r.y, 0), 0, r.limit, c), 0);
        EXPECT_EQ(source_of(c), r.source);
        EXPECT_EQ(game::load(rdram, c, game::floor_contact::object), r.object);
        EXPECT_EQ(flags_of(c), 0xFF & ~game::floor_contact::in_range);
        EXPECT_EQ(neighbours.count(game::fn::floor_gather_dynamic), 0u) << "nothing gathered";
    }
}

// After a miss the height goes back to floor_start and in_range is cleared, but the triangle, its
// surface word and its solid and has_triangle bits stay from the earlier hit. The contact then
// mixes a reset height with an old triangle, so in_range has to be checked before the rest is
// taken as current.
TEST_F(FloorQueries, ASearchSeeingNothingKeepsThePreviousTriangle) {
    surface(Where::world, 100, 9);
    const vaddr c = contact();
    ASSERT_EQ(query(game::floor_find, point(0, 200, 0), 0, 0, c), 1);
    const int16_t x0 = triangle_x0(c);
    EXPECT_EQ(query(game::floor_find, point(5000, 200, 5000), 0, 0, c), 0);
    EXPECT_EQ(height_of(c), floor_start);
    EXPECT_EQ(triangle_x0(c), x0);
    EXPECT_EQ(read_u32(c + fc::surface), 9u);
    EXPECT_EQ(flags_of(c), fc::solid | fc::has_triangle);
}

TEST_F(FloorQueries, CeilingsMirrorTheFloorRules) {
    surface(Where::world, 300);
    const vaddr c = contact();
    // A ceiling above the limit: kept with its triangle, not found; the
    // in-range bit keeps whatever it was.
    for (const uint8_t before : {uint8_t{0}, fc::in_range}) {
        write_u8(c + fc::flags, before);
        EXPECT_EQ(query(game::ceiling_search_static, point(0, 100, 0), 250, c), 0);
        EXPECT_EQ(height_of(c), 300.0f);
        EXPECT_EQ(triangle_y(c), 300);
        EXPECT_EQ(flags_of(c), fc::solid | fc::has_triangle | before);
    }
    // A limit below the point: nothing searched, the height untouched.
    write_f32(c + fc::height, 123.0f);
    // Both bits are set so that the early end can be seen to drop in_range alone and keep the
    // remembered triangle for later cached queries.
    write_u8(c + fc::flags, fc::in_range | fc::has_triangle);
    neighbours.clear_calls();
    EXPECT_EQ(query(game::ceiling_find, point(0, 100, 0), 0, 50, c), 0);
    EXPECT_EQ(height_of(c), 123.0f);
    EXPECT_EQ(flags_of(c), fc::has_triangle);
    EXPECT_EQ(walker_calls(), 0u);
    // Found within the limit; the cached test then answers on its own.
    EXPECT_EQ(query(game::ceiling_find_cached, point(0, 100, 0), 0, 400, c), 1);
    neighbours.clear_calls();
    EXPECT_EQ(query(game::ceiling_find_cached, point(10, 100, 10), 0, 400, c), 1);
    // The cached ceiling at 300 is over the limit of 250, so the answer is 0 without a search for
    // another. The walker count below covers this query and the one before it.
    EXPECT_EQ(query(game::ceiling_find_cached, point(10, 100, 10), 0, 250, c), 0);
    EXPECT_EQ(walker_calls(), 0u);
    // The static entry takes three words, (point, limit, contact): no exclude.
    EXPECT_EQ(query(game::ceiling_find_cached_static, point(10, 100, 10), 400, c), 1);
    EXPECT_EQ(query(game::ceiling_find_cached_static, point(10, 100, 10), 250, c), 0);
    // Clearing has_triangle makes the cached entry unable to use the triangle still stored in the
    // contact, which forces the full search.
    write_u8(c + fc::flags, 0);
    EXPECT_EQ(query(game::ceiling_find_cached_static, point(20, 100, 20), 400, c), 1) << "no cached triangle: the search";
    EXPECT_EQ(height_of(c), 300.0f);
}

TEST_F(FloorQueries, ACeilingOnACharacterMeshIsInRangeAsSoonAsItIsChosen) {
    // Unlike the world's, the mesh ceiling sets the in-range bit with the
    // hit, even above the limit, and is never solid ground.
    surface(Where::character, 300);
    const vaddr c = contact();
    // The solid bit and a nonzero surface word are planted first, because the mesh hit must
    // actively clear both.
    write_u8(c + fc::flags, fc::solid);
    write_u32(c + fc::surface, 7);
    EXPECT_EQ(query(game::ceiling_search_set3, point(0, 100, 0), 250, c), 0);
    EXPECT_EQ(height_of(c), 300.0f);
    EXPECT_EQ(triangle_y(c), 300);
    EXPECT_EQ(flags_of(c), fc::in_range | fc::has_triangle);
    EXPECT_EQ(source_of(c), fc::character_mesh);
    EXPECT_EQ(read_u32(c + fc::surface), 0u);
    EXPECT_EQ(query(game::ceiling_search_set3, point(0, 100, 0), 400, c), 1);
    // A limit below the point: nothing is searched.
    write_f32(c + fc::height, 123.0f);
    EXPECT_EQ(query(game::ceiling_search_set3, point(0, 100, 0), 50, c), 0);
    EXPECT_EQ(height_of(c), 123.0f);
    EXPECT_EQ(flags_of(c), fc::has_triangle);
}

TEST_F(FloorQueries, ContactFromACharactersFloorState) {
    namespace cr = game::character_record;
    const vaddr ch = game::character_of_slot(3);
    write_f32(ch + cr::pos[0], 10.7f);
    write_f32(ch + cr::pos[2], -20.2f);
    write_f32(ch + cr::floor_y, 55.9f);
    write_u32(ch + cr::floor_word, 0x13);
    // Fills the nine corner words with 1 to 9, so that finding 9 in the last word of the contact
    // shows the stored triangle was copied through to its end.
    for (uint32_t i = 0; i < 9; i++) write_u16(ch + cr::floor_probe[i], static_cast<uint16_t>(i + 1));
    struct Row {
        const char* what;
        uint32_t flags;
        uint16_t object;
        bool object_solid;
        uint8_t source, contact_flags;
    };
    const Row rows[] = {
        {"the world floor is always solid", 0, 0, false, fc::world, 7},
        {"an object floor is solid by its flag", 0, 2, true, fc::objects_a, 7},
        {"an object floor without it is not", 0, 2, false, fc::objects_a, 6},
        {"a flat stand-in", 0x00200000, 0, false, fc::world, 7},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.what);
        write_u32(ch + cr::flags, r.flags);
        write_u16(ch + cr::stood_object, r.object);
        // The stood-on object is numbered from one, with 0 for none, so object 2 is the record one
        // size past the start. Bit 0x80 of its byte 0x6F decides whether the floor counts as
        // solid.
        write_u8(objects + game::dbobj::size + 0x6F, r.object_solid ? 0x80 : 0);
        const vaddr c = contact();
        // The upper bits are set beforehand, so the exact 7 or 6 expected below shows that the
        // whole flag byte is replaced. The two values differ only in the solid bit.
        write_u8(c + fc::flags, 0xF8);
        call(game::floor_contact_from_object, c, ch);
        EXPECT_EQ(height_of(c), 55.9f);
        EXPECT_EQ(read_u32(c + fc::surface), 0x13u);
        EXPECT_EQ(flags_of(c), r.contact_flags);
        EXPECT_EQ(source_of(c), r.source);
        EXPECT_EQ(read_u32(c + fc::object), r.object != 0 ? objects + game::dbobj::size * (r.object - 1u) : 0u);
        if (r.flags != 0) {
            // Position and height are cut towards zero to 10, 55 and -20, then spread by 1000: 10
            // + 1000 = 1010 and -20 + 1000 = 980 for the first corner, 10 - 1000 = -990 for the
            // second, -20 - 1000 = -1020 for the third. Rounding down would turn -20.2 into -21
            // and shift every z.
            const int16_t flat[9] = {1010, 55, 980, -990, 55, -20, 1010, 55, -1020};
            for (uint32_t i = 0; i < 9; i++) EXPECT_EQ(static_cast<int16_t>(read_u16(c + fc::triangle[i])), flat[i]);
        } else {
            EXPECT_EQ(read_u16(c + fc::triangle[8]), 9);
        }
    }
}

// Height, corners, surface word and object address are copied for both kinds of hit. Only kind 1
// yields a usable contact, with all three low flags and the world as source; kind 2 leaves the
// flags at 0 and the source at none.
TEST_F(FloorQueries, ContactFromARayHit) {
    const vaddr hit = scratch + 0x400;
    write_f32(hit + 0x0C, 77.0f);
    // Nine different values, some negative, so that a swapped, skipped or wrongly signed corner
    // word shows up.
    const int16_t corners[9] = {5, -120, 33, 700, -118, -41, 6, -119, 902};
    for (uint32_t i = 0; i < 9; i++) write_u16(hit + 0x44 + 2 * i, static_cast<uint16_t>(corners[i]));
    write_u32(hit + 0x5C, 0x80123450);
    write_u32(hit + 0x60, 0x1F);
    for (const uint8_t kind : {uint8_t{1}, uint8_t{2}}) {
        SCOPED_TRACE(kind);
        write_u8(hit + 0x59, kind);
        const vaddr c = contact();
        call(game::floor_contact_from_ray_hit, c, hit);
        EXPECT_EQ(height_of(c), 77.0f);
        for (uint32_t i = 0; i < 9; i++) {
            EXPECT_EQ(static_cast<int16_t>(read_u16(c + fc::triangle[i])), corners[i]) << "corner word " << i;
        }
        EXPECT_EQ(read_u32(c + fc::surface), 0x1Fu);
        EXPECT_EQ(read_u32(c + fc::object), 0x80123450u);
        EXPECT_EQ(flags_of(c), kind == 1 ? 7 : 0);
        EXPECT_EQ(source_of(c), kind == 1 ? fc::world : fc::none);
    }
}

} // namespace
