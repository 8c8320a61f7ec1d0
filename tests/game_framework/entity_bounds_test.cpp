#include <gtest/gtest.h>

#include "framework_fixture.h"
#include "game/framework/entity_bounds.h"
#include "game/scripting/entity_volumes.h"
#include "support/level_builder.h"
#include "support/library_copies.h"
#include "support/matrix_constants.h"

namespace entity_bounds_test {

using namespace framework_test;
using namespace game::entity_bounds_data;
using test::Record;

constexpr vaddr entities = 0x80660000;

enum Shape : uint8_t { cylinder = 0, sphere = 1, box = 2, point = 3 };

struct Entity {
    int16_t x = 0, y = 0, z = 0;
    int16_t size = 10, height = 20, depth = 5;
    Shape shape = sphere;
    uint8_t flags = 0;
    float yaw = 0;  // degrees about the vertical
};

class EntityBounds : public FrameworkFixture {
protected:
    void SetUp() override {
        FrameworkFixture::SetUp();
        test::plant_matrix_constants(rdram);
        neighbours.fake(game::fn::entity_dir_from_angles);
    }

    void build(const std::vector<Entity>& list) {
        for (uint32_t i = 0; i < list.size(); i++) {
            const Entity& e = list[i];
            const Record r = Record(52)
                                 .u16(0, static_cast<uint16_t>(e.x)).u16(2, static_cast<uint16_t>(e.y)).u16(4, static_cast<uint16_t>(e.z))
                                 .u16(6, static_cast<uint16_t>(e.size)).u16(8, static_cast<uint16_t>(e.height))
                                 .u16(10, static_cast<uint16_t>(e.depth)).f32(0x10, e.yaw).u8(0x15, e.shape).u8(0x16, e.flags);
            game::write_bytes(rdram, entities + 52 * i, r.bytes().data(), 52);
        }
        call(game::entity_bounds_build, entities, static_cast<uint32_t>(list.size()));
    }

