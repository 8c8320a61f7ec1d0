#include "game/behaviours/common/colour_snapshots.h"
#include "game/framework/colour_blends.h"
#include "game/framework/level_geometry.h"
#include "game/framework/state_resets.h"
#include "game/gfx/dbobj.h"
#include "game/kernel/heap.h"
#include "level_entity_fixture.h"

namespace colour_snapshots_test {

using namespace game;
namespace cs = colour_snapshot;
namespace cg = colour_groups;
namespace lg = level_geometry;

TEST_F(LevelEntities, NoFlagsTouchesNothingButTheGroupWord) {
    snapshot_room();
    write_u32(cg::saved_colours, sentinel);
    level_flags(0);
    call(level_vertex_colors_snapshot);
    EXPECT_EQ(read_u32(cg::saved_colours), 0u);
    EXPECT_EQ(read_u32(cg::base_colours), sentinel);
}

// Flag 0x02 alone: the buffer holds just the objects' colours, the set
// words after the base are left, an object without vertices has no slot.
TEST_F(LevelEntities, ObjectsOnly) {
    snapshot_room();
    level_flags(cg::objects_have_groups);
    object(0, 0, 0);
    object(1, 2, vertices(vertex_area, 2, 10));
    object(2, 1, vertices(vertex_area + 0x100, 1, 40));
    call(level_vertex_colors_snapshot);
    const vaddr base = read_u32(cg::base_colours);
    ASSERT_NE(base, 0u);
    EXPECT_EQ(heap::data_size(rdram, base), 12u);  // 9 bytes asked, rounded to a word
    for (uint32_t i = 1; i < 4; i++) EXPECT_EQ(read_u32(cg::base_colours + 4 * i), sentinel) << i;
    const vaddr slots = read_u32(cg::object_first_colour);
    EXPECT_EQ(read_u16(slots), 0xFFFFu);
    EXPECT_EQ(read_u16(slots + 2), 0u);
    EXPECT_EQ(read_u16(slots + 4), 2u);
    EXPECT_EQ(colour_at(base), (std::array<uint8_t, 3>{10, 11, 12}));
    EXPECT_EQ(colour_at(base + 3), (std::array<uint8_t, 3>{11, 12, 13}));
    EXPECT_EQ(colour_at(base + 6), (std::array<uint8_t, 3>{40, 41, 42}));
    EXPECT_EQ(read_u16(cs::captured_count), 3u);
}

// The level sets in set order; an absent set has start 0. Without set 0
// the first word stays the buffer's base, so the later sets land in it.
TEST_F(LevelEntities, LevelSetsAndAnAbsentSetZero) {
    snapshot_room();
    level_flags(cg::level_has_groups);
    write_u32(lg::vertex_bases, vertices(vertex_area, 2, 1));
    write_u32(lg::vertex_counts, 2);
    write_u32(lg::vertex_bases + 8, vertices(vertex_area + 0x100, 1, 50));
    write_u32(lg::vertex_counts + 8, 1);
    // The words after the four sets' bases hold set 0's second table.
    write_u32(lg::second_tables, vertices(vertex_area + 0x200, 1, 90));
    call(level_vertex_colors_snapshot);
    const vaddr base = read_u32(cg::base_colours);
    EXPECT_EQ(read_u32(cg::base_colours + 4), 0u);
    EXPECT_EQ(read_u32(cg::base_colours + 8), base + 6);
    EXPECT_EQ(read_u32(cg::base_colours + 12), 0u);
    EXPECT_EQ(colour_at(base + 6), (std::array<uint8_t, 3>{50, 51, 52}));
    EXPECT_EQ(read_u32(cg::saved_colours), 0u) << "only the four sets are snapshot";
    EXPECT_EQ(read_u16(cs::captured_count), 3u);

    write_u32(lg::vertex_bases, 0);
    write_u32(lg::vertex_counts, 0);
    call(level_vertex_colors_snapshot);
    const vaddr second = read_u32(cg::base_colours);
    ASSERT_NE(second, 0u);
    EXPECT_EQ(read_u32(cg::base_colours + 8), second);
    EXPECT_EQ(colour_at(second), (std::array<uint8_t, 3>{50, 51, 52}));
}

// Flag 0x04 alone: a 0-byte buffer is still asked for and decides that the
// routine goes on; each group's records copy their listed vertices from
// the group's set (groups 0..3) or object (4 on); a group of 0 records
// keeps its cleared word.
TEST_F(LevelEntities, PerGroupSnapshotsFromSetsAndObjects) {
    snapshot_room();
    level_flags(cg::from_saved);
    write_u32(lg::vertex_bases + 4, vertices(vertex_area, 4, 20));
    object(0, 0, 0);
    object(1, 3, vertices(vertex_area + 0x100, 3, 70));
    constexpr vaddr links = 0x80264000, counts = 0x80264100, records = 0x80264200, indexes = 0x80264400;
    write_u8(lg::group_count, 6);
    write_u32(cg::items, links);
    write_u32(cg::item_counts, counts);
    const uint8_t record_counts[6] = {0, 2, 0, 0, 0, 1};
    for (uint32_t k = 0; k < 6; k++) {
        write_u8(counts + k, record_counts[k]);
        write_u32(links + 4 * k, records + 0x40 * k);
    }
    // Group 1: record 0 lists vertices 3 and 0 of set 1, record 1 none.
    write_u32(records + 0x40 + 4, indexes);
    write_u32(records + 0x40 + 8, 2);
    write_u16(indexes, 3);
    write_u16(indexes + 2, 0);
    write_u32(records + 0x40 + 12 + 8, 0);
    // Group 5 (object 1): vertex 2.
    write_u32(records + 0x140 + 4, indexes + 0x10);
    write_u32(records + 0x140 + 8, 1);
    write_u16(indexes + 0x10, 2);
    call(level_vertex_colors_snapshot);
    const vaddr base = read_u32(cg::base_colours);
    ASSERT_NE(base, 0u);
    EXPECT_EQ(read_u32(heap_globals::last_request), 3u);  // the last colours asked for
    const vaddr groups = read_u32(cg::saved_colours);
    ASSERT_NE(groups, 0u);
    for (const uint32_t k : {0u, 2u, 3u, 4u}) EXPECT_EQ(read_u32(groups + 4 * k), 0u) << k;
    const vaddr group1 = read_u32(groups + 4);
    const vaddr r0 = read_u32(group1);
    EXPECT_EQ(colour_at(r0), (std::array<uint8_t, 3>{23, 24, 25}));
    EXPECT_EQ(colour_at(r0 + 3), (std::array<uint8_t, 3>{20, 21, 22}));
    EXPECT_NE(read_u32(group1 + 4), 0u);
    EXPECT_EQ(colour_at(read_u32(read_u32(groups + 20))), (std::array<uint8_t, 3>{72, 73, 74}));
}

// The game stops when a snapshot buffer does not fit the heap.
TEST_F(LevelEntities, AFullHeapStopsTheGame) {
    snapshot_room();
    level_flags(cg::objects_have_groups);
    for (uint32_t j = 0; j < 8; j++) object(j, 0xFFFF, vertex_area);
    const auto stop = stop_of([&] { call(level_vertex_colors_snapshot); });
    EXPECT_TRUE(stop.has_value());
}

TEST_F(LevelEntities, CapturesContinueWhereTheLastEnded) {
    snapshot_room();
    constexpr vaddr buffer = 0x80280000;
    write_u32(cg::base_colours, buffer);
    write_u16(cs::captured_count, 0);
    call(vertex_colours_capture, vertices(vertex_area, 5, 0), 5u);
    EXPECT_EQ(read_u16(cs::captured_count), 5u);
    call(vertex_colours_capture, vertices(vertex_area + 0x100, 5, 100), 5u);
    EXPECT_EQ(read_u16(cs::captured_count), 10u);
    EXPECT_EQ(colour_at(buffer + 3 * 4), (std::array<uint8_t, 3>{4, 5, 6}));
    EXPECT_EQ(colour_at(buffer + 3 * 5), (std::array<uint8_t, 3>{100, 101, 102}));
    EXPECT_EQ(colour_at(buffer + 3 * 9), (std::array<uint8_t, 3>{104, 105, 106}));
    call(vertex_colours_capture, vertex_area, 0u);
    EXPECT_EQ(read_u16(cs::captured_count), 10u);
}

TEST_F(LevelEntities, CommandsRecordedInOrder) {
    snapshot_room();
    write_u32(list_at, 0xDF000000);
    write_u32(list_at + 8, 0xFB000000);
    write_u8(cs::env_count, 0);
    call(dl_env_colours_capture, list_at);
    EXPECT_EQ(read_u8(cs::env_count), 0u);

    env_list(9, {3, 7});
    write_u8(cs::env_count, 0);
    call(dl_env_colours_capture, list_at);
    EXPECT_EQ(read_u8(cs::env_count), 2u);
    EXPECT_EQ(read_u16(cs::env_command_index), 3u);
    EXPECT_EQ(read_u16(cs::env_command_index + 2), 7u);
    EXPECT_EQ(colour_at(cs::env_colours), (std::array<uint8_t, 3>{0x13, 0x20, 0x30}));
    EXPECT_EQ(colour_at(cs::env_colours + 3), (std::array<uint8_t, 3>{0x17, 0x20, 0x30}));
}

// Ten fit; the eleventh would write its place over the count.
TEST_F(LevelEntities, StopsWhenTheTablesAreFull) {
    snapshot_room();
    env_list(14, {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12});
    write_u16(cs::env_colours + 30, 0x7777);
    write_u8(cs::env_count, 0);
    call(dl_env_colours_capture, list_at);
    EXPECT_EQ(read_u8(cs::env_count), 10u);
    EXPECT_EQ(read_u16(cs::env_command_index + 18), 9u);
    EXPECT_EQ(read_u16(cs::env_colours + 30), 0x7777u);
}

// A list without its end is scanned to the end of RAM and no further.
TEST_F(LevelEntities, AListWithoutItsEndStopsAtTheEndOfRam) {
    snapshot_room();
    const vaddr last = ram_end - 16;
    write_u32(last, 0xFB000000);
    write_u32(last + 4, 0x01020300);
    write_u32(last + 8, 0xE7000000);
    write_u8(cs::env_count, 0);
    call(dl_env_colours_capture, last);
    EXPECT_EQ(read_u8(cs::env_count), 1u);
}

// Snapshot ends with the environment colours of display list 0.
TEST_F(LevelEntities, SnapshotScansDisplayListZero) {
    snapshot_room();
    level_flags(cg::objects_have_groups);
    write_u32(list_at, 0xFB000000);
    write_u32(list_at + 4, 0x0A0B0C0D);
    write_u32(list_at + 8, 0xDF000000);
    write_u8(cs::env_count, 5);
    call(level_vertex_colors_snapshot);
    EXPECT_EQ(read_u8(cs::env_count), 1u);
    EXPECT_EQ(colour_at(cs::env_colours), (std::array<uint8_t, 3>{10, 11, 12}));
}

} // namespace colour_snapshots_test
