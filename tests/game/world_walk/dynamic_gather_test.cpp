// The dynamic object gather: which level objects a point or range finds,
// in which list, and where the lists stop.
#include <gtest/gtest.h>

#include "game/collision/world.h"
#include "game/gfx/dbobj.h"
#include "game/gfx/dynamic_gather.h"
#include "support/game_fixture.h"

namespace {

using game::vaddr;
namespace d = game::dbobj;

// The object records go here, outside the game's own data, and place() points the game at them.
// The second list's length is written to count_b, while the first list's length is the gather's
// return value.
constexpr vaddr objects_at = 0x80400000;
constexpr vaddr count_b = 0x80410000;

// One level object in the terms the cases use: its centre, its half sizes, and two bytes that
// default to zero so that plain objects can leave them out.
struct Object {
    int16_t x, y, z;
    uint16_t half, half_height;
    uint8_t kind = 0;
    uint8_t off = 0;
};

class DynamicGather : public test::GameFixture {
protected:
    // Replaces the whole object table, so an object's id is its index in the vector. An empty
    // vector just sets the count to zero.
    void place(const std::vector<Object>& objects) {
        write_u32(game::dbobjs, objects_at);
        write_u32(game::dbobj_count, static_cast<uint32_t>(objects.size()));
        for (uint32_t i = 0; i < objects.size(); i++) {
            const vaddr o = objects_at + d::size * i;
            write_u16(o + d::pos, static_cast<uint16_t>(objects[i].x));
            write_u16(o + d::pos + 2, static_cast<uint16_t>(objects[i].y));
            write_u16(o + d::pos + 4, static_cast<uint16_t>(objects[i].z));
            write_u16(o + d::radius, objects[i].half);
            write_u16(o + d::half_height, objects[i].half_height);
            write_u8(o + d::collision_flags, objects[i].kind);
            write_u8(o + d::no_collision, objects[i].off);
        }
    }

    struct Lists {
        std::vector<uint16_t> a, b;
        bool operator==(const Lists&) const = default;
    };
    // Takes the first list's length from the caller and the second's from count_b, so it has to
    // run after a gather and before the next one. Ids are 16 bits wide.
    Lists lists(uint32_t a) {
        Lists out;
        for (uint32_t i = 0; i < a; i++) out.a.push_back(read_u16(game::dynamic_ids_a + 2 * i));
        for (uint32_t i = 0; i < read_u32(count_b); i++) out.b.push_back(read_u16(game::dynamic_ids_b + 2 * i));
        return out;
    }

