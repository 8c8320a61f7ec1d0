/*
 * Drives the game's colouring routines against hand-built tables in console memory and reads the
 * resulting vertex colours back. One fixture lays out a character whose vertices pick a gradient
 * by group number; the other lays out a colour group whose items blend listed vertices from base
 * colours towards target colours. Each SetUp writes the shared tables, then a test adjusts a few
 * fields, calls a routine through the fixture and checks the words in the 16-byte vertices. The
 * colour sits in the last word of a vertex with alpha in its low byte, which the blends must leave
 * alone.
 */
#include <gtest/gtest.h>

#include "game/characters/character_record.h"
#include "game/framework/colour_blends.h"
#include "game/gfx/dbobj.h"
#include "game/gfx/vertex_gradients.h"
#include "game/screen_globals.h"
#include "support/console_fixture.h"

namespace {

using game::vaddr;

// Character gradients: three stops black, (100, 200, 40), white on
// gradient 1; vertices in the character's parity-1 buffer of variant 1.
class VertexGradients : public test::ConsoleFixture {
protected:
    static constexpr vaddr stops = 0x80100000, buffer = 0x80110000, positions = 0x80120000;
    static constexpr uint8_t type = 9;

    void SetUp() override {
        ConsoleFixture::SetUp();
        enter_game_routines();
        c = game::character_of_slot(2);
        write_u8(c + 4, type);
        write_u8(c + 0x1C8, 1);
        // The buffer pointers form a table of 8 bytes per variant and 4 per parity, so variant 1
        // with parity 1 lands at 8 + 4.
        write_u32(c + 0x28C + 8 + 4, buffer);
        write_u8(game::frame_parity, 1);
        write_u32(game::char_gradient_tables + 4, stops);
        write_u8(game::char_gradient_stops + 1, 3);
        write_bytes(stops, {0, 0, 0, 100, 200, 40, 255, 255, 255});
    }

    // Rebuilds the vertex buffer with one vertex per listed group and resets each colour to
    // 0x11223344, so a vertex the routine skips is recognisable afterwards. The count goes in the
    // table entry of the character's type, and the group number in the high byte of the halfword
    // at +6.
    void vertices(std::initializer_list<uint8_t> groups) {
        write_u16(game::char_type_vertex_counts + 2 * type, static_cast<uint16_t>(groups.size()));
        uint32_t i = 0;
        for (uint8_t g : groups) {
            write_u16(buffer + 16 * i + 6, static_cast<uint16_t>(g << 8));
            write_u32(buffer + 16 * i + 12, 0x11223344);
            i++;
        }
    }
    uint32_t colour(uint32_t i) { return read_u32(buffer + 16 * i + 12); }

    vaddr c = 0;
};

TEST_F(VertexGradients, PositionsAlongThreeStops) {
    struct Row {
        float t;
        uint32_t rgba;
    };
    // Three stops make two segments of length 0.5. At t = 0.25 the colour is halfway to (100, 200,
    // 40), giving (50, 100, 20) or 0x321464 in red, blue, green order, stored as 0x326414. At 0.75
    // the exact value is (177.5, 227.5, 147.5), and the fractions are dropped. The low byte 0x44
    // is the alpha that vertices() wrote.
    const Row rows[] = {
        {0.0f, 0x00000044},
        {0.25f, 0x32641444},
        {0.75f, 0xB1E39344},  // halfway between stops 1 and 2
        {1.0f, 0xFFFFFF44},
        {1.5f, 0xFFFFFF44},   // held at the last stop
        {-2.0f, 0x00000044},  // held at the first stop
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.t);
        vertices({2});
        // Group 2 selects gradient 1, and with the last argument set to 1 that gradient reads its
        // own position, the second float.
        write_f32(positions + 4, r.t);
        call(game::char_vertex_gradients_apply, c, positions, 1u);
        EXPECT_EQ(colour(0), r.rgba);
    }
}