    vaddr bound(uint32_t i) { return read_u32(bounds) + bound_size * i; }
    std::array<int16_t, 6> box_of(uint32_t i) {
        std::array<int16_t, 6> out;
        for (uint32_t k = 0; k < 6; k++) out[k] = static_cast<int16_t>(read_u16(bound(i) + 0x1A + 2 * k));
        return out;
    }
    // Bit n of a 192-bit set.
    bool in(vaddr set, uint32_t n) { return ((read_u32(set + 8 * (n / 64) + ((n % 64) < 32 ? 4 : 0)) >> (n % 32)) & 1) != 0; }
};

TEST_F(EntityBounds, BoxesByShape) {
    Entity cyl{100, 50, -20, 10, 40, 0, cylinder};
    Entity sph{0, 0, 0, 7, 0, 0, sphere};
    Entity bx{10, 10, 10, 4, 6, 3, box};
    Entity pt{-300, 5, 9, 50, 50, 50, point};
    // Off its position: the box still holds it.
    Entity off{0, 0, 0, 10, -30, 0, cylinder};
    build({cyl, sph, bx, pt, off});
    EXPECT_EQ(box_of(0), (std::array<int16_t, 6>{90, 110, 50, 90, -30, -10}));
    EXPECT_EQ(box_of(1), (std::array<int16_t, 6>{-7, 7, -7, 7, -7, 7}));
    EXPECT_EQ(box_of(2), (std::array<int16_t, 6>{6, 14, 10, 16, 7, 13}));
    EXPECT_EQ(box_of(3), (std::array<int16_t, 6>{-300, -300, 5, 5, 9, 9}));
    EXPECT_EQ(box_of(4), (std::array<int16_t, 6>{-10, 10, -30, 0, -10, 10}));
    EXPECT_EQ(neighbours.count(game::fn::entity_dir_from_angles), 5u);
}

// A box is scaled (half width 10, depth 3) before it is turned: a quarter
// turn about the vertical puts its depth along x and its width along z.
TEST_F(EntityBounds, ATurnedBoxTurnsAfterItsScale) {
    build({{0, 0, 0, 10, 6, 3, box, 0, 90.0f}});
    const std::array<int16_t, 6> b = box_of(0);
    const int16_t want[6] = {-3, 3, 0, 6, -10, 10};
    for (uint32_t k = 0; k < 6; k++) EXPECT_NEAR(b[k], want[k], 1) << k;
}

// The running minimum and maximum are truncated toward zero, and a height is
// halved as a float: a box turned by 45 degrees has its corners at 9.19 from
// its position on x and z, and a cylinder of odd height reaches it whole.
TEST_F(EntityBounds, CornersAreTruncatedTowardZero) {
    build({{0, 0, 0, 10, 6, 3, box, 0, 45.0f}, {-5, 7, 11, 10, 41, 0, cylinder}});
    EXPECT_EQ(box_of(0), (std::array<int16_t, 6>{-9, 9, 0, 6, -9, 9}));
    EXPECT_EQ(box_of(1), (std::array<int16_t, 6>{-15, 5, 7, 48, 1, 21}));
}

TEST_F(EntityBounds, SetsAndOverlaps) {
    std::vector<Entity> list = {
        {0, 0, 0, 10},                       // 0: boxed
        {20, 0, 0, 10},                      // 1: touches 0 only
        {0, 0, 0, 10},                       // 2: equal to 0
        {0, 0, 0, 10, 0, 0, point},          // 3: always tested
        {0, 0, 0, 10, 0, 0, sphere, 0x08},   // 4: always tested
        {0, 0, 0, 10, 0, 0, sphere, 0x04},   // 5: never tested
        {0, 0, 0, 10, 0, 0, point, 0x04},    // 6: never tested
        {5, 5, 5, 10, 0, 0, sphere, 0x0C},   // 7: never tested
    };
    test::watch_library_copies(neighbours);
    for (const vaddr set : {always_tested, boxed}) {
        for (uint32_t i = 0; i < 24; i += 4) write_u32(set + i, 0xFFFFFFFF);
    }
    build(list);
    // The two sets, then the overlap set of each boxed entity, are cleared
    // through bzero before their bits are set.
    std::vector<std::string> clears = {test::library_clear(always_tested, 24), test::library_clear(boxed, 24)};
    for (uint32_t i = 0; i <= 2; i++) clears.push_back(test::library_clear(bound(i), 24));
    EXPECT_EQ(test::library_copies(neighbours, stack_top), clears);
    for (uint32_t i = 0; i < list.size(); i++) {
        EXPECT_EQ(in(always_tested, i), i == 3 || i == 4) << i;
        EXPECT_EQ(in(boxed, i), i <= 2) << i;
    }
    // Equal boxes overlap (itself included); touching ones do not.
    EXPECT_TRUE(in(bound(0), 0));
    EXPECT_TRUE(in(bound(0), 2));
    EXPECT_FALSE(in(bound(0), 1));
    EXPECT_EQ(read_u8(bound(0) + 0x18), 2u);
    EXPECT_EQ(read_u8(bound(1) + 0x18), 1u);
    EXPECT_TRUE(in(bound(1), 1));
    for (uint32_t i = 3; i < list.size(); i++) EXPECT_EQ(read_u8(bound(i) + 0x18), 0u) << i;
}

TEST_F(EntityBounds, OverlapOnEachAxis) {
    struct Case {
        int16_t dx, dy, dz;
        bool overlap;
    };
    for (const Case c : {Case{19, 0, 0, true}, Case{20, 0, 0, false}, Case{-20, 0, 0, false}, Case{-19, 0, 0, true},
                         Case{0, 20, 0, false}, Case{0, 0, 20, false}, Case{0, 0, -19, true}}) {
        build({{0, 0, 0, 10}, {c.dx, c.dy, c.dz, 10}});
        EXPECT_EQ(in(bound(0), 1), c.overlap) << c.dx << " " << c.dy << " " << c.dz;
        EXPECT_EQ(in(bound(1), 0), c.overlap) << c.dx << " " << c.dy << " " << c.dz;
    }
}

TEST_F(EntityBounds, SetsHoldTheFirst192Entities) {
    std::vector<Entity> list(200, Entity{0, 0, 0, 10});
    list[195].shape = point;
    for (vaddr a = 0x800D30D0; a < 0x800D30F0; a += 4) write_u32(a, 0x13579BDF);
    build(list);
    for (vaddr a = 0x800D30D0; a < 0x800D30F0; a += 4) EXPECT_EQ(read_u32(a), 0x13579BDFu) << std::hex << a;
    EXPECT_TRUE(in(boxed, 191));
    EXPECT_EQ(read_u8(bound(0) + 0x18), 192u);
    EXPECT_EQ(read_u8(bound(196) + 0x18), 0u);
    EXPECT_EQ(box_of(199), (std::array<int16_t, 6>{-10, 10, -10, 10, -10, 10}));
}

TEST_F(EntityBounds, LookPointsFromTheRoomsAsset) {
    test::LevelBuilder level;
    level.room_table(4, test::RoomTable::look_points,
                     test::concat({Record(24).f32(0, 100).f32(4, 2.5f).f32(8, -7.9f).f32(12, 10).f32(16, 3).f32(20, -4),
                                   Record(24).f32(0, -5.7f).f32(12, 70000.0f), Record(24).f32(12, 4097.0f)}));
    level.put(cartridge);
    const size_t blocks_before = live_blocks();
    EXPECT_EQ(call(game::look_points_load, 4u), 3u);
    EXPECT_EQ(live_blocks(), blocks_before + 1);  // the source went back to the heap
    const vaddr first = read_u32(look_points);
    EXPECT_EQ(read_u32(look_point_count), 3u);
    EXPECT_EQ(read_u16(first), 100u);
    EXPECT_EQ(read_u16(first + 2), 2u);
    EXPECT_EQ(static_cast<int16_t>(read_u16(first + 4)), -7);
    EXPECT_EQ(read_u16(first + 6), 0u);
    EXPECT_EQ(read_u32(first + 8), 100u);
    EXPECT_EQ(read_u16(first + 0x0C), 3u);
    EXPECT_EQ(read_u16(first + 0x0E), 110u);
    EXPECT_EQ(read_u16(first + 0x10), 90u);
    EXPECT_EQ(static_cast<int16_t>(read_u16(first + 0x12)), -4);
    const vaddr second = first + look_point_size;
    EXPECT_EQ(static_cast<int16_t>(read_u16(second)), -5);
    EXPECT_EQ(read_u32(second + 8), 0xFFFFFFFFu);  // the squared radius does not fit
    // Squared in single precision: 4097 x 4097 = 16,785,409 rounds to 16,785,408.
    EXPECT_EQ(read_u32(second + look_point_size + 8), 16785408u);

    EXPECT_EQ(call(game::look_points_load, 5u), 0u);
    EXPECT_EQ(read_u32(look_point_count), 0u);
}

} // namespace entity_bounds_test
