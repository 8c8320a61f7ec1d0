/*
 * Runs the scene player's routines for characters, scenery, anchors and look targets against
 * emulated memory, with a small hand-built scene in most tests. A test builds tracks with track(),
 * starts them through start_tracks(), plants character or object records, then calls a routine and
 * reads back memory or the calls recorded by the faked neighbours. The lookup fakes search the
 * same planted records, so a record must be in place before a routine looks for it. Tables, lists
 * and the anchor persist in that memory, so tests that loop over rows write back what the previous
 * row changed.
 */
#include <gtest/gtest.h>

#include <map>

#include "game/characters/anim_state.h"
#include "game/characters/character_life.h"
#include "game/characters/character_record.h"
#include "game/characters/character_services.h"
#include "game/characters/expressions.h"
#include "game/characters/idle_actions.h"
#include "game/characters/placements.h"
#include "game/frame.h"
#include "game/gfx/dbobj.h"
#include "game/hud/hud_meters.h"
#include "scene_fixture.h"
#include "support/game_maths.h"

namespace scene_cast_test {

using game::vaddr;
using namespace game::scene_data;
namespace ts = game::scene_track_state;
namespace cr = game::character_record;
using test::SceneAsset;
using test::SceneChannelKey;
using test::SceneEvent;
using test::SceneEventList;
using test::ScenePathKey;
using test::SceneTrack;

// Entries of the cast list are character slot numbers, one byte each, so a character made in slot
// 9 appears as 9.
constexpr vaddr cast_count = 0x800C3510, cast_items = 0x800C3518;
// Entries here are object ids rather than slots or addresses, so releasing has to look the object
// up again by its id.
constexpr vaddr held_count = 0x800C354A, held_items = 0x800C3550;
// Addresses of float constants the routines read from memory; SetUp gives them their values. The
// -7777 written to no_target is what a look target shows when no marker applies.
constexpr vaddr no_target = 0x80096A10, look_unset = 0x80096A14, to_radians = 0x80096A18, no_water = 0x80096A1C;
// The channel number of a facing key, in degrees. The default channel of track() is 9, so a track
// has a facing only when a test asks for one.
constexpr uint8_t facing = 7;

// Characters are found by their id byte among the in-use records and by
// their placement byte; scenery objects by id in a block of 160-byte records.
class SceneCast : public test::SceneFixture {
protected:
    // The faked dbobj_find counts from this base, so object id 2 sits at scenery + 320. Tests that
    // rely on that lookup plant their records at 160 * id.
    static constexpr vaddr scenery = 0x80410000;
    static constexpr vaddr placements = 0x80420000;

    // A failed ASSERT here leaves the remaining constants and fakes out, and gtest then does not
    // run the test body.
    void SetUp() override {
        SceneFixture::SetUp();
        test::plant_game_maths(rdram);
        ASSERT_TRUE(test::enter_game_routine("cosf"));
        ASSERT_TRUE(test::enter_game_routine("sinf"));
        write_f32(no_target, -7777.0f);
        write_f32(look_unset, unset);
        write_f32(to_radians, std::numbers::pi_v<float> / 180.0f);
        write_f32(no_water, -50000.0f);
        // To begin with these neighbours have no effect of their own. A test that needs one
        // installs its own fake for the same routine later, as the claim test does for the two
        // placement routines.
        neighbours.fake_all(game::fn::room_placement_index, game::fn::char_init_from_placement,
                            game::fn::char_set_animation, game::fn::char_set_expression, game::fn::func_1507F640,
                            game::fn::hud_reset);
        // The argument is taken from the newest recorded call, which at this point is the one
        // being answered. The result is a record address, or 0 when no record in use has the id.
        neighbours.fake(game::fn::char_lookup, [this](uint8_t* r, recomp_context* c) {
            const uint32_t id = neighbours.calls_to(game::fn::char_lookup).back().u32("id");
            c->r2 = find_character(r, [&](vaddr ch) { return game::load(r, ch, cr::id) == id; });
        });
        // Works like the id lookup but matches the placement byte. Characters planted without a
        // placement carry 255, so small placement indices do not find them.
        neighbours.fake(game::fn::char_by_placement_index, [this](uint8_t* r, recomp_context* c) {
            const uint32_t index = neighbours.calls_to(game::fn::char_by_placement_index).back().u32("index");
            c->r2 = find_character(r, [&](vaddr ch) { return game::load(r, ch, cr::placement) == index; });
        });
        neighbours.fake(game::fn::dbobj_find, [this](uint8_t*, recomp_context* c) {
            const uint32_t id = neighbours.calls_to(game::fn::dbobj_find).back().u32("id");
            // Ids 1 to 8 exist; 0 and anything above 8 give a null address, which is how id 9
            // serves as an object that cannot be found.
            c->r2 = id == 0 || id > 8 ? 0 : scenery + 160 * id;
        });
    }