TEST_F(VertexGradients, GroupsOutsideTheFiveAreLeftAndReuseSurvivesThem) {
    vertices({2, 0, 2, 7, 1});
    write_f32(positions, 0.5f);
    write_f32(positions + 4, 1.0f);
    // Without the flag every gradient takes position 0.
    write_u8(game::char_gradient_stops, 2);
    // Gradient 0 starts at the second stop and has two stops, so group 1 at 0.5 lies halfway from
    // (100, 200, 40) to white. Group 2 still uses all three stops and gets the middle one at 0.5;
    // had it read its own position, 1.0, it would be white.
    write_u32(game::char_gradient_tables, stops + 3);
    call(game::char_vertex_gradients_apply, c, positions, 0u);
    EXPECT_EQ(colour(0), 0x64C82844u);
    EXPECT_EQ(colour(1), 0x11223344u);
    EXPECT_EQ(colour(2), 0x64C82844u);
    EXPECT_EQ(colour(3), 0x11223344u);
    EXPECT_EQ(colour(4), 0xB1E39344u);
    write_u32(c + 0x28C + 8 + 4, 0);
    // The helper writes to the buffer directly, so it restores the marker colour even though the
    // character's pointer is now zero.
    vertices({2});
    call(game::char_vertex_gradients_apply, c, positions, 1u);
    EXPECT_EQ(read_u32(buffer + 12), 0x11223344u) << "no buffer: untouched";
}

// Colour groups: group 1 with two items over the level geometry.
class ColourBlends : public test::ConsoleFixture {
protected:
    static constexpr vaddr counts = 0x80100000, item_table = 0x80100100, items = 0x80100200, targets = 0x80100300,
                           lists = 0x80100400, base = 0x80100500, level = 0x80110000, info = 0x80120000,
                           object_buffer = 0x80130000, first_colours = 0x80100600, objects = 0x80140000;

    void SetUp() override {
        ConsoleFixture::SetUp();
        enter_game_routines();
        namespace cg = game::colour_groups;
        write_u32(cg::item_counts, counts);
        write_u32(cg::items, item_table);
        write_u32(cg::level_vertices, level);
        write_u32(cg::base_colours, base);
        write_u32(cg::object_first_colour, first_colours);
        write_u32(0x800B0DF0, info);
        write_u8(info + cg::level_flags, cg::level_has_groups | cg::objects_have_groups);
        write_u8(counts + 1, 2);
        write_u32(item_table + 4, items);
        // An item is 12 bytes: target colours, vertex list and number of vertices. Each item here
        // owns a single vertex, which lets a test tell which item ran.
        for (uint32_t i = 0; i < 2; i++) {
            write_u32(items + 12 * i, targets + 16 * i);
            write_u32(items + 12 * i + 4, lists + 16 * i);
            write_u32(items + 12 * i + 8, 1);
            write_u16(lists + 16 * i, static_cast<uint16_t>(3 + i));  // vertices 3 and 4
            write_bytes(targets + 16 * i, {255, 0, 100});
        }
        for (uint32_t v = 0; v < 8; v++) write_bytes(base + 3 * v, {0, 200, 100});
    }
    // Drops the alpha byte, leaving 0xRRGGBB.
    uint32_t rgb(vaddr buffer, uint32_t v) { return read_u32(buffer + 16 * v + 12) >> 8; }
};

TEST_F(ColourBlends, BlendItemsAndFlags) {
    struct Row {
        const char* what;
        uint32_t t, item;
        uint8_t flags;
        uint32_t v3, v4;
    };
    namespace cg = game::colour_groups;
    // The blend weight is t / 256, so 255 takes red from 0 to 254 and never quite to 255. At 128,
    // red becomes 127, green 100, and blue stays 100 because base and target agree. Item 0xFF
    // selects the whole group, while 2 is rejected because the valid indices are 0 and 1.
    const Row rows[] = {
        {"all items at 255 stop short of the target", 255, 0xFF, cg::level_has_groups, 0xFE0064, 0xFE0064},
        {"one item", 128, 1, cg::level_has_groups, 0, 0x7F6464},
        {"t 0 restores the base", 0, 0xFF, cg::level_has_groups, 0x00C864, 0x00C864},
        {"item past the count", 255, 2, cg::level_has_groups, 0, 0},
        {"level without groups", 255, 0xFF, cg::objects_have_groups, 0, 0},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.what);
        for (uint32_t v = 0; v < 8; v++) write_u32(level + 16 * v + 12, 0x000000AA);
        write_u8(info + cg::level_flags, r.flags);
        call(game::level_group_draw, r.t, r.item);  // group 0
        // The level call uses group 0, so the items are lent to it only for the second call; the
        // count is cleared again so that the next row starts with an empty group.
        write_u8(counts, 2);
        write_u32(item_table, items);
        call(game::level_group_draw, r.t, r.item);
        EXPECT_EQ(rgb(level, 3), r.v3);
        EXPECT_EQ(rgb(level, 4), r.v4);
        EXPECT_EQ(read_u8(level + 16 * 3 + 15), 0xAA) << "alpha untouched";
        write_u8(counts, 0);
    }
}

