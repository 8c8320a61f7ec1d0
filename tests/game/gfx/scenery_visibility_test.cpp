/*
 * Checks which scenery objects are listed for each view and how they fade, then how they are
 * updated, given shadows and turned toward the player. The fixture builds an object table and four
 * visible lists in game memory, and fakes the sphere test so that a test picks each object's depth
 * from a map. A test writes object fields, calls the game routine and reads back the lists, state
 * bits, angles and recorded calls. Many tests run a table of rows over the same object, so a row
 * must write every field that an earlier one may have changed.
 */
#include <gtest/gtest.h>

#include <cmath>

#include <map>
#include <set>

#include "game/audio/sound_channels.h"
#include "game/camera/camera_record.h"
#include "game/characters/character_record.h"
#include "game/characters/player_stats.h"
#include "game/chardraw/region_checks.h"
#include "game/frame.h"
#include "game/gfx/dbobj.h"
#include "game/gfx/scenery.h"
#include "game/gfx/sphere_visibility.h"
#include "game/gfx/viewports.h"
#include "game/hud/angles.h"
#include "game/modes/object_lists.h"
#include "game/modes/scene_player.h"
#include "support/game_fixture.h"

namespace scenery_visibility_test {

using game::vaddr;
namespace dbobj = game::dbobj;
using namespace game::scenery_state;

constexpr vaddr objects = 0x80100000;
constexpr vaddr list_word = 0x80110000, list_buffer = 0x80110100;
// These are the game's own variables, which the visibility update reads: the fallback draw
// distance and the ticks that set the speed of the near fade.
constexpr vaddr far_plane = 0x800D9B1C, frame_ticks = 0x800BE9E4;

// Objects in a table with every view's list behind its two words; the
// sphere test answers a depth per object (its x position is its index).
class SceneryVisibility : public test::GameFixture {
protected:
    void SetUp() override {
        GameFixture::SetUp();
        enter_game_routines();
        write_u32(game::dbobjs, objects);
        write_u32(game::viewports, 0x80200000);
        write_u32(game::camera_records, 0x80210000);
        write_f32(far_plane, 5000.0f);
        // Lists lie 0x400 bytes apart, room for 256 entries of 4 bytes, and each view reaches its
        // own through a separate word.
        for (uint32_t v = 0; v < 4; v++) {
            write_u32(dbobj_visible_lists + 4 * v, list_word + 4 * v);
            write_u32(list_word + 4 * v, list_buffer + 0x400 * v);
        }
        // The fake looks at the set on each call, so a test can mark a player absent after set-up.
        // Players outside the set count as present.
        neighbours.fake(game::fn::func_150859AC,
                        [this](uint8_t*, recomp_context* c) { c->r2 = inactive.count(U32(c->r4)) ? 0 : 1; });
        neighbours.fake(game::fn::sphere_in_view, [this](uint8_t* mem, recomp_context* c) {
            // The third argument, in r6, carries x as float bits. Turning it into an integer gives
            // the object's index, which works only because add places object i at x = i.
            const auto x = static_cast<uint32_t>(game::bits_float(c->r6));
            (void)mem;
            // The depth is widened with its sign, so -900 stays negative in the 64-bit register.
            // An object missing from the map answers 0, which means not in view.
            c->r2 = depths.count(x) ? (gpr)(int64_t)depths[x] : 0;
        });
        neighbours.fake(game::fn::scene_holds_scenery);
        neighbours.fake(game::fn::col_region_at);
    }

    vaddr object(uint32_t i) { return objects + dbobj::size * i; }

    // A drawable, opaque object with draw distance 1000 at x = i.
    void add(uint32_t i, uint8_t fade = 0) {
        write_u32(game::dbobj_count, i + 1);
        write_u16(object(i) + dbobj::pos, static_cast<uint16_t>(i));
        write_u8(object(i) + dbobj::collision_flags, dbobj::drawable);
        write_u8(object(i) + dbobj::opacity, 255);
        write_u16(object(i) + dbobj::draw_distance, 1000);
        write_u8(object(i) + dbobj::view_fades, fade);
    }

