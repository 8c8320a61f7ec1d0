/*
 * Covers how a scene begins and ends, the limits an asset must keep, and the seen record. A test
 * describes a scene as a SceneAsset; scene_start then asks the faked loader for it, which writes a
 * fresh copy into the game heap, and the player builds its tables from that copy and runs the
 * first frame within the same call. The checks read the player's variables in game memory and the
 * calls recorded by the faked neighbours. Tests that loop over several running scenes call
 * drop_scene between rows, so that each row starts from an idle slot.
 */
#include <gtest/gtest.h>

#include <optional>

#include "game/framework/asset_tree.h"
#include "game/menus/screen_fades.h"
#include "game/modes/game_modes.h"
#include "game/modes/object_messages.h"
#include "game/modes/scene_player.h"
#include "scene_fixture.h"

namespace scene_start_test {

using game::vaddr;
using namespace game::scene_data;
using test::SceneAsset;
using test::SceneEvent;
using test::SceneEventList;
using test::SceneTrack;

// Adds nothing to the fixture; it only gives these tests their own suite name.
class ScenePlayer : public test::SceneFixture {};

// The smallest track used here: path keys only, with no channels and no events. Tests that need a
// track without a path clear it afterwards.
SceneTrack walker(std::vector<test::ScenePathKey> path = {{0, 0, 0}, {100, 0, 0}}) {
    SceneTrack t;
    t.path = std::move(path);
    return t;
}

TEST_F(ScenePlayer, SceneWithoutTracksStartsAndEndsInOneCall) {
    start(SceneAsset{}, 40);
    EXPECT_EQ(running(), 0);
    // The end is announced to all objects as message 0x10. Its data argument is an address in game
    // memory, and the byte there is the scene number.
    const auto ended = neighbours.calls_to(game::fn::object_broadcast_all);
    ASSERT_EQ(ended.size(), 1u);
    EXPECT_EQ(ended[0].u32("message"), 0x10u);
    EXPECT_EQ(read_u8(ended[0].address("data")), 40);
    // Scene 40 lies in the high word of the room's seen mask.
    EXPECT_EQ(read_u32(seen_masks + 8 * room), 1u << 8);
    // Each room has 8 bytes of mask, high word first. Scene 40 is bit 40 - 32 = 8 of the first
    // word, so the second word stays zero.
    EXPECT_EQ(read_u32(seen_masks + 8 * room + 4), 0u);
    EXPECT_EQ(read_u32(scene_table), 0u) << "the scene's memory is freed";
    EXPECT_TRUE(neighbours.calls_to(game::fn::scene_chars_place_all).empty());
}

// The slot's own fields of slot 1 and the shared ones go back to idle; slot
// 0's fields are left as they were.
TEST_F(ScenePlayer, TheSlotResetPutsEveryFieldBackToIdle) {
    // One variable to check: its address, its width in bytes, and the value it must hold after the
    // reset.
    struct Field {
        vaddr at;
        int width;
        uint32_t idle;
    };
    // Kept as raw bits, so the override floats are compared exactly and through the same integer
    // path as the other fields.
    const uint32_t no_override_bits = read_u32(no_override_reset);
    std::vector<Field> fields = {
        {last_clock + 4, 4, static_cast<uint32_t>(-100)}, {scene_clock + 4, 4, 0}, {first_walk_done + 1, 1, 0},
        {scene_track_count + 1, 1, 0}, {scene_running + 1, 1, 0}, {scene_free_play + 1, 1, 0},
        {scene_controlled + 1, 1, 1}, {start_time, 2, 0}, {run_queue, 4, 0}, {scene_camera_track, 1, 0xFF},
        {scene_cast_lock, 1, 0}, {byte_3662, 1, 0}, {walking_stop, 1, 0}, {fade_hold, 1, 0}, {chained_scene, 1, 0},
        {post_scene_countdown, 1, 0}, {scene_rotation, 4, 0}, {skip_fade_rule, 1, 0xFF}, {fade_in_at_end, 1, 0},
        {camera_override_a, 4, no_override_bits}, {camera_override_b, 4, no_override_bits},
        {camera_override_word, 4, 0}, {keep_camera_once, 1, 0}, {skip_performed, 1, 0}, {byte_3C9D, 1, 100},
        {half_3C9E, 2, 0xFFFF}, {frontend_skip_request, 1, 0}, {no_record, 1, 0}};
    for (uint32_t k = 0; k < 3; ++k) fields.push_back({shake_offsets + 4 * k, 4, 0});
    // The command flags are byte arrays indexed by slot, so +1 is slot 1's byte. In the list
    // above, +4 does the same for arrays of words.
    for (vaddr flag : command_flags) fields.push_back({flag + 1, 1, 0});
    const vaddr slot0[] = {last_clock, scene_clock, first_walk_done, scene_track_count, scene_running, scene_free_play,
                           scene_controlled, command_flags[0], command_flags[4]};
    // Fills the whole aligned word around each field, which also overwrites slot 0's bytes beside
    // slot 1's. The slot 0 marks must therefore be written after this loop. None of the literal
    // idle values matches the fill pattern, so a field the reset skips shows up.
    for (const Field& f : fields) write_u32(f.at & ~3u, 0xA5A5A5A5);
    for (vaddr at : slot0) write_u8(at, 0x5A);
    // SetUp and earlier steps may have recorded calls; the count at the end must cover this reset
    // alone.
    neighbours.clear_calls();
    game::call(rdram, &ctx, game::scene_slot_reset, 1u);
    for (const Field& f : fields) {
        const uint32_t got = f.width == 1 ? read_u8(f.at) : f.width == 2 ? read_u16(f.at) : read_u32(f.at);
        EXPECT_EQ(got, f.idle) << std::hex << f.at;
    }
    for (vaddr at : slot0) EXPECT_EQ(read_u8(at), 0x5A) << std::hex << at << " of slot 0";
    EXPECT_EQ(neighbours.count(game::fn::scene_dialogue_records_clear), 1u);
}

TEST_F(ScenePlayer, TablesFollowTheHeaderCounts) {
    SceneAsset scene;
    for (int j = 0; j < 3; ++j) scene.tracks.push_back(walker({{1, 2, 3}, {4, 5, 6}, {7, 8, 9}}));
    scene.tracks[0].channels = {{10, 0, 0.0f}, {10, 60, 100.0f}};
    scene.tracks[0].events = SceneEventList{.records = {{1, 10}, {1, 10}}};
    // This key is written to the track but must not be counted: the header below announces a
    // single channel list, which is track 0's.
    scene.tracks[1].channels = {{10, 0, 0.0f}};
    scene.tracks[2].path.clear();
    scene.channel_lists = 1;
    scene.event_lists = 1;
    scene.blocks = {{1, 2, 3, 4}};
    start(scene);
    ASSERT_EQ(running(), 1);
    EXPECT_EQ(read_u8(scene_track_count), 3);
    // Event lists are counted in 8-byte units. The list's 32-byte head is 4 units and its two
    // records are 2 more, giving 6 for track 0.
    const uint16_t path_expected[] = {3, 3, 0}, channel_expected[] = {2, 0, 0}, event_expected[] = {6, 0, 0};
    for (uint32_t j = 0; j < 3; ++j) {
        EXPECT_EQ(count(path_key_counts, j), path_expected[j]) << j;
        EXPECT_EQ(count(channel_key_counts, j), channel_expected[j]) << j;
        EXPECT_EQ(count(event_unit_counts, j), event_expected[j]) << j;
    }
    // Only track 0 has an event list, so the queue's capacity equals its 6 units.
    EXPECT_EQ(read_u16(run_queue_capacity), 6);
    EXPECT_NE(read_u32(run_queue), 0u);
    // Follows two pointers: the variable holds the address of the block table, and the table's
    // first word holds the address of block 0, whose last byte is 4.
    EXPECT_EQ(read_u8(read_u32(read_u32(data_blocks)) + 3), 4);
    // A track without path keys gets no length blocks and stays at the origin.
    const vaddr cache2 = read_u32(path_caches) + 2 * game::scene_path_cache::size;
    EXPECT_EQ(read_u32(cache2 + game::scene_path_cache::cumulative), 0u);
    for (uint32_t k = 0; k < 16; ++k) EXPECT_EQ(read_u8(read_u32(track_word(path_markers, 0, 2)) + k), 0xFF);
    // The first frame ran: events, tracks, cast.
    EXPECT_EQ(neighbours.calls_to(game::fn::scene_chars_claim_all).size(), 1u);
    EXPECT_EQ(neighbours.calls_to(game::fn::scene_chars_place_all).size(), 1u);
    EXPECT_EQ(read_u8(camera0_timer), 4);
}

TEST_F(ScenePlayer, StartInAnotherRoomWaitsForTheRoomChange) {
    // A made-up address that exists only as a fake. It is planted as entry 2 of the hook table,
    // the index passed to scene_start below.
    const uint32_t hook_fn = 0x15FF0000;
    neighbours.fake(hook_fn);
    write_u32(start_hooks + 4 * 2, hook_fn);
    SceneAsset scene;
    scene.tracks = {walker()};
    load_asset(scene);
    game::call(rdram, &ctx, game::scene_start, 7u, 4u, 0u, 2u, 0xABCDu);
    const auto request = neighbours.calls_to(game::fn::func_1501C730);
    ASSERT_EQ(request.size(), 1u);
    EXPECT_EQ((std::vector<uint32_t>{request[0].u32("mode"), request[0].u32("room"), request[0].u32("entrance"),
                                     request[0].u32("fourth"), request[0].u32("fifth")}),
              (std::vector<uint32_t>{1, 7, 0, 0, 0}));
    // The pending scene is stored as number + 1, so scene 4 reads back as 5 and zero means that
    // nothing waits.
    EXPECT_EQ(read_u8(pending_scene), 5);
    EXPECT_EQ(read_u8(pending_from_idle), 1);
    EXPECT_EQ(running(), 0);
    EXPECT_TRUE(neighbours.calls_to(game::fn::scene_chars_place_all).empty());

    // A second request while one waits is ignored.
    game::call(rdram, &ctx, game::scene_start, 8u, 1u, 0u, 0u, 0u);
    EXPECT_EQ(neighbours.calls_to(game::fn::func_1501C730).size(), 1u);

    // The transition: the new room is current, the pending start runs.
    write_u32(current_room, 7);
    write_u8(pending_scene, 0);
    // Plays the part of the room change. The pending mark has to be cleared first, since a start
    // is ignored while one waits. Hook index and argument are read back from game memory, which
    // shows that the first call kept them.
    game::call(rdram, &ctx, game::scene_start, 7u, 4u, 0u, uint32_t{read_u8(start_hook_index)}, read_u32(start_hook_arg));
    EXPECT_EQ(running(), 1);
    const auto hooked = neighbours.calls_to(hook_fn);
    ASSERT_EQ(hooked.size(), 1u);
    // The hook receives the room, the scene, the third start argument and the caller's own
    // argument, in that order.
    EXPECT_EQ((std::vector<uint32_t>{hooked[0].args[0], hooked[0].args[1], hooked[0].args[2], hooked[0].args[3]}),
              (std::vector<uint32_t>{7, 4, 0, 0xABCD}));
    EXPECT_EQ(read_u8(chain_first_room), 7);
    EXPECT_EQ(read_u8(chain_first_scene), 4);
}

TEST_F(ScenePlayer, ChainedStartKeepsTheChainsFirstRoomAndScene) {
    SceneAsset scene;
    scene.tracks = {walker()};
    start(scene, 3);
    ASSERT_EQ(running(), 1);
    // Like the pending scene, the chained one is stored as number + 1: 9 asks for scene 8. It is
    // written after start because starting a scene clears it. The chained room is stored as it is,
    // and being the current room it needs no room change.
    write_u8(chained_scene, 9);
    write_u8(chained_room, room);
    game::call(rdram, &ctx, game::scene_end, 0u, 0u);
    EXPECT_EQ(running(), 1);
    EXPECT_EQ(read_u8(scene_number), 8);
    EXPECT_EQ(read_u8(chain_first_scene), 3);
    EXPECT_EQ(read_u8(chain_first_room), room);
    EXPECT_EQ(read_u8(chained_scene), 0) << "the new scene starts without a chain";
}

TEST_F(ScenePlayer, OversizedScenesAreRefusedAsMissing) {
    // A change to one word of the asset's table: OR-ed in or replacing it.
    struct Damage {
        // The table is made of 8-byte pairs, address word first and size word at +4. OR-ing leaves
        // the address that the heap happened to give and only spoils its alignment or its size;
        // replacing sets a fixed address or size.
        uint32_t offset = 0, value = 0;
        bool replace = false;
    };
    struct Row {
        const char* what;
        SceneAsset scene;
        std::vector<Damage> damage;
    };
    SceneAsset many_tracks, many_lists, many_units, two_tracks;
    many_tracks.tracks.assign(31, walker());
    many_lists.tracks = {walker()};
    many_lists.channel_lists = 31;
    many_units.tracks = {walker()};
    // 65,532 records plus the 4 units of the list's head make 65,536, one more than the 16-bit
    // unit count can hold.
    many_units.tracks[0].events = SceneEventList{.records = std::vector<SceneEvent>(65532, SceneEvent{1})};
    two_tracks.tracks = {walker(), walker()};
    // Pair 2 is track 1's path keys; pair 3 the first descriptor entry, from
    // which both descriptors are read, whatever its size.
    const Row rows[] = {
        {"31 tracks", many_tracks, {}},
        {"31 channel lists", many_lists, {}},
        {"65,536 event units", many_units, {}},
        {"a table that ends early", two_tracks, {Damage{8 * 2 + 4, 0x80000000u}}},
        {"path keys beyond console memory", two_tracks, {Damage{8 * 2 + 4, 0x00800000u}}},
        {"a header at the end of console memory", two_tracks, {Damage{0, 0x807FFFFCu, true}}},
        {"descriptors running past console memory", two_tracks, {Damage{8 * 3, 0x807FFFF8u, true}}},
        {"a header at an odd address", two_tracks, {Damage{0, 1}}},
        {"path keys off their word boundary", two_tracks, {Damage{8 * 2, 2}}},
        {"an empty descriptor entry at an odd address", two_tracks, {Damage{8 * 3, 1}, Damage{8 * 3 + 4, 0, true}}},
    };
    for (const Row& row : rows) {
        load_asset(row.scene);
        // Nothing in this loop puts the fixture's loader back, so rows without damage have to
        // stand before the damaged ones. The damage is captured by value, so the fake does not
        // refer to the row.
        if (!row.damage.empty()) {
            neighbours.fake(game::fn::asset_download, [this, damage = row.damage](uint8_t*, recomp_context* c) {
                asset_table = write_asset();
                for (const Damage& d : damage) {
                    write_u32(asset_table + d.offset, d.replace ? d.value : read_u32(asset_table + d.offset) | d.value);
                }
                c->r2 = asset_table;
            });
        }
        // Measured before the loader allocates the asset. An equal figure afterwards means the
        // refusal returned that block and left no table behind.
        const uint32_t free_before = test::game_heap_largest_free(rdram);
        game::call(rdram, &ctx, game::scene_start, uint32_t{room}, 3u, 0u, 0u, 0u);
        EXPECT_EQ(test::game_heap_largest_free(rdram), free_before) << row.what << ": the asset is freed";
        EXPECT_EQ(running(), 0) << row.what;
        EXPECT_EQ(read_u32(scene_table), 0u) << row.what;
        EXPECT_EQ(read_u8(scene_track_count), 0) << row.what;
    }
}

TEST_F(ScenePlayer, EndTimeComesFromTrackZeroThenTrackEndsThenLastKeys) {
    struct Row {
        const char* what;
        int16_t scene_end;
        int16_t track_ends[2];
        bool with_path[2];
        int32_t expected;
    };
    const Row rows[] = {
        {"track 0's scene end", 500, {100, 200}, {true, true}, 500},
        {"-9999 falls back to the latest track end", -9999, {100, 200}, {true, true}, 200},
        {"tracks without path keys never count", -9999, {100, 200}, {true, false}, 100},
        {"only channel keys: the last key time", -9999, {0, 0}, {true, true}, 90},
    };
    for (const Row& row : rows) {
        SceneAsset scene;
        for (int j = 0; j < 2; ++j) {
            SceneTrack t = walker();
            if (!row.with_path[j]) t.path.clear();
            // The last keys lie at 60 for track 0 and 90 for track 1, which gives the last row its
            // 90. The other rows find an end time earlier and never reach these.
            t.channels = {{10, 0, 0.0f}, {10, static_cast<int16_t>(60 + 30 * j), 100.0f}};
            // Both tracks carry the row's scene end, while each has its own track end. In the
            // third row track 1's 200 is the later one, but without path keys it is passed over
            // and 100 remains.
            t.events = SceneEventList{.track_end = row.track_ends[j], .scene_end = row.scene_end, .records = {{1, 1}}};
            scene.tracks.push_back(t);
        }
        start(scene);
        EXPECT_EQ(static_cast<int32_t>(read_u32(end_time)), row.expected) << row.what;
        drop_scene();
    }
}

TEST_F(ScenePlayer, StartCommandsSetFlagsStartTimeAndOneOpeningFade) {
    // Fade colours 0 and 1.
    write_bytes(fade_colours, {10, 20, 30, 40, 50, 60});
    SceneAsset scene;
    scene.tracks = {walker(), walker()};
    // A record's second value is the delay before the next record. Track 0 therefore has command
    // 30 at 0, its first command 1 at 10, command 119 at 15 and another command 1 after it.
    scene.tracks[0].events = SceneEventList{.scene_end = 1000,
                                            .records = {{5, 10, 30}, {5, 5, 1, 0, 0}, {5, 0, 119}, {5, 1, 1, 0, 1, 1}}};
    scene.tracks[1].events = SceneEventList{.records = {{5, 10, 14}, {5, 5, 1, 0, 1, 1}, {5, 10, 104}}};
    start(scene);
    EXPECT_EQ(read_u8(always_skippable), 1);
    EXPECT_EQ(read_u8(never_skippable), 1);
    EXPECT_EQ(read_u8(command104_seen), 1);
    EXPECT_EQ(read_u8(no_fade_in_after_skip), 0);
    // The start time is the moment of command 119, 10 + 5 = 15, and the clock begins there instead
    // of at 0.
    EXPECT_EQ(read_u16(start_time), 15);
    EXPECT_EQ(clock(), 15);
    // Both tracks' first command-1 records lie at time 10: only track 0's fades.
    const auto fades = neighbours.calls_to(game::fn::fade_start);
    ASSERT_EQ(fades.size(), 1u);
    // Colours are three bytes each, and track 0's record names colour 0: 10, 20, 30. Track 1's
    // record would have given colour 1 and kind 1.
    EXPECT_EQ((std::vector<uint32_t>{fades[0].u32("red"), fades[0].u32("green"), fades[0].u32("blue"), fades[0].u32("duration"),
                                     fades[0].u32("kind")}),
              (std::vector<uint32_t>{10, 20, 30, 0, 0}));
}

// The opening fade's kind comes from the record's whole +6 halfword: 1
// opens on the colour, anything else on the picture.
TEST_F(ScenePlayer, OpeningFadeKindIsTheRecordsFourthParameter) {
    write_bytes(fade_colours, {10, 20, 30, 40, 50, 60});
    struct Row {
        int16_t p6;
        uint32_t kind;
    };
    // 0x0100 catches a read of the high byte alone, which would see 1; 2 catches a test for merely
    // non-zero.
    for (const Row row : {Row{0, 0}, Row{1, 1}, Row{0x0100, 0}, Row{2, 0}}) {
        SceneAsset scene;
        scene.tracks = {walker()};
        scene.tracks[0].events =
            SceneEventList{.scene_end = 1000, .records = {{5, 10, 30}, {5, 5, 1, 0, 1, row.p6}}};
        // Drops the fades of earlier rows, so that exactly one call is expected in each.
        neighbours.clear_calls();
        start(scene);
        const auto fades = neighbours.calls_to(game::fn::fade_start);
        ASSERT_EQ(fades.size(), 1u) << row.p6;
        EXPECT_EQ((std::vector<uint32_t>{fades[0].u32("red"), fades[0].u32("green"), fades[0].u32("blue"),
                                         fades[0].u32("duration"), fades[0].u32("kind")}),
                  (std::vector<uint32_t>{40, 50, 60, 0, row.kind}))
            << "+6 = " << row.p6;
        drop_scene();
    }
}

TEST_F(ScenePlayer, SeenRecordFollowsTheNoRecordFlag) {
    game::call(rdram, &ctx, game::scene_mark_seen, 3u, 2u);
    // Scene 2 is below 32, so its bit is in the second word of room 3's mask, at +4.
    EXPECT_EQ(game::call(rdram, &ctx, game::scene_was_seen, 3u, 2u), 1u);
    EXPECT_EQ(game::call(rdram, &ctx, game::scene_was_seen, 3u, 1u), 0u);
    write_u8(no_record, 1);
    game::call(rdram, &ctx, game::scene_mark_seen, 3u, 1u);
    EXPECT_EQ(read_u32(seen_masks + 8 * 3 + 4), 1u << 2) << "nothing is marked while the flag is set";
    EXPECT_EQ(game::call(rdram, &ctx, game::scene_was_seen, 3u, 1u), 1u) << "every scene counts as seen";
    // A room past the 69 masks touches nothing behind them.
    write_u8(no_record, 0);
    // The flag was cleared first because with it set the call marks nothing for any room, and this
    // check would pass whatever the room.
    game::call(rdram, &ctx, game::scene_mark_seen, 69u, 0u);
    EXPECT_EQ(read_u8(skip_state), 0);
}

TEST_F(ScenePlayer, LookAheadFindsMatchesAfterTheGivenRecord) {
    SceneAsset scene;
    scene.tracks = {walker()};
    // Records are 8 bytes and begin at +32, after the list's head: the first match is at +32, the
    // time marker at +40 and the second match at +48.
    scene.tracks[0].events = SceneEventList{.start = 5, .scene_end = 400,
                                            .records = {{5, 10, 7, 1}, {0, 0, 100}, {5, 3, 7, 2}, {6, 0, 7, 2}}};
    start(scene);
    const vaddr list = read_u32(track_word(event_lists, 0, 0)), out = scratch;
    struct Row {
        const char* what;
        // The search begins behind this record; passing the list's own address makes the first
        // record a candidate.
        vaddr after;
        uint32_t mode2, mode4;
        int8_t value4;
        int32_t time;
        vaddr record;
    };
    // In the third row the fourth value must be 2. The first record holds 1 and is passed over, so
    // the answer is the record at +48, reached at time 100.
    const Row rows[] = {
        {"first match from the list head", list, 1, 0, 0, 5, list + 32},
        {"a time marker sets the running time", list + 32, 1, 0, 0, 100, list + 48},
        {"+4 must equal", list, 1, 1, 2, 100, list + 48},
        {"match mode 2 finds nothing", list, 2, 0, 0, 400, 0},
    };
    for (const Row& row : rows) {
        // The time comes back as the return value and the record's address through out. Without a
        // match, out receives 0 and the time is 400, the scene end given above.
        const int32_t time = static_cast<int32_t>(game::call(rdram, &ctx, game::scene_event_find_next, row.after, 5u, 0u, out,
                                                             row.mode2, 7u, row.mode4, static_cast<uint32_t>(row.value4), 0u, 0u, 0u));
        EXPECT_EQ(time, row.time) << row.what;
        EXPECT_EQ(read_u32(out), row.record) << row.what;
    }
}

} // namespace scene_start_test