    // Walks the slots upwards and returns the first match, so the lower slot wins when two records
    // share an id: with id 3 in slots 1 and 2 the answer is slot 1.
    template <typename F>
    static vaddr find_character(uint8_t* r, F&& match) {
        for (uint32_t n = 0; n < 25; ++n) {
            const vaddr ch = game::character_of_slot(n);
            // A class word of 0 marks a free record. Without this test a freed character would
            // still be found by the id left in its record.
            if (game::load(r, ch, cr::class_word) != 0 && match(ch)) return ch;
        }
        return 0;
    }

    // Writes just the three fields the lookups need; any nonzero class word marks the record as in
    // use. The other fields keep what earlier steps left there, so a row that depends on one must
    // store it itself.
    vaddr put_character(uint32_t slot, uint8_t id, uint8_t placement = 255) {
        const vaddr ch = game::character_of_slot(slot);
        game::store(rdram, ch, cr::class_word, 5u);
        game::store(rdram, ch, cr::id, id);
        game::store(rdram, ch, cr::placement, placement);
        return ch;
    }

    // The defaults give one path key and one channel key, which satisfies the routines that
    // require either. Passing an empty list for one of them builds the track that such a routine
    // must pass over.
    static SceneTrack track(uint16_t kind, uint8_t subject, std::vector<ScenePathKey> path = {{0, 0, 0}},
                            std::vector<SceneChannelKey> channels = {{9, 0, 1.0f}}) {
        SceneTrack t;
        t.kind = kind;
        t.subject = subject;
        t.path = std::move(path);
        t.channels = std::move(channels);
        return t;
    }

    // A failed ASSERT in a helper returns from the helper alone, so the calling test would carry
    // on after it with the failure already recorded.
    void start_tracks(std::vector<SceneTrack> tracks) {
        SceneAsset scene;
        scene.tracks = std::move(tracks);
        start(scene);
        ASSERT_EQ(running(), 1);
    }