    // A visible list entry: the object's table index, then the depth it was seen at.
    struct Entry {
        uint16_t index, depth;
        friend bool operator==(const Entry&, const Entry&) = default;
    };
    // Reads as many entries as the view's count says, so leftovers beyond the count are not
    // reported.
    std::vector<Entry> listed(uint32_t v = 0) {
        std::vector<Entry> out;
        for (uint32_t n = 0; n < read_u16(dbobj_visible_counts + 2 * v); n++) {
            out.push_back({read_u16(list_buffer + 0x400 * v + 4 * n), read_u16(list_buffer + 0x400 * v + 4 * n + 2)});
        }
        return out;
    }

    // Object index to the sphere test's answer: 0 for out of view, otherwise a depth whose size
    // counts and whose sign does not.
    std::map<uint32_t, int32_t> depths;
    // Numbers of the players reported absent; player v belongs to view v.
    std::set<uint32_t> inactive;
};

TEST_F(SceneryVisibility, FadeByDepthDrawDistanceAndNearFade) {
    // The fade from before the update matters only in rows with a near fade, which step on from
    // it. The other rows get their fade from the depth alone.
    struct Row {
        const char* what;
        uint16_t distance_word, near;
        uint8_t fade_before;
        int32_t ticks, depth;
        uint8_t fade;
        bool listed;
    };
    // Fading takes up the last 200 units before the draw distance: at 900 of 1000, 100 x 255 / 200
    // = 127.5 is cut to 127. The band is just as wide at the far plane of 5000, where 4900 also
    // gives 127. The near fade moves by 10 a tick instead: with two ticks, 100 becomes 80 closer
    // in or 120 farther out, and 250 stops at 255.
    const Row rows[] = {
        {"well inside", 1000, 0, 7, 1, 799, 255, true},
        {"half way through the band", 1000, 0, 7, 1, 900, 127, true},
        {"exactly at the draw distance", 1000, 0, 7, 1, 1000, 0, true},
        {"beyond the draw distance", 1000, 0, 7, 1, 1001, 0, false},
        {"not in view", 1000, 0, 7, 1, 0, 0, false},
        {"a depth behind the view counts by size", 1000, 0, 7, 1, -900, 127, true},
        {"fading out closer than the near fade", 1000, 500, 100, 2, 300, 80, true},
        {"fading back in beyond it", 1000, 500, 100, 2, 600, 120, true},
        {"faded out completely", 1000, 500, 20, 2, 250, 0, false},
        {"fading in stops at 255", 1000, 500, 250, 2, 600, 255, true},
        {"word 1 means 40,000", 1, 0, 7, 1, 30000, 255, true},
        {"word 0 is the far plane", 0, 0, 7, 1, 4900, 127, true},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.what);
        add(0, r.fade_before);
        write_u16(object(0) + dbobj::draw_distance, r.distance_word);
        write_u16(object(0) + dbobj::near_fade, r.near);
        write_u32(frame_ticks, static_cast<uint32_t>(r.ticks));
        depths[0] = r.depth;
        call(game::dbobj_visibility_update, 0u);
        EXPECT_EQ(read_u8(object(0) + dbobj::view_fades), r.fade);
        // A fade of 0 does not settle this by itself: exactly at the draw distance the object is
        // listed with fade 0, while one that the near fade has taken to 0 is not.
        EXPECT_EQ(listed().size(), r.listed ? 1u : 0u);
        // Bit 0 of the state follows the listing both ways. As the rows share object 0, a bit left
        // set by a listed row would fail the next unlisted one.
        EXPECT_EQ((read_u8(object(0) + dbobj::state) & 1) != 0, r.listed);
    }
}