    // The routine takes x, z, the count's address and then y, so the height comes last here as
    // well.
    Lists at_point(int32_t x, int32_t z, int32_t y) {
        return lists(static_cast<uint32_t>(call(game::col_gather_dynamic, static_cast<uint32_t>(x), static_cast<uint32_t>(z), count_b, static_cast<uint32_t>(y))));
    }
};

TEST_F(DynamicGather, WhatAPointFinds) {
    // Object 0 spans x 90..110, z -10..10, y 40..60.
    struct Case {
        const char* what;
        Object object;
        int32_t x, z, y;
        bool in_a, in_b;
    };
    // Horizontally the edges are exclusive: an object at x 100 with half size 10 starts at 90, and
    // a point at 90 misses it. Vertically a plain object counts once the point is above its
    // bottom, so 41 finds it and 40 does not, and a point at 70, above its top at 60, still does.
    // Kinds 0x40 and 0x60 go to the second list whatever the height.
    const Case cases[] = {
        {"inside, below the point", {100, 50, 0, 10, 10}, 105, 0, 70, true, false},
        {"its box edge at the point", {100, 50, 0, 10, 10}, 90, 0, 70, false, false},
        {"between the origin and the point", {30, 50, 0, 10, 10}, 100, 0, 70, false, false},
        {"z just inside", {100, 50, 0, 10, 10}, 100, 9, 70, true, false},
        {"the point at its bottom", {100, 50, 0, 10, 10}, 100, 0, 40, false, false},
        {"the point just above its bottom", {100, 50, 0, 10, 10}, 100, 0, 41, true, false},
        {"kind 0x40 far above", {100, 5000, 0, 10, 10, 0x40}, 100, 0, -5000, false, true},
        {"kind 0x60 far below", {100, -9000, 0, 10, 10, 0x60}, 100, 0, 9000, false, true},
        {"kind 0x20", {100, 50, 0, 10, 10, 0x20}, 100, 0, 70, false, false},
        {"left out of collision", {100, 50, 0, 10, 10, 0, 1}, 100, 0, 70, false, false},
    };
    for (const Case& c : cases) {
        place({c.object});
        const Lists l = at_point(c.x, c.z, c.y);
        EXPECT_EQ(l.a.size(), c.in_a ? 1u : 0u) << c.what;
        EXPECT_EQ(l.b.size(), c.in_b ? 1u : 0u) << c.what;
    }
}

TEST_F(DynamicGather, WhatABoxFinds) {
    // The box x 0..1000, z -500..500, y -100..100; objects of half size 10
    // and half height 10 overlapping it on one side, inside it, or touching it.
    struct Case {
        const char* what;
        Object object;
        bool gathered;
    };
    // Touching is not overlapping on any side. An object centred at y 105 reaches down to 95 and
    // is found, while one at 110 ends exactly at the box top of 100 and is not.
    const Case cases[] = {
        {"inside", {500, 0, 0, 10, 10}, true},
        {"over the low x edge", {-5, 0, 0, 10, 10}, true},
        {"touching the low x edge", {-10, 0, 0, 10, 10}, false},
        {"over the high x edge", {1005, 0, 0, 10, 10}, true},
        {"touching the high x edge", {1010, 0, 0, 10, 10}, false},
        {"over the high z edge", {500, 0, 505, 10, 10}, true},
        {"touching the high z edge", {500, 0, 510, 10, 10}, false},
        {"over the low z edge", {500, 0, -505, 10, 10}, true},
        {"touching the low z edge", {500, 0, -510, 10, 10}, false},
        {"over the top", {500, 105, 0, 10, 10}, true},
        {"above the top", {500, 110, 0, 10, 10}, false},
        {"below the bottom", {500, -110, 0, 10, 10}, false},
    };
    for (const Case& c : cases) {
        place({c.object});
        // The low x and z come first, then after the count's address and one more argument the
        // high x and z, and last the low and high y.
        const uint32_t found = static_cast<uint32_t>(call(game::col_gather_dynamic_impl, 0u, static_cast<uint32_t>(-500),
                                                          count_b, 0u, 1000u, 500u, static_cast<uint32_t>(-100), 100u));
        EXPECT_EQ(lists(found).a.size(), c.gathered ? 1u : 0u) << c.what;
    }
}

TEST_F(DynamicGather, TheExcludedObjectAndTheListsOrder) {
    // Objects 1 and 5 belong in the second list and the other four in the first, so the expected
    // ids also show that each list keeps table order.
    place({{0, 0, 0, 50, 50}, {0, 0, 0, 50, 50, 0x40}, {0, 0, 0, 50, 50}, {0, 0, 0, 50, 50}, {0, 0, 0, 50, 50}, {0, 0, 0, 50, 50, 0x60}});
    const auto all = [&](uint32_t excluded) {
        return lists(static_cast<uint32_t>(call(game::col_gather_dynamic_all, 0u, 0u, count_b, excluded)));
    };
    // The excluded argument is one more than the object's id: 0 excludes nothing, 5 leaves out
    // object 4, and 2 leaves out object 1 from the second list.
    EXPECT_EQ(all(0), (Lists{{0, 2, 3, 4}, {1, 5}}));
    EXPECT_EQ(all(5), (Lists{{0, 2, 3}, {1, 5}}));  // object 4 never
    EXPECT_EQ(all(2), (Lists{{0, 2, 3, 4}, {5}}));
    // Every height: an object wholly below the origin is found too.
    place({{0, -300, 0, 50, 50}});
    EXPECT_EQ(all(0), (Lists{{0}, {}}));
}

TEST_F(DynamicGather, ListsStopAtTheirRoom) {
    std::vector<Object> crowd(60, Object{0, 0, 0, 50, 50});
    // The first 12 objects compete for 8 places in the second list and the other 48 for 40 in the
    // first. The first list therefore holds ids 12 to 51, which also shows that a full second list
    // does not end the scan.
    for (uint32_t i = 0; i < 12; i++) crowd[i].kind = 0x40;
    place(crowd);
    // Eight 16-bit ids fill 16 bytes, so this is the first halfword beyond the list.
    write_u16(game::dynamic_ids_b + 16, 0x7777);  // the game data after the second list
    const Lists l = at_point(0, 0, 10);
    EXPECT_EQ(l.a.size(), 40u);
    EXPECT_EQ(l.a.back(), 51u);
    EXPECT_EQ(l.b.size(), 8u);
    EXPECT_EQ(read_u16(game::dynamic_ids_b + 16), 0x7777u);
}

TEST_F(DynamicGather, NoObjectsLeaveTheListsAlone) {
    place({});
    write_u16(game::dynamic_ids_a, 9);
    // A nonzero count beforehand proves that the routine stores the zero itself. The id in the
    // first list must stay, since nothing is written there.
    write_u32(count_b, 5);
    EXPECT_EQ(call(game::col_gather_dynamic, 0u, 0u, count_b, 0u), 0u);
    EXPECT_EQ(read_u32(count_b), 0u);
    EXPECT_EQ(read_u16(game::dynamic_ids_a), 9u);
}

} // namespace