    // Follows the slot 0 pointer to the track's path keys. A key takes 8 bytes with signed 16-bit
    // x, y and z at +0, +2 and +4, so key 1 starts at +8; the casts bring negative coordinates
    // back.
    ScenePathKey key(uint32_t track, uint32_t n) {
        const vaddr k = read_u32(track_word(path_keys, 0, track)) + 8 * n;
        return {static_cast<int16_t>(read_u16(k)), static_cast<int16_t>(read_u16(k + 2)), static_cast<int16_t>(read_u16(k + 4))};
    }
    // Reads the value of the track's first channel key, so it is the facing only if the facing
    // channel is the first one the track was given.
    float facing_key(uint32_t track) { return game::read_f32(rdram, read_u32(track_word(channel_keys, 0, track))); }
    // The answer is 1 for the subject of a character track, 2 for a character owned by one, and 0
    // for the rest.
    int32_t has_character(vaddr ch) { return static_cast<int32_t>(game::call(rdram, &ctx, game::scene_has_character, ch)); }
};

void expect_key(const ScenePathKey& got, int16_t x, int16_t y, int16_t z, const char* what) {
    EXPECT_EQ(got.x, x) << what;
    EXPECT_EQ(got.y, y) << what;
    EXPECT_EQ(got.z, z) << what;
}

// Slot 1 holds a real member throughout, while slot 2 is rewritten for each row and asked about.
// Track 1 has no path keys and track 2 is a scenery track, so the subjects of those two are not
// members.
TEST_F(SceneCast, MembershipOfCharactersAndScenery) {
    start_tracks({track(2, 3), track(2, 4, {}), track(3, 5), track(2, 6, {{0, 0, 0}}, {})});
    const vaddr member = put_character(1, 3);
    struct Row {
        const char* what;
        uint8_t id, owner, sub_kind;
        int32_t expected;
    };
    // The owner value 2 refers to the member in slot 1, so the field counts slots from one and 0
    // means no owner.
    const Row rows[] = {
        {"the subject of a character track", 3, 0, 0, 1},
        {"owned by a member", 9, 2, 0, 2},
        {"a track without path keys", 4, 0, 0, 0},
        {"the subject of a scenery track", 5, 0, 0, 0},
        {"a character track without channel keys still counts", 6, 0, 0, 1},
        {"sub-kind 4 is looked up in slot 1, which has no scene", 3, 0, 4, 0},
    };
    for (const Row& row : rows) {
        const vaddr ch = put_character(2, row.id);
        game::store(rdram, ch, cr::owner, row.owner);
        game::store(rdram, ch, cr::sub_kind, row.sub_kind);
        EXPECT_EQ(has_character(ch), row.expected) << row.what;
    }
    game::store(rdram, game::character_of_slot(2), cr::class_word, 0u);
    EXPECT_EQ(has_character(game::character_of_slot(2)), 0) << "a free record";
    EXPECT_EQ(has_character(0), 0) << "no character";

    // Scenery: any track with path keys whose subject is the object's id.
    write_u32(0x800DBEF4, scenery);
    // The routine takes the index of the record and reads the id at +0x72. Id 3 is held although
    // its track is of the character kind, id 4 has a track without path keys, id 5 has a scenery
    // track, and id 8 has no track.
    const uint8_t ids[] = {3, 4, 5, 8};
    const uint32_t held[] = {1, 0, 1, 0};
    for (uint32_t n = 0; n < 4; ++n) {
        write_u8(scenery + 160 * n + 0x72, ids[n]);
        EXPECT_EQ(U32(game::call(rdram, &ctx, game::scene_holds_scenery, n, 0u)), held[n]) << "object id " << int(ids[n]);
    }

    // The same record would count as a member through track 0 while the scene was loaded, so the 0
    // comes from the scene being gone.
    drop_scene();
    EXPECT_EQ(has_character(member), 0) << "no scene data in slot 0";
}

// Ids 10 and 1 already have characters, 11 has to be created, 13 maps to placement 3, and 2 maps
// to no placement at all. One claim of all the tracks therefore meets each of these cases.
TEST_F(SceneCast, ClaimTakesOverExistingCharactersAndListsCreatedOnes) {
    const std::map<uint32_t, int32_t> placement_of_id = {{10, 0}, {11, 1}, {1, 2}, {13, 3}};
    neighbours.fake(game::fn::room_placement_index, [this, placement_of_id](uint8_t*, recomp_context* c) {
        const auto it = placement_of_id.find(neighbours.calls_to(game::fn::room_placement_index).back().u32("id"));
        c->r2 = static_cast<gpr>(it == placement_of_id.end() ? -1 : it->second);
    });
    // Acts as the real routine would for the lookups that follow: placement 1 puts id 11 into slot
    // 9. The second track of id 11 depends on this, because it must find the character already
    // made.
    neighbours.fake(game::fn::char_init_from_placement, [this](uint8_t*, recomp_context*) {
        const uint32_t p = neighbours.calls_to(game::fn::char_init_from_placement).back().u32("index");
        put_character(8 + p, static_cast<uint8_t>(10 + p), static_cast<uint8_t>(p));
    });
    write_u32(game::placement_data::room_placements, placements);
    // A count of 3 makes placements 0 to 2 valid, which shuts out id 13 with its placement 3.
    write_u8(game::placement_data::placement_count, 3);
    const vaddr taken = put_character(8, 10, 0);
    game::store(rdram, taken, cr::sub_kind, 3);
    const vaddr leader = put_character(0, 1, 2);
    // All low eight bits are set so that the cleared ones show: 0xFF without 0x2A is 0xD5.
    game::store(rdram, leader, cr::state_flags, 0xFFu);

    start_tracks({track(2, 10), track(2, 11), track(2, 13), track(2, 2), track(2, 11), track(3, 11), track(2, 1)});
    game::call(rdram, &ctx, game::scene_chars_claim_all, 0u);

    EXPECT_EQ(game::load(rdram, taken, cr::sub_kind), 0) << "sub-kind 3 becomes 0 in slot 0's scene";
    // The same track in player slot 1's scene (its tables made slot 0's).
    for (vaddr table : {track_states, descriptors, path_key_counts, channel_key_counts}) write_u32(table + 4, read_u32(table));
    // The first claim already turned the sub-kind into 0, so it has to be 3 again for the second
    // claim to have something to convert.
    game::store(rdram, taken, cr::sub_kind, 3);
    game::call(rdram, &ctx, game::scene_track_char_claim, 0u, 1u);
    EXPECT_EQ(game::load(rdram, taken, cr::sub_kind), 4) << "and 4 in slot 1's";
    // Takes slot 1's borrowed tables away again, so the steps below run with a scene in slot 0
    // alone.
    for (vaddr table : {track_states, descriptors, path_key_counts, channel_key_counts}) write_u32(table + 4, 0);
    EXPECT_EQ(game::load(rdram, leader, cr::state_flags), 0xD5u) << "id 1 loses the bits 0x2A";
    const auto created = neighbours.calls_to(game::fn::char_init_from_placement);
    ASSERT_EQ(created.size(), 1u) << "only placement 1: 0 exists, 3 is past the room's count, id 2 has none";
    // Placement 1 lies 48 bytes into the table, so a placement record is 48 bytes long.
    EXPECT_EQ(created[0].address("placement"), placements + 48);
    EXPECT_EQ(created[0].u32("index"), 1u);
    EXPECT_EQ(created[0].u32("given_slot"), 0u) << "the load argument is the player slot";
    const auto animations = neighbours.calls_to(game::fn::char_set_animation);
    ASSERT_EQ(animations.size(), 1u);
    EXPECT_EQ(animations[0].address("character"), game::character_of_slot(9));
    EXPECT_EQ(animations[0].u32("hold"), 1u) << "held";
    EXPECT_EQ(read_u8(cast_count), 1) << "existing characters are not listed; the second track of id 11 finds it made";
    EXPECT_EQ(read_u8(cast_items), 9);
    EXPECT_EQ(read_u8(scene_cast_lock), 1);
    const auto faces = neighbours.calls_to(game::fn::char_set_expression);
    // The four are the tracks of id 10, the two of id 11 and the one of id 1. Ids 13 and 2 have no
    // character, and the scenery track of id 11 is not counted.
    ASSERT_EQ(faces.size(), 4u) << "one face reset per character track whose character exists";
    EXPECT_EQ(faces[0].u32("priority"), 3u);
    EXPECT_EQ(faces[0].u32("time"), 0xFFFFu);
    EXPECT_EQ(faces[0].u32("face_timer"), 10u);

    // Slot 9 is on the list from the claim and slot 4 is new, so two calls raise the count by one.
    game::call(rdram, &ctx, game::scene_char_list_add, 9u, 0u);
    game::call(rdram, &ctx, game::scene_char_list_add, 4u, 0u);
    EXPECT_EQ(read_u8(cast_count), 2) << "a listed slot is not added twice";

    // At the end only listed characters still in use are removed.
    game::store(rdram, game::character_of_slot(4), cr::class_word, 0u);
    game::call(rdram, &ctx, game::scene_chars_remove_all, 0u);
    const auto removed = neighbours.calls_to(game::fn::char_remove);
    ASSERT_EQ(removed.size(), 1u);
    EXPECT_EQ(removed[0].address("character"), game::character_of_slot(9));
    EXPECT_EQ(removed[0].u32("mode"), 0u);
}

// A character track's face reset clears the face fields before the neutral
// expression; placing all puts only characters of tracks with both path and
// channel keys on their track.
TEST_F(SceneCast, FaceResetAndPlacingAllTakeOnlyCharacterTracks) {
    // Track 0 is the complete one. Track 1 lacks channel keys, track 2 is scenery with the same
    // subject, track 3 names a character that does not exist, and track 4 lacks path keys.
    start_tracks({track(2, 3), track(2, 4, {{0, 0, 0}}, {}), track(3, 3), track(2, 9), track(2, 3, {})});
    const vaddr a = put_character(1, 3);
    put_character(2, 4);  // track 1's, whose track has no channel keys
    // Nonzero values are planted first, since a reset of fields that were already 0 would prove
    // nothing.
    for (uint32_t at = 0x6A; at <= 0x6D; ++at) write_u8(a + at, 7);
    for (uint32_t at = 0x27A; at <= 0x282; at += 2) write_u16(a + at, 0x1111);
    write_u8(a + 0x71, 5);
    neighbours.clear_calls();
    // Track 0 resets its character, track 2 is of the wrong kind and track 3 finds nobody, which
    // leaves a single expression call.
    for (uint32_t j : {0u, 2u, 3u}) game::call(rdram, &ctx, game::scene_char_face_reset, j, 0u);
    for (uint32_t at = 0x6A; at <= 0x6D; ++at) EXPECT_EQ(read_u8(a + at), 0) << std::hex << at;
    for (uint32_t at = 0x27A; at <= 0x282; at += 2) EXPECT_EQ(read_u16(a + at), 0) << std::hex << at;
    EXPECT_EQ(read_u8(a + 0x71), 0);
    const auto faces = neighbours.calls_to(game::fn::char_set_expression);
    ASSERT_EQ(faces.size(), 1u) << "only the character track's character";
    EXPECT_EQ(test::declared_words(faces[0], 0, 5), (std::vector<uint32_t>{a, 0, 3, 0xFFFF, 10}));

    ASSERT_TRUE(test::enter_game_routine("scene_chars_place_all"));
    // With the placing itself faked, what is tested is the choice of tracks: of the five, track 0
    // alone passes.
    neighbours.fake(game::fn::scene_char_place);
    neighbours.clear_calls();
    game::call(rdram, &ctx, game::scene_chars_place_all, 0u);
    const auto placed = neighbours.calls_to(game::fn::scene_char_place);
    ASSERT_EQ(placed.size(), 1u);
    EXPECT_EQ(test::declared_words(placed[0], 0, 3), (std::vector<uint32_t>{a, 0, 0}));
}

TEST_F(SceneCast, SceneryIsHeldOnceAndReleased) {
    const vaddr movable = scenery + 160 * 2, fixed = scenery + 160 * 3;
    // The byte at +0x6E decides whether an object is taken: 1 is cleared and the id listed, 0
    // leaves the object off the list. The records lie at 160 * id so that the lookup fake finds
    // them.
    for (auto [o, id, flag] : {std::tuple{movable, 2, 1}, {fixed, 3, 0}}) {
        write_u8(o + 0x72, static_cast<uint8_t>(id));
        write_u8(o + 0x6E, static_cast<uint8_t>(flag));
    }
    // Object 2 is held by the first track. Object 3 already has flag 0, id 9 finds nothing, the
    // repeat of object 2 sees the flag cleared, and the last two are a character track and a track
    // without path keys.
    start_tracks({track(3, 2), track(3, 3), track(3, 9), track(3, 2), track(2, 2), track(3, 4, {})});
    game::call(rdram, &ctx, game::scene_dbobjs_hold_all, 0u);
    EXPECT_EQ(read_u8(held_count), 1) << "the second track of object 2 finds it already held";
    EXPECT_EQ(read_u8(held_items), 2);
    EXPECT_EQ(read_u8(movable + 0x6E), 0);
    EXPECT_EQ(read_u8(fixed + 0x6E), 0);

    // Adding does not look the object up, so id 9 gets onto the list and the release must step
    // over an id that finds nothing.
    game::call(rdram, &ctx, game::scene_dbobj_list_add, 9u, 0u);  // an id that finds no object
    game::call(rdram, &ctx, game::scene_dbobjs_release_all, 0u);
    EXPECT_EQ(read_u8(movable + 0x6E), 1);
    EXPECT_EQ(read_u8(fixed + 0x6E), 0) << "an object the scene did not hold is left alone";
    EXPECT_EQ(read_u8(held_count), 2) << "releasing does not clear the list";
    game::call(rdram, &ctx, game::scene_dbobj_list_clear, 0u);
    EXPECT_EQ(read_u8(held_count), 0);
}

TEST_F(SceneCast, RotatedAnchorTurnsPathsAndFacings) {
    // The anchor is stored before the origin is set up, so the scene is moved onto it. The angle
    // travels as the bit pattern of a float in an integer argument.
    game::call(rdram, &ctx, game::scene_anchor_store, 100u, 0u, 200u, game::float_bits(90.0f));
    ASSERT_EQ(read_u8(scene_anchor_set), 1);
    // The event of type 7 exempts just the facing; this track's path still turns with the others,
    // from (0, 10) off the first key to (10, 0).
    SceneTrack keeps = track(2, 4, {{10, 0, 10}}, {{facing, 0, 30.0f}});
    keeps.events = SceneEventList{.scene_end = 100, .records = {SceneEvent{.type = 7}}};
    start_tracks({track(2, 3, {{10, 5, 0}, {20, 5, 0}}, {{facing, 0, 0.0f}}), track(7, 0, {{10, 0, 0}}, {{facing, 0, 0.0f}}), keeps,
                  track(7, 0, {{10, 500, 0}}, {{facing, 0, 45.0f}})});
    game::call(rdram, &ctx, game::scene_origin_setup, 0u);

    // The origin is the first key of the first track of kind 7, here (10, 0, 0). A key has the
    // origin subtracted, is turned by 90 - 0 degrees and is added to the anchor.
    expect_key(key(1, 0), 100, 0, 200, "the first key lands on the anchor");
    expect_key(key(0, 0), 100, 5, 200, "a key above the first key");
    expect_key(key(0, 1), 100, 5, 190, "10 along x turns to 10 along -z");
    expect_key(key(2, 0), 110, 0, 200, "10 along z turns to 10 along x");
    expect_key(key(3, 0), 100, 500, 200, "a second anchor track's keys turn with the rest");
    EXPECT_EQ(facing_key(3), 135.0f) << "and its facing key too: it does not anchor the scene";
    EXPECT_EQ(facing_key(0), 90.0f);
    EXPECT_EQ(facing_key(1), 90.0f);
    EXPECT_EQ(facing_key(2), 30.0f) << "a track whose first event is of type 7 keeps its facing";
    EXPECT_EQ(game::read_f32(rdram, scene_rotation), 90.0f);
    EXPECT_EQ(read_u16(scene_anchor), 100u) << "a set anchor is not replaced";
}

// A turn of 30 degrees, keys off the axes: both the cosine and the sine
// terms of each coordinate count, and each new value is truncated.
TEST_F(SceneCast, AnchorTurnOffTheAxes) {
    // The scene turns by the stored 120 degrees less the anchor track's own 90, which gives 30.
    game::call(rdram, &ctx, game::scene_anchor_store, 100u, 50u, 200u, game::float_bits(120.0f));
    start_tracks({track(2, 3, {{40, 7, 20}, {-50, 0, -40}}, {{facing, 0, 10.0f}}), track(7, 0, {{10, 0, 0}}, {{facing, 0, 90.0f}})});
    game::call(rdram, &ctx, game::scene_origin_setup, 0u);

    expect_key(key(1, 0), 100, 50, 200, "the first key lands on the anchor");
    // (30, 20) from the first key: x = 100 + (30 cos 30 + 20 sin 30) = 135.98,
    // z = 200 + (-30 sin 30 + 20 cos 30) = 202.32.
    expect_key(key(0, 0), 135, 57, 202, "a key ahead and to the side");
    // (-60, -40): x = 100 + (-51.96 - 20) = 28.04, z = 200 + (30 - 34.64) = 195.36.
    expect_key(key(0, 1), 28, 50, 195, "a key behind");
    // Facings gain the same 30 degrees as the paths: 10 becomes 40, and the anchor track's 90
    // becomes the stored 120.
    EXPECT_EQ(game::read_f32(rdram, scene_rotation), 30.0f);
    EXPECT_EQ(facing_key(0), 40.0f);
    EXPECT_EQ(facing_key(1), 120.0f);
}

// With no anchor stored beforehand, the kind 7 track supplies its own first key and facing as the
// anchor. Origin and anchor are then equal, so the shift and the turn are both zero.
TEST_F(SceneCast, AnchorFromTheTrackItselfMovesNothing) {
    start_tracks({track(2, 3, {{20, 5, 0}}, {{facing, 0, 0.0f}}), track(7, 0, {{10, 1, 0}}, {{facing, 0, 30.0f}})});
    game::call(rdram, &ctx, game::scene_origin_setup, 0u);
    expect_key(key(0, 0), 20, 5, 0, "not moved");
    EXPECT_EQ(game::read_f32(rdram, scene_rotation), 0.0f);
    EXPECT_EQ(read_u8(scene_anchor_set), 1);
    EXPECT_EQ(read_u16(scene_anchor + 2), 1u);
    EXPECT_EQ(game::read_f32(rdram, scene_anchor + 8), 30.0f);
    EXPECT_EQ(facing_key(0), 0.0f);
}

TEST_F(SceneCast, AnchorOntoASubjectShiftsEveryPath) {
    put_character(4, 7);
    // The half shows that a moved key is truncated: 10 + 40.5 is stored as 50.
    game::store(rdram, game::character_of_slot(4), cr::pos[0], 50.5f);
    game::store(rdram, game::character_of_slot(4), cr::pos[1], 10.0f);
    game::store(rdram, game::character_of_slot(4), cr::pos[2], -20.0f);
    const vaddr o = scenery + 160 * 6;
    // A scenery object keeps its position as signed 16-bit values from +0x10, here (-30, -20,
    // -10). Less the first key (10, 0, 0) the shift is (-40, -20, -10), which takes (10, 0, 10) to
    // (-30, -20, 0).
    for (uint32_t k = 0; k < 3; ++k) write_u16(o + 0x10 + 2 * k, static_cast<uint16_t>(-30 + 10 * static_cast<int>(k)));
    struct Row {
        const char* what;
        uint8_t reference, who;
        ScenePathKey moved;
    };
    const Row rows[] = {
        {"onto a character", 0, 7, {50, 10, -10}},  // d = (40.5, 10, -20) from K0 (10, 0, 0)
        {"onto a scenery object", 1, 6, {-30, -20, 0}},
        {"a missing character", 0, 9, {10, 0, 10}},
        {"an unknown reference", 5, 7, {10, 0, 10}},
    };
    for (const Row& row : rows) {
        // An anchor set by the previous row would not be replaced, so it is cleared to let each
        // row choose afresh.
        write_u8(scene_anchor_set, 0);
        SceneTrack anchor = track(6, row.reference, {{10, 0, 0}});
        anchor.second = row.who;
        start_tracks({track(2, 3, {{10, 0, 10}}), anchor});
        game::call(rdram, &ctx, game::scene_origin_setup, 0u);
        const ScenePathKey got = key(0, 0);
        expect_key(got, row.moved.x, row.moved.y, row.moved.z, row.what);
        EXPECT_EQ(read_u8(scene_anchor_set), 1) << row.what;
        // The anchor keeps the track's own first key, x = 10, even in the rows where the paths
        // were shifted.
        EXPECT_EQ(read_u16(scene_anchor), 10u) << row.what;
        drop_scene();
    }
}

TEST_F(SceneCast, LookTargetFollowsThePathMarkers) {
    SceneTrack looker = track(2, 3);
    looker.events = SceneEventList{.scene_end = 100,
                                   .records = {SceneEvent{.type = 17, .p5 = 1, .p6 = 12}, SceneEvent{.type = 17, .p5 = 0},
                                               SceneEvent{.type = 17, .p5 = 2, .p6 = 7}}};
    start_tracks({looker, track(4, 0)});
    // Slot 5 is the subject of track 0; slot 6 has id 8, which no track names, and serves the case
    // without a track.
    put_character(5, 3);
    put_character(6, 8);
    // The three sources get separate ranges, 100 for the other track, 1 for the look values and
    // 200 for the camera, so a result tells where it was read from.
    for (uint32_t k = 0; k < 3; ++k) {
        game::write_f32(rdram, state_of(1) + 4 * k, 100.0f + static_cast<float>(k));
        game::write_f32(rdram, state_of(0) + ts::look[k].offset, 1.0f + static_cast<float>(k));
        game::write_f32(rdram, camera_at + 0x2F8 + 4 * k, 200.0f + static_cast<float>(k));
    }
    const vaddr markers = read_u32(track_word(path_markers, 0, 0));
    const vaddr out = scratch, target = scratch + 0x20;
    struct Row {
        const char* what;
        uint8_t marker1, marker2;
        uint32_t result;
        float a, target_y, target_x;
    };
    // Records count 8-byte units from the list start: the first follows the 4-unit header.
    const Row rows[] = {
        {"marker 2: another track's position, raised", 0xFF, 4, 0, -1.0f, 113.0f, 100.0f},
        {"no markers: the no-target value", 0xFF, 0xFF, 0, -1.0f, -7777.0f, -7777.0f},
        {"marker 1 on the track itself: its look values", 5, 0xFF, 1, 2.0f, -1.0f, -1.0f},
        {"marker 1 towards the camera", 6, 0xFF, 0, -1.0f, 208.0f, 200.0f},
    };
    for (const Row& row : rows) {
        // Twelve floats cover both out and the target at +0x20. A value still at -1 means the
        // routine did not write it, which is how the rows tell the two kinds of result apart.
        for (uint32_t k = 0; k < 12; ++k) game::write_f32(rdram, out + 4 * k, -1.0f);
        write_u8(markers + 1, row.marker1);
        write_u8(markers + 2, row.marker2);
        // The return value says which output to use: 1 for look values in the first three
        // pointers, 0 for a point in the target. The height in the record is added to y, so 101 +
        // 12 gives 113 and 201 + 7 gives 208.
        const uint32_t got = U32(game::call(rdram, &ctx, game::scene_char_look_target, out, out + 4, out + 8, target, 5u, 0u));
        EXPECT_EQ(got, row.result) << row.what;
        EXPECT_EQ(game::read_f32(rdram, out), row.a) << row.what;
        EXPECT_EQ(game::read_f32(rdram, target + 4), row.target_y) << row.what;
        EXPECT_EQ(game::read_f32(rdram, target), row.target_x) << row.what;
    }
    // The last row pointed marker 1 at the camera record, so it goes back to the track's own
    // record to check the other two outputs.
    write_u8(markers + 1, 5);
    game::call(rdram, &ctx, game::scene_char_look_target, out, out + 4, out + 8, target, 5u, 0u);
    EXPECT_EQ(game::read_f32(rdram, out + 4), 1.0f) << "b receives +0x24";
    EXPECT_EQ(game::read_f32(rdram, out + 8), 3.0f) << "c receives +0x2C";
    EXPECT_EQ(U32(game::call(rdram, &ctx, game::scene_char_look_target, out, out + 4, out + 8, target, 6u, 0u)), 0u) << "no track";

    // Camera field b is the pitch and c the yaw. An unset pitch comes out as 0, and both angles
    // are written twice, as pairs at out and out + 8.
    game::write_f32(rdram, state_of(0) + ts::camera_b.offset, unset);
    game::write_f32(rdram, state_of(0) + ts::camera_c.offset, 25.0f);
    EXPECT_EQ(U32(game::call(rdram, &ctx, game::scene_char_look_angles, out, out + 8, 5u, 0u)), 1u);
    const float angles[4] = {25.0f, 25.0f, 0.0f, 0.0f};
    for (uint32_t k = 0; k < 4; ++k) EXPECT_EQ(game::read_f32(rdram, out + 4 * k), angles[k]) << "yaw, yaw, pitch, pitch";
    EXPECT_EQ(U32(game::call(rdram, &ctx, game::scene_char_look_angles, out, out + 8, 5u, 1u)), 0u) << "slot 1 runs no scene";
}

TEST_F(SceneCast, PlayerSettlesOnTheFloorOrInWater) {
    struct Row {
        const char* what;
        float water_y, eye_y;
        bool state_bit;
        uint8_t water;
        uint16_t carried;
        float y, speed_y;
        size_t hud_resets;
    };
    // The player stands at y = 20 over a floor at 4.
    const Row rows[] = {
        {"no water surface", -50000.0f, 0, false, 0, 0, 4.0f, -4.0f, 0},
        {"water below the player", 0.0f, 0, false, 0, 0, 4.0f, -4.0f, 0},
        {"shallow water keeps what it carries", 100.0f, 10, false, 1, 7, 20.0f, 0.0f, 0},
        {"deep water", 100.0f, 60, false, 1, 0, 20.0f, 0.0f, 1},
        {"the state block's bit 0", 100.0f, 10, true, 1, 0, 20.0f, 0.0f, 1},
    };
    const vaddr state_block = scratch + 0x100;
    for (const Row& row : rows) {
        neighbours.clear_calls();
        // The player is found by id 1 and deliberately sits in slot 2, so the current slot must
        // come out as 2 rather than a fixed 0.
        const vaddr p = put_character(2, 1);
        game::store(rdram, p, cr::player_state, state_block);
        write_u8(state_block + 0x20, row.state_bit ? 1 : 0);
        write_u8(state_block + 0x23, 9);
        game::store(rdram, p, cr::pos[1], 20.0f);
        game::store(rdram, p, cr::floor_y, 4.0f);
        game::store(rdram, p, cr::water_y, row.water_y);
        // This height tells shallow water from deep: at 10 the player keeps what is carried, at 60
        // it is dropped and the HUD is reset. Bit 0 of the state block has the deep-water effect
        // even at 10.
        game::store(rdram, p, cr::eye_point[1], static_cast<int16_t>(row.eye_y));
        game::store(rdram, p, cr::carried, 7);
        game::store(rdram, p, cr::action_hold, 0xFE);
        // The alert flags are those of slot 0, not of the player's own record; 0x2FF losing 0x200
        // leaves 0xFF.
        game::store(rdram, game::character_of_slot(0), cr::alert_flags, 0x2FFu);
        game::call(rdram, &ctx, game::scene_player_settle, 0u);
        EXPECT_EQ(game::load(rdram, p, cr::water), row.water) << row.what;
        EXPECT_EQ(game::load(rdram, p, cr::carried), row.carried) << row.what;
        EXPECT_EQ(game::load(rdram, p, cr::pos[1]), row.y) << row.what;
        EXPECT_EQ(game::load(rdram, p, cr::speed_y), row.speed_y) << row.what;
        // The floor distance follows the final height: 0 after landing at 4, and 16 when water
        // keeps the player at 20.
        EXPECT_EQ(game::load(rdram, p, cr::floor_dist), row.y - 4.0f) << row.what;
        EXPECT_EQ(neighbours.calls_to(game::fn::hud_reset).size(), row.hud_resets) << row.what;
        EXPECT_EQ(game::load(rdram, p, cr::action_hold), 0) << row.what;
        EXPECT_EQ(read_u8(state_block + 0x23), 0) << row.what;
        EXPECT_EQ(read_u32(game::character_data::current_character), p) << row.what;
        EXPECT_EQ(read_u8(current_slot), 2) << row.what;
        EXPECT_EQ(neighbours.calls_to(game::fn::func_1507F640).size(), 1u) << row.what;
        EXPECT_EQ(game::load(rdram, game::character_of_slot(0), cr::alert_flags), 0xFFu) << row.what;
    }
    write_u8(command104_seen, 1);
    const vaddr p = game::character_of_slot(2);
    // The rows left this byte at 0, so it is set again to show that the routine now returns
    // without touching it.
    game::store(rdram, p, cr::action_hold, 0xFE);
    game::call(rdram, &ctx, game::scene_player_settle, 0u);
    EXPECT_EQ(game::load(rdram, p, cr::action_hold), 0xFE) << "after command 104 the player is left as it is";
}

TEST_F(SceneCast, StartHookBindsTrack5OnlyInItsScene) {
    // Six tracks are the fewest that make a track 5 exist. All start with subject 3, which no
    // planted character has.
    std::vector<SceneTrack> tracks(6, track(2, 3));
    start_tracks(tracks);
    put_character(7, 42, 4);
    struct Row {
        int32_t room, scene;
        uint32_t arg;
        uint8_t subject;
    };
    // The argument is a placement index: 4 finds the character with id 42, whose id is written to
    // the track. The other rows change the scene, the room or the placement in turn, and the
    // subject stays.
    const Row rows[] = {{11, 2, 4, 42}, {11, 3, 4, 3}, {12, 2, 4, 3}, {11, 2, 5, 3}};
    for (const Row& row : rows) {
        const vaddr d = read_u32(descriptors) + 8 * 5;
        // The subject is the byte at +2 of an 8-byte descriptor. It is put back for each row
        // because the first row binds it to 42.
        write_u8(d + 2, 3);
        game::call(rdram, &ctx, game::scene_hook_bind_track5, static_cast<uint32_t>(row.room), static_cast<uint32_t>(row.scene), 0u, row.arg);
        EXPECT_EQ(read_u8(d + 2), row.subject) << row.room << " " << row.scene << " " << row.arg;
    }
}

} // namespace scene_cast_test