TEST_F(SceneryVisibility, AGroupIsListedWholeWhenOneMemberIsSeen) {
    for (uint32_t i = 0; i < 4; i++) add(i, 33);
    // The high half of the flags byte counts the followers, so 0x20 joins objects 0, 1 and 2 while
    // object 3 stands alone.
    write_u8(object(0) + dbobj::flags, 0x20);            // two followers
    write_u8(object(2) + dbobj::flags, dbobj::removed);  // skipped: keeps its fade
    write_u8(object(0) + dbobj::collision_flags, 0);     // not drawable: keeps its fade
    // Object 1 is the one member really seen, and it brings in the other two. Object 2 would
    // answer 400, but a removed object is not tested, so its entry carries depth 0.
    depths = {{1, 500}, {2, 400}, {3, 0}};
    // A stale depth from an earlier group must not leak into a skipped member.
    call(game::dbobj_visibility_update, 0u);
    EXPECT_EQ(listed(), (std::vector<Entry>{{0, 0}, {1, 500}, {2, 0}}));
    for (uint32_t i = 0; i < 3; i++) EXPECT_EQ(read_u8(object(i) + dbobj::state) & 1, 1) << i;
    EXPECT_EQ(read_u8(object(3) + dbobj::state) & 1, 0);
    EXPECT_EQ(read_u8(object(0) + dbobj::view_fades), 33);
    EXPECT_EQ(read_u8(object(2) + dbobj::view_fades), 33);
    // Object 3 was tested and found out of view, so its fade is cleared, unlike those of the
    // skipped members.
    EXPECT_EQ(read_u8(object(3) + dbobj::view_fades), 0);
}

TEST_F(SceneryVisibility, GroupCountPastTheTableEndStopsAtTheLastObject) {
    add(0);
    add(1);
    // Claims 15 followers after object 1, the last in a table of two. The walk has to stop at the
    // object count, or records beyond the table would be listed too.
    write_u8(object(1) + dbobj::flags, 0xF0);
    depths = {{1, 500}};
    call(game::dbobj_visibility_update, 0u);
    EXPECT_EQ(listed(), (std::vector<Entry>{{1, 500}}));
}

TEST_F(SceneryVisibility, InactiveViewsKeepLastFramesLists) {
    write_u32(game::last_view_index, 1);
    add(0);
    depths = {{0, 500}};
    // A leftover count that cannot be mistaken for a new result. An absent player's view must be
    // skipped before its count is reset.
    write_u16(dbobj_visible_counts + 2, 9);
    inactive = {1};
    call(game::dbobj_visibility_update, 0u);
    EXPECT_EQ(read_u16(dbobj_visible_counts), 1);
    EXPECT_EQ(read_u16(dbobj_visible_counts + 2), 9);
}

