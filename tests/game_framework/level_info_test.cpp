// The level information download and the small set-up steps beside it.
#include <gtest/gtest.h>

#include "framework_fixture.h"
#include "game/collision/world.h"
#include "game/framework/level_info.h"
#include "game/framework/room_change.h"
#include "game/gfx/asset_loader.h"
#include "game/kernel/fatal.h"
#include "support/level_builder.h"

namespace level_info_test {

using namespace framework_test;
using namespace game::level_info_data;
using test::Bytes;
using test::Record;
namespace lf = game::level_info_field;

// The room that serve writes; room + 1 is therefore a room with no level information on the
// cartridge.
constexpr uint32_t room = 14;

class LevelInfo : public FrameworkFixture {
protected:
    // Serves the room's level information as a table of these entries.
    void serve(const std::vector<std::optional<Bytes>>& entries) {
        // Entry 0 is the header and entry 1 the list of script ids, two bytes each; a nullopt
        // makes an entry that is present in the table but empty.
        test::LevelBuilder level;
        level.set(test::level_path::level_info(room), test::loaded_table(entries));
        level.put(cartridge);
    }

    Bytes header(uint8_t sky, uint8_t scripts) { return Record(0x50).u8(lf::sky_kind, sky).u8(lf::script_count, scripts); }
};

TEST_F(LevelInfo, HeaderScriptListAndTheMultiplayerSky) {
    struct Case {
        int8_t players;
        uint8_t sky, sky_after;
    };
    // Sky 4 becomes 2 only with more than one player: a single player keeps it, and sky 3 stays
    // even with two.
    for (const Case c : {Case{2, 4, 2}, Case{4, 4, 2}, Case{1, 4, 4}, Case{2, 3, 3}}) {
        serve({header(c.sky, 2), Record(6).u16(0, 7).u16(2, 9)});
        write_u8(game::room_state::mp_player_count, static_cast<uint8_t>(c.players));
        call(game::level_info_download, room);
        const vaddr h = read_u32(game::state_data::level_info_header);
        ASSERT_NE(h, 0x8060BAD0u);
        EXPECT_EQ(read_u8(h + lf::sky_kind), c.sky_after) << int(c.players) << " players, sky " << int(c.sky);
        EXPECT_EQ(read_u8(script_id_count), 2u);
        EXPECT_EQ(read_u16(read_u32(script_ids) + 2), 9u);
    }
}

TEST_F(LevelInfo, TheScriptCountIsBoundByTheListItNames) {
    struct Case {
        uint8_t wanted;
        std::vector<std::optional<Bytes>> rest;
        uint8_t count;
        bool list;
    };
    // The count is the smaller of the header's number and what entry 1 can hold: five wanted from
    // 6 bytes gives 6 / 2 = 3. When the count ends at 0, the list pointer is 0 too, even if entry
    // 1 exists.
    const Case cases[] = {
        {0, {Record(4)}, 0, false},
        {5, {Record(6)}, 3, true},           // three ids in entry 1
        {2, {}, 0, false},                   // no entry 1
        {2, {std::nullopt, Record(4)}, 0, false},  // entry 1 empty
    };
    for (const Case& c : cases) {
        std::vector<std::optional<Bytes>> entries = {header(1, c.wanted)};
        entries.insert(entries.end(), c.rest.begin(), c.rest.end());
        serve(entries);
        // Stale values from an earlier room, so that the cases without scripts show both words
        // being written and not just left alone.
        write_u8(script_id_count, 0xEE);
        write_u32(script_ids, 0xEEEE);
        call(game::level_info_download, room);
        EXPECT_EQ(read_u8(script_id_count), c.count) << int(c.wanted);
        EXPECT_EQ(read_u32(script_ids) != 0, c.list) << int(c.wanted);
    }
}

TEST_F(LevelInfo, NoHeaderStopsTheGame) {
    // A recognisable old pointer: the stop has to come before the header pointer is replaced, so
    // it must still be here afterwards.
    write_u32(game::state_data::level_info_header, 0x8060BAD0);
    serve({std::nullopt, Record(4)});
    {
        const auto stop = stop_of([&] { call(game::level_info_download, room); });
        ASSERT_TRUE(stop);
        EXPECT_EQ(read_u32(game::run_phase), 0x0C000037u);
        EXPECT_EQ(stop->caller, game::fn::level_info_download.address);
        EXPECT_EQ(read_u32(game::state_data::level_info_header), 0x8060BAD0u);
    }
    // A room without level information at all: the header would still name
    // the memory of the room before.
    serve({header(1, 0)});
    // Cleared so that the code read below can only come from the second stop.
    write_u32(game::run_phase, 0);
    const auto stop = stop_of([&] { call(game::level_info_download, room + 1); });
    ASSERT_TRUE(stop);
    EXPECT_EQ(read_u32(game::run_phase), 0x0C000037u);
}

TEST_F(LevelInfo, TextureSlotsResetAndFind) {
    using namespace game::assets;
    // Room 14 alone leaves the hold at 0; the other two set it to 1. It is tried last, so its 0
    // has to be written over the 1 of the room before.
    for (const uint32_t r : {1u, 50u, 14u}) {
        write_u32(game::state_data::current_room, r);
        write_u8(texture_slot_state + 7761, 5);
        call(game::texture_slots_reset);
        EXPECT_EQ(read_u8(texture_sweep_hold), r == 14 ? 0u : 1u);
    }
    EXPECT_EQ(read_u32(texture_slot_keys + 4 * 7761), 0xFFFFFFFFu);
    EXPECT_EQ(read_u8(texture_slot_state + 7761), 0u);
    // Read as signed numbers, the low bound 65,535 lies above the high bound -1, as in a range
    // that holds nothing yet.
    EXPECT_EQ(read_u32(texture_dirty_low), 0xFFFFu);
    EXPECT_EQ(read_u32(texture_dirty_high), 0xFFFFFFFFu);

    write_u32(texture_slot_keys + 4 * 9, 0x80123450);
    write_u32(texture_slot_keys + 4 * 30, 0x80123450);
    // After the reset every key is 0xFFFFFFFF, the mark of a free slot. Filling slot 0 makes slot
    // 1 the first free one, so a search for the mark cannot pass by returning 0 for everything.
    write_u32(texture_slot_keys + 4 * 0, 0x80000010);
    EXPECT_EQ(call(game::texture_slot_find, 0x80123450u), 9u);       // the lowest of two
    EXPECT_EQ(call(game::texture_slot_find, 0xFFFFFFFFu), 1u);       // the first free slot
    EXPECT_EQ(static_cast<int32_t>(call(game::texture_slot_find, 0x80999990u)), -1);
}

TEST_F(LevelInfo, SurfaceTableAndTypeTables) {
    call(game::col_surface_table_set, 0x80200000u);
    // The stored pointer skips the table's first 8 bytes. A null table must stay 0: with the 8
    // added it would look like a valid address.
    EXPECT_EQ(read_u32(game::static_surface_words), 0x80200008u);
    call(game::col_surface_table_set, 0u);
    EXPECT_EQ(read_u32(game::static_surface_words), 0u);

    // The nine per-type tables: each cleared to its last byte, the byte
    // after it kept.
    const struct {
        vaddr at;
        uint32_t bytes;
    } tables[] = {{0x800D19A0, 748}, {0x800D1C90, 748}, {0x800D1F80, 187}, {0x800D2040, 187}, {0x800D1588, 748},
                  {0x800C5A90, 374}, {0x800C5C08, 748}, {0x800C6070, 748}, {0x800C6360, 748}};
    // All tables are marked before the single call. Each guard byte lies in a gap between two
    // tables, so clearing one table to its proper length cannot touch another's guard.
    for (const auto& t : tables) {
        write_u8(t.at, 0x55);
        write_u8(t.at + t.bytes - 1, 0x55);
        write_u8(t.at + t.bytes, 0x66);
    }
    call(game::char_type_tables_clear);
    for (const auto& t : tables) {
        EXPECT_EQ(read_u8(t.at), 0u) << std::hex << t.at;
        EXPECT_EQ(read_u8(t.at + t.bytes - 1), 0u) << std::hex << t.at;
        EXPECT_EQ(read_u8(t.at + t.bytes), 0x66u) << std::hex << t.at;
    }
}

TEST_F(LevelInfo, LightColoursOfTheLevelsSet) {
    // Set 2 starts at byte 6 of light_sets, as a set is three palette indices. Index 1, 3 or 2
    // then picks a 3-byte colour at offset 3, 9 or 6. The 40s and 50s are decoys, found if the
    // second and third palettes swap indices.
    write_u8(header_block + lf::light_colour_set, 2);
    // Three different indices, so that each palette's own is the one read.
    write_bytes(light_sets + 6, {1, 3, 2});
    write_bytes(light_palette_first + 3, {10, 11, 12});
    write_bytes(light_palette_second + 9, {20, 21, 22});
    write_bytes(light_palette_second + 6, {40, 41, 42});
    write_bytes(light_palette_third + 6, {30, 31, 32});
    write_bytes(light_palette_third + 9, {50, 51, 52});
    // The last element of each cleared table, so a clear that ends early leaves 0x7777 or 0x77
    // behind.
    write_u16(light_zero_halves + 6 * 3 + 4, 0x7777);
    write_u8(light_zero_bytes + 11, 0x77);
    call(game::level_light_colours_setup);
    // Each chosen colour is repeated four times in a row, 3 bytes a copy; light_third_single takes
    // one more copy of the third.
    for (uint32_t v = 0; v < 4; v++) {
        for (uint32_t k = 0; k < 3; k++) {
            EXPECT_EQ(read_u8(light_first + 3 * v + k), 10 + k);
            EXPECT_EQ(read_u8(light_second + 3 * v + k), 20 + k);
            EXPECT_EQ(read_u8(light_third + 3 * v + k), 30 + k);
        }
    }
    EXPECT_EQ(read_u8(light_third_single + 2), 32u);
    EXPECT_EQ(read_u16(light_zero_halves + 6 * 3 + 4), 0u);
    EXPECT_EQ(read_u8(light_zero_bytes + 11), 0u);
}

} // namespace level_info_test