TEST_F(ColourBlends, ObjectsBlendTheirOwnBufferFromTheirFirstBaseEntry) {
    write_u32(game::dbobjs, objects);
    write_u32(game::dbobj_count, 3);
    const vaddr o = objects + game::dbobj::size * 2;
    write_u8(o + game::dbobj::id, 42);
    write_u16(o + game::dbobj::model_id, 0x8001);  // group 1, bit 15 ignored
    write_u32(o + game::dbobj::vertex_buffers + 4, object_buffer);
    write_u8(game::frame_parity, 1);
    // The halfword table is indexed by the object's place in the array, here 2. Its value is added
    // to the vertex number, so vertex 3 uses base entry 5.
    write_u16(first_colours + 4, 2);
    write_bytes(base + 3 * 5, {100, 100, 100});  // base entry 2 + vertex 3
    call(game::dbobj_draw_group, 128u, 0u, 42u);
    // From (100, 100, 100) towards (255, 0, 100) at 128: red 100 + 77 = 177, green 50, blue 100.
    EXPECT_EQ(rgb(object_buffer, 3), 0xB13264u);
    // A match would have pushed the colour further at t = 255, so the unchanged value shows that
    // nothing was written.
    call(game::dbobj_draw_group, 255u, 0u, 43u);
    EXPECT_EQ(rgb(object_buffer, 3), 0xB13264u) << "no object with that id";
}

// An object's blend asks for flag bit 1 alone (bit 0 is the level's), bit 2
// skips the test for the saved colours, and a mode other than 0 and 1 takes
// the object's path without any test.
TEST_F(ColourBlends, AnObjectsBlendTakesItsOwnFlagBit) {
    namespace cg = game::colour_groups;
    constexpr vaddr saved = 0x80150000;
    write_u32(game::dbobjs, objects);
    write_u32(game::dbobj_count, 3);
    const vaddr o = objects + game::dbobj::size * 2;
    write_u8(o + game::dbobj::id, 42);
    write_u16(o + game::dbobj::model_id, 1);
    write_u32(o + game::dbobj::vertex_buffers, object_buffer);
    write_u16(first_colours + 4, 2);
    write_bytes(base + 3 * 5, {100, 100, 100});
    write_u32(cg::saved_colours, saved);
    // Saved colours are reached through two pointer levels, by group and then by item. The colours
    // follow the order of the item's vertex list, so vertex 3, first in its list, takes the first
    // entry.
    write_u32(saved + 4, saved + 0x10);
    write_u32(saved + 0x10, saved + 0x20);
    write_bytes(saved + 0x20, {0, 0, 0});
    struct Row {
        const char* what;
        uint8_t flags;
        uint32_t mode, rgb;
    };
    const Row rows[] = {
        {"bit 1 alone", cg::objects_have_groups, 1, 0xB13264},
        {"bit 0 alone", cg::level_has_groups, 1, 0},
        {"bit 2: the saved colours", cg::from_saved, 1, 0x7F0032},
        {"mode 2 without flags", 0, 2, 0xB13264},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.what);
        write_u32(object_buffer + 16 * 3 + 12, 0x000000AA);
        write_u8(info + cg::level_flags, r.flags);
        // The outer routine finds the object by id and takes the group from its record; the inner
        // one is handed the group, mode, t, item and array index directly.
        if (r.mode == 1) call(game::dbobj_draw_group, 128u, 0u, 42u);
        else call(game::dbobj_group_draw_impl, 1u, r.mode, 128u, 0u, 2u);
        EXPECT_EQ(rgb(object_buffer, 3), r.rgb);
        EXPECT_EQ(rgb(level, 3), 0u) << "not the level's buffer";
    }
}

TEST_F(ColourBlends, SavedBaseColoursSkipTheFlagTest) {
    namespace cg = game::colour_groups;
    constexpr vaddr saved = 0x80150000;
    write_u8(info + cg::level_flags, cg::from_saved);
    write_u32(cg::saved_colours, saved);
    write_u32(saved + 4, saved + 0x10);
    write_u32(saved + 0x10, saved + 0x20);
    write_bytes(saved + 0x20, {255, 255, 255});
    // With t at 0 the result is the starting colour itself, so white can only come from the saved
    // table; the ordinary base would give 0x00C864.
    call(game::dbobj_group_draw_impl, 1u, 0u, 0u, 0u, 0u);
    EXPECT_EQ(rgb(level, 3), 0xFFFFFFu);
}

} // namespace