TEST_F(SceneryVisibility, CutsceneListingAndRegionTest) {
    // asked: the listing queries, one by the listing step while the listing
    // is not waived, one by the region step in every cutscene it reaches.
    struct Row {
        const char* what;
        uint8_t cutscene, waived;
        gpr held, region_hidden;
        uint16_t tree_bits;
        bool listed;
        size_t asked;
    };
    // In a cutscene the listing step asks first, and a no ends the work after one query. After a
    // yes the region step asks again, making two, and a held object skips the region test. Waiving
    // the listing drops the first query, so only the region step's remains.
    const Row rows[] = {
        {"no cutscene", 0, 0, 0, 0, 0, true, 0},
        {"cutscene without the object", 1, 0, 0, 0, 0, false, 1},
        {"cutscene with the listing waived", 1, 1, 0, 0, 0, true, 1},
        {"cutscene holding the object", 1, 0, 1, 0, 0, true, 2},
        {"region hidden", 0, 0, 0, 1, dbobj::region_test, false, 0},
        {"region hidden but not asked", 0, 0, 0, 1, 0, true, 0},
        {"waived, not held: the region test decides", 1, 1, 0, 1, dbobj::region_test, false, 1},
        {"a cutscene's own object skips the region test", 1, 0, 1, 1, dbobj::region_test, true, 2},
    };
    // Object 2 of screen 0, off the diagonal, its two radii apart: each
    // query is handed every word in its own place.
    const auto bits = [](float f) { return game::float_bits(f); };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.what);
        add(2);
        write_u16(object(2) + dbobj::pos + 4, 7);
        write_u16(object(2) + dbobj::radius, 40);
        write_u16(object(2) + dbobj::half_height, 25);
        depths = {{2, 500}};
        write_u8(0x800C35EA, r.cutscene);
        write_u8(listing_waived, r.waived);
        write_u16(object(2) + dbobj::tree_test, r.tree_bits);
        neighbours.fake(game::fn::scene_holds_scenery, r.held);
        neighbours.fake(game::fn::col_region_at, r.region_hidden);
        // Cleared at the start of a row and not at its end, so the count taken after the loop
        // still sees the last row's calls.
        neighbours.clear_calls();
        call(game::dbobj_visibility_update, 0u);
        EXPECT_EQ(listed().size(), r.listed ? 1u : 0u);
        EXPECT_EQ(neighbours.count(game::fn::scene_holds_scenery), r.asked);
        for (const test::DeclaredCall& c : neighbours.calls_to(game::fn::scene_holds_scenery)) {
            EXPECT_EQ(c.words({"n", "slot"}), (std::vector<uint32_t>{2, 0}));
        }
        // The region query takes whole-number coordinates, while the sphere test below takes the
        // same position as float bits. A row that makes no such call passes these loops without a
        // check.
        for (const test::DeclaredCall& c : neighbours.calls_to(game::fn::col_region_at)) {
            EXPECT_EQ(c.words({"x", "z"}), (std::vector<uint32_t>{2, 7}));
        }
        for (const test::DeclaredCall& c : neighbours.calls_to(game::fn::sphere_in_view)) {
            EXPECT_EQ(c.words({"x", "z", "radius", "vertical_radius"}),
                      (std::vector<uint32_t>{bits(2.0f), bits(7.0f), bits(40.0f), bits(25.0f)}));
        }
    }
    EXPECT_EQ(neighbours.count(game::fn::sphere_in_view), 1u) << "the last row reaches the view test";
}

TEST_F(SceneryVisibility, UpdateFlagsAndGroupedUpdates) {
    constexpr vaddr routine = 0x15200000;
    std::vector<vaddr> updated;
    std::map<vaddr, uint32_t> state_seen;
    neighbours.fake(routine, [&](uint8_t* mem, recomp_context* c) {
        updated.push_back(U32(c->r4));
        // Read on entry, before the fake changes anything, so for a follower it shows whether the
        // leader's state had arrived before its own routine ran.
        state_seen[U32(c->r4)] = game::read_u32(mem, U32(c->r4) + dbobj::update_state);
        // The leader moves; its followers take the move.
        if (U32(c->r4) == object(2)) {
            game::write_u16(mem, object(2) + dbobj::pos_change, 7);
            game::write_u32(mem, object(2) + dbobj::update_state, 0x55);
        }
    });
    for (uint32_t i = 0; i < 5; i++) {
        add(i);
        write_u32(object(i) + dbobj::routine, routine);
    }
    write_u8(object(0) + dbobj::state, 0x01);                  // seen: updates
    write_u8(object(1) + dbobj::flags, dbobj::update_unseen);  // unseen but asked to
    write_u8(object(4) + dbobj::state, 0x02);
    write_u8(object(2) + dbobj::state, 0x01);
    write_u8(object(3) + dbobj::state, 0x01);
    // Three of the five objects count as grouped, and these are updated through their record.
    // Object 4 is flagged for an update but no record names it, so its routine does not run.
    write_u32(game::dbobj_group_count, 3);
    constexpr vaddr records = 0x80120000;
    write_u32(dbobj_group_record_count, 1);
    write_u32(dbobj_group_records, records);
    // The record has its member count at +2 and two-byte members from +8. A leading 2 marks a
    // DbObject and the remaining digits are its index: 0x2002 is object 2, which comes first and
    // so leads.
    write_u16(records + 2, 3);
    write_u16(records + 8, 0x2002);
    write_u16(records + 10, 0x1004);  // not a DbObject: skipped
    write_u16(records + 12, 0x2003);
    call(game::dbobj_update_flags);
    // Any one reason is enough: state bit 0, state bit 1 as on object 4, or the update_unseen flag
    // as on object 1.
    for (uint32_t i = 0; i < 5; i++) EXPECT_EQ(read_u8(object(i) + dbobj::state) & dbobj::update_now, 0x40) << i;
    write_u32(object(1) + dbobj::routine, 0);
    // The second run shows that update_now is worked out afresh and can be taken away again, not
    // only set.
    call(game::dbobj_update_flags);
    EXPECT_EQ(read_u8(object(1) + dbobj::state) & dbobj::update_now, 0) << "no routine, no update";
    call(game::dbobj_update_all, 1u);
    // The exact order matters: object 0 on its own, then the leader ahead of its follower, each of
    // them once.
    EXPECT_EQ(updated, (std::vector<vaddr>{object(0), object(2), object(3)}));
    EXPECT_EQ(read_u16(object(3) + dbobj::pos_change), 7);
    EXPECT_EQ(state_seen[object(3)], 0x55u);
    EXPECT_EQ(read_u16(object(4) + dbobj::pos_change), 0) << "object 4 is not in the group record";
}

TEST_F(SceneryVisibility, CompanionShadowsFollowWhetherTheyAreWanted) {
    constexpr vaddr made = 0x80300000;
    neighbours.fake(game::fn::object_create, made);
    neighbours.fake(game::fn::object_destroy);
    struct Row {
        const char* what;
        uint8_t wants, looks, flags;
        uint8_t fade_view0;
        uint32_t last_view;
        bool companion;
    };
    // Fade counts only when there is more than one view. In the row with view 0 at fade 9, view
    // 1's fade is never written, and the companion is still expected.
    const Row rows[] = {
        {"wanted", 1, dbobj::drawable, 0, 0, 0, true},
        {"one view: a zero fade blocks nothing", 1, dbobj::drawable, 0, 0, 0, true},
        {"two views: view 0 at fade 0 blocks", 1, dbobj::drawable, 0, 0, 1, false},
        {"two views: view 0 visible", 1, dbobj::drawable, 0, 9, 1, true},
        {"not asked for", 0, dbobj::drawable, 0, 0, 0, false},
        {"second pass objects have none", 1, dbobj::drawable | dbobj::second_pass, 0, 0, 0, false},
        {"removed", 1, dbobj::drawable, dbobj::removed, 0, 0, false},
        {"not drawable", 1, 0, 0, 0, 0, false},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.what);
        // Each row starts once without and once with a companion, which covers creating, keeping,
        // destroying and leaving alone.
        for (const vaddr existing : {0u, 0x80310000u}) {
            neighbours.clear_calls();
            add(0, r.fade_view0);
            write_u32(game::last_view_index, r.last_view);
            write_u8(object(0) + dbobj::wants_shadow, r.wants);
            write_u8(object(0) + dbobj::collision_flags, r.looks);
            write_u8(object(0) + dbobj::flags, r.flags);
            write_u32(object(0) + dbobj::shadow_object, existing);
            call(game::dbobj_companions_update);
            // A wanted companion that exists is kept, not made again. When it is not wanted the
            // pointer must return to 0 along with the destroy, or the object would still refer to
            // a companion that is gone.
            const vaddr expected = r.companion ? (existing != 0 ? existing : made) : 0;
            EXPECT_EQ(read_u32(object(0) + dbobj::shadow_object), expected);
            EXPECT_EQ(neighbours.count(game::fn::object_create), r.companion && existing == 0 ? 1u : 0u);
            EXPECT_EQ(neighbours.count(game::fn::object_destroy), !r.companion && existing != 0 ? 1u : 0u);
        }
    }
    // The companion is a shadow with its floor-triangle buffer.
    add(0);
    write_u8(object(0) + dbobj::wants_shadow, 1);
    write_u32(object(0) + dbobj::shadow_object, 0);
    neighbours.clear_calls();
    call(game::dbobj_companions_update);
    const auto create = neighbours.calls_to(game::fn::object_create);
    ASSERT_EQ(create.size(), 1u);
    EXPECT_EQ(create[0].u32("cls"), 75u);
    EXPECT_EQ(create[0].u32("size"), 314u);
    // The new shadow keeps the address of the object it belongs to.
    EXPECT_EQ(read_u32(made + 0x110), object(0));
    EXPECT_EQ(read_u8(made + 0x120), 1);
}

TEST_F(SceneryVisibility, FacePlayerTurnsTowardRestOutOfRange) {
    constexpr vaddr params = 0x80130000;
    add(0);
    write_u32(object(0) + dbobj::routine_params, params);
    // The block begins with the tracking rate, the rate for returning to rest and the largest yaw
    // step in degrees. Out of range, the second one applies.
    write_f32(params + 0x00, 1.0f);
    write_f32(params + 0x04, 0.5f);
    write_f32(params + 0x08, 10.0f);
    write_f32(params + 0x2C, 100.0f);  // range
    // Rest yaw 22 and rest pitch -15.3 (the target 344.7).
    write_f32(params + 0x24, 22.0f);
    write_f32(params + 0x28, -15.3f);
    write_f32(object(0) + 4, 30.0f);
    // Puts the player 5000 away along x, far beyond the range of 100, so the object turns to its
    // rest pose.
    write_f32(game::character_data::character_records + 0x14, 5000.0f);
    write_u16(face_player_sound_timer, 0);
    call(game::dbobj_face_player_update, object(0));
    EXPECT_FLOAT_EQ(read_f32(object(0) + 4), 26.0f) << "8 back toward rest at rate 0.5";
    // Pitch is stored with its sign turned round: a rest pitch of -15.3 is a stored 15.3, and half
    // the way there from 0 is 7.65.
    EXPECT_NEAR(read_f32(object(0) + 0), 7.65f, 1e-4) << "half of 360 - 344.7, without a step limit";
    // Both angles go back to their starting values so that the next call begins from the same
    // pose.
    write_f32(object(0) + 0, 0.0f);
    write_f32(object(0) + 4, 30.0f);
    EXPECT_EQ(static_cast<int16_t>(read_u16(face_player_sound_timer)), -1)
        << "no repeat time: the sound never plays and the shared timer stays due";
    call(game::dbobj_face_player_update, object(0));
    // The first call took the timer from 0 to -1. A due timer must stay there and not count
    // further down.
    EXPECT_EQ(static_cast<int16_t>(read_u16(face_player_sound_timer)), -1);

    // With a repeat time the due sound plays once and the timer counts down.
    neighbours.fake(game::fn::sound_play);
    write_u16(params + 0x30, 0x123);
    write_u16(params + 0x32, 5);
    // With the falloff at 0 the expected volume is 32000, even though the player is still 5000
    // away.
    write_f32(face_player_sound_falloff, 0.0f);
    call(game::dbobj_face_player_update, object(0));
    const auto played = neighbours.calls_to(game::fn::sound_play);
    ASSERT_EQ(played.size(), 1u);
    EXPECT_EQ(played[0].u32("id"), 0x123u);
    EXPECT_EQ(played[0].u32("volume"), 32000u);
    EXPECT_EQ(played[0].u32("pan"), 64u);
    call(game::dbobj_face_player_update, object(0));
    // The call that played the sound loaded the repeat time of 5, and this one counted it down to
    // 4 without playing again.
    EXPECT_EQ(read_u16(face_player_sound_timer), 4);
    EXPECT_EQ(neighbours.count(game::fn::sound_play), 1u);
}

TEST_F(SceneryVisibility, FacePlayerTracksWithinItsLimits) {
    // Rest yaw 20 and pitch 10, yaw limits +-45 (margin 10) around the rest
    // yaw, pitch +-30 (margin 5), steps of at most 10 degrees at rate 1 (rest
    // rate 0.5).
    constexpr vaddr params = 0x80130000, player = game::character_data::character_records + 0x14;
    // The 0..2pi range matters because the routine works with angles from 0 to 360. A plain atan2
    // would hand it negative ones for a player to the left.
    neighbours.fake(game::fn::atan2f_positive, [](uint8_t*, recomp_context* c) {  // atan2 in 0..2pi, as the game's
        const float a = std::atan2(c->f12.fl, c->f14.fl);
        c->f0.fl = a < 0.0f ? a + 6.2831855f : a;
    });
    write_f32(game::scenery_state::face_player_degrees, 57.29578f);
    // Twelve floats in the order they lie in memory: tracking rate, rest rate, step, upper and
    // lower yaw limit with margin, the same three for pitch, rest yaw, rest pitch, range.
    const float p[12] = {1.0f, 0.5f, 10.0f, 45.0f, -45.0f, 10.0f, 30.0f, -30.0f, 5.0f, 20.0f, 10.0f, 1000.0f};
    for (uint32_t i = 0; i < 12; i++) write_f32(params + 4 * i, p[i]);
    // The object stands at the origin and the wanted yaw is atan2(x, z). For x 100 and z 36.397
    // that is 70 degrees, 50 past the rest yaw of 20. This is over the limit of 45 but inside 45 +
    // 10, so the target becomes 65, which is reached from 60 in one step.
    struct Case { float x, y, z, start_yaw, yaw, pitch; const char* what; };
    // A player at y -65 counts as level. Looking up is stored as 360 minus the angle: 50 higher at
    // a distance of 141.4 is 19.47 degrees, hence 340.53, with no step limit on pitch. Past the
    // yaw limit the rest pitch of 10 is stored as 350, and half the way there from 360 is 355.
    const Case cases[] = {
        {100, -65, 100, 0.0f, 10.0f, 0.0f, "45 degrees right: one full step"},
        {100, -65 + 50, 100, 0.0f, 10.0f, 340.52878f, "19.5 degrees up: the pitch follows at once"},
        {100, -65 + 500, 100, 0.0f, 10.0f, 0.0f, "74 degrees up, past the pitch margin: level"},
        {-100, -65, 10, 10.0f, 15.0f, 355.0f, "past the yaw limit: back toward rest at the rest rate"},
        {100, -65, 36.397023f, 60.0f, 65.0f, 0.0f, "50 past rest, inside the margin: clamped to rest + 45"},
        {10, -65, 100, 0.0f, 5.7105932f, 0.0f, "14.3 left of rest: reached within the step"},
    };
    add(0);
    write_u32(object(0) + dbobj::routine_params, params);
    for (const Case& c : cases) {
        write_f32(player, c.x), write_f32(player + 4, c.y), write_f32(player + 8, c.z);
        // Angles carry over between calls, so each case sets its own start.
        write_f32(object(0) + 0, 0.0f);
        write_f32(object(0) + 4, c.start_yaw);
        call(game::dbobj_face_player_update, object(0));
        EXPECT_NEAR(read_f32(object(0) + 4), c.yaw, 1e-4) << c.what;
        EXPECT_NEAR(read_f32(object(0) + 0), c.pitch, 1e-3) << c.what;
    }
}

} // namespace scenery_visibility_test
